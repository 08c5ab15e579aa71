// Screen 26, the appearance editor, on screens built by the real menu init: the mode switch and
// its range check, the colour writer's routing, the list scroll, the colour picker and the colour
// fill, the category, item list and confirm commands through the dispatcher and the back step,
// the load and store round trip through the work record and the real section-2 packer (put at its
// vram by the test, as the editor reaches it through the lookup), and the screen's wiring in the
// frame logic.
#include "support/menu_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/participants.h"
#include "tvn2_testing/menu_command_fakes.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace ap = tvn2::menu::appearance;
namespace sl = tvn2::frontend::shell::slot;
using tvn2_test::NodeSpec;

constexpr std::uint32_t slot_at = 0x80300000u; // actor slot 0
constexpr tvn2::RecordAt<tvn2::frontend::shell::DisplaySlot> slot_view{slot_at};
constexpr std::uint32_t work_at = 0x80301000u;   // the work record
constexpr std::uint32_t source_at = 0x80302000u; // the packed source record
constexpr std::uint32_t items_at = 0x80303000u;  // group items, 6 bytes each
constexpr std::uint32_t tables_at = 0x80304000u; // colour tables and choice records
constexpr std::uint32_t entries = (slot_view + ap::slot_entries[0]).addr;
constexpr std::uint32_t all_ones = 0xFFFFFFFFu;

// The entry list i edits: lists 0-2 entries 0-2, lists 3-11 entries 10-18, mode 0's lists 13-19
// entries 3-9 and mode 1's lists 20-24 entries 3-7; list 12 edits none.
constexpr std::uint8_t entry_of(std::uint32_t i) {
    return i < 3     ? static_cast<std::uint8_t>(i)
           : i < 12  ? static_cast<std::uint8_t>(i + 7)
           : i == 12 ? std::uint8_t{0xFF}
           : i < 20  ? static_cast<std::uint8_t>(i - 10)
                     : static_cast<std::uint8_t>(i - 17);
}
// Colour index 0 stands for code 0, 1-26 for 5-30 (five bits) and 27-47 for 0x5B-0x6F.
constexpr std::uint8_t code(std::uint32_t k) {
    return static_cast<std::uint8_t>(k == 0 ? 0 : k < 27 ? k + 4 : 0x40 + k);
}

