// The match as the mode sees it: the flow states and their frame counts, the rotating slot
// update with its control input, the countdown and count, the recording of results with its
// draws and averages, the elimination credit, the carry-over records, the order words and the
// result simulation's grouping and simulated time.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/screen.h"
#include "tvn2_testing/action_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::ActionHarness;
namespace sf = tvn2::play::slot_field;
namespace cf = tvn2::play::control_field;

constexpr std::uint32_t stand_in_base = 0x81F20000u;
std::vector<std::uint32_t> order; // slots in the order their action ran

void record_order(std::uint8_t* rdram, GuestContext* ctx) {
    order.push_back(lw(rdram, static_cast<std::uint32_t>(ctx->r4) + context_field::slot));
}

class PlayMatch : public ActionHarness {
protected:
    void SetUp() override {
        ActionHarness::SetUp();
        set_stand_ins(stand_in_base, record_order);
        order.clear();
        write_u16(fade_level, 255);
        // The clock caption shows 0:00 already, so the first second of play draws no digits.
        const std::uint8_t shown[5] = {0, 0, 10, 0, 0};
        for (std::uint32_t k = 0; k < 5; ++k) {
            write_u8(match_clock_display::cache + k, shown[k]);
        }
    }
    std::int32_t state() const { return static_cast<std::int32_t>(read_u32(match::flow_state)); }
    void step() { run(func_80127AA0); }
    int steps_until_state_changes(int limit = 200) {
        const std::int32_t from = state();
        for (int n = 1; n <= limit; ++n) {
            step();
            if (state() != from) {
                return n;
            }
        }
        return -1;
    }
    std::uint8_t status() const { return read_u8(match::status); }
    void set_type(std::uint32_t v) { write_u32(match::type_flags, v); }
    void set_rules(std::uint32_t v) { write_u32(match::rule_flags, v); }
    std::uint32_t result() const { return read_u32(match::result_flags); }
    // Lists {a, b, -1 ...} at `at`.
    void put_list(std::uint32_t at, std::initializer_list<std::int32_t> v) {
        std::uint32_t i = 0;
        for (const std::int32_t s : v) {
            write_u32(at + 4 * i++, u(s));
        }
        for (; i < 4; ++i) {
            write_u32(at + 4 * i, 0xFFFFFFFFu);
        }
    }
};

// (State 0 places the participants, whose move probes pose the models through the engine's
// animation streams; it runs on the runtime, not here.)
TEST_F(PlayMatch, TheOpeningLastsThirtyOneFramesAndStartsPlay) {
    write_u32(match::flow_state, 1);
    EXPECT_EQ(steps_until_state_changes(), 31);
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(read_u8(match::play_flags) & 1, 1);
    // A state of 11 or more does nothing.
    write_u32(match::flow_state, 11);
    step();
    EXPECT_EQ(state(), 11);
}

TEST_F(PlayMatch, ASimulatedMatchRecordsItsResultAfterThePlacement) {
    set_type(match::type_bit::simulated);
    write_u32(match::flow_state, 9);
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u8(slot(k) + sf::control, 0x08);
    }
    step();
    EXPECT_EQ(state(), 10);
    EXPECT_EQ(result() & 0x1100000u, 0x1100000u);
    EXPECT_NE(status() & match::status_bit::match_over, 0);
    step();
    EXPECT_EQ(state(), 10);
}

TEST_F(PlayMatch, ThePeriodPathRunsItsStatesWithTheirFrameCounts) {
    set_rules(match::rule_bit::periods);
    write_u32(match::flow_state, 3);
    write_u8(match::status, match::status_bit::next_period);
    step();
    EXPECT_EQ(state(), 5);
    EXPECT_EQ(steps_until_state_changes(), 46); // the fade is already opaque
    EXPECT_EQ(state(), 6);
    // (State 6 shows the clock caption, which needs the screen's set-up; it is not run here.)
    write_u32(match::flow_state, 7);
    write_u16(fade_level, 0); // the fade is already clear
    EXPECT_EQ(steps_until_state_changes(), 1);
    EXPECT_EQ(state(), 8);
    EXPECT_EQ(read_u32(match::period_counter), 1u);
    EXPECT_EQ(steps_until_state_changes(), 50);
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(status() & 0x0C, 0);
}

