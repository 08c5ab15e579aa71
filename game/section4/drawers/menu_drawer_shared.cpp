// Sub-overlay B: what the node drawers of the menu's second part share. The wide-image cells (one,
// two or three cells of mirrored 64-texel images) and the image quad, with the helpers behind every
// drawer: layout points, the pool quad, the text image fitted into a box and the selection frame.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace tvn2::menu::detail {

Layout::Layout(const std::uint8_t* rdram, std::uint32_t n, bool of_node) : rdram_(rdram) {
    if (!of_node) {
        address_ = n;
        return;
    }
    const std::uint32_t shape = lw(rdram, n + node::shape);
    address_ = readable(shape, 8) ? lw(rdram, shape + node_shape::points) : 0u;
}

std::int32_t Layout::field(std::uint32_t k, std::uint32_t off) const {
    const std::uint32_t a = address_ + layout_point::bytes * k + off;
    return readable(a, 2) ? lh(rdram_, a) : 0;
}

bool pool_room(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t block = lw(rdram, vertex_block_word);
    const std::uint32_t v = lw(rdram, vtx_cursor);
    // Without the menu's block (a drawer run on a pool of its own) the frame step's per-node worst
    // case is the only bound. A cursor at the block's end has no room left, and one before the
    // block or past its end has none either: vertices taken there would lie outside the pool.
    if (block == 0) {
        return true;
    }
    if (v < block || v - block > vertex_block_bytes) {
        return false;
    }
    return vertex_block_bytes - (v - block) >= n * vertex_bytes;
}

bool vertex_room(const std::uint8_t* rdram, std::uint32_t n) {
    if (pool_room(rdram, n)) {
        return true;
    }
    report_drop(Drop::vertices);
    return false;
}

void pool_quad(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::int32_t x0, std::int32_t x1, std::int32_t y0,
               std::int32_t y1, std::int32_t s0, std::int32_t s1, std::int32_t t0, std::int32_t t1) {
    if (!vertex_room(rdram, 4)) {
        return;
    }
    const std::uint32_t v = take_vertices(rdram, 4);
    dl.append(vtx_command(4, 0), physical_of(rdram, ctx, v));
    put_vertex(rdram, v, x0, y0, s0, t0);
    put_vertex(rdram, v + vertex_bytes, x1, y0, s1, t0);
    put_vertex(rdram, v + 2 * vertex_bytes, x0, y1, s0, t1);
    put_vertex(rdram, v + 3 * vertex_bytes, x1, y1, s1, t1);
    dl.append(textured_quad_w0, textured_quad_w1);
}

void pool_quad_over(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t xs, std::uint32_t ys,
                    std::int32_t s0, std::int32_t s1, std::int32_t t0, std::int32_t t1) {
    pool_quad(rdram, ctx, dl, pair_a(rdram, xs), pair_b(rdram, xs), pair_a(rdram, ys), pair_b(rdram, ys), s0, s1, t0,
              t1);
}

std::uint32_t call6(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, std::uint32_t a0, std::uint32_t a1,
                    std::uint32_t a2, std::uint32_t a3, std::uint32_t a4, std::uint32_t a5) {
    StackFrame frame(ctx, 0x18);
    set_stack_arg(rdram, ctx, 4, a4);
    set_stack_arg(rdram, ctx, 5, a5);
    return call(rdram, ctx, fn, a0, a1, a2, a3);
}

std::uint32_t load_texture(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t key) {
    std::uint32_t image = 0;
    dl.nested([&](std::uint32_t w) { image = call(rdram, ctx, func_800F1F30, w, key); });
    return image;
}

void text_palette(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl) {
    if (!dl_fits(dl.at(), text_palette_bytes)) {
        return;
    }
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_80009628, w); });
}

void shift_pairs(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t d, std::uint32_t xs, std::uint32_t ys) {
    call(rdram, ctx, func_800E76D0, d, xs, ys);
}

