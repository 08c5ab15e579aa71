// The member drawers of the set-up screens: the pair grid and its announced cells, the member
// rows, the member plates, the bracket and two-group diagrams, the member strip and cards.
#include "support/menu_group_fixture.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_results.h"
#include "tvn2_testing/display_list.h"

#include "quorix/sections.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_testing::DlCommand;
namespace st = tvn2::menu::setup::state;

constexpr std::uint32_t pairing(std::uint32_t i) {
    return frontend::shell::pairing_table + setup::pairing_bytes * i;
}

class MemberDrawers : public tvn2_test::MenuDrawerTest {
protected:
    void SetUp() override {
        MenuDrawerTest::SetUp();
        write_u16(frontend::shell::pair_first, 0xFFFF);
        write_u16(frontend::shell::pair_second, 0xFFFF);
    }
    void members(std::int16_t n) { write_u16(frontend::shell::member_count, static_cast<std::uint16_t>(n)); }
    void pair(std::uint32_t i, std::int8_t a, std::int8_t b, std::uint8_t outcome = 0) {
        write_u8(pairing(i) + setup::pairing::first_member, static_cast<std::uint8_t>(a));
        write_u8(pairing(i) + setup::pairing::second_member, static_cast<std::uint8_t>(b));
        write_u8(pairing(i) + setup::pairing::outcome, outcome);
    }
    std::size_t count(std::uint8_t opcode) const { return tvn2_testing::commands_named(appended(), opcode).size(); }
};

// The quads of a pass (G_QUAD 0x07) of the pair grid, and the slots its first quad uses.
TEST_F(MemberDrawers, PairGridWithFiveMembersFillsLatticePositionsOneToFive) {
    members(5);
    const std::uint32_t n = make_node(0x1000, {{100, 50, 0, 0}});
    draw(func_80136B90, n);
    // 121 lattice vertices from (100, 50) in steps of 14.
    EXPECT_EQ(vertices(), 121u);
    EXPECT_EQ(vx(12), 114);
    EXPECT_EQ(vx(12, 2), 64);
    // The background pass draws all 25 cells; the diagonal's pictures (result 4) come in pass 1.
    const auto quads = tvn2_testing::commands_named(appended(), 0x07);
    ASSERT_EQ(quads.size(), 25u + 5u);
    EXPECT_EQ(quads[0].w0, 0x07000000u | 2u << 16 | 4u << 8 | 26u);   // cell (0, 0): slots 1, 2, 13
    EXPECT_EQ(quads[4].w0, 0x07000000u | 10u << 16 | 12u << 8 | 34u); // cell (4, 0): slots 5, 6, 17
    // Row loads start at lattice row 1 (rows 1 and 2 loaded), so lattice row 0 is written but not drawn.
    const auto loads = tvn2_testing::commands_named(appended(), 0x01);
    ASSERT_EQ(loads.size(), 10u);
    EXPECT_EQ(loads[0], (DlCommand{0x0101602Cu, pool + 16 * 11 - guestos::rdram_base_vram}));
    EXPECT_EQ(count(0xED), 0u);
}

TEST_F(MemberDrawers, AnnouncedCellsGrowFromFourteenLargerToExact) {
    members(5);
    write_u16(frontend::shell::pair_first, 1);
    write_u16(frontend::shell::pair_second, 3);
    write_u32(setup::pairing_state + st::phase, 2);
    for (const auto& [r, g] : {std::pair{0, 14}, std::pair{128, 6}, std::pair{255, 0}}) {
        reset_lists();
        write_u32(setup::pairing_state + st::progress, static_cast<std::uint32_t>(r));
        call(func_80136908, {cursor, 1, 3, 0, 0});
        // Cell (column 3, row 1) then (column 1, row 3): 14 (col - 4) - g .. 14 (col - 3) + g.
        ASSERT_EQ(vertices(), 8u) << r;
        EXPECT_EQ(vx(0), 14 * (3 - 4) - g) << r;
        EXPECT_EQ(vx(3), 14 * (3 - 3) + g) << r;
        EXPECT_EQ(vx(4, 2), 14 * (3 - 4) - g) << r;
        EXPECT_EQ(appended().front(), (DlCommand{0xFA000000u, static_cast<std::uint32_t>(r)})) << r;
    }
}

TEST_F(MemberDrawers, AScrolledViewDrawsEveryRowAndNoIconAboveTheTable) {
    // A scrolled view at position 0 draws rows -1 .. 8, one above the first member; row -1 has no
    // byte in MemberStageBytes and gets its plate alone.
    members(9);
    const std::uint32_t n = make_node(0x1400, {{0, 0, 0, 0}, {100, 0, 0, 0}});
    write_u16(n + node::state, 0x8000);
    draw(func_80137174, n);
    EXPECT_EQ(vertices(), 2u * 11u);  // lines -1 .. 9
    EXPECT_EQ(count(0x07), 10u + 9u); // ten plates, nine icons
    const auto l = appended();
    EXPECT_EQ(l.back(), (DlCommand{0xED000000u, 0x007803C0u}));
    // No band without a current first member.
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x02).size(), 2u * 10u + 4u * 9u);
}

