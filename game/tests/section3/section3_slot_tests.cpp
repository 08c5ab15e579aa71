// Sub-overlay A's participants in the display slots: placement by layout, the walk along a path,
// the layout -10 step machine, featured and background slots, the scene-mode-1 update, the record
// refresh and idle effect, and the two entries into the background-slot fill. The shell's real
// display build runs on records that need no rebuild.
#include "support/section3_panel_fixture.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "tvn2/arena.h"
#include "tvn2/characters.h"
#include "tvn2/engine.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/model_slots.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sdk.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;
namespace ds = tvn2::subovl_a::display;
namespace ls = tvn2::subovl_a::later_slots;
namespace pn = tvn2::subovl_a::panels;

// Scratch guest memory for the way-points written by path(). They are 8 bytes each, with x, z and
// flags in the first three halfwords.
constexpr std::uint32_t path_area = 0x804B0000u;

// The helpers write slot records and shell words straight into guest memory, then a test calls one
// guest routine and reads the result back. The shell keeps a 4-byte word per slot in each of its
// arrays, so "+ 4" is slot 1's word, "+ 8" slot 2's and "+ 12" slot 3's. A slot's visibility is
// 128 while it is hidden.
class Section3Slots : public tvn2_test::Section3PanelTest {
protected:
    // The base set-up runs first so that it cannot overwrite these constants. Angles are in units
    // of 4096 to a full turn, so 1024 is 90 degrees and 360 / 4096 converts one unit to degrees.
    void SetUp() override {
        Section3PanelTest::SetUp();
        tvn2_test::put_sdk_math_constants(rdram);
        write_f32(tvn2::position_deg_to_rad, 3.14159265358979f / 180.0f);
        write_f64(ds::angle_factor, 360.0 / 4096.0);
    }
    static RecordAt<DisplaySlot> slot_view(std::uint32_t s) { return RecordAt<DisplaySlot>{record(s)}; }
    // Slot s shows participant p with its model built (no rebuild pending).
    void built(std::uint32_t s, std::uint16_t p) {
        // All three fields must name the same participant for the display build to find nothing to
        // do. A test that wants a slot without a model overwrites the model state with 0xFFFF,
        // which reads back as -1.
        const RecordAt<DisplaySlot> r = slot_view(s);
        sh(rdram, r + ds::rec::record_id, p);
        sh(rdram, r + slot::model_state, p);
        sh(rdram, r + slot::participant, p);
    }
    // A placement record is 8 bytes and holds no height; that is chosen from the layout and the
    // position. The casts keep the bits of negative coordinates, so -299 is stored as 0xFED5.
    void placement(std::uint32_t u, std::int16_t x, std::int16_t z, std::uint16_t facing) {
        write_u16(ds::placements + 8 * u, static_cast<std::uint16_t>(x));
        write_u16(ds::placements + 8 * u + 2, static_cast<std::uint16_t>(z));
        write_u16(ds::placements + 8 * u + 4, facing);
    }
    // The flags combine several things. In these tests a low digit of 2 is a wait count, 0x10
    // selects the height -400, and the upper bits give a facing to take on arrival, as 0x880 does
    // for 0x800.
    struct Waypoint {
        std::int16_t x, z;
        std::uint16_t flags;
    };
    // Path 1 of slot s at path_area, its way-point index k.
    void path(std::uint32_t s, const std::vector<Waypoint>& points, std::int32_t k, std::uint32_t word = 1) {
        // The pointer goes into entry 1 of the path table, which is why the default path word is
        // 1. Index k is the way-point the slot is heading for: with k = 1 point 0 is already
        // behind it, and with k = 0 the walk has yet to start.
        write_u32(ds::paths + 4, path_area);
        for (std::uint32_t i = 0; i < points.size(); ++i) {
            write_u16(path_area + 8 * i, static_cast<std::uint16_t>(points[i].x));
            write_u16(path_area + 8 * i + 2, static_cast<std::uint16_t>(points[i].z));
            write_u16(path_area + 8 * i + 4, points[i].flags);
        }
        write_u32(frontend::shell::path_words + 4 * s, word);
        set_s32(frontend::shell::waypoint_word + 4 * s, k);
    }
    void at(std::uint32_t s, float x, float y, float z, std::int32_t facing) {
        swf(rdram, slot_view(s) + slot::x, x);
        swf(rdram, slot_view(s) + slot::y, y);
        swf(rdram, slot_view(s) + slot::z, z);
        sw(rdram, slot_view(s) + slot::facing, static_cast<std::uint32_t>(facing));
    }
    // The result is the distance stepped in this frame. It is 0 when the slot is placed on its
    // start, held by a wait, changing height or has no usable path.
    std::int32_t walk(std::uint32_t s) { return static_cast<std::int32_t>(call(func_80122B20, {s}).v0); }
    std::int32_t facing(std::uint32_t s) const {
        return static_cast<std::int32_t>(lw(rdram, slot_view(s) + slot::facing));
    }
};

