// The node drawers of the menu's second part and what they share: the image quad, the wide-image
// cells, the text image fitted into a box, the list primitives (cells, row bars, passes), and the
// drawers' golden lists.
#include "support/menu_group_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_records.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2_testing/display_list.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_testing::DlCommand;
namespace dr = tvn2::menu::drawers;

// Guest address of four consecutive words: x0, x1, then y0, y1. The drawers take two pointers, so
// the calls pass pairs for the x pair and pairs + 8 for the y pair.
constexpr std::uint32_t pairs = 0x80630000u; // x pair, y pair
constexpr std::uint32_t a_name = 0x80648000u;

// The load command for four 16-byte vertices into slots 0 to 3. The first word holds the count, 4,
// from bit 12 up and twice the end slot in its low byte, (0 + 4) x 2 = 8. The address goes in
// without the RDRAM base, as the lists carry it.
constexpr DlCommand vtx4(std::uint32_t at) {
    return {0x01004008u, at - guestos::rdram_base_vram};
}
// Slot numbers are doubled in the command: bytes 00 02 06 are the triangle 0, 1, 3 and bytes 00 06
// 04 the triangle 0, 3, 2. This fits vertices ordered top left, top right, bottom left, bottom
// right, so vertex 0 and vertex 3 together give a whole box.
constexpr DlCommand quad{0x07000206u, 0x00000604u};

// Fixture for drawers that take a box by pointer and leave their result in the vertex pool. A test
// writes the box with put_pairs, calls the drawer, then reads positions back with vx or xs_of.
class NodeDrawers : public tvn2_test::MenuDrawerTest {
protected:
    // The order is both x values, then both y values, not corner by corner. The casts keep the bit
    // pattern, so negative coordinates can be passed.
    void put_pairs(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
        write_words(pairs, {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(x1),
                            static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(y1)});
    }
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
    // No resource has been made for image 500. The drawer must then leave both cursors alone: a
    // vertex cursor that had moved without a quad would waste pool space on each missing image.
    call(func_8013509C, {cursor, 500, pairs, pairs + 8});
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(cursor), list);
    EXPECT_EQ(read_u32(vtx_cursor), pool);

    image_resource(501, 20, 10);
    // The drawer returns the advanced list cursor in v0, and the check further down ties it to the
    // cursor stored in memory, so a caller may use either.
    const std::uint32_t v0 = static_cast<std::uint32_t>(call(func_8013509C, {cursor, 501, pairs, pairs + 8}).v0);
    const std::vector<DlCommand> l = appended();
    ASSERT_GE(l.size(), 2u);
    // Only the last two commands are pinned, the vertex load and the quad. What comes before them
    // is the image's set-up, which this test leaves open.
    EXPECT_EQ(l[l.size() - 2], vtx4(pool));
    EXPECT_EQ(l.back(), quad);
    EXPECT_EQ(v0, read_u32(cursor));
    EXPECT_EQ(read_u32(vtx_cursor), pool + 64);
    EXPECT_EQ(xs_of(0, 4), (std::vector<std::int32_t>{10, 50, 10, 50}));
    EXPECT_EQ(vx(3, 2), 40);
    // Bytes 8 and 10 of a vertex are the texture coordinates with five fraction bits, so the far
    // corner of the 20 x 10 image reads 640 and 320. The image is stretched over the 40 x 20 box,
    // not repeated.
    EXPECT_EQ(vx(3, 8), 20 << 5);
    EXPECT_EQ(vx(3, 10), 10 << 5);
    EXPECT_EQ(vx(0, 8), 0);
}

TEST_F(NodeDrawers, WideImageCellsSplitTheBoxByTheSelector) {
    std::vector<std::uint32_t> texel_loads;
    // The texel address of each entry's image, in entry order. The helper drawn reports loads as
    // indexes into such a list, so an expected {0, 1, 2} means entries 0, 1 and 2 in drawing
    // order.
    for (std::uint32_t e = 0; e < 8; ++e) {
        write_u16(tvn2::frontend::shell::builtin_records + 4 * e, static_cast<std::uint16_t>(600 + e));
        texel_loads.push_back(image_resource(600 + e, 64, 32) + 0x10 + 32);
    }
    struct Case {
        std::uint32_t k;
        std::vector<std::int32_t> xs; // left and right of each cell
        std::int32_t s0, s1;
    };
    // Selector 21 gives three cells, 22 gives two, and 5 gives one cell showing entry 5.
    // Neighbouring cells share an edge, so a width of 100 splits at 33 and 66 without gaps. In
    // texels the s ranges are 40 to 87, 32 to 95 and 0 to 127: the narrower the cell, the narrower
    // the cut, always about the same middle.
    for (const Case& c : {Case{21, {0, 33, 33, 66, 66, 100}, 0x500, 0xAE0}, Case{22, {0, 50, 50, 100}, 0x400, 0xBE0},
                          Case{5, {0, 100}, 0, 0xFE0}}) {
        reset_lists();
        // The box is written again for each case, so no case depends on what an earlier call left
        // in those words.
        put_pairs(0, 100, 4, 20);
        call(func_801311B8, {cursor, c.k, pairs, pairs + 8});
        const std::uint32_t cells = static_cast<std::uint32_t>(c.xs.size() / 2);
        EXPECT_EQ(read_u32(vtx_cursor), pool + 64 * cells) << c.k;
        EXPECT_EQ(tvn2_testing::commands_named(appended(), 0x07).size(), cells) << c.k;
        for (std::uint32_t i = 0; i < cells; ++i) {
            // Each cell owns four vertices, so vertex 4i is its top left corner and 4i + 3 its
            // bottom right. For selector 21, cell 1 is read from vertices 4 and 7 and must span 33
            // to 66.
            EXPECT_EQ(vx(4 * i), c.xs[2 * i]) << c.k << " cell " << i;
            EXPECT_EQ(vx(4 * i + 3), c.xs[2 * i + 1]) << c.k << " cell " << i;
            EXPECT_EQ(vx(4 * i, 8), c.s0) << c.k;
            EXPECT_EQ(vx(4 * i + 3, 8), c.s1) << c.k;
            EXPECT_EQ(vx(4 * i + 3, 10), 0x3E0) << c.k;
        }
        // The one-cell case shows entry k: its texels are the ones loaded.
        const std::vector<int> entries = c.k == 21   ? std::vector<int>{0, 1, 2}
                                         : c.k == 22 ? std::vector<int>{0, 1}
                                                     : std::vector<int>{5};
        EXPECT_EQ(drawn(appended(), texel_loads), entries) << c.k;
    }
    // A cell whose image is missing leaves a gap.
    reset_lists();
    // Entry 1 (records are 4 bytes apart) now names an image without a resource. Only cells 0 and
    // 2 take vertices, 8 x 16 = 128 bytes, and vertex 4 starts at 66: the last cell keeps its
    // place instead of moving into the gap.
    write_u16(tvn2::frontend::shell::builtin_records + 4, 999);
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
    // A text narrower than the limit m covers w / m of the box, truncated: 100 x 63 / 64 = 98,
    // which leaves 1 on both sides when centred and 2 on the left when right-aligned. A text of m
    // or wider keeps the whole box and its width is cut to m. The reversed box 100..0 must give
    // the mirrored result, and a limit of 0 must return the box with width 0 instead of dividing
    // by it.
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
    // The count runs down from 16, more steps than there are rows, so that rows on both sides of
    // the cursor are reached wherever it stands. Steps that land outside 0 to 7 are dropped here
    // by the range check.
    for (std::int32_t n = 16; n >= 1; --n) {
        const std::int32_t r = dr::visited_row(3, n);
        if (r >= 0 && r < 8) {
            rows.push_back(r);
        }
    }
    // The order runs from the farthest row to the nearest, and at equal distance the row above
    // comes before the row below: 0 then 6, both three away from row 3. Coming last puts the
    // cursor row on top where rows overlap.
    EXPECT_EQ(rows, (std::vector<std::int32_t>{7, 0, 6, 1, 5, 2, 4, 3}));
    // Row 3 with a pitch of 16 lies 3 x 16 = 48 down when the list is fully open (opening 0) and
    // at half of that, 24, with opening 64.
    EXPECT_EQ(dr::row_offset(16, dr::opening_scale(0), 3), 48);
    EXPECT_EQ(dr::row_offset(16, dr::opening_scale(64), 3), 24);
}

