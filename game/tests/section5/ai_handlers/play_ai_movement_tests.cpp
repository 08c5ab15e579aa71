// The computer opponents' movement command handlers: the movement windows and their timers, the
// opponent-timed reactions with their timers and limb list, the single-press waits, the direction
// walks, the partner touch with its counter pick, the situation-25 decision, the run-in strike
// and the ring-side approach with its corner run. Each case scripts the random pool, the record
// and the points the slot step copies, and checks the pad, the command and the timer step by step.
#include "support/play_ai_command_fixture.h"

#include "tvn2/play/ai_movement.h"
#include "tvn2/play/ai_presses.h"
#include "tvn2/play/moves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
namespace af = tvn2::play::ai::field;
namespace sf = tvn2::play::slot_field;
namespace pad = tvn2::play::ai::pad;
namespace mv = tvn2::play::ai;

constexpr std::uint16_t direction_button(std::uint32_t i) {
    return static_cast<std::uint16_t>(0x1000u + i); // distinct synthetic bits per direction
}

class PlayAiMovement : public tvn2_testing::AiCommandTest {
protected:
    void SetUp() override {
        AiCommandTest::SetUp();
        for (std::uint32_t i = 0; i < 8; ++i) {
            write_u16(mv::direction_buttons + 2 * i, direction_button(i));
            write_u32(mv::direction_angles + 4 * i, 512 * i);
        }
        for (std::uint32_t z = 0; z < 4; ++z) {
            write_u16(tvn2::play::zone_buttons + 2 * z, static_cast<std::uint16_t>(0x2000u + z));
            write_u16(mv::main_buttons + 2 * z, static_cast<std::uint16_t>(0x0100u << z));
            write_u16(mv::side_buttons + 2 * z, static_cast<std::uint16_t>(0x0010u << z));
        }
        points(0.0f, 0.0f, 0.0f, 100.0f);
        keep_action(1);
        action(0, 1);
        skill(500);
    }
    // The opponent in action a, as it was when the command was set.
    void keep_action(std::int16_t a) {
        action(1, a);
        write_u16(rec() + af::opponent_action_at_command, static_cast<std::uint16_t>(a));
    }
    void meter_state(std::uint32_t k, std::uint8_t bits) { write_u8(slot(k) + sf::meter_state, bits); }
    // The opponent's move names the limb bytes a, b, c, and the limb test of 80117288 runs in
    // situation 26 with a timer of 0, up to building its list.
    void start_limb_test(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        constexpr std::uint32_t move = slot_move_table + 32 * 5;
        write_u32(slot(1) + mv::press_field::current_move, move);
        write_u8(move + 0x0D, a);
        write_u8(move + 0x0E, b);
        write_u8(move + 0x0F, c);
        skill(0); // timer 0
        opp(26);
        set(21);
        step(func_80117288);
    }
    std::int8_t stick_x() const { return static_cast<std::int8_t>(read_u8(rec() + af::stick_x)); }
    // Steps fn until the command changes; the number of steps taken, or -1 past `limit`.
    int steps_to_end(NativeFunction fn, int limit) {
        const std::int32_t c = command();
        for (int n = 1; n <= limit; ++n) {
            step(fn);
            if (command() != c) {
                return n;
            }
        }
        return -1;
    }
    // The heading from point a to point b as the handlers measure it.
    std::int32_t heading_between(std::uint32_t a, std::uint32_t b) {
        constexpr std::uint32_t out = 0x80300000u;
        run(func_8013F880, {a, b, out});
        return static_cast<std::int32_t>(read_u32(out + 12));
    }
};

// --- Movement windows ---------------------------------------------------------------------------

