// Screen 10, the record transfer screen, on screens built by the real menu init: opening with the
// Controller Pak check, the grid cursor, the member list, copies and swaps of records and
// character slots, and leaving with the pak and cartridge writes (the section-2 pak routines are
// rows of the command fakes that put a scripted status into the status word).
#include "support/menu_fixture.h"
#include "support/stand_ins.h"

#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_records.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2_testing/menu_command_fakes.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;
namespace fs = tvn2::fesave;

constexpr std::uint32_t mode_word =
    tvn2::menu::screen_records + tvn2::menu::screen_record_bytes * 10 + tvn2::menu::screen::state; // screen 10's state
constexpr std::uint32_t column_word = tvn2::menu::transfer::column_word, row_word = tvn2::menu::transfer::row_word;
constexpr std::uint32_t opened_word = tvn2::menu::screen23_word, picked_word = tvn2::menu::transfer::picked_word;
constexpr std::uint32_t error_word = tvn2::frontend::shell::argument_b;
constexpr std::uint32_t pak_check = tvn2::fesave::routine::pak_check,
                        records_read = tvn2::fesave::routine::pak_records_read,
                        characters_read = tvn2::fesave::routine::pak_characters_read;
constexpr std::uint32_t records_write = tvn2::fesave::routine::pak_records_write,
                        characters_write = tvn2::fesave::routine::pak_characters_write;
constexpr std::uint32_t cartridge_write = tvn2::fesave::routine::records_write,
                        outcomes_write = tvn2::menu::outcomes::store_counters;
constexpr std::uint32_t message = tvn2::menu::commands::open_message;
constexpr std::uint32_t edited_entry = tvn2::frontend::shell::menu_member_half,
                        edited_variants = tvn2::menu::edit::variants_word;
constexpr std::uint32_t button_table = tvn2::menu::records::button_table;
constexpr std::uint32_t status_entry = 0x80500000u;
constexpr std::uint32_t all_ones = 0xFFFFFFFFu;
// Synthetic character data.
constexpr std::uint32_t static_records = 0x80500100u;
constexpr std::uint32_t cards = 0x80510000u, profiles = 0x80520000u;
constexpr std::uint32_t edited_cards = 0x80530000u, edited_profiles = 0x80540000u;
constexpr std::uint32_t outcome_table = 0x80550000u, outcome_order = 0x80551000u;

class RecordTransfer : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        std::vector<NodeSpec> nodes(10);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].x = static_cast<std::int16_t>(10 * i);
            nodes[i].y = static_cast<std::int16_t>(-20 + 4 * static_cast<int>(i));
            nodes[i].shape = static_cast<std::uint8_t>(i);
        }
        tables.screen(9, std::vector<NodeSpec>(11));
        tables.screen(10, nodes);
        tables.screen(overlay_screen, std::vector<NodeSpec>(17));
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        write_u16(tvn2::frontend::shell::current_screen, 9);
        write_u32(tvn2::controllers::pad_state, status_entry);
        pak(true);
        for (std::uint32_t s = 0; s < 4; ++s) {
            for (std::uint32_t i = 0; i < 6; ++i) {
                write_u16(button_table + 24 * s + 4 * i, i == 5 ? 0 : static_cast<std::uint16_t>(0x620 + 8 * s + i));
                write_u16(button_table + 24 * s + 4 * i + 2, static_cast<std::uint16_t>(0x100 * s + i));
            }
        }
        write_u32(sound_request, all_ones);
    }
    // The asset files the edited characters are built from (card sources, messages and the
    // profile sources the template records name) behind a synthetic ROM, and stand-ins of the
    // front-end overlay's card and profile builders, so that the real character set-up runs.
    // Records 0-15 are the templates', record 16 index 0's (the pak side characters build from it).
    void serve_characters() {
        write_u32(tvn2::character_code_list, static_records + 0x20 * 16);
        serve_character_files(static_records, 17);
    }
    void pak(bool in) { write_u8(status_entry + 2, in ? 1 : 0); }
    std::uint32_t node(std::uint32_t k) const { return node_of(10, k); }
    std::uint16_t kind(std::uint32_t k) const { return read_u16(node(k) + node::kind); }
    std::uint16_t flags(std::uint32_t k) const { return read_u16(node(k) + node::flags); }
    std::uint16_t mode() const { return read_u16(mode_word); }
    std::int32_t word(std::uint32_t a) const { return static_cast<std::int32_t>(read_u32(a)); }
    std::int16_t focus() const { return static_cast<std::int16_t>(read_u16(record(10) + screen::selected)); }
    std::uint32_t sound() const { return read_u32(sound_request); }
    std::uint32_t step(std::uint32_t code) { return v0(func_8015AD70, {code}); }
    std::uint32_t rec(std::uint32_t k) const { return fs::group_table + user_record_bytes * k; }
    void mark(std::uint32_t k) { write_u16(rec(k) + 0x92, 0x0084); }
    void cursor(std::int32_t column, std::int32_t row) {
        write_u32(column_word, static_cast<std::uint32_t>(column));
        write_u32(row_word, static_cast<std::uint32_t>(row));
    }
    std::pair<std::int32_t, std::int32_t> at() const { return {word(column_word), word(row_word)}; }
    // Enters the grid of the open screen with the button of kind `tool` focused (node 1).
    void enter(std::uint16_t tool) {
        write_u16(node(1) + node::kind, tool);
        write_u16(record(10) + screen::selected, 1);
        step(tool);
    }
    void open_records() {
        ASSERT_EQ(v0(func_8015A3D8, {0}), 10u);
        fakes().clear_calls();
    }

    // Sixteen template characters 0xC01-0xC10 at indices 1-16 and the edited (pak side) ones,
    // with the work block of the 10-byte records: slot s's first variant, character and 10-byte
    // record start with s + 1, 0x80 + s and 0x40 + s.
    void characters() {
        place_characters({cards, profiles, edited_cards, edited_profiles, outcome_table, outcome_order}, static_records,
                         16);
        for (std::uint32_t s = 0; s < 32; ++s) {
            write_u8(variant(s, 0), static_cast<std::uint8_t>(s + 1));
            write_u8(variant(s, 3) + 61, static_cast<std::uint8_t>(s + 1));
            write_u8(character(s), static_cast<std::uint8_t>(0x80 + s));
            write_u8(small(s), static_cast<std::uint8_t>(0x40 + s));
        }
    }
    static std::uint32_t index(std::uint32_t s) { return s < 16 ? 1 + s : 115 + (s - 16); }
    static std::uint32_t variant(std::uint32_t s, std::uint32_t k) {
        return s < 16 ? cards + 62 * (4 * index(s) + k) : edited_cards + 62 * (4 * (s - 16) + k);
    }
    static std::uint32_t character(std::uint32_t s) {
        return s < 16 ? profiles + 192 * index(s) : edited_profiles + 192 * (s - 16);
    }
    static std::uint32_t small(std::uint32_t s) { return outcome_table + 10 * index(s); }
    std::uint32_t live() const { return read_u32(tvn2::heap_live_count); }
};

