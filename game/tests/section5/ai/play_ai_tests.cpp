// The computer opponents' record and slot step: command setters, getters and weighted picks,
// perception and situation codes, set-up with move lists and key move, the slot step's
// reactions, counters, watchdog and dispatch, the reaction test, and the handlers and picks
// that press the virtual pad. Command handlers are found through a command table written per
// test, whose ids lead to recording fakes.
#include "tvn2/frontend_save.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/fake_routines.h"
#include "tvn2_testing/play_fixture.h"

#include "guestos/guest_memory.h"
#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::FakeRoutines;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;

constexpr std::uint32_t lists = 0x80400000u; // synthetic pick lists
constexpr std::uint32_t other_handler = 0x81E00000u, idle_handler = 0x81E00010u, last_handler = 0x81E00020u;

class PlayAi : public tvn2_testing::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // FakeRoutines::instance() is one object shared by the tests, so it is reset before a test
        // installs its routines and again in TearDown, and no recorded call carries over.
        routines().reset();
        routines().install<other_handler>();
        routines().install<idle_handler>();
        routines().install<last_handler>();
        // The loop must come before the two writes after it: it puts other_handler in every row,
        // then row 0 and row 135, the last one, get handlers of their own. A call to other_handler
        // thus means a row from 1 to 134.
        for (std::int32_t c = 0; c < ai::command_count; ++c) {
            write_u32(ai::command_table + 4u * static_cast<std::uint32_t>(c), other_handler);
        }
        write_u32(ai::command_table, idle_handler);
        write_u32(ai::command_table + 4u * 135, last_handler);
        write_u8(slot(0) + sf::control, 0x04);
        aim(0);
    }
    void TearDown() override {
        routines().reset();
        PlayFixture::TearDown();
    }
    static FakeRoutines& routines() { return FakeRoutines::instance(); }
    static constexpr std::uint32_t rec(std::uint32_t k = 0) { return ai::record(k); }

    // Points the AI globals at slot k against slot k ^ 1, as the slot step does.
    void aim(std::uint32_t k) {
        // k ^ 1 pairs the slots 0 with 1 and 2 with 3. The three globals are set together because
        // routines that are called directly, without the slot step, take their actor, record and
        // opponent from them.
        write_u32(ai::self_actor, slot(k).address());
        write_u32(ai::current_record, rec(k));
        write_u32(ai::opponent_actor, slot(k ^ 1u).address());
    }
    std::int32_t command(std::uint32_t k = 0) const {
        return static_cast<std::int32_t>(read_u32(rec(k) + af::command));
    }
    std::int32_t phase(std::uint32_t k = 0) const { return static_cast<std::int32_t>(read_u32(rec(k) + af::phase)); }
    std::uint8_t flags(std::uint32_t k = 0) const { return read_u8(rec(k) + af::command_flags); }
    // Writes the two fields straight into slot 0's record and goes round the game's setters. The
    // flag byte, step2 and the noted opponent action keep their values, so a test can see which of
    // them a setter touches.
    void set(std::int32_t c, std::int32_t ph = 0) {
        write_u32(rec() + af::command, static_cast<std::uint32_t>(c));
        write_u32(rec() + af::phase, static_cast<std::uint32_t>(ph));
    }
    // guestos takes 64-bit guest addresses, in which a 32-bit address from 0x80000000 up is
    // sign-extended, so the address is widened before the double is stored.
    void put_double(std::uint32_t at, double v) { guestos::store_f64(rdram, guestos::sign_extend_addr(at), v); }
    // The fake handlers do nothing unless a test gives them a body. What command() and phase()
    // read after step() is therefore the decision of the step itself and not of a handler.
    void step(std::uint32_t k = 0) { run(func_800FC1D4, {k}); }
    // A command list {threshold, command, -, flags}.
    struct Entry {
        // The threshold is signed because -1 marks the end entry, which takes every draw that no
        // earlier entry took.
        std::int16_t threshold, command;
        std::uint8_t flag;
    };
    // Lays entries out at a stride of 6 bytes: threshold at +0, command at +2, flags at +5. Byte
    // +4 is left as it was.
    void put_list(std::uint32_t at, std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) {
            write_u16(at, static_cast<std::uint16_t>(e.threshold));
            write_u16(at + 2, static_cast<std::uint16_t>(e.command));
            write_u8(at + 5, e.flag);
            at += 6;
        }
    }
    // Sets bit 0x8000 in the word at +0x1C of a 32-byte move descriptor. The arithmetic is
    // unsigned and wraps, so move -1 lands 32 bytes before slot k's table, in the last descriptor
    // of the slot before it. One test relies on this.
    void mark(std::uint32_t k, std::int32_t move) {
        write_u32(slot_move_table + ai::move_table_size * k + 32u * static_cast<std::uint32_t>(move) + 0x1C, 0x8000);
    }
};

// --- Setters and getters ---------------------------------------------------------------------------

TEST_F(PlayAi, TheChangeSetterLeavesARunningCommandWhileThePlainSetterRestartsIt) {
    // The values put in here are ones that a restart would replace: step2 becomes 0, the noted
    // opponent action becomes 44, and the flags go from 0xF2 to 0xF1. With command 5 already
    // running, the change setter must leave them all alone.
    write_u16(slot(1) + sf::action, 44);
    set(5, 7);
    write_u32(rec() + af::step2, 9);
    write_u16(rec() + af::opponent_action_at_command, 3);
    write_u8(rec() + af::command_flags, 0xF2);
    run(func_8010D460, {5});
    EXPECT_EQ(phase(), 7);
    EXPECT_EQ(read_u32(rec() + af::step2), 9u);
    EXPECT_EQ(read_u16(rec() + af::opponent_action_at_command), 3);
    EXPECT_EQ(flags(), 0xF2);
    run(func_8010D374, {5});
    EXPECT_EQ(phase(), 0);
    EXPECT_EQ(read_u32(rec() + af::step2), 0u);
    EXPECT_EQ(read_u16(rec() + af::opponent_action_at_command), 44);
    EXPECT_EQ(flags(), 0xF1);
    // A different command does get through the change setter, so what stops it above is the equal
    // command number and not the running phase.
    run(func_8010D460, {6});
    EXPECT_EQ(command(), 6);

    // These setters differ in the value they leave in flag bits 0-1, here 2 and then 1. The upper
    // bits, 0xF0, stay as they were.
    run(func_8010D3BC, {13});
    EXPECT_EQ(flags(), 0xF2);
    run(func_8010D404, {14});
    EXPECT_EQ(flags(), 0xF1);
    // Bit 0 of update_flags asks for another pass of the step in the same frame. The step clears
    // it before it runs the handler, and the last test in this file sets it again from inside a
    // handler.
    EXPECT_EQ(read_u16(slot(0) + sf::update_flags) & 1, 1);
    // The argument setter clears bits 0-1 only.
    write_u8(rec() + af::command_flags, 0xFF);
    run(func_8010D67C, {123, 8});
    EXPECT_EQ(command(), 123);
    EXPECT_EQ(flags(), 0xFC);
    EXPECT_EQ(read_u16(rec() + af::command_argument), 8);
}

// The first getter gives the glide counter in action 90 and -1 in action 91. The second gives the
// signed turn frames in actions 91 and 97, where 0xFFFE reads as -2, and 0 in action 90. The two
// "no answer" values differ, so a caller can't treat them alike.
TEST_F(PlayAi, TheGettersAnswerOnlyInTheirActions) {
    write_u16(slot(2) + sf::glide_counter, 7);
    write_u16(slot(2) + sf::turn_frames, 0xFFFE);
    write_u16(slot(2) + sf::action, 91);
    EXPECT_EQ(v0(func_8010CF88, {2}), -1);
    EXPECT_EQ(v0(func_8010CFD0, {2}), -2);
    write_u16(slot(2) + sf::action, 90);
    EXPECT_EQ(v0(func_8010CF88, {2}), 7);
    EXPECT_EQ(v0(func_8010CFD0, {2}), 0);
    write_u16(slot(2) + sf::action, 97);
    EXPECT_EQ(v0(func_8010CFD0, {2}), -2);
}

// --- Weighted picks ---------------------------------------------------------------------------------

