// Screen 17 (the match rule options) and screen 16 (the button assignment) on screens built by
// the real menu init.
#include "support/menu_fixture.h"

#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_match.h"
#include "tvn2/play/match_words.h"
#include "tvn2_testing/menu_command_fakes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;

constexpr std::uint32_t edit_bytes = tvn2::menu::setup::rule_edit_bytes;
constexpr std::uint32_t row_lists = tvn2::menu::match::rule_list_pointers;
constexpr std::uint32_t row_table = tvn2::menu::setup::option_values;
constexpr std::uint32_t list_area = 0x80500000u;

class Rules : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        tables.screen(16, std::vector<NodeSpec>(4));
        tables.screen(17, std::vector<NodeSpec>(14));
        init();
        fakes().install(tvn2_testing::menu_command_fake_table());
        // Each of the five lists holds row kinds 0x6200 + i, row i editing rule i with 3 values.
        for (std::uint32_t l = 0; l < 5; ++l) {
            write_u32(row_lists + 4 * l, list_area + 0x40 * l);
            for (std::uint32_t i = 0; i < 12; ++i) {
                write_u16(list_area + 0x40 * l + 2 * i, static_cast<std::uint16_t>(0x6200 + i));
            }
        }
        for (std::uint32_t e = 0; e < 20; ++e) {
            write_u16(row_table + 10 * e + 2, 3);
            write_u16(row_table + 10 * e + 4, static_cast<std::uint16_t>(e));
            write_u16(row_table + 10 * e + 6, static_cast<std::uint16_t>(0xF100 + e));
        }
    }
    std::uint8_t o(std::uint32_t i) const { return read_u8(edit_bytes + i); }
    std::uint32_t n17(std::uint32_t k) const { return node_of(17, k); }
};

TEST_F(Rules, DependentRulesFollowAChangedRule) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> before;
        std::uint32_t changed;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> after;
    };
    const Case cases[] = {
        {"2 to 7", {{2, 7}}, 2, {{18, 9}, {11, 1}}},
        {"11 cleared", {{2, 7}, {1, 12}, {11, 0}}, 11, {{2, 0}, {1, 0}}},
        {"18 not 9", {{2, 7}, {18, 4}}, 18, {{2, 0}}},
        {"18 to 9", {{18, 9}, {19, 0}}, 18, {{19, 1}}},
        {"19 cleared", {{18, 9}, {19, 0}}, 19, {{18, 0}}},
        {"14 to 4", {{14, 4}, {15, 1}, {16, 5}, {17, 2}}, 14, {{15, 3}, {16, 5}, {17, 3}}},
        {"16 below 3", {{14, 4}, {15, 3}, {16, 2}, {17, 3}}, 16, {{14, 0}}},
        {"1 to 12", {{1, 12}}, 1, {{11, 1}}},
        {"3 of 2", {{3, 2}}, 3, {{10, 1}}},
        {"10 cleared", {{3, 3}}, 10, {{3, 0}}},
        {"4 5 6 on", {{4, 1}, {5, 1}, {6, 1}}, 6, {{8, 1}}},
        {"8 cleared", {{4, 1}, {5, 1}, {6, 1}}, 8, {{4, 0}}},
        {"8 cleared with 0 = 1", {{0, 1}, {5, 1}, {16, 4}}, 8, {{5, 0}}},
        {"12 nothing", {{2, 7}}, 12, {{18, 0}, {2, 7}}},
    };
    for (const Case& c : cases) {
        for (std::uint32_t i = 0; i < 20; ++i) {
            write_u8(edit_bytes + i, 0);
        }
        for (const auto& [i, v] : c.before) {
            write_u8(edit_bytes + i, v);
        }
        call(func_80149E40, {c.changed});
        for (const auto& [i, v] : c.after) {
            EXPECT_EQ(o(i), v) << c.what << " rule " << i;
        }
    }
}

