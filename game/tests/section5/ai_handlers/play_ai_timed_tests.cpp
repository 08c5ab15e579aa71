// The computer opponents' frame-timed responses and the press cycle of situation 13: the
// hold-count and stick chances, the answers on the self's frame 2 and the opponent's frame 4,
// the cycle's wait, single decision, hold and L wait, the pickers with their scan for third
// participants, the follow-up tests and the shared score. Each case scripts the random pool and
// checks the pad, the command and the draws.
#include "support/play_ai_command_fixture.h"

#include "tvn2/play/handlers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
namespace af = tvn2::play::ai::field;
namespace sf = tvn2::play::slot_field;
namespace td = tvn2::play::ai::timed_data;
namespace s13 = tvn2::play::ai::s13;

constexpr std::uint16_t A = 0x8000, B = 0x4000, L = 0x0020, c_down = 0x0004;

using PlayAiTimed = tvn2_testing::AiCommandTest;

TEST_F(PlayAiTimed, TheHoldCountChanceAndTheStickChance) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_u16(td::press_chances + 2 * i, static_cast<std::uint16_t>(100 * (i + 1)));
    }
    action(1, 91);
    const struct {
        std::int16_t count;
        std::int32_t chance;
    } counts[] = {{7, 400}, {3, 400}, {1, 200}, {0, 100}};
    for (const auto& c : counts) {
        write_u16(slot(1) + sf::turn_frames, static_cast<std::uint16_t>(c.count));
        EXPECT_EQ(v0(func_8011E6DC), c.chance) << c.count;
    }
    action(1, 1);
    EXPECT_EQ(v0(func_8011E6DC), 100) << "no hold count outside actions 91 and 97";
    mark(252);
    EXPECT_EQ(v0(func_8011E6DC), 150);
    write_u16(slot(1) + sf::body_flags, 1); // the answer move is 254 now
    EXPECT_EQ(v0(func_8011E6DC), 100);
    key_move(254, false);
    EXPECT_EQ(v0(func_8011E6DC), 150) << "the key move counts whatever its flag";

    write_u8(ai::rating::b39, 1);
    write_f32(td::stick_factors + 4, 0.5f);
    const struct {
        std::int16_t value;
        std::int32_t chance;
    } values[] = {{250, 0}, {400, 0}, {0, 50}, {30, 40}, {249, 0}, {-50, 60}};
    for (const auto& c : values) {
        write_u16(rec() + af::perceived_opponent_value26, static_cast<std::uint16_t>(c.value));
        EXPECT_EQ(v0(func_8011E7E4), c.chance) << c.value;
    }
}

TEST_F(PlayAiTimed, TheSituationFortyAnswerComesOnFrameTwoAfterItsDelay) {
    write_u16(td::press_chances, 300);
    write_u16(rec() + af::perceived_opponent_value26, 0);
    write_u8(ai::rating::b39, 0);
    write_f32(td::stick_factors, 10.0f); // stick chance 1000
    write_u32(ai::button_table, 500);
    write_u16(ai::button_table + 4, 0x0010);
    write_u32(ai::button_table + 8, 0xFFFFFFFFu);
    set(70);
    ASSERT_TRUE(script_pool({6}));
    step(func_8011E540);
    EXPECT_EQ(timer(), 5);
    own(39);
    step(func_8011E540);
    EXPECT_EQ(timer(), 5) << "39 waits";
    own(40);
    frame(0, 2);
    put_timer(0);
    ASSERT_TRUE(script_pool({300}));
    step(func_8011E540);
    EXPECT_EQ(pressed(), A);
    ASSERT_TRUE(script_pool({301, 999, 0}));
    step(func_8011E540);
    EXPECT_EQ(pressed(), 0);
    EXPECT_NE(stick_y() | static_cast<std::int8_t>(read_u8(rec() + af::stick_x)), 0) << "the stick pick";
    write_f32(td::stick_factors, 0.0f);
    ASSERT_TRUE(script_pool({301, 500}));
    EXPECT_EQ(step(func_8011E540), 0x0010);
    EXPECT_EQ(pressed(), B);
    EXPECT_EQ(pool_draws(), 2) << "a stick chance of 0 draws nothing";
    frame(0, 3);
    ASSERT_TRUE(script_pool({}));
    step(func_8011E540);
    EXPECT_EQ(pressed(), 0);
    EXPECT_EQ(pool_draws(), 0);
    own(1);
    step(func_8011E540);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiTimed, TheSituationFortyTwoAnswerPushesTheStickFromTheThirdFrame) {
    skill(500);
    write_u32(ai::button_table, 999);
    write_u16(ai::button_table + 4, 0x0001);
    set(71);
    own(41);
    step(func_8011E9A8);
    EXPECT_EQ(command(), 71);
    own(42);
    frame(1, 3);
    EXPECT_EQ(step(func_8011E9A8), 0);
    frame(1, 4);
    EXPECT_EQ(step(func_8011E9A8), 0x0001) << "without the pair bit: a weighted button";
    write_u16(slot(1) + sf::action_work, 0x200);
    ASSERT_TRUE(script_pool({500}));
    step(func_8011E9A8);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(timer(), 2);
    std::int8_t sticks[4];
    for (std::int8_t& s : sticks) {
        step(func_8011E9A8);
        s = stick_y();
    }
    EXPECT_EQ(sticks[0], 0);
    EXPECT_EQ(sticks[1], 0);
    EXPECT_EQ(sticks[2], 80);
    EXPECT_EQ(sticks[3], 80);
    frame(1, 5);
    step(func_8011E9A8);
    EXPECT_EQ(phase(), 0);
    // A failed chance waits in phase 2 until frame 4 or the bit ends.
    frame(1, 4);
    ASSERT_TRUE(script_pool({501}));
    step(func_8011E9A8);
    EXPECT_EQ(phase(), 2);
    step(func_8011E9A8);
    EXPECT_EQ(phase(), 2);
    write_u16(slot(1) + sf::action_work, 0);
    step(func_8011E9A8);
    EXPECT_EQ(phase(), 0);
    set(71, 1);
    own(1);
    step(func_8011E9A8);
    EXPECT_EQ(command(), 0);
}

