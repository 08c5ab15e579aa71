// Sub-overlay B: the colour swatch rows (kind 0x54) and the choice row (kind 0x55). Kind 0x54
// shows up to six option rows, each a label plate with a picture, a strip of colour swatches
// centred on the row's colour and the current swatch, spread out by the node's opening value;
// kind 0x55 shows a title over one choice: a heading, a picture, or the number and name of the
// chosen item, with end caps when there is more than one choice.
//
// Choice records and item lists outside guest memory read as 0; a swatch the vertex pool has no
// room for is left out.
#include "menu_drawer_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"
#include "tvn2/menu_drawers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;
namespace sw = tvn2::menu::drawers::swatch;
namespace tl = tvn2::menu::drawers::table_list;

namespace {

constexpr std::uint32_t xs_at = 0x20u;
constexpr std::uint32_t ys_at = 0x28u;
constexpr std::uint32_t frame_bytes = 0x30u;

std::uint32_t u16_at(const std::uint8_t* rdram, std::uint32_t a) {
    return readable(a, 2) ? lhu(rdram, a) : 0u;
}
std::uint32_t direction_of(const std::uint8_t* rdram, std::uint32_t n) {
    return u32(lh(rdram, n + node::direction));
}

// The shades of a colour word as 0xRRGGBBFF: the colour, half of it and half-way to white.
struct Shades {
    std::uint32_t full, half, light;
};
Shades shades_of(std::uint32_t colour) {
    Shades out{0xFFu, 0xFFu, 0xFFu};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t c = ((colour >> (5 * i)) & 0x1Fu) << 3;
        const std::uint32_t shift = 24 - 8 * i;
        out.full |= c << shift;
        out.half |= (c >> 1) << shift;
        out.light |= ((c + 255) >> 1) << shift;
    }
    return out;
}

void image_quad(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t key, std::uint32_t xs,
                std::uint32_t ys) {
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, key, xs, ys); });
}
void text_over(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t image, std::uint32_t xs,
               std::uint32_t ys, std::uint32_t width) {
    dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 0, width); });
}

// The colour of entry j of a row's group table, or the row's fallback where the entry is 0xFFFF.
std::uint32_t colour_at(const std::uint8_t* rdram, std::uint32_t group, std::uint32_t j, std::uint32_t row) {
    const std::uint32_t c = lhu(rdram, group + 2u * j);
    return c == 0xFFFFu ? lhu(rdram, appearance::shown_colour_words + 2u * row) : c;
}

void swatch(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t xs, std::uint32_t ys, std::int32_t dx,
            std::int32_t dy, std::uint32_t colour) {
    dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8013AAC4, w, xs, ys, u32(dx), u32(dy), colour); });
}

} // namespace

// Swatch (a0 cursor word, a1 x pair, a2 y pair, a3 dx, sp+16 dy, sp+20 colour word): the pairs
// moved by (dx, dy) in place, then a quad shaded from half the colour at the top left through the
// colour to half-way to white at the bottom right, opaque.
// @size 0x248
void func_8013AAC4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t xs = reg32(ctx->r5), ys = reg32(ctx->r6);
    const std::int32_t dx = s32(reg32(ctx->r7));
    const std::int32_t dy = s32(arg(rdram, ctx, 4));
    const Shades c = shades_of(arg(rdram, ctx, 5));
    const std::int32_t x0 = dr::add_s32(pair_a(rdram, xs), dx), x1 = dr::add_s32(pair_b(rdram, xs), dx);
    const std::int32_t y0 = dr::add_s32(pair_a(rdram, ys), dy), y1 = dr::add_s32(pair_b(rdram, ys), dy);
    put_pair(rdram, xs, x0, x1);
    put_pair(rdram, ys, y0, y1);
    DlCursor dl(rdram, word);
    colour_quad(rdram, ctx, dl, x0, x1, y0, y1, {c.half, c.full, c.full, c.light});
    dl.store();
}

