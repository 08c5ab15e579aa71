// The paired action handlers of the 3D play overlay on the real action step, through the handler
// fixture: paired moves, the button contest, grips, glides and circling, holds, hand-overs, the
// positioning grapple and carry, and the placement family with its waiting handler; the tests
// read phases, animations, marks and follow-on actions.
#include "support/play_handler_fixture.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/replay.h"
#include "tvn2/play/reports.h"
#include "tvn2/play/ring_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::Pad;
using tvn2_testing::PlayHandlers;
using tvn2_testing::radians_per_unit;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

// --- Paired moves ----------------------------------------------------------------------------------

TEST_F(PlayHandlers, DefenderSeesTheReversalAndBindsBothWithoutLanding) {
    struct Case {
        std::uint32_t vram;
        NativeFunction fn;
        std::int16_t own, theirs;
    };
    for (const Case c : {Case{0x800F6BF4u, func_800F6BF4, 88, 89}, Case{0x800F7030u, func_800F7030, 102, 103}}) {
        start(0, c.vram, c.fn);
        set_action(1, 2);
        write_u8(slot(1) + sf::escape_bits, 0x03);
        end_animation(0);
        put16(0, sf::press_counter, 0x5555); // a count would be stored here
        update(0);
        EXPECT_EQ(action_of(0), c.own);
        EXPECT_EQ(action_of(1), c.theirs);
        EXPECT_EQ(s16(0, sf::press_counter), 0x5555);
        EXPECT_FALSE(entered_action(0, 51, 0));
    }
}

TEST_F(PlayHandlers, ContactMoveSendsTheDefenderToPhase2InTheSameFrame) {
    start(0, 0x800F765Cu, func_800F765C);
    const std::uint32_t d = slot_move(1, 40).address();
    tvn2::sw(rdram, tvn2::RecordAt<tvn2::play::MoveDescriptor>{d} + descriptor_field::flags, 0x1000000u);
    write_u32(slot(1) + move_field::descriptor, d);
    write_u16(slot(1) + move_field::index, 40);
    put16(0, sf::frames_left, 9);
    update(0);
    EXPECT_EQ(steps_of(0), 2);
    EXPECT_EQ(phase_of(0), 2);
    EXPECT_EQ(s16(0, move_field::index), 40);
    EXPECT_EQ(u16(0, sf::body_flags) & 0x6000u, 0x6000u);
}

TEST_F(PlayHandlers, MoveChoiceTakesTheHighestBit) {
    struct Case {
        std::uint32_t flags;
        std::int16_t index, table_slot;
    };
    for (const Case c : {Case{0x002, 187, 1}, Case{0x052, 197, 1}, Case{0x3FE, 203, 1}, Case{0x000, 180, 0}}) {
        start(0, 0x800F746Cu, func_800F746C);
        write_u32(slot(0) + sf::hit_mask, c.flags);
        update(0);
        EXPECT_EQ(s16(0, move_field::index), c.index) << c.flags;
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(slot(0) + move_field::table_slot)), c.table_slot) << c.flags;
        EXPECT_EQ(phase_of(0), 1);
    }
}

// --- Button contest --------------------------------------------------------------------------------

class PlayContest : public PlayHandlers {
protected:
    // Attacker in slot 0, defender in slot 1, both in phase 2.
    void SetUp() override {
        PlayHandlers::SetUp();
        start(0, 0x800F7B2Cu, func_800F7B2C, 2);
        start(1, 0x800F7CF4u, func_800F7CF4, 2, test_id + 1);
        put16(0, sf::work_counter, 5);
    }
};

