// The computer opponents' strike, press-and-follow and hand-over commands: the range strike's
// situations, early strike, variants and draw; the prepared moves and the direction function;
// the edge walk's measure, sideways walk, level walk and facing check; the presses held for
// their frames and their follow-ups by chance; the hand-overs that keep the running command and
// the resumes that set it again; the edge hand-over and its follow-up pick. Each case scripts
// the random pool and checks the pad, the command and the draws.
#include "support/play_ai_command_fixture.h"

#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace tvn2;
using namespace tvn2::play;
namespace af = tvn2::play::ai::field;
namespace sf = tvn2::play::slot_field;
namespace sd = tvn2::play::ai::strike_data;
namespace pd = tvn2::play::ai::press_data;
namespace ed = tvn2::play::ai::edge_data;

constexpr std::uint16_t A = 0x8000, B = 0x4000, L = 0x0020, R = 0x0010, c_down = 0x0004, c_left = 0x0002;

class PlayAiStrikes : public tvn2_testing::AiCommandTest {
protected:
    // The strike phase of func_8010E4F0 (variant 1) in reach on the self's action frame 2.
    void strike_ready() {
        put_double(sd::first_close, 50.0);
        put_double(sd::first_reach, 100.0);
        perceived(200.0f);
        ground(80.0f);
        own(2);
        frame(0, 2);
        skill(500);
        set(7, 1);
    }
};

TEST_F(PlayAiStrikes, TheStrikeDrawGivesRLOrTheHandOver) {
    strike_ready();
    flags5c(1, 0x01); // a guarding opponent leads to the draw
    const struct {
        std::int16_t chance, draw;
        std::uint16_t held;
        std::int32_t command;
        int draws;
    } cases[] = {
        {500, 199, R, 7, 2}, {500, 200, L, 7, 2}, {500, 599, L, 7, 2}, {500, 600, 0, 132, 2}, {501, 0, 0, 132, 1}};
    for (const auto& c : cases) {
        set(7, 1);
        ASSERT_TRUE(script_pool({c.chance, c.draw}));
        EXPECT_EQ(step(func_8010E4F0), c.held) << c.draw;
        EXPECT_EQ(command(), c.command) << c.draw;
        EXPECT_EQ(pool_draws(), c.draws) << c.draw;
    }
}

TEST_F(PlayAiStrikes, VariantOnePressesAOnlyWhenTheOpponentIsOpenAndOutOfFifteen) {
    strike_ready();
    const struct {
        std::uint16_t guard;
        std::int32_t situation;
        bool a;
    } cases[] = {{0x00, 1, true}, {0x04, 8, true}, {0x01, 1, false}, {0x02, 1, false}, {0x00, 15, false}};
    for (const auto& c : cases) {
        set(7, 1);
        flags5c(1, c.guard);
        opp(c.situation);
        ASSERT_TRUE(script_pool({999, 999}));
        const std::uint16_t b = step(func_8010E4F0);
        EXPECT_EQ(b == A, c.a) << c.guard << " " << c.situation;
        EXPECT_EQ(pool_draws(), c.a ? 0 : 1) << "a failed chance of skill hands over";
    }
    // Out of reach nothing; off frame 2 nothing; the situations that wait, end or hand over.
    flags5c(1, 0);
    opp(1);
    set(7, 1);
    ground(100.0f);
    EXPECT_EQ(step(func_8010E4F0), 0);
    ground(80.0f);
    frame(0, 3);
    EXPECT_EQ(step(func_8010E4F0), 0);
    EXPECT_EQ(command(), 7);
    for (const std::int32_t s : {5, 11}) {
        own(s);
        step(func_8010E4F0);
        EXPECT_EQ(command(), 7) << s;
        EXPECT_EQ(phase(), 1) << s;
    }
    own(4);
    step(func_8010E4F0);
    EXPECT_EQ(command(), 132);
    set(7, 1);
    own(8);
    step(func_8010E4F0);
    EXPECT_EQ(command(), 0) << "variant 1 does not wait in 8";
}

TEST_F(PlayAiStrikes, TheEarlyStrikeAndThePreparedMoveOfVariantsTwoAndThree) {
    put_double(sd::prepared_close, 50.0);
    put_double(sd::prepared_reach, 20.0);
    write_f32(sd::reach_prepared, 100.0f);
    write_u16(rec() + af::prepared_buttons, B);
    own(2);
    frame(0, 2);
    skill(500);
    perceived(10.0f);
    ground(110.0f);
    // Close, skilled, against situation 8: L, the command stays.
    set(9, 1);
    opp(8);
    ASSERT_TRUE(script_pool({500}));
    EXPECT_EQ(step(func_8010FBF8), L);
    EXPECT_EQ(command(), 9);
    // Carrying, it presses the four directions instead.
    write_u8(slot(0) + sf::carrying, 1);
    ASSERT_TRUE(script_pool({500}));
    EXPECT_EQ(step(func_8010FBF8), 0);
    EXPECT_EQ(pressed(), 0x0F00);
    write_u8(slot(0) + sf::carrying, 0);
    // Against situation 1 the prepared move in reach (100 + 20 > 110), or the draw when guarded.
    opp(1);
    ASSERT_TRUE(script_pool({500}));
    EXPECT_EQ(step(func_8010FBF8), B);
    EXPECT_EQ(pool_draws(), 1);
    flags5c(1, 0x04);
    ASSERT_TRUE(script_pool({999, 999}));
    step(func_8010FBF8);
    EXPECT_EQ(command(), 132);
    ground(120.0f);
    set(9, 1);
    ASSERT_TRUE(script_pool({999}));
    EXPECT_EQ(step(func_8010FBF8), 0) << "out of reach";
    // Variant 3 presses the prepared move whatever the guard; it waits in 8 and 11.
    put_double(sd::listed_close, 0.0);
    put_double(sd::listed_reach, 20.0);
    write_f32(sd::reach_listed, 100.0f);
    ground(110.0f);
    set(118, 3);
    EXPECT_EQ(step(func_8011EBA4), B);
    for (const std::int32_t s : {5, 8, 11}) {
        own(s);
        step(func_8011EBA4);
        EXPECT_EQ(command(), 118) << s;
    }
}

