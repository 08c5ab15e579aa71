// The value editor of screen 23 (opening, frame step, pickers, confirm) and the shared open step
// of screens 23 and 25, on screens built by the real menu init. The kanji list is a synthetic
// asset file 4 in the resource cache, one row per reading.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/text.h"
#include "tvn2_testing/menu_command_fakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace ve = tvn2::menu::value_editor;
using tvn2_test::NodeSpec;

constexpr std::uint32_t kanji_block = 0x80490000u; // heap block header; the kanji list follows
constexpr std::uint32_t kanji_at = kanji_block + 16;
// The blank is one two-byte character, and the editor works in such pairs, so cursor offsets and
// text lengths in these tests move in steps of two bytes.
constexpr std::uint8_t blank0 = 0x81, blank1 = 0x40;

// Fixture that drives the editor through guest memory. SetUp fills the tables the editor reads, a
// test writes a stored value and calls open(), then either frame() for one frame of pad input or
// func_8015CDE8 to confirm, and checks the guest words afterwards. Guest state carries over
// between the steps of one test, so a later step may depend on what an earlier one left.
class ValueEditor : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Screen 23 has nine nodes: 0 to 3 are the side keys that depend on the mode, 4 is cancel,
        // 5 is confirm and 8 is the grid. Each node gets its own y, from 20 to 100.
        std::vector<NodeSpec> nodes(9);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].y = static_cast<std::int16_t>(20 + 10 * i);
        }
        tables.screen(ve::screen_id, nodes);
        tables.screen(9, std::vector<NodeSpec>(11));
        tables.screen(11, std::vector<NodeSpec>(8));
        tables.screen(15, std::vector<NodeSpec>(4));
        tables.screen(25, std::vector<NodeSpec>(4));
        tables.screen(overlay_screen, std::vector<NodeSpec>(17));
        // The screen tables must be filled before this call, because init builds the nodes from
        // them. The tables written below it are read later, when an item opens or a frame runs.
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        for (std::uint32_t i = 0; i < 10; ++i) {
            write_u8(tvn2::digit_characters + i, static_cast<std::uint8_t>('0' + i));
        }
        write_u8(ve::blank_char, blank0);
        write_u8(ve::blank_char + 1, blank1);
        // February is 28 here, so the 29 days that the leap year test expects must come from the
        // code under test and not from this table.
        const std::uint8_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (std::uint32_t m = 0; m < 12; ++m) {
            write_u8(ve::days_per_month + m, days[m]);
        }
        // Text mode uses all four side keys, the date mode three, the measure mode two.
        const std::uint16_t keys[3][4] = {{0x670, 0x671, 0x674, 0x675}, {0x676, 0x677, 0x678, 0}, {0x679, 0x67A, 0, 0}};
        // Each mode owns eight bytes, four halfwords, and a zero marks a key the mode doesn't use.
        // Mode 1, key 2 lies at 8 + 4 = 12 and holds 0x678, while its key 3 is zero and is
        // switched off when a date opens.
        for (std::uint32_t mode = 0; mode < 3; ++mode) {
            for (std::uint32_t i = 0; i < 4; ++i) {
                write_u16(ve::side_key_kinds + 8 * mode + 2 * i, keys[mode][i]);
            }
        }
        // Item 0x5102 is the plain text item of most tests: 8 bytes at most, no flags, and its
        // value is kept in part_text, which it shares with the part name item.
        item(0x5102, 8, 0);
        item(ve::code::part_name, 12, 0);
        item(ve::code::part_date, 0, ve::item_flag::date);
        item(ve::code::slot_date, 0, ve::item_flag::date | ve::item_flag::back_follow_up);
        item(ve::code::slot_measure, 0, ve::item_flag::measure);
        item(ve::code::row_name, 16, 0);
        // The 32 given here is more than the 16 bytes a record name has in the save.
        // AStoredTextIsCutToItsPlace depends on that difference.
        item(ve::code::record_name, 32, 0);
    }
    // The low seven bits of the code pick a four-byte entry, so 0x5102 uses entry 2 at offset 8.
    // Two codes with the same low seven bits would overwrite each other's settings.
    void item(std::uint32_t code, std::uint8_t max_length, std::uint8_t flags) {
        write_u8(ve::item_table + 4 * (code & 0x7F) + ve::item::max_length, max_length);
        write_u8(ve::item_table + 4 * (code & 0x7F) + ve::item::flags, flags);
    }
    // Returns 0xFFFFFFFF when the item was opened and 0 when the code names no place to edit.
    std::uint32_t open(std::uint32_t code) { return v0(func_8015C0B4, {code}); }
    // Runs one frame of the editor. Tests pass the D-pad through repeat and the other buttons
    // through pressed. The sound request is reset first, so a sound found afterwards was asked for
    // by this frame. The result is signed so that it compares directly with back_code.
    std::int32_t frame(std::uint16_t pressed, std::uint16_t repeat = 0) {
        write_u16(tvn2::frontend::pad_pressed, pressed);
        write_u16(pad_repeat, repeat);
        write_u32(sound_request, 0xFFFFFFFFu);
        return static_cast<std::int32_t>(v0(func_8015D8C4));
    }
    std::uint32_t node(std::uint32_t k) const { return node_of(ve::screen_id, k); }
    std::uint32_t grid() const { return node(8); }
    std::int32_t word(std::uint32_t a) const { return static_cast<std::int32_t>(read_u32(a)); }
    std::uint16_t scroll() const { return read_u16(grid() + ve::grid::scroll); }
    std::uint16_t grid_kind() const { return read_u16(grid() + node::kind); }
    // Moves the cursor by writing its two words, without touching the screen's selected field.
    // Columns 0 to 14 are grid cells. Column 15 is the side column, where the row is the node
    // number of the key, so (15, 5) is the confirm key.
    void at(std::int32_t column, std::int32_t row) {
        write_u32(ve::column, static_cast<std::uint32_t>(column));
        write_u32(ve::row, static_cast<std::uint32_t>(row));
    }
    // Writes the terminating zero too, size + 1 bytes in all. Bytes behind the terminator keep
    // their old values.
    void put_text(std::uint32_t to, const std::string& s) {
        for (std::size_t i = 0; i <= s.size(); ++i) {
            write_u8(to + static_cast<std::uint32_t>(i), i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
        }
    }
    // Stops at the first zero or after max bytes, so a field that lost its terminator shows up as
    // a string of the full max length rather than running on into other memory.
    std::string text(std::uint32_t from, std::uint32_t max = ve::text_bytes) const {
        std::string s;
        for (std::uint32_t i = 0; i < max && read_u8(from + i) != 0; ++i) {
            s += static_cast<char>(read_u8(from + i));
        }
        return s;
    }
    std::string working() const { return text(ve::working_text); }
    // A date item opened on a packed date, the cursor then put on the day part's grid.
    void open_date(std::int32_t y, std::int32_t m, std::int32_t d) {
        // The year counted from 1950 sits above bit 9, the month in bits 5 to 8 and the day in the
        // low five bits: 2001-04-28 is 51 * 512 + 4 * 32 + 28 = 26268. A failed assertion here
        // ends this helper, not the test that called it.
        write_u32(ve::packed, static_cast<std::uint32_t>((y - 1950) * 512 + m * 32 + d));
        ASSERT_EQ(open(ve::code::part_date), 0xFFFFFFFFu);
    }
    // Sets the part being edited and lays out the grid for it. For a date, part 0 is the year, 1
    // the month and 2 the day. Place the cursor or scroll after this call, since the layout
    // belongs to the new part.
    void lay_out(std::int32_t part) {
        write_u32(ve::part, static_cast<std::uint32_t>(part));
        call(func_8015C65C);
    }
    // Asset file 4 with one row per reading: row r starts with reading marker r, whose 46
    // markers are ('K', r).
    void put_kanji_list(std::uint32_t rows) {
        namespace pt = tvn2::menu::page_texts;
        for (std::uint32_t g = 0; g < 46; ++g) {
            write_u8(pt::group_markers + 2 * g, 'K');
            write_u8(pt::group_markers + 2 * g + 1, static_cast<std::uint8_t>(g + 1));
        }
        // The size is in units of 16 bytes with the header counted, and leaves room for one row
        // more than is written. For 46 rows that is 32 * 47 = 1504 bytes, 94 units, plus one for
        // the header: 95.
        const std::uint32_t bytes = 32u * (rows + 1);
        write_u32(kanji_block + tvn2::heap_block::size, (bytes + 15) / 16 + 1);
        write_u32(kanji_block + tvn2::heap_block::magic, tvn2::heap_block::magic_allocated);
        for (std::uint32_t r = 0; r < rows; ++r) {
            write_u8(kanji_at + 32 * r, 'K');
            write_u8(kanji_at + 32 * r + 1, static_cast<std::uint8_t>(r + 1));
            // A row is 32 bytes: its marker and then 15 characters, one for each grid column.
            // Character k of row r is ('a' + k, 'A' + r), so no two cells hold the same pair and a
            // pick can be traced to its cell. Row 3, character 2 is "cD".
            for (std::uint32_t k = 1; k < 16; ++k) {
                write_u8(kanji_at + 32 * r + 2 * k, static_cast<std::uint8_t>('a' + k));
                write_u8(kanji_at + 32 * r + 2 * k + 1, static_cast<std::uint8_t>('A' + r));
            }
        }
        // Puts the list straight into the first cache entry, overwriting what was there. The
        // address is that of the data, 16 bytes behind the block header.
        const std::uint32_t e = tvn2::frontend::resource_cache;
        write_u32(e + tvn2::frontend::resource_entry::key, pt::character_table_file);
        write_u32(e + tvn2::frontend::resource_entry::address, kanji_at);
        write_u32(e + tvn2::frontend::resource_entry::flags, 0);
    }
};

