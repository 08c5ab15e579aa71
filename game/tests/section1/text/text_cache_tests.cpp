// The text image cache on the real game heap: finding and making images, their keys, budget
// and release states, the number text, the palette-load fragment, and the 2D text start and
// shutdown with the asset routines stood in for.
#include "support/stand_ins.h"
#include "tvn2_cartridge_data/text_fixtures.h"

#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/text.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using quorix_testing::GuestCall;
namespace ti = tvn2::text_image;

constexpr std::uint32_t cache = 0x80500000u;
constexpr std::uint32_t slot_table = 0x80501000u;
constexpr std::uint32_t text = 0x80502000u;

class TextCache : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        tvn2_test::install_character_set(rdram);
        tvn2_test::install_small_font(rdram);
        tvn2_test::install_number_text(rdram);
        write_u32(text_image_cache, cache);
        write_u32(text_slot_table_pointer, slot_table);
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    std::uint32_t make(std::uint32_t key, std::uint32_t style) {
        GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(func_80008EBC, {key, style}).v0);
    }
    std::uint32_t text_of(const std::string& t, std::uint32_t at = text) {
        write_string(at, t);
        return at;
    }
    std::vector<std::uint32_t> keys() const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < text_image_records; ++i) {
            out.push_back(read_u32(cache + i * text_image_record_bytes + ti::key));
        }
        return out;
    }
    std::uint32_t live_blocks() const { return read_u32(heap_live_count); }
};

TEST_F(TextCache, AnImageIsMadeOnceAndFoundAgainByAddressContentsAndStyle) {
    const std::uint32_t r = make(text_of("AB"), 0);
    ASSERT_EQ(r, cache);
    EXPECT_EQ(read_u32(r + ti::key), text);
    EXPECT_EQ(read_u16(r + ti::width), 9u);
    EXPECT_EQ(read_u32(r + ti::size), 120u);
    EXPECT_EQ(read_u16(r + ti::key_length), 2u);
    EXPECT_EQ(read_u32(r + ti::key_hash), ('A' << (('A' + 0) & 15)) + ('B' << ((1 + 'B') & 15)));
    EXPECT_EQ(read_u32(text_image_budget), 120u);
    const std::uint32_t pixels = read_u32(r + ti::pixels);
    EXPECT_EQ(tvn2_test::pixel(rdram, pixels, 16, 0, 0), 15u);
    EXPECT_EQ(make(text, 0), r); // found: nothing more is charged
    EXPECT_EQ(read_u32(text_image_budget), 120u);

    // The same address with new contents: a second record; the first stays.
    text_of("BA");
    const std::uint32_t r2 = make(text, 0);
    EXPECT_EQ(r2, cache + text_image_record_bytes);
    EXPECT_EQ(read_u32(r + ti::key), text);
    // Styles that differ only in the number bits: two records with the same pixels.
    const std::uint32_t r3 = make(text, 0x0040);
    EXPECT_NE(r3, r2);
    EXPECT_EQ(read_bytes(read_u32(r3 + ti::pixels), 120), read_bytes(read_u32(r2 + ti::pixels), 120));
    EXPECT_EQ(make(0, 0), 0u); // key 0 names no text
}

TEST_F(TextCache, NumberTextHasSignPrefixDigitsSeparatorAndSuffix) {
    const struct {
        std::uint32_t number;
        std::uint32_t style;
        const char* text;
    } cases[] = {
        {5, 0, "5"},
        {0, 0, "0"},
        {1234567, 0, "1234567"},
        {0x3FFFFF, 0, "-1"},
        {0x200000, 0, "-2097152"},
        {5, 0x80, "0.5s"},
        {123, 0x80, "12.3s"},
        {7, 0x40, "(7)"},
        {7, 0x880, "v7!"},
        {7, 0x8C0, "7x"},
        {42, 0xC0, "42pt"},
        {3, 0x800, "3%%"},
        {0x3FFFFE, 0x840, "-2m"},
        {5, 0x0730, "5"}, // only the number bits count
    };
    GuestCall c(rdram);
    for (const auto& k : cases) {
        const std::uint32_t end = static_cast<std::uint32_t>(c.call(func_80008424, {text, k.number, k.style}).v0);
        const std::string expected = k.text;
        EXPECT_EQ(guestos::read_guest_string(rdram, guestos::sign_extend_addr(text), 64), expected) << k.number;
        EXPECT_EQ(end, text + expected.size()) << k.number;
    }
}