class Appearance : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        std::vector<NodeSpec> nodes(16);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].x = static_cast<std::int16_t>(10 * i);
            nodes[i].y = static_cast<std::int16_t>(6 * i);
        }
        for (std::size_t i = 0; i < 8; ++i) {
            nodes[i].action = 0x42C;
        }
        nodes[9].action = 0x42D;
        nodes[10].action = 0x42E;
        nodes[11].action = 0x429;
        nodes[12].action = 0x42A;
        nodes[13].action = 0x42B;
        nodes[14].action = 0x42F;
        tables.screen(25, std::vector<NodeSpec>(4, NodeSpec{.action = 26}));
        tables.screen(26, nodes);
        tables.screen(overlay_screen, std::vector<NodeSpec>(17));
        init();
        for (const std::uint32_t s : {25u, 26u}) {
            write_u16(record(s) + screen::slide, 0);
            write_u16(record(s) + screen::slide_speed, 0);
        }
        write_u16(tvn2::frontend::shell::current_screen, 26);
        fakes().install(tvn2_testing::menu_command_fake_table());
        quorix::add_loaded_function(tvn2::frontend_card_build, func_800FDC40_s2);

        write_u32(tvn2::frontend::shell::slots_word, slot_at);
        write_u32(edit::work_word, work_at);
        write_u32(edit::edited_variant_word, source_at);
        write_u16(tvn2::frontend::shell::options::unlock_list + 2, 0xFFFF); // no value needs an unlock flag
        for (std::uint32_t i = 0; i < ap::list_count; ++i) {
            list(i, 0, 0);
        }
        for (std::uint32_t k = 0; k < ap::colour_code_count; ++k) {
            write_u8(ap::colour_codes + k, code(k));
        }
        write_u32(sound_request, all_ones);
    }

    // List i's record: `colours` colours at index byte `offset`, one group of every value below
    // the property's count, its own entry and routing.
    void list(std::uint32_t i, std::int8_t colours, std::int8_t offset, std::uint8_t routing = 0) {
        const std::uint32_t r = tvn2::frontend::shell::options::list_table + ap::list_record_bytes * i;
        write_u16(r + ap::list::first_group, static_cast<std::uint16_t>(i));
        write_u8(r + ap::list::groups, 1);
        write_u8(r + ap::list::colour_offset, static_cast<std::uint8_t>(offset));
        write_u8(r + ap::list::colours, static_cast<std::uint8_t>(colours));
        write_u8(r + ap::list::entry, entry_of(i));
        write_u8(r + ap::list::routing, routing);
    }
    // Group record g: these item values (an empty list: every value below the count).
    void group(std::uint32_t g, const std::vector<std::uint16_t>& values) {
        static std::uint32_t next = items_at;
        const std::uint32_t r = tvn2::frontend::shell::options::group_table + 8 * g;
        write_u32(r, next);
        write_u16(r + 6, static_cast<std::uint16_t>(values.size()));
        for (const std::uint16_t v : values) {
            write_u16(next, v);
            next += 6;
        }
    }
    std::uint32_t node(std::uint32_t k) const { return node_of(26, k); }
    std::uint16_t kind(std::uint32_t k) const { return read_u16(node(k) + node::kind); }
    std::uint16_t flags(std::uint32_t k) const { return read_u16(node(k) + node::flags); }
    std::uint16_t state(std::uint32_t k) const { return read_u16(node(k) + node::state); }
    std::int16_t half(std::uint32_t k, std::uint32_t f) const {
        return static_cast<std::int16_t>(read_u16(node(k) + f));
    }
    std::int8_t choice(std::uint32_t i) const { return static_cast<std::int8_t>(read_u8(ap::choice_bytes + i)); }
    void set_choice(std::uint32_t i, std::uint8_t v) { write_u8(ap::choice_bytes + i, v); }
    std::uint8_t colour(std::uint32_t i) const { return read_u8(ap::colour_bytes + i); }
    std::uint8_t entry(std::uint32_t e, std::uint32_t b) const { return read_u8(entries + 3 * e + b); }
    std::int16_t focus() const { return static_cast<std::int16_t>(read_u16(ap::focus)); }
    std::uint32_t sound() const { return read_u32(sound_request); }
    std::int32_t run(std::uint32_t code) {
        return static_cast<std::int32_t>(
            v0(func_80120A84, {record(26), code, node(static_cast<std::uint32_t>(focus()))}));
    }
    std::int32_t frame(std::uint16_t repeat, std::uint16_t pressed = 0) {
        write_u16(pad_repeat, repeat);
        write_u16(tvn2::frontend::pad_pressed, pressed);
        return static_cast<std::int32_t>(v0(func_80162BD0));
    }
    void history_of(std::initializer_list<std::uint16_t> h) {
        std::uint32_t i = 0;
        for (const std::uint16_t e : h) {
            write_u16(history + 2 * i++, e);
        }
        write_u16(tvn2::frontend::shell::history_count, static_cast<std::uint16_t>(i));
    }
    std::int16_t count() const { return static_cast<std::int16_t>(read_u16(tvn2::frontend::shell::history_count)); }
    // Property p's node 0 with its item list opened from it (item `chosen`), the list cursor on
    // position `pos` of its window.
    void open_list(std::uint32_t p, std::uint8_t chosen) {
        write_u16(node(0) + node::kind, static_cast<std::uint16_t>(ap::property_kind + p));
        write_u8(node(0) + node::variant, static_cast<std::uint8_t>(p));
        write_u16(node(0) + node::state, chosen);
        write_u16(ap::focus, 0);
        call(func_801624E8, {p});
    }
};

