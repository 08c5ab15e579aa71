// The results screens: screen 21's table with its count-up (by the screen step and through the
// function lookup) and screen 22's start with the match rating, on menu records built by the real
// init.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/section_table.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace rs = tvn2::menu::results;
namespace sim = tvn2::menu::simulation;
namespace play = tvn2::play;
using tvn2_test::NodeSpec;

// Fixture for the two results screens. It registers node tables for the screens, lets the real
// init build the records, and then gives the tests typed access to guest memory. Input goes in
// through half() and flags(), one function under test runs, and word(), total() or
// count_up_value() read back what it left.
class ResultScreens : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        tables.shape(0, {{-10, -5}, {10, 5}, {-20, -10}, {20, 10}}, 0, 5);
        // Ten default nodes per screen cover the indexes the tests address, up to node 7 on screen
        // 21. This must happen before init(), which builds the records from these tables.
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            tables.screen(s, std::vector<NodeSpec>(10));
        }
        init();
    }
    // Tally half j of participant k.
    void half(std::uint32_t k, std::uint32_t j, std::uint16_t v) {
        write_u16(rs::tally_rows + rs::tally_row_bytes * k + 2 * j, v);
    }
    void flags(std::uint32_t k, bool first, bool second) {
        // The two flags are adjacent bytes at the start of an entrant's record. They select which
        // tally halves a matrix word is made from.
        write_u8(tvn2::play::match::slot_stats + sim::entrant_bytes * k, first ? 1 : 0);
        write_u8(tvn2::play::match::slot_stats + sim::entrant_bytes * k + 1, second ? 1 : 0);
    }
    std::uint32_t word(std::uint32_t k, std::uint32_t i) const {
        return read_u32(rs::matrix + rs::matrix_row_bytes * k + 4 * i);
    }
    // The total is a signed sum, so the raw word has to be cast before it is compared with a
    // negative value.
    std::int32_t total(std::uint32_t k) const { return static_cast<std::int32_t>(word(k, rs::total_word)); }
    // The high byte of this halfword is the count-up step and the low byte is a flag: 0x0333 is
    // step 3 with flag 0x33.
    std::uint16_t count_up_value() const { return read_u16(node_of(21, 1) + node::state); }
    std::int32_t screen21_step() {
        // The pad word is rewritten before each step from the member below, so a button set once
        // stays pressed until the test changes it.
        write_u16(tvn2::frontend::pad_pressed, pressed);
        return static_cast<std::int32_t>(v0(func_8015F380));
    }
    std::uint16_t pressed = 0;
};

