// The menu's vertex loaders, banded image drawer and core node drawers: the commands they append
// word for word, the vertices they write in the pool, and the cases that draw nothing.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/menu.h"
#include "tvn2_testing/display_list.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu;
using tvn2_test::image_cache_record;
using tvn2_test::NodeSpec;
using tvn2_testing::DlCommand;

// Guest word that holds the list's write position. It is passed to the drawers by address, so a
// drawer moves it on and the tests find the end of the list by reading it back.
constexpr std::uint32_t cursor = 0x80600000u;
constexpr std::uint32_t list = 0x80601000u;
constexpr std::uint32_t pool = 0x80620000u;
constexpr std::uint32_t pairs = 0x80630000u; // x pair, y pair, box
constexpr std::uint32_t a_node = 0x80640000u;
constexpr std::uint32_t record_at = 0x80650000u;
// Cached images start here, 0x1000 bytes apart by cache slot, which leaves room for slots 0 to 15
// before the pixels address.
constexpr std::uint32_t resources = 0x80660000u;
constexpr std::uint32_t pixels = 0x80670000u;

// Fixture that lets a test call a drawer directly on plain guest memory. Commands land from list
// up to the word at cursor, vertices from pool up to the word at vtx_cursor, so both the output
// and its length can be checked without a renderer.
class MenuDrawing : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        write_u32(cursor, list);
        write_u32(vtx_cursor, pool);
    }
    // Decodes from the start of the list, not from the last call, so a test that draws several
    // times resets the list between draws to see one draw's commands.
    std::vector<DlCommand> appended() const { return tvn2_testing::decode_list(rdram, list, read_u32(cursor)); }
    // The list and the vertex pool from their starts; the pool stands as the menu's vertex block
    // (a built menu's own block lies elsewhere, and a cursor outside the block has no room).
    void reset_lists() {
        // Rewinding moves the cursors but clears no memory: where a new draw writes no vertex, vx
        // still reads the one left by an earlier draw.
        write_u32(cursor, list);
        write_u32(vtx_cursor, pool);
        write_u32(vertex_block_word, pool);
    }
    // Signed halfword at byte `field` of the 16-byte vertex i: 0 is x, 2 is y, 8 and 10 are the
    // texture coordinates s and t in 1/32 texel, so 640 means texel 20. The colour at byte 12 is a
    // whole word and is read with read_u32 instead.
    std::int16_t vx(std::uint32_t i, std::uint32_t field = 0) const {
        return static_cast<std::int16_t>(read_u16(pool + 16 * i + field));
    }
    // Lays out the x pair at pairs and the y pair at pairs + 8, the two addresses the drawers are
    // given. Negative values are stored as two's complement words.
    void put_pairs(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
        write_words(pairs, {static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(x1),
                            static_cast<std::uint32_t>(y0), static_cast<std::uint32_t>(y1)});
    }
    // An image resource of `w` x `h` 4-bit texels held by resource-cache entry `slot` for `key`.
    void cache_image(std::uint32_t slot, std::uint32_t key, std::uint16_t w, std::uint16_t h) {
        // Just the header fields and the cache entry are written. The texels keep whatever the
        // memory holds, which is enough because the tests check load commands and coordinates, not
        // pixels.
        const std::uint32_t image = resources + 0x1000 * slot;
        write_u16(image + frontend::image_header::width, w);
        write_u16(image + frontend::image_header::height, h);
        write_u8(image + frontend::image_header::format, 4);
        const std::uint32_t e = frontend::resource_cache + frontend::resource_entry_bytes * slot;
        write_u32(e + frontend::resource_entry::key, key);
        write_u32(e + frontend::resource_entry::address, image);
        write_u32(e + frontend::resource_entry::countdown, 2);
        write_u32(e + frontend::resource_entry::flags, 0);
    }
    // A node of `kind` on shape 0 with these points (in a built menu), at alpha `alpha`.
    std::uint32_t drawn_node(std::uint16_t kind, const std::vector<tvn2_test::ShapePoint>& points,
                             std::uint8_t alpha = 255) {
        // Order matters: the shape and screen tables have to stand before init builds the node
        // from them, and the lists are reset after it because the built menu has its own vertex
        // block. Alpha is set last, on the built node.
        tables.shape(0, points);
        tables.screen(0, {NodeSpec{.kind = kind}});
        init();
        reset_lists();
        const std::uint32_t n = node_of(0, 0);
        write_u8(n + node::alpha, alpha);
        return n;
    }
    // The digit of each texel load from the digit strip (each follows its palette load).
    static std::vector<std::uint32_t> digit_rows(const std::vector<DlCommand>& l) {
        std::vector<std::uint32_t> rows;
        const std::vector<DlCommand> images = tvn2_testing::commands_named(l, 0xFD);
        // Image commands come in pairs, palette then texels, so the texel loads are the odd
        // entries.
        for (std::size_t i = 1; i < images.size(); i += 2) {
            // Takes off the strip's physical base and its 16-byte header, then divides by the size
            // of one digit: 32 texels of 4 bits are 16 bytes a row, over 48 rows. Offset 16 + 7 x
            // 768 = 5392 gives digit 7. The strip must be in cache slot 0, whose image starts at
            // resources.
            rows.push_back((images[i].w1 - (resources - guestos::rdram_base_vram) - 16) / (16 * 48));
        }
        return rows;
    }
    // Draws into the box held in pairs and returns the drawer's own result, the number of vertices
    // it used, or 0 when it drew nothing. f is the first vertex slot.
    std::uint32_t banded(std::uint32_t image, std::uint32_t f, std::int32_t m) {
        return v0(func_8012CEB4, {cursor, image, pairs, pairs + 8, f, static_cast<std::uint32_t>(m)});
    }
};