// --- Situation 13 -----------------------------------------------------------------------------------

class PlayAiSituation13 : public tvn2_testing::AiCommandTest {
protected:
    void SetUp() override {
        AiCommandTest::SetUp();
        own(13);
    }
    void flags(std::uint32_t f) { write_u32(slot(0) + sf::flag_word, f); }
    void behaviour(std::uint16_t bf) { write_u16(rec() + af::behaviour_flags, bf); }
    // Phase 1 with the wait run out: the next step decides.
    void deciding() {
        set(80, 1);
        put_timer(0);
    }
};

TEST_F(PlayAiSituation13, TheWaitIsDrawnFromTheTimingPair) {
    // Against an opponent with meter-state bit 2 the pair is (15, 7) and no override is drawn, as
    // in the single-press wait: the only draw is the wait's.
    write_u8(slot(1) + sf::meter_state, 0x04);
    for (const auto& [draw, t] :
         {std::pair<std::int16_t, int>{0, 8}, {13, 21}, {14, 8}, {98, 8}}) { // 98 would pass the override
        set(80);
        ASSERT_TRUE(script_pool({draw}));
        step(func_80111FE0);
        EXPECT_EQ(timer(), t) << draw;
        EXPECT_EQ(pool_draws(), 1) << draw;
        EXPECT_EQ(phase(), 1);
    }
    // The table pair by the weight's third; a spread of 0 counts as 1.
    write_u8(slot(1) + sf::meter_state, 0);
    write_u8(def() + tvn2::play::profile_field::weight, 7);
    write_u16(s13::bases + 4, 30);
    write_u16(s13::spreads + 4, 0);
    write_u16(rec() + af::prepared_buttons, 0x1234);
    for (const auto& [draw, t] : {std::pair<std::int16_t, int>{4, 29}, {5, 30}}) {
        set(80);
        ASSERT_TRUE(script_pool({101, draw}));
        step(func_80111FE0);
        EXPECT_EQ(timer(), t) << draw;
    }
    EXPECT_EQ(prepared(), 0);
    // The override of the table pair: (15, 5) on a passing chance of 100.
    for (const auto& [draw, t] : {std::pair<std::int16_t, int>{0, 10}, {9, 19}, {10, 10}}) {
        set(80);
        ASSERT_TRUE(script_pool({100, draw}));
        step(func_80111FE0);
        EXPECT_EQ(timer(), t) << draw;
    }
}