// Placement 5 has both coordinates below 300 in size, so it gets height 90; placement 6 lies
// exactly on the edge at 300 and gets 0. Layout -3 uses height 0 even inside the square. Layout
// -13 places the slot with control 0 but not with -1, and layout -11 at step 2 but not at step 3.
TEST_F(Section3Slots, PlacementByLayoutStandsAt90StrictlyInsideTheSquare) {
    placement(5, 100, -299, 0x400);
    placement(6, 300, 0, 0x800);
    struct Case {
        std::int32_t layout, participant, control, step;
        std::uint32_t index;
        bool placed;
        float y;
    };
    const Case cases[] = {
        {-9, 1, 0, 0, 5, true, 90.0f},  {-9, 1, 0, 0, 6, true, 0.0f},   {-3, 1, 0, 0, 5, true, 0.0f},
        {-5, 1, 0, 0, 5, true, 90.0f},  {-12, 1, 0, 0, 5, false, 0},    {-7, 1, 0, 0, 5, false, 0},
        {-13, 1, -1, 0, 5, false, 0},   {-13, 1, 0, 0, 5, true, 90.0f}, {-11, 1, 0, 3, 5, false, 0},
        {-11, 1, 0, 2, 5, true, 90.0f}, {-2, 1, 0, 0, 5, false, 0},     {-14, 1, 0, 0, 5, false, 0},
        {-9, -1, 0, 0, 5, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout << " " << c.index);
        // The slot starts at -1 in every field, a value no placement holds, so a slot that was
        // left alone can be recognised.
        at(1, -1.0f, -1.0f, -1.0f, -1);
        set_s32(frontend::shell::scene_layout, c.layout);
        set_s32(tvn2::frontend::scene_participants + 4, c.participant);
        set_s32(tvn2::subovl_a::slot_controls + 4, c.control);
        set_s32(frontend::shell::scene_step_counters + 4, c.step);
        write_u32(tvn2::subovl_a::slot_positions + 4, c.index);
        call(func_80123168, {1});
        if (!c.placed) {
            EXPECT_EQ(lwf(rdram, slot_view(1) + slot::x), -1.0f);
            EXPECT_EQ(facing(1), -1);
            continue;
        }
        EXPECT_EQ(lwf(rdram, slot_view(1) + slot::x), c.index == 5 ? 100.0f : 300.0f);
        EXPECT_EQ(lwf(rdram, slot_view(1) + slot::z), c.index == 5 ? -299.0f : 0.0f);
        EXPECT_EQ(lwf(rdram, slot_view(1) + slot::y), c.y);
        EXPECT_EQ(facing(1), c.index == 5 ? 0x400 : 0x800);
    }
}

// The target is 10 away and a walking step is 4, so the third step is cut to the remaining 2. What
// is left of that step is not carried over toward the next way-point.
TEST_F(Section3Slots, AWalkNeverOvershootsAndStepsOnToTheNextWayPoint) {
    set_s32(frontend::shell::scene_layout, -4);
    path(0, {{0, 0, 0}, {0, 10, 0}, {0, 50, 0}}, 1);
    at(0, 0, 0, 0, 0);
    std::vector<std::int32_t> steps;
    std::vector<float> z;
    for (int i = 0; i < 3; ++i) {
        steps.push_back(walk(0));
        z.push_back(lwf(rdram, slot_view(0) + slot::z));
    }
    EXPECT_EQ(steps, (std::vector<std::int32_t>{4, 4, 2}));
    EXPECT_FLOAT_EQ(z[2], 10.0f);
    EXPECT_EQ(s32(frontend::shell::waypoint_word), 2);
    // Running (action 6895) steps 12.
    sh(rdram, slot_view(0) + slot::requested, 6895);
    // From z = 10 a running step of 12 reaches 22, still short of the way-point at 50, so it is
    // not cut.
    EXPECT_EQ(walk(0), 12);
    EXPECT_FLOAT_EQ(lwf(rdram, slot_view(0) + slot::z), 22.0f);
    // A negative path word does nothing.
    set_s32(frontend::shell::path_words, -1);
    EXPECT_EQ(walk(0), 0);
    EXPECT_FLOAT_EQ(lwf(rdram, slot_view(0) + slot::z), 22.0f);
}

// The difference is taken around the 4096 circle. From 4090 to 0 it is 6 upward, done in one
// frame. From 2100 to 0 the way up is 1996 and the way down 2100, so the slot turns up by 64 to
// 2164. From 1000 to 1024 the remaining 24 is below the limit and is taken whole.
TEST_F(Section3Slots, TurningTakesTheShorterWayAtMost64AFrame) {
    set_s32(frontend::shell::scene_layout, -4);
    struct Case {
        std::int16_t tx, tz;
        std::int32_t from, to;
    };
    // Targets straight along +z (angle 0) or +x (angle 1024).
    const Case cases[] = {
        {0, 100, 4090, 0}, {0, 100, 100, 36}, {100, 0, 3000, 2936}, {100, 0, 1000, 1024}, {0, 100, 2100, 2164}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        path(0, {{0, 0, 0}, {c.tx, c.tz, 0}}, 1);
        at(0, 0, 0, 0, c.from);
        walk(0);
        EXPECT_EQ(facing(0), c.to);
    }
}

