// The computer's decision routine and its situation routines: the partner rules (idle, armed,
// engaged), the marked-participant rule, the dispatch on the self's situation code and the
// situation bits, and one row per situation bit through the real routines and deciders. Each
// case sets the AI globals of slot 0 against slot 1 and scripts the random pool, then checks the
// command, the virtual pad and the draws.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/ai_stances.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/play_fixture.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;
namespace rt = tvn2::play::ai::rating;
namespace st = tvn2::play::ai::stances;

// No expected command equals it: the lists give 200 to 263 and the routines' own commands in these
// tests are far smaller, so a 999 left in place means the decision set nothing.
constexpr std::int32_t untouched = 999;      // the command each case starts from
constexpr std::uint32_t lists = 0x80400000u; // synthetic pick lists, one command each

// Places slot 0 as the self and slot 1 as its opponent, and leaves slots 2 and 3 as the second
// pair. Cases change a few inputs through the small setters, run one decision and read the result
// back from the self's AI record.
class PlayAiDecision : public tvn2_testing::PlayFixture {
protected:
    // The base set-up runs first so that the values written here stay on top of it. A case that
    // overrides one of them has to do so after this has run.
    void SetUp() override {
        PlayFixture::SetUp();
        write_u32(ai::self_actor, slot(0).address());
        write_u32(ai::current_record, rec());
        write_u32(ai::opponent_actor, slot(1).address());
        write_u32(ai::first_actor, slot(0).address());
        write_u32(ai::second_actor, slot(2).address());
        write_u32(ai::opponent_partner, slot(3).address());
        write_u32(ai::second_target, slot(1).address());
        // The faced fields hold slot numbers and pair 0 with 1 and 2 with 3. No one but the
        // opponent targets the self until a case redirects a slot, as the armed case does with
        // slot 3.
        write_u32(slot(0) + sf::faced, 1);
        write_u32(slot(1) + sf::faced, 0);
        write_u32(slot(2) + sf::faced, 3);
        write_u32(slot(3) + sf::faced, 2);
        write_u32(rec() + af::move_table, slot_move_table);
        write_u32(rec() + af::slot_record120, reach_table);
        // With 0x04 alone the self takes neither special path. Cases add bit 0x01 (0x05) to bring
        // in the partner rules, or bit 0x02 (0x06) to make the self marked.
        write_u8(slot(0) + sf::control, 0x04);
        // Under code 1 the situation bits are dispatched, which the rows rely on without setting
        // it themselves. Cases about the partner rules, the marked rule or the held-down presses
        // write another code.
        write_u32(rec() + af::self_situation, 1);
        // This is the base chance out of a thousand. A draw equal to a chance still passes, so
        // against 500 a draw of 500 passes and 501 fails; a skill of 0 fails without taking a
        // draw.
        skill(500);
        set(untouched);
        // Every pick list of the routines ends at once in a command of its own.
        for (const std::uint32_t l : {st::general_list, ai::sectors::turn_list, st::low::tail_list,
                                      st::middle::close_list, st::middle::meter_list, st::middle::high_list,
                                      st::high::fail_list, st::high::near_list, st::mode4::close_list}) {
            // With one entry in each list, the resulting command tells which list was used. The
            // pick still takes a draw from the pool, so rows that end in a list count one for it.
            end_list(l, static_cast<std::int16_t>(pick_command(l)));
        }
    }
    static constexpr std::uint32_t rec(std::uint32_t k = 0) { return ai::record(k); }
    static tvn2::RecordAt<tvn2::play::ParticipantProfile> def(std::uint32_t k = 0) { return participant_profile(k); }
    // The command a pick list of the routines ends in: 200 + its place in the section data.
    static std::int32_t pick_command(std::uint32_t list) { return 200 + static_cast<std::int32_t>((list >> 2) & 0x3F); }