TEST_F(PlayContest, DefenderMatchesOnlyTheAttackersOwnButton) {
    struct Case {
        std::uint16_t held;
        bool reversed;
    };
    for (const Case c : {Case{0x8000, true}, Case{0xC000, false}, Case{0x4000, false}}) {
        SetUp();
        update(0, Pad{0, 0x8000});
        EXPECT_EQ(s16(0, move_field::index), 183);
        update(1, Pad{c.held, 0});
        if (c.reversed) {
            EXPECT_EQ(action_of(1), 114) << c.held;
            EXPECT_EQ(action_of(0), 115);
            EXPECT_EQ(phase_of(0), 3);
            EXPECT_EQ(phase_of(1), 3);
            EXPECT_EQ(s16(1, move_field::index), 182);
        } else {
            EXPECT_EQ(action_of(1), test_id + 1) << c.held;
            EXPECT_EQ(phase_of(1), 3);
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlayContest, ChanceCannotBeReversedButTimeOutIs) {
    write_u16(slot(0) + sf::action_work, 0x10);
    update(0);
    EXPECT_EQ(s16(0, move_field::index), 185);
    update(1, Pad{0x8000, 0});
    EXPECT_EQ(action_of(1), test_id + 1);
    EXPECT_EQ(phase_of(1), 3);

    TearDown();
    SetUp();
    put16(0, sf::work_counter, 0);
    update(1);
    EXPECT_EQ(phase_of(1), 2); // waits
    update(0);
    EXPECT_EQ(u16(0, sf::action_work) & 0x04u, 0x04u);
    update(1);
    EXPECT_EQ(action_of(1), 114);
    EXPECT_EQ(action_of(0), 115);
    EXPECT_EQ(phase_of(0), 3);
    EXPECT_EQ(phase_of(1), 3);
}

// --- Grips -----------------------------------------------------------------------------------------

class PlayGrip : public PlayHandlers {
protected:
    std::uint32_t context() {
        write_u32(action_context + xf::actor, slot(0).address());
        write_u32(action_context + xf::opponent_actor, slot(1).address());
        write_u32(action_context + xf::third, 2);
        write_u32(action_context + xf::third_actor, slot(2).address());
        return action_context;
    }
    float f32(std::uint32_t k, tvn2::play::SlotField<4> field) const { return read_f32(slot(k) + field); }
};

TEST_F(PlayGrip, GripBitsChooseOffsetAndAngle) {
    struct Case {
        std::uint32_t flags;
        float x, z;
        std::int32_t end_heading;
    };
    // The opponent faces 100; a preset offset (7, 9) stays without grip bits, with angle 0.
    for (const Case c :
         {Case{0x1000, 50.0f, 80.0f, -1607}, Case{0x9000, -50.0f, 80.0f, 1807}, Case{0x2000, -50.0f, -80.0f, 441},
          Case{0x5000, 0.0f, 80.0f, -1948}, Case{0x5080, 0.0f, -80.0f, 100}, Case{0x0000, 7.0f, 9.0f, 100}}) {
        write_u32(slot(0) + sf::flag_word, c.flags);
        write_f32(slot(0) + sf::grip_point[0], 7.0f);
        write_f32(slot(0) + sf::grip_point[2], 9.0f);
        put_heading(1, 100);
        run(func_8013DBE8, {context()});
        EXPECT_EQ(f32(0, sf::grip_point[0]), c.x) << std::hex << c.flags;
        EXPECT_EQ(f32(0, sf::grip_point[2]), c.z) << std::hex << c.flags;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::grip_heading)), c.end_heading)
            << std::hex << c.flags;
    }
}

TEST_F(PlayGrip, GlideSnapsOnFrame11) {
    write_u32(slot(0) + sf::flag_word, 0x4000);
    put_heading(0, 0);
    put_heading(1, 1024);
    put_reference_point(0, 0.0f, 0.0f);
    put_reference_point(1, 100.0f, 0.0f);
    put_point((slot(2) + sf::position).address(), 5.0f, 0.0f, 5.0f); // slot 2 is not in use: never moved
    run(func_8013DBE8, {context()});
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::turn_step)), (1024 + 2048 - 4096) / 10);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(run(func_8013DDAC, {context()}).v0, 0u) << i;
    }
    EXPECT_EQ(run(func_8013DDAC, {context()}).v0, 1u);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)),
              static_cast<std::int32_t>(read_u32(slot(0) + sf::grip_heading)));
    EXPECT_EQ(read_f32(slot(2) + sf::position), 5.0f);
    EXPECT_EQ(read_f32(slot(2) + sf::position[2]), 5.0f);
}