TEST_F(Appearance, ModeSwitchRunsOnlyForANewModeAndHoldsChoicesBelowTheirCounts) {
    write_u16(node(0) + node::kind, 0x5500);
    write_u16(node(0) + node::state, 9);
    write_u16(node(0) + ap::field::count, 4);
    write_u16(node(0) + ap::field::group, 2);
    write_u16(node(1) + node::kind, ap::no_kind);
    write_u16(node(2) + node::kind, 0x5502);
    write_u16(node(2) + node::state, 16);
    set_choice(0, 9);  // property 0 has 9 items: out of range
    set_choice(2, 16); // property 2 has 16, but its node lies past the scan's end
    set_choice(5, 6);  // 7 items: kept
    set_choice(20, 2);
    write_u8(ap::mode1_values, 3);
    write_u8(ap::mode1_values + 4, 0x77);
    write_u8(entries + 11, 0xEE);
    call(func_80161264, {0});
    EXPECT_EQ(choice(0), 9); // the mode it has: nothing happens
    EXPECT_EQ(entry(3, 2), 0xEEu);

    call(func_80161264, {1});
    EXPECT_EQ(read_u8(ap::mode_byte), 1u);
    EXPECT_EQ(entry(3, 2), 1u);      // the mode in slot 0
    EXPECT_EQ(entry(3, 0), 2u);      // list 20's choice
    EXPECT_EQ(entry(3, 1), 0x77u);   // the mode-1 single value
    EXPECT_EQ(entry(6, 1), code(3)); // a mode-1 colour as its code
    EXPECT_EQ(choice(0), 0);
    EXPECT_EQ(state(0), 0u);
    EXPECT_EQ(half(0, ap::field::count), 0);
    EXPECT_EQ(half(0, ap::field::group), 0);
    EXPECT_EQ(choice(2), 0);
    EXPECT_EQ(state(2), 16u);
    EXPECT_EQ(choice(5), 6);
    // The apply step clears slot 0 and always switches, here to mode 1 again.
    write_u8(entries + 60, 0xEE);
    set_choice(13, 4);
    call(func_80161464);
    EXPECT_EQ(read_u8(entries + 60), 0u);
    EXPECT_EQ(entry(3, 0), 2u);
    EXPECT_EQ(entry(3, 2), 1u);
    EXPECT_EQ(read_u8(ap::mode_byte), 1u);
}

TEST_F(Appearance, ColourWriterFollowsTheListRouting) {
    struct Case {
        const char* name;
        std::uint32_t list;
        std::uint8_t routing;
        std::int8_t colours;
        std::uint32_t mask;
        std::uint32_t entry; // where the first colour goes
        std::array<std::uint8_t, 2> first;
        std::array<std::uint8_t, 2> seventeen; // list 17's entry (entry 7) bytes 1 and 2
    };
    const std::array<std::uint8_t, 4> indices = {4, 9, 11, 2};
    const Case cases[] = {
        {"own entry, both colours", 5, 0, 2, 3, 12, {code(4), code(9)}, {0, 0}},
        {"only set bits take an index", 5, 0, 2, 2, 12, {0, code(4)}, {0, 0}},
        {"into list 0's entry", 5, 0x41, 2, 3, 0, {code(4), code(9)}, {0, 0}},
        {"into list 16's entry", 5, 0x0A, 1, 1, 6, {code(4), 0}, {0, 0}},
        {"into list 13's entry", 5, 0x81, 1, 1, 3, {code(4), 0}, {0, 0}},
        {"colour 2 goes on into list 17's", 5, 0, 4, 0xF, 12, {code(4), code(9)}, {code(11), code(2)}},
        {"no entry at all", 5, 0xFF, 2, 3, 12, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < ap::record_bytes; ++i) {
            write_u8(entries + i, 0);
        }
        for (std::uint32_t k = 0; k < indices.size(); ++k) {
            write_u8(0x80305000u + k, indices[k]);
        }
        list(c.list, c.colours, 0, c.routing);
        call(func_801610C8, {c.list, c.mask, 0x80305000u});
        EXPECT_EQ(entry(c.entry, 1), c.first[0]) << c.name;
        EXPECT_EQ(entry(c.entry, 2), c.first[1]) << c.name;
        EXPECT_EQ(entry(7, 1), c.seventeen[0]) << c.name;
        EXPECT_EQ(entry(7, 2), c.seventeen[1]) << c.name;
        std::uint32_t written = 0, expected = 0;
        for (std::uint32_t i = 0; i < ap::record_bytes; ++i) {
            written += read_u8(entries + i) != 0;
        }
        for (const std::uint8_t b : {c.first[0], c.first[1], c.seventeen[0], c.seventeen[1]}) {
            expected += b != 0;
        }
        EXPECT_EQ(written, expected) << c.name;
    }
    // An entry index past the record's 20 entries names none: nothing is written there.
    list(5, 2, 0);
    write_u8(tvn2::frontend::shell::options::list_table + ap::list_record_bytes * 5 + ap::list::entry, 25);
    call(func_801610C8, {5, 3, 0x80305000u});
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read_u8(entries + 3 * 25 + i), 0u) << i;
    }
}

