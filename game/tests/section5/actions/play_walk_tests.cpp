// The directed walk of the 3D play overlay: the walk handler on the real action step through the
// harness (registered at action 3, every other id a logging stand-in) or called directly on the
// ActionContext, its direction choice and the side-line test.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/handler_fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
using tvn2_testing::AnimationEntry;
using tvn2_testing::Pad;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

// The direction choice writes its chosen heading to this word; the tests pass it as the second
// argument and read it back afterwards.
constexpr std::uint32_t target_word = walk_target_headings; // slot 0's
constexpr auto turn_step = sf::turn_step;

// Fixture of two slots in a square ring. A test either calls a routine with run(), filling the
// ActionContext by hand through hold() and SetUp, or sends a Pad through update(), which runs the
// whole action step. Direct calls start from the slot fields the test has written, so each case
// resets the fields that the previous one changed.
class PlayWalk : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::handler_fake_table());
        // The log of entered actions lives outside the fixture, so entries of an earlier test
        // would still be counted without this.
        tvn2_testing::entered_actions().clear();
        set_stand_ins(0x81F30000u, tvn2_testing::log_entered_action);
        set_handler(3, 0x80121CE0u, func_80121CE0);
        use_slots(2);
        // A ring 200 from the centre each way; the walking speeds of build 0.
        put_square_ring(200.0f);
        write_u16(action_zone_table, 0xFFFF);
        // The first speed is the one the no-direction test sees doubled: 4.0 gives its expected
        // step of 8.0.
        write_f32(speed_pair_table, 4.0f);
        write_f32(speed_pair_table + 4, 2.0f);
        // The row number is the corner code that a diagonal leaves in target_code: row 0 is +x, +z
        // and row 1 is +x, -z.
        const float corners[4][2] = {{180, 180}, {180, -180}, {-180, -180}, {-180, 180}};
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_f32(ring_point_table + 8 * k, corners[k][0]);
            write_f32(ring_point_table + 8 * k + 4, corners[k][1]);
        }
        place(0, 0.0f, 0.0f);
        place(1, -150.0f, -150.0f);
        // The context of a direct call: slot 0 against slot 1.
        write_u32(action_context + xf::actor, slot(0).address());
        write_u32(action_context + xf::opponent_actor, slot(1).address());
    }
    // The cast keeps the low 16 bits, so a negative value such as -1 is stored as 0xFFFF and s16
    // reads it back as -1.
    void put16(std::uint32_t k, tvn2::play::SlotField<2> f, std::int32_t v) {
        write_u16(slot(k) + f, static_cast<std::uint16_t>(v));
    }
    std::int16_t s16(std::uint32_t k, tvn2::play::SlotField<2> f) const {
        return static_cast<std::int16_t>(read_u16(slot(k) + f));
    }
    std::int32_t s32(std::uint32_t at) const { return static_cast<std::int32_t>(read_u32(at)); }
    // Overload for typed field addresses; the one above takes plain guest addresses such as
    // target_word.
    std::int32_t s32(tvn2::FieldAt<4> at) const { return static_cast<std::int32_t>(read_u32(at)); }
    // Slot k's position and every joint point at (x, z).
    void place(std::uint32_t k, float x, float z) {
        // Position and joint points move together, so a routine finds the slot at the same place
        // whichever of them it reads.
        put_point((slot(k) + sf::position).address(), x, 0.0f, z);
        for (std::uint32_t j = 0; j < 20; ++j) {
            put_point(joint_point(slot(k), j), x, 0.0f, z);
        }
    }
    // Sets the buttons for direct calls only. The words stay in the context until written again,
    // so one hold() can serve several runs; pressed defaults to 0, a button held without a new
    // press.
    void hold(std::uint16_t held, std::uint16_t pressed = 0) {
        write_u16(action_context + xf::held, held);
        write_u16(action_context + xf::pressed, pressed);
    }
    // A heading h with func_8013F67C (from, h) = want.
    std::int32_t heading_off(std::int32_t from, std::int32_t want) {
        // Tries all 4096 headings of a full turn and returns the lowest match. Asking the game's
        // own difference routine keeps its sign and wrap-around out of the test's assumptions.
        for (std::int32_t h = -2048; h < 2048; ++h) {
            if (v0(func_8013F67C, {u(from), u(h)}) == want) {
                return h;
            }
        }
        // Records the failure without stopping the test, so the caller goes on with heading 0 and
        // its later expectations may fail as well.
        ADD_FAILURE() << "no heading " << want << " off " << from;
        return 0;
    }
};