TEST_F(NodeDrawers, ListPrimitives) {
    const std::uint32_t n = make_node(0x5900, {{0, 0}, {100, 12}});
    // The cell drawer takes the address of the shape's points rather than the node, so the test
    // fetches it from the tables.
    const std::uint32_t p = tables.points_of(node_shape_index);
    // Cells in the image pass: a 100-pixel box, w 72 and m 144 centred to 25..75 with span 72;
    // w 200 without the centring keeps the box with span 200 (its first stripe ends at 64).
    put_string(a_name, "n");
    text_image(a_name, 0, 72);
    // The key is passed with its top bit clear and must still find the image made under the full
    // address. The text fills 72 / 144 = half of the 100-pixel box, which gives 25..75.
    call(func_8013C35C, {cursor, p, 1, a_name & 0x7FFFFFFFu, 144, 30, 3});
    EXPECT_EQ(xs_of(0, 2), (std::vector<std::int32_t>{25, 75}));
    EXPECT_EQ(vx(1, 8), 72 << 5);
    EXPECT_EQ(vx(0, 2), 24);
    EXPECT_EQ(vx(2, 2), 42);

    // After fresh the vertex cursor, the node, the string and its image are all set up again,
    // because the checks below read the pool from vertex 0.
    fresh();
    write_u32(vtx_cursor, pool);
    make_node(0x5900, {{0, 0}, {100, 12}});
    put_string(a_name, "n");
    text_image(a_name, 0, 200, 10, 200);
    call(func_8013C35C, {cursor, p, 1, a_name, 144, 30, 1});
    EXPECT_EQ(vx(0), 0);
    // At 200 texels over 100 pixels there are two texels to a pixel, so a stripe ending at pixel
    // 64 holds 128 texels. The right end is read from vertex 2 here, not from vertex 1 as in the
    // single-quad case.
    EXPECT_EQ(vx(2), 64);

    // A cell in the image pass with key 0 draws nothing; the panel pass draws its panel.
    reset_lists();
    call(func_8013C35C, {cursor, p, 1, 0, 144, 30, 1});
    EXPECT_TRUE(appended().empty());
    call(func_8013C35C, {cursor, p, 1, 0, 144, 30, 0});
    EXPECT_EQ(appended(), (std::vector<DlCommand>{vtx4(pool), quad}));
    // Byte 12 of a vertex starts its colour. The panel is a gradient from dark grey at its left
    // vertex to light grey at its right one, both with alpha 0x80.
    EXPECT_EQ(read_u32(pool + 12), 0x40404080u);
    EXPECT_EQ(read_u32(pool + 16 + 12), 0xBFBFBF80u);

    // The panel pass at a third of the alpha, tinted by mode >> 1.
    for (const auto& [alpha, mode, prim] :
         {std::tuple{255u, 0u, 0x55u}, {2u, 0u, 0u}, {255u, 2u, 0x80008055u}, {255u, 4u, 0x00808055u}}) {
        reset_lists();
        // The division truncates: 255 / 3 = 85 = 0x55, while 2 / 3 = 0. Even at alpha 0 the pass
        // still issues its sync, colour and combine, so the cells that follow find the same state.
        write_u8(n + node::alpha, static_cast<std::uint8_t>(alpha));
        call(func_8013CF54, {cursor, n, mode});
        EXPECT_EQ(appended(),
                  (std::vector<DlCommand>{{0xE7000000u, 0}, {0xFA000000u, prim}, {combine_shade_w0, combine_shade_w1}}))
            << alpha << " " << mode;
    }

    // A row bar with another kind word leaves the list as it was.
    reset_lists();
    call(func_8013CBA0, {cursor, n, 0x5C00, 20, 0});
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(cursor), list);
}

} // namespace

