// Sub-overlay B: the cell-grid nodes. A background strip with up to four 24 x 16-texel cells cut
// from the same texture, all loaded with one G_VTX: kind 0x82 with highlights and a label (a text
// or a glyph) on each cell in eleven modes, kind 0x07 with its cells chosen by the variant or a
// single picture with a text.
//
// Kind 0x82's mode-4 cell count comes from the set-up block, which the save restores: it is held
// to 0..4, the layouts the pair table has, so the one vertex load stays within the 32 vertices a
// load can hold. Modes 11-15 have no layout and draw the background only.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

constexpr std::int32_t max_mode4_cells = 4;

struct Box {
    std::int32_t x0, x1, y0, y1;
};

std::int32_t pair_x(const std::uint8_t* rdram, std::uint32_t j) {
    return static_cast<std::int8_t>(lbu(rdram, dr::cell_grid::pair_table + 2u * j));
}
std::int32_t pair_y(const std::uint8_t* rdram, std::uint32_t j) {
    return static_cast<std::int8_t>(lbu(rdram, dr::cell_grid::pair_table + 2u * j + 1u));
}

// The cell box of a pair position.
Box cell_box(std::int32_t cx, std::int32_t cy) {
    return {(cx - 12) * 48 / 64, (cx + 12) * 48 / 64, (cy - 8) * 12 / 16, (cy + 8) * 12 / 16};
}
// The label box around a pair position.
Box label_box(std::int32_t cx, std::int32_t cy) {
    const std::int32_t x = cx * 48 / 64, y = cy * 12 / 16;
    return {x - 24, x + 24, y - 8, y + 8};
}

// The box moved by the direction offsets of d, through the pairs at xs and ys.
Box shifted(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t xs, std::uint32_t ys, const Box& b, std::uint32_t d) {
    put_pair(rdram, xs, b.x0, b.x1);
    put_pair(rdram, ys, b.y0, b.y1);
    shift_pairs(rdram, ctx, d, xs, ys);
    return {pair_a(rdram, xs), pair_b(rdram, xs), pair_a(rdram, ys), pair_b(rdram, ys)};
}

// Cell i's vertices (slots 4 + 4i ..) over the box with frame f.
void cell_vertices(std::uint8_t* rdram, std::uint32_t v, std::uint32_t i, const Box& b, std::int32_t f) {
    const std::uint32_t at = v + vertex_bytes * (4u + 4u * i);
    const std::int32_t s0 = dr::mul_s32(768, f), s1 = dr::mul_s32(768, f) + 768;
    put_vertex(rdram, at, b.x0, b.y0, s0, 0x200);
    put_vertex(rdram, at + 16, b.x1, b.y0, s1, 0x200);
    put_vertex(rdram, at + 32, b.x0, b.y1, s0, 0x400);
    put_vertex(rdram, at + 48, b.x1, b.y1, s1, 0x400);
}

void cell_quad(DlCursor& dl, std::uint32_t i) {
    const std::uint32_t a = 8u + 8u * i;
    dl.append(0x07000000u | a << 16 | (a + 2u) << 8 | (a + 6u), a << 16 | (a + 6u) << 8 | (a + 4u));
}

// The background's vertices (slots 0-3) over points 0-1 (xs, ys), S 0..s and T 0..t texels.
void background_vertices(std::uint8_t* rdram, std::uint32_t v, const Box& b, std::int32_t s, std::int32_t t) {
    put_vertex(rdram, v, b.x0, b.y0, 0, 0);
    put_vertex(rdram, v + 16, b.x1, b.y0, s << 5, 0);
    put_vertex(rdram, v + 32, b.x0, b.y1, 0, t << 5);
    put_vertex(rdram, v + 48, b.x1, b.y1, s << 5, t << 5);
}

// A label image at a box, fitted with the limit and drawn from vertex slot 4; the pipe sync
// before it only when the image loads.
void label(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t image, std::uint32_t xs,
           std::uint32_t ys, const Box& b, std::int32_t limit) {
    if (image == 0) {
        return;
    }
    dl.pipe_sync();
    put_pair(rdram, xs, b.x0, b.x1);
    put_pair(rdram, ys, b.y0, b.y1);
    text_in_box(rdram, ctx, dl, image, xs, ys, limit, 4);
}

} // namespace