TEST_F(PlayAiMovement, TheWindowTimersKeepTheirRanges) {
    // The walk toward the opponent: draw & 0x16.
    const std::set<std::int32_t> approach = {0, 2, 4, 6, 16, 18, 20, 22};
    for (const std::int16_t d : {0, 1, 8, 9, 22, 23, 31, 255, 511, 998, 999}) {
        set(10);
        ASSERT_TRUE(script_pool({d}));
        step(func_80116498);
        EXPECT_EQ(approach.count(timer()), 1u) << d;
        EXPECT_EQ(timer(), d & 0x16);
        EXPECT_EQ(prepared(), direction_button(0)) << "toward the opponent, +z";
    }
    // The wait: (draw mod 28) + 8.
    const std::pair<std::int16_t, std::int32_t> waits[] = {{0, 8}, {27, 35}, {28, 8}, {999, 27}, {-1, 35}};
    for (const auto& [d, t] : waits) {
        set(8);
        ASSERT_TRUE(script_pool({d}));
        step(func_80114BF4);
        EXPECT_EQ(timer(), t) << d;
    }
    // The circling walk: outward (the self beyond the radius, the opponent further out) 5..36 with
    // a quarter turn either way; otherwise 7..38, straight or turned by 2..6.
    put_double(mv::window::circle_outward, 100.0);
    points(0.0f, 200.0f, 0.0f, 300.0f);
    const struct {
        std::initializer_list<std::int16_t> draws;
        std::uint16_t direction;
        std::int32_t timer;
    } outward[] = {{{500, 31}, direction_button(2), 36}, {{501, 0}, direction_button(6), 5}};
    for (const auto& c : outward) {
        set(9);
        ASSERT_TRUE(script_pool(c.draws));
        step(func_8011683C);
        EXPECT_EQ(prepared(), c.direction);
        EXPECT_EQ(timer(), c.timer);
    }
    points(0.0f, 0.0f, 0.0f, 100.0f);
    opp(33);
    const struct {
        std::initializer_list<std::int16_t> draws;
        std::uint16_t direction;
        std::int32_t timer;
    } inward[] = {{{399, 31}, direction_button(0), 38},
                  {{400, 4, 0}, direction_button(6), 7},
                  {{999, 0, 1}, direction_button(2), 8}};
    for (const auto& c : inward) {
        set(9);
        write_u32(mv::window::circle_situation, 0);
        ASSERT_TRUE(script_pool(c.draws));
        step(func_8011683C);
        EXPECT_EQ(prepared(), c.direction);
        EXPECT_EQ(timer(), c.timer);
        EXPECT_EQ(read_u32(mv::window::circle_situation), 33u);
    }
}

TEST_F(PlayAiMovement, TheApproachEndsWhenCloseButStillWalksThatStep) {
    put_double(mv::window::approach_close, 50.0);
    perceived(200.0f);
    set(10);
    ASSERT_TRUE(script_pool({22}));
    step(func_80116498);
    EXPECT_EQ(step(func_80116498), direction_button(0));
    write_u16(rec() + af::reaction_flags, 0x0400);
    write_u16(rec() + af::opponent_zone, 2);
    EXPECT_EQ(step(func_80116498), 0x2002) << "the dash direction of the opponent's zone";
    // A zone outside the four has no dash direction, though the table after holds one there.
    write_u16(zone_buttons + 2 * 6, 0x0808);
    write_u16(rec() + af::opponent_zone, 6);
    EXPECT_EQ(step(func_80116498), 0);
    write_u16(rec() + af::opponent_zone, 2);
    perceived(40.0f);
    EXPECT_EQ(step(func_80116498), 0x2002);
    EXPECT_EQ(command(), 0);
    // A pushed-back self ends without walking; a timer of 1 ends on the first step.
    set(10, 1);
    put_timer(5);
    flags5c(0, 0x20);
    write_u32(slot(0) + mv::press_field::directions, 0x0100);
    EXPECT_EQ(step(func_80116498), 0);
    EXPECT_EQ(command(), 0);
    set(10, 1);
    put_timer(1);
    EXPECT_EQ(step(func_80116498), 0);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiMovement, TheWaitTriesTheReactionOnlyAgainstALiveOpponentBeyondReach) {
    put_double(mv::window::wait_reach, 100.0);
    perceived(150.0f);
    reaction(0x0001);
    set(8, 1);
    put_timer(20);
    keep_action(1); // quiet
    ASSERT_TRUE(script_pool({}));
    step(func_80114BF4);
    EXPECT_EQ(pool_draws(), 0) << "a quiet action tries no reaction";
    EXPECT_EQ(command(), 8);
    keep_action(3);
    ASSERT_TRUE(script_pool({201}));
    step(func_80114BF4);
    EXPECT_EQ(pool_draws(), 1) << "the chance of 200";
    EXPECT_EQ(command(), 8);
    // Carrying with the rating byte at 3 against situation 15: no chance, no draw.
    write_u8(slot(0) + sf::carrying, 0x01);
    write_u8(ai::rating::b38, 3);
    opp(15);
    ASSERT_TRUE(script_pool({}));
    step(func_80114BF4);
    EXPECT_EQ(pool_draws(), 0);
    action(1, 4);
    step(func_80114BF4);
    EXPECT_EQ(command(), 0) << "the opponent changed action";
}

TEST_F(PlayAiMovement, TheSinglePushIsSkippedWithTheMeterBits) {
    set(11);
    meter_state(0, 0x04);
    ASSERT_TRUE(script_pool({}));
    step(func_80116410);
    EXPECT_EQ(pool_draws(), 0);
    EXPECT_EQ(stick_x() | stick_y(), 0);
    EXPECT_EQ(command(), 0);
}

