// The node drawers of the menu's second part and what they share: the image quad, the wide-image
// cells, the text image fitted into a box, the list primitives (cells, row bars, passes), and the
// drawers' golden lists.
#include "menu_group_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2_testing/display_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_testing::DlCommand;
namespace dr = tvn2::menu::drawers;

constexpr std::uint32_t pool = 0x80620000u;
constexpr std::uint32_t pairs = 0x80630000u; // x pair, y pair
constexpr std::uint32_t a_node = 0x80640000u;
constexpr std::uint32_t a_name = 0x80648000u;
constexpr std::uint8_t node_shape_index = 7;

constexpr DlCommand vtx4(std::uint32_t at) {
    return {0x01004008u, at - 0x80000000u};
}
constexpr DlCommand quad{0x07000206u, 0x00000604u};

class NodeDrawers : public tvn2_test::MenuGroupTest {
protected:
    void SetUp() override {
        MenuGroupTest::SetUp();
        write_u32(vtx_cursor, pool);
    }
    void reset_lists() {
        restart_list();
        write_u32(vtx_cursor, pool);
    }
    std::int32_t vx(std::uint32_t i, std::uint32_t field = 0) const {
        return static_cast<std::int16_t>(read_u16(pool + 16 * i + field));
    }
    void put_pairs(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
        write_words(pairs, {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(x1),
                            static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(y1)});
    }
    // A node of `kind` with its layout, alpha 255 and grey 0.
    std::uint32_t make_node(std::uint16_t kind, const std::vector<tvn2_test::ShapePoint>& points,
                            std::uint32_t own_list = 0) {
        tables.shape(node_shape_index, points, own_list);
        write_u16(a_node + node::kind, kind);
        write_u8(a_node + node::alpha, 255);
        write_u8(a_node + node::grey, 0);
        write_u32(a_node + node::shape, node_shape_table + node_shape_bytes * node_shape_index);
        return a_node;
    }
    // Runs drawer `fn` on the node as the renderer does.
    void draw(NativeFunction fn, std::uint32_t n) { call(fn, {cursor, n, read_u8(n + node::variant), n}); }
    // The vertex x positions of the pool from vertex `first`, `count` of them.
    std::vector<std::int32_t> xs_of(std::uint32_t first, std::uint32_t count) const {
        std::vector<std::int32_t> out;
        for (std::uint32_t i = first; i < first + count; ++i) {
            out.push_back(vx(i));
        }
        return out;
    }
};

TEST_F(NodeDrawers, ImageQuadDrawsTheImageOverTheBoxOrNothingAtAll) {
    put_pairs(10, 50, 20, 40);
    call(func_8013509C, {cursor, 500, pairs, pairs + 8});
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(cursor), list);
    EXPECT_EQ(read_u32(vtx_cursor), pool);

    image_resource(501, 20, 10);
    const std::uint32_t v0 = static_cast<std::uint32_t>(call(func_8013509C, {cursor, 501, pairs, pairs + 8}).v0);
    const std::vector<DlCommand> l = appended();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2], vtx4(pool));
    EXPECT_EQ(l.back(), quad);
    EXPECT_EQ(v0, read_u32(cursor));
    EXPECT_EQ(read_u32(vtx_cursor), pool + 64);
    EXPECT_EQ(xs_of(0, 4), (std::vector<std::int32_t>{10, 50, 10, 50}));
    EXPECT_EQ(vx(3, 2), 40);
    EXPECT_EQ(vx(3, 8), 20 << 5);
    EXPECT_EQ(vx(3, 10), 10 << 5);
    EXPECT_EQ(vx(0, 8), 0);
}

TEST_F(NodeDrawers, WideImageCellsSplitTheBoxByTheSelector) {
    std::vector<std::uint32_t> texel_loads;
    for (std::uint32_t e = 0; e < 8; ++e) {
        write_u16(dr::cell_entries + 4 * e, static_cast<std::uint16_t>(600 + e));
        texel_loads.push_back(image_resource(600 + e, 64, 32) + 0x10 + 32);
    }
    struct Case {
        std::uint32_t k;
        std::vector<std::int32_t> xs; // left and right of each cell
        std::int32_t s0, s1;
    };
    for (const Case& c : {Case{21, {0, 33, 33, 66, 66, 100}, 0x500, 0xAE0}, Case{22, {0, 50, 50, 100}, 0x400, 0xBE0},
                          Case{5, {0, 100}, 0, 0xFE0}}) {
        reset_lists();
        put_pairs(0, 100, 4, 20);
        call(func_801311B8, {cursor, c.k, pairs, pairs + 8});
        const std::uint32_t cells = static_cast<std::uint32_t>(c.xs.size() / 2);
        EXPECT_EQ(read_u32(vtx_cursor), pool + 64 * cells) << c.k;
        EXPECT_EQ(tvn2_testing::commands_named(appended(), 0x07).size(), cells) << c.k;
        for (std::uint32_t i = 0; i < cells; ++i) {
            EXPECT_EQ(vx(4 * i), c.xs[2 * i]) << c.k << " cell " << i;
            EXPECT_EQ(vx(4 * i + 3), c.xs[2 * i + 1]) << c.k << " cell " << i;
            EXPECT_EQ(vx(4 * i, 8), c.s0) << c.k;
            EXPECT_EQ(vx(4 * i + 3, 8), c.s1) << c.k;
            EXPECT_EQ(vx(4 * i + 3, 10), 0x3E0) << c.k;
        }
        // The one-cell case shows entry k: its texels are the ones loaded.
        const std::vector<int> entries = c.k == 21 ? std::vector<int>{0, 1, 2}
                                         : c.k == 22 ? std::vector<int>{0, 1}
                                                     : std::vector<int>{5};
        EXPECT_EQ(drawn(appended(), texel_loads), entries) << c.k;
    }
    // A cell whose image is missing leaves a gap.
    reset_lists();
    write_u16(dr::cell_entries + 4, 999);
    put_pairs(0, 100, 4, 20);
    call(func_801311B8, {cursor, 21, pairs, pairs + 8});
    EXPECT_EQ(read_u32(vtx_cursor), pool + 128);
    EXPECT_EQ(vx(4), 66);
}

