// The computer opponents' corner, C-left sequence, strike-angle, ring-axis, run-in, outward-turn
// and ring-run command handlers. Each case sets the AI globals of slot 0 against slot 1, the
// record's situations and the section-5 data it needs, scripts the random pool where a handler
// draws, and runs the handler once per step with the pad cleared before it.
#include "support/play_ai_command_fixture.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_movement.h"
#include "tvn2/play/ai_presses.h"
#include "tvn2/play/ai_run_data.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/ring_motion.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;
namespace pad = tvn2::play::ai::pad;
namespace rd = tvn2::play::ai::run_data;

constexpr std::int32_t untouched = 999; // the command a case starts from, where the handler ignores it
// Entry i is the pad word for the i-th eighth of a turn. Odd entries join their two neighbours
// (0x0900 = 0x0800 | 0x0100), and the entry four places on is the opposite direction: entry 1
// (0x0900) faces entry 5 (0x0600). The expectations rely on that when they write (d + 4) & 7.
constexpr std::uint16_t directions8[8] = {0x0800, 0x0900, 0x0100, 0x0500, 0x0400, 0x0600, 0x0200, 0x0A00};
// The four single directions in the same turning order, so zones[i] equals directions8[2 * i].
constexpr std::uint16_t zones[4] = {0x0800, 0x0100, 0x0400, 0x0200};

// Fixture that gives a handler readable button tables and a known position. The helpers below
// write the inputs straight into the slots and the record, so a case must set everything its
// handler compares before it steps.
class PlayAiCornerRun : public tvn2_testing::AiCommandTest {
protected:
    void SetUp() override {
        AiCommandTest::SetUp();
        for (std::uint32_t i = 0; i < 8; ++i) {
            write_u16(ai::direction_buttons + 2 * i, directions8[i]);
        }
        // Apart from the zone table, the entries are tags rather than real button words: the top
        // digit names the table and the low bits the index. A held word of 0x2003 therefore proves
        // that the handler read side_buttons at index 3, and 0x4001 that it read edge_side_buttons
        // at index 1.
        for (std::uint32_t i = 0; i < 4; ++i) {
            write_u16(tvn2::play::zone_buttons + 2 * i, zones[i]);
            write_u16(ai::main_buttons + 2 * i, static_cast<std::uint16_t>(0x1000 + i));
            write_u16(ai::side_buttons + 2 * i, static_cast<std::uint16_t>(0x2000 + i));
            write_u16(ai::run_in::back_buttons + 2 * i, static_cast<std::uint16_t>(0x3000 + i));
            write_u16(rd::edge_side_buttons + 2 * i, static_cast<std::uint16_t>(0x4000 + i));
        }
        write_u32(rec() + af::skill, 500);
        points(0.0f, 0.0f, 0.0f, 50.0f); // the opponent straight ahead on +z: heading 0
    }
    void directions_a4(std::uint32_t k, std::uint32_t bits) { write_u32(slot(k) + sf::motion_result, bits); }
    // Headings run 512 to an eighth of a turn, 4096 to the full circle: 1024 faces direction 2 and
    // 2048 direction 4.
    void heading(std::uint32_t k, std::int32_t h) { write_u32(slot(k) + sf::heading, u(h)); }
    void zones_of(std::uint16_t self, std::uint16_t opponent) {
        write_u16(rec() + af::self_zone, self);
        write_u16(rec() + af::opponent_zone, opponent);
    }
    void quarters(std::uint16_t self, std::uint16_t opponent) {
        write_u16(rec() + af::self_quarter, self);
        write_u16(rec() + af::opponent_quarter, opponent);
    }
    // The index is the point's number, the same number a slot carries as its target code. A case
    // that sets target code 2 must set distance 2 for its handler to see it.
    void point_distance(std::uint32_t i, float d) { write_f32(rec() + af::point_distances + 4 * i, d); }
    // The speed func_80142D40 gives an actor in mode 2: twice the first pair's approach.
    void speed(float mode2) { write_f32(tvn2::play::speed_pair_table, mode2 / 2.0f); }
};

// --- Corners ---------------------------------------------------------------------------------------

