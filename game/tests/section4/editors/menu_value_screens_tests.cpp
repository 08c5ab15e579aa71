// The record editors on screens built by the real menu init: screen 27's entry-table browser, the
// value screen 28 with its value-set editor and member pick, and screen 29 with its group pick.
// The list scroll is screen 26's real one; the record packer, which the steps reach through the
// lookup, records its arguments.
#include "support/menu_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_value_screens.h"
#include "tvn2_testing/menu_command_fakes.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
namespace mv = tvn2::menu::values;
using tvn2_test::NodeSpec;

constexpr std::uint32_t record_at = 0x80300000u;  // the edited record, 50 halfwords
constexpr std::uint32_t kinds28_at = 0x80301000u; // 18 node kinds
constexpr std::uint32_t kinds29_at = 0x80301100u; // 12 node kinds
constexpr std::uint32_t table_at = 0x80302000u;   // the record's entry table
constexpr std::uint32_t work_at = 0x80302200u;    // the working copy
constexpr std::uint32_t group_list_at = 0x80302400u;
constexpr std::uint32_t packed_at = 0x80303000u;
constexpr std::uint32_t edited = 3u; // the SetupEntryTable entry being edited
constexpr std::uint32_t all_ones = 0xFFFFFFFFu;

// Record halfword of value node k: 0-14, then 17-19 (so 15, 16 and the sets are no node's).
constexpr std::uint32_t half_of(std::uint32_t k) {
    return k < 15 ? k : k + 2;
}

std::uint32_t packed_record = 0;
std::uint32_t packed_area = 0;
void record_pack(std::uint8_t*, GuestContext* ctx) {
    packed_record = static_cast<std::uint32_t>(ctx->r4);
    packed_area = static_cast<std::uint32_t>(ctx->r5);
}

class ValueScreens : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        std::vector<NodeSpec> nodes(24);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].x = static_cast<std::int16_t>(10 * i);
            nodes[i].y = static_cast<std::int16_t>(6 * i);
            nodes[i].scale = 120;
        }
        tables.screen(27, std::vector<NodeSpec>(nodes.begin(), nodes.begin() + 11));
        tables.screen(28, nodes);
        tables.screen(29, std::vector<NodeSpec>(nodes.begin(), nodes.begin() + 16));
        tables.screen(overlay_screen, std::vector<NodeSpec>(17));
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        quorix::add_loaded_function(tvn2::frontend_pack_fields50, record_pack);
        packed_record = packed_area = 0;

        write_u32(tvn2::frontend::shell::edit_record_word, record_at);
        write_u32(edit::character_word, packed_at);
        write_u32(mv::kinds_28_word, kinds28_at);
        write_u32(mv::kinds_29_word, kinds29_at);
        write_u32(edit::entries_word, table_at);
        write_u32(tvn2::frontend::shell::lists::group_values_word, work_at);
        write_u32(tvn2::frontend::shell::lists::scratch_word, group_list_at);
        for (std::uint32_t k = 0; k < 18; ++k) {
            write_u16(kinds28_at + 2 * k, static_cast<std::uint16_t>(0x6200 + k + 1));
            value_kind(k + 1, 6, half_of(k));
        }
        for (std::uint32_t k = 0; k < 12; ++k) {
            write_u16(kinds29_at + 2 * k, static_cast<std::uint16_t>(0x6200 + k + 1));
        }
        value_kind(0x3A, 1, 45); // the group node's kind
        for (std::uint32_t i = 0; i < mv::record_halves; ++i) {
            write_u16(record_at + 2 * i, static_cast<std::uint16_t>(100 + i));
        }
        editable(true);
        write_u32(sound_request, all_ones);
    }
    void value_kind(std::uint32_t i, std::uint16_t count, std::uint32_t half) {
        const std::uint32_t e = tvn2::menu::setup::option_values + mv::value_kind_bytes * i;
        write_u16(e + mv::value_kind::count, count);
        write_u16(e + mv::value_kind::half, static_cast<std::uint16_t>(half));
        write_u16(e + mv::value_kind::prompt, static_cast<std::uint16_t>(0xF200 + i));
    }
    // The edited entry's id in the 0xC00 block (editable) or outside it.
    void editable(bool yes) {
        write_u16(tvn2::frontend::shell::menu_member_half, edited);
        write_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * edited, yes ? 0x0C05 : 0x0105);
    }
    std::uint16_t copy(std::uint32_t i) const { return read_u16(mv::edit_record_copy + 2 * i); }
    std::uint16_t rec(std::uint32_t i) const { return read_u16(record_at + 2 * i); }
    std::uint16_t row(std::uint32_t r) const { return read_u16(mv::rows + 2 * r); }
    std::int16_t focus(std::uint32_t s) const {
        return static_cast<std::int16_t>(read_u16(record(s) + screen::selected));
    }
    void set_focus(std::uint32_t s, std::uint16_t k) { write_u16(record(s) + screen::selected, k); }
    std::int8_t editor_row() const { return static_cast<std::int8_t>(read_u8(node_of(28, 23) + node::edited)); }
    // One frame of screen 28's step with this pad.
    std::int32_t frame28(std::uint16_t pad) {
        write_u16(pad_repeat, pad);
        return static_cast<std::int32_t>(v0(func_80164A14));
    }
    // Screen 28 entered, then set k opened from its set node.
    void open_set(std::uint32_t k) {
        call(func_80164914);
        set_focus(28, static_cast<std::uint16_t>(18 + k));
        call(func_80164CCC, {0x437 + k});
    }
    // The group look-up answers 0 for g (group 5 of the indexed list has record index g), or
    // non-zero (no group has one).
    void group_lookup(bool second_half, std::uint16_t g) {
        write_u16(tvn2::frontend::shell::lists::indexed_group_count, second_half ? 0 : 1);
        write_u8(tvn2::frontend::shell::lists::indexed_groups, 5);
        write_u16(tvn2::frontend::shell::lists::record_index + 2 * 5, g);
    }
};