TEST_F(PlayAi, APickTakesTheFirstThresholdAtLeastTheDraw) {
    // The list is scanned in order and a threshold equal to the draw still matches: draw 300 gives
    // 21, 301 falls through to 22, and 701 falls through to the end entry's 23.
    put_list(lists, {{300, 21, 0x01}, {700, 22, 0x06}, {-1, 23, 0x00}});
    const struct {
        std::int16_t draw;
        std::int32_t command;
        std::uint8_t flags;
    } cases[] = {{0, 21, 0x81}, {300, 21, 0x81}, {301, 22, 0x86}, {700, 22, 0x86}, {701, 23, 0x80}, {999, 23, 0x80}};
    for (const auto& c : cases) {
        // Each case starts from the same state, since the one before has changed it. Bits 0-1 of
        // the flags are cleared and the entry's flags are then ORed in, bit 2 included: 0x83 with
        // 0x06 gives 0x86, and with 0x00 gives 0x80. Command 9 in phase 5 makes the reset to phase
        // 0 visible.
        write_u8(rec() + af::command_flags, 0x83);
        set(9, 5);
        ASSERT_TRUE(script_pool({c.draw}));
        run(func_8010D4B8, {lists});
        EXPECT_EQ(command(), c.command) << c.draw;
        EXPECT_EQ(flags(), c.flags) << c.draw;
        EXPECT_EQ(phase(), 0);
        EXPECT_EQ(pool_draws(), 1);
    }
    // A list that begins with its end entry gives that entry.
    put_list(lists + 0x100, {{-1, 40, 0x02}});
    ASSERT_TRUE(script_pool({0}));
    run(func_8010D4B8, {lists + 0x100});
    EXPECT_EQ(command(), 40);
    EXPECT_EQ(flags() & 3, 2);
}

TEST_F(PlayAi, TheIdlePickDrawsNothingWhileACommandRuns) {
    // A list with nothing but its end entry gives command 40 for any draw, so the second half
    // needs no scripted value and checks just that one draw was made.
    put_list(lists, {{-1, 40, 0x01}});
    set(9, 5);
    // pool_draws() counts from the last script_pool() call. Arming an empty script here makes the
    // 0 below mean that the pick returned before it touched the pool.
    ASSERT_TRUE(script_pool({}));
    run(func_8010D590, {lists});
    EXPECT_EQ(command(), 9);
    EXPECT_EQ(phase(), 5);
    EXPECT_EQ(pool_draws(), 0);
    set(0);
    run(func_8010D590, {lists});
    EXPECT_EQ(command(), 40);
    EXPECT_EQ(pool_draws(), 1);
}

TEST_F(PlayAi, APickOfAListWithoutAnEndStopsAtItsSixtyFourthEntry) {
    // Two lists of a hundred entries with no end entry: 6-byte command entries from +0, and 8-byte
    // value entries from +0x400, clear of the 600 bytes of the first. Entry i holds i + 1, so a
    // result of 64 names the entry where the scan stopped.
    for (std::uint32_t i = 0; i < 100; ++i) {
        put_list(lists + 6 * i, {{10, static_cast<std::int16_t>(i + 1), 0}});
        write_u32(lists + 0x400 + 8 * i, 10);
        write_u16(lists + 0x404 + 8 * i, static_cast<std::uint16_t>(i + 1));
    }
    // A draw of 999 is above every threshold of 10, so no entry matches and the scan runs on to
    // its limit. One draw is for each of the two picks.
    ASSERT_TRUE(script_pool({999, 999}));
    run(func_8010D4B8, {lists});
    EXPECT_EQ(command(), 64);
    EXPECT_EQ(v0(func_8010DD50, {lists + 0x400}), 64);
}

TEST_F(PlayAi, TheValuePickAnswersZeroAtTheEnd) {
    const std::uint32_t v = lists;
    // A value list has 8-byte entries: a word threshold and a halfword value at +4. Unlike a
    // command list, its end entry gives 0 and not the value stored in it: draw 301 passes the
    // threshold 300 and must not answer 99.
    write_u32(v, 300);
    write_u16(v + 4, 11);
    write_u32(v + 8, 0xFFFFFFFFu);
    write_u16(v + 12, 99);
    ASSERT_TRUE(script_pool({300, 301}));
    EXPECT_EQ(v0(func_8010DD50, {v}), 11);
    EXPECT_EQ(v0(func_8010DD50, {v}), 0);
    write_u32(v, 0xFFFFFFFFu);
    EXPECT_EQ(v0(func_8010DD50, {v}), 0);
    EXPECT_EQ(command(), 0) << "the value pick sets nothing";
}

// --- Perception ---------------------------------------------------------------------------------------

TEST_F(PlayAi, TheEstimateNarrowsWithSkill) {
    // With these constants the band is a = (1.0 - 0.001 * skill) * x, cut to at most k * x, and
    // the estimate is x + a * 0.001 * draw - 0.5 * a. At skill 1000 the band is 0 and the value
    // comes back exact, though the draw is still spent.
    put_double(ai::estimate_scale, 0.001);
    put_double(ai::estimate_base, 1.0);
    put_double(ai::estimate_centre, 0.5);
    const auto estimate = [&](std::int32_t skill, float x, float k, std::int16_t d) {
        write_u32(rec() + af::skill, static_cast<std::uint32_t>(skill));
        // This has to be EXPECT and not ASSERT: a fatal gtest assertion returns without a value,
        // which does not compile in a lambda that returns a float.
        EXPECT_TRUE(script_pool({d}));
        return run_f(func_8010DC6C, x, k).f0;
    };
    EXPECT_EQ(estimate(1000, 50.0f, 0.1f, 999), 50.0f) << "no error band";
    EXPECT_EQ(pool_draws(), 1);
    // The band a = 0.5 x is cut to k x = 10: 100 + 0.01 * 999 - 5.
    EXPECT_FLOAT_EQ(estimate(500, 100.0f, 0.1f, 999), 104.99f);
    EXPECT_FLOAT_EQ(estimate(500, 100.0f, 0.1f, 0), 95.0f);
    EXPECT_EQ(estimate(500, -5.0f, 0.1f, 0), 0.0f) << "a negative estimate";
}

TEST_F(PlayAi, TheReactionBitIsThePosturePair) {
    // The bits fit four groups of four. The self's first set bit of 0x08, 0x10, 0x20 and 0x40
    // picks the group, and the opponent's 0x08, 0x10, 0x20 or none of them picks the bit in it.
    // Self 0x20 against 0x20 is group 2, bit 2: 0x0400. Self 0x48 counts as 0x08, opponent 0x30 as
    // 0x10, and a self without a posture gives 0.
    const struct {
        std::uint16_t self, opponent, bit;
    } cases[] = {{0x08, 0x08, 0x0001}, {0x08, 0x30, 0x0002}, {0x10, 0x00, 0x0080}, {0x20, 0x20, 0x0400},
                 {0x40, 0x00, 0x8000}, {0x48, 0x40, 0x0008}, {0x00, 0x08, 0x0000}};
    for (const auto& c : cases) {
        write_u16(slot(0) + sf::state_flags, c.self);
        write_u16(slot(1) + sf::state_flags, c.opponent);
        run(func_8010D714);
        EXPECT_EQ(read_u16(rec() + af::reaction_flags), c.bit) << c.self << " " << c.opponent;
    }
}

TEST_F(PlayAi, PerceptionCopiesWithoutErrorAndSetsTheModeBits) {
    // With the estimate constants 0 every estimate is exact.
    write_u16(slot(0) + sf::meter1, 77);
    write_u16(slot(0) + sf::meter2, 40);
    write_u16(slot(1) + sf::meter1, 55);
    write_u16(slot(1) + sf::meter2, 12);
    write_f32(rec() + af::distance, 123.5f);
    write_f32(slot(0) + sf::factors[2], 0.75f);
    write_u16(slot(1) + sf::action, 24);
    write_u16(slot(1) + sf::press_counter, 9);
    write_u8(rec() + af::command_flags, 0x8F);
    tvn2::sw(rdram, participant_profile(0) + tvn2::play::profile_field::style_flags, 0x2000);
    write_u8(slot(0) + sf::meter_state, 0x04);
    write_u32(match_rule_word, 0x600);
    write_u32(match_mode_word, 0x400);
    // No draw values are needed, because an error band of zero width hides them. The count of 11
    // still matters: a change in the number of draws would shift each later random choice in the
    // frame.
    ASSERT_TRUE(script_pool({}));
    run(func_8010D714);
    EXPECT_EQ(pool_draws(), 11);
    EXPECT_EQ(read_u16(rec() + af::perceived_self_value26), 77);
    EXPECT_EQ(read_u16(rec() + af::perceived_self_meter), 40);
    EXPECT_EQ(read_u16(rec() + af::perceived_opponent_value26), 55);
    EXPECT_EQ(read_u16(rec() + af::perceived_opponent_meter), 12);
    EXPECT_EQ(read_f32(rec() + af::perceived_distance), 123.5f);
    EXPECT_EQ(read_f32(rec() + af::perceived_factors + 8), 0.75f);
    EXPECT_EQ(read_u16(rec() + af::opponent_state_value), 9);
    EXPECT_EQ(flags(), 0xFF);
    // Without the mode bits and the charge: bits 4-6 clear, the others kept.
    write_u8(slot(0) + sf::meter_state, 0);
    // The profile's style flag and the mode word stay set. Clearing the rule word and the meter
    // state is enough to drop all three of bits 4-6, while bit 7 and the low four keep their 0x8F.
    write_u32(match_rule_word, 0);
    // press_counter is still 9, so the 60 and the 0 below come from the opponent's actions, 49 and
    // 50, and not from the counter that action 24 reported.
    write_u16(slot(1) + sf::action, 49);
    run(func_8010D714);
    EXPECT_EQ(flags(), 0x8F);
    EXPECT_EQ(read_u16(rec() + af::opponent_state_value), 60);
    write_u16(slot(1) + sf::action, 50);
    run(func_8010D714);
    EXPECT_EQ(read_u16(rec() + af::opponent_state_value), 0);
}