// Option rows (a0 cursor word, a1 node, a2 opening value a, 0-127): for the rows of option bits
// 0-5, the label plates (only the first at a = 0) with their pictures, the swatch strips around
// each row's colour (none at a = 0) and each row's current swatch, framed in white when the node
// is at rest with opening mode 0.
// @size 0x834
void func_8013AD0C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t a = s32(reg32(ctx->r6));
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t option = lhu(rdram, n + node::parameter);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    const std::int32_t cursor_row = static_cast<std::int8_t>(lbu(rdram, n + node::cursor_row));
    const std::uint32_t colours = (option & 0x80u) != 0 ? 8u : (option & 0x40u) != 0 ? 4u : 12u;
    const std::uint32_t table = (option & 0x80u) != 0   ? sw::colours_8
                                : (option & 0x40u) != 0 ? sw::colours_4
                                                        : sw::colours_12;
    std::uint32_t shown = 0;
    for (std::uint32_t bit = 0; bit < 6; ++bit) {
        shown += (option >> bit) & 1u;
    }
    const auto colour_byte = [&](std::uint32_t r) { return lbu(rdram, n + node::first + r); };
    const auto group_of = [&](std::uint32_t b) { return table + 2u * (b & 0x30u); };
    const auto dbl = [&](std::uint32_t base, std::uint32_t i) { return ldf(rdram, base + 8u * i); };
    StackFrame frame(ctx, frame_bytes);
    const std::uint32_t xs = frame.at(xs_at), ys = frame.at(ys_at);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);

    for (std::uint32_t r = 0; r < (a == 0 ? (shown != 0 ? 1u : 0u) : shown); ++r) {
        const std::int32_t y = trunc_s32(dbl(sw::g0, 0) * a * r * dbl(sw::g0, 1));
        const std::int32_t x = trunc_s32((127 - a) * dbl(sw::g0, 2));
        put_pair(rdram, xs, p.x(2), dr::add_s32(p.x(4), x));
        put_pair(rdram, ys, dr::add_s32(p.y(2), y), dr::add_s32(p.y(4), y));
        const bool on_cursor = s32(r) == cursor_row;
        if (on_cursor) {
            shift_pairs(rdram, ctx, direction_of(rdram, n), xs, ys);
        } else {
            dl.append(set_prim, half_bright | alpha);
        }
        image_quad(rdram, ctx, dl, sw::label_image, xs, ys);
        if (!on_cursor) {
            dl.append(set_prim, alpha);
        }
        if (a != 0) {
            const std::uint32_t picture = lbu(rdram, appearance::colour_codes + colour_byte(r));
            if (const std::uint32_t image = call(rdram, ctx, func_800F0E44, picture, 0x30); image != 0) {
                detail::text_palette(rdram, ctx, dl);
                put_pair(rdram, xs, p.x(2), p.x(3));
                put_pair(rdram, ys, dr::add_s32(p.y(2), y), dr::add_s32(p.y(3), y));
                text_over(rdram, ctx, dl, image, xs, ys, 24);
            }
        }
    }
    dl.pipe_sync();
    dl.append(combine_shade_w0, combine_shade_w1);

    if (a != 0) {
        for (std::uint32_t r = 0; r < shown; ++r) {
            const std::uint32_t b = colour_byte(r);
            const std::int32_t c = s32(b & 0xFu);
            const std::int32_t ri = s32(r);
            const double h0 = dbl(sw::h0, 0), h1 = dbl(sw::h0, 1), h2 = dbl(sw::h0, 2);
            const std::int32_t y = trunc_s32(h2 * a * ri * h0);
            const std::int32_t s = trunc_s32((8 * ri - 16) - a * h1 * (ri - 2) * h0);
            for (std::int32_t count = 24; count >= 2; --count) {
                const std::int32_t k = (count & 1) != 0 ? -(count >> 1) : count >> 1;
                const std::int32_t j = c + k;
                if (j < 0 || j >= s32(colours)) {
                    continue;
                }
                const std::int32_t dx = trunc_s32(j * a * h1 * h0 + s);
                put_pair(rdram, xs, p.x(0), p.x(1));
                put_pair(rdram, ys, p.y(0), p.y(1));
                swatch(rdram, ctx, dl, xs, ys, dx, y, colour_at(rdram, group_of(b), u32(j), r));
            }
        }
    }

    const bool framed = (option & 0x300u) == 0 && lh(rdram, n + node::opening) == 0;
    for (std::uint32_t r = 0; r < shown; ++r) {
        const std::uint32_t b = colour_byte(r);
        const std::int32_t c = s32(b & 0xFu);
        const std::int32_t ri = s32(r);
        const double j0 = dbl(sw::j0, 0), j1 = dbl(sw::j0, 1), j2 = dbl(sw::j0, 2);
        const std::int32_t y = trunc_s32(j1 * a * ri * j0);
        const std::int32_t dx = trunc_s32(j2 * a * c * j0 + (8 * ri - 16) - j2 * a * (ri - 2) * j0);
        if (framed) {
            const std::int32_t x0 = dr::sub_s32(dr::add_s32(dx, p.x(0)), 1),
                               x1 = dr::add_s32(dr::add_s32(dx, p.x(1)), 1);
            const std::int32_t y0 = dr::sub_s32(dr::add_s32(y, p.y(0)), 1), y1 = dr::add_s32(dr::add_s32(y, p.y(1)), 1);
            colour_quad(rdram, ctx, dl, x0, x1, y0, y1, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
        }
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(0), p.y(1));
        swatch(rdram, ctx, dl, xs, ys, dx, y, colour_at(rdram, group_of(b), u32(c), r));
    }
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    dl.store();
}