    void set(std::int32_t c) { write_u32(rec() + af::command, static_cast<std::uint32_t>(c)); }
    std::int32_t command() const { return static_cast<std::int32_t>(read_u32(rec() + af::command)); }
    // This goes straight to the guest memory layer, so the 32-bit address has to be sign-extended
    // first. The distance limits of the routines are doubles, while the perceived distance
    // compared with them is a float.
    void put_double(std::uint32_t at, double v) { guestos::store_f64(rdram, guestos::sign_extend_addr(at), v); }
    void skill(std::int32_t c) { write_u32(rec() + af::skill, static_cast<std::uint32_t>(c)); }
    // Sets the opponent's situation code as kept in the self's record. It is separate from
    // self_situation, which selects the branch of the decision routine.
    void situation(std::int32_t c) { write_u32(rec() + af::opponent_situation, static_cast<std::uint32_t>(c)); }
    void perceived(float d) { write_f32(rec() + af::perceived_distance, d); }
    void reaction(std::uint16_t bits) { write_u16(rec() + af::reaction_flags, bits); }
    // Writes an entry of two halfwords, the end mark 0xFFFF and then the command. The caller must
    // leave four bytes free at the address.
    void end_list(std::uint32_t at, std::int16_t c) {
        write_u16(at, 0xFFFF);
        write_u16(at + 2, static_cast<std::uint16_t>(c));
    }
    // Fills the history from its start, two bytes per command, and leaves later entries as they
    // were. For example {5, 37} puts 5 at offset 0 and 37 at offset 2.
    void history(std::initializer_list<std::int16_t> commands) {
        std::uint32_t at = ai::command_history;
        for (const std::int16_t c : commands) {
            write_u16(at, static_cast<std::uint16_t>(c));
            at += 2;
        }
    }
    // Both points lie on the x axis, so the distance between them is the difference of the
    // arguments. These copies are separate from the slots' reference points, which
    // put_reference_point sets.
    void copies(float self_x, float opponent_x) {
        put_point(ai::self_point, self_x, 0.0f, 0.0f);
        put_point(ai::opponent_point, opponent_x, 0.0f, 0.0f);
    }
    std::uint8_t flags() const { return read_u8(rec() + af::command_flags); }
    std::uint16_t pressed() const { return read_u16(rec() + af::buttons_pressed); }
    std::uint16_t held() const { return read_u16(rec() + af::buttons_held); }
    // Runs one decision on the state as it stands. Command, flags and buttons are not reset here,
    // so a case that decides repeatedly must clear whatever it checks for being unset.
    void decide() { run(func_800FCD10); }
};

// --- Decision routine -----------------------------------------------------------------------------------

TEST_F(PlayAiDecision, ASelfThatFightsAloneLeavesThePartnerFieldsAlone) {
    // Action 21 is a listed action and differs from the remembered 7, and the countdown is 0. If
    // the partner rules ran, this single decision would arm the self, so unchanged fields show
    // that they were skipped.
    write_u16(slot(0) + sf::action, 21);
    write_u16(rec() + af::last_self_action, 7);
    write_u16(rec() + af::partner_countdown, 0);
    write_u32(rec() + af::self_situation, 0);
    ASSERT_TRUE(script_pool({}));
    decide();
    EXPECT_EQ(read_u16(rec() + af::last_self_action), 7);
    EXPECT_EQ(read_u16(rec() + af::partner_countdown), 0);
    // The mask covers both partner bits: 0x04 for armed and 0x08 for engaged on top of it.
    EXPECT_EQ(flags() & 0x0C, 0);
    EXPECT_EQ(pool_draws(), 0);
}