// --- Glides and circling ---------------------------------------------------------------------------

TEST_F(PlayHandlers, GlideInReachesItsPointInSixStepsAndSnapsOnTheSeventh) {
    struct Case {
        std::int32_t difference, step;
    };
    // Case f: the end point is A's joint point with z = 190 (opponent in quarter 0); the goal
    // heading is quarter 0's heading turned by 2048.
    for (const Case c : {Case{5, 0}, Case{-7, -1}, Case{600, 100}}) {
        start(0, 0x80144A10u, func_80144A10);
        write_u32(side_heading_table_b, 0);
        put16(1, sf::ring_quarter, 0);
        put_reference_point(0, 30.0f, 10.0f);
        put_point((slot(0) + sf::position).address(), 30.0f, 0.0f, 10.0f);
        put_heading(0, -2048 - c.difference);
        end_animation(0);
        put16(0, sf::frames_left, 50);
        for (int i = 1; i <= 6; ++i) {
            update(0);
            EXPECT_EQ(phase_of(0), 1) << i;
        }
        EXPECT_NEAR(read_f32(slot(0) + sf::position[2]), 190.0f, 1e-3f);
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::turn_step)), c.step);
        update(0);
        EXPECT_EQ(phase_of(0), 2);
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)), -2048);
    }
}

TEST_F(PlayHandlers, CirclingLeaderWaitsForPathAndTurn) {
    start(0, 0x80145110u, func_80145110, 2);
    write_u32(slot(0) + sf::leader_list, circling_long_lists);
    write_u16(circling_long_lists, 7001);
    write_u32(slot(0) + sf::goal_heading, 1000);
    put_heading(0, 0);
    // The path is set up to end where A stands: it arrives at once; the turn takes 18 steps.
    write_u32(action_context + xf::actor, slot(0).address());
    write_u32(action_context + xf::opponent_actor, slot(1).address());
    run(func_801437E0, {action_context, slot(0) + sf::position, 0});
    int steps = 0;
    while (phase_of(0) == 2 && steps < 40) {
        update(0);
        ++steps;
    }
    EXPECT_EQ(steps, 18);
    EXPECT_EQ(phase_of(0), 3);
    EXPECT_EQ(s16(0, sf::animation), 7001);
    EXPECT_EQ(u16(0, sf::action_work) & 0x01u, 0x01u);
}

// --- Holds -----------------------------------------------------------------------------------------

TEST_F(PlayHandlers, HoldDamageTicksEvery31StepsAndTheCounterRunsOut) {
    start(0, 0x80147B20u, func_80147B20);
    set_action(1, 71, 1);
    write_u32(slot(1) + move_field::descriptor, slot_move(1, 10).address());
    put16(0, sf::meter1, 160); // the contest count (300 - 160) / 2
    update(0);                 // phase 0: the counter starts at 70
    ASSERT_EQ(phase_of(0), 1);
    EXPECT_EQ(s16(0, sf::press_counter), 70);
    std::vector<int> ticks;
    int escaped_at = 0;
    for (int step = 1; step <= 100 && escaped_at == 0; ++step) {
        update(0);
        if (effect_applied(0)) {
            ticks.push_back(step);
        }
        if ((u16(1, sf::action_work) & 0x02u) != 0) {
            escaped_at = step;
        }
    }
    EXPECT_EQ(ticks, (std::vector<int>{31, 62}));
    EXPECT_EQ(escaped_at, 71);
    EXPECT_EQ(phase_of(0), 1);
}

// --- Hand-overs ------------------------------------------------------------------------------------

TEST_F(PlayHandlers, HeadingDifferenceOf1024PicksTheSecondHandOverAnimation) {
    struct Case {
        std::uint32_t vram;
        NativeFunction fn;
        std::int32_t heading;
        std::int16_t animation;
    };
    for (const Case c : {Case{0x80148EA4u, func_80148EA4, 1023, 8179}, Case{0x80148EA4u, func_80148EA4, 1024, 8180},
                         Case{0x8014908Cu, func_8014908C, 1023, 8184}, Case{0x8014908Cu, func_8014908C, 1024, 8185}}) {
        start(0, c.vram, c.fn, 2);
        write_u32(side_heading_table_c, 0);
        put16(0, sf::target_code, 0);
        put_heading(0, c.heading);
        update(0);
        EXPECT_EQ(s16(0, sf::animation), c.animation) << c.heading;
        EXPECT_EQ(phase_of(0), 3);
    }
}