TEST_F(MenuDrawing, ShadedQuadAtThreeEighthsOfTheAlpha) {
    // 255 x 3 / 8 is 95.6, cut to 95. At alpha 0 the quad is still appended, with a primitive
    // alpha of 0.
    for (const auto& [alpha, prim] : {std::pair{255u, 95u}, std::pair{0u, 0u}}) {
        reset_lists();
        write_u8(a_node + node::alpha, static_cast<std::uint8_t>(alpha));
        put_pairs(10, 50, 20, 60);
        call(func_8012D6D8, {cursor, a_node, pairs, pairs + 8, 4, 1});
        // First slot 4 shows in the vertex load, whose low byte is twice the end slot (0x10 is
        // slot 8), and in the triangles, whose indices are doubled: 4, 5, 7 and 4, 7, 6. The last
        // three commands put back the texture combiner and the node's full alpha for whatever is
        // drawn next.
        const std::vector<DlCommand> want = {{0xE7000000u, 0},
                                             {0xFA000000u, prim},
                                             {combine_shade_w0, combine_shade_w1},
                                             {0x01004010u, pool & 0x1FFFFFFFu},
                                             {0x07080A0Eu, 0x00080E0Cu},
                                             {0xE7000000u, 0},
                                             {combine_texture_w0, combine_texture_w1},
                                             {0xFA000000u, alpha}};
        EXPECT_EQ(appended(), want) << alpha;
        EXPECT_EQ(vx(3), 50);
        EXPECT_EQ(vx(3, 2), 60);
        EXPECT_EQ(read_u32(pool + 12), 0xFFFFFFFFu);
        EXPECT_EQ(read_u32(pool + 16 + 12), 0x000000FFu);
    }
}

