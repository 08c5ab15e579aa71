// Text measuring and rendering into 4-bit images with a small synthetic font, and the image
// passes and the text position map.
#include "tvn2_cartridge_data/text_fixtures.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"

#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tvn2;
using quorix_testing::GuestCall;
namespace ti = tvn2::text_image;

// These three areas are shared by the tests: the image record at 0x80230000, the text it points to
// at 0x80231000 and the pixel block at 0x80240000. The block has 0x10000 bytes before the large
// font that one test puts at 0x80250000, so a bigger image would run into that font.
constexpr std::uint32_t record = 0x80230000u;
constexpr std::uint32_t text = 0x80231000u;
constexpr std::uint32_t block = 0x80240000u;

// Measured geometry in pixels, with size in bytes. Two pixels share a byte, so a stride of 16 and
// a height of 19 give 16 * 19 / 2 = 152.
struct Size {
    std::uint32_t size, stride, height, width;
    bool operator==(const Size&) const = default;
};

using Pixels = std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>>; // x, y, value

// Fixture for the measuring and drawing routines. Both work on the same record: measuring fills in
// size, stride, height and width, and drawing then depends on them and on a cleared pixel block.
class TextImages : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        tvn2_test::install_character_set(rdram);
        tvn2_test::install_small_font(rdram);
    }
    // Stores the text's address as the record's key and sets the global margin before the
    // measuring call, then reads the results back. Size is a 32-bit field but the other three are
    // 16-bit, so a very wide text comes back with its width and stride cut to their low 16 bits.
    Size measure(const std::string& t, std::uint32_t style, std::uint32_t margin = 0) {
        write_string(text, t);
        write_u32(record + ti::key, text);
        write_u32(text_image_margin, margin);
        GuestCall c(rdram);
        c.call(func_800078DC, {record, style});
        return {read_u32(record + ti::size), read_u16(record + ti::stride), read_u16(record + ti::height),
                read_u16(record + ti::width)};
    }
    // Measures first because the drawing call takes its geometry from the record. The block is
    // cleared so that pixels of an earlier render in the same test do not count. Only 0x1000 bytes
    // are cleared, so the image must be smaller than that; the largest one rendered here takes 16
    // * 33 / 2 = 264 bytes.
    Pixels render(const std::string& t, std::uint32_t style, std::uint32_t margin = 0) {
        const Size s = measure(t, style, margin);
        write_bytes(block, std::vector<std::uint8_t>(0x1000, 0));
        write_u32(record + ti::pixels, block);
        GuestCall c(rdram);
        c.call(func_80007D44, {record, style});
        return pixels_of(s.stride, s.height);
    }
    Pixels pixels_of(std::uint32_t stride, std::uint32_t height) const {
        Pixels out;
        // For a height of 15 this reads rows 0 to 18, so ink that falls below the image appears in
        // the result and makes the comparison fail. Ink past the right edge shows up at the start
        // of a following row.
        for (std::uint32_t y = 0; y < height + 4; ++y) { // and a few rows past the image
            for (std::uint32_t x = 0; x < stride; ++x) {
                if (const std::uint8_t v = tvn2_test::pixel(rdram, block, stride, x, y); v != 0) {
                    out.emplace(x, y, v);
                }
            }
        }
        return out;
    }
};

// Expected ink of an A whose pen is at (x, y): four pixels along the top row. Its advance is 5, so
// the fifth column stays blank.
Pixels glyph_a(std::uint32_t x, std::uint32_t y, std::uint8_t v = 15) {
    return {{x, y, v}, {x + 1, y, v}, {x + 2, y, v}, {x + 3, y, v}};
}
// Expected ink of a B: two pixels, one row below the pen. The different row keeps it apart from an
// A; its advance is 3.
Pixels glyph_b(std::uint32_t x, std::uint32_t y, std::uint8_t v = 15) {
    return {{x, y + 1, v}, {x + 1, y + 1, v}};
}
// Merges expected glyphs into one set, so drawing order does not matter. A pixel given twice with
// different values stays as two entries and could never match an image.
Pixels join(std::initializer_list<Pixels> parts) {
    Pixels out;
    for (const Pixels& p : parts) {
        out.insert(p.begin(), p.end());
    }
    return out;
}