TEST_F(PlayMatch, TwoDecisionsInOneFrameReachTheDecisionStateOnce) {
    // A two-team match: any elimination decides. Two reason bits decide in the same frame.
    set_type(match::type_bit::two_team);
    write_u32(match::flow_state, 2);
    write_u32(match::counting_slot, 0xFFFFFFFFu);
    write_u16(slot(0) + sf::result_flags, 0x08);
    write_u32(slot(0) + sf::holder, 1);
    write_u16(slot(2) + sf::result_flags, 0x40);
    write_u32(slot(2) + sf::holder, 3);
    step();
    EXPECT_EQ(state(), 3);
    EXPECT_EQ(read_u16(slot(2) + sf::result_flags) & 0x40, 0) << "every check still ran";
}

TEST_F(PlayMatch, TheResultDisplayWritesNoCaptionForNoSlotAndEndsOnAPress) {
    write_u32(match::flow_state, 4);
    write_u8(match::status, match::status_bit::show_caption);
    write_u32(match::decided_slot, 0xFFFFFFFFu);
    write_u16(match::caption_word, 0x1234);
    write_u32(match::caption_words - 4, 0x55u); // what slot -1 would read
    for (int n = 0; n < 100; ++n) {
        step();
    }
    EXPECT_EQ(read_u16(match::caption_word), 0x1234);
    EXPECT_EQ(read_u32(match::display_frames), 91u) << "held until a press";
    EXPECT_EQ(status() & match::status_bit::match_over, 0);
    write_u16(match::pad_states + 12 * 2 + 6, 0x8000); // A on pad 2
    step();
    EXPECT_NE(status() & match::status_bit::match_over, 0);
}

TEST_F(PlayMatch, TheCarryOverRecordRoundTripsInItsFactorOrder) {
    const float factors[5] = {11.0f, 22.0f, 33.0f, 44.0f, 3000000000.0f}; // +0x2A4 .. +0x2B4
    for (std::uint32_t n = 0; n < 5; ++n) {
        write_f32(slot(1) + sf::factors + 4 * n, factors[n]);
    }
    write_u16(slot(1) + sf::meter1, 0x1C8); // the low byte is carried
    write_u8(slot(1) + sf::carried_flags, 0x03);
    write_u8(slot(1) + sf::hurt_index, 2);
    write_u32(match::flow_state, 4);
    write_u32(match::display_frames, 29999);
    step();
    const std::uint32_t r = match::carry_over + 8;
    // Bytes 1-5: +0x2A4, +0x2AC, +0x2B0, +0x2A8, +0x2B4; 3e9 is taken as 3e9 - 2^31 with bit 31.
    const std::uint8_t expected[8] = {0xC8, 11, 33, 44, 22, static_cast<std::uint8_t>(3000000000u & 0xFF), 3, 2};
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(read_u8(r + i), expected[i]) << i;
    }
    run(func_80129C74, {1, 0, 0});
    for (std::uint32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(read_f32(slot(1) + sf::factors + 4 * n), factors[n]) << n;
    }
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(1) + sf::meter1)), 0xC8);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(1) + sf::meter1_max)), 0xC8);
    EXPECT_EQ(read_u8(slot(1) + sf::hurt_index), 2);
    // An abandoned match writes none.
    write_u8(r, 0x77);
    write_u32(match::abandoned, 1);
    write_u32(match::flow_state, 4);
    write_u32(match::display_frames, 29999);
    write_u8(match::status, 0);
    step();
    EXPECT_EQ(read_u8(r), 0x77);
}

