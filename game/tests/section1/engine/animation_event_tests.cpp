// Animation events by code range, slot effects on the placement table, body measurements and the
// slot's scale and shape.
#include "tvn2/arena.h"
#include "tvn2/characters.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/participants.h"
#include "tvn2/sound_effects.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;

constexpr std::uint32_t info_block = 0x80700000u;
constexpr std::uint32_t slot = 2;
constexpr std::int16_t id = 6803;

class AnimationEvents : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        // The sound glue, the arena kick, the rope reactions and contacts and the participant's
        // code record are real.
        for (std::uint32_t side = 0; side < 4; ++side) {
            write_u8(rope_table::side_groups + side, static_cast<std::uint8_t>(side)); // group = side
        }
        for (std::uint32_t pair = 0; pair < 3; ++pair) {
            write_f32(kick_table + 4 * pair, 10.0f + static_cast<float>(pair)); // kicks 2p, 2p+1
        }
        write_u32(animation_info_pointer, info_block);
        write_u16(animation_stream(slot) + anim_stream::id, static_cast<std::uint16_t>(id));
        write_u16(event_sound_switch, 1);
        for (std::uint32_t e = 0; e < 8; ++e) {
            write_u8(effect_levels + 8 * slot + e, 0xFF);
        }
    }
    void events(std::initializer_list<std::pair<std::uint8_t, std::uint8_t>> list) {
        std::uint32_t at = info_block + animation_info_size * (id - 6800) + animation_info_events;
        for (const auto& [frame, code] : list) {
            write_u8(at++, frame);
            write_u8(at++, code);
        }
    }
    void fire(std::int32_t frame) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_800138FC, {slot, static_cast<std::uint32_t>(frame)});
    }
    void body_at(float x, float z) {
        write_f32(bone_state(slot, 1) + bone::world_centre, x);
        write_f32(bone_state(slot, 1) + bone::world_centre + 8, z);
    }
    // The amplitude the last arena kick set (10 + kick / 2).
    float kick() const { return read_f32(oscillation_amplitude); }
    // The rope groups with a strand in reaction `kind`, one bit per group.
    std::uint32_t reacting(std::int16_t kind) const {
        std::uint32_t groups = 0;
        for (std::uint32_t g = 0; g < 4; ++g) {
            for (std::uint32_t st = 0; st < rope_strand_count; ++st) {
                if (static_cast<std::int16_t>(read_u16(rope_strand(g, st) + strand::state)) == kind) {
                    groups |= 1u << g;
                }
            }
        }
        return groups;
    }
    void settle_ropes() {
        for (std::uint32_t g = 0; g < 4; ++g) {
            for (std::uint32_t st = 0; st < rope_strand_count; ++st) {
                write_u16(rope_strand(g, st) + strand::state, 0);
            }
        }
    }
    // The rope contact of (side, strand): slot and effect flags.
    std::pair<std::int16_t, std::int16_t> contact(std::uint32_t side, std::uint32_t st) const {
        return {static_cast<std::int16_t>(read_u16(rope_contact(side, st))),
                static_cast<std::int16_t>(read_u16(rope_contact(side, st) + 2))};
    }
    void mark_contacts() {
        for (std::uint32_t side = 0; side < 4; ++side) {
            for (std::uint32_t st = 0; st < rope_strand_count; ++st) {
                write_u16(rope_contact(side, st), 0x77);
                write_u16(rope_contact(side, st) + 2, 0x77);
            }
        }
    }
    static constexpr std::pair<std::int16_t, std::int16_t> unwritten{0x77, 0x77};
    std::int8_t level(std::uint32_t e) const { return static_cast<std::int8_t>(read_u8(effect_levels + 8 * slot + e)); }
};

// Sound events reach the positional sound with the code + 256; codes 24..29 kick the arena with
// code - 24, so the kick left in the oscillation shows which code fired last.
TEST_F(AnimationEvents, EventsOfOneFrameFireInTableOrder) {
    events({{4, 25}, {3, 26}, {4, 172}, {4, 0}, {4, 27}, {0, 28}});
    write_u8(shape_bytes + slot, 9);
    fire(4);
    EXPECT_EQ(kick(), 11.0f); // code 25 (kick 1) and then code 27 (kick 3); code 26 is of frame 3
    EXPECT_EQ(read_u8(shape_bytes + slot), 2);
    write_f32(oscillation_amplitude, 0.0f);
    fire(0);                  // a frame byte of 0 matches only frame 0, which the pose never fires
    EXPECT_EQ(kick(), 12.0f); // code 28: kick 4
    write_f32(oscillation_amplitude, 0.0f);
    write_u16(event_sound_switch, 0);
    write_u8(shape_bytes + slot, 9);
    fire(4);
    EXPECT_EQ(kick(), 0.0f);
    EXPECT_EQ(read_u8(shape_bytes + slot), 2);
}