// --- Opponent-timed reactions -------------------------------------------------------------------

TEST_F(PlayAiMovement, TheTwoTimersDifferByOneAtAFrameDifferenceOfOne) {
    skill(999);
    keep_action(83);
    opp(8);
    const struct {
        std::uint8_t start;
        std::int16_t frame;
        std::int32_t first, second;
    } cases[] = {{11, 10, 0, 1}, {10, 10, 0, 0}, {15, 10, 4, 5}, {5, 10, 0, 0}};
    for (const auto& c : cases) {
        write_u8(slot(1) + mv::press_field::strike_start, c.start);
        write_u16(slot(1) + sf::frame, static_cast<std::uint16_t>(c.frame));
        EXPECT_EQ(v0(func_80116C50), c.first) << int(c.start);
        EXPECT_EQ(v0(func_80117634), c.second) << int(c.start);
    }
    write_u8(slot(1) + mv::press_field::strike_start, 15);
    skill(0);
    EXPECT_EQ(v0(func_80116C50), 0) << "a failed chance gives 0";
    skill(999);
    keep_action(1);
    EXPECT_EQ(v0(func_80116C50), 0) << "only against action 83";
    opp(9);
    EXPECT_EQ(v0(func_80117634), 0) << "only in situations 8, 26 and 27";
    // A timer of 0 presses L on the first step of phase 1, then waits in action 116.
    set(12);
    step(func_80116B5C);
    EXPECT_EQ(step(func_80116B5C), pad::l);
    EXPECT_EQ(timer(), -1);
    action(0, 116);
    step(func_80116B5C);
    EXPECT_EQ(command(), 12);
    action(0, 1);
    step(func_80116B5C);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiMovement, TheLimbListAndTheHighPassDelay) {
    start_limb_test(20, 21, 3);
    EXPECT_EQ(phase(), 1);
    ASSERT_EQ(read_u32(mv::timed_reaction::limb_joint_count), 5u);
    const std::uint8_t expected[5] = {9, 17, 8, 15, 3};
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(read_u8(mv::timed_reaction::limb_joints + i), expected[i]) << i;
    }
    put_double(mv::timed_reaction::limb_height, 20.0);
    write_f32(slot(0) + mv::measure_field::joint5_height, 50.0f);
    for (const std::uint32_t j : expected) {
        write_f32(slot(1) + sf::joints[4 * j + 1], 100.0f);
    }
    EXPECT_EQ(step(func_80117288), 0) << "every limb passes above";
    EXPECT_EQ(timer(), 0);
    EXPECT_EQ(phase(), 1);
    write_f32(slot(1) + sf::joints[4 * 3 + 1], 60.0f);
    EXPECT_EQ(step(func_80117288), pad::r);
    EXPECT_EQ(phase(), 2);
    // A move pointer outside guest memory reads as the empty move: joint 0 three times, which
    // stands below the limit, so nothing holds the press back.
    write_u32(slot(1) + mv::press_field::current_move, 0);
    write_f32(slot(1) + sf::joints[1], 0.0f);
    set(21);
    step(func_80117288);
    EXPECT_EQ(read_u32(mv::timed_reaction::limb_joint_count), 3u);
    EXPECT_EQ(step(func_80117288), pad::r);
    // An empty list (a count of 0) holds the press back: every listed limb (none) passes.
    set(21, 1);
    write_u32(mv::timed_reaction::limb_joint_count, 0);
    put_timer(0);
    EXPECT_EQ(step(func_80117288), 0);
    EXPECT_EQ(phase(), 1);
    // A count above the list's six entries (guest data) reads the six: the limbs past them are
    // not in the list, so not every listed limb passes, though the bytes after the list name a
    // joint above the limit.
    write_f32(slot(1) + sf::joints[4 * 9 + 1], 100.0f);
    for (std::uint32_t i = 0; i < 8; ++i) {
        write_u8(mv::timed_reaction::limb_joints + i, 9);
    }
    for (const std::uint32_t count : {6u, 8u}) {
        set(21, 1);
        write_u32(mv::timed_reaction::limb_joint_count, count);
        put_timer(0);
        EXPECT_EQ(step(func_80117288), count == 6 ? 0 : pad::r) << count;
        EXPECT_EQ(phase(), count == 6 ? 1 : 2) << count;
    }
    // Situation 27 on a frame outside the pair table stays in phase 0; on a listed pair it starts.
    write_u16(mv::timed_reaction::frame_pairs + 4 * 6, 77);
    write_u16(mv::timed_reaction::frame_pairs + 4 * 6 + 2, 3);
    opp(27);
    set(21);
    keep_action(77);
    frame(1, 2);
    step(func_80117288);
    EXPECT_EQ(phase(), 0);
    EXPECT_EQ(command(), 21);
    frame(1, 3);
    step(func_80117288);
    EXPECT_EQ(phase(), 1);
    opp(9);
    step(func_80117288);
    EXPECT_EQ(command(), 0);
}

