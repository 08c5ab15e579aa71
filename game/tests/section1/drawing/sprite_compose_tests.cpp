// Sprites, banded texture rectangles and screen fills, and texture composition, mirroring and the
// intensity-alpha palettes: band sizes and clipping, block sizes and the guard at a node block's
// end, the composition rules for 8-bit and 4-bit textures.
#include "support/model_fixture.h"

#include "tvn2/guest_float.h"
#include "tvn2/scene.h"
#include "tvn2/sprites.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using tvn2_testing::AssetTableBuilder;
using tvn2_testing::Bytes;
using tvn2_testing::ImageFileFields;
using Cmd = std::pair<std::uint32_t, std::uint32_t>;
using Cmds = std::vector<Cmd>;
namespace mp = model_part;
namespace sn = scene_node;
namespace dr = draw_record;

// These are fixed guest addresses that the tests pick themselves. They do not come from the guest
// heap, so they play no part in the block size and live count checks.
constexpr std::uint32_t node = 0x80401000u; // further nodes every 0x100
constexpr std::uint32_t sprite = 0x80400000u;
constexpr std::uint32_t image = 0x80410000u;
constexpr std::uint32_t part = 0x80400040u;
constexpr std::uint32_t record_pool = 0x80480000u;

struct Rect {
    std::uint32_t left, top, right, bottom;
};
// The first command word carries the right and bottom edges, the second the left and top.
// Coordinates count quarter pixels, so the shifts by 14 and 2 drop the two fraction bits:
// 0xF677C010 gives right 479 and bottom 4.
Rect rect_of(const Cmd& c) {
    return {(c.second >> 14) & 0x3FFu, (c.second >> 2) & 0x3FFu, (c.first >> 14) & 0x3FFu, (c.first >> 2) & 0x3FFu};
}

class Sprites : public tvn2_test::ModelFixture {
protected:
    // Drawing links a draw record to the node, so the pool pointer has to be in place before a
    // test draws.
    void SetUp() override {
        ModelFixture::SetUp();
        write_u32(draw_record_pool_word, record_pool);
    }
    // A sprite image of w x h texels at `image`, bound to the sprite record.
    void sprite_of(std::uint16_t w, std::uint16_t h, bool eight) {
        // The header stores width and height minus one in a byte each, which lets 256 fit as 255.
        // Byte 2 is the texel size code, 1 for 8-bit and 0 for 4-bit. The texels would start at
        // byte 8, but none are written, because these tests look at commands and never at pixels.
        write_bytes(image, {static_cast<std::uint8_t>(w - 1), static_cast<std::uint8_t>(h - 1),
                            static_cast<std::uint8_t>(eight ? 1 : 0), 0, 0, 0, 0, 0});
        write_u32(sprite + sprite_image::image, image);
        write_u32(sprite + sprite_image::palette, 0x80411000u);
    }
    // Draws the sprite and returns the list now attached to the node. The float coordinates travel
    // as raw bit patterns in integer arguments. If the node already has a display list block, the
    // drawing has to fit in it.
    Cmds draw(std::uint32_t n, float x, float y) {
        call(func_8000F8D0, {n, sprite, bits_of(x), bits_of(y)});
        return list_at(read_u32(n + sn::display_list));
    }
};