TEST_F(PlayAi, TheSituationCodeOfEveryAction) {
    // One row of the table: an action, the code it must give, and the state that the choice
    // depends on. Fields that a row leaves out are 0, so a row names just the condition that
    // matters to it. With opponent set, the actor examined is slot 1 while slot 0 stays the self.
    struct Case {
        std::uint16_t action;
        std::int32_t code;
        bool opponent = false;
        std::int16_t frame = 0;
        std::uint16_t moves = 0;
        std::uint8_t byte76 = 0;
        std::uint16_t flags62 = 0;
        std::uint8_t command_flags = 0;
        std::uint16_t state = 0;
    };
    // Rows that repeat an action walk its branches and their edges. Action 52 gives 15 at frame 3,
    // 20 at frames 4 and 6, and 0 at frame 7. The last three rows show that handler flags outrank
    // the action: 0x40 gives 24, also when 0x20 is set with it, and 0x20 alone gives 23.
    const Case cases[] = {
        {0, 0},
        {178, 0},
        {1, 1},
        {2, 1},
        {138, 1},
        {3, 2},
        {30, 3, false, 0, 0x28},
        {3, 3, true, 0, 0x20},
        {3, 32, true, 0, 0x68},
        {30, 31, true, 0, 0x28},
        {4, 4},
        {4, 3, false, 0, 0x20},
        {6, 5},
        {7, 8},
        {8, 8},
        {26, 8},
        {31, 8},
        {33, 8},
        {35, 8},
        {39, 8},
        {41, 8},
        {47, 8},
        {172, 8},
        {173, 8},
        {9, 14},
        {79, 14},
        {80, 14},
        {116, 14},
        {10, 0},
        {10, 26, false, 0, 0, 0x08},
        {10, 26, false, 0, 0, 0x01},
        {10, 0, false, 0, 0, 0x04},
        {11, 29},
        {12, 30},
        {17, 33},
        {19, 33},
        {18, 34},
        {20, 34},
        {21, 51},
        {23, 51},
        {48, 51},
        {24, 21},
        {55, 21},
        {27, 48},
        {28, 48},
        {29, 63},
        {34, 8},
        {34, 0, true, 1},
        {34, 8, true, 2},
        {40, 9},
        {106, 9},
        {49, 7},
        {72, 7},
        {74, 7},
        {76, 7},
        {78, 7},
        {86, 7},
        {87, 7},
        {52, 15, false, 3},
        {52, 20, false, 4},
        {52, 20, false, 6},
        {52, 0, false, 7},
        {53, 16},
        {54, 18},
        {118, 18},
        {56, 17},
        {57, 58},
        {59, 59},
        {63, 22},
        {69, 61},
        {71, 61},
        {77, 61},
        {73, 62},
        {75, 62},
        {81, 52},
        {82, 25},
        {83, 11, false, 6},
        {83, 1, true, 3},
        {83, 11, true, 4},
        {83, 17, true, 5},
        {83, 0, true, 6},
        {83, 11, true, 8},
        {83, 0, true, 9},
        {83, 0, true, -1},
        {84, 13},
        {85, 6, false, 2},
        {85, 0, false, 3},
        {88, 49},
        {102, 49},
        {104, 49},
        {89, 50},
        {103, 50},
        {105, 50},
        {90, 37},
        {91, 38},
        {92, 39},
        {94, 39},
        {93, 41},
        {95, 41},
        {96, 40},
        {97, 42},
        {99, 12},
        {101, 12},
        {107, 10},
        {108, 15},
        {114, 35},
        {115, 36},
        {119, 54},
        {156, 54},
        {120, 53},
        {157, 53},
        {121, 0},
        {121, 0, false, 0, 0, 0, 0, 0x40},
        {121, 46, false, 0, 0, 0, 0, 0x40, 0x10},
        {122, 27},
        {126, 27},
        {129, 27},
        {174, 27},
        {124, 28},
        {125, 28},
        {130, 26},
        {134, 26},
        {136, 44},
        {137, 45},
        {139, 43},
        {147, 55},
        {153, 56},
        {160, 47},
        {161, 47},
        {167, 57},
        {169, 60},
        {170, 65},
        {171, 64},
        {176, 6},
        {177, 19},
        {1, 24, false, 0, 0, 0, 0x60},
        {51, 24, false, 0, 0, 0, 0x40},
        {0, 23, false, 0, 0, 0, 0x20},
    };
    for (const Case& c : cases) {
        const SlotView p = slot(c.opponent ? 1 : 0);
        write_u16(p + sf::action, c.action);
        write_u16(p + sf::phase, static_cast<std::uint16_t>(c.frame));
        write_u16(p + sf::move_flags, c.moves);
        write_u8(p + sf::step_bits, c.byte76);
        write_u16(p + sf::handler_flags, c.flags62);
        write_u16(p + sf::state_flags, c.state);
        write_u8(rec() + af::command_flags, c.command_flags);
        // The third argument is the previous code. 99 is no row's expected code, so a row that
        // wrongly fell back to the previous code would fail.
        EXPECT_EQ(v0(func_8010D030, {p, slot(0), 99}), c.code)
            << "action " << c.action << (c.opponent ? " (opponent)" : "");
        // The handler flags outrank the action, so they must not stay behind. The last row leaves
        // 0x20 in slot 0, and without this line the check of action 51 after the loop would see 23
        // in place of 38.
        write_u16(p + sf::handler_flags, 0);
    }
    // Action 51 keeps the previous code.
    write_u16(slot(0) + sf::action, 51);
    EXPECT_EQ(v0(func_8010D030, {slot(0), slot(0), 38}), 38);
}

// Zero counts with the negative side on both axes: x > 0 with z > 0 is quarter 0, x > 0 with z <=
// 0 is 1, x <= 0 with z <= 0 is 2, and x <= 0 with z > 0 is 3. The centre is therefore in quarter
// 2.
TEST_F(PlayAi, TheRingQuarterOfAPoint) {
    const struct {
        float x, z;
        std::int32_t quarter;
    } cases[] = {{5, 5, 0}, {5, 0, 1}, {5, -5, 1}, {0, 0, 2}, {-5, -5, 2}, {0, 5, 3}, {-5, 5, 3}};
    for (const auto& c : cases) {
        put_reference_point(2, c.x, c.z);
        EXPECT_EQ(v0(func_8010D6B4, {slot(2)}), c.quarter) << c.x << " " << c.z;
    }
}

// --- Set-up -------------------------------------------------------------------------------------------

