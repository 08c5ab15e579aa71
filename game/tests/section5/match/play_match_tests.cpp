// The match as the mode sees it: the set-up's pool groups, the flow states and their frame
// counts with the new period's headings, the rotating slot update with its control input, the
// countdown and the count with its near miss, the recording of results with its draws and
// averages, the elimination credit and the pool's last elimination, the carry-over records, the
// order words and the result simulation's grouping and simulated time; and whole matches from
// their reset, played to the end of the result display or simulated.
#include "tvn2/controllers.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/replay.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/play/screen.h"
#include "tvn2/scene.h"
#include "tvn2/sound_effects.h"
#include "tvn2/text.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_testing/action_harness.h"
#include "tvn2_testing/play_mode_fakes.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/rom_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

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
    void set_type(std::uint32_t v) { write_u32(match_rule_word, v); }
    void set_rules(std::uint32_t v) { write_u32(match_mode_word, v); }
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

TEST_F(PlayMatch, TheOpeningLastsThirtyOneFramesAndStartsPlay) {
    write_u32(match::flow_state, 1);
    EXPECT_EQ(steps_until_state_changes(), 31);
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(read_u8(match_state_flags) & 1, 1);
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
    write_u16(camera::request, 0x1234);
    write_u32(match::caption_words - 4, 0x55u); // what slot -1 would read
    for (int n = 0; n < 100; ++n) {
        step();
    }
    EXPECT_EQ(read_u16(camera::request), 0x1234);
    EXPECT_EQ(read_u32(match::display_frames), 91u) << "held until a press";
    EXPECT_EQ(status() & match::status_bit::match_over, 0);
    tvn2::sh(rdram, tvn2::controllers::pad_state_of(2) + tvn2::controllers::pad::pressed, 0x8000); // A on pad 2
    step();
    EXPECT_NE(status() & match::status_bit::match_over, 0);
    EXPECT_EQ(read_u32(match::display_frames), 30000u);
    // The next frame without a press holds the counter at 91 again; the match stays over.
    tvn2::sh(rdram, tvn2::controllers::pad_state_of(2) + tvn2::controllers::pad::pressed, 0);
    step();
    EXPECT_EQ(read_u32(match::display_frames), 91u);
    EXPECT_NE(status() & match::status_bit::match_over, 0);
}

TEST_F(PlayMatch, ANewPeriodTurnsOnlyParticipantsInUseTowardASlot) {
    // Slot 0 faces slot 1; slot 1 is empty with a stale +0x0C; slots 2 and 3 face no slot.
    set_rules(match::rule_bit::periods);
    write_u32(tvn2::draw_record_pool_word, 0x80680000u);
    write_u32(match::flow_state, 6);
    const float places[4][2] = {{0.0f, -100.0f}, {0.0f, 100.0f}, {100.0f, 0.0f}, {-100.0f, 0.0f}};
    const std::int32_t faced[4] = {1, 0, 7, -1};
    constexpr std::int32_t unturned = 0x7000;
    empty_slot(1);
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_f32(match::period_places + 8 * k, places[k][0]);
        write_f32(match::period_places + 8 * k + 4, places[k][1]);
        write_u32(slot(k) + sf::faced, u(faced[k]));
        put_heading(k, unturned + static_cast<std::int32_t>(k));
    }
    for (int n = 0; n < 14; ++n) {
        step();
    }
    EXPECT_EQ(read_u32(slot(0) + sf::heading), u(unturned)) << "nothing before frame 15";
    step();
    EXPECT_EQ(read_f32(slot(1) + sf::position[2]), 100.0f) << "every slot is placed";
    const std::uint32_t record = 0x80200000u;
    run(func_8013F880, {slot(0) + sf::position, slot(1) + sf::position, record});
    EXPECT_EQ(read_u32(slot(0) + sf::heading), read_u32(record + 0xC));
    for (std::uint32_t k = 1; k < 4; ++k) {
        EXPECT_EQ(read_u32(slot(k) + sf::heading), u(unturned + static_cast<std::int32_t>(k))) << k;
    }
    EXPECT_EQ(state(), 6);
    EXPECT_EQ(steps_until_state_changes(), 16) << "state 7 on frame 31";
    EXPECT_EQ(state(), 7);
}