// Codes 190..199 ask the slot sound for the participant's request (through its code record) and
// pass it to the set-C sounds, which play nothing while set C is not loaded; with the event
// sounds switched off the code record is not read either.
TEST_F(AnimationEvents, EventSoundsGoThroughTheSlotSound) {
    events({{1, 193}});
    write_u16(slot_character_ids + 2 * slot, 77);
    write_u16(active_ids, 77);
    write_u8(active_slots + active_slot::attribute_c_high, 0x05); // request 68
    write_u16(sfx::set_c_current, 0xFFFF);
    for (const std::uint16_t sounds : {1, 0}) {
        write_u16(event_sound_switch, sounds);
        fire(1);
        EXPECT_EQ(read_u16(sfx::set_c_current), 0xFFFFu) << sounds;
        EXPECT_EQ(read_u32(sfx::set_c_handle), 0u) << sounds;
    }
}

TEST_F(AnimationEvents, EffectSpawnSideIsAlwaysZeroToThree) {
    write_u8(event_kinds + 0, 9); // code 200: kind 9, side = sector + 3
    write_u8(event_kinds + 1, 4); // code 201: kind 4
    write_f64(event_sector_factor, 1.0);
    write_f64(event_sector_base, 0.0);
    write_f32(bone_state(slot, 0) + bone::translation + 4, 1.0f);
    events({{2, 200}});
    body_at(5.0f, -7.0f);
    // Kind 9 shakes the ropes of its side and of the side before it.
    struct Case {
        float facing;
        std::uint32_t side;
    } cases[] = {
        {5.5f, 2},  // sector -5: side -2 is 2
        {6.0f, 1},  // sector -6: side -3 is 1
        {-1.0f, 0}, // sector 1: side 4 is 0
        {-0.5f, 3}, // sector 0: side 3
    };
    for (const Case& c : cases) {
        settle_ropes();
        write_f32(bone_state(slot, 0) + bone::facing, c.facing);
        fire(2);
        EXPECT_EQ(reacting(9), (1u << c.side) | (1u << ((c.side - 1) & 3u))) << c.facing;
    }
    // Kind 4 at (5, -7): q0 = 2. With sector 0 (same parity as q0 after + 2) the side is q0 and the
    // position x; with sector -1 it comes from the sign of x for an even q0, and the position is z
    // (mirrored on groups 0 and 1).
    events({{2, 201}});
    const struct {
        float facing;
        std::uint32_t side;
        float x;
    } kind4[] = {{-0.5f, 2, 5.0f}, {1.5f, 1, 7.0f}};
    for (const auto& c : kind4) {
        settle_ropes();
        write_f32(bone_state(slot, 0) + bone::facing, c.facing);
        fire(2);
        EXPECT_EQ(reacting(4), 1u << c.side) << c.facing;
        EXPECT_EQ(read_f32(rope_strand(c.side, 1) + strand::x), c.x) << c.facing;
    }
}

TEST_F(AnimationEvents, HeightAndGroundRulesOfTheSpawnKinds) {
    write_u8(event_kinds + 0, 6);
    write_u8(event_kinds + 1, 10);
    write_f64(event_height_limit, 300.0);
    write_f64(event_sector_factor, 0.0);
    body_at(0.0f, 250.0f); // q0 = 0 (z > x, x >= -z)
    events({{1, 200}, {1, 201}});
    fire(1); // kind 6 below the limit becomes 12 at z >= 230; kind 10 dropped on the ground
    EXPECT_EQ(reacting(12), 1u);
    EXPECT_EQ(reacting(6) | reacting(10), 0u);
    settle_ropes();
    body_at(0.0f, 300.0f);
    write_f32(bone_state(slot, 0) + bone::translation + 4, 2.0f);
    fire(1); // kind 6 at the limit becomes 0 (nothing); kind 10 above the ground shakes every rope
    EXPECT_EQ(reacting(10), 0xFu);
    EXPECT_EQ(reacting(6) | reacting(12), 0u);
}

TEST_F(AnimationEvents, EffectsArePlacedMovedAndRemoved) {
    write_f64(effect_index_factors, 1.0);
    write_u8(effect_bones + 3, 4);
    write_f32(bone_state(slot, 4) + bone::world_centre, 10.0f); // side 1
    write_f32(bone_state(slot, 4) + bone::world_centre + 8, 0.0f);
    events({{1, 223}}); // m = 2: effect 3, level 2 - 2 = 0
    mark_contacts();
    fire(1);
    EXPECT_EQ(contact(1, 0), (std::pair<std::int16_t, std::int16_t>(slot, 3)));
    EXPECT_EQ(level(3), 0);
    EXPECT_EQ(read_u8(effect_sides + 8 * slot + 3), 1);
    // Placed again on the same side and level: written first, then emptied by the old removal.
    fire(1);
    EXPECT_EQ(contact(1, 0), (std::pair<std::int16_t, std::int16_t>(slot, 0)));
    EXPECT_EQ(contact(1, 1), unwritten);
    // Code 220 removes effects 1..3; 240+ removes the effect its table names.
    mark_contacts();
    events({{1, 220}});
    fire(1);
    EXPECT_EQ(contact(1, 0), (std::pair<std::int16_t, std::int16_t>(slot, 0)));
    EXPECT_EQ(contact(0, 0), unwritten); // effects 1 and 2 were never placed
    EXPECT_EQ(level(3), -1);
}

