// A singles match set up end to end on the menus' real screen logic, command dispatcher and frame
// step: members picked, a rule edited and the match confirmed by both controllers (menu_run_fixture.h).
#include "support/menu_run_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_match.h"
#include "tvn2/play/match_words.h"
#include "tvn2_testing/display_list_walker.h"

#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2_test::menu_run;
using tvn2_test::NodeSpec;
using tvn2_test::write_static_lists;

// Headless run of a singles set-up on the real screen logic, command dispatcher and frame step:
// scripted pads pick two members on screens 19 and 20, set rule 2 to 7 on screen 17, 0x456 runs
// there, the screen's confirmation (0x41D, which copies the rules into the selection) opens
// screen 18 and pads 0 and 1 confirm. The member header that the first pick launched on
// screen 31 is drawn in every frame on its way home.
class MatchSetUpRun : public PairingRun {
protected:
    static constexpr std::uint32_t row_lists = tvn2::menu::match::rule_list_pointers; // the rule rows' kinds by format
    static constexpr std::uint32_t row_table = tvn2::menu::setup::option_values;      // 10 bytes per row kind
    static constexpr std::uint32_t row_area = 0x80500000u;
    static constexpr std::uint32_t round_times = tvn2::menu::match::round_time_values; // the round time by rule 2
    static constexpr std::uint32_t rule_18_values = tvn2::menu::match::rule_12_values; // the play byte of rule 18
    static constexpr std::uint32_t header = 10;                                        // the member header of screen 31
    static constexpr std::int16_t header_home_x = -120, header_home_y = 40;