// --- Direction choice ----------------------------------------------------------------------------

TEST_F(PlayWalk, NoDirectionHeldTurnsTowardTheOpponentAndStillBuildsAStep) {
    for (const std::uint16_t posture : {0x20, 0x40}) {
        put16(0, sf::state_flags, posture);
        // Starting with every bit set shows that the choice replaces the whole word: only 0x0004
        // may remain.
        put16(0, sf::move_flags, 0xFFFF);
        write_u32(action_context + xf::heading, 1024);
        hold(0);
        EXPECT_EQ(v0(func_80122C50, {action_context, target_word}), 1) << posture;
        EXPECT_EQ(read_u16(slot(0) + sf::move_flags), 0x0004u) << posture;
        EXPECT_EQ(s32(target_word), 1024);
        // A step of the approach speed doubled, along +x.
        EXPECT_NEAR(read_f32(slot(0) + sf::step_vector), 8.0f, 1e-3f) << posture;
        EXPECT_NEAR(read_f32(slot(0) + sf::step_vector[2]), 0.0f, 1e-3f) << posture;
    }
    // Posture 0x10 walks on to the neighbouring side, toward the opponent's half.
    write_u32(side_heading_table_b, 512); // quarter 0's heading
    put16(0, sf::state_flags, 0x10);
    put16(0, sf::ring_quarter, 0);
    for (const std::int32_t toward : {1024, -100}) {
        write_u32(action_context + xf::heading, u(toward));
        // Cleared for each case, since bit 0x04 is expected in one outcome and must be absent in
        // the other.
        put16(0, sf::body_flags, 0);
        run(func_80122C50, {action_context, target_word});
        // The sign of the game's difference between the side's heading 512 and the opponent's
        // heading picks the neighbour of side 0: negative means side 3 with heading -1024 and body
        // bit 0x04, otherwise side 1 with heading 1024 and the bit clear.
        const bool down = v0(func_8013F67C, {512, u(toward)}) < 0;
        EXPECT_EQ(read_u16(slot(0) + sf::move_flags), 0x0006u);
        EXPECT_EQ(s16(0, sf::target_code), down ? 3 : 1) << toward;
        EXPECT_EQ(s32(target_word), down ? -1024 : 1024) << toward;
        EXPECT_EQ(read_u16(slot(0) + sf::body_flags) & 0x04u, down ? 0x04u : 0u) << toward;
    }
}

TEST_F(PlayWalk, Posture10WithoutAMatchingMaskGetsNoWalkAndStandsInAnimation6808) {
    put16(0, sf::state_flags, 0x10);
    put16(0, sf::ring_quarter, 0);
    hold(0x0100);
    // The result is 0, yet move_flags has been rewritten, so a caller has to go by the result and
    // not by the flags.
    EXPECT_EQ(v0(func_80122C50, {action_context, target_word}), 0);
    EXPECT_EQ(read_u16(slot(0) + sf::move_flags), 0x0003u);
    // The walk then ends before it starts, in the standing animation unless it walks in 6843.
    for (const std::int16_t playing : {6801, 6843}) {
        put16(0, sf::action, 3);
        put16(0, sf::phase, 0);
        put16(0, sf::animation, playing);
        // Bit 0 is set beforehand so that the check below can see the walk clear it; 0x10 is the
        // posture itself. The 0x0100 held above is still in the context.
        put16(0, sf::state_flags, 0x11);
        run(func_80121CE0, {action_context});
        EXPECT_EQ(action_of(0), 1);
        EXPECT_EQ(s16(0, sf::animation), playing == 6843 ? 6843 : 6808);
        EXPECT_EQ(read_u16(slot(0) + sf::state_flags) & 0x0001u, 0u);
        EXPECT_EQ(read_u16(slot(0) + sf::update_flags) & 0x0001u, 0u); // action 1 runs next frame
    }
}

TEST_F(PlayWalk, OverItsSideLineTheWalkHandsOverToAction4AtStep5) {
    write_f64(walk_constant::side0_z, 150.0);
    write_u32(side_heading_table_b, 0);
    put16(0, sf::action, 3);
    put16(0, sf::phase, 0);
    put16(0, sf::state_flags, 0x08);
    // At z = 160 the slot is past the line at 150, and its heading of 100 is well within the 966
    // allowed around side 0's heading 0.
    place(0, 0.0f, 160.0f);
    put_heading(0, 100);
    hold(0x0800); // +z: side 0, beyond its line and facing out
    run(func_80121CE0, {action_context});
    // Masked, because only these bits matter here; other movement bits may be set as well.
    EXPECT_EQ(read_u16(slot(0) + sf::move_flags) & 0x2003u, 0x2003u);
    EXPECT_EQ(s16(0, sf::target_code), 0);
    EXPECT_EQ(action_of(0), 4);
    EXPECT_EQ(phase_of(0), 5);
    EXPECT_EQ(s16(0, sf::countdown), -1);
}

