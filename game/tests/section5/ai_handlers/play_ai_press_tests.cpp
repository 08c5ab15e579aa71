// The computer opponents' pressing command handlers: the button lists, the scaled-chance presses,
// the line-ups of commands 36-41 and their sequences, the reaction button and its chance factor,
// the press-and-wait handlers with the partner-corner condition, and the return to a kept
// command. Each case sets the AI globals of slot 0 against slot 1, the record's situations and
// the section-5 data it needs, scripts the random pool and runs the handler once per step.
#include "support/play_ai_command_fixture.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/ai_presses.h"
#include "tvn2/play/moves.h"
#include "tvn2_cartridge_data/ai_command_handlers.h"
#include "tvn2_testing/fake_routines.h"
#include "tvn2_testing/play_fixture.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;
namespace pad = tvn2::play::ai::pad;
namespace pf = tvn2::play::ai::press_field;
namespace bl = tvn2::play::ai::button_list;
namespace lu = tvn2::play::ai::line_up;
namespace wt = tvn2::play::ai::wait;

// Doubles as the mark of a handler that leaves the command alone: a check against 999 means it is
// still running, while 0 means it has ended and other values name the command it handed over to.
constexpr std::int32_t untouched = 999; // the command each case starts from

// Holds the defaults the chance checks lean on. Cases that need another skill, level or meter must
// write it after this SetUp has run, because the values set here would otherwise replace theirs.
class PlayAiPress : public tvn2_testing::AiCommandTest {
protected:
    void SetUp() override {
        AiCommandTest::SetUp();
        write_u32(ai::opponent_partner, slot(3).address());
        // Chances elsewhere in the cases pass on a draw equal to the chance, so with this skill a
        // scripted 500 is the last pass and 501 the first failure.
        write_u32(rec() + af::skill, 500);
        write_u32(rec() + af::level, 4);
        write_u16(rec() + af::perceived_self_meter, 50); // the chance factor at its base
        set(untouched);
    }
    // One list entry takes four bytes, the signed key in the first halfword and its button set in
    // the second, so entry 5 starts 20 bytes into the list.
    void key_entry(std::uint32_t list, std::uint32_t i, std::int16_t key, std::uint16_t buttons) {
        write_u16(list + 4 * i, static_cast<std::uint16_t>(key));
        write_u16(list + 4 * i + 2, buttons);
    }
};

// --- Button lists --------------------------------------------------------------------------------

TEST_F(PlayAiPress, TheListFollowsTheSituationAndTheFlagWord) {
    // The first two rows share the flags 0x184, which are 0x100 + 0x80 + 0x04, and differ only in
    // the situation: 37 decides before the flag word is looked at. The other rows take bits away
    // one at a time, so each list is reached by its own combination.
    const struct {
        std::int32_t situation;
        std::uint32_t flags, style;
        bl::KeyList list;
    } cases[] = {
        {37, 0x184, 0, bl::situation37},
        {13, 0x184, 0, bl::bit8_bit7_bit2},
        {13, 0x180, 0, bl::bit8_bit7},
        {13, 0x104, 0, bl::bit8_bit2},
        {13, 0x100, 0, bl::bit8},
        {13, 0x000, 0, bl::plain},
        {13, 0x10000000, 2, bl::marked_styled},
        {13, 0x004, 0, bl::marked},
        {13, 0x084, 0, bl::bit7_bit2},
        {13, 0x080, 0, bl::bit7},
    };
    // The routine answers in two places: the list's address goes to the word at this pointer and
    // the number of entries comes back in v0.
    constexpr std::uint32_t out = 0x80410000u;
    for (const auto& c : cases) {
        own(c.situation);
        write_u32(slot(0) + pf::flag_word, c.flags);
        write_u32(def(0) + ai::definition_field::style, c.style);
        EXPECT_EQ(v0(func_80113284, {out}), static_cast<std::int32_t>(c.list.count)) << std::hex << c.flags;
        EXPECT_EQ(read_u32(out), c.list.at) << std::hex << c.flags;
    }
}

TEST_F(PlayAiPress, TheKeyMoveEntryIsTakenWithoutADrawAndPressedUntilTheSituationChanges) {
    key_move(77);
    // The marked entry 3 stands before the key move's entry 5, so a handler that took the first
    // favoured entry would prepare 0x1111 instead of 0x2222.
    key_entry(bl::plain.at, 3, 50, 0x1111);
    key_entry(bl::plain.at, 5, 77, 0x2222);
    mark(50, ai::marked_move);
    own(13);
    // An empty script together with the count of 0 below shows that the key move is found without
    // touching the random pool.
    ASSERT_TRUE(script_pool({}));
    // The first step only prepares the buttons and sets the phase; the press comes with the next
    // step, which is why the checks are split over two.
    step(func_80112FF0);
    EXPECT_EQ(prepared(), 0x2222);
    EXPECT_EQ(phase(), 1);
    EXPECT_EQ(pool_draws(), 0);
    step(func_80112FF0);
    EXPECT_EQ(pressed(), 0x2222);
    EXPECT_EQ(held(), 0x2222);
    own(37);
    step(func_80112FF0);
    EXPECT_EQ(command(), 30) << "situation 13 turning into 37 hands over";

    // Without the flag: a chance of 300 takes the favoured move; situation 37 presses in phase 2
    // and ends as soon as the situation changes.
    write_u8(ai::key_move_flags, 0);
    // The situation is still 37 from the step before, so the entry goes into that situation's
    // list. Key 50 is favoured because its mark from the start of the case still stands.
    key_entry(bl::situation37.at, 2, 50, 0x3333);
    set(untouched);
    ASSERT_TRUE(script_pool({300}));
    step(func_80112FF0);
    EXPECT_EQ(prepared(), 0x3333);
    EXPECT_EQ(phase(), 2);
    EXPECT_EQ(pool_draws(), 1);
    step(func_80112FF0);
    EXPECT_EQ(held(), 0x3333);
    own(13);
    step(func_80112FF0);
    EXPECT_EQ(command(), 0);
    // A failed chance draws the entry: 301, then 6 modulo 4.
    set(untouched);
    // The run before left the situation at 13, so it has to be put back for the list of situation
    // 37 to be read.
    own(37);
    key_entry(bl::situation37.at, 2, 50, 0x4444);
    // The second draw is reduced by the number of entries: 6 modulo 4 is 2, the index written just
    // above. A changed entry count would pick another one.
    ASSERT_TRUE(script_pool({301, 6}));
    step(func_80112FF0);
    EXPECT_EQ(prepared(), 0x4444);
    EXPECT_EQ(pool_draws(), 2);
}