void text_in_box(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t image, std::uint32_t xs,
                 std::uint32_t ys, std::int32_t m, std::uint32_t slot, bool right) {
    if (image == 0 || !readable(image, 0x12)) {
        return;
    }
    const std::int32_t w = lh(rdram, image + text_image::width);
    const dr::Fit f = right ? dr::fit_right(pair_a(rdram, xs), pair_b(rdram, xs), w, m)
                            : dr::fit_centred(pair_a(rdram, xs), pair_b(rdram, xs), w, m);
    put_pair(rdram, xs, f.x0, f.x1);
    dl.nested([&](std::uint32_t cw) { call6(rdram, ctx, func_8012CEB4, cw, image, xs, ys, slot, u32(f.width)); });
}

void selection_frame(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t temp, std::uint32_t box,
                     std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right, std::uint32_t d) {
    // The frame's 16 vertices are left out whole where the pool has no room for them.
    if (!vertex_room(rdram, 16)) {
        return;
    }
    sw(rdram, temp, dl.at());
    if (call(rdram, ctx, func_800F1F30, temp, lhu(rdram, tvn2::menu::frame_image_key)) == 0) {
        return;
    }
    put_pair(rdram, box, top, bottom);
    put_pair(rdram, box + 8, left, right);
    call(rdram, ctx, func_8012E384, temp, box, d);
    DlCursor frame(rdram, temp);
    frame.call_list(dr::frame_list);
    dl.resume_at(frame.at());
}

void wide_cells(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word, std::uint32_t xs, std::uint32_t ys,
                std::uint32_t first, std::uint32_t n, std::int32_t h) {
    DlCursor dl(rdram, word);
    const std::int32_t x0 = pair_a(rdram, xs), x1 = pair_b(rdram, xs);
    const std::int32_t span = dr::sub_s32(x1, x0);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t key = lhu(rdram, tvn2::frontend::shell::builtin_records + 4u * (first + i));
        std::uint32_t image = 0;
        dl.nested([&](std::uint32_t w) { image = call6(rdram, ctx, func_800F1FD8, w, key, 1, 0, 6, 0); });
        if (image == 0) {
            continue;
        }
        const std::int32_t c0 = x0 + dr::trunc_div(dr::mul_s32(span, s32(i)), s32(n));
        const std::int32_t c1 = x0 + dr::trunc_div(dr::mul_s32(span, s32(i + 1)), s32(n));
        pool_quad(rdram, ctx, dl, c0, c1, pair_a(rdram, ys), pair_b(rdram, ys), (64 - h) << 5, (63 + h) << 5, 0, 0x3E0);
    }
    dl.store();
}

void row_bar_image(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, const Layout& p,
                   std::uint32_t xs, std::uint32_t ys, std::int32_t y, std::uint32_t key, bool cursor_row) {
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    put_pair(rdram, xs, p.x(2), p.x(3));
    put_pair(rdram, ys, dr::add_s32(p.y(2), y), dr::add_s32(p.y(3), y));
    if (cursor_row) {
        shift_pairs(rdram, ctx, u32(lh(rdram, n + node::direction)), xs, ys);
    } else {
        dl.append(set_prim, half_bright | alpha);
    }
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, key, xs, ys); });
    if (!cursor_row) {
        dl.append(set_prim, alpha);
    }
    detail::text_palette(rdram, ctx, dl);
}

Choice choice_of(const std::uint8_t* rdram, std::uint32_t v, std::int32_t page) {
    namespace tl = dr::table_list;
    std::uint32_t title = 0, first = 0;
    std::int32_t count = 0;
    if (v < frontend::shell::options::lists) {
        const std::uint32_t e = tvn2::frontend::shell::options::list_table + dr::choice_entry::bytes * v;
        title = lhu(rdram, e + dr::choice_entry::title);
        first = lhu(rdram, e + dr::choice_entry::first);
        count = static_cast<std::int8_t>(lbu(rdram, e + dr::choice_entry::count));
    }
    const std::uint32_t index = u32(dr::add_s32(page, s32(first)));
    return {title, tvn2::frontend::shell::options::group_table + dr::choice_record::bytes * index, count};
}

