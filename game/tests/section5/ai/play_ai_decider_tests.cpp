// The computer opponents' deciders: the special-attack test, the close-range decider with its
// situation deciders and the command-offer pickers, the situation-15 and 16-24 deciders, the
// partner chain, the sector and far-range deciders, the ring-edge, corner and clock deciders, the
// key-move and move-list deciders and the ring-position tests. Each case sets the AI globals of
// slot 0 against slot 1 and scripts the random pool, then checks the command and the draws.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/play_fixture.h"

#include "guestos/guest_memory.h"
#include "quorix_testing/guest_call.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;
namespace rt = tvn2::play::ai::rating;

constexpr std::uint32_t list_a = 0x80400000u; // synthetic pick lists
// No case here expects 999 from a decider, so reading it back means that the call stored no
// command. Cases that make several calls put it back with set(untouched) before they test a
// refusal, since the last accepted command would otherwise still be there.
constexpr std::int32_t untouched = 999;       // the command each case starts from

class PlayAiDecider : public tvn2_testing::PlayFixture {
protected:
    // GoogleTest runs only the most derived SetUp, so each level calls its base by hand before
    // adding its own state. Here slot 0 is the deciding participant with slot 2 beside it, and
    // slot 1 is the opponent with slot 3 beside it. Cases rely on this split when they make slot 2
    // or slot 3 the partner, the outsider or the one who interferes.
    void SetUp() override {
        PlayFixture::SetUp();
        write_u32(ai::self_actor, slot(0).address());
        write_u32(ai::current_record, rec());
        write_u32(ai::opponent_actor, slot(1).address());
        write_u32(ai::first_actor, slot(0).address());
        write_u32(ai::second_actor, slot(2).address());
        write_u32(ai::opponent_partner, slot(3).address());
        write_u32(ai::second_target, slot(1).address());
        write_u32(slot(1) + sf::faced, 0); // the opponent aims at the self
        // mark() and several cases write move flags straight into slot_move_table, so the record
        // has to point at that same table. With another pointer those writes would not reach a
        // lookup made through the record.
        write_u32(rec() + af::move_table, slot_move_table);
        write_u32(rec() + af::slot_record120, reach_table);
        set(untouched);
    }
    static constexpr std::uint32_t rec(std::uint32_t k = 0) { return ai::record(k); }
    static tvn2::RecordAt<tvn2::play::ParticipantProfile> def(std::uint32_t k = 0) { return participant_profile(k); }

    void set(std::int32_t c) { write_u32(rec() + af::command, static_cast<std::uint32_t>(c)); }
    std::int32_t command() const { return static_cast<std::int32_t>(read_u32(rec() + af::command)); }
    std::uint8_t how() const { return read_u8(rec() + af::command_flags) & 3; }
    // The guest store takes a 64-bit address, as a MIPS register would hold it. An address such as
    // 0x80410000 has its top bit set and must become 0xFFFFFFFF80410000, which is what the sign
    // extension does.
    void put_double(std::uint32_t at, double v) { guestos::store_f64(rdram, guestos::sign_extend_addr(at), v); }
    // Skill gives the deciders' base chance in the scripted draws: with skill 500 a draw of 500
    // passes and 501 fails. A chance of 0 fails without taking a draw, so skill(0) also shortens
    // the script that a case has to supply.
    void skill(std::int32_t c) { write_u32(rec() + af::skill, static_cast<std::uint32_t>(c)); }
    void situation(std::int32_t c) { write_u32(rec() + af::opponent_situation, static_cast<std::uint32_t>(c)); }
    void perceived(float d) { write_f32(rec() + af::perceived_distance, d); }
    // The two numbers are compared with each other by the offer pickers: ground(10) with the
    // default reach of 50 is within reach, while ground(60) is beyond it and makes them answer 58
    // in place of the move's own command.
    void ground(float d, float reach = 50.0f) {
        write_f32(rec() + af::distance, d);
        write_f32(rec() + af::edge_distance, reach);
    }
    void reaction(std::uint16_t bits) { write_u16(rec() + af::reaction_flags, bits); }
    // A move record is 32 bytes with its flag word at 0x1C, so move 252 is flagged at offset 252 *
    // 32 + 28 = 8092. The write replaces the whole word, which clears every other flag of that
    // move.
    void mark(std::int32_t move) { write_u32(slot_move_table + 32u * static_cast<std::uint32_t>(move) + 0x1C, 0x8000); }
    // A pick list ending at once in command c.
    void end_list(std::uint32_t at, std::int16_t c) {
        // 0xFFFF reads as -1 in a signed half-word and stands where the first entry would be, and
        // the half-word after it is the command to fall back on. A pick from such a list still
        // takes one draw, which is why scripts keep a trailing 0 for it.
        write_u16(at, 0xFFFF);
        write_u16(at + 2, static_cast<std::uint16_t>(c));
    }
    // Offer list `list` of slot 0 with {id, preferred} entries.
    void offers(std::uint32_t list, std::initializer_list<std::pair<std::int16_t, bool>> entries) {
        // Counts are half-words, one per list, kept apart from the entries. Setting a list again
        // replaces its count and the entries it covers, so a shorter list leaves old entries in
        // memory beyond the new count.
        write_u16(ai::move_list_counts + 2 * list, static_cast<std::uint16_t>(entries.size()));
        std::uint32_t e = ai::move_lists[list].entries;
        // An entry takes four bytes: the id in the first two, the preferred flag in the third, and
        // a fourth that is left as it was. The step of 4 has to match that layout.
        for (const auto& [id, ready] : entries) {
            write_u16(e, static_cast<std::uint16_t>(id));
            write_u8(e + 2, ready ? 1 : 0);
            e += 4;
        }
    }
    // The heading of the measure from point a to point b.
    std::int32_t heading_between(std::uint32_t a, std::uint32_t b) {
        // The angle comes from the game's own measuring routine, at word 3 of its result, so the
        // headings that cases build from it agree with what the deciders compute, to the last
        // unit. Each call overwrites the same buffer, so the value is returned and not the
        // address.
        constexpr std::uint32_t out = 0x80410000u;
        run(func_8013F880, {a, b, out});
        return static_cast<std::int32_t>(read_u32(out + 12));
    }
    // A position exists twice, in the actor's reference point and in the AI's own copy, and both
    // must agree because deciders read either. Only slots 0 and 1 have an AI copy here; for k = 2
    // the second write would go to scratch memory at 0x80410120.
    void place(std::uint32_t k, float x, float z) {
        put_reference_point(k, x, z);
        put_point(k == 0 ? ai::self_point : (k == 1 ? ai::opponent_point : 0x80410100u + 16 * k), x, 0.0f, z);
    }
};

// --- Special attack and close range ------------------------------------------------------------------

TEST_F(PlayAiDecider, TheSpecialAttackNeedsAThresholdStrictlyBelowTheValue) {
    // Each row is tried at its threshold and one above it. For variant 0 a value of 60 is refused
    // and 61 gives command 103. The mask is the one capability bit that belongs to the variant.
    const struct {
        std::uint32_t variant, mask;
        std::int16_t threshold;
        std::int32_t command;
    } cases[] = {{0, 0x4000, 60, 103}, {1, 0x2000, 45, 102}, {2, 0x40000, 30, 77}};
    reaction(0x0001);
    situation(15);
    for (const auto& c : cases) {
        write_u32(def() + tvn2::play::profile_field::move_flags, c.mask);
        set(untouched);
        write_u16(rec() + af::opponent_state_value, static_cast<std::uint16_t>(c.threshold));
        EXPECT_EQ(v0(func_80108FB4, {c.variant}), 0) << c.variant;
        EXPECT_EQ(command(), untouched);
        write_u16(rec() + af::opponent_state_value, static_cast<std::uint16_t>(c.threshold + 1));
        EXPECT_EQ(v0(func_80108FB4, {c.variant}), 1) << c.variant;
        EXPECT_EQ(command(), c.command);
        // Another variant's capability bit does not do.
        write_u32(def() + tvn2::play::profile_field::move_flags, ~c.mask);
        // ~c.mask grants every capability except the variant's own, with the value still above the
        // threshold. The refusal can therefore come only from the missing bit.
        EXPECT_EQ(v0(func_80108FB4, {c.variant}), 0);
    }
    // With all capability bits set and the value of the last row still in place, the two refusals
    // that follow have to come from the reaction flags and from the variant number.
    write_u32(def() + tvn2::play::profile_field::move_flags, 0xFFFFFFFFu);
    reaction(0x1000);
    EXPECT_EQ(v0(func_80108FB4, {0}), 0);
    reaction(0x0001);
    EXPECT_EQ(v0(func_80108FB4, {3}), 0) << "no variant 3";
}

// Each pick list ends at once in a command of its own, 41 to 44, so the command read back tells
// which list the decider went to. The near limit of 100 makes a perceived distance of 50 near and
// 150 far, and skill 500 puts the base chance's edge between draws 500 and 501.
class PlayAiCloseRange : public PlayAiDecider {
protected:
    void SetUp() override {
        PlayAiDecider::SetUp();
        put_double(ai::close_range::near, 100.0);
        end_list(ai::close_range::list_far, 41);
        end_list(ai::close_range::list_guard, 42);
        end_list(ai::close_range::list_meter, 43);
        end_list(ai::close_range::list_close, 44);
        skill(500);
    }
};

// The two branches leave the same command behind, so the draw count is what tells them apart: near
// returns without a draw, far spends one and then decides nothing.
TEST_F(PlayAiCloseRange, SituationTwoSetsNoCommandInEitherBranch) {
    situation(2);
    perceived(50.0f);
    ASSERT_TRUE(script_pool({}));
    run(func_800FDB50);
    EXPECT_EQ(command(), untouched);
    EXPECT_EQ(pool_draws(), 0);
    perceived(150.0f);
    ASSERT_TRUE(script_pool({0}));
    run(func_800FDB50);
    EXPECT_EQ(command(), untouched);
    EXPECT_EQ(pool_draws(), 1);
    // Flagged for a special reply, a near participant still gets one.
    perceived(50.0f);
    // The same near distance that gave no command now gives 12, because of the carried state and
    // the rating byte together. Only the opponent's state flag changes before the second run, and
    // it turns 12 into 35.
    write_u8(slot(0) + sf::carrying, 1);
    write_u8(rt::b38, 3);
    ASSERT_TRUE(script_pool({0, 0}));
    run(func_800FDB50);
    EXPECT_EQ(command(), 12);
    write_u16(slot(1) + sf::state_flags, 1); // guarded
    run(func_800FDB50);
    EXPECT_EQ(command(), 35);
}