// --- Positioning grapple and carry -----------------------------------------------------------------

class PlayPositioned : public PlayHandlers {
protected:
    static constexpr std::int16_t doer_id = 73, receiver_id = 74;
    // Doer in slot 0 at `doer_phase`, receiver in slot 1 at `receiver_phase`, facing each other.
    void begin(std::int16_t doer_phase, std::int16_t receiver_phase) {
        start(0, 0x80146CB0u, func_80146CB0, doer_phase, doer_id);
        start(1, 0x80147414u, func_80147414, receiver_phase, receiver_id);
        write_u16(positioned_move_table, 100);
        put16(0, sf::frames_left, 20);
        put16(1, sf::frames_left, 20);
        wide_ring();
    }
    // Every ring zone 1000 wide each way: the motion steps correct nobody.
    void wide_ring() { put_square_ring(1000.0f); }
    std::uint8_t grapple_bits() const { return read_u8(slot(0) + sf::grapple_bits); }
    std::int32_t heading_of(std::uint32_t k) const {
        return static_cast<std::int32_t>(read_u32(slot(k) + sf::heading));
    }
};

TEST_F(PlayPositioned, ReceiverHasOneReversalTry) {
    struct Case {
        std::uint16_t press;
        std::uint32_t result;
        bool tried, reversed;
    };
    for (const Case c : {Case{0x8000, 1, true, true}, Case{0x0010, 1, true, true}, Case{0x8000, 0, true, false},
                         Case{0x0001, 1, false, false}}) {
        SetUp();
        begin(4, 0);
        // The try is outcome kind 0 with a chance of 500: a draw of 0 passes, 999 fails.
        write_u16(outcome_table::meter2_table.at, 0);
        write_u16(outcome_table::meter2_table.at + 2, 500);
        ASSERT_TRUE(script_pool({static_cast<std::int16_t>(c.result != 0 ? 0 : 999)}));
        update(1, Pad{0, c.press}); // the receiver's set-up and its try
        EXPECT_EQ(grapple_bits() & 0x0Cu, (c.tried ? 0x04u : 0u) | (c.reversed ? 0x08u : 0u)) << c.press;
        update(1, Pad{0, c.press}); // a second press is no second try
        EXPECT_EQ(pool_draws(), c.tried ? 1 : 0) << c.press;
        update(0); // the doer binds its move and marks the outcome
        EXPECT_EQ(s16(0, move_field::index), 100);
        update(1); // the receiver reads the mark
        if (c.reversed) {
            EXPECT_EQ(s16(1, move_field::index), 101);
            EXPECT_EQ(action_of(1), doer_id);
            EXPECT_EQ(phase_of(1), 5);
            EXPECT_EQ(action_of(0), receiver_id);
            EXPECT_EQ(phase_of(0), 2);
        } else {
            EXPECT_EQ(u16(0, sf::action_work) & 0x03u, 0x01u) << c.press;
            EXPECT_EQ(action_of(0), doer_id);
            EXPECT_EQ(phase_of(0), 5);
            EXPECT_EQ(action_of(1), receiver_id);
            EXPECT_EQ(phase_of(1), 2);
        }
        TearDown();
    }
    SetUp();
}