TEST_F(Sprites, A4BitSpriteIsDrawnInBandsThatStopAtTheImageEdge) {
    sprite_of(100, 40, false);
    const Cmds l = draw(node, 0.0f, 0.0f);
    // Eleven commands come before the bands and four after them, with ten per band. A 4-bit band
    // is 64 x 32, so 100 x 40 texels need 2 columns and 2 rows: 4 bands and 55 commands.
    ASSERT_EQ(l.size(), 15u + 10u * 4u);
    EXPECT_EQ(block_bytes(read_u32(node + sn::display_list)), sprite_block_bytes);
    EXPECT_EQ(read_u8(node + sn::flat), 1u);
    // The palette load stores its count minus one from bit 14: 0x3C000 >> 14 is 15, so 16 colours
    // are loaded for a 4-bit sprite.
    EXPECT_EQ(l[9], (Cmd{0xF0000000u, 0x0703C000u}));
    const Rect expected[4] = {{0, 0, 64, 32}, {64, 0, 100, 32}, {0, 32, 64, 40}, {64, 32, 100, 40}};
    for (int b = 0; b < 4; ++b) {
        // Within a band's ten commands, +0 sets the image, +3 loads the tile, +7 is the rectangle
        // and +9 holds its texture steps.
        const std::size_t at = 11 + 10 * static_cast<std::size_t>(b);
        const Rect r = rect_of(l[at + 7]);
        EXPECT_EQ(l[at + 7].first >> 24, 0xE4u);
        EXPECT_EQ(r.left, expected[b].left) << b;
        EXPECT_EQ(r.top, expected[b].top) << b;
        EXPECT_EQ(r.right, expected[b].right) << b;
        EXPECT_EQ(r.bottom, expected[b].bottom) << b;
        // Set image: half the width as 8-bit data.
        EXPECT_EQ(l[at].first, 0xFD080000u | 2u << 21 | (50u - 1u)) << b;
        // The bands share one image address, just past the 8-byte header. What differs between
        // them is the load coordinates checked below.
        EXPECT_EQ(l[at].second, image + 8 + guestos::rdram_base_vram + guestos::rdram_base_vram) << b;
        // Both steps are 0x400, which is 1.0 with ten fraction bits: one texel per pixel, so the
        // sprite is not scaled.
        EXPECT_EQ(l[at + 9], (Cmd{0xF1000000u, 0x04000400u}));
    }
    // The first band loads from column 0, the second from one texel before its column (4-bit:
    // columns at bit 13).
    EXPECT_EQ((l[11 + 3].first >> 13) & 0x7FFu, 0u);
    // Load columns count quarter texels from bit 12, and here two 4-bit texels make one 8-bit
    // texel. Column 63 is therefore 31.5 wide texels or 126 quarters, which reads as 63 from bit
    // 13.
    EXPECT_EQ((l[21 + 3].first >> 13) & 0x7FFu, 63u);
    EXPECT_EQ((l[31 + 3].first >> 2) & 0x3FFu, 31u); // the second band row from row 31
    EXPECT_EQ(l.back(), (Cmd{0xDF000000u, 0}));
    // After the last band the texture filter is set to bilinear, so that is the state the list
    // leaves behind.
    EXPECT_EQ(l[l.size() - 3], (Cmd{0xE3001201u, 0x00002000u}));
}

TEST_F(Sprites, BandsAreClippedToTheScreen) {
    sprite_of(100, 40, true); // 8-bit: bands 32 wide
    const Cmds l = draw(node, 400.0f, 220.0f);
    // 100 x 40 texels in 32 x 32 bands make 4 columns and 2 rows. Bands that lie wholly outside
    // the screen are still written, so clipping does not change the command count.
    ASSERT_EQ(l.size(), 15u + 10u * 8u);
    const Rect last_of_row = rect_of(l[11 + 10 * 3 + 7]); // s = 96: 400 + 96 = 496
    // Only the right and bottom edges are limited, to 480 and 240. The left edge keeps its
    // unclipped 496 and ends up beyond the right one.
    EXPECT_EQ(last_of_row.left, 496u);
    EXPECT_EQ(last_of_row.right, 480u);
    const Rect second = rect_of(l[11 + 10 * 1 + 7]); // s = 32: 432 .. 464
    EXPECT_EQ(second.right, 464u);
    EXPECT_EQ(second.bottom, 240u); // 220 + 32 passes row 240
    const Rect lower = rect_of(l[11 + 10 * 4 + 7]);
    // The second band row starts at 220 + 32 = 252, below the screen, and again only the bottom
    // edge is pulled back to 240.
    EXPECT_EQ(lower.top, 252u);
    EXPECT_EQ(lower.bottom, 240u);
}