TEST_F(PlayMatch, LeavingTheCountLateInItsSecondSecondPlaysTheNearMiss) {
    // The near miss is its caption's commentary script and, below 50 in meter 1, sounds 48 and
    // 226 for the slot: without a sound driver each request leaves its id's handle word at 0.
    // The script address is the test's own: the commentary only passes it on.
    constexpr std::uint32_t near_miss_script = 0x80123450u, untouched = 0x12345678u;
    write_u32(script_words + 4, near_miss_script);
    const std::uint32_t clock = match::count_clocks + match::clock_size * 1;
    struct Case {
        bool fast;
        std::uint32_t seconds, frames;
        std::int16_t meter1;
        bool near_miss, sounds;
    };
    const Case cases[] = {{false, 2, 19, 40, false, false}, {false, 2, 20, 40, true, true},
                          {true, 2, 44, 40, false, false},  {true, 2, 45, 40, true, true},
                          {false, 1, 29, 40, false, false}, {true, 1, 59, 40, false, false},
                          {false, 2, 25, 50, true, false}};
    for (const Case& c : cases) {
        set_rules(c.fast ? match::rule_bit::fast_count : 0);
        write_u32(commentary_pointer, 0);
        write_u32(sfx::id_handles + 4 * 48, untouched);
        write_u32(sfx::id_handles + 4 * 226, untouched);
        write_u16(slot(1) + sf::meter1, static_cast<std::uint16_t>(c.meter1));
        write_u32(match::counting_slot, 1);
        write_u32(match::last_count, c.seconds);
        write_u32(clock + 4, c.seconds);
        write_u32(clock + 8, c.frames);
        run(func_8012875C); // slot 1 has left the counted condition (+0x60 bit 10 clear)
        const std::string what = std::to_string(c.fast) + " " + std::to_string(c.seconds) + ":" +
                                 std::to_string(c.frames) + " meter " + std::to_string(c.meter1);
        EXPECT_EQ(read_u32(commentary_pointer), c.near_miss ? near_miss_script : 0u) << what;
        for (const std::uint32_t id : {48u, 226u}) {
            EXPECT_EQ(read_u32(sfx::id_handles + 4 * id), c.sounds ? 0u : untouched) << what << " sound " << id;
        }
        EXPECT_EQ(read_u32(match::counting_slot), 0xFFFFFFFFu);
        EXPECT_EQ(read_u32(match::last_count), 0u);
        EXPECT_EQ(read_u32(clock + 4) | read_u32(clock + 8), 0u);
    }
}

TEST_F(PlayMatch, ThePoolsLastEliminationCountsOnlySlotsInUse) {
    // Slot 1 goes out with the pool spent; slot 0 stays; slot 3 is empty and its stale flags say
    // not out. Slot 2 is in use (two left: no decision) or empty.
    struct Case {
        std::uint32_t type;
        bool slot2_in_use;
        std::int32_t decided;
    };
    const Case cases[] = {{match::type_bit::pool, false, 1},
                          {match::type_bit::pool, true, 0},
                          {match::type_bit::pool | match::type_bit::grouped, false, 1},
                          {match::type_bit::pool | match::type_bit::grouped, true, 0}};
    for (const Case& c : cases) {
        set_type(c.type);
        write_u32(match::pool_size, 4);
        write_u32(match::pool_next, 4);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u16(slot(k) + sf::in_use, static_cast<std::uint16_t>(k + 1));
            write_u16(slot(k) + sf::result_flags, 0);
            write_u8(slot(k) + sf::pool_bits, 0x04); // each the last of its group
        }
        if (!c.slot2_in_use) {
            empty_slot(2);
        }
        empty_slot(3);
        EXPECT_EQ(v0(func_80129428, {1}), c.decided) << std::hex << c.type << " " << c.slot2_in_use;
        EXPECT_EQ(read_u16(slot(1) + sf::result_flags) & 1, 1);
    }
}