TEST_F(TextCache, ANumberKeyIsFormattedForTheMakingAndKeepsItsKey) {
    const std::uint32_t key = text_number_key_bit | 0x00C00000u | 0x3FFFFF; // -1, with key-only bits
    const std::uint32_t r = make(key, 0);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(read_u32(r + ti::key), key);
    EXPECT_EQ(read_u16(r + ti::width), 2u * tvn2_test::glyph_a_width + 1); // "-" and "1", both record 0
    EXPECT_EQ(read_u16(r + ti::key_length), 0u);
    EXPECT_EQ(read_u32(r + ti::key_hash), 0u);
    EXPECT_EQ(make(key, 0), r);
}

TEST_F(TextCache, TheBudgetNeverRefusesTheFirstImageAndRefusesAChargeReaching0x8000) {
    std::string big;
    for (int line = 0; line < 10; ++line) {
        big += std::string(100, 'C') + "\n";
    }
    const std::uint32_t blocks = live_blocks();
    const std::uint32_t r = make(text_of(big), 0);
    ASSERT_NE(r, 0u);
    EXPECT_GT(read_u32(r + ti::size), 0x8000u);
    EXPECT_EQ(read_u32(text_image_budget), read_u32(r + ti::size));

    const std::uint32_t small = text_of("A", text + 0x1000); // size 120
    write_u32(text_image_budget, 0x8000u - 120);
    EXPECT_EQ(make(small, 0), 0u);
    EXPECT_EQ(keys()[1], 0u); // the record stays free
    EXPECT_EQ(live_blocks(), blocks + 1);
    write_u32(text_image_budget, 0x8000u - 121);
    EXPECT_EQ(make(small, 0), cache + text_image_record_bytes);
    EXPECT_EQ(read_u32(text_image_budget), 0x7FFFu);
    // Outlines charge their margin: glow three times the size.
    write_u32(text_image_budget, 0);
    const std::uint32_t glow = make(small, 0x0010);
    EXPECT_EQ(read_u32(glow + ti::size), 496u);
    EXPECT_EQ(read_u32(text_image_budget), 3u * 496);
    EXPECT_EQ(live_blocks(), blocks + 3); // the work block is freed again
}

TEST_F(TextCache, ReleasingMarksOrFreesRecordsAndEmptiesTheirTextSlots) {
    GuestCall c(rdram);
    const std::uint32_t slot = slot_table + 2 * text_slot_bytes;
    write_u32(slot + text_slot_key1, 11);
    write_u32(slot + text_slot_key2, 12);
    write_string(slot, "AB");
    const std::uint32_t from_slot = make(slot, 0);
    const std::uint32_t from_static = make(text_of("B"), 0);
    const std::uint32_t blocks = live_blocks();

    // A key no record holds, with a free record: -1 and no key changes.
    const std::vector<std::uint32_t> before = keys();
    EXPECT_EQ(c.call(func_800094BC, {text_of("A", text + 0x100), 0}).v0, -1);
    EXPECT_EQ(keys(), before);

    // Marking: the slot is emptied now, the pixels are freed by func_800092DC.
    EXPECT_EQ(c.call(func_800094BC, {slot, 0}).v0, -1);
    EXPECT_EQ(read_u32(from_slot + ti::key), text_image_released);
    EXPECT_EQ(read_u32(slot + text_slot_key1), 0u);
    EXPECT_EQ(read_u8(slot), 255u);
    EXPECT_EQ(live_blocks(), blocks);
    c.call(func_800092DC);
    EXPECT_EQ(read_u32(from_slot + ti::key), 0u);
    EXPECT_EQ(live_blocks(), blocks - 1);

    // A static text outside the slot table: only the pixel block goes.
    write_u32(slot_table + text_slot_key1, 5);
    EXPECT_EQ(c.call(func_80009340, {text, 0}).v0, -1);
    EXPECT_EQ(read_u32(from_static + ti::key), 0u);
    EXPECT_EQ(live_blocks(), blocks - 2);
    EXPECT_EQ(read_u32(slot_table + text_slot_key1), 5u);

    // A full table: nothing found, nothing claimed.
    for (std::uint32_t i = 0; i < text_image_records; ++i) {
        write_u32(cache + i * text_image_record_bytes + ti::key, 0x80400000u + i);
    }
    EXPECT_EQ(c.call(func_800094BC, {text, 0}).v0, 0);
    EXPECT_EQ(make(text, 0), 0u);
}