    void SetUp() override {
        tvn2_test::MenuGroupTest::SetUp();
        build_screens(count_of, [](std::uint32_t s, std::vector<NodeSpec>& nodes) {
            if (s == 19 || s == 20) { // members 0 over 1, picked with 0x417
                for (std::size_t i = 0; i < 8; ++i) {
                    nodes[i].action = 0x417;
                }
                nodes[0].down = 1;
                nodes[1].up = 0;
            } else if (s == 17) { // rule rows toggled with 0x41C; row 2 over the confirmation 0x456
                for (std::size_t i = 0; i < 12; ++i) {
                    nodes[i].action = 0x41C;
                    nodes[i].format = 0x10; // a row whose editing ends with its closing motion
                }
                nodes[2].down = 12;
                nodes[12].up = 2;
                nodes[12].action = 0x456;
            } else if (s == overlay_screen) { // headers head for the place their launch gives
                for (NodeSpec& n : nodes) {
                    n.format = 0x20;
                }
                nodes[header].x = header_home_x;
                nodes[header].y = header_home_y;
            }
        });
        // Each format's rule rows are kinds 0x6200 + i, row i editing rule i; rule 2 has 8 values.
        for (std::uint32_t l = 0; l < 5; ++l) {
            write_u32(row_lists + 4 * l, row_area + 0x40 * l);
            for (std::uint32_t i = 0; i < 12; ++i) {
                write_u16(row_area + 0x40 * l + 2 * i, static_cast<std::uint16_t>(0x6200 + i));
            }
        }
        for (std::uint32_t e = 0; e < 20; ++e) {
            write_u16(row_table + 10 * e + 2, e == 2 ? 8 : 3);
            write_u16(row_table + 10 * e + 4, static_cast<std::uint16_t>(e));
        }
        // Group 0 offers two members; the two entries they go to belong to players.
        write_u16(tvn2::character_group_table + 0, 0xD01);
        write_u16(tvn2::character_group_table + 4, 0xD02);
        write_u16(tvn2::character_group_table + 0x20, 2);
        write_u32(tvn2::menu::setup::member_record, tvn2::character_group_table);
        write_u16(page_index, 0);
        for (std::uint32_t e = 0; e < 2; ++e) {
            write_u8(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * e + entry::byte3, 1);
        }
        write_u16(tvn2::frontend::shell::mode_half, 0x10); // singles: format 0
        write_u16(tvn2::menu::setup::slot_count, 2);
        write_u32(edit_index, 0);
        write_u16(tvn2::frontend::shell::pair_first, 0); // the match's two members: entries 0 and 1
        write_u16(tvn2::frontend::shell::pair_second, 1);
        write_u16(slot_under_cursor, 0);
        write_u32(tvn2::frontend::shell::menu_mode_word, 1);
        write_u8(tvn2::fesave::selection_record + 0, 1); // the rule set that reads rule 2 and rule 18
        write_u8(tvn2::menu::motion_style(5), 0x81);     // the headers' motion style 5: from -127 in steps from 6
        write_u8(tvn2::menu::motion_style(5) + 1, 6);
        write_u8(round_times + 7, 0x5A);
        write_u8(rule_18_values + 9, 0x3C);
        write_u32(tvn2::frontend::shell_pad_count, 4);
        write_static_lists(rdram);
        // The menu's routines that the shell's event steps reach through the lookup.
        for (const auto& [vram, fn] : {std::pair{tvn2::frontend::shell::menu::presentation, &func_80165F30},
                                       std::pair{tvn2::frontend::shell::menu::overlay_update, &func_80166498},
                                       std::pair{tvn2::frontend::shell::menu::node_values, &func_80166C34}}) {
            quorix::add_loaded_function(vram, fn);
        }
        fakes().clear_calls();
    }
    static std::uint32_t count_of(std::uint32_t s) {
        return s == 19 || s == 20 ? 12u : s == 17 ? 14u : s == 18 ? 13u : s == overlay_screen ? 17u : 4u;
    }
    // One whole menu frame (logic, node poses, drawing) with these buttons on the front-end pad
    // and `pads` pressed on the controllers' own records.
    void menu_frame(std::uint16_t buttons = 0, std::array<std::uint16_t, 4> pads = {}) {
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            write_u16(record(s) + screen::slide, 0);
            write_u16(record(s) + screen::slide_speed, 0);
        }
        write_u16(tvn2::frontend::pad_pressed, buttons);
        write_u16(pad_repeat, buttons);
        for (std::uint32_t p = 0; p < 4; ++p) {
            tvn2::sh(rdram, tvn2::controllers::pad_state_of(p) + tvn2::controllers::pad::pressed, pads[p]);
        }
        step();
        header_x.push_back(header_place());
    }
    // Frames until the current screen's focused node has faded in and takes input (60 at most).
    void until_shown() {
        for (int f = 0; f < 60; ++f) {
            const std::uint32_t s = read_u16(tvn2::frontend::shell::current_screen);
            const std::uint32_t n = node_of(s, read_u16(record(s) + screen::selected));
            if (read_u8(n + node::alpha) == 255) {
                return;
            }
            menu_frame();
        }
        FAIL() << "screen " << read_u16(tvn2::frontend::shell::current_screen) << " never took input";
    }
    // The header's place as the frame drew it: its slot's translation, NaN when it was not drawn.
    float header_place() const {
        const std::uint32_t slot = slot_of(overlay_screen, header);
        const std::uint32_t list = slot == 0 ? 0u : read_u32(slot + sn::display_list);
        if (list == 0 || list == undrawn_model || (read_u8(slot + sn::kind) & sn::never_drawn) != 0 ||
            tvn2_testing::walk_display_list(rdram, list).commands.empty()) {
            return std::numeric_limits<float>::quiet_NaN();
        }
        return tvn2::lwf(rdram, slot + sn::local_matrix + 48);
    }
    std::vector<float> header_x;
};

