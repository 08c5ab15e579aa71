// The bracket end to end on the menus' real frame step: screen 8's bracket drawn through the
// display-list interpreter while the fourth pad plays its matches (menu_run_fixture.h).
#include "support/frontend_fixtures.h"
#include "support/menu_run_fixture.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_results.h"
#include "tvn2_testing/display_list_walker.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2_test::menu_run;
using tvn2_test::ListInterpreter;
using tvn2_test::TaskRun;
using tvn2_test::write_static_lists;

// Headless bracket run on the real frame step: screen 8 with a one-sided bracket of 8 (its node 0
// the bracket of kind 0x12, lines only), drawn for 250 frames while the fourth pad presses Z (the
// lit lines and the path animation on), then A or B for each match. The winners move on through
// the match slots, the lines of their paths are lit and drawn in the lit colours, and every
// frame's list of the bracket runs through the interpreter with no unknown command.
class BracketRun : public PairingRun {
protected:
    static constexpr std::uint32_t lines = 0x80500800u, corners = 0x80500100u, offsets = 0x80500400u;
    static constexpr std::uint32_t templates = 0x80500A00u, working = 0x80500B00u, paths = 0x80500C00u,
                                   segments = 0x80500D00u;
    static constexpr std::uint8_t normal_red = 0x11, lit_red = 0xEE;
    // Eight lines, two for each pair of members (a vertical line a, a horizontal line b), the
    // match slots of 8 and one path segment per member.
    void put_bracket_tables() {
        namespace bk = tvn2::menu::bracket;
        for (std::uint32_t k = 0; k < 8; ++k) {
            const std::uint32_t it = lines + bk::item_bytes * k;
            const bool a = k % 2 == 0;
            const float x = -100.0f + 50.0f * static_cast<float>(k / 2);
            tvn2::swf(rdram, it + bk::item::ax, x);
            tvn2::swf(rdram, it + bk::item::ay, 0.0f);
            tvn2::swf(rdram, it + bk::item::bx, a ? x : x + 20.0f);
            tvn2::swf(rdram, it + bk::item::by, a ? -30.0f : 0.0f);
            write_u8(it + bk::item::kind, a ? 2 : 0);
            write_u8(it + bk::item::more, k < 7 ? 1 : 0);
        }
        write_u32(bk::first_lists + 4 * 8, lines);
        for (std::uint32_t kind = 0; kind < 4; ++kind) {
            write_u32(bk::corners + 4 * kind, corners);
        }
        for (std::uint32_t i = 0; i < 8; ++i) {
            write_u32(corners + 8 * i, (i & 1) != 0 ? 2 : 0xFFFFFFFEu); // quads 4 units across
            write_u32(corners + 8 * i + 4, (i & 2) != 0 ? 2 : 0xFFFFFFFEu);
        }
        write_u32(bk::first_offsets_h, offsets);
        write_u32(bk::first_offsets_v, offsets);
        for (std::uint32_t i = 0; i < 8; ++i) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                const std::uint32_t normal = c == 0 ? normal_red : 0xFF, lit = c == 0 ? lit_red : 0xFF;
                write_u32(bk::colours_h + 16 * i + 4 * c, normal);
                write_u32(bk::colours_v + 16 * i + 4 * c, normal);
                write_u32(bk::colours_h_lit + 16 * i + 4 * c, lit);
                write_u32(bk::colours_v_lit + 16 * i + 4 * c, lit);
            }
        }
        write_u32(bk::template_slots + 4 * 8, templates);
        write_u32(bk::working_slots + 4 * 8, working);
        const std::int32_t slots[7][5] = {{0, 1, -1, 4, 0},   {2, 3, -1, 4, 1},   {4, 5, -1, 5, 0},   {6, 7, -1, 5, 1},
                                          {-1, -1, -1, 6, 0}, {-1, -1, -1, 6, 1}, {-1, -1, -1, -1, 0}};
        for (std::uint32_t m = 0; m < 7; ++m) {
            for (std::uint32_t f = 0; f < 5; ++f) {
                write_u32(templates + 20 * m + 4 * f, static_cast<std::uint32_t>(slots[m][f]));
            }
        }
        write_u32(bk::path_records + 4 * 8, paths);
        for (std::uint32_t w = 0; w < 8; ++w) {
            write_u32(paths + 16 * w + bk::path::count, 1);
            write_u32(paths + 16 * w + bk::path::segments, segments + 8 * (w / 2));
        }
        for (std::uint32_t p = 0; p < 4; ++p) {
            write_u32(segments + 8 * p, 2 * p);
            write_u32(segments + 8 * p + 4, 2 * p + 1);
        }
    }
    std::int32_t slot(std::uint32_t m, std::uint32_t f) const {
        return static_cast<std::int32_t>(read_u32(working + 20 * m + f));
    }
};