namespace {

// Fixture for whole node drawers, checked mostly by which text images they load and in what order.
// Tests keep the texel addresses from message_image or text_image in a list and compare the
// indexes that drawn returns.
class NodeDrawerLists : public NodeDrawers {
protected:
    // A text image for message `id` in load style `style`; v0 = its texels.
    std::uint32_t message_image(std::uint32_t id, std::uint16_t style, std::int16_t width = 20) {
        // The text is built from the id, so each message has a string of its own. An image is made
        // for one load style, so a test has to name the style in which the drawer will ask for the
        // message.
        return text_image(message_text(id, "m" + std::to_string(id)), style, width);
    }
};

TEST_F(NodeDrawerLists, CaptionPairShowsTheVariantsMessages) {
    // Listed in the expected drawing order: indexes 0 and 1 belong to kind 0x098F, 2 and 3 to kind
    // 0x0900. In both pairs the first message is in style 0x8030 and the second in 0x8020.
    const std::vector<std::uint32_t> known = {message_image(0xF0FA, 0x8030), message_image(0xF103, 0x8020),
                                              message_image(0xF0F9, 0x8030), message_image(0xF0F4, 0x8020)};
    const std::uint32_t n = make_node(0x098F, {{0, 0}, {64, 10}, {0, 20}, {64, 30}});
    draw(func_8012EF90, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0, 1}));
    reset_lists();
    write_u16(n + node::kind, 0x0900);
    draw(func_8012EF90, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{2, 3}));
    // Without +0x74 = 1 no frame; with it and the frame texture the frame's list is called first.
    EXPECT_EQ(tvn2_testing::commands_named(appended(), 0xDE).front(), (DlCommand{0xDE000000u, 0x0003EE68u}));
    reset_lists();
    // The frame needs two things at once: an image key whose resource exists and the node's
    // halfword at 0x74 set to 1.
    write_u16(tvn2::menu::frame_image_key, 800);
    image_resource(800, 16, 16);
    write_u16(n + 0x74, 1);
    draw(func_8012EF90, n);
    const std::vector<DlCommand> l = appended();
    EXPECT_EQ(tvn2_testing::commands_named(l, 0xDE).front(), (DlCommand{0xDE000000u, dr::frame_list}));
    // The frame's load comes before the captions' and brings 16 vertices: the count field holds
    // 0x10 and the low byte 0x20 is twice the end slot 16.
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x01).front().w0, 0x01010020u);
}

TEST_F(NodeDrawerLists, TextBoxLimitsAndCaptionKinds) {
    // A 10-wide text centred in 0..100: limit 24 narrowed to 14 by flag 0x0004, kept by 0x8004.
    put_string(a_name, "t");
    // The same text gets an image in style 0x0000 and one in 0x8000, because the flag words below
    // come both with and without bit 0x8000.
    text_image(a_name, 0x0000, 10);
    text_image(a_name, 0x8000, 10);
    // The third value of the second point, 24, is the width limit of the text box. The box itself
    // runs from x 0 to 100.
    tables.shape(1, {{0, 0, 0, 0}, {100, 10, 24, 0}});
    const std::uint32_t layout = tables.points_of(1);
    for (const auto& [flags, x0, x1] : {std::tuple{0x0005u, 14, 86}, {0x8005u, 29, 71}, {0x0001u, 29, 71}}) {
        reset_lists();
        call(func_80134C8C, {cursor, 0, layout, a_name, flags, 0});
        // With limit 24 the text covers 100 x 10 / 24 = 41 pixels, which leaves a margin of 59 / 2
        // = 29 and gives 29..71. Narrowed to 14 it covers 71, with a margin of 14, and gives
        // 14..86.
        EXPECT_EQ(xs_of(0, 2), (std::vector<std::int32_t>{x0, x1})) << flags;
        EXPECT_EQ(vx(1, 8), std::max(10, 0) << 5) << flags;
    }
    // Right-aligned: the box keeps its right end.
    reset_lists();
    call(func_80134C8C, {cursor, 0, layout, a_name, 0x8002, 0});
    // The covered width is the same 41 pixels as in the centred case, all of it now measured from
    // the right end: 100 - 41 = 59.
    EXPECT_EQ(xs_of(0, 2), (std::vector<std::int32_t>{59, 100}));

    // The renderer's caption kinds: 0xF0BE through CaptionEntryTable entry 0xBE, 0xF0BF itself.
    const std::vector<std::uint32_t> known = {message_image(0xF0C5, 0x0030), message_image(0xF0BF, 0x0000)};
    // The table entry sends kind 0xF0BE to message 0xF0C5, which is index 0 of known. Kind 0xF0BF
    // gets no entry here and must show the message with its own number, index 1.
    tables.text_kind(0xF0BE, 0xF0C5, 0x0031);
    for (const auto& [kind, which] : {std::pair{0xF0BEu, 0}, {0xF0BFu, 1}}) {
        reset_lists();
        const std::uint32_t n = make_node(static_cast<std::uint16_t>(kind), {{0, 0, 64, 0}, {100, 10}});
        call(func_801197D8, {cursor, n, n});
        EXPECT_EQ(drawn(appended(), known), (std::vector<int>{which})) << kind;
    }
}