TEST_F(PlayAiCloseRange, TheFarBranchsGeneralPick) {
    situation(5);
    perceived(150.0f);
    // A base chance of 0 draws nothing before the pick.
    skill(0);
    ASSERT_TRUE(script_pool({0}));
    run(func_800FDB50);
    EXPECT_EQ(command(), 41);
    EXPECT_EQ(pool_draws(), 1);
    // Three chances then the pick's draw; the meter list with a charged meter 2.
    skill(500);
    write_u16(ai::close_range::general_chances, 500);
    // The first draw, 999, fails the base chance of 500. The next two pass, 101 just misses the
    // last chance of 100, and the final 0 is the pick from the list. The script further down ends
    // in 100, which passes and gives 13 with no pick.
    ASSERT_TRUE(script_pool({999, 0, 0, 101, 0}));
    run(func_800FDB50);
    EXPECT_EQ(command(), 41);
    EXPECT_EQ(pool_draws(), 5);
    write_u8(slot(0) + sf::meter_state, 0x04);
    // 600 fails the general chance of 500, so the two chances after it are skipped and the third
    // draw already belongs to the list. Command 43 shows that the meter bit changed the list and
    // not the order of the chances.
    ASSERT_TRUE(script_pool({999, 600, 0}));
    run(func_800FDB50);
    EXPECT_EQ(command(), 43);
    EXPECT_EQ(pool_draws(), 3) << "the general pick stops at its first failed chance";
    // All three pass: the reaction test decides.
    ASSERT_TRUE(script_pool({999, 0, 0, 100}));
    run(func_800FDB50);
    EXPECT_EQ(command(), 13);
    EXPECT_EQ(pool_draws(), 4);
}

// The hold bits replace the table chances by the fixed pair 100 and 1000. Draw 100 is the highest
// that passes the first, and 999 passes the second. The same 999 then fails the meter chance of
// 400, which leaves command 12.
TEST_F(PlayAiCloseRange, TheAttackChooserAgainstAHeldOpponentUsesOneHundredAndAThousand) {
    put_double(ai::close_range::meter_factor, 100.0);
    write_u8(slot(1) + sf::hold_bits, 0x02);
    ASSERT_TRUE(script_pool({100, 999, 999}));
    run(func_800FE418);
    EXPECT_EQ(command(), 12) << "r0 and r1 pass, the meter chance (400) fails";
    EXPECT_EQ(pool_draws(), 3);
    ASSERT_TRUE(script_pool({101, 0}));
    run(func_800FE418);
    EXPECT_EQ(command(), 51) << "r0 fails: the base chance gives 51";
    // Without the hold bits the chances come from the tables, here 0: r0 fails without a draw.
    write_u8(slot(1) + sf::hold_bits, 0);
    // A chance of 0 takes no draw, so the single 999 goes straight to the base chance of 500,
    // fails it and gives 35. Had the failed table chance drawn as well, the count would be 2.
    ASSERT_TRUE(script_pool({999}));
    run(func_800FE418);
    EXPECT_EQ(command(), 35);
    EXPECT_EQ(pool_draws(), 1);
}

// With this factor the results are four times the perceived value, held between 400 and 1000: 200
// gives 800, 10 gives 400 and 300 gives 1000. The mode bit 0x10000 halves the outcome, so 300 then
// gives 500 and 10 gives 200.
TEST_F(PlayAiCloseRange, TheMeterChanceClampsThePerceivedValue) {
    put_double(ai::close_range::meter_factor, 100.0);
    const struct {
        std::int16_t value;
        bool rule;
        std::int16_t chance;
    } cases[] = {{300, false, 1000}, {10, false, 400}, {200, false, 800}, {300, true, 500}, {10, true, 200}};
    for (const auto& c : cases) {
        write_u16(rec() + af::perceived_opponent_value26, static_cast<std::uint16_t>(c.value));
        write_u32(match_mode_word, c.rule ? 0x10000u : 0u);
        // A chance below 999 is pinned from both sides: for 400 the script is 401, which must
        // fail, then 400, which must pass. A chance of 1000 has no failing side among the draws
        // used here, so the highest one, 999, simply has to pass.
        if (c.chance < 999) {
            ASSERT_TRUE(script_pool({static_cast<std::int16_t>(c.chance + 1), c.chance}));
            EXPECT_EQ(v0(func_800FE798), 0) << c.value;
            EXPECT_EQ(v0(func_800FE798), 1) << c.value;
        } else {
            ASSERT_TRUE(script_pool({999}));
            EXPECT_EQ(v0(func_800FE798), 1) << c.value;
        }
    }
}

// These routines are entered part way through another one and take their inputs from registers
// that the code before them would have filled. A case therefore has to set r2 or f0 itself before
// the call.
TEST_F(PlayAiCloseRange, TheEntriesInsideTheDeciderAndTheChooser) {
    run(func_800FDC40_s5);
    EXPECT_EQ(command(), 12);
    // One GuestCall object is kept for all the calls because its register context has to be
    // written before each of them. The plain run() helper takes only ordinary arguments.
    quorix_testing::GuestCall c(rdram);
    ASSERT_TRUE(script_pool({0, 0}));
    c.ctx().r2 = 0x02;
    c.call(func_800FE188_s5, {});
    EXPECT_EQ(command(), 43);
    c.ctx().r2 = 0;
    write_u32(match_mode_word, 0x10000);
    c.call(func_800FE188_s5, {});
    EXPECT_EQ(command(), 42);
    // The chooser with the rule word from v0: the second tables (level 0) give s1.
    write_u32(match_mode_word, 0);
    // The mode word in memory is 0 while r2 carries 0x10000 into the call. The chance of 300 is in
    // the rule table, so reaching it shows that the routine goes by the register and does not read
    // the word again.
    write_u16(ai::close_range::second_chances_rule, 300);
    write_u8(slot(1) + sf::hold_bits, 0);
    write_f32(ai::close_range::attack_factors_rule, 1.0f);
    put_double(ai::close_range::attack_scale, 1.0);
    // Together with the write just above, this sets seven adjacent doubles to 1.0, so that no
    // scaling step alters the chances taken from the tables.
    for (std::uint32_t i = 1; i <= 6; ++i) {
        put_double(ai::close_range::attack_scale + 8 * i, 1.0);
    }
    ASSERT_TRUE(script_pool({500, 300}));
    c.ctx().r2 = 0x10000;
    c.call(func_800FE424_s5, {});
    EXPECT_EQ(command(), 12) << "s0 = s1 = 300 pass, the meter chance is 0";
    EXPECT_EQ(pool_draws(), 2);
    // From the last scaling on, with x = 0 in f0: s0 = 0 draws nothing.
    ASSERT_TRUE(script_pool({0}));
    set_fpr_f32(&c.ctx(), 0, 0.0f);
    c.call(func_800FE490_s5, {});
    EXPECT_EQ(command(), 51);
    EXPECT_EQ(pool_draws(), 1);
}

// --- Situation deciders and pickers ---------------------------------------------------------------------

TEST_F(PlayAiDecider, SituationElevenAndEightNeedTheOpponentAimingAtTheSelf) {
    // Skill 1000 makes the base chance certain for any scripted draw, so an untouched command and
    // a count of 0 can only mean that both deciders left before their first chance, because the
    // opponent faces slot 2.
    skill(1000);
    write_u32(slot(1) + sf::faced, 2);
    ASSERT_TRUE(script_pool({}));
    run(func_80105B5C);
    run(func_80105DD0);
    EXPECT_EQ(command(), untouched);
    EXPECT_EQ(pool_draws(), 0);
    // Aimed at, the opponent in action 7 gets 57 or 56.
    write_u32(slot(1) + sf::faced, 0);
    write_u16(slot(1) + sf::action, 7);
    write_u16(ai::situation::s8_chances_styled, 400);
    put_double(ai::situation::s8_d0, 1.0);
    write_u16(rec() + af::perceived_opponent_value26, 100);
    // The two draws serve one run each and sit on both sides of the table chance of 400: 400
    // passes and gives 57, 401 fails and gives 56.
    ASSERT_TRUE(script_pool({400, 401}));
    run(func_80105DD0);
    EXPECT_EQ(command(), 57);
    run(func_80105DD0);
    EXPECT_EQ(command(), 56);
}

TEST_F(PlayAiDecider, TheThirdOfferPickerDrawsOnlyForEntries) {
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_80108CB0, {0}), 0);
    EXPECT_EQ(pool_draws(), 0);
    // Only non-preferred entries: one draw, no chance of 500; 270 is the first special attack.
    offers(2, {{270, false}, {1, false}});
    // The draw chooses among the entries, and 2 over two entries comes round to the first, 270.
    // That entry is tried as a special attack and refused at first, because the reaction flags,
    // the value and the capability bit are not there yet; the same draw succeeds once they are.
    ASSERT_TRUE(script_pool({2}));
    EXPECT_EQ(v0(func_80108CB0, {0}), 0);
    EXPECT_EQ(pool_draws(), 1);
    reaction(0x0001);
    situation(15);
    write_u16(rec() + af::opponent_state_value, 100);
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x4000);
    ASSERT_TRUE(script_pool({2}));
    EXPECT_EQ(v0(func_80108CB0, {0}), 1);
    EXPECT_EQ(command(), 103);
    // A preferred entry is tried after chance(500), then the others.
    offers(2, {{1, true}, {270, false}});
    // Draw 500 just passes the chance for the preferred entries and the first 0 picks move 1,
    // which decides nothing. The picker then goes on to the other entries, and the last 0 picks
    // 270. A preferred entry that comes to nothing does not end the search.
    ASSERT_TRUE(script_pool({500, 0, 0}));
    EXPECT_EQ(v0(func_80108CB0, {0}), 1);
    EXPECT_EQ(pool_draws(), 3);
    // Against an opponent in stance 0x20 nothing.
    write_u16(slot(1) + sf::state_flags, 0x20);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_80108CB0, {0}), 0);
    EXPECT_EQ(pool_draws(), 0);
}