TEST_F(PlayMatch, TheCarryOverRecordRoundTripsInItsFactorOrder) {
    const float factors[5] = {11.0f, 22.0f, 33.0f, 44.0f, 3000000000.0f}; // +0x2A4 .. +0x2B4
    for (std::uint32_t n = 0; n < 5; ++n) {
        write_f32(slot(1) + sf::factors[n], factors[n]);
    }
    write_u16(slot(1) + sf::meter1, 0x1C8); // the low byte is carried
    write_u8(slot(1) + sf::carried_flags, 0x03);
    write_u8(slot(1) + sf::hurt_index, 2);
    write_u32(match::flow_state, 4);
    write_u32(match::display_frames, 100);
    tvn2::sh(rdram, tvn2::controllers::pad_state_of(0) + tvn2::controllers::pad::pressed,
             0x8000); // A on pad 0 ends the display
    step();
    const std::uint32_t r = slot_settings + 8;
    // Bytes 1-5: +0x2A4, +0x2AC, +0x2B0, +0x2A8, +0x2B4; 3e9 is taken as 3e9 - 2^31 with bit 31.
    const std::uint8_t expected[8] = {0xC8, 11, 33, 44, 22, static_cast<std::uint8_t>(3000000000u & 0xFF), 3, 2};
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(read_u8(r + i), expected[i]) << i;
    }
    run(func_80129C74, {1, 0, 0});
    for (std::uint32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(read_f32(slot(1) + sf::factors[n]), factors[n]) << n;
    }
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(1) + sf::meter1)), 0xC8);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(1) + sf::meter1_max)), 0xC8);
    EXPECT_EQ(read_u8(slot(1) + sf::hurt_index), 2);
    // An abandoned match writes none.
    write_u8(r, 0x77);
    write_u32(match::abandoned, 1);
    write_u32(match::flow_state, 4);
    write_u32(match::display_frames, 100);
    write_u8(match::status, 0);
    step();
    EXPECT_NE(status() & match::status_bit::match_over, 0);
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

// In action 76 the signed byte +0x0C of the opponent's move names the factor +0x2A4 + 4 x byte
// that both the low test and the held participant's drift read, the same for an index past the
// five factors as for one of them; a move outside guest memory reads as the empty move (index 0).
TEST_F(PlayMatch, TheHeldFactorIsTheOneTheOpponentsMoveNamesForTheLowTestAndTheDrift) {
    const std::uint32_t move = slot_move(1, 5).address();
    struct Case {
        const char* what;
        std::uint32_t word;
        std::int8_t index;
    };
    for (const Case c : {Case{"the third factor", move, 2}, Case{"past the five", move, 6},
                         Case{"before the first", move, -1}, Case{"a move outside guest memory", 0x00000100u, 0}}) {
        for (std::int32_t k = -1; k <= 6; ++k) {
            write_f32(slot(0) + sf::factors[static_cast<std::uint32_t>(k)], 9.0f);
        }
        write_f32(slot(0) + sf::factors[static_cast<std::uint32_t>(c.index)], 2.0f);
        write_u8(move + 0x0C, static_cast<std::uint8_t>(c.index));
        write_u32(slot(1) + move_field::descriptor, c.word);
        write_u16(slot(0) + sf::action, 76);
        write_u32(slot(0) + sf::faced, 1);
        write_f64(match::low_factor, 3.0);
        EXPECT_EQ(v0(func_80128580, {0}), 1) << c.what;
        write_f64(drift_constant::held_factor, 1.0);
        write_u16(slot(1) + sf::state_flags, 0x08);
        write_f32(slot(0) + sf::position, 100.0f);
        write_f32(slot(0) + sf::position[2], 0.0f);
        run(func_80148360, {slot(0), slot(1), 0});
        EXPECT_FLOAT_EQ(read_f32(slot(0) + sf::position), 105.0f) << c.what << ": 2.5 toward the side, by 2.0";
    }
}

