// The display slots and the shell's scene update, on the engine's model, prop and display
// routines: the build spread over four frames under SlotBuildBusy, what asks for a rebuild,
// animation requests, floor heights, carried objects, the draw's frame counter, the slot compare
// and the scene update's routines by SceneModeWord.
#include "support/shell_state_fixture.h"
#include "support/stand_ins.h"

#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/model_slots.h"
#include "tvn2/scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using tvn2_test::recorded;
using tvn2_test::RecordedCall;
namespace sl = tvn2::frontend::shell::slot;

constexpr std::uint32_t slots = 0x80300000u;

class DisplaySlots : public tvn2_test::ShellStateTest {
protected:
    void SetUp() override {
        ShellStateTest::SetUp();
        // The engine's model and prop routines take draw records from the frame system's pool
        // and read their files (all empty) through the asset routines.
        write_u32(draw_record_pool_word, run(func_80000898, {draw_record_capacity * draw_record::size}));
        tvn2_test::serve_asset_files(rdram);
        write_u32(slots_word, slots);
        for (std::uint32_t s = 0; s < 4; ++s) {
            const RecordAt<DisplaySlot> r = rec(s);
            sh(rdram, r + sl::shown, 0xFFFF);
            sh(rdram, r + sl::built, 0xFFFF);
            sh(rdram, r + sl::pending, 0xFFFF);
            sw(rdram, r + sl::draw_state, sl::hidden);
        }
        for (std::uint32_t p = 0; p < 4; ++p) {
            write_u32(prop_slots + 4 * p, 0xFFFFFFFFu);
        }
        set_s32(scene_layout, -13); // a full build that compares the part tables
        // Marks that the engine's model rebuild (the body shape from the description's first
        // byte) and its second pass load (the slot image flag, cleared without slot colours)
        // overwrite.
        for (std::uint32_t s = 0; s < 4; ++s) {
            write_u16(body_shape_selectors + 2 * s, unbuilt_shape);
            write_u8(slot_image_loaded + s, 7);
        }
    }
    static constexpr std::uint16_t unbuilt_shape = 0x7777;
    std::uint16_t body_shape(std::uint32_t s) const { return read_u16(body_shape_selectors + 2 * s); }
    static RecordAt<DisplaySlot> rec(std::uint32_t s) { return RecordAt<DisplaySlot>{slots + slot_bytes * s}; }
    // One frame of the screens: SlotBuildBusy cleared, then every slot's build step.
    void build_frame() {
        write_u32(slot_build_busy, 0);
        for (std::uint32_t s = 0; s < 4; ++s) {
            run(func_800FCE68, {s});
        }
    }
    // Slot s shows participant `code`, built and idle.
    void built_slot(std::uint32_t s, std::uint16_t code) {
        sh(rdram, rec(s) + sl::shown, code);
        sh(rdram, rec(s) + sl::built, code);
        sh(rdram, rec(s) + sl::pending, code);
        sh(rdram, rec(s) + sl::built_variant, 0);
    }
};

TEST_F(DisplaySlots, ABuildTakesOneFrameToStartAndThreeMore) {
    sb(rdram, rec(0) + sl::parts[0], 3); // the description's first byte: the body shape
    sh(rdram, rec(0) + sl::pending, 7);
    build_frame(); // the pending code becomes current
    EXPECT_EQ(lhu(rdram, rec(0) + sl::shown), 7u);
    EXPECT_EQ(body_shape(0), unbuilt_shape);
    write_u8(tvn2::prop_records + tvn2::prop::type, 3); // a prop of kind 3 on slot 0
    build_frame();                                      // the rebuild starts from the built part table
    EXPECT_EQ(body_shape(0), 3u);
    EXPECT_EQ(lbu(rdram, rec(0) + sl::built_parts[0]), 3u);
    EXPECT_EQ(read_u8(tvn2::prop_records + tvn2::prop::type), 0xFFu); // the rebuild took it away
    EXPECT_EQ(lhu(rdram, rec(0) + sl::countdown), 3u);
    EXPECT_EQ(lw(rdram, rec(0) + sl::draw_state), sl::hidden);
    // The second pass loads at countdown 1, the first at 0 (with no parts in the description it
    // loads nothing that shows).
    const std::uint8_t image_flag[] = {7, 0};
    for (int i = 0; i < 2; ++i) {
        build_frame();
        EXPECT_EQ(static_cast<std::int16_t>(lhu(rdram, rec(0) + sl::built)), -1);
        EXPECT_EQ(read_u8(slot_image_loaded), image_flag[i]) << i;
    }
    build_frame();
    EXPECT_EQ(lhu(rdram, rec(0) + sl::built), 7u);
    EXPECT_EQ(lhu(rdram, rec(0) + sl::countdown), 0u);
    for (std::uint32_t s = 1; s < 4; ++s) {
        EXPECT_EQ(body_shape(s), unbuilt_shape) << s;
    }
}