TEST_F(ValueScreens, PointSetsKeepFiveValuesOfOneToFiveWithinFifteen) {
    struct Case {
        const char* name;
        std::array<std::uint16_t, 5> rows;
        std::int8_t row;
        std::uint16_t pad;
        std::array<std::uint16_t, 5> after;
        std::int8_t row_after; // -1: left to node 21
        std::int32_t result;
        std::int32_t sound;
    };
    const Case cases[] = {
        {"right with no points left", {3, 3, 3, 3, 3}, 0, button::d_right, {3, 3, 3, 3, 3}, 0, -1, -1},
        {"right raises", {2, 2, 2, 2, 2}, 1, button::d_right, {2, 3, 2, 2, 2}, 1, -1, 0x404},
        {"right stops at five", {5, 1, 1, 1, 1}, 0, button::d_right, {5, 1, 1, 1, 1}, 0, -1, -1},
        {"left lowers", {1, 2, 3, 4, 5}, 4, button::d_left, {1, 2, 3, 4, 4}, 4, -1, 0x404},
        {"left on one passes to down",
         {1, 2, 3, 4, 5},
         0,
         button::d_left | button::d_down,
         {1, 2, 3, 4, 5},
         1,
         -1,
         0x401},
        {"up from the first row leaves", {1, 1, 1, 1, 1}, 0, button::d_up, {1, 1, 1, 1, 1}, -1, 28, 0x401},
        {"down from the last row leaves", {1, 1, 1, 1, 1}, 4, button::d_down, {1, 1, 1, 1, 1}, -1, 28, 0x401},
    };
    for (const std::uint32_t set : {0u, 1u}) {
        for (const Case& c : cases) {
            open_set(set);
            ASSERT_EQ(focus(28), 23) << c.name;
            for (std::uint32_t r = 0; r < 5; ++r) {
                write_u16(mv::rows + 2 * r, c.rows[r]);
            }
            write_u8(node_of(28, 23) + node::edited, static_cast<std::uint8_t>(c.row));
            write_u32(sound_request, all_ones);
            EXPECT_EQ(frame28(c.pad), c.result) << c.name;
            std::uint16_t sum = 0;
            for (std::uint32_t r = 0; r < 5; ++r) {
                EXPECT_EQ(row(r), c.after[r]) << c.name << " row " << r;
                sum = static_cast<std::uint16_t>(sum + row(r));
            }
            EXPECT_EQ(read_u16(mv::points_left), 15 - sum) << c.name;
            EXPECT_EQ(editor_row(), c.row_after) << c.name;
            EXPECT_EQ(focus(28), c.row_after < 0 ? 21 : 23) << c.name;
            EXPECT_EQ(static_cast<std::int32_t>(read_u32(sound_request)), c.sound) << c.name;
        }
    }
    // Over many frames of every pad the values stay in 1-5, the sum within 15, and the points
    // left are counted again on every frame, also on those without input.
    open_set(0);
    for (std::uint32_t r = 0; r < 5; ++r) {
        write_u16(mv::rows + 2 * r, 1);
    }
    std::uint32_t x = 12345;
    for (int i = 0; i < 600; ++i) {
        x = x * 1103515245u + 12345u;
        const std::uint16_t pads[] = {button::d_left, button::d_right, button::d_right,
                                      button::d_up,   button::d_down,  0};
        write_u16(mv::points_left, 0xBEEF);
        frame28(pads[(x >> 16) % 6]);
        std::uint16_t sum = 0;
        for (std::uint32_t r = 0; r < 5; ++r) {
            ASSERT_GE(row(r), 1u) << i;
            ASSERT_LE(row(r), 5u) << i;
            sum = static_cast<std::uint16_t>(sum + row(r));
        }
        ASSERT_LE(sum, 15u) << i;
        if (focus(28) == 23) {
            ASSERT_EQ(read_u16(mv::points_left), 15 - sum) << i;
        } else {
            set_focus(28, 23); // back into the editor, as up or down from node 21 does
            write_u8(node_of(28, 23) + node::edited, static_cast<std::uint8_t>((x >> 8) % 5));
        }
    }
}