TEST_F(PlayMatch, TheStickAndTheControlSwitch) {
    const auto pad = tvn2::controllers::pad_state_of(0);
    const auto stick = [&](std::int8_t x, std::int8_t y) {
        tvn2::sb(rdram, pad + tvn2::controllers::pad::stick_x, static_cast<std::uint8_t>(x));
        tvn2::sb(rdram, pad + tvn2::controllers::pad::stick_y, static_cast<std::uint8_t>(y));
        run(func_8012AC30, {0});
        return read_u8(actor_control(0) + cf::stick_deflected);
    };
    EXPECT_EQ(stick(40, -40), 0);
    EXPECT_EQ(stick(41, 0), 1);
    EXPECT_EQ(stick(0, -41), 1);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(actor_control(0) + cf::stick_y)), -41);

    // Z newly pressed with a C-button held switches to the computer; holding it does not again.
    tvn2::sh(rdram, pad + tvn2::controllers::pad::held, 0x2001);
    tvn2::sh(rdram, pad + tvn2::controllers::pad::pressed, 0x2000);
    run(func_8012AC30, {0});
    EXPECT_EQ(read_u8(slot(0) + sf::control) & 0x04, 0x04);
    tvn2::sh(rdram, pad + tvn2::controllers::pad::pressed, 0);
    run(func_8012AC30, {0});
    EXPECT_EQ(read_u8(slot(0) + sf::control) & 0x04, 0x04);
    tvn2::sh(rdram, pad + tvn2::controllers::pad::pressed, 0x2000);
    run(func_8012AC30, {0});
    EXPECT_EQ(read_u8(slot(0) + sf::control) & 0x04, 0);
    // Not in a two-team match.
    set_type(match::type_bit::two_team);
    run(func_8012AC30, {0});
    EXPECT_EQ(read_u8(slot(0) + sf::control) & 0x04, 0);
}

