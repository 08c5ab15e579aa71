// Move effects and the hit tally, the counter values of the nine kinds, the outcome tests with
// their chance tables, the meter-2 test and the follow-up start.
#include "tvn2/game_functions.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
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
namespace pf = tvn2::play::profile_field;

constexpr std::uint32_t descriptor = 0x80210000u; // slot 0's current MoveDescriptor

class PlayEffects : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // The three effect constants are doubles and are fixed here, so that the amounts worked
        // out in the tests do not depend on the game's own data.
        sdf(rdram, match::effect_k1, 0.0);
        sdf(rdram, match::effect_k2, 0.1);
        sdf(rdram, match::effect_k3, 1.5);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(slot(k) + sf::move_descriptor, descriptor);
            run(func_80125510, {slot(k)});
            set(k, sf::meter1, 200);
            set(k, sf::meter1_max, 250);
            set(k, sf::meter2, 50);
            // All five factors start at 50, so a test that changes one of them knows exactly which
            // result is affected.
            for (std::uint32_t n = 0; n < 5; ++n) {
                write_f32(slot(k) + sf::factors[n], 50.0f);
            }
        }
        write_u8(descriptor + 0x0C, 4); // no weakest-factor record
    }
    std::int16_t field(std::uint32_t k, SlotField<2> off) const {
        // Slot fields are 16 bits wide and are read as signed, so a value that fell below zero
        // would show as negative.
        return static_cast<std::int16_t>(read_u16(slot(k) + off));
    }
    void set(std::uint32_t k, SlotField<2> off, std::int16_t v) {
        write_u16(slot(k) + off, static_cast<std::uint16_t>(v));
    }
    // Sets the three signed bytes of the move: its power, the performer's meter 2 gain and the
    // receiver's.
    void put_descriptor(std::int8_t power, std::int8_t gain_a, std::int8_t gain_r) {
        write_u8(descriptor + 0x06, static_cast<std::uint8_t>(power));
        write_u8(descriptor + 0x07, static_cast<std::uint8_t>(gain_a));
        write_u8(descriptor + 0x08, static_cast<std::uint8_t>(gain_r));
    }
    // Slot 0's move on slot 1.
    std::int32_t apply() { return v0(func_801256C4, {slot(0), slot(0), slot(1)}); }
    std::uint8_t tally(std::uint32_t k, std::uint32_t entry, std::uint32_t byte) const {
        // Each participant has a ring of two-byte entries. Byte 0 counts the hits and byte 1 adds
        // up their amounts.
        return read_u8(match::tally_rings + match::tally_ring_size * k + 2 * entry + byte);
    }
};

TEST_F(PlayEffects, AMoveTakesItsAmountFromMeterOneAndRecordsTheHit) {
    put_descriptor(4, 2, 3);
    tvn2::sb(rdram, participant_profile(0) + pf::performer_values[0], 8); // i = 0
    tvn2::sb(rdram, participant_profile(1) + pf::receiver_values[0], 3);  // j = 0 below
    // Overrides the 4 from the set-up, so that this move does record the receiver's weakest
    // factor.
    write_u8(descriptor + 0x0C, 0);
    set(0, sf::meter2, 60);
    set(1, sf::meter2, 20);
    // c0 = 0.1 x 50 x 4 = 20, c1 = (8 - 3) x 4 / 10 = 2, c2 = 40 / 20 = 2.
    EXPECT_EQ(apply(), 24);
    // 200 - 24 = 176. The same 24 must turn up as the last change and as the amount in the tally.
    EXPECT_EQ(field(1, sf::meter1), 176);
    EXPECT_EQ(field(1, sf::last_change), 24);
    EXPECT_EQ(field(1, sf::flash_counter), 30);
    EXPECT_EQ(field(1, sf::meter1_max), 244);
    EXPECT_EQ(tally(1, 0, 0), 1);
    EXPECT_EQ(tally(1, 0, 1), 24);
    // Each side gets its own gain from the descriptor: 60 + 2 and 20 + 3. These new values are the
    // ones used by the second move below.
    EXPECT_EQ(field(0, sf::meter2), 62);
    EXPECT_EQ(field(1, sf::meter2), 23);
    EXPECT_NE(read_u8(slot(0) + sf::meter_state) & 0x10, 0);
    EXPECT_NE(read_u8(slot(1) + sf::meter_state) & 0x10, 0);
    EXPECT_EQ(read_u8(slot(1) + sf::hurt_index), 0) << "factor 0 is the weakest one";

    // A charged performer's amount is scaled by K3: (20 + 2 + (62 - 23) / 20) x 1.5.
    write_u8(slot(0) + sf::meter_state, 0x04);
    // 39 / 20 counts as 1 in whole numbers, so the sum is 23, and 23 x 1.5 = 34.5 loses its
    // fraction.
    EXPECT_EQ(apply(), 34);
}