TEST_F(ValueScreens, MemberSetMovesOverRowsZeroOneTwoAndFour) {
    for (std::uint32_t i = 31; i <= 35; ++i) {
        write_u16(record_at + 2 * i, static_cast<std::uint16_t>(i));
    }
    open_set(2);
    EXPECT_EQ(read_u16(node_of(28, 23) + node::state), 2u);
    // Row 3 shows halfword 34 as row 4 does.
    EXPECT_EQ((std::array{row(0), row(1), row(2), row(3), row(4)}), (std::array<std::uint16_t, 5>{31, 32, 33, 34, 34}));
    std::vector<std::int8_t> seen;
    for (int i = 0; i < 5 && focus(28) == 23; ++i) {
        frame28(button::d_down);
        seen.push_back(editor_row());
    }
    EXPECT_EQ(seen, (std::vector<std::int8_t>{1, 2, 4, -1}));
    EXPECT_EQ(focus(28), 21);
    set_focus(28, 23);
    write_u8(node_of(28, 23) + node::edited, 4);
    seen.clear();
    for (int i = 0; i < 5 && focus(28) == 23; ++i) {
        frame28(button::d_up);
        seen.push_back(editor_row());
    }
    EXPECT_EQ(seen, (std::vector<std::int8_t>{2, 1, 0, -1}));
    // Its confirm stores rows 0-2 and 4 into halfwords 31-34; halfword 35 is never written.
    for (std::uint32_t r = 0; r < 5; ++r) {
        write_u16(mv::rows + 2 * r, static_cast<std::uint16_t>(60 + r));
    }
    write_u16(mv::edit_record_copy + 2 * 35, 0x5555);
    call(func_801652C4, {0x439});
    EXPECT_EQ((std::array{copy(31), copy(32), copy(33), copy(34), copy(35)}),
              (std::array<std::uint16_t, 5>{60, 61, 62, 64, 0x5555}));
}

TEST_F(ValueScreens, ReadOnlyEntryShowsTheEditorWithoutFocusingIt) {
    editable(false);
    open_set(1);
    EXPECT_EQ(focus(28), 21);
    EXPECT_EQ(read_u16(node_of(28, 23) + node::kind), 0x5C01u);
    EXPECT_EQ(editor_row(), -1);
    EXPECT_NE(read_u16(node_of(28, 23) + node::flags) & 0x0008u, 0u);
    EXPECT_EQ(read_u16(node_of(28, 21) + node::state), 0x438u);
    // 0x436 edits nothing on a read-only entry.
    write_u32(sound_request, all_ones);
    call(func_80164CCC, {0x436});
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(sound_request)), -1);
}