// --- Opening -------------------------------------------------------------------------------------

TEST_F(ValueEditor, AnItemWithoutValuePlaceChangesNothing) {
    put_text(ve::working_text, "KEEP");
    write_u32(ve::column, 3);
    // Takes a copy of the bytes of the nine nodes, so that a refused open which changes even one
    // flag or position is noticed.
    const std::uint32_t first = node(0);
    std::vector<std::uint8_t> before;
    for (std::uint32_t a = first; a < first + 9 * node_bytes; ++a) {
        before.push_back(read_u8(a));
    }
    // Each of these codes must be refused before anything is written. The nodes, the working text,
    // the cursor and the screen word are compared after the whole loop, so a change made by one
    // code is reported there and not by code.
    for (const std::uint32_t code : {0x5104u, 0x5110u, 0x5118u, 0x1234u}) {
        EXPECT_EQ(open(code), 0u) << code;
    }
    for (std::uint32_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(read_u8(first + i), before[i]) << i;
    }
    EXPECT_EQ(working(), "KEEP");
    EXPECT_EQ(word(ve::column), 3);
    EXPECT_EQ(read_u32(screen23_word), 0u);
    // Record, slot and row numbers outside their tables name no place either.
    write_u32(tvn2::frontend::shell::user_record_index, 16);
    write_u8(tvn2::fesave::selected_slot, 3);
    write_u8(tvn2::frontend::shell::user_record_choice, 0xFF);
    write_u32(tvn2::menu::setup::member_record, 0); // no current group
    for (const std::uint32_t code :
         {ve::code::record_name, ve::code::slot_name, ve::code::row_name, ve::code::group_name}) {
        EXPECT_EQ(open(code), 0u) << code;
    }
}

