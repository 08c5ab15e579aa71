// Sub-overlay A's scripted actor tracks on synthetic key lists: tracks that never advance, keys
// that hold, the restart into the first key, walking along the heading, interpolation and its
// overshoot, keys lasting until the animation ends, the set-up of slots from packed participants
// and key lists, and key lists that leave guest memory.
#include "support/section3_fixture.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "tvn2/arena.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/sdk.h"
#include "tvn2/subovl_a.h"
#include "tvn2_testing/section3_panel_fakes.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;

// Test-side form of a scripted key. The defaults describe a standing participant 7 with action 3,
// so a test names just the fields it cares about, and a bare {} is still a usable key for a track
// to advance into.
struct Key {
    std::uint16_t participant = 7, start = 0, action = 3;
    // Frames the key lasts: a positive count ends it after that many frames, 0 holds it for good,
    // and -1 keeps it until the slot's animation reaches its length.
    std::int16_t duration = 0;
    // Positions are whole units; heading counts 4096 to the full turn, so 1024 is 90 degrees.
    std::int16_t x = 0, y = 0, z = 0, heading = 0;
    // Modes used below: 4 interpolates toward the next key, 0x4001 to 0x4003 walk, and 0x8000
    // leaves the position alone.
    std::uint16_t mode = 0, appearance = 0;
};

constexpr std::uint32_t key_area = 0x80410000u;
constexpr std::uint32_t slot_area = 0x80450000u;
constexpr RecordAt<DisplaySlot> slot_view(std::uint32_t n) {
    return RecordAt<DisplaySlot>{slot_area + slot_bytes * n};
}

// Most tests write a key list, arm track 0, run some frames and read back the track's index and
// counter and the matching slot. Track n drives slot n, so slot_view(0) shows what track 0 did.
class Section3Tracks : public tvn2_test::Section3Test {
protected:
    void SetUp() override {
        Section3Test::SetUp();
        tvn2_test::put_sdk_math_constants(rdram);
        write_f32(position_deg_to_rad, 3.14159265358979f / 180.0f);
        write_f64(heading_to_degrees, 360.0 / 4096.0);
        // Points the code under test at the slots that slot_view addresses; without it the slot
        // writes and checks here would touch unrelated memory.
        write_u32(frontend::shell::slots_word, slot_area);
    }
    // Packs the keys back to back in guest layout and returns their address. The address is fixed,
    // so a second call overwrites the earlier list, and no end marker is written: a list must end
    // in a key that holds, or the track runs on into whatever follows.
    std::uint32_t keys(const std::vector<Key>& list) {
        std::uint32_t at = key_area;
        for (const Key& k : list) {
            write_u16(at + key::participant, k.participant);
            write_u16(at + key::start_frame, k.start);
            write_u16(at + key::action, k.action);
            write_u16(at + key::duration, static_cast<std::uint16_t>(k.duration));
            write_u16(at + key::x, static_cast<std::uint16_t>(k.x));
            write_u16(at + key::y, static_cast<std::uint16_t>(k.y));
            write_u16(at + key::z, static_cast<std::uint16_t>(k.z));
            write_u16(at + key::heading, static_cast<std::uint16_t>(k.heading));
            write_u16(at + key::mode, k.mode);
            write_u16(at + key::appearance, k.appearance);
            at += key::size;
        }
        return key_area;
    }
    // Track 0 on `list`, waiting for its restart.
    void track0(std::uint32_t list) {
        write_u32(tracks + track::keys, list);
        // 0xFFFF reads back as -1, the index before the first key; the next frame steps it to key
        // 0.
        write_u16(tracks + track::key_index, 0xFFFFu);
        write_u16(tracks + track::key_frame, 0);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            call(func_801197A8);
        }
    }
    std::int16_t index0() const { return static_cast<std::int16_t>(read_u16(tracks + track::key_index)); }
    std::int16_t frame0() const { return static_cast<std::int16_t>(read_u16(tracks + track::key_frame)); }
    // Sign-extends, so a negative request such as -5 compares directly; the field's size of 2
    // keeps word fields out.
    std::int16_t slot_half(Field<DisplaySlot, 2> field) const { return lh(rdram, slot_view(0) + field); }
};

TEST_F(Section3Tracks, ATrackWithoutAKeyListNeverAdvances) {
    // Neither word is a key list address: 0 is empty, and 0x3007 is a packed participant, as in
    // the set-up test below.
    for (const std::uint32_t word : {0u, 0x00003007u}) {
        SCOPED_TRACE(word);
        write_u32(tracks + track::keys, word);
        write_u16(tracks + track::key_index, 0xFFFFu);
        // A marker value: had any key been entered, its action would have replaced the 9.
        sh(rdram, slot_view(0) + slot::action, 9);
        frames(10);
        EXPECT_EQ(index0(), -1);
        EXPECT_EQ(frame0(), 0);
        EXPECT_EQ(slot_half(slot::action), 9);
    }
}