// With a countdown of 2 the changes to 21 and 22 use it up and the change to 48 arms the self. The
// second 21 is no change and 5 is not a listed action, so neither moves the count.
TEST_F(PlayAiDecision, ThePartnerRulesArmAfterOneMoreListedActionChangeThanTheCountdown) {
    write_u8(slot(0) + sf::control, 0x05);
    write_u32(rec() + af::self_situation, 0);
    write_u16(rec() + af::partner_countdown, 2); // a set-up draw of 2 mod 8
    ASSERT_TRUE(script_pool({13}));
    // Listed actions count once per change; a repeat or an unlisted action does not count.
    const struct {
        std::uint16_t action;
        bool armed;
    } steps[] = {{21, false}, {21, false}, {5, false}, {22, false}, {48, true}};
    for (const auto& s : steps) {
        write_u16(slot(0) + sf::action, s.action);
        decide();
        // The remembered action follows every step, even the unlisted 5. The step to 22 is
        // therefore compared with 5 and not with the earlier 21.
        EXPECT_EQ(read_u16(rec() + af::last_self_action), s.action);
        EXPECT_EQ((flags() & 0x04) != 0, s.armed) << s.action;
    }
    // The one scripted draw, 13, leaves 5. It is taken at the moment of arming, not at the earlier
    // changes, which is why the total stays at one draw.
    EXPECT_EQ(read_u16(rec() + af::partner_countdown), 13 % 8) << "reloaded with a draw mod 8";
    EXPECT_EQ(pool_draws(), 1);
    EXPECT_EQ(command(), untouched);
    // Armed, further listed changes are not counted.
    write_u16(slot(0) + sf::action, 74);
    decide();
    // Action 74 is new, yet the remembered action stays at 48: while armed, the self does not go
    // through the step that records and counts changes.
    EXPECT_EQ(read_u16(rec() + af::last_self_action), 48);
}

TEST_F(PlayAiDecision, AnArmedSelfEngagesAnOpponentThatTargetsItWithinReach) {
    write_u8(slot(0) + sf::control, 0x05);
    write_u32(rec() + af::self_situation, 0);
    write_u16(slot(0) + sf::action, 1);
    // A decision can change the partner bits, so each part of the case has to start again from
    // armed but not engaged.
    const auto armed = [&] { write_u8(rec() + af::command_flags, 0x04); };
    copies(0.0f, 0.0f);
    // Slot 1, the opponent, targets the self at 120.0: engaged.
    armed();
    // The limit is inclusive: exactly 120.0 engages. It is measured from the reference point,
    // since the AI's copies stay together at the origin throughout the case.
    put_reference_point(1, 120.0f, 0.0f);
    decide();
    EXPECT_EQ(flags() & 0x0C, 0x0C);
    // Slot 3, not the opponent, targets the self: the button step presses C-right in action 1.
    armed();
    // One unit beyond reach rules the opponent out, so that slot 3, at 100 and redirected to the
    // self, is the participant that causes the button press.
    put_reference_point(1, 121.0f, 0.0f);
    write_u32(slot(3) + sf::faced, 0);
    put_reference_point(3, 0.0f, 100.0f);
    decide();
    // Slot 3 is close enough and targets the self, but it is not the opponent, so bit 0x08 stays
    // clear and the self remains armed.
    EXPECT_EQ(flags() & 0x0C, 0x04);
    EXPECT_EQ(pressed(), 0x0001);
    EXPECT_EQ(command(), untouched);
}

// The engagement needs both a distance of at most 300 and a stance bit in common. At 10.0, stance
// 0x10 shares nothing with the self's 0x08 and ends it, while 0x48 still contains 0x08 and keeps
// it.
TEST_F(PlayAiDecision, TheEngagementHoldsWithin300AndASharedStanceAndFallsBackToIdle) {
    write_u8(slot(0) + sf::control, 0x05);
    write_u32(rec() + af::self_situation, 0);
    write_u16(slot(0) + sf::action, 4);
    // Together with action 4 this makes a decision that carries on press 0x0F00. The press shows
    // that an engaged self goes on deciding, and its absence that a decision which drops the
    // engagement ends there.
    write_u16(rec() + af::stuck_counter, 151); // a held-down self presses the directions
    const struct {
        float apart;
        std::uint16_t opponent_stance;
        bool holds;
    } cases[] = {{300.0f, 0x08, true}, {300.5f, 0x08, false}, {10.0f, 0x10, false}, {10.0f, 0x48, true}};
    for (const auto& c : cases) {
        write_u8(rec() + af::command_flags, 0x0C);
        write_u16(slot(0) + sf::state_flags, 0x08);
        write_u16(slot(1) + sf::state_flags, c.opponent_stance);
        copies(0.0f, c.apart);
        // The pressed buttons outlast a decision. Without this reset the second case would still
        // read the 0x0F00 of the first.
        write_u16(rec() + af::buttons_pressed, 0);
        decide();
        EXPECT_EQ(flags() & 0x0C, c.holds ? 0x0C : 0) << c.apart;
        EXPECT_EQ(pressed(), c.holds ? 0x0F00 : 0) << c.apart;
    }
}

