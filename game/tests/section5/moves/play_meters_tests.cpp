// The participants' meters: meter-1 changes with their flash and match-event marks, the
// regeneration interval, meter-2 limits and timed states, the idle drift, the screen read-outs
// and the two status tests.
#include "tvn2/game_functions.h"
#include "tvn2/play/match_records.h"
#include "tvn2_testing/play_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;
namespace sf = tvn2::play::slot_field;

// Checks the meter and status routines by writing a participant's slot record in guest memory,
// running one routine on it and reading the record back. The helpers reach a slot by its number
// and treat 16-bit fields as signed, so meter changes can be written as plain negative numbers.
// Fields keep their values from one call to the next, and several tests rely on this: a later step
// starts from the meter, timer or flags an earlier one left, so steps cannot be reordered freely.
// Loops over cases rewrite the fields they depend on before each pass.
class PlayMeters : public PlayFixture {
protected:
    std::int16_t field(std::uint32_t k, SlotField<2> off) const {
        return static_cast<std::int16_t>(read_u16(slot(k) + off));
    }
    void set(std::uint32_t k, SlotField<2> off, std::int16_t v) {
        write_u16(slot(k) + off, static_cast<std::uint16_t>(v));
    }
    // Returns the whole state byte, so a comparison with one value also proves that no other state
    // bit is left set.
    std::uint8_t states(std::uint32_t k) const { return read_u8(slot(k) + sf::meter_state); }
    // One routine serves several operations chosen by n: 1 is the idle drift, 2 runs the timed
    // states down, 3 shortens the charged state, 4 empties the meter, 5 charges and 6 boosts.
    void op(std::uint32_t k, std::uint32_t n) { run(func_801309F4, {slot(k), n}); }
};

TEST_F(PlayMeters, MeterTwoStopsAtItsLimitsAndEntersTheFullOrEmptyState) {
    struct Case {
        std::int16_t v, d;
        std::uint8_t control, before;
        std::int16_t after, timer;
        std::uint8_t states;
    };
    // In the first row 98 + 5 would be 103: it stops at 100, sets state 0x02 and starts a timer of
    // 600. With control 1 the same change stops at 99, so neither state nor timer starts. At the
    // other end 3 - 5 stops at 0 with state 0x01 and a timer of 300.
    const Case cases[] = {
        {98, 5, 0, 0, 100, 600, 0x02},                                  // full
        {98, 5, 1, 0, 99, 0, 0x00},                                     // a waiting partner stops at 99
        {50, 10, 0, 0, 60, 0, 0x00},       {3, -5, 0, 0, 0, 300, 0x01}, // empty
        {100, -40, 0, 0x02, 100, 0, 0x02},                              // the full state ignores changes
        {40, 5, 0, 0x08, 40, 0, 0x08},
    };
    for (const Case& c : cases) {
        set(0, sf::meter2, c.v);
        set(0, sf::meter2_timer, 0);
        write_u8(slot(0) + sf::control, c.control);
        write_u8(slot(0) + sf::meter_state, c.before);
        run(func_80130968, {slot(0), u(c.d)});
        EXPECT_EQ(field(0, sf::meter2), c.after) << c.v << " " << c.d;
        EXPECT_EQ(field(0, sf::meter2_timer), c.timer) << c.v << " " << c.d;
        EXPECT_EQ(states(0), c.states) << c.v << " " << c.d;
    }
}

