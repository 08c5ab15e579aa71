// Small synthetic text data for the text tests, the end-to-end test and the text fuzz target: a
// character set of a few characters, a small font of a few glyphs, a large font block, icons,
// digit characters and number suffixes, written at the game's addresses.
//
// The character set: one-byte "A", "B", "C", "$", "%", "@", "#" at positions 0..6 of
// NarrowCharacterList, standing for the two-byte characters 0x82 0x60 + position.
// Small glyphs (line height 14, a 0 bit is ink):
//   A (record 0): columns 1..5 (width 5), ink in row 0 at columns 1..4 (4 pixels from the pen).
//   B (record 1): columns 0..2 (width 3), ink in row 1 at columns 0..1.
//   C (record 2): columns 0..15 (width 16), ink in every column of row 0.
//   "$", "%", "@", "#": columns 0..1 (width 2), ink in row 2 at column 0.
//   default record: columns 2..9 (width 8), ink in row 12 at column 2.
#pragma once

#include "tvn2/text.h"

#include "guestos/guest_memory.h"

#include <cstdint>
#include <string>

namespace tvn2_test {

inline constexpr std::uint8_t wide_lead = 0x82;
inline constexpr std::uint8_t wide_first = 0x60;
inline constexpr int glyph_a_width = 5;
inline constexpr int glyph_b_width = 3;
inline constexpr int glyph_c_width = 16;
inline constexpr int glyph_mark_width = 2;
inline constexpr int default_glyph_width = 8;

inline void put8(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t v) {
    guestos::store_u8(rdram, guestos::sign_extend_addr(addr), v);
}
inline void put16(std::uint8_t* rdram, std::uint32_t addr, std::uint16_t v) {
    guestos::store_u16(rdram, guestos::sign_extend_addr(addr), v);
}
inline void put32(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}
inline void put_text(std::uint8_t* rdram, std::uint32_t addr, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        put8(rdram, addr + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
    }
    put8(rdram, addr + static_cast<std::uint32_t>(text.size()), 0);
}

// A small glyph record: extents and the rows (13 rows of 16 bits, all background unless given).
inline void put_small_glyph(std::uint8_t* rdram, std::uint32_t record, int first, int end, int ink_row,
                            std::uint16_t ink_row_bits) {
    put8(rdram, record + 1, static_cast<std::uint8_t>(first << 4 | end));
    for (int r = 0; r < 13; ++r) {
        put16(rdram, record + 2 + 2 * r, r == ink_row ? ink_row_bits : 0xFFFF);
    }
}

inline void install_character_set(std::uint8_t* rdram) {
    const std::string narrow = "ABC$%@#";
    put_text(rdram, tvn2::narrow_character_list, narrow);
    for (std::uint32_t i = 0; i < narrow.size(); ++i) {
        put8(rdram, tvn2::wide_character_table + 2 * i, wide_lead);
        put8(rdram, tvn2::wide_character_table + 2 * i + 1, static_cast<std::uint8_t>(wide_first + i));
    }
}

inline void install_small_font(std::uint8_t* rdram) {
    using tvn2::small_font_glyphs;
    using tvn2::small_glyph_bytes;
    put_small_glyph(rdram, small_font_glyphs + 0 * small_glyph_bytes, 1, 5, 0, 0x87FF);
    put_small_glyph(rdram, small_font_glyphs + 1 * small_glyph_bytes, 0, 2, 1, 0x3FFF);
    put_small_glyph(rdram, small_font_glyphs + 2 * small_glyph_bytes, 0, 15, 0, 0x0000);
    for (std::uint32_t k = 3; k <= 6; ++k) {
        put_small_glyph(rdram, small_font_glyphs + k * small_glyph_bytes, 0, 1, 2, 0x7FFF);
    }
    put_small_glyph(rdram, tvn2::small_default_glyph, 2, 9, 12, 0xDFFF);
}

// A large font of one glyph per character (record k: columns 0..10, ink in row 1 at column 0),
// in a block at `block`; LargeFontBlock points at it.
inline void install_large_font(std::uint8_t* rdram, std::uint32_t block) {
    for (std::uint32_t k = 0; k < 7; ++k) {
        const std::uint32_t record = block + tvn2::large_glyph_bytes * k;
        put8(rdram, record, 0);
        put8(rdram, record + 1, 10);
        for (std::uint32_t r = 1; r <= 21; ++r) {
            const std::uint32_t bits = r == 1 ? 0x7FFFFFu : 0xFFFFFFu;
            put8(rdram, record + 3 * r, static_cast<std::uint8_t>(bits >> 16));
            put8(rdram, record + 3 * r + 1, static_cast<std::uint8_t>(bits >> 8));
            put8(rdram, record + 3 * r + 2, static_cast<std::uint8_t>(bits));
        }
    }
    put32(rdram, tvn2::large_font_block, block);
}

// Icon v: a single pixel of colour 9 at (column 3, row 2), other pixels 0.
inline void install_icon(std::uint8_t* rdram, std::uint32_t v) {
    const std::uint32_t icon = tvn2::text_icons + tvn2::text_icon_bytes * v;
    put8(rdram, icon + 2 * tvn2::text_icon_row_bytes + 1, 0x09);
}

// Digits "0".."9", the separator "." and a suffix text per number style.
inline void install_number_text(std::uint8_t* rdram) {
    put_text(rdram, tvn2::digit_characters, "0123456789");
    put8(rdram, tvn2::number_separator, '.');
    put_text(rdram, tvn2::number_suffix_0040, ")");
    put_text(rdram, tvn2::number_suffix_0080, "s");
    put_text(rdram, tvn2::number_suffix_00c0, "pt");
    put_text(rdram, tvn2::number_suffix_08c0, "x");
    put_text(rdram, tvn2::number_suffix_0800, "%%");
    put_text(rdram, tvn2::number_suffix_0840, "m");
    put_text(rdram, tvn2::number_suffix_0880, "!");
}

// The value of pixel (x, y) of a 4-bit image.
inline std::uint8_t pixel(const std::uint8_t* rdram, std::uint32_t block, std::uint32_t stride, std::uint32_t x,
                          std::uint32_t y) {
    const std::uint8_t b = guestos::load_u8(rdram, guestos::sign_extend_addr(block + (stride * y) / 2 + x / 2));
    return (x & 1) == 0 ? b >> 4 : b & 15;
}

} // namespace tvn2_test