TEST_F(Sprites, SizeCodesAbove2WriteOnlyTheRectangle) {
    constexpr std::uint32_t cursor_word = 0x80420000u, at = 0x80421000u;
    write_u32(cursor_word, at);
    quorix_testing::GuestCall c(rdram);
    // The routine takes its write address from the cursor word and stores the advanced address
    // back there. The fourth argument is the size code, here 3.
    c.call(func_8000F22C, {cursor_word, image + 8 + guestos::rdram_base_vram, 2, 3, 16, 16, 16, 16, 0, 0, 16, 16,
                           bits_of(10.0f), bits_of(20.0f)});
    // 24 bytes are three 8-byte commands, the rectangle with its two texture words. No set image
    // or tile load comes before them.
    EXPECT_EQ(read_u32(cursor_word), at + 24);
    const Cmds l = commands(at, 3);
    EXPECT_EQ(l[0].first >> 24, 0xE4u);
    EXPECT_EQ(rect_of(l[0]).left, 10u);
    EXPECT_EQ(rect_of(l[0]).right, 26u);
    EXPECT_EQ(l[2], (Cmd{0xF1000000u, 0x04000400u}));
    // A band of no height would never advance: nothing is written.
    write_u32(cursor_word, at);
    c.call(func_8000F22C, {cursor_word, 0, 2, 1, 16, 16, 16, 0, 0, 0, 16, 16, 0, 0});
    // The cursor was put back to its start before the call, so an unchanged word shows that the
    // list did not grow.
    EXPECT_EQ(read_u32(cursor_word), at);
}

TEST_F(Sprites, NoSpriteReservesRoomForXCommandsAndWritesTheEnd) {
    call(func_8000F8D0, {node, 0, bits_of(192.0f), 0});
    const std::uint32_t block = read_u32(node + sn::display_list);
    // Without a sprite, x is a number of commands rather than a position: 192 commands of 8 bytes
    // are 1536 bytes. The list itself holds only the end command, ready to be overwritten.
    EXPECT_EQ(block_bytes(block), 1536u);
    EXPECT_EQ(list_at(block), (Cmds{{0xDF000000u, 0}}));
    // The node is still given a draw record and counted once in the draw table, although nothing
    // is drawn yet.
    EXPECT_NE(read_u32(node + sn::first_record), 0u);
    EXPECT_EQ(read_u16(draw_table_count), 1u);
}

TEST_F(Sprites, ASpriteListNeverRunsPastTheNodesBlock) {
    sprite_of(256, 256, true); // 8 x 8 bands: 655 commands
    // A sprite on a node without a block gets room for its own list.
    EXPECT_EQ(draw(node, 8.0f, 0.0f).size(), 15u + 10u * 64u);
    // 655 commands take 5240 bytes, so the block must grow with the band count.
    EXPECT_GE(block_bytes(read_u32(node + sn::display_list)), 8u * (15u + 640u));
    // A block reserved too small ends the list in its last command; the block above is intact.
    const std::uint32_t guard = alloc(64);
    const std::uint32_t small = alloc(200);
    // The second allocation lies directly below the first: 200 bytes round up to 208, and 16 more
    // separate the two blocks. The check on the guard depends on this layout, so the test stops
    // here if it does not hold.
    ASSERT_EQ(small + 208 + 16, guard);
    write_u32(node + 0x100 + sn::display_list, small);
    const Cmds l = draw(node + 0x100, 0.0f, 0.0f);
    // 208 bytes hold 26 commands. The last slot goes to the end command, which leaves 25 for
    // drawing and keeps the cut list terminated.
    EXPECT_EQ(l.size(), 26u);
    EXPECT_EQ(l.back(), (Cmd{0xDF000000u, 0}));
    EXPECT_TRUE(allocated(guard));
}