TEST_F(RecordTransfer, CharactersOpenAndLeaveWithTheHeapAsItWas) {
    characters();
    serve_characters();
    for (const std::uint32_t w :
         {tvn2::edited_card_block, tvn2::edited_profile_block, fs::outcome_table_word, fs::outcome_order_word}) {
        write_u32(w, 0);
    }
    const std::uint32_t before = live();
    EXPECT_EQ(v0(func_8015A3D8, {1}), 10u);
    EXPECT_EQ(mode(), 1u);
    EXPECT_EQ(kind(6), 0x7A80u);
    EXPECT_EQ(kind(7), 0x7A81u);
    EXPECT_EQ(fakes().calls_to(characters_read).size(), 1u);
    EXPECT_EQ(live(), before + 4); // the edited characters and the save-derived blocks
    call(func_8015A82C, {2, 17, 0x629});
    EXPECT_EQ(live(), before + 4);
    EXPECT_EQ(mode(), 0x61u);
    // Leaving writes both sides; the back step to screen 9 gives every block back.
    write_u16(tvn2::frontend::shell::current_screen, 10);
    write_u16(history, 0x0009);
    write_u16(tvn2::frontend::shell::history_count, 2);
    EXPECT_EQ(step(0x637), 0x200u);
    EXPECT_EQ(fakes().calls_to(characters_write).size(), 1u);
    EXPECT_EQ(fakes().calls_to(outcomes_write).size(), 1u);
    EXPECT_EQ(v0(func_8011E354, {record(10)}), 9u);
    EXPECT_EQ(live(), before);
}