TEST_F(PlayPositioned, SpotBehindOrInFrontByTheOpponentsFacing) {
    struct Case {
        std::int32_t o_heading;
        bool mirrored, behind;
    };
    // A stands 100 behind O's point along -z: the heading from A to O is 0.
    for (const Case c :
         {Case{1023, false, true}, Case{1024, false, false}, Case{1025, false, false}, Case{-1023, false, true},
          Case{1023, true, false}, Case{1024, true, false}, Case{1025, true, true}}) {
        begin(1, 1);
        write_u8(slot(0) + sf::grapple_bits, 0);
        put_reference_point(0, 0.0f, -100.0f);
        put_point((slot(0) + sf::position).address(), 0.0f, 0.0f, -100.0f);
        put_reference_point(1, 0.0f, 0.0f);
        put_heading(1, c.o_heading);
        put16(1, sf::body_flags, c.mirrored ? 1 : 0);
        update(0);
        EXPECT_EQ((grapple_bits() & 0x01u) != 0, c.behind) << c.o_heading << " " << c.mirrored;
        EXPECT_EQ((grapple_bits() & 0x02u) != 0, c.mirrored) << c.o_heading;
        EXPECT_EQ(phase_of(0), 2);
    }
}

TEST_F(PlayPositioned, CarryTurnsOnlyForDirectionsWithin1536OfTheHeading) {
    struct Case {
        std::int32_t direction, turn;
    };
    for (const Case c : {Case{1535, -14}, Case{-1000, 14}, Case{1536, 0}, Case{-1536, 0}, Case{2047, 0}}) {
        begin(7, 4);
        put_heading(0, 0);
        put_heading(1, 100);
        put_point((slot(1) + sf::position).address(), 10.0f, 0.0f, 20.0f);
        put_reference_point(1, 10.0f, 20.0f);
        write_f32(carry_offsets + 4, 50.0f);
        write_u32(carry_offsets + 12, 300);
        write_u32(direction_heading_table + 4, u(c.direction)); // code 1: up
        update(0, Pad{0x0802, 0});
        EXPECT_EQ(heading_of(0), c.turn) << c.direction;
        EXPECT_EQ(heading_of(1), 100 + c.turn) << c.direction;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(carry_offsets + 12)), 300 + c.turn) << c.direction;
        // O moves 2.0 along A's heading only when turned; A keeps its distance and heading from O.
        const float ox = read_f32(slot(1) + sf::position), oz = read_f32(slot(1) + sf::position[2]);
        const double moved = c.turn != 0 ? 2.0 : 0.0;
        const double h = (300 + c.turn) * radians_per_unit;
        EXPECT_NEAR(ox - 10.0f, moved * std::sin(c.turn * radians_per_unit), 0.02) << c.direction;
        EXPECT_NEAR(oz - 20.0f, moved * std::cos(c.turn * radians_per_unit), 0.02) << c.direction;
        EXPECT_NEAR(read_f32(slot(0) + sf::position) - ox, 50.0 * std::sin(h), 0.05) << c.direction;
        EXPECT_NEAR(read_f32(slot(0) + sf::position[2]) - oz, 50.0 * std::cos(h), 0.05) << c.direction;
        EXPECT_EQ(phase_of(0), 7);
    }
}

TEST_F(PlayPositioned, CarryEndsAtTheEndOfAnAnimationCycle) {
    struct Case {
        std::uint16_t held;
        std::int16_t counter, action, phase;
        bool dropped;
    };
    // Letting go of 0x0002 ends in action 52 at phase 1; struggling free (the hold counter run
    // out) in action 51 with +0x60 bit 0x0010.
    for (const Case c : {Case{0x0000, 10, 52, 1, false}, Case{0x0002, -5, 51, 0, true}}) {
        SetUp();
        fill_pool(999);
        begin(7, 4);
        put16(1, sf::press_counter, c.counter);
        update(0, Pad{c.held, 0});
        update(1);
        EXPECT_EQ(phase_of(0), 7);
        end_animation(0);
        update(0, Pad{c.held, 0});
        EXPECT_EQ(phase_of(0), 8);
        EXPECT_EQ(u16(0, sf::action_work) & 0x20u, 0x20u);
        end_animation(1);
        update(1);
        EXPECT_EQ(phase_of(1), 5);
        end_animation(1);
        update(1);
        EXPECT_TRUE(entered_action(1, c.action, c.phase)) << c.held;
        EXPECT_EQ((u16(1, sf::body_flags) & 0x10u) != 0, c.dropped) << c.held;
        TearDown();
    }
    SetUp();
}

// --- Placement family and the waiting handler ------------------------------------------------------