TEST_F(BracketRun, TheFourthPadPlaysTheMatchesAndTheWinnersPathsLightUp) {
    namespace bk = tvn2::menu::bracket;
    write_u16(tvn2::frontend::shell::mode_half, 2);
    write_u16(tvn2::frontend::shell::member_count, 8);
    for (std::uint32_t k = 0; k < 8; ++k) {
        write_u16(tvn2::frontend::shell::setup_entry_table + 12 * k, static_cast<std::uint16_t>(k + 1));
    }
    write_u16(tvn2::frontend::shell::current_screen, 8);
    EXPECT_EQ(v0(func_80145CF8), 8u);
    write_u32(setup::pairing_state + setup::state::first_column, 8); // one side of 8
    write_u32(setup::pairing_state + setup::state::second_column, 0);
    put_bracket_tables();
    for (std::uint32_t s = 0; s < screen_count; ++s) {
        for (std::uint32_t i = 0; s != 8 && i < nodes_of(s); ++i) {
            write_u8(node_of(s, i) + node::alpha, 0);
        }
    }
    const std::uint32_t bracket_node = n8(0);
    write_u16(bracket_node + node::kind, 0x1200);
    write_u16(bracket_node + node::state, 1); // the lines only
    write_u16(bracket_node + node::flags, 0);
    write_u8(bracket_node + node::alpha, 255);
    write_static_lists(rdram);
    for (std::uint32_t k = 0; k < 0x1800; ++k) {
        write_u8(microcode_text + k, static_cast<std::uint8_t>(k * 7 + 1));
    }
    // Z once the node is drawn, then A, B, A, B at the start of each match of 64 frames.
    const std::map<int, std::uint16_t> presses = {
        {10, button::z}, {11, button::a}, {75, button::b}, {139, button::a}, {203, button::b}};
    ListInterpreter interpreter;
    int drawn = 0, lit_frames = 0;
    for (int f = 0; f < 250; ++f) {
        const auto at = presses.find(f);
        tvn2_test::PadStates().pressed(3, at == presses.end() ? 0 : at->second).write(rdram);
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            write_u16(record(s) + screen::slide, 0);
            write_u16(record(s) + screen::slide_speed, 0);
        }
        step();
        const std::uint32_t slot = slot_of(8, 0);
        const std::uint32_t list = slot == 0 ? 0u : read_u32(slot + sn::display_list);
        if (list == 0 || list == undrawn_model || (read_u8(slot + sn::kind) & sn::never_drawn) != 0) {
            continue;
        }
        ++drawn;
        bool lit = false;
        for (const tvn2_testing::WalkedCommand& c : tvn2_testing::walk_display_list(rdram, list).commands) {
            if (c.op() == 0x01) {
                lit = lit || read_u8((c.w1 | guestos::rdram_base_vram) + 12) == lit_red;
            }
        }
        lit_frames += lit ? 1 : 0;
        TaskRun run;
        interpreter.interpret(microcode_text, microcode_text + 0x1000, list & 0x1FFFFFFFu, run);
        EXPECT_TRUE(run.unknown.empty()) << "frame " << f;
        EXPECT_EQ(run.quads_not_two, 0u) << "frame " << f;
        EXPECT_EQ(run.quads_unloaded, 0u) << "frame " << f;
    }
    EXPECT_GT(drawn, 240);
    EXPECT_GT(lit_frames, 200); // the growing line and the lit lines from the Z press on
    EXPECT_EQ(read_u32(bk::toggle) & 1u, 1u);
    // Matches 0-2 played: their winners moved into matches 4 and 5; match 3 is still growing.
    EXPECT_EQ(slot(0, bk::match_slot::winner), 0);
    EXPECT_EQ(slot(1, bk::match_slot::winner), 3);
    EXPECT_EQ(slot(2, bk::match_slot::winner), 4);
    EXPECT_EQ(slot(4, bk::match_slot::first), 0);
    EXPECT_EQ(slot(4, bk::match_slot::second), 3);
    EXPECT_EQ(slot(5, bk::match_slot::first), 4);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(bk::anim_step)), 3);
    EXPECT_EQ(read_u32(bk::anim_choice), 2u);
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(read_u8(lines + 20 * k + bk::item::lit), 2u) << "line " << k;
    }
}

} // namespace