TEST_F(Appearance, ListScrollKeepsTheWindowInsideTheList) {
    struct Case {
        const char* name;
        std::int16_t count;
        std::int16_t top;
        std::int8_t row;
        std::uint16_t pad;
        std::int16_t top_after;
        std::int8_t row_after;
        std::uint32_t v0;
    };
    const Case cases[] = {
        {"short list: down at its last row stays", 5, 0, 4, button::d_down, 0, 4, 0},
        {"short list: a page down stops at row 4", 5, 0, 0, button::c_down, 0, 4, all_ones},
        {"end of the list: down stays", 20, 12, 7, button::d_down, 12, 7, 0},
        {"a page up from row 3", 20, 12, 3, button::c_up, 7, 0, all_ones},
        {"up at the top stays", 20, 0, 0, button::d_up, 0, 0, 0},
        {"down past the window scrolls it", 20, 0, 7, button::d_down, 1, 7, all_ones},
        {"up over the window's top", 20, 5, 0, button::d_up, 4, 0, all_ones},
        {"no button", 20, 5, 3, 0, 5, 3, 0},
    };
    const std::uint32_t n = node(9);
    for (const Case& c : cases) {
        write_u16(n + ap::field::count, static_cast<std::uint16_t>(c.count));
        write_u16(n + ap::field::top, static_cast<std::uint16_t>(c.top));
        write_u8(n + node::edited, static_cast<std::uint8_t>(c.row));
        write_u16(pad_repeat, c.pad);
        EXPECT_EQ(v0(func_80162AC4, {n, 8}), c.v0) << c.name;
        EXPECT_EQ(half(9, ap::field::top), c.top_after) << c.name;
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(n + node::edited)), c.row_after) << c.name;
    }
}

TEST_F(Appearance, ColourPickerMovesOverItsPalette) {
    struct Case {
        const char* name;
        std::uint16_t mask; // the picker's +0x62
        std::int8_t which;
        std::uint8_t cell;
        std::uint16_t repeat, pressed;
        std::uint8_t after;
        std::int8_t which_after;
    };
    const Case cases[] = {
        {"four columns: right from column 3 wraps in its row", 0x41, 0, 0x13, button::d_right, 0, 0x10, 0},
        {"four columns: left from column 0 wraps in its row", 0x41, 0, 0x10, button::d_left, 0, 0x13, 0},
        {"four columns: C-up does nothing", 0x41, 0, 0x12, 0, button::c_up, 0x12, 0},
        {"eight columns: right from column 7", 0x81, 0, 0x07, button::d_right, 0, 0x00, 0},
        {"twelve columns: right from column 11", 0x01, 0, 0x2B, button::d_right, 0, 0x20, 0},
        {"C-up from row 0 goes to row 2", 0x01, 0, 0x05, 0, button::c_up, 0x25, 0},
        {"C-down from row 2 goes to row 0", 0x01, 0, 0x25, 0, button::c_down, 0x05, 0},
        {"C-down from row 1 goes to row 2", 0x01, 0, 0x15, 0, button::c_down, 0x25, 0},
        {"down chooses the next colour", 0x03, 1, 0x05, button::d_down, 0, 0x05, 0},
        {"up from the first wraps to the last", 0x03, 0, 0x05, button::d_up, 0, 0x05, 1},
        {"a cursor past the six colours edits nothing", 0x00, 7, 0x05, button::d_right, 0, 0x05, 7},
    };
    const std::uint32_t n = node(10);
    write_u16(ap::focus, 10);
    list(5, 2, 10);
    for (const Case& c : cases) {
        write_u8(n + node::variant, 5);
        write_u16(n + node::state, c.mask);
        write_u16(n + node::bounce, 0);
        write_u8(n + node::edited, static_cast<std::uint8_t>(c.which));
        const std::uint32_t cell = n + ap::field::colours + static_cast<std::uint32_t>(c.which < 6 ? c.which : 0);
        write_u8(cell, c.cell);
        write_u8(entries + 3 * 12 + 1, 0);
        write_u32(sound_request, all_ones);
        EXPECT_EQ(frame(c.repeat, c.pressed), -1) << c.name;
        EXPECT_EQ(read_u8(cell), c.after) << c.name;
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(n + node::edited)), c.which_after) << c.name;
        if (c.after != c.cell) { // the model shows the colour at once
            EXPECT_EQ(sound(), sound::value) << c.name;
            EXPECT_EQ(read_u8(entries + 3 * 12 + 1), code(c.after)) << c.name;
        } else if (c.which_after != c.which) {
            EXPECT_EQ(sound(), sound::cursor) << c.name;
        }
    }
    // While the picker moves, its colours are filled and the screen stays.
    write_u16(n + node::bounce, 3);
    write_u16(tvn2::frontend::shell::current_screen, 26);
    EXPECT_EQ(frame(button::d_right), 26);
}