// The finish pushes the doer out of a body it overlaps with the divisor base + multiplier x FL /
// (length - mark) once past the mark: an animation exactly as long as its mark (guest data)
// divides by 1, as one a frame longer does, so the push is finite and the same as that one's.
TEST_F(PlayHandlers, PlacementFinishOfAnAnimationEndingAtItsMarkPushesAsOneFrameLonger) {
    const auto pushed_x = [&](std::uint8_t length, std::int16_t frames_left) {
        start(0, 0x8014B928u, func_8014B928, 2, 126);
        use_slots(3);
        put_pushing_three();
        put_heading(0, 1024);                    // facing the other: pushed straight back along -x
        write_u8(slot(0) + sf::contact_bits, 0); // no placement under way
        write_u8(slot(0) + sf::animation_record + animation_field::mark_end, 3);
        write_u8(slot(0) + sf::animation_record + animation_field::length, length);
        put16(0, sf::frame, 5);
        put16(0, sf::frames_left, frames_left);
        update(0);
        return read_f32(slot(0) + sf::position);
    };
    for (const std::int16_t frames_left : {20, 0}) {
        const float reference = pushed_x(4, frames_left);
        ASSERT_TRUE(std::isfinite(reference)) << frames_left;
        ASSERT_LT(reference, 0.0f) << frames_left;
        EXPECT_FLOAT_EQ(pushed_x(3, frames_left), reference) << frames_left;
    }
}

TEST_F(PlayHandlers, FamilyMoveThatMissesRunsItsAnimationOutThenTheMissPathOnce) {
    struct Case {
        std::uint32_t reached; // slot the contact finds, or -1
        bool missed;
    };
    for (const Case c : {Case{0xFFFFFFFFu, true}, Case{1, false}}) {
        entered.clear();
        start(0, 0x8014B928u, func_8014B928, 0, 126);
        set_action(1, 1, 0);
        update(0);
        EXPECT_EQ(s16(0, move_field::index), 271);
        EXPECT_EQ(phase_of(0), 1);
        fakes().clear_calls();
        if (c.reached != 0xFFFFFFFFu) {
            make_reachable(0, 1);
        }
        for (std::int16_t left = 3; left >= 1; --left) {
            put16(0, sf::frames_left, left);
            update(0);
            EXPECT_EQ(action_of(0), 126) << left;
        }
        EXPECT_EQ(phase_of(0), c.missed ? 1 : 2);
        clear_meter2(0);
        for (int i = 0; i < 3; ++i) {
            put16(0, sf::frames_left, 0);
            update(0);
        }
        EXPECT_EQ(meter2_changed(0), c.missed);
        if (!c.missed) {
            EXPECT_TRUE(entered_action(0, 51, 0));
        }
        EXPECT_NE(action_of(0), 126);
    }
}

TEST_F(PlayHandlers, PlacementWithoutTheApproachBitLandsWithFlags75FromPhase5) {
    struct Case {
        std::uint32_t profile_bits;
        std::int16_t phase, animation;
    };
    for (const Case c : {Case{0x1000, 2, 7455}, Case{0, 5, 7456}}) {
        start(0, 0x8014B37Cu, func_8014B37C);
        tvn2::sw(rdram, participant_profile(0) + tvn2::play::profile_field::move_flags, c.profile_bits);
        fakes().clear_calls();
        for (int i = 0; i < 200 && (phase_of(0) == 0 || phase_of(0) == 1); ++i) {
            put16(0, sf::frames_left, 20);
            update(0);
        }
        EXPECT_EQ(phase_of(0), c.phase) << c.profile_bits;
        EXPECT_EQ(s16(0, sf::animation), c.animation) << c.profile_bits;
    }
    // Phase 5: the landing runs every frame and acts at FL <= 1; no contact is looked for. The
    // effect is credited to the opponent (the participant's own mark is cleared again by the
    // resting action's step in the same frame).
    fakes().clear_calls();
    write_u8(slot(1) + sf::meter_state, 0);
    for (std::int16_t left = 4; left >= 2; --left) {
        put16(0, sf::frames_left, left);
        update(0);
        EXPECT_EQ(phase_of(0), 5);
    }
    EXPECT_FALSE(effect_applied(1));
    put16(0, sf::frames_left, 1);
    update(0);
    EXPECT_TRUE(effect_applied(1));
    EXPECT_TRUE(entered_action(0, 51, 0));
}