TEST_F(RecordTransfer, OpeningChecksThePakTwiceAndSetsTheGridUp) {
    fakes().script(pak_check, {3, 0}); // the second try finds the pak
    write_u16(node(7) + node::flags, node::half_alpha | node::off);
    EXPECT_EQ(v0(func_8015A3D8, {0}), 10u);
    EXPECT_EQ(fakes().calls_to(pak_check).size(), 2u);
    EXPECT_EQ(read_u32(error_word), 0u);
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::records_restore).size(), 1u); // records 0-7 from the save image
    EXPECT_EQ(fakes().calls_to(records_read).size(), 1u);
    EXPECT_EQ(kind(6), 0x7A00u);
    EXPECT_EQ(kind(7), 0x7A01u);
    EXPECT_EQ(read_u16(node(7) + node::state), 8u);
    EXPECT_EQ(flags(7), 0u);
    EXPECT_EQ(read_u32(node(8) + node::shape), tvn2::menu::value_editor::shape_record_picture);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, node(8) + node::y), 12.0f);
    EXPECT_EQ(flags(8) & node::off, node::off);
    EXPECT_EQ(flags(9) & node::off, node::off);
    EXPECT_EQ(focus(), 0);
    EXPECT_EQ(mode(), 0u);
    for (const std::uint32_t w : {picked_word, opened_word, row_word, column_word}) {
        EXPECT_EQ(word(w), -1) << std::hex << w;
    }
    // The buttons of submode 0; a kind of 0 hides its node.
    EXPECT_EQ(kind(2), 0x622u);
    EXPECT_EQ(read_u16(node(2) + node::prompt), 2u);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, node(2) + node::x), 20.0f);
    EXPECT_EQ(read_u32(node(2) + node::shape), node_shape_table + node_shape_bytes * 2);
    EXPECT_EQ(flags(5) & node::off, node::off);

    // A pak that fails both tries: the error state, and the screen stays where it was.
    fakes().clear_calls();
    fakes().script(pak_check, {3, 7});
    EXPECT_EQ(v0(func_8015A3D8, {0}), 9u);
    EXPECT_EQ(read_u32(error_word), 7u);
    ASSERT_EQ(fakes().calls_to(message).size(), 1u);
    EXPECT_EQ(fakes().calls_to(message).front().args[0], 0x107u);
    EXPECT_TRUE(fakes().calls_to(records_read).empty());
}

TEST_F(RecordTransfer, AFailedPakReadOpensNothing) {
    // The reads answer only in the status word; a failure there is a failed pak check, so the
    // cleared pak records are never offered for a transfer that would write them back.
    for (const std::uint32_t submode : {0u, 1u}) {
        restart();
        SetUp();
        characters();
        if (submode == 1) {
            serve_characters();
        }
        write_u32(tvn2::edited_card_block, 0);
        write_u32(tvn2::edited_profile_block, 0);
        write_u32(fs::outcome_table_word, 0);
        write_u32(fs::outcome_order_word, 0);
        write_u16(mode_word, 0x0060);
        const std::uint32_t before = live();
        fakes().script(submode == 0 ? records_read : characters_read, {5});
        EXPECT_EQ(v0(func_8015A3D8, {submode}), 9u) << submode;
        EXPECT_EQ(read_u32(fs::result_word), 5u);
        EXPECT_EQ(read_u32(error_word), 5u);
        ASSERT_EQ(fakes().calls_to(message).size(), 1u);
        EXPECT_EQ(fakes().calls_to(message).front().args[0], 0x105u);
        EXPECT_EQ(live(), before) << submode; // the blocks taken for the read went again
        EXPECT_EQ(read_u32(tvn2::edited_card_block), 0u);
        EXPECT_EQ(read_u32(fs::outcome_table_word), 0u);
        EXPECT_NE(kind(7) & 0xFF00u, 0x7A00u); // the pak column was never set up
    }
}

TEST_F(RecordTransfer, CursorWrapsBetweenTheColumns) {
    struct Case {
        std::uint16_t mode;
        std::int32_t column, row;
        std::uint16_t buttons;
        std::int32_t to_column, to_row;
    };
    const Case cases[] = {
        {0, 0, 7, button::d_down, 1, 0},   // down from the last cartridge record: the first pak one
        {0, 1, 3, button::d_right, 0, 3},  // right from column 1 wraps to column 0
        {0, 0, 0, button::d_up, 1, 7},     // up from the first wraps to the last of column 1
        {1, 0, 3, button::d_right, 0, 11}, // sixteen rows: right moves eight down the column
        {1, 0, 11, button::d_right, 1, 3}, // and from the lower half into the other column
    };
    open_records();
    for (const Case& c : cases) {
        write_u16(mode_word, c.mode);
        cursor(c.column, c.row);
        write_u32(sound_request, all_ones);
        EXPECT_EQ(v0(func_8015B7E8, {c.buttons}), 10u);
        EXPECT_EQ(at(), std::make_pair(c.to_column, c.to_row)) << c.column << " " << c.row;
        EXPECT_EQ(focus(), 6 + c.to_column);
        EXPECT_EQ(sound(), sound::value);
        if (c.mode == 0) {
            EXPECT_EQ(kind(8), 0x7800u + 8 * c.to_column + c.to_row);
            EXPECT_EQ(kind(9), 0x7900u + 8 * c.to_column + c.to_row);
        }
    }
    // The words are shared with screen 8: a cursor outside the grid moves and wraps from where it
    // is, one wrap a step, and a slot that is still no record is passed (no mark is read for it).
    const struct {
        std::int32_t column, row, to_column, to_row;
    } outside[] = {{-1, -1, 1, 0}, {0, 20, 0, 6}, {1, -12, 1, 6}};
    write_u16(mode_word, 0);
    for (const auto& c : outside) {
        cursor(c.column, c.row);
        EXPECT_EQ(v0(func_8015B7E8, {button::d_down}), 10u);
        EXPECT_EQ(at(), std::make_pair(c.to_column, c.to_row)) << c.column << " " << c.row;
    }
    // No direction on an acceptable slot: nothing moves, no sound, no request.
    write_u16(mode_word, 0);
    cursor(1, 2);
    write_u32(sound_request, all_ones);
    EXPECT_EQ(v0(func_8015B7E8, {button::a}), all_ones);
    EXPECT_EQ(at(), std::make_pair(1, 2));
    EXPECT_EQ(sound(), all_ones);
}