TEST_F(Section3Slots, TheHeadingIsTheAverageOfFacingAndDirectionWithoutWrap) {
    // Facing 4000 turns to 4064 toward a target along +z (angle 0); the heading (4064 + 0) / 2 =
    // 2032 points nearly the opposite way, so this frame's step goes along -z.
    set_s32(frontend::shell::scene_layout, -4);
    path(0, {{0, 0, 0}, {0, 100, 0}}, 1);
    at(0, 0, 0, 0, 4000);
    // The returned step is still 4, although the slot moves away from its target in this frame.
    EXPECT_EQ(walk(0), 4);
    EXPECT_EQ(facing(0), 4064);
    // 2032 units are about 178.6 degrees, and 4 times its cosine is just under -3.99.
    EXPECT_LT(lwf(rdram, slot_view(0) + slot::z), -3.9f);
}

TEST_F(Section3Slots, StartWaitArrivalAndHeightSteps) {
    set_s32(frontend::shell::scene_layout, -4);
    // Start: onto way-point 0 (height -400, arrival facing 0x9C0), then aimed at way-point 1 (+x).
    path(0, {{20, 30, 0x9C0 | 0x10}, {120, 30, 0}}, 0);
    // The slot begins away from way-point 0 and with another facing, so each value checked below
    // must have been written by the start step.
    at(0, 5, 5, 5, 7);
    EXPECT_EQ(walk(0), 0);
    EXPECT_EQ(lwf(rdram, slot_view(0) + slot::x), 20.0f);
    EXPECT_EQ(lwf(rdram, slot_view(0) + slot::y), -400.0f);
    EXPECT_EQ(lwf(rdram, slot_view(0) + slot::z), 30.0f);
    // The arrival facing does not survive the start step: aiming at way-point 1, straight along
    // +x, replaces it with 1024.
    EXPECT_EQ(facing(0), 1024);
    EXPECT_EQ(s32(frontend::shell::waypoint_word), 1);

    // Wait count 2 (c = 8): steps 5-7 hold the slot still.
    path(0, {{0, 0, 0}, {0, 100, 2}}, 1);
    at(0, 0, 0, 0, 0);
    // Counter 6 lies within the held steps 5 to 7, so the slot neither moves nor reports a step.
    set_s32(frontend::shell::scene_step_counters, 6);
    EXPECT_EQ(walk(0), 0);
    EXPECT_EQ(lwf(rdram, slot_view(0) + slot::z), 0.0f);
    // Counter 4 is just before the held range, so the normal walking step of 4 is taken.
    set_s32(frontend::shell::scene_step_counters, 4);
    EXPECT_EQ(walk(0), 4);

    // In layout -4 a height difference moves by at most 4 a frame, without turning or stepping.
    path(0, {{0, 0, 0}, {0, 100, 0x10}}, 1);
    at(0, 0, 0, 0, 300);
    // The way-point's height is -400 and the slot stands at 0, so one frame brings it to -4. It
    // has to finish the height change before it walks on.
    EXPECT_EQ(walk(0), 0);
    EXPECT_FLOAT_EQ(lwf(rdram, slot_view(0) + slot::y), -4.0f);
    EXPECT_EQ(facing(0), 300);

    // Arrival facing 0x880: at the way-point the slot turns 128 a frame toward 0x800 and moves on
    // only once it faces that way; a running slot 0 changes to action 8032.
    path(0, {{0, 0, 0}, {0, 2, 0x880}, {0, 50, 0}}, 1);
    at(0, 0, 0, 0, 0);
    set_s32(frontend::shell::scene_step_counters, 0);
    sh(rdram, slot_view(0) + slot::requested, 6895);
    // The way-point is 2 away, within one running step, so this first call already arrives and
    // changes the requested action.
    walk(0);
    EXPECT_EQ(lh(rdram, slot_view(0) + slot::requested), 8032);
    std::vector<std::int32_t> facings{facing(0)};
    // From facing 0 to 0x800 is 2048 units, or 16 turns of 128, so 20 rounds are enough. The bound
    // ends the loop if the way-point never advances.
    for (int i = 0; i < 20 && s32(frontend::shell::waypoint_word) == 1; ++i) {
        walk(0);
        facings.push_back(facing(0));
    }
    EXPECT_EQ(facing(0), 0x800);
    EXPECT_EQ(s32(frontend::shell::waypoint_word), 2);
    EXPECT_EQ(s32(frontend::shell::scene_step_counters), 0); // the wait count 0 needs no wait
    for (std::size_t i = 1; i < facings.size(); ++i) {
        const std::int32_t d = facings[i] - facings[i - 1];
        EXPECT_LE(d < 0 ? -d : d, 128);
    }
    // Layout -10 takes the height from the ground rule.
    set_s32(frontend::shell::scene_layout, -10);
    path(0, {{0, 0, 0}, {0, 100, 0}}, 1);
    at(0, 0, 0, 0, 0);
    walk(0);
    // The slot stands well inside the square, so the height jumps straight to 90 instead of moving
    // by 4 a frame as in layout -4.
    EXPECT_EQ(lwf(rdram, slot_view(0) + slot::y), 90.0f);
    // A path that lies outside guest memory moves nothing.
    write_u32(ds::paths + 4, 0x20000000u);
    // The slot is put back at the origin; the path pointer now leads outside guest memory, so the
    // walk reports a step of 0.
    at(0, 0, 0, 0, 0);
    EXPECT_EQ(walk(0), 0);
}