TEST_F(Section3Tracks, TheFirstKeyIsEnteredOnTheFirstFrameAfterARestartAndAKeyOfDuration0Holds) {
    // The second key makes a wrong advance visible as index 1 and action 13.
    track0(keys({{.action = 12, .duration = 0}, {.action = 13}}));
    frames(1);
    EXPECT_EQ(index0(), 0);
    EXPECT_EQ(frame0(), 1);
    EXPECT_EQ(slot_half(slot::requested), 12);
    EXPECT_EQ(slot_half(slot::action), 12);
    EXPECT_EQ(slot_half(slot::start_frame), 0);
    frames(200);
    EXPECT_EQ(index0(), 0);
    // The entering frame already counted 1, and 200 more give 201: the counter keeps running while
    // the key holds.
    EXPECT_EQ(frame0(), 201);
}

TEST_F(Section3Tracks, KeysChangeWhenTheirDurationOrTheAnimationEnds) {
    // Key 0 lasts 5 frames; key 1 lasts until the animation (30 frames long) ends from frame 10.
    sh(rdram, slot_view(0) + slot::anim_length, 30);
    track0(keys({{.duration = 5, .mode = 0x8000}, {.start = 10, .action = 4, .duration = -1, .mode = 0x8000}, {}}));
    // One frame enters key 0 and five use up its duration, so key 1 is entered on the sixth.
    frames(1 + 5);
    EXPECT_EQ(index0(), 1);
    EXPECT_EQ(read_u16(tracks + track::anim_frame), 10u); // the new action starts at its key's frame
    // From animation frame 10, 19 frames reach 29, one short of the length 30; the next frame
    // reaches 30 and moves on to key 2.
    frames(19);
    EXPECT_EQ(index0(), 1);
    frames(1);
    EXPECT_EQ(index0(), 2);
    EXPECT_TRUE(fakes().calls_to(later::model_position).empty()); // bit 0x8000: position kept
}

TEST_F(Section3Tracks, AWalkMoves4UnitsAFrameAlongItsHeading) {
    struct Case {
        std::int16_t heading;
        std::uint16_t mode;
        float dx, dz;
    };
    // Heading 0 walks toward +z and 1024 toward +x. Mode 0x4002 covers three times the distance of
    // 0x4001, 12 units a frame, and 0x4003 stays in place.
    const Case cases[] = {
        {0, 0x4001, 0.0f, 4.0f}, {1024, 0x4001, 4.0f, 0.0f}, {0, 0x4002, 0.0f, 12.0f}, {0, 0x4003, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Restarting the track for each case puts it back at the key's position; the default
        // duration 0 keeps the walk from ending.
        track0(keys({{.x = 10, .y = 5, .z = 20, .heading = c.heading, .mode = c.mode}}));
        sw(rdram, slot_view(0) + slot::visibility, 0); // no ground rule
        frames(1);                                     // enters the key at its position
        const float x0 = read_f32(tracks + track::x), z0 = read_f32(tracks + track::z);
        frames(3);
        EXPECT_NEAR(read_f32(tracks + track::x) - x0, 3 * c.dx, 1e-3f);
        EXPECT_NEAR(read_f32(tracks + track::z) - z0, 3 * c.dz, 1e-3f);
        EXPECT_FLOAT_EQ(read_f32(tracks + track::y), 5.0f);
        // Both sides are raw words, so the slot must hold the track's float bit for bit.
        EXPECT_EQ(lw(rdram, slot_view(0) + slot::z), read_u32(tracks + track::z)); // the slot follows
    }
}

TEST_F(Section3Tracks, AShownSlotWalksOnTheGround) {
    track0(keys({{.x = 0, .y = 5, .z = 0, .mode = 0x4001}}));
    // With a visible slot the height comes from the ground, 90, instead of the key's 5, which the
    // hidden walker above keeps.
    sw(rdram, slot_view(0) + slot::visibility, 4);
    frames(2);
    EXPECT_FLOAT_EQ(read_f32(tracks + track::y), 90.0f);
}

TEST_F(Section3Tracks, InterpolationRunsLinearlyAndOvershootsPastItsDuration) {
    keys({{.duration = 10, .x = 0, .z = 0, .heading = 0, .mode = 4}, {.x = 100, .z = -50, .heading = 40}});
    write_u32(tracks + track::keys, key_area);
    // Starts inside key 0 and calls the interpolation directly, so no frame step can move on to
    // key 1 when the counter passes 10.
    write_u16(tracks + track::key_index, 0);
    // The fraction is frame / duration without a clamp: frame 3 gives 0.3 of the way (x 30,
    // heading 12), frame 15 gives 1.5 (x 150, heading 60).
    for (const auto& [f, x, z, h] :
         {std::tuple{3, 30.0f, -15.0f, 12}, std::tuple{10, 100.0f, -50.0f, 40}, std::tuple{15, 150.0f, -75.0f, 60}}) {
        SCOPED_TRACE(f);
        write_u16(tracks + track::key_frame, static_cast<std::uint16_t>(f));
        call(func_801194A4_s3, {slot_area, tracks});
        EXPECT_FLOAT_EQ(read_f32(tracks + track::x), x);
        EXPECT_FLOAT_EQ(read_f32(tracks + track::z), z);
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(tracks + track::heading)), h);
    }
}