TEST_F(Rules, RowsPerFormatAndTheFirstChangedRowCommits) {
    const std::pair<std::uint16_t, std::uint32_t> formats[] = {{0x40, 9}, {0x20, 11}, {0x80, 10}, {0x00, 12}};
    for (const auto& [mode, rows] : formats) {
        write_u16(tvn2::frontend::shell::mode_half, mode);
        EXPECT_EQ(v0(func_80149A04, {0}), rows) << mode;
        if (rows < 12) {
            EXPECT_EQ(read_u16(n17(rows) + node::kind), 0xFFFFu) << mode;
        }
        EXPECT_EQ(read_u16(n17(rows - 1) + node::flags), 0x0200u) << mode; // three values
        EXPECT_EQ(read_u16(n17(rows - 1) + node::prompt), 0xF100u + rows - 1) << mode;
    }
    // Record row 0x6210 is left out without a user record.
    write_u16(list_area + 2 * 3, 0x6210);
    write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
    EXPECT_EQ(v0(func_80149A04, {0}), 11u);

    // Screen 17 entered: the rules from the selection; two rows differ in one frame, only the
    // first commits, and the rows are laid out again from the rules.
    write_u16(list_area + 2 * 3, 0x6203);
    write_u16(tvn2::frontend::shell::mode_half, 0x00);
    write_u8(tvn2::fesave::selection_record + 2, 1);
    call(func_80149C04);
    EXPECT_EQ(o(2), 1u);
    EXPECT_EQ(read_u16(record(17) + screen::state), 12u);
    EXPECT_EQ(read_u16(record(17) + screen::selected), 12u);
    write_u8(n17(2) + node::committed, 7);
    write_u8(n17(5) + node::committed, 2);
    call(func_8014A234);
    EXPECT_EQ(o(2), 7u);
    EXPECT_EQ(o(5), 0u);
    EXPECT_EQ(o(18), 9u);                             // the rule of 2 applied
    EXPECT_EQ(read_u8(n17(5) + node::committed), 0u); // laid out again
    EXPECT_EQ(read_u8(n17(18 - 12) + node::alpha), 0xFFu);
    // Copied back on confirming.
    call(func_8014A43C, {0});
    EXPECT_EQ(read_u8(tvn2::fesave::selection_record + 18), 9u);
}

TEST_F(Rules, ARowEditingARuleOutsideTheTwentyIsNeverWritten) {
    write_u16(row_table + 10 * 4 + 4, 200); // row 4 names rule 200
    write_u16(tvn2::frontend::shell::mode_half, 0x00);
    call(func_80149C04);
    write_u8(edit_bytes + 200, 0x5A);
    write_u8(n17(4) + node::committed, 1);
    call(func_8014A234);
    EXPECT_EQ(read_u8(edit_bytes + 200), 0x5Au);
}

TEST_F(Rules, ARowListOutsideGuestMemoryEndsWhereGuestMemoryEnds) {
    // The row-list pointers are ROM data: null or wild they give no rows, and a list running off
    // the end of guest memory keeps the rows that lie inside it.
    constexpr std::uint32_t last_words = 0x9FFFFFFCu;
    write_u16(last_words, 0x6200);
    write_u16(last_words + 2, 0x6201);
    const std::pair<std::uint32_t, std::uint32_t> lists[] = {{0, 0}, {0xDEADBEE0u, 0}, {last_words, 2}};
    write_u16(tvn2::frontend::shell::mode_half, 0x00);
    for (const auto& [list, rows] : lists) {
        write_u32(row_lists, list);
        EXPECT_EQ(v0(func_80149A04, {0}), rows) << std::hex << list;
        for (std::uint32_t k = rows; k < 12; ++k) {
            EXPECT_EQ(read_u16(n17(k) + node::kind), 0xFFFFu) << std::hex << list << " row " << k;
        }
    }
    EXPECT_EQ(read_u16(n17(1) + node::kind), 0x6201u);
}

// --- Screen 16 ----------------------------------------------------------------------------------

