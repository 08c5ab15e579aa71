// The text system end to end: the 2D text start and the character data start load their asset
// files, the card rebuild makes the character names, and a glow-outlined, slanted text with a
// colour escape, an icon and a player's name comes out of the cache with its size, its charge
// and pixels worked out by hand; the shutdowns free every block the starts took.
//
// The asset files lie in a synthetic ROM (the character messages and card sources LZSS-packed)
// and are read by the real asset routines; the front-end card and profile routines (in the
// overlay) are recording stand-ins.
#include "support/stand_ins.h"
#include "tvn2_cartridge_data/text_fixtures.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_cartridge_data/lzss.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using quorix_testing::GuestCall;
namespace ti = tvn2::text_image;

constexpr std::uint32_t records = 0x80510000u;
constexpr std::uint32_t text = 0x80520000u;

class TextEndToEnd : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        tvn2_test::install_stand_ins(true, true);
        std::map<std::uint32_t, std::vector<std::uint8_t>> files;
        // Images of the font files, taken from the fixtures' guest layout and then cleared, so
        // that only the loads can put them back.
        tvn2_test::install_character_set(rdram);
        tvn2_test::install_small_font(rdram);
        files[asset_character_table] = read_bytes(wide_character_table, 16);
        files[asset_small_font] = read_bytes(small_font_glyphs, 7 * small_glyph_bytes);
        write_bytes(wide_character_table, std::vector<std::uint8_t>(16, 0));
        write_bytes(small_font_glyphs, std::vector<std::uint8_t>(7 * small_glyph_bytes, 0));
        std::vector<std::uint8_t> icons(36 * text_icon_bytes, 0);
        icons[text_icon_bytes * 1 + 2 * text_icon_row_bytes + 1] = 0x09; // icon 1: colour 9 at (3, 2)
        files[asset_text_icons] = icons;
        files[asset_large_font] = std::vector<std::uint8_t>(7 * large_glyph_bytes, 0xFF);
        // The character list and its messages: index i has id 0x100 + i and the names "N<i>" and,
        // for index 5, the second name "BA".
        std::vector<std::uint8_t> messages(2 * 230, 0);
        for (std::uint32_t i = 0; i < character_list_count; ++i) {
            const std::uint32_t r = records + 0x20 * i;
            write_u32(character_code_list + 4 * i, r);
            write_u16(r + static_record::id, static_cast<std::uint16_t>(0x100 + i));
            write_u16(r + static_record::card_source_entry, static_cast<std::uint16_t>(4 * i));
            write_u16(r + static_record::name_message, static_cast<std::uint16_t>(2 * i));
            write_u16(r + static_record::profile_source_200, 4); // empty files
            write_u16(r + static_record::profile_source_40, 5);
            for (std::uint32_t m = 2 * i; m <= 2 * i + 1; ++m) {
                messages[2 * m] = static_cast<std::uint8_t>(messages.size() >> 8);
                messages[2 * m + 1] = static_cast<std::uint8_t>(messages.size());
                const std::string name = m == 11 ? "BA" : "N" + std::to_string(m);
                messages.insert(messages.end(), name.begin(), name.end());
                messages.push_back(0);
            }
        }
        files[asset_message_table] = messages;
        write_words(default_profile_sources, {(4u << 16) | 5u, (4u << 16) | 5u, (4u << 16) | 5u});
        files[asset_card_sources] = std::vector<std::uint8_t>(49 * 4 * 115, 1);

        tvn2_testing::AssetTableBuilder assets;
        for (std::uint32_t number = 1; number <= asset_message_table; ++number) {
            const auto it = files.find(number);
            const std::vector<std::uint8_t> bytes = it == files.end() ? std::vector<std::uint8_t>{} : it->second;
            if (number >= asset_card_sources) {
                assets.add_packed(bytes);
            } else {
                assets.add_stored(bytes);
            }
        }
        quorix_testing::RomBuilder rom(tvn2_testing::AssetTableBuilder::rom_size());
        assets.write(rom);
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        GuestCall c(rdram);
        write_u32(cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
        c.call(func_80003CB0);
        fonts_ = {files[asset_character_table], files[asset_small_font], files[asset_text_icons]};
        tvn2_test::clear_calls();
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // The character table, small font and icon files, as the ROM holds them.
    std::vector<std::vector<std::uint8_t>> fonts_;
};