TEST_F(MenuDrawing, NineSliceGridGrowsTheBoxInPlace) {
    write_words(grid_texels, {0x00081018u});
    // This box holds its vertical pair first: 100 to 140 are rows, 50 to 250 are columns.
    write_words(pairs, {100, 140, 50, 250});
    call(func_8012E384, {cursor, pairs, 0});
    EXPECT_EQ(appended(), (std::vector<DlCommand>{{0x01010020u, pool & 0x1FFFFFFFu}}));
    // Each outer line moves out by 4 and each inner line sits 8 inside the given edge: 50 gives 46
    // and 58, 250 gives 242 and 254. The 16 vertices are stored row by row.
    const std::int16_t columns[] = {46, 58, 242, 254}, rows[] = {96, 108, 132, 144};
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            EXPECT_EQ(vx(4 * r + c), columns[c]);
            EXPECT_EQ(vx(4 * r + c, 2), rows[r]);
            EXPECT_EQ(vx(4 * r + c, 8), static_cast<std::int16_t>(8 * c * 32));
            EXPECT_EQ(vx(4 * r + c, 10), static_cast<std::int16_t>(8 * r * 32));
        }
    }
    for (const auto& [at, v] : {std::pair{0u, 96u}, {4u, 144u}, {8u, 46u}, {12u, 254u}}) {
        EXPECT_EQ(read_u32(pairs + at), v);
    }
    EXPECT_EQ(read_u32(vtx_cursor), pool + 256);
}

TEST_F(MenuDrawing, RectangleLoaderTakesTheImageSizeOrWholeTexels) {
    // The loader reads the third and fourth points as corners and adds the pairs to them: x is -20
    // - 2 = -22 and 20 + 3 = 23, y is -10 + 1 = -9 and 10 - 1 = 9.
    tables.shape(0, {{}, {}, {-20, -10, 0x0025, 0x01FF}, {20, 10, 0x0041, 0x0040}});
    const std::uint32_t points = tables.points_of(0);
    put_pairs(-2, 3, 1, -1);
    write_u16(record_at + 4, 20);
    write_u16(record_at + 6, 10);
    call(func_8012C980, {cursor, points, record_at, pairs, pairs + 8});
    EXPECT_EQ(appended(), (std::vector<DlCommand>{{0x01004008u, pool & 0x1FFFFFFFu}}));
    EXPECT_EQ(vx(0), -22);
    EXPECT_EQ(vx(3), 23);
    EXPECT_EQ(vx(0, 2), -9);
    EXPECT_EQ(vx(3, 2), 9);
    EXPECT_EQ(vx(3, 8), 640);
    EXPECT_EQ(vx(3, 10), 320);
    reset_lists();
    // With no record the texture coordinates come from the points, with the low five bits (the
    // fraction of a texel) cleared: 0x25 becomes 0x20, 0x1FF becomes 0x1E0 and 0x41 becomes 0x40.
    call(func_8012C980, {cursor, points, 0, pairs, pairs + 8});
    EXPECT_EQ(vx(0, 8), 0x20);
    EXPECT_EQ(vx(0, 10), 0x1E0);
    EXPECT_EQ(vx(3, 8), 0x40);
}

TEST_F(MenuDrawing, BandedImageInOneBlock) {
    put_pairs(0, 90, 0, 10);
    image_cache_record(rdram, record_at, pixels, 100, 10, 90);
    EXPECT_EQ(banded(record_at, 2, 0), 4u);
    const std::vector<DlCommand> l = appended();
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[0], (DlCommand{0xFD500000u, pixels - guestos::rdram_base_vram}));
    // The block load counts 16-bit units, less one: 100 x 10 texels of 4 bits are 500 bytes, 250
    // units, so 0x0F9.
    EXPECT_EQ(l[3], (DlCommand{0xF3000000u, 0x070F9156u}));
    EXPECT_EQ(l[5].w0, 0xF5400E00u); // line 7
    EXPECT_EQ(l[6], (DlCommand{0xF2000000u, 0x0018C024u}));
    // Tile bounds are in quarter texels and inclusive: 99 x 4 = 0x18C and 9 x 4 = 0x024. The tile
    // spans the full width of 100, while the quad's s below stops at 90.
    EXPECT_EQ(l[7].w0, 0x01004008u); // slots 0-3 whatever the first slot
    EXPECT_EQ(l[8], (DlCommand{0x07000206u, 0x00000604u}));
    EXPECT_EQ(vx(1, 8), 90 * 32);
    EXPECT_EQ(vx(3, 10), 9 * 32);

    reset_lists();
    // A row of 8 texels is 4 bytes, less than one 64-bit word. The line step is then 0x800, the
    // value for one word per row.
    image_cache_record(rdram, record_at, pixels, 8, 8, 8);
    banded(record_at, 0, 0);
    EXPECT_EQ(appended()[3].w1 & 0xFFFu, 0x800u);
}

