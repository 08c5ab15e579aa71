// Main segment: glyph look-up in the small and the large font, the text markup (literal
// escapes, icons, spacing, colour changes, inserted character names, line feeds), the measurer
// that sizes a text image and the renderer that draws a text into its 4-bit pixels.
//
// Texts, fonts and names are guest data. An escape or a lead byte whose argument bytes reach
// the text's NUL ends the text at that NUL instead of reading past it. The renderer draws only
// inside the image the record describes (its stride and height), and the measurer sizes the
// pixel block from the same 16-bit stride and height it stores, so a text too wide or too tall
// for those fields still never draws outside its block.
#include "tvn2/play/match_words.h"
#include "tvn2/text_support.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include <array>
#include <cstdint>

using namespace tvn2;

namespace {

namespace ti = text_image;

// Inserted names are at most a card's 25 bytes; a longer one is read this far.
constexpr std::uint32_t max_name_bytes = 256;

constexpr std::array<std::uint8_t, 8> style_text_colours{15, 10, 12, 13, 11, 1, 6, 7};
constexpr std::array<std::uint8_t, 8> style_outline_colours{1, 10, 12, 13, 11, 15, 6, 7};

bool large_font_in_use(const std::uint8_t* rdram, std::uint32_t style) {
    return (style & text_style::large_font) != 0 && lw(rdram, large_font_block) != 0;
}

std::int32_t line_height(const std::uint8_t* rdram, std::uint32_t style) {
    return large_font_in_use(rdram, style) ? large_line_height : small_line_height;
}

struct Glyph {
    std::uint32_t record;
    std::int32_t n; // 2 x character number, -1 for an absent two-byte character
};

Glyph look_up_glyph(const std::uint8_t* rdram, std::uint32_t p, std::uint32_t style) {
    const std::uint8_t c = lbu(rdram, p);
    std::int32_t n;
    if (is_lead_byte(c)) {
        const std::int32_t k = text::find_wide_character(rdram, c, lbu(rdram, p + 1));
        n = k < 0 ? -1 : 2 * k;
    } else {
        const std::int32_t k = text::find_narrow_character(rdram, c);
        n = k < 0 ? 0 : 2 * k;
    }
    if (large_font_in_use(rdram, style)) {
        return {n < 0 ? large_default_glyph : lw(rdram, large_font_block) + 33u * static_cast<std::uint32_t>(n), n};
    }
    return {n < 0 ? small_default_glyph : small_font_glyphs + 14u * static_cast<std::uint32_t>(n), n};
}

struct Columns {
    std::int32_t first;
    std::int32_t end;
};

Columns glyph_columns(const std::uint8_t* rdram, std::uint32_t record, bool large) {
    if (large) {
        return {lbu(rdram, record), lbu(rdram, record + 1)};
    }
    const std::uint8_t extents = lbu(rdram, record + 1);
    return {extents >> 4, extents & 15};
}

std::int32_t glyph_width(const std::uint8_t* rdram, std::uint32_t p, std::uint32_t style) {
    const bool large = large_font_in_use(rdram, style);
    if ((style & text_style::fixed_pitch) != 0) {
        return large ? 24 : 14;
    }
    const Columns col = glyph_columns(rdram, look_up_glyph(rdram, p, style).record, large);
    if (col.end < col.first) {
        return large ? 6 : 4;
    }
    return col.end - col.first + 1;
}

// Where pixels may go: the row length in pixels, and the number of rows when it is known.
struct Image {
    std::uint32_t block;
    std::int64_t stride;
    std::int64_t height; // -1: not known, rows are not clipped
};

void or_pixel(std::uint8_t* rdram, const Image& image, std::int64_t x, std::int64_t y, std::uint8_t value) {
    if (x < 0 || x >= image.stride || y < 0 || (image.height >= 0 && y >= image.height)) {
        return;
    }
    const std::uint32_t at =
        image.block + static_cast<std::uint32_t>((image.stride * y) / 2) + static_cast<std::uint32_t>(x >> 1);
    const std::uint8_t nibble =
        (x & 1) == 0 ? static_cast<std::uint8_t>(value << 4) : static_cast<std::uint8_t>(value & 15);
    sb(rdram, at, static_cast<std::uint8_t>(lbu(rdram, at) | nibble));
}

// Draws the glyph of the character at p with its top-left at (x, y); returns its advance.
std::int32_t draw_glyph(std::uint8_t* rdram, std::uint32_t p, const Image& image, std::int64_t x, std::int64_t y,
                        std::uint32_t style) {
    const bool large = large_font_in_use(rdram, style);
    const std::uint32_t record = look_up_glyph(rdram, p, style).record;
    const std::int64_t dir = (style & text_style::mirrored) != 0 ? -1 : 1;
    const std::uint8_t ink = lbu(rdram, text_colour) & 15u;
    Columns col;
    if ((style & text_style::fixed_pitch) != 0) {
        col = large ? Columns{0, 23} : Columns{1, 14};
    } else {
        col = glyph_columns(rdram, record, large);
    }
    if (col.end < col.first) {
        return large ? 6 : 4;
    }
    const std::int32_t first_row = large ? 1 : 0;
    const std::int32_t last_row = large ? 21 : 12;
    for (std::int32_t r = first_row; r <= last_row; ++r) {
        std::uint32_t bits;
        std::int32_t row_width;
        if (large) {
            const std::uint32_t at = record + 3u * static_cast<std::uint32_t>(r);
            bits = (lbu(rdram, at) << 16) | (lbu(rdram, at + 1) << 8) | lbu(rdram, at + 2);
            row_width = 24;
        } else {
            bits = lhu(rdram, record + 2u + 2u * static_cast<std::uint32_t>(r));
            row_width = 16;
        }
        for (std::int32_t l = col.first; l < col.end; ++l) {
            // Columns past the row's bits are background.
            if (l < row_width && ((bits >> (row_width - 1 - l)) & 1u) == 0) {
                or_pixel(rdram, image, x + (l - col.first) * dir, y + r, ink);
            }
        }
    }
    return col.end - col.first + 1;
}

enum class Kind { End, Glyph, Icon, Spacing, Colour, Name, LineFeed };

struct Element {
    Kind kind = Kind::End;
    std::uint32_t advance = 0;
    std::uint8_t arg = 0; // icon digit, spacing digit or colour letter
};

// The element at p, per the markup.
Element parse_element(const std::uint8_t* rdram, std::uint32_t p) {
    auto byte_at = [&](std::uint32_t i) -> std::uint8_t { return text::readable(p + i) ? lbu(rdram, p + i) : 0; };
    const std::uint8_t c = byte_at(0);
    if (c == 0) {
        return {};
    }
    if (c == line_feed) {
        return {Kind::LineFeed, 1};
    }
    if (c == '$' || c == '%' || c == '@' || c == '#') {
        const std::uint8_t next = byte_at(1);
        if (next == 0) {
            return {};
        }
        if (next == c) {
            return {Kind::Glyph, 2};
        }
        switch (c) {
        case '$': return {Kind::Icon, 2, next};
        case '@': return {Kind::Colour, 2, next};
        case '#': return {Kind::Spacing, 2, next};
        default:
            if (byte_at(2) == 0 || byte_at(3) == 0) {
                return {};
            }
            return {Kind::Name, 4};
        }
    }
    if (is_lead_byte(c)) {
        if (byte_at(1) == 0) {
            return {};
        }
        return {Kind::Glyph, 2};
    }
    return {Kind::Glyph, 1};
}

struct CharacterChoice {
    std::uint32_t id;
    std::uint32_t variant;
};

// The character that the three bytes of a name escape at p name.
CharacterChoice parse_name(const std::uint8_t* rdram, std::uint32_t p) {
    const std::uint8_t b0 = lbu(rdram, p);
    const std::uint8_t b2 = lbu(rdram, p + 2);
    if (b0 == 'P' || b0 == 'p') {
        // The player index is masked to the four players, so a stray value reads no other data.
        const std::uint32_t player = b2 == '0' ? lw(rdram, text_player_index) & 3u : (b2 + 3u) & 3u;
        return {lw(rdram, tvn2::play::slot_codes + 4 * player), lw(rdram, tvn2::play::slot_variants + 4 * player)};
    }
    const std::int32_t id = markup_digit(b0) * 256 + markup_digit(lbu(rdram, p + 1)) * 16 + markup_digit(b2);
    return {static_cast<std::uint32_t>(id), 0};
}

// The address of the second name of the character named at p.
std::uint32_t name_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t p) {
    const CharacterChoice who = parse_name(rdram, p);
    return call(rdram, ctx, func_80009B10, who.id, who.variant);
}