TEST_F(PlayAi, SkillAfterSetUpStaysWithinItsBand) {
    // Skill is the table value plus the draw minus 20, held to 10..990: 500 with draw 0 gives 480,
    // and with 39 gives 519. The sum wraps in 32 bits before the limits apply, so 0x7FFFFFF0 + 19
    // turns negative and ends at 10, while 0x80000000 - 20 turns into a large positive value and
    // ends at 990.
    const struct {
        std::int32_t table;
        std::int16_t draw;
        std::int32_t skill;
    } cases[] = {{500, 0, 480},
                 {500, 39, 519},
                 {5, 0, 10},
                 {2000, 39, 990},
                 {-50, 10, 10},
                 {0x7FFFFFF0, 39, 10} /* wraps below zero */,
                 {static_cast<std::int32_t>(0x80000000u), 0, 990}};
    for (const auto& c : cases) {
        write_u16(slot_levels, 2);
        // The table holds a word for each level, so level 2 reads at +8.
        write_u32(ai::skill_by_level + 8, static_cast<std::uint32_t>(c.table));
        // The order of the draws is fixed: the first goes to the skill, the second to the partner
        // countdown, where 13 gives 5.
        ASSERT_TRUE(script_pool({c.draw, 13}));
        run(func_800FBFA0, {0});
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(rec() + af::skill)), c.skill) << c.table;
        EXPECT_EQ(read_u16(rec() + af::partner_countdown), 5);
        EXPECT_EQ(pool_draws(), 2);
    }
    // Levels 3 and 4 become 5 and 6; with the option table they stay.
    write_u16(slot_levels, 3);
    run(func_800FBFA0, {0});
    EXPECT_EQ(read_u32(rec() + af::level), 5u);
    write_u16(slot_levels, 4);
    run(func_800FBFA0, {0});
    EXPECT_EQ(read_u32(rec() + af::level), 6u);
    write_u32(match_rule_word, 0x1000);
    write_u8(tvn2::fesave::option_bytes, 2);
    // The option byte 2 selects the row at 2 * 20 = 40 and level 4 the word at 4 * 4 = 16. The
    // draw of 20 below cancels the minus 20, so the skill is exactly the 700 stored here.
    write_u32(ai::skill_by_option + 40 + 16, 700);
    ASSERT_TRUE(script_pool({20, 0}));
    run(func_800FBFA0, {0});
    EXPECT_EQ(read_u32(rec() + af::level), 4u);
    EXPECT_EQ(read_u32(rec() + af::skill), 700u);
}

TEST_F(PlayAi, MoveListsTakeTheMovesWhoseMasksMatch) {
    // 0x0A has bits 0x2 and 0x8. Of the eight masks, 0x2 (move 101) and 0x8 (move 104) share a bit
    // with it, and the mask 0 (move 102) is taken without a condition, which makes three entries.
    tvn2::sw(rdram, participant_profile(1) + tvn2::play::profile_field::move_flags, 0x0000000Au);
    const std::uint32_t source = ai::move_lists[0].source;
    const std::uint32_t masks[8] = {0x1, 0x2, 0, 0x4, 0x8, 0x10, 0x1, 0x20};
    for (std::uint32_t i = 0; i < 8; ++i) {
        write_u32(source + 8 * i, masks[i]);
        write_u32(source + 8 * i + 4, 100 + i);
    }
    for (std::uint32_t i = 0; i < 8; ++i) { // list 1: every mask misses
        write_u32(ai::move_lists[1].source + 8 * i, 0x1);
    }
    mark(1, 104);
    run(func_8010A560, {1});
    // Each slot has eight 4-byte entries in a list, so slot 1 begins at +32. Its counts begin at
    // +12, after slot 0's six halfwords.
    const std::uint32_t entries = ai::move_lists[0].entries + 32;
    EXPECT_EQ(read_u16(ai::move_list_counts + 12), 3);
    EXPECT_EQ(read_u16(entries), 101);
    EXPECT_EQ(read_u8(entries + 2), 0);
    EXPECT_EQ(read_u16(entries + 4), 102);
    EXPECT_EQ(read_u16(entries + 8), 104);
    EXPECT_EQ(read_u8(entries + 10), 1);
    EXPECT_EQ(read_u16(ai::move_list_counts + 12 + 2), 0);
    // An empty list has the count 0 and also -1 in its first entry.
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(ai::move_lists[1].entries + 32)), -1);
    // Lists 2-5 have masks 0 here: all entries.
    EXPECT_EQ(read_u16(ai::move_list_counts + 12 + 4), 4);
    EXPECT_EQ(read_u16(ai::move_list_counts + 12 + 6), 3);
}

// A move outside the slot's 548 descriptors is not marked, though the word where its flags would
// lie (the next slot's first descriptor, the previous slot's last) has the mark.
TEST_F(PlayAi, AMoveOutsideTheSlotsTableIsNotMarked) {
    constexpr std::uint32_t source = 0x80600000u, entries = 0x80600100u;
    // 548 and -1 lie just outside the table on either side, 547 is the last move inside and is
    // marked, and 0 is inside but unmarked. All four are still copied to the list, since their
    // masks are 0; just the mark byte differs.
    const std::int32_t moves[] = {548, -1, 547, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_u32(source + 8 * i, 0);
        write_u32(source + 8 * i + 4, static_cast<std::uint32_t>(moves[i]));
    }
    mark(1, 548);
    mark(1, -1);
    mark(1, 547);
    EXPECT_EQ(v0(func_8010A6A8, {1, 4, entries, source}), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(entries + 4 * i)), moves[i]);
        EXPECT_EQ(read_u8(entries + 4 * i + 2), moves[i] == 547 ? 1u : 0u) << moves[i];
    }
}

TEST_F(PlayAi, TheKeyMoveItsValidationAndBehaviourFlags) {
    const std::uint32_t def = participant_profile(0).address();
    for (std::uint32_t c = 0; c < 27; ++c) {
        // Entry c holds 0x100 + c, so the flags read back name the class that was looked up: 0x102
        // is class 2.
        write_u16(ai::behaviour_table + 2 * c, static_cast<std::uint16_t>(0x100 + c));
    }
    const auto key = [&] { return static_cast<std::int32_t>(read_u32(ai::key_moves)); };
    const auto behaviour = [&] { return read_u16(rec() + af::behaviour_flags); };
    write_u16(def + 0x20, 84);
    run(func_800FBFA0, {0});
    EXPECT_EQ(key(), 84);
    EXPECT_EQ(behaviour(), 0) << "84 has no class";
    // The profile's +0x20 still holds 84, so the result 71 shows that the halfword at +0x1C is
    // preferred when it is set.
    write_u16(def + 0x1C, 71);
    run(func_800FBFA0, {0});
    EXPECT_EQ(key(), 71);
    EXPECT_EQ(behaviour(), 0x102);
    write_u32(def + 0x30, 0x04);
    run(func_800FBFA0, {0});
    EXPECT_EQ(behaviour(), 0x103);
    // Side-table entry 236 naming a value of 3322 makes the key move 236.
    write_u16(move_animation_index_table + 2 * 236, 9);
    write_u16(move_animation_base_table + 2 * 9, 3322);
    run(func_800FBFA0, {0});
    EXPECT_EQ(key(), 236);
    // Takes the side-table match away again, as it would otherwise override the 71 that the
    // condition checks below depend on.
    write_u16(move_animation_base_table + 2 * 9, 3321);

    // A condition of kind 1 tests the halfword +0x38 (the upper half of its word), others +0x34.
    write_u32(ai::key_move_conditions + 12 * 3, 71);
    write_u32(ai::key_move_conditions + 12 * 3 + 4, 0x4);
    write_u32(ai::key_move_conditions + 12 * 3 + 8, 1);
    // Guest memory is big-endian, so the halfword at +0x38 is the upper half of this word.
    // 0x00000004 puts the bit in the lower half and fails; 0x00040000 puts it where the test
    // looks.
    write_u32(def + 0x38, 0x00000004u);
    run(func_800FBFA0, {0});
    EXPECT_EQ(key(), 0);
    write_u32(def + 0x38, 0x00040000u);
    run(func_800FBFA0, {0});
    EXPECT_EQ(key(), 71);
    write_u32(ai::key_move_conditions + 12 * 3 + 8, 2);
    run(func_800FBFA0, {0});
    EXPECT_EQ(key(), 0);
    write_u32(def + 0x34, 0x4);
    run(func_800FBFA0, {0});
    EXPECT_EQ(key(), 71);
}

// --- Slot step ------------------------------------------------------------------------------------------