// Being marked blocks the whole decision unless a second marked participant is in use. The
// directions that action 3 with a counter of 151 would press serve as the sign that the decision
// went through.
TEST_F(PlayAiDecision, AMarkedSelfDecidesOnlyWhileAnotherParticipantIsMarked) {
    write_u8(slot(0) + sf::control, 0x06);
    write_u32(rec() + af::self_situation, 0);
    write_u16(slot(0) + sf::action, 3);
    write_u16(rec() + af::stuck_counter, 151);
    decide();
    EXPECT_EQ(pressed(), 0);
    // Marked but not in use does not count.
    write_u8(slot(2) + sf::control, 0x02);
    write_u8(slot(2) + sf::pool_bits, 0x02);
    // Slot 2 now carries the marks but is out of use, which must give the same result as no second
    // marked participant.
    empty_slot(2);
    decide();
    EXPECT_EQ(pressed(), 0);
    // Zero in this field means the slot is in use. The marks written above are still there, so
    // this one change lets the self decide.
    write_u16(slot(2) + sf::in_use, 0);
    decide();
    EXPECT_EQ(pressed(), 0x0F00);
}

// The press needs action 3 or 4 and a counter of at least 151: a counter of 150 fails, and so does
// action 5 at 151. Code 7 behaves like code 0, while code 48 gives no press even when action and
// counter fit.
TEST_F(PlayAiDecision, OtherCodesPressTheDirectionsOnlyWhenHeldDownFor151Frames) {
    const struct {
        std::int32_t code;
        std::uint16_t action, counter, pressed;
    } cases[] = {{0, 3, 151, 0x0F00}, {0, 4, 200, 0x0F00}, {0, 4, 150, 0},
                 {0, 5, 151, 0},      {7, 3, 151, 0x0F00}, {48, 4, 151, 0}};
    for (const auto& c : cases) {
        write_u32(rec() + af::self_situation, static_cast<std::uint32_t>(c.code));
        write_u16(slot(0) + sf::action, c.action);
        write_u16(rec() + af::stuck_counter, c.counter);
        write_u16(rec() + af::buttons_pressed, 0);
        decide();
        EXPECT_EQ(pressed(), c.pressed) << c.code << " " << c.action << " " << c.counter;
    }
}

TEST_F(PlayAiDecision, InAction138OnlyTheBit0400RoutineRunsOrRIsPressed) {
    write_u32(rec() + af::self_situation, 48);
    write_u16(slot(0) + sf::action, 138);
    // Every bit at once: only func_80101110 runs, and in action 138 it only steers.
    reaction(0xFFFF);
    write_u8(match_type_byte, 4);
    // The point at distance 200 is beyond this reach of 10, so the self has to steer towards it.
    put_double(st::high::corner_reach, 10.0);
    write_f32(ring_point_table, 200.0f); // point 0 at +x
    write_f32(rec() + af::point_distances, 200.0f);
    copies(0.0f, 0.0f);
    // Each of the eight directions gets a value of its own, so the held buttons show which table
    // entry was chosen. Direction 3, for instance, would read 0x1003.
    for (std::uint16_t i = 0; i < 8; ++i) {
        write_u16(ai::direction_buttons + 2 * i, static_cast<std::uint16_t>(0x1000 + i));
    }
    ASSERT_TRUE(script_pool({}));
    decide();
    EXPECT_EQ(command(), untouched);
    constexpr std::uint32_t corner = 0x80410000u;
    put_point(corner, 200.0f, 0.0f, 0.0f);
    // The expected direction comes from the game's own angle routine, run on the self's point and
    // a copy of ring point 0, with the low three bits kept. The case thus checks the choice of
    // point and the table lookup, not the angle itself.
    EXPECT_EQ(held(), 0x1000 + (run(func_8013F5B0, {ai::self_point, corner}).v0 & 7));
    EXPECT_EQ(pressed(), 0);
    EXPECT_EQ(pool_draws(), 0);
    // Within reach of the point it does nothing.
    write_f32(rec() + af::point_distances, 10.0f);
    // The held buttons of the previous decision would otherwise remain and hide that nothing was
    // pressed.
    write_u16(rec() + af::buttons_held, 0);
    decide();
    EXPECT_EQ(held(), 0);
    // With +0x2B8 bit 1 it presses R and ends.
    write_u8(slot(0) + sf::mate_hold_bits, 0x02);
    // The point is out of reach again, so steering would happen if the routine still ran. The held
    // buttons staying at 0 show that the R press ends the decision first.
    write_f32(rec() + af::point_distances, 200.0f);
    decide();
    EXPECT_EQ(pressed(), 0x0010);
    EXPECT_EQ(held(), 0);
    EXPECT_EQ(command(), untouched);
}