TEST_F(PlayMeters, IdleDriftMovesMeterTwoTowardFiftyOncePerPeriod) {
    struct Case {
        std::int16_t v, after;
        bool down, opponent_down;
    };
    // The rows pin the edges of the drift: 30 gains 3 but 31 gains 2, and 49 passes over 50 to 51.
    // Being down alone costs 8 at 20 but 4 at 5, which leaves 1. With both participants down, 60
    // drifts to 59 just as it does when both stand.
    const Case cases[] = {{49, 51, false, false}, {30, 33, false, false}, {31, 33, false, false},
                          {50, 50, false, false}, {60, 59, false, false}, {20, 12, true, false},
                          {5, 1, true, false},    {60, 59, true, true}};
    for (const Case& c : cases) {
        set(0, sf::meter2, c.v);
        set(0, sf::meter2_timer, 2);
        set(0, sf::state_flags, c.down ? 0x20 : 0);
        set(1, sf::state_flags, c.opponent_down ? 0x20 : 0); // slot 0 faces slot 1
        // The timer starts at 2, so the first call may only count; the second moves the meter and
        // restarts the period at 120.
        op(0, 1);
        EXPECT_EQ(field(0, sf::meter2), c.v) << "one frame left";
        op(0, 1);
        EXPECT_EQ(field(0, sf::meter2), c.after) << c.v;
        EXPECT_EQ(field(0, sf::meter2_timer), 120);
    }
    // With a timer of 1 the next drift call would end the period, so a timer still at 1 shows that
    // the drift does not even count during a timed state.
    write_u8(slot(0) + sf::meter_state, 0x01);
    set(0, sf::meter2_timer, 1);
    op(0, 1);
    EXPECT_EQ(field(0, sf::meter2_timer), 1) << "no drift in a timed state";
}

TEST_F(PlayMeters, TimedStatesEndWithTheirRestartValues) {
    struct Case {
        std::uint8_t state;
        std::int16_t v, after;
    };
    // The empty state restarts meter 2 at 40, the full state at 70 and the charged state at 60.
    // 0x0C is the charged state with the boost bit 0x08; both bits go together and the restart is
    // still 60.
    for (const Case& c : {Case{0x01, 0, 40}, Case{0x02, 100, 70}, Case{0x04, 80, 60}, Case{0x0C, 80, 60}}) {
        write_u8(slot(0) + sf::meter_state, c.state);
        set(0, sf::meter2, c.v);
        set(0, sf::meter2_timer, 2);
        op(0, 2);
        EXPECT_EQ(states(0), c.state);
        op(0, 2);
        EXPECT_EQ(states(0), 0);
        EXPECT_EQ(field(0, sf::meter2), c.after);
        EXPECT_EQ(field(0, sf::meter2_timer), 120);
    }
    // The full state ends at once when meter 2 has dropped below 100; V is kept.
    write_u8(slot(0) + sf::meter_state, 0x02);
    set(0, sf::meter2, 99);
    set(0, sf::meter2_timer, 500);
    // One call is enough although 500 frames remain, and 99 is not replaced by the 70 that a timer
    // running out would give.
    op(0, 2);
    EXPECT_EQ(states(0), 0);
    EXPECT_EQ(field(0, sf::meter2), 99);
}

TEST_F(PlayMeters, ChargingAndBoostingFollowTheirConditions) {
    write_u8(slot(0) + sf::meter_state, 0x01);
    EXPECT_EQ(run(func_801309F4, {slot(0), 5}).v0, 0);
    // 0x12 is the full state 0x02 together with bit 0x10; charging replaces both with 0x04 alone.
    write_u8(slot(0) + sf::meter_state, 0x12);
    EXPECT_EQ(run(func_801309F4, {slot(0), 5}).v0, 1);
    EXPECT_EQ(states(0), 0x04);
    EXPECT_EQ(field(0, sf::meter2_timer), 600);

    op(0, 3); // a move effect shortens the state
    EXPECT_EQ(field(0, sf::meter2_timer), 540);

    op(0, 6); // no boost without the profile bits and a posture of 0x68
    EXPECT_EQ(states(0), 0x04);
    tvn2::sh(rdram, participant_profile(0) + profile_field::special_flags, 0x0008);
    set(0, sf::state_flags, 0x08);
    // The boost adds 0x08 to the charged state and sets the timer to 300, replacing the 540 left
    // by the shortening. It also leaves 0x04 in carried_flags.
    op(0, 6);
    EXPECT_EQ(states(0), 0x0C);
    EXPECT_EQ(field(0, sf::meter2_timer), 300);
    EXPECT_EQ(read_u8(slot(0) + sf::carried_flags), 0x04);
    // The state byte is put back to plain charged while carried_flags keeps its 0x04, so the next
    // boost meets the mark of the first one.
    write_u8(slot(0) + sf::meter_state, 0x04);
    op(0, 6);
    EXPECT_EQ(states(0), 0x04) << "one boost a match";

    op(0, 4);
    EXPECT_EQ(states(0), 0x01);
    EXPECT_EQ(field(0, sf::meter2), 0);
    EXPECT_EQ(field(0, sf::meter2_timer), 300);
}