TEST_F(AnimationEvents, RemovingAllAfterPowerOnEmptiesSideZeroLevelZero) {
    write_u8(effect_levels + 8 * slot, 0);
    write_u8(effect_sides + 8 * slot, 0);
    write_u8(effect_levels + 8 * slot + 6, 2);
    write_u8(effect_sides + 8 * slot + 6, 3);
    mark_contacts();
    quorix_testing::GuestCall c(rdram);
    c.call(func_80013F90, {slot});
    EXPECT_EQ(contact(0, 0), (std::pair<std::int16_t, std::int16_t>(slot, 0)));
    EXPECT_EQ(contact(3, 2), (std::pair<std::int16_t, std::int16_t>(slot, 0)));
    EXPECT_EQ(contact(0, 1), unwritten);
    for (std::uint32_t e = 0; e < 8; ++e) {
        EXPECT_EQ(level(e), -1);
    }
    mark_contacts();
    write_u8(effect_stop_indices + 2, 6);
    events({{1, 242}});
    fire(1);
    for (std::uint32_t side = 0; side < 4; ++side) { // already removed: no contact written
        for (std::uint32_t st = 0; st < rope_strand_count; ++st) {
            EXPECT_EQ(contact(side, st), unwritten) << side << st;
        }
    }
}

class BodySetup : public quorix_testing::GuestMemoryTest {
protected:
    static constexpr std::uint32_t vertices = 0x80700000u;
    void SetUp() override {
        GuestMemoryTest::SetUp();
        tvn2_test::put_sdk_math_constants(rdram);
        write_f64(body_measure_unit, 1.0);
    }
    void vertex(std::uint32_t i, std::int16_t x, std::int16_t y, std::int16_t z) {
        write_u16(vertices + 16 * i, static_cast<std::uint16_t>(x));
        write_u16(vertices + 16 * i + 2, static_cast<std::uint16_t>(y));
        write_u16(vertices + 16 * i + 4, static_cast<std::uint16_t>(z));
    }
    std::array<float, 3> at(std::uint32_t a) const { return {read_f32(a), read_f32(a + 4), read_f32(a + 8)}; }
};

TEST_F(BodySetup, PartsAreMeasuredAndAPartWithoutVerticesKeepsItsValues) {
    constexpr std::uint32_t s = 1;
    vertex(0, 10, -4, 3);
    vertex(1, -2, 8, 3);
    vertex(2, 4, 2, -30);
    write_u32(actor_node(s, 3) + 0x0C, vertices);
    write_u8(actor_node(s, 3) + 0x1B, 3);
    const std::uint32_t r5 = bone_state(s, 5);
    write_f32(r5 + bone::centre, 1.0f);
    write_f32(r5 + bone::centre + 8, 2.0f);
    write_f32(r5 + bone::largest + 4, 3.0f);
    write_f32(r5 + bone::smallest, 4.0f);
    quorix_testing::GuestCall c(rdram);
    c.call(func_80011B84, {s});
    const std::uint32_t r3 = bone_state(s, 3);
    EXPECT_EQ(at(r3 + bone::centre), (std::array<float, 3>{4.0f, 2.0f, -8.0f}));
    EXPECT_EQ(at(r3 + bone::largest), (std::array<float, 3>{10.0f, 8.0f, 3.0f}));
    EXPECT_EQ(at(r3 + bone::smallest), (std::array<float, 3>{-2.0f, -4.0f, -30.0f}));
    EXPECT_EQ(at(r3 + bone::second_point), (std::array<float, 3>{4.0f, 8.0f, -8.0f}));
    // Node 5 has no vertices: its values stay, the second point is still copied from them.
    EXPECT_EQ(at(r5 + bone::centre), (std::array<float, 3>{1.0f, 0.0f, 2.0f}));
    EXPECT_EQ(read_f32(r5 + bone::smallest), 4.0f);
    EXPECT_EQ(at(r5 + bone::second_point), (std::array<float, 3>{1.0f, 3.0f, 2.0f}));
}

TEST_F(BodySetup, ScaleValueAndShape) {
    write_f64(scale_factor_k, 0.5);
    write_f64(scale_factor_base, 1.0);
    quorix_testing::GuestCall c(rdram);
    c.call(func_80014088, {3, 0x0100}); // a high byte: 128
    EXPECT_EQ(read_u16(scale_values + 6), 128u);
    const std::uint32_t m = animation_stream(3) + anim_stream::scale_matrix;
    EXPECT_EQ(read_f32(m), 65.0f);
    EXPECT_EQ(read_f32(m + 20), 65.0f);
    EXPECT_EQ(read_f32(m + 40), 65.0f);
    EXPECT_EQ(read_f32(m + 60), 1.0f);
    c.call(func_80014088, {3, 6});
    EXPECT_EQ(c.call(func_80014040, {3}).f0, 4.0f);
    EXPECT_EQ(read_f32(m), 4.0f);
    write_u8(body_shape_table + 2, 3);
    c.call(func_80011164, {3, 2});
    EXPECT_EQ(read_u8(body_shapes + 3), 3);
}

} // namespace