TEST_F(DisplaySlots, ASecondSlotChangedInTheSameFrameWaitsWhileTheFirstLoads) {
    sh(rdram, rec(0) + sl::shown, 3);
    sh(rdram, rec(0) + sl::pending, 3);
    sh(rdram, rec(1) + sl::shown, 4);
    sh(rdram, rec(1) + sl::pending, 4);
    build_frame();
    EXPECT_EQ(lhu(rdram, rec(0) + sl::countdown), 3u);
    EXPECT_EQ(lhu(rdram, rec(1) + sl::countdown), 3u);
    build_frame();
    EXPECT_EQ(lhu(rdram, rec(0) + sl::countdown), 2u);
    EXPECT_EQ(lhu(rdram, rec(1) + sl::countdown), 3u);
    EXPECT_EQ(read_u32(slot_build_busy), 1u);
}

TEST_F(DisplaySlots, OnlyEntries0To18AndThePropertyAskForARebuild) {
    built_slot(0, 5);
    sb(rdram, rec(0) + sl::parts[3 * 19 + 1], 9); // entry 19 alone
    build_frame();
    EXPECT_EQ(body_shape(0), unbuilt_shape); // no rebuild
    sb(rdram, rec(0) + sl::parts[3 * 4 + 2], 9);
    build_frame();
    EXPECT_EQ(body_shape(0), 0u); // rebuilt
    // The built table takes the shown one.
    EXPECT_EQ(lbu(rdram, rec(0) + sl::built_parts[3 * 4 + 2]), 9u);
}

TEST_F(DisplaySlots, AnimationRequests) {
    const RecordAt<DisplaySlot> r = rec(0);
    sw(rdram, r + sl::flags, 0x20);
    write_u16(tvn2::frontend::shell::default_animation_tables[1] + 2, 4321);
    write_u16(tvn2::frontend::shell::default_animations + 6, 1111);
    sh(rdram, r + sl::animations[7], 6900);
    sh(rdram, r + sl::animations[226], 7000);
    struct Case {
        std::int32_t request;
        std::int32_t id;
    };
    const Case cases[] = {{40, 4321},     {7, 6900},     {-1, 4321},   {-8, 7001}, {6799, 6805},
                          {13090, 13090}, {13091, 6805}, {6800, 6800}, {-7, 6805}, {292, 6805}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        EXPECT_EQ(run_s(func_800FC7EC, {r.address(), static_cast<std::uint32_t>(c.request)}), c.id);
    }
    sw(rdram, r + sl::flags, 0);
    EXPECT_EQ(run_s(func_800FC7EC, {r.address(), 0xFFFFFFFDu}), 1111);
}

TEST_F(DisplaySlots, FloorHeights) {
    write_f64(ramp_slope, 0.25);
    struct Case {
        float x, z;
        std::uint32_t flags;
        float y;
    };
    const Case cases[] = {{0, 299.9f, 0, 90},       {0, 300, 0, 0},        {0, 300, 0x2000, 90},
                          {500, 2000, 0x4000, 200}, {100, 550, 0x4000, 0}, {100, 551, 0x4000, 0.25f},
                          {200, 551, 0x4000, 0},    {0, 1800, 0x2000, 0},  {0, 300, 0x6000, 0}};
    constexpr std::uint32_t point = 0x80310000u;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.z << " " << c.flags);
        write_f32(point, c.x);
        write_f32(point + 4, -5.0f);
        write_f32(point + 8, c.z);
        run(func_800FC478, {point, c.flags});
        EXPECT_EQ(read_f32(point + 4), c.y);
    }
}

// A carried object put on slot 2 hangs on the actor node of its attach type; taken away, it has
// no parent and no slot.
TEST_F(DisplaySlots, Kind23TakesThreePropSlotsOrTheOneThatIsFree) {
    for (std::uint32_t i = 0; i < 3; ++i) {
        write_u8(prop_attach_points + i, static_cast<std::uint8_t>(i));
        write_u8(prop_models_21 + i, static_cast<std::uint8_t>(10 + i));
        write_u8(carry_nodes + i, static_cast<std::uint8_t>(5 + i));
    }
    const auto parent = [&](std::uint32_t k) { return read_u32(carried_nodes + 220 * k + scene_node::parent); };
    run(func_800FCCAC, {2, 23});
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(parent(k), actor_node(2, 5 + k)) << k;
    }
    EXPECT_EQ(parent(3), 0u);
    run(func_800FCCAC, {2, 0xFFFFFFFFu});
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(parent(k), 0u) << k;
        EXPECT_EQ(read_u8(carried_slots + 2 * k), 0xFFu) << k;
    }
    EXPECT_EQ(read_u32(prop_slots), 0xFFFFFFFFu);

    for (std::uint32_t p = 0; p < 3; ++p) {
        write_u32(prop_slots + 4 * p, 1);
    }
    run(func_800FCCAC, {2, 23});
    EXPECT_EQ(parent(3), actor_node(2, 5)); // the one free object, on attach type 0
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(parent(k), 0u) << k;
    }
}