TEST_F(PlayMeters, MeterOneChangesRecordTheirSizeAndFlash) {
    set(0, sf::meter1_max, 200);
    set(0, sf::meter1, 150);
    run(func_80130730, {slot(0), u(80), 0});
    EXPECT_EQ(field(0, sf::meter1), 200) << "capped at the maximum";
    // The size recorded is the 80 asked for, not the 50 that fitted between 150 and the maximum of
    // 200.
    EXPECT_EQ(field(0, sf::last_change), 80);
    EXPECT_EQ(states(0) & 0x20, 0) << "a gain starts no flash";

    run(func_80130730, {slot(0), u(-30), 0});
    EXPECT_EQ(field(0, sf::meter1), 170);
    // A loss is recorded as a positive size, and the same 30 becomes the length of the flash.
    EXPECT_EQ(field(0, sf::last_change), 30);
    EXPECT_EQ(field(0, sf::flash_counter), 30);
    // The flash bit must survive 30 calls, one for each point lost; the 31st call clears it.
    for (int i = 0; i < 30; ++i) {
        run(func_801306C0, {slot(0), 1});
        ASSERT_NE(states(0) & 0x20, 0) << i;
    }
    run(func_801306C0, {slot(0), 1});
    EXPECT_EQ(states(0) & 0x20, 0);
    EXPECT_EQ(field(0, sf::flash_counter), 0);

    set(0, sf::last_change, 5);
    run(func_80130730, {slot(0), u(-10), 1});
    EXPECT_EQ(field(0, sf::meter1), 160);
    EXPECT_EQ(field(0, sf::last_change), 5) << "mode 1 records nothing";
    // The meter stays at 160, while last_change goes from the 5 planted above to 10.
    run(func_80130730, {slot(0), u(-10), 2});
    EXPECT_EQ(field(0, sf::meter1), 160) << "mode 2 only records";
    EXPECT_EQ(field(0, sf::last_change), 10);
    run(func_80130730, {slot(0), u(-500), 1});
    EXPECT_EQ(field(0, sf::meter1), 0);
}

TEST_F(PlayMeters, EmptyMeterOneMarksTheMatchEventsOfALeader) {
    write_u16(match::meter_event_bits, 0x0010);
    write_u16(match::meter_once_bits, 0x0100);
    write_u32(match_rule_word, match::type_bit::partner_team);
    write_u32(random_seed, 77);
    // The scripted draw of 500 passes, so event_bits receives the 0x0010 held in meter_event_bits.
    ASSERT_TRUE(script_pool({500}));
    run(func_80130730, {slot(0), 0, 1}); // a change of 0 at 0 still marks
    EXPECT_EQ(read_u16(match::event_bits), 0x0010);
    EXPECT_EQ(pool_draws(), 1);

    // Once-only form: a 250 chance, then the slot's once bit whether or not it passed.
    write_u16(match::event_bits, 0);
    write_u32(match_rule_word, match::type_bit::partner_team | match::type_bit::once_partner);
    // 251 lies just past the chance of 250, so 0x0010 is not marked and 0x0100 must appear alone.
    // Scripting the pool again also restarts the count that pool_draws returns.
    ASSERT_TRUE(script_pool({251}));
    run(func_80130730, {slot(0), 0, 1});
    EXPECT_EQ(read_u16(match::event_bits), 0x0100);
    run(func_80130730, {slot(0), 0, 1});
    EXPECT_EQ(pool_draws(), 1) << "the once bit skips the chance";

    // Partners (slots 2 and 3) and other match types mark nothing.
    write_u16(match::event_bits, 0);
    ASSERT_TRUE(script_pool({0}));
    run(func_80130730, {slot(2), 0, 1});
    EXPECT_EQ(pool_draws(), 0);
    EXPECT_EQ(read_u16(match::event_bits), 0);
}

