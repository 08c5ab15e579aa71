// Sub-overlay B: the panels of kinds 0x6A and 0x68, whose look follows variant bit 7. Kind 0x6A
// draws a grid of tiles with the glyphs of set-up entries (in two passes: the tiles, then the
// labels and glyphs) or a gauge panel with ticks, a label and a number; kind 0x68 the panel of one
// of four listed records, with its four field texts when the record is filled.
#include "menu_drawer_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

constexpr std::uint32_t field_texts = 0x510Du; // field-text codes 0x510D-0x5110

// A quad over the pairs with texture coordinates 0 .. w and 0 .. h texels.
void texel_quad(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t xs, std::uint32_t ys,
                std::int32_t w, std::int32_t h) {
    pool_quad_over(rdram, ctx, dl, xs, ys, 0, w << 5, 0, h << 5);
}
void message_texture(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t m) {
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_800E9E64, w, m, 0x30); });
}

// The tile grid: pass 0 the tiles, pass 1 the label and the glyphs of entries e .. e + count - 1,
// five to a row 48 apart and 12 down.
void tile_grid(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, const Layout& p,
               std::uint32_t idx, std::uint32_t xs, std::uint32_t ys) {
    const std::int32_t count = static_cast<std::int8_t>(lbu(rdram, n + node::cursor_row));
    const std::uint32_t e = lbu(rdram, n + node::first_entry);
    dl.append(set_prim, lbu(rdram, n + node::alpha));
    for (std::uint32_t pass = 0; pass < 2; ++pass) {
        put_pair(rdram, xs, p.x(0), p.x(6));
        put_pair(rdram, ys, p.y(6), p.y(7));
        if (pass == 0) {
            load_texture(rdram, ctx, dl, lhu(rdram, dr::tile_keys + 2u * idx));
            texel_quad(rdram, ctx, dl, xs, ys, 64, 64);
        } else {
            detail::text_palette(rdram, ctx, dl);
            message_texture(rdram, ctx, dl, 0xF137u + idx);
            texel_quad(rdram, ctx, dl, xs, ys, 24, 14);
        }
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t dx = 48 * (i % 5), dy = 12 * (i / 5);
            put_pair(rdram, xs, p.x(6) + dx, p.x(7) + dx);
            put_pair(rdram, ys, p.y(6) + dy, p.y(7) + dy);
            if (pass == 0) {
                texel_quad(rdram, ctx, dl, xs, ys, 64, 64);
                continue;
            }
            const std::uint32_t glyph = call(rdram, ctx, func_8011DA18, e + u32(i));
            text_in_box(rdram, ctx, dl, call(rdram, ctx, func_800F0C80, glyph, 0x30), xs, ys, 0x50);
        }
    }
}

// The gauge panel: the frame, a gauge 6 per unit of +0x62's high byte, one tick per count, the
// label (message 0xF137 + idx and the entry's state, or the fixed text for index 0) and the count.
void gauge_panel(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, const Layout& p,
                 std::uint32_t idx, std::uint32_t xs, std::uint32_t ys) {
    const std::int32_t count = static_cast<std::int8_t>(lbu(rdram, n + node::cursor_row));
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    dl.append(set_prim, grey_prim(lbu(rdram, n + node::grey), alpha));
    put_pair(rdram, xs, p.x(0), p.x(4));
    put_pair(rdram, ys, p.y(0), p.y(4));
    shift_pairs(rdram, ctx, u32(lh(rdram, n + node::direction)), xs, ys);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, 0x33, xs, ys); });
    load_texture(rdram, ctx, dl, lhu(rdram, dr::tile_keys + 2u * idx));
    const std::int32_t length = 6 * s32(lhu(rdram, n + node::parameter) >> 8);
    put_pair(rdram, xs, p.x(2), p.x(2) + length);
    put_pair(rdram, ys, p.y(3), p.y(4));
    dl.append(set_prim, half_bright | (alpha >> 1));
    texel_quad(rdram, ctx, dl, xs, ys, 64, 64);
    dl.append(set_prim, alpha);
    for (std::int32_t i = 0; i < count; ++i) {
        put_pair(rdram, xs, p.x(0) + 6 * i, p.x(8) + 6 * i);
        texel_quad(rdram, ctx, dl, xs, ys, 64, 64);
    }
    detail::text_palette(rdram, ctx, dl);
    put_pair(rdram, ys, p.y(0), p.y(1));
    if (idx == 0) {
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_800F260C, w, dr::gauge_zero_label, 0x30); });
    } else {
        message_texture(rdram, ctx, dl, 0xF137u + idx);
        put_pair(rdram, xs, p.x(0), p.x(1));
        texel_quad(rdram, ctx, dl, xs, ys, 32, 14);
        message_texture(rdram, ctx, dl, call(rdram, ctx, func_8011DA54, idx - 1) == 0 ? 0xF180u : 0xF17Eu);
    }
    put_pair(rdram, xs, p.x(1), p.x(5));
    texel_quad(rdram, ctx, dl, xs, ys, 80, 14);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_800F282C, w, u32(count), 0x30); });
    put_pair(rdram, xs, p.x(5), p.x(3));
    texel_quad(rdram, ctx, dl, xs, ys, 32, 14);
}

} // namespace