TEST_F(PlayAiStrikes, ThePreparedMoveByPostureListAndDirection) {
    // Posture 0x0200: B with reach 175.0, no list pick and no draw.
    reaction(0x0200);
    set(9);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(step(func_8010FBF8), c_down);
    EXPECT_EQ(prepared(), B);
    EXPECT_EQ(read_f32(sd::reach_prepared), 175.0f);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(pool_draws(), 0);
    // The key move of list 3 with reach key 5 adds the direction the heading points to (side 1).
    reaction(0x0001);
    key_move(33);
    write_u32(ai::move_button_lists + 0x48, 33);
    write_u16(ai::move_button_lists + 0x4C, A);
    write_u8(ai::move_button_lists + 0x4E, 5);
    reach_record(5, 42.0f);
    write_u32(rec() + af::heading, 1024);
    write_u16(ai::direction_buttons + 2 * 2, 0x0100);
    set(9);
    EXPECT_EQ(step(func_8010FBF8), c_down | 0x0100);
    EXPECT_EQ(prepared(), A);
    EXPECT_EQ(read_f32(sd::reach_prepared), 42.0f);
    // Carrying without the key-move flag: B with the reach of record 14.
    key_move(0, false);
    write_u8(slot(0) + sf::carrying, 1);
    reach_record(14, 77.0f);
    set(9);
    step(func_8010FBF8);
    EXPECT_EQ(prepared(), B);
    EXPECT_EQ(read_f32(sd::reach_prepared), 77.0f);
}

TEST_F(PlayAiStrikes, TheDirectionFunctionNamesASideOrARingPoint) {
    const float corners[4][2] = {{100, 100}, {100, -100}, {-100, -100}, {-100, 100}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_f32(ring_point_table + 8 * i, corners[i][0]);
        write_f32(ring_point_table + 8 * i + 4, corners[i][1]);
    }
    points(0.0f, 0.0f, 0.0f, 50.0f);
    const struct {
        std::int32_t heading, direction;
    } cases[] = {{0, 0},   {169, 0},        {170, -1},  {1024 + 100, 2}, {-1024, 6},
                 {512, 1}, {1536 + 160, 3}, {-1536, 5}, {-512, 7},       {256, -1}};
    for (const auto& c : cases) {
        write_u32(rec() + af::heading, u(c.heading));
        EXPECT_EQ(v0(func_8010FFE0), c.direction) << c.heading;
    }
}