TEST_F(TextImages, AnEmptyTextIsOnlyItsMarginAndDrawsNothing) {
    // An empty text still has one line of 14 rows and one extra pixel each way. With margin 2 the
    // height is 14 + 1 + 2 * 2 = 19, the width is 1 + 2 * 2 = 5, and the stride is 16.
    EXPECT_EQ(measure("", 0, 2), (Size{16 * 19 / 2, 16, 19, 5}));
    EXPECT_TRUE(render("", 0, 2).empty());
    tvn2_test::install_large_font(rdram, 0x80250000u);
    // Style 0x8000 takes the large font, whose line is 24 rows: 24 + 1 + 2 * 1 = 27. The slant
    // widens large text by 16 rather than 8, which gives the 17 below.
    EXPECT_EQ(measure("", 0x8000, 1), (Size{16 * 27 / 2, 16, 27, 3}));
    EXPECT_EQ(measure("", 0x0008, 0).width, 9u); // slanted: 8 more
    EXPECT_EQ(measure("", 0x8008, 0).width, 17u);
}

TEST_F(TextImages, SpacingEscapeMovesThePenBetweenGlyphs) {
    // The escape itself draws nothing, and its digit is the gap: 5 for A, 5 for the gap, 3 for B
    // and the extra pixel make 14. B is therefore drawn at x 10.
    EXPECT_EQ(measure("A#5B", 0).width,
              static_cast<std::uint32_t>(tvn2_test::glyph_a_width + 5 + tvn2_test::glyph_b_width + 1));
    EXPECT_EQ(render("A#5B", 0), join({glyph_a(0, 0), glyph_b(10, 0)}));
}

TEST_F(TextImages, LinesAddHeightAndSecondLinesStartAtZeroNotTheMargin) {
    // Style bit 0x0001 means a single line. Measuring and drawing must both stop at the line feed,
    // or the second line would be drawn below a block sized for 15 rows.
    EXPECT_EQ(measure("AB\nAB", 0x0001), (Size{16 * 15 / 2, 16, 15, 9}));
    EXPECT_EQ(render("AB\nAB", 0x0001), join({glyph_a(0, 0), glyph_b(5, 0)}));
    // Two lines with margin 2 are 2 * 14 + 1 + 4 = 33 high. The second line starts at y 2 + 14 =
    // 16 but at x 0, since the line feed sets the pen to 0 and not back to the margin.
    EXPECT_EQ(measure("A\nA", 0, 2), (Size{16 * 33 / 2, 16, 33, 10}));
    EXPECT_EQ(render("A\nA", 0, 2), join({glyph_a(2, 2), glyph_a(0, 16)}));
}

TEST_F(TextImages, FixedPitchAdvances14AndDrawsColumns1To13) {
    // In fixed pitch the glyph's own width is not used: two cells of 14 and the extra pixel make
    // 29. Each C covers 13 columns, x 0 to 12 and 14 to 26, so the last column of each cell stays
    // blank.
    EXPECT_EQ(measure("CC", 0x0004).width, 29u);
    Pixels expected;
    for (std::uint32_t x = 0; x < 13; ++x) {
        expected.emplace(x, 0, 15);
        expected.emplace(14 + x, 0, 15);
    }
    EXPECT_EQ(render("CC", 0x0004), expected);
}

TEST_F(TextImages, ColourEscapesAndStyleColours) {
    // "@h" under text colour 15 gives 11; "@x" goes back to the style's colour.
    EXPECT_EQ(render("@hA@xA@rB", 0), join({glyph_a(0, 0, 11), glyph_a(5, 0, 15), glyph_b(10, 0, 10)}));
    // Style colour 2 (12): "@H" keeps it; the outline colour comes from bits 0x7000.
    EXPECT_EQ(render("@HA", 0x5200), glyph_a(0, 0, 12));
    // Style 0x5200 has 5 in the outline bits and 2 as its text colour. Each number is an offset
    // from colour 10, which gives 15 and 12.
    EXPECT_EQ(read_u8(outline_colour), 15u);
    EXPECT_EQ(read_u8(text_default_colour), 12u);
}

