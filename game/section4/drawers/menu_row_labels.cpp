// Sub-overlay B: the slot cards (kind 0x73) and the row labels beside them (kind 0x74). A card
// shows one of four slots: backdrop, emblem, a vertical caption by the entries the mode allows,
// the slot's caption, its name and ten value rows 12 apart; the labels are ten shaded bars with
// the texts of messages 0xF138-0xF141 on them.
//
// A slot record's name index is a word of the match records: one outside the 40 glyph-cache codes
// shows no name.
#include "menu_drawer_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_results.h"
#include "tvn2/play/match_records.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t emblem_asset = 0x4Eu; // + slot
constexpr std::uint32_t no_value = 0x80000000u;
constexpr std::uint32_t two_cells = 0x01000000u;

// One value cell of a row over x0..x1 and the row's ys: the image of u (packed, a number text in
// row 9, the fixed text for a negative u) stretched mirrored to the span of the limit.
void value_cell(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t ys, std::int32_t x0,
                std::int32_t x1, std::uint32_t u, std::uint32_t r, std::int32_t limit, bool two) {
    const bool none = s32(u) < 0;
    std::uint32_t key = 0;
    if (none) {
        key = drawers::row_label::no_value_name;
    } else if (r == 9) {
        key = call(rdram, ctx, func_80126B3C, u);
    } else {
        key = 0xC0000000u | (two ? u & 0x3Fu : u);
    }
    std::uint32_t image = 0;
    dl.nested([&](std::uint32_t w) { image = call(rdram, ctx, func_800F260C, w, key, 0x80000032u); });
    if (image == 0) {
        return;
    }
    const std::int32_t width = readable(image, 0x12) ? lh(rdram, image + text_image::width) : 0;
    const std::int32_t span = width >= limit || none ? width : limit;
    pool_quad(rdram, ctx, dl, x0, x1, pair_a(rdram, ys), pair_b(rdram, ys), span << 5, 0, 0, 0x1C0);
}

} // namespace

// Slot card row (a0 cursor word, a1 value word, a2 row r, a3 layout): one cell with the whole
// value, or two cells of the low and high parts around the row icon (a positive value with bit 24).
// @size 0x380
void func_8012FDA8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t value = reg32(ctx->r5);
    const std::uint32_t r = reg32(ctx->r6);
    const Layout p = Layout::at(rdram, reg32(ctx->r7));
    StackFrame frame(ctx, 0x30);
    const std::uint32_t ys = frame.at(0x20);
    DlCursor dl(rdram, word);
    const std::int32_t dy = 12 * s32(r);
    put_pair(rdram, ys, p.y(1) + dy, p.y(2) + dy);
    if (s32(value) > 0 && (value & two_cells) != 0) {
        std::uint32_t icon = 0;
        dl.nested([&](std::uint32_t w) {
            icon = call(rdram, ctx, func_800F260C, w, drawers::row_label::icon_name, 0x80000030u);
        });
        if (icon != 0) {
            pool_quad(rdram, ctx, dl, p.x(6), p.x(7), pair_a(rdram, ys), pair_b(rdram, ys), 0, 0x1C0, 0, 0x1C0);
        }
        value_cell(rdram, ctx, dl, ys, p.x(0), p.x(6), value & 0x3FFFFu, r, 35, true);
        value_cell(rdram, ctx, dl, ys, p.x(7), p.x(1), (value >> 6) & 0x3FFFFu, r, 35, true);
    } else {
        value_cell(rdram, ctx, dl, ys, p.x(0), p.x(1), value, r, 80, false);
    }
    dl.store();
}