TEST_F(PlayAiPress, TheWaitingChoiceReadsTheThresholdOfTheActionParameterWithinItsTable) {
    // T[i] = 100 * i; the parameter p reads T[10 - p], and p outside -1..10 reads the nearer end.
    for (std::uint32_t i = 0; i < 12; ++i) {
        // Twelve thresholds cover p from -1 to 10, since 10 - p then runs from 11 down to 0.
        // Making each value 100 times its index lets the expected threshold show which entry was
        // read.
        write_u16(bl::thresholds + 2 * i, static_cast<std::uint16_t>(100 * i));
    }
    // Below T lies the five-entry list: an unbounded p of 20 would read its first key as T[-10].
    write_u16(bl::b_step.at, 2000);
    write_u32(slot(0) + pf::flag_word, 0x01);
    write_u32(def(0) + ai::definition_field::specials, 0x10000); // pushes the stick
    write_u16(rec() + af::perceived_opponent_meter, 50);
    // With p = 3 the entry is T[7] = 700. For p = 20 the index 10 - 20 = -10 is held at T[0] = 0,
    // and for p = -5 the index 15 is held at T[11] = 1100.
    const struct {
        std::int16_t action, p, below;
    } cases[] = {{1, -1, 1100}, {90, 3, 700}, {90, 10, 0}, {90, 20, 0}, {90, -5, 1100}};
    for (const auto& c : cases) {
        write_u16(slot(0) + sf::action, static_cast<std::uint16_t>(c.action));
        write_u16(slot(0) + sf::glide_counter, static_cast<std::uint16_t>(c.p));
        own(37);
        set(untouched, 1);
        // A timer above 0 would make the handler wait instead of choosing, so both halves of the
        // round start with it at 0.
        write_u32(rec() + af::timer, 0);
        // A threshold of 0 has no draw below it, so the stick half is left out for those rows and
        // only the B step is checked.
        if (c.below > 0) {
            // This comparison is strict: 699 is below 700 and pushes the stick, while a draw of
            // exactly 700 already goes to the B step. The percentage-like chances elsewhere pass
            // on equality.
            ASSERT_TRUE(script_pool({static_cast<std::int16_t>(c.below - 1)}));
            step(func_80113F50);
            EXPECT_EQ(stick_y(), 80) << c.p;
            EXPECT_EQ(pressed(), 0) << c.p;
        }
        // At the threshold the B step presses B (then a failed key-move chance, a failed favoured
        // chance and the entry's draw).
        set(untouched, 1);
        write_u32(rec() + af::timer, 0);
        ASSERT_TRUE(script_pool({c.below, 999, 0}));
        step(func_80113F50);
        EXPECT_EQ(pressed(), pad::b) << c.p;
        EXPECT_EQ(stick_y(), 0) << c.p;
    }
}

TEST_F(PlayAiPress, TheWaitingChoiceWaitsItsTimerAndHoldsTheBStepSetByTheSecondFlag) {
    own(37);
    // The low two bits of the draw plus 3 give a wait of 3 to 6 steps; 2 gives 5, which the loop
    // below then counts through without a press.
    ASSERT_TRUE(script_pool({2}));
    step(func_80113F50);
    EXPECT_EQ(read_u32(rec() + af::timer), 5u) << "(2 & 3) + 3";
    for (int i = 0; i < 5; ++i) {
        step(func_80113F50);
        EXPECT_EQ(pressed(), 0);
    }
    // The opponent's parameter 2 halves the skill: the chance 250 fails at 251.
    write_u16(slot(1) + sf::action, 91);
    write_u16(slot(1) + sf::turn_frames, 2);
    key_entry(bl::b_step.at, 1, 60, 0x0101);
    mark(60, bl::second_flag);
    write_u16(slot(0) + sf::action, 90);
    write_u16(slot(0) + sf::glide_counter, 5);
    // The first draw fails the halved chance of 500 / 2 = 250, the 999 fails the favoured choice,
    // and 6 modulo the five entries gives entry 1, whose move carries the second flag.
    ASSERT_TRUE(script_pool({251, 999, 6}));
    step(func_80113F50);
    EXPECT_EQ(pressed(), pad::b);
    EXPECT_EQ(held(), 0) << "a drawn entry whose move has the second flag needs p < 3";
    // The same draws as before now meet p = 2, which is under the limit of 3, so the drawn entry's
    // buttons are held as well as B being pressed.
    write_u16(slot(0) + sf::glide_counter, 2);
    ASSERT_TRUE(script_pool({251, 999, 6}));
    step(func_80113F50);
    EXPECT_EQ(held(), 0x0101);
    // A draw of 250 is the last one that passes the halved chance, and it hands over to command 29
    // instead of pressing.
    ASSERT_TRUE(script_pool({250}));
    step(func_80113F50);
    EXPECT_EQ(command(), 29);
    // Leaving situation 37 ends the handler from phase 1 as well, without a hand-over.
    own(36);
    set(untouched, 1);
    step(func_80113F50);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiPress, TheHeldSetFollowsTheThresholdListInSituation38) {
    own(38);
    // Entries are eight bytes, a threshold word followed by a button halfword, and the word
    // 0xFFFFFFFF closes the list. The 0x7777 beside that closing word must therefore never reach
    // the pad.
    write_u32(ai::button_table, 0xFFFFFFFFu);
    write_u16(ai::button_table + 4, 0x7777);
    ASSERT_TRUE(script_pool({0}));
    step(func_8011437C);
    EXPECT_EQ(held(), 0) << "a list that starts with its end holds nothing";
    write_u32(ai::button_table, 300);
    write_u16(ai::button_table + 4, 0x0011);
    write_u32(ai::button_table + 8, 700);
    write_u16(ai::button_table + 12, 0x0022);
    write_u32(ai::button_table + 16, 0xFFFFFFFFu);
    // The draw of 500 is past the first threshold of 300 and within the second of 700, so the
    // second entry's 0x0022 is held.
    ASSERT_TRUE(script_pool({500}));
    step(func_8011437C);
    EXPECT_EQ(held(), 0x0022);
    EXPECT_EQ(command(), untouched);
    own(37);
    step(func_8011437C);
    EXPECT_EQ(command(), 0);
}

// --- Scaled chances ----------------------------------------------------------------------------