// 2020 is year 70 from 1950, and with five years in a row that is list row 70 / 5 = 14. The list
// has 20 rows and the window shows 6, so 14 is also the furthest the grid can scroll.
TEST_F(ValueEditor, ADateOpensOnTheConfirmKeyWithTheYearGridScrolled) {
    write_u32(ve::packed, (2020 - 1950) * 512 + 7 * 32 + 14);
    EXPECT_EQ(open(ve::code::part_date), 0xFFFFFFFFu);
    EXPECT_EQ(read_u16(record(23) + screen::state), ve::mode::date);
    EXPECT_EQ(word(ve::year), 2020);
    EXPECT_EQ(word(ve::month), 7);
    EXPECT_EQ(word(ve::day), 14);
    EXPECT_EQ(word(ve::column), 15);
    EXPECT_EQ(word(ve::row), 5);
    EXPECT_EQ(read_u16(record(23) + screen::selected), 5);
    EXPECT_EQ(grid_kind(), ve::grid_kind::years);
    EXPECT_EQ(scroll(), 14); // list row 14 of the 20, the last window
    EXPECT_EQ(read_u16(grid() + node::prompt), ve::prompt::date);
    EXPECT_EQ(word(ve::grid_columns), 5);
    EXPECT_EQ(word(ve::grid_rows), 20);
    EXPECT_EQ(read_u16(node(3) + node::flags) & node::off, node::off); // the date mode's unused key
    EXPECT_FALSE(working().empty());                                   // the formatted date
    // Day bits 0 give day 0: nothing is corrected at opening.
    write_u32(ve::packed, 5 * 512 + 3 * 32);
    open(ve::code::part_date);
    EXPECT_EQ(word(ve::day), 0);
}

// A part name has no cancel key, and with an empty text its confirm key is disabled too, so the
// cursor has to start in the grid, node 8. Other text items can rest on cancel, node 4.
TEST_F(ValueEditor, AnEmptyTextOpensInTheGridForAPartNameElseOnCancel) {
    put_text(ve::part_text, "");
    EXPECT_EQ(open(ve::code::part_name), 0xFFFFFFFFu);
    EXPECT_EQ(word(ve::column), 0);
    EXPECT_EQ(word(ve::row), 0);
    EXPECT_EQ(read_u16(record(23) + screen::selected), 8);
    EXPECT_NE(read_u16(node(5) + node::flags) & node::half_alpha, 0);
    EXPECT_NE(read_u16(node(4) + node::flags) & node::off, 0); // no cancel key for a part name
    EXPECT_EQ(read_u16(node(7) + node::kind), 0x7D14u);
    EXPECT_EQ(grid_kind(), ve::grid_kind::characters);

    EXPECT_EQ(open(0x5102), 0xFFFFFFFFu);
    EXPECT_EQ(read_u16(record(23) + screen::selected), 4);
    EXPECT_EQ(word(ve::row), 4);
    EXPECT_EQ(word(ve::column), 15);
    EXPECT_EQ(read_u16(node(4) + node::flags) & node::skip_mask, 0);
    // A text opens on the confirm key, which is enabled.
    put_text(ve::part_text, "AB");
    open(0x5102);
    EXPECT_EQ(read_u16(record(23) + screen::selected), 5);
    EXPECT_EQ(read_u16(node(5) + node::flags) & node::half_alpha, 0);
}

// Both buffers are 34 bytes, so 33 characters and a zero remain of the 60. The cut follows the
// buffer and not the item's own limit of 8. The 0x77 directly behind the working text shows
// whether the copy wrote one byte too many.
TEST_F(ValueEditor, ALongTextFromTheSaveIsCutToTheEditorsBuffers) {
    put_text(ve::part_text, std::string(60, 'x')); // runs on past its 34 bytes
    write_u8(ve::working_text + ve::text_bytes, 0x77);
    open(0x5102);
    EXPECT_EQ(working(), std::string(33, 'x'));
    EXPECT_EQ(read_u8(ve::working_text + 33), 0u);
    EXPECT_EQ(text(ve::opened_text), std::string(33, 'x'));
    EXPECT_EQ(read_u8(ve::opened_text + 33), 0u);
    EXPECT_EQ(read_u8(ve::working_text + ve::text_bytes), 0x77u);
}