// Every row of the view gets its plate; only rows inside the 16 bytes of MemberStageBytes get
// an icon, and the band follows the member count, not the table.
TEST_F(MemberDrawers, MemberRowsDrawIconsOnlyInsideTheStageTable) {
    members(40);
    const std::uint32_t n = make_node(0x1400, {{0, 0, 0, 0}, {100, 0, 0, 0}});
    struct Case {
        std::uint32_t first, icons;
        std::int16_t band_member;
        std::uint32_t bands;
    };
    for (const Case c : {Case{12, 4, 13, 1}, Case{20, 0, 22, 1}, Case{8, 8, 7, 0}, Case{8, 8, -1, 0}}) {
        reset_lists();
        write_u16(frontend::shell::pair_first, static_cast<std::uint16_t>(c.band_member));
        write_u16(n + node::state, static_cast<std::uint16_t>(c.first));
        draw(func_80137174, n);
        EXPECT_EQ(count(0x07), 8u + c.icons + c.bands) << c.first;
        EXPECT_EQ(count(0xFB), c.bands) << c.first; // the band's white environment
    }
    // With fewer members than rows, every member row has its plate and its icon.
    members(5);
    reset_lists();
    write_u16(n + node::state, 0);
    draw(func_80137174, n);
    EXPECT_EQ(count(0x07), 5u + 5u);
}

// A negative member count has no rows: no lines, no plates, no icons, but the set-up around them.
TEST_F(MemberDrawers, MemberRowsWithANegativeCountDrawNoRow) {
    members(-3);
    const std::uint32_t n = make_node(0x1400, {{0, 0, 0, 0}, {100, 0, 0, 0}});
    draw(func_80137174, n);
    EXPECT_EQ(vertices(), 0u);
    EXPECT_EQ(count(0x07), 0u);
    EXPECT_EQ(count(0xFC), 2u); // the textured combine before the lines and again before the icons
}

TEST_F(MemberDrawers, PlateNodeInAllPairsWithItsStateSetLeavesTheListAsItWas) {
    write_u32(setup::pairing_state + st::kind, 1);
    const std::uint32_t n = make_node(0x1302, {{0, 0, 0, 0}, {10, 10, 0, 0}, {20, 20, 0, 0}, {30, 30, 0, 0}});
    write_u16(n + node::state, 1);
    draw(func_80136540, n);
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(cursor), list);
    EXPECT_EQ(vertices(), 0u);
}

TEST_F(MemberDrawers, BracketWithItsStateSetDrawsTheLinesButNoPlate) {
    members(4);
    pair(0, 0, 1), pair(1, 2, 3), pair(2, 0, 2);
    // A one-sided bracket of 4 with anchor points for its three matches and no line list.
    write_u32(setup::pairing_state + st::first_column, 4);
    for (std::uint32_t m = 0; m < 3; ++m) {
        const std::uint32_t e = tvn2::menu::bracket::first_anchor_blocks[1] + 80 * m;
        std::uint32_t k = 0;
        for (const std::uint32_t at : {0x00u, 0x04u, 0x28u, 0x2Cu, 0x3Cu, 0x40u}) {
            tvn2::swf(rdram, e + at, static_cast<float>(10 * ++k));
        }
    }
    const std::uint32_t n = make_node(0x1200, {{0, 0, 0, 0}});
    write_u16(n + node::state, 1);
    write_u8(n + node::alpha, 0x80);
    draw(func_80137E64, n);
    EXPECT_EQ(read_u32(setup::pairing_state + st::line_alpha), 0x80u);
    // The lines' primitive colour carries the node's alpha; then only the combines and pipe syncs
    // of the pairings: no plate, no vertex.
    const auto l = appended();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.front(), (DlCommand{0xFA000000u, 0x80u}));
    EXPECT_EQ(vertices(), 0u);
    for (std::size_t i = 1; i < l.size(); ++i) {
        EXPECT_TRUE((l[i].w0 >> 24) == 0xFC || (l[i].w0 >> 24) == 0xE7) << std::hex << l[i].w0;
    }

    // Without the state the pairings' members are drawn as plates (their backdrops looked up).
    reset_lists();
    write_u16(n + node::state, 0);
    image_resource(55, 16, 16);
    image_resource(57, 16, 16);
    draw(func_80137E64, n);
    EXPECT_GT(vertices(), 0u);
}