TEST_F(MatchSetUpRun, PadsPickRuleAndConfirmASinglesMatch) {
    write_u16(tvn2::frontend::shell::current_screen, 19);
    call(func_8014D5E8, {19});
    ASSERT_EQ(read_u16(node_of(19, 0) + node::state), 0xD01u);
    write_u16(record(19) + screen::selected, 0);
    for (int f = 0; f < 10; ++f) {
        menu_frame();
    }
    // A on member 0xD01 on screen 19, down and A on 0xD02: the two entries hold them and screen 17
    // opens.
    const float item_x = tvn2::lwf(rdram, node_of(19, 0) + node::x);
    const float item_drawn_x = tvn2::lwf(rdram, slot_of(19, 0) + sn::local_matrix + 48);
    header_x.clear();
    menu_frame(button::a);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table), 0xD01u);
    EXPECT_EQ(read_u16(node_of(overlay_screen, header) + node::state), 0xD01u);
    // The second entry is the other player's: its pick is on screen 20.
    ASSERT_EQ(read_u16(tvn2::frontend::shell::current_screen), 20u);
    ASSERT_NO_FATAL_FAILURE(until_shown());
    ASSERT_EQ(s16(record(20) + screen::selected), 0);
    for (int f = 0; f < 20; ++f) { // the header on its way
        menu_frame();
    }
    menu_frame(button::d_down);
    const std::vector<float> on_its_way = header_x; // before the second pick launches it again
    menu_frame(button::a);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes), 0xD02u);
    ASSERT_EQ(read_u16(tvn2::frontend::shell::current_screen), 17u);
    ASSERT_NO_FATAL_FAILURE(until_shown());
    // Rule 2: up from the confirmation, A to edit, up wraps 0 to 7, A to leave the row.
    ASSERT_EQ(s16(record(17) + screen::selected), 12);
    menu_frame(button::d_up);
    ASSERT_EQ(s16(record(17) + screen::selected), 2);
    menu_frame(button::a);
    menu_frame(button::d_up);
    menu_frame(button::a);
    for (int f = 0; f < 4; ++f) {
        menu_frame();
    }
    // 0x456 fills the slots afresh from the set-up's two members, one controller each. Down to the
    // confirmation and Start: the screen's confirmation 0x41D copies the edited rules into the
    // selection, composes the match words again and opens screen 18.
    EXPECT_EQ(v0(func_80120A84, {record(17), 0x456, node_of(17, 2)}), 18u);
    ASSERT_EQ(read_u16(tvn2::frontend::shell::current_screen), 17u);
    menu_frame(button::d_down);
    ASSERT_EQ(s16(record(17) + screen::selected), 12);
    menu_frame(button::start);
    ASSERT_EQ(read_u16(tvn2::frontend::shell::current_screen), 18u);
    EXPECT_EQ(read_u8(tvn2::fesave::selection_record + 2), 7u);
    EXPECT_EQ(read_u8(tvn2::fesave::selection_record + 18), 9u);
    EXPECT_EQ(read_u8(tvn2::fesave::selection_record + 11), 1u);
    // Screen 18 posts its announcement, and waits for the pads once the shell has shown it and
    // the backdrop has faded over.
    for (int f = 0; f < 240 && (read_u32(tvn2::frontend::shell::state_word) != 0 ||
                                read_u16(record(18) + screen::state) == 0 || v0(func_8012B1D8) != 0);
         ++f) {
        menu_frame();
    }
    ASSERT_EQ(read_u32(tvn2::frontend::shell::state_word), 0u);
    ASSERT_NO_FATAL_FAILURE(until_shown());
    EXPECT_EQ(read_u16(node_of(18, 0) + node::kind), 0x2101u);
    menu_frame(0, {button::a, 0, 0, 0});
    EXPECT_EQ(read_u16(node_of(18, 0) + node::kind), 0x2101u);
    menu_frame(0, {0, button::a, 0, 0});
    EXPECT_EQ(read_u16(node_of(18, 0) + node::kind), 0x2100u);

    namespace play = tvn2::play;
    EXPECT_EQ(read_u32(play::slot_codes), 0xD01u);
    EXPECT_EQ(read_u32(play::slot_codes + 4), 0xD02u);
    EXPECT_EQ(read_u32(play::slot_controllers), 1u);
    EXPECT_EQ(read_u32(play::slot_controllers + 4), 2u);
    EXPECT_EQ(read_u32(play::match_format_word), 0u);
    EXPECT_EQ(read_u8(tvn2::play::period_length_code), 0x5Au); // rule 2 = 7
    EXPECT_EQ(read_u8(tvn2::play::period_count_code), 0x3Cu);  // rule 18 = 9, which rule 2 = 7 set
    const std::uint32_t rules = read_u32(play::match_mode_word);
    EXPECT_EQ(rules & 0x30000u,
              read_u8(tvn2::fesave::selection_record + 0x13) == 0 ? 0x30000u : 0x10000u); // rule 0 = 1
    EXPECT_EQ(rules & 0x4000u, 0u);                                                       // rule 11 on
    EXPECT_EQ(rules & 0x2000u, 0x2000u);                                                  // rule 10 off

    // Screen 31's header was drawn in every frame from the member's place toward its home, never
    // backing off, and came to rest there.
    ASSERT_GT(on_its_way.size(), 12u);
    EXPECT_LT(on_its_way.front(), item_drawn_x);
    EXPECT_GT(on_its_way.front() - on_its_way.back(), 0.75f * (item_x - header_home_x));
    for (std::size_t f = 1; f < on_its_way.size(); ++f) {
        ASSERT_FALSE(std::isnan(on_its_way[f])) << "frame " << f;
        EXPECT_LE(on_its_way[f], on_its_way[f - 1]) << "frame " << f;
    }
    EXPECT_EQ(on_its_way[on_its_way.size() - 2], on_its_way.back());
    EXPECT_EQ(tvn2::lwf(rdram, node_of(overlay_screen, header) + node::x), static_cast<float>(header_home_x));
}

} // namespace