TEST_F(PlayAiStrikes, TheListedStrikeStepsByCommand) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t e = sd::listed_moves + 6 * i;
        write_u16(e, static_cast<std::uint16_t>(117 + i));
        write_u16(e + 2, static_cast<std::uint16_t>(i + 1));
        write_u16(e + 4, static_cast<std::uint16_t>(0x1000 >> i));
        reach_record(static_cast<std::int32_t>(i + 1), 10.0f * static_cast<float>(i + 1));
    }
    // A command outside 118-122 only prepares, every step.
    set(117);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(step(func_8011EBA4), 0);
        EXPECT_EQ(phase(), 0);
    }
    EXPECT_EQ(prepared(), 0x1000);
    EXPECT_EQ(read_f32(sd::reach_listed), 10.0f);
    set(119);
    EXPECT_EQ(step(func_8011EBA4), c_down);
    EXPECT_EQ(phase(), 3);
    EXPECT_EQ(prepared(), 0x400);
    EXPECT_EQ(read_f32(sd::reach_listed), 30.0f);
    set(122);
    action(0, 3);
    step(func_8011EBA4);
    EXPECT_EQ(prepared(), A);
    EXPECT_EQ(read_f32(sd::reach_listed), 160.0f);
    EXPECT_EQ(phase(), 3) << "already in action 3";
    // Otherwise toward the opponent (direction 2, main direction 1) and through 2, then 4.
    action(0, 1);
    points(0.0f, 0.0f, 50.0f, 0.0f);
    write_u16(ai::main_buttons + 2, 0x0100);
    set(120);
    EXPECT_EQ(step(func_8011EBA4), 0x0100 | c_down);
    EXPECT_EQ(phase(), 1);
    own(2);
    step(func_8011EBA4);
    EXPECT_EQ(phase(), 1);
    own(4);
    step(func_8011EBA4);
    EXPECT_EQ(phase(), 2);
    step(func_8011EBA4);
    EXPECT_EQ(phase(), 2);
    own(2);
    step(func_8011EBA4);
    EXPECT_EQ(phase(), 3);
    set(120, 1);
    own(9);
    step(func_8011EBA4);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiStrikes, BackingAwayTurnsOffTheLineFarOutThenStrikes) {
    put_double(sd::backing_out, 100.0);
    put_double(sd::backing_room, 60.0);
    for (std::uint32_t d = 0; d < 8; ++d) {
        write_u16(ai::direction_buttons + 2 * d, static_cast<std::uint16_t>(1u << d));
        write_u32(ai::direction_angles + 4 * d, u(static_cast<std::int32_t>(512 * d) - (d >= 4 ? 4096 : 0)));
    }
    // Near the centre: straight away from the opponent (direction 4, -z).
    points(0.0f, 0.0f, 0.0f, 50.0f);
    set(14);
    ASSERT_TRUE(script_pool({}));
    step(func_801100D8);
    EXPECT_EQ(prepared(), 1u << 4);
    EXPECT_EQ(pool_draws(), 0);
    // Far out on that side the way away points out of the ring: two steps round on a chance.
    points(0.0f, -150.0f, 0.0f, -100.0f);
    for (const auto& [draw, d] : {std::pair<std::int16_t, int>{500, 6}, {501, 2}}) {
        set(14);
        ASSERT_TRUE(script_pool({draw}));
        step(func_801100D8);
        EXPECT_EQ(prepared(), 1u << d) << draw;
    }
    // Backs away while close, then C-down with B (command 14) and the reach of record 3.
    reach_record(3, 33.0f);
    ground(40.0f);
    EXPECT_EQ(step(func_801100D8), 1u << 2);
    ground(60.0f);
    EXPECT_EQ(step(func_801100D8), c_down);
    EXPECT_EQ(prepared(), B);
    EXPECT_EQ(read_f32(sd::reach_backing), 33.0f);
    EXPECT_EQ(phase(), 2);
    set(15, 1);
    reach_record(4, 44.0f);
    step(func_801100D8);
    EXPECT_EQ(prepared(), 0xC000);
    EXPECT_EQ(read_f32(sd::reach_backing), 44.0f);
}

class PlayAiEdgeWalk : public PlayAiStrikes {
protected:
    void SetUp() override {
        PlayAiStrikes::SetUp();
        for (const ai::EdgeWalkData* w : {&ai::edge_walk_facing, &ai::edge_walk_prepared}) {
            put_double(w->k0, 10.0);
            put_double(w->k1, 10.0);
            put_double(w->room_limit, 50.0);
            put_double(w->cross_k0, 100.0);
            put_double(w->cross_k1, 100.0);
            put_double(w->cross_limit, 50.0);
            put_double(w->level_limit, 5.0);
            for (std::uint32_t s = 0; s < 4; ++s) {
                write_u32(w->cross_table + 4 * s, (s + 1) & 3);
                write_u16(w->side_first + 2 * s, static_cast<std::uint16_t>(0x0100 << s));
                write_u16(w->side_second + 2 * s, static_cast<std::uint16_t>(0x1000 << s));
            }
        }
        for (std::uint32_t s = 0; s < 4; ++s) {
            write_u16(tvn2::play::zone_buttons + 2 * s, static_cast<std::uint16_t>(0x0800 >> s));
        }
        // The self stands on the -z side of the opponent at the origin: side 2.
        points(0.0f, -50.0f, 0.0f, 0.0f);
        put_reference_point(0, 0.0f, -50.0f);
        put_reference_point(1, 0.0f, 0.0f);
        write_u32(def() + tvn2::play::profile_field::move_flags, 0x800000); // the partner special of func_8010E7A8
    }
    // Steps of phase 1 with the prepared buttons held before it measures again.
    int walking_steps(NativeFunction fn) {
        int n = 0;
        while (phase() == 1 && n < 100) {
            n += step(fn) == prepared() ? 1 : 0;
        }
        return n;
    }
};

TEST_F(PlayAiEdgeWalk, SideTimersOfFifteenAndFortyFiveGiveFourteenAndFortyFourSteps) {
    set(16);
    step(func_801104E4);
    EXPECT_EQ(read_u32(ai::edge_walk_prepared.selector), 2u);
    EXPECT_EQ(timer(), 15);
    EXPECT_EQ(prepared(), 0x0400) << "the cross room of side 3 suffices: the first table";
    EXPECT_EQ(walking_steps(func_801104E4), 14);
    EXPECT_EQ(phase(), 0);
    // A blocked side: the first table's entry of the opposite side and 45.
    write_u32(slot(0) + sf::motion_result, 0x0400);
    step(func_801104E4);
    EXPECT_EQ(prepared(), 0x0100);
    EXPECT_EQ(timer(), 45);
    EXPECT_EQ(walking_steps(func_801104E4), 44);
    // Short cross room: the second table.
    write_u32(slot(0) + sf::motion_result, 0);
    put_double(ai::edge_walk_prepared.cross_limit, 150.0);
    step(func_801104E4);
    EXPECT_EQ(prepared(), 0x4000);
    // Any situation but 1 in phases 1 to 3 ends.
    for (const std::int32_t ph : {1, 2, 3}) {
        set(16, ph);
        own(2);
        step(func_801104E4);
        EXPECT_EQ(command(), 0) << ph;
    }
}