// Steps 1 and 5 move on by three. Step 9 branches on the path word: 0x100 leads to step 15, 0x2000
// to step 11 and 0 to step 10. The two steps that wait for an animation differ at its end: step 10
// needs the frame past the length (6 of 5), while step 11 goes on when they are equal (5 of 5).
TEST_F(Section3Slots, Layout10StepMachine) {
    struct Case {
        std::int32_t step;
        std::uint32_t path;
        std::int16_t frame, length;
        std::int32_t step_after;
        std::int16_t requested; // 0: unchanged (stays 1)
        std::uint32_t path_after;
        std::int16_t motion;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 4, 1, 0, 2},
        {5, 0, 0, 0, 8, 1, 0, 2},
        {9, 0x100, 0, 0, 15, -5, 0xD00, 2},
        {9, 0x2000, 0, 0, 11, 8210, 0x2000, 2},
        {9, 0, 0, 0, 10, 7474, 0, 2},
        {10, 0, 5, 5, 10, 1, 0, 2},
        {10, 0, 6, 5, 11, 7476, 0, 0},
        {11, 0x1234, 4, 5, 11, 1, 0x1234, 2},
        {11, 0x1234, 5, 5, 12, -9, 0x1277, 0},
        {12, 0, 0, 0, 12, 8031, 0, 2},
        {14, 0, 0, 0, 14, -5, 0, 2},
        {3, 0, 0, 0, 3, 8031, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << std::hex << c.path);
        const RecordAt<DisplaySlot> r = slot_view(1);
        set_s32(frontend::shell::scene_step_counters + 4, c.step);
        write_u32(frontend::shell::path_words + 4, c.path);
        // When step 11 ends, slot 1 keeps the high byte of its own path word and takes the low
        // byte from slot 3's: 0x1234 and 0x77 give 0x1277.
        write_u32(frontend::shell::path_words + 12, 0x77); // slot 3's path number
        sh(rdram, r + slot::anim_frame, static_cast<std::uint16_t>(c.frame));
        sh(rdram, r + slot::anim_length, static_cast<std::uint16_t>(c.length));
        // 1 is not an action the machine asks for in these cases, so finding it afterwards means
        // the request was left alone.
        sh(rdram, r + slot::requested, 1);
        // The way-point starts at 5 so that the reset to 1 at the end of step 11 is visible. The
        // new path is then walked from its start toward way-point 1.
        write_u32(frontend::shell::waypoint_word + 4, 5);
        call(func_80123448, {1, r.address()});
        EXPECT_EQ(s32(frontend::shell::scene_step_counters + 4), c.step_after);
        EXPECT_EQ(lh(rdram, r + slot::requested), c.requested);
        EXPECT_EQ(read_u32(frontend::shell::path_words + 4), c.path_after);
        EXPECT_EQ(lh(rdram, r + slot::motion), c.motion);
        if (c.step == 11 && c.step_after == 12) {
            EXPECT_EQ(s32(frontend::shell::waypoint_word + 4), 1);
            EXPECT_EQ(lh(rdram, r + slot::anim_frame), 0);
        }
    }
    // An even slot asks for 8032.
    set_s32(frontend::shell::scene_step_counters, 12);
    call(func_80123448, {0, record(0)});
    EXPECT_EQ(lh(rdram, slot_view(0) + slot::requested), 8032);
}

// Both reasons to hide a slot are covered: a participant of -1 and a participant without a model.
// In either case the routine sets visibility 128 and leaves before the animation and effect calls.
TEST_F(Section3Slots, ANegativeParticipantHidesTheSlotAndRefreshesNoEffect) {
    set_s32(frontend::shell::scene_layout, -9);
    built(0, 5);
    sw(rdram, slot_view(0) + slot::visibility, 4);
    call(func_80123674_s3, {0, 0xFFFFFFFFu, 0});
    EXPECT_EQ(lw(rdram, slot_view(0) + slot::visibility), 128u);
    EXPECT_EQ(count_of(tvn2::set_prop_routine), 0u);
    EXPECT_EQ(count_of(tvn2::open_animation_at_frame_vram), 0u);
    // No model (a negative model state) hides it too.
    sh(rdram, slot_view(0) + slot::model_state, 0xFFFF);
    call(func_80123674_s3, {0, 5, 0});
    EXPECT_EQ(lw(rdram, slot_view(0) + slot::visibility), 128u);
    EXPECT_EQ(count_of(tvn2::set_prop_routine), 0u);
}