// A limb byte past the joints and their two pairs (a move in guest data) names no joint point: the
// list keeps it, and it is not there to pass, though the memory where its point would lie past the
// twenty holds one above the limit.
TEST_F(PlayAiMovement, ALimbPastTheTwentyJointsIsNotThereToPass) {
    put_double(mv::timed_reaction::limb_height, 20.0);
    write_f32(slot(0) + mv::measure_field::joint5_height, 50.0f);
    for (const std::uint32_t j : {1u, 25u}) {
        write_f32(slot(1) + sf::joints[4 * j + 1], 100.0f);
    }
    start_limb_test(25, 1, 1);
    ASSERT_EQ(read_u32(mv::timed_reaction::limb_joint_count), 3u);
    EXPECT_EQ(read_u8(mv::timed_reaction::limb_joints), 25u);
    EXPECT_EQ(step(func_80117288), pad::r);
    EXPECT_EQ(phase(), 2);
}

TEST_F(PlayAiMovement, TheHoldEndsWhenTheOpponentChangesAction) {
    own(14);
    keep_action(40);
    write_u8(slot(1) + mv::measure_field::frame_limit, 20);
    write_u16(slot(1) + sf::frame, 17);
    set(20);
    EXPECT_EQ(step(func_8011718C), pad::r);
    EXPECT_EQ(step(func_8011718C), pad::r);
    action(1, 41);
    EXPECT_EQ(step(func_8011718C), 0);
    EXPECT_EQ(command(), 0);
    set(20, 1);
    keep_action(40);
    write_u16(slot(1) + sf::frame, 18);
    EXPECT_EQ(step(func_8011718C), 0) << "past the frame count less 3";
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiMovement, TheAPressHandsOverToCommandOneAtItsPhaseOne) {
    set(19);
    step(func_80116CC4);
    put_timer(2);
    EXPECT_EQ(step(func_80116CC4), 0);
    EXPECT_EQ(step(func_80116CC4), pad::a);
    EXPECT_EQ(command(), 1);
    EXPECT_EQ(phase(), 1);
}

// --- Single-press waits --------------------------------------------------------------------------

TEST_F(PlayAiMovement, TheLongestWaitsRunOutOnTime) {
    set(29);
    step(func_801185F4);
    EXPECT_EQ(timer(), 150);
    EXPECT_EQ(steps_to_end(func_801185F4, 400), 151);
    EXPECT_EQ(timer(), -1);
    // Command 60: the stick up once, then at most 60 steps of situation 48.
    meter_state(0, 0x02);
    own(48);
    set(60);
    step(func_8011789C);
    EXPECT_EQ(stick_y(), 80);
    step(func_8011789C);
    EXPECT_EQ(stick_y(), 0) << "the push is on the first step only";
    EXPECT_EQ(steps_to_end(func_8011789C, 100), 60);
    EXPECT_EQ(timer(), 61);
    // Command 59 with the rating byte at 2 ends at once without a push or a draw.
    meter_state(0, 0);
    write_u8(ai::rating::b39, 2);
    set(59);
    ASSERT_TRUE(script_pool({}));
    step(func_8011789C);
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(stick_x() | stick_y(), 0);
    EXPECT_EQ(pool_draws(), 0);
}

TEST_F(PlayAiMovement, TheTimedPressComesOnTheStepAfterItsTimer) {
    namespace sp = tvn2::play::ai::single_press;
    meter_state(1, 0x04); // 15 +- 7
    const std::pair<std::int16_t, std::int32_t> timers[] = {{0, 8}, {13, 21}, {14, 8}};
    for (const auto& [d, t] : timers) {
        set(42);
        ASSERT_TRUE(script_pool({d}));
        step(func_8011AA28);
        EXPECT_EQ(timer(), t) << d;
    }
    for (const std::int32_t t : {0, 3}) {
        set(42, 1);
        put_timer(t);
        int n = 1;
        for (; n <= 10; ++n) {
            ASSERT_TRUE(script_pool({500}));
            step(func_8011AA28);
            if (pressed() != 0) {
                break;
            }
        }
        EXPECT_EQ(n, t + 1);
        EXPECT_EQ(pressed(), pad::a);
        EXPECT_EQ(phase(), 2);
    }
    // The tables by the rating byte; a spread of 0 or below draws as a spread of 1.
    meter_state(1, 0);
    write_u8(ai::rating::b35, 1);
    write_u16(sp::bases + 2, 20);
    for (const std::int16_t spread : {0, -4}) {
        write_u16(sp::spreads + 2, static_cast<std::uint16_t>(spread));
        for (const auto& [d, t] : {std::pair<std::int16_t, std::int32_t>{0, 19}, {1, 20}, {999, 20}}) {
            set(42);
            ASSERT_TRUE(script_pool({101, d}));
            step(func_8011AA28);
            EXPECT_EQ(timer(), t) << spread << " " << d;
        }
    }
    set(42);
    ASSERT_TRUE(script_pool({100, 9}));
    step(func_8011AA28);
    EXPECT_EQ(timer(), 19) << "the chance of 100 gives 15 +- 5";
}