TEST_F(PlayWalk, TheEndStepLandsOnceTheAnimationHasRunOut) {
    put16(0, sf::state_flags, 0x20);
    for (const std::int16_t left : {3, 0}) {
        put16(0, sf::action, 3);
        put16(0, sf::phase, 3);
        // Takes the id from the game's own lookup, so the slot is already playing the animation
        // that the lookup gives for this step. With 3 frames left the walk stays in action 3, with
        // 0 it goes to 51.
        put16(0, sf::animation, static_cast<std::int16_t>(v0(func_8014173C, {action_context, 6, 0})));
        put16(0, sf::frames_left, left);
        run(func_80121CE0, {action_context});
        EXPECT_EQ(action_of(0), left == 0 ? 51 : 3) << left;
    }
}

TEST_F(PlayWalk, ADiagonalAtItsOwnCornerEndsInAction1OnTheNextFrame) {
    // Corner 0 (+x, +z) is the one of 0x0900; 73.5 from it lies within 73.539, 73.6 does not.
    for (const float away : {73.5f, 73.6f}) {
        tvn2_testing::entered_actions().clear();
        set_action(0, 3);
        put16(0, sf::state_flags, 0x08);
        put16(0, sf::body_flags, 0);
        // With z already at the corner's 180, the distance lies along x alone: 73.5 puts the slot
        // at x = 106.5 and 73.6 at x = 106.4.
        place(0, 180.0f - away, 180.0f);
        update(0, Pad{0x0900});
        if (away < 73.539f) {
            EXPECT_EQ(action_of(0), 1);
            EXPECT_TRUE(tvn2_testing::entered_actions().empty()); // not run in this frame
            EXPECT_EQ(read_u16(slot(0) + sf::body_flags) & 0x0100u, 0x0100u);
            EXPECT_EQ(read_u16(slot(0) + sf::state_flags) & 0x0001u, 0u);
            update(0, Pad{0x0900});
            // ASSERT rather than EXPECT, because the next line indexes the first entry.
            ASSERT_EQ(tvn2_testing::entered_actions().size(), 1u);
            EXPECT_EQ(tvn2_testing::entered_actions()[0].action, 1);
        } else {
            EXPECT_EQ(action_of(0), 3);
            EXPECT_GE(phase_of(0), 1);
            EXPECT_EQ(s16(0, sf::target_code), 0);
            EXPECT_EQ(read_u16(slot(0) + sf::move_flags) & 0x0009u, 0x0009u); // toward the corner
        }
    }
}

// --- Start and turn --------------------------------------------------------------------------------

TEST_F(PlayWalk, TheTurnIsSpreadOverTheStartAnimationAndAnEmptyOneGivesNone) {
    put16(0, sf::state_flags, 0x20);
    put16(0, sf::animation, 0);
    // Posture and animation are set before this lookup, as they are again before each run, so that
    // the id found here is the one the walk starts.
    const auto start_animation = static_cast<std::int16_t>(v0(func_8014173C, {action_context, 4, 0}));
    // The empty case has to come first: it relies on no entry for the start animation, and the
    // entry added for length 8 stays in the table.
    for (const std::uint8_t length : {0, 8}) {
        if (length != 0) {
            animations().add(AnimationEntry{start_animation, 0, length});
        }
        put16(0, sf::action, 3);
        put16(0, sf::phase, 0);
        put16(0, sf::animation, 0);
        put16(0, sf::update_flags, 0);
        put_heading(0, 0);
        hold(0x0100); // +x: side 1, heading 1024
        run(func_80121CE0, {action_context});
        EXPECT_EQ(s32(target_word), 1024);
        EXPECT_EQ(s32(slot(0) + sf::target_heading), 1024);
        EXPECT_EQ(s16(0, sf::countdown), -1);
        const std::int16_t left = s16(0, sf::frames_left);
        if (length == 0) {
            // No frames left: no turn per frame, and the heading snaps to the target at once.
            EXPECT_EQ(left, 0);
            EXPECT_EQ(s32(slot(0) + turn_step), 0);
            EXPECT_EQ(s32(slot(0) + sf::heading), 1024);
            EXPECT_EQ(phase_of(0), 2);
            EXPECT_EQ(read_u16(slot(0) + sf::update_flags) & 0x0001u, 0x0001u);
        } else {
            // Stops the test on zero, which would otherwise be the divisor below.
            ASSERT_GT(left, 0);
            const auto d = v0(func_8013F67C, {1024, 0});
            // Integer division drops the remainder: a difference of 1024 over 7 frames would give
            // 146 a frame.
            EXPECT_EQ(s32(slot(0) + turn_step), d / left);
            EXPECT_EQ(s32(slot(0) + sf::heading), d / left); // the first frame's turn
            EXPECT_EQ(phase_of(0), 1);
            EXPECT_EQ(read_u16(slot(0) + sf::move_flags) & 0x8000u, 0x8000u);
        }
    }
}