TEST_F(Appearance, ColourFillShowsTheColoursOfTheMask) {
    constexpr std::uint32_t table = tables_at;
    write_u32(tvn2::menu::appearance::colour_table_words, table); // property 1's colour table
    write_u16(table + 0, 0xF801);                                 // red
    write_u16(table + 2, 0x1234);
    write_u16(table + 4, 0x003E); // blue
    write_u8(ap::mask_bytes, 0x05);
    list(1, 2, 6);
    write_u8(ap::colour_bytes + 6, 0x21);
    write_u8(ap::colour_bytes + 8, 0x02);
    const std::uint32_t n = node(10);
    write_u8(n + node::variant, 1);
    write_u16(n + node::state, 0x0300);
    call(func_80162318, {n});
    EXPECT_EQ(state(10), 0x0305u);
    EXPECT_EQ(read_u8(n + ap::field::colours), 0x21u);
    EXPECT_EQ(read_u8(n + ap::field::colours + 1), 0x02u);
    EXPECT_EQ(read_u8(ap::shown_colour_bytes + 1), 0x02u);
    EXPECT_EQ(read_u16(ap::shown_colour_words), 0x001Fu);
    EXPECT_EQ(read_u16(ap::shown_colour_words + 2), 0x7C00u);
    // Property 0: one colour on four columns, and no colour table.
    list(0, 1, 0);
    write_u8(n + node::variant, 0);
    call(func_80162318, {n});
    EXPECT_EQ(state(10), 0x0341u);
    EXPECT_EQ(read_u16(ap::shown_colour_words), 0u);
    // The mask getter by property.
    const std::pair<std::uint32_t, std::uint32_t> masks[] = {{0, 0x41}, {13, 0x41}, {15, 0x81}, {22, 0x81},
                                                             {1, 0x05}, {5, 0},     {25, 0},    {200, 0}};
    for (const auto& [p, m] : masks) {
        EXPECT_EQ(v0(func_8016224C, {p}), m) << p;
    }
}

TEST_F(Appearance, CategoryOpensItsPropertiesAndTheBackStepClosesIt) {
    set_choice(0, 3);
    write_u16(ap::focus, 12);
    history_of({0x0C1A}); // the A press on node 12
    EXPECT_EQ(run(0x42A), 26);
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(kind(k), 0x5500u + k) << k;
        EXPECT_EQ(flags(k) & 0x0Fu, 0u) << k;
        EXPECT_EQ(read_u8(node(k) + node::alpha), 0xFFu) << k;
    }
    EXPECT_EQ(state(0), 3u); // the choice
    for (std::uint32_t k = 6; k < 8; ++k) {
        EXPECT_EQ(kind(k), 0xFFFFu) << k;
        EXPECT_EQ(flags(k) & node::off, node::off) << k;
    }
    EXPECT_EQ(tvn2::lwf(rdram, node(12) + node::y), -48.0f);
    EXPECT_EQ(flags(11) & node::fade_out, node::fade_out);
    EXPECT_EQ(flags(13) & node::fade_out, node::fade_out);
    EXPECT_EQ(state(14), 1u);
    EXPECT_EQ(kind(14), ap::view_kind);
    EXPECT_EQ(tvn2::lwf(rdram, node(14) + node::x), 145.0f); // half-way between 140 and 150
    EXPECT_EQ(focus(), 0);

    EXPECT_EQ(v0(func_8011E354, {record(26)}), 26u);
    EXPECT_EQ(focus(), 12);
    EXPECT_EQ(state(14), 0u);
    EXPECT_EQ(kind(14), ap::leave_kind);
    EXPECT_EQ(flags(11) & node::fade_out, 0u);
    EXPECT_EQ(tvn2::lwf(rdram, node(3) + node::y), 72.0f); // back under node 12

    // Category 0x429 in mode 1 shows five properties from 20 and hides nodes 5-7; with
    // GroupScreenMode 4 the focus stays on node 14, which keeps its kind.
    write_u8(node(11) + node::edited, 1);
    write_u16(node(14) + node::kind, 0x0600);
    write_u32(tvn2::frontend::shell::menu_mode_word, ap::view_only_mode);
    write_u16(ap::focus, 11);
    EXPECT_EQ(run(0x429), 26);
    EXPECT_EQ(kind(0), 0x5514u);
    EXPECT_EQ(kind(4), 0x5518u);
    EXPECT_EQ(kind(5), 0xFFFFu);
    EXPECT_EQ(flags(0) & 0x8u, 0x8u); // read-only mark
    EXPECT_EQ(read_u8(ap::mode_byte), 1u);
    EXPECT_EQ(focus(), 14);
    EXPECT_EQ(kind(14), 0x0600u);
}