TEST_F(Sprites, TheFillCoversTheScreenInSixtyStrips) {
    quorix_testing::GuestCall c(rdram);
    c.call(func_8000FCC8, {node, 0x11, 0x22, 0x33, 0x144});
    const std::uint32_t block = read_u32(node + sn::display_list);
    EXPECT_EQ(block_bytes(block), 768u);
    const Cmds l = list_at(block);
    ASSERT_EQ(l.size(), 67u);
    // Only the low byte of a colour argument counts: 0x144 becomes 0x44.
    EXPECT_EQ(l[1], (Cmd{0xFA000000u, 0x11223344u}));
    EXPECT_EQ(l[2], (Cmd{0xE200001Cu, 0x00504240u}));
    // Strips are four rows high and occupy commands 5 to 64. The first spans rows 0 to 4 and the
    // sixtieth starts at 0x3B0 / 4 = 236 and ends at 0x3C0 / 4 = 240.
    EXPECT_EQ(l[5], (Cmd{0xF677C010u, 0}));
    EXPECT_EQ(l[64], (Cmd{0xF677C3C0u, 0x3B0u}));
    EXPECT_EQ(l[66], (Cmd{0xDF000000u, 0}));
    // As a single-precision float this is -60000.
    EXPECT_EQ(read_u32(read_u32(node + sn::first_record) + dr::depth_bias), 0xC76A6000u);
    EXPECT_EQ(read_u8(node + sn::flat), 1u);
}

TEST_F(Sprites, SpriteFilesReuseTheirBlocksWhileTheyFit) {
    AssetTableBuilder assets;
    assets.add_stored(Bytes(100, 1));
    assets.add_stored(Bytes(2056, 2));
    assets.add_packed(Bytes(2057, 3)); // packed files keep an odd size
    assets.add_stored(Bytes(32, 4));
    assets.add_packed(Bytes(33, 5));
    start(assets);
    // File numbers start at 1, so this loads the 100-byte image and the 32-byte palette. The 0
    // passed as palette in the next call names no file.
    call(func_8000F7C0, {sprite, 1, 4});
    const std::uint32_t first = read_u32(sprite + sprite_image::image);
    // The image file has only 100 bytes, yet its block has room for 2056, rounded up to 2064. That
    // is why the larger second file can go into the same block.
    EXPECT_EQ(block_bytes(first), 2064u);
    EXPECT_EQ(block_bytes(read_u32(sprite + sprite_image::palette)), 32u);
    const std::int32_t live = static_cast<std::int32_t>(read_u32(heap_live_count));
    call(func_8000F7C0, {sprite, 2, 0});
    EXPECT_EQ(read_u32(sprite + sprite_image::image), first);
    EXPECT_EQ(read_u8(first + 2055), 2u);
    call(func_8000F7C0, {sprite, 3, 5});
    EXPECT_EQ(read_u8(read_u32(sprite + sprite_image::image) + 2056), 3u);
    // 33 bytes do not fit the old 32-byte palette block, so a 48-byte one takes its place. The
    // unchanged live count below shows that the old block was freed.
    EXPECT_EQ(block_bytes(read_u32(sprite + sprite_image::palette)), 48u);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(heap_live_count)), live);
    call(func_8000FF9C, {sprite});
    EXPECT_EQ(read_u32(sprite + sprite_image::image), 0u);
    // Exactly two blocks go, the image and the palette.
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(heap_live_count)), live - 2);
}

TEST_F(Sprites, TheRectangleRecordTakesTheLowHalvesAndBytes) {
    constexpr std::uint32_t rec = 0x80420000u;
    // Bytes 4 to 7 are filled with ones first, so the zeros expected there prove that the call
    // clears them.
    write_u32(rec + 4, 0xFFFFFFFFu);
    quorix_testing::GuestCall c(rdram);
    c.call(func_80010778, {rec, 0xFFFF0005u, 7, 0x10020u, 0xABCD0030u, 0x101, 0x102, 0x103, 0x1FF});
    EXPECT_EQ(read_bytes(rec, 16), (Bytes{0, 5, 0, 7, 0, 0, 0, 0, 0, 0x20, 0, 0x30, 1, 2, 3, 0xFF}));
}