// Colour swatch rows (kind 0x54; a0 cursor word, a1 node): the option rows at the opening value of
// the node's opening mode (option bits 8-9): 0 for mode 0x200 and for mode 0x100 at rest, else
// the node's scale (127 at rest).
// @size 0x74
void func_8013B540(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t mode = lhu(rdram, n + node::parameter) & 0x300u;
    const std::int32_t h = lh(rdram, n + node::opening);
    const std::int32_t a = mode == 0x200u || (mode == 0x100u && h == 0) ? 0 : dr::opening_scale(h);
    call(rdram, ctx, func_8013AD0C, word, n, u32(a));
}

// Item texts (a0 cursor word, a1 node, a2 item, a3 dy): the item's number centred over P[5]..P[4]
// and its name over P[4]..P[3], on the row moved down by dy.
// @size 0x198
void func_8013B5B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t item = reg32(ctx->r6);
    const std::int32_t dy = s32(reg32(ctx->r7));
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, frame_bytes);
    const std::uint32_t xs = frame.at(xs_at), ys = frame.at(ys_at);
    DlCursor dl(rdram, word);
    put_pair(rdram, ys, dr::add_s32(p.y(0), dy), dr::add_s32(p.y(1), dy));
    const std::uint32_t number = call(rdram, ctx, func_80126F34, u16_at(rdram, item + dr::choice_item::number));
    if (const std::uint32_t image = call(rdram, ctx, func_800F0C80, number, 0x30); image != 0) {
        put_pair(rdram, xs, p.x(5), p.x(4));
        text_in_box(rdram, ctx, dl, image, xs, ys, 32);
    }
    const std::uint32_t name = call(rdram, ctx, func_800FDBB4, u16_at(rdram, item + dr::choice_item::text));
    if (const std::uint32_t image = call(rdram, ctx, func_800F0C80, name, 0x8030); image != 0) {
        put_pair(rdram, xs, p.x(4), p.x(3));
        text_over(rdram, ctx, dl, image, xs, ys, 144);
    }
    dl.store();
}