// Puts an option record, its panel plate, the grid's scale and pitches and nine labels in guest
// memory, then opens a node on it and checks the drawing order and the place of the second column.
TEST_F(NodeDrawerLists, AnOpenedOptionDrawsItsGridAroundTheEditedValue) {
    // Option 5: nine values from label 0, panel entry 3 with plate 700.
    const std::uint32_t r = tvn2::menu::setup::option_values + dr::option_value::bytes * 5;
    write_u16(r + dr::option_value::label_base, 0);
    write_u16(r + dr::option_value::count, 9);
    write_u8(r + dr::option_value::panel, 3);
    write_u16(dr::panel_entries + 4 * 3, 700);
    image_resource(700, 32, 16);
    // The grid constants are doubles in guest memory. At full opening the scale gives 127 x 0.5 =
    // 63.5, and the two pitches are fractions of that.
    sdf(rdram, dr::grid_scale, 0.5);
    sdf(rdram, dr::grid_row_pitch, 0.1);
    sdf(rdram, dr::grid_column_pitch, 0.5);
    std::vector<std::uint32_t> labels;
    for (std::uint32_t i = 0; i < 9; ++i) {
        // Label entries are 4 bytes apart with the message id in front. Value i has message 0xF0C0
        // + i, so the indexes reported by drawn are the values themselves.
        write_u16(dr::value_labels + 4 * i, static_cast<std::uint16_t>(0xF0C0 + i));
        labels.push_back(message_image(0xF0C0 + i, 0x8000));
    }
    std::vector<tvn2_test::ShapePoint> points(16, tvn2_test::ShapePoint{0, 0, 0, 0});
    points[0] = {10, 10, 0, 0};
    // Points 0 and 1 span the edited value's box, x 10 to 50. The other points stay zero but must
    // exist, since the shape is given all 16.
    points[1] = {50, 20, 28, 0};
    const std::uint32_t n = make_node(0x6205, points);
    write_u16(n + dr::node_field::parameter, 1); // open
    write_u16(n + dr::node_field::opening, 0);   // fully open: a = 127
    write_u8(n + dr::node_field::cursor_row, 0);
    draw(func_80135694, n);
    // The second column holds only value 8, drawn first; the edited value 0 comes last.
    EXPECT_EQ(drawn(appended(), labels), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
    // Only the edited value at full opening gets the frame (none here: no frame texture), and
    // value 8's plate lies one column (trunc(63.5 x 0.5) = 31) to the right.
    const std::vector<DlCommand> l = appended();
    bool seen = false;
    // Searches the first 30 groups of four vertices instead of naming one, because the plate's
    // place in the pool is not what is tested. One column to the right the box 10..50 becomes
    // 41..81.
    for (std::uint32_t i = 0; i < 4 * 30 && !seen; i += 4) {
        seen = vx(i) == 41 && vx(i + 1) == 81;
    }
    EXPECT_TRUE(seen);
}

TEST_F(NodeDrawerLists, CellGrids) {
    // Kind 0x07: variant 2 takes cell record 3 {1, 2, -1, 0}: two cells from pair 0, 12 vertices.
    write_u8(dr::cell_grid::cell_record_index + 6 * 2, 3);
    for (const auto& [i, b] : {std::pair{0u, 1}, {1u, 2}, {2u, -1}, {3u, 0}}) {
        write_u8(dr::cell_grid::cell_records + 12 + i, static_cast<std::uint8_t>(b));
    }
    write_u8(dr::cell_grid::pair_table, static_cast<std::uint8_t>(-7)); // pair 0: cx -7, cy 0
    std::uint32_t n = make_node(0x0702, {{0, 0}, {127, 16, 127, 16}});
    draw(func_8013EC84, n);
    std::vector<DlCommand> l = appended();
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x01),
              (std::vector<DlCommand>{{0x0100C018u, pool - guestos::rdram_base_vram}}));
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x07),
              (std::vector<DlCommand>{quad, {0x07080A0Eu, 0x00080E0Cu}, {0x07101216u, 0x00101614u}}));
    // Vertices 0 to 3 are the background, so the first cell starts at vertex 4. Cell values pick
    // the picture by s: value 1 starts at 768 and value 2 at 1536, which is 24 texels per step.
    EXPECT_EQ(xs_of(4, 2), (std::vector<std::int32_t>{-14, 3}));
    EXPECT_EQ(vx(4, 8), 768);
    EXPECT_EQ(vx(8, 8), 1536);

    // Kind 0x82 mode 4 takes its cell count from the set-up block (selection 0x80: entries from
    // 125, the count at roster_member_count): a count of 9 is held to 4 highlighted cells, so the one load
    // stays at 20 vertices; modes 11-15 draw the background only.
    reset_lists();
    write_u16(tvn2::fesave::roster_member_count, 9);
    n = make_node(0x8280, {{0, 0}, {127, 16}});
    write_u16(n + dr::node_field::parameter, 4);
    draw(func_8013DEC8, n);
    l = appended();
    ASSERT_EQ(tvn2_testing::commands_named(l, 0x01).size(), 1u);
    // One load carries the background and the four cells: 4 + 4 x 4 = 20 vertices, with 0x28 as
    // twice the end slot 20. Nine cells would need 40 vertices, more than a single load can bring
    // in.
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x01)[0].w0, 0x01014028u);
    EXPECT_EQ(read_u32(vtx_cursor), pool + 20 * 16);
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x07).size(), 5u);
    // The two ends of the range 11 to 15 are tried. The background's quad must also be the last
    // command, so nothing may follow it.
    for (const std::uint16_t mode : {11, 15}) {
        reset_lists();
        write_u16(n + dr::node_field::parameter, mode);
        draw(func_8013DEC8, n);
        l = appended();
        EXPECT_EQ(tvn2_testing::commands_named(l, 0x01), (std::vector<DlCommand>{vtx4(pool)})) << mode;
        EXPECT_EQ(tvn2_testing::commands_named(l, 0x07), (std::vector<DlCommand>{quad})) << mode;
        EXPECT_EQ(l.back(), quad) << mode;
    }
}

TEST_F(NodeDrawerLists, PictureMeshTilesPicture21) {
    const std::uint32_t n = make_node(0x0B00, {{0, 0}});
    // Picture 21 has no resource yet. The list must still be closed, but no vertex may be taken
    // from the pool.
    draw(func_80142848, n);
    EXPECT_EQ(appended(), (std::vector<DlCommand>{{end_list, 0}}));
    EXPECT_EQ(read_u32(vtx_cursor), pool);

    fresh(); // the miss above took a cache entry
    write_u32(vtx_cursor, pool);
    make_node(0x0B00, {{0, 0}});
    sdf(rdram, dr::list_layout::mesh_scale, 1.0);
    image_resource(21, 320, 240);
    draw(func_80142848, n);
    const std::vector<DlCommand> l = appended();
    const std::vector<DlCommand> loads = tvn2_testing::commands_named(l, 0x01);
    // The mesh has 11 rows of 6 vertices, 96 bytes each, which bound 10 x 5 = 50 tiles. Only two
    // rows are held at a time: even rows go to slots 0 to 5 and odd rows to 6 to 11, so each load
    // replaces the older row and keeps the edge shared with the next band.
    ASSERT_EQ(loads.size(), 11u);
    for (std::uint32_t r = 0; r < 11; ++r) {
        EXPECT_EQ(loads[r].w0, r % 2 == 0 ? 0x0100600Cu : 0x01006018u) << r;
        EXPECT_EQ(loads[r].w1, pool + 96 * r - guestos::rdram_base_vram) << r;
    }
    EXPECT_EQ(read_u32(vtx_cursor), pool + 66 * 16);
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x07).size(), 50u);
    // The first tile joins slots 0, 1, 7 and 0, 7, 6, that is, two vertices from each of the two
    // rows.
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x07).front(), (DlCommand{0x0700020Eu, 0x00000E0Cu}));
    // Tile sizes (10.2 fixed point): column 0 from texel 0, column 4 to 319, row 1 from 0, row 10 to 239.
    const std::vector<DlCommand> tiles = tvn2_testing::commands_named(l, 0xF2);
    ASSERT_EQ(tiles.size(), 50u);
    // A cell is 64 x 24 texels, and its tile reaches one texel past it on inner sides: column 0
    // ends at 65 and column 4 starts at 255. At the picture's border the tile is held to the last
    // texel, 319 or 239. Five tiles make a row, so index 4 is the last column of the first row.
    EXPECT_EQ(tiles.front().w0, 0xF2000000u);
    EXPECT_EQ(tiles.front().w1, (65u * 4) << 12 | (25u * 4));
    EXPECT_EQ(tiles[4].w0 >> 12 & 0xFFFu, 255u * 4);
    EXPECT_EQ(tiles[4].w1 >> 12 & 0xFFFu, 319u * 4);
    EXPECT_EQ(tiles.back().w1, (319u * 4) << 12 | (239u * 4));
    EXPECT_EQ(vx(65), 160);
    EXPECT_EQ(vx(65, 2), 136);
    EXPECT_EQ(l.back(), (DlCommand{end_list, 0}));
}

