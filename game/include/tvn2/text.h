// Fixed guest addresses and record layouts of the game's compact storage and its text: the bit
// stream positions, the packed settings and slot tables, the character set and fonts, the text
// colours, the text image cache and the text slot table. Small helpers on the text's bytes that
// several subject files share sit at the end.
//
// Index: bit streams | settings and slot streams | character set | fonts and icons | colours and
// layout | text image cache | number text | helpers
#pragma once

#include <cstdint>

namespace tvn2 {

// --- Bit streams ------------------------------------------------------------------------------
inline constexpr std::uint32_t msb_writer_byte = 0x800571F0u; // s16 byte index
inline constexpr std::uint32_t msb_writer_bit = 0x800571F2u;  // s16 bits used, 0..7
inline constexpr std::uint32_t msb_reader_byte = 0x800571F4u;
inline constexpr std::uint32_t msb_reader_bit = 0x800571F6u;

// --- Settings and slot streams ----------------------------------------------------------------
inline constexpr std::uint32_t settings_entries = 50; // SettingsTable, s16 each
inline constexpr std::uint32_t settings_stream_bytes = 40;
inline constexpr std::uint32_t settings_record_bytes = 58;
namespace settings_record {                    // SettingsRecord, the unpacked settings stream
inline constexpr std::uint32_t flag_word = 48; // u32: the flag-coded settings' bits
} // namespace settings_record
inline constexpr std::uint32_t slot_entries = 292; // SlotTable, 6 bytes each
inline constexpr std::uint32_t slot_entry_bytes = 6;
inline constexpr std::uint32_t slot_stream_bytes = 200;
inline constexpr std::uint32_t slot_descriptor_lists = 0x8003D924u; // 3 words
inline constexpr std::uint32_t slot_class_widths = 0x8003D930u;     // s16 per class
inline constexpr std::uint32_t slot_class_bounds = 0x8003DD3Cu;     // s16 per class
inline constexpr std::uint32_t slot_class_values = 0x8003EA8Cu;     // word per class
inline constexpr std::uint32_t slot_descriptor_bytes = 10;
namespace settings_flags { // word tables: the bits of SettingsRecord +48 standing for each value
inline constexpr std::uint32_t entry0 = 0x8003ECA0u;
inline constexpr std::uint32_t entry1 = 0x8003ECACu;
inline constexpr std::uint32_t entry2 = 0x8003ECC0u;
inline constexpr std::uint32_t entry5 = 0x8003ECCCu;
inline constexpr std::uint32_t entry6 = 0x8003ECD4u;
inline constexpr std::uint32_t entry8 = 0x8003ECE4u;
inline constexpr std::uint32_t entry9 = 0x8003ECFCu;
inline constexpr std::uint32_t entry15 = 0x8003ED0Cu;
inline constexpr std::uint32_t entry16 = 0x8003ED14u;
inline constexpr std::uint32_t entry35 = 0x8003ED1Cu;
inline constexpr std::uint32_t entry11_codes = 0x8003ECDCu; // bytes stored at record +3
inline constexpr std::uint32_t entry12_codes = 0x8003ECE0u; // bytes stored at record +2
} // namespace settings_flags

// --- Character set -----------------------------------------------------------------------------
inline constexpr std::uint32_t wide_character_table = 0x8006E300u; // two bytes per character
inline constexpr std::uint32_t wide_character_table_bytes = 6656;
inline constexpr std::uint32_t wide_character_count = wide_character_table_bytes / 2;
inline constexpr std::uint32_t narrow_character_list = 0x8003ED50u; // NUL-terminated
inline constexpr std::uint32_t digit_characters = 0x8003EF9Cu;      // 16 bytes
inline constexpr std::uint32_t text_slot_table_pointer = 0x8009B188u;
inline constexpr std::uint32_t text_slot_count = 40;
inline constexpr std::uint32_t text_slot_bytes = 88;
inline constexpr std::uint32_t text_slot_contents = 80;
inline constexpr std::uint32_t text_slot_key1 = 0x50u;
inline constexpr std::uint32_t text_slot_key2 = 0x54u;
inline constexpr std::uint8_t line_feed = 0x0A;

// --- Fonts and icons ---------------------------------------------------------------------------
inline constexpr std::uint32_t small_font_glyphs = 0x80057E00u; // 28-byte records
inline constexpr std::uint32_t small_glyph_bytes = 28;
inline constexpr std::uint32_t large_glyph_bytes = 66;
inline constexpr std::uint32_t small_default_glyph = 0x8003EEB8u;
inline constexpr std::uint32_t large_default_glyph = 0x8003EEF8u;
inline constexpr std::uint32_t large_font_block = 0x8003EFB8u; // word: heap block or 0
inline constexpr std::uint32_t text_icons = 0x80057200u;       // 36 icons of 192 bytes
inline constexpr std::uint32_t text_icon_bytes = 192;
inline constexpr std::uint32_t text_icon_row_bytes = 12;
inline constexpr std::uint32_t text_icon_width = 20;
inline constexpr std::uint32_t text_icon_height = 14;
inline constexpr std::int32_t small_line_height = 14;
inline constexpr std::int32_t large_line_height = 24;

// --- Colours and layout ------------------------------------------------------------------------
inline constexpr std::uint32_t text_default_colour = 0x8006FD00u; // u8
inline constexpr std::uint32_t text_colour = 0x8006FD01u;         // u8
inline constexpr std::uint32_t outline_colour = 0x8006FD02u;      // u8
inline constexpr std::uint32_t text_image_margin = 0x8006FD04u;   // s32
inline constexpr std::uint32_t text_player_index = 0x8003EFB4u;   // s32

namespace text_style {
inline constexpr std::uint32_t single_line = 0x0001u;
inline constexpr std::uint32_t mirrored = 0x0002u;
inline constexpr std::uint32_t fixed_pitch = 0x0004u;
inline constexpr std::uint32_t slanted = 0x0008u;
inline constexpr std::uint32_t outline_mask = 0x0030u;
inline constexpr std::uint32_t outline_glow = 0x0010u;
inline constexpr std::uint32_t outline_full = 0x0020u;
inline constexpr std::uint32_t outline_thin = 0x0030u;
inline constexpr std::uint32_t number_mask = 0x08C0u;
inline constexpr std::uint32_t large_font = 0x8000u;
} // namespace text_style

// --- Text image cache --------------------------------------------------------------------------
inline constexpr std::uint32_t text_image_cache = 0x800928F8u; // word: table of 128 records
inline constexpr std::uint32_t text_image_budget = 0x8003EFB0u;
inline constexpr std::uint32_t text_image_records = 128;
inline constexpr std::uint32_t text_image_record_bytes = 28;
inline constexpr std::uint32_t text_image_budget_limit = 0x8000u;
inline constexpr std::uint32_t text_number_key_bit = 0x40000000u;
inline constexpr std::uint32_t text_image_released = 0xFFFFFFFFu;
namespace text_image { // TextImageRecord, 28 bytes
inline constexpr std::uint32_t key = 0x00u;
inline constexpr std::uint32_t pixels = 0x04u;
inline constexpr std::uint32_t size = 0x08u;
inline constexpr std::uint32_t stride = 0x0Cu;
inline constexpr std::uint32_t height = 0x0Eu;
inline constexpr std::uint32_t width = 0x10u;
inline constexpr std::uint32_t style = 0x12u;
inline constexpr std::uint32_t key_length = 0x14u;
inline constexpr std::uint32_t key_hash = 0x18u;
} // namespace text_image
inline constexpr std::uint32_t text_image_display_list = 0x8003EE68u;
inline constexpr std::uint32_t text_palette = 0x8003EE98u;

// --- Number text -------------------------------------------------------------------------------
inline constexpr std::uint32_t number_separator = 0x8003EFACu;
inline constexpr std::uint32_t number_suffix_0040 = 0x8004A9A8u;
inline constexpr std::uint32_t number_suffix_0080 = 0x8004A9B0u;
inline constexpr std::uint32_t number_suffix_00c0 = 0x8004A9B4u;
inline constexpr std::uint32_t number_suffix_08c0 = 0x8004A9BCu;
inline constexpr std::uint32_t number_suffix_0800 = 0x8004A9C0u;
inline constexpr std::uint32_t number_suffix_0840 = 0x8004A9C8u;
inline constexpr std::uint32_t number_suffix_0880 = 0x8004A9D0u;

// --- Asset files of the text system ------------------------------------------------------------
inline constexpr std::uint32_t asset_large_font = 1;
inline constexpr std::uint32_t asset_small_font = 2;
inline constexpr std::uint32_t asset_character_table = 3;
inline constexpr std::uint32_t asset_text_icons = 15;
inline constexpr std::uint32_t asset_info_bytes = 16;
inline constexpr std::uint32_t asset_info_unpacked_size = 0x8u;

// --- Helpers -------------------------------------------------------------------------------------

// True for a byte that starts a two-byte character.
inline constexpr bool is_lead_byte(std::uint8_t b) {
    return (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
}

// The value of a digit byte of the markup: "0".."9" 0..9, letters 10..35, anything else 0.
inline constexpr std::int32_t markup_digit(std::uint8_t b) {
    if (b >= '0' && b <= '9') {
        return b - '0';
    }
    if (b >= 'a' && b <= 'z') {
        return b - 'a' + 10;
    }
    if (b >= 'A' && b <= 'Z') {
        return b - 'A' + 10;
    }
    return 0;
}

} // namespace tvn2