TEST_F(PlayAi, TheStepClearsThePadAndRunsTheCommandsHandler) {
    std::vector<std::uint32_t> pads; // held and pressed, then the two stick bytes, as the handler finds them
    routines().on_call(other_handler, [&](std::uint8_t* m, GuestContext*) {
        // Held and pressed are neighbouring halfwords and the two stick values neighbouring bytes,
        // so one word and one halfword read cover the whole pad.
        pads.push_back(lw(m, rec() + af::buttons_held));
        pads.push_back(lhu(m, rec() + af::stick_x));
        return 0u;
    });
    write_u16(rec() + af::buttons_held, 0x1234);
    write_u16(rec() + af::buttons_pressed, 0x5678);
    write_u16(rec() + af::prepared_buttons, 0x0101);
    write_u8(rec() + af::stick_x, 30);
    // SetUp has already aimed the globals at slot 0. Clearing one of them makes the check below
    // prove that the step sets it by itself.
    write_u32(ai::self_actor, 0);
    set(12);
    write_u16(slot(0) + sf::action, 1);
    write_u16(slot(0) + sf::update_flags, 1);
    step();
    EXPECT_EQ(pads, (std::vector<std::uint32_t>{0, 0})) << "the pad is clear before the handler runs";
    // The prepared buttons are not part of the pad that is cleared; they must still be there after
    // the step.
    EXPECT_EQ(read_u16(rec() + af::prepared_buttons), 0x0101);
    EXPECT_EQ(read_u32(ai::self_actor), slot(0).address());
    EXPECT_EQ(read_u32(ai::opponent_actor), slot(1).address());
    EXPECT_EQ(read_u32(ai::current_record), rec());
    EXPECT_EQ(read_u32(rec() + af::move_table), slot_move_table);
    EXPECT_EQ(read_u16(slot(0) + sf::update_flags) & 1, 0);
    EXPECT_EQ(read_u16(ai::command_history), 12);
}

TEST_F(PlayAi, SituationCodesLeadToTheirCommands) {
    // Code 3 (action 4 with +0x5A bit 0x20) sets 33 whatever runs.
    set(50, 6);
    write_u16(slot(0) + sf::action, 4);
    write_u16(slot(0) + sf::move_flags, 0x20);
    step();
    EXPECT_EQ(command(), 33);
    // Code 26 (action 130) sets 75 in phase 4, unless 75 or 76 already runs.
    write_u16(slot(0) + sf::action, 130);
    step();
    EXPECT_EQ(command(), 75);
    EXPECT_EQ(phase(), 4);
    set(76, 2);
    step();
    EXPECT_EQ(command(), 76);
    EXPECT_EQ(phase(), 2);
    // Code 13 (action 84) changes to 28 except under its listed commands; a change keeps a
    // running 28's phase.
    write_u16(slot(0) + sf::action, 84);
    set(113, 3);
    // 113 is one of the commands that code 13 leaves running, so neither the command nor its phase
    // may be replaced.
    step();
    EXPECT_EQ(command(), 113);
    set(28, 3);
    step();
    EXPECT_EQ(phase(), 3);
    set(1, 3);
    step();
    EXPECT_EQ(command(), 28);
    EXPECT_EQ(phase(), 0);
}

TEST_F(PlayAi, TheOpponentsSituationAndAHeldOpponentLeadToTheirCommands) {
    // An opponent in action 121 with +0x5C bit 0x10 in the mode of both 0x400 bits: code 46, 128.
    write_u32(match_rule_word, 0x400);
    write_u32(match_mode_word, 0x400);
    write_u16(slot(0) + sf::action, 1);
    write_u16(slot(1) + sf::action, 121);
    write_u16(slot(1) + sf::state_flags, 0x10);
    set(5);
    step();
    EXPECT_EQ(read_u32(rec() + af::opponent_situation), 46u);
    EXPECT_EQ(command(), 128);
    // The self in action 169 against an opponent in action 52 with +0x58 bit 1, both in posture
    // 0x08: 129.
    write_u16(slot(0) + sf::action, 169);
    write_u16(slot(0) + sf::state_flags, 0x08);
    write_u16(slot(1) + sf::state_flags, 0x08);
    write_u16(slot(1) + sf::action, 52);
    write_u16(slot(1) + sf::action_options, 0x02);
    set(5);
    step();
    EXPECT_EQ(command(), 129);
    // Nothing but the option bit is taken away here, and command 5 then survives the step. The bit
    // is thus needed as well as the actions and postures.
    write_u16(slot(1) + sf::action_options, 0);
    set(5);
    step();
    EXPECT_EQ(command(), 5);
}

TEST_F(PlayAi, TheHeldDownCounterSetsCommandZeroOnItsHundredFiftyFirstStep) {
    write_u16(slot(0) + sf::action, 4);
    set(7, 1);
    // The limit is passed, not reached: after 150 steps the counter reads 150 and command 7 still
    // runs, and step 151 sets command 0.
    for (int n = 1; n <= 150; ++n) {
        step();
    }
    EXPECT_EQ(command(), 7);
    EXPECT_EQ(read_u16(rec() + af::stuck_counter), 150);
    // Drops the 150 earlier calls, so that the count below covers the one step in which the
    // command changes.
    routines().clear_calls();
    step();
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(routines().calls_to(idle_handler).size(), 1u) << "command 0's handler runs in that step";
    // Any step outside the held-down action brings the counter back to 0, so the limit applies to
    // an unbroken stretch.
    write_u16(slot(0) + sf::action, 1);
    step();
    EXPECT_EQ(read_u16(rec() + af::stuck_counter), 0);
    // So does the counter of +0x6A bit 3 with +0x5C bit 4, which then starts again.
    write_u8(slot(0) + sf::control, 0x0C);
    // 0x0C keeps bit 0x04, which marks the slot as computer-controlled, and adds bit 3. Action 1
    // keeps the held-down counter out of this half.
    write_u16(slot(0) + sf::state_flags, 0x10);
    set(7, 1);
    for (int n = 1; n <= 150; ++n) {
        step();
    }
    EXPECT_EQ(command(), 7);
    step();
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(read_u32(rec() + af::hold_counter), 0u);
}

TEST_F(PlayAi, TheWatchdogEndsAnUnchangedCommandOnItsThreeHundredFirstStep) {
    // Action 1 leaves the held-down counter at rest, so the change on step 301 is the watchdog's.
    // It needs the command to stay the same for 300 steps, which the idle fakes ensure.
    write_u16(slot(0) + sf::action, 1);
    set(31, 2);
    for (int n = 1; n <= 300; ++n) {
        step();
    }
    EXPECT_EQ(command(), 31);
    step();
    EXPECT_EQ(command(), 0);
    // Commands 30 and 116 outlive it.
    for (const std::int32_t c : {30, 116}) {
        set(c, 2);
        // A thousand steps are more than three times the limit, so a watchdog that was merely late
        // for these two commands would show as well.
        for (int n = 0; n < 1000; ++n) {
            step();
        }
        EXPECT_EQ(command(), c);
        EXPECT_EQ(phase(), 2);
    }
}

TEST_F(PlayAi, ACommandOutsideTheTableRunsCommandZerosHandler) {
    write_u16(slot(0) + sf::action, 1);
    // 136 is the first number past the table, -1 the one before it, and 100000 is far outside. The
    // step uses row 0 for them and reads no handler address from beyond the table.
    for (const std::int32_t c : {136, -1, 100000}) {
        routines().clear_calls();
        set(c);
        step();
        EXPECT_EQ(routines().calls_to(idle_handler).size(), 1u) << c;
        EXPECT_TRUE(routines().calls_to(other_handler).empty()) << c;
    }
    routines().clear_calls();
    set(135);
    step();
    EXPECT_EQ(routines().calls_to(last_handler).size(), 1u);
}