// The flag needs value26 below 30, a meter below 50 and a key move other than 0. Each later case
// breaks one of the three, and since the first leaves the flag at 1, the decision must also clear
// it.
TEST_F(PlayAiDecision, TheKeyMoveFlagFollowsThePerceivedOpponent) {
    write_u32(ai::key_moves, 70);
    const struct {
        std::int16_t value26, meter;
        std::int32_t key;
        std::uint8_t flag;
    } cases[] = {{29, 49, 70, 1}, {30, 49, 70, 0}, {29, 50, 70, 0}, {29, 49, 0, 0}};
    for (const auto& c : cases) {
        write_u16(rec() + af::perceived_opponent_value26, static_cast<std::uint16_t>(c.value26));
        write_u16(rec() + af::perceived_opponent_meter, static_cast<std::uint16_t>(c.meter));
        write_u32(ai::key_moves, static_cast<std::uint32_t>(c.key));
        decide();
        EXPECT_EQ(read_u8(ai::key_move_flags), c.flag);
    }
}

TEST_F(PlayAiDecision, OutsideMode4TheMode4BitsSetNoCommand) {
    write_u16(slot(0) + sf::result_flags, 0x01); // the stance-0x40 routines answer 45 at once
    for (const std::uint16_t bit : {0x0008, 0x0080, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000}) {
        reaction(bit);
        set(untouched);
        write_u8(match_type_byte, 3);
        ASSERT_TRUE(script_pool({}));
        decide();
        EXPECT_EQ(command(), untouched) << bit;
        EXPECT_EQ(pool_draws(), 0);
        // The four high bits are repeated under match type 4 with the same inputs. There they do
        // give 45, so it is the match type that kept them silent above.
        if (bit >= 0x1000) {
            write_u8(match_type_byte, 4);
            decide();
            EXPECT_EQ(command(), 45) << bit;
            EXPECT_EQ(pool_draws(), 0);
        }
    }
}

// --- Situation routines, one row per situation bit -------------------------------------------------------

struct Row {
    const char* name;
    std::uint16_t bit;
    // Runs after the row's bit and match type 4 are written, so a row may override either. It may
    // rely on the default values of the fixture.
    std::function<void()> setup;
    // The values are handed out in order, and a row can script at most four of them.
    std::vector<std::int16_t> pool;
    std::int32_t command; // the command after the decision (untouched: none set)
    // The count tells apart branches that end in the same command, and it catches a chance that is
    // drawn although it should be skipped.
    int draws;
};