// func_8015BFC0 returns the number of rows and leaves the number of columns in grid_columns. The
// day grid is the one whose rows depend on the days field: 31 days in rows of 7 need 5 rows, 28
// days exactly 4.
TEST_F(ValueEditor, GridSizes) {
    const struct {
        std::uint16_t kind;
        std::int16_t days;
        std::int32_t columns, rows;
    } cases[] = {{0x7C00, 0, 15, 6}, {0x7C85, 0, 15, 269}, {0x7C40, 0, 5, 20}, {0x7C44, 0, 6, 2}, {0x7C45, 31, 7, 5},
                 {0x7C45, 28, 7, 4}, {0x7C48, 0, 6, 6},    {0x7C49, 0, 3, 5},  {0x7C13, 0, 15, 6}};
    for (const auto& c : cases) {
        write_u16(grid() + node::kind, c.kind);
        write_u16(grid() + ve::grid::days, static_cast<std::uint16_t>(c.days));
        EXPECT_EQ(v0(func_8015BFC0, {grid()}), static_cast<std::uint32_t>(c.rows)) << c.kind;
        EXPECT_EQ(word(ve::grid_columns), c.columns) << c.kind;
    }
}

// --- Text editing --------------------------------------------------------------------------------

TEST_F(ValueEditor, AtTheLongestTextTheCursorStopsTwoBytesShort) {
    put_text(ve::part_text, "AABBCCDD"); // item 0x5102: 8 bytes at most
    open(0x5102);
    at(0, 0);
    // In text mode the part word is the cursor's byte offset. R moves it by two and stops at 8 - 2
    // = 6, so that a whole character still fits there. Six presses are more than needed and show
    // that it stays.
    for (int i = 0; i < 6; ++i) {
        frame(button::r);
    }
    EXPECT_EQ(word(ve::part), 6);
    // C-right at the last position writes the blank there and drops the character.
    frame(button::c_right);
    EXPECT_EQ(working(), std::string("AABBCC") + char(blank0) + char(blank1));
    EXPECT_EQ(word(ve::part), 6);
    // L moves back; a blank inserted in the middle pushes the rest on, the last character lost.
    frame(button::l);
    frame(button::l);
    EXPECT_EQ(word(ve::part), 2);
    // At offset 2 the blank goes in before "BBCC". The text already had its full 8 bytes, so the
    // blank at the end falls off, and the cursor follows the inserted one to 4.
    frame(button::c_right);
    EXPECT_EQ(working(), std::string("AA") + char(blank0) + char(blank1) + "BBCC");
    EXPECT_EQ(word(ve::part), 4);
    EXPECT_EQ(read_u32(sound_request), 0x408u);
}

// func_8015C5D4 gives the address of the character under the cursor, and A copies its two bytes
// into the text at the part offset. At the last position the cursor doesn't move on, so another
// pick would replace the same character.
TEST_F(ValueEditor, APickOverwritesAtTheCursorAndStopsAtTheLastPosition) {
    put_kanji_list(46);
    put_text(ve::part_text, "AABBCCDD");
    open(0x5102);
    write_u16(grid() + node::kind, 0x7C80);
    at(3, 1);
    write_u32(ve::part, 6);
    const std::uint32_t cell = v0(func_8015C5D4);
    ASSERT_NE(cell, 0u);
    frame(button::a);
    EXPECT_EQ(read_u8(ve::working_text + 6), read_u8(cell));
    EXPECT_EQ(read_u8(ve::working_text + 7), read_u8(cell + 1));
    EXPECT_EQ(word(ve::part), 6);
    EXPECT_EQ(read_u32(sound_request), 0x408u);
    // An item of 34 bytes or more edits the 34-byte buffer at most: its last position is 30.
    item(0x5102, 200, 0);
    put_text(ve::part_text, std::string(32, 'y'));
    open(0x5102);
    write_u8(ve::working_text + ve::text_bytes, 0x77);
    write_u32(ve::part, 30);
    at(0, 0);
    frame(button::r);
    EXPECT_EQ(word(ve::part), 30);
    frame(button::c_right);
    EXPECT_EQ(read_u8(ve::working_text + 30), blank0);
    EXPECT_EQ(read_u8(ve::working_text + ve::text_bytes), 0x77u);
}

TEST_F(ValueEditor, BDeletesAndOnAnEmptyTextOnlySounds) {
    put_text(ve::part_text, "AABBCC");
    open(0x5102);
    at(0, 0);
    // Behind the last character B removes the one before the cursor and steps back to 4. At offset
    // 0 there is nothing before it, so B removes the character under the cursor and "AABB" becomes
    // "BB".
    write_u32(ve::part, 6); // after the last character
    frame(button::b);
    EXPECT_EQ(working(), "AABB");
    EXPECT_EQ(word(ve::part), 4);
    write_u32(ve::part, 0);
    frame(button::b);
    EXPECT_EQ(working(), "BB");
    EXPECT_EQ(read_u32(sound_request), 0x403u);
    put_text(ve::working_text, "");
    frame(button::b);
    EXPECT_EQ(working(), "");
    EXPECT_EQ(word(ve::part), 0);
    EXPECT_EQ(read_u32(sound_request), 0x403u);
    // An empty text disables the confirm key and takes the focus off it.
    EXPECT_NE(read_u16(node(5) + node::flags) & node::half_alpha, 0);
}

// --- Cursor and pages ----------------------------------------------------------------------------

TEST_F(ValueEditor, DownInAThirtyDayMonthLandsOnItsLastDay) {
    open_date(2001, 4, 28);
    lay_out(2);
    // Cell (6, 3) is day 3 * 7 + 6 + 1 = 28. One row down would be day 35, which April doesn't
    // have, so the cursor is pulled back along the last row to column 1, day 4 * 7 + 1 + 1 = 30.
    at(6, 3);
    EXPECT_EQ(read_u16(grid() + ve::grid::days), 30);
    EXPECT_EQ(word(ve::grid_rows), 5);
    frame(0, button::d_down);
    EXPECT_EQ(word(ve::row), 4);
    EXPECT_EQ(word(ve::column), 1); // day 30
    EXPECT_EQ(read_u32(sound_request), 0x409u);
}