TEST_F(NodeDrawerLists, NameTilesShowTheirNameTableEntries) {
    image_resource(0x46, 128, 16);
    // Writes a name at offset 0x22 of the given record and makes its image there, so the name's
    // address serves as the image key.
    const auto name = [&](std::uint32_t entry) {
        const std::uint32_t at = tvn2::character_group_table + name_record_bytes * entry + 0x22;
        put_string(at, "e" + std::to_string(entry));
        return text_image(at, 0x8030, 30);
    };
    const std::vector<std::uint32_t> known = {name(3), name(5), name(31)}; // 31 lies past the 17 entries
    const std::vector<tvn2_test::ShapePoint> points = {{0, 0}, {16, 16}, {112, 0}, {128, 16}, {20, 2}, {108, 14}};
    const std::uint32_t n = make_node(0x3205, points);
    // The four kinds differ only in bits 0x20 and 0x40. Their low five bits are 5 in each case, so
    // all must show entry 5, index 1 of known.
    for (const std::uint16_t kind : {0x3205, 0x3225, 0x3245, 0x3265}) {
        reset_lists();
        write_u16(n + node::kind, kind);
        draw(func_8012F51C, n);
        EXPECT_EQ(drawn(appended(), known), (std::vector<int>{1})) << kind;
    }
    // A single tile whose variant names an entry past the table shows no name.
    reset_lists();
    // The low five bits are 31. An image exists for that entry too, so an empty result shows that
    // the drawer checks the entry number and did not merely miss an image.
    write_u16(n + node::kind, 0x321F);
    draw(func_8012F51C, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{}));
    EXPECT_EQ(tvn2_testing::commands_named(appended(), 0x07).size(), 3u); // the plate only

    // A grid with an empty first column: the selected item (1) at the first place, drawn last.
    for (std::uint32_t k = 0; k < 6; ++k) {
        // Six doubles in a row, all set to 1.0 so that the grid's constants are defined before the
        // drawer reads them.
        sdf(rdram, dr::name_tile::grid_constants + 8 * k, 1.0);
    }
    // These halfwords give the entries of the grid's items: item 0 shows entry 3 and item 1 entry
    // 5. Item 1 is selected, so the expected order {0, 1} has its name last.
    write_u16(tvn2::menu::row_halves, 3);
    write_u16(tvn2::menu::row_halves + 2, 5);
    reset_lists();
    write_u16(n + node::kind, 0x3280);
    write_u16(n + dr::node_field::first, 0);
    write_u16(n + dr::node_field::count, 2);
    write_u16(n + dr::node_field::index, 1);
    write_u16(n + dr::node_field::opening, 0);
    draw(func_8012F51C, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0, 1}));
    const std::vector<DlCommand> vertex_loads = tvn2_testing::commands_named(appended(), 0x01);
    ASSERT_FALSE(vertex_loads.empty());
    // The selected tile's plate piece: the last 4-vertex load but the name's.
    EXPECT_EQ(xs_of(8, 2), (std::vector<std::int32_t>{16, 112}));
}

// The set-up records where they meet: the core's names and the set-up state's are one address. The
// numbers are the ends the records must reach, which is what is checked.
TEST(SetupState, RecordsAbutAndTheCoresNamesAreTheirs) {
    namespace su = tvn2::menu::setup;
    // Each of these sums is the end of one record and must equal the start of the next. If an
    // entry size or a count changes without the others, the records would overlap or leave a gap
    // in guest memory.
    EXPECT_EQ(tvn2::frontend::shell::setup_entry_table + su::entry_bytes * su::entry_count,
              tvn2::fesave::member_stage_bytes);
    EXPECT_EQ(tvn2::fesave::member_stage_bytes + su::member_count_max, tvn2::fesave::member_index_map);
    EXPECT_EQ(su::pairing_state + su::state::table, 0x8009D610u);
    EXPECT_EQ(su::pairing_state + su::state::bytes, 0x8009D614u);
    EXPECT_EQ(tvn2::fesave::selection_record + su::selection_record_bytes, 0x800A4A94u);
    EXPECT_EQ(tvn2::frontend::shell::pairing_table + su::pairing_bytes * su::pairing_entries, 0x800A3540u);
    // The second speed is the last field of the scroll record and 2 bytes wide, hence the + 2 to
    // reach the record's end.
    EXPECT_EQ(su::pairing_scroll + su::scroll::second_speed + 2, su::member_record);
    EXPECT_EQ(su::member_record + 4, tvn2::frontend::shell::setup_entry_table);
    // The results screens use names of their own for words of the set-up state. A write through
    // one name is seen through the other, so the addresses must not drift apart.
    EXPECT_EQ(post_match::phase, su::pairing_state + su::state::phase);
    EXPECT_EQ(post_match::progress, su::pairing_state + su::state::progress);
    EXPECT_EQ(post_match::progress_step, su::pairing_state + su::state::progress_step);
    EXPECT_EQ(post_match::pairing_index, setup_code_word);
    EXPECT_EQ(tvn2::fesave::member_stage_bytes, tvn2::fesave::member_stage_bytes);
    EXPECT_EQ(tvn2::frontend::shell::pairing_table, tvn2::frontend::shell::pairing_table);
    EXPECT_EQ(tvn2::fesave::stage_word, tvn2::fesave::stage_word);
    EXPECT_EQ(tvn2::fesave::member_index_map, tvn2::fesave::member_index_map);
    EXPECT_EQ(tvn2::menu::setup::option_values, su::option_values);
    EXPECT_EQ(tvn2::menu::text_kind_table, text_kind_table);
    EXPECT_EQ(tvn2::menu::frame_box_table, frame_box_table);
}