class PlayAiSituations : public PlayAiDecision {
protected:
    // Runs each row on a fresh fixture: the bit, the row's set-up and pool, one decision.
    void run_rows(const std::vector<Row>& rows) {
        for (const Row& row : rows) {
            // The test framework has already set the fixture up before the first row, so tearing
            // down comes first. The last row's set-up is left for the framework's own tear-down,
            // which keeps the two calls paired.
            TearDown();
            SetUp();
            reaction(row.bit);
            write_u8(match_type_byte, 4);
            row.setup();
            // A refused script returns from this function and skips the remaining rows. The checks
            // after the decision, in contrast, let the following rows run.
            ASSERT_TRUE(script(row.pool)) << row.name;
            decide();
            EXPECT_EQ(command(), row.command) << row.name;
            EXPECT_EQ(pool_draws(), row.draws) << row.name;
        }
    }
    // script_pool is called with braced lists, so the vector has to be spelled out by size. Five
    // or more values give false, which fails the row.
    bool script(const std::vector<std::int16_t>& v) {
        switch (v.size()) {
        case 0: return script_pool({});
        case 1: return script_pool({v[0]});
        case 2: return script_pool({v[0], v[1]});
        case 3: return script_pool({v[0], v[1], v[2]});
        default: return v.size() == 4 && script_pool({v[0], v[1], v[2], v[3]});
        }
    }
    void far_opponent() { perceived(1000.0f); }
    // The rule bits named in the row titles live in the match mode word. The rule word is written
    // by type(), and match type 4 is a third, separate byte.
    void rule(std::uint32_t bits) { write_u32(match_mode_word, bits); }
    void type(std::uint32_t bits) { write_u32(match_rule_word, bits); }
    void control(std::uint32_t k, std::uint8_t bits) { write_u8(slot(k) + sf::control, bits); }
};