TEST_F(PlayMatch, TheCountdownStepShortensAsItRunsDown) {
    write_u8(option_bytes, 1);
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

TEST_F(PlayMatch, ChecksThatDecideNothingAnswerZeroWhateverTheirCalleesLeft) {
    // The untimed clock over its first second, its digits drawn.
    write_u32(tvn2::draw_record_pool_word, 0x80680000u);
    for (int n = 0; n < 31; ++n) {
        EXPECT_EQ(v0(func_80128CD4), 0) << "time limit, frame " << n;
    }
    // The countdown: running between its numbers, paused while the result is shown, and reset
    // when no one is down.
    write_u8(option_bytes, 1);
    write_u8(match::countdown_starts + 1, 8);
    write_u32(match::counting_slot, 0xFFFFFFFFu);
    write_u32(match::countdown_value, 8);
    write_u16(slot(2) + sf::state_flags, 0x20);
    write_u8(slot(2) + sf::control, 0x08);
    for (int n = 0; n < 31; ++n) {
        EXPECT_EQ(v0(func_80128AD8), 0) << "countdown, frame " << n;
    }
    write_u8(match::status, match::status_bit::result_shown);
    EXPECT_EQ(v0(func_80128AD8), 0) << "paused";
    write_u8(match::status, 0);
    write_u16(slot(2) + sf::state_flags, 0);
    EXPECT_EQ(v0(func_80128AD8), 0) << "reset";
    // An elimination in a pool match that still has participants to come.
    set_type(match::type_bit::pool);
    write_u32(match::pool_size, 6);
    write_u32(match::pool_next, 4);
    write_u16(slot(3) + sf::result_flags, 0x08);
    write_u32(slot(3) + sf::holder, 0);
    EXPECT_EQ(v0(func_8012901C, {0x08}), 0);
    EXPECT_EQ(read_u16(slot(3) + sf::result_flags) & 1, 1) << "recorded as out";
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
    write_u8(time_limit_code, 1);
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
    write_u8(time_limit_code, 0);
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

// The pool's size is a guest word: a size far beyond the 40 ids of the pool table (or a negative
// next index) takes no participant from outside the table, and the simulation ends.
TEST_F(PlayMatch, ThePoolSimulationStopsAtTheEndOfThePoolTable) {
    set_type(match::type_bit::pool);
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u8(slot(k) + sf::control, 0x08);
        write_u16(slot(k) + sf::result_flags, 1); // out: each takes the next pool participant
    }
    for (const std::int32_t next : {4, -5}) {
        SCOPED_TRACE(next);
        write_u32(match::pool_size, 0x7FFFFFFFu);
        write_u32(match::pool_next, static_cast<std::uint32_t>(next));
        run(func_8012C36C);
        const auto after = static_cast<std::int32_t>(read_u32(match::pool_next));
        EXPECT_EQ(after, next < 0 ? next : 40);
    }
}

TEST_F(PlayMatch, WithoutHeapBlocksTheSimulationChoosesNoFinishingMove) {
    // A heap whose rover the game overwrote gives no blocks. Only a win by count is allowed, and
    // both participants have a candidate (move 5) for it.
    write_u32(tvn2::heap_rover, 0xFFFFFFF0u);
    write_u32(match_mode_word, 0x10);
    constexpr std::uint32_t list = 0x80200100u; // the test's own choice list, in free memory
    write_u32(tvn2::slot_descriptor_lists, list);
    write_u16(list, 5);
    write_u16(list + 10, 0xFFFF);
    for (std::uint32_t k = 0; k < 2; ++k) {
        write_u16(move_animation_index_table + 2 * move_entry(k, 5), 77);
        tvn2::sw(rdram, slot_move(k, 5) + descriptor_field::flags, 0x80);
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

// The match set-up on a synthetic ROM whose asset files are all empty: the loads leave their
// destinations alone, and the move-set build finds its choice and move lists empty.
class PlayMatchSetUp : public PlayMatch {
protected:
    void SetUp() override {
        PlayMatch::SetUp();
        start_assets(tvn2_testing::AssetTableBuilder());
        tvn2_testing::put_empty_move_lists(rdram);
    }
};

// A pick list without an end is reported once in a match, and again in the next match.
TEST_F(PlayMatchSetUp, AnEndlessPickListIsReportedOncePerMatch) {
    constexpr std::uint32_t list = 0x80200000u;
    for (std::uint32_t e = 0; e < ai::pick_limit; ++e) {
        write_u16(list + 6 * e, 0xFFFE); // threshold -2: no draw reaches it, and it is not the end
        write_u16(list + 6 * e + 2, 40); // command 40
    }
    write_u32(ai::current_record, ai::record(0));
    write_u32(ai::self_actor, slot(0).address());
    write_u32(ai::opponent_actor, slot(1).address());
    const auto reports_of = [&](int picks) {
        testing::internal::CaptureStderr();
        for (int n = 0; n < picks; ++n) {
            run(func_8010D4B8, {list});
        }
        const std::string log = testing::internal::GetCapturedStderr();
        int lines = 0;
        for (std::size_t at = log.find("has no end"); at != std::string::npos; at = log.find("has no end", at + 1)) {
            ++lines;
        }
        return lines;
    };
    run(func_801275C0);
    reports_of(1); // an earlier match of this process may not have met one yet
    run(func_801275C0);
    EXPECT_EQ(reports_of(3), 1);
    run(func_801275C0);
    EXPECT_EQ(reports_of(2), 1) << "a new match reports again";
}

TEST_F(PlayMatchSetUp, GroupSizesGiveEachSlotItsRangeOfDataRecords) {
    set_type(match::type_bit::pool);
    const std::uint8_t sizes[4] = {2, 1, 3, 1};
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u8(match::group_sizes + k, sizes[k]);
        write_u32(slot_codes + 4 * k, 10 + k);
    }
    // Record j's packed definition starts with j + 1 in its first three bits: profile +0x00.
    for (std::uint32_t j = 0; j < 7; ++j) {
        write_u8(participant_records + participant_record_size * j + match::packed_definition_offset,
                 static_cast<std::uint8_t>((j + 1) << 5));
    }
    run(func_801275C0);
    EXPECT_NE(read_u32(match_rule_word) & match::type_bit::grouped, 0u) << "a pool with groups";
    const std::uint8_t first[4] = {0, 2, 3, 6}, end[4] = {2, 3, 6, 7};
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read_u8(slot(k) + sf::record_index), first[k]) << k;
        EXPECT_EQ(read_u8(slot(k) + sf::record_end), end[k]) << k;
        EXPECT_EQ(read_u8(participant_profile(k).address()), first[k] + 1) << "data record of slot " << k;
    }
}