TEST_F(RecordTransfer, MarkedRecordsAndTheSourceArePassed) {
    open_records();
    write_u16(node(4) + node::state, 1); // the tool is node 1's kind: a copy
    write_u16(node(1) + node::kind, 0x62A);
    mark(2);
    mark(3);
    cursor(0, 1);
    call(func_8015B7E8, {button::d_down});
    EXPECT_EQ(at(), std::make_pair(0, 4));
    cursor(0, 4);
    call(func_8015B7E8, {button::d_up});
    EXPECT_EQ(at(), std::make_pair(0, 1));
    // The picked source is passed too.
    write_u32(picked_word, 9);
    cursor(1, 0);
    call(func_8015B7E8, {button::d_down});
    EXPECT_EQ(at(), std::make_pair(1, 2));
    // A press without direction on a slot that cannot be taken: down in the upper half of a
    // column, up in the lower.
    write_u32(picked_word, all_ones);
    mark(13);
    mark(6);
    cursor(1, 5);
    EXPECT_EQ(v0(func_8015B7E8, {0}), 10u);
    EXPECT_EQ(at(), std::make_pair(1, 4));
    cursor(0, 2);
    call(func_8015B7E8, {0});
    EXPECT_EQ(at(), std::make_pair(0, 4));
    // The open tool takes marked records.
    write_u16(node(1) + node::kind, 0x626);
    cursor(0, 2);
    call(func_8015B7E8, {0});
    EXPECT_EQ(at(), std::make_pair(0, 2));
}

TEST_F(RecordTransfer, ACursorWithNoSlotToTakeStays) {
    open_records();
    write_u16(node(4) + node::state, 1);
    write_u16(node(1) + node::kind, 0x62A);
    for (std::uint32_t k = 0; k < 16; ++k) {
        mark(k);
    }
    for (const std::uint16_t b : {button::d_down, button::d_right, std::uint16_t{0}}) {
        cursor(0, 5);
        write_u16(node(8) + node::kind, 0x7805);
        write_u32(sound_request, all_ones);
        call(func_8015B7E8, {b});
        EXPECT_EQ(at(), std::make_pair(0, 5)) << b;
        EXPECT_EQ(kind(8), 0x7805u);
        EXPECT_EQ(sound(), all_ones);
    }
}

TEST_F(RecordTransfer, CopyMarksTheDestinationSideAndSwapBoth) {
    for (const std::uint16_t tool : {std::uint16_t{0x62A}, std::uint16_t{0x627}}) {
        restart();
        SetUp();
        open_records();
        for (std::uint32_t b = 0; b < user_record_bytes; ++b) {
            write_u8(rec(3) + b, static_cast<std::uint8_t>(0x30 + b));
            write_u8(rec(10) + b, static_cast<std::uint8_t>(0xA0 + b));
        }
        write_u16(tvn2::frontend::shell::history_count, 4);
        enter(tool);
        EXPECT_EQ(read_u16(node(4) + node::state), 1u);
        EXPECT_EQ(at(), std::make_pair(0, 0));
        EXPECT_EQ(focus(), 6);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 3u);
        // The first A marks record 3 as the source and steps off it.
        cursor(0, 3);
        EXPECT_EQ(step(5), 10u);
        EXPECT_EQ(word(picked_word), 3);
        EXPECT_EQ(at(), std::make_pair(0, 4));
        EXPECT_EQ(mode(), 0u);
        // The second, on record 10, copies or swaps.
        cursor(1, 2);
        EXPECT_EQ(step(5), 10u);
        EXPECT_EQ(word(picked_word), -1);
        EXPECT_EQ(sound(), sound::start);
        const bool swap = tool == 0x627;
        EXPECT_EQ(mode(), swap ? 0x0060u : 0x0020u) << tool;
        EXPECT_EQ(read_u8(rec(10) + 7), 0x37u);
        EXPECT_EQ(read_u8(rec(10) + 147), static_cast<std::uint8_t>(0x30 + 147));
        EXPECT_EQ(read_u8(rec(3) + 7), swap ? 0xA7u : 0x37u);
        EXPECT_EQ(read_u8(rec(11)), 0u);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 1u);
    }
}