// Tile or gauge panel (kind 0x6A; a0 cursor word, a1 node, a2 variant: bit 7 the gauge, & 0xF the
// tile image and label).
// @size 0xAA8
void func_8013F368(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    if ((v & 0x80u) != 0) {
        gauge_panel(rdram, ctx, dl, n, p, v & 0xFu, xs, ys);
    } else {
        tile_grid(rdram, ctx, dl, n, p, v & 0xFu, xs, ys);
    }
    dl.store();
}

// Listed record panel (kind 0x68; a0 cursor word, a1 node, a2 variant: & 3 the record, bit 7 the
// compact panel with the record's name only).
// @size 0x440
void func_8013FE10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const std::uint32_t k = v & 3u;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    const auto field_image = [&](std::uint32_t j, std::uint32_t flags) {
        return call(rdram, ctx, func_800F0C80, call(rdram, ctx, func_80139290, field_texts + j, k), flags);
    };
    if ((v & 0x80u) != 0) {
        put_pair(rdram, xs, p.x(2), p.x(3));
        put_pair(rdram, ys, p.y(2), p.y(3));
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, 0x33, xs, ys); });
        if (const std::uint32_t image = field_image(0, 0x30); image != 0) {
            put_pair(rdram, xs, p.x(0), p.x(1));
            put_pair(rdram, ys, p.y(0), p.y(1));
            dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 0, 0x50); });
        }
        dl.store();
        return;
    }
    dl.append(set_prim, grey_prim(lbu(rdram, n + node::grey), alpha));
    put_pair(rdram, xs, p.x(0), p.x(1));
    put_pair(rdram, ys, p.y(0), p.y(1));
    shift_pairs(rdram, ctx, u32(lh(rdram, n + node::direction)), xs, ys);
    const bool filled = lbu(rdram, tvn2::menu::commands::slot_summaries + dr::list_record::bytes * k) != 0;
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, filled ? 0x1Cu : 0x27u, xs, ys); });
    dl.append(set_prim, alpha);
    detail::text_palette(rdram, ctx, dl);
    if (!filled) {
        put_pair(rdram, xs, p.x(12), p.x(13));
        put_pair(rdram, ys, p.y(12), p.y(13));
        text_in_box(rdram, ctx, dl, call(rdram, ctx, func_800E9EB8, 0xF18C, 0x8030), xs, ys, 0x80);
        dl.store();
        return;
    }
    for (std::uint32_t j = 0; j < 4; ++j) {
        const std::uint32_t image = field_image(j, 0x8030);
        if (image == 0) {
            continue;
        }
        // Each field's box ends 4 left of its right point; the point's s is the width argument.
        put_pair(rdram, xs, p.x(2 + 2 * j), p.x(3 + 2 * j) - 4);
        put_pair(rdram, ys, p.y(2 + 2 * j), p.y(3 + 2 * j));
        const std::int32_t span = p.s(3 + 2 * j);
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 0, u32(span)); });
    }
    dl.store();
}