// Cell grid (kind 0x82; a0 cursor word, a1 node, a2 variant q): by mode (+0x62 & 15) two to four
// cells of set-up entries on the background strip, highlighted or labelled by the entries' texts
// or glyphs; mode 2 shows one cell and the label of the entry's place in its group.
// @size 0xDBC
void func_8013DEC8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    std::int32_t q = s32(reg32(ctx->r6) & 0xFFu);
    const std::uint32_t mode = lhu(rdram, n + node::parameter) & 0xFu;
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    call(rdram, ctx, func_800F0C80, lhu(rdram, dr::cell_grid::strip_key), 0);
    call(rdram, ctx, func_800F0C80, lhu(rdram, dr::cell_grid::picture_key), 0);
    std::uint32_t key = lhu(rdram, dr::cell_grid::strip_key);
    std::uint32_t flags = 0x8030u;
    std::int32_t step = 1, e0 = 0, group = -1, cells = 0;
    std::uint32_t j0 = 0, r = 0;
    const auto zero_ff = [&] {
        if (q == 0xFF) {
            q = 0;
        }
    };
    switch (mode) {
    case 0: cells = 2; break;
    case 1: j0 = 5, cells = 4; break;
    case 2: {
        j0 = 0, cells = 2;
        key = lhu(rdram, dr::cell_grid::picture_key);
        zero_ff();
        const std::uint32_t place = call(rdram, ctx, func_8011F164, u32(q));
        e0 = s32(place & 0xFFu);
        r = (place >> 8) & 0xFFu;
        group = 0x84;
        break;
    }
    case 3: j0 = 2, cells = 3; break;
    case 4:
        zero_ff();
        e0 = q / 5 * 5;
        cells = std::clamp<std::int32_t>(
            lh(rdram, e0 == 0 ? frontend::shell::member_count : fesave::roster_member_count), 0, max_mode4_cells);
        j0 = lbu(rdram, dr::cell_grid::first_pairs + u32(cells));
        key = lhu(rdram, dr::cell_grid::picture_key);
        group = e0 == 0 ? 37 : 38;
        flags = 0x8020u;
        break;
    case 5: cells = 2, step = 5; break;
    case 6:
        zero_ff();
        j0 = 18, cells = 1, key = lhu(rdram, dr::cell_grid::picture_key), e0 = q, group = 3, flags = 0x8020u;
        break;
    case 7:
        zero_ff();
        j0 = 19, cells = 2, key = lhu(rdram, dr::cell_grid::picture_key), e0 = q & ~1, group = 20, flags = 0x8020u;
        break;
    case 8:
        zero_ff();
        j0 = 19, cells = 2, key = lhu(rdram, dr::cell_grid::picture_key), e0 = 0, group = 0, flags = 0x8020u;
        break;
    case 9:
        zero_ff();
        cells = 2, group = 7, flags = 0x30u;
        break;
    case 10:
        zero_ff();
        j0 = 5, cells = 4, group = 23, flags = 0x30u;
        break;
    default: break; // no layout: the background only
    }
    const bool highlighted = (q & 0x80) != 0 || group < 0;
    const std::int32_t with_vertices = mode == 2 ? 2 : mode <= 10 && highlighted ? cells : 0;
    const std::uint32_t count = 4u + 4u * u32(with_vertices);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    if (!vertex_room(rdram, count)) {
        return;
    }
    const std::uint32_t v = take_vertices(rdram, count);
    background_vertices(rdram, v, {p.x(0), p.x(1), p.y(0), p.y(1)}, 127, 16);
    const std::uint32_t d = pulse_direction(rdram);
    for (std::int32_t i = 0; i < with_vertices; ++i) {
        const std::uint32_t j = j0 + u32(i);
        Box b = cell_box(pair_x(rdram, j), pair_y(rdram, j));
        std::int32_t f = 0;
        if (mode == 2) {
            b = shifted(rdram, ctx, xs, ys, b, d);
            f = s32(call(rdram, ctx, func_8011DA54, r));
        } else {
            const std::int32_t e = e0 + i * step;
            f = q == 0xF0 ? s32(lw(rdram, play::slot_controllers + 4u * u32(e)))
                          : s32(call(rdram, ctx, func_8011DA54, u32(e)));
            if (e0 + i == q) {
                b = shifted(rdram, ctx, xs, ys, b, d);
            }
        }
        cell_vertices(rdram, v, u32(i), b, f);
    }
    dl.append(vtx_command(count, 0), physical_of(rdram, ctx, v));
    load_texture(rdram, ctx, dl, key);
    dl.append(textured_quad_w0, textured_quad_w1);
    if (mode > 10) {
        dl.store();
        return;
    }
    if (mode == 2) {
        dl.pipe_sync();
        cell_quad(dl, 0);
        detail::text_palette(rdram, ctx, dl);
        const std::uint32_t value = (u32(q - e0) & 0xFFFFu) | u32(lbu(rdram, tvn2::play::match::group_sizes + r)) << 8;
        const std::uint32_t text = call(rdram, ctx, func_80126A90, 0x84, value);
        const std::uint32_t image = call(rdram, ctx, func_800F0C80, text, (flags | 1u) & 0x8030u);
        if (image != 0) {
            const Box b = shifted(rdram, ctx, xs, ys, label_box(pair_x(rdram, j0 + 1), pair_y(rdram, j0 + 1)), d);
            label(rdram, ctx, dl, image, xs, ys, b, (flags & 0x8000u) != 0 ? 0x78 : 0x50);
        }
        dl.store();
        return;
    }
    if (highlighted) {
        for (std::int32_t i = 0; i < cells; ++i) {
            if ((q & 0x80) != 0 || (group < 0 && entry_id(rdram, e0 + i) < 0)) {
                dl.pipe_sync();
                cell_quad(dl, u32(i));
            }
        }
    }
    if ((q & 0xC0) == 0) {
        detail::text_palette(rdram, ctx, dl);
        for (std::int32_t i = 0; i < cells; ++i) {
            const std::int32_t e = e0 + i;
            const std::uint32_t j = j0 + u32(i);
            Box b = label_box(pair_x(rdram, j), pair_y(rdram, j));
            if (entry_id(rdram, e) < 0) {
                if (group < 0) {
                    continue;
                }
                const std::uint32_t f = flags | (e == q ? 1u : 0u);
                const std::uint32_t text = call(rdram, ctx, func_80126A90, u32(group), u32(e));
                const std::uint32_t image = call(rdram, ctx, func_800F0C80, text, f & 0x8030u);
                if (image != 0 && (f & 1u) != 0) {
                    b = shifted(rdram, ctx, xs, ys, b, d);
                }
                label(rdram, ctx, dl, image, xs, ys, b, (f & 0x8000u) != 0 ? 0x78 : 0x50);
            } else {
                const std::uint32_t glyph = call(rdram, ctx, func_8011DA18, u32(e));
                label(rdram, ctx, dl, call(rdram, ctx, func_800F0C80, glyph, 0x20), xs, ys, b, 0x50);
            }
        }
    }
    dl.store();
}