TEST_F(PlayHandlers, HoldingC004DelaysTheWaitingHandlerUpTo150Frames) {
    struct Case {
        std::uint16_t held;
        int frames;
        std::int16_t counter;
    };
    // The participant has no placement move against its opponent: it leaves (phase 4) one frame
    // after the move test.
    for (const Case c : {Case{0x0000, 2, 0}, Case{0x8000, 151, 150}, Case{0x4000, 151, 150}, Case{0x0004, 151, 150},
                         Case{0x2000, 2, 0}}) {
        start(0, 0x8014ACECu, func_8014ACEC, 3);
        put16(0, sf::work_counter, 0);
        put16(0, sf::action_options, 0);
        int frames = 0;
        while (phase_of(0) == 3 && frames < 400) {
            update(0, Pad{c.held, 0});
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.held;
        EXPECT_EQ(phase_of(0), 4) << c.held;
        EXPECT_EQ(s16(0, sf::work_counter), c.counter) << c.held;
    }
}

// --- Holds -----------------------------------------------------------------------------------------

TEST_F(PlayHandlers, EdgeBreaksAHoldOnlyOnACommandPressUnderThePointsRule) {
    struct Case {
        std::uint32_t mode;
        std::uint16_t press;
        bool marked;
        std::uint32_t points;
    };
    write_u8(points_setting_0, 1);
    write_u8(points_deduction_on, 1);
    write_u8(deduction_table_0 + 1, 5);
    // Zone 0 (height class 1) ends at x = 50; the held participant stands at x = 100.
    for (std::uint32_t zone = 0; zone < 16; ++zone) {
        const float w = zone == 0 ? 50.0f : 1000.0f;
        write_f32(ring_zone_table + 16 * zone, w);
        write_f32(ring_zone_table + 16 * zone + 4, w);
        write_f32(ring_zone_table + 16 * zone + 8, -w);
        write_f32(ring_zone_table + 16 * zone + 12, -w);
    }
    write_u16(action_zone_table, static_cast<std::uint16_t>(test_id));
    write_u16(action_zone_table + 2, 0xFFFF);
    write_u16(action_zone_table + 4, 0xFFFF);
    write_u32(action_zone_table + 12, 0);
    write_f32(action_zone_table + 16, 1.0f);
    write_u16(action_zone_table + 20, 0xFFFF);
    const std::uint32_t d = slot_move(1, 10).address();
    tvn2::sw(rdram, tvn2::RecordAt<tvn2::play::MoveDescriptor>{d} + descriptor_field::flags, 0x100);
    for (const Case c :
         {Case{0x10002, 0, false, 100}, Case{0x10002, 0x8000, false, 100}, Case{0x10002, 0x0001, true, 95},
          Case{0x10002, 0x0008, true, 95}, Case{0x00002, 0, true, 100}}) {
        start(0, 0x80147B20u, func_80147B20, 1);
        set_action(1, 71, 1);
        write_u32(slot(1) + move_field::descriptor, d);
        put16(1, sf::action_work, 0);
        put16(0, sf::press_counter, 50);
        put16(0, sf::state_flags, 0x08);
        put_point((slot(0) + sf::position).address(), 100.0f, 0.0f, 0.0f);
        put_reference_point(0, 100.0f, 0.0f);
        write_u32(slot(0) + sf::points, 100);
        write_u32(match_mode_word, c.mode);
        update(0, Pad{0, c.press});
        EXPECT_NE(read_u32(slot(0) + sf::motion_result), 0u) << c.press; // the pair is out at the edge
        EXPECT_EQ((u16(1, sf::action_work) & 0x04u) != 0, c.marked) << c.mode << " " << c.press;
        EXPECT_EQ(read_u32(slot(0) + sf::points), c.points) << c.mode << " " << c.press;
    }
}

} // namespace
