// The front end's image texture loads and 2D drawing: the load sequences word for word, tile
// flags, bands and raw-image rectangles, the texture-rectangle bands and their clipping, the
// placement routines' sizes and set-ups, and the cases that append nothing (no resource, a scale
// or a drawn height of 0) with the cursor left as it was.
#include "support/frontend_fixtures.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/text.h"
#include "tvn2_testing/display_list.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using tvn2_testing::DlCommand;
namespace re = tvn2::frontend::resource_entry;
namespace ti = tvn2::text_image;

// The drawing routines take the address of this word, not the list itself: they append at the
// address it holds and move it on. A test starts a fresh list by storing `list` here again.
constexpr std::uint32_t cursor = 0x80600000u;
constexpr std::uint32_t list = 0x80601000u;
constexpr std::uint32_t image = 0x80620000u; // an image resource in the cache
constexpr std::uint32_t image_table = 0x80630000u;
constexpr std::uint32_t image_file = 500;

// Works on guest memory alone: the helpers plant cache entries by hand, run one guest routine and
// decode what it appended between `list` and the cursor.
class FrontEndDrawing : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        write_u32(cursor, list);
        // The scale is a double held as two guest words, high word first, so 1.0 is stored as
        // 0x3FF00000 and then 0. With a factor of 1 the expected heights below follow from the
        // image sizes alone.
        const std::uint64_t one = bits_of(1.0);
        write_u32(vertical_scale_constant, static_cast<std::uint32_t>(one >> 32));
        write_u32(vertical_scale_constant + 4, static_cast<std::uint32_t>(one));
        write_u32(text_image_cache, image_table);
        quorix_testing::GuestCall c(rdram);
        c.call(func_800F0C40);
    }

    // Builds a new GuestCall for each call and keeps the low 32 bits of v0. A test that checks
    // registers across calls has to hold its own GuestCall instead.
    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    // Decodes everything from `list` up to the present cursor, so output from an earlier call is
    // included unless the cursor was reset in between. An unmoved cursor gives an empty vector.
    std::vector<DlCommand> appended() const { return tvn2_testing::decode_list(rdram, list, read_u32(cursor)); }

    // A loaded asset entry holding the image resource `bytes` at `image`.
    void cache_image(const tvn2_test::Bytes& bytes, std::uint32_t entry = 0) {
        write_bytes(image, bytes);
        // Fills the entry directly instead of requesting the file through func_800F0C80, which
        // would leave it pending and make the loaders return 0.
        const std::uint32_t e = resource_cache + resource_entry_bytes * entry;
        write_u32(e + re::key, image_file);
        write_u32(e + re::address, image);
        write_u32(e + re::countdown, 2);
        write_u32(e + re::flags, 0);
    }
    // A text image the image cache holds for packed id `id` in style `style`.
    std::uint32_t cache_text(std::uint32_t id, std::uint32_t style, std::int16_t stride, std::int16_t height,
                             std::int16_t width) {
        // Uses the table's first record every time, so a second call replaces the image cached
        // before it. Only the record is written; the texels it points to are not, since the tests
        // compare commands and not pixels.
        const std::uint32_t r = image_table;
        write_u32(r + ti::key, packed_image_key | id);
        write_u32(r + ti::pixels, 0x80640000u);
        write_u16(r + ti::stride, static_cast<std::uint16_t>(stride));
        write_u16(r + ti::height, static_cast<std::uint16_t>(height));
        write_u16(r + ti::width, static_cast<std::uint16_t>(width));
        write_u16(r + ti::style, static_cast<std::uint16_t>(style));
        return r;
    }
    // The x and y extent of the quads of the list (screen pixels from G_MODIFYVTX where 0x18).
    struct Extent {
        // The limits start inside out so that the first vertex replaces all four. With no vertex
        // in the list, x1 - x0 stays at -2097152, which cannot pass for a drawn width or height.
        std::int32_t x0 = 1 << 20, y0 = 1 << 20, x1 = -(1 << 20), y1 = -(1 << 20);
    };
    static Extent quad_extent(const std::vector<DlCommand>& l) {
        Extent e;
        for (const DlCommand& c : l) {
            // Matches opcode 0x02 with offset 0x18, the screen position of a vertex. The second
            // word holds x in its high half and y in its low half, both with two fraction bits:
            // 0x00280028 is (10, 10). The shift for x keeps the sign, while y is read as unsigned,
            // so a y above the screen would come out as a large number.
            if ((c.w0 & 0xFFFF0000u) == 0x02180000u) {
                const std::int32_t x = static_cast<std::int32_t>(c.w1) >> 18;
                const std::int32_t y = static_cast<std::int32_t>((c.w1 >> 2) & 0x3FFFu);
                e.x0 = std::min(e.x0, x);
                e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y);
                e.y1 = std::max(e.y1, y);
            }
        }
        return e;
    }
};