TEST_F(PlayAiCornerRun, TheWalkAwayFromTheOpponentsPointKeepsGoingAtTheLimit) {
    write_u16(slot(1) + sf::target_code, 2);
    put_double(rd::away_limit, 40.0);
    opp(26);
    set(untouched);
    step(func_801186F4);
    EXPECT_EQ(held(), directions8[4]) << "away from the opponent ahead on +z";
    // The limit itself still counts as inside, so 40.0 walks on and 40.5 ends the command. All
    // three distances are exact as floats, which keeps rounding out of the comparison with the
    // double limit.
    for (const float d : {39.0f, 40.0f}) {
        point_distance(2, d);
        EXPECT_EQ(step(func_801186F4), directions8[4]) << d;
        EXPECT_EQ(command(), untouched);
    }
    point_distance(2, 40.5f);
    step(func_801186F4);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiCornerRun, TheWalkToThePointArrivesByTheSelfsAction) {
    write_u16(slot(1) + sf::target_code, 1);
    put_double(rd::arrival, 20.0);
    const struct {
        std::int32_t opponent;
        float distance;
        std::int16_t action;
        std::int32_t command;
        // 0x0F00 is the four direction bits together: 0x0800 | 0x0400 | 0x0200 | 0x0100.
        std::uint16_t pressed;
    } cases[] = {
        {26, 25.0f, 1, 67, 0},       // far: the walk goes on
        {26, 19.0f, 1, 1, 0},        // arrived standing: command 1, no press
        {26, 19.0f, 3, 132, 0x0F00}, // arrived moving
        {15, 25.0f, 3, 132, 0x0F00}, // the opponent left the point
        {15, 25.0f, 1, 0, 0},
    };
    for (const auto& c : cases) {
        set(67);
        // The first step runs with the opponent still in 26, so each case begins from a walk under
        // way and its own situation, distance and action take effect on the second step. That
        // second step holds the walk's button even when it ends the command.
        opp(26);
        step(func_80118824);
        EXPECT_EQ(held(), 0x2001);
        opp(c.opponent);
        point_distance(1, c.distance);
        action(0, c.action);
        EXPECT_EQ(step(func_80118824), 0x2001);
        EXPECT_EQ(command(), c.command) << c.opponent << " " << c.distance << " " << c.action;
        EXPECT_EQ(pressed(), c.pressed);
    }
    // Command 68 starts with C-down and ends if the self still stands in situation 1.
    set(68);
    step(func_80118824);
    EXPECT_EQ(held(), 0x2001 | pad::c_down);
    EXPECT_EQ(prepared(), 0);
    step(func_80118824);
    EXPECT_EQ(command(), 0);
}

// The routine returns 1 for a free corner and 0 for a taken one. What counts as use depends on the
// action: 24 takes it at frame 4 but not at 5, action 1 needs press bit 0x08, and action 3 needs
// move bit 0x08. A target code other than the corner asked about leaves it free.
TEST_F(PlayAiCornerRun, ACornerIsTakenOnlyByAnotherParticipantThatUsesIt) {
    const struct {
        std::int16_t action, frame, target;
        std::uint8_t press;
        std::uint16_t moves;
        bool empty;
        std::int32_t free;
    } cases[] = {
        {24, 4, 2, 0, 0, false, 0},   {24, 5, 2, 0, 0, false, 1}, {24, 4, 3, 0, 0, false, 1},
        {10, 9, 2, 0, 0, false, 0},   {28, 9, 2, 0, 0, false, 0}, {1, 0, 2, 0x08, 0, false, 0},
        {3, 0, 2, 0, 0x08, false, 0}, {3, 0, 2, 0, 0, false, 1},  {10, 0, 2, 0, 0, true, 1},
    };
    // With the target codes of all four slots cleared, only slot 2 can match corner 2 in the cases
    // below.
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(slot(k) + sf::target_code, 0);
    }
    for (const auto& c : cases) {
        action(2, c.action);
        frame(2, c.frame);
        write_u16(slot(2) + sf::target_code, static_cast<std::uint16_t>(c.target));
        write_u8(slot(2) + sf::press_bits, c.press);
        write_u16(slot(2) + sf::move_flags, c.moves);
        // The field reads the other way round from its name: 0xFFFF marks an empty slot and 0 an
        // occupied one.
        write_u16(slot(2) + sf::in_use, c.empty ? 0xFFFF : 0);
        EXPECT_EQ(v0(func_8011A170, {2}), c.free) << c.action << " frame " << c.frame << " at " << c.target;
    }
    // The self itself never takes the corner.
    write_u16(slot(2) + sf::in_use, 0xFFFF);
    // Action 10 at corner 2 made slot 2 take the corner above. Slot 2 is emptied first, so the
    // answer 1 rests on slot 0 being the self.
    action(0, 10);
    write_u16(slot(0) + sf::target_code, 2);
    EXPECT_EQ(v0(func_8011A170, {2}), 1);
}

TEST_F(PlayAiCornerRun, TheCornerClimbPressesCDownForThirtyStepsAndEndsOnTheThirtyFirst) {
    flags5c(0, 0x08);
    write_u16(rec() + af::opponent_quarter, 3);
    set(untouched);
    step(func_80119C78);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(held(), 0x2003 | pad::c_down);
    // The opening step is not counted. Thirty further steps press C-down with the command kept,
    // and the next one brings the timer to 31, past the limit, and ends it. The ASSERT stops at
    // the first step that goes wrong instead of reporting every later one.
    for (int i = 1; i <= 30; ++i) {
        step(func_80119C78);
        ASSERT_EQ(command(), untouched) << "step " << i;
        EXPECT_EQ(pressed(), pad::c_down);
    }
    step(func_80119C78);
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(timer(), 31);
}