// Going from hidden to shown is what starts the model: the control word 8100 becomes the requested
// action, the animation opens at frame 0 and its length is read back. Layout -3 differs in its
// visibility, 0 instead of 4, and in its height, 0 instead of 90.
TEST_F(Section3Slots, AFeaturedSlotStartsItsModelWhenItAppears) {
    placement(3, 50, 50, 0x200);
    for (const std::int32_t layout : {-9, -3}) {
        SCOPED_TRACE(layout);
        // Calls are counted per layout, so those of the previous round must be dropped.
        fakes().clear_calls();
        set_s32(frontend::shell::scene_layout, layout);
        built(2, 7);
        // The previous round left the slot shown, and a shown slot gets no new start, so it is
        // hidden again here.
        sw(rdram, slot_view(2) + slot::visibility, 128);
        set_s32(tvn2::frontend::scene_participants + 8, 7);
        set_s32(tvn2::subovl_a::slot_positions + 8, 3);
        set_s32(tvn2::subovl_a::slot_controls + 8, 8100);
        fakes().script(ls::animation_length, {44});
        call(func_80123674_s3, {2, 7, 0x18});
        const RecordAt<DisplaySlot> r = slot_view(2);
        EXPECT_EQ(lhu(rdram, r + slot::participant), 7u);
        EXPECT_EQ(lhu(rdram, r + slot::appearance), 0x18u);
        EXPECT_EQ(lh(rdram, r + slot::requested), 8100);
        EXPECT_EQ(lh(rdram, r + slot::action), 8100);
        EXPECT_EQ(lh(rdram, r + slot::anim_id), 8100);
        EXPECT_EQ(lh(rdram, r + slot::anim_length), 44);
        EXPECT_EQ(lh(rdram, r + slot::restarted), 1);
        EXPECT_EQ(lw(rdram, r + slot::visibility), layout == -3 ? 0u : 4u);
        EXPECT_EQ(lwf(rdram, r + slot::y), layout == -3 ? 0.0f : 90.0f);
        EXPECT_EQ(lh(rdram, r + slot::motion), 2);
        ASSERT_EQ(fakes().calls_to(tvn2::open_animation_at_frame_vram).size(), 1u);
        EXPECT_EQ(fakes().calls_to(tvn2::open_animation_at_frame_vram)[0].args,
                  (std::array<std::uint32_t, 4>{2, 8100, 0, 0}));
        // The build took the appearance 0x18 as the display flags: effect 3 - 1.
        ASSERT_EQ(fakes().calls_to(tvn2::set_prop_routine).size(), 1u);
        EXPECT_EQ(fakes().calls_to(tvn2::set_prop_routine)[0].args, (std::array<std::uint32_t, 4>{2, 2, 2, 0}));
    }
    // Shown already: no new start; all five flag bits take the effect from the table by the move flag.
    fakes().clear_calls();
    sh(rdram, slot_view(2) + ds::rec::display_flags, 0xF8);
    // The move flag is a signed byte, so the table is read two bytes before its start; taken as
    // unsigned it would be index 254.
    sb(rdram, slot_view(2) + ds::rec::move_flag, 0xFE); // -2
    write_u8(frontend::shell::effect_table - 2, 9);
    call(func_80123674_s3, {2, 7, 0xF8});
    EXPECT_EQ(count_of(tvn2::open_animation_at_frame_vram), 0u);
    ASSERT_EQ(fakes().calls_to(tvn2::set_prop_routine).size(), 1u);
    EXPECT_EQ(fakes().calls_to(tvn2::set_prop_routine)[0].args[2], 9u);
}

// This entry lies past the point where the routine copies its slot argument, so the slot comes
// from register s3 (r19). Argument 0 names slot 0 while s3 names slot 3, and it is slot 3 that
// goes from shown to hidden.
TEST_F(Section3Slots, TheEntryInsideTheFeaturedShowTakesItsSlotFromS3) {
    set_s32(frontend::shell::scene_layout, -9);
    built(3, 5);
    sw(rdram, slot_view(3) + slot::visibility, 4);
    // The register must be set before the call, which the plain call() helper with its argument
    // list does not do.
    quorix_testing::GuestCall c(rdram, tvn2_test::section3_stack_top);
    c.ctx().r19 = 3;
    c.call(func_80123680_s3, {0, 0xFFFFFFFFu, 0});
    EXPECT_EQ(lw(rdram, slot_view(3) + slot::visibility), 128u);
    EXPECT_EQ(lw(rdram, slot_view(0) + slot::visibility), 128u);
    EXPECT_EQ(count_of(tvn2::set_prop_routine), 0u);
}

