// Sub-overlay B: the text table (kind 0x7C) and the slider (kind 0x7D). Both mark their cursor
// with the red ring of the list at 0x8016E480, drawn from eight vertices in slots 24-31 (outer
// corners, then inner corners, each top-left, top-right, bottom-left, bottom-right).
//
// A part whose vertices the pool has no room for is left out, and with it what it would have
// drawn from them (the cursor cell, a tick, the range and its ring).
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/text.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

constexpr std::uint32_t red = 0xFF0000FFu;

// Position and colour of one vertex (z = 0; texture coordinates untouched).
void put_point(std::uint8_t* rdram, std::uint32_t v, std::int32_t x, std::int32_t y, std::uint32_t rgba) {
    sh(rdram, v + 0, static_cast<std::uint16_t>(x));
    sh(rdram, v + 2, static_cast<std::uint16_t>(y));
    sh(rdram, v + 4, 0);
    put_colour(rdram, v, rgba);
}

// Four corners x0..x1 by y0..y1 from vertex v on, each with its colour.
void put_corners(std::uint8_t* rdram, std::uint32_t v, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                 std::int32_t y1, const std::uint32_t (&rgba)[4]) {
    put_point(rdram, v, x0, y0, rgba[0]);
    put_point(rdram, v + vertex_bytes, x1, y0, rgba[1]);
    put_point(rdram, v + 2 * vertex_bytes, x0, y1, rgba[2]);
    put_point(rdram, v + 3 * vertex_bytes, x1, y1, rgba[3]);
}

// Takes n vertices when the pool has room for them: their address, or 0.
std::uint32_t take_if_room(std::uint8_t* rdram, std::uint32_t n) {
    if (!vertex_room(rdram, n)) {
        return 0;
    }
    return take_vertices(rdram, n);
}

// The block load of a text image's 4-bit texels, w x h, into tile 7 and its tile 0.
void load_text_texels(DlCursor& dl, std::uint32_t texels, std::int32_t w, std::int32_t h) {
    const std::int32_t n = std::min<std::int32_t>(2048, (dr::mul_s32(w, h) + 3) >> 2);
    const std::int32_t dxt = w < 16 ? 2048 : (2047 + w / 16) / (w / 16);
    dl.append(0xFD500000u, texels - 0x80000000u);
    dl.append(0xF5500000u, 0x07000000u);
    dl.load_sync();
    dl.append(0xF3000000u, 0x07000000u | (u32(n - 1) & 0xFFFu) << 12 | (u32(dxt) & 0xFFFu));
    dl.pipe_sync();
    dl.append(0xF5400000u | (u32((w << 5) + 448) & 0x3FE00u), 0);
    dl.append(0xF2000000u, (u32(w - 1) & 0xFFFu) << 14 | (u32(h - 1) & 0xFFFu) << 2);
}

} // namespace