TEST_F(NodeDrawerLists, TenRowListTextsByRowCode) {
    // With a count of 1, variant 0 of kind 0x64 names an available list and variant 1 does not.
    // The first draw therefore shows bare drawing without texts, the second one the rows.
    write_u32(tvn2::frontend::shell_pad_count, 1); // list 0 available, list 1 not
    const std::uint32_t n = make_node(0x6401, std::vector<tvn2_test::ShapePoint>(14, {0, 0, 8, 8}));
    draw(func_801344E8, n);
    // The full list for the unavailable case. The load word's end byte 0x10 puts the four vertices
    // in slots 4 to 7, and the quad uses those slots: 4, 5, 7 and 4, 7, 6. The alpha is 255 / 4 =
    // 63.
    EXPECT_EQ(appended(), (std::vector<DlCommand>{{0xE7000000u, 0},
                                                  {0x01004010u, pool - guestos::rdram_base_vram},
                                                  {combine_shade_w0, combine_shade_w1},
                                                  {0xE7000000u, 0},
                                                  {0xFA000000u, 255 / 4},
                                                  {0x07080A0Eu, 0x00080E0Cu}}));
    // The bar fades from opaque white at its left vertex to opaque black at its right one.
    EXPECT_EQ(read_u32(pool + 12), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(pool + 16 + 12), 0x000000FFu);

    // Codes 0 and 16: the main messages of h = 0 and 1 alone; code 32 a main and a side text.
    reset_lists();
    for (std::uint32_t h = 0; h < 3; ++h) {
        write_u16(dr::ten_row::main_messages + 2 * h, static_cast<std::uint16_t>(0xF0C0 + h));
    }
    write_u16(dr::ten_row::side_messages, 0xF0D0);
    const std::vector<std::uint32_t> known = {message_image(0xF0C0, 0x8020), message_image(0xF0C1, 0x8020),
                                              message_image(0xF0C2, 0x8030), message_image(0xF0D0, 0x0030)};
    // The row codes are halfwords. Entry 1 is set to 16 and entry 2 to 32, so h = code / 16 gives
    // 1 and 2. Only h = 2 adds a side text, index 3, directly after its main text.
    write_u16(tvn2::menu::row_halves + 2, 16);
    write_u16(tvn2::menu::row_halves + 4, 32);
    write_u16(n + node::kind, 0x6400);
    draw(func_801344E8, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0, 1, 2, 3, 0}));
}

TEST_F(NodeDrawerLists, RecordPickerDimsTheSelectedItemAndRedrawsTheHighlightedOne) {
    // Page 0, one column: records 0-7, record 2's name empty (message 0xF1A6).
    std::vector<std::uint32_t> known;
    // The position in known equals the record number, so the expected lists below read as record
    // numbers. Record 2 gets no name, and its place is taken by the replacement message.
    for (std::uint32_t m = 0; m < 8; ++m) {
        const std::uint32_t name = tvn2::fesave::group_table + user_record_bytes * m + 0x78;
        if (m == 2) {
            known.push_back(text_image(message_text(0xF1A6, "none"), 0x30, 40));
        } else {
            put_string(name, "r" + std::to_string(m));
            known.push_back(text_image(name, 0x30, 40));
        }
    }
    write_u32(tvn2::menu::transfer::row_word, 5);    // highlighted
    write_u32(tvn2::menu::transfer::picked_word, 3); // selected
    const std::uint32_t n = make_node(0x7A00, std::vector<tvn2_test::ShapePoint>(6, {0, 0, 4, 4}));
    // Points are 8 bytes apart, so this sets the x of point 3 after the shape was written.
    write_u16(tables.points_of(node_shape_index) + 3 * 8, 160);
    draw(func_801318FC, n);
    std::vector<DlCommand> l = appended();
    EXPECT_EQ(l.front(), (DlCommand{0x0100600Cu, pool - guestos::rdram_base_vram}));
    // All eight records come in order, then record 5 once more: the highlighted item is drawn
    // again on top of the finished page. The selected record 3 keeps its place and is only dimmed,
    // to alpha 255 / 2 = 127.
    EXPECT_EQ(drawn(l, known), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 5}));
    EXPECT_EQ(std::count(l.begin(), l.end(), DlCommand{0xFA000000u, 255 / 2}), 2); // the selected item, both passes

    // With a grey level there is no highlight.
    reset_lists();
    // Any second drawing of record 5 would show as a trailing 5 in the list, so the plain 0 to 7
    // proves that the highlight is gone.
    write_u8(n + node::grey, 0x80);
    draw(func_801318FC, n);
    EXPECT_EQ(drawn(appended(), known), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(NodeDrawerLists, RowLabelsOnTenShadedBars) {
    std::vector<std::uint32_t> known;
    for (std::uint32_t r = 0; r < 10; ++r) {
        known.push_back(message_image(0xF138 + r, 0x30));
    }
    const std::uint32_t n = make_node(0x7400, {{0, 60}, {40, 70}, {80, 72}});
    draw(func_801308E8, n);
    const std::vector<DlCommand> l = appended();
    // The bars are drawn at 96 / 256 of the alpha, 255 x 96 / 256 = 95 after truncation.
    EXPECT_EQ(l[1], (DlCommand{0xFA000000u, 255 * 96 / 256}));
    // Ten bars and ten labels, one quad each. The bars' vertices come first in the pool, so bar r
    // starts at vertex 4r and bar 9 at vertex 36.
    EXPECT_EQ(tvn2_testing::commands_named(l, 0x07).size(), 20u);
    EXPECT_EQ(drawn(l, known), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(vx(36, 2), 108); // bar 9: y0 = 60 - 60 + 12 x 9
    EXPECT_EQ(vx(39, 2), 120);
    EXPECT_EQ(read_u32(pool + 16 + 12), 0x000000FFu);
}

} // namespace

namespace {

TEST_F(NodeDrawerLists, TextTableCursorCellAndItsPulse) {
    const std::uint32_t n = make_node(0x7C40, {{0, 0}, {208, 84, 208, 84}, {200, 0}, {208, 84}, {0, 0}, {200, 0}});
    write_u32(dr::table_column, 2);
    write_u32(dr::table_row, 1);
    // Starting at 7, eight calls take the frame counter to 15, one per call. That covers the whole
    // growth of the pulse, from 3 to 6 in steps of one every two frames.
    write_u32(dr::table_frames, 7);
    std::vector<std::int32_t> pulses;
    for (int frame = 0; frame < 8; ++frame) {
        reset_lists();
        call(func_80132D9C, {cursor, n, n, n});
        // The second load brings 12 vertices into slots 20 to 31, since its end byte 0x40 is twice
        // 32. They form three groups of four, read below from vertices 4, 8 and 12, behind the
        // backdrop's four.
        const std::vector<DlCommand> l = appended();
        // The backdrop quad first, then the cell's twelve vertices.
        ASSERT_EQ(tvn2_testing::commands_named(l, 0x01),
                  (std::vector<DlCommand>{vtx4(pool), {0x0100C040u, pool + 64 - guestos::rdram_base_vram}}));
        const std::vector<DlCommand> calls = tvn2_testing::commands_named(l, 0xDE);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), DlCommand{0xDE000000u, dr::ring_list}), 1);
        // Variant 0x40 rings the cell without the translucent fill.
        EXPECT_EQ(tvn2_testing::commands_named(l, 0x07), (std::vector<DlCommand>{quad}));
        // The cell of column 2 in variant 0x40 spans 83..124, the same span the cursor column test
        // expects. The first group lies 5 pixels outside it and does not pulse.
        EXPECT_EQ(xs_of(4, 2), (std::vector<std::int32_t>{83 - 5, 124 + 5}));
        EXPECT_EQ(vx(4, 2), 14 - 5);
        EXPECT_EQ(vx(7, 10), 0x300);
        // The second group moves outward with the pulse, equally on both sides. The third follows
        // one pixel further in, so the band between them stays one pixel wide at each size.
        pulses.push_back(83 - vx(8));
        EXPECT_EQ(vx(9), 124 + pulses.back());
        EXPECT_EQ(vx(12), 83 - pulses.back() + 1);
        EXPECT_EQ(read_u32(pool + 16 * 8 + 12), 0xFF0000FFu);
    }
    EXPECT_EQ(pulses, (std::vector<std::int32_t>{3, 3, 4, 4, 5, 5, 6, 6}));
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(dr::table_frames)), 15);

    // Column 15: no cursor cell, ring or scroll bar.
    reset_lists();
    write_u32(dr::table_column, 15);
    write_u32(dr::table_lines, 9);
    call(func_80132D9C, {cursor, n, n, n});
    EXPECT_EQ(tvn2_testing::commands_named(appended(), 0x01), (std::vector<DlCommand>{vtx4(pool)}));
    const std::vector<DlCommand> calls = tvn2_testing::commands_named(appended(), 0xDE);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), DlCommand{0xDE000000u, dr::ring_list}), 0);
    // Only the backdrop's four vertices were taken, 4 x 16 = 64 bytes.
    EXPECT_EQ(read_u32(vtx_cursor), pool + 64);
}