TEST_F(Appearance, ConfirmingAnItemThatPutsAnotherOutOfRangeResetsItAndReappliesOnce) {
    // Property 3 has one item once property 1's choice names a choice record with a half +4.
    constexpr std::uint32_t record = tables_at + 0x100;
    write_u32(tvn2::choice3_records + 4 * 6, record);
    write_u16(record + 4, 1);
    for (const std::uint8_t item : {std::uint8_t{6}, std::uint8_t{5}}) {
        set_choice(3, 5);
        write_u8(entries + 61, 0xEE); // cleared only by the apply step
        open_list(1, 2);
        EXPECT_EQ(focus(), 9);
        EXPECT_EQ(state(0), 0x8002u); // the owner of the open list
        write_u8(node(9) + node::edited, static_cast<std::uint8_t>(item));
        history_of({0x001A, 0x091A});
        EXPECT_EQ(run(0x42E), back_code);
        EXPECT_EQ(count(), 0);
        EXPECT_EQ(choice(1), item);
        EXPECT_EQ(state(0), item);
        EXPECT_EQ(choice(3), item == 6 ? 0 : 5) << int{item};
        EXPECT_EQ(read_u8(entries + 61), item == 6 ? 0u : 0xEEu) << int{item};
        EXPECT_EQ(sound(), sound::start);
    }
}

TEST_F(Appearance, TakingAnItemWaitsForTheModelThenConfirmsOrOpensThePicker) {
    // Property 5 has no colours: once the model matches, 0x42D confirms and goes back.
    set_choice(5, 3);
    open_list(5, 3);
    write_u8(node(9) + node::edited, 4); // item 4 under the cursor
    history_of({0x001A, 0x091A});
    EXPECT_EQ(run(0x42D), 26); // the model differs from its build: wait
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(entry(12, 0), 4u);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::scene_layout),
              static_cast<std::uint32_t>(-15 - 5)); // the list's property
    tvn2::sb(rdram, slot_view + sl::built_parts[3 * 12], 4);
    history_of({0x001A, 0x091A});
    EXPECT_EQ(run(0x42D), back_code);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(choice(5), 4);
    EXPECT_EQ(sound(), sound::start);

    // Property 1 has colours: the picker takes the focus and the screen stays.
    write_u8(ap::mask_bytes, 0x01);
    list(1, 1, 2);
    open_list(1, 0);
    write_u8(node(9) + node::edited, 0);
    for (std::uint32_t i = 0; i < 60; ++i) {
        tvn2::sb(rdram, slot_view + sl::built_parts[i], read_u8(entries + i));
    }
    history_of({0x001A, 0x091A});
    EXPECT_EQ(run(0x42D), 26);
    EXPECT_EQ(focus(), 10);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(state(0), 0u); // the item taken onto the owner
    // B from the picker: back to the list, the owner marked again.
    call(func_801624E8, {0xFFFFFFFEu});
    EXPECT_EQ(state(0), 0x8000u | 0u);
    EXPECT_EQ(state(10) & 0x300u, 0x100u);
}