TEST_F(ResultScreens, RowsByTheFlagsAndTheOwnColumn) {
    // Each half holds 100 * k + j, so an expected number names its source: 212 is participant 2,
    // half 12.
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t j = 0; j < 25; ++j) {
            half(k, j, static_cast<std::uint16_t>(100 * k + j));
        }
    }
    // Participants 0 and 1 have neither flag, 2 has the first and 3 has both. The flags must stand
    // before the rows are computed.
    flags(0, false, false), flags(1, false, false), flags(2, true, false), flags(3, true, true);
    for (std::uint32_t i = 0; i < 10; ++i) {
        call(func_8015F064, {i});
    }
    EXPECT_EQ(word(0, 0), 0xFFFFFFFFu); // participant 0's own column
    EXPECT_EQ(word(1, 0), 104u);        // both flags 0: half 4
    EXPECT_EQ(word(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(word(2, 0), 200u);                                      // first flag: half 0
    EXPECT_EQ(word(2, 6), 212u);                                      // row 6: half 12
    // 310 & 0x3F is 54, and 54 << 6 is 0xD80. 308 is 0x134 and shares bit 8 with it, so the fields
    // are joined by OR and a sum would differ: the word is 0x01000DB4.
    EXPECT_EQ(word(3, 4), 308u | ((310u & 0x3F) << 6) | 0x01000000u); // both: half B packed in
    EXPECT_EQ(word(1, 9), 119u | ((121u & 0x3F) << 12));
    // Row 9 packs four halves when both flags are set: 15 at the bottom, 19 at bit 6, 20 at bit 12
    // and 21 at bit 18. Participant 1, with neither flag, gets only halves 19 and 21.
    EXPECT_EQ(word(3, 9), 315u | ((320u & 0x3F) << 12) | ((319u & 0x3F) << 6) | 0x01000000u | ((321u & 0x3F) << 18));
    // The total is half 22 minus half 23 plus half 24, here 223.
    EXPECT_EQ(total(2), 222 - 223 + 224);
}

TEST_F(ResultScreens, StartCountsUpARowAFrameThenEnablesTheButtons) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    EXPECT_EQ(v0(func_8015EFA8, {0}), 21u);
    EXPECT_EQ(read_u16(record(21) + screen::selected), 5);
    EXPECT_EQ(read_u16(node_of(21, 7) + node::kind), 0x613u);
    EXPECT_EQ(read_u16(node_of(21, 6) + node::flags) & 0xF, 0u);
    // A nonzero low byte shows that counting up advances the step without disturbing the flag.
    write_u16(node_of(21, 1) + node::state, 0x0033); // step 0, flag 0x33
    for (std::uint32_t s = 1; s <= 9; ++s) {
        EXPECT_EQ(screen21_step(), -1);
        EXPECT_EQ(count_up_value(), (s << 8) | 0x33u) << s;
    }
    screen21_step(); // step 9: all rows again
    EXPECT_EQ(count_up_value(), 0x0A33u);
    // With the step already at 10, the next frame clears the low flag bits of node 7 and moves the
    // cursor there from node 5.
    write_u16(node_of(21, 7) + node::flags, 0x0003);
    screen21_step();
    EXPECT_EQ(read_u16(node_of(21, 7) + node::flags) & 0xF, 0u);
    EXPECT_EQ(read_u16(record(21) + screen::selected), 7);
    // Other mode kinds: the continue button only, the other one held.
    write_u16(tvn2::frontend::shell::mode_half, 4);
    call(func_8015EFA8, {5});
    EXPECT_EQ(read_u16(node_of(21, 7) + node::kind), 0x612u);
    EXPECT_EQ(read_u16(node_of(21, 6) + node::flags) & 1, 1u);
}

