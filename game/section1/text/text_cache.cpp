// Main segment: the text image cache. A text (by address, with its contents hashed) or a number
// key, together with a TextStyle, names a 4-bit text image that is measured, rendered, slanted
// and outlined once and kept in one of 128 records until it is released. Also the number text
// formatter, the palette-load display-list fragment and the start and shutdown of the 2D text
// system (the font asset files, the cache table and the text slot table).
//
// Key 0 names no text: making an image for it gives 0, and looking it up reads no text. The
// budget test is done without wrapping, so a huge charge is refused rather than slipping under
// the limit.
#include "tvn2/text_support.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"

#include <array>
#include <cstdint>

using namespace tvn2;

namespace {

namespace ti = text_image;

constexpr std::uint32_t number_buffer_bytes = 32;
constexpr std::uint32_t slot_table_bytes = text_slot_count * text_slot_bytes;             // 3520
constexpr std::uint32_t cache_table_bytes = text_image_records * text_image_record_bytes; // 3584
// Suffix strings are a few bytes of the main segment's data; a walk over one stops here.
constexpr std::uint32_t max_suffix_bytes = 64;

std::uint32_t record_at(const std::uint8_t* rdram, std::uint32_t i) {
    return lw(rdram, text_image_cache) + i * text_image_record_bytes;
}

bool is_number_key(std::uint32_t key) {
    return (key & text_number_key_bit) != 0;
}

std::int32_t margin_of(std::uint32_t style) {
    switch (style & text_style::outline_mask) {
    case text_style::outline_glow: return 8;
    case text_style::outline_full: return 2;
    case text_style::outline_thin: return 1;
    default: return 0;
    }
}

struct Found {
    std::uint32_t record = 0; // 0: the table is full
    bool hit = false;
};

// Steps 1-3 of every look-up: hash the key's text, find the record with the same key, style,
// hash and length, or claim the first free one for them (key still 0).
Found find_record(std::uint8_t* rdram, std::uint32_t key, std::uint32_t style) {
    std::uint32_t hash = 0;
    std::uint16_t length = 0;
    if (key != 0 && !is_number_key(key)) {
        for (std::uint32_t p = key; text::readable(p); ++p) {
            const std::uint8_t c = lbu(rdram, p);
            if (c == 0) {
                break;
            }
            hash += static_cast<std::uint32_t>(c) << ((length + c) & 15u);
            ++length;
        }
    }
    for (std::uint32_t i = 0; i < text_image_records; ++i) {
        const std::uint32_t r = record_at(rdram, i);
        if (lw(rdram, r + ti::key) == key && lhu(rdram, r + ti::style) == style &&
            lw(rdram, r + ti::key_hash) == hash && lhu(rdram, r + ti::key_length) == length) {
            return {r, true};
        }
    }
    for (std::uint32_t i = 0; i < text_image_records; ++i) {
        const std::uint32_t r = record_at(rdram, i);
        if (lw(rdram, r + ti::key) == 0) {
            sh(rdram, r + ti::key_length, length);
            sw(rdram, r + ti::key_hash, hash);
            return {r, false};
        }
    }
    return {};
}

// Empties the text slot that holds the key's text, when the key lies in the slot table.
void release_text_slot(std::uint8_t* rdram, std::uint32_t key) {
    const std::uint32_t table = lw(rdram, text_slot_table_pointer);
    const std::uint32_t offset = key - table;
    if (offset < slot_table_bytes) {
        const std::uint32_t slot = table + offset / text_slot_bytes * text_slot_bytes;
        sw(rdram, slot + text_slot_key1, 0);
        sw(rdram, slot + text_slot_key2, 0);
        sb(rdram, slot, 255);
    }
}

void free_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t block) {
    call(rdram, ctx, func_80000A00, block);
}

std::uint32_t alloc_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bytes) {
    return call(rdram, ctx, func_80000898, bytes);
}

// Loads asset file `number` to `destination`; `info` is a 16-byte AssetFileInfo the caller
// provides.
void load_asset(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t info, std::uint32_t number,
                std::uint32_t destination) {
    call(rdram, ctx, func_80003E88, info, number, destination);
}

} // namespace