TEST_F(Appearance, ItemListChangesGroupsSkippingEmptyOnesAndPreviewsAfterSevenFrames) {
    // List 5 with four groups: 1 and 2 empty (their values past the count), 0 and 3 not.
    const std::uint32_t r = tvn2::frontend::shell::options::list_table + ap::list_record_bytes * 5;
    write_u16(r + ap::list::first_group, 40);
    write_u8(r + ap::list::groups, 4);
    group(40, {1, 2});
    group(41, {100});
    group(42, {200});
    group(43, {5, 6, 3});
    open_list(5, 2);
    EXPECT_EQ(half(9, ap::field::group), 0);
    EXPECT_EQ(half(9, ap::field::count), 2);
    write_u32(ap::preview_key, 0);
    write_u32(ap::preview_frames, 0);
    EXPECT_EQ(frame(button::r), -1);
    EXPECT_EQ(half(9, ap::field::group), 3);
    EXPECT_EQ(half(0, ap::field::group), 3);
    EXPECT_EQ(half(9, ap::field::count), 3);
    EXPECT_EQ(sound(), sound::member_step);
    EXPECT_EQ(frame(button::l), -1); // back over the empty groups
    EXPECT_EQ(half(9, ap::field::group), 0);
    EXPECT_EQ(frame(button::d_left), -1); // and wrapping
    EXPECT_EQ(half(9, ap::field::group), 3);
    // The item under the cursor goes onto the model after seven frames at rest.
    write_u8(node(9) + node::edited, 1);
    write_u8(entries + 3 * 12, 0);
    for (int f = 0; f < 3; ++f) {
        frame(0);
    }
    EXPECT_EQ(entry(12, 0), 0u);
    for (int f = 0; f < 7; ++f) {
        frame(0);
    }
    EXPECT_EQ(entry(12, 0), 6u);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(ap::preview_frames)), 0); // the picker refilled
    // Every group empty: each is tried once and the search ends where it began, with no sound.
    group(40, {400});
    group(43, {300});
    write_u16(node(9) + ap::field::group, 0);
    write_u32(sound_request, all_ones);
    EXPECT_EQ(frame(button::r), -1);
    EXPECT_EQ(half(9, ap::field::group), 0);
    EXPECT_EQ(sound(), all_ones);
    // One group: L and R move nothing but the cursor stays where it is.
    write_u8(r + ap::list::groups, 1);
    EXPECT_EQ(frame(button::r | button::d_down), -1);
    EXPECT_EQ(half(9, ap::field::group), 0);
}

TEST_F(Appearance, LoadAndStoreRoundTripThroughTheWorkRecord) {
    list(0, 1, 0);
    list(1, 2, 2);
    list(10, 2, 20);
    list(13, 1, 26);
    // A work record packed into the source with the real packer: mode 0, items and colour codes.
    std::array<std::uint8_t, ap::record_bytes> w{};
    w[0] = 7;       // list 0's item
    w[1] = 2;       // list 0's first colour, stored as it is
    w[3] = 100;     // list 1's item
    w[4] = code(9); // its colours
    w[5] = code(21);
    w[51] = 12; // list 10 (entry 17)
    w[52] = code(1);
    w[53] = code(20);
    w[9] = 3;     // list 13
    w[21] = 9;    // list 17 (entry 7), its colours not packed in mode 0
    w[57] = 0x5A; // the source's extra byte
    for (std::uint32_t i = 0; i < w.size(); ++i) {
        write_u8(work_at + i, w[i]);
    }
    call(func_800FDC40_s2, {work_at, source_at});
    std::array<std::uint8_t, 22> packed{};
    for (std::uint32_t i = 0; i < packed.size(); ++i) {
        packed[i] = read_u8(source_at + ap::source_extra + i);
    }
    for (std::uint32_t i = 0; i < w.size(); ++i) {
        write_u8(work_at + i, 0xCC);
    }

    call(func_80161564);
    EXPECT_EQ(choice(0), 7);
    EXPECT_EQ(colour(0), 2u);  // as stored
    EXPECT_EQ(colour(26), 2u); // list 0's colour again, beside the mode
    EXPECT_EQ(choice(1), 100);
    EXPECT_EQ(colour(2), 9u); // indices, not codes
    EXPECT_EQ(colour(3), 21u);
    EXPECT_EQ(choice(10), 12);
    EXPECT_EQ(colour(20), 1u);
    EXPECT_EQ(colour(21), 20u);
    EXPECT_EQ(choice(13), 3);
    EXPECT_EQ(choice(17), 9);
    EXPECT_EQ(read_u8(node(11) + node::edited), 0u);
    EXPECT_EQ(entry(1, 1), code(9)); // applied to slot 0
    EXPECT_EQ(entry(7, 0), 9u);

    call(func_80161960);
    for (std::uint32_t i = 0; i < packed.size(); ++i) {
        EXPECT_EQ(read_u8(source_at + ap::source_extra + i), packed[i]) << i;
    }
    // A changed choice and colour reach the source.
    set_choice(1, 55);
    write_u8(ap::colour_bytes + 3, 4);
    call(func_80161960);
    call(func_800FDC04, {source_at, work_at + 0x100});
    EXPECT_EQ(read_u8(work_at + 0x100 + 3), 55u);
    EXPECT_EQ(read_u8(work_at + 0x100 + 5), code(4));
    EXPECT_EQ(read_u8(work_at + 0x100 + 4), code(9));
    // Without a source record in guest memory the store packs nothing and nothing faults.
    write_u32(edit::edited_variant_word, 0);
    call(func_80161960);
    call(func_80161564);
}