// Calls fn(character address) for each character of a name, as plain glyphs.
template <typename Fn> void for_each_name_character(const std::uint8_t* rdram, std::uint32_t name, Fn fn) {
    for (std::uint32_t i = 0; i < max_name_bytes && text::readable(name + i);) {
        const std::uint8_t c = lbu(rdram, name + i);
        if (c == 0) {
            return;
        }
        const bool two = is_lead_byte(c);
        if (two && (!text::readable(name + i + 1) || lbu(rdram, name + i + 1) == 0)) {
            return;
        }
        fn(name + i);
        i += two ? 2 : 1;
    }
}

std::int64_t name_width(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t p, std::uint32_t style) {
    std::int64_t width = 0;
    for_each_name_character(rdram, name_text(rdram, ctx, p),
                            [&](std::uint32_t c) { width += glyph_width(rdram, c, style); });
    return width;
}

std::uint8_t colour_of_letter(const std::uint8_t* rdram, std::uint8_t letter) {
    const std::uint8_t fallback = lbu(rdram, text_default_colour);
    switch (letter | 0x20) {
    case 'b': return 13;
    case 'c': return 7;
    case 'g': return 12;
    case 'h': return fallback == 15 ? 11 : fallback;
    case 'k': return 1;
    case 'o': return 9;
    case 'p': return 6;
    case 'r': return 10;
    case 'w': return 15;
    case 'y': return 11;
    default: return fallback;
    }
}

} // namespace