class Buttons : public Rules {
protected:
    void SetUp() override {
        Rules::SetUp();
        for (std::uint32_t m = 0; m < 8; ++m) {
            write_u16(tvn2::menu::match::control_button_masks + 2 * m,
                      static_cast<std::uint16_t>(0x8000u >> m)); // A, B, Z, Start, ...
        }
        for (std::uint32_t k = 0; k < 4; ++k) {
            for (std::uint32_t f = 0; f < 8; ++f) {
                write_u8(tvn2::fesave::control_layout_records + 9 * k + f, static_cast<std::uint8_t>(f));
            }
        }
        write_u32(tvn2::frontend::shell_pad_count, 2);
        write_u16(tvn2::frontend::shell::current_screen, 16);
        call(func_8014A4D8);
    }
    void pads(std::uint16_t held0, std::uint16_t pressed0, std::uint16_t held1 = 0, std::uint16_t pressed1 = 0) {
        write_u16(tvn2::frontend::pad_repeat_masks, held0);
        write_u16(tvn2::frontend::pad_repeat_masks + 2, held1);
        tvn2::sh(rdram, tvn2::controllers::pad_state_of(0) + tvn2::controllers::pad::pressed, pressed0);
        tvn2::sh(rdram, tvn2::controllers::pad_state_of(1) + tvn2::controllers::pad::pressed, pressed1);
    }
    std::uint16_t row(std::uint32_t k) const { return read_u16(node_of(16, k) + node::state); }
    std::uint8_t layout(std::uint32_t k, std::uint32_t f) const {
        return read_u8(tvn2::fesave::control_layout_records + 9 * k + f);
    }
    std::int32_t frame() { return static_cast<std::int32_t>(v0(func_8014A55C)); }
};

TEST_F(Buttons, CursorsWrapAssignSwapsAndStartGoesToTheExitRow) {
    EXPECT_EQ(row(0), 1u);
    EXPECT_EQ(read_u16(tvn2::menu::row_halves + 2 * 4), 0x42u); // row 4: function 2, button 2
    pads(button::d_up, 0);
    EXPECT_EQ(frame(), 16);
    EXPECT_EQ(row(0), 0u);
    EXPECT_EQ(frame(), 16);
    EXPECT_EQ(row(0), 9u); // up on row 0 wraps
    // Row 9 is function 7; B (index 1, used by function 1) swaps with it.
    pads(0, button::b);
    EXPECT_EQ(frame(), 16);
    EXPECT_EQ(layout(0, 7), 1u);
    EXPECT_EQ(layout(0, 1), 7u);
    EXPECT_EQ(read_u16(tvn2::menu::row_halves + 2 * 9), 0x91u);
    // Start is never assigned: it moves the cursor to the exit row.
    pads(0, button::start);
    EXPECT_EQ(frame(), 16);
    EXPECT_EQ(row(0), 1u);
    EXPECT_EQ(layout(0, 3), 3u);
    // A on the reset row resets that controller's layout.
    write_u16(node_of(16, 0) + node::state, 0);
    pads(0, button::a);
    frame();
    ASSERT_EQ(fakes().calls_to(tvn2::fesave::routine::reset_layout).size(), 1u);
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::reset_layout)[0].args[0], 0u);
}

TEST_F(Buttons, TwoPadsLeaveOnlyWhenBothAreOnTheExitRow) {
    write_u16(node_of(16, 1) + node::state, 5);
    pads(0, button::a, 0, 0);
    EXPECT_EQ(frame(), 16); // the second pad is on a function row
    write_u16(node_of(16, 1) + node::state, 1);
    pads(0, 0, 0, 0);
    EXPECT_EQ(frame(), 16); // both on it, nobody pressed
    EXPECT_EQ(row(3), 1u);  // the absent ones forced there
    pads(0, 0, 0, button::b);
    EXPECT_EQ(frame(), 0x200);
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::store_layout).size(), 4u);
    EXPECT_EQ(fakes().calls_to(tvn2::fesave::routine::store_layout)[1].args[0],
              tvn2::fesave::control_layout_records + 9);
    EXPECT_EQ(fakes().calls_to(tvn2::menu::commands::settings_store).size(), 1u);
}

} // namespace