TEST_F(MemberDrawers, BracketPairingWithoutPointsGetsNoPlate) {
    members(4);
    pair(0, 0, 1), pair(1, 2, 3), pair(2, 0, 2);
    image_resource(55, 16, 16);
    image_resource(57, 16, 16);
    // A bracket of side size 0 has no anchor block: no pairing gets points, nothing is placed.
    const std::uint32_t n = make_node(0x1200, {{0, 0, 0, 0}});
    draw(func_80137E64, n);
    EXPECT_EQ(vertices(), 0u);
}

TEST_F(MemberDrawers, TwoGroupDiagramWithNoCurrentEntryDrawsNothing) {
    write_u32(setup::pairing_state + st::current, 0xFFFFFFFFu);
    pair(0, 0, 5);
    const std::uint32_t n = make_node(0x1100, {});
    draw(func_80138288, n);
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(cursor), list);
}

TEST_F(MemberDrawers, TwoGroupDiagramBandsEveryOtherPairingAndMarksNoneBeforeTheFirst) {
    for (std::uint32_t k = 0; k < 6; ++k) {
        sdf(rdram, tvn2::menu::drawers::pairing_diagram::constants + 8 * k, k % 2 == 0 ? 0.0 : 10.0);
    }
    for (std::uint32_t i = 0; i < 10; ++i) {
        pair(i, -1, -1);
    }
    pair(0, 0, 5, 1), pair(1, 1, 6), pair(2, 2, -1);
    write_u32(setup::pairing_state + st::current, 0);
    write_u32(setup::pairing_state + st::phase, 3);
    image_resource(24, 16, 64);
    const std::uint32_t n = make_node(0x1100, {});
    draw(func_80138288, n);
    // Pairing 1's band (6 vertices) and the current pairing's closing halves (8); in phase 3 the
    // marker is the pairing before the current one, and there is none before entry 0.
    EXPECT_EQ(vertices(), 6u + 8u);
    EXPECT_EQ(vx(0, 2), 10 - 3); // member 1 at y 10
    EXPECT_EQ(vx(1, 2), 10 - 3); // member 6 at (6 - 5) x 10
    EXPECT_EQ(count(0xFD), 0u);  // no outcome picture loaded
}

TEST_F(MemberDrawers, StripOfSevenMembersDrawsSevenCellsAndNoScissor) {
    members(7);
    const std::uint32_t n = make_node(0x1500, {});
    image_resource(94, 16, 112);
    draw(func_8013772C, n);
    EXPECT_EQ(count(0xED), 0u);
    EXPECT_EQ(vertices(), 4u);
    EXPECT_EQ(vx(0, 10), 0);
    EXPECT_EQ(vx(3), 14 * 7);
    EXPECT_EQ(vx(3, 10), (7 << 9) - 32);

    // A window with fewer than 8 members sets no narrowing scissor but restores the screen's.
    reset_lists();
    write_u16(frontend::shell::pair_second, 2);
    write_u16(n + node::state, 0x8003);
    draw(func_8013772C, n);
    const auto l = appended();
    ASSERT_EQ(tvn2_testing::commands_named(l, 0xED).size(), 1u);
    EXPECT_EQ(l.back(), (DlCommand{0xED000000u, 0x007803C0u}));
    EXPECT_EQ(vertices(), 8u); // the white square of member 2, then the strip
    EXPECT_EQ(vx(0), 28);
}

TEST_F(MemberDrawers, MemberCardIsMarkedForTheMembersOfTheStage) {
    struct Case {
        std::uint32_t stage_word;
        std::uint8_t stage;
        bool marked;
    };
    write_u8(tvn2::menu::drawers::member_strip::stage_of_code + 2, 4); // stage code 2 selects stage value 4
    image_resource(56, 16, 16);
    image_resource(57, 16, 16);
    for (const Case& c : {Case{0, 0, false}, Case{0x12, 4, true}, Case{0x12, 2, false}}) {
        reset_lists();
        write_u32(fesave::stage_word, c.stage_word);
        write_u8(fesave::member_stage_bytes + 3, c.stage);
        const std::uint32_t n = make_node(0x6703, {{0, 0, 0, 0}, {20, 10, 0, 0}, {40, 20, 0, 0}});
        write_u8(n + node::grey, 0x80);
        draw(func_80138ED0, n);
        const auto prims = tvn2_testing::commands_named(appended(), 0xFA);
        ASSERT_FALSE(prims.empty()) << c.stage_word;
        // The marked card (image 56) is drawn black; the plain one (57) grey, then black for its texts.
        EXPECT_EQ(prims.front().w1, c.marked ? 0x000000FFu : 0x808080FFu) << c.stage_word;
        EXPECT_EQ(prims.size(), c.marked ? 1u : 2u) << c.stage_word;
        EXPECT_EQ(vertices(), 4u) << c.stage_word;
    }
}

} // namespace