TEST_F(TextEndToEnd, StartsMakeAnOutlinedSlantedTextWithANameAndShutdownsFreeEverything) {
    GuestCall c(rdram);
    c.call(func_80000898, {16}); // the heap in use before the starts
    const std::uint32_t blocks_before = read_u32(heap_live_count);

    c.call(func_800096E0, {0});
    EXPECT_EQ(read_bytes(wide_character_table, 16), fonts_[0]);
    EXPECT_EQ(read_bytes(small_font_glyphs, 7 * small_glyph_bytes), fonts_[1]);
    EXPECT_EQ(read_bytes(text_icons, 2 * text_icon_bytes),
              std::vector<std::uint8_t>(fonts_[2].begin(), fonts_[2].begin() + 2 * text_icon_bytes));
    ASSERT_NE(read_u32(large_font_block), 0u);
    EXPECT_EQ(read_bytes(read_u32(large_font_block), 7 * large_glyph_bytes),
              std::vector<std::uint8_t>(7 * large_glyph_bytes, 0xFF));
    c.call(func_8000A970);
    c.call(func_8000B3E4);
    // The card sources and messages were loaded for the builds only.
    EXPECT_EQ(read_u32(card_source_block), 0u);
    EXPECT_EQ(read_u32(message_table), 0u);

    write_u32(tvn2::play::slot_codes, 0x105); // player 0, variant 0
    // "%P11": the name of player 0 (the second byte after "%" is not looked at).
    write_string(text, "A@r$1%P11B");
    const std::uint32_t style = text_style::outline_glow | text_style::slanted;
    const std::uint32_t r = static_cast<std::uint32_t>(c.call(func_80008EBC, {text, style}).v0);
    ASSERT_NE(r, 0u);
    // A 5, icon 20, name "BA" 8, B 3: 36 wide; margin 8 on both sides, 1, and 8 for the slant.
    EXPECT_EQ(read_u16(r + ti::width), 36u + 1 + 16 + 8);
    EXPECT_EQ(read_u16(r + ti::height), 14u + 1 + 16);
    EXPECT_EQ(read_u16(r + ti::stride), 64u);
    EXPECT_EQ(read_u32(r + ti::size), 64u * 31 / 2);
    EXPECT_EQ(read_u32(text_image_budget), 992u + 992 * 8 / 4);

    // Drawn from (8, 8): A at 8..11 in colour 15, then colour 10; the icon's pixel at (13 + 3,
    // 8 + 2); the name from x 33; B at 41. The slant moves rows 8 and 9 by 3 pixels and row 10 by
    // 2; the glow grades the six pixels around the ink from 6 down to 1.
    const std::uint32_t pixels = read_u32(r + ti::pixels);
    const struct {
        std::uint32_t x, y;
        std::uint8_t v;
    } expected[] = {
        {11, 8, 15}, {14, 8, 15}, {15, 8, 6},  {10, 8, 6},  {5, 8, 1},   {4, 8, 0},
        {11, 2, 1},  {11, 1, 0},  {18, 10, 9}, {18, 9, 6},  {36, 9, 10}, {37, 9, 10},
        {39, 8, 10}, {42, 8, 10}, {44, 9, 10}, {45, 9, 10}, {46, 9, 6},  {10, 7, 5},
    };
    for (const auto& k : expected) {
        EXPECT_EQ(tvn2_test::pixel(rdram, pixels, 64, k.x, k.y), k.v) << k.x << "," << k.y;
    }
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80008EBC, {text, style}).v0), r);

    c.call(func_800097F4);
    c.call(func_8000AA6C);
    EXPECT_EQ(read_u32(heap_live_count), blocks_before);
}

} // namespace