TEST_F(PlayEffects, PowerLowersTheMaximumByAtLeastOneNeverBelowSixtyFour) {
    struct Case {
        std::int8_t power;
        std::int16_t max, after;
        double k2;
    };
    // Power 0 leaves the maximum alone, while 1 and even -3 lower it by one although K2 is 0. The
    // limit also works upward: a maximum of 40 is raised to 64.
    const Case cases[] = {{0, 100, 100, 0.0}, {1, 100, 99, 0.0}, {-3, 100, 99, 0.0},  {1, 65, 64, 0.0},
                          {1, 64, 64, 0.0},   {1, 40, 64, 0.0},  {10, 200, 188, 0.1}, {10, 70, 64, 0.1}};
    for (const Case& c : cases) {
        sdf(rdram, match::effect_k2, c.k2);
        // Gains of 0 keep both participants' meter 2 at 50 from case to case, so earlier cases do
        // not change the amount of later ones.
        put_descriptor(c.power, 0, 0);
        set(1, sf::meter1_max, c.max);
        set(1, sf::meter1, 200);
        apply();
        EXPECT_EQ(field(1, sf::meter1_max), c.after) << int(c.power) << " " << c.max;
    }
}

TEST_F(PlayEffects, FactorsDropByTheDescriptorAndHoldsAddTheBonus) {
    put_descriptor(0, 0, 0);
    for (std::uint32_t n = 0; n < 5; ++n) {
        // The five reductions are 0, 10, 20, 30 and 40, one byte for each factor.
        write_u8(descriptor + 0x12 + n, static_cast<std::uint8_t>(10 * n));
    }
    // 5 - 10 would be negative, which makes factor 1 the one that shows the lower limit.
    write_f32(slot(1) + sf::factors[1], 5.0f);
    apply();
    EXPECT_EQ(read_f32(slot(1) + sf::factors), 50.0f);
    EXPECT_EQ(read_f32(slot(1) + sf::factors[1]), 0.0f) << "not below 0";
    EXPECT_EQ(read_f32(slot(1) + sf::factors[4]), 10.0f);
    EXPECT_EQ(field(1, sf::meter1), 200) << "power 0 takes nothing";

    // A held receiver (action 76): the bonus of row A+0x16, column R+0x16 is added; no flash, no tally.
    tvn2::sb(rdram, participant_profile(0) + pf::bonus_index, 1);
    tvn2::sb(rdram, participant_profile(1) + pf::bonus_index, 2);
    // Rows are three floats long, so row 1 starts at +12 and column 2 lies 8 bytes further on.
    write_f32(match::factor_bonus + 12 + 8, 2.5f);
    set(1, sf::action, 76);
    write_f32(slot(1) + sf::factors[2], 50.0f);
    put_descriptor(4, 0, 0);
    EXPECT_EQ(apply(), 20);
    // 50 - 20 - 2.5 = 27.5.
    EXPECT_EQ(read_f32(slot(1) + sf::factors[2]), 27.5f);
    EXPECT_EQ(read_f32(slot(1) + sf::factors), 50.0f) << "a reduction of 0 gets no bonus";
    EXPECT_EQ(field(1, sf::meter1), 180);
    EXPECT_EQ(field(1, sf::flash_counter), 0);
    EXPECT_EQ(tally(1, 0, 0), 0);

    // Descriptor bit 27: the amount is recorded, meter 1 stays.
    set(1, sf::action, 0);
    // 0x8000000 is bit 27. The amount of 20 still reaches the last change, which is why that field
    // cannot be taken as proof that meter 1 went down.
    write_u32(descriptor + 0x1C, 0x8000000u);
    EXPECT_EQ(apply(), 20);
    EXPECT_EQ(field(1, sf::meter1), 180);
    EXPECT_EQ(field(1, sf::last_change), 20);
}