TEST_F(RecordTransfer, LeavingWritesThePakFirstAndTheCartridgeOnlyAfterIt) {
    struct Case {
        std::uint16_t mode;
        std::uint32_t pak_answer;
        bool pak, cartridge;
    };
    const Case cases[] = {
        {0x0060, 0, true, true},   {0x0060, 4, true, false}, {0x0020, 0, true, false}, {0x0040, 0, false, true},
        {0x0000, 0, false, false}, {0x0061, 0, true, true},  {0x0061, 9, true, false},
    };
    for (const Case& c : cases) {
        fakes().clear_calls();
        write_u16(mode_word, c.mode);
        write_u32(fs::outcome_table_word, outcome_table);
        write_u16(tvn2::frontend::shell::history_count, 2);
        const bool characters = (c.mode & 1) != 0;
        fakes().script(characters ? characters_write : records_write, {c.pak_answer});
        EXPECT_EQ(step(0x637), 0x200u);
        EXPECT_EQ(fakes().calls_to(characters ? characters_write : records_write).size(), c.pak ? 1u : 0u) << c.mode;
        EXPECT_TRUE(fakes().calls_to(characters ? records_write : characters_write).empty());
        const std::uint32_t cart = characters ? outcomes_write : cartridge_write;
        EXPECT_EQ(fakes().calls_to(cart).size(), c.cartridge ? 1u : 0u) << c.mode << " " << c.pak_answer;
        if (characters && c.cartridge) {
            EXPECT_EQ(fakes().calls_to(cart).front().args[0], outcome_table);
        }
        EXPECT_EQ(read_u32(error_word), c.pak_answer);
        EXPECT_EQ(fakes().calls_to(message).size(), c.pak_answer != 0 ? 1u : 0u);
        if (c.pak_answer != 0) {
            EXPECT_EQ(fakes().calls_to(message).front().args[0], 0x200u | c.pak_answer);
        }
        if (c.pak) {
            // The pak write ran before any cartridge write.
            EXPECT_EQ(fakes().calls().front().vram, characters ? characters_write : records_write);
        }
        EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 1u);
        EXPECT_EQ(sound(), sound::confirm);
    }
}

TEST_F(RecordTransfer, CancelReturnsToTheSourceThenLeavesTheGrid) {
    open_records();
    // Submode 1: source slot 21 is column 1, row 5.
    write_u16(mode_word, 1);
    write_u32(picked_word, 21);
    cursor(0, 9);
    write_u16(tvn2::frontend::shell::history_count, 3);
    EXPECT_EQ(step(7), 10u);
    EXPECT_EQ(at(), std::make_pair(1, 5));
    EXPECT_EQ(word(picked_word), -1);
    EXPECT_EQ(sound(), sound::back);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 3u); // code 7 keeps the history
    // Submode 0: slot 13 is column 1, row 5; code 6 takes one history entry back.
    write_u16(mode_word, 0);
    write_u32(picked_word, 13);
    EXPECT_EQ(step(6), 10u);
    EXPECT_EQ(at(), std::make_pair(1, 5));
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 2u);
    // Nothing picked or open: back to the buttons, the focus on the tool's button.
    write_u16(node(4) + node::state, 2);
    write_u16(node(0) + node::flags, node::fade_out | node::off);
    EXPECT_EQ(step(6), 10u);
    EXPECT_EQ(focus(), 2);
    EXPECT_EQ(kind(4), 0x637u);
    EXPECT_EQ(flags(0), 0u);
    EXPECT_EQ(flags(8) & node::fade_out, node::fade_out);
    EXPECT_EQ(sound(), sound::back);
}

TEST_F(RecordTransfer, OpeningARecordAndClosingIt) {
    open_records();
    enter(0x626);
    EXPECT_EQ(at(), std::make_pair(0, 0)); // the open tool starts at record 0, marked or not
    // A record that cannot be opened changes nothing but the sound.
    cursor(0, 2);
    write_u16(record(10) + screen::selected, 6);
    EXPECT_EQ(step(5), 10u);
    EXPECT_EQ(word(opened_word), -1);
    EXPECT_EQ(sound(), sound::start);
    write_u8(rec(2) + 0x7B, 1);
    EXPECT_EQ(step(5), 10u);
    EXPECT_EQ(word(opened_word), 0);
    EXPECT_EQ(kind(4), 0x634u);
    EXPECT_EQ(focus(), 4);
    EXPECT_NE(kind(8) & 0x80u, 0u);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, node(8) + node::y), 19.0f);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, node(9) + node::y), 12.0f);
    EXPECT_EQ(read_u8(node(9) + node::alpha), 0xFFu);
    // Closing (0x634 in submode 0) cancels the opened record.
    EXPECT_EQ(step(0x634), 10u);
    EXPECT_EQ(word(opened_word), -1);
    EXPECT_EQ(focus(), 6);
    EXPECT_EQ(kind(8) & 0x80u, 0u);
    // The delete tool asks first; the confirmation's callback clears the record.
    enter(0x628);
    cursor(0, 2);
    fakes().clear_calls();
    EXPECT_EQ(step(5), 10u);
    ASSERT_EQ(fakes().calls_to(message).size(), 1u);
    EXPECT_EQ(fakes().calls_to(message).front().args[0], 0x40Au);
    EXPECT_EQ(fakes().calls_to(message).front().args[1], 2u);
    EXPECT_EQ(v0(func_8015AD00, {2}), 0u);
    EXPECT_EQ(read_u8(rec(2) + 0x7B), 0u);
    EXPECT_EQ(mode(), 0x0040u);
    write_u8(rec(12), 9);
    call(func_8015AD00, {12});
    EXPECT_EQ(read_u8(rec(12)), 0u);
    EXPECT_EQ(mode(), 0x0060u);
    call(func_8015AD00, {16}); // no record 16: the word after the table stays
    EXPECT_EQ(mode(), 0x0060u);
}