TEST_F(PlayAiMovement, TheTurnedBPressesAndEndsInTheSameStepOutsideTheRun) {
    namespace sp = tvn2::play::ai::single_press;
    namespace rr = tvn2::play::slot_record120;
    write_f32(reach_table + rr::entry_at(sp::turn_entry) + rr::entry::reach, 60.0f);
    write_u16(reach_table + rr::entry_at(sp::turn_entry) + rr::entry::use_counter, 2);
    put_double(sp::counter_scale, 10.0);
    write_u32(slot(0) + sf::heading, 0);
    write_u32(slot(1) + sf::heading, 1500);
    perceived(79.0f);
    opp(1);
    set(35);
    EXPECT_EQ(step(func_80118A88), pad::b);
    EXPECT_EQ(command(), 0);
    opp(2);
    set(35);
    perceived(80.0f);
    EXPECT_EQ(step(func_80118A88), 0) << "the reach is 60 + 10 x 2";
    EXPECT_EQ(command(), 35);
    EXPECT_EQ(phase(), 0);
}

// --- Direction walks -----------------------------------------------------------------------------

TEST_F(PlayAiMovement, TheRetreatWalkHoldsForItsStartTimer) {
    put_double(mv::walk::retreat_walk_radius, 100.0);
    set(50);
    ASSERT_TRUE(script_pool({16})); // (16 & 15) + 15
    EXPECT_EQ(step(func_80116FE0), direction_button(4)) << "straight away from the opponent at the centre";
    EXPECT_EQ(timer(), 15);
    int held_steps = 0, n = 0;
    while (command() == 50 && n < 40) {
        held_steps += step(func_80116FE0) == direction_button(4) ? 1 : 0;
        ++n;
    }
    EXPECT_EQ(n, 16);
    EXPECT_EQ(held_steps, 15);
    EXPECT_EQ(held(), 0) << "the ending step holds nothing";
    // Beyond the radius, pointing outward, the retreat turns a quarter.
    points(0.0f, -200.0f, 0.0f, -100.0f);
    set(50);
    ASSERT_TRUE(script_pool({500, 0}));
    EXPECT_EQ(step(func_80116FE0), direction_button(6));
}

TEST_F(PlayAiMovement, TheRetreatRunHandsOverOnTheStepAfterItsTimer) {
    put_double(mv::walk::retreat_run_radius, 100.0);
    set(49);
    ASSERT_TRUE(script_pool({0}));
    EXPECT_EQ(step(func_80116DD0), direction_button(4) | pad::c_down);
    EXPECT_EQ(timer(), 8);
    own(2);
    for (int i = 1; i <= 8; ++i) {
        step(func_80116DD0);
        EXPECT_EQ(pressed(), 0) << i;
        EXPECT_EQ(command(), 49);
    }
    step(func_80116DD0);
    EXPECT_EQ(pressed(), pad::all_directions);
    EXPECT_EQ(command(), 132);
}