TEST_F(ValueEditor, TheYearGridScrollsAndWraps) {
    open_date(1950, 1, 1);
    // From the bottom row of the window Down scrolls the list and leaves the cursor's row alone.
    // It takes 20 - 6 = 14 steps to reach the end. The next Down wraps to the first row with no
    // scroll, and Up from there wraps back to the last window.
    at(2, 5);
    for (int s = 1; s <= 14; ++s) {
        frame(0, button::d_down);
        ASSERT_EQ(scroll(), s);
        ASSERT_EQ(word(ve::row), 5);
    }
    frame(0, button::d_down);
    EXPECT_EQ(scroll(), 0);
    EXPECT_EQ(word(ve::row), 0);
    frame(0, button::d_up);
    EXPECT_EQ(scroll(), 14);
    EXPECT_EQ(word(ve::row), 5);
}

// Going right from column 14 keeps the row, so row 2 lands on side key 2. If that key is flagged,
// the cursor must come to rest on a usable key instead, because a flagged one can't be the focus.
TEST_F(ValueEditor, TheSideColumnIsEnteredAndLeftPastFlaggedKeys) {
    put_text(ve::part_text, "AA");
    open(0x5102);
    at(14, 2);
    frame(0, button::d_right);
    EXPECT_EQ(word(ve::column), 15);
    EXPECT_EQ(word(ve::row), 2);
    // From the side column Down skips a flagged key; Right goes back to column 0.
    write_u16(node(3) + node::flags, node::off);
    frame(0, button::d_down);
    EXPECT_EQ(word(ve::row), 4);
    frame(0, button::d_right);
    EXPECT_EQ(word(ve::column), 0);
    // Entering at a flagged key moves on down to the next usable one.
    at(14, 3);
    frame(0, button::d_right);
    EXPECT_EQ(word(ve::row), 4);
    // With keys 4 and 5 both flagged, B and Start do nothing.
    at(15, 1);
    write_u16(node(4) + node::flags, node::off);
    write_u16(node(5) + node::flags, node::off);
    frame(button::b);
    frame(button::start);
    EXPECT_EQ(word(ve::row), 1);
}

// The character pages end at 0x7C02 and the kanji pages run from 0x7C80 to 0x7CAD, 46 pages for
// the 46 readings. Turning down from the last character page enters the first kanji page, and
// turning up from the first character page wraps to the last kanji page.
TEST_F(ValueEditor, PagesTurnBetweenCharacterAndKanjiPages) {
    put_kanji_list(46);
    put_text(ve::part_text, "AA");
    open(0x5102);
    at(0, 0);
    write_u16(grid() + node::kind, 0x7C02);
    frame(button::c_down);
    EXPECT_EQ(grid_kind(), 0x7C80u);
    // The row count is fixed for kanji pages. It stays 269 although the synthetic list has just 46
    // rows.
    EXPECT_EQ(word(ve::grid_rows), 269);
    write_u16(grid() + node::kind, 0x7C00);
    frame(button::c_up);
    EXPECT_EQ(grid_kind(), 0x7CADu);
}

// The reading is found from the row at the top of the window. Readings 35 and 36 follow each other
// in the list, yet their cells are columns 7 and 9 of row 1, so a cell can't be worked out by
// counting readings.
TEST_F(ValueEditor, CLeftFromAKanjiRowGoesToItsReadingsCell) {
    put_kanji_list(46);
    put_text(ve::part_text, "AA");
    const struct {
        std::uint16_t row; // list row: reading row + 1
        std::int32_t column, grid_row;
    } cases[] = {{37, 9, 1}, {36, 7, 1}, {0, 0, 0}};
    for (const auto& c : cases) {
        // Opening again for each case gives it a fresh editor; kind, scroll and cursor are then
        // set by hand, as the page turn of the case before has changed them.
        open(0x5102);
        write_u16(grid() + node::kind, 0x7C80);
        write_u16(grid() + ve::grid::scroll, c.row);
        at(0, 0);
        frame(button::c_left);
        EXPECT_EQ(grid_kind(), 0x7C00u) << c.row;
        EXPECT_EQ(word(ve::column), c.column) << c.row;
        EXPECT_EQ(word(ve::row), c.grid_row) << c.row;
        EXPECT_EQ(scroll(), 0) << c.row;
    }
    // From a reading's cell to its kanji page.
    write_u8(ve::kanji_page_by_cell + 15 * 1 + 9, 37);
    at(9, 1);
    frame(button::c_left);
    EXPECT_EQ(grid_kind(), 0x7C80u + 37);
    EXPECT_EQ(word(ve::column), 0);
}

// --- Pickers -------------------------------------------------------------------------------------