TEST_F(PlayAiCornerRun, OnTheCornerSituationTwentyHoldsCDownWhenTheStickRuleDoesNothing) {
    set(untouched, 4);
    own(26);
    opp(20);
    write_u8(ai::rating::b39, 2); // the stick rule is off
    EXPECT_EQ(step(func_80119C78), pad::c_down);
    EXPECT_EQ(stick_y(), 0);
    opp(53);
    // Held and pressed part here: C-down stays in the held word while R goes into the pressed
    // word, so each needs its own check.
    EXPECT_EQ(step(func_80119C78), pad::c_down);
    EXPECT_EQ(pressed(), pad::r);
    own(1);
    step(func_80119C78);
    EXPECT_EQ(command(), 0);
}

// The angle is compared by size, so 340 and -340 both count as lined up and 341 does not. At 4096
// units to a turn, 340 is just under 30 degrees. Squaring up keeps phase 3 and steers; being lined
// up moves on to phase 4 without holding anything.
TEST_F(PlayAiCornerRun, TheZoneClimbSquaresUpBeyond340UnitsOnly) {
    flags5c(0, 0x10);
    flags5c(1, 0x08);
    zones_of(1, 1);
    points(0.0f, 60.0f, 0.0f, 100.0f);
    for (const auto& [angle, squares] : {std::pair{340, false}, std::pair{-340, false}, std::pair{341, true}}) {
        // The table holds four-byte entries, so offset 4 is the entry for zone 1, which both
        // participants were put in above.
        write_u32(side_heading_table_b + 4, u(angle));
        set(untouched, 3);
        step(func_8011A23C);
        if (squares) {
            EXPECT_EQ(held(), pad::up) << "the self's z is below the opponent's";
            EXPECT_EQ(phase(), 3);
        } else {
            EXPECT_EQ(held(), 0) << angle;
            EXPECT_EQ(phase(), 4) << "neither 0x01 nor 0x04: on to the press";
        }
    }
    // An opponent in action 139 with bit 0x01: one phase on, and its frame counter is set to 2.
    write_u32(side_heading_table_b + 4, 0);
    flags5c(1, 0x09);
    action(1, 139);
    // Any start other than 2 would do: the counter has to differ from the expected value for the
    // check to prove that the handler wrote it.
    frame(1, 7);
    set(untouched, 3);
    step(func_8011A23C);
    EXPECT_EQ(phase(), 4);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(1) + sf::phase)), 2);
    step(func_8011A23C);
    EXPECT_EQ(held(), 0x1001);
    EXPECT_EQ(pressed(), pad::a);
    EXPECT_EQ(phase(), 5);
}

// --- C-left sequences ----------------------------------------------------------------------------------

TEST_F(PlayAiCornerRun, Command86HandsOverTo23WithoutTheSecondBit) {
    // A nonzero argument beforehand shows that the opening clears it. On the hand-over the
    // argument then becomes 86, the id of the command that gave way, and the phase goes back to 0
    // for the new command.
    put_argument(55);
    set(86);
    write_u16(slot(1) + sf::body_flags, 0x01); // the late ids skip the opening when it is set
    step(func_8011AFBC);
    EXPECT_EQ(phase(), 3);
    EXPECT_EQ(held(), 0);
    EXPECT_EQ(argument(), 0);
    flags5c(1, 0x200);
    step(func_8011AFBC);
    EXPECT_EQ(command(), 23);
    EXPECT_EQ(argument(), 86);
    EXPECT_EQ(phase(), 0);
    // With 0x400 as well it goes on to B.
    set(86, 3);
    flags5c(1, 0x600);
    // Moving on and pressing take separate steps: this one only advances to phase 4, and B is held
    // on the next.
    step(func_8011AFBC);
    EXPECT_EQ(phase(), 4);
    EXPECT_EQ(step(func_8011AFBC), pad::b);
    EXPECT_EQ(phase(), 5);
}

TEST_F(PlayAiCornerRun, TheRetreatEndsWhenTheOpponentLeavesSituation15EvenWhenLongEnough) {
    set(87);
    step(func_8011B278);
    EXPECT_EQ(held(), 0);
    EXPECT_EQ(phase(), 4);
    put_double(rd::retreat_radius, 1000.0);
    step(func_8011B278);
    EXPECT_EQ(prepared(), directions8[4]);
    EXPECT_EQ(phase(), 5);
    action(0, 1);
    put_double(rd::edge_margin, 10.0);
    write_f32(rec() + af::edge_distance, 50.0f);
    // Ground 70 exceeds the edge distance 50 by 20, more than the margin of 10, so the retreat is
    // long enough. Situation 14 still ends the command, which shows that the opponent's situation
    // is decisive; the same distances in situation 15 lead on to phase 6.
    ground(70.0f);
    opp(14);
    step(func_8011B278);
    EXPECT_EQ(command(), 0);
    // In situation 15 it goes on: C-down, then B once inside the edge distance.
    set(87, 5);
    opp(15);
    step(func_8011B278);
    EXPECT_EQ(phase(), 6);
    EXPECT_EQ(step(func_8011B278), pad::c_down);
    own(2);
    // The edge test is strict: 50 against an edge distance of 50 presses nothing, and 49 presses
    // B.
    ground(50.0f);
    step(func_8011B278);
    EXPECT_EQ(pressed(), 0) << "at the edge distance exactly";
    ground(49.0f);
    EXPECT_EQ(step(func_8011B278), pad::b);
    EXPECT_EQ(pressed(), pad::b);
}