TEST_F(RecordTransfer, DiscardReloadsTheRecordsAndGoesBack) {
    open_records();
    write_u8(rec(12) + 5, 9);
    write_u16(tvn2::frontend::shell::history_count, 2);
    EXPECT_EQ(step(0x638), 0x200u);
    EXPECT_EQ(read_u8(rec(12) + 5), 0u);
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::records_restore).size(), 1u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 1u);
    EXPECT_EQ(sound(), sound::back);
    EXPECT_TRUE(fakes().calls_to(records_write).empty());
}

TEST_F(RecordTransfer, ListsSortInTheirPassesTheLastDeciding) {
    characters();
    // Group 0 holds templates 1, 2 and 3 (values 1-3), group 1 template 4; a code without an
    // index is not listed.
    const std::uint16_t codes[][2] = {{0xC01, 1}, {0xC02, 2}, {0xC03, 3}, {0x999, 7}};
    for (std::uint32_t j = 0; j < 4; ++j) {
        const std::uint32_t group = tvn2::character_group_table + (j < 3 ? 0 : tvn2::character_group_bytes);
        const std::uint32_t slot = j < 3 ? j : 0;
        write_u16(group + 4 * slot, codes[j][0]);
        write_u16(group + 4 * slot + 2, codes[j][1]);
    }
    write_u16(tvn2::character_group_table + 0x20, 3);
    write_u16(tvn2::character_group_table + tvn2::character_group_bytes + 0x20, 1);
    // Keys: +6 orders 3, 2, 1; +0 orders 1, 3, 2; +8 orders 2, 1, 3.
    const std::int16_t keys[][3] = {{1, 9, 5}, {2, 1, 9}, {3, 5, 1}};
    for (std::uint32_t m = 0; m < 3; ++m) {
        write_u16(outcome_table + 10 * (m + 1) + 6, static_cast<std::uint16_t>(keys[m][0]));
        write_u16(outcome_table + 10 * (m + 1) + 0, static_cast<std::uint16_t>(keys[m][1]));
        write_u16(outcome_table + 10 * (m + 1) + 8, static_cast<std::uint16_t>(keys[m][2]));
    }
    const std::vector<std::uint8_t> orders[] = {{1, 2, 3}, {3, 2, 1}, {1, 3, 2}, {2, 1, 3}};
    for (std::uint32_t o = 0; o < 4; ++o) {
        ASSERT_EQ(v0(func_8015A150, {o}), 3u);
        EXPECT_EQ(read_bytes(outcome_order, 3), orders[o]) << o;
    }
    // Without the save-derived blocks nothing is listed.
    write_u32(fs::outcome_order_word, 0);
    EXPECT_EQ(v0(func_8015A150, {3}), 0u);
}

TEST_F(RecordTransfer, ListSubmodesOpenWithoutThePak) {
    pak(false);
    characters();
    write_u16(tvn2::character_group_table + 0x20, 0);
    for (std::uint32_t r = 0; r < 3; ++r) {
        write_u16(fs::entry_records + 58 * r + 0x12, 1);
    }
    EXPECT_EQ(v0(func_8015A3D8, {3}), 10u);
    EXPECT_TRUE(fakes().calls_to(pak_check).empty());
    EXPECT_EQ(mode(), 3u);
    EXPECT_EQ(kind(8), 0x3400u);
    EXPECT_EQ(read_u16(node(8) + node::state), 3u);
    EXPECT_EQ(read_u16(node(8) + node::home_y), 0u); // fewer than five rows: the first row stays
    EXPECT_EQ(focus(), 4);
    EXPECT_EQ(flags(6) & node::off, node::off);
    EXPECT_EQ(v0(func_8015A3D8, {2}), 10u);
    EXPECT_EQ(mode(), 2u);
    EXPECT_EQ(kind(8), 0x3300u);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(node(8) + node::home_y)), -8);
    EXPECT_FLOAT_EQ(tvn2::lwf(rdram, node(3) + node::x), 78.0f);
    EXPECT_EQ(read_u32(node(3) + node::shape), tvn2::menu::node_shape_table + tvn2::menu::node_shape_bytes * 56);
    // The list command re-sorts it.
    EXPECT_EQ(step(0x62E), 10u);
    EXPECT_EQ(kind(8), 0x3300u);
    // A submode outside 0-3 opens nothing.
    write_u16(mode_word, 2);
    EXPECT_EQ(v0(func_8015A3D8, {4}), 9u);
    EXPECT_EQ(mode(), 2u);
}