class PlayAiChance : public PlayAiPress {
protected:
    // These values bring the scaled chance to 1000 x 0.75 = 750, which is why the cases of this
    // fixture script 750 as the last pass and 751 as the first failure.
    void SetUp() override {
        PlayAiPress::SetUp();
        put_double(ai::reaction_factor::slope, 0.01);
        write_u16(rec() + af::perceived_self_value26, 64); // factor 0.75
        write_u32(rec() + af::skill, 1000);
    }
};

TEST_F(PlayAiChance, TheSituationSixChanceTakesTheBandOfThePerceivedValue) {
    namespace sc = tvn2::play::ai::scaled_chance;
    // With 1.0 in both words the expected chances come from the band factors alone, as in 1000 x
    // 0.2 = 200.
    write_f32(sc::by_b36, 1.0f);
    write_f32(sc::by_b37, 1.0f);
    put_double(sc::low_low, 0.1);
    put_double(sc::low_high, 0.2);
    put_double(sc::middle_low, 0.3);
    put_double(sc::middle_high, 0.4);
    own(6);
    // The values sit on the band edges: 64 is the last of the low band, 65 and 127 bound the
    // middle one, and 128 leaves the chance whole at 1000. Within a band level 2 takes the lower
    // factor and level 4 the higher.
    const struct {
        std::int16_t value;
        std::int32_t level, c;
    } cases[] = {{64, 4, 200}, {64, 2, 100}, {65, 4, 400}, {127, 2, 300}, {128, 4, 1000}};
    for (const auto& c : cases) {
        write_u16(rec() + af::perceived_self_value26, static_cast<std::uint16_t>(c.value));
        write_u32(rec() + af::level, static_cast<std::uint32_t>(c.level));
        // Two draws serve two steps, the first equal to the chance and the second one above it, so
        // each row pins the chance exactly.
        ASSERT_TRUE(script_pool({static_cast<std::int16_t>(c.c), static_cast<std::int16_t>(c.c + 1)}));
        step(func_8011444C);
        EXPECT_EQ(pressed(), 0xC030) << c.value << " " << c.level;
        step(func_8011444C);
        EXPECT_EQ(pressed(), 0) << c.value << " " << c.level;
    }
    EXPECT_EQ(command(), untouched);
    own(7);
    step(func_8011444C);
    EXPECT_EQ(command(), 0);
}

// The argument 2 is the kind, and k is the points minus the kind minus 1. The second chance counts
// only while k is above 0, and when it passes its press takes the place of the first one.
TEST_F(PlayAiChance, TheCButtonsNeedPointsAboveTheKindAndReplaceTheFirstPress) {
    write_u32(slot(0) + pf::directions, pad::right);
    write_u32(match_mode_word, 0x08);   // the second chance is 1000
    write_u32(slot(0) + pf::points, 3); // k = 3 - 2 - 1 = 0
    ASSERT_TRUE(script_pool({750}));
    run(func_80114A44, {2});
    EXPECT_EQ(pressed(), 0xC020);
    EXPECT_EQ(pool_draws(), 1) << "a second chance of 0 draws nothing";
    // One more point makes k = 4 - 2 - 1 = 1, so the second chance is drawn; 999 is within 1000
    // and the C buttons replace the set pressed by the first chance.
    write_u32(slot(0) + pf::points, 4);
    // The pressed word is cleared by hand before the run, so the check below cannot be met by the
    // buttons of the previous run.
    write_u16(rec() + af::buttons_pressed, 0);
    ASSERT_TRUE(script_pool({750, 999}));
    run(func_80114A44, {2});
    EXPECT_EQ(pressed(), pad::c_buttons);

    // Without the rule bit: the pair of the ranks (3 x 1 + 2) and the first damage byte whose
    // factor k + bonus exceeds.
    write_u32(match_mode_word, 0);
    write_u8(def(0) + pf::rank, 1);
    write_u8(def(1) + pf::rank, 2);
    // Each pair of ranks has eight bytes, a bonus word and a chance word, and the ranks 1 and 2
    // select pair 3 x 1 + 2 = 5. The bonus is 10 and the chance 600.
    write_u32(ai::scaled_chance::c_pairs + 8 * 5, 10);
    write_u32(ai::scaled_chance::c_pairs + 8 * 5 + 4, 600);
    constexpr std::uint32_t move = 0x80410200u;
    write_u32(slot(1) + pf::current_move, move);
    write_u8(move + 0x12, 1);
    write_f32(rec() + af::perceived_factors, 11.0f); // 1 + 10 is not above 11
    // The byte at 0x12 goes with the first factor and the one at 0x14 with the third, eight bytes
    // on. Here k + bonus = 11 is above 10.5, so this byte lets the chance of 600 count where the
    // first did not.
    write_u8(move + 0x14, 1);
    write_f32(rec() + af::perceived_factors + 8, 10.5f);
    write_u16(rec() + af::buttons_pressed, 0);
    // The first chance fails at 751 and yet the C buttons are pressed at 600, so the second chance
    // does not depend on the first having passed.
    ASSERT_TRUE(script_pool({751, 600}));
    run(func_80114A44, {2});
    EXPECT_EQ(pressed(), pad::c_buttons);
    ASSERT_TRUE(script_pool({751, 601}));
    write_u16(rec() + af::buttons_pressed, 0);
    run(func_80114A44, {2});
    EXPECT_EQ(pressed(), 0);
    // A move pointer (guest data) outside guest memory has no damage bytes, as no move has: the
    // second chance stays 0 and nothing is drawn for it.
    for (const std::uint32_t bad : {0xDEADBEE0u, 0x9FFFFFF0u, 0x7FFFFFF0u}) {
        // The address alone is not enough to judge by: 0x7FFFFFF0 + 0x12 is 0x80000002, so the
        // first damage byte would land across a segment boundary from the pointer itself.
        write_u32(slot(1) + pf::current_move, bad);
        write_u16(rec() + af::buttons_pressed, 0);
        ASSERT_TRUE(script_pool({751}));
        run(func_80114A44, {2});
        EXPECT_EQ(pressed(), 0) << std::hex << bad;
        EXPECT_EQ(pool_draws(), 1) << std::hex << bad;
    }
}