// --- Strike angles -----------------------------------------------------------------------------------

TEST_F(PlayAiCornerRun, TheStrikeAnglesPressASteerOrCDownAtTheirThresholds) {
    // u is the opponent's heading against a line heading of 0; d = the 8-direction of that heading.
    const struct {
        NativeFunction fn;
        std::int32_t command, u;
        std::uint16_t held;
        std::int32_t phase;
    } cases[] = {
        {func_8011B79C, 92, 795, pad::a, 5},
        {func_8011B79C, 92, 796, directions8[(2 + 4) & 7], 4}, // against the facing (d 2)
        {func_8011B79C, 92, 1764, pad::c_down, 6},
        {func_8011B79C, 92, 1763, directions8[(3 + 4) & 7], 4},
        {func_8011B79C, 93, 1252, pad::a, 5},
        {func_8011B79C, 93, 283, pad::c_down, 6},
        {func_8011D4E4, 108, 1308, directions8[3], 4}, // with the facing
        {func_8011D4E4, 108, 1309, pad::a, 5},
        {func_8011D4E4, 107, 738, pad::a, 5},
        {func_8011D4E4, 107, 739, directions8[(1 + 4) & 7], 4},
    };
    // Situation 15 and both posture bits stay fixed for all cases, and the line heading is 0, so
    // the outcome depends on u and the command alone.
    opp(15);
    flags5c(1, 0x600);
    write_u32(rec() + af::heading, 0);
    // Neighbouring values such as 795 and 796, or 1763 and 1764, pin a threshold to one unit. The
    // steering direction is u / 512 rounded: 796 gives 1.55, so 2; 1763 gives 3.44, so 3; 739
    // gives 1.44, so 1. Command 92 then adds 4 to turn against the facing, while 108 steers with
    // it at 1308.
    for (const auto& c : cases) {
        heading(1, c.u);
        set(c.command, 4);
        EXPECT_EQ(step(c.fn), c.held) << c.command << " u " << c.u;
        EXPECT_EQ(phase(), c.phase) << c.command << " u " << c.u;
    }
}

TEST_F(PlayAiCornerRun, SixteenStepsWithTheSelfsDirectionBitsGiveAConsecutiveOrNot) {
    opp(15);
    // For command 92, 1000 lies between the A limit of 795 and the C-down limit of 1764, so no
    // angle can press and only the step count can bring the A.
    heading(1, 1000); // steering only
    for (const bool consecutive : {true, false}) {
        set(92);
        step(func_8011B79C);
        set(92, 4);
        int counted = 0;
        // The loop runs until 15 steps have carried the direction bit. In the broken pattern only
        // even steps carry it, so that takes 29 steps, and the phase must stay 4 throughout.
        for (int i = 0; counted < 15; ++i) {
            const bool on = consecutive || i % 2 == 0;
            directions_a4(0, on ? 0x0100 : 0);
            counted += on ? 1 : 0;
            step(func_8011B79C);
            ASSERT_EQ(phase(), 4) << i;
        }
        // A step without the bits neither adds to the count nor resets it: A comes on the next
        // step that has them, the sixteenth.
        directions_a4(0, 0);
        step(func_8011B79C);
        EXPECT_EQ(phase(), 4);
        directions_a4(0, 0x0100);
        EXPECT_EQ(step(func_8011B79C), pad::a);
        EXPECT_EQ(phase(), 5);
    }
}

// Bit 0x400 without 0x200 sends command 94 to 25 on its very first step, with 94 left as the
// argument. An id the handler does not know stays in phase 1 and holds nothing, however its
// opponent stands here.
TEST_F(PlayAiCornerRun, Command94HandsOverTo25AndAnUnknownIdWaitsInItsOpening) {
    opp(15);
    flags5c(1, 0x400);
    set(94);
    EXPECT_EQ(step(func_8011B79C), 0);
    EXPECT_EQ(command(), 25);
    EXPECT_EQ(argument(), 94);
    flags5c(1, 0);
    set(untouched, 1);
    step(func_8011B79C);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(held(), 0);
}

// --- Ring axes ---------------------------------------------------------------------------------------