// End caps (a0 cursor word, a1 node): the first and the last 16 texels of image 70 at the two ends
// of the plate P[2]..P[3], moved by the set-up's offset direction; nothing without the image.
// @size 0x268
void func_8013B74C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, frame_bytes);
    const std::uint32_t xs = frame.at(xs_at), ys = frame.at(ys_at);
    DlCursor dl(rdram, word);
    if (load_texture(rdram, ctx, dl, sw::cap_image) == 0) {
        dl.store();
        return;
    }
    put_pair(rdram, xs, p.x(2), p.x(3));
    put_pair(rdram, ys, p.y(2), p.y(3));
    shift_pairs(rdram, ctx, pulse_direction(rdram), xs, ys);
    const std::int32_t y0 = pair_a(rdram, ys), y1 = pair_b(rdram, ys);
    pool_quad(rdram, ctx, dl, pair_a(rdram, xs), p.x(10), y0, y1, 0, 512, 0, 512);
    pool_quad(rdram, ctx, dl, p.x(11), pair_b(rdram, xs), y0, y1, 3584, 4096, 0, 512);
    dl.store();
}

// Choice (kind 0x55; a0 cursor word, a1 node, a2 variant v): the plate (image 55) with the
// variant's title, then the heading of its choice record (option bit 15), the picture of the
// option word (a record without items) or the number and name of the item whose id is the option
// word (item 0 when none is); end caps around a heading when both counts are 2 or more.
// @size 0x464
void func_8013B9B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t option = lhu(rdram, n + node::parameter);
    const std::uint32_t g = lbu(rdram, n + node::grey), alpha = lbu(rdram, n + node::alpha);
    const Choice choice = choice_of(rdram, v, lh(rdram, n + node::page));
    const std::uint32_t r = choice.record;
    const bool record = readable(r, dr::choice_record::bytes);
    StackFrame frame(ctx, frame_bytes);
    const std::uint32_t xs = frame.at(xs_at), ys = frame.at(ys_at);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    if (g != 0) {
        dl.append(set_prim, grey_prim(g, alpha));
    }
    put_pair(rdram, xs, p.x(0), p.x(3));
    put_pair(rdram, ys, p.y(0), p.y(3));
    shift_pairs(rdram, ctx, direction_of(rdram, n), xs, ys);
    image_quad(rdram, ctx, dl, sw::plate_image, xs, ys);
    if (g != 0) {
        dl.append(set_prim, alpha);
    }
    const bool heading = (option & 0x8000u) != 0;
    if (heading && choice.count >= 2 && s32(call(rdram, ctx, func_800FD680, v)) >= 2) {
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013B74C, w, n); });
    }
    detail::text_palette(rdram, ctx, dl);
    if (const std::uint32_t title = call(rdram, ctx, func_800E9EB8, choice.title, 0x8030); title != 0) {
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(0), p.y(1));
        text_in_box(rdram, ctx, dl, title, xs, ys, 80);
    }
    const std::uint32_t count = record ? lhu(rdram, r + dr::choice_record::count) : 0u;
    if (heading) {
        const std::uint32_t id = record ? lhu(rdram, r + dr::choice_record::heading) : 0u;
        if (const std::uint32_t image = call(rdram, ctx, func_800E9EB8, id, 0x8030); image != 0) {
            put_pair(rdram, xs, p.x(10), p.x(11));
            text_in_box(rdram, ctx, dl, image, xs, ys, 144);
        }
    } else if (count == 0) {
        if (const std::uint32_t image = call(rdram, ctx, func_800F0E44, option, 0x30); image != 0) {
            put_pair(rdram, xs, p.x(4), p.x(3));
            put_pair(rdram, ys, p.y(4), p.y(3));
            text_over(rdram, ctx, dl, image, xs, ys, 48);
        }
    } else {
        const std::uint32_t chosen = choice_item(rdram, lw(rdram, r + dr::choice_record::items), count, option);
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013B5B4, w, n, chosen, 0); });
    }
    dl.store();
}