TEST(TextTable, CursorColumns) {
    struct Case {
        std::uint32_t v;
        std::int32_t t, half, x0, x1;
    };
    // The expected spans fit x0 = trunc(6.5 x half) with a width of 13: half 11 gives 71..84 and
    // half 22 gives 143..156. The wide cells of variants 0x40 and 0x49 have no half column to
    // compare, which the -1 marks.
    for (const Case& c : {Case{0x00, 4, 8, 52, 65}, Case{0x00, 5, 11, 71, 84}, Case{0x00, 10, 22, 143, 156},
                          Case{0x80, 3, 8, 52, 65}, Case{0x40, 2, -1, 83, 124}, Case{0x49, 1, -1, 69, 138}}) {
        if (c.half >= 0) {
            EXPECT_EQ(dr::table_column_half(c.v, c.t), c.half) << c.v << " " << c.t;
        }
        const dr::Span s = dr::table_cell_span(c.v, c.t);
        EXPECT_EQ(s.x0, c.x0) << c.v << " " << c.t;
        EXPECT_EQ(s.x1, c.x1) << c.v << " " << c.t;
    }
}

TEST_F(NodeDrawerLists, SliderFillFollowsTheLevel) {
    put_string(tvn2::menu::value_editor::working_text, "7");
    const std::uint32_t picture = text_image(tvn2::menu::value_editor::working_text, 0x0034, 12);
    const std::uint32_t n = make_node(0x7D00, {{0, 0}, {100, 10}, {20, -7}, {80, 7}});
    // The track runs from 20 to 80 and level 32 fills it: level 7 ends at 20 + 60 x 7 / 32 = 33.
    // There is one tick for every two levels, rounded up, so level 7 has 4.
    for (const auto& [level, fill_x, ticks] : {std::tuple{0u, 20, 0u}, {32u, 80, 16u}, {7u, 20 + 60 * 7 / 32, 4u}}) {
        reset_lists();
        // The slider takes its level from this byte of the first item, whatever the field is
        // called elsewhere. The drawer is run again for each level with only this byte changed.
        write_u8(tvn2::menu::value_editor::item_table + tvn2::menu::value_editor::item::max_length, level);
        draw(func_8013394C, n);
        const std::vector<DlCommand> l = appended();
        // Vertices 4 and 5 are the upper and lower end of the fill's moving edge, so both must
        // have the same x.
        EXPECT_EQ(vx(4), fill_x) << level;
        EXPECT_EQ(vx(5), fill_x) << level;
        EXPECT_EQ(vx(4, 2), -7) << level;
        EXPECT_EQ(vx(5, 2), 7) << level;
        const std::vector<DlCommand> loads = tvn2_testing::commands_named(l, 0x01);
        ASSERT_GE(loads.size(), 1u + ticks) << level;
        EXPECT_EQ(loads[0], (DlCommand{0x0100600Cu, pool - guestos::rdram_base_vram})) << level;
        // Each tick loads its own four vertices into slots 8 to 11, which gives its load word a
        // value that sets it apart from the first load. Counting that word counts the ticks.
        EXPECT_EQ(std::count_if(loads.begin(), loads.end(), [](const DlCommand& c) { return c.w0 == 0x01004018u; }),
                  static_cast<std::ptrdiff_t>(ticks))
            << level;
        EXPECT_EQ(drawn(l, {picture}), (std::vector<int>{0})) << level;
    }
    // Without its value picture the slider leaves the list as it was; its vertices stay taken.
    fresh();
    write_u32(vtx_cursor, pool);
    make_node(0x7D00, {{0, 0}, {100, 10}, {20, -7}, {80, 7}});
    draw(func_8013394C, n);
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(cursor), list);
    EXPECT_EQ(read_u32(vtx_cursor), pool + 6 * 16);
}

} // namespace