// The draw of a shown slot runs the engine's real pose update, which needs loaded animation
// files; a hidden slot only wraps its heading and gives its actor the part display value, the
// low half of the draw state (0x80 while hidden).
TEST_F(DisplaySlots, AHiddenSlotWrapsItsHeadingAndIsNotDrawn) {
    const RecordAt<DisplaySlot> r = rec(1);
    sw(rdram, r + sl::heading, 0x1801);
    sh(rdram, r + sl::frame, 6);
    sh(rdram, r + sl::animation, 0x1234);
    for (std::uint32_t n = 1; n < 25; ++n) {
        write_u8(actor_node(1, n) + scene_node::kind, 0x11);
    }
    run(func_800FC9C8, {1, 0});
    EXPECT_EQ(lw(rdram, r + sl::heading), 0x801u);
    for (std::uint32_t n = 1; n < 25; ++n) {
        EXPECT_EQ(read_u8(actor_node(1, n) + scene_node::kind), 0x80u) << n; // the part display
    }
    EXPECT_EQ(lhu(rdram, r + sl::frame), 6u);
    EXPECT_EQ(lhu(rdram, r + sl::animation), 0x1234u); // the draw (animation, pose, heights) skipped
}

TEST_F(DisplaySlots, TheCompareIgnoresEntry19AndAppliesTheEntry18Rule) {
    const RecordAt<DisplaySlot> r = rec(2);
    sw(rdram, r + sl::draw_state, 0);
    set_s32(scene_layout, -1);
    EXPECT_EQ(run_s(func_800FD26C, {2}), 0);
    sw(rdram, r + sl::draw_state, 0x80);
    EXPECT_EQ(run_s(func_800FD26C, {2}), 0x80);
    sb(rdram, r + sl::parts[3 * 19], 4);
    EXPECT_EQ(run_s(func_800FD26C, {2}), 0x80);
    sb(rdram, r + sl::built_parts[3 * 18], 1);
    sb(rdram, r + sl::parts[3 * 18], 1);
    EXPECT_EQ(run_s(func_800FD26C, {2}), -1); // built entry 18 set outside layouts -19/-20
    set_s32(scene_layout, -19);
    EXPECT_EQ(run_s(func_800FD26C, {2}), 0x80);
    sh(rdram, r + sl::property, 3);
    EXPECT_EQ(run_s(func_800FD26C, {2}), -1);
    run(func_800FD208, {2, 0x10000});
    EXPECT_EQ(run_s(func_800FD26C, {2}), 0x80);
    EXPECT_EQ(run(func_800FD238, {2}), 0x80u);
}

TEST_F(DisplaySlots, TheSceneUpdateHandsTheSlotsToTheResidentRoutine) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_u32(frontend::scene_participants + 4 * i, 10 + i);
        write_u32(frontend::scene_appearances + 4 * i, 20 + i);
    }
    write_u32(frontend::scene_participants + 4, 0xFFFFFFFFu);
    set_s32(scene_mode, 2);
    write_u32(slot_build_busy, 1);
    write_u32(shell_frame_counter, 6);
    set_s32(scene_layout, -9);
    run(func_800FD3A4);
    EXPECT_EQ(calls_to(intro::slot_update), std::vector<RecordedCall>{recorded(intro::slot_update, 0, 10, 20)});
    EXPECT_EQ(calls_to(intro::background_slots), std::vector<RecordedCall>{recorded(intro::background_slots, 1)});
    EXPECT_EQ(read_u32(slot_build_busy), 0u);
    EXPECT_EQ(lhu(rdram, rec(2) + sl::light_request), 1u);
    EXPECT_EQ(lhu(rdram, rec(1) + sl::light_request), 0u);
    EXPECT_EQ(s32_at(previous_layout), -9);

    clear_calls();
    write_u32(frontend::scene_participants + 4, 11);
    run(func_800FD3A4);
    EXPECT_EQ(calls_to(intro::background_slots), std::vector<RecordedCall>{recorded(intro::background_slots, 2)});

    clear_calls();
    set_s32(scene_mode, 3);
    run(func_800FD3A4);
    EXPECT_EQ(calls_to(intro::slot_update).size(), 4u);
    EXPECT_EQ(read_u32(slot_build_at_once), 0u); // layout -9

    clear_calls();
    set_s32(scene_mode, 0);
    set_s32(scene_layout, -7);
    run(func_800FD3A4);
    EXPECT_EQ(calls_to(menu::slot_update).size(), 4u);
    EXPECT_EQ(calls_to(menu::slot_update)[3], recorded(menu::slot_update, 3, 13, 23));
    EXPECT_EQ(read_u32(slot_build_at_once), 1u);
}

} // namespace