TEST_F(TextImages, LiteralEscapesAreGlyphsAndAMissingTwoByteCharacterUsesTheDefaultRecord) {
    // Each doubled escape byte stands for one visible mark, so eight bytes measure as four glyphs
    // and the extra pixel.
    EXPECT_EQ(measure("$$%%@@##", 0).width, 4u * tvn2_test::glyph_mark_width + 1);
    EXPECT_EQ(measure("\x88\x88", 0).width, static_cast<std::uint32_t>(tvn2_test::default_glyph_width + 1));
    EXPECT_EQ(render("\x88\x88", 0), (Pixels{{0, 12, 15}}));
    // The two-byte form of A is drawn with A's record.
    EXPECT_EQ(render("\x82\x60", 0), glyph_a(0, 0));
}

TEST_F(TextImages, MirroredTextRunsRightToLeft) {
    // The pen starts at x 9, the measured width of AB (5 + 3 + 1), and glyph columns run leftwards
    // from it. A covers 9 down to 6; the pen then moves back by 5 to x 4, where B covers 4 and 3.
    EXPECT_EQ(render("AB", 0x0002),
              join({Pixels{{9, 0, 15}, {8, 0, 15}, {7, 0, 15}, {6, 0, 15}}, Pixels{{4, 1, 15}, {3, 1, 15}}}));
}

TEST_F(TextImages, AnEscapeCutShortByTheEndOfTheTextEndsIt) {
    // The lone escape byte takes nothing after the NUL: the text behind it is not read.
    write_string(text, "A@");
    // Placed directly behind the NUL at text + 2, so a scan that skipped over the NUL would go on
    // into four more glyphs. The width has to stay 5 + 1 = 6.
    write_string(text + 3, "CCCC");
    write_u32(record + ti::key, text);
    write_u32(text_image_margin, 0);
    GuestCall c(rdram);
    c.call(func_800078DC, {record, 0});
    EXPECT_EQ(read_u16(record + ti::width), 6u);
    // The other escapes, and the first byte of a two-byte character, cut short in the same way.
    // After the first two, the bytes written above still lie behind the NUL.
    for (const char* t : {"A$", "A#", "A%P", "A\x82"}) {
        EXPECT_EQ(measure(t, 0).width, 6u) << t;
    }
}

TEST_F(TextImages, ATextTooWideForTheSixteenBitFieldsDrawsOnlyInsideItsBlock) {
    std::string wide = "A";
    // Each "#Z" moves the pen by 35 pixels, the widest gap used here. 1900 of them with two A
    // glyphs and the extra pixel make 1900 * 35 + 2 * 5 + 1 = 66511.
    for (int i = 0; i < 1900; ++i) {
        wide += "#Z";
    }
    wide += "A";
    const Size s = measure(wide, 0); // 66511 pixels wide: the fields keep their low 16 bits
    // The width field keeps 66511 - 65536 = 975. The stride of 992 is 66528, the next multiple of
    // 32 above 66511, less 65536, and the size follows from that shortened stride.
    EXPECT_EQ(s, (Size{992 * 15 / 2, 992, 15, 66511 - 65536}));
    // The render helper clears only 0x1000 bytes, fewer than the 7440 of this image. The whole
    // area up to 0x80250000 is cleared here and drawing is called directly, so that the last check
    // can look for stray writes behind the block.
    write_bytes(block, std::vector<std::uint8_t>(0x10000, 0));
    write_u32(record + ti::pixels, block);
    GuestCall c(rdram);
    c.call(func_80007D44, {record, 0});
    EXPECT_EQ(pixels_of(992, 15), glyph_a(0, 0)); // the second A lies past the stored stride
    EXPECT_EQ(read_bytes(block + s.size, 0x10000 - s.size), std::vector<std::uint8_t>(0x10000 - s.size, 0));
}