// Writes the text of the 22-bit number a1 (bit 21 its sign) in the number style of a2 at a0:
// sign, prefix, digits (the style 0x80 separator before the last), suffix, NUL. v0 = the NUL.
void func_80008424(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t dst = reg32(ctx->r4);
    std::uint32_t magnitude = reg32(ctx->r5) & 0x3FFFFFu;
    const std::uint32_t number_style = reg32(ctx->r6) & text_style::number_mask;
    if ((magnitude & 0x200000u) != 0) {
        sb(rdram, dst++, '-');
        magnitude = (0u - magnitude) & 0x3FFFFFu;
    }
    if (number_style == 0x0880u) {
        sb(rdram, dst++, 0x76);
    } else if (number_style == 0x0040u) {
        sb(rdram, dst++, 0x28);
    }
    std::uint32_t divisor = 1;
    while (divisor <= magnitude / 10) {
        divisor *= 10;
    }
    if (number_style == 0x0080u && divisor == 1) {
        divisor = 10;
    }
    for (; divisor >= 1; divisor /= 10) {
        if (number_style == 0x0080u && divisor == 1) {
            sb(rdram, dst++, lbu(rdram, number_separator));
        }
        sb(rdram, dst++, lbu(rdram, digit_characters + (magnitude / divisor) % 10));
    }
    std::uint32_t suffix = 0;
    switch (number_style) {
    case 0x0040u: suffix = number_suffix_0040; break;
    case 0x0080u: suffix = number_suffix_0080; break;
    case 0x00C0u: suffix = number_suffix_00c0; break;
    case 0x0800u: suffix = number_suffix_0800; break;
    case 0x0840u: suffix = number_suffix_0840; break;
    case 0x0880u: suffix = number_suffix_0880; break;
    case 0x08C0u: suffix = number_suffix_08c0; break;
    default: break;
    }
    if (suffix != 0) {
        dst = text::copy_text(rdram, dst, suffix, max_suffix_bytes);
    } else {
        sb(rdram, dst, 0);
    }
    set_result32(ctx, dst);
}

// Finds or makes the text image of key a0 (a text address, or a number key with bit 30) in
// style a1. v0 = its TextImageRecord, or 0 when the table is full, the budget refuses the
// image or its pixel block cannot be allocated (the record then stays free).
void func_80008EBC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t key = reg32(ctx->r4);
    const std::uint32_t style = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x20 + number_buffer_bytes + 8);
    set_result32(ctx, 0);
    if (key == 0) {
        return;
    }
    const Found found = find_record(rdram, key, style);
    if (found.record == 0 || found.hit) {
        set_result32(ctx, found.record);
        return;
    }
    const std::uint32_t r = found.record;
    const bool number = is_number_key(key);
    if (number) {
        const std::uint32_t buffer = frame.at(0x20);
        call(rdram, ctx, func_80008424, buffer, key & 0x3FFFFFu, style);
        sw(rdram, r + ti::key, buffer);
    } else {
        sw(rdram, r + ti::key, key);
    }
    const std::int32_t margin = margin_of(style);
    sw(rdram, text_image_margin, static_cast<std::uint32_t>(margin));
    sh(rdram, r + ti::style, static_cast<std::uint16_t>(style));
    call(rdram, ctx, func_800078DC, r, style);

    const std::uint32_t size = lw(rdram, r + ti::size);
    const std::uint32_t outline = style & text_style::outline_mask;
    std::uint32_t charge = size;
    if (outline != 0) {
        charge += static_cast<std::uint32_t>(static_cast<std::int32_t>(size * static_cast<std::uint32_t>(margin)) / 4);
    }
    const std::uint32_t budget = lw(rdram, text_image_budget);
    if (budget != 0 && static_cast<std::uint64_t>(charge) + budget >= text_image_budget_limit) {
        sw(rdram, r + ti::key, 0);
        return;
    }
    const std::uint32_t pixels = alloc_block(rdram, ctx, size);
    sw(rdram, r + ti::pixels, pixels);
    if (pixels == 0) {
        sw(rdram, r + ti::key, 0);
        return;
    }
    const std::uint32_t work = outline != 0 ? alloc_block(rdram, ctx, size) : 0;
    guestos::fill_guest(rdram, guestos::sign_extend_addr(pixels), 0, size);
    call(rdram, ctx, func_80007D44, r, style);
    if (number) {
        sw(rdram, r + ti::key, key);
    }
    if ((style & text_style::slanted) != 0) {
        call(rdram, ctx, func_80008A08, r, style);
    }
    if (work != 0) {
        if (outline == text_style::outline_glow) {
            for (std::uint32_t colour = 6; colour >= 1; --colour) {
                call(rdram, ctx, func_80008C88, r, work, colour);
            }
        } else {
            const std::uint32_t passes = outline == text_style::outline_full ? 2 : 1;
            for (std::uint32_t i = 0; i < passes; ++i) {
                call(rdram, ctx, func_80008C88, r, work, lbu(rdram, outline_colour));
            }
        }
        free_block(rdram, ctx, work);
    }
    sw(rdram, text_image_budget, lw(rdram, text_image_budget) + charge);
    set_result32(ctx, r);
}

// Releases the TextImageRecord a0 at once: empties its text slot, frees its pixel block and
// frees the record.
void func_80009278(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t key = lw(rdram, r + ti::key);
    if (key == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    release_text_slot(rdram, key);
    free_block(rdram, ctx, lw(rdram, r + ti::pixels));
    sw(rdram, r + ti::key, 0);
}

// Frees every record marked released (key -1) and its pixel block.
void func_800092DC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t i = 0; i < text_image_records; ++i) {
        const std::uint32_t r = record_at(rdram, i);
        if (lw(rdram, r + ti::key) == text_image_released) {
            free_block(rdram, ctx, lw(rdram, r + ti::pixels));
            sw(rdram, r + ti::key, 0);
        }
    }
}