TEST_F(PlayEffects, MeterTwoGainsCountTheLowMeterAndTheAdjustment) {
    put_descriptor(0, 5, -4);
    set(0, sf::meter1, 48);
    apply();
    // 50 + 5 + 3 = 58. The receiver's -4 is subtracted as it stands, giving 46.
    EXPECT_EQ(field(0, sf::meter2), 58) << "5 + 3 below meter 1 of 49";
    EXPECT_EQ(field(1, sf::meter2), 46);
    // The profile's index 2 selects this entry. 5 + 3 - 20 = -12, and the performer's meter 2 must
    // stay at 58 and not fall.
    write_u8(match::meter2_adjustments + 2, static_cast<std::uint8_t>(-20));
    tvn2::sb(rdram, participant_profile(0) + pf::adjustment, 2);
    write_u8(slot(0) + sf::carried_flags, 0x02);
    apply();
    EXPECT_EQ(field(0, sf::meter2), 58) << "a negative gain counts as 0";
}

TEST_F(PlayEffects, TheTallyCoversThirtyAdvancesAndWrapsItsTotals) {
    // Three hits of 100 add up to 300, but the entry's total is one byte and keeps 300 - 256 = 44.
    // The flagged hit and the hit of 0 leave the count at 3.
    for (int i = 0; i < 3; ++i) {
        run(func_801255E0, {slot(2), 100, 0});
    }
    run(func_801255E0, {slot(2), 100, 1}); // flagged: not recorded
    run(func_801255E0, {slot(2), 0, 0});
    EXPECT_EQ(tally(2, 0, 0), 3);
    EXPECT_EQ(tally(2, 0, 1), 44) << "300 wraps at 256";
    const std::uint32_t out = 0x80200000u;
    run(func_80125630, {slot(2), out, out + 4});
    EXPECT_EQ(read_u32(out), 3u);
    // The average comes from the wrapped total: 44 / 3 = 14, not 100.
    EXPECT_EQ(read_u32(out + 4), 14u);
    // The ring has thirty entries. After 29 advances the first one is untouched, and the thirtieth
    // comes back to it and clears it, so a hit drops out after thirty advances.
    for (int i = 0; i < 29; ++i) {
        run(func_80125568);
    }
    EXPECT_EQ(read_u32(slot(2) + sf::tally_position), 29u);
    EXPECT_EQ(tally(2, 0, 0), 3);
    run(func_80125568);
    EXPECT_EQ(read_u32(slot(2) + sf::tally_position), 0u);
    EXPECT_EQ(tally(2, 0, 0), 0);
    run(func_80125630, {slot(2), out, out + 4});
    EXPECT_EQ(read_u32(out), 0u);
    EXPECT_EQ(read_u32(out + 4), 0u);
}

class PlayCounters : public PlayEffects {
protected:
    // Always asks for slot 0. The argument q is the opponent's address for the kinds that need one
    // and 0 for the others.
    std::int32_t value(std::uint32_t kind, tvn2::ArgWord q = 0u) { return v0(func_80125B08, {slot(0), q, kind}); }
    void meters(std::int16_t m1, std::int16_t m2) {
        set(0, sf::meter1, m1);
        set(0, sf::meter2, m2);
    }
};