TEST_F(ResultScreens, APressOnTheFirstFrameFillsTheTableAndClearsTheFlag) {
    call(func_8015EFA8, {0});
    flags(1, false, false);
    half(1, 19, 42);
    half(2, 22, 10);
    half(2, 23, 30); // 10 - 30 + 0: a negative total stays negative
    write_u16(node_of(21, 1) + node::state, 0x0033);
    pressed = tvn2::menu::button::a;
    // One call has to fill rows 0 to 9. Words from the first and the last row are checked below to
    // prove it.
    screen21_step();
    EXPECT_EQ(count_up_value(), 0x0A00u);
    EXPECT_EQ(word(1, 9), 42u);
    EXPECT_EQ(word(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(total(2), -20);
}

TEST_F(ResultScreens, TotalsAboveFourMillionAreClamped) {
    struct Case {
        std::int32_t before, after;
    };
    // The limit applies from above only: 4000000 itself passes, and -7 must not be taken for a
    // huge unsigned number.
    for (const Case c : {Case{4000001, 4000000}, Case{4000000, 4000000}, Case{3999999, 3999999}, Case{-7, -7}}) {
        // Byte 40 is word 10 of the row, the one total() reads.
        write_u32(rs::matrix + rs::matrix_row_bytes * 3 + 40, static_cast<std::uint32_t>(c.before));
        write_u16(node_of(21, 1) + node::state, 0x0200); // row 2 leaves the totals as they are
        screen21_step();
        EXPECT_EQ(total(3), c.after) << c.before;
    }
}

TEST_F(ResultScreens, CountUpThroughTheLookupStopsOnceComplete) {
    // Registered with section 4: mapping the sub-overlay makes it reachable by its vram.
    quorix::register_section_table(tvn2::section_table_data());
    quorix::clear_loaded_sections();
    ASSERT_TRUE(quorix::map_section_for_dma(0x84710, tvn2::frontend::sub_overlay_init));
    const NativeFunction step = get_function(rs::count_up_step);
    // The mapping is dropped before the assertion, since a failed ASSERT leaves the test at once
    // and would carry the mapping into later tests.
    quorix::clear_loaded_sections();
    ASSERT_EQ(step, &func_8015F2A8);
    half(1, 7, 77);
    // The argument is the packed state: step 3 fills row 3 and the result is step 4 with the flag
    // 0x12 kept. With neither flag set, row 3 takes half 7.
    EXPECT_EQ(v0(step, {0x0312u}), 0x0412u);
    EXPECT_EQ(word(1, 3), 77u); // row 3
    EXPECT_EQ(v0(step, {0x0905u}), 0x0A05u);
    EXPECT_EQ(v0(step, {0x0A05u}), 0x0A05u);
    // A step byte of 0xFF counts as past the end, not as -1, so nothing is advanced.
    EXPECT_EQ(v0(step, {0xFFFFu}), 0xFFFFu);
}

// Adds the inputs of the match rating. The result is a category in tens, from the time and the
// side difference, plus a small base from the outcome kind and the controllers.
class Rating : public ResultScreens {
protected:
    void time(std::uint8_t minutes, std::uint8_t seconds) {
        write_u8(sim::minutes_byte, minutes);
        write_u8(sim::seconds_byte, seconds);
    }
    void sides(std::uint8_t b0, std::uint8_t b1) {
        write_u8(sim::side_bytes, b0);
        write_u8(sim::side_bytes + 1, b1);
    }
    // func_8015E7E4 takes no arguments, so the outcome and its kind are passed in these two words.
    // Kind 1 has base 0, which leaves the category visible on its own.
    std::uint32_t rating(std::uint32_t outcome, std::uint32_t kind = 1) {
        write_u32(tvn2::menu::music_slot_selector, outcome);
        write_u32(tvn2::menu::last_outcome_code, kind);
        return v0(func_8015E7E4);
    }
};

TEST_F(Rating, CategoryByTimeAndDifference) {
    struct Case {
        std::uint8_t minutes, seconds, b0, b1;
        std::uint32_t rating;
    };
    // T is minutes * 60 + seconds and D is the winner's byte minus the other's. 5:00 still uses
    // the short thresholds and 5:01 the long ones, so D = 50 changes from 10 to 120.
    const Case cases[] = {
        {0, 59, 200, 0, 0},   // under 60 seconds: 0 whatever the difference
        {5, 0, 150, 100, 10}, // T = 300, D = 50: the short thresholds
        {5, 0, 100, 150, 20}, {5, 0, 149, 100, 30}, {5, 1, 150, 100, 120}, // T = 301: the long ones; V1 = 0 < 20
        {5, 1, 220, 100, 40}, {5, 1, 100, 220, 50}, {5, 1, 170, 100, 60},  {5, 1, 100, 170, 70},
    };
    for (const Case& c : cases) {
        time(c.minutes, c.seconds);
        sides(c.b0, c.b1);
        // The casts are needed because a std::uint8_t would be streamed as a character.
        EXPECT_EQ(rating(1), c.rating) << int(c.minutes) << ":" << int(c.seconds) << " " << int(c.b0);
    }
    // A repeat adds (repeats - 1) x the round's minutes.
    time(0, 30);
    // Two repeats add one round, whose minutes come from the byte at index 1, the period code: 30
    // + 1 * 4 * 60 = 270.
    write_u8(tvn2::play::match::summary, 2);
    write_u8(tvn2::play::period_length_code, 1);
    sides(150, 100);
    write_u8(sim::time_bytes_timed + 1, 4);
    EXPECT_EQ(rating(1), 10u); // 270 s: the short thresholds
    write_u8(sim::time_bytes_timed + 1, 5);
    EXPECT_EQ(rating(1), 120u); // 330 s: the long ones
}

TEST_F(Rating, BaseAndWinnerOfTwoSides) {
    // Under 60 seconds the category is 0, so the rating equals the base.
    time(0, 10);
    struct Case {
        std::uint32_t kind, outcome, c0, c1;
        std::uint32_t rating;
        std::int32_t winner;
    };
    // With one controller-driven side the stored index is that side, whether it won or lost. With
    // none it is the winning side.
    const Case cases[] = {
        {5, 3, 1, 1, 10, 0},                                         // a draw: W = 0, base 8 + 2
        {0, 1, 0, 0, 3, 0},  {6, 2, 0, 0, 5, 1}, {7, 2, 1, 0, 6, 0}, // a controller lost: + 1
        {2, 1, 0, 1, 1, 1},  {9, 2, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        write_u32(play::slot_controllers, c.c0);
        write_u32(play::slot_controllers + 4, c.c1);
        // No row expects 7, so a call that fails to write the index is noticed.
        write_u32(tvn2::text_player_index, 7);
        EXPECT_EQ(rating(c.outcome, c.kind), c.rating) << c.kind << " " << c.outcome;
        EXPECT_EQ(static_cast<std::int32_t>(read_u32(tvn2::text_player_index)), c.winner) << c.kind << " " << c.outcome;
    }
    // The winner's side comes first: D = B(1) - B(0).
    time(5, 0);
    // The last table row leaves side 1 controller-driven, and outcome 2 lets that side win, so
    // nothing is added to the 10. Another last row could change this result.
    sides(100, 150);
    EXPECT_EQ(rating(2), 10u);
}

TEST_F(Rating, ThreeSidesWithNoRuleKeepTheWinnerWord) {
    write_u16(tvn2::frontend::shell::mode_half, 0x80);
    time(5, 0);
    write_u8(sim::side_bytes + 2, 150); // side 2 far ahead of the mean
    // Outcome 0 sets no winner, so this preset index is what picks side 2 for the difference.
    write_u32(tvn2::text_player_index, 2);
    EXPECT_EQ(rating(0), 10u);
    EXPECT_EQ(read_u32(tvn2::text_player_index), 2u);
    write_u32(play::slot_controllers + 4, 1); // mixed; hi 8 with side 1 driven: W = 1, base + 1
    EXPECT_EQ(rating(8), 21u);
    EXPECT_EQ(read_u32(tvn2::text_player_index), 1u);
    EXPECT_EQ(rating(15), 22u); // all: W = 0, base + 2
}

TEST_F(Rating, ScreenTwentyTwoStartShowsTheRatingAndTheEntrants) {
    write_u16(tvn2::frontend::shell::mode_half, 2);
    time(0, 10);
    write_u32(tvn2::menu::last_outcome_code, 5);
    write_u32(tvn2::menu::music_slot_selector, 1);
    // Slot 1 is at offset 4 in both word arrays. The screen start narrows the code to a halfword
    // at offset 2 and the variant to a byte at offset 1.
    write_u32(play::slot_codes + 4, 0x1234);
    write_u32(play::slot_variants + 4, 3);
    EXPECT_EQ(v0(func_8015EEBC, {0}), 22u);
    EXPECT_EQ(read_u32(rs::rating_word), 8u);
    EXPECT_EQ(read_u16(node_of(22, 1) + node::home_x), 8u);
    EXPECT_EQ(read_u16(node_of(22, 1) + node::kind), 0x613u);
    EXPECT_EQ(read_u16(record(22) + screen::selected), 1);
    EXPECT_EQ(read_u16(tvn2::menu::groups::custom_codes + 2), 0x1234u);
    EXPECT_EQ(read_u8(tvn2::menu::groups::custom_variants + 1), 3u);
}

} // namespace