TEST_F(PlayAiSituation13, ItDecidesOnlyOnTheStepTheTimerFirstGoesNegative) {
    flags(0x180); // bits 8 and 7: command 29, no draw
    set(80, 1);
    put_timer(2);
    ASSERT_TRUE(script_pool({101}));
    step(func_80111FE0);
    step(func_80111FE0);
    EXPECT_EQ(command(), 80);
    EXPECT_EQ(pool_draws(), 0);
    step(func_80111FE0);
    EXPECT_EQ(command(), 29);
    EXPECT_EQ(pool_draws(), 1);
    // Out of situation 13 phase 1 ends.
    set(80, 1);
    own(14);
    step(func_80111FE0);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiSituation13, LIsPressedAndTheCommandEndsOnTheSameStep) {
    flags(0x100);
    deciding();
    ASSERT_TRUE(script_pool({101, 100}));
    step(func_80111FE0);
    EXPECT_EQ(held(), L);
    EXPECT_EQ(pressed(), L);
    EXPECT_EQ(command(), 0);
    // The chance of 300 with a marked move 179; its failure leads to the C-down chance of 50.
    mark(179);
    write_u8(rec() + af::command_flags, 0x10);
    deciding();
    ASSERT_TRUE(script_pool({101, 301, 50}));
    step(func_80111FE0);
    EXPECT_EQ(phase(), 2);
    EXPECT_EQ(prepared(), c_down);
}

TEST_F(PlayAiSituation13, TheDecisionIsHeldAndLWaitsOnTheFrameCounter) {
    // The chance of 100 with F & 0x780 clear: L now, then phases 3 and 4 on the counter.
    flags(0);
    deciding();
    ASSERT_TRUE(script_pool({100}));
    EXPECT_EQ(step(func_80111FE0), L);
    EXPECT_EQ(phase(), 3);
    frame(0, 9);
    step(func_80111FE0);
    EXPECT_EQ(phase(), 3);
    frame(0, 10);
    step(func_80111FE0);
    EXPECT_EQ(phase(), 4);
    step(func_80111FE0);
    EXPECT_EQ(phase(), 4) << "still at 10";
    frame(0, 2);
    step(func_80111FE0);
    EXPECT_EQ(phase(), 0);
    // Phase 2 presses the prepared buttons and stick while 13 lasts, waits in 33, hands over in 37.
    write_u16(rec() + af::prepared_buttons, 0xC000);
    write_u8(rec() + af::prepared_stick_y, 80);
    set(80, 2);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(step(func_80111FE0), 0xC000);
        EXPECT_EQ(pressed(), 0xC000);
        EXPECT_EQ(stick_y(), 80);
    }
    own(33);
    EXPECT_EQ(step(func_80111FE0), 0);
    EXPECT_EQ(command(), 80);
    own(37);
    step(func_80111FE0);
    EXPECT_EQ(command(), 30);
    set(80, 2);
    own(1);
    step(func_80111FE0);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiSituation13, TheFlaggedDecisionsBySpecialsAndPosture) {
    const struct {
        std::uint32_t f, w;
        std::initializer_list<std::int16_t> pool;
        std::int32_t phase, command;
        std::uint16_t prepared;
        std::int8_t stick;
    } cases[] = {
        {0x7, 0x80000, {}, 3, 80, 0, 0},                   // bit 1, W 19 alone: L now
        {0x7, 0x0, {}, 2, 80, 0, 80},                      // bit 1: the stick
        {0x5, 0x20000, {501}, 3, 80, 0, 0},                // W 17 alone: L unless A+B
        {0x5, 0x30000, {200}, 3, 80, 0, 0},                // both: L on the chance of 200
        {0x205, 0x10000, {}, 2, 80, A, 0},                 // F bit 9, W 25 clear: A
        {0x405, 0x4010000, {}, 2, 80, 0, 80},              // F bit 10, W 26: the stick
        {0x5, 0x10000, {999, 999}, 2, 80, 0, 80},          // the stick test on W 16
        {0x105, 0x10000, {999}, 0, 29, 0, 0},              // F bit 8: W 23 clear, command 29
        {0x185, 0x1000000 | 0x10000, {999}, 2, 80, 0, 80}, // F bits 8 and 7: W 24
    };
    for (const auto& c : cases) {
        flags(c.f);
        write_u32(def() + tvn2::play::profile_field::special_word, c.w);
        write_u16(rec() + af::prepared_buttons, 0);
        write_u8(rec() + af::prepared_stick_y, 0);
        deciding();
        ASSERT_TRUE(script_pool(c.pool));
        step(func_80111FE0);
        EXPECT_EQ(phase(), c.phase) << std::hex << c.f << " " << c.w;
        EXPECT_EQ(command(), c.command) << std::hex << c.f << " " << c.w;
        EXPECT_EQ(prepared(), c.prepared) << std::hex << c.f << " " << c.w;
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(rec() + af::prepared_stick_y)), c.stick) << std::hex << c.f;
    }
}