// The special move is a word read from memory, and 0 means that there is none: the decider returns
// 0 and leaves both the command and the random pool alone.
TEST_F(PlayAiDecider, ASpecialMoveOfZeroDecidesNothing) {
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_80107D70), 0);
    EXPECT_EQ(command(), untouched);
    EXPECT_EQ(pool_draws(), 0);
    // Mapped special moves set their commands; beyond the reach 58 first.
    write_u32(ai::key_moves, 212);
    ground(10.0f, 50.0f);
    EXPECT_EQ(v0(func_80107D70), 1);
    EXPECT_EQ(command(), 89);
    // The move is still 212, and only the distance changes, from 10 to 60 against a reach of 50.
    // The answer is still 1, but the command becomes 58, so an accepted move does not imply that
    // its own command was set.
    ground(60.0f, 50.0f);
    EXPECT_EQ(v0(func_80107D70), 1);
    EXPECT_EQ(command(), 58);
    ground(10.0f, 50.0f);
    // Move 244 shares command 123 with other moves and is told apart by its argument, 107, so the
    // two fields have to be read together. 245, the very next id, has no mapping and returns 0.
    write_u32(ai::key_moves, 244);
    EXPECT_EQ(v0(func_80107D70), 1);
    EXPECT_EQ(command(), 123);
    EXPECT_EQ(read_u16(rec() + af::command_argument), 107);
    write_u32(ai::key_moves, 245);
    EXPECT_EQ(v0(func_80107D70), 0);
}

TEST_F(PlayAiDecider, SituationFifteensRepliesAndTheSeizedOpponent) {
    situation(15);
    // Without the base chance's draw, the first number of each script below belongs to the reply
    // or seize chance under test.
    skill(0); // the plan's first chance then draws nothing
    write_u16(ai::offers::reply_chances, 300);
    write_u16(ai::offers::seize_chances, 200);
    write_u16(rec() + af::opponent_state_value, 100);
    ASSERT_TRUE(script_pool({300}));
    run(func_801079EC);
    EXPECT_EQ(command(), 59);
    write_u32(match_rule_word, 0x100);
    reaction(0x0001);
    ASSERT_TRUE(script_pool({300, 50}));
    run(func_801079EC);
    EXPECT_EQ(command(), 126);
    // A seized opponent: the reply chance, then the seize chance.
    write_u16(rec() + af::opponent_state_value, 50);
    write_u16(slot(1) + sf::action, 49);
    // 301 just misses the reply chance of 300, and 200 is the highest draw that passes the seize
    // chance of 200. The order matters: with the two chances swapped, 301 would fail the seize
    // chance and 200 would pass the reply.
    ASSERT_TRUE(script_pool({301, 200}));
    run(func_801079EC);
    EXPECT_EQ(command(), 65);
    EXPECT_EQ(pool_draws(), 2);
    // Low value, not seized: no reply chance; the plan decides nothing.
    write_u16(slot(1) + sf::action, 0);
    reaction(0);
    set(untouched);
    ASSERT_TRUE(script_pool({}));
    run(func_801079EC);
    EXPECT_EQ(command(), untouched);
    EXPECT_EQ(pool_draws(), 0);
    // With meter-2 bit 1 the last step sets 60.
    write_u8(slot(0) + sf::meter_state, 0x02);
    run(func_801079EC);
    EXPECT_EQ(command(), 60);
}

TEST_F(PlayAiDecider, TheFirstOfferPicker) {
    ground(10.0f, 50.0f);
    offers(0, {{5, true}});
    // The argument table is a run of half-word pairs, a move id followed by its argument. Move 5
    // is paired with 77, which is why picking it gives command 123 with argument 77.
    write_u16(ai::offers::argument_pairs, 5);
    write_u16(ai::offers::argument_pairs + 2, 77);
    ASSERT_TRUE(script_pool({400, 999, 0}));
    EXPECT_EQ(v0(func_80108AC0, {0}), 1);
    EXPECT_EQ(command(), 123);
    EXPECT_EQ(read_u16(rec() + af::command_argument), 77);
    EXPECT_EQ(pool_draws(), 3);
    // One more than the 400 that opened the previous script fails the first chance, and the picker
    // then gives 26 without looking for an argument. It still returns 1, so both outcomes count as
    // decided.
    ASSERT_TRUE(script_pool({401}));
    EXPECT_EQ(v0(func_80108AC0, {0}), 1);
    EXPECT_EQ(command(), 26);
    write_u32(def() + tvn2::play::profile_field::style_flags, 0x4000);
    ASSERT_TRUE(script_pool({401, 500}));
    run(func_80108AC0, {0});
    EXPECT_EQ(command(), 9);
    mark(252);
    ASSERT_TRUE(script_pool({400, 501}));
    run(func_80108AC0, {0});
    EXPECT_EQ(command(), 10);
    ground(60.0f, 50.0f);
    run(func_80108AC0, {0});
    EXPECT_EQ(command(), 58);
    // Another participant busy on the self's target: nothing.
    write_u32(slot(0) + sf::faced, 1);
    write_u32(slot(2) + sf::faced, 1);
    write_u16(slot(2) + sf::action, 125);
    set(untouched);
    EXPECT_EQ(v0(func_80108AC0, {0}), 0);
    EXPECT_EQ(command(), untouched);
}

TEST_F(PlayAiDecider, TheSecondOfferPickerWithOnlyPreferredEntriesAlwaysPasses) {
    offers(1, {{211, true}, {209, true}});
    ground(10.0f, 50.0f);
    // With only preferred entries 999 passes, so the chance is certain yet still costs a draw. The
    // second draw picks: an even 2 takes 211 and gives 87, an odd 3 takes 209 and gives 25.
    ASSERT_TRUE(script_pool({999, 2}));
    EXPECT_EQ(v0(func_801088F8, {0}), 1);
    EXPECT_EQ(command(), 87);
    EXPECT_EQ(pool_draws(), 2);
    ASSERT_TRUE(script_pool({0, 3}));
    EXPECT_EQ(v0(func_801088F8, {0}), 1);
    EXPECT_EQ(command(), 25);
    // With another entry the chance is 400; its failure draws from the others.
    offers(1, {{211, true}, {213, false}});
    ground(60.0f, 50.0f);
    // 401 misses the chance of 400, so the pick is made from the entries that are not preferred,
    // which leaves 213. At distance 60 with a reach of 50 the result is again the 58 of a target
    // beyond reach.
    ASSERT_TRUE(script_pool({401, 0}));
    EXPECT_EQ(v0(func_801088F8, {0}), 1);
    EXPECT_EQ(command(), 58);
    EXPECT_EQ(pool_draws(), 2);
    offers(1, {{5, false}});
    EXPECT_EQ(v0(func_801088F8, {0}), 0);
}

TEST_F(PlayAiDecider, TheReplyChanceOfEveryStancePair) {
    // The order of the pair matters: (1, 5) gives 250 but (5, 1) gives 150, and (3, 1) gives 150
    // while its mirror (1, 3) falls to the default of 25.
    const struct {
        std::int16_t self, other, chance;
    } listed[] = {{1, 6, 150}, {1, 268, 100}, {1, 5, 250}, {3, 1, 150}, {5, 1, 150}};
    // The field holds a number as large as 268 here, so despite its name it cannot be treated as a
    // yes-or-no flag.
    auto chance_of = [&](std::int16_t a, std::int16_t b) {
        write_u16(slot(0) + sf::in_use, static_cast<std::uint16_t>(a));
        write_u16(slot(1) + sf::in_use, static_cast<std::uint16_t>(b));
        return v0(func_80107CC4);
    };
    for (const auto& c : listed) {
        EXPECT_EQ(chance_of(c.self, c.other), c.chance) << c.self << " " << c.other;
    }
    // The grid has 8 * 9 = 72 pairs. Five of them are listed above, and the other 67 must all give
    // 25, including pairs with 0 and with 268 on either side.
    for (const std::int16_t a : {0, 1, 2, 3, 4, 5, 6, 268}) {
        for (const std::int16_t b : {0, 1, 2, 3, 4, 5, 6, 7, 268}) {
            bool in_list = false;
            for (const auto& c : listed) {
                in_list = in_list || (c.self == a && c.other == b);
            }
            if (!in_list) {
                EXPECT_EQ(chance_of(a, b), 25) << a << " " << b;
            }
        }
    }
}

TEST_F(PlayAiDecider, ThePlanOfSituationsSixteenToTwentyFour) {
    skill(500);
    situation(16);
    write_u8(slot(0) + sf::meter_state, 0x04);
    put_double(ai::offers::s16_d2, 100.0);
    ground(10.0f);
    // chance(400) fails: the plan draw; c = 0 then gives 2 without a draw.
    ASSERT_TRUE(script_pool({0, 401, 6}));
    run(func_80109354);
    EXPECT_EQ(command(), 2);
    EXPECT_EQ(pool_draws(), 3);
    // chance(400) passes: the rating byte is the plan and no plan draw follows.
    write_u8(rt::b26, 2);
    write_u32(def() + tvn2::play::profile_field::style_flags, 0x04);
    write_u16(def() + tvn2::play::profile_field::special_flags, 0x0001);
    ASSERT_TRUE(script_pool({0, 400, 500}));
    run(func_80109354);
    EXPECT_EQ(command(), 1) << "p = 2, timer low: c = 500 passes";
    EXPECT_EQ(pool_draws(), 3);
    // Without meter-2 bit 2 the plan hands over: plan 0's decider in situation 20 gives 65.
    write_u8(slot(0) + sf::meter_state, 0);
    write_u8(rt::b26, 0);
    situation(20);
    ASSERT_TRUE(script_pool({0, 0}));
    run(func_80109354);
    EXPECT_EQ(command(), 65);
    // Its first chance failing decides nothing.
    set(untouched);
    // 501 is one above the skill of 500. The whole plan hangs on this first chance, so its failure
    // leaves the command as it was.
    ASSERT_TRUE(script_pool({501}));
    run(func_80109354);
    EXPECT_EQ(command(), untouched);
}