TEST(TextInBox, CentredAndRightAlignedFits) {
    struct Case {
        std::int32_t x0, x1, w, m;
        dr::Fit centred, right;
    };
    for (const Case& c : {
             Case{0, 100, 64, 64, {0, 100, 64}, {0, 100, 64}},
             Case{0, 100, 80, 64, {0, 100, 64}, {0, 100, 64}},
             Case{0, 100, 63, 64, {1, 99, 63}, {2, 100, 63}},
             Case{100, 0, 63, 64, {99, 1, 63}, {98, 0, 63}},
             Case{0, 100, 32, 64, {25, 75, 32}, {50, 100, 32}},
             Case{0, 100, 5, 0, {0, 100, 0}, {0, 100, 0}},
         }) {
        const dr::Fit f = dr::fit_centred(c.x0, c.x1, c.w, c.m);
        EXPECT_EQ(f.x0, c.centred.x0) << c.x0 << ".." << c.x1 << " w " << c.w;
        EXPECT_EQ(f.x1, c.centred.x1) << c.x0 << ".." << c.x1 << " w " << c.w;
        EXPECT_EQ(f.width, c.centred.width) << c.x0 << ".." << c.x1 << " w " << c.w;
        const dr::Fit r = dr::fit_right(c.x0, c.x1, c.w, c.m);
        EXPECT_EQ(r.x0, c.right.x0) << c.x0 << ".." << c.x1 << " w " << c.w;
        EXPECT_EQ(r.x1, c.right.x1) << c.x0 << ".." << c.x1 << " w " << c.w;
        EXPECT_EQ(r.width, c.right.width) << c.x0 << ".." << c.x1 << " w " << c.w;
    }
}

TEST(ListRows, TheCursorRowComesLast) {
    std::vector<std::int32_t> rows;
    for (std::int32_t n = 16; n >= 1; --n) {
        const std::int32_t r = dr::visited_row(3, n);
        if (r >= 0 && r < 8) {
            rows.push_back(r);
        }
    }
    EXPECT_EQ(rows, (std::vector<std::int32_t>{7, 0, 6, 1, 5, 2, 4, 3}));
    EXPECT_EQ(dr::row_offset(16, dr::opening_scale(0), 3), 48);
    EXPECT_EQ(dr::row_offset(16, dr::opening_scale(64), 3), 24);
}

TEST_F(NodeDrawers, ListPrimitives) {
    const std::uint32_t n = make_node(0x5900, {{0, 0}, {100, 12}});
    const std::uint32_t p = tables.points_of(node_shape_index);
    // Cells in the image pass: a 100-pixel box, w 72 and m 144 centred to 25..75 with span 72;
    // w 200 without the centring keeps the box with span 200 (its first stripe ends at 64).
    put_string(a_name, "n");
    text_image(a_name, 0, 72);
    call(func_8013C35C, {cursor, p, 1, a_name & 0x7FFFFFFFu, 144, 30, 3});
    EXPECT_EQ(xs_of(0, 2), (std::vector<std::int32_t>{25, 75}));
    EXPECT_EQ(vx(1, 8), 72 << 5);
    EXPECT_EQ(vx(0, 2), 24);
    EXPECT_EQ(vx(2, 2), 42);

    fresh();
    write_u32(vtx_cursor, pool);
    make_node(0x5900, {{0, 0}, {100, 12}});
    put_string(a_name, "n");
    text_image(a_name, 0, 200, 10, 200);
    call(func_8013C35C, {cursor, p, 1, a_name, 144, 30, 1});
    EXPECT_EQ(vx(0), 0);
    EXPECT_EQ(vx(2), 64);

    // A cell in the image pass with key 0 draws nothing; the panel pass draws its panel.
    reset_lists();
    call(func_8013C35C, {cursor, p, 1, 0, 144, 30, 1});
    EXPECT_TRUE(appended().empty());
    call(func_8013C35C, {cursor, p, 1, 0, 144, 30, 0});
    EXPECT_EQ(appended(), (std::vector<DlCommand>{vtx4(pool), quad}));
    EXPECT_EQ(read_u32(pool + 12), 0x40404080u);
    EXPECT_EQ(read_u32(pool + 16 + 12), 0xBFBFBF80u);

    // The panel pass at a third of the alpha, tinted by mode >> 1.
    for (const auto& [alpha, mode, prim] :
         {std::tuple{255u, 0u, 0x55u}, {2u, 0u, 0u}, {255u, 2u, 0x80008055u}, {255u, 4u, 0x00808055u}}) {
        reset_lists();
        write_u8(n + node::alpha, static_cast<std::uint8_t>(alpha));
        call(func_8013CF54, {cursor, n, mode});
        EXPECT_EQ(appended(), (std::vector<DlCommand>{{0xE7000000u, 0},
                                                      {0xFA000000u, prim},
                                                      {combine_shade_w0, combine_shade_w1}}))
            << alpha << " " << mode;
    }

    // A row bar with another kind word leaves the list as it was.
    reset_lists();
    call(func_8013CBA0, {cursor, n, 0x5C00, 20, 0});
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(cursor), list);
}

} // namespace