TEST_F(ValueScreens, SetConfirmAndCommitWriteOnlyTheirHalfwords) {
    call(func_80164914);
    EXPECT_EQ(focus(28), 21);
    EXPECT_EQ(read_u16(node_of(28, 21) + node::kind), 0x637u);
    for (std::uint32_t k = 0; k < 18; ++k) {
        EXPECT_EQ(read_u8(node_of(28, k) + node::committed), static_cast<std::uint8_t>(100 + half_of(k))) << k;
    }
    // Sets 0 and 1 go into halfwords 21-25 and 26-30 of the copy.
    for (std::uint32_t r = 0; r < 5; ++r) {
        write_u16(mv::rows + 2 * r, static_cast<std::uint16_t>(1 + r));
    }
    call(func_801652C4, {0x437});
    call(func_801652C4, {0x438});
    for (std::uint32_t r = 0; r < 5; ++r) {
        EXPECT_EQ(copy(21 + r), 1 + r);
        EXPECT_EQ(copy(26 + r), 1 + r);
    }
    EXPECT_EQ(rec(21), 121u); // the record is not touched before the commit
    // The commit: the 18 node values (signed bytes), halfword 16 from 15 and the sets 21-34.
    for (std::uint32_t k = 0; k < 18; ++k) {
        write_u8(node_of(28, k) + node::committed, static_cast<std::uint8_t>(k == 5 ? 0xFE : 7 + k));
    }
    for (std::uint32_t i = 0; i < mv::record_halves; ++i) {
        write_u16(mv::edit_record_copy + 2 * i, static_cast<std::uint16_t>(500 + i));
    }
    call(func_801652C4, {0});
    for (std::uint32_t i = 0; i < mv::record_halves; ++i) {
        std::uint16_t want = static_cast<std::uint16_t>(100 + i);
        if (i == 16) {
            want = 115;
        } else if (i >= 21 && i <= 34) {
            want = static_cast<std::uint16_t>(500 + i);
        }
        for (std::uint32_t k = 0; k < 18; ++k) {
            if (half_of(k) == i) {
                want = k == 5 ? 0xFFFE : static_cast<std::uint16_t>(7 + k);
            }
        }
        EXPECT_EQ(rec(i), want) << "halfword " << i; // 35, 40 and 43 among those kept
    }
    EXPECT_EQ(packed_record, record_at);
    EXPECT_EQ(packed_area, packed_at + 0xAD);
}

// The return addresses here (0x80123456, 0x80111111) are the test's own, only carried in ra.
TEST_F(ValueScreens, ExitOfTheConfirmRestoresItsReturnAndFrame) {
    GuestContext ctx{};
    const std::uint32_t sp = 0x80700000u;
    ctx.r29 = static_cast<std::int32_t>(sp);
    write_u32(sp + 0x14, 0x80123456u);
    func_80165434(rdram, &ctx);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r31), 0x80123456u);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r29), sp + 0x18);
    // The routine itself leaves sp as it found it and returns to its caller.
    ctx.r29 = static_cast<std::int32_t>(sp);
    ctx.r31 = static_cast<std::int32_t>(0x80111111u);
    ctx.r4 = 0x438;
    func_801652C4(rdram, &ctx);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r29), sp);
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.r31), 0x80111111u);
}