TEST_F(PlayAiSituation13, TheScoreTruncatesEveryDivisionTowardZero) {
    const struct {
        std::uint32_t kind;
        std::int16_t self_meter, value, meter;
        std::int32_t score;
    } cases[] = {{1, 41, 30, 21, 92}, {1, -3, 1, 0, 99}, {1, 0, 0, -5, 100}, {2, 0, 0, 0, 150}, {1, -1000, 1, 0, -150}};
    for (const auto& c : cases) {
        write_u16(rec() + af::perceived_self_meter, static_cast<std::uint16_t>(c.self_meter));
        write_u16(rec() + af::perceived_opponent_value26, static_cast<std::uint16_t>(c.value));
        write_u16(rec() + af::perceived_opponent_meter, static_cast<std::uint16_t>(c.meter));
        EXPECT_EQ(v0(func_80113EE8, {c.kind}), c.score) << c.self_meter << " " << c.meter;
    }
    // The chance: only above 80, with neither actor charged.
    write_u16(rec() + af::perceived_self_meter, 0);
    write_u16(rec() + af::perceived_opponent_value26, 40);
    write_u16(rec() + af::perceived_opponent_meter, 0);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_80113E78, {1}), 0) << "score 80";
    EXPECT_EQ(pool_draws(), 0);
    write_u16(rec() + af::perceived_opponent_value26, 38);
    ASSERT_TRUE(script_pool({150, 151}));
    EXPECT_EQ(v0(func_80113E78, {1}), 1);
    EXPECT_EQ(v0(func_80113E78, {1}), 0);
    write_u8(slot(1) + sf::meter_state, 0x04);
    EXPECT_EQ(v0(func_80113E78, {1}), 0);
}

TEST_F(PlayAiSituation13, WithoutAThirdParticipantTheScanIsEmptyAndTheTestsDrawNothing) {
    empty_slot(3);
    flags5c(0, 0x08);
    flags5c(2, 0x10); // slot 2 shares no posture row
    const std::uint32_t out = 0x80410000u;
    run(func_80113A58, {out});
    EXPECT_EQ(read_u32(out), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(out + 4), 0xFFFFFFFFu);
    write_u32(match_rule_word, 0x400);
    write_u16(rec() + af::perceived_opponent_value26, -500);
    write_u32(def(2) + tvn2::play::profile_field::move_flags, 0x500000);
    action(2, 1);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_80113B5C), 0);
    EXPECT_EQ(v0(func_80113CA0), 0);
    EXPECT_EQ(pool_draws(), 0);
    // Slot 2 standing in row 0x08 is eligible for both.
    flags5c(2, 0x08);
    ASSERT_TRUE(script_pool({0, 0}));
    EXPECT_EQ(v0(func_80113B5C), 1);
    EXPECT_EQ(v0(func_80113CA0), 1);
    // The scan: slot 2 straight ahead along +x is direction 2.
    points(0.0f, 0.0f, 0.0f, 50.0f);
    put_reference_point(2, 100.0f, 0.0f);
    run(func_80113A58, {out});
    EXPECT_EQ(read_u32(out), 2u);
    EXPECT_EQ(read_u32(out + 4), 0xFFFFFFFFu);
}

TEST_F(PlayAiSituation13, TheDirectionAndSidePicksAvoidBlockedDirections) {
    put_heading(0, 0); // heading direction 0
    const std::int8_t directions[3] = {-1, 2, 3};
    for (std::uint32_t k = 0; k < 3; ++k) {
        write_u8(s13::direction_candidates + k, static_cast<std::uint8_t>(directions[k]));
    }
    points(0.0f, 0.0f, 0.0f, 50.0f);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_801139AC), 2) << "no third participant: the first candidate not -1";
    EXPECT_EQ(pool_draws(), 0);
    empty_slot(3);
    flags5c(0, 0x08);
    flags5c(2, 0x08);
    put_reference_point(2, 100.0f, 0.0f); // blocks direction 2
    EXPECT_EQ(v0(func_801139AC), 3);
    write_u8(s13::direction_candidates + 2, 2);
    ASSERT_TRUE(script_pool({7}));
    EXPECT_EQ(v0(func_801139AC), 6) << "every candidate blocked: twice the draw mod 4";

    // Sides: l = 1, m = 0, no third; room(1) = 100 - x, room(0) = 50 - z.
    put_double(s13::first_near, 100.0);
    put_double(s13::second_near, 50.0);
    write_u8(s13::side_candidates, 1);
    write_u8(s13::side_candidates + 1, 0);
    write_u8(s13::side_candidates + 2, 0xFF);
    EXPECT_EQ(v0(func_80113764), 0) << "side 1 is direction 2, which slot 2 blocks";
    put_reference_point(2, -100.0f, 0.0f); // now direction 6: nothing blocked
    EXPECT_EQ(v0(func_80113764), 1);
    points(150.0f, 60.0f, 0.0f, 0.0f); // both rooms below the threshold 0.0
    ASSERT_TRUE(script_pool({6}));
    EXPECT_EQ(v0(func_80113764), 2) << "no third candidate: the draw mod 4";
    write_u8(s13::side_candidates + 2, 3);
    EXPECT_EQ(v0(func_80113764), 3);
}