TEST_F(PlayAi, TheOpponentsSeizeStartsAnIdlePick) {
    // Each list has a single end entry, so the draw has no influence and command 61 or 62 tells
    // which list was used.
    put_list(ai::pick_list_other, {{-1, 61, 1}});
    put_list(ai::pick_list_two, {{-1, 62, 1}});
    write_u16(slot(0) + sf::action, 1);
    write_u16(slot(1) + sf::action, 27);
    write_u16(slot(0) + sf::state_flags, 0x08);
    write_u16(slot(1) + sf::state_flags, 0x08); // reaction bit 0x0001
    write_u32(slot(0) + sf::pair_mate, 2);
    write_u16(slot(0) + sf::meter1, 60);
    write_u16(slot(1) + sf::meter1, 40);
    write_u16(slot(1) + sf::meter2, 89);
    step();
    EXPECT_EQ(command(), 61);
    // The value 2 at +0x27 of the profile switches from the first list to the second. The command
    // is set back to 0 each time, because an idle pick does nothing while a command runs.
    write_u8(participant_profile(0).address() + 0x27, 2);
    set(0);
    step();
    EXPECT_EQ(command(), 62);
    // Three seizes of 27 in the opponent's history stop it.
    for (std::uint32_t i = 0; i < 3; ++i) {
        // A slot's action history is sixteen halfwords, so the opponent, slot 1, begins at +32.
        // With 27 in its first three entries the pick is withheld and command 0 stays.
        write_u16(match::action_history + 32 + 2 * i, 27);
    }
    set(0);
    step();
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAi, TheHistoryCountsAndLookUps) {
    // Thirty-two entries fill the histories of slots 2 and 3 with the same action. Asking for 20
    // must give 16: the count stops at the end of slot 2's own history and does not run on into
    // slot 3's.
    for (std::uint32_t i = 0; i < 32; ++i) {
        write_u16(match::action_history + 64 + 2 * i, 7); // slots 2 and 3
    }
    EXPECT_EQ(v0(func_800FCC98, {2, 7, 20, 0}), 16);
    EXPECT_EQ(v0(func_800FCC98, {2, 7, 5, 0}), 5);
    EXPECT_EQ(v0(func_800FCC98, {2, 7, 0, 0}), 0);
    EXPECT_EQ(v0(func_800FCC98, {2, 7, 16, 1}), 0);

    set(5);
    run(func_800FCBC4, {0});
    set(9);
    run(func_800FCBC4, {0});
    run(func_800FCBC4, {0});
    set(0);
    run(func_800FCBC4, {0});
    // The newest command comes first. Of the four pushes 5, 9, 9 and 0, the repeated 9 and the 0
    // are not entered, which leaves 9, 5 and an empty place.
    EXPECT_EQ(read_u16(ai::command_history), 9);
    EXPECT_EQ(read_u16(ai::command_history + 2), 5);
    EXPECT_EQ(read_u16(ai::command_history + 4), 0);
    // The second argument is how many of the newest entries are searched: 5 stands second, so a
    // depth of 1 misses it and 2 finds it, and a depth of 0 finds nothing.
    EXPECT_EQ(v0(func_800FCC2C, {5, 1}), 0);
    EXPECT_EQ(v0(func_800FCC2C, {5, 2}), 1);
    EXPECT_EQ(v0(func_800FCC2C, {9, 0}), 0);
    write_u16(ai::command_history + 20, 44); // slot 1's first entry, past the ten
    // A depth of 20 is cut to the ten entries of one slot, so the 44 in the next slot's first
    // place is not seen.
    EXPECT_EQ(v0(func_800FCC2C, {44, 20}), 0);
}

TEST_F(PlayAi, TheStanceClockCountsThirtiethsOfPosture0x20) {
    write_u16(slot(0) + sf::state_flags, 0x20);
    // 30 * 61 + 4 = 1834 calls at thirty to the second are 1 minute, 1 second and 4 frames, which
    // are the three bytes read below.
    for (int n = 0; n < 30 * 61 + 4; ++n) {
        run(func_800FCB24, {0});
    }
    EXPECT_EQ(read_u8(ai::stance_clocks), 1);
    EXPECT_EQ(read_u8(ai::stance_clocks + 1), 1);
    EXPECT_EQ(read_u8(ai::stance_clocks + 2), 4);
    // A set result flag zeroes the clock in the next call, although the posture is still 0x20.
    write_u16(slot(0) + sf::result_flags, 1);
    run(func_800FCB24, {0});
    EXPECT_EQ(read_u8(ai::stance_clocks), 0);
    EXPECT_EQ(read_u8(ai::stance_clocks + 2), 0);
}

// --- Reaction test ------------------------------------------------------------------------------------

class PlayAiReaction : public PlayAi {
protected:
    // Opens the conditions the reaction test asks for: a reacting posture pair, a profile move bit
    // and a move table. The six moves are two groups that lie one after the other, 10 to 13 and
    // then 20 and 21. The chances are halfwords by rating level, 50 for level 0 and 70 for level
    // 2.
    void SetUp() override {
        PlayAi::SetUp();
        write_u16(rec() + af::reaction_flags, 0x0400);
        tvn2::sw(rdram, participant_profile(0) + tvn2::play::profile_field::move_flags, 0x00800000u);
        write_u32(rec() + af::move_table, slot_move_table);
        const std::int16_t moves[6] = {10, 11, 12, 13, 20, 21};
        for (std::uint32_t i = 0; i < 6; ++i) {
            write_u16(ai::reaction_moves_first + 2 * i, static_cast<std::uint16_t>(moves[i]));
        }
        write_u16(ai::reaction_chances, 50);
        write_u16(ai::reaction_chances + 4, 70);
    }
};

TEST_F(PlayAiReaction, WithoutAReactingPairItSetsThirteenWithNoDraw) {
    // 0x7BFE is every bit except 0x8000, 0x0400 and 0x0001. With all the others set the test still
    // stops early, so no pair outside those three leads to a draw.
    for (const std::uint16_t bits : {0x0000, 0x0002, 0x7BFE}) {
        write_u16(rec() + af::reaction_flags, bits);
        set(9, 4);
        ASSERT_TRUE(script_pool({}));
        run(func_800FE854, {2});
        EXPECT_EQ(command(), 13);
        EXPECT_EQ(flags() & 3, 1);
        EXPECT_EQ(pool_draws(), 0);
    }
    write_u16(rec() + af::reaction_flags, 0x0400);
    // Carrying, or without either move bit, also gives 13 at once.
    write_u8(slot(0) + sf::carrying, 1);
    set(9);
    run(func_800FE854, {1});
    EXPECT_EQ(command(), 13);
    EXPECT_EQ(pool_draws(), 0);
    write_u8(slot(0) + sf::carrying, 0);
    tvn2::sw(rdram, participant_profile(0) + tvn2::play::profile_field::move_flags, 0x00400000u);
    set(9);
    run(func_800FE854, {1});
    EXPECT_EQ(command(), 13);
    EXPECT_EQ(pool_draws(), 0);
}

TEST_F(PlayAiReaction, TheChanceFollowsTheMarkedGroups) {
    // With a marked move in both groups the chance is 500, in the first group alone 800, in the
    // second alone 200. With none it comes from the level's entry, 50 or 70.
    const struct {
        std::int32_t first, second; // marked move of each group, -1 none
        std::int8_t level;
        std::int16_t chance;
    } cases[] = {{12, 21, 0, 500}, {10, -1, 0, 800}, {13, -1, 2, 800},
                 {-1, 20, 0, 200}, {-1, -1, 0, 50},  {-1, -1, 2, 70}};
    for (const auto& c : cases) {
        // Marks add up over the cases. Clearing the first 32 descriptors covers all six moves used
        // here.
        for (std::int32_t m = 0; m < 32; ++m) {
            write_u32(slot_move_table + 32u * static_cast<std::uint32_t>(m) + 0x1C, 0);
        }
        if (c.first >= 0)
            mark(0, c.first);
        if (c.second >= 0)
            mark(0, c.second);
        write_u8(ai::rating::level, static_cast<std::uint8_t>(c.level));
        // A draw equal to the chance still succeeds and one above it fails: for 500, the draw 500
        // gives command 13 and 501 gives command 3.
        ASSERT_TRUE(script_pool({c.chance, static_cast<std::int16_t>(c.chance + 1)}));
        run(func_800FE854, {1});
        EXPECT_EQ(command(), 13) << c.chance;
        run(func_800FE854, {1});
        EXPECT_EQ(command(), 3) << c.chance;
    }
}

TEST_F(PlayAiReaction, OptionTwoMarksASuccessOnly) {
    // No move is marked here, so the chance is a small one from the level table: 0 is sure to pass
    // it and 999 to fail. Option 2 reaches flag bits 0-1 on the success, while the failure leaves
    // 1 there.
    ASSERT_TRUE(script_pool({0, 999}));
    run(func_800FE854, {2});
    EXPECT_EQ(command(), 13);
    EXPECT_EQ(flags() & 3, 2);
    run(func_800FE854, {2});
    EXPECT_EQ(command(), 3);
    EXPECT_EQ(flags() & 3, 1);
}