TEST_F(PlayCounters, KindsByTheirFormulas) {
    meters(200, 100);
    EXPECT_EQ(value(2), 0); // 100 - 50 - 50
    // A quarter of meter 1 and half of meter 2 come off 100: 100 - 10 - 10 = 80.
    meters(40, 20);
    EXPECT_EQ(value(2), 80);
    set(1, sf::meter2, 60);
    // Whole-number halves: 285 / 2 = 142 here and 185 / 2 = 92 for kind 5.
    EXPECT_EQ(value(3, slot(1)), ((300 + 30) - (40 + 5)) / 2);
    EXPECT_EQ(value(5, slot(1)), ((200 + 30) - (40 + 5)) / 2);
    write_u8(slot(0) + sf::meter_state, 0x04);
    EXPECT_EQ(value(3, slot(1)), 60);
    // In the charged state these kinds give 0 whatever the meters are. Kind 3 is not among them
    // and gives 60.
    for (const std::uint32_t kind : {0u, 2u, 4u, 5u, 6u, 7u}) {
        EXPECT_EQ(value(kind, slot(1)), 0) << kind;
    }
    write_u8(slot(0) + sf::meter_state, 0);
    EXPECT_EQ(value(7), 400 - 4 * 20);
    write_u32(slot(0) + sf::flag_word, 0x04);
    // The flag doubles both parts of kind 7, from 400 - 80 = 320 to 800 - 160 = 640.
    EXPECT_EQ(value(7), 800 - 8 * 20);
    write_u32(slot(0) + sf::counted_actions, 3);
    // 216 / 3 + 80 / 2 + 15 = 72 + 40 + 15 = 127.
    EXPECT_EQ(value(8), (256 - 40) / 3 + (100 - 20) / 2 + 15);
    EXPECT_EQ(value(4), 180 - 20);
    write_u8(option_bytes, 1);
    write_u32(match::countdown_value, 5);
    EXPECT_EQ(value(4), 0);
    // Kind 0: (3 x 10 + 180) - 30 - 80 x (1 - 2), the step lowered for an opponent's bit 2.
    set(0, sf::last_change, 10);
    set(0, sf::escape_step, 1);
    write_u16(slot(1) + sf::handler_flags, 0x04);
    // The step goes from 1 to -1. Subtracting 80 x -1 adds 80, which gives 260.
    EXPECT_EQ(value(0, slot(1)), 210 - 30 + 80);
    meters(255, 255);
    EXPECT_EQ(value(2), 0) << "never negative";
    // 9 lies past the last kind and gives 0.
    EXPECT_EQ(value(9), 0);
}

TEST_F(PlayCounters, KindOneIsCappedForAFullMeterTwo) {
    // Pairs of threshold and value: 10 gives 0, 20 gives 5, 30 gives 10 and 40 gives 20.
    const std::int16_t table[] = {10, 0, 20, 5, 30, 10, 40, 20};
    for (std::uint32_t i = 0; i < 8; ++i) {
        write_u16(match::hit_thresholds + 2 * i, static_cast<std::uint16_t>(table[i]));
    }
    write_u16(match::hit_thresholds + 16, 0); // the next table: never reached
    // A threshold of 0 would match any key, so a search that ran on into the next table would
    // bring 999 into the result.
    write_u16(match::hit_thresholds + 18, 999);
    set(1, sf::meter2, 100);
    set(0, sf::contests, 5);
    meters(0, 90);
    EXPECT_EQ(value(1, slot(1)), 87); // 20 + 95 + 10 - 30 = 95
    meters(0, 80);
    EXPECT_EQ(value(1, slot(1)), 99) << "no cap below meter 2 of 90";
    // With this rule bit the same meters give 175, so the cap of 87 does not apply.
    write_u32(match_mode_word, match::rule_bit::fast_count);
    meters(0, 90);
    EXPECT_EQ(value(1, slot(1)), 175);
    write_u32(match_mode_word, 0);
    set(0, sf::last_change, 1000);
    meters(0, 80);
    EXPECT_EQ(value(1, slot(1)), 99 + 20) << "the last entry before the next table";
    // Recent hits averaging more than 15 add the excess.
    set(0, sf::last_change, 0);
    // A single hit of 40 makes the average 40, which is 25 above 15.
    run(func_801255E0, {slot(0), 40, 0});
    EXPECT_EQ(value(1, slot(1)), 99 + 25);
}