TEST_F(PlayAiMovement, TheSidewaysPassKeepsItsCommandAtExactly1821) {
    put_double(mv::walk::pass_reach, 50.0);
    perceived(100.0f);
    own(2);
    frame(0, 3);
    write_u16(slot(0) + sf::move_flags, 0x01);
    // A partner point whose heading from the self is off the opponent's (heading 0) by exactly
    // 1821 and by 1822 as the handler measures them.
    float at1821 = 0, at1822 = 0;
    for (int a = 1800; a < 1840; ++a) {
        const double rad = a * 2.0 * 3.14159265358979 / 4096.0;
        put_point((slot(2) + sf::reference_point).address(), static_cast<float>(100.0 * std::sin(rad)), 0.0f,
                  static_cast<float>(100.0 * std::cos(rad)));
        const std::int32_t h = heading_between(mv::self_point, (slot(2) + sf::reference_point).address());
        if (h == 1821 && at1821 == 0) {
            at1821 = static_cast<float>(rad);
        }
        if (h == 1822 && at1822 == 0) {
            at1822 = static_cast<float>(rad);
        }
    }
    ASSERT_NE(at1821, 0);
    ASSERT_NE(at1822, 0);
    set(58, 1);
    put_point((slot(2) + sf::reference_point).address(), 100.0f * std::sin(at1821), 0.0f, 100.0f * std::cos(at1821));
    step(func_8011A758);
    EXPECT_EQ(command(), 58);
    put_point((slot(2) + sf::reference_point).address(), 100.0f * std::sin(at1822), 0.0f, 100.0f * std::cos(at1822));
    step(func_8011A758);
    EXPECT_EQ(command(), 132);
    // Back in situation 1: a quarter turn from the opponent, 20 steps of walking.
    set(58, 1);
    own(1);
    step(func_8011A758);
    EXPECT_EQ(prepared(), direction_button(2));
    EXPECT_EQ(steps_to_end(func_8011A758, 40), 20);
}

TEST_F(PlayAiMovement, TheHomeCornerWalkHoldsOnItsEndingStep) {
    write_u16(rec() + af::self_zone, 1);
    write_u16(rec() + af::self_quarter, 1);
    set(79);
    EXPECT_EQ(step(func_8011ADCC), pad::up);
    EXPECT_EQ(command(), 79);
    write_u16(rec() + af::self_quarter, 0);
    EXPECT_EQ(step(func_8011ADCC), pad::up);
    EXPECT_EQ(command(), 0);
    // Slot 2 in zone 0 never ends; the x limit picks down or left.
    write_u16(slot(0) + sf::slot_number, 2);
    write_u16(rec() + af::self_zone, 0);
    write_u16(rec() + af::self_quarter, 2);
    put_double(mv::walk::home_x_low, 10.0);
    set(79);
    points(5.0f, 0.0f, 0.0f, 100.0f);
    EXPECT_EQ(step(func_8011ADCC), pad::down);
    points(15.0f, 0.0f, 0.0f, 100.0f);
    EXPECT_EQ(step(func_8011ADCC), pad::left);
    EXPECT_EQ(command(), 79);
}

TEST_F(PlayAiMovement, TheApproachAndTheSideWalkHoldOnTheirEndingSteps) {
    set(51);
    step(func_801176C0);
    ground(121.0f);
    EXPECT_EQ(step(func_801176C0), direction_button(0));
    EXPECT_EQ(command(), 51);
    ground(119.0f);
    EXPECT_EQ(step(func_801176C0), direction_button(0)) << "within 120.0: the end, still walking";
    EXPECT_EQ(command(), 0);
    // The side walk of zone 1 for slot 0 is down; pushed down (+0x5C bit 6) it stops at once.
    write_u16(rec() + af::self_zone, 1);
    set(55);
    ASSERT_TRUE(script_pool({17}));
    step(func_80118BC8);
    EXPECT_EQ(prepared(), pad::down);
    EXPECT_EQ(timer(), 42);
    EXPECT_EQ(step(func_80118BC8), pad::down);
    EXPECT_EQ(command(), 55);
    flags5c(0, 0x40);
    write_u16(slot(0) + sf::motion_result_high, pad::down);
    EXPECT_EQ(step(func_80118BC8), pad::down);
    EXPECT_EQ(command(), 0);
}

// --- Partner touch -------------------------------------------------------------------------------

TEST_F(PlayAiMovement, TheTouchTriesACounterOnlyNearTheOpponent) {
    put_double(mv::touch::counter_reach, 100.0);
    put_double(mv::touch::touch_reach, 30.0);
    put_double(mv::touch::side_z, 500.0);
    flags5c(2, 0x10);
    put_point((slot(2) + sf::reference_point).address(), 200.0f, 0.0f, 0.0f);
    skill(999);
    opp(8);
    perceived(100.0f);
    set(80);
    step(func_80118D60);
    EXPECT_EQ(timer(), 32);
    EXPECT_EQ(prepared(), direction_button(2));
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(step(func_80118D60), direction_button(2));
    EXPECT_EQ(pool_draws(), 0) << "no counter at the counter reach";
    EXPECT_EQ(command(), 80);
    EXPECT_EQ(timer(), 31);
    // Near: the chance of skill, then the counter pick's chance of skill + meter and the table's.
    write_u8(ai::rating::b35, 0);
    write_u16(mv::touch::counter_chances, 300);
    perceived(99.0f);
    ASSERT_TRUE(script_pool({0, 0, 301}));
    step(func_80118D60);
    EXPECT_EQ(command(), 56);
    // A failing pick leaves the walk going, timer down.
    set(80, 1);
    put_timer(10);
    skill(500);
    ASSERT_TRUE(script_pool({0, 999}));
    EXPECT_EQ(step(func_80118D60), direction_button(2));
    EXPECT_EQ(command(), 80);
    EXPECT_EQ(timer(), 9);
    // Beside a partner in action 1: C-up.
    perceived(500.0f);
    put_point((slot(2) + sf::reference_point).address(), 20.0f, 0.0f, 0.0f);
    action(2, 1);
    step(func_80118D60);
    EXPECT_EQ(pressed(), pad::c_up);
    action(2, 7);
    step(func_80118D60);
    EXPECT_EQ(command(), 0);
    // Slots with bit 1 on their side line in z are not ready.
    set(80, 1);
    flags5c(2, 0x40);
    put_point((slot(2) + sf::reference_point).address(), 20.0f, 0.0f, 600.0f);
    step(func_80118D60);
    EXPECT_EQ(command(), 0);
}