// --- Composition ----------------------------------------------------------------------------------

class Composition : public tvn2_test::ModelFixture {
protected:
    // The part's texture: log2 sizes, 8-bit or 4-bit, every texel byte `fill`; its palette
    // (`colours` colours, all 0x7777).
    void texture(std::uint8_t lw_, std::uint8_t lh_, bool eight, std::uint8_t fill, std::uint32_t colours) {
        // A 4-bit texture packs two texels into a byte and needs half the bytes.
        const std::uint32_t bytes = (1u << lw_) * (1u << lh_) / (eight ? 1 : 2);
        const std::uint32_t img = alloc(8 + bytes);
        write_bytes(img, {0, 0, static_cast<std::uint8_t>(eight ? 1 : 0), 0, 0, 0, lw_, lh_});
        write_bytes(img + 8, Bytes(bytes, fill));
        const std::uint32_t pal = alloc(2 * colours);
        // 0x7777 has its lowest bit set, the alpha bit of a 16-bit colour, so the part's colours
        // start out opaque.
        write_bytes(pal, Bytes(2 * colours, 0x77));
        write_u32(part + mp::image, img);
        write_u32(part + mp::palette, pal);
        // The size is kept twice, in texels in the part and as log2 in bytes 6 and 7 of the image
        // header. The two must agree.
        write_u16(part + mp::width, static_cast<std::uint16_t>(1u << lw_));
        write_u16(part + mp::height, static_cast<std::uint16_t>(1u << lh_));
    }
    // The index counts bytes, so for a 4-bit texture one result covers two texels.
    std::uint32_t texel(std::uint32_t i) const { return read_u8(read_u32(part + mp::image) + 8 + i); }
    std::uint32_t colour(std::uint32_t i) const { return read_u16(read_u32(part + mp::palette) + 2 * i); }
    Bytes overlay(std::uint8_t lw_, std::uint8_t lh_, bool eight, std::uint8_t fill) {
        ImageFileFields s;
        s.log2_width = lw_;
        s.log2_height = lh_;
        s.eight_bit = eight;
        s.texels.assign((1u << lw_) * (1u << lh_) / (eight ? 1 : 2), fill);
        return s.bytes();
    }
    // Composes overlay files 1 (image) and 2 (palette) onto the part. The overlay's n colours go
    // into the part's palette from index o on, and painted texels are offset by o. The casts keep
    // the bit pattern of negative shifts.
    void compose8(std::uint32_t o, std::uint32_t n, std::int32_t d, std::int32_t r) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_8000C96C, {part, 1, 2, o, n, static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(r)});
    }
    // Same files and meaning of o and n for 4-bit textures. Mode 1 paints over the texture; mode 0
    // paints under it, filling only texels whose colour is transparent.
    void compose4(std::uint32_t o, std::uint32_t n, std::uint32_t c0, std::uint32_t mode) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_8000CE14, {part, 1, 2, o, n, c0, mode});
    }
};

TEST_F(Composition, ATransparentOverlayChangesNoTexelButCopiesItsColours) {
    AssetTableBuilder assets;
    assets.add_stored(overlay(6, 6, true, 5));
    assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(8, 0)));
    start(assets);
    texture(6, 6, true, 0x11, 256);
    // Counted after the texture's own two blocks are allocated, so the comparison at the end sees
    // only what composing leaves behind.
    const std::int32_t live = static_cast<std::int32_t>(read_u32(heap_live_count));
    compose8(16, 8, 0, 0);
    // A step of 97 is no multiple of the 64-texel row, so the samples move across the columns as
    // well as down the rows.
    for (std::uint32_t i = 0; i < 4096; i += 97) {
        EXPECT_EQ(texel(i), 0x11u) << i;
    }
    EXPECT_EQ(colour(15), 0x7777u);
    for (std::uint32_t i = 16; i < 24; ++i) {
        EXPECT_EQ(colour(i), 0u) << i;
    }
    EXPECT_EQ(colour(24), 0x7777u);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(heap_live_count)), live); // the overlay files are freed
}