TEST_F(PlayAiEdgeWalk, WithRoomItWalksLevelDashesAndPreparesItsMove) {
    put_double(ai::edge_walk_prepared.k1, 100.0);
    set(16);
    step(func_801104E4);
    EXPECT_EQ(phase(), 2);
    EXPECT_EQ(timer(), 0);
    points(30.0f, -50.0f, 0.0f, 0.0f);
    step(func_801104E4);
    EXPECT_EQ(prepared(), 0x0200) << "side 2 walks along x, left while right of the opponent";
    EXPECT_EQ(step(func_801104E4), 0x0200);
    EXPECT_EQ(phase(), 3);
    points(4.0f, -50.0f, 0.0f, 0.0f);
    reach_record(5, 55.0f);
    EXPECT_EQ(step(func_801104E4), 0x0200 | c_down) << "the dash of side 2";
    EXPECT_EQ(prepared(), B);
    EXPECT_EQ(read_f32(sd::reach_axis), 55.0f);
    EXPECT_EQ(phase(), 4);
    // Through situation 2, then 4, to the strike (variant 2).
    own(2);
    step(func_801104E4);
    own(4);
    step(func_801104E4);
    EXPECT_EQ(phase(), 5);
    own(2);
    step(func_801104E4);
    EXPECT_EQ(phase(), 6);
}

TEST_F(PlayAiEdgeWalk, TheFacingCheckHandsCommandFourOverToOneHundredEleven) {
    put_double(ai::edge_walk_facing.k1, 100.0);
    // Without the partner's specials, or against situation 15, the command ends at once.
    write_u32(def() + tvn2::play::profile_field::move_flags, 0);
    set(4);
    step(func_8010E7A8);
    EXPECT_EQ(command(), 0);
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x1000000);
    opp(15);
    set(4);
    step(func_8010E7A8);
    EXPECT_EQ(command(), 0);
    opp(1);
    set(4);
    step(func_8010E7A8);
    EXPECT_EQ(phase(), 2);
    // The opponent faces away (f = 0, at most 1023): command 4 becomes 111 keeping 4.
    put_heading(1, 0);
    write_u16(rec() + af::command_argument, 9);
    set(4, 4);
    step(func_8010E7A8);
    EXPECT_EQ(command(), 111);
    EXPECT_EQ(argument(), 4);
    // Facing the self (f = 2048) command 4 fits: the dash.
    put_heading(1, 2048);
    set(4, 4);
    EXPECT_EQ(step(func_8010E7A8), 0x0200 | c_down);
    EXPECT_EQ(phase(), 5);
    EXPECT_EQ(argument(), 0);
    set(5, 4);
    step(func_8010E7A8);
    EXPECT_EQ(command(), 111);
    EXPECT_EQ(argument(), 5);
}

// --- Press-and-follow ---------------------------------------------------------------------------

using PlayAiPresses = tvn2_testing::AiCommandTest;

TEST_F(PlayAiPresses, RIsHeldForTwoSixTenOrFourteenSteps) {
    const struct {
        std::int16_t draw;
        int steps;
    } cases[] = {{0, 2}, {4, 6}, {8, 10}, {12, 14}, {3, 2}, {999, 6}};
    for (const auto& c : cases) {
        set(6);
        ASSERT_TRUE(script_pool({c.draw}));
        int n = 0;
        for (int k = 0; k < 40 && command() == 6; ++k) {
            n += step(func_8010F68C) == R ? 1 : 0;
        }
        EXPECT_EQ(n, c.steps) << c.draw;
        EXPECT_EQ(command(), 0);
    }
}

TEST_F(PlayAiPresses, TheLHandlerSetsTwentyFourWithoutAReactingPosture) {
    put_double(pd::low_reach, 50.0);
    perceived(10.0f);
    skill(500);
    opp(11);
    set(3);
    EXPECT_EQ(step(func_801119A4), L);
    own(14);
    step(func_801119A4);
    EXPECT_EQ(phase(), 1);
    own(1);
    ASSERT_TRUE(script_pool({500}));
    step(func_801119A4);
    EXPECT_EQ(command(), 24);
    EXPECT_EQ(pool_draws(), 1);
    // A reacting posture: 24 on a chance of 500, else 52.
    reaction(0x0400);
    for (const auto& [draw, c] : {std::pair<std::int16_t, int>{500, 24}, {501, 52}}) {
        set(3, 1);
        ASSERT_TRUE(script_pool({0, draw}));
        step(func_801119A4);
        EXPECT_EQ(command(), c) << draw;
    }
    set(3, 1);
    opp(8);
    ASSERT_TRUE(script_pool({0}));
    step(func_801119A4);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiPresses, TheAHandlerFollowsUpByTheOpponentsSituation) {
    put_double(pd::first_reach, 50.0);
    perceived(10.0f);
    skill(500);
    const struct {
        std::int32_t situation;
        std::int16_t second;
        std::int32_t command;
    } cases[] = {{11, 750, 24}, {11, 751, 53}, {8, 0, 56}, {3, 0, 0}};
    for (const auto& c : cases) {
        set(2);
        EXPECT_EQ(step(func_8010DF54), A);
        own(11);
        step(func_8010DF54);
        EXPECT_EQ(command(), 2);
        own(1);
        opp(c.situation);
        ASSERT_TRUE(script_pool({0, c.second}));
        step(func_8010DF54);
        EXPECT_EQ(command(), c.command) << c.situation << " " << c.second;
    }
}