TEST_F(RecordTransfer, TakingACharacterNeedsAFreeSetUpEntry) {
    characters();
    serve_characters();
    open_records();
    write_u16(mode_word, 1);
    enter(0x626);
    EXPECT_EQ(kind(8), 0x3163u);
    cursor(1, 4);
    write_u32(edit_index, 7);
    const std::uint32_t before = live();
    EXPECT_EQ(step(5), 24u); // screen 24 opened for the entry, its edit blocks held
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + 12 * 7), 0xD05u);
    EXPECT_EQ(read_u32(edit_index), 8u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 4u);
    EXPECT_EQ(read_u16(edited_entry), 7u);
    EXPECT_NE(read_u32(edited_variants), 0u);
    EXPECT_EQ(live(), before + 6);
    // All 50 entries used: nothing is appended and screen 24 does not open.
    write_u16(edited_entry, 0);
    write_u32(edit_index, 50);
    write_u32(tvn2::frontend::shell::menu_mode_word, 0);
    const std::vector<std::uint8_t> after = read_bytes(tvn2::frontend::shell::setup_entry_table + 12 * 49, 24);
    EXPECT_EQ(step(5), 10u);
    EXPECT_EQ(read_u16(edited_entry), 0u);
    EXPECT_EQ(live(), before + 6);
    EXPECT_EQ(read_u32(edit_index), 50u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 0u);
    EXPECT_EQ(read_bytes(tvn2::frontend::shell::setup_entry_table + 12 * 49, 24), after);
}

TEST_F(RecordTransfer, SlotCopyAndSwapMoveAllTheirData) {
    characters();
    const std::uint32_t before = live();
    call(func_8015A82C, {3, 20, 0x626});
    EXPECT_EQ(read_u8(variant(20, 0)), 4u);
    EXPECT_EQ(read_u8(variant(20, 3) + 61), 4u);
    EXPECT_EQ(read_u8(character(20)), 0x83u);
    EXPECT_EQ(read_u8(small(20)), 0x43u);
    EXPECT_EQ(read_u8(variant(3, 0)), 4u);
    EXPECT_EQ(read_u16(mode_word), 0x0020u);
    EXPECT_EQ(live(), before);
    EXPECT_EQ(read_u32(tvn2::menu::edit::variants_word), 0u);
    EXPECT_EQ(read_u32(tvn2::menu::edit::character_word), 0u);
    write_u16(mode_word, 1);
    call(func_8015A82C, {5, 30, 0x629});
    EXPECT_EQ(read_u8(variant(30, 0)), 6u);
    EXPECT_EQ(read_u8(variant(5, 0)), 31u);
    EXPECT_EQ(read_u8(variant(5, 3) + 61), 31u);
    EXPECT_EQ(read_u8(character(5)), 0x80u + 30);
    EXPECT_EQ(read_u8(small(5)), 0x40u + 30);
    EXPECT_EQ(read_u8(small(30)), 0x45u);
    EXPECT_EQ(read_u8(outcome_table), 0x45u); // record 0 was the swap's temporary
    EXPECT_EQ(read_u16(mode_word), 0x0061u);
    EXPECT_EQ(live(), before);
    // Slots outside the grid copy nothing.
    call(func_8015A82C, {32, 3, 0x626});
    EXPECT_EQ(read_u8(variant(3, 0)), 4u);
}