TEST_F(PlayAiCornerRun, TheQuarterTurnsSecondChanceIsOne) {
    action(0, 1);
    perceived(10.0f);
    put_double(rd::turn_near, 50.0);
    put_double(rd::turn_skill, 1.0);
    // The comparison includes the chance itself: with a chance of 1, draws 0 and 1 hand over to 57
    // and 2 does not. The first draw is 100 each time, so the second alone decides. Both draws are
    // used up even when the second fails, which matters because the pool feeds later draws in
    // order.
    for (const auto& [draw, hands_over] : {std::pair{0, true}, std::pair{1, true}, std::pair{2, false}}) {
        set(untouched, 1);
        write_u16(rec() + af::opponent_action_at_command, 0);
        ASSERT_TRUE(script_pool({100, static_cast<std::int16_t>(draw)}));
        step(func_8011BC18);
        EXPECT_EQ(command(), hands_over ? 57 : untouched) << draw;
        EXPECT_EQ(pool_draws(), 2);
    }
    // A changed opponent action ends it after the step.
    action(1, 5);
    // 90 lies beyond the near limit of 50, which keeps the hand-over to 57 out of play. The end
    // comes from the opponent's action 5 against the 0 stored at the command's start.
    perceived(90.0f);
    set(untouched, 1);
    write_u16(rec() + af::opponent_action_at_command, 0);
    step(func_8011BC18);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiCornerRun, TheSideStepPressesAWithin340AndSteersByTheAxisBeyond) {
    zones_of(1, 1);
    opp(15);
    points(0.0f, 0.0f, 0.0f, 50.0f);
    for (const auto& [angle, strike] : {std::pair{340, true}, std::pair{341, false}}) {
        write_u32(side_heading_table_b + 4, u(angle));
        set(untouched, 2);
        step(func_8011C9A4);
        if (strike) {
            EXPECT_EQ(pressed(), pad::a);
            EXPECT_EQ(held(), zones[1]);
        } else {
            EXPECT_EQ(pressed(), 0);
            EXPECT_EQ(held(), pad::up) << "toward the opponent's z";
        }
    }
    own(28);
    step(func_8011C9A4);
    EXPECT_EQ(phase(), 3);
}

TEST_F(PlayAiCornerRun, TheShortSideStepHoldsForItsDrawnSteps) {
    zones_of(0, 0);
    // The second draw is not simply the number of steps: 12 gives eleven more after the first, 7
    // gives three and 0 none. The first draw of 600 is the same in each case, so the side stays
    // left.
    for (const auto& [drawn, more] : {std::pair{12, 11}, std::pair{0, 0}, std::pair{7, 3}}) {
        set(untouched);
        ASSERT_TRUE(script_pool({600, static_cast<std::int16_t>(drawn)}));
        EXPECT_EQ(step(func_8011E3D8), pad::left) << "the first of the pair";
        int held_steps = 0;
        while (command() == untouched && held_steps < 20) {
            if (step(func_8011E3D8) == pad::left) {
                ++held_steps;
            }
        }
        EXPECT_EQ(held_steps, more) << drawn;
        EXPECT_EQ(command(), 0);
    }
}

TEST_F(PlayAiCornerRun, AZoneAboveThreeHasNoAxisToSteerOn) {
    zones_of(5, 5);
    action(0, 1);
    points(0.0f, 0.0f, 100.0f, 100.0f);
    // A limit of 1000 would accept the 100 between the two on either axis. Staying in phase 1
    // therefore shows that no gap was measured at all, while command 98 in the same place measures
    // on z and moves on.
    put_double(rd::axis_gap, 1000.0);
    set(untouched, 1);
    EXPECT_EQ(step(func_8011BE14), 0);
    EXPECT_EQ(phase(), 1) << "the gap is not taken as closed";
    EXPECT_EQ(command(), untouched);
    // Command 98 keeps its z axis.
    set(98, 1);
    step(func_8011BE14);
    EXPECT_EQ(phase(), 2);
    zones_of(1, 2);
    step(func_8011BE14);
    EXPECT_EQ(command(), 0) << "different zones end at once";
}

TEST_F(PlayAiCornerRun, TheSideStepTurnsOffTheOpponentsAxisWithoutPressing) {
    zones_of(1, 1);
    own(13);
    set(untouched);
    step(func_8011DDF4);
    EXPECT_EQ(prepared(), zones[1]);
    // While the opponent's direction bits match the prepared side, the step holds nothing and only
    // adds the turn to the prepared word. Once they clear, that word is held, and the self's own
    // down bit then ends the turn and leaves the side alone with C-down.
    directions_a4(1, zones[1]);
    EXPECT_EQ(step(func_8011DDF4), 0);
    EXPECT_EQ(pressed(), 0);
    EXPECT_EQ(prepared(), zones[1] | pad::down) << "away from the opponent's z";
    directions_a4(1, 0);
    EXPECT_EQ(step(func_8011DDF4), zones[1] | pad::down);
    directions_a4(0, pad::down);
    step(func_8011DDF4);
    EXPECT_EQ(phase(), 2);
    EXPECT_EQ(step(func_8011DDF4), zones[1]);
    EXPECT_EQ(pressed(), pad::c_down);
}

