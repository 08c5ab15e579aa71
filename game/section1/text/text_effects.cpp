// Main segment: the text position map (line, x and width of every character of a text), and the
// passes over rendered 4-bit text images: the slant that shears an image to the right, the
// widening pass and the outline pass that grows a coloured border around the glyphs.
//
// Images are walked by the stride, height and size their TextImageRecord holds, so a pass stays
// inside the block those fields describe. The slant moves every byte of a row, its first one
// included, so that ink in the first two pixel columns is shifted like the rest and not lost. The position map writes
// no entry at or beyond four past its limit, and its fixed-array wrapper clamps the limit to what that array holds.
#include "tvn2/text_support.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;

namespace {

namespace ti = text_image;

// The wrapper's array: 258 words, so limits up to 254 leave room for the four entries a
// character may write past the limit.
constexpr std::uint32_t wrapper_entries = 258;
constexpr std::int32_t wrapper_limit = wrapper_entries - 4;

struct Geometry {
    std::uint32_t pixels;
    std::int32_t row_bytes;
    std::int32_t height;
};

Geometry geometry_of(const std::uint8_t* rdram, std::uint32_t record) {
    return {lw(rdram, record + ti::pixels), lhu(rdram, record + ti::stride) / 2, lhu(rdram, record + ti::height)};
}

// Width of an ordinary character in the position map.
std::int32_t map_glyph_width(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t p, std::uint32_t style) {
    const bool large = (style & text_style::large_font) != 0 && lw(rdram, large_font_block) != 0;
    if ((style & text_style::fixed_pitch) != 0) {
        return large ? 24 : 14;
    }
    const std::uint32_t record = call(rdram, ctx, func_80007254, p, style);
    std::int32_t first;
    std::int32_t end;
    if (large) {
        first = lbu(rdram, record);
        end = lbu(rdram, record + 1);
    } else {
        const std::uint8_t extents = lbu(rdram, record + 1);
        first = extents >> 4;
        end = extents & 15;
    }
    if (end < first) {
        return large ? 6 : 4;
    }
    return end - first + 1;
}

} // namespace

// Runs the position map of the text a0, style a1 (low 16 bits), limit a2 on an array of its
// own and returns only its result. Limits above 254 are clamped to 254, which the array holds.
void func_800086D0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t t = reg32(ctx->r4);
    const std::uint32_t style = reg32(ctx->r5) & 0xFFFFu;
    std::int32_t limit = static_cast<std::int32_t>(reg32(ctx->r6));
    if (limit > wrapper_limit) {
        limit = wrapper_limit;
    }
    StackFrame frame(ctx, 0x20 + wrapper_entries * 4);
    call(rdram, ctx, func_800086F4, t, style, frame.at(0x20), static_cast<std::uint32_t>(limit));
}

// Fills the position map: a0 text, a1 style, a2 array of TextPositionEntry words, a3 byte limit
// n. v0 = width << 16 | x of the last character examined.
void func_800086F4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t t = reg32(ctx->r4);
    const std::uint32_t style = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t entries = reg32(ctx->r6);
    const std::int64_t n = static_cast<std::int32_t>(reg32(ctx->r7));
    StackFrame frame(ctx, 0x20);
    if (n > 0) {
        guestos::fill_guest(rdram, guestos::sign_extend_addr(entries), 0, static_cast<std::size_t>(n) * 4);
    }
    auto put = [&](std::int64_t i, std::uint32_t word) {
        if (i < n + 4) {
            sw(rdram, entries + 4u * static_cast<std::uint32_t>(i), word);
        }
    };
    auto byte_at = [&](std::int64_t i) -> std::uint8_t {
        const std::uint32_t a = t + static_cast<std::uint32_t>(i);
        return text::readable(a) ? lbu(rdram, a) : 0;
    };
    std::uint32_t line = 0;
    std::int32_t x = 0;
    std::int32_t width = 4;
    std::int64_t index = 0;
    for (;;) {
        const std::uint8_t b = byte_at(index);
        std::int32_t x_here = x;
        std::uint32_t advance = 1;
        bool stop = b == 0;
        // An escape or a lead byte whose argument bytes reach the NUL: the NUL is examined next.
        auto cut_short = [&](std::uint32_t args) {
            for (std::uint32_t j = 1; j <= args; ++j) {
                if (byte_at(index + j) == 0) {
                    index += j;
                    return true;
                }
            }
            return false;
        };
        if (b == '$') {
            if (cut_short(1)) {
                continue;
            }
            width = 20;
            advance = 2;
        } else if (b == '%') {
            if (byte_at(index + 1) == '%') {
                width = map_glyph_width(rdram, ctx, t + static_cast<std::uint32_t>(index), style);
                advance = 2;
            } else {
                if (cut_short(3)) {
                    continue;
                }
                width = 4;
                advance = 4;
            }
        } else if (b == '@') {
            if (cut_short(1)) {
                continue;
            }
            width = 0;
            advance = 2;
        } else if (b == '#') {
            if (cut_short(1)) {
                continue;
            }
            width = markup_digit(byte_at(index + 1));
            advance = 2;
        } else if (b == line_feed) {
            if ((style & text_style::single_line) != 0) {
                stop = true;
            } else {
                width = 0;
                x = 0;
                x_here = 0;
                ++line;
            }
        } else {
            if (is_lead_byte(b) && cut_short(1)) {
                continue;
            }
            width = map_glyph_width(rdram, ctx, t + static_cast<std::uint32_t>(index), style);
            advance = is_lead_byte(b) ? 2 : 1;
        }
        put(index, (line << 24) | ((static_cast<std::uint32_t>(width) & 0xFFu) << 16) |
                       (static_cast<std::uint32_t>(x_here) & 0xFFFFu));
        set_result32(ctx, (static_cast<std::uint32_t>(width) << 16) | (static_cast<std::uint32_t>(x_here) & 0xFFFFu));
        if (index >= n || stop) {
            return;
        }
        if (advance == 1) {
            put(index + 1, (line << 24) | (static_cast<std::uint32_t>(x) & 0xFFFFu));
        }
        index += advance;
        x += width;
    }
}