// Negative control words form a small sequence. -1 asks for action 226 and becomes -2; -2 waits
// until the frame reaches the length, then asks for -9 and becomes -3; -3 asks for -5 and stays.
// Other values do not change: 0 also asks for -5, while 300 and -7 are themselves the request.
TEST_F(Section3Slots, Layout13FollowsTheControlWord) {
    struct Case {
        std::int32_t control;
        bool done;
        std::int16_t requested;
        std::int32_t control_after;
        std::int16_t motion;
    };
    const Case cases[] = {
        {-2, false, 1, -2, 2},   {-2, true, -9, -3, 0}, {-3, false, -5, -3, 2},    {-7, false, -7, -7, 2},
        {-1, false, 226, -2, 2}, {0, false, -5, 0, 2},  {300, false, 300, 300, 2},
    };
    set_s32(frontend::shell::scene_layout, -13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const RecordAt<DisplaySlot> r = slot_view(1);
        built(1, 9);
        // 1 stands for an unchanged request, as in the row where -2 is still waiting at frame 10
        // of 30.
        sh(rdram, r + slot::requested, 1);
        sh(rdram, r + slot::anim_frame, c.done ? 30 : 10);
        sh(rdram, r + slot::anim_length, 30);
        set_s32(tvn2::frontend::scene_participants + 4, 9);
        set_s32(tvn2::subovl_a::slot_controls + 4, c.control);
        call(func_80123674_s3, {1, 9, 0});
        EXPECT_EQ(lh(rdram, r + slot::requested), c.requested);
        EXPECT_EQ(s32(tvn2::subovl_a::slot_controls + 4), c.control_after);
        EXPECT_EQ(lh(rdram, r + slot::motion), c.motion);
    }
}

// The request 8100 differs from the current action 8000, so the slot starts a new animation and
// its own frame 17 is lost. In layout -12 the frame then comes from slot 0, and the animation is
// opened at 23 so that both slots run in step.
TEST_F(Section3Slots, ANewActionResetsTheFrameAndLayout12FollowsSlot0sFrame) {
    set_s32(frontend::shell::scene_layout, -12);
    const RecordAt<DisplaySlot> r = slot_view(1);
    built(1, 9);
    sh(rdram, r + slot::requested, 8100);
    sh(rdram, r + slot::action, 8000);
    sh(rdram, r + slot::anim_id, 8000);
    sh(rdram, r + slot::anim_frame, 17);
    sh(rdram, slot_view(0) + slot::anim_frame, 23);
    call(func_80123674_s3, {1, 9, 0});
    EXPECT_EQ(lh(rdram, r + slot::prev_anim), 8000);
    EXPECT_EQ(lh(rdram, r + slot::action), 8100);
    EXPECT_EQ(lh(rdram, r + slot::anim_frame), 23);
    EXPECT_EQ(lh(rdram, r + slot::start_frame), 23);
    EXPECT_EQ(fakes().calls_to(tvn2::open_animation_at_frame_vram)[0].args[2], 23u);
}

// The argument is the first slot to treat, so slots 1 to 3 are handled and slot 0 keeps its state.
// The three cover the cases in turn: no participant (-1), one that appears, and one already shown.
TEST_F(Section3Slots, BackgroundParticipants) {
    placement(4, 500, 0, 0x300);
    set_s32(ds::backgrounds + 4, -1);
    set_s32(ds::backgrounds + 8, 12);
    set_s32(ds::backgrounds + 12, 13);
    set_s32(tvn2::subovl_a::slot_controls + 8, 0x1FA);
    set_s32(tvn2::subovl_a::slot_positions + 8, 4);
    built(2, 12);
    built(3, 13);
    sw(rdram, slot_view(1) + slot::visibility, 4);
    sw(rdram, slot_view(3) + slot::visibility, 4);
    sw(rdram, slot_view(0) + slot::visibility, 4);
    call(func_80123C10_s3, {1});
    EXPECT_EQ(lw(rdram, slot_view(0) + slot::visibility), 4u); // before slot n: untouched
    EXPECT_EQ(lw(rdram, slot_view(1) + slot::visibility), 128u);
    const RecordAt<DisplaySlot> r = slot_view(2);
    EXPECT_EQ(lhu(rdram, r + slot::participant), 12u);
    EXPECT_EQ(lh(rdram, r + slot::action), -5);
    // For a background slot the control word is the appearance, not an action as for a featured
    // slot; the action is -5.
    EXPECT_EQ(lhu(rdram, r + slot::appearance), 0x1FAu);
    EXPECT_EQ(lwf(rdram, r + slot::x), 500.0f);
    // x = 500 lies outside the square, and the height is 0.
    EXPECT_EQ(lwf(rdram, r + slot::y), 0.0f);
    EXPECT_EQ(lw(rdram, r + slot::visibility), 4u);
    EXPECT_EQ(lh(rdram, r + slot::restarted), 1);
    // Only the slot that appeared clears its effect; slot 3 was shown already.
    const auto effects = fakes().calls_to(tvn2::set_prop_routine);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].args, (std::array<std::uint32_t, 4>{2, 2, 0xFFFFFFFFu, 0}));
    EXPECT_EQ(lw(rdram, slot_view(3) + slot::visibility), 4u);
}