// A whole match on the real flow, update, action step and standing handler: two pad-controlled
// participants in a match placed like a pool match, where the first elimination decides.
// Slot 1's entry holds it in the counted condition; slot 0 stands, walking for a while on its
// pad. Pad 4 presses A in the result display.
constexpr std::uint32_t entry_vram = 0x81F30000u, held_vram = 0x81F30010u;
constexpr std::int16_t held_action = 9;

// Action 0 (every participant's first after the reset): slot 1 goes into the held action, the
// others stand.
void enter(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{lw(rdram, static_cast<std::uint32_t>(ctx->r4) + context_field::actor)};
    call(rdram, ctx, func_800F8F34, a, lh(rdram, a + sf::slot_number) == 1 ? held_action : 1);
}
// The held action: +0x60 bit 10, the counted condition, every step.
void hold_counted(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{lw(rdram, static_cast<std::uint32_t>(ctx->r4) + context_field::actor)};
    sh(rdram, a + sf::body_flags, static_cast<std::uint16_t>(lhu(rdram, a + sf::body_flags) | 0x400u));
}

class PlayHeadlessMatch : public ActionHarness {
protected:
    // The record of slot k that the front end left: meter 1, five factors, flags and hurt index.
    static constexpr std::uint8_t carried[4][8] = {{200, 50, 51, 52, 53, 54, 0x01, 1},
                                                   {150, 60, 61, 62, 63, 64, 0x02, 2},
                                                   {90, 10, 11, 12, 13, 14, 0x00, 0},
                                                   {80, 20, 21, 22, 23, 24, 0x03, 3}};

    void SetUp() override {
        ActionHarness::SetUp();
        fakes().install(tvn2_testing::play_mode_fake_table());           // the replay's engine services
        set_stand_ins(0x81F40000u, tvn2_testing::stand_after_six_steps); // actions without a handler here
        set_handler(0, entry_vram, enter);
        set_handler(1, 0x800F3F64u, func_800F3F64);
        set_handler(held_action, held_vram, hold_counted);
        tvn2_testing::put_ring_motion_constants(rdram);
        put_square_ring(250.0f);
        write_f32(speed_pair_table, 4.0f);
        write_f32(speed_pair_table + 4, 2.5f);
        write_u32(pool_state, 12345);
        write_u32(pool_increment, 7);
        // What the match set-up leaves: the type, the selection ids (slots 2 and 3 empty), the
        // flow at state 0; the tables of the section's data.
        write_u32(match_rule_word, match::type_bit::pool_placed);
        const std::uint16_t ids[4] = {3, 5, 0xFFFF, 0xFFFF};
        const float xs[4] = {-60.0f, 60.0f, 0.0f, 0.0f};
        const std::uint8_t opponents[4] = {1, 0, 3, 2};
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u16(match::selection_ids + 2 * k, ids[k]);
            write_f32(match::pool_places + 8 * k, xs[k]);
            write_f32(match::pool_places + 8 * k + 4, 0.0f);
            write_u8(match::pool_opponents + k, opponents[k]);
            write_u16(match::winner_bits + 2 * k, static_cast<std::uint16_t>(0x0001u << k));
            write_u16(match::loser_bits + 2 * k, static_cast<std::uint16_t>(0x0010u << k));
            write_u32(match::carried_result_bits + 4 * k, 0x10000000u << k);
            for (std::uint32_t i = 0; i < 8; ++i) {
                write_u8(slot_settings + slot_setting_bytes * k + i, carried[k][i]);
            }
        }
        write_f64(match::difference_scale, 2.0);
        write_u32(match::flow_state, 0);
        // The clock caption's digits take draw records from the pool.
        write_u32(tvn2::draw_record_pool_word, 0x80680000u);
        // The placement's reach probe.
        tvn2_testing::put_reach_probe_pose(rdram);
    }

    struct Run {
        std::vector<std::int32_t> states; // the flow state after each step
        std::uint32_t flags_when_pressed = 0, flags_at_second_press = 0;
    };
    // The match, step by step, until it is over (at most 400 steps). Pad 1 walks +z in steps
    // 40-59; pad 4 newly presses A in display frames 91 and 95.
    Run play_match() {
        Run r;
        int display = 0;
        for (int n = 1; n <= 400 && (read_u8(match::status) & match::status_bit::match_over) == 0; ++n) {
            const bool walking = n >= 40 && n < 60;
            tvn2::sh(rdram, tvn2::controllers::pad_state_of(0) + tvn2::controllers::pad::held, walking ? 0x0800 : 0);
            tvn2::sh(rdram, tvn2::controllers::pad_state_of(0) + tvn2::controllers::pad::pressed, n == 40 ? 0x0800 : 0);
            display = state() == 4 ? display + 1 : 0;
            const bool press = display == 91 || display == 95;
            tvn2::sh(rdram, tvn2::controllers::pad_state_of(3) + tvn2::controllers::pad::pressed, press ? 0x8000 : 0);
            if (press) {
                (display == 91 ? r.flags_when_pressed : r.flags_at_second_press) =
                    read_u32(tvn2::play::replay::match_flags);
            }
            run(func_80127AA0);
            r.states.push_back(state());
            if (n == 1) { // the reset has read the records: what the end writes is its own
                for (std::uint32_t i = 0; i < 4 * slot_setting_bytes; ++i) {
                    write_u8(slot_settings + i, 0xEE);
                }
            }
        }
        return r;
    }
    std::int32_t state() const { return static_cast<std::int32_t>(read_u32(match::flow_state)); }
    // The first step (1-based) after which the flow was in state `s`.
    static int first_step_in(const Run& r, std::int32_t s) {
        for (std::size_t i = 0; i < r.states.size(); ++i) {
            if (r.states[i] == s) {
                return static_cast<int>(i) + 1;
            }
        }
        return -1;
    }
};