// Slants the image of the TextImageRecord a0 drawn with style a1: each text line's rows are
// shifted right, its top row furthest.
void func_80008A08(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t style = reg32(ctx->r5);
    const bool large = (style & text_style::large_font) != 0 && lw(rdram, large_font_block) != 0;
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80008A64, record, static_cast<std::uint32_t>(large ? large_line_height : small_line_height));
}

// The slant's row loop: a0 TextImageRecord, a1 line height. Rows from the top margin to the
// bottom margin move right by (L - 1 - r mod L) / 4 pixels, r counted from the top margin.
void func_80008A64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::int32_t line = static_cast<std::int32_t>(reg32(ctx->r5));
    const Geometry g = geometry_of(rdram, record);
    const std::int32_t margin = static_cast<std::int32_t>(lw(rdram, text_image_margin));
    if (line <= 0 || !(margin < g.height - margin)) {
        return;
    }
    const std::int32_t b = g.row_bytes;
    for (std::int32_t y = margin < 0 ? 0 : margin; y < g.height - margin && y < g.height; ++y) {
        const std::int32_t r = y - margin;
        const std::int32_t p = (line - 1 - r % line) / 4;
        const std::int32_t s = p / 2;
        const std::uint32_t row = g.pixels + static_cast<std::uint32_t>(y * b);
        auto at = [&](std::int32_t c) { return row + static_cast<std::uint32_t>(c); };
        if (s < b - 1) {
            // Every byte of the row moves, the first one included; the columns it leaves are 0.
            for (std::int32_t c = b - 1; c >= s; --c) {
                std::uint8_t v;
                if ((p & 1) == 0) {
                    v = lbu(rdram, at(c - s));
                } else {
                    const std::uint32_t before = c - s - 1 >= 0 ? lbu(rdram, at(c - s - 1)) : 0;
                    v = static_cast<std::uint8_t>(((before << 8) | lbu(rdram, at(c - s))) >> 4);
                }
                sb(rdram, at(c), v);
            }
            for (std::int32_t c = s - 1; c >= 0; --c) {
                sb(rdram, at(c), 0);
            }
        } else {
            for (std::int32_t c = 0; c < b; ++c) {
                sb(rdram, at(c), 0);
            }
        }
    }
}

// The widening pass over the image of the TextImageRecord a0, in TextColour, in place: a blank
// pixel beside a pixel of that colour takes it.
void func_80008B78(std::uint8_t* rdram, GuestContext* ctx) {
    const Geometry g = geometry_of(rdram, reg32(ctx->r4));
    const std::uint8_t k = lbu(rdram, text_colour) & 15u;
    for (std::int32_t y = 0; y < g.height; ++y) {
        const std::uint32_t row = g.pixels + static_cast<std::uint32_t>(y * g.row_bytes);
        for (std::int32_t c = 0; c < g.row_bytes; ++c) {
            const std::uint32_t at = row + static_cast<std::uint32_t>(c);
            std::uint8_t v = lbu(rdram, at);
            if (c < g.row_bytes - 1 && (v & 15u) == 0 && (lbu(rdram, at + 1) >> 4) == k) {
                v = static_cast<std::uint8_t>(v | k);
            }
            if (c > 0 && (v >> 4) == 0 && (v & 15u) == k) {
                v = static_cast<std::uint8_t>(v | (k << 4));
            }
            sb(rdram, at, v);
        }
    }
}

// One outline pass over the image of the TextImageRecord a0, through the work block a1 (the
// image's size), in colour a2: every blank pixel beside an inked one in the four directions
// takes the colour.
void func_80008C88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t work = reg32(ctx->r5);
    const std::uint8_t k = static_cast<std::uint8_t>(reg32(ctx->r6) & 15u);
    const Geometry g = geometry_of(rdram, record);
    const std::int32_t b = g.row_bytes;
    auto pixel_byte = [&](std::int32_t y, std::int32_t c) -> std::uint8_t {
        if (y < 0 || y >= g.height || c < 0 || c >= b) {
            return 0;
        }
        return lbu(rdram, g.pixels + static_cast<std::uint32_t>(y * b + c));
    };
    for (std::int32_t y = 0; y < g.height; ++y) {
        for (std::int32_t c = 0; c < b; ++c) {
            std::uint8_t v = pixel_byte(y, c);
            const std::uint8_t above = pixel_byte(y - 1, c);
            const std::uint8_t below = pixel_byte(y + 1, c);
            const std::uint8_t left = pixel_byte(y, c - 1);
            const std::uint8_t right = pixel_byte(y, c + 1);
            const std::uint8_t hi = v >> 4;
            const std::uint8_t lo = v & 15u;
            if (hi == 0 || lo == 0) {
                if (hi == 0 && ((above >> 4) != 0 || (below >> 4) != 0 || (left & 15u) != 0 || lo != 0)) {
                    v = static_cast<std::uint8_t>(v | (k << 4));
                }
                if (lo == 0 && ((above & 15u) != 0 || (below & 15u) != 0 || hi != 0 || (right >> 4) != 0)) {
                    v = static_cast<std::uint8_t>(v | k);
                }
            }
            sb(rdram, work + static_cast<std::uint32_t>(y * b + c), v);
        }
    }
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(g.pixels), guestos::sign_extend_addr(work),
                                 lw(rdram, record + ti::size));
}