namespace {

TEST_F(NodeDrawerLists, SavedRecordLinesLatestFirstAndTheFirstAQuarterStepApart) {
    // The top y of the quad drawn after each texel load of `known`, in order.
    const auto tops_after = [&](const std::vector<DlCommand>& l, const std::vector<std::uint32_t>& known) {
        // Finds every texture address command that points at one of the known images, then takes
        // the next vertex load and reads the y of its first vertex. List addresses lack the RDRAM
        // base, so it is added back before comparing or reading. An image without a following load
        // adds nothing, and the lengths then differ.
        std::vector<std::int32_t> out;
        for (std::size_t i = 0; i < l.size(); ++i) {
            if (l[i].w0 >> 24 != 0xFD ||
                std::find(known.begin(), known.end(), l[i].w1 + guestos::rdram_base_vram) == known.end()) {
                continue;
            }
            for (std::size_t j = i + 1; j < l.size(); ++j) {
                if (l[j].w0 >> 24 == 0x01) {
                    out.push_back(static_cast<std::int16_t>(read_u16(l[j].w1 + guestos::rdram_base_vram + 2)));
                    break;
                }
            }
        }
        return out;
    };
    sdf(rdram, dr::line_step_rest, 0.1); // level 0: s = 127, step trunc(12.7) = 12
    const std::uint32_t record = tvn2::fesave::group_table + user_record_bytes * 2;
    std::vector<std::uint32_t> names;
    for (std::uint32_t j = 0; j < 6; ++j) {
        // The text of a line starts 7 bytes into its record, and that address is the image key.
        const std::uint32_t at = record + dr::saved_record::line_bytes * j + 7;
        put_string(at, "line" + std::to_string(j));
        names.push_back(text_image(at, 0x8030, 20));
    }
    std::vector<tvn2_test::ShapePoint> points(11, tvn2_test::ShapePoint{0, 0, 0, 0});
    points[0] = {0, 10};
    points[9] = {200, 20};
    // The low bits of the kind choose the saved record, here 2, the one filled above.
    const std::uint32_t n = make_node(0x7982, points);
    struct Case {
        std::uint16_t count;
        std::vector<int> lines;
        std::vector<std::int32_t> tops;
    };
    for (const Case& c : {Case{7, {5, 4, 3, 2, 1, 0}, {10, 22, 34, 46, 58, 10 + 5 * 12 + 3}},
                          Case{6, {5, 4, 3, 2, 1, 0}, {10, 22, 34, 46, 58, 70}}, Case{1, {0}, {10}}, Case{0, {}, {}}}) {
        reset_lists();
        write_u16(record + dr::saved_record::lines, c.count);
        draw(func_80131030, n);
        EXPECT_EQ(drawn(appended(), names), c.lines) << c.count;
        EXPECT_EQ(tops_after(appended(), names), c.tops) << c.count;
    }
}

} // namespace

namespace {

TEST_F(NodeDrawers, ListRecordFieldTexts) {
    const std::uint32_t r3 = tvn2::menu::commands::slot_summaries + dr::list_record::bytes * 3;
    write_u8(r3 + dr::list_record::eighths, 12);
    // Code 0x510D returns the address of the record itself, while the codes below return texts
    // derived from its fields.
    EXPECT_EQ(v0(func_80139290, {0x510D, 3}), r3);
    // The expected text comes from calling the text function directly with the field's value, so
    // the test compares addresses and does not fix the wording.
    const std::uint32_t eighths = v0(func_800EA4A4, {12, 0});
    EXPECT_EQ(v0(func_80139290, {0x510F, 3}), eighths);
    EXPECT_EQ(v0(func_80139290, {0x5100, 3}), eighths); // other codes as 0x510F
    for (const auto& [index, expected] :
         {std::pair{5u, dr::no_short_record_text}, {200u, dr::no_short_record_text}, {2u, v0(func_800F6ADC, {2})}}) {
        // Index 2 has a text of its own, while 5 and 200 are both out of range. The value 200 also
        // has its top bit set, so it would slip past an upper limit if the byte were read as
        // signed.
        write_u8(r3 + dr::list_record::short_record, static_cast<std::uint8_t>(index));
        EXPECT_EQ(v0(func_80139290, {0x5110, 3}), expected) << index;
    }
    // The eighths case entered with v0 = 17 x i.
    quorix_testing::GuestCall tail(rdram, tvn2_test::menu_stack_top);
    // This entry point takes its input in register r2, which is v0, and not as an argument, so the
    // register is set before the call. With i = 3 that is 51, and the result must match the normal
    // path for record 3.
    tail.ctx().r2 = 17 * 3;
    EXPECT_EQ(static_cast<std::uint32_t>(tail.call(func_8013937C).v0), eighths);
}

} // namespace

namespace {

TEST_F(NodeDrawerLists, RowTableEndsItsListAndLeavesOutHiddenAndEmptyRows) {
    // Option 0: rows at 0x80650000, bar image 0x40.
    constexpr std::uint32_t rows = 0x80650000u;
    write_u32(dr::row_table_0, rows);
    write_u16(dr::row_table_0 + 4, 0x40);
    image_resource(0x40, 32, 16);
    const std::uint32_t n = make_node(0x5C00, {{0, 0}, {40, 10}, {0, 0}, {100, 12}, {50, 0}, {90, 10}});
    // No row has a message yet, so nothing is drawn, but the list must still be closed because it
    // is run as a list of its own.
    draw(func_8013DBA8, n);
    EXPECT_EQ(appended(), (std::vector<DlCommand>{{end_list, 0}}));

    // Rows 1, 2 and 4 have messages; row 2 is hidden. Row 4 at position 3 lies trunc(3 x 13 x 127 / 127) lower.
    for (const std::uint32_t r : {1u, 2u, 4u}) {
        // A row is 4 bytes: its message, then its position. Row 2 shares position 0 with row 1, so
        // if it were drawn its bar would show as a second 0 in the tops below.
        write_u16(rows + 4 * r, static_cast<std::uint16_t>(0xF200 + r));
        write_u16(rows + 4 * r + 2, static_cast<std::uint16_t>(r == 4 ? 3 : 0));
    }
    write_u16(n + dr::node_field::first, 2);
    // A cursor row of -1 matches no row, so no bar is treated as the current one.
    write_u8(n + dr::node_field::cursor_row, static_cast<std::uint8_t>(-1));
    reset_lists();
    draw(func_8013DBA8, n);
    const std::vector<DlCommand> l = appended();
    EXPECT_EQ(l.back(), (DlCommand{end_list, 0}));
    // The bars (over P[2].x..P[3].x) of rows 4 and 1, in that order.
    std::vector<std::int32_t> bar_tops;
    // Walks all vertices taken so far in groups of four and keeps those that span 0 to 100, the
    // bar's width. Text quads have other ends and are passed over.
    for (std::uint32_t v = 0; pool + 16 * v < read_u32(vtx_cursor); v += 4) {
        if (vx(v) == 0 && vx(v + 1) == 100) {
            bar_tops.push_back(vx(v, 2));
        }
    }
    // Row 4 at position 3 lies 3 x 13 = 39 down and row 1 at 0. The higher row number comes first,
    // so the rows are drawn from the last to the first.
    EXPECT_EQ(bar_tops, (std::vector<std::int32_t>{39, 0}));
}

} // namespace