class PlayOutcomes : public PlayEffects {
protected:
    // The kind's chance, found as the largest scripted draw that passes.
    std::int32_t chance_of(std::uint32_t kind, tvn2::ArgWord q = 0u) {
        std::int32_t lo = -1;
        // Tries every draw from 0 upward until one fails. A draw equal to the chance still passes,
        // so the last one that passed is the chance itself. The result is -1 if even 0 fails, and
        // 999 for any chance above that.
        for (std::int32_t c = 0; c <= 999; c += 1) {
            write_u32(random_seed, 99);
            // The seed and the pool are set again for each try, because the try before has used up
            // the scripted draw.
            script_pool({static_cast<std::int16_t>(c)});
            if (v0(func_80126050, {slot(0), q, kind}) == 0) {
                break;
            }
            lo = c;
        }
        return lo;
    }
    bool draws(std::uint32_t kind, tvn2::ArgWord q = 0u) {
        write_u32(random_seed, 99);
        script_pool({0});
        v0(func_80126050, {slot(0), q, kind});
        // Only whether a random number was taken matters here; the outcome itself is ignored.
        // Later draws depend on it, since each draw moves the pool on.
        return pool_draws() != 0;
    }
    void put_table(std::uint32_t at, std::initializer_list<std::pair<std::int16_t, std::int16_t>> rows) {
        for (const auto& [threshold, chance] : rows) {
            write_u16(at, static_cast<std::uint16_t>(threshold));
            write_u16(at + 2, static_cast<std::uint16_t>(chance));
            at += 4;
        }
    }
};

TEST_F(PlayOutcomes, KindTenFallsByTenPerPointOfTheOpponentsMeterTwo) {
    set(0, sf::meter2, 50);
    // 800 less 10 for each point by which the opponent's meter 2 is above the performer's 50. At
    // 40 the difference is negative and does not raise the chance.
    for (const auto& [q, c] : {std::pair{40, 800}, std::pair{50, 800}, std::pair{60, 700}, std::pair{100, 300}}) {
        set(1, sf::meter2, static_cast<std::int16_t>(q));
        EXPECT_EQ(chance_of(10, slot(1)), c) << q;
    }
    set(1, sf::meter2, 130);
    EXPECT_FALSE(draws(10, slot(1))) << "a chance of 0 draws nothing";
    // Kind 1 becomes kind 10 with style bit 12.
    tvn2::sw(rdram, participant_profile(0) + pf::style_flags, 0x1000);
    set(1, sf::meter2, 60);
    EXPECT_EQ(chance_of(1, slot(1)), 700);
}

TEST_F(PlayOutcomes, AZeroDivisorGivesChanceZeroAndNoDraw) {
    tvn2::sb(rdram, participant_profile(0) + pf::class_value, 4); // kind 11: 4 - 4
    // The constants are doubles, so +24 and +32 are the fourth and fifth. With a class value of 2
    // the divisor is 2, and 100 / 2 = 50.
    sdf(rdram, match::outcome_constants + 24, 100.0);
    sdf(rdram, match::outcome_constants + 32, 1.0);
    EXPECT_FALSE(draws(11));
    tvn2::sb(rdram, participant_profile(0) + pf::class_value, 2);
    EXPECT_EQ(chance_of(11), 50);
    // Kind 4: n = 15 - 5 - 10 - 0.
    write_u8(descriptor + 0x09, 5);
    // Together with the 5 in the descriptor and a meter 2 of 0 this makes the divisor exactly
    // zero.
    tvn2::sb(rdram, participant_profile(1) + pf::divisor_term, 10);
    set(0, sf::meter2, 0);
    EXPECT_FALSE(draws(4, slot(1)));
}

TEST_F(PlayOutcomes, LookupsStopAtTheLastEntryBeforeTheNextTable) {
    // Kind 0: six entries descending; a key below all of them takes the sixth, not the next table.
    put_table(outcome_table::meter2_table.at, {{100, 1}, {90, 2}, {80, 3}, {70, 4}, {60, 5}, {50, 6}});
    // The next table starts with a threshold of 0, which any key reaches, so 777 would show a
    // search that went past the sixth entry.
    put_table(outcome_table::weight_table.at, {{0, 777}});
    set(0, sf::meter2, 95);
    // The first threshold not above the key is taken: 95 is below 100 and reaches 90, so the
    // chance is 2.
    EXPECT_EQ(chance_of(0), 2);
    set(0, sf::meter2, 10);
    EXPECT_EQ(chance_of(0), 6);
    // Kind 12: the row 1 + (weight difference) / 3 stays in 0..4.
    for (std::uint32_t e = 0; e < 5; ++e) {
        // Five entries of 4 bytes make a row of 20, so +80 is row 4, the last. A weight of 30 asks
        // for row 1 + 30 / 3 = 11 and has to be held at 4.
        put_table(outcome_table::weight_rows + 80 + 4 * e, {{0, 444}});
    }
    tvn2::sb(rdram, participant_profile(1) + pf::weight, 30);
    EXPECT_EQ(chance_of(12, slot(1)), 444);
    write_u8(slot(0) + sf::meter_state, 0x04);
    EXPECT_EQ(chance_of(12, slot(1)), 999) << "1000 in the charged state always passes";
}