TEST_F(ValueScreens, BackFromTheMemberPickRestoresTheSetUp) {
    for (std::uint32_t i = 0; i < mv::setup_bytes; ++i) {
        write_u8(tvn2::frontend::shell::setup_entry_table + i, static_cast<std::uint8_t>(i * 7 + 1));
    }
    editable(true);
    std::vector<std::uint8_t> before(mv::setup_bytes);
    for (std::uint32_t i = 0; i < mv::setup_bytes; ++i) {
        before[i] = read_u8(tvn2::frontend::shell::setup_entry_table + i);
    }
    open_set(2);
    // Rows: 0 and 3 empty, row 1 accepted, rows 2 and 4 other members.
    const std::uint16_t rows[] = {0, 0, 5, 0, 9};
    for (std::uint32_t r = 0; r < 5; ++r) {
        write_u16(mv::rows + 2 * r, rows[r]);
    }
    write_u16(node_of(28, 23) + node::state, 2 + 1); // the dispatcher's 2 + row
    EXPECT_EQ(v0(func_80165440, {1}), 19u);
    // Entry 0 is the edited entry; one entry per other non-empty row; the rest as they were.
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table),
              read_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * edited));
    EXPECT_EQ(read_u32(edit_index), 3u);
    EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * 1 + entry::variant), 0u);
    for (std::uint32_t i = setup_entry_bytes * 3; i < mv::setup_bytes; ++i) {
        ASSERT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + i), before[i]) << i; // past the last filled entry
    }
    EXPECT_EQ(read_u16(name_cursor), 0xFFFFu); // an unavailable member: none selected
    EXPECT_EQ(read_u32(tvn2::frontend::shell::menu_mode_word), 0x80u);

    call(func_80164CCC, {static_cast<std::uint32_t>(-0x435)});
    for (std::uint32_t i = 0; i < mv::setup_bytes; ++i) {
        ASSERT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + i), before[i]) << i;
    }
    EXPECT_EQ(read_u16(node_of(28, 23) + node::state), 2u);
    EXPECT_EQ(editor_row(), 1);
    EXPECT_EQ(read_u32(edit_index), edited + 1);
}

TEST_F(ValueScreens, BrowserCommitClearsTheChosenMarkInEveryEntry) {
    for (std::uint32_t i = 0; i < mv::entry_count; ++i) {
        write_u16(table_at + 2 * i, static_cast<std::uint16_t>(0x1000 | i));
    }
    call(func_801634F4);
    for (std::uint32_t i = 0; i < mv::entry_count; ++i) {
        ASSERT_EQ(read_u16(work_at + 2 * i), 0x1000u | i) << i; // a fresh working copy
        write_u16(work_at + 2 * i, static_cast<std::uint16_t>((i % 3 == 0 ? 0x9000 : 0x2000) | (i + 1)));
    }
    write_u16(table_at + 2 * mv::entry_count, 0x7777); // just past the table
    call(func_80163834);
    for (std::uint32_t i = 0; i < mv::entry_count; ++i) {
        ASSERT_EQ(read_u16(table_at + 2 * i), (i % 3 == 0 ? 0x8000u : 0x2000u) | (i + 1)) << i;
    }
    EXPECT_EQ(read_u16(table_at + 2 * mv::entry_count), 0x7777u);
    // Without a working table nothing is committed.
    write_u32(tvn2::frontend::shell::lists::group_values_word, 0);
    call(func_80163834);
    EXPECT_EQ(read_u16(table_at), 0x8001u);
}

TEST_F(ValueScreens, PickModePreselectsItsGroupInsideTheWindow) {
    struct Case {
        std::uint32_t count;
        std::uint8_t wanted;
        std::int8_t row;
        std::int16_t first;
    };
    // The list of list 32 holds groups 100, 101, ... in order.
    const Case cases[] = {
        {4, 102, 2, 0},  {10, 103, 3, 0}, {10, 107, 3, 4}, {10, 109, 5, 4},
        {20, 107, 0, 7}, {10, 200, 0, 0}, {0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        // The list record of list 32 names c.count groups; the list shown holds them.
        write_u16(tvn2::frontend::shell::lists::list_records + 8 * 32 + 2, static_cast<std::uint16_t>(c.count));
        for (std::uint32_t i = 0; i < c.count; ++i) {
            write_u8(group_list_at + i, static_cast<std::uint8_t>(100 + i));
        }
        write_u16(record(27) + screen::state, static_cast<std::uint16_t>(0x4000 | c.wanted)); // bits 0-13 name it
        call(func_801634F4);
        const std::uint32_t n7 = node_of(27, 7);
        EXPECT_EQ(focus(27), 7);
        EXPECT_EQ(read_u16(n7 + node::state), 32u);
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(n7 + node::edited)), c.row) << c.count << " " << int{c.wanted};
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(n7 + node::home_x)), c.first) << c.count << " " << int{c.wanted};
        EXPECT_NE(read_u16(node_of(27, 0) + node::flags) & node::off, 0u);
    }
    // The word screen 29 leaves (group | 0x800) names no byte of the list: position 0.
    write_u16(tvn2::frontend::shell::lists::list_records + 8 * 32 + 2, 10);
    write_u16(record(27) + screen::state, 0x800 | 107);
    call(func_801634F4);
    EXPECT_EQ(read_u8(node_of(27, 7) + node::edited), 0u);
    EXPECT_EQ(read_u16(node_of(27, 7) + node::home_x), 0u);
}