TEST_F(PlayAiSituations, EachSituationBitGivesItsCommandAndDrawCount) {
    const std::int32_t general = pick_command(st::general_list);
    std::vector<Row> rows = {
        {"0x0001: a deciding partner chain consumes no draw",
         0x0001,
         [&] {
             type(0x100);
             control(0, 0x0C);
         },
         {},
         untouched,
         0},
        {"0x0002: 43 against a far opponent without 36 or 37 in the history",
         0x0002,
         [&] {
             // The opponent at 1000 is beyond the limit of 100. Both draws, 200 and 500, are
             // within a chance of 500, so the row also covers a draw equal to its chance.
             far_opponent();
             put_double(st::low::far, 100.0);
             write_u16(st::low::run_chances, 500);
         },
         {200, 500},
         43,
         2},
        {"0x0002: with 37 in the history the far opponent gives 13",
         0x0002,
         [&] {
             far_opponent();
             put_double(st::low::far, 100.0);
             write_u16(st::low::run_chances, 500);
             // The 37 stands second, so the search has to look past the first history entry to
             // turn 43 into 13.
             history({5, 37});
         },
         {200, 500},
         13,
         2},
        {"0x0002: a run chance of 0 skips the history test",
         0x0002,
         [&] {
             // The run chance stays at 0 here. The count falls from two draws to one, since a
             // chance of 0 is not drawn at all.
             far_opponent();
             put_double(st::low::far, 100.0);
         },
         {200},
         13,
         1},
        {"0x0004: rule bit 0x4 leaves the closing tail, 59",
         0x0004,
         [&] {
             rule(0x4);
             // The draw of 300 meets this chance exactly and gives 59. The next row draws 301
             // against the same chance, fails, and takes a second draw for the pick from the tail
             // list.
             write_u16(st::low::tail_chances, 300);
         },
         {300},
         59,
         1},
        {"0x0004: rule bit 0x4 leaves the closing tail, its pick",
         0x0004,
         [&] {
             rule(0x4);
             write_u16(st::low::tail_chances, 300);
         },
         {301, 0},
         pick_command(st::low::tail_list),
         2},
        {"0x0040: a failed base chance ends in 115 after 42",
         0x0040,
         [&] {
             // A skill of 0 fails the base chance without a draw, so the row leads to the fallback
             // with an empty pool.
             skill(0);
             history({42});
         },
         {},
         115,
         0},
        {"0x0010: code 26 ends in the aimed reply without a draw of its own",
         0x0010,
         [&] {
             situation(26);
             skill(0);
         },
         {},
         65,
         0},
        {"0x0010: code 27 likewise",
         0x0010,
         [&] {
             situation(27);
             skill(0);
         },
         {},
         65,
         0},
        {"0x0100: a failed base chance picks its list",
         0x0100,
         [&] { skill(0); },
         {0},
         pick_command(st::high::fail_list),
         1},
        {"0x0200: likewise", 0x0200, [&] { skill(0); }, {0}, pick_command(st::high::fail_list), 1},
        {"0x0020: step 5 takes one draw before 6",
         0x0020,
         [&] {
             perceived(10.0f);
             put_double(st::middle::same_far, 100.0);
         },
         {300},
         6,
         1},
        {"0x0400: in action 138 it only steers",
         0x0400,
         [&] {
             write_u16(slot(0) + sf::action, 138);
             write_u32(rec() + af::self_situation, 48);
             // The point is well beyond the reach of 10, so the routine has a reason to steer.
             // Steering uses the held buttons and neither sets a command nor draws.
             write_f32(rec() + af::point_distances, 500.0f);
             put_double(st::high::corner_reach, 10.0);
         },
         {},
         untouched,
         0},
        {"0x0008: a failed base chance picks with no other draw", 0x0008, [&] {}, {501, 0}, general, 2},
        {"0x0080: 133 for a far opponent in code 8",
         0x0080,
         [&] {
             // The distance of 1000 exceeds the limit of 100 and the draw of 0 passes the base
             // chance, which leaves the situation code to decide on 133.
             far_opponent();
             situation(8);
             put_double(st::mode4::middle_far, 100.0);
         },
         {0},
         133,
         1},
        {"0x0080: 133 for a far opponent in code 17",
         0x0080,
         [&] {
             far_opponent();
             situation(17);
             put_double(st::mode4::middle_far, 100.0);
         },
         {0},
         133,
         1},
        {"0x0080: a failed base chance sets nothing", 0x0080, [&] { far_opponent(); }, {501}, untouched, 1},
        {"0x0800: a carried self against stance 0x08 gives 41",
         0x0800,
         [&] {
             write_u8(slot(0) + sf::carrying, 1);
             write_u8(rt::b38, 3);
             write_u16(slot(1) + sf::state_flags, 0x08);
         },
         {},
         41,
         0},
        {"0x1000: code 16 draws its chance of 1000",
         0x1000,
         [&] {
             // The second draw, 999, still passes a chance of 1000. The distance of 1000 lies
             // between the near limit of 100 and the far limit of 5000, and the result is 39.
             situation(16);
             far_opponent();
             put_double(st::mode4::low_near, 100.0);
             put_double(st::mode4::low_offer_depth, 100.0);
             put_double(st::mode4::low_far, 5000.0);
         },
         {0, 999},
         39,
         2},
        {"0x1000: code 20 likewise",
         0x1000,
         [&] {
             situation(20);
             far_opponent();
             put_double(st::mode4::low_near, 100.0);
             put_double(st::mode4::low_offer_depth, 100.0);
             put_double(st::mode4::low_far, 5000.0);
         },
         {0, 999},
         39,
         2},
        {"0x1000: another code's chance of 500 fails there",
         0x1000,
         [&] {
             // For code 5 the same draw of 999 is tested against 500 and fails. The third draw
             // then goes to the pick from the general list.
             situation(5);
             far_opponent();
         },
         {0, 999, 0},
         general,
         3},
    };
    for (const std::uint16_t bit : {0x1000, 0x2000, 0x4000, 0x8000}) {
        // The stored function is called after the loop has ended, so it must not read the loop
        // variable, which it would hold by reference. The bit travels in the row itself.
        rows.push_back({"stance 0x40 out of play: 45 before any draw",
                        bit,
                        [&] { write_u16(slot(0) + sf::result_flags, 0x01); },
                        {},
                        45,
                        0});
    }
    run_rows(rows);
}