TEST_F(Composition, EightBitRulesForLargeTexelsAndRowShifts) {
    // Texels at or above n draw colour n - 1.
    {
        AssetTableBuilder assets;
        assets.add_stored(overlay(6, 6, true, 9));
        assets.add_stored(tvn2_testing::palette_file({0, 0, 0, 0x1235}));
        start(assets);
        texture(6, 6, true, 0x11, 256);
        compose8(10, 4, 0, 0);
        // The overlay texel 9 is limited to n - 1 = 3 and then offset by o = 10, which gives 13.
        // Colour 3 of the overlay is the only opaque one, so nothing would be painted without the
        // limit.
        EXPECT_EQ(texel(0), 13u);
        EXPECT_EQ(texel(4095), 13u);
        EXPECT_EQ(colour(13), 0x1235u);
    }
    // r = 0, d = 4 on 64 rows: rows 4..63 are painted.
    quorix_testing::clear_test_rdram();
    {
        AssetTableBuilder assets;
        assets.add_stored(overlay(6, 6, true, 1));
        assets.add_stored(tvn2_testing::palette_file({0, 0xFFFF}));
        start(assets);
        texture(6, 6, true, 0x11, 256);
        compose8(0, 2, 4, 0);
        // Texel 255 is the last of row 3 and texel 256 the first of row 4, so the two checks pin
        // the edge of the painted area.
        EXPECT_EQ(texel(4 * 64 - 1), 0x11u);
        EXPECT_EQ(texel(4 * 64), 1u);
        EXPECT_EQ(texel(4095), 1u);
        // A negative row shift reads from further down the overlay, never past its file, and paints
        // nothing past the texture.
        const std::uint32_t after = read_u32(part + mp::image) + 8 + 4096;
        // This word lies directly behind the 4096 texels and belongs to the heap, so its value is
        // compared rather than assumed.
        const std::uint32_t before = read_u32(after);
        compose8(0, 2, -8, 0);
        EXPECT_EQ(read_u32(after), before);
    }
}

TEST_F(Composition, FourBitRulesClampKeepOpaqueTexelsAndLimitThePalette) {
    AssetTableBuilder assets;
    assets.add_stored(overlay(4, 1, false, 0xEE));
    assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 0x0801)));
    start(assets);
    // Paint over with o = 3: a nibble of 14 writes 15.
    texture(4, 1, false, 0x00, 16);
    compose4(3, 2, 0, 1);
    // 3 + 14 = 17 does not fit a nibble and is held at 15. Unlike in the 8-bit routine, the texel
    // is not first limited to n - 1, which would give 4.
    EXPECT_EQ(texel(0), 0xFFu);
    EXPECT_EQ(colour(3), 0x0801u);
    EXPECT_EQ(colour(4), 0x0801u);
    // With o = 3 and n = 2 only colours 3 and 4 are replaced.
    EXPECT_EQ(colour(5), 0x7777u);
    // Paint under: texels whose colour is opaque never change, transparent ones do.
    write_u16(read_u32(part + mp::palette), 0); // colour 0 transparent
    write_u8(read_u32(part + mp::image) + 8, 0x55);
    write_u8(read_u32(part + mp::image) + 9, 0x00);
    compose4(0, 2, 0, 0);
    EXPECT_EQ(texel(0), 0x55u);
    // This call also copies an opaque colour over colour 0. The texel is still painted, so
    // transparency must be judged by the palette as it was before the copy.
    EXPECT_EQ(texel(1), 0xEEu);
    // o = 16: no colour is copied.
    texture(4, 1, false, 0x00, 16);
    // Index 16 is already past the end of a 16-colour palette, so copying even one colour would
    // write outside its block.
    compose4(16, 16, 0, 1);
    for (std::uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(colour(i), 0x7777u) << i;
    }
    // An 8-bit texture is not composed by the 4-bit routine.
    texture(4, 1, true, 0x00, 16);
    compose4(0, 2, 0, 1);
    // Painting over with o = 0 would have left 0xEE here.
    EXPECT_EQ(texel(0), 0u);
}