TEST_F(PlayMatch, TheUpdateStartsAtARotatingSlot) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(slot(k) + sf::action, 9);
    }
    write_u32(match::update_start_slot, 2);
    run(func_8012A86C, {1});
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 3, 0, 1}));
    order.clear();
    run(func_8012A86C, {1});
    EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 0, 1, 2}));
    // A leader of a paired group goes first with its partner, whatever the start.
    order.clear();
    write_u16(slot(1) + sf::update_flags, 0x04);
    write_u32(slot(1) + sf::link_first, 3);
    run(func_8012A86C, {1});
    EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 3, 0, 2}));
}

TEST_F(PlayMatch, TheStickAndTheControlSwitch) {
    const std::uint32_t pad = match::pad_states;
    const auto stick = [&](std::int8_t x, std::int8_t y) {
        write_u8(pad + 10, static_cast<std::uint8_t>(x));
        write_u8(pad + 11, static_cast<std::uint8_t>(y));
        run(func_8012AC30, {0});
        return read_u8(actor_control(0) + cf::stick_deflected);
    };
    EXPECT_EQ(stick(40, -40), 0);
    EXPECT_EQ(stick(41, 0), 1);
    EXPECT_EQ(stick(0, -41), 1);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(actor_control(0) + cf::stick_y)), -41);

    // Z newly pressed with a C-button held switches to the computer; holding it does not again.
    write_u16(pad + 4, 0x2001);
    write_u16(pad + 6, 0x2000);
    run(func_8012AC30, {0});
    EXPECT_EQ(read_u8(slot(0) + sf::control) & 0x04, 0x04);
    write_u16(pad + 6, 0);
    run(func_8012AC30, {0});
    EXPECT_EQ(read_u8(slot(0) + sf::control) & 0x04, 0x04);
    write_u16(pad + 6, 0x2000);
    run(func_8012AC30, {0});
    EXPECT_EQ(read_u8(slot(0) + sf::control) & 0x04, 0);
    // Not in a two-team match.
    set_type(match::type_bit::two_team);
    run(func_8012AC30, {0});
    EXPECT_EQ(read_u8(slot(0) + sf::control) & 0x04, 0);
}

TEST_F(PlayMatch, TheCountdownStepShortensAsItRunsDown) {
    write_u8(match::countdown_rule, 1);
    write_u8(match::countdown_starts + 1, 8);
    write_u32(match::counting_slot, 0xFFFFFFFFu);
    write_u32(match::countdown_value, 8);
    write_u16(slot(2) + sf::state_flags, 0x20);
    write_u8(slot(2) + sf::control, 0x08);
    std::vector<int> seconds_per_number;
    int frames = 0;
    std::uint32_t last = 8;
    for (int n = 0; n < 30 * 40 && last > 1; ++n) {
        run(func_80128AD8);
        ++frames;
        if (read_u32(match::countdown_value) != last) {
            last = read_u32(match::countdown_value);
            seconds_per_number.push_back(frames / 30);
            frames = 0;
        }
    }
    EXPECT_EQ(seconds_per_number, (std::vector<int>{2, 2, 2, 3, 3, 3, 4}));
    // Leaving posture 0x20 resets it to the full value.
    write_u16(slot(2) + sf::state_flags, 0);
    run(func_80128AD8);
    EXPECT_EQ(read_u32(match::countdown_value), 8u);
}

TEST_F(PlayMatch, WinnersAverageTheirMeterOneIntoThePointsDifference) {
    write_f64(match::difference_scale, 1.0);
    write_u16(slot(0) + sf::meter1, 40);
    write_u16(slot(1) + sf::meter1, 61);
    write_u16(slot(2) + sf::meter1, 0);
    const std::uint32_t w = 0x80200000u, l = 0x80200010u;
    put_list(w, {0, 1});
    put_list(l, {2});
    run(func_8012B1F8, {w, l, 0x100000u, 0});
    EXPECT_EQ(read_u32(match::points_difference), 50u);
    EXPECT_EQ(read_u16(slot(0) + sf::result_flags) & 4, 4);
    EXPECT_EQ(read_u16(slot(2) + sf::result_flags) & 1, 1);
    EXPECT_EQ(read_u8(slot(2) + sf::control) & 0x08, 0) << "no replacement: inactive";
    EXPECT_EQ(read_u16(match::result_entry_count), 1u);
}