TEST_F(MenuDrawing, BandedImageInBands) {
    put_pairs(0, 300, 0, 30);
    image_cache_record(rdram, record_at, pixels, 300, 30, 300);
    // Three bands have four vertical edges with two vertices on each, hence 8.
    EXPECT_EQ(banded(record_at, 0, 0), 8u);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bands;
    for (const DlCommand& c : tvn2_testing::commands_named(appended(), 0xF2)) {
        // Tile bounds hold quarter texels, hence the division by 4. Neighbouring bands overlap by
        // one texel on either side of their split: the split at 112 ends one band at 113 and
        // starts the next at 111.
        bands.emplace_back(((c.w0 >> 12) & 0xFFFu) / 4, ((c.w1 >> 12) & 0xFFFu) / 4);
    }
    EXPECT_EQ(bands, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 113}, {111, 225}, {223, 300}}));
    // Banded vertices go column by column, top then bottom, so even indices walk the top edge. The
    // single block above goes row by row instead.
    EXPECT_EQ(vx(2), 112); // the first split at x0 + 112 (x1 - x0) / 300
    EXPECT_EQ(vx(4), 224);
    EXPECT_EQ(vx(6, 8), 299 * 32);

    // The first slot and the diagonal flag in the quads.
    for (const auto& [flags, w0, w1] : {std::tuple{0u, 0x0704080Au, 0x00040A06u}, {2u, 0x07080406u, 0x0008060Au}}) {
        reset_lists();
        put_pairs(0, 200, 0, 10);
        image_cache_record(rdram, record_at, pixels, 200, 10, 200, static_cast<std::uint16_t>(flags));
        EXPECT_EQ(banded(record_at, 2, 0), 6u);
        const std::vector<DlCommand> l = appended();
        EXPECT_EQ(l.front().w0, 0x01006010u);
        EXPECT_EQ(tvn2_testing::commands_named(l, 0x07).front(), (DlCommand{w0, w1})) << flags;
    }

    // Seven splits are drawn, eight are not; without an image or a scale nothing is.
    const std::tuple<std::int16_t, std::int16_t, std::uint32_t> limits[] = {{1024, 1024, 18}, {1025, 1025, 0}};
    // Seven splits and the two outer edges make nine columns, so 18 vertices. The refused width
    // has to come last, because the checks after the loop look at the list and pool as that case
    // left them.
    for (const auto& [w, v, n] : limits) {
        reset_lists();
        image_cache_record(rdram, record_at, pixels, w, 10, v);
        EXPECT_EQ(banded(record_at, 0, 0), n) << v;
    }
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(vtx_cursor), pool);
    EXPECT_EQ(banded(0, 0, 0), 0u);
    image_cache_record(rdram, record_at, pixels, 200, 10, 0);
    EXPECT_EQ(banded(record_at, 0, -5), 0u);
    EXPECT_TRUE(appended().empty());
}

TEST_F(MenuDrawing, TextBandMirroredOrCentredAndNothingWithoutAnImage) {
    image_cache_record(rdram, record_at, pixels, 48, 12, 40);
    // The image shows 40 of its 48 texels. Mode 0 centres it on x 0 and runs s from 0 to 40 x 32 =
    // 1280; a negative mode starts at 0 and a positive one ends at 0, both with s reversed.
    struct Case {
        std::int32_t mode, left, right, s_left, s_right;
    } cases[] = {{0, -20, 20, 0, 1280}, {-1, 0, 40, 1280, 0}, {1, -40, 0, 1280, 0}};
    for (const Case& c : cases) {
        reset_lists();
        call(func_8012CC04, {cursor, record_at, 64, static_cast<std::uint32_t>(c.mode)});
        const std::vector<DlCommand> l = appended();
        ASSERT_EQ(l.size(), 2u);
        EXPECT_EQ(l[1], (DlCommand{0x07000206u, 0x00000604u}));
        EXPECT_EQ(vx(0), c.left) << c.mode;
        EXPECT_EQ(vx(1), c.right) << c.mode;
        EXPECT_EQ(vx(0, 8), c.s_left) << c.mode;
        EXPECT_EQ(vx(1, 8), c.s_right) << c.mode;
        EXPECT_EQ(vx(2, 2), 6);
        EXPECT_EQ(vx(2, 10), 12 * 32);
    }
    reset_lists();
    call(func_8012CC04, {cursor, 0, 64, 0});
    EXPECT_EQ(read_u32(cursor), list);
    EXPECT_EQ(read_u32(vtx_cursor), pool);
}