TEST_F(TextImages, ANameEscapeInsertsTheSecondNameOfAPlayersCharacter) {
    // No card block: the name comes from the ActiveCharacterTable slot holding the id.
    write_u32(tvn2::play::slot_codes + 4 * 1, 0x123);
    write_u16(active_ids + 2 * 3, 0x123);
    write_string(active_slots + active_slot_bytes * 3 + active_slot::second_name, "BA");
    // The three bytes after "%": "P", one not looked at, the player digit ("2": player 1).
    EXPECT_EQ(measure("%Px2A", 0).width,
              static_cast<std::uint32_t>(2 * tvn2_test::glyph_a_width + tvn2_test::glyph_b_width + 1));
    // The inserted name is drawn as ordinary glyphs: B at 0, A at 3, and the A that follows the
    // escape at 3 + 5 = 8.
    EXPECT_EQ(render("%Px2A", 0), join({glyph_b(0, 0), glyph_a(3, 0), glyph_a(8, 0)}));
    GuestCall c(rdram);
    write_string(text, "123");
    // Each digit fills four bits, so "123" reads as 0x123 and not as decimal 123.
    EXPECT_EQ(c.call(func_80007390, {text}).v0, 0x123);
    write_string(text, "P00"); // digit 0: the player TextPlayerIndex names
    write_u32(text_player_index, 1);
    EXPECT_EQ(c.call(func_800074B8, {text, 0}).v0, tvn2_test::glyph_a_width + tvn2_test::glyph_b_width);
}

TEST_F(TextImages, GlyphDrawerReturnsTheAdvanceAndDrawsNothingForAnEmptyRecord) {
    write_string(text, "B");
    // Set by hand because the glyph drawer is called directly, without a text render before it to
    // choose the colour.
    write_u8(text_colour, 15);
    GuestCall c(rdram);
    EXPECT_EQ(c.call(func_80007660, {text, block, 4, 0, 32, 0}).v0, tvn2_test::glyph_b_width);
    EXPECT_EQ(pixels_of(32, 14), glyph_b(4, 0));
    // This replaces the record that B uses with one that has no ink. The drawer still returns a
    // pen advance, 1 for this record and 4 for the next, while the destination stays blank.
    tvn2_test::put_small_glyph(rdram, small_font_glyphs + small_glyph_bytes, 3, 3, 1, 0x0000);
    EXPECT_EQ(c.call(func_80007660, {text, block + 0x100, 0, 0, 32, 0}).v0, 1);
    tvn2_test::put_small_glyph(rdram, small_font_glyphs + small_glyph_bytes, 5, 3, 1, 0x0000);
    EXPECT_EQ(c.call(func_80007660, {text, block + 0x100, 0, 0, 32, 0}).v0, 4);
    EXPECT_EQ(read_bytes(block + 0x100, 0x100), std::vector<std::uint8_t>(0x100, 0));
    EXPECT_EQ(c.call(func_80007254, {text, 0}).v1, 2);
    write_bytes(text, {0x88, 0x88});
    // The lookup returns two values: the record's address in v0 and a number in v1. A character
    // that is not found gives the default record's address with -1, so a caller can still draw
    // something.
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80007254, {text, 0}).v0), small_default_glyph);
    EXPECT_EQ(c.call(func_80007254, {text, 0}).v1, -1);
}

// --- Effects and the position map ------------------------------------------------------------