TEST_F(PlayAiSituations, EdgeCasesOfTheRoutines) {
    const std::int32_t general = pick_command(st::general_list);
    const std::vector<Row> rows = {
        {"0x0001: an ally whose chance fails does not stop the scan",
         0x0001,
         [&] {
             perceived(1000.0f);
             put_double(st::low::ally_scan, 500.0);
             // Slots 2 and 3 get identical settings, so the draws alone decide between them. A
             // scan that stopped at slot 2's failure would take one draw instead of two.
             for (const std::uint32_t k : {2u, 3u}) {
                 write_u16(slot(k) + sf::action, 83);
                 write_u32(slot(k) + sf::flag_word, 0x04);
             }
             write_u32(slot(2) + sf::faced, 3);
             write_u32(slot(3) + sf::faced, 2);
             for (const std::uint32_t k : {0u, 2u, 3u}) {
                 write_u16(slot(k) + sf::state_flags, 0x08);
             }
             write_u8(slot(0) + sf::control, 0x04);
         },
         // Slot 2's ally chance (250) fails, slot 3's passes: the button step, no command.
         {251, 250},
         untouched,
         2},
        {"0x0100: near, the opponent in stance 0x10 but not 0x08 passes the chance",
         0x0100,
         [&] {
             perceived(10.0f);
             put_double(st::high::near, 100.0);
             write_u16(st::high::near_chances, 500);
             write_u16(slot(1) + sf::state_flags, 0x20);
         },
         {0, 0},
         untouched,
         2},
        {"0x0800: code 26 falls to the default branch",
         0x0800,
         [&] {
             situation(26);
             far_opponent();
         },
         {0, 999, 0},
         general,
         3},
        {"0x0800: a far carrying self in quarter 1 never reaches 13",
         0x0800,
         [&] {
             situation(5);
             far_opponent();
             write_u8(slot(0) + sf::carrying, 1);
             // The three draws of 0 that give 13 in quarter 0 pass here as well, but the routine
             // goes on drawing and ends in the general list. The expected count of five is one
             // more than the four scripted values.
             write_u16(rec() + af::self_quarter, 1);
             write_u16(st::near_chances, 500);
             write_u16(st::level_chances, 500);
             write_u16(slot(1) + sf::motion_result_high, 0xFFFF); // the upper half of the contact word
             put_double(st::mode4::high_near, 100.0);
             put_double(st::mode4::high_far, 100.0);
         },
         {0, 0, 0, 999},
         general,
         5},
        {"0x0800: in quarter 0 the same gives 13",
         0x0800,
         [&] {
             situation(5);
             far_opponent();
             write_u8(slot(0) + sf::carrying, 1);
             write_u16(st::near_chances, 500);
             write_u16(st::level_chances, 500);
             // The quarter is left at its default 0 in this row, and this half of the contact word
             // is 0x0100 where the quarter 1 row has 0xFFFF.
             write_u16(slot(1) + sf::motion_result_high, 0x0100);
             put_double(st::mode4::high_near, 100.0);
             put_double(st::mode4::high_far, 100.0);
         },
         {0, 0, 0},
         13,
         3},
        {"0x4000: code 8 draws its chance before the distance",
         0x4000,
         [&] {
             rule(0x4);
             situation(8);
             far_opponent();
             write_u16(st::attack_chances, 500);
             put_double(st::mode4::top_s8, 100.0);
             put_double(st::mode4::top_near, 100.0);
         },
         {0, 0, 0},
         general,
         3},
        {"0x4000: a carried self always gets 45 from the thousand chance",
         0x4000,
         [&] { write_u8(slot(0) + sf::carrying, 1); },
         {999},
         45,
         1},
        {"0x4000: with rule bit 0x400 the first draw is the base chance",
         0x4000,
         [&] {
             // With this bit the draw is tested against the base chance of 500, so 501 fails and
             // the general list is used. In the row before, without the bit, a carrying self got
             // 45 even from 999.
             rule(0x400);
             write_u8(slot(0) + sf::carrying, 1);
         },
         {501, 0},
         general,
         2},
        {"0x8000: without 44 in the history one draw gives 39",
         0x8000,
         [&] {
             // The history holds a command, but not 44. The chance of 500 therefore applies in
             // full, and the draw of 500 just passes it.
             history({38});
             write_u16(st::mode4::open_chances, 500);
             write_u16(slot(1) + sf::state_flags, 0x80);
         },
         {500},
         39,
         1},
        {"0x8000: in situation 15 the chance is halved",
         0x8000,
         [&] {
             // Half of 500 is 250, and the scripted draw is the largest that still passes that.
             situation(15);
             write_u16(st::mode4::open_chances, 500);
             write_u16(slot(1) + sf::state_flags, 0x80);
             write_u8(slot(1) + sf::meter_state, 0x04);
         },
         {250},
         39,
         1},
    };
    run_rows(rows);
}

} // namespace