TEST_F(FrontEndDrawing, PaletteAndBlockLoadOfA4BitAndAn8BitImage) {
    quorix_testing::GuestCall c(rdram);
    c.call(func_800F11EC, {cursor, 0, 32, 16, 0x80400000u, 0x80410000u});
    // The palette comes first, then the texels as one block, then the tile used for drawing. For
    // 32x16 at 4 bits the block is 256 bytes, or 128 16-bit units, so its last index is 127
    // (0x7F). A row is two 64-bit words, which gives the line step 2048 / 2 = 0x400. The tile size
    // ends at 31 and 15 in quarter texels, 0x7C and 0x3C.
    const std::vector<DlCommand> four = {{0xFD100000, 0x00410000}, {0xE8000000, 0},          {0xF5000100, 0x07000000},
                                         {0xE6000000, 0},          {0xF0000000, 0x0703C000}, {0xE7000000, 0},
                                         {0xFD500000, 0x00400000}, {0xF5500000, 0x07000000}, {0xE6000000, 0},
                                         {0xF3000000, 0x0707F400}, {0xE7000000, 0},          {0xF5400400, 0},
                                         {0xF2000000, 0x0007C03C}};
    EXPECT_EQ(appended(), four);
    // 13 commands of 8 bytes each are 104 bytes, 0x68.
    EXPECT_EQ(read_u32(cursor), list + 0x68);

    write_u32(cursor, list);
    c.call(func_800F11EC, {cursor, 1, 32, 16, 0x80400000u, 0x80410000u});
    const std::vector<DlCommand> eight = appended();
    ASSERT_EQ(eight.size(), 13u);
    // The 8-bit form loads 256 colours, last index 255, stored as 0x3FC. The block is 512 bytes,
    // so its last unit is 255 (0xFF), and a row of four 64-bit words halves the line step to
    // 0x200.
    EXPECT_EQ(eight[4], (DlCommand{0xF0000000, 0x073FC000}));
    EXPECT_EQ(eight[9], (DlCommand{0xF3000000, 0x070FF200}));
    EXPECT_EQ(eight[11].w0, 0xF5480800u);
}

TEST_F(FrontEndDrawing, TileFlagsGoIntoBothTileSettings) {
    quorix_testing::GuestCall c(rdram);
    // The last four arguments are the s and t wrap modes (1, 2) and the s and t masks (5, 4). The
    // masks fit the image, as 2^5 = 32 and 2^4 = 16. They pack into 0x00090150; the load tile's
    // word differs only in its tile number, 7.
    c.call(func_800F15DC, {cursor, 0, 32, 16, 0x80400000u, 0x80410000u, 1, 2, 5, 4});
    const std::vector<DlCommand> l = appended();
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[7].w1, 0x07090150u);
    EXPECT_EQ(l[11].w1, 0x00090150u);
}