TEST_F(ValueEditor, FebruaryFollowsTheLeapYearRule) {
    // 2000 and 2048 have 29 days in February, 2049 and 1950 have 28. The number is read from the
    // grid after the day part has been laid out.
    for (const auto& [y, days] : {std::pair{2000, 29}, std::pair{2048, 29}, std::pair{2049, 28}, std::pair{1950, 28}}) {
        open_date(y, 2, 1);
        lay_out(2);
        EXPECT_EQ(read_u16(grid() + ve::grid::days), days) << y;
    }
    // Month 2 picked with day 31 clamps the day at once.
    open_date(2001, 1, 31);
    lay_out(1);
    // The month grid has six columns, so cell (1, 0) is month 2. The clamp must come before the
    // date is packed: 51 * 512 + 2 * 32 + 28 = 26204, and a day of 31 would be stored otherwise.
    // The pick also moves on to the day part.
    at(1, 0);
    frame(button::a);
    EXPECT_EQ(word(ve::month), 2);
    EXPECT_EQ(word(ve::day), 28);
    EXPECT_EQ(read_u32(ve::packed), static_cast<std::uint32_t>(51 * 512 + 2 * 32 + 28));
    EXPECT_EQ(word(ve::part), 2);
    EXPECT_EQ(grid_kind(), ve::grid_kind::days);
}

TEST_F(ValueEditor, ADayPastTheMonthChangesNothingAndAYearReadsTheScroll) {
    open_date(2001, 4, 10);
    lay_out(2);
    const std::string before = working();
    // Row 4, column 5 is 4 * 7 + 5 + 1 = 34, past April's 30 days. The cell can be pointed at but
    // not picked, and the editor stays on the day part.
    at(5, 4); // d = 34
    frame(button::a);
    EXPECT_EQ(word(ve::day), 10);
    EXPECT_EQ(word(ve::part), 2);
    EXPECT_EQ(working(), before);
    // A day inside the month goes to the confirm key.
    at(1, 4);
    frame(button::a);
    EXPECT_EQ(word(ve::day), 30);
    EXPECT_EQ(word(ve::column), 15);
    EXPECT_EQ(word(ve::row), 5);
    // Year row 2 at scroll 10.
    lay_out(0);
    // The scroll is set after lay_out so that the layout can't replace it. The list row is 10 + 2
    // = 12, five years to a row makes 60, and column 3 gives 1950 + 63 = 2013. Without the scroll
    // the same cell would be 1963.
    write_u16(grid() + ve::grid::scroll, 10);
    at(3, 2);
    frame(button::a);
    EXPECT_EQ(word(ve::year), 1950 + 60 + 3);
    EXPECT_EQ(word(ve::part), 1);
}

// A measure reuses the date's words: year holds the whole number and month ten times the fraction.
// Packed, the fraction takes the low three bits, so 7 opens as whole 0 and month 70.
TEST_F(ValueEditor, AMeasurePacksWholeAndFraction) {
    write_u32(ve::packed, 7);
    open(ve::code::slot_measure);
    EXPECT_EQ(word(ve::month), 70); // shown, though a pick gives 0-5 only
    // In rows of six, cell (5, 3) is 3 * 6 + 5 = 23. The cursor then goes to row 5 for the
    // fraction, where column 5 gives 5, and the packed value is 23 * 8 + 5 = 189.
    at(5, 3);
    write_u32(ve::part, 0);
    frame(button::a);
    EXPECT_EQ(word(ve::year), 23);
    EXPECT_EQ(word(ve::part), 1);
    EXPECT_EQ(word(ve::row), 5);
    at(5, 5);
    frame(button::a);
    EXPECT_EQ(read_u32(ve::packed), 189u);
    EXPECT_EQ(word(ve::column), 15);
}

// --- Confirm -------------------------------------------------------------------------------------

TEST_F(ValueEditor, OnlyBlanksStoreAnEmptyRowNameAndKeepOtherItemsOpen) {
    // func_8015CDE8 confirms the item and returns the code of the next screen. A text of blanks
    // trims to nothing, which a row name accepts and stores. Other text items answer with the
    // refusal sound and screen 23 again, and their stored text keeps its blanks.
    const std::string blanks = {char(blank0), char(blank1), char(blank0), char(blank1)};
    write_u8(tvn2::frontend::shell::user_record_choice, 2);
    const std::uint32_t row = tvn2::fesave::entry_records + commands::slot_row_bytes * 2;
    put_text(row, blanks);
    open(ve::code::row_name);
    // The row's text is edited only for a set-up without a user record; storing the set-up then
    // leaves the text's first byte alone.
    write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
    EXPECT_EQ(v0(func_8015CDE8, {23}), 12u);
    EXPECT_EQ(text(row), "");
    EXPECT_EQ(read_u32(ve::text_stored), 1u);

    put_text(ve::part_text, blanks);
    open(0x5102);
    // The row name just stored left this word at 1. It is cleared so that the zero checked below
    // belongs to the refused confirm.
    write_u32(ve::text_stored, 0);
    EXPECT_EQ(v0(func_8015CDE8, {23}), 23u);
    EXPECT_EQ(read_u32(sound_request), 0x403u);
    EXPECT_EQ(read_u32(ve::text_stored), 0u);
    EXPECT_EQ(text(ve::part_text), blanks);
}

// Trimming works from the end in two-byte steps and stops at the first character that isn't blank.
// The 10 bytes shrink to 6 and the blank between "AA" and "BB" survives.
TEST_F(ValueEditor, TrailingBlanksAreTrimmedAndAMiddleOneStays) {
    const std::string b = {char(blank0), char(blank1)};
    put_text(ve::part_text, "AA" + b + "BB" + b + b);
    open(0x5102);
    EXPECT_EQ(v0(func_8015CDE8, {23}), static_cast<std::uint32_t>(back_code));
    EXPECT_EQ(text(ve::part_text), "AA" + b + "BB");
    EXPECT_EQ(read_u32(sound_request), 0x418u);
}