// Outside action 76 the prepared buttons are left as they were but the phase still moves on, so a
// direction prepared earlier is carried into the next phase.
TEST_F(PlayAiChance, ThePreparedDirectionNeedsActionSeventySixAndThePressSituations) {
    write_u16(rec() + af::prepared_buttons, 0x1234);
    write_u16(slot(0) + sf::action, 1);
    step(func_80114758);
    EXPECT_EQ(prepared(), 0x1234);
    EXPECT_EQ(phase(), 1);
    // In action 76, zone 1 with the self's z above the opponent's prepares up.
    set(untouched);
    write_u16(slot(0) + sf::action, 76);
    write_u16(rec() + af::self_zone, 1);
    // Offset 8 is the z of the point, and only the order of the two values matters here: 20 for
    // the self against 10 for the opponent.
    write_f32(ai::self_point + 8, 20.0f);
    write_f32(ai::opponent_point + 8, 10.0f);
    step(func_80114758);
    EXPECT_EQ(prepared(), pad::up);
    // Zone 1 reads the second halfword of the table, at 2 x 1. Giving the opponent's directions
    // the same bit makes the two agree when the press is decided.
    write_u16(tvn2::play::zone_buttons + 2, 0x0800);
    write_u32(slot(1) + pf::directions, 0x0800);
    own(15);
    ASSERT_TRUE(script_pool({750}));
    step(func_80114758);
    // The direction held is the one prepared in phase 0, while the press comes from the scaled
    // chance on top of it.
    EXPECT_EQ(held(), pad::up);
    EXPECT_EQ(pressed(), 0xC030);
    own(16);
    step(func_80114758);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiChance, SituationTwoHandsOverAfterTheTwoChancePress) {
    own(2);
    write_u16(slot(0) + sf::state_flags, 0x08);
    // 750 passes the factor's chance, 901 fails the second: no press; 500 gives command 120.
    ASSERT_TRUE(script_pool({750, 901, 500}));
    step(func_801145F8);
    EXPECT_EQ(pressed(), 0);
    EXPECT_EQ(command(), 120);
    own(3);
    ASSERT_TRUE(script_pool({750, 900, 501}));
    step(func_801145F8);
    EXPECT_EQ(pressed(), pad::a);
    EXPECT_EQ(command(), 120) << "situation 3 keeps the command";
    own(2);
    // With bit 0x08 clear and the first chance failed at 751, situation 2 ends the handler instead
    // of handing over to command 120.
    write_u16(slot(0) + sf::state_flags, 0);
    ASSERT_TRUE(script_pool({751}));
    step(func_801145F8);
    EXPECT_EQ(command(), 0);
}

// --- Reaction button -------------------------------------------------------------------------------

TEST_F(PlayAiChance, TheFactorTakesTheValueBandAndTheMeterTruncatedTowardZero) {
    // The bands give 0.75 up to 64, 0.65 up to 128 and 0.55 from 129, so 128 is still in the
    // middle here. The meter adds (q - 8) x 0.01, and the rows fit q = meter x 16 / 100: for -7
    // that is -112 / 100 = -1, where rounding down would give -2 and a factor of 0.65.
    const struct {
        std::int16_t value, meter;
        float factor;
    } cases[] = {
        {128, 50, 0.65f}, {129, 50, 0.55f}, {64, 50, 0.75f},
        {65, 50, 0.65f},  {64, -7, 0.66f}, // q = -1: 0.75 - 9 x 0.01
        {64, 49, 0.74f},                   // q = 7
        {64, 100, 0.83f},                  // q = 16
    };
    for (const auto& c : cases) {
        write_u16(rec() + af::perceived_self_value26, static_cast<std::uint16_t>(c.value));
        write_u16(rec() + af::perceived_self_meter, static_cast<std::uint16_t>(c.meter));
        // The record is read through the current-record word, whatever a0 holds.
        EXPECT_FLOAT_EQ(run(func_8011ACB8, {0x80410000u}).f0, c.factor) << c.value << " " << c.meter;
    }
}

TEST_F(PlayAiChance, TheReactionButtonFollowsTheOpponentsSituation) {
    // A second factor of 0.5 makes the second chance 500, so the scripts below straddle it with
    // 500 and 501.
    put_double(ai::reaction_factor::second, 0.5);
    put_double(ai::reaction_factor::boost, 2.0);
    own(17);
    opp(11);
    // The draws decide in turn: 750 passes the reaction itself, 500 passes the second chance, and
    // the last one chooses between A at 500 and L at 501.
    ASSERT_TRUE(script_pool({750, 500, 500}));
    step(func_80117E10);
    EXPECT_EQ(pressed(), pad::a);
    EXPECT_EQ(held(), pad::a);
    ASSERT_TRUE(script_pool({750, 500, 501}));
    step(func_80117E10);
    EXPECT_EQ(pressed(), pad::l);
    ASSERT_TRUE(script_pool({750, 501}));
    step(func_80117E10);
    EXPECT_EQ(pressed(), pad::b) << "a failed second chance gives B";
    opp(26);
    ASSERT_TRUE(script_pool({750, 0}));
    step(func_80117E10);
    EXPECT_EQ(pressed(), pad::r);
    // Situation 16 with a posture bit and the press counter at 2 presses nothing and stays.
    own(16);
    write_u16(rec() + af::reaction_flags, 0x0002);
    write_u16(slot(0) + sf::press_counter, 2);
    ASSERT_TRUE(script_pool({750, 0}));
    step(func_80117E10);
    EXPECT_EQ(pressed(), 0);
    // The button is chosen before the press is held back, so it stays in the prepared word
    // although nothing reaches the pad.
    EXPECT_EQ(prepared(), pad::r);
    EXPECT_EQ(command(), untouched);
    // A failed first chance looks at nothing more; with level 4 there is no boost (751 > 750).
    own(40);
    // The opponent's control bit and perceived value below are kept for both halves, so that the
    // level is the only thing that changes between no boost and boost.
    write_u32(rec() + af::level, 4);
    write_u8(slot(1) + sf::control, 0x04);
    write_u16(rec() + af::perceived_opponent_value26, 200);
    ASSERT_TRUE(script_pool({751}));
    step(func_80117E10);
    EXPECT_EQ(command(), untouched);
    write_u32(rec() + af::level, 5);
    // At level 5 the chance becomes 750 x 2 = 1500, so the same 751 that failed at level 4 now
    // passes and the second draw is used too.
    ASSERT_TRUE(script_pool({751, 0}));
    step(func_80117E10);
    EXPECT_EQ(command(), 0) << "the boost doubles the chance, and situation 40 ends";
}

// --- Line-ups --------------------------------------------------------------------------------------