TEST_F(PlayAiReaction, TheEntryInsideTheTestReadsTheSelfFromV1AndTheRecordFromA0) {
    // Slot 2's actor and record, while the globals name slot 0: the test reads slot 2's actor and
    // slot 2's move table, and its command, as every setter's, lands on the current record (slot
    // 0's); slot 2's record keeps its command.
    write_u8(slot(2) + sf::carrying, 1);
    tvn2::sw(rdram, participant_profile(2) + tvn2::play::profile_field::move_flags, 0x00800000u);
    write_u32(rec(2) + af::move_table, slot_move_table);
    write_u32(rec() + af::move_table, slot_move_table + ai::move_table_size); // slot 1's table, unmarked
    mark(0, 21);
    set(77);
    write_u32(rec(2) + af::command, 66);
    quorix_testing::GuestCall c(rdram);
    // r3 is v1. Guest registers are 64 bits wide, so the address is sign-extended by way of
    // int32_t, as a 32-bit load would leave it.
    c.ctx().r3 = static_cast<std::int64_t>(static_cast<std::int32_t>(slot(2).address()));
    ASSERT_TRUE(script_pool({}));
    c.call(func_800FE884_s5, {rec(2), 2});
    EXPECT_EQ(command(), 13) << "slot 2 carries";
    EXPECT_EQ(pool_draws(), 0);
    write_u8(slot(2) + sf::carrying, 0);
    set(77);
    // 200 separates the two tables. Slot 2's table marks move 21, of the second group, whose
    // chance is exactly 200, so the draw passes. Slot 0's record names an unmarked table with a
    // chance of 50, where the same draw would give command 3.
    ASSERT_TRUE(script_pool({200}));
    // v1 is not preserved across calls under the MIPS convention, so it is loaded again for the
    // second call.
    c.ctx().r3 = static_cast<std::int64_t>(static_cast<std::int32_t>(slot(2).address()));
    c.call(func_800FE884_s5, {rec(2), 2});
    EXPECT_EQ(command(), 13) << "slot 2's table marks a reaction move";
    EXPECT_EQ(flags() & 3, 2);
    EXPECT_EQ(pool_draws(), 1);
    EXPECT_EQ(command(2), 66);
    EXPECT_EQ(read_u32(ai::current_record), rec());
}

// --- Handlers and picks -------------------------------------------------------------------------------

TEST_F(PlayAi, TheDecisionHandlerRunsTheDecisionRoutine) {
    // Held down for 151 frames outside the listed codes, the decision presses the four directions.
    write_u16(slot(0) + sf::action, 4);
    write_u16(rec() + af::stuck_counter, 151);
    run(func_8010DF38);
    EXPECT_EQ(read_u16(rec() + af::buttons_pressed), 0x0F00);
}

// Fixture for the button picks. List 0 has four entries with the moves 30 to 33, the buttons 0x10,
// 0x20, 0x40 and 0x80, and the reach keys 0 to 3, so the returned buttons name the entry chosen.
// List 7, at +0x98, has one entry.
class PlayAiButtons : public PlayAi {
protected:
    // Entry i of list `l`: move key, buttons, reach key.
    void put_entry(std::uint32_t at, std::uint32_t i, std::int32_t move, std::uint16_t buttons, std::int8_t reach) {
        write_u32(at + 8 * i, static_cast<std::uint32_t>(move));
        write_u16(at + 8 * i + 4, buttons);
        write_u8(at + 8 * i + 6, static_cast<std::uint8_t>(reach));
    }
    // A reach record is 8 bytes with its use counter at +4. The index is cast to unsigned and
    // wraps, so record -1 addresses the 8 bytes before the table.
    void counter(std::int32_t record, std::int16_t v) {
        write_u16(reach_table + 8u * static_cast<std::uint32_t>(record) + 4, static_cast<std::uint16_t>(v));
    }
    // Bit 1 of the mask (value 2) asks for the least-used rule, bit 0 for the key move or skilled
    // rule, and 0 for a plain random choice. Where out is given, the chosen entry's reach key is
    // stored there.
    std::uint16_t pick(std::uint32_t mask, std::uint32_t list, std::uint32_t out = 0) {
        return static_cast<std::uint16_t>(run(func_8010F3CC, {mask, list, out}).v0);
    }
    void SetUp() override {
        PlayAi::SetUp();
        write_u32(rec() + af::move_table, slot_move_table);
        write_u32(rec() + af::slot_record120, reach_table);
        for (std::uint32_t i = 0; i < 4; ++i) {
            put_entry(ai::move_button_lists, i, 30 + static_cast<std::int32_t>(i),
                      static_cast<std::uint16_t>(0x10 << i), static_cast<std::int8_t>(i));
        }
        put_entry(ai::move_button_lists + 0x98, 0, 40, 0x8001, 5);
    }
};

TEST_F(PlayAiButtons, ListSevenGivesItsOnlyEntryForEitherRule) {
    const std::uint32_t out = 0x80410000u;
    for (const std::uint32_t mask : {1u, 2u, 0u}) {
        ASSERT_TRUE(script_pool({999, 999}));
        write_u32(out, 0);
        EXPECT_EQ(pick(mask, 7, out), 0x8001) << mask;
        EXPECT_EQ(read_u32(out), 5u);
    }
}

TEST_F(PlayAiButtons, TheLeastUsedRuleSkipsEntriesWithoutAReachRecord) {
    put_entry(ai::move_button_lists, 1, 31, 0x20, -1);
    // -100 would beat every real counter. If the rule followed reach key -1 to this place, entry 1
    // would win and the results below would change.
    counter(-1, -100); // what the record before the first would hold
    counter(0, 5);
    counter(2, 5);
    counter(3, 9);
    // Entries 0 and 2 tie at 5, and the tie is settled by chance: a draw up to 500 moves to the
    // later entry, while 501 keeps the earlier one.
    ASSERT_TRUE(script_pool({500}));
    EXPECT_EQ(pick(2, 0), 0x40) << "the tie with entry 2 passes its chance";
    EXPECT_EQ(pool_draws(), 1) << "entry 1 draws nothing, entry 3 is used more";
    ASSERT_TRUE(script_pool({501}));
    EXPECT_EQ(pick(2, 0), 0x10);
    // Entry 0 without a record stays the candidate until a lower counter comes.
    put_entry(ai::move_button_lists, 0, 30, 0x10, -1);
    counter(2, -200);
    // 999 would lose a tie, so entry 2 wins here by its lower counter.
    ASSERT_TRUE(script_pool({999}));
    EXPECT_EQ(pick(2, 0), 0x40);
}

// The slot number is a guest halfword: slot 4 (and -4) reads slot 0's key-move flag and word, as
// every per-slot table masks it to 0-3, not the bytes past the four slots.
TEST_F(PlayAiButtons, TheKeyMoveOfASlotNumberOutsideZeroToThreeIsItsMaskedSlots) {
    write_u8(ai::key_move_flags, 1);
    write_u32(ai::key_moves, 32);
    // The byte that an unmasked slot number 4 would read. It is 0, so such a read would miss the
    // key move and spend a draw on another rule.
    write_u8(ai::key_move_flags + 4, 0);
    for (const std::uint16_t n : {std::uint16_t{4}, std::uint16_t{0xFFFC}}) {
        write_u16(slot(0) + sf::slot_number, n);
        ASSERT_TRUE(script_pool({}));
        EXPECT_EQ(pick(1, 0), 0x40) << n;
        EXPECT_EQ(pool_draws(), 0) << n;
    }
    write_u16(slot(0) + sf::slot_number, 0);
}

TEST_F(PlayAiButtons, KeyMoveSkilledAndRandomChoices) {
    const std::uint32_t out = 0x80410000u;
    // The key move, where the list has it: no draw.
    write_u8(ai::key_move_flags, 1);
    write_u32(ai::key_moves, 32);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(pick(1, 0, out), 0x40);
    EXPECT_EQ(read_u32(out), 2u);
    EXPECT_EQ(pool_draws(), 0);
    // Not in the list: the random choice, never the skilled rule.
    write_u32(ai::key_moves, 99);
    // Move 31 is marked to tempt the skilled rule: with a draw of 7, well under its chance of 300,
    // it would return 0x20. The 0x80 shows that the random choice ran.
    mark(0, 31);
    // The random choice is the draw modulo the four entries: 7 gives entry 3, and the later draws
    // 6 and 5 give entries 2 and 1.
    ASSERT_TRUE(script_pool({7}));
    EXPECT_EQ(pick(1, 0), 0x80);
    EXPECT_EQ(pool_draws(), 1);
    // Without the flag: the skilled rule takes the first marked move on its chance of 300.
    write_u8(ai::key_move_flags, 0);
    ASSERT_TRUE(script_pool({300}));
    EXPECT_EQ(pick(1, 0), 0x20);
    // 301 just misses the skilled rule's chance, and the random choice then takes a second draw,
    // where 6 modulo 4 is entry 2.
    ASSERT_TRUE(script_pool({301, 6}));
    EXPECT_EQ(pick(1, 0), 0x40);
    // Neither rule bit: the random choice.
    ASSERT_TRUE(script_pool({5}));
    EXPECT_EQ(pick(0, 0), 0x20);
    EXPECT_EQ(pool_draws(), 1);
}