// Cell grid (kind 0x07; a0 cursor word, a1 node, a2 variant): the variant's cell record shows two
// to four cells of its frames on the background strip, or (first frame 5 or more) a single
// picture with message 0xF0DC or 0xF0E8; +0x4A bit 0x08 lights the background.
// @size 0x6E4
void func_8013EC84(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t variant = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t g = lbu(rdram, n + node::grey), alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    const Box back = shifted(rdram, ctx, xs, ys, {p.x(0), p.x(1), p.y(0), p.y(1)}, u32(lh(rdram, n + node::direction)));
    const std::uint32_t record = dr::cell_grid::cell_records +
                                 4u * lbu(rdram, dr::cell_grid::cell_record_index + setup::option_gate_bytes * variant);
    std::int32_t b[4];
    for (std::uint32_t i = 0; i < 4; ++i) {
        b[i] = static_cast<std::int8_t>(lbu(rdram, record + i));
    }
    if (b[0] >= 5) {
        if (!vertex_room(rdram, 4)) {
            return;
        }
        const std::uint32_t v = take_vertices(rdram, 4);
        background_vertices(rdram, v, back, p.s(1), p.t(1));
        dl.append(vtx_command(4, 0), physical_of(rdram, ctx, v));
        load_texture(rdram, ctx, dl, lhu(rdram, dr::cell_grid::picture_key));
        if (g != 0) {
            dl.append(set_prim, grey_prim(g, alpha));
        }
        dl.append(textured_quad_w0, textured_quad_w1);
        if (g != 0) {
            dl.append(set_prim, alpha);
        }
        detail::text_palette(rdram, ctx, dl);
        const std::uint32_t image = call(rdram, ctx, func_800E9EB8, b[0] == 5 ? 0xF0DCu : 0xF0E8u, 0x8020u);
        if (image != 0) {
            put_pair(rdram, xs, p.x(2), p.x(3));
            put_pair(rdram, ys, p.y(2), p.y(3));
            text_in_box(rdram, ctx, dl, image, xs, ys, p.s(3));
        }
        dl.store();
        return;
    }
    const std::uint32_t cells = b[2] < 0 ? 2u : b[3] < 0 ? 3u : 4u;
    const std::uint32_t j0 = b[2] < 0 ? 0u : b[3] < 0 ? 2u : 5u;
    const std::uint32_t count = 4u + 4u * cells;
    if (!vertex_room(rdram, count)) {
        return;
    }
    const std::uint32_t v = take_vertices(rdram, count);
    background_vertices(rdram, v, back, p.s(1), p.t(1));
    for (std::uint32_t i = 0; i < cells; ++i) {
        cell_vertices(rdram, v, i, cell_box(pair_x(rdram, j0 + i), pair_y(rdram, j0 + i)), b[i]);
    }
    dl.append(vtx_command(count, 0), physical_of(rdram, ctx, v));
    load_texture(rdram, ctx, dl, lhu(rdram, dr::cell_grid::strip_key));
    const bool lit = (lhu(rdram, n + node::flags) & 0x08u) != 0;
    if (lit) {
        dl.append(set_prim, grey_prim((g + 255u) >> 1, alpha));
    } else if (g != 0) {
        dl.append(set_prim, grey_prim(g, alpha));
    }
    dl.append(textured_quad_w0, textured_quad_w1);
    if (lit) {
        dl.append(set_prim, half_bright | (alpha >> 1));
    } else if (g != 0) {
        dl.append(set_prim, alpha);
    }
    for (std::uint32_t i = 0; i < cells; ++i) {
        cell_quad(dl, i);
    }
    dl.store();
}