// Text table (kind 0x7C; a0 cursor word, a1 node, a2 the node again): a backdrop, six lines of
// the list text, the scroll bar, and the pulsing ring around the cursor cell with the cell's text
// enlarged over it.
// @size 0xBB0
void func_80132D9C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t v = lbu(rdram, n + node::variant);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x40);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);

    const std::int32_t c = s32(lw(rdram, dr::table_frames) + 1u); // wraps as the 32-bit counter does
    sw(rdram, dr::table_frames, u32(c));
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    dl.append(set_prim, alpha / 2);
    load_texture(rdram, ctx, dl, 53);
    pool_quad(rdram, ctx, dl, p.x(0), p.x(1), p.y(0), p.y(1), 0, p.s(1) << 5, 0, p.t(1) << 5);
    const std::uint32_t page = v == 0x45 ? u32(lh(rdram, n + node::first)) : lhu(rdram, n + node::parameter);

    std::int32_t m = 0;
    const std::int32_t t = s32(lw(rdram, dr::table_column));
    if (t <= 14) {
        const dr::Span sx = dr::table_cell_span(v, t);
        const std::int32_t z = s32(lw(rdram, dr::table_row));
        const std::int32_t y0 = dr::mul_s32(14, z), y1 = dr::add_s32(y0, 14);
        const std::int32_t s = dr::table_pulse(c);
        if (const std::uint32_t at = take_if_room(rdram, 12); at != 0) {
            dl.append(vtx_command(12, 20), physical_of(rdram, ctx, at));
            // Positions are stored as their low halves; the sums wrap as the guest's do.
            const auto grown = [&](std::int32_t a, std::int32_t g) { return dr::add_s32(a, g); };
            put_vertex(rdram, at, sx.x0 - 5, grown(y0, -5), 0, 0);
            put_vertex(rdram, at + vertex_bytes, sx.x1 + 5, grown(y0, -5), 0x300, 0);
            put_vertex(rdram, at + 2 * vertex_bytes, sx.x0 - 5, grown(y1, 5), 0, 0x300);
            put_vertex(rdram, at + 3 * vertex_bytes, sx.x1 + 5, grown(y1, 5), 0x300, 0x300);
            put_corners(rdram, at + 4 * vertex_bytes, sx.x0 - s, grown(y0, -s), sx.x1 + s, grown(y1, s),
                        {red, red, red, red});
            put_corners(rdram, at + 8 * vertex_bytes, sx.x0 - s + 1, grown(y0, 1 - s), sx.x1 + s - 1, grown(y1, s - 1),
                        {red, red, red, red});
            m = (v & 0x40u) != 0 ? -1 : 1;
        }
    }
    dl.append(set_prim, alpha);
    const std::int32_t lines = s32(lw(rdram, dr::table_lines));
    if (m != 0 && lines > 6) {
        put_pair(rdram, xs, p.x(2), p.x(3));
        put_pair(rdram, ys, p.y(2), p.y(3));
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012DE64, w, page, 6, u32(lines), xs, ys); });
    }
    detail::text_palette(rdram, ctx, dl);

    const std::uint32_t buffer = call(rdram, ctx, func_80127E84, v, page);
    if (buffer != 0) {
        dl.append(0xE3001201u, 0x00000000u);
        const std::uint32_t f = (v & 0x40u) == 0 ? 0x0034u : 0x0030u;
        for (std::int32_t i = 0; i < 6; ++i) {
            const std::uint32_t image = call(rdram, ctx, func_800F0C80, buffer + 64u * u32(i), f);
            if (image == 0 || !readable(image, 0x10)) {
                continue;
            }
            load_text_texels(dl, lw(rdram, image + text_image::pixels), lh(rdram, image + text_image::stride),
                             lh(rdram, image + text_image::height));
            const std::int32_t y0 = 14 * i - (i == 2 ? 1 : 0);
            pool_quad(rdram, ctx, dl, p.x(4), p.x(5), y0, 14 * i + 14, 0, 7200, 0, 480);
        }
    }
    dl.pipe_sync();
    dl.append(0xE3001201u, 0x00002000u);
    if (m != 0) {
        dl.append(combine_shade_w0, combine_shade_w1);
        if (m == 1) {
            dl.append(set_prim, alpha / 2);
            dl.append(0x07303236u, 0x00303634u);
        }
        dl.append(set_prim, alpha);
        dl.call_list(dr::ring_list);
        if (m == 1) {
            const std::uint32_t key = call(rdram, ctx, func_801278A8, call(rdram, ctx, func_8015C5D4));
            std::uint32_t image = 0;
            dl.nested([&](std::uint32_t w) { image = call(rdram, ctx, func_800F260C, w, key, 0x8034); });
            if (image != 0) {
                dl.append(0x07282A2Eu, 0x00282E2Cu);
            }
        }
    }
    dl.store();
}