TEST_F(PlayAiDecider, ThePlanDecidersOfSituationsSixteenToTwentyFour) {
    // The constants are adjacent doubles, hence the step of 8. Setting them all to 100 lets the
    // case use 50 for near and 200 for far without depending on which constant a branch reads.
    for (std::uint32_t d = ai::key_move_data::d2; d <= ai::key_move_data::d6; d += 8) {
        put_double(d, 100.0);
    }
    situation(20);
    run(func_80109B08);
    EXPECT_EQ(command(), 65);
    set(untouched);
    run(func_80109CF0);
    EXPECT_EQ(command(), 65);
    situation(0);
    write_u16(ai::key_move_data::near_chances, 300);
    perceived(200.0f);
    // 600 fails the chance of 500 and 300 is the highest draw that passes the table chance of 300,
    // which gives 13.
    ASSERT_TRUE(script_pool({600, 300}));
    run(func_80109B08);
    EXPECT_EQ(command(), 13);
    write_u16(rec() + af::perceived_opponent_value26, 100);
    ASSERT_TRUE(script_pool({999, 0}));
    run(func_80109B08);
    EXPECT_EQ(command(), 58) << "chance(500) passes: far";
    perceived(50.0f);
    ASSERT_TRUE(script_pool({501}));
    run(func_80109B08);
    EXPECT_EQ(command(), 6) << "chance(500) fails and near";
    write_u16(rec() + af::perceived_opponent_value26, 0);
    reaction(0x0001);
    mark(228);
    ASSERT_TRUE(script_pool({250}));
    run(func_80109B08);
    EXPECT_EQ(command(), 16);
    mark(105);
    ASSERT_TRUE(script_pool({250}));
    run(func_80109CF0);
    EXPECT_EQ(command(), 5);
    reaction(0);
    // One draw for each run, on either side of a chance of 900: 900 passes and gives 2, 901 fails
    // and gives 1.
    ASSERT_TRUE(script_pool({900, 901}));
    run(func_80109CF0);
    EXPECT_EQ(command(), 2);
    run(func_80109CF0);
    EXPECT_EQ(command(), 1);
}

TEST_F(PlayAiDecider, TheFarRangeDecidersSpecialMoveAndSituation31) {
    // 0x58 bytes are eleven doubles. With all of them at 100, a distance of 10 is near and 150 is
    // far in whatever test the decider makes.
    for (std::uint32_t d = ai::far_range::special; d < ai::far_range::special + 0x58; d += 8) {
        put_double(d, 100.0);
    }
    end_list(ai::far_range::list_far, 44);
    ground(10.0f);
    situation(31);
    write_u16(ai::far_range::s31_chances, 400);
    // 400 passes the table chance of 400 and gives 49 at once. The second run starts at 401,
    // fails, and uses the 0 to pick from the far list, which ends in 44.
    ASSERT_TRUE(script_pool({400, 401, 0}));
    run(func_801064B0);
    EXPECT_EQ(command(), 49);
    run(func_801064B0);
    EXPECT_EQ(command(), 44);
    // With the special move at hand and no behaviour bits: near, so 23.
    write_u8(ai::key_move_flags, 1);
    run(func_801064B0);
    EXPECT_EQ(command(), 23);
    ground(150.0f);
    run(func_801064B0);
    EXPECT_EQ(command(), 50);
    situation(21);
    write_u8(slot(0) + sf::meter_state, 0x02);
    run(func_801064B0);
    EXPECT_EQ(command(), 60);
}

TEST_F(PlayAiDecider, TheSituationDeciders17To25) {
    for (const std::uint32_t d : {ai::situation::s17_d0, ai::situation::s17_d1, ai::situation::s18_d0,
                                  ai::situation::s18_d1, ai::situation::s25_d0}) {
        put_double(d, 100.0);
    }
    end_list(ai::situation::s17_list_a, 31);
    end_list(ai::situation::s17_list_b, 32);
    end_list(ai::situation::s25_list_rule, 33);
    end_list(ai::situation::s25_list_far, 34);
    end_list(ai::situation::s25_list_near, 35);
    // The table holds 30, but the edge lies between draws 300 and 301, so the entry is used at ten
    // times its value. Changing it by one moves the chance by ten.
    write_u16(ai::situation::s17_chances, 30);
    skill(500);
    perceived(200.0f);
    ASSERT_TRUE(script_pool({0, 501}));
    run(func_8010619C);
    EXPECT_EQ(command(), 13) << "the reaction test without a reacting pair";
    run(func_8010619C);
    EXPECT_EQ(command(), 58);
    perceived(50.0f);
    // Two runs of two draws each: the table chance first, then the pick from the list. 300 passes
    // and leads to the list that ends in 31, 301 fails and leads to the one that ends in 32.
    ASSERT_TRUE(script_pool({300, 0, 301, 0}));
    run(func_8010619C);
    EXPECT_EQ(command(), 31);
    run(func_8010619C);
    EXPECT_EQ(command(), 32);
    // The distance now equals the limit of 100 exactly. That does not count as near, so the answer
    // is 58 and not a command from one of the lists.
    perceived(100.0f);
    run(func_8010619C);
    EXPECT_EQ(command(), 58);
    ASSERT_TRUE(script_pool({501}));
    run(func_80106284);
    EXPECT_EQ(command(), 58);
    // Situation 25: the rule's list, or a further chance before the distance.
    write_u32(match_mode_word, 0x10000);
    ASSERT_TRUE(script_pool({0, 0}));
    run(func_8010638C);
    EXPECT_EQ(command(), 33);
    set(untouched);
    // Both draws are one above the skill of 500. Under the rule a first failure does not end the
    // decision, a second chance follows, and only when both fail is the command left alone.
    ASSERT_TRUE(script_pool({501, 501}));
    run(func_8010638C);
    EXPECT_EQ(command(), untouched);
    EXPECT_EQ(pool_draws(), 2);
    write_u32(match_mode_word, 0);
    perceived(200.0f);
    ASSERT_TRUE(script_pool({0, 0}));
    run(func_8010638C);
    EXPECT_EQ(command(), 34);
    perceived(50.0f);
    ASSERT_TRUE(script_pool({0, 0}));
    run(func_8010638C);
    EXPECT_EQ(command(), 35);
    write_u8(slot(0) + sf::meter_state, 0x02);
    run(func_80106284);
    EXPECT_EQ(command(), 60);
}

TEST_F(PlayAiDecider, TheFollowUpDeciderOfSituationsFifteenSixteenAndTwenty) {
    skill(500);
    situation(2);
    // The base chance comes before the situation is looked at: situation 2 has no follow-up, yet
    // one draw is spent. With skill 0 the same call spends none.
    ASSERT_TRUE(script_pool({0}));
    EXPECT_EQ(v0(func_801077C4), 0);
    EXPECT_EQ(pool_draws(), 1);
    skill(0);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_801077C4), 0);
    EXPECT_EQ(pool_draws(), 0);
    skill(500);
    situation(15);
    // The rating byte sets the second chance: 2 gives 500 and 0 gives 50, as the failing draws of
    // 501 and 51 show. In the accepting script 0 passes the base chance, 500 passes the rating's
    // chance and the last 0 picks entry 270.
    write_u8(rt::b31, 2);
    offers(2, {{270, false}});
    reaction(0x0001);
    write_u16(rec() + af::opponent_state_value, 100);
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x4000);
    ASSERT_TRUE(script_pool({0, 501}));
    EXPECT_EQ(v0(func_801077C4), 0) << "chance 500 fails";
    ASSERT_TRUE(script_pool({0, 500, 0}));
    EXPECT_EQ(v0(func_801077C4), 1);
    EXPECT_EQ(command(), 103);
    write_u8(rt::b31, 0);
    ASSERT_TRUE(script_pool({0, 51}));
    EXPECT_EQ(v0(func_801077C4), 0) << "chance 50 fails";
}

TEST_F(PlayAiDecider, TheDeciderOfSituationSixteenRepliesOrPlans) {
    situation(16);
    put_double(ai::offers::s16_d0, 100.0);
    write_u16(ai::offers::s16_chances, 300);
    write_u16(rec() + af::opponent_state_value, 100);
    ASSERT_TRUE(script_pool({300}));
    run(func_80109084);
    EXPECT_EQ(command(), 59);
    // Below 81 no chance; situation 20 far away gives 58.
    write_u16(rec() + af::opponent_state_value, 80);
    situation(20);
    ground(150.0f);
    ASSERT_TRUE(script_pool({}));
    run(func_80109084);
    EXPECT_EQ(command(), 58);
    EXPECT_EQ(pool_draws(), 0);
    write_u8(slot(0) + sf::meter_state, 0x02);
    run(func_80109084);
    EXPECT_EQ(command(), 60);
}

TEST_F(PlayAiDecider, TheCornerPushAndCommand77) {
    reaction(0x0001);
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x400000);
    ASSERT_TRUE(script_pool({500, 501}));
    EXPECT_EQ(v0(func_80106A04), 1);
    EXPECT_EQ(command(), 77);
    put_double(ai::far_range::special + 0x50, 50.0);
    // The table puts the corner at (200, 200) and the opponent stands at (180, 180), about 28
    // units away, which is within the limit of 50. Distance can therefore not be the cause of the
    // refusal that follows.
    write_f32(ring_point_table, 200.0f);
    write_f32(ring_point_table + 4, 200.0f);
    put_point(ai::opponent_point, 180.0f, 0.0f, 180.0f);
    set(untouched);
    EXPECT_EQ(v0(func_80106A04), 0) << "no capability for the opponent's stance";
    write_u16(slot(1) + sf::state_flags, 0x08);
    // 0x500000 keeps the earlier bit 0x400000 and adds 0x100000. With the opponent now in stance
    // 0x08 the push is accepted as 76, although the reaction flags are cleared.
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x500000);
    reaction(0);
    EXPECT_EQ(v0(func_80106A04), 1);
    EXPECT_EQ(command(), 76);
    // Command 77 in situation 16.
    set(untouched);
    reaction(0x0010);
    situation(16);
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x20000);
    // The value must be above 30, not equal to it: 30 is refused and 31 gives 77. Both calls have
    // the same flags, so only the value decides.
    write_u16(rec() + af::opponent_state_value, 30);
    EXPECT_EQ(v0(func_8010A034), 0);
    write_u16(rec() + af::opponent_state_value, 31);
    EXPECT_EQ(v0(func_8010A034), 1);
    EXPECT_EQ(command(), 77);
}