// A slot whose code is not listed reads the default card and profile and 10-byte record 0, which
// every unlisted code shares: a copy onto it or a swap with it writes nothing, and a copy from it
// gives the destination the default look.
TEST_F(RecordTransfer, ASlotWithoutRecordsOfItsOwnLeavesTheSharedDefaultsAlone) {
    characters();
    write_u16(static_records + 0x20 * 12, 0x0999); // slot 12's code 0xC0D is no longer listed
    const auto defaults = [this] {
        std::vector<std::uint8_t> b;
        for (const auto& [at, bytes] : {std::pair{tvn2::default_card, tvn2::card_bytes},
                                        std::pair{tvn2::default_profile, 192u}, std::pair{outcome_table, 10u}}) {
            for (std::uint32_t i = 0; i < bytes; ++i) {
                b.push_back(read_u8(at + i));
            }
        }
        return b;
    };
    for (std::uint32_t i = 0; i < tvn2::card_bytes; ++i) {
        write_u8(tvn2::default_card + i, 0x5A);
    }
    write_u8(tvn2::default_profile, 0x5B);
    write_u8(outcome_table, 0x5C);
    const std::vector<std::uint8_t> before = defaults();
    struct Case {
        std::uint32_t from, to, tool;
    };
    for (const Case c : {Case{3, 12, 0x626}, Case{12, 20, 0x629}, Case{20, 12, 0x629}}) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " tool " << std::hex << c.tool);
        call(func_8015A82C, {c.from, c.to, c.tool});
        EXPECT_EQ(defaults(), before);
        EXPECT_EQ(read_u8(variant(3, 0)), 4u);
        EXPECT_EQ(read_u8(variant(20, 0)), 21u);
        EXPECT_EQ(read_u8(character(20)), 0x80u + 20);
        EXPECT_EQ(read_u16(mode_word), 0u);
    }
    call(func_8015A82C, {12, 20, 0x626});
    EXPECT_EQ(defaults(), before);
    EXPECT_EQ(read_u8(variant(20, 0)), 0x5Au);
    EXPECT_EQ(read_u8(character(20)), 0x5Bu);
    EXPECT_EQ(read_u8(small(20)), 0x5Cu);
    EXPECT_EQ(read_u16(mode_word), 0x0020u);
    // A listed pak-side slot whose side's blocks are not loaded looks up the defaults too.
    write_u32(tvn2::edited_card_block, 0);
    write_u32(tvn2::edited_profile_block, 0);
    write_u16(mode_word, 0);
    call(func_8015A82C, {3, 21, 0x626});
    EXPECT_EQ(defaults(), before);
    EXPECT_EQ(read_u16(mode_word), 0u);
}

TEST_F(RecordTransfer, ASlotCopyWithoutItsBlocksCopiesNothing) {
    characters();
    // Fill the heap; keep one 0x100-byte block to give back, which holds the 248-byte block but
    // leaves no room for the 192-byte one.
    const std::uint32_t hundred = fill_heap_keeping(0x100);
    ASSERT_NE(hundred, 0u);
    for (const bool first_fits : {false, true}) {
        if (first_fits) {
            call(func_80000A00, {hundred});
        }
        const std::uint32_t before = live();
        call(func_8015A82C, {3, 20, 0x629});
        EXPECT_EQ(read_u8(variant(20, 0)), 21u) << first_fits;
        EXPECT_EQ(read_u8(variant(3, 0)), 4u);
        EXPECT_EQ(read_u16(mode_word), 0u);
        EXPECT_EQ(live(), before) << first_fits;
        EXPECT_EQ(read_u32(tvn2::menu::edit::variants_word), 0u);
        EXPECT_EQ(read_u32(tvn2::menu::edit::character_word), 0u);
    }
}

// The core's frame stage of screen 10: while a column header is focused it moves the grid cursor
// with the held directions and, once the pak is gone, cancels a level each frame and stays; with
// a button focused and no pak the screen goes back.
TEST_F(RecordTransfer, TheCoreStageMovesTheCursorAndFollowsThePak) {
    open_records();
    enter(0x627);
    write_u16(tvn2::frontend::shell::current_screen, 10);
    write_u16(record(10) + screen::slide, 0);
    write_u16(record(10) + screen::slide_speed, 0);
    for (std::uint32_t k = 0; k < 10; ++k) {
        write_u8(node(k) + node::alpha, 255); // takes input
        write_u16(node(k) + node::prompt, 0);
    }
    write_u16(history, 0x0009);
    write_u16(tvn2::frontend::shell::history_count, 1);
    const auto frame = [this](std::uint16_t repeat) {
        write_u16(tvn2::frontend::pad_pressed, 0);
        write_u16(pad_repeat, repeat);
        call(func_80124810);
    };
    frame(button::d_down);
    EXPECT_EQ(at(), std::make_pair(0, 1));
    EXPECT_EQ(focus(), 6);
    EXPECT_EQ(kind(8), 0x7801u);
    EXPECT_EQ(kind(9), 0x7901u);
    frame(button::d_right); // row 9 is row 1 of the pak column
    EXPECT_EQ(at(), std::make_pair(1, 1));
    EXPECT_EQ(focus(), 7);
    EXPECT_EQ(kind(8), 0x7809u);
    write_u32(picked_word, 9);
    frame(button::d_down);
    EXPECT_EQ(at(), std::make_pair(1, 2));
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 10u);

    // The pak taken out: the picked source is dropped and the cursor goes back to it; the next
    // frame leaves the grid for the buttons. Neither takes a history entry.
    pak(false);
    frame(button::d_down);
    EXPECT_EQ(at(), std::make_pair(1, 1));
    EXPECT_EQ(word(picked_word), -1);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 10u);
    frame(0);
    EXPECT_EQ(focus(), 1); // the tool's button
    EXPECT_EQ(kind(4), 0x637u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 1u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 10u);
    frame(0);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 9u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 0u);
}

} // namespace