TEST_F(Appearance, CopyingAChoiceNeedsBothPropertiesOnTheScreen) {
    for (std::uint32_t k = 0; k < 3; ++k) {
        write_u8(node(k) + node::variant, static_cast<std::uint8_t>(k + 1));
        write_u16(node(k) + node::flags, 0);
    }
    write_u16(node(1) + node::state, 0x0042);
    set_choice(2, 8);
    write_u8(ap::colour_bytes + 4, 3);
    write_u8(ap::colour_bytes + 5, 6);
    list(1, 2, 2);
    call(func_80162124, {1, 2});
    EXPECT_EQ(state(0), 0x0042u);
    EXPECT_EQ(choice(1), 8);
    EXPECT_EQ(colour(2), 3u);
    EXPECT_EQ(colour(3), 6u);
    EXPECT_EQ(entry(1, 0), 8u);
    EXPECT_EQ(entry(1, 1), code(3));
    EXPECT_EQ(entry(1, 2), code(6));
    // A target with no node on the screen changes nothing; nor does a property whose colours
    // would lie past the colour index bytes, whose neighbour is the source record's pointer.
    set_choice(4, 1);
    call(func_80162124, {4, 2});
    EXPECT_EQ(choice(4), 1);
    write_u8(node(2) + node::variant, 24);
    call(func_80162124, {24, 1});
    EXPECT_EQ(choice(24), 8);
    EXPECT_EQ(read_u32(edit::edited_variant_word), source_at);
}

TEST_F(Appearance, TheFrameLogicEntersTheScreenAndRunsItsSteps) {
    // An A press on screen 25's node, whose action is screen 26, runs the change step.
    write_u16(tvn2::frontend::shell::current_screen, 25);
    write_u16(record(25) + screen::selected, 0);
    write_u8(node_of(25, 0) + node::alpha, 255);
    set_choice(0, 4);
    write_u32(edit::edited_variant_word, 0); // nothing to unpack: the work record as it is
    write_u8(work_at + 0, 2);                // list 0's item
    write_u16(tvn2::frontend::pad_pressed, button::a);
    write_u16(pad_repeat, 0);
    call(func_80124810);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 26);
    EXPECT_EQ(choice(0), 2); // loaded
    EXPECT_EQ(focus(), 11);
    EXPECT_EQ(kind(14), ap::leave_kind);
    EXPECT_EQ(flags(9) & node::off, node::off);
    EXPECT_EQ(flags(11) & 0x0Fu, 0u);
    // The late stage on the mode node switches the model to the mode byte +0x4E shows.
    write_u8(node(11) + node::alpha, 255);
    write_u8(node(11) + node::committed, 1);
    write_u16(tvn2::frontend::pad_pressed, 0);
    call(func_80124810);
    EXPECT_EQ(read_u8(ap::mode_byte), 1u);
    EXPECT_EQ(entry(3, 2), 1u);
}

} // namespace