TEST_F(PlayAiPresses, TheListHandlerEndsInPhaseOneAndStillRunsItsFollowUp) {
    put_double(pd::listed_far, 100.0);
    put_double(pd::listed_near, 50.0);
    perceived(10.0f);
    skill(500);
    write_u32(ai::move_button_lists, 30);
    write_u16(ai::move_button_lists + 4, 0x0008);
    // Phase 0 in posture 0x0002: B.
    reaction(0x0002);
    set(12);
    EXPECT_EQ(step(func_8010F0A8), B);
    // Phase 1 in situation 1 ends, and the follow-up sets command 1 against situation 14.
    reaction(0x0001);
    opp(14);
    ASSERT_TRUE(script_pool({501, 0}));
    step(func_8010F0A8);
    EXPECT_EQ(command(), 1);
    EXPECT_EQ(pool_draws(), 2);
    // On the double chance it starts again with a move of list 0.
    set(12, 2);
    ASSERT_TRUE(script_pool({0, 250}));
    step(func_8010F0A8);
    EXPECT_EQ(command(), 12);
    EXPECT_EQ(phase(), 0);
    ASSERT_TRUE(script_pool({999, 0}));
    EXPECT_EQ(step(func_8010F0A8), 0x0008);
    // Against a rising opponent far off: the reaction test only (outside the reacting pairs it
    // sets 13 at once).
    set(12, 2);
    opp(17);
    reaction(0x0002);
    perceived(150.0f);
    ASSERT_TRUE(script_pool({0}));
    step(func_8010F0A8);
    EXPECT_EQ(command(), 13);
    // Situation 8 waits in phase 2.
    set(12, 2);
    own(8);
    step(func_8010F0A8);
    EXPECT_EQ(command(), 12);
}

TEST_F(PlayAiPresses, TheSecondMoveHandlerKeepsItsCommandAgainstARisingOpponent) {
    put_double(pd::second_far, 100.0);
    set(10);
    EXPECT_EQ(step(func_8010F9D8), B);
    own(8);
    reaction(0x0200);
    EXPECT_EQ(step(func_8010F9D8), B);
    EXPECT_EQ(phase(), 2);
    action(0, 34);
    EXPECT_EQ(step(func_8010F9D8), B);
    action(0, 35);
    EXPECT_EQ(step(func_8010F9D8), 0);
    own(1);
    opp(18);
    perceived(10.0f);
    for (int n = 0; n < 5; ++n) {
        step(func_8010F9D8);
    }
    EXPECT_EQ(command(), 10);
    EXPECT_EQ(phase(), 2);
    opp(1);
    step(func_8010F9D8);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiPresses, TheFifteenHandlerWalksInPressesRAndHoldsItIntoActionFiftyNine) {
    opp(15);
    ground(100.0f);
    write_f32(rec() + af::edge_distance, 50.0f);
    points(0.0f, 0.0f, 0.0f, 50.0f);
    write_u16(ai::direction_buttons, 0x0800);
    set(20);
    EXPECT_EQ(step(func_80111794), 0x0800);
    ground(50.0f);
    step(func_80111794);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(step(func_80111794), R);
    action(0, 59);
    frame(0, 3);
    EXPECT_EQ(step(func_80111794), R);
    frame(0, 4);
    EXPECT_EQ(step(func_80111794), 0);
    action(0, 1);
    step(func_80111794);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiPresses, TheFacingTestPicksItsMoveByGuardAndAngle) {
    for (std::uint32_t i = 0; i < 8; ++i) {
        write_u16(pd::facing_moves + 2 * i, static_cast<std::uint16_t>(100 + i));
    }
    EXPECT_EQ(v0(func_80111E88), 0) << "without the guard bit 0x200";
    const struct {
        std::uint16_t guard, body;
        std::int32_t heading;
        std::int32_t move;
    } cases[] = {{0x200, 0, 0, 100},    {0x200, 0, 1024, 102}, {0x200, 1, 1023, 103},
                 {0x200, 1, 2048, 101}, {0x600, 0, 0, 104},    {0x600, 1, 0, 107}};
    for (const auto& c : cases) {
        flags5c(1, c.guard);
        write_u16(slot(1) + sf::body_flags, c.body);
        write_u32(rec() + af::heading, u(c.heading));
        for (std::int32_t m = 100; m < 108; ++m) {
            mark(m, m == c.move ? 0x200 : 0);
        }
        EXPECT_EQ(v0(func_80111E88), 1) << c.move;
        mark(c.move, 0);
        EXPECT_EQ(v0(func_80111E88), 0) << c.move;
        // The special side value also answers 1.
        write_u16(move_animation_index_table + 2 * u(c.move), 40);
        write_u16(move_animation_base_table + 80, static_cast<std::uint16_t>(ai::special_value));
        EXPECT_EQ(v0(func_80111E88), 1) << c.move;
        write_u16(move_animation_base_table + 80, 0);
    }
    // Command 26 hands over to 22 on the test; otherwise A, or A+B when charged against a low meter.
    set(26);
    flags5c(1, 0x200);
    write_u16(slot(1) + sf::body_flags, 0);
    write_u32(rec() + af::heading, 0);
    mark(100, 0x200);
    step(func_80111C80);
    EXPECT_EQ(command(), 22);
    mark(100, 0);
    set(26);
    step(func_80111C80);
    EXPECT_EQ(phase(), 1);
    write_u8(slot(0) + sf::meter_state, 0x04);
    EXPECT_EQ(step(func_80111C80), 0xC000);
    write_u16(rec() + af::perceived_opponent_meter, 10);
    EXPECT_EQ(step(func_80111C80), A);
    // In situation 62: R when the mode allows it.
    own(62);
    step(func_80111C80);
    EXPECT_EQ(phase(), 2);
    flags5c(0, 0x20);
    write_u8(option_bytes, 1);
    write_u32(match::countdown_value, 2);
    step(func_80111C80);
    EXPECT_EQ(pressed(), R);
    write_u32(match::countdown_value, 3);
    step(func_80111C80);
    EXPECT_EQ(pressed(), 0);
    own(1);
    step(func_80111C80);
    EXPECT_EQ(command(), 0);
}