TEST_F(PlayMeters, RegenerationAddsTheProfileAmountEveryInterval) {
    tvn2::sb(rdram, participant_profile(0) + profile_field::regen_short, 3);
    // The amount is a signed byte. Read as unsigned it would be 254 and would drive the meter up
    // to its maximum of 255 instead of lowering it.
    tvn2::sb(rdram, participant_profile(0) + profile_field::regen_long, static_cast<std::uint8_t>(-2));
    set(0, sf::meter1_max, 255);
    set(0, sf::meter1, 100);
    for (int i = 0; i < 59; ++i) {
        run(func_801308E0, {slot(0), 1});
    }
    EXPECT_EQ(field(0, sf::meter1), 100);
    // The 60th call completes the short interval: 100 + 3 = 103, and the counter returns to 0.
    run(func_801308E0, {slot(0), 1});
    EXPECT_EQ(field(0, sf::meter1), 103);
    EXPECT_EQ(field(0, sf::regeneration), 0);
    EXPECT_EQ(field(0, sf::last_change), 0) << "regeneration records no change";

    // Carried flag 0x02 selects the long interval of 90 calls and the other profile amount, so 103
    // becomes 101.
    write_u8(slot(0) + sf::carried_flags, 0x02);
    for (int i = 0; i < 89; ++i) {
        run(func_801308E0, {slot(0), 1});
    }
    EXPECT_EQ(field(0, sf::meter1), 103);
    run(func_801308E0, {slot(0), 1});
    EXPECT_EQ(field(0, sf::meter1), 101);
    // This call starts a new interval; the next one passes 0, which clears the counter instead of
    // advancing it.
    run(func_801308E0, {slot(0), 1});
    run(func_801308E0, {slot(0), 0});
    EXPECT_EQ(field(0, sf::regeneration), 0);
}

TEST_F(PlayMeters, ReadOutsShowTheStatesForTheScreen) {
    const std::uint32_t out = 0x80200000u;
    struct Case {
        std::uint8_t state;
        std::int16_t v, timer, shown, shown_timer;
        std::int32_t v0;
    };
    // An empty meter shows as 1 unless state 0x01 is set, and a full one waiting with bit 0x10
    // shows as 99 with a return of 1. In the charged state a stored 40 shows as 100, and that is
    // the one row whose timer is passed on; the others show 0.
    const Case cases[] = {{0x00, 0, 5, 1, 0, 0},
                          {0x01, 0, 5, 0, 0, 0},
                          {0x10, 100, 5, 99, 0, 1},
                          {0x04, 40, 321, 100, 321, 0},
                          {0x00, 57, 9, 57, 0, 0}};
    for (const Case& c : cases) {
        write_u8(slot(3) + sf::meter_state, c.state);
        set(3, sf::meter2, c.v);
        set(3, sf::meter2_timer, c.timer);
        EXPECT_EQ(v0(func_80130C68, {3, out, out + 2}), c.v0);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(out)), c.shown) << int(c.state) << " " << c.v;
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(out + 2)), c.shown_timer);
    }
    write_u8(slot(3) + sf::meter_state, 0x0A);
    EXPECT_EQ(v0(func_80130D00, {3}), 1);
    EXPECT_EQ(v0(func_80130D34, {3}), 1);
    write_u8(slot(3) + sf::meter_state, 0x04);
    EXPECT_EQ(v0(func_80130D00, {3}), 0);
    EXPECT_EQ(v0(func_80130D34, {3}), 0);
}