TEST_F(PlayAiDecider, TheExchangeAtOnceAndItsOrientationTest) {
    reaction(0x0001);
    write_u32(match_mode_word, 0x20);
    write_u8(slot(0) + sf::control, 0x08);
    write_u8(slot(1) + sf::control, 0x08);
    write_u16(slot(0) + sf::handler_flags, 0x04);
    EXPECT_EQ(v0(func_80108478), 1);
    EXPECT_EQ(command(), 123);
    EXPECT_EQ(read_u16(rec() + af::command_argument), 8);
    write_u16(slot(1) + sf::state_flags, 0x200);
    // All eight orientations get the same move, 50, so the outcome does not hang on the direction
    // that the routine works out from the two positions. The flags written for move 50 then apply
    // whichever entry is read.
    for (std::uint32_t g = 0; g < 8; ++g) {
        write_u16(ai::offers::orientation_moves + 2 * g, 50);
    }
    write_u32(slot_move_table + 32u * 50 + 0x1C, 0x8200);
    ASSERT_TRUE(script_pool({999}));
    EXPECT_EQ(v0(func_80108478), 1);
    EXPECT_EQ(command(), 27);
    // Not at once: the minutes word scales the chance; 0 minutes never passes.
    write_u16(slot(0) + sf::handler_flags, 0);
    set(untouched);
    // The chance works out as 0 and so takes no draw, which the empty script and the count
    // confirm. A return of 0 with the command unchanged leaves the choice to whoever called.
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_80108478), 0);
    EXPECT_EQ(pool_draws(), 0);
    EXPECT_EQ(command(), untouched);
}

// --- Partners and third participants --------------------------------------------------------------------

TEST_F(PlayAiDecider, TheChainStopsAtItsFirstDecider) {
    // The chain's result says that a decider took over, not that a command was set. The first
    // decider accepts by pressing a button, the command stays at 999, and the deciders behind it
    // get neither a call's worth of draws nor a say.
    write_u32(match_rule_word, 0x100 | 0x200);
    write_u32(match_mode_word, 0x40);
    skill(500);
    write_u16(slot(0) + sf::action, 1);
    write_u8(slot(0) + sf::control, 0x08);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_8010355C), 1);
    EXPECT_EQ(pool_draws(), 0) << "the join decider's chance is not made";
    EXPECT_EQ(read_u16(rec() + af::buttons_pressed), 1);
    EXPECT_EQ(command(), untouched);
    // Without the first decider's accept the join decider runs its final test.
    write_u8(slot(0) + sf::control, 0);
    ASSERT_TRUE(script_pool({501}));
    EXPECT_EQ(v0(func_8010355C), 0);
    EXPECT_EQ(pool_draws(), 1);
}

TEST_F(PlayAiDecider, ASharedLowOrGuardStanceMakesRelationTwo) {
    // The quarter and sector columns are passed in, while self_zone and self_quarter go into the
    // record, in the opposite order. In the row with 0x28 on both sides the shared 0x08 gives 2
    // although 0x20 is shared as well. Without the rule bit, two participants at 0x20 give 1 in
    // the same place and 0 in different ones.
    const struct {
        std::uint16_t self, other;
        std::uint32_t rule, quarter, sector;
        std::uint16_t self_zone, self_quarter;
        std::uint32_t code;
    } cases[] = {
        {0x08, 0x08, 0x100, 1, 2, 0, 0, 2}, {0x48, 0x40, 0, 3, 3, 1, 1, 2},     {0x28, 0x28, 0x100, 0, 0, 0, 0, 2},
        {0x20, 0x20, 0x100, 0, 2, 1, 0, 4}, {0x20, 0x20, 0x100, 1, 1, 1, 0, 3}, {0x20, 0x10, 0x100, 0, 1, 1, 0, 1},
        {0x20, 0x08, 0, 0, 1, 1, 0, 1},     {0x20, 0x20, 0, 0, 1, 1, 0, 1},     {0x20, 0x20, 0, 1, 2, 1, 0, 0},
        {0x10, 0x10, 0, 1, 2, 1, 0, 0},
    };
    for (const auto& c : cases) {
        write_u16(slot(0) + sf::state_flags, c.self);
        write_u32(match_mode_word, c.rule);
        write_u16(rec() + af::self_zone, c.self_zone);
        write_u16(rec() + af::self_quarter, c.self_quarter);
        EXPECT_EQ(run(func_80104E74, {c.other, c.quarter, c.sector}).v0, c.code)
            << std::hex << c.self << " " << c.other << " rule " << c.rule;
    }
}

// A return of 1 means that the situation was handled. In action 5 the step accepts without
// pressing a button, in action 82 at phase 2 it presses one, and neither touches the command. A
// caller must not take acceptance as a sign of input.
TEST_F(PlayAiDecider, TheButtonStepAcceptsEvenWhenItPressesNothing) {
    write_u8(slot(1) + sf::hold_bits, 0x02);
    write_u16(slot(1) + sf::meter1, 10);
    write_u16(slot(0) + sf::action, 5);
    EXPECT_EQ(v0(func_80104B3C), 1);
    EXPECT_EQ(read_u16(rec() + af::buttons_pressed), 0);
    EXPECT_EQ(command(), untouched);
    write_u16(slot(0) + sf::action, 82);
    write_u16(slot(0) + sf::phase, 2);
    EXPECT_EQ(v0(func_80104B3C), 1);
    EXPECT_EQ(read_u16(rec() + af::buttons_pressed), 1);
    // With no third participant in use there is nobody to compare with.
    empty_slot(2);
    empty_slot(3);
    EXPECT_EQ(v0(func_80104B3C), 0);
}

TEST_F(PlayAiDecider, PartnerMovesAndCombinableActions) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u8(slot(k) + sf::control, 0);
        write_u8(slot(k) + sf::pool_bits, 0);
    }
    write_u32(match_rule_word, 0x200);
    EXPECT_EQ(v0(func_80104148), 1);
    write_u8(slot(0) + sf::control, 0x08);
    EXPECT_EQ(v0(func_80104148), 0);
    write_u32(match_rule_word, 0x100);
    write_u8(slot(0) + sf::control, 0x02);
    EXPECT_EQ(v0(func_80104148), 0);
    write_u8(slot(3) + sf::control, 0x02);
    write_u8(slot(3) + sf::pool_bits, 0x02);
    EXPECT_EQ(v0(func_80104148), 1) << "another slot's partner is outside";
    write_u8(slot(0) + sf::control, 0x01);
    EXPECT_EQ(v0(func_80104148), 1);
    write_u8(slot(3) + sf::pool_bits, 0);
    EXPECT_EQ(v0(func_80104148), 0);
    // The partner (slot 2) in stance 0x08.
    write_u16(slot(2) + sf::state_flags, 0x08);
    write_u16(slot(2) + sf::action, 69);
    EXPECT_EQ(v0(func_80104A84), 1);
    write_u16(slot(2) + sf::action, 73);
    write_u16(slot(2) + sf::phase, 4);
    EXPECT_EQ(v0(func_80104A84), 0);
    write_u16(slot(2) + sf::phase, 5);
    write_u16(slot(2) + sf::move_index, 5);
    // Each slot has a block of 548 moves in the shared table, so move 5 of slot 2 is record 548 *
    // 2 + 5 = 1101. Index 600 would be record 1696, inside slot 3's block, which starts at 1644,
    // so it has to be refused before the lookup.
    write_u32(slot_move_table + 32u * (548 * 2 + 5) + 0x1C, 0x400);
    EXPECT_EQ(v0(func_80104A84), 1);
    write_u16(slot(2) + sf::move_index, 600);
    EXPECT_EQ(v0(func_80104A84), 0) << "a move index outside the table";
    write_u16(slot(2) + sf::move_index, 5);
    write_u16(slot(2) + sf::state_flags, 0);
    EXPECT_EQ(v0(func_80104A84), 0);
}

TEST_F(PlayAiDecider, SteppingBackJoiningAndThePartnerDecider) {
    // A fourth participant in action 137 that is nobody's: accepted.
    write_u32(slot(0) + sf::pair_mate, 2);
    write_u16(slot(3) + sf::action, 137);
    EXPECT_EQ(v0(func_801035DC), 1);
    write_u32(slot(0) + sf::pair_mate, 3);
    EXPECT_EQ(v0(func_801035DC), 0);
    // Joining: the self in stance 0x10 against an opponent in another stance.
    write_u32(match_rule_word, 0x200);
    write_u16(slot(0) + sf::state_flags, 0x10);
    EXPECT_EQ(v0(func_80103B98), 1);
    write_u16(slot(1) + sf::state_flags, 0x10);
    put_double(ai::partners::join + 0x08, 100.0);
    perceived(50.0f);
    EXPECT_EQ(v0(func_80103B98), 0);
    write_u8(slot(0) + sf::mate_hold_bits, 0x01);
    EXPECT_EQ(v0(func_80103B98), 1);
    // The partner decider with a shared stance 0x08: relation 2, then chance(650).
    write_u16(slot(0) + sf::state_flags, 0x08);
    write_u16(slot(2) + sf::state_flags, 0x08);
    write_u16(slot(0) + sf::action, 5);
    // Each run takes one draw, and both return 1. The chance of 650 only chooses between the
    // commands: 650 passes and gives 49, 651 fails and gives 51.
    ASSERT_TRUE(script_pool({650, 651}));
    EXPECT_EQ(v0(func_801042A4), 1);
    EXPECT_EQ(command(), 49);
    EXPECT_EQ(v0(func_801042A4), 1);
    EXPECT_EQ(command(), 51);
    // This bit leads to the button step, which accepts without a command, hence 999 beside a
    // result of 1. With the bit cleared and the script used up, the decider refuses.
    write_u8(slot(0) + sf::mate_hold_bits, 0x02);
    set(untouched);
    EXPECT_EQ(v0(func_801042A4), 1) << "the button step";
    EXPECT_EQ(command(), untouched);
    write_u8(slot(0) + sf::mate_hold_bits, 0);
    EXPECT_EQ(v0(func_801042A4), 0);
}

