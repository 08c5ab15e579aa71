// The progression mode end to end on the menus' real screen logic: a stage opened on screen 12,
// its row list drawn through the display-list interpreter and a row played (menu_run_fixture.h).
#include "support/menu_run_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_records.h"
#include "tvn2_testing/display_list_walker.h"
#include "tvn2_testing/menu_command_fakes.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2_test::menu_run;
using tvn2::sdf;
using tvn2_test::ListInterpreter;
using tvn2_test::NodeSpec;
using tvn2_test::rdram_bytes;
using tvn2_test::TaskRun;
using tvn2_test::write_static_lists;

// Headless progression run on the real screen logic: mode kind 1 entered by command 0x407 on a
// synthetic progression (stage 1, one template row), the stage opened by the choice node's 0x619
// and row 0 played by 0x61C. Its slots hold no controller-driven entrant, so the match is
// simulated; the outcome is recorded on row 0, the unlock award checks the flags (the set-up's
// four-entrant format asks for the check) and hands off to play.
namespace s12 = tvn2::menu::screen12;
namespace pg = tvn2::menu::progress;

class ProgressionRun : public PairingRun {
protected:
    static std::uint32_t screen12_nodes(std::uint32_t s) { return s == 12 ? 13u : s == 31 ? 17u : 10u; }
    void SetUp() override {
        PairingRun::SetUp();
        restart();
        fakes().install(tvn2_testing::menu_command_fake_table()); // the shell's save and message routines
        build_screens(screen12_nodes, [](std::uint32_t s, std::vector<NodeSpec>& nodes) {
            for (std::size_t i = 0; s == 12 && i < nodes.size(); ++i) {
                nodes[i].action = i >= 7 ? 0x452 : 0;
            }
            if (s == 1) {
                nodes[0].action = 0x407;
            }
        });
        for (std::uint32_t i = 1; i < tvn2::character_list_count; ++i) {
            write_u32(tvn2::character_code_list + 4 * i, roster + 0x20 * i);
            write_u16(roster + 0x20 * i, static_cast<std::uint16_t>(0x100 + i));
        }
        write_u16(pg::character, 0x103);
        write_u16(pg::partner, 0x104);
        write_u8(pg::stage, 1);
        write_u16(s12::templates, 0); // stage 1's template 0: row 0 only
        for (std::uint32_t j = 1; j < 10; ++j) {
            write_u16(s12::templates + 2 * j, 0xFFFF);
        }
        write_u16(s12::mode_table, 0x0040); // row flags 0: the four-entrant format
        write_u16(s12::choice_sets + 6 * 3, 0x0619);
        write_u16(s12::choice_sets + 6 * 13, 0x061C);
        no_unlocks();
        write_u8(0x807E0010u, 0);
        write_u32(pg::unlock_scripts + 4 * 5, 0x807E0010u); // flag 5's script is met
        tvn2_test::seed_random(rdram, 99);
        write_u16(tvn2::frontend::shell::current_screen, 1);
        write_u16(record(1) + screen::selected, 0);
    }
    static constexpr std::uint32_t roster = 0x80520000u;
};