// --- Hand-over and resume -------------------------------------------------------------------------

class PlayAiResume : public tvn2_testing::AiCommandTest {
protected:
    // The corner condition the drag asks of the kept commands 8 and the listed ones: the match type,
    // the opponent (slot 1) in ring quarter 2 and both partners with +0x5C bit 4.
    void corner(bool holds) {
        write_u32(match_rule_word, holds ? 0x200 : 0);
        write_u32(ai::opponent_partner, slot(3).address());
        write_u16(rec() + af::opponent_quarter, 2);
        write_u16(slot(2) + sf::state_flags, 0x10);
        write_u16(slot(3) + sf::state_flags, 0x10);
    }
};

TEST_F(PlayAiResume, TheRHandlerResumesAfterFiftyNineAndEndsWithoutIt) {
    put_argument(44);
    set(30);
    EXPECT_EQ(step(func_801118C4), R);
    own(1);
    step(func_801118C4);
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(argument(), 0);
    put_argument(44);
    set(30, 1);
    own(59);
    step(func_801118C4);
    step(func_801118C4);
    EXPECT_EQ(phase(), 2);
    own(1);
    step(func_801118C4);
    EXPECT_EQ(command(), 44);
    EXPECT_EQ(argument(), 44) << "the resume keeps the argument";
    // The B handler likewise through situation 9, only against situation 15.
    set(31);
    step(func_80111B74);
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(argument(), 0);
    put_argument(45);
    opp(15);
    set(31);
    EXPECT_EQ(step(func_80111B74), B);
    own(9);
    step(func_80111B74);
    step(func_80111B74);
    own(1);
    step(func_80111B74);
    EXPECT_EQ(command(), 45);
}