TEST_F(PlayWalk, ACornerStepFacesTheCornerAndStepsTowardIt) {
    put16(0, sf::action, 3);
    put16(0, sf::phase, 2);
    put16(0, sf::state_flags, 0x08);
    put16(0, sf::move_flags, 0x0009);
    put16(0, sf::target_code, 1); // corner 1 at (180, -180)
    put_heading(0, 0);
    // Taken before the run, because the step moves slot 0 and the heading to the corner is
    // measured from where it stands.
    const std::int32_t toward = v0(func_80142F20, {slot(0), 1});
    run(func_80121CE0, {action_context});
    EXPECT_EQ(s32(slot(0) + sf::heading), toward);
    // Moved by the step along that heading: +x and -z alike.
    EXPECT_GT(read_f32(slot(0) + sf::position), 0.0f);
    // From the centre, corner 1 lies on the diagonal, so x and z change by equal amounts with
    // opposite signs.
    EXPECT_NEAR(read_f32(slot(0) + sf::position), -read_f32(slot(0) + sf::position[2]), 1e-3f);
    EXPECT_EQ(action_of(0), 3);
}

// --- The run course -----------------------------------------------------------------------------

TEST_F(PlayWalk, Step5MarksAPassingOpponentOnlyInItsHeadingWindow) {
    write_f64(walk_constant::opponent_distance, 100.0);
    // Half the limit of 100 set above, so distance never decides a case; only the opponent's
    // action, its phase and the heading do.
    write_f32(action_context + xf::distance, 50.0f);
    struct Case {
        std::int16_t action, phase;
        std::int32_t side;
        bool marked;
    };
    // Both ends of the window belong to it: -1535 and -228 mark, -1536 and -227 do not. Action 34
    // marks in phase 2 but not in phase 1, and 9 and 33 do not mark although their heading lies in
    // the window.
    for (const Case c : {Case{7, 0, -1535, true}, Case{7, 0, -228, true}, Case{36, 0, -800, true},
                         Case{7, 0, -1536, false}, Case{7, 0, -227, false}, Case{34, 1, -800, false},
                         Case{34, 2, -800, true}, Case{9, 0, -800, false}, Case{33, 0, -800, false}}) {
        put16(0, sf::action, 3);
        put16(0, sf::phase, 5);
        put16(0, sf::frame, 0);
        put16(0, sf::frames_left, 5);
        put16(0, sf::state_flags, 0x20);
        put_heading(0, 0);
        write_u32(action_context + xf::heading, u(heading_off(0, c.side)));
        put16(1, sf::state_flags, 0x20);
        put16(1, sf::action, c.action);
        put16(1, sf::phase, c.phase);
        // Frame 5 lies between the window's first frame 0 and last frame 10, set just below, so
        // the frame does not decide a case either.
        put16(1, sf::frame, 5);
        write_u8(slot(1) + sf::window_first, 0);
        write_u8(slot(1) + sf::window_last, 10);
        put_heading(1, 2048);
        // Cleared so that a mark from the previous case cannot pass for a new one.
        put16(1, sf::action_options, 0);
        run(func_80121CE0, {action_context});
        EXPECT_EQ(read_u16(slot(1) + sf::action_options) & 0x0200u, c.marked ? 0x0200u : 0u)
            << c.action << "/" << c.phase << " " << c.side;
        EXPECT_EQ(phase_of(0), 5);
    }
    // The animation run out goes back to walking.
    put16(0, sf::frames_left, 0);
    run(func_80121CE0, {action_context});
    EXPECT_EQ(phase_of(0), 2);
}

// --- Step checks ---------------------------------------------------------------------------------