class PlayAiLineUp : public PlayAiPress {
protected:
    void SetUp() override {
        PlayAiPress::SetUp();
        // Every entry is made distinct by putting its index in the top digit: entry 5 is 0x0200 +
        // 0x5000 = 0x5200. A handler that picks a wrong direction therefore cannot match by
        // chance.
        for (std::uint32_t i = 0; i < 8; ++i) {
            write_u16(ai::direction_buttons + 2 * i, static_cast<std::uint16_t>(0x0100u << (i & 3)) | (i << 12));
        }
        // Zone i gets the single bit 0x0100 shifted left by i, so zone 2 is expected as 0x0400 in
        // the sequence case.
        for (std::uint32_t i = 0; i < 4; ++i) {
            write_u16(tvn2::play::zone_buttons + 2 * i, static_cast<std::uint16_t>(0x0100u << i));
        }
        own(1);
    }
    // The ring-centre direction of the self at its position, as the angle routines give it.
    std::uint16_t centre_direction() {
        // The expected direction is built with the game's own routines: x goes in f12 and z in
        // f14, the heading comes back in v0, and a second routine turns it into an index masked to
        // the eight entries. The cases thus check which point the handler aims from, not the angle
        // arithmetic.
        quorix_testing::GuestCall c(rdram);
        set_fpr_f32(&c.ctx(), 12, read_f32(slot(0) + sf::position));
        set_fpr_f32(&c.ctx(), 14, read_f32(slot(0) + sf::position[2]));
        const std::uint32_t h = c.call(func_8013F6E0, {}).v0;
        return read_u16(ai::direction_buttons + 2 * (static_cast<std::uint32_t>(v0(func_8013F564, {h})) & 7));
    }
};

TEST_F(PlayAiLineUp, TheWalkReAimsOnItsFirstStepAndThePressingCommandsStopThere) {
    write_f32(slot(0) + sf::position, 120.0f);
    write_f32(slot(0) + sf::position[2], -40.0f);
    // The position is off both axes and is shared by both commands, so one aim serves the whole
    // loop.
    const std::uint16_t aim = centre_direction();
    for (const std::int32_t c : {36, 37}) {
        set(c);
        // A leftover value of 9 shows that phase 0 clears the timer; without that the walk would
        // start partway through and not re-aim on its first step.
        write_u32(rec() + af::timer, 9);
        step(func_80114E30);
        EXPECT_EQ(phase(), 1);
        EXPECT_EQ(read_u32(rec() + af::timer), 0u);
        step(func_80114E30);
        EXPECT_EQ(prepared(), aim) << c;
        if (c == 36) {
            // Only 36 reaches the walk: it starts the timer of 32 and stays in phase 1, while 37
            // leaves for phase 2 in the same step with C-down added to the aim.
            EXPECT_EQ(read_u32(rec() + af::timer), 32u);
            EXPECT_EQ(pressed(), pad::c_up);
            EXPECT_EQ(held(), aim);
            EXPECT_EQ(phase(), 1);
        } else {
            EXPECT_EQ(pressed(), 0) << "37 stops before the walk";
            EXPECT_EQ(held(), aim | pad::c_down);
            EXPECT_EQ(phase(), 2);
        }
    }
}

TEST_F(PlayAiLineUp, EdgeWalksEndWhenTheTimerRunsOutInTheMiddleQuarters) {
    // Quarters 1 and 2 end both commands. In the outer quarters the rows show the walk renewed
    // with a fresh aim, 40 to the left from quarter 0 and 41 to the right from quarter 3.
    const struct {
        std::int32_t command;
        std::uint16_t quarter;
        std::int32_t after;
        std::uint16_t aim;
    } cases[] = {{40, 1, 0, 0}, {41, 1, 0, 0},          {40, 2, 0, 0},
                 {41, 2, 0, 0}, {40, 0, 40, pad::left}, {41, 3, 41, pad::right}};
    for (const auto& c : cases) {
        set(c.command, 1);
        write_u16(rec() + af::self_quarter, c.quarter);
        // A timer of 3 allows two steps that change nothing, 3 to 2 and 2 to 1; the third brings
        // it to 0 and the quarter is looked at only then.
        write_u32(rec() + af::timer, 3);
        step(func_80114E30);
        step(func_80114E30);
        EXPECT_EQ(command(), c.command) << "the timer is still running";
        step(func_80114E30);
        EXPECT_EQ(command(), c.after) << c.command << " " << c.quarter;
        if (c.after != 0) {
            EXPECT_EQ(prepared(), c.aim);
        }
    }
}

TEST_F(PlayAiLineUp, FlagBitFiveTurnsThirtySevenIntoThirtySixAndEndsThirtyEightAndThirtyNine) {
    // The value 0x20 is bit 5 alone, so no other command flag can be the cause of the changes
    // checked below.
    write_u8(rec() + af::command_flags, 0x20);
    for (const auto& [from, to] : {std::pair{37, 36}, std::pair{38, 0}, std::pair{39, 0}}) {
        set(from, 1);
        step(func_80114E30);
        EXPECT_EQ(command(), to) << from;
        EXPECT_EQ(phase(), 0);
    }
    // The self's state bit 0x10 ends 36 itself, the command that the flag bit would otherwise turn
    // 37 into.
    write_u16(slot(0) + sf::state_flags, 0x10);
    set(36, 1);
    step(func_80114E30);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiLineUp, TheStrikeTailHoldsByTheOpponentsSituation) {
    put_double(lu::strike_reach, 100.0);
    own(53);
    // Without the state bit 11 gives L, 8 gives R and 20 gives nothing. Bit 0x10 overrides this
    // and gives R for 11 and 20 alike.
    const struct {
        std::int32_t theirs;
        std::uint16_t flags, hold;
    } cases[] = {{11, 0, pad::l}, {8, 0, pad::r}, {20, 0, 0}, {20, 0x10, pad::r}, {11, 0x10, pad::r}};
    for (const auto& c : cases) {
        set(38, 4);
        opp(c.theirs);
        write_u16(slot(0) + sf::state_flags, c.flags);
        step(func_80114E30);
        EXPECT_EQ(held(), c.hold) << c.theirs << " " << c.flags;
        EXPECT_EQ(phase(), 4);
    }
    // Phase 3 goes on with the skill's chance once the opponent opens within reach.
    set(38, 3);
    opp(8);
    // Just inside the reach of 100 set at the top, so the phase depends on the draw alone.
    perceived(99.0f);
    // One above the skill of 500, so the chance fails and phase 3 goes to 5, passing over the
    // holding phase 4.
    ASSERT_TRUE(script_pool({501}));
    step(func_80114E30);
    EXPECT_EQ(phase(), 5);
    // Phase 2 moves on in 54 as in 53, but phase 3 then ends unless the situation is 53.
    set(37, 2);
    own(54);
    step(func_80114E30);
    EXPECT_EQ(phase(), 3);
    step(func_80114E30);
    EXPECT_EQ(command(), 0);
}