TEST_F(Section3Tracks, SetUpShowsPackedParticipantsAndTheFirstKeyOfAList) {
    tvn2_test::ScriptEntry e;
    e.tracks[0] = 0x00005123u; // participant 0x123, appearance 5
    e.tracks[1] = keys({{.participant = 9, .x = 30, .z = -40, .heading = 100, .mode = 0x30, .appearance = 0x12}});
    e.tracks[2] = key_area; // the same participant is already shown in slot 2
    e.tracks[3] = 0;
    tables.entry(0, e);
    write_u32(current_entry, script_table);
    // Slot 2 already shows the list's participant while slot 1 does not, so the same key list
    // takes both paths.
    sh(rdram, slot_view(2) + slot::participant, 9);
    for (std::uint32_t n = 1; n < 3; ++n) {
        write_u16(tracks + n * track_bytes + track::key_index, 0xFFFFu);
    }
    fakes().install(tvn2_testing::section3_panel_fake_table()); // the engine's slot prop and effect
    call(func_8011A5AC);

    EXPECT_EQ(slot_half(slot::participant), 0x123);
    EXPECT_EQ(slot_half(slot::appearance), 5);
    // A packed participant has no key to name an action, so the set-up requests -5.
    EXPECT_EQ(slot_half(slot::requested), -5);
    EXPECT_EQ(lw(rdram, slot_view(0) + slot::visibility), 0x80u);

    const RecordAt<DisplaySlot> s1 = slot_view(1);
    EXPECT_EQ(lhu(rdram, s1 + slot::participant), 9u);
    EXPECT_EQ(lhu(rdram, s1 + slot::appearance), 0x2u); // a new model: the low appearance bits only
    EXPECT_EQ(lw(rdram, s1 + slot::visibility), 0x80u);
    EXPECT_FLOAT_EQ(lwf(rdram, s1 + slot::x), 30.0f);
    EXPECT_EQ(lw(rdram, s1 + slot::facing), 100u);

    const RecordAt<DisplaySlot> s2 = slot_view(2);
    // A kept model takes the full appearance 0x12 joined with the key's mode 0x30 and bit 0x8000,
    // giving 0x8032; the new model in slot 1 got just 0x2.
    EXPECT_EQ(lhu(rdram, s2 + slot::appearance), 0x12u | 0x8000u | 0x30u);
    EXPECT_EQ(lhu(rdram, s2 + slot::restarted), 1u);
    // Slot 2's idle effect: its prop released, then effect 2 of its appearance kind 0x30.
    const auto prop = fakes().calls_to(later_slots::slot_prop);
    ASSERT_EQ(prop.size(), 1u);
    EXPECT_EQ(prop[0].args, (std::array<std::uint32_t, 4>{2, 2, 0xFFFFFFFFu, 0}));
    const auto effect = fakes().calls_to(tvn2::set_prop_routine);
    ASSERT_EQ(effect.size(), 1u);
    EXPECT_EQ(effect[0].args, (std::array<std::uint32_t, 4>{2, 2, 2, 0}));

    EXPECT_EQ(lw(rdram, slot_view(3) + slot::visibility), 0x80u);
}

TEST_F(Section3Tracks, AKeyListLeavingGuestMemoryStopsItsTrack) {
    // The first key starts below the limit but its 20 bytes run past the end of the address range.
    track0(0xBFFFFFF0u);
    frames(3); // the restart leaves key 0 unreadable: nothing more happens
    EXPECT_EQ(index0(), 0);
    // Key 0 is the last 20 bytes of guest memory; key 1 would lie beyond.
    const std::uint32_t last = 0x9FFFFFECu;
    // Duration 1 makes the second frame leave key 0. The index becomes 1, and the remaining three
    // frames must leave it there since key 1 starts at 0xA0000000.
    write_u16(last + key::duration, 1);
    write_u16(last + key::mode, 0x8000);
    track0(last);
    frames(5);
    EXPECT_EQ(index0(), 1);
}

} // namespace