TEST_F(ValueEditor, AStoredTextIsCutToItsPlace) {
    // A record name holds 16 bytes; the item's length byte says 32.
    write_u32(tvn2::frontend::shell::user_record_index, 2);
    const std::uint32_t name = tvn2::fesave::group_table + user_record_bytes * 2 + 0x78;
    // A marker directly behind the 16-byte name. Of the 30 characters typed, 15 and a zero are
    // stored, and the marker must still be there afterwards.
    write_u8(name + 16, 0x5A);
    put_text(name, "AA");
    open(ve::code::record_name);
    put_text(ve::working_text, std::string(30, 'z'));
    EXPECT_EQ(v0(func_8015CDE8, {23}), 11u);
    EXPECT_EQ(text(name, 16), std::string(15, 'z'));
    EXPECT_EQ(read_u8(name + 15), 0u);
    EXPECT_EQ(read_u8(name + 16), 0x5Au);
    EXPECT_EQ(read_u8(tvn2::fesave::group_table + user_record_bytes * 2 + 0x8E), 23u);
    // A part name is staged in 13 bytes, terminated.
    write_u32(ve::part_number, 0);
    write_u8(ve::new_part_name + 13, 0x5A);
    put_text(ve::part_text, "AA");
    open(ve::code::part_name);
    // Twelve characters and the zero fill the 13 staged bytes exactly, so one more byte would hit
    // the marker set above.
    put_text(ve::working_text, "ABCDEFGHIJKL");
    EXPECT_EQ(v0(func_8015CDE8, {23}), 23u); // the editor opens again for the part's date
    EXPECT_EQ(text(ve::new_part_name, 13), "ABCDEFGHIJKL");
    EXPECT_EQ(read_u8(ve::new_part_name + 12), 0u);
    EXPECT_EQ(read_u8(ve::new_part_name + 13), 0x5Au);
    EXPECT_EQ(read_u32(screen23_word), ve::code::part_date);
}

// Parts are 20 bytes each, with the repeat count at 6 and the name at 7. When the new name equals
// that of the part before, its repeat is that part's plus one, 4 to 5, and stays at 99 once there.
// A different name gives 0.
TEST_F(ValueEditor, APartNameCountsRepeatsOfTheNameBeforeIt) {
    write_u32(tvn2::frontend::shell::user_record_index, 1);
    const std::uint32_t before = tvn2::fesave::group_table + user_record_bytes + 20; // part 2
    put_text(before + 7, "AB");
    const struct {
        std::uint32_t parts;
        const char* name;
        std::uint8_t repeat_before, expected;
    } cases[] = {{3, "AB", 4, 5}, {3, "AB", 99, 99}, {3, "AC", 4, 0}, {1, "AB", 4, 0x33}};
    for (const auto& c : cases) {
        write_u8(before + 6, c.repeat_before);
        // A value the count can't produce in these cases. Part 1 has no part before it, so the
        // byte is not written and 0x33 remains.
        write_u8(ve::new_part_repeat, 0x33);
        write_u32(ve::part_number, c.parts);
        put_text(ve::part_text, "XX");
        open(ve::code::part_name);
        put_text(ve::working_text, c.name);
        EXPECT_EQ(v0(func_8015CDE8, {23}), 23u) << c.name;
        EXPECT_EQ(read_u8(ve::new_part_repeat), c.expected) << c.parts << " " << c.name;
    }
}

TEST_F(ValueEditor, ANewDatedPartShiftsTheOldestWhenTheRecordIsFull) {
    write_u32(tvn2::frontend::shell::user_record_index, 1);
    const std::uint32_t r = tvn2::fesave::group_table + user_record_bytes;
    // Every byte holds its own offset, so after the confirm a byte's value tells where it was
    // moved from.
    for (std::uint32_t i = 0; i < 120; ++i) {
        write_u8(r + i, static_cast<std::uint8_t>(i));
    }
    // A record has room for six parts of 20 bytes. Part 7 doesn't fit, so bytes 40 to 119 move
    // down by 20, over the second part, and the new part takes the last place at offset 100, its
    // name at 107.
    write_u32(ve::part_number, 7);
    write_u32(ve::packed, 0x1234);
    open(ve::code::part_date);
    write_u8(ve::new_part_repeat, 0);
    write_u8(ve::new_part_name, 'N');
    call(func_8015CDE8, {23});
    for (std::uint32_t i = 20; i < 100; ++i) {
        ASSERT_EQ(read_u8(r + i), static_cast<std::uint8_t>(i + 20)) << i;
    }
    EXPECT_EQ(read_u16(r + 100), 0x1234u); // part 7
    EXPECT_EQ(read_u8(r + 107), 'N');
    EXPECT_EQ(read_u16(r + 0x90), 7u);
    // The copy still has 40 at this offset, while the record itself now has 60, so the copy must
    // be made before the shift.
    EXPECT_EQ(read_u8(user_record_copy + 40), 40u); // the record as it was
    // With a repeat count the last part is written again and nothing moves.
    write_u32(ve::part_number, 7);
    write_u8(ve::new_part_repeat, 2);
    write_u32(ve::packed, 0x4321);
    call(func_8015CDE8, {23});
    EXPECT_EQ(read_u16(r + 100), 0x4321u); // part 6
    EXPECT_EQ(read_u8(r + 40), 60u);
    EXPECT_EQ(read_u16(r + 0x90), 6u);
}