TEST_F(PlayMeters, FactorAndMeterReadsRiseInTheChargedStates) {
    write_f32(slot(1) + sf::factors[2], 12.5f);
    set(1, sf::meter1, 40);
    set(1, sf::meter1_max, 180);
    EXPECT_EQ(run(func_80130650, {slot(1), 2}).f0, 12.5f);
    EXPECT_EQ(v0(func_8013070C, {slot(1)}), 40);
    write_u8(slot(1) + sf::meter_state, 0x08);
    EXPECT_EQ(run(func_80130650, {slot(1), 2}).f0, 50.0f);
    EXPECT_EQ(v0(func_8013070C, {slot(1)}), 180);

    // The change applies to the stored 12.5, not to the raised 50.0 just read: 12.5 - 20 falls
    // below 0 and is stopped there, whereas 50 - 20 would leave 30.
    run(func_8013067C, {slot(1), 2, bits(-20.0f)});
    EXPECT_EQ(read_f32(slot(1) + sf::factors[2]), 0.0f) << "factors stop at 0";
    run(func_8013067C, {slot(1), 2, bits(3.5f)});
    EXPECT_EQ(read_f32(slot(1) + sf::factors[2]), 3.5f);
}

TEST_F(PlayMeters, StatusTestsByMatchType) {
    // Test 1: waiting, away or out participants pass; otherwise the rule bits 0x404 decide.
    write_u32(match_mode_word, 0x400);
    EXPECT_EQ(v0(func_80133A34, {slot(0)}), 0);
    write_u16(slot(0) + sf::result_flags, 1);
    EXPECT_EQ(v0(func_80133A34, {slot(0)}), 1);
    // The flag is cleared first so that the pass expected next can only come from the mode word.
    write_u16(slot(0) + sf::result_flags, 0);
    write_u32(match_mode_word, 0);
    EXPECT_EQ(v0(func_80133A34, {slot(0)}), 1);

    // Test 2, pool: the active bit.
    write_u32(match_rule_word, match::type_bit::pool);
    EXPECT_EQ(v0(func_80133A6C, {slot(0)}), 0);
    write_u8(slot(0) + sf::control, 0x08);
    EXPECT_EQ(v0(func_80133A6C, {slot(0)}), 1);
    // Partner team: a waiting partner passes once an active participant is down.
    write_u32(match_rule_word, match::type_bit::partner_team);
    // Slot 0 still has the active bit 0x08 from the pool step, so setting its down flag below
    // supplies the active participant this rule looks for.
    write_u8(slot(2) + sf::control, 0x01);
    EXPECT_EQ(v0(func_80133A6C, {slot(2)}), 0);
    set(0, sf::state_flags, 0x20);
    EXPECT_EQ(v0(func_80133A6C, {slot(2)}), 1);
    // Two teams: a participant down and not in action 3 passes.
    write_u32(match_rule_word, match::type_bit::two_team);
    write_u8(slot(1) + sf::control, 0x08);
    EXPECT_EQ(v0(func_80133A6C, {slot(1)}), 1);
    // Nothing but the rule word changes here, so the different answer for slot 1 comes from the
    // match type alone.
    write_u32(match_rule_word, 0);
    EXPECT_EQ(v0(func_80133A6C, {slot(1)}), 0);

    // The away partner loses its outside bit once its maximum falls to 247.
    write_u8(slot(3) + sf::control, 0x02);
    write_u8(slot(3) + sf::pool_bits, 0x02);
    set(3, sf::meter1_max, 248);
    run(func_8013100C, {slot(3)});
    EXPECT_EQ(read_u8(slot(3) + sf::pool_bits), 0x02);
    set(3, sf::meter1_max, 247);
    run(func_8013100C, {slot(3)});
    EXPECT_EQ(read_u8(slot(3) + sf::pool_bits), 0x00);
}

} // namespace