// Slot card (kind 0x73; a0 cursor word, a1 node, a2 variant: the slot & 3).
// @size 0x7C0
void func_80130128(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t s = reg32(ctx->r6) & 3u;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    dl.append(set_prim, alpha * 160u / 256u);
    // The backdrop and the emblem are drawn with whatever texture is loaded when theirs is missing.
    load_texture(rdram, ctx, dl, lhu(rdram, drawers::slot_backdrop_keys + 2u * s));
    pool_quad(rdram, ctx, dl, p.x(0), p.x(5), p.y(0), p.y(5), 0, 0x7E0, 0, 0x7E0);
    dl.append(set_prim, alpha * 80u / 256u);
    load_texture(rdram, ctx, dl, emblem_asset + s);
    pool_quad(rdram, ctx, dl, p.x(8), p.x(11), p.y(8), p.y(11), 0, 0x400, 0, 0x200);
    detail::text_palette(rdram, ctx, dl);

    // The vertical caption by the entries the mode allows for the slot, running down the card.
    const std::uint32_t allowed = call(rdram, ctx, func_8011DC50, s);
    if (allowed == 1 || allowed == 2) {
        dl.append(set_prim, allowed == 2 ? alpha / 2u : alpha * 224u / 256u);
        const std::uint32_t text = call(rdram, ctx, func_800E9EE8, allowed == 2 ? 0xF5E6u : 0xF5E5u);
        std::uint32_t image = 0;
        dl.nested([&](std::uint32_t w) { image = call(rdram, ctx, func_800F260C, w, text, 0x80008000u); });
        if (image != 0 && readable(image, 0x12)) {
            dl.append(set_prim, alpha * 80u / 256u);
            if (pool_room(rdram, 4)) {
                const std::int32_t s_end = (lh(rdram, image + text_image::width) - 1) << 5;
                const std::int32_t th = (lh(rdram, image + text_image::height) - 1) << 5;
                const std::int32_t x0 = p.x(0), x1 = p.x(1), y0 = p.y(1), y1 = p.y(3);
                const std::uint32_t v = take_vertices(rdram, 4);
                dl.append(vtx_command(4, 0), physical_of(rdram, ctx, v));
                put_vertex(rdram, v, x0, y0, 0, th);
                put_vertex(rdram, v + vertex_bytes, x1, y0, 0, 0);
                put_vertex(rdram, v + 2 * vertex_bytes, x0, y1, s_end, th);
                put_vertex(rdram, v + 3 * vertex_bytes, x1, y1, s_end, 0);
                dl.append(textured_quad_w0, textured_quad_w1);
            } else {
                report_drop(Drop::vertices);
            }
        }
    }

    dl.append(set_prim, alpha);
    const std::uint32_t record = tvn2::play::match::slot_stats + tvn2::play::match::slot_stats_size * s;
    const std::uint32_t caption = lbu(rdram, record + tvn2::play::match::stats_field::pad) == 0        ? 0xF5E3u
                                  : lbu(rdram, record + tvn2::play::match::stats_field::computer) != 0 ? 0xF5E4u
                                                                                                       : 0xF5E2u;
    put_pair(rdram, xs, p.x(10), p.x(11));
    put_pair(rdram, ys, p.y(10), p.y(11));
    text_in_box(rdram, ctx, dl, call(rdram, ctx, func_800E9EB8, caption, 0x30), xs, ys, 96, 4);
    const std::uint32_t id = lw(rdram, record + tvn2::play::match::stats_field::record_index);
    if (id < active_slot_count) {
        const std::uint32_t glyph =
            call(rdram, ctx, func_80009B10, lhu(rdram, active_ids + 2u * id), lbu(rdram, active_variants + id));
        put_pair(rdram, xs, p.x(8), p.x(9));
        put_pair(rdram, ys, p.y(8), p.y(9));
        text_in_box(rdram, ctx, dl, call(rdram, ctx, func_800F0C80, glyph, 0x30), xs, ys, 96, 4);
    }
    for (std::uint32_t r = 0; r < 10; ++r) {
        const std::uint32_t value = lw(rdram, results::matrix + results::matrix_row_bytes * s + 4u * r);
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8012FDA8, w, value, r, p.address()); });
    }
    dl.store();
}

// Row labels (kind 0x74; a0 cursor word, a1 node).
// @size 0x2F8
void func_801308E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    dl.append(set_prim, alpha * 96u / 256u);
    dl.append(combine_shade_w0, combine_shade_w1);
    for (std::int32_t r = 0; r < 10; ++r) {
        if (!vertex_room(rdram, 4)) {
            break;
        }
        const std::int32_t y0 = p.y(0) - 60 + 12 * r, y1 = p.y(2) - 60 + 12 * r;
        const std::uint32_t v = take_vertices(rdram, 4);
        dl.append(vtx_command(4, 0), physical_of(rdram, ctx, v));
        const std::int32_t corners[4][2] = {{p.x(0), y0}, {p.x(2), y0}, {p.x(0), y1}, {p.x(2), y1}};
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::uint32_t at = v + vertex_bytes * i;
            sh(rdram, at, static_cast<std::uint16_t>(corners[i][0]));
            sh(rdram, at + 2, static_cast<std::uint16_t>(corners[i][1]));
            sh(rdram, at + 4, 0);
            put_colour(rdram, at, i == 0 || i == 3 ? 0xFFFFFFFFu : 0x000000FFu);
        }
        dl.append(textured_quad_w0, textured_quad_w1);
    }
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    dl.append(set_prim, alpha);
    for (std::int32_t r = 0; r < 10; ++r) {
        std::uint32_t image = 0;
        dl.nested([&](std::uint32_t w) { image = call(rdram, ctx, func_800E9E64, w, 0xF138u + u32(r), 0x30); });
        if (image == 0) {
            continue;
        }
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(0) - 60 + 12 * r, p.y(1) - 60 + 12 * r);
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 4, 80); });
    }
    dl.store();
}
