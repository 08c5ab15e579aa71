// Main segment: routines on NUL-terminated texts of one-byte and two-byte (Shift-JIS)
// characters, the spacing escape, the text slot table and the 12-bit text codec that stores
// names as character numbers, three bytes for two characters.
//
// Texts are guest data: a lead byte is stepped over with its second byte, except that a NUL
// there still ends the text, and every walk stops at the end of guest memory.
#include "tvn2/text_support.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;

namespace {

// Bytes of the character at `p` for stepping through a text: 2 for a lead byte, 1 otherwise,
// and 1 when the second byte is the NUL so that the walk stops on it.
std::uint32_t step_of(const std::uint8_t* rdram, std::uint32_t p) {
    return is_lead_byte(lbu(rdram, p)) && text::readable(p + 1) && lbu(rdram, p + 1) != 0 ? 2 : 1;
}

// The address after the next line feed of the text at `p`, or of its NUL.
std::uint32_t next_line(const std::uint8_t* rdram, std::uint32_t p) {
    while (text::readable(p)) {
        const std::uint8_t c = lbu(rdram, p);
        if (c == 0) {
            return p;
        }
        if (c == line_feed) {
            return p + 1;
        }
        p += step_of(rdram, p);
    }
    return p;
}

} // namespace

// Widens the one-byte text a1 (at most a2 & 0xFF characters) into two-byte characters at a0,
// then writes a NUL. A character missing from NarrowCharacterList becomes character 0.
void func_80006B80(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t dst = reg32(ctx->r4);
    std::uint32_t src = reg32(ctx->r5);
    const std::uint32_t max = reg32(ctx->r6) & 0xFFu;
    for (std::uint32_t i = 0; i < max && text::readable(src); ++i, ++src) {
        const std::uint8_t c = lbu(rdram, src);
        if (c == 0) {
            break;
        }
        std::int32_t k = text::find_narrow_character(rdram, c);
        if (k < 0) {
            k = 0;
        }
        const std::uint32_t entry = wide_character_table + 2 * static_cast<std::uint32_t>(k);
        sb(rdram, dst, lbu(rdram, entry));
        sb(rdram, dst + 1, lbu(rdram, entry + 1));
        dst += 2;
    }
    sb(rdram, dst, 0);
}

// v0 = byte length of the character at a0: 2 for a lead byte, else 1.
void func_80006C18(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, is_lead_byte(lbu(rdram, reg32(ctx->r4))) ? 2 : 1);
}

// v0 = address of the text of digit a0 & 15.
void func_80006C64(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, digit_characters + (reg32(ctx->r4) & 15u));
}

// Copies the text a1 to a0 with its NUL; v0 = address of the copied NUL.
void func_80006C78(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, text::copy_text(rdram, reg32(ctx->r4), reg32(ctx->r5)));
}

// Appends the text a1 at the NUL of the text a0; v0 = a0.
void func_80006C9C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    std::uint32_t end = dst;
    while (text::readable(end) && lbu(rdram, end) != 0) {
        ++end;
    }
    text::copy_text(rdram, end, reg32(ctx->r5));
    set_result32(ctx, dst);
}

// v0 = address after the next line feed of the text a0, or of its NUL.
void func_80006CD4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, next_line(rdram, reg32(ctx->r4)));
}

// v0 = number of lines of the text a0: 1 plus its line feeds.
void func_80006D50(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t p = reg32(ctx->r4);
    std::uint32_t lines = 1;
    while (text::readable(p)) {
        const std::uint8_t c = lbu(rdram, p);
        if (c == 0) {
            break;
        }
        if (c == line_feed) {
            ++lines;
        }
        p += step_of(rdram, p);
    }
    set_result32(ctx, lines);
}

// Writes the spacing escape for a1 pixels at a0: "#" and a base-36 digit per step of at most
// 35, then a NUL. v0 = address of the NUL.
void func_80006DC8(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t dst = reg32(ctx->r4);
    std::int32_t remaining = static_cast<std::int32_t>(reg32(ctx->r5));
    while (remaining > 0) {
        const std::int32_t step = remaining < 35 ? remaining : 35;
        sb(rdram, dst, '#');
        sb(rdram, dst + 1, static_cast<std::uint8_t>(step < 10 ? '0' + step : 'A' + step - 10));
        dst += 2;
        remaining -= step;
    }
    sb(rdram, dst, 0);
    set_result32(ctx, dst);
}