// Slider (kind 0x7D; a0 cursor word, a1 node, a2 variant v): the gradient track filled to the
// level of the slider's entry, ticks or the darkened rest, the selected range with its ring, the
// value picture over the fill and the caption. A value picture that cannot be fetched leaves the
// list as it was (its vertices stay taken).
// @size 0xA60
void func_8013394C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const std::uint32_t e = v & 0x7Fu;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    // The slider appends through a copy of the cursor, stored back only once it is drawn whole.
    const std::uint32_t local = frame.at(0x30);
    sw(rdram, local, lw(rdram, word));
    DlCursor dl(rdram, local);

    std::uint32_t caption = 0;
    const std::uint32_t value_text = (v & 0x80u) != 0 ? value_editor::opened_text : value_editor::working_text;
    if ((v & 0x80u) != 0) {
        caption = call(rdram, ctx, func_800E9EE8, 0xF15Au);
    } else if (e == 0x17) {
        caption = call(rdram, ctx, func_801270A0, lhu(rdram, n + node::parameter));
    } else {
        caption = call(rdram, ctx, func_800E9EE8, dr::slider_caption(e));
    }
    const std::int32_t level = s32(call(rdram, ctx, func_8015BF78, e | 0x5100u) & 0xFFu);
    const std::int32_t span = dr::sub_s32(p.x(3), p.x(2));
    const std::int32_t fill = level < 32 ? dr::mul_s32(span, level) / 32 : span;
    const std::int32_t d = 7 * level + 4;

    const std::uint32_t track = take_if_room(rdram, 6);
    if (track == 0) {
        return;
    }
    dl.append(vtx_command(6, 0), physical_of(rdram, ctx, track));
    put_vertex(rdram, track, p.x(0), p.y(0), 0, 0);
    put_vertex(rdram, track + vertex_bytes, p.x(1), p.y(0), 0xFE0, 0);
    put_vertex(rdram, track + 2 * vertex_bytes, p.x(0), p.y(1), 0, 0x3E0);
    put_vertex(rdram, track + 3 * vertex_bytes, p.x(1), p.y(1), 0xFE0, 0x3E0);
    for (std::uint32_t i = 0; i < 4; ++i) {
        put_colour(rdram, track + vertex_bytes * i, i == 0 || i == 3 ? white : black);
    }
    put_vertex(rdram, track + 4 * vertex_bytes, p.x(2) + fill, -7, 0xFE0, 0);
    put_colour(rdram, track + 4 * vertex_bytes, white);
    put_vertex(rdram, track + 5 * vertex_bytes, p.x(2) + fill, 7, 0xFE0, 0x1E0);
    put_colour(rdram, track + 5 * vertex_bytes, black);

    dl.append(set_prim, grey_prim(lbu(rdram, n + node::grey), alpha));
    dl.append(combine_texture_w0, combine_texture_w1);
    load_texture(rdram, ctx, dl, 51);
    dl.append(0x0700080Au, 0x00000A04u);
    dl.pipe_sync();
    dl.append(set_prim, alpha / 4);
    dl.append(combine_shade_w0, combine_shade_w1);
    dl.append(textured_quad_w0, textured_quad_w1);

    const std::uint32_t picture = call(rdram, ctx, func_800F0C80, value_text, 0x80000034u);
    if (picture == 0 || !readable(picture, 0x12)) {
        return;
    }
    // x of tick position k along the fill.
    const auto along = [&](std::int32_t k) {
        return dr::add_s32(p.x(2) + 1, dr::trunc_div(dr::mul_s32(dr::mul_s32(7, k), fill), d));
    };
    std::uint32_t ring = 0;
    std::int32_t xa = 0, xz = 0;
    if ((v & 0x80u) == 0) {
        for (std::int32_t k = 0; k < level; k += 2) {
            const std::uint32_t at = take_if_room(rdram, 4);
            if (at == 0) {
                break;
            }
            dl.append(vtx_command(4, 8), physical_of(rdram, ctx, at));
            put_corners(rdram, at, along(k), -6, along(dr::add_s32(k, 2)), 8, {white, black, black, white});
            dl.append(0x07101216u, 0x00101614u);
        }
        if (s32(lw(rdram, dr::table_column)) <= 14 && lbu(rdram, tvn2::menu::pulse_level) >= 0x40) {
            const std::uint32_t b = call(rdram, ctx, func_8015BF90, e | 0x5100u);
            const std::int32_t w = s32(lw(rdram, dr::slider_range_at));
            std::int32_t a = w, z = dr::add_s32(w, 2);
            if ((b & 1u) != 0) {
                const std::uint32_t pair = dr::slider_range_pairs + 2u * u32(w);
                a = readable(pair, 2) ? lbu(rdram, pair) : 0;
                z = readable(pair, 2) ? lbu(rdram, pair + 1) : 0;
            } else if ((b & 2u) != 0) {
                a = dr::mul_s32(6, w);
                z = dr::add_s32(a, 4);
            }
            xa = along(a);
            xz = along(z);
            if (const std::uint32_t at = take_if_room(rdram, 4); at != 0) {
                dl.append(set_prim, alpha / 2);
                dl.append(vtx_command(4, 16), physical_of(rdram, ctx, at));
                put_corners(rdram, at, xa, -6, xz, 8, {white, white, white, white});
                dl.append(0x07202226u, 0x00202624u);
                ring = 1;
            }
        }
    } else {
        dl.append(0x0702080Au, 0x00020A06u);
    }
    const std::int32_t width = std::max(d, s32(lh(rdram, picture + text_image::width)));
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    dl.append(set_prim, alpha);
    detail::text_palette(rdram, ctx, dl);
    put_pair(rdram, xs, p.x(2), p.x(2) + fill);
    put_pair(rdram, ys, p.y(2), p.y(3));
    dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, picture, xs, ys, 4, u32(width)); });
    std::uint32_t image = 0;
    dl.nested([&](std::uint32_t w) { image = call(rdram, ctx, func_800F260C, w, caption, 0x0030); });
    if (image != 0) {
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(0), p.y(1));
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 4, 48); });
    }
    if (ring != 0) {
        if (const std::uint32_t at = take_if_room(rdram, 8); at != 0) {
            dl.append(vtx_command(8, 24), physical_of(rdram, ctx, at));
            put_corners(rdram, at, dr::add_s32(xa, -1), -7, dr::add_s32(xz, 1), 9, {red, red, red, red});
            put_corners(rdram, at + 4 * vertex_bytes, xa, -6, xz, 8, {red, red, red, red});
            dl.call_list(dr::ring_list);
        }
    }
    sw(rdram, word, dl.at());
}