// --- Run-ins -----------------------------------------------------------------------------------------

TEST_F(PlayAiCornerRun, TheEdgeRunWithAWaitOfZeroRunsAtOnceInSituationThree) {
    write_u32(rd::edge_plan, 3);
    set(untouched, 1);
    // The step that counts the timer from 1 to 0 still holds nothing; the run begins on the step
    // after it. The 3 in the plan picks zones[3] as its direction.
    put_timer(1);
    opp(3);
    EXPECT_EQ(step(func_8011C64C), 0);
    EXPECT_EQ(timer(), 0);
    EXPECT_EQ(step(func_8011C64C), zones[3] | pad::c_down);
    EXPECT_EQ(phase(), 2);
    own(2);
    step(func_8011C64C);
    EXPECT_EQ(pressed(), pad::a);
    opp(1);
    step(func_8011C64C);
    EXPECT_EQ(pressed(), pad::all_directions);
}

TEST_F(PlayAiCornerRun, TheRunInWithATimerOfZeroOrBelowRunsAtItsFirstPhaseTwoStep) {
    reaction(1);
    write_u16(rec() + af::opponent_quarter, 2);
    point_distance(2, 100.0f);
    put_double(rd::quarter_e1, 200.0);
    put_double(rd::quarter_e2, 200.0);
    speed(10.0f);
    // timer = trunc(factor x 100) - trunc(2e / v + 18): e = 200 + z of the self (0) for quarter 2.
    const struct {
        double factor;
        float speed;
        std::int32_t timer;
    } cases[] = {
        {0.0, 10.0f, -58}, {0.585, 10.0f, 0}, {0.0, 0.0f, -18}, {1.0, -4.0f, 82}, {1.0, 10.0f, 42},
    };
    // With e = 200 and speed 10 the run takes 2 x 200 / 10 + 18 = 58 steps, so factor 0.585 gives
    // 58 - 58 = 0 and factor 1.0 gives 100 - 58 = 42. At a speed of zero or below the quotient is
    // left out, which also avoids dividing by zero: 0 - 18 = -18 and 100 - 18 = 82.
    for (const auto& c : cases) {
        put_double(rd::quarter_factor, c.factor);
        speed(c.speed);
        set(untouched, 1);
        opp(21);
        step(func_8011FEDC);
        EXPECT_EQ(timer(), c.timer) << c.factor << " " << c.speed;
        EXPECT_EQ(read_u32(rd::run_quarter), 2u);
        step(func_8011FEDC);
        if (c.timer <= 1) {
            EXPECT_EQ(held(), zones[2] | pad::c_down) << c.timer;
            EXPECT_EQ(phase(), 3);
        } else {
            EXPECT_EQ(held(), 0);
            EXPECT_EQ(phase(), 2);
        }
    }
}

TEST_F(PlayAiCornerRun, TheRunInFollowsUpOnlyAtFrameTwo) {
    set(untouched, 5);
    own(2);
    action(0, 3);
    frame(0, 1);
    EXPECT_EQ(step(func_8011FEDC), 0);
    EXPECT_EQ(command(), untouched);
    frame(0, 2);
    perceived(1000.0f);
    EXPECT_EQ(step(func_8011FEDC), pad::a);
    flags5c(1, 0x02);
    // Both scripts begin with 400, so the second draw makes the choice: 150 presses R and 700 goes
    // over to command 132.
    ASSERT_TRUE(script_pool({400, 150}));
    EXPECT_EQ(step(func_8011FEDC), pad::r);
    ASSERT_TRUE(script_pool({400, 700}));
    step(func_8011FEDC);
    EXPECT_EQ(command(), 132);
}

TEST_F(PlayAiCornerRun, TheRunTimingTakesNoStepsFromASpeedOfZeroOrBelow) {
    // The opponent ahead on +z: m = 0, e = E1 - z of the opponent (50).
    put_double(rd::timing_e1, 250.0);
    put_double(rd::timing_base, 0.0);
    put_double(rd::timing_reach, 0.0);
    put_double(rd::timing_span, 40.0);
    write_u16(reach_table + 0x6C, 5);
    const struct {
        float speed;
        std::int32_t steps;
    } cases[] = {
        {10.0f, 20 + 18 + 4 - 5 - 3},
        {0.0f, 18 - 5 - 3},
        {-2.0f, 18 - 5 - 3},
    };
    // At speed 10 the way of 250 - 50 = 200 takes 20 steps and the span of 40 takes 4; with the
    // fixed 18, less the table's 5 and the argument's 3, that makes 34. At 0 and -2 both quotients
    // drop out and 10 steps remain.
    for (const auto& c : cases) {
        speed(c.speed);
        EXPECT_EQ(v0(func_8011C824, {3}), c.steps) << c.speed;
    }
}