TEST_F(PlayAiDecider, TheApproachDecider) {
    put_double(ai::sectors::approach + 0x08, 100.0);
    put_double(ai::sectors::approach + 0x10, 100.0);
    put_double(ai::sectors::approach + 0x18, 80.0);
    end_list(ai::sectors::approach_list, 29);
    situation(5);
    perceived(50.0f);
    ASSERT_TRUE(script_pool({}));
    run(func_801000FC);
    EXPECT_EQ(command(), untouched);
    EXPECT_EQ(pool_draws(), 0);
    // A participant in action 3 close by and facing the self: chance 800.
    skill(500);
    place(0, 0.0f, 0.0f);
    put_reference_point(2, 10.0f, 0.0f);
    write_u16(slot(2) + sf::action, 3);
    // Making slot 3 the mate turns slot 2 into an outsider. The lines around it put slot 2 ten
    // units away, inside the limit of 80, and turn it towards the self.
    write_u32(slot(0) + sf::pair_mate, 3);
    put_heading(2, heading_between((slot(2) + sf::reference_point).address(), ai::self_point));
    // 0 passes the base chance of 500, and 800 is the highest draw that passes the chance of 800.
    ASSERT_TRUE(script_pool({0, 800}));
    run(func_801000FC);
    EXPECT_EQ(command(), 7);
    // Situation 15: the reply chance or the list.
    skill(0);
    situation(15);
    write_u16(ai::sectors::reply_chances, 300);
    // With skill 0 there is no draw for the base chance. 300 passes the reply chance and gives 59;
    // in the second run 301 fails and the 0 picks from the list that ends in 29.
    ASSERT_TRUE(script_pool({300, 301, 0}));
    run(func_801000FC);
    EXPECT_EQ(command(), 59);
    run(func_801000FC);
    EXPECT_EQ(command(), 29);
}

TEST_F(PlayAiDecider, TheEdgeAnswerAndTheFacingEdgeTest) {
    put_double(ai::ring_edge::answer_depth, 1000.0);
    put_double(ai::ring_edge::answer_depth + 0x30, 50.0);  // other situations: v above it answers 99
    put_double(ai::ring_edge::answer_depth + 0x48, 150.0); // the last edge test's limit
    place(0, 0.0f, 0.0f);
    place(1, 100.0f, 20.0f);
    situation(5);
    EXPECT_EQ(v0(func_801055CC), 0);
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x10000);
    EXPECT_EQ(v0(func_801055CC), 1);
    EXPECT_EQ(command(), 99);
    // The write replaces the flags, so 0x10000 is gone and only 0x8000 is left. One bit is enough
    // for an answer, and it selects the command: 99 for the first, 97 for the second.
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x8000);
    EXPECT_EQ(v0(func_801055CC), 1);
    EXPECT_EQ(command(), 97);
    write_u16(rec() + af::opponent_zone, 1);
    set(untouched);
    EXPECT_EQ(v0(func_801055CC), 0) << "different sectors";
    // The self near the edge away from the opponent.
    put_double(ai::ring_position::far_side, 230.0);
    put_double(ai::ring_position::near_side, 230.0);
    put_double(ai::ring_edge::facing_base, -1000.0);
    put_double(ai::ring_edge::facing_limit, 1000.0);
    constexpr std::uint32_t out = 0x80410400u;
    // The routine gives one of eight directions, and halving it leaves a side from 0 to 3.
    // Flipping bit 1 takes the opposite side, 0 with 2 and 1 with 3, because the edge sought lies
    // behind the self as seen from the opponent.
    const std::uint32_t side = (run(func_8013F5B0, {ai::self_point, ai::opponent_point}).v0 / 2) ^ 2;
    EXPECT_EQ(v0(func_80107498, {out}), 1);
    EXPECT_EQ(read_u32(out), side);
    // Lowering the limit from 1000 to 230 makes the test fail, and the call passes 0 as the result
    // address, so a refusal has to return without storing a side.
    put_double(ai::ring_edge::facing_limit, 230.0);
    EXPECT_EQ(v0(func_80107498, {0}), 0);
}

// --- Sectors, facing and approach --------------------------------------------------------------------------

TEST_F(PlayAiDecider, TheTurningOpponentIsAcceptedUpTo169Units) {
    place(0, 0.0f, 100.0f);
    place(1, 30.0f, 0.0f);
    // The heading from the opponent to the self is the one at which it looks straight at the self,
    // so off is the error in its aim. A quarter turn is 1024 units, which makes 169 units a little
    // under 15 degrees.
    const std::int32_t h = heading_between(ai::opponent_point, ai::self_point);
    write_u8(slot(1) + sf::carrying, 1);
    situation(2);
    skill(500);
    // Both signs are tried because the difference has to be taken as an amount. 169 is accepted on
    // either side and 170 refused, and an unsigned difference would treat -169 as a very large
    // angle.
    for (const std::int32_t off : {169, -169, 170, -170}) {
        put_heading(1, h + off);
        set(untouched);
        ASSERT_TRUE(script_pool({0}));
        const bool accepted = off == 169 || off == -169;
        EXPECT_EQ(v0(func_800FE9E4), accepted ? 1 : 0) << off;
        EXPECT_EQ(command(), accepted ? 106 : untouched) << off;
    }
}

TEST_F(PlayAiDecider, TheSectorDeciderSearchesFiveHistoryEntries) {
    skill(500);
    reaction(0x400);
    write_u16(rec() + af::self_zone, 0);
    write_u16(rec() + af::opponent_zone, 1);
    perceived(200.0f);
    put_double(ai::sectors::far, 100.0);
    write_u8(slot(0) + sf::carrying, 1);
    write_u16(ai::sectors::run_chances, 500);
    write_u8(slot(0) + sf::control, 0x01); // its last step refuses
    // The search covers entries 0 to 4, so an entry at index 5 does not hold back the 36. Below,
    // index 4 is the last one searched and what it holds stops the decider after two draws, before
    // the third chance is made.
    write_u16(ai::command_history + 2 * 5, 42);
    ASSERT_TRUE(script_pool({0, 0, 0}));
    EXPECT_EQ(v0(func_800FE1DC), 1);
    EXPECT_EQ(command(), 36);
    write_u16(ai::command_history + 2 * 4, 43);
    set(untouched);
    ASSERT_TRUE(script_pool({0, 0}));
    EXPECT_EQ(v0(func_800FE1DC), 0);
    EXPECT_EQ(command(), untouched);
    EXPECT_EQ(pool_draws(), 2);
}

TEST_F(PlayAiDecider, TheEntriesInsideTheSectorDecider) {
    skill(500);
    write_u16(ai::sectors::step_chances, 500);
    write_u16(ai::sectors::run_chances, 500);
    perceived(200.0f);
    put_double(ai::sectors::far, 100.0);
    write_u8(slot(0) + sf::carrying, 1);
    // From the distance test, with the record in a0 (slot 2's, near): the rest of the decider reads
    // slot 2's record, and its command, as every setter's, goes to the current record (slot 0's).
    write_f32(rec(2) + af::perceived_distance, 50.0f);
    set(untouched);
    // 66 is a second marker, different from 999, so that a command stored in the wrong record
    // would show. The routine reads slot 2's record through its argument but writes through the
    // current-record pointer, which has to stay on slot 0.
    write_u32(rec(2) + af::command, 66);
    ASSERT_TRUE(script_pool({0, 0}));
    // Slot 0's record says far, at 200, and slot 2's says near, at 50, against a limit of 100. The
    // later call with slot 0's own record takes the far side and gives 36.
    run(func_800FE224_s5, {rec(2)});
    EXPECT_EQ(command(), 51) << "slot 2's record is near: the last step";
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(rec(2) + af::command)), 66);
    EXPECT_EQ(read_u32(ai::current_record), rec());
    ASSERT_TRUE(script_pool({0, 500}));
    run(func_800FE224_s5, {rec()});
    EXPECT_EQ(command(), 36);
    ASSERT_TRUE(script_pool({0, 251}));
    run(func_800FE2C4_s5);
    EXPECT_EQ(command(), 55);
    ASSERT_TRUE(script_pool({0, 0}));
    run(func_800FE2CC);
    EXPECT_EQ(command(), 51);
    ASSERT_TRUE(script_pool({501}));
    run(func_800FE33C_s5);
    EXPECT_EQ(command(), 37);
    // A 43 in the newest place of the history that is searched, index 0, is enough to refuse, and
    // the empty script shows that it is looked up before the chance.
    write_u16(ai::command_history, 43);
    write_u8(slot(0) + sf::control, 0x02);
    set(untouched);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_800FE33C_s5), 0);
    EXPECT_EQ(command(), untouched);
}

TEST_F(PlayAiDecider, TheSisterDeciderHalvesItsTableChancesInTheSameSector) {
    skill(1000);
    perceived(200.0f);
    put_double(ai::sectors::sister_same, 100.0);
    put_double(ai::sectors::sister_apart, 100.0);
    // The table values are odd on purpose of the halving: 301, 201 and 401 become 150, 100 and 200
    // with the fraction dropped. Rounding up would let draw 151 pass where the case below needs it
    // to fail.
    write_u16(ai::sectors::sister_side, 301);
    write_f32(ai::sectors::sister_factors, 1.0f);
    write_u16(ai::sectors::sister_step, 201);
    write_u16(ai::sectors::sister_run, 401);
    // Same sector: 150, 100 and h = 200.
    ASSERT_TRUE(script_pool({0, 151, 101, 200, 0}));
    EXPECT_EQ(v0(func_80107148), 1);
    EXPECT_EQ(command(), 36);
    ASSERT_TRUE(script_pool({0, 150}));
    run(func_80107148);
    EXPECT_EQ(command(), 112);
    ASSERT_TRUE(script_pool({0, 151, 101, 201, 0}));
    end_list(ai::sectors::sister_list, 19);
    run(func_80107148);
    EXPECT_EQ(command(), 19) << "h = 200 fails at 201; push chance 0; the list";
    // Different sectors: 301, 201 and 401, not halved.
    write_u16(rec() + af::opponent_zone, 1);
    ASSERT_TRUE(script_pool({0, 302, 202, 401, 501}));
    EXPECT_EQ(v0(func_80107148), 1);
    EXPECT_EQ(command(), 37);
    ASSERT_TRUE(script_pool({0, 301}));
    run(func_80107148);
    EXPECT_EQ(command(), 112);
}

// --- Far range -------------------------------------------------------------------------------------------