// One confirm writes the date in two places: the summary of the selected slot, here slot 1, and
// the save, which is seen as a recorded call of the fake with the packed date as its first
// argument.
TEST_F(ValueEditor, ADateConfirmReachesTheSlotAndTheSave) {
    write_u8(tvn2::fesave::selected_slot, 1);
    write_u32(ve::packed, 50 * 512 + 3 * 32 + 4);
    ASSERT_EQ(open(ve::code::slot_date), 0xFFFFFFFFu);
    EXPECT_EQ(v0(func_8015CDE8, {23}), static_cast<std::uint32_t>(back_code));
    const std::uint32_t packed = 50 * 512 + 3 * 32 + 4;
    EXPECT_EQ(read_u16(commands::slot_summaries + commands::slot_summary_bytes + ve::summary_date), packed);
    ASSERT_EQ(fakes().calls_to(ve::via::save_date).size(), 1u);
    EXPECT_EQ(fakes().calls_to(ve::via::save_date).front().args[0], packed);
    // The item's back follow-up: screen 12 is the newest history entry again.
    const std::uint16_t count = read_u16(tvn2::frontend::shell::history_count);
    ASSERT_GT(count, 0);
    // History entries are halfwords and the newest is at count - 1. The low byte is compared with
    // the screen number.
    EXPECT_EQ(read_u16(history + 2u * (count - 1u)) & 0xFFu, 12u);
}

TEST_F(ValueEditor, CancelLeavesWithoutStoring) {
    put_text(ve::part_text, "AA");
    open(0x5102);
    // The edit is put in the working text, which is separate from the stored one. Leaving through
    // cancel must therefore leave "AA" in place.
    put_text(ve::working_text, "BB");
    at(15, 4);
    EXPECT_EQ(frame(button::b), back_code);
    EXPECT_EQ(text(ve::part_text), "AA");
    EXPECT_EQ(read_u32(sound_request), 0x403u);
}

// --- Open step of screens 23 and 25 --------------------------------------------------------------

// The window's top is count - 8 when that lies below the value: a list shorter than the window
// starts before its first entry.
TEST_F(ValueEditor, ScreenTwentyFiveWindowTopsFollowTheValueAndTheCount) {
    // From 10 on, these cases put the value four rows below the top: 10 of 40 gives 6, 20 of 24
    // gives 16. A value of 7 keeps the top at 0. With 5 entries the top is 5 - 8 = -3, stored in a
    // byte as 0xFD.
    const struct {
        std::int16_t cur, count;
        std::uint8_t top;
    } cases[] = {{20, 24, 16}, {10, 40, 6}, {7, 40, 0}, {0, 5, 0xFD}, {2, 8, 0}};
    const std::uint32_t n = node_of(25, 1);
    write_u16(record(25) + screen::selected, 1);
    for (const auto& c : cases) {
        write_u16(n + node::kind, 0x0700);
        // Opening sets the state to 1, so it is put back to 0 for each case to have the entry
        // opened anew.
        write_u16(n + node::state, 0);
        write_u16(n + ve::entry::current, static_cast<std::uint16_t>(c.cur));
        write_u16(n + ve::entry::count, static_cast<std::uint16_t>(c.count));
        EXPECT_EQ(v0(func_80160C94, {25}), 25u);
        EXPECT_EQ(read_u8(n + node::shown), c.top) << c.cur << "/" << c.count;
        EXPECT_EQ(read_u8(n + node::committed), c.top);
        EXPECT_EQ(read_u8(n + node::edited), c.top);
        EXPECT_EQ(read_u16(n + node::state), 1u); // opened
    }
    // A four-slot entry: slots 1 and 3 signed, 0 and 2 not.
    write_u16(n + node::kind, ve::four_slot_kind);
    write_u16(n + node::state, 0);
    // Each slot byte is widened to a halfword, stored in slot order. The same 0xFF becomes 0xFFFF
    // in signed slot 1 but 0x00FF in unsigned slot 0. The entry's current value then holds slot
    // 0's and its count is 0.
    write_u8(n + ve::entry::slot1, 0xFF);
    write_u8(n + ve::entry::slot0, 0xFF);
    write_u8(n + ve::entry::slot3, 0x02);
    write_u8(n + ve::entry::slot2, 0x80);
    v0(func_80160C94, {25});
    EXPECT_EQ(read_u16(ve::slot_halves), 0x00FFu);
    EXPECT_EQ(read_u16(ve::slot_halves + 2), 0xFFFFu);
    EXPECT_EQ(read_u16(ve::slot_halves + 4), 0x0080u);
    EXPECT_EQ(read_u16(ve::slot_halves + 6), 0x0002u);
    EXPECT_EQ(read_u16(n + ve::entry::current), 0x00FFu);
    EXPECT_EQ(read_u16(n + ve::entry::count), 0u);
}

// A code that opens returns screen 23 and keeps the history. One without a place returns the
// current screen, 9, and takes one entry off the history, as no new screen was entered. An empty
// history stays at 0 and must not wrap round to 0xFFFF.
TEST_F(ValueEditor, AnItemCodeGoesToTheEditorOrStays) {
    write_u16(tvn2::frontend::shell::current_screen, 9);
    write_u16(tvn2::frontend::shell::history_count, 2);
    put_text(ve::part_text, "AA");
    EXPECT_EQ(v0(func_80160C94, {0x5102}), 23u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 2);
    EXPECT_EQ(v0(func_80160C94, {0x5104}), 9u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 1);
    write_u16(tvn2::frontend::shell::history_count, 0);
    EXPECT_EQ(v0(func_80160C94, {0x5104}), 9u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 0);
}

} // namespace