// Busy is a countdown that the build lowers. The call must not return with it half done:
// afterwards it is 0, the image mark is cleared and the effect is set once, not once per build
// step.
TEST_F(Section3Slots, TheDisplayBuildIsRepeatedWhileTheSlotIsBusy) {
    // Countdown 2: two build steps finish it within the one call.
    set_s32(frontend::shell::scene_layout, -9);
    built(0, 5);
    sh(rdram, slot_view(0) + slot::busy, 2);
    write_u8(tvn2::slot_image_loaded, 7); // the model's second pass clears it (no slot colours)
    call(func_80123674_s3, {0, 5, 0});
    EXPECT_EQ(lh(rdram, slot_view(0) + slot::busy), 0);
    EXPECT_EQ(read_u8(tvn2::slot_image_loaded), 0u);
    EXPECT_EQ(count_of(tvn2::set_prop_routine), 1u);
}

// A slot restarts when its animation is not that of its action, or when its frame has moved on
// from the start frame. The third row is the exception: with the frame at 0 a differing animation
// does not restart. The restart opens at the frame reached, which also becomes the new start
// frame, so the same frame does not trigger another one.
TEST_F(Section3Slots, SceneMode1RestartsAnimationsAtTheFrameReached) {
    struct Case {
        std::int16_t action, anim_id, frame, start_frame;
        bool restart;
    };
    const Case cases[] = {
        {8100, 8100, 5, 5, false},
        {8100, 8000, 5, 5, true},
        {8100, 8000, 0, 0, false},
        {8100, 8100, 6, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.anim_id << " " << c.frame);
        fakes().clear_calls();
        // Slots with a model state of -1 are skipped, so any call counted comes from slot 1. This
        // has to come before built(), which gives slot 1 its model again.
        for (std::uint32_t s = 0; s < 4; ++s) {
            sh(rdram, slot_view(s) + slot::model_state, 0xFFFF);
        }
        const RecordAt<DisplaySlot> r = slot_view(1);
        built(1, 3);
        sh(rdram, r + slot::action, static_cast<std::uint16_t>(c.action));
        sh(rdram, r + slot::anim_id, static_cast<std::uint16_t>(c.anim_id));
        sh(rdram, r + slot::anim_frame, static_cast<std::uint16_t>(c.frame));
        sh(rdram, r + slot::start_frame, static_cast<std::uint16_t>(c.start_frame));
        fakes().script(ls::animation_length, {70});
        call(func_80123FA4_s3);
        EXPECT_EQ(count_of(tvn2::open_animation_at_frame_vram), c.restart ? 1u : 0u);
        if (c.restart) {
            EXPECT_EQ(fakes().calls_to(tvn2::open_animation_at_frame_vram)[0].args,
                      (std::array<std::uint32_t, 4>{1, 8100, std::uint32_t(c.frame), 0}));
            EXPECT_EQ(lh(rdram, r + slot::anim_id), 8100);
            EXPECT_EQ(lh(rdram, r + slot::anim_length), 70);
            EXPECT_EQ(lh(rdram, r + slot::start_frame), c.frame);
            EXPECT_EQ(lh(rdram, r + slot::anim_frame), c.frame);
        }
    }
}

TEST_F(Section3Slots, RecordRefreshAndIdleEffect) {
    constexpr std::uint32_t cards = 0x804A0000u;
    write_u32(tvn2::edited_card_block, cards);
    const RecordAt<DisplaySlot> r = slot_view(1);
    const std::uint16_t id = 120 + tvn2::edited_index_offset;
    sh(rdram, r + ds::rec::record_id, id);
    sh(rdram, r + ds::rec::costume, 1);
    // Index 120 leads to character 5 of the edited block, and costume 1 selects the second of that
    // character's cards.
    const std::uint32_t card = cards + tvn2::card_bytes * (tvn2::cards_per_character * 5 + 1);
    write_u8(card + 40, 0x21);
    sb(rdram, r + ds::rec::mark_2e4, 7);
    call(func_80123E80_s3, {r.address()});
    // The refresh copies the card's byte 40 into move 57 of the record and clears the mark set to
    // 7 above.
    EXPECT_EQ(lbu(rdram, r + ds::rec::moves[57]), 0x21u);
    EXPECT_EQ(lbu(rdram, r + ds::rec::mark_2e4), 0u);

    struct Case {
        std::uint16_t appearance, flags;
        std::int32_t effect;
    };
    // Move flag 3 selects the table entry holding 11, used when the appearance is 0 but the
    // display flags are not.
    sb(rdram, r + ds::rec::move_flag, 3);
    write_u8(frontend::shell::effect_table + 3, 11);
    // Display flags of 0 give effect -1 whatever the appearance is, as the last row shows with
    // 0x50.
    const Case cases[] = {{0x30, 4, 2}, {0x41, 4, 5}, {0x00, 4, 11}, {0x00, 0, -1}, {0x50, 0, -1}};
    for (const Case& c : cases) {
        fakes().clear_calls();
        sh(rdram, r + slot::appearance, c.appearance);
        sh(rdram, r + ds::rec::display_flags, c.flags);
        call(func_80123ED8, {1});
        // There are two calls in every case: one clears the effect with -1 and the next sets the
        // new one. The order matters, since a clear coming second would remove it.
        ASSERT_EQ(fakes().calls().size(), 2u);
        EXPECT_EQ(fakes().calls()[0].vram, ls::slot_prop);
        EXPECT_EQ(fakes().calls()[0].args, (std::array<std::uint32_t, 4>{1, 1, 0xFFFFFFFFu, 0}));
        EXPECT_EQ(fakes().calls()[1].args, (std::array<std::uint32_t, 4>{1, 1, std::uint32_t(c.effect), 0}))
            << std::hex << c.appearance;
    }
}