// --- Situation 25 --------------------------------------------------------------------------------

TEST_F(PlayAiMovement, TheSituation25DecisionNearAndFar) {
    put_double(mv::s25::near, 100.0);
    own(25);
    frame(0, 2);
    perceived(50.0f);
    reaction(0x0001);
    write_u32(slot(0) + sf::heading, 0);
    write_u32(rec() + af::heading, 170);
    set(81);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(step(func_8011806C), pad::r);
    EXPECT_EQ(phase(), 0);
    EXPECT_EQ(command(), 81);
    EXPECT_EQ(pool_draws(), 0);
    // Facing within 170: the chance of skill and the opponent's situation.
    write_u32(rec() + af::heading, 169);
    opp(8);
    ASSERT_TRUE(script_pool({0}));
    EXPECT_EQ(step(func_8011806C), pad::r | pad::l);
    EXPECT_EQ(phase(), 1);
    set(81);
    opp(1);
    ASSERT_TRUE(script_pool({0, 501}));
    EXPECT_EQ(step(func_8011806C), pad::r | pad::a);
    EXPECT_EQ(command(), 0);
    // The chance failing with a draw of 900 or above withdraws R.
    set(81);
    ASSERT_TRUE(script_pool({501, 900}));
    EXPECT_EQ(step(func_8011806C), 0);
    EXPECT_EQ(phase(), 1);
    // Without the reaction bits: no button, and the situation check ends outside 25.
    set(81);
    reaction(0x0002);
    own(26);
    EXPECT_EQ(step(func_8011806C), 0);
    EXPECT_EQ(command(), 0);
    // Far with no third participant rule: phase 1, never the situation check.
    set(81);
    perceived(150.0f);
    EXPECT_EQ(step(func_8011806C), 0);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(command(), 81);
    // Phase 1 back in situation 1: R against situation 8 on a passing chance.
    own(1);
    opp(8);
    ASSERT_TRUE(script_pool({0}));
    EXPECT_EQ(step(func_8011806C), pad::r);
    EXPECT_EQ(command(), 81);
}

// --- Run-in strike -------------------------------------------------------------------------------

TEST_F(PlayAiMovement, TheCarryingRunInPreparesBWithTheReachOfRecord14) {
    put_double(mv::run_in::back_away, 50.0);
    put_double(mv::run_in::margin, 10.0);
    key_move(0, false);
    write_u8(slot(0) + sf::carrying, 0x01);
    reach_record(14, 70.0f);
    perceived(60.0f);
    set(82);
    EXPECT_EQ(step(func_80117A6C), 0);
    EXPECT_EQ(phase(), 1);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(step(func_80117A6C), pad::c_down);
    EXPECT_EQ(prepared(), pad::b);
    EXPECT_EQ(read_f32(mv::run_in::reach), 70.0f);
    EXPECT_EQ(pool_draws(), 0);
    EXPECT_EQ(phase(), 2);
    own(2);
    frame(0, 3);
    ground(50.0f);
    EXPECT_EQ(step(func_80117A6C), 0) << "only on the run's frame 2";
    frame(0, 2);
    ground(79.0f);
    EXPECT_EQ(step(func_80117A6C), pad::b);
    own(4);
    step(func_80117A6C);
    EXPECT_EQ(command(), 132);
}

// --- Ring side ------------------------------------------------------------------------------------