TEST_F(FrontEndDrawing, RawImageRectanglesInTheIa8AndIa4Forms) {
    // The rectangle runs from texel (3, 5) to (20, 9), corners included. Form 1 loads it as it is:
    // 3 becomes 0xC and 20 becomes 0x50 in quarter texels. Form 0 loads two 4-bit texels as one
    // 8-bit texel, so the row width and the x coordinates are halved for the load (0x6 and 0x28),
    // while the closing tile size has the full coordinates again.
    struct Case {
        std::uint32_t form;
        std::vector<DlCommand> expected;
    } cases[] = {
        {1,
         {{0xFD68003F, 0x00400000},
          {0xF5680600, 0x07080200},
          {0xE6000000, 0},
          {0xF400C014, 0x07050024},
          {0xE7000000, 0},
          {0xF5680600, 0x00080200},
          {0xF200C014, 0x00050024}}},
        {0,
         {{0xFD68001F, 0x00400000},
          {0xF5680400, 0x07080200},
          {0xE6000000, 0},
          {0xF4006014, 0x07028024},
          {0xE7000000, 0},
          {0xF5600400, 0x00080200},
          {0xF200C014, 0x00050024}}},
    };
    for (const Case& k : cases) {
        write_u32(cursor, list);
        quorix_testing::GuestCall c(rdram);
        // 0xDEAD appears in none of the expected commands, which shows that this argument has no
        // effect on the list.
        c.call(func_800F2C58, {cursor, 0x80400000u, k.form, 64, 0xDEAD, 3, 5, 20, 9});
        EXPECT_EQ(appended(), k.expected) << "form " << k.form;
    }
}

TEST_F(FrontEndDrawing, ImageResourceLoadsFindPaletteTexelsAndBands) {
    cache_image(tvn2_test::image_resource(32, 16, 4, 16));
    EXPECT_EQ(run(func_800F1F30, {cursor, image_file}), image);
    std::vector<DlCommand> l = appended();
    ASSERT_EQ(l.size(), 13u);
    // The palette starts 16 bytes into the resource, and its 16 two-byte colours put the texels at
    // 16 + 32 = 48. The commands carry addresses with the RDRAM base taken off.
    EXPECT_EQ(l[0].w1, image + 16 - guestos::rdram_base_vram);
    EXPECT_EQ(l[6].w1, image + 48 - guestos::rdram_base_vram); // texels after 16 colours

    write_u32(cursor, list);
    // Asks for a band of 8 rows from row 4. At 16 bytes a row the texels start 64 bytes further
    // on, the block is 64 units long (last index 0x3F), and the tile height ends at row 7 (0x1C).
    EXPECT_EQ(run(func_800F2298, {cursor, 4, 8, image_file}), image);
    l = appended();
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[6].w1, image + 48 + 64 - guestos::rdram_base_vram);
    EXPECT_EQ(l[9].w1, 0x0703F400u);
    EXPECT_EQ(l[12].w1, 0x0007C01Cu);

    write_u32(cursor, list);
    // This loader returns the address of the texels rather than of the resource, and appends six
    // commands, as many as the palette part of the full sequence has.
    EXPECT_EQ(run(func_800F246C, {cursor, image_file}), image + 48);
    EXPECT_EQ(appended().size(), 6u);
}

TEST_F(FrontEndDrawing, ALookupThatGivesNothingLeavesTheCursorWord) {
    // A pending file, a free key and an image the image cache does not have.
    quorix_testing::GuestCall c(rdram);
    // The request has to come first: it makes the entry exist without its data, which is the state
    // the three loaders below must turn down.
    EXPECT_EQ(c.call(func_800F0C80, {image_file, 0}).v0, 0); // claimed, pending
    for (NativeFunction fn : {func_800F1F30, func_800F20C0, func_800F246C}) {
        write_u32(cursor, list);
        EXPECT_EQ(run(fn, {cursor, image_file}), 0u);
        EXPECT_EQ(read_u32(cursor), list);
    }
    EXPECT_EQ(run(func_800F2AAC, {cursor, 5, 0, 4}), 0u); // not an image key
    EXPECT_EQ(run(func_800F2A40, {cursor, 5, 0, 0}), 0u);
    // The scale is a valid 256 here, so the 0 comes from the pending file and not from the rule
    // that a scale of 0 draws nothing.
    EXPECT_EQ(run(func_800E8B6C, {cursor, image_file, 10, 10, 256, 0, 0}), 0u);
    EXPECT_EQ(read_u32(cursor), list);
}