TEST_F(PlayHeadlessMatch, TheCountDecidesOnItsThirdSecondAndAPressAfterTheReplayEndsTheDisplay) {
    const Run r = play_match();
    // Step 1 resets and places, 31 frames of opening, play from step 33: slot 1 is counted from
    // there, one count frame a step from step 34, so its third second falls on step 123.
    EXPECT_EQ(r.states.front(), 1);
    EXPECT_EQ(first_step_in(r, 2), 32);
    EXPECT_EQ(first_step_in(r, 3), 123);
    EXPECT_EQ(first_step_in(r, 4), 124);
    // The display counts from step 125; frame 91 (step 215) takes the press, which asks for the
    // replay of the decision (MatchFlags 0x900 from the count's win); the press of frame 95, with
    // the replay running, ends the match.
    EXPECT_EQ(r.flags_when_pressed & 0x903u, 0x900u);
    EXPECT_EQ(r.flags_at_second_press & 0x903u, 0x902u);
    ASSERT_EQ(r.states.size(), 219u);
    EXPECT_EQ(r.states.back(), 4);
    EXPECT_NE(read_u8(match::status) & match::status_bit::match_over, 0);

    // Slot 1 is out by the count (kind 0x2000) in a decided match; slot 0, its opponent and the
    // credited slot (+0x04 is 0 after the reset), wins. Bits: the decision, slot 0's winner bit,
    // slot 1's loser bit, and slot 0's carried word (its record's flag bit 0 gave +0x75 bit 1).
    const std::uint32_t flags = 0x102000u | 0x0001u | 0x0020u | 0x10000000u;
    EXPECT_EQ(read_u32(match::result_flags), flags);
    EXPECT_EQ(read_u32(match::first_winner), 0u);
    EXPECT_EQ(read_u32(match::decided_slot), 0u);
    EXPECT_EQ(read_u16(match::result_entry_count), 1u);
    const std::uint32_t e = match::result_entries;
    namespace ef = match::entry_field;
    EXPECT_EQ(read_u16(e + ef::period), 0u);
    EXPECT_EQ(read_u16(e + ef::minutes), 0u);
    EXPECT_EQ(read_u16(e + ef::seconds), 3u); // 91 frames of play at 30 a second
    EXPECT_EQ(read_u16(e + ef::finishing), 0xFFFFu) << "no move landed on the loser";
    EXPECT_EQ(read_u32(e + ef::flags), flags);
    EXPECT_EQ(read_u32(match::points_difference), 100u); // (200 - 150) x 2.0
    EXPECT_EQ(read_u16(slot(0) + sf::result_flags) & 0x05u, 0x04u);
    EXPECT_EQ(read_u16(slot(1) + sf::result_flags) & 0x0Du, 0x01u);
    EXPECT_EQ(read_u8(slot(1) + sf::control) & 0x08u, 0u) << "no replacement: inactive";
    const std::uint8_t summary[6] = {0, 0, 0, 3, 200, 150};
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(read_u8(match::summary + i), summary[i]) << i;
    }

    // The carry-over records, overwritten after the reset, are written again from the four slots:
    // what the reset took from them comes back in the same order, empty slots included.
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(read_u8(slot_settings + slot_setting_bytes * k + i), carried[k][i]) << k << " " << i;
        }
    }
}