// Four line-ups are taken in turn on the same records, and what one part writes, such as the zone
// and the points, remains for the next. A part inserted between them has to set its own situation
// and command.
TEST_F(PlayAiLineUp, TheSequencesEnterTheirTailsAndHandOver) {
    // The zone sequence presses C-up with the zone direction for as long as situation 1 lasts.
    write_u16(slot(1) + sf::state_flags, 0);
    write_u16(rec() + af::self_zone, 2);
    for (int i = 0; i < 3; ++i) {
        step(func_801155DC);
        EXPECT_EQ(pressed(), pad::c_up);
        EXPECT_EQ(held(), 0x0400);
        EXPECT_EQ(phase(), 0);
    }
    // 45 near the far side holds down and stays in phase 0.
    put_double(lu::far_z, 100.0);
    write_f32(ai::self_point + 8, 150.0f);
    for (int i = 0; i < 2; ++i) {
        set(45);
        step(func_80115894);
        EXPECT_EQ(held(), pad::down);
        EXPECT_EQ(phase(), 0);
    }
    // Phase 1 enters the tail in situation 54 directly, at its second phase.
    put_double(lu::entry_reach, 100.0);
    set(43, 1);
    own(54);
    opp(11);
    perceived(50.0f);
    // Equal to the skill, so the chance passes and the sequence enters the tail at phase 4, where
    // the opponent's situation 11 gives L on the next step.
    ASSERT_TRUE(script_pool({500}));
    step(func_80115894);
    EXPECT_EQ(phase(), 4);
    step(func_80115894);
    EXPECT_EQ(held(), pad::l);
    // The axis line-up without pushed directions stays in phase 0, holding toward the opponent.
    set(46);
    own(1);
    put_double(lu::corner, 1000.0);
    put_double(lu::far_side, 1000.0);
    write_u16(slot(0) + sf::state_flags, 0x08);
    write_u16(slot(1) + sf::state_flags, 0x20);
    write_f32(ai::opponent_point, 50.0f);
    // The expected button is looked up with the angle routine from the self to the opponent, since
    // the opponent point was moved to x = 50 just before.
    const std::uint16_t toward =
        read_u16(ai::direction_buttons +
                 2 * (static_cast<std::uint32_t>(v0(func_8013F5B0, {ai::self_point, ai::opponent_point})) & 7));
    step(func_80115E6C);
    EXPECT_EQ(held(), toward);
    EXPECT_EQ(phase(), 0);
}

TEST_F(PlayAiLineUp, TheSideHandOverPressesAllDirectionsOnlyAsItHandsOver) {
    put_double(lu::side_reach, 100.0);
    own(2);
    step(func_801166E8);
    EXPECT_EQ(held(), pad::c_down);
    // Beyond the reach of 100 the handler waits without pressing or ending, however many steps
    // pass; the three steps show that the wait has no count of its own here.
    perceived(150.0f);
    for (int i = 0; i < 3; ++i) {
        step(func_801166E8);
        EXPECT_EQ(pressed(), 0);
        EXPECT_EQ(command(), untouched);
    }
    // Coming within reach is the only change, and the same step both presses the directions and
    // sets command 132.
    perceived(50.0f);
    step(func_801166E8);
    EXPECT_EQ(pressed(), pad::all_directions);
    EXPECT_EQ(command(), 132);
}

// --- Waits ---------------------------------------------------------------------------------------

TEST_F(PlayAiPress, TheSituationThirteenPressIsLUnderCommand124AndCUpOtherwise) {
    own(13);
    write_u32(slot(0) + pf::flag_word, 0x80);
    for (const auto& [c, b] : {std::pair{124, pad::l}, std::pair{125, pad::c_up}}) {
        set(c);
        step(func_8011F4A0);
        EXPECT_EQ(pressed(), b) << c;
        EXPECT_EQ(held(), b) << c;
    }
    // The situation stays 13, so it is the loss of flag 0x80 that ends the handler.
    write_u32(slot(0) + pf::flag_word, 0);
    step(func_8011F4A0);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiPress, TheCornerConditionStopsAtTheMatchTypeBeforeTheActors) {
    // Partner words of 0 would fault if read: the match type answers first.
    write_u32(ai::second_actor, 0);
    write_u32(ai::opponent_partner, 0);
    EXPECT_EQ(v0(func_8011F3F8), 0);
    write_u32(ai::second_actor, slot(2).address());
    write_u32(ai::opponent_partner, slot(3).address());
    // With this rule bit set the condition goes on to read the partners, which is why their
    // pointers are restored first.
    write_u32(match_rule_word, 0x200);
    write_u16(slot(2) + sf::state_flags, 0x10);
    write_u16(slot(3) + sf::state_flags, 0x10);
    // Slot 1 needs quarter 2 and slot 3 needs quarter 0, so the same quarter gives opposite
    // answers for the two. The last row repeats the first one, a yes, with mode bit 0x40, which
    // turns it into a no.
    const struct {
        std::uint16_t opponent_slot, quarter;
        std::uint32_t rules;
        std::int32_t yes;
    } cases[] = {{1, 2, 0, 1}, {1, 0, 0, 0}, {3, 0, 0, 1}, {3, 2, 0, 0}, {1, 2, 0x40, 0}};
    for (const auto& c : cases) {
        write_u16(slot(1) + sf::slot_number, c.opponent_slot);
        write_u16(rec() + af::opponent_quarter, c.quarter);
        write_u32(match_mode_word, c.rules);
        EXPECT_EQ(v0(func_8011F3F8), c.yes) << c.opponent_slot << " " << c.quarter;
    }
    // Slot and mode go back to the first row's values and the quarter is still 2, so the answer
    // would be yes again if slot 3 had kept its bit: both partners must have 0x10.
    write_u16(slot(1) + sf::slot_number, 1);
    write_u32(match_mode_word, 0);
    write_u16(slot(3) + sf::state_flags, 0);
    EXPECT_EQ(v0(func_8011F3F8), 0);
}