TEST_F(Composition, MirrorReversesRows) {
    const std::uint32_t img4 = alloc(16);
    write_bytes(img4, {0, 0, 0, 0, 0, 0, 2, 1, 0x12, 0x34, 0x56, 0x78});
    call(func_8000FFEC, {img4});
    // Each row of four texels is two bytes. Reversing it swaps the bytes and also the nibbles
    // within them: 12 34 becomes 43 21.
    EXPECT_EQ(read_bytes(img4 + 8, 4), (Bytes{0x43, 0x21, 0x87, 0x65}));
    const std::uint32_t img8 = alloc(16);
    write_bytes(img8, {0, 0, 1, 0, 0, 0, 2, 0, 1, 2, 3, 4});
    write_u32(part + mp::image, img8);
    // This entry takes the part and reaches the image through its pointer, while the call above
    // takes the image address itself.
    call(func_8000D158, {part});
    EXPECT_EQ(read_bytes(img8 + 8, 4), (Bytes{4, 3, 2, 1}));
    // Header sizes beyond the block: rows stop at the block's end.
    const std::uint32_t big = alloc(16);
    const std::uint32_t guard = read_u32(big + 16);
    // The header claims 4 x 1024 texels, but the 16-byte block has only 8 bytes after the header,
    // enough for two rows.
    write_bytes(big, {0, 0, 1, 0, 0, 0, 2, 10, 1, 2, 3, 4, 5, 6, 7, 8});
    call(func_8000FFEC, {big});
    EXPECT_EQ(read_bytes(big + 8, 8), (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
    EXPECT_EQ(read_u32(big + 16), guard);
}

TEST_F(Composition, IntensityAlphaPalettesAndGreyColours) {
    struct Case {
        NativeFunction fn;
        // 0, 1 and 2 select red, green and blue, the five-bit fields at bits 11, 6 and 1. Alpha in
        // the result follows the chosen channel and not the input's alpha bit: 0x07C0 has that bit
        // clear and still gives 0xFFFF, while blue of 0xF801 gives 0 with the bit set.
        std::uint32_t channel;
        std::uint16_t in, out;
    } cases[] = {
        {func_8001084C, 0, 0xF801, 0xFFFF}, {func_8001084C, 0, 0x0801, 0x0F11}, {func_800107B8, 0, 0xF801, 0xFFFF},
        {func_800107B8, 0, 0x0000, 0x0000}, {func_800107B8, 2, 0xF801, 0x0000}, {func_8001084C, 1, 0x07C0, 0xFFFF},
    };
    constexpr std::uint32_t colours = 0x80420000u;
    for (const Case& c : cases) {
        write_bytes(colours, tvn2_testing::palette_file(std::vector<std::uint16_t>(16, c.in)));
        call(c.fn, {colours, c.channel});
        EXPECT_EQ(read_u16(colours), c.out) << std::hex << c.in;
        // Offset 30 is the sixteenth colour, so the first and last entries show that the whole
        // palette is converted.
        EXPECT_EQ(read_u16(colours + 30), c.out) << std::hex << c.in;
    }
    // Grey: weights from the main segment's data.
    write_f64(grey_weight_g, 0.5);
    write_f64(grey_weight_b, 0.25);
    write_f64(grey_weight_sum, 0.5);
    write_bytes(colours, tvn2_testing::palette_file({0xFFFF, 0x0001}));
    call(func_8000C294, {colours, 2});
    // r 31, g 31 x 0.5 = 15, b 31 x 0.25 = 7: (31 + 15 + 7) x 0.5 = 26
    EXPECT_EQ(read_u16(colours), static_cast<std::uint16_t>(26u << 11 | 26u << 6 | 26u << 1 | 1u));
    // Black stays black and its alpha bit survives.
    EXPECT_EQ(read_u16(colours + 2), 1u);
}

} // namespace