TEST_F(PlayWalk, TheTurnTestAcceptsHeadingDifferencesFrom23To2025) {
    // Side mask 0 takes every motion flag; its heading is 0.
    write_u32(movement_check::side_masks, 0xFFFFFFFFu);
    write_u32(movement_check::side_masks + 4, 0);
    write_u32(movement_check::side_headings, 0);
    write_u32(movement_check::side_headings + 4, 0);
    for (const std::int32_t off : {22, 23, 2025, 2026, -23, -22, -2025, -2026}) {
        // An accepted turn may leave the walk, so action, phase and flags are put back for every
        // difference.
        put16(0, sf::action, 3);
        put16(0, sf::phase, 2);
        put16(0, sf::state_flags, 0x08);
        put16(0, sf::move_flags, 0x0004); // nothing held: the turn test is reached at once
        put16(0, sf::action_options, 0);
        place(0, 250.0f, 0.0f); // outside the ring: the motion step reports it
        write_f32(slot(0) + sf::step_vector, 0.0f);
        write_f32(slot(0) + sf::step_vector[2], 0.0f);
        put_heading(0, heading_off(0, off));
        // The range is symmetric: 2025 is 2048 - 23, so headings less than 23 from the side's
        // heading or from its opposite are refused, on either hand.
        const bool inside = std::abs(off) >= 23 && std::abs(off) <= 2025;
        EXPECT_EQ(v0(func_801242A4, {action_context, 1}), inside ? 1 : 0) << off;
        if (!inside) {
            EXPECT_EQ(action_of(0), 3) << off;
            EXPECT_EQ(phase_of(0), 2) << off;
        }
    }
    // While turning (mode 0) the motion result starts nothing.
    put16(0, sf::move_flags, 0x0004);
    place(0, 250.0f, 0.0f);
    put_heading(0, heading_off(0, 500));
    EXPECT_EQ(v0(func_801242A4, {action_context, 0}), 0);
}

// --- Side-line test -------------------------------------------------------------------------------

TEST_F(PlayWalk, SideLineNeedsTheLineCrossedAndAFacingWithin966) {
    // The limits of sides 0 and 1 and of posture 0x40 differ in size, so a test against the wrong
    // one would show; sides 2 and 3 share -150.
    write_f64(walk_constant::side0_z, 150.0);
    write_f64(walk_constant::side1_x, 140.0);
    write_f64(walk_constant::side23, -150.0);
    write_f64(walk_constant::low_side_z, -100.0);
    const std::int32_t headings[4] = {0, 1024, 2048, -1024};
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u32(side_heading_table_b + 4 * k, u(headings[k]));
    }
    struct Case {
        std::uint16_t posture;
        std::int16_t side;
        float x, z;
        std::int32_t off; // from the side's heading
        bool beyond;
    };
    // Lines are compared strictly: z = 151 is beyond 150 and 150 itself is not. Facing includes
    // 966 and refuses 967. Posture 0x40 passes on side 2 alone, against its own line at -100;
    // posture 0x10 and side code 4 give 0 even far out.
    for (const Case c :
         {Case{0x08, 0, 0, 151, 966, true}, Case{0x08, 0, 0, 151, -966, true}, Case{0x08, 0, 0, 151, 967, false},
          Case{0x08, 0, 0, 150, 0, false}, Case{0x08, 1, 141, 0, 0, true}, Case{0x08, 1, 140, 0, 0, false},
          Case{0x08, 2, 0, -151, 0, true}, Case{0x08, 3, -151, 0, 0, true}, Case{0x08, 3, -150, 0, 0, false},
          Case{0x08, 4, 500, 500, 0, false}, Case{0x40, 2, 0, -101, 966, true}, Case{0x40, 2, 0, -101, 967, false},
          Case{0x40, 2, 0, -100, 0, false}, Case{0x40, 0, 0, -101, 0, false}, Case{0x10, 0, 0, 151, 0, false}}) {
        put16(0, sf::state_flags, c.posture);
        put16(0, sf::target_code, c.side);
        put_point((slot(0) + sf::position).address(), c.x, 0.0f, c.z);
        // Posture 0x40 is measured from side 2's heading even when the case names side 0, so there
        // the side is what refuses it. The mask turns side code 4 into index 0, keeping the lookup
        // inside the four headings.
        const std::int32_t base = c.posture == 0x40 ? headings[2] : headings[c.side & 3];
        put_heading(0, heading_off(base, c.off));
        EXPECT_EQ(v0(func_80123004, {slot(0)}), c.beyond ? 1 : 0)
            << c.posture << " side " << c.side << " " << c.x << "," << c.z << " off " << c.off;
    }
}

} // namespace