TEST_F(PlayAiPress, TheCounterWaitsOutOfReachAndDrawsInIt) {
    put_double(wt::counter_reach, 100.0);
    write_u16(wt::chances, 100);
    write_u16(slot(1) + sf::action, 3);
    perceived(150.0f);
    // Out of reach no chance is drawn at all, so waiting there does not use up the random pool.
    ASSERT_TRUE(script_pool({}));
    step(func_8011D2D0);
    EXPECT_EQ(phase(), 0);
    EXPECT_EQ(held(), 0);
    EXPECT_EQ(pool_draws(), 0);
    // Within reach: 300 fails at 301, then the table's 100 plus twice the meter 50 passes at 200.
    perceived(50.0f);
    ASSERT_TRUE(script_pool({301, 200}));
    step(func_8011D2D0);
    EXPECT_EQ(phase(), 1);
    write_u16(slot(1) + sf::action, 8);
    // Frame 4 is one before the strike start of 5, and phase 1 already holds R there.
    write_u16(slot(1) + sf::frame, 4);
    write_u8(slot(1) + pf::strike_start, 5);
    step(func_8011D2D0);
    EXPECT_EQ(held(), pad::r);
    set(untouched);
    write_u16(slot(1) + sf::action, 3);
    // Both chances fail by one, 301 over 300 and 201 over 200, and the handler gives way to
    // command 54 instead of entering phase 1.
    ASSERT_TRUE(script_pool({301, 201}));
    step(func_8011D2D0);
    EXPECT_EQ(command(), 54);
}

TEST_F(PlayAiPress, TheDownHoldHoldsDownEvenAsItEndsOrHandsOver) {
    put_double(wt::down_reach, 100.0);
    own(1);
    write_u16(slot(0) + sf::state_flags, 0x40);
    write_u32(slot(1) + sf::faced, 0);
    perceived(50.0f);
    opp(11);
    // Draws equal to the skill pass, so the handler moves on to command 24 while down is still
    // held in that step.
    ASSERT_TRUE(script_pool({500}));
    step(func_80120A88);
    EXPECT_EQ(held(), pad::down);
    EXPECT_EQ(command(), 24);
    set(untouched);
    // Directions of 0x400 on the self end the command, and the check on the held buttons shows
    // that down is written before this is decided.
    write_u32(slot(0) + pf::directions, 0x400);
    step(func_80120A88);
    EXPECT_EQ(held(), pad::down);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiPress, TheTwoRoundWaitAdvancesInSituationFourWithoutPressing) {
    // Even phases wait for situation 4 holding C-down and odd ones wait for it to pass. The
    // repeated row in phase 1 shows that staying in 4 does not count as another round, and a step
    // that leaves 4 holds C-down at once.
    const struct {
        std::int32_t own, phase;
        std::uint16_t held;
    } steps[] = {{2, 0, pad::c_down}, {4, 1, 0}, {4, 1, 0}, {2, 2, pad::c_down}, {4, 3, 0}, {2, 4, pad::c_down}};
    for (const auto& s : steps) {
        own(s.own);
        step(func_8011FC98);
        EXPECT_EQ(phase(), s.phase) << s.own;
        EXPECT_EQ(held(), s.held) << s.own;
    }
    // Two rounds have brought the phase to 4, so this third arrival in situation 4 hands over to
    // command 132.
    own(4);
    step(func_8011FC98);
    EXPECT_EQ(command(), 132);
}

TEST_F(PlayAiPress, TheWalkToBCountsTheOpponentsFramesLeft) {
    put_double(wt::walk_reach, 50.0);
    opp(46);
    // The timer becomes the frames left minus the reach table's value, 5 - 3 = 2, so that B falls
    // due as the opponent's frames run down.
    write_u16(slot(1) + sf::frames_left, 5);
    write_u16(reach_table + 4, 3);
    step(func_8011FB20);
    EXPECT_EQ(read_u32(rec() + af::timer), 2u);
    EXPECT_EQ(phase(), 1);
    write_f32(rec() + af::distance, 100.0f);
    write_f32(ai::opponent_point, 50.0f);
    const std::uint16_t toward =
        read_u16(ai::direction_buttons +
                 2 * (static_cast<std::uint32_t>(v0(func_8013F5B0, {ai::self_point, ai::opponent_point})) & 7));
    // One direction bit is added to the entry in use, so the expected hold is not 0 and differs
    // from the step where the walk has stopped.
    write_u16(ai::direction_buttons +
                  2 * (static_cast<std::uint32_t>(v0(func_8013F5B0, {ai::self_point, ai::opponent_point})) & 7),
              static_cast<std::uint16_t>(toward | 0x0100));
    step(func_8011FB20);
    EXPECT_EQ(held(), toward | 0x0100) << "walks while farther than the reach";
    // Inside the reach the walk stops but the timer goes on: it falls to 1 while walking, to 0
    // here, and below 0 on the next step, which is when B is held.
    write_f32(rec() + af::distance, 40.0f);
    step(func_8011FB20);
    EXPECT_EQ(held(), 0);
    step(func_8011FB20);
    EXPECT_EQ(held(), pad::b) << "the timer below 0";
    EXPECT_EQ(phase(), 2);
    // Situation 8 with action 34 keeps B held in phase 2; a return to situation 1 then ends the
    // command.
    own(8);
    write_u16(slot(0) + sf::action, 34);
    step(func_8011FB20);
    EXPECT_EQ(held(), pad::b);
    own(1);
    step(func_8011FB20);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiPress, TheSideWalkFollowsIntoSituationSixtyFour) {
    put_double(wt::edge_reach, 100.0);
    write_u16(slot(0) + sf::ring_quarter, 0);
    write_u16(rec() + af::self_quarter, 1);
    step(func_80120848);
    EXPECT_EQ(command(), 0) << "quarters 1 and 2 do not start";
    set(untouched);
    // From quarter 3 the side walk goes right, and the direction is prepared in the first step and
    // held from the next one on.
    write_u16(rec() + af::self_quarter, 3);
    step(func_80120848);
    EXPECT_EQ(prepared(), pad::right);
    own(1);
    step(func_80120848);
    EXPECT_EQ(held(), pad::right);
    own(64);
    step(func_80120848);
    EXPECT_EQ(phase(), 2);
    opp(11);
    perceived(50.0f);
    // A draw equal to the skill passes and leads to phase 3, where the hold follows the opponent's
    // situation at each step: L for 11, then R once it becomes 8.
    ASSERT_TRUE(script_pool({500}));
    step(func_80120848);
    EXPECT_EQ(phase(), 3);
    step(func_80120848);
    EXPECT_EQ(held(), pad::l);
    opp(8);
    step(func_80120848);
    EXPECT_EQ(held(), pad::r);
    own(1);
    step(func_80120848);
    EXPECT_EQ(command(), 0);
}