// Looks up key a0 in style a1 and releases its record at once. v0 = -1 when a record was found
// or a free one claimed, 0 when the table is full.
void func_80009340(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t key = reg32(ctx->r4);
    const std::uint32_t style = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x20);
    const Found found = find_record(rdram, key, style);
    if (found.hit && lw(rdram, found.record + ti::key) != 0) {
        call(rdram, ctx, func_80009278, found.record);
    }
    set_result32(ctx, found.record != 0 ? 0xFFFFFFFFu : 0);
}

// Looks up key a0 in style a1 and marks its record released (key -1) for func_800092DC; its
// text slot is emptied now. v0 as func_80009340.
void func_800094BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t key = reg32(ctx->r4);
    const std::uint32_t style = reg32(ctx->r5) & 0xFFFFu;
    const Found found = find_record(rdram, key, style);
    if (found.hit) {
        const std::uint32_t held = lw(rdram, found.record + ti::key);
        if (held != 0) {
            release_text_slot(rdram, held);
            sw(rdram, found.record + ti::key, text_image_released);
        }
    }
    set_result32(ctx, found.record != 0 ? 0xFFFFFFFFu : 0);
}

// Appends the palette-load fragment at the display-list cursor whose address is a0 and moves
// the cursor past its seven commands.
void func_80009628(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor_word = reg32(ctx->r4);
    constexpr std::array<std::uint32_t, 14> commands{0xDE000000u, text_image_display_list + 0x80000000u,
                                                     0xFD100000u, text_palette + 0x80000000u,
                                                     0xE8000000u, 0,
                                                     0xF5000100u, 0x07000000u,
                                                     0xE6000000u, 0,
                                                     0xF0000000u, 0x0703C000u,
                                                     0xE7000000u, 0};
    std::uint32_t cursor = lw(rdram, cursor_word);
    for (const std::uint32_t w : commands) {
        sw(rdram, cursor, w);
        cursor += 4;
    }
    sw(rdram, cursor_word, cursor);
}

// Starts the 2D text system; a0 non-zero leaves the large font out. Loads the character table,
// the icons and the small font, the large font into a block of its own, and makes the cache
// table and the text slot table.
void func_800096E0(std::uint8_t* rdram, GuestContext* ctx) {
    const bool no_large_font = reg32(ctx->r4) != 0;
    StackFrame frame(ctx, 0x20 + asset_info_bytes);
    const std::uint32_t info = frame.at(0x20);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(wide_character_table), 0, wide_character_table_bytes);
    load_asset(rdram, ctx, info, asset_character_table, wide_character_table);
    load_asset(rdram, ctx, info, asset_text_icons, text_icons);
    load_asset(rdram, ctx, info, asset_small_font, small_font_glyphs);
    if (no_large_font) {
        sw(rdram, large_font_block, 0);
    } else {
        call(rdram, ctx, func_80003DC4, info, asset_large_font);
        const std::uint32_t block = alloc_block(rdram, ctx, lw(rdram, info + asset_info_unpacked_size));
        sw(rdram, large_font_block, block);
        if (block != 0) {
            load_asset(rdram, ctx, info, asset_large_font, block);
        }
    }
    const std::uint32_t cache = alloc_block(rdram, ctx, cache_table_bytes);
    sw(rdram, text_image_cache, cache);
    if (cache != 0) {
        for (std::uint32_t i = 0; i < text_image_records; ++i) {
            sw(rdram, cache + i * text_image_record_bytes + ti::key, 0);
        }
    }
    const std::uint32_t slots = alloc_block(rdram, ctx, slot_table_bytes);
    sw(rdram, text_slot_table_pointer, slots);
    if (slots != 0) {
        for (std::uint32_t s = 0; s < text_slot_count; ++s) {
            sw(rdram, slots + s * text_slot_bytes + text_slot_key1, 0);
            sw(rdram, slots + s * text_slot_bytes + text_slot_key2, 0);
        }
    }
}

// Shuts the 2D text system down: frees every image, the large font, the text slot table and
// the cache table (their pointer words keep their old values).
void func_800097F4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_800092DC);
    for (std::uint32_t i = 0; i < text_image_records; ++i) {
        const std::uint32_t r = record_at(rdram, i);
        if (lw(rdram, r + ti::key) != 0) {
            call(rdram, ctx, func_80009278, r);
        }
    }
    const std::uint32_t large = lw(rdram, large_font_block);
    if (large != 0) {
        free_block(rdram, ctx, large);
        sw(rdram, large_font_block, 0);
    }
    free_block(rdram, ctx, lw(rdram, text_slot_table_pointer));
    free_block(rdram, ctx, lw(rdram, text_image_cache));
}