TEST_F(PlayAiSituation13, TheRingPointPickStopsAtTheFirstFacedPointInTheWindow) {
    reaction(0x0001);
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x1000000);
    write_u16(s13::point_side, 12);
    write_u16(move_animation_base_table + 24, static_cast<std::uint16_t>(s13::point_value));
    put_double(s13::point_low, 10.0);
    put_double(s13::point_high, 100.0);
    for (std::uint32_t o = 0; o < 4; ++o) {
        write_u32(side_heading_table_c + 4 * o, 0);
        write_f32(rec() + af::point_distances + 4 * o, 50.0f);
    }
    put_heading(0, 169);
    write_f32(rec() + af::point_distances, 100.0f); // point 0 at the window's edge
    EXPECT_EQ(v0(func_8011361C), 1);
    put_heading(0, 170);
    EXPECT_EQ(v0(func_8011361C), -1);
    put_heading(0, 0);
    write_u16(move_animation_base_table + 24, 0);
    EXPECT_EQ(v0(func_8011361C), -1);
}

TEST_F(PlayAiSituation13, TheCommandOneThirteenAndOneFourteenTests) {
    put_double(s13::near_z, 0.0);
    put_double(s13::near_z_second, 0.0);
    reaction(0x0001);
    points(0.0f, -10.0f, 0.0f, 0.0f);
    ASSERT_TRUE(script_pool({999}));
    EXPECT_EQ(v0(func_80113380), 1) << "neither actor active: chance 1000";
    EXPECT_EQ(command(), 113);
    points(0.0f, 10.0f, 0.0f, 0.0f);
    EXPECT_EQ(v0(func_80113380), 0) << "z above the constant";
    // Posture 0x0400 with an active actor: 114 with the key-move flag, whatever the draw.
    points(0.0f, -10.0f, 0.0f, 0.0f);
    reaction(0x0400);
    write_u8(slot(1) + sf::control, 0x08);
    write_u8(ai::rating::b38, 0);
    write_u16(s13::chances_114, 0);
    set(80);
    EXPECT_EQ(v0(func_80113380), 0);
    key_move(5);
    EXPECT_EQ(v0(func_80113380), 1);
    EXPECT_EQ(command(), 114);
    write_u32(slot(0) + sf::flag_word, 0x80);
    EXPECT_EQ(v0(func_80113380), 0) << "F & 0x780";
}

TEST_F(PlayAiSituation13, TheKeyMoveStepActsOnlyOnItsListedMoves) {
    reaction(0x0001);
    write_u8(slot(0) + sf::meter_state, 0x04);
    behaviour(0x0008 | 0x0010); // bit 3 with bit 4
    flags(0x85);
    set(80, 1);
    key_move(99);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_80112AD8), 0);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(pool_draws(), 0);
    key_move(83);
    EXPECT_EQ(v0(func_80112AD8), 1);
    EXPECT_EQ(prepared(), 0xC000);
    EXPECT_EQ(phase(), 2);
    flags(0x05);
    set(80, 1);
    EXPECT_EQ(v0(func_80112AD8), 1) << "without F bit 7: L now";
    EXPECT_EQ(held(), L);
    EXPECT_EQ(phase(), 3);
    // Bit 12 with bit 3: the side pick's direction with C-down.
    behaviour(0x1008);
    write_u8(rec() + af::command_flags, 0x10);
    flags(0x0);
    write_u8(s13::side_candidates, 2);
    write_u8(s13::side_candidates + 1, 2);
    write_u16(tvn2::play::zone_buttons + 4, 0x0400);
    put_double(s13::first_far, 100.0);
    put_double(s13::second_far, 100.0);
    set(80, 1);
    EXPECT_EQ(v0(func_80112AD8), 1);
    EXPECT_EQ(prepared(), 0x0400 | c_down);
    // Through the handler: the key-move step decides first.
    key_move(83);
    behaviour(0x0018);
    flags(0x85);
    deciding();
    ASSERT_TRUE(script_pool({}));
    step(func_80111FE0);
    EXPECT_EQ(prepared(), 0xC000);
    EXPECT_EQ(pool_draws(), 0);
}

} // namespace