TEST_F(MenuDrawing, GlyphButtonPicksItsButtonImage) {
    // The two images differ in width so that the s coordinate of the drawn quad tells which of
    // them was picked.
    cache_image(0, 49, 16, 16);
    cache_image(1, 50, 24, 16);
    for (const auto& [code, width] : {std::pair{0x0041u, 16}, std::pair{0x0C41u, 24}}) {
        const std::uint32_t n = drawn_node(0x3000, {{-8, -8, 0, 0}, {8, 8, 16, 0}, {-10, -10}, {10, 10}}, 200);
        write_u16(n + node::state, static_cast<std::uint16_t>(code));
        write_u8(n + node::grey, 0x80);
        call(func_8012D93C, {cursor, n});
        const std::vector<DlCommand> prims = tvn2_testing::commands_named(appended(), 0xFA);
        ASSERT_GE(prims.size(), 2u);
        // The grey level fills red, green and blue, and the node's alpha of 200 is the last byte,
        // 0xC8. The next primitive colour is back to black with that same alpha.
        EXPECT_EQ(prims[0].w1, 0x808080C8u);
        EXPECT_EQ(prims[1].w1, 200u);
        EXPECT_EQ(vx(1, 8), width * 32) << std::hex << code;
        EXPECT_EQ(vx(3), 10);
    }
}

TEST_F(MenuDrawing, GlyphButtonOfASpecialStateDrawsTheShadedBackgroundOnly) {
    const std::uint32_t n = drawn_node(0x3000, {{-8, -8}, {8, 8, 16, 0}, {-10, -10}, {10, 10}}, 255);
    write_u16(n + node::state, 0x1000);
    write_u8(n + node::grey, 0);
    call(func_8012D93C, {cursor, n});
    // The background takes three quarters of the alpha (255 x 3 / 4 = 191). Its four vertices go
    // to slots 4 to 7 and no image load appears.
    const std::vector<DlCommand> want = {{0x01004010u, pool & 0x1FFFFFFFu},
                                         {0xFA000000u, 191},
                                         {combine_shade_w0, combine_shade_w1},
                                         {0x07080A0Eu, 0x00080E0Cu},
                                         {0xE7000000u, 0},
                                         {combine_texture_w0, combine_texture_w1},
                                         {0xFA000000u, 255}};
    EXPECT_EQ(appended(), want);
    EXPECT_EQ(read_u32(pool + 12), 0x000000FFu);
    EXPECT_EQ(read_u32(pool + 16 + 12), 0xFFFFFFFFu);
}

TEST_F(MenuDrawing, ScrollBarTrackThumbAndCaps) {
    cache_image(0, 93, 64, 16);
    // The quad count tells the cases apart: n equal to t gives 2, entries left on one side give 3,
    // entries left on both sides give 4, and n of 0 draws nothing.
    struct Case {
        std::uint32_t p, n, t, quads;
    } cases[] = {{0, 5, 5, 2}, {3, 5, 10, 4}, {0, 5, 10, 3}, {0, 0, 10, 0}};
    for (const Case& c : cases) {
        reset_lists();
        put_pairs(0, 20, 0, 100);
        call(func_8012DE64, {cursor, c.p, c.n, c.t, pairs, pairs + 8});
        EXPECT_EQ(tvn2_testing::commands_named(appended(), 0x07).size(), c.quads) << c.p << " " << c.t;
    }
    reset_lists();
    // The checked edges cross here: 0 + 20 = 20 is expected for the first and 30 - 20 = 10 for the
    // other.
    put_pairs(0, 20, 0, 30); // shorter than twice its width
    call(func_8012DE64, {cursor, 0, 5, 10, pairs, pairs + 8});
    EXPECT_EQ(vx(0, 2), 20);
    EXPECT_EQ(vx(2, 2), 10);
}