TEST_F(PlayAiCornerRun, TheEdgeRunEndsWhenItsSideHasNoDirectionBitToMeasureAGapOn) {
    write_u32(rd::run_plan, 1);
    write_u32(rd::run_plan + 4, 3);
    write_u16(slot(1) + sf::frames_left, 10);
    put_double(rd::run_gap, 1000.0);
    opp(20);
    set(untouched, 1);
    write_u16(tvn2::play::zone_buttons + 2, 0x0100);
    step(func_8011C324);
    EXPECT_EQ(command(), untouched) << "a right run measures the gap on z";
    // This replaces entry 1, the side that the plan's first word names. 0x0030 shares no bit with
    // 0x0F00, so neither axis can be chosen, and the command ends instead of measuring on a
    // default one.
    write_u16(tvn2::play::zone_buttons + 2, 0x0030);
    step(func_8011C324);
    EXPECT_EQ(command(), 0);
}

// --- Outward turn ------------------------------------------------------------------------------------

TEST_F(PlayAiCornerRun, TheCentreWalkLastsElevenPhaseSixStepsThenTurnsAgain) {
    action(0, 84);
    points(0.0f, 100.0f, 0.0f, 150.0f); // out from the centre: direction 0
    heading(0, 1024);                   // facing direction 2
    zones_of(0, 0);
    quarters(0, 0);
    put_double(rd::outward_inner, 10.0);
    put_double(rd::outward_turning, 10.0);
    set(untouched);
    step(func_80120C38);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(read_u32(rd::turn_table), 1u) << "direction 0 is even";
    EXPECT_EQ(step(func_80120C38), directions8[4]) << "toward the centre";
    EXPECT_EQ(phase(), 6);
    // The phase is checked before each step, so the loop proves that phase 6 lasts through ten
    // steps and still runs an eleventh, which brings back phase 1.
    for (int i = 0; i < 11; ++i) {
        ASSERT_EQ(phase(), 6) << i;
        EXPECT_EQ(step(func_80120C38), directions8[4]);
    }
    EXPECT_EQ(phase(), 1);
    // Facing the centre presses the table chosen in phase 0 and stays.
    write_u16(rd::even_turns, 0x0333);
    heading(0, 2048);
    EXPECT_EQ(step(func_80120C38), 0x0333);
    EXPECT_EQ(phase(), 1);
    // The turn lasts only as long as the self stays in its action: with action 1 in place of 84
    // the command ends.
    action(0, 1);
    step(func_80120C38);
    EXPECT_EQ(command(), 0);
}

// --- Ring runs ---------------------------------------------------------------------------------------

TEST_F(PlayAiCornerRun, TheRunToTheRingPointWaitsWhileRunning) {
    write_u16(rec() + af::opponent_quarter, 1);
    // Points are pairs of floats, eight bytes each, so offsets 8 and 12 are x and z of point 1,
    // the opponent's quarter. From the origin the point at z 30 is out of the reach of 20; from z
    // 15 it is 15 away and phase 2 begins.
    write_f32(ring_point_table + 8, 0.0f);
    write_f32(ring_point_table + 12, 30.0f);
    put_double(rd::point_reach, 20.0);
    opp(15);
    set(untouched);
    EXPECT_EQ(step(func_8011CD84), 0x2001 | pad::c_down);
    own(2);
    EXPECT_EQ(step(func_8011CD84), 0);
    EXPECT_EQ(phase(), 1);
    own(1);
    EXPECT_EQ(step(func_8011CD84), 0x2001 | pad::c_down) << "30 from the point";
    points(0.0f, 15.0f, 0.0f, 50.0f);
    step(func_8011CD84);
    EXPECT_EQ(phase(), 2);
    // A is pressed once the self's direction bits equal the button word of the run, here the
    // tagged side entry 1.
    directions_a4(0, 0x2001);
    EXPECT_EQ(step(func_8011CD84), 0x2001);
    EXPECT_EQ(pressed(), pad::a);
}

TEST_F(PlayAiCornerRun, TheQuarterRunServesTheListedIdsOnly) {
    constexpr std::uint32_t entry = 9;
    write_u16(rd::slot_ids, entry);
    // No single threshold separates the ids: 4498 and 4810 run, while 4501 and 4653 between them
    // end the command at once. The last pair has to be one that runs, because the steps after the
    // loop carry on from its command.
    for (const auto& [id, runs] :
         {std::pair{4501, false}, std::pair{4653, false}, std::pair{4810, true}, std::pair{4498, true}}) {
        write_u16(move_animation_base_table + 2 * entry, static_cast<std::uint16_t>(id));
        set(untouched);
        step(func_8011F538);
        EXPECT_EQ(command(), runs ? untouched : 0) << id;
        EXPECT_EQ(pressed(), runs ? pad::c_down : 0) << id;
    }
    own(2);
    step(func_8011F538);
    EXPECT_EQ(stick_y(), tvn2::play::ai::stick_push);
    EXPECT_EQ(held(), 0);
    own(4);
    step(func_8011F538);
    EXPECT_EQ(command(), 132);
}