TEST_F(FrontEndDrawing, TextureRectangleBandsClipAtTheImageAndStartInsideIt) {
    // 100 columns, 10 rows of 4-bit texels at x = 0: tiles end at 64 and 99.
    quorix_testing::GuestCall c(rdram);
    c.call(func_800E7768, {cursor, 0x80400000u, 0, 0, 20, 100, 10, 100, 10});
    std::vector<DlCommand> rects = tvn2_testing::commands_named(appended(), 0xE4);
    ASSERT_EQ(rects.size(), 2u);
    // Rectangle corners have two fraction bits below a 10-bit pixel number, so shifting by 14
    // instead of 12 gives whole pixels.
    EXPECT_EQ((rects[0].w0 >> 14) & 0x3FF, 64u);
    EXPECT_EQ((rects[1].w0 >> 14) & 0x3FF, 99u);
    EXPECT_EQ((rects[0].w0 >> 2) & 0x3FF, 29u); // min(y + 48, y + 9) rows, 1.0 per row
    const std::vector<DlCommand> l = appended();
    ASSERT_GE(l.size(), 10u);
    // Seven commands load the tile, and a texture rectangle takes three: 0xE4 with the corners,
    // 0xE1 with the texture start and 0xF1 with the steps. Index 9 is therefore the first
    // rectangle's step word.
    EXPECT_EQ(l[7 + 2], (DlCommand{0xF1000000, 0x04000400})); // dtdy = 1.0 in 5.10

    // At x = -10 the first tile starts at texture column 10 on screen column 0.
    write_u32(cursor, list);
    c.call(func_800E7768, {cursor, 0x80400000u, 0, 0xFFFFFFF6u, 20, 100, 10, 100, 10});
    const std::vector<DlCommand> clipped = appended();
    rects = tvn2_testing::commands_named(clipped, 0xE4);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ((rects[0].w1 >> 14) & 0x3FF, 0u);
    // The texture start has five fraction bits, so column 10 is stored as 320 in the high half.
    // Without this shift the clipped image would slide to the right instead of losing its first 10
    // columns.
    EXPECT_EQ(tvn2_testing::commands_named(clipped, 0xE1)[0].w1 >> 16, 10u * 32u);
}

TEST_F(FrontEndDrawing, ADrawnHeightOfZeroDrawsNothing) {
    quorix_testing::GuestCall c(rdram);
    c.call(func_800E7768, {cursor, 0x80400000u, 0, 0, 20, 100, 10, 100, 0});
    EXPECT_EQ(read_u32(cursor), list);
    // A text image squashed by 512 and a placement whose scaled height is 0 append their set-up
    // and no rectangle.
    cache_text(7, 0, 32, 14, 30);
    // The cursor needs no reset here, because the call before it was just shown to leave it at
    // `list`.
    c.call(func_800E8E9C, {cursor, 7, 10, 10, 512, 0, 0});
    EXPECT_TRUE(tvn2_testing::commands_named(appended(), 0xE4).empty());
    write_u32(cursor, list);
    cache_image(tvn2_test::image_resource(32, 16, 4, 16));
    // A scale of 256 is 1.0, so 8 turns the 16 rows into 16 * 8 / 256 = 0.5, which is cut to 0.
    c.call(func_800E8B6C, {cursor, image_file, 10, 10, 8, 0, 0x20});
    EXPECT_FALSE(appended().empty());
    EXPECT_TRUE(tvn2_testing::commands_named(appended(), 0xE4).empty());
}

TEST_F(FrontEndDrawing, ATextImageRecordAtAnUnalignedAddressDrawsNothing) {
    // An image cache whose table starts off a word boundary hands out unaligned records: bad
    // data, on which the console would stop. Every text path draws nothing and keeps the cursor.
    const std::uint32_t table = image_table + 1;
    // The record is written by hand because cache_text fills the aligned table. Key, sizes and
    // pixel address are the usual ones, which leaves the address as the reason for drawing
    // nothing.
    write_u32(text_image_cache, table);
    write_u32(table + ti::key, packed_image_key | 7);
    write_u32(table + ti::pixels, 0x80640000u);
    write_u16(table + ti::stride, 32);
    write_u16(table + ti::height, 14);
    write_u16(table + ti::width, 30);
    for (const NativeFunction fn : {func_800E8E9C, func_800E95C8, func_800E9064}) {
        run(fn, {cursor, packed_image_key | 7, 10, 10, 255, 0, 0});
        EXPECT_EQ(read_u32(cursor), list);
    }
}