TEST_F(PlayAiResume, TheAHandlerHandsOverAndStandingSetsCommandOneAtPhaseOne) {
    // Against situation 21, uncharged: 105 on a chance of 150, keeping the command.
    opp(21);
    set(40);
    ASSERT_TRUE(script_pool({150}));
    step(func_8010E108);
    EXPECT_EQ(command(), 105);
    EXPECT_EQ(argument(), 40);
    set(40);
    ASSERT_TRUE(script_pool({151}));
    step(func_8010E108);
    EXPECT_EQ(phase(), 1);
    // Charged: by the partner's specials and the opponent's +0x60 bit 0.
    write_u8(slot(0) + sf::meter_state, 0x04);
    write_u32(def() + tvn2::play::profile_field::special_word, 0x1000000);
    set(40);
    ASSERT_TRUE(script_pool({}));
    step(func_8010E108);
    EXPECT_EQ(command(), 105);
    EXPECT_EQ(pool_draws(), 0);
    write_u16(slot(1) + sf::body_flags, 1);
    set(40);
    step(func_8010E108);
    EXPECT_EQ(phase(), 1);
    // Against 16 in a reacting posture with a below 1024: 111 when the halfword +0x38 & 3 is 1.
    opp(16);
    reaction(0x0001);
    put_reference_point(0, 0.0f, -50.0f);
    put_reference_point(1, 0.0f, 0.0f);
    put_heading(1, 0); // a = 0: its back to the self
    write_u32(def() + tvn2::play::profile_field::special_word, 0x00010000);
    set(40);
    step(func_8010E108);
    EXPECT_EQ(command(), 111);
    put_heading(1, 2048);
    set(40);
    step(func_8010E108);
    EXPECT_EQ(phase(), 1) << "a = 2048";
    // Posture 0x10 with a below 1024, without the hand-over, ends.
    write_u8(slot(0) + sf::meter_state, 0);
    reaction(0x0010);
    put_heading(1, 0);
    set(40);
    step(func_8010E108);
    EXPECT_EQ(command(), 0);
    // Phases 1 and 2: A, held in action 83; standing gives command 1 at phase 1.
    put_argument(7);
    set(40, 1);
    EXPECT_EQ(step(func_8010E108), A);
    EXPECT_EQ(argument(), 0);
    action(0, 83);
    EXPECT_EQ(step(func_8010E108), A);
    action(0, 1);
    step(func_8010E108);
    EXPECT_EQ(command(), 1);
    EXPECT_EQ(phase(), 1);
    set(40, 2);
    action(0, 5);
    step(func_8010E108);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiResume, TheDragResumesAtOnceOutOfPostureOneAndDragsWhenWorthIt) {
    put_double(pd::drag_far, 1000.0);
    put_double(pd::drag_near, 30.0);
    put_double(pd::drag_close, 10.0);
    put_argument(8);
    set(50);
    reaction(0x0002);
    corner(true); // kept 8 would drag if the corner condition were asked
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(step(func_8011EEE4), 0);
    EXPECT_EQ(command(), 8);
    EXPECT_EQ(pool_draws(), 0);
    // Kept 8 with the corner condition holding: the drag.
    reaction(0x0001);
    points(0.0f, 0.0f, 0.0f, 100.0f);
    write_f32(pd::centre_x, 5.0f);
    set(50);
    step(func_8011EEE4);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(read_f32(pd::centre_x), 0.0f);
    write_u16(ai::direction_buttons + 2 * 4, 0x0400);
    EXPECT_EQ(step(func_8011EEE4), c_left | 0x0400);
    EXPECT_EQ(phase(), 2);
    own(62);
    EXPECT_EQ(step(func_8011EEE4), c_left | 0x0400);
    points(0.0f, 0.0f, 0.0f, 5.0f);
    step(func_8011EEE4);
    EXPECT_EQ(phase(), 3);
    own(52);
    step(func_8011EEE4);
    EXPECT_EQ(phase(), 3);
    own(1);
    step(func_8011EEE4);
    EXPECT_EQ(command(), 8);
    // An argument outside the table, not 8 or 92: the chance is 0 and it resumes.
    corner(false);
    points(0.0f, 0.0f, 0.0f, 100.0f);
    write_u32(match_mode_word, 0x2);
    write_u32(rec() + af::level, 3);
    write_u16(rec() + af::opponent_state_value, 40);
    put_argument(77);
    set(50);
    ASSERT_TRUE(script_pool({}));
    step(func_8011EEE4);
    EXPECT_EQ(command(), 77);
    EXPECT_EQ(pool_draws(), 0);
    // A listed move with bits 0x1E00 and the key move: certain.
    write_u16(pd::drag_moves, 60);
    write_u16(pd::drag_moves + 2, 77);
    mark(60, 0x0400);
    key_move(60);
    set(50);
    ASSERT_TRUE(script_pool({999}));
    step(func_8011EEE4);
    EXPECT_EQ(phase(), 1);
    // The opponent nearer the centre than the self: resume.
    points(0.0f, 200.0f, 0.0f, 100.0f);
    set(50);
    step(func_8011EEE4);
    EXPECT_EQ(command(), 77);
    // Kept 92 with the special side value of move 236: the drag, no draw.
    points(0.0f, 0.0f, 0.0f, 100.0f);
    write_u16(move_animation_index_table + 2 * 236, 3);
    write_u16(move_animation_base_table + 6, static_cast<std::uint16_t>(ai::special_value));
    put_argument(92);
    set(50);
    ASSERT_TRUE(script_pool({}));
    step(func_8011EEE4);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(pool_draws(), 0);
    // Kept 8 against an opponent state below 31: a chance of 0, so the resume, with no draw.
    put_argument(8);
    write_u16(rec() + af::opponent_state_value, 30);
    set(50);
    step(func_8011EEE4);
    EXPECT_EQ(command(), 8);
    EXPECT_EQ(pool_draws(), 0);
}

TEST_F(PlayAiResume, TheFollowUpPickGivesTwentyOneBeforeAnyDraw) {
    write_u8(slot(0) + sf::meter_state, 0x04);
    write_u16(def() + tvn2::play::profile_field::special_flags, 0x0010); // the halfword +0x38: the word's upper half
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_8011113C, {0}), 21);
    EXPECT_EQ(pool_draws(), 0);
    key_move(101);
    EXPECT_EQ(v0(func_8011113C, {0}), 0) << "with the flag only key move 102 gives 21";
    key_move(102);
    EXPECT_EQ(v0(func_8011113C, {0}), 21);
}