TEST_F(PlayAiCornerRun, TheEdgeWalkAimsBesideTheOpponentAndGivesUpOnStep101) {
    write_u16(slot(0) + sf::ring_quarter, 1);
    // The handler aims at the actor whose address stands in second_target, here slot 3, so slot
    // 1's position plays no part in the target.
    write_u32(ai::second_target, slot(3).address());
    put_point((slot(3) + sf::reference_point).address(), 10.0f, 0.0f, 40.0f);
    put_double(rd::edge_offsets[1], 15.0);
    set(untouched);
    EXPECT_EQ(step(func_801203C4), 0x4001 | pad::c_down);
    EXPECT_EQ(prepared(), 0x1001);
    // The x comes from the side alone, 265 for side 1 although the opponent stands at x 10. The z
    // is the opponent's 40 less the side's offset of 15.
    EXPECT_EQ(read_f32(rd::edge_target), 265.0f);
    EXPECT_EQ(read_f32(rd::edge_target + 8), 25.0f);
    own(2);
    step(func_801203C4);
    EXPECT_EQ(timer(), 100);
    own(1);
    // The step in situation 2 left the timer at 100. A hundred steps in situation 1 use it up with
    // the command kept, and the one after them ends it.
    for (int i = 1; i <= 100; ++i) {
        step(func_801203C4);
        ASSERT_EQ(command(), untouched) << i;
    }
    step(func_801203C4);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiCornerRun, TheEdgeWalkEndsForASideOutsideTheRingAndLeavesTheTargetAlone) {
    write_f32(rd::edge_target, 12.0f);
    // Sides run from 0 to 3, so 4 must be turned away before the target is written. The 12 put
    // there beforehand would show a stray write.
    write_u16(slot(0) + sf::ring_quarter, 4);
    set(untouched);
    EXPECT_EQ(step(func_801203C4), 0);
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(read_f32(rd::edge_target), 12.0f);
}

TEST_F(PlayAiCornerRun, ASecondSlotsFirstPhaseReplacesTheSharedTarget) {
    // Slot 0 plans beside the opponent on side 1 and stands at that target.
    write_u32(ai::second_target, slot(3).address());
    put_point((slot(3) + sf::reference_point).address(), 0.0f, 0.0f, 0.0f);
    put_double(rd::edge_arrival, 5.0);
    write_u16(slot(0) + sf::ring_quarter, 1);
    points(265.0f, 0.0f, 0.0f, 0.0f);
    set(untouched);
    step(func_801203C4);
    // Slot 1, as the self of its own record, plans for side 3 in its phase 0.
    write_u32(ai::self_actor, slot(1).address());
    // The handler finds its self through both globals, so they have to be switched together.
    // Phase, timer and command live in each slot's record, but the edge target is one set of
    // floats for all participants.
    write_u32(ai::current_record, rec(1));
    write_u16(slot(1) + sf::ring_quarter, 3);
    step(func_801203C4);
    EXPECT_EQ(read_f32(rd::edge_target), -265.0f);
    // Slot 0 again: its run now measures against slot 1's target and presses nothing on arrival.
    write_u32(ai::self_actor, slot(0).address());
    write_u32(ai::current_record, rec(0));
    own(2);
    step(func_801203C4);
    // Slot 0 stands at x 265, where its own plan led, but the target now lies at -265. That is 530
    // away against an arrival distance of 5, so the arrival press does not come and phase 2 goes
    // on.
    EXPECT_EQ(pressed(), 0);
    EXPECT_EQ(phase(), 2);
}

TEST_F(PlayAiCornerRun, TheBackOffHoldsNothingWithoutCommandFlag40) {
    put_double(rd::back_room, 1000.0);
    set(untouched);
    step(func_8011F78C);
    EXPECT_EQ(prepared(), 0);
    // The direction away is worked out and stored even though nothing is prepared: with the
    // opponent on +z it is zones[2], 0x0400.
    EXPECT_EQ(read_u16(rd::away_buttons), zones[2]);
    opp(2);
    EXPECT_EQ(step(func_8011F78C), 0);
    set(untouched, 3);
    own(52);
    step(func_8011F78C);
    EXPECT_EQ(command(), untouched);
    // Phase 3 waits for as long as the self is in situation 52; leaving it for situation 1 hands
    // over to command 18.
    own(1);
    step(func_8011F78C);
    EXPECT_EQ(command(), 18);
}

} // namespace