TEST_F(FrontEndDrawing, APlacementWithAScaleWhoseLowHalfIs0AppendsNothing) {
    cache_image(tvn2_test::image_resource(32, 16, 4, 16));
    // 0x10000 is not 0 as a whole word, but its low 16 bits are, and it has to be treated like 0.
    for (const std::uint32_t scale : {0u, 0x10000u}) {
        run(func_800E8B6C, {cursor, image_file, 10, 10, scale, 0, 0});
        EXPECT_EQ(read_u32(cursor), list) << scale;
    }
    // Scale 1.0: the 32-wide image is stretched to 48 columns and loaded with its palette.
    run(func_800E8B6C, {cursor, image_file, 10, 10, 256, 0, 0});
    const std::vector<DlCommand> l = appended();
    ASSERT_GE(l.size(), 8u);
    EXPECT_EQ(l[0], (DlCommand{0xDE000000, image_setup_list}));
    EXPECT_EQ(l[1], (DlCommand{0xFD100000, image + 16 - guestos::rdram_base_vram}));
    // The call to the set-up list moves the load sequence on by one, so the palette load found at
    // index 4 in a bare load is at 5 here.
    EXPECT_EQ(l[5], (DlCommand{0xF0000000, 0x0703C000}));
    EXPECT_EQ(l[7], (DlCommand{0xE3000C00, 0x00080000}));
    const Extent e = quad_extent(l);
    EXPECT_EQ(e.x0, 10);
    // 32 * 1.5 = 48 columns from x = 10 end at 58. Only the width is stretched; the height stays
    // at 16.
    EXPECT_EQ(e.x1, 58);
    EXPECT_EQ(e.y1 - e.y0, 16);
}

TEST_F(FrontEndDrawing, WideTextImagesAreDrawnAtMost405Wide) {
    struct Case {
        std::int16_t width, height;
        std::uint32_t flags;
    } cases[] = {{600, 20, 0}, {600, 20, 0x10}, {1200, 40, 0}};
    for (const Case& k : cases) {
        write_u32(cursor, list);
        cache_text(9, 0, k.width, k.height, k.width);
        run(func_800E9064, {cursor, packed_image_key | 9, 240, 120, 255, 0, k.flags});
        const Extent e = quad_extent(appended());
        EXPECT_EQ(e.x1 - e.x0, 405) << k.width << " " << k.flags;
        // The height shrinks by the same ratio as the width, with the fraction dropped: 20 * 405 /
        // 600 and 40 * 405 / 1200 are both 13.5, drawn as 13.
        EXPECT_EQ(e.y1 - e.y0, 13) << k.width << " " << k.flags;
    }
}

TEST_F(FrontEndDrawing, RevealZeroAppendsOnlyTheSetUpAndTheClosingCall) {
    cache_text(9, 0, 64, 14, 60);
    for (const std::uint32_t flags : {0u, 0x200u}) {
        write_u32(cursor, list);
        run(func_800E92C0, {cursor, packed_image_key | 9, 240, 120, 0, 0, flags});
        const std::vector<DlCommand> l = appended();
        ASSERT_EQ(l.size(), 10u) << flags;
        EXPECT_EQ(l[0], (DlCommand{0xDE000000, image_setup_list}));
        EXPECT_EQ(l[1], (DlCommand{0xDE000000, quad_setup_list}));
        EXPECT_EQ(l[2], (DlCommand{0xDE000000, text_image_display_list - guestos::rdram_base_vram}));
        EXPECT_EQ(l[9], (DlCommand{0xDE000000, end_2d_list}));
    }
    // Half revealed across: half the columns at half the width.
    write_u32(cursor, list);
    run(func_800E92C0, {cursor, packed_image_key | 9, 240, 120, 128, 0, 0});
    const Extent e = quad_extent(appended());
    // Half of the 64-texel stride is 32 columns, and an image 60 wide shows them across 60 * 32 /
    // 64 = 30 pixels.
    EXPECT_EQ(e.x1 - e.x0, 60 * 32 / 64);
}