TEST_F(ValueScreens, GroupPickWritesExactlyOneOfTheTwoGroupHalfwords) {
    for (const bool second_half : {false, true}) {
        // Screen 29 entered: the copy shows halfword 43 while 40 is 0.
        write_u16(kinds29_at + 2 * 4, 0x623A);
        write_u16(record_at + 2 * 40, 0);
        write_u16(record_at + 2 * 43, 0x21);
        call(func_80165838);
        EXPECT_EQ(read_u16(node_of(29, 4) + node::state), 0x21u);
        // 0x43B on the group node opens screen 27 in pick mode.
        set_focus(29, 4);
        EXPECT_EQ(v0(func_80165920), 27u);
        EXPECT_EQ(read_u16(record(27) + screen::state), 0x821u);
        // Accepting group 0x33 on screen 27's list 32.
        const std::uint32_t n7 = node_of(27, 7);
        write_u16(n7 + node::state, 32);
        write_u16(n7 + node::home_x, 1);
        write_u8(n7 + node::edited, 2);
        write_u8(group_list_at + 3, 0x33);
        group_lookup(second_half, 0x33);
        write_u16(mv::edit_record_copy + 2 * 40, 0x44);
        write_u16(mv::edit_record_copy + 2 * 43, 0x44);
        write_u16(tvn2::frontend::shell::history_count, 2);
        EXPECT_EQ(v0(func_80163870, {0x432}), 0x200u);
        EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 1u);
        EXPECT_EQ(read_u16(node_of(29, 4) + node::state), 0x33u);
        EXPECT_EQ(copy(40), second_half ? 0u : 0x33u) << second_half;
        EXPECT_EQ(copy(43), second_half ? 0x33u : 0u) << second_half;
        // Screen 29's commit: the group into one of them, the other cleared, the values beside.
        write_u16(record_at + 2 * 40, 0x55);
        write_u16(record_at + 2 * 43, 0x55);
        write_u8(node_of(29, 0) + node::committed, 9);
        call(func_80165DDC);
        EXPECT_EQ(rec(40), second_half ? 0u : 0x33u) << second_half;
        EXPECT_EQ(rec(43), second_half ? 0x33u : 0u) << second_half;
        EXPECT_EQ(rec(half_of(0)), 9u);
        EXPECT_EQ(packed_record, record_at);
    }
}

TEST_F(ValueScreens, ReadOnlyGroupAcceptOnlyTakesBackItsHistoryEntry) {
    editable(false);
    const std::uint32_t n7 = node_of(27, 7);
    write_u16(n7 + node::state, 5);
    set_focus(27, 7);
    write_u16(tvn2::frontend::shell::history_count, 3);
    EXPECT_EQ(v0(func_80163870, {0x432}), 27u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::history_count), 2u);
    EXPECT_EQ(focus(27), 7);
    EXPECT_EQ(read_u16(n7 + node::state), 5u);
}

} // namespace

namespace {

TEST_F(ValueScreens, CommandsOnAFocusThatNamesNoNodeSkipIt) {
    // A category index past the screen's nodes: the absent node is neither moved nor given a
    // drawing order, the rest of the level opens.
    set_focus(27, 30);
    EXPECT_EQ(v0(func_80163870, {0x430}), 27u);
    EXPECT_EQ(focus(27), 6);
    EXPECT_EQ(read_u16(node_of(27, 6) + node::kind), 0x5900u + 30);
    set_focus(28, 40);
    call(func_80164CCC, {0x437});
    EXPECT_EQ(focus(28), 23);
}

} // namespace