std::uint32_t choice_item(const std::uint8_t* rdram, std::uint32_t items, std::uint32_t count, std::uint32_t id) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t at = items + dr::choice_item::bytes * i;
        if (!readable(at, dr::choice_item::bytes)) {
            break;
        }
        if (lhu(rdram, at + dr::choice_item::id) == id) {
            return at;
        }
    }
    return items;
}

void colour_quad(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::int32_t x0, std::int32_t x1,
                 std::int32_t y0, std::int32_t y1, const std::uint32_t (&rgba)[4]) {
    if (!vertex_room(rdram, 4)) {
        return;
    }
    const std::uint32_t v = take_vertices(rdram, 4);
    dl.append(vtx_command(4, 0), physical_of(rdram, ctx, v));
    const std::int32_t xy[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t at = v + vertex_bytes * i;
        sh(rdram, at, static_cast<std::uint16_t>(xy[i][0]));
        sh(rdram, at + 2, static_cast<std::uint16_t>(xy[i][1]));
        sh(rdram, at + 4, 0);
        put_colour(rdram, at, rgba[i]);
    }
    dl.append(textured_quad_w0, textured_quad_w1);
}

void pool_vertices_quad(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, const std::array<QuadVertex, 4>& q) {
    if (!vertex_room(rdram, 4)) {
        return;
    }
    const std::uint32_t v = take_vertices(rdram, 4);
    dl.append(vtx_command(4, 0), physical_of(rdram, ctx, v));
    for (std::uint32_t i = 0; i < 4; ++i) {
        put_vertex(rdram, v + vertex_bytes * i, q[i].x, q[i].y, q[i].s, q[i].t);
    }
    dl.append(textured_quad_w0, textured_quad_w1);
}

} // namespace tvn2::menu::detail

// Wide-image cells (a0 cursor word, a1 cell selector k, a2 x pair, a3 y pair): k = 21 three cells
// of entries 0-2, k = 22 two cells of entries 0-1, any other k one cell of entry k.
// @size 0x7C
void func_801311B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r5);
    const std::uint32_t first = k == 21 || k == 22 ? 0u : k;
    const std::uint32_t n = k == 21 ? 3u : k == 22 ? 2u : 1u;
    const std::int32_t h = k == 21 ? 24 : k == 22 ? 32 : 64;
    wide_cells(rdram, ctx, reg32(ctx->r4), reg32(ctx->r6), reg32(ctx->r7), first, n, h);
}

// Second entry of func_801311B8, its one-cell case: a0 cursor word, a1 entry k, a2 x pair, a3 y
// pair as there; one cell of half-width 64.
// @size 0x4
void func_80131234(std::uint8_t* rdram, GuestContext* ctx) {
    wide_cells(rdram, ctx, reg32(ctx->r4), reg32(ctx->r6), reg32(ctx->r7), reg32(ctx->r5), 1, 64);
}

// Second entry of func_801311B8, the cell loop: a0 cursor word, a2 x pair, a3 y pair as there;
// s0 first entry, s1 cell count, s2 half-width.
void func_80131238(std::uint8_t* rdram, GuestContext* ctx) {
    wide_cells(rdram, ctx, reg32(ctx->r4), reg32(ctx->r6), reg32(ctx->r7), reg32(ctx->r16), reg32(ctx->r17),
               s32(reg32(ctx->r18)));
}

// Image quad (a0 cursor word, a1 image key, a2 x pair, a3 y pair): the image's texture stretched
// over the box; nothing at all for a missing image. v0 = the cursor after it.
// @size 0x150
void func_8013509C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t key = reg32(ctx->r5);
    const std::uint32_t xs = reg32(ctx->r6), ys = reg32(ctx->r7);
    DlCursor dl(rdram, word);
    const std::uint32_t image = load_texture(rdram, ctx, dl, key);
    if (image != 0) {
        pool_quad_over(rdram, ctx, dl, xs, ys, 0, lhu(rdram, image + frontend::image_header::width) << 5, 0,
                       lhu(rdram, image + frontend::image_header::height) << 5);
    }
    dl.store();
    set_result32(ctx, dl.at());
}