TEST_F(TextCache, PaletteLoadFragmentIsSevenCommands) {
    const std::uint32_t cursor = 0x80503000u;
    write_u32(cursor, 0x80504000u);
    GuestCall c(rdram);
    c.call(func_80009628, {cursor});
    EXPECT_EQ(read_u32(cursor), 0x80504000u + 56);
    const std::uint32_t expected[14] = {
        0xDE000000u, 0x0003EE68u, 0xFD100000u, 0x0003EE98u, 0xE8000000u, 0,           0xF5000100u,
        0x07000000u, 0xE6000000u, 0,           0xF0000000u, 0x0703C000u, 0xE7000000u, 0};
    for (std::uint32_t i = 0; i < 14; ++i) {
        EXPECT_EQ(read_u32(0x80504000u + 4 * i), expected[i]) << i;
    }
}

TEST_F(TextCache, StartLoadsTheFontFilesAndShutdownFreesEveryBlockItTook) {
    guestos::reset_external_messages();
    guestos::mark_game_side_thread();
    tvn2_test::install_stand_ins(false);
    tvn2_test::asset_files()[asset_large_font] = std::vector<std::uint8_t>(660, 0x11);
    tvn2_test::asset_files()[asset_small_font] = read_bytes(small_font_glyphs, 64);
    tvn2_test::asset_files()[asset_character_table] = {0x82, 0x60, 0x82, 0x61};
    tvn2_test::asset_files()[asset_text_icons] = {0x0F, 0x1E, 0x2D, 0x3C};
    tvn2_test::serve_asset_files(rdram);
    GuestCall c(rdram);
    c.call(func_80000898, {16}); // the heap in use before the start
    const std::uint32_t blocks = live_blocks();
    write_u32(wide_character_table + 100, 0xFFFFFFFFu);
    write_bytes(small_font_glyphs, std::vector<std::uint8_t>(64, 0));
    c.call(func_800096E0, {0});
    EXPECT_EQ(read_u32(wide_character_table + 100), 0u); // zeroed before the load
    EXPECT_EQ(read_bytes(wide_character_table, 4), tvn2_test::asset_files()[asset_character_table]);
    EXPECT_EQ(read_bytes(text_icons, 4), tvn2_test::asset_files()[asset_text_icons]);
    EXPECT_EQ(read_bytes(small_font_glyphs, 64), tvn2_test::asset_files()[asset_small_font]);
    // The large font goes to a block of its looked-up size.
    const std::uint32_t large = read_u32(large_font_block);
    ASSERT_NE(large, 0u);
    EXPECT_EQ(read_u32(large + 656), 0x11111111u);
    EXPECT_EQ(live_blocks(), blocks + 3);

    // Images made and released, then the shutdown frees everything.
    const std::uint32_t slot = static_cast<std::uint32_t>(c.call(func_80006E20, {1, 2}).v0);
    write_string(slot, "AB");
    ASSERT_NE(make(slot, 0x8000), 0u);
    ASSERT_NE(make(text_of("B"), 0), 0u);
    c.call(func_800094BC, {text, 0});
    c.call(func_800097F4);
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(read_u32(large_font_block), 0u);

    // Without the large font: the other files, no block.
    write_bytes(text_icons, std::vector<std::uint8_t>(4, 0));
    c.call(func_800096E0, {1});
    EXPECT_EQ(read_bytes(text_icons, 4), tvn2_test::asset_files()[asset_text_icons]);
    EXPECT_EQ(read_u32(large_font_block), 0u);
    EXPECT_EQ(live_blocks(), blocks + 2);
    c.call(func_800097F4);
    EXPECT_EQ(live_blocks(), blocks);
}

} // namespace