TEST_F(PlayAiDecider, ClosingInReturnsZeroWithoutADrawWithinItsFirstThreshold) {
    put_double(ai::far_range::first, 100.0);
    skill(1000);
    // The distance equals the threshold, and the decider still returns 0 without a draw. It has to
    // be more than 100 before the chances start, as 101 shows below.
    perceived(100.0f);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_80106D68), 0);
    EXPECT_EQ(pool_draws(), 0);
    EXPECT_EQ(command(), untouched);
    perceived(101.0f);
    situation(15);
    write_u8(def() + tvn2::play::profile_field::weight, 0);
    // The first entry belongs to weight 0, which the profile was just given. A draw of 300 is the
    // highest that passes it.
    write_u16(ai::far_range::weight_chances, 300);
    put_double(ai::far_range::far, 1000.0);
    ASSERT_TRUE(script_pool({300}));
    EXPECT_EQ(v0(func_80106D68), 1);
    EXPECT_EQ(command(), 50);
}

TEST_F(PlayAiDecider, ClosingInEndsInAPushOrItsList) {
    put_double(ai::far_range::first, 100.0);
    put_double(ai::far_range::far, 1000.0);
    put_double(ai::far_range::push, 100.0);
    write_u8(def() + tvn2::play::profile_field::weight, 0);
    write_u16(ai::far_range::weight_chances, 500);
    end_list(ai::far_range::list_close, 45);
    perceived(200.0f);
    situation(5);
    // The opponent's meter bit settles the matter before any chance: 51 without a draw. It has to
    // be cleared again before the scripted chances can be reached.
    write_u8(slot(1) + sf::meter_state, 0x04);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_80106D68), 1);
    EXPECT_EQ(command(), 51);
    write_u8(slot(1) + sf::meter_state, 0);
    reaction(0x0001);
    // The weight's chance of 500 divided by five is 100. The first run passes on 100, and the
    // second fails on 101 and spends the 0 on the list that ends in 45.
    ASSERT_TRUE(script_pool({100, 101, 0}));
    EXPECT_EQ(v0(func_80106D68), 1);
    EXPECT_EQ(command(), 50) << "chance(q / 5) = 100 passes";
    EXPECT_EQ(v0(func_80106D68), 1);
    EXPECT_EQ(command(), 45);
}

TEST_F(PlayAiDecider, ThePlanOfSituationFifteen) {
    skill(500);
    write_u8(rt::b31, 1);
    write_u8(slot(0) + sf::meter_state, 0x04);
    // The first draw in each of these scripts is for the base chance of 500. 0 lets the plan go
    // on, and the 501 in the last script stops it before a plan is looked at, so the command stays
    // as it was.
    ASSERT_TRUE(script_pool({0, 400, 100}));
    run(func_80108118);
    EXPECT_EQ(command(), 26);
    write_u8(rt::b31, 3);
    write_u8(slot(0) + sf::meter_state, 0);
    ASSERT_TRUE(script_pool({0, 400}));
    run(func_80108118);
    EXPECT_EQ(command(), 22);
    set(untouched);
    ASSERT_TRUE(script_pool({501}));
    run(func_80108118);
    EXPECT_EQ(command(), untouched);
}

TEST_F(PlayAiDecider, TheReplyToAnAimingOpponentAlwaysSetsACommand) {
    put_double(ai::far_range::reply, 100.0);
    // Any faced value other than the self's slot switches the reply off, without a draw. This is
    // the one case here in which the routine leaves the command alone.
    write_u32(slot(1) + sf::faced, 1);
    ASSERT_TRUE(script_pool({}));
    run(func_80106B9C);
    EXPECT_EQ(command(), untouched);
    write_u32(slot(1) + sf::faced, 0);
    skill(500);
    // The first two rows reach 65 in different ways: 501 fails the base chance at a near distance,
    // and 150 is beyond the limit of 100 although the draw would pass. The other rows are near
    // with a passing draw, so the stance, the control bits and the opponent's action choose the
    // command.
    const struct {
        float distance;
        std::uint16_t stance;
        std::uint8_t control;
        std::int16_t opponent_action;
        std::int16_t draw;
        std::int32_t command;
    } cases[] = {
        {50.0f, 0, 0, 0, 501, 65}, {150.0f, 0, 0, 0, 0, 65},    {50.0f, 0x10, 0, 0, 0, 66}, {50.0f, 0, 0x01, 0, 0, 55},
        {50.0f, 0, 0, 10, 0, 96},  {50.0f, 0x08, 0, 10, 0, 67}, {50.0f, 0, 0, 3, 0, 96},
    };
    put_double(ai::far_range::reach_point, 10.0);
    for (const auto& c : cases) {
        set(untouched);
        perceived(c.distance);
        write_u16(slot(0) + sf::state_flags, c.stance);
        write_u8(slot(0) + sf::control, c.control);
        write_u16(slot(1) + sf::action, static_cast<std::uint16_t>(c.opponent_action));
        ASSERT_TRUE(script_pool({c.draw, 0, 0}));
        run(func_80106B9C);
        EXPECT_EQ(command(), c.command) << c.distance << " " << c.stance;
    }
}

// --- Ring edge, corners and clock ------------------------------------------------------------------------

TEST_F(PlayAiDecider, TheCornerPushInStanceTwentySetsCommandZeroAndAnswersZero) {
    // The answer 0 does not mean that the record is unchanged here: command 0 has been stored over
    // the 999. A caller that goes on after a refusal starts from that 0.
    write_u16(slot(0) + sf::state_flags, 0x20);
    EXPECT_EQ(v0(func_80105338), 0);
    EXPECT_EQ(command(), 0);
    // Near the corner of the opponent's quarter: 75 (chance(100) below state 61).
    write_u16(slot(0) + sf::state_flags, 0);
    put_double(ai::ring_edge::corner_depth, 1000.0);
    put_double(ai::ring_edge::corner_reach, 50.0);
    write_f32(ring_point_table, 200.0f);
    write_f32(ring_point_table + 4, 200.0f);
    put_point(ai::opponent_point, 180.0f, 0.0f, 180.0f);
    set(untouched);
    // Each call takes one draw against a chance of 100: 101 fails and leaves the command alone,
    // 100 passes and gives 75. The opponent is about 28 units from the corner, within the reach of
    // 50.
    ASSERT_TRUE(script_pool({101, 100}));
    EXPECT_EQ(v0(func_80105338), 0);
    EXPECT_EQ(command(), untouched);
    EXPECT_EQ(v0(func_80105338), 1);
    EXPECT_EQ(command(), 75);
}

TEST_F(PlayAiDecider, TheClockDecider) {
    write_u8(slot(0) + sf::control, 0x08);
    write_u16(slot(0) + sf::state_flags, 0x20);
    write_u8(option_bytes, 1);
    write_u16(ai::ring_edge::clock_mode1, 10);
    put_double(ai::ring_edge::clock_z_mode1, -1000.0);
    // The limit is 10. At 13, three above it, the chance is 250, so draw 250 passes and 251 fails.
    // At 14 the clock is out of range whatever the draw, and at 5 even 999 passes.
    const struct {
        std::int32_t t;
        std::int16_t draw;
        std::int32_t result, command;
    } cases[] = {{13, 250, 1, 37}, {13, 251, 0, untouched}, {5, 999, 1, 37}, {14, 0, 0, untouched}, {2, 0, 1, 37}};
    for (const auto& c : cases) {
        set(untouched);
        write_u32(match::countdown_value, static_cast<std::uint32_t>(c.t));
        ASSERT_TRUE(script_pool({c.draw}));
        EXPECT_EQ(v0(func_80104F7C), c.result) << c.t;
        EXPECT_EQ(command(), c.command) << c.t;
    }
    // Mode 0: the stance clock against its record, nine units before it at chance 50.
    write_u8(option_bytes, 0);
    // The record's value is subtracted from a clock that is 0 in this set-up. A gap of 9 is inside
    // the window and passes on draw 50, a gap of 10 is outside and takes no draw.
    write_u8(ai::ring_edge::clock_records + 1, 9);
    set(untouched);
    ASSERT_TRUE(script_pool({50, 500}));
    EXPECT_EQ(v0(func_80104F7C), 1);
    EXPECT_EQ(command(), 36);
    write_u8(ai::ring_edge::clock_records + 1, 10);
    ASSERT_TRUE(script_pool({}));
    EXPECT_EQ(v0(func_80104F7C), 0);
    EXPECT_EQ(pool_draws(), 0);
}

TEST_F(PlayAiDecider, TheEdgeRunAcceptsAHeadingDifferenceOf226) {
    put_double(ai::ring_position::far_side, 230.0);
    put_double(ai::ring_position::near_side, 230.0);
    // These limits are set so wide, and the step to 0, so that position cannot cause a refusal and
    // only the heading difference is under test. With 1024 units to a quarter turn, 226 units are
    // a little under 20 degrees.
    put_double(ai::ring_edge::run_base, -10000.0);
    put_double(ai::ring_edge::run_reach, 10000.0);
    put_double(ai::ring_edge::run_step, 0.0);
    place(0, 0.0f, 0.0f);
    place(1, 40.0f, 100.0f);
    const std::uint32_t side = (run(func_8013F5B0, {ai::self_point, ai::opponent_point}).v0 / 2) ^ 2;
    const std::uint32_t p = 0x80410200u;
    // The middle points of the four sides, in the order of the side numbers: 0 at z = 230, 1 at x
    // = 230, 2 at z = -230 and 3 at x = -230. Opposite sides differ by 2, which is what the flip
    // of bit 1 above relies on.
    const float xs[4] = {0.0f, 230.0f, 0.0f, -230.0f}, zs[4] = {230.0f, 0.0f, -230.0f, 0.0f};
    put_point(p, xs[side], 0.0f, zs[side]);
    const std::int32_t h = heading_between(p, ai::opponent_point);
    constexpr std::uint32_t plan = 0x80410300u;
    for (const std::int32_t off : {226, -226, 227, -227}) {
        write_u32(side_heading_table_b + 4 * side, static_cast<std::uint32_t>(h + off));
        // 77 is not a possible side, so it shows whether the plan was written. A refusal has to
        // leave it in place, and an accepted run has to replace it with the side.
        write_u32(plan, 77);
        const bool ok = off == 226 || off == -226;
        EXPECT_EQ(v0(func_801075B4, {plan}), ok ? 1 : 0) << off;
        EXPECT_EQ(read_u32(plan), ok ? side : 77u) << off;
    }
    // The table still holds the heading from the last pass, 227 units off, so this call is refused
    // as well, this time with 0 as the plan address.
    EXPECT_EQ(v0(func_801075B4, {0}), 0);
}