TEST_F(PlayMatch, ALatePartnerEntersWhenItsLeaderAllows) {
    // Slot 3 waits away; its leader, slot 1, stands, and the partner-entry event is up. Slot 2 is
    // in use, so whichever of the two the draw tries first, slot 3 is the one that enters.
    set_type(match::type_bit::partner_team);
    set_rules(match::rule_bit::late_partner);
    empty_slot(3);
    write_u8(slot(3) + sf::control, 0x02);
    write_u16(slot(1) + sf::action, 1);
    write_u16(slot(1) + sf::kept_id, 7);
    write_u16(match::partner_entry_bits + 2, 0x10);
    write_u16(match::event_bits, 0x10);
    run(func_80130D70);
    EXPECT_EQ(read_u16(slot(3) + sf::in_use), 7);
    EXPECT_EQ(read_u16(slot(3) + sf::phase), 10);
    EXPECT_NE(read_u8(slot(1) + sf::pool_bits) & 0x08, 0);
    EXPECT_EQ(read_u16(match::event_bits) & 0x30, 0);
}

TEST_F(PlayMatch, TheEntryTakesTheCarriedResultBits) {
    write_u32(match::carried_result_bits + 4, 0x40000000u);
    write_u8(slot(1) + sf::carried_flags, 0x02);
    const std::uint32_t w = 0x80200000u, l = 0x80200010u;
    put_list(w, {0});
    put_list(l, {1});
    run(func_8012B1F8, {w, l, 0x100000u, 0});
    EXPECT_EQ(result() & 0x40000000u, 0x40000000u);
    EXPECT_EQ(read_u32(match::result_entries + 8), result());
}

TEST_F(PlayMatch, JudgmentsWithoutAWinnerAreDraws) {
    // Two teams, no one in posture 0x20: a decided draw.
    set_type(match::type_bit::two_team);
    write_u32(match::team_masks, match::type_bit::two_team);
    write_u32(match::team_masks + 4, match::type_bit::two_team);
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u8(slot(k) + sf::control, 0x08);
    }
    EXPECT_EQ(v0(func_801295E0, {0x10000}), 1);
    EXPECT_EQ(result() & 0xFFFFFu, 0x20800u);
    EXPECT_NE(result() & 0x100000u, 0u);
    // A plain match over on time under the points rule: both sides empty, a draw on time.
    set_type(match::type_bit::points_decide);
    EXPECT_EQ(v0(func_801295E0, {0x4000}), 1);
    EXPECT_EQ(result(), 0x104800u);
}

TEST_F(PlayMatch, AnEliminationCreditsNoWinnerForItselfOrAnEmptySlot) {
    set_type(match::type_bit::two_team);
    write_u16(slot(1) + sf::result_flags, 0x20);
    write_u32(slot(1) + sf::holder, 1); // itself
    EXPECT_EQ(v0(func_8012901C, {0x20}), 1);
    EXPECT_EQ(read_u32(match::first_winner), 0xFFFFFFFFu);
    EXPECT_EQ(result() & 0x101000u, 0x101000u);
    empty_slot(3);
    write_u16(slot(2) + sf::result_flags, 0x20);
    write_u32(slot(2) + sf::holder, 3);
    EXPECT_EQ(v0(func_8012901C, {0x20}), 1);
    EXPECT_EQ(read_u32(match::first_winner), 0xFFFFFFFFu);
    write_u16(slot(0) + sf::result_flags, 0x20);
    write_u32(slot(0) + sf::holder, 2);
    EXPECT_EQ(v0(func_8012901C, {0x20}), 1);
    EXPECT_EQ(read_u32(match::first_winner), 2u);
}