TEST_F(PlayOutcomes, FixedAndCountedKinds) {
    EXPECT_EQ(chance_of(5), 125);
    EXPECT_EQ(chance_of(16), 700);
    write_u8(slot(0) + sf::placed_count, 3);
    EXPECT_EQ(chance_of(19), 300);
    // The count is a signed byte: -1 leaves no chance, so kind 20 fails without a draw.
    write_u8(slot(0) + sf::placed_count, static_cast<std::uint8_t>(-1));
    EXPECT_FALSE(draws(20));
    write_u8(slot(0) + sf::meter_state, 0x04);
    EXPECT_FALSE(draws(2)) << "kinds 2 and 9 fail at once when charged";
    EXPECT_FALSE(draws(9));
    EXPECT_FALSE(draws(21));
}

TEST_F(PlayOutcomes, TheMeterTwoTestCountsAFullMeterAsNinetyNine) {
    // The thresholds are matched exactly and the -1 ends the table. 99 and 100 have different
    // chances, which shows which of the two a full meter is looked up as.
    put_table(match::meter2_chances, {{99, 300}, {100, 900}, {-1, 0}});
    set(0, sf::meter2, 100);
    write_u32(random_seed, 99);
    // 300 passes and 301 fails, so the chance itself still counts as a success.
    script_pool({300});
    EXPECT_EQ(v0(func_8013591C, {slot(0)}), 1);
    script_pool({301});
    EXPECT_EQ(v0(func_8013591C, {slot(0)}), 0);
    // In the charged state 100 is looked up as it is and finds the chance of 900.
    write_u8(slot(0) + sf::meter_state, 0x04);
    script_pool({900});
    EXPECT_EQ(v0(func_8013591C, {slot(0)}), 1);
    set(0, sf::meter2, 101);
    script_pool({0});
    EXPECT_EQ(v0(func_8013591C, {slot(0)}), 0);
    EXPECT_EQ(pool_draws(), 0) << "the end marker draws nothing";
}

TEST_F(PlayOutcomes, TheFollowUpStartMarksTheStruckParticipant) {
    write_u16(slot(0) + sf::move_index, 5);
    // The table holds 16-bit entries, so move 5 is at +10.
    write_u16(move_animation_index_table + 10, 0x1234);
    // All bits are set beforehand, so the 0 expected below shows that the start clears the flags
    // even when it returns 0.
    write_u16(slot(1) + sf::follow_up_flags, 0xFFFF);
    EXPECT_EQ(v0(func_80135B60, {slot(0), slot(0), slot(1), 0}), 0);
    EXPECT_EQ(read_u16(slot(1) + sf::follow_up_flags), 0);
    EXPECT_EQ(read_u16(slot(1) + sf::finishing_move), 0x1234);

    // Rule bit 0 and descriptor +0x0A: kind 6 with the reach float of 1000 passes.
    write_u32(match_mode_word, 0x01);
    write_u8(descriptor + 0x0A, 1);
    // The descriptor's 1 picks the second float. With a chance of 1000 even the highest draw, 999,
    // passes.
    write_f32(outcome_table::reach_floats + 4, 1000.0f);
    write_u8(slot(1) + sf::animation_record + animation_field::posture, 21);
    set(1, sf::meter1, 10); // kind 6 needs a receiver at 24 or below
    write_u32(random_seed, 5);
    script_pool({999});
    EXPECT_EQ(v0(func_80135B60, {slot(0), slot(0), slot(1), 2}), 1);
    EXPECT_EQ(read_u16(slot(1) + sf::follow_up_flags), 0x89); // marked, X inactive, posture 21
    EXPECT_EQ(field(1, sf::action), 49);
    EXPECT_EQ(read_u8(slot(1) + sf::posture_copy), 21);
    EXPECT_EQ(read_u16(slot(1) + sf::body_flags) & 1, 1);
    // Exactly one number is drawn for the whole start, so the random sequence after it stays
    // predictable.
    EXPECT_EQ(pool_draws(), 1);
}

} // namespace