class TextEffects : public TextImages {
protected:
    void set_image(std::uint32_t stride, std::uint32_t height, std::uint32_t margin) {
        write_u32(record + ti::pixels, block);
        write_u16(record + ti::stride, static_cast<std::uint16_t>(stride));
        write_u16(record + ti::height, static_cast<std::uint16_t>(height));
        write_u32(record + ti::size, stride * height / 2);
        write_u32(text_image_margin, margin);
    }
    // An even x is the high half of its byte, an odd x the low half. With stride 16, pixel (11, 5)
    // is the low half of byte 40 + 5 = 45. The value is ORed in, so the pixel must be blank
    // beforehand.
    void set_pixel(std::uint32_t stride, std::uint32_t x, std::uint32_t y, std::uint8_t v) {
        const std::uint32_t at = block + (stride * y) / 2 + x / 2;
        write_u8(at, static_cast<std::uint8_t>(read_u8(at) | ((x & 1) == 0 ? v << 4 : v)));
    }
    // Returns one 32-bit entry for each byte of the text and one for the NUL, indexed by byte
    // offset. The output area is not cleared before the call, so a test can see which entries were
    // left alone.
    std::vector<std::uint32_t> map(const std::string& t, std::uint32_t style, std::uint32_t limit,
                                   std::uint32_t* result = nullptr) {
        write_string(text, t);
        GuestCall c(rdram);
        const auto r = c.call(func_800086F4, {text, style, 0x80260000u, limit});
        if (result != nullptr) {
            *result = static_cast<std::uint32_t>(r.v0);
        }
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < t.size() + 1; ++i) {
            out.push_back(read_u32(0x80260000u + 4 * i));
        }
        return out;
    }
};

TEST_F(TextEffects, SlantShiftsEachLinesRowsRightTopRowFurthest) {
    set_image(32, 15, 0);
    for (std::uint32_t y = 0; y < 15; ++y) {
        set_pixel(32, 8, y, 5);
    }
    GuestCall c(rdram);
    c.call(func_80008A08, {record, 0});
    // Within a line, row r moves right by (13 - r) / 4, rounded down: 3 for rows 0 and 1, 2 for
    // rows 2 to 5, 1 for rows 6 to 9 and 0 for rows 10 to 13. Row 14 starts the next line, so it
    // moves by 3 again.
    const std::uint32_t shifts[15] = {3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0, 3};
    Pixels expected;
    for (std::uint32_t y = 0; y < 15; ++y) {
        expected.emplace(8 + shifts[y], y, 5);
    }
    EXPECT_EQ(pixels_of(32, 15), expected);
}

TEST_F(TextEffects, SlantLeavesTheMarginRowsAndClearsTheLeftColumns) {
    set_image(16, 8, 2);
    for (std::uint32_t y = 0; y < 8; ++y) {
        set_pixel(16, 0, y, 7);
    }
    GuestCall c(rdram);
    c.call(func_80008A08, {record, 0});
    // Rows 2..5 are slanted (r = 0..3: 3, 3, 2, 2 pixels); the pixels in the first column move
    // with the rest of the row.
    const Pixels expected{{0, 0, 7}, {0, 1, 7}, {3, 2, 7}, {3, 3, 7}, {2, 4, 7}, {2, 5, 7}, {0, 6, 7}, {0, 7, 7}};
    EXPECT_EQ(pixels_of(16, 8), expected);
}

TEST_F(TextEffects, OneOutlinePassTurnsAPixelIntoAPlus) {
    set_image(16, 6, 0);
    set_pixel(16, 4, 2, 15);
    set_pixel(16, 11, 5, 15); // at the bottom edge: nothing below is touched
    GuestCall c(rdram);
    // One pass gives the four direct neighbours of each inked pixel the passed colour, 6, and
    // leaves the ink and the diagonals as they are. The second pixel lies in the last row; the
    // rows read past the image show that nothing spilled below it.
    c.call(func_80008C88, {record, 0x80270000u, 6});
    EXPECT_EQ(
        pixels_of(16, 6),
        (Pixels{
            {4, 2, 15}, {3, 2, 6}, {5, 2, 6}, {4, 1, 6}, {4, 3, 6}, {11, 5, 15}, {10, 5, 6}, {12, 5, 6}, {11, 4, 6}}));
    // The widening pass: blank pixels left of a pixel in TextColour take it, in place.
    quorix_testing::clear_test_rdram();
    set_image(16, 6, 0);
    set_pixel(16, 4, 2, 15);
    set_pixel(16, 9, 3, 4);
    write_u8(text_colour, 15);
    c.call(func_80008B78, {record});
    // The pixel in colour 15 spreads two pixels to its left. The one with value 4 is not in the
    // text colour and does not spread.
    EXPECT_EQ(pixels_of(16, 6), (Pixels{{2, 2, 15}, {3, 2, 15}, {4, 2, 15}, {9, 3, 4}}));
}