TEST_F(PlayAi, TheStickPickPushesOneWay) {
    write_u32(rec() + af::move_table, slot_move_table);
    const std::int16_t moves[4] = {50, 51, 52, 53};
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The four moves stand for the pushes (0, 80), (0, -80), (80, 0) and (-80, 0), in that
        // order.
        write_u16(ai::stick_moves + 2 * i, static_cast<std::uint16_t>(moves[i]));
    }
    write_u16(rec() + af::buttons_held, 0x1234);
    write_u16(rec() + af::buttons_pressed, 0x4321);
    const auto stick = [&] {
        return std::pair<int, int>(static_cast<std::int8_t>(read_u8(rec() + af::stick_x)),
                                   static_cast<std::int8_t>(read_u8(rec() + af::stick_y)));
    };
    for (const std::int16_t d : {0, 4, 8}) {
        // With no move marked, even a first draw of 0 selects none. The second draw modulo 4 picks
        // the push: 0, 4 and 8 all give the first one.
        ASSERT_TRUE(script_pool({0, d}));
        run(func_8011E864);
        EXPECT_EQ(stick(), (std::pair<int, int>(0, 80))) << d;
    }
    ASSERT_TRUE(script_pool({999, 7}));
    run(func_8011E864);
    EXPECT_EQ(stick(), (std::pair<int, int>(-80, 0)));
    EXPECT_EQ(read_u16(rec() + af::buttons_held), 0x1234);
    EXPECT_EQ(read_u16(rec() + af::buttons_pressed), 0x4321);
    mark(0, 52);
    // 52 is now marked, so the first draw is enough to take its push and no second one is made.
    ASSERT_TRUE(script_pool({400}));
    run(func_8011E864);
    EXPECT_EQ(stick(), (std::pair<int, int>(80, 0)));
    EXPECT_EQ(pool_draws(), 1);
    // Move indexes outside the move table's 548 entries count as unmarked.
    write_u16(ai::stick_moves, static_cast<std::uint16_t>(-30000));
    write_u16(ai::stick_moves + 2, 548);
    write_u16(ai::stick_moves + 4, 0x7FFF);
    ASSERT_TRUE(script_pool({0, 1}));
    run(func_8011E864);
    EXPECT_EQ(stick(), (std::pair<int, int>(0, -80)));
}

TEST_F(PlayAi, TheSituationFifteenHandlerEndsWhenTheOpponentLeavesIt) {
    const auto handler = [&] {
        // Cleared before each call, so that the value returned is what this one call pressed.
        write_u16(rec() + af::buttons_held, 0);
        run(func_8010F740);
        return read_u16(rec() + af::buttons_held);
    };
    write_u32(rec() + af::opponent_situation, 15);
    write_f32(rec() + af::distance, 200.0f);
    write_f32(rec() + af::edge_distance, 50.0f);
    write_u16(ai::direction_buttons + 2 * 0, 0x0800); // heading 0: along +z
    put_point(ai::opponent_point, 0.0f, 0.0f, 100.0f);
    set(10);
    EXPECT_EQ(handler(), 0x0800) << "walks toward the opponent";
    // At a distance of 50 the walk is over: this call presses nothing and moves to phase 1, which
    // waits for the opponent's body flag.
    write_f32(rec() + af::distance, 50.0f);
    EXPECT_EQ(handler(), 0);
    EXPECT_EQ(phase(), 1);
    write_u16(slot(1) + sf::body_flags, 1);
    EXPECT_EQ(handler(), ai::pad::c_left);
    EXPECT_EQ(phase(), 2);
    // Situation 58 takes phase 2 to phase 3 and then holds it there. Phase 4 is reached once the
    // self has left 58.
    write_u32(rec() + af::self_situation, 58);
    handler();
    EXPECT_EQ(phase(), 3);
    handler();
    EXPECT_EQ(phase(), 3) << "58 waits";
    write_u32(rec() + af::self_situation, 1);
    handler();
    EXPECT_EQ(phase(), 4);
    EXPECT_EQ(handler(), ai::pad::l) << "L in the frame the command ends";
    EXPECT_EQ(command(), 0);
    // Any phase ends once the opponent is in another situation.
    for (const std::int32_t ph : {0, 1, 2, 3, 4}) {
        set(11, ph);
        // The opponent's situation is checked before the phase's own work, so the command ends
        // without pressing anything, whichever phase it was in.
        write_u32(rec() + af::opponent_situation, 14);
        EXPECT_EQ(handler(), 0);
        EXPECT_EQ(command(), 0) << ph;
    }
}

TEST_F(PlayAi, TheSituationThreeHandlerPressesForItsTimer) {
    put_double(ai::press_reach_long, 100.0);
    put_double(ai::press_reach_short, 0.1);
    write_u32(rec() + af::opponent_situation, 3);
    write_u32(rec() + af::self_situation, 1);
    // Starts command c in phase 1 and counts the frames in which exactly A is held. Thirty frames
    // outlast the longest timer, so the count is limited by the timer: a timer of 3 gives 2
    // presses and one of 15 gives 14.
    const auto presses = [&](std::int32_t c, float distance) {
        set(c, 1);
        write_f32(rec() + af::perceived_distance, distance);
        int n = 0;
        for (int f = 0; f < 30; ++f) {
            write_u16(rec() + af::buttons_held, 0);
            run(func_801114F4);
            n += read_u16(rec() + af::buttons_held) == ai::pad::a ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(presses(19, 0.05f), 2) << "timer 3";
    EXPECT_EQ(presses(20, 50.0f), 14) << "timer 15";
    // 0.1f, widened, is above the constant 0.1: out of reach.
    EXPECT_EQ(presses(21, 0.1f), 0);
    EXPECT_EQ(phase(), 1);
    // Facings exactly 1792 apart keep phase 0; 1793 move on.
    set(19, 0);
    write_u32(slot(0) + sf::heading, 1792);
    run(func_801114F4);
    EXPECT_EQ(phase(), 0);
    // The limit also holds for a heading on the negative side: -1793 counts as 1793 apart.
    write_u32(slot(0) + sf::heading, static_cast<std::uint32_t>(-1793));
    run(func_801114F4);
    EXPECT_EQ(phase(), 1);
    // Out of situation 3 in phase 0 the command ends and, turned away, command 0 starts at phase 1.
    set(19, 0);
    write_u32(rec() + af::opponent_situation, 4);
    run(func_801114F4);
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(phase(), 1);
}

// --- Same-frame passes -------------------------------------------------------------------------------

TEST_F(PlayAi, AHandlerThatAsksForEveryPassStopsAtSixteen) {
    // The setter restarts command 12 and sets the bit for another pass, so each pass leads to the
    // next. Without a limit the frame would never end.
    routines().on_call(other_handler, [](std::uint8_t* m, GuestContext* c) {
        call(m, c, func_8010D404, 12);
        return 0u;
    });
    // Slot 2 is computer-controlled; its action's handler does nothing.
    constexpr std::uint32_t still = 0x81E00030u;
    routines().install<still>();
    write_u32(action_handler_table + 4 * 1, still);
    // SetUp makes slot 0 computer-controlled, so slot 2 needs the bit from here for its step to
    // run.
    write_u8(slot(2) + sf::control, 0x04);
    write_u16(slot(2) + sf::action, 1);
    write_u32(rec(2) + af::command, 12);
    // The message about the limit goes to stderr, and the child process is what lets the test read
    // it. The call counts come back by way of stdout for the same reason.
    const quorix_testing::ChildResult r = quorix_testing::run_in_child([&] {
        for (int f = 0; f < 3; ++f) {
            // Makes each printed number the count for one frame: the limit of sixteen starts
            // afresh with every frame.
            routines().clear_calls();
            run(func_8012AC30, {2});
            std::printf("%zu ", routines().calls_to(other_handler).size());
        }
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.out, "16 16 16 ");
    std::size_t lines = 0;
    // Counts how often the message appears; each search starts one character after the last hit,
    // so no hit is counted twice. Three frames reach the limit but the message is printed once,
    // which keeps a stuck handler from filling the log.
    for (std::size_t at = r.err.find("computer step"); at != std::string::npos;
         at = r.err.find("computer step", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1u) << r.err;
}

} // namespace