// Finds the text slot keyed (a0, a1), or claims the first free one for them (cleared, byte +0
// set to 255). v0 = the slot, or 0 when a key is 0, every slot is taken, or the table pointer
// word names no table in guest memory (nothing is read or claimed then).
void func_80006E20(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t key1 = reg32(ctx->r4);
    const std::uint32_t key2 = reg32(ctx->r5);
    set_result32(ctx, 0);
    if (key1 == 0 || key2 == 0) {
        return;
    }
    const std::uint32_t table = lw(rdram, text_slot_table_pointer);
    if (table == 0 || !guestos::guest_range_ok(guestos::sign_extend_addr(table), text_slot_count * text_slot_bytes)) {
        return;
    }
    for (std::uint32_t s = 0; s < text_slot_count; ++s) {
        const std::uint32_t slot = table + s * text_slot_bytes;
        if (lw(rdram, slot + text_slot_key1) == key1 && lw(rdram, slot + text_slot_key2) == key2) {
            set_result32(ctx, slot);
            return;
        }
    }
    for (std::uint32_t s = 0; s < text_slot_count; ++s) {
        const std::uint32_t slot = table + s * text_slot_bytes;
        if (lw(rdram, slot + text_slot_key1) == 0) {
            sw(rdram, slot + text_slot_key2, key2);
            sw(rdram, slot + text_slot_key1, key1);
            guestos::fill_guest(rdram, guestos::sign_extend_addr(slot), 0, text_slot_contents);
            sb(rdram, slot, 255);
            set_result32(ctx, slot);
            return;
        }
    }
}

// v0 = address of the WideCharacterTable entry of the two-byte character at a0, or 0.
void func_80006EF4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const std::int32_t k = text::find_wide_character(rdram, lbu(rdram, p), lbu(rdram, p + 1));
    set_result32(ctx, k < 0 ? 0 : wide_character_table + 2 * static_cast<std::uint32_t>(k));
}

// The 12-bit codec: a0 destination, a1 source, a2 byte length of the text, a3 1 to pack the
// text a1 into a0, 0 to unpack a0's text from a1. Character i sits at bit 12i of the packed
// bytes, least significant first; 0xFFF is an empty character (two zero bytes).
void func_80007070(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t src = reg32(ctx->r5);
    const std::int32_t length = static_cast<std::int32_t>(reg32(ctx->r6));
    const bool pack = reg32(ctx->r7) != 0;
    for (std::int64_t i = 0; 2 * i < length; ++i) {
        const std::uint32_t ui = static_cast<std::uint32_t>(i);
        if (pack) {
            const std::uint8_t c0 = lbu(rdram, src + 2 * ui);
            const std::uint8_t c1 = lbu(rdram, src + 2 * ui + 1);
            std::uint32_t number = 0xFFF;
            if (c0 != 0) {
                const std::int32_t k = text::find_wide_character(rdram, c0, c1);
                number = k < 0 ? 0 : static_cast<std::uint32_t>(k) & 0xFFFu;
            }
            if ((ui & 1u) == 0) {
                const std::uint32_t at = dst + 3 * ui / 2;
                sb(rdram, at, static_cast<std::uint8_t>(number));
                sb(rdram, at + 1, static_cast<std::uint8_t>(number >> 8));
            } else {
                const std::uint32_t at = dst + (3 * ui - 1) / 2;
                sb(rdram, at, static_cast<std::uint8_t>(lbu(rdram, at) | ((number & 0xFu) << 4)));
                sb(rdram, at + 1, static_cast<std::uint8_t>(number >> 4));
            }
        } else {
            std::uint32_t number;
            if ((ui & 1u) == 0) {
                const std::uint32_t at = src + 3 * ui / 2;
                number = lbu(rdram, at) | ((lbu(rdram, at + 1) & 0xFu) << 8);
            } else {
                const std::uint32_t at = src + (3 * ui - 1) / 2;
                number = (lbu(rdram, at) >> 4) | (static_cast<std::uint32_t>(lbu(rdram, at + 1)) << 4);
            }
            std::uint8_t c0 = 0;
            std::uint8_t c1 = 0;
            if (number != 0xFFF) {
                c0 = lbu(rdram, wide_character_table + 2 * number);
                c1 = lbu(rdram, wide_character_table + 2 * number + 1);
            }
            sb(rdram, dst + 2 * ui, c0);
            sb(rdram, dst + 2 * ui + 1, c1);
        }
    }
}

// Packs the text a1 of a2 bytes into a0.
void func_8000721C(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_80007070, reg32(ctx->r4), reg32(ctx->r5), reg32(ctx->r6), 1);
}

// Unpacks the packed text a1 into a0, a2 bytes of text.
void func_80007238(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_80007070, reg32(ctx->r4), reg32(ctx->r5), reg32(ctx->r6), 0);
}