TEST_F(TextEffects, PositionMapGivesLineWidthAndXOfEveryCharacter) {
    const struct {
        const char* t;
        std::uint32_t gap;
    } gaps[] = {{"A#ZA", 35}, {"A#zA", 35}, {"A#!A", 0}, {"A##A", 0}};
    for (const auto& g : gaps) {
        const auto e = map(g.t, 0, 10);
        EXPECT_EQ(e[0], (5u << 16) | 0) << g.t;
        EXPECT_EQ(e[1] >> 16, g.gap) << g.t;
        // The gap's width is stored in the entry of the "#" byte, and the next character's entry
        // comes two bytes later. A doubled "#" counts 0 in the map, although measuring counts it
        // as a glyph.
        EXPECT_EQ(e[3], (5u << 16) | (5 + g.gap)) << g.t;
    }
    std::uint32_t result = 0;
    const auto e = map("A\nB$x%P1C", 0, 20, &result);
    EXPECT_EQ(e[1], 1u << 24);                     // the line feed: width 0 at x 0 of the next line
    EXPECT_EQ(e[2], (1u << 24) | (3u << 16));      // B on line 1
    EXPECT_EQ(e[3], (1u << 24) | (20u << 16) | 3); // icon
    EXPECT_EQ(e[5], (1u << 24) | (4u << 16) | 23); // an inserted name counts 4
    EXPECT_EQ(e[9], (1u << 24) | (5u << 16) | 27); // the NUL, an ordinary character (record 0)
    // The return value has the width and x of the last entry but not its line number: x 27 is 3
    // for B, 20 for the icon and 4 for the name.
    EXPECT_EQ(result, (5u << 16) | 27);
}

TEST_F(TextEffects, PositionMapLimitsAndTheEmptyText) {
    std::uint32_t result = 0;
    EXPECT_EQ(map("", 0, 5, &result)[0], 5u << 16);
    EXPECT_EQ(result, 5u << 16);
    write_u32(0x80260000u + 4, 0x12345678u);
    const auto e = map("AB", 0, 0, &result); // a limit of 0 still writes the first entry
    EXPECT_EQ(e[0], 5u << 16);
    EXPECT_EQ(e[1], 0x12345678u); // nothing cleared, nothing pre-filled
    EXPECT_EQ(result, 5u << 16);
    // Single line: the line feed ends the map; its entry keeps the width before it.
    EXPECT_EQ(map("AB\nAB", 1, 10)[2], (3u << 16) | 8);
    EXPECT_EQ(map("AB\nAB", 1, 10)[3], 0u);
}

TEST_F(TextEffects, TheFixedArrayWrapperClampsItsLimitAndWritesNothingAboveItsArray) {
    write_string(text, std::string(600, 'A'));
    GuestCall c(rdram);
    // The wrapper keeps its array in its own stack frame, below the caller's stack pointer. A
    // write past the end of that array would run upwards into these marked words.
    for (std::uint32_t i = 0; i < 64; ++i) {
        write_u32(c.sp() + 4 * i, 0xC0FFEE00u + i);
    }
    const auto r = c.call(func_800086D0, {text, 0, 1000});
    // The limit of 1000 is cut down, so the result belongs to character 254, counted from 0, at x
    // 254 * 5 = 1270, and not to one near the end of the 600.
    EXPECT_EQ(static_cast<std::uint32_t>(r.v0), (5u << 16) | (254u * 5));
    for (std::uint32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(read_u32(c.sp() + 4 * i), 0xC0FFEE00u + i) << i;
    }
}

} // namespace