TEST_F(Section3Slots, EntriesIntoTheBackgroundFill) {
    // The four entries get distinct codes, variants and appearance words, so each value found in a
    // slot shows which entry it came from.
    for (std::uint32_t e = 0; e < 4; ++e) {
        write_u32(tvn2::play::slot_codes + 4 * e, 0x100 + e);
        write_u32(tvn2::play::slot_variants + 4 * e, 4 + e);
        write_u32(tvn2::subovl_a::appearance_words + 4 * e, 0x200 * (e + 1));
    }
    // The call enters partway into the fill, so v0 (r2) and v1 (r3) must already hold the mode and
    // the -1 used for empty slots. The backgrounds are first set to 55 to show which slots were
    // written.
    auto fill = [&](std::uint16_t mode, std::uint32_t n) {
        for (std::uint32_t s = 0; s < 4; ++s) {
            set_s32(ds::backgrounds + 4 * s, 55);
        }
        quorix_testing::GuestCall c(rdram, tvn2_test::section3_stack_top);
        c.ctx().r2 = mode;
        c.ctx().r3 = -1;
        c.call(func_8011DE94_s3, {n});
    };
    // Pair mode: entries 2 and 3 with 0xF8 at positions 10 and 11; slot 0 is left as it was.
    fill(0x20, 1);
    EXPECT_EQ(s32(ds::backgrounds), 55);
    EXPECT_EQ(s32(ds::backgrounds + 4), -1);
    EXPECT_EQ(read_u32(ds::backgrounds + 8), 0x102u);
    // Entry 2 has the appearance word 0x200 * 3 = 0x600, and with 2 and 0xF8 the result is 0x6FA.
    // The variant word is 6, but its bit 4 does not reach the control word.
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls + 8), 0x600u | 2u | 0xF8u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions + 12), 11u);
    // Other modes: the featured entries of the first n cycles from slot 3 down.
    write_u8(tvn2::subovl_a::cycle_entries, 2);
    write_u8(tvn2::subovl_a::cycle_entries + 1, 0);
    fill(0x00, 2);
    EXPECT_EQ(read_u32(ds::backgrounds + 12), 0x102u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions + 12), 6u);
    EXPECT_EQ(read_u32(ds::backgrounds + 8), 0x100u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls + 8), 0x200u | 0u | 0xF8u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions + 8), 4u);
    fill(0x00, 0);
    // With no cycles to show, slots 1 to 3 are emptied rather than left at 55.
    for (std::uint32_t s = 1; s < 4; ++s) {
        EXPECT_EQ(s32(ds::backgrounds + 4 * s), -1);
    }
    // Single-pair mode: entry 1 in slot 2, and entry 3 in slot 3 (without 0xF8) when it is entry
    // 1's partner: the profile field names the partner's index, 120 (id 0xD06).
    quorix::add_loaded_function(tvn2::frontend_read_field50, [](std::uint8_t*, GuestContext* ctx) { ctx->r2 = 120; });
    // Entry 3 now carries the id the profile field leads to, which makes it entry 1's partner.
    write_u32(tvn2::play::slot_codes + 12, 120 + tvn2::edited_index_offset);
    fill(0x10, 1);
    EXPECT_EQ(read_u32(ds::backgrounds + 8), 0x101u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls + 8), 0x400u | 1u | 0xF8u);
    // In this mode the position is the entry number itself, 1 here and 3 for the partner.
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions + 8), 1u);
    EXPECT_EQ(read_u32(ds::backgrounds + 12), 120 + tvn2::edited_index_offset);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls + 12), 0x800u | 3u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions + 12), 3u);
    // With a code that no longer matches the partner's id, slot 3 is emptied although entry 3
    // still exists.
    write_u32(tvn2::play::slot_codes + 12, 0x103);
    fill(0x10, 1);
    EXPECT_EQ(s32(ds::backgrounds + 12), -1);
    // The last store block: slot 3 from a0, v0 | v1, position by a1.
    for (const auto& [mode, position] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0x20, 11}, {0x10, 3}, {0x80, 7}}) {
        quorix_testing::GuestCall c(rdram, tvn2_test::section3_stack_top);
        c.ctx().r2 = 0x300;
        c.ctx().r3 = 0x12;
        c.call(func_8011DF8C_s3, {0x777, mode});
        // The control word is 0x300 | 0x12 = 0x312. The positions are entry 3 plus the mode's
        // offset, as in the fills above: 8 for 0x20, 0 for 0x10 and 4 otherwise, giving 11, 3 and
        // 7.
        EXPECT_EQ(read_u32(ds::backgrounds + 12), 0x777u);
        EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls + 12), 0x312u);
        EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions + 12), position);
    }
}

} // namespace