TEST_F(PlayAiMovement, TheCornerRunTakesTheNextAndTheOppositeZonesPoints) {
    namespace rs = tvn2::play::ai::ring_side;
    // The opponent at the centre in zone 3: the candidates are points 0 and 1. Points 2 and 3 lie
    // where their rays to the ring edge would be longer.
    const float xz[4][2] = {{200.0f, 0.0f}, {0.0f, 100.0f}, {-229.0f, 0.0f}, {0.0f, -229.0f}};
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_f32(ring_point_table + 8 * k, xz[k][0]);
        write_f32(ring_point_table + 8 * k + 4, xz[k][1]);
    }
    points(0.0f, 50.0f, 0.0f, 0.0f);
    write_u16(rec() + af::opponent_zone, 3);
    write_u32(rec() + af::step2, 0);
    EXPECT_EQ(v0(func_80119480), 1);
    EXPECT_EQ(held(), (0x0010u << 0) | pad::c_down) << "point 0: 430 to the edge against 330";
    EXPECT_EQ(read_u32(rec() + af::step2), 1u);
    write_f32(ring_point_table + 8 + 4, 220.0f);
    write_u32(rec() + af::step2, 0);
    v0(func_80119480);
    EXPECT_EQ(held(), (0x0010u << 1) | pad::c_down) << "point 1: 450 against 430";
    // Through the climb handler: back in situation 1 at step 1 ends the command.
    write_u32(def(0) + rs::participant_flags, rs::climb_flag);
    flags5c(1, 0x20);
    set(126);
    write_u32(rec() + af::step2, 0);
    step(func_801190F4);
    EXPECT_EQ(read_u32(rec() + af::step2), 1u);
    step(func_801190F4);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiMovement, TheRingSideClimbPressesItsPreparedStickInSituation4) {
    flags5c(1, 0x20);
    for (const std::int32_t c : {74, 73}) {
        set(c, 2);
        step(func_801196D0);
        EXPECT_EQ(phase(), 3);
        own(2);
        step(func_801196D0);
        EXPECT_EQ(phase(), 3);
        own(4);
        step(func_801196D0);
        EXPECT_EQ(phase(), 4);
        const std::uint16_t b = step(func_801196D0);
        if (c == 74) {
            EXPECT_EQ(b, 0);
            EXPECT_EQ(stick_y(), 80);
        } else {
            EXPECT_EQ(b, pad::a);
            EXPECT_EQ(stick_y(), 0);
        }
        // In situation 2, an opponent gone from the ring side gets all four directions pressed.
        own(2);
        flags5c(1, 0);
        step(func_801196D0);
        EXPECT_EQ(pressed(), pad::all_directions);
        flags5c(1, 0x20);
        own(1);
    }
}

TEST_F(PlayAiMovement, TheWalkOutPressesCDownAndFollowsTheRun) {
    namespace rs = tvn2::play::ai::ring_side;
    put_double(rs::room_k0, 200.0);
    put_double(rs::room_limit, 50.0);
    flags5c(1, 0x20);
    write_u16(rec() + af::opponent_zone, 0);
    points(0.0f, 160.0f, 0.0f, 0.0f);
    set(126);
    EXPECT_EQ(step(func_801190F4), 0x0100) << "the zone's direction while the room is short";
    points(0.0f, 100.0f, 0.0f, 0.0f);
    EXPECT_EQ(step(func_801190F4), 0);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(step(func_801190F4), pad::c_down);
    own(2);
    EXPECT_EQ(step(func_801190F4), pad::a);
    own(4);
    step(func_801190F4);
    EXPECT_EQ(phase(), 4);
    own(2);
    EXPECT_EQ(step(func_801190F4), pad::r);
    EXPECT_EQ(pressed(), pad::r);
    own(1);
    step(func_801190F4);
    EXPECT_EQ(command(), 0);
    // In the special arena only zone 0 ends at once.
    write_u8(match_type_byte, 4);
    write_u16(rec() + af::opponent_zone, 1);
    set(126);
    step(func_801190F4);
    EXPECT_EQ(command(), 126);
    write_u16(rec() + af::opponent_zone, 0);
    set(126);
    step(func_801190F4);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiMovement, TheLineUpMovesOnWhenAcrossTheSide) {
    namespace rs = tvn2::play::ai::ring_side;
    put_double(rs::left_at, 10.0);
    put_double(rs::right_at, -10.0);
    flags5c(1, 0x20);
    write_u16(rec() + af::opponent_zone, 0);
    set(73);
    points(30.0f, 0.0f, 0.0f, 100.0f);
    EXPECT_EQ(step(func_801196D0), pad::left);
    EXPECT_EQ(phase(), 0);
    points(9.0f, 0.0f, 0.0f, 100.0f);
    EXPECT_EQ(step(func_801196D0), 0);
    EXPECT_EQ(phase(), 1);
    opp(53);
    step(func_801196D0);
    EXPECT_EQ(command(), 0);
}

} // namespace