// Glyph look-up: a0 character address, a1 style. v0 = glyph record; v1 = 2 x character number,
// -1 for a two-byte character missing from WideCharacterTable (its font's default record).
void func_80007254(std::uint8_t* rdram, GuestContext* ctx) {
    const Glyph g = look_up_glyph(rdram, reg32(ctx->r4), reg32(ctx->r5) & 0xFFFFu);
    set_result32(ctx, g.record);
    ctx->r3 = g.n;
}

// v0 = the CharacterId that the three bytes a0 of a name escape name.
void func_80007390(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, parse_name(rdram, reg32(ctx->r4)).id);
}

// v0 = width in pixels of the name that the three bytes a0 of a name escape insert, style a1.
void func_800074B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const std::uint32_t style = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x20);
    set_result32(ctx, static_cast<std::uint32_t>(name_width(rdram, ctx, p, style)));
}

// Draws one glyph: a0 character, a1 pixel block, a2 x, a3 y, sp+16 stride in pixels, sp+20
// style. v0 = the advance. Pixels outside the row (x below 0 or from the stride on) are dropped.
void func_80007660(std::uint8_t* rdram, GuestContext* ctx) {
    const Image image{reg32(ctx->r5), static_cast<std::int32_t>(arg(rdram, ctx, 4)), -1};
    const std::int32_t x = static_cast<std::int32_t>(reg32(ctx->r6));
    const std::int32_t y = static_cast<std::int32_t>(reg32(ctx->r7));
    const std::uint32_t style = arg(rdram, ctx, 5) & 0xFFFFu;
    set_result32(ctx, static_cast<std::uint32_t>(draw_glyph(rdram, reg32(ctx->r4), image, x, y, style)));
}

// v0 = address of icon a0.
void func_800078C0(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, text_icons + text_icon_bytes * reg32(ctx->r4));
}