TEST_F(FrontEndDrawing, SecondEntriesFinishTheirHostsAndTheSavedRegistersSurvive) {
    cache_image(tvn2_test::image_resource(32, 16, 4, 16));
    quorix_testing::GuestCall c(rdram);
    // r16 and r18 are registers a MIPS routine must hand back unchanged. The marks are set once
    // and stay in this GuestCall, so the check after the later composite call covers that routine
    // as well.
    c.ctx().r16 = 0x1234;
    c.ctx().r18 = -7;
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_800F1FD8, {cursor, image_file, 1, 2, 5, 4}).v0), image);
    EXPECT_EQ(c.ctx().r16, 0x1234);
    EXPECT_EQ(c.ctx().r18, -7);
    const std::vector<DlCommand> l = appended();
    ASSERT_EQ(l.size(), 13u);
    // Same wrap modes and masks as in the tile flag test, so the same drawing tile word must come
    // out when the image is found through its file key.
    EXPECT_EQ(l[11].w1, 0x00090150u);

    // The composite's plain layout draws as the text image does; under flag 0x20 unsquashed.
    cache_text(7, 0, 32, 14, 30);
    write_u32(cursor, list);
    run(func_800E8E9C, {cursor, 7, 10, 10, 255, 0, 0});
    const std::vector<DlCommand> plain = appended();
    write_u32(cursor, list);
    // Passes 99 where the plain text call passed 255. The lists can only be equal if flag 0x20
    // makes the routine disregard that value.
    c.call(func_800E95C8, {cursor, 7, 10, 10, 99, 0, 0x20});
    EXPECT_EQ(appended(), plain);
    EXPECT_EQ(c.ctx().r16, 0x1234);
    // The image-cache loader's tail: shared palette and block load of the record.
    write_u32(cursor, list);
    EXPECT_EQ(run(func_800F282C, {cursor, 7, 0}), image_table);
    const std::vector<DlCommand> cached = appended();
    ASSERT_EQ(cached.size(), 14u);
    EXPECT_EQ(cached[0], (DlCommand{0xDE000000, text_image_display_list - guestos::rdram_base_vram}));
    // The tile covers the record's stride of 32 and not its visible width of 30, so it ends at
    // column 31 and row 13.
    EXPECT_EQ(cached[13], (DlCommand{0xF2000000, (31u << 2) << 12 | (13u << 2)}));
}

TEST_F(FrontEndDrawing, DirectionOffsetsWrapModulo16) {
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Each entry holds 100 plus its own index, so a value read back tells which entry was
        // used.
        write_u32(direction_offsets + 4 * i, 100 + i);
    }
    const std::uint32_t p1 = 0x80650000u;
    const std::uint32_t p2 = 0x80650008u;
    // 20 wraps to entry 4. The first point is then (-104, 101), from entries 4 and (4 + 13) % 16 =
    // 1, and the second is (-100, 113), from entries 0 and 13. The x values are negated and the y
    // values are not.
    for (const std::uint32_t d : {0u, 20u}) {
        run(func_800E7650, {d, p1, p2});
        const std::uint32_t b = d % 16;
        EXPECT_EQ(read_u32(p1), static_cast<std::uint32_t>(-static_cast<std::int32_t>(100 + b)));
        EXPECT_EQ(read_u32(p1 + 4), 100 + (b + 13) % 16);
        EXPECT_EQ(read_u32(p2), static_cast<std::uint32_t>(-static_cast<std::int32_t>(100 + (b + 12) % 16)));
        EXPECT_EQ(read_u32(p2 + 4), 100 + (b + 9) % 16);
    }
}

} // namespace