TEST_F(ProgressionRun, ThePlayedRowIsRecordedAndTheUnlockAwardHandsOff) {
    frame(button::a); // command 0x407: mode kind 1, slot 0 activated
    ASSERT_EQ(read_u16(tvn2::frontend::shell::current_screen), 12u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half) & 0xFu, 1u);
    EXPECT_EQ(read_u16(s12::panel), 2u);
    EXPECT_EQ(read_u16(node_of(12, 10) + node::kind), 0x0619u);
    ASSERT_EQ(read_u16(record(12) + screen::selected), 10);

    frame(button::a); // 0x619: the stage laid out and opened
    EXPECT_EQ(read_u8(tvn2::progress_record::start_byte), 1u);
    EXPECT_EQ(read_u8(tvn2::frontend::shell::user_record_choice), 0u);
    EXPECT_EQ(read_u8(node_of(12, 4) + node::edited), 0u); // row 0 marked
    EXPECT_EQ(read_u16(node_of(12, 4) + node::kind), 0x6900u);
    EXPECT_EQ(read_u16(s12::choice_half), 0x000Du);
    ASSERT_EQ(read_u16(node_of(12, 10) + node::kind), 0x061Cu);

    // Screen 12's frame, drawn on guest memory that is put back afterwards, once with row 0 marked
    // and once with no row marked. The pad is released first, or the frame would take the held A
    // as another press of the focused 0x61C and play the row. Each entry row of the list starts
    // with its colour (grey for a row that is not marked, then black for its texts) and draws its
    // text box at its own height.
    write_u16(tvn2::frontend::pad_pressed, 0);
    write_u16(pad_repeat, 0);
    struct DrawnRow {
        std::uint32_t colour = 0;
        std::vector<std::int16_t> ys; // the heights of the row's first vertices
    };
    const auto row_list_drawn = [&](std::uint8_t cursor) {
        const std::vector<std::uint8_t> saved(rdram, rdram + rdram_bytes);
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            for (std::uint32_t i = 0; s != 12 && i < screen12_nodes(s); ++i) {
                write_u8(node_of(s, i) + node::alpha, 0);
            }
        }
        write_static_lists(rdram);
        for (std::uint32_t k = 0; k < 0x1800; ++k) {
            write_u8(microcode_text + k, static_cast<std::uint8_t>(k * 7 + 1));
        }
        for (const std::uint32_t a : {tvn2::menu::drawers::list_layout::d0, tvn2::menu::drawers::list_layout::d1,
                                      tvn2::menu::drawers::list_layout::d2, tvn2::menu::drawers::list_layout::d3}) {
            sdf(rdram, a,
                a == tvn2::menu::drawers::list_layout::d0 || a == tvn2::menu::drawers::list_layout::d2
                    ? 0.3
                    : 1.0); // rows 38 apart at v = 127
        }
        write_u8(node_of(12, 4) + node::edited, cursor);
        step();
        step();
        EXPECT_EQ(read_u8(node_of(12, 4) + node::edited), cursor);
        const std::uint32_t slot = slot_of(12, 4);
        const std::uint32_t list = slot == 0 ? 0u : read_u32(slot + sn::display_list);
        std::vector<DrawnRow> rows;
        if (list != 0) {
            const auto commands = tvn2_testing::walk_display_list(rdram, list).commands;
            for (std::size_t i = 0; i + 1 < commands.size(); ++i) {
                const auto& c = commands[i];
                if (c.op() == 0xFA && commands[i + 1].op() == 0xFA) {
                    rows.push_back({c.w1, {}});
                } else if (c.op() == 0x01 && c.depth == 0 && !rows.empty() && rows.back().ys.empty()) {
                    for (std::uint32_t v = 0; v < ((c.w0 >> 12) & 0xFFu); ++v) {
                        rows.back().ys.push_back(s16(guestos::rdram_base_vram | (c.w1 + 16 * v + 2)));
                    }
                }
            }
            TaskRun run;
            ListInterpreter interpreter;
            interpreter.interpret(microcode_text, microcode_text + 0x1000, list & 0x1FFFFFFFu, run);
            EXPECT_TRUE(run.unknown.empty());
        }
        std::copy(saved.begin(), saved.end(), rdram);
        return rows;
    };
    // No row of this synthetic stage holds an entrant, so the list's last-row index is -1, which
    // the list reads unsigned: it fills its three-row window (rows 0-2, each an empty entry), as
    // it does with three rows in use (last index 2).
    ASSERT_EQ(read_u16(node_of(12, 4) + node::state), 0xFFFFu);
    EXPECT_EQ(row_list_drawn(0xFF).size(), 3u);
    write_u16(node_of(12, 4) + node::state, 2);
    const std::vector<DrawnRow> marked = row_list_drawn(read_u8(node_of(12, 4) + node::edited));
    const std::vector<DrawnRow> unmarked = row_list_drawn(0xFF);
    constexpr std::uint32_t grey = 0x808080FFu, coloured = 0x000000FFu;
    ASSERT_EQ(unmarked.size(), 3u); // no row marked: all three grey
    ASSERT_EQ(marked.size(), 3u);
    for (const DrawnRow& row : unmarked) {
        EXPECT_EQ(row.colour, grey);
        ASSERT_FALSE(row.ys.empty());
    }
    // Marked: rows 1 and 2 grey in their places, then row 0 in colour on top, in row 0's place.
    EXPECT_EQ(marked[0].colour, grey);
    EXPECT_EQ(marked[0].ys, unmarked[1].ys);
    EXPECT_EQ(marked[1].colour, grey);
    EXPECT_EQ(marked[1].ys, unmarked[2].ys);
    EXPECT_EQ(marked[2].colour, coloured);
    EXPECT_EQ(marked[2].ys, unmarked[0].ys);
    EXPECT_NE(unmarked[0].ys, unmarked[1].ys);

    write_u32(tvn2::play::match::result_flags, 0);
    frame(button::a); // 0x61C: row 0 simulated, recorded, awarded and handed off
    const std::uint32_t outcome = read_u32(tvn2::play::match::result_flags);
    EXPECT_NE(outcome, 0u);
    EXPECT_EQ(read_u8(tvn2::fesave::entry_records + s12::row::outcome + 3), v0(func_8014E994)); // recorded on row 0
    EXPECT_EQ(read_u8(tvn2::frontend::unlock_queue), 5u);                                       // the check ran
    EXPECT_EQ(read_u8(tvn2::frontend::unlock_queue + 1), 0xFFu);
    EXPECT_EQ(read_u32(tvn2::frontend::shell::sub_state), 9u);
    EXPECT_EQ(read_u16(s12::screen32_state), 0x1Fu);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 32u);
}

} // namespace