// Measures the text of the TextImageRecord a0 with style a1 and sets its size, stride, height
// and width (TextImageMargin around it; slanted text is widened).
void func_800078DC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t style = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x20);
    const std::int64_t line = line_height(rdram, style);
    const std::int64_t margin = static_cast<std::int32_t>(lw(rdram, text_image_margin));
    std::int64_t x = 0;
    std::int64_t widest = 0;
    std::int64_t height = line;
    std::uint32_t p = lw(rdram, record + ti::key);
    for (;;) {
        const Element e = parse_element(rdram, p);
        if (e.kind == Kind::End) {
            break;
        }
        if (e.kind == Kind::LineFeed) {
            if ((style & text_style::single_line) != 0) {
                break;
            }
            x = 0;
            height += line;
        } else if (e.kind == Kind::Glyph) {
            x += glyph_width(rdram, p, style);
        } else if (e.kind == Kind::Icon) {
            x += text_icon_width;
        } else if (e.kind == Kind::Spacing) {
            x += markup_digit(e.arg);
        } else if (e.kind == Kind::Name) {
            x += name_width(rdram, ctx, p + 1, style);
        }
        if (x > widest) {
            widest = x;
        }
        p += e.advance;
    }
    height += 1 + 2 * margin;
    std::int64_t width = widest + 1 + 2 * margin;
    if ((style & text_style::slanted) != 0) {
        width += large_font_in_use(rdram, style) ? 16 : 8;
    }
    const std::uint16_t stride16 = static_cast<std::uint16_t>((width + 17) & ~std::int64_t{15});
    const std::uint16_t height16 = static_cast<std::uint16_t>(height);
    sh(rdram, record + ti::stride, stride16);
    sh(rdram, record + ti::height, height16);
    sh(rdram, record + ti::width, static_cast<std::uint16_t>(width));
    sw(rdram, record + ti::size, static_cast<std::uint32_t>(stride16) * height16 / 2);
}

// Renders the text of the TextImageRecord a0 with style a1 into its (cleared) pixel block.
void func_80007D44(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t style = reg32(ctx->r5) & 0xFFFFu;
    StackFrame frame(ctx, 0x20);
    const std::uint8_t colour = style_text_colours[(style >> 8) & 7u];
    sb(rdram, text_colour, colour);
    sb(rdram, text_default_colour, colour);
    sb(rdram, outline_colour, style_outline_colours[(style >> 12) & 7u]);

    const Image image{lw(rdram, record + ti::pixels), lhu(rdram, record + ti::stride), lhu(rdram, record + ti::height)};
    const std::int64_t width = lhu(rdram, record + ti::width);
    const std::int64_t margin = static_cast<std::int32_t>(lw(rdram, text_image_margin));
    const bool mirrored = (style & text_style::mirrored) != 0;
    const std::int64_t dir = mirrored ? -1 : 1;
    const std::int64_t line = line_height(rdram, style);
    std::int64_t pen_x = mirrored ? width - margin : margin;
    std::int64_t pen_y = margin;
    std::uint32_t p = lw(rdram, record + ti::key);
    for (;;) {
        const Element e = parse_element(rdram, p);
        if (e.kind == Kind::End) {
            break;
        }
        switch (e.kind) {
        case Kind::Glyph: pen_x += dir * draw_glyph(rdram, p, image, pen_x, pen_y, style); break;
        case Kind::Icon: {
            const std::uint32_t icon = text_icons + text_icon_bytes * static_cast<std::uint32_t>(markup_digit(e.arg));
            for (std::uint32_t row = 0; row < text_icon_height; ++row) {
                for (std::uint32_t column = 0; column < text_icon_width; ++column) {
                    const std::uint8_t b = lbu(rdram, icon + row * text_icon_row_bytes + column / 2);
                    const std::uint8_t value = (column & 1u) == 0 ? b >> 4 : b & 15u;
                    if (value != 0) {
                        or_pixel(rdram, image, pen_x + static_cast<std::int64_t>(column) * dir, pen_y + row, value);
                    }
                }
            }
            pen_x += dir * text_icon_width;
            break;
        }
        case Kind::Spacing: pen_x += dir * markup_digit(e.arg); break;
        case Kind::Colour: sb(rdram, text_colour, colour_of_letter(rdram, e.arg)); break;
        case Kind::Name: {
            std::int64_t name_x = pen_x;
            std::int64_t total = 0;
            for_each_name_character(rdram, name_text(rdram, ctx, p + 1), [&](std::uint32_t c) {
                const std::int32_t w = draw_glyph(rdram, c, image, name_x, pen_y, style);
                name_x += dir * w;
                total += w;
            });
            pen_x += dir * total;
            break;
        }
        case Kind::LineFeed:
            if ((style & text_style::single_line) != 0) {
                return;
            }
            pen_x = mirrored ? width : 0;
            pen_y += line;
            break;
        case Kind::End: break;
        }
        p += e.advance;
    }
}