TEST_F(PlayHeadlessMatch, ASimulatedMatchIsPlacedAndUpdatedOnceBeforeItsResult) {
    write_u32(match_rule_word, match::type_bit::pool_placed | match::type_bit::simulated);
    run(func_80127AA0);
    EXPECT_EQ(state(), 9);
    for (std::uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(read_u8(slot(k) + sf::control) & 0x08u, 0x08u) << "placed, slot " << k;
        EXPECT_EQ(read_u16(slot(k) + sf::update_flags) & 0x02u, 0x02u) << "updated, slot " << k;
    }
    EXPECT_EQ(read_u32(match::update_start_slot), 1u) << "one update frame after the reset";
    EXPECT_EQ(read_u8(match::status) & match::status_bit::match_over, 0);
    run(func_80127AA0);
    EXPECT_EQ(state(), 10);
    EXPECT_NE(read_u8(match::status) & match::status_bit::match_over, 0);
    EXPECT_EQ(read_u32(match::result_flags) & 0x1100000u, 0x1100000u) << "decided and simulated";
    run(func_80127AA0);
    EXPECT_EQ(state(), 10);
}

TEST_F(PlayHeadlessMatch, TheOrderWordsMoveOnByMatchType) {
    struct Case {
        std::uint32_t type;
        std::int32_t before[4], after[4];
    };
    // Pool-type matches: each word falls by one, and those below 0 go to the back from the
    // largest word m on (m counts the first word as at least 0, and the last two only when not
    // 0). Other matches clamp at 0; a partner-team match puts its partners at 2 and 3.
    const Case cases[] = {
        {match::type_bit::pool_placed, {0, 3, 0, 1}, {3, 2, 4, 0}},
        {match::type_bit::pool, {-2, 0, 5, 0}, {5, 6, 4, 7}},
        {0, {0, 3, 0, 1}, {0, 2, 0, 0}},
        {match::type_bit::partner_team, {0, 3, 0, 1}, {0, 2, 2, 3}},
    };
    for (const Case& c : cases) {
        write_u32(match_rule_word, c.type);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(match::order_words + 4 * k, static_cast<std::uint32_t>(c.before[k]));
        }
        run(func_80129F5C);
        for (std::uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(static_cast<std::int32_t>(read_u32(match::order_words + 4 * k)), c.after[k])
                << std::hex << c.type << " word " << k;
        }
    }
}

TEST_F(PlayHeadlessMatch, TwoRunsLeaveEqualGuestMemory) {
    play_match();
    const auto first = read_bytes(guestos::rdram_base_vram, guestos::game_rdram_size);
    const auto scratch = read_bytes(guestos::game_scratch_vram, 0x00100000u);
    TearDown();
    SetUp();
    play_match();
    EXPECT_TRUE(read_bytes(guestos::rdram_base_vram, guestos::game_rdram_size) == first);
    EXPECT_TRUE(read_bytes(guestos::game_scratch_vram, 0x00100000u) == scratch);
}

} // namespace