TEST_F(PlayAiDecider, TheEdgeAnswersByVariant) {
    put_double(ai::ring_edge::near_x, 50.0);
    put_double(ai::ring_edge::near_z, 100.0);
    put_point(ai::opponent_point, 10.0f, 0.0f, 10.0f);
    // 0x0E00 is the three bits 0x0200, 0x0400 and 0x0800, so variants 0, 1 and 2 can all be
    // answered and variant 3 still gets nothing. The commands do not follow the variant numbers: 0
    // gives 73, 1 gives 72 and 2 gives 74.
    write_u32(def() + tvn2::play::profile_field::move_flags, 0x0E00);
    write_u16(rec() + af::opponent_state_value, 40);
    EXPECT_EQ(v0(func_80105950, {3}), 0);
    EXPECT_EQ(command(), untouched);
    EXPECT_EQ(v0(func_80105950, {2}), 1);
    EXPECT_EQ(command(), 74);
    EXPECT_EQ(v0(func_80105950, {1}), 1);
    EXPECT_EQ(command(), 72);
    EXPECT_EQ(v0(func_80105950, {0}), 1);
    EXPECT_EQ(command(), 73);
    situation(15);
    // In situation 15 a flag on move 266 takes the answer away again. Variant 0 was accepted just
    // before, with the same positions and capabilities.
    write_u32(slot_move_table + 32u * 266 + 0x1C, 0x02000000u);
    set(untouched);
    EXPECT_EQ(v0(func_80105950, {0}), 0);
    EXPECT_EQ(command(), untouched);
}

TEST_F(PlayAiDecider, TheRatingTestBySituationAndPerceivedValue) {
    const struct {
        std::int32_t situation;
        std::int16_t value;
        std::uint32_t byte;
    } cases[] = {{15, 50, rt::b31}, {15, 150, rt::b30}, {5, 50, rt::b26}, {5, 100, rt::b25}};
    for (const auto& c : cases) {
        situation(c.situation);
        write_u16(rec() + af::perceived_opponent_value26, static_cast<std::uint16_t>(c.value));
        // The byte that should be read gets 2 and the other three get 1, all of them accepted.
        // Raising just that byte to 3 then has to turn the answer to 0; a test that read one of
        // the other bytes would still see 1 and accept.
        for (const std::uint32_t b : {rt::b25, rt::b26, rt::b30, rt::b31}) {
            write_u8(b, b == c.byte ? 2 : 1);
        }
        EXPECT_EQ(v0(func_801052C0), 1) << c.situation << " " << c.value;
        write_u8(c.byte, 3);
        EXPECT_EQ(v0(func_801052C0), 0) << c.situation << " " << c.value;
    }
}

// --- Key moves and ring position ----------------------------------------------------------------------------

TEST_F(PlayAiDecider, TheKeyMoveDeciderPressesRWhileCarryingEvenWhenItDecidesNothing) {
    // Holding R is a side effect that comes before the decision: it stays in the record even
    // though the return value is 0 and no command is set.
    write_u8(slot(0) + sf::carrying, 1);
    EXPECT_EQ(v0(func_801096C0), 0);
    EXPECT_EQ(read_u16(rec() + af::buttons_held), ai::pad::r);
    EXPECT_EQ(command(), untouched);
}

TEST_F(PlayAiDecider, KeyMove252CountsAQuarterTurnOffAsNotFacing) {
    write_u32(ai::key_moves, 252);
    place(0, 0.0f, 0.0f);
    place(1, 30.0f, 80.0f);
    const std::int32_t h =
        heading_between((slot(0) + sf::reference_point).address(), (slot(1) + sf::reference_point).address());
    // The limit is one unit wide: 1023 off still counts as facing and gives 111, while 1024 on
    // either side gives 2, as does a half turn of 2048.
    const struct { std::int32_t off, command; } cases[] = {{1024, 2}, {-1024, 2}, {1023, 111}, {0, 111}, {2048, 2}};
    for (const auto& c : cases) {
        put_heading(0, h + c.off);
        EXPECT_EQ(v0(func_801096C0), 1);
        EXPECT_EQ(command(), c.command) << c.off;
    }
    // The limit is a matter of the move and not of the decider: move 254 gives 111 at the same
    // 1024 units at which 252 gives 2.
    write_u32(ai::key_moves, 254);
    put_heading(0, h + 1024);
    run(func_801096C0);
    EXPECT_EQ(command(), 111);
}

TEST_F(PlayAiDecider, AListOfReadyMovesThatLosesItsChanceDecidesNothing) {
    offers(3, {{273, true}, {256, true}});
    ASSERT_TRUE(script_pool({501}));
    EXPECT_EQ(v0(func_80109E48, {0}), 0);
    EXPECT_EQ(pool_draws(), 1);
    EXPECT_EQ(command(), untouched);
    // List 4 against an opponent in stance 0x20: move 268 decides 46.
    write_u16(slot(1) + sf::state_flags, 0x20);
    // Counts are half-words, so list 4 has its count at byte 8. The entry is written without its
    // preferred flag, which keeps whatever the memory held.
    write_u16(ai::move_list_counts + 8, 1);
    write_u16(ai::move_lists[4].entries, 268);
    ASSERT_TRUE(script_pool({0}));
    EXPECT_EQ(v0(func_8010A0DC, {0}), 1);
    EXPECT_EQ(command(), 46);
    EXPECT_EQ(v0(func_80109E48, {0}), 0) << "list 3 is not for that opponent";
    // A count beyond the list's capacity reads only the capacity.
    write_u16(ai::move_list_counts + 8, 0x7FFF);
    ASSERT_TRUE(script_pool({0}));
    run(func_8010A0DC, {0});
}

TEST_F(PlayAiDecider, TheSideTestByQuarterForSlotsTwoAndZero) {
    write_u16(slot(2) + sf::ring_quarter, 0);
    // The self pointer and the record pointer have to be moved together. With only one of them
    // changed, the test would compare the quarter of one slot with the record of another.
    write_u32(ai::self_actor, slot(2).address());
    write_u32(ai::current_record, rec(2));
    for (std::uint16_t q = 0; q < 4; ++q) {
        write_u16(rec(2) + af::self_quarter, q);
        EXPECT_EQ(v0(func_8010ABE4), q == 0 ? 0 : 1) << q;
    }
    write_u32(ai::self_actor, slot(0).address());
    write_u32(ai::current_record, rec());
    for (std::uint16_t q = 0; q < 4; ++q) {
        write_u16(rec() + af::self_quarter, q);
        EXPECT_EQ(v0(func_8010ABE4), 0) << q;
    }
    write_u16(slot(0) + sf::ring_quarter, 2);
    write_u16(rec() + af::self_quarter, 1);
    EXPECT_EQ(v0(func_8010ABE4), 1);
    // Quarter 4 is outside the range 0 to 3, and the answer is 0 although it differs from the 1 in
    // the record, so an out-of-range quarter does not count as a mismatch.
    write_u16(slot(0) + sf::ring_quarter, 4);
    EXPECT_EQ(v0(func_8010ABE4), 0);
}

TEST_F(PlayAiDecider, TheTagTestRefusesAPerceivedMeterOfNinetyOrMore) {
    write_u16(slot(0) + sf::state_flags, 0x08);
    write_u8(slot(0) + sf::control, 0x08);
    write_u32(match_rule_word, 0x200);
    write_u8(slot(2) + sf::marker_bits, 0x08);
    write_u16(slot(0) + sf::meter1_start, 100);
    write_u16(slot(0) + sf::meter1, 20);
    put_reference_point(2, 10.0f, -10.0f);
    // The expected side is taken from the game's own routine, so the case does not repeat its
    // geometry. Only bit 1 of the result matters, since the participant asked about is slot 2.
    const std::uint32_t q = run(func_8010D6B4, {slot(2)}).v0;
    const bool wrong = (q & 2u) == 0; // slot 2 has bit 1: wrong side when q lacks it
    for (const std::int16_t meter : {90, 120}) {
        write_u16(rec() + af::perceived_self_meter, static_cast<std::uint16_t>(meter));
        ASSERT_TRUE(script_pool({0}));
        EXPECT_EQ(v0(func_8010AA38, {slot(0)}), 0) << meter;
    }
    // 89 is the highest perceived meter that is not refused. From there the side test decides, and
    // the draw count of 1 is expected whichever way it goes.
    write_u16(rec() + af::perceived_self_meter, 89);
    ASSERT_TRUE(script_pool({0}));
    EXPECT_EQ(v0(func_8010AA38, {slot(0)}), wrong ? 1 : 0);
    EXPECT_EQ(pool_draws(), 1);
}

TEST_F(PlayAiDecider, TheDefaultBehaviourGivesSlotTwoInZoneOneCommand82) {
    put_double(ai::ring_position::side_line, 100.0);
    put_double(ai::ring_position::target_change, 100.0);
    // The order matters: slot 1 comes last, so the self and record pointers are left on it, and
    // the checks after the loop read rec(1) and write slot 1's fields.
    for (const std::uint32_t k : {2u, 1u}) {
        write_u32(ai::self_actor, slot(k).address());
        write_u32(ai::current_record, rec(k));
        write_u16(slot(k) + sf::action, 1);
        write_u16(slot(k) + sf::state_flags, 0x20);
        write_u16(rec(k) + af::self_zone, 1);
        write_u32(rec(k) + af::command, untouched);
        put_point(ai::self_point, 0.0f, 0.0f, 0.0f);
        run(func_8010DDB8);
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(rec(k) + af::command)), k == 2 ? 82 : untouched) << k;
    }
    // Past the side line: 81. Waiting and far with two targets: the second becomes the opponent.
    put_point(ai::self_point, 0.0f, 0.0f, 100.0f);
    run(func_8010DDB8);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(rec(1) + af::command)), 81);
    write_u8(slot(1) + sf::control, 0x01);
    write_u32(slot(1) + sf::faced, 0);
    write_u32(slot(1) + sf::pair_mate, 3);
    // 150 is beyond the target-change limit of 100. The faced slot then goes from 0 to 3, so this
    // step changes the actor's target and not just its command.
    write_f32(rec(1) + af::distance, 150.0f);
    run(func_8010DDB8);
    EXPECT_EQ(read_u32(slot(1) + sf::faced), 3u);
}

} // namespace