TEST_F(PlayMatch, SimulatedTimeStaysWithinTwiceTheCapAndNeverRunsBack) {
    write_f64(match::simulated_scale, 0.001);
    write_u8(match::time_limit_code, 1);
    write_u8(match::time_limits + 1, 100); // 100 minutes left
    const std::uint32_t k = 0x80200000u;
    for (const std::int16_t doubling : {0, 999}) {
        write_u32(match::match_clock, 0);
        write_u32(match::match_clock + 4, 0);
        write_u32(k, 0x2000);
        write_u32(random_seed, 3);
        ASSERT_TRUE(script_pool({doubling, 899})); // the doubling chance, then r = 899
        run(func_8012CC2C, {k});
        const std::uint32_t total = 60 * read_u32(match::match_clock) + read_u32(match::match_clock + 4);
        EXPECT_LE(total, doubling == 0 ? 3000u : 1500u);
        EXPECT_GE(total, doubling == 0 ? 2990u : 1490u);
    }
    // Without a time limit the remaining time is negative: it counts as 0, the clock stays.
    write_u8(match::time_limit_code, 0);
    write_u32(match::match_clock, 5);
    write_u32(match::match_clock + 4, 0);
    write_u32(k, 0x2000);
    ASSERT_TRUE(script_pool({999, 899}));
    run(func_8012CC2C, {k});
    EXPECT_EQ(read_u32(match::match_clock), 5u);
    EXPECT_EQ(read_u32(match::match_clock + 4), 0u);
}

TEST_F(PlayMatch, TheFallbackGroupTakesOnlySlotsInUse) {
    set_type(0);
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u8(slot(k) + sf::control, 0);
    }
    write_u8(slot(0) + sf::control, 0x08); // the only active participant
    empty_slot(1);
    const std::uint32_t groups = 0x80200000u;
    EXPECT_EQ(v0(func_8012C9AC, {groups}), 1);
    EXPECT_EQ(read_u32(groups), 0u);
    EXPECT_EQ(read_u32(groups + 4), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(groups + 16), 1u);
    // The simulation then records a winner and no loser.
    run(func_8012C36C);
    EXPECT_EQ(read_u32(match::first_winner), 0u);
    EXPECT_EQ(result() & 0x1100000u, 0x1100000u);
    EXPECT_EQ(read_u16(slot(1) + sf::result_flags) & 1, 0);
}

TEST_F(PlayMatch, WithoutHeapBlocksTheSimulationChoosesNoFinishingMove) {
    // A heap whose rover the game overwrote gives no blocks. Only a win by count is allowed, and
    // both participants have a candidate (move 5) for it.
    write_u32(tvn2::heap_rover, 0xFFFFFFF0u);
    write_u32(match::rule_flags, 0x10);
    write_u32(0x8003D924u, 0x80200100u);
    write_u16(0x80200100u, 5);
    write_u16(0x8020010Au, 0xFFFF);
    for (std::uint32_t k = 0; k < 2; ++k) {
        write_u16(0x800906B0u + 0x448 * k + 10, 77);
        write_u32(0x800A4AC0u + 0x4480 * k + 32 * 5 + 0x1C, 0x80);
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u8(slot(k) + sf::control, k < 2 ? 0x08 : 0);
        write_u16(slot(k) + sf::finishing_move, 0x1234);
    }
    run(func_8012C36C);
    EXPECT_EQ(result() & 0x1101000u, 0x1101000u);
    const std::int32_t loser = static_cast<std::int32_t>(read_u32(match::first_winner)) == 0 ? 1 : 0;
    EXPECT_EQ(read_u16(slot(static_cast<std::uint32_t>(loser)) + sf::finishing_move), 0xFFFFu);
}

} // namespace