TEST_F(MenuDrawing, FrameVariantsAndThePulseOfTheAlpha) {
    write_u16(frame_image_key, 60);
    cache_image(0, 60, 32, 32);
    // Low byte 9 yields a list holding just the end command, while 0x8105 below takes entry 5 of
    // the box table, four halfwords with the vertical pair first.
    std::uint32_t n = drawn_node(0x8109, {{0, 0}});
    call(func_8012E500, {cursor, n});
    EXPECT_EQ(appended(), (std::vector<DlCommand>{{0xDF000000u, 0}}));

    const std::uint32_t box = frame_box_table + 8 * 5;
    for (const auto& [i, v] : {std::pair{0u, 100}, {1u, 140}, {2u, 50}, {3u, 250}}) {
        write_u16(box + 2 * i, static_cast<std::uint16_t>(v));
    }
    n = drawn_node(0x8105, {{0, 0}}, 0x40);
    call(func_8012E500, {cursor, n});
    const std::vector<DlCommand> l = appended();
    ASSERT_FALSE(tvn2_testing::commands_named(l, 0xFA).empty());
    EXPECT_EQ(tvn2_testing::commands_named(l, 0xFA).front().w1, 126u);
    EXPECT_EQ(vx(0, 2), 100 - 10 - 4); // dy = 20 x 64 / 128, then the grid's 4
    // The same growth across: half the width is 100, so 100 x 64 / 128 = 50, then the grid's 4,
    // giving -4.
    EXPECT_EQ(vx(0), 50 - 50 - 4);
}

TEST_F(MenuDrawing, NumberDrawsTwoValuesTheSecondUpsideDownClampedTo0To99) {
    cache_image(0, 89, 32, 48 * 10);
    const std::uint32_t n = drawn_node(0x0823, {{-16, -24}, {16, 24}});
    write_u8(n + node::shown, 4);
    write_u8(n + node::committed, 7);
    call(func_8012E8DC, {cursor, n});
    const std::vector<DlCommand> l = appended();
    EXPECT_EQ(l.front(), (DlCommand{0xDE000000u, 0x001700D0u}));
    const std::vector<DlCommand> quads = tvn2_testing::commands_named(l, 0x07);
    // Ones are drawn from slots 4 to 7, then tens from 0 to 3. The second value's triangles name
    // the same slots with the two rows swapped: 4, 5, 7 becomes 6, 7, 5.
    EXPECT_EQ(quads, (std::vector<DlCommand>{{0x07080A0Eu, 0x00080E0Cu},
                                             {0x07000206u, 0x00000604u},
                                             {0x070C0E0Au, 0x000C0A08u},
                                             {0x07040602u, 0x00040200u}}));
    // The digit rows loaded: ones then tens of 11, ones then tens of 17.
    EXPECT_EQ(digit_rows(l), (std::vector<std::uint32_t>{1, 1, 7, 1}));
    EXPECT_EQ(vx(8 + 0, 10), 47 * 32); // the second value's top row is the cell's bottom
    EXPECT_EQ(vx(8 + 4), -8);

    // Both bytes are set to the same signed value. 60 has to come out as two digits per value and
    // -3 as one, and a row above 9 would mean a load from beyond the ten-digit strip.
    for (const auto& [shown, digits] : {std::pair{std::int8_t{60}, 2u}, std::pair{std::int8_t{-3}, 1u}}) {
        reset_lists();
        write_u8(n + node::shown, static_cast<std::uint8_t>(shown));
        write_u8(n + node::committed, static_cast<std::uint8_t>(shown));
        call(func_8012E8DC, {cursor, n});
        const std::vector<std::uint32_t> rows = digit_rows(appended());
        EXPECT_EQ(rows.size(), 2 * digits) << int(shown);
        for (const std::uint32_t r : rows) {
            EXPECT_LE(r, 9u) << int(shown);
        }
    }
}

} // namespace