TEST_F(PlayAiPress, TheRiseHandsOverToCommandTwoWhenChargedAndNear) {
    put_double(wt::rise_reach, 100.0);
    step(func_8011D064);
    EXPECT_EQ(command(), 0) << "no meter state bit 2";
    // Both values carry bit 2, which the start requires; bit 3 is present only in 0x0C, and it
    // decides between command 2 and a plain end.
    for (const auto& [charged, after] : {std::pair{std::uint8_t{0x0C}, 2}, std::pair{std::uint8_t{0x04}, 0}}) {
        set(untouched);
        write_u8(slot(0) + sf::meter_state, 0x04);
        step(func_8011D064);
        EXPECT_EQ(stick_y(), 80);
        // Situation 48 is the rise itself and keeps the command. The charge and the distance are
        // looked at only once that situation has gone.
        own(48);
        step(func_8011D064);
        EXPECT_EQ(command(), untouched);
        own(1);
        perceived(50.0f);
        write_u8(slot(0) + sf::meter_state, charged);
        step(func_8011D064);
        EXPECT_EQ(command(), after);
        // The next round starts from phase 0 again and must not find the situation 1 left over
        // from this one.
        own(0);
    }
}

TEST_F(PlayAiPress, TheCDownApproachEndsOnlyInZoneZeroOfTheSpecialArena) {
    // The match type stays at 4 for both parts, so that the zone alone separates the start of the
    // approach from its end.
    write_u8(match_type_byte, 4);
    write_u16(rec() + af::self_zone, 1);
    step(func_8011C1F8);
    EXPECT_EQ(held(), pad::c_down);
    EXPECT_EQ(phase(), 1);
    set(untouched);
    write_u16(rec() + af::self_zone, 0);
    step(func_8011C1F8);
    EXPECT_EQ(command(), 0);
}

// --- Returns ---------------------------------------------------------------------------------------

TEST_F(PlayAiPress, TheReturnResumesTheKeptCommandAtItsPhase) {
    write_u16(slot(1) + sf::action, 44);
    // The first handler resumes kept command 2 at phase 1 and both 4 and 5 at phase 4; the second
    // knows only 2 and starts 4 and 5 from phase 0. Other kept commands in the rows start from
    // phase 0.
    const struct {
        NativeFunction fn;
        std::int32_t situation, phase;
        std::int16_t kept;
        std::int32_t resume;
    } cases[] = {{func_8011D9B0, 56, 3, 2, 1}, {func_8011D9B0, 56, 3, 5, 4}, {func_8011D9B0, 56, 3, 4, 4},
                 {func_8011D9B0, 56, 3, 3, 0}, {func_8011D9B0, 56, 3, 0, 0}, {func_8011D1B8, 22, 2, 4, 0},
                 {func_8011D1B8, 22, 2, 2, 1}, {func_8011D1B8, 22, 2, 5, 0}};
    for (const auto& c : cases) {
        set(untouched, c.phase);
        write_u16(rec() + af::command_argument, static_cast<std::uint16_t>(c.kept));
        // With the upper four bits set beforehand, the later 0xF1 shows that the return adds bit 0
        // and keeps the rest.
        write_u8(rec() + af::command_flags, 0xF0);
        own(c.situation);
        step(c.fn);
        EXPECT_EQ(command(), untouched) << "the situation lasts";
        own(1);
        step(c.fn);
        EXPECT_EQ(command(), c.kept);
        EXPECT_EQ(phase(), c.resume) << c.kept;
        EXPECT_EQ(read_u8(rec() + af::command_flags), 0xF1);
        // The opponent's action is recorded afresh as the kept command resumes, so later checks
        // for a changed action compare with 44 and not with the action from before the
        // interruption.
        EXPECT_EQ(read_u16(rec() + af::opponent_action_at_command), 44);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(rec() + af::command_argument)), c.kept);
    }
}

TEST_F(PlayAiPress, TheReturnPressesLAndGivesUpWithoutTheAwaitedSituation) {
    write_u16(rec() + af::command_argument, 9);
    step(func_8011D1B8);
    EXPECT_EQ(held(), pad::l);
    own(1);
    step(func_8011D1B8);
    EXPECT_EQ(command(), 0);
    // Giving up also clears the kept command, whereas a successful return leaves it in the record.
    EXPECT_EQ(read_u16(rec() + af::command_argument), 0);
    // The walk ends when the opponent has changed action, still pushing toward it.
    put_double(wt::return_reach, 10.0);
    // The distance of 50 is well outside the reach of 10, so it is the opponent's change from
    // action 3 to 1 that ends the walk and not the arrival.
    write_f32(rec() + af::distance, 50.0f);
    write_f32(ai::opponent_point, 50.0f);
    write_u16(ai::direction_buttons +
                  2 * (static_cast<std::uint32_t>(v0(func_8013F5B0, {ai::self_point, ai::opponent_point})) & 7),
              0x0300);
    set(untouched);
    write_u16(rec() + af::opponent_action_at_command, 3);
    write_u16(slot(1) + sf::action, 1);
    step(func_8011D9B0);
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(held(), 0x0300);
}

class PlayAiReturnStep : public PlayAiPress {
protected:
    void SetUp() override {
        PlayAiPress::SetUp();
        routines().reset();
        routines().install<idle_fake>();
        tvn2_testing::put_ai_command_table(rdram, idle_fake);
        tvn2_testing::bind_ai_command_handlers(rdram);
        write_u8(slot(0) + sf::control, 0x04);
        write_u16(slot(0) + sf::action, 1);
    }
    void TearDown() override {
        routines().reset();
        PlayAiPress::TearDown();
    }
    static tvn2_testing::FakeRoutines& routines() { return tvn2_testing::FakeRoutines::instance(); }
    static constexpr std::uint32_t idle_fake = 0x81E00010u;
};

TEST_F(PlayAiReturnStep, AKeptIdOutsideTheTableRunsCommandZero) {
    // The return handler at its test id 129, after situation 22 has gone (the self stands: 1).
    set(129, 2);
    // The return copies the kept id into the command without checking its range, so 136 has to be
    // caught by the step routine on the next run.
    write_u16(rec() + af::command_argument, 136);
    run(func_800FC1D4, {0});
    EXPECT_EQ(command(), 136);
    EXPECT_TRUE(routines().calls_to(idle_fake).empty());
    run(func_800FC1D4, {0});
    EXPECT_EQ(routines().calls_to(idle_fake).size(), 1u);
}

} // namespace