TEST_F(PlayAiResume, TheFollowUpPickCountsEntriesByTheRoomBehind) {
    put_double(ed::pick_ka, 100.0);
    put_double(ed::pick_kb, 100.0);
    put_double(ed::pick_near, 50.0);
    put_double(ed::pick_room, 50.0);
    put_double(ed::pick_depth, 0.0);
    for (std::uint32_t l = 0; l < 2; ++l) {
        for (std::uint32_t i = 0; i < 8; ++i) {
            write_u16(ed::pick_lists[l] + 4 * i, static_cast<std::uint16_t>(200 + i));
            write_u16(ed::pick_lists[l] + 4 * i + 2, static_cast<std::uint16_t>(60 + 10 * l + i));
        }
    }
    // Posture 0x0001, the opponent toward +z: the side behind is 2 (room 100 + z of the self).
    reaction(0x0001);
    points(0.0f, -80.0f, 0.0f, 0.0f); // room 20: near
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x800000);
    ASSERT_TRUE(script_pool({401, 7}));
    EXPECT_EQ(v0(func_8011113C, {1}), 77) << "n = 8";
    // Near and flagged: 118 or 119 on a chance of 850.
    write_u8(rec() + af::command_flags, 0x40);
    ASSERT_TRUE(script_pool({850, 501}));
    EXPECT_EQ(v0(func_8011113C, {0}), 119);
    write_u8(rec() + af::command_flags, 0);
    // Without the capability bits n = 7 when short of room; a marked move on the 400 chance.
    write_u32(def() + tvn2::play::profile_field::move_flags, 0);
    mark(203);
    mark(205);
    ASSERT_TRUE(script_pool({400, 1}));
    EXPECT_EQ(v0(func_8011113C, {0}), 65);
    points(0.0f, 0.0f, 0.0f, 50.0f); // room 100: n = 3
    ASSERT_TRUE(script_pool({400, 5}));
    EXPECT_EQ(v0(func_8011113C, {0}), 62) << "entry 5 is past n, so draw 5 mod 3";
    // The key move among the first n.
    key_move(201);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_8011113C, {0}), 61);
}

TEST_F(PlayAiResume, TheEdgeHandlerWaitsAndHandsOver) {
    put_double(ed::hand_ka, 100.0);
    put_double(ed::hand_kb, 100.0);
    put_double(ed::hand_limit, 50.0);
    set(60);
    own(29);
    step(func_80110CF4);
    EXPECT_EQ(command(), 60);
    own(1);
    opp(30);
    step(func_80110CF4);
    EXPECT_EQ(phase(), 0);
    opp(3);
    step(func_80110CF4);
    EXPECT_EQ(phase(), 1);
    // The self's +0x5C bit 0x20 holds it in phase 1, pressing nothing.
    flags5c(0, 0x20);
    reaction(0x0001);
    ASSERT_TRUE(script_pool({}));
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(step(func_80110CF4), 0);
    }
    EXPECT_EQ(command(), 60);
    EXPECT_EQ(pool_draws(), 0);
    flags5c(0, 0);
    // Command 127: the mode bit, the partner's style, not among the last five commands, room
    // behind the opponent's side, level 2 and a chance of 150.
    write_u32(match_rule_word, 0x100);
    write_u32(def() + tvn2::play::profile_field::style_flags, 0x100000);
    write_u32(rec() + af::level, 2);
    write_u16(ai::command_history, 0xFFFF);
    points(0.0f, 0.0f, 0.0f, 50.0f); // side 0: room 100 - 0
    for (const auto& [draw, c] : {std::pair<std::int16_t, int>{151, 60}, {150, 127}}) {
        set(60, 1);
        ASSERT_TRUE(script_pool({draw}));
        step(func_80110CF4);
        EXPECT_EQ(command(), c) << draw;
    }
    write_u32(match_rule_word, 0);
    // Command 101 is certain with the key move 278.
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x80000);
    put_double(ai::ring_edge::facing_base, -1.0e9);
    put_double(ai::ring_edge::facing_limit, 1.0e9);
    ASSERT_EQ(v0(func_80107498, {0}), 1) << "the run room fits";
    key_move(278);
    write_u16(slot(1) + sf::move_flags, 0);
    set(60, 1);
    ASSERT_TRUE(script_pool({999}));
    step(func_80110CF4);
    EXPECT_EQ(command(), 101);
    // The opponent's move bit 0x20 in posture 0x0001: the follow-up pick of list 1 (bit 0x40).
    write_u32(def() + tvn2::play::profile_field::move_flags, 0);
    key_move(0, false);
    write_u16(ed::pick_lists[1] + 2, 88);
    write_u16(ed::pick_lists[1] + 6, 88);
    write_u16(ed::pick_lists[1] + 10, 88);
    write_u16(slot(1) + sf::move_flags, 0x60);
    set(60, 1);
    ASSERT_TRUE(script_pool({999, 0}));
    step(func_80110CF4);
    EXPECT_EQ(command(), 88);
    // Posture 0x8000 against an opponent not turned away: the end.
    reaction(0x8000);
    put_heading(1, 0);
    set(60, 1);
    step(func_80110CF4);
    EXPECT_EQ(command(), 0);
}

} // namespace
