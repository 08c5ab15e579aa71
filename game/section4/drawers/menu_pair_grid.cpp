// Sub-overlay B: the pair grid (kind 0x10: a cell for every pair of members with the picture of
// the pair's result over a checkered background, the current pairing's row and column lit) with
// the two cells of a pairing being announced, and the member rows (kind 0x14: a plate and the
// stage icon per member, the current pairing's first member banded). Both write a lattice of
// vertices once and reload it row by row, changing the loaded vertices with G_MODIFYVTX.
//
// A lattice the vertex pool has no room for leaves the node undrawn. A member row outside the 16
// bytes of MemberStageBytes (the partial row above a scrolled view, or rows past the table) gets
// its plate but no icon, so no byte outside the table is read as an image.
#include "menu_drawer_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t result_pictures = 24u;
constexpr std::uint32_t odd_row_plate = 55u, even_row_plate = 57u;
constexpr std::uint32_t lattice_side = 11u;
constexpr std::uint32_t white_env_w0 = 0xFB000000u, white_env_w1 = 0xFFFFFFFFu;
constexpr std::uint32_t scissor_w0 = 0xED000000u;
constexpr std::uint32_t full_screen_scissor = 0x007803C0u;
constexpr std::uint32_t row_load = 0x0101602Cu; // 22 vertices, two lattice rows

std::uint32_t modify_texture(std::uint32_t slot) {
    return 0x02140000u | (2u * slot);
}
std::uint32_t modify_colour(std::uint32_t slot) {
    return 0x02100000u | (2u * slot);
}
std::uint32_t st(std::int32_t s, std::int32_t t) {
    return (u32(s) & 0xFFFFu) << 16 | (u32(t) & 0xFFFFu);
}
std::int32_t pair_result(std::uint8_t* rdram, GuestContext* ctx, std::int32_t a, std::int32_t b) {
    return s32(call(rdram, ctx, func_8011CA24, u32(a), u32(b)));
}
void restore_scissor(DlCursor& dl) {
    dl.pipe_sync();
    dl.append(scissor_w0, full_screen_scissor);
}

} // namespace

// Pair cells (a0 cursor word, a1 member A, a2 member B, a3 first drawn column, sp+16 first drawn
// row): the cells (B, A) and (A, B) grown by the announcement margin, at the announcement's alpha.
// @size 0x288
void func_80136908(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::int32_t a = s32(reg32(ctx->r5)), b = s32(reg32(ctx->r6));
    const std::int32_t c0 = s32(reg32(ctx->r7)), r0 = s32(arg(rdram, ctx, 4));
    const std::int32_t r = s32(lw(rdram, setup::pairing_state + setup::state::progress));
    DlCursor dl(rdram, word);
    dl.append(set_prim, u32(r) & 0xFFu);
    const std::int32_t g = drawers::trunc_div(drawers::sub_s32(3570, drawers::mul_s32(cell_pitch, r)), 255);
    const std::int32_t cells[2][2] = {{b, a}, {a, b}};
    for (const auto& c : cells) {
        const std::int32_t p = pair_result(rdram, ctx, c[0], c[1]);
        const std::int32_t col = c[0] - c0, row = c[1] - r0;
        if (col < 0 || col > 8 || row < 0 || row > 8) {
            continue;
        }
        dl.pipe_sync();
        pool_quad(rdram, ctx, dl, cell_pitch * (col - 4) - g, cell_pitch * (col - 3) + g, cell_pitch * (row - 4) - g,
                  cell_pitch * (row - 3) + g, 0, 15 << 5, (16 * p) << 5, (16 * p + 15) << 5);
    }
    dl.store();
}

// Pair grid (kind 0x10; a0 cursor word, a1 node): the node's +0x62 holds the first column and row
// shown and bit 0x8000 for the scrolled view of 8 or more members.
// @size 0x5E4
void func_80136B90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    const std::uint32_t v = lhu(rdram, n + node::state);
    const std::int32_t members = lh(rdram, frontend::shell::member_count);
    const std::int32_t a = lh(rdram, frontend::shell::pair_first), b = lh(rdram, frontend::shell::pair_second);
    const Layout p = Layout::of(rdram, n);
    if (!vertex_room(rdram, lattice_side * lattice_side)) {
        return;
    }
    const std::uint32_t lattice = take_vertices(rdram, lattice_side * lattice_side);
    for (std::uint32_t j = 0; j < lattice_side; ++j) {
        for (std::uint32_t i = 0; i < lattice_side; ++i) {
            const std::uint32_t at = lattice + vertex_bytes * (lattice_side * j + i);
            put_vertex(rdram, at, p.x(0) + cell_pitch * s32(i), p.y(0) + cell_pitch * s32(j), 0, 0);
            put_colour(rdram, at, 0x000000FFu);
        }
    }
    const bool announcing = s32(lw(rdram, setup::pairing_state + setup::state::phase)) == 2;
    const std::int32_t c0 = s32(v & 0x0Fu), r0 = s32((v >> 4) & 0x0Fu);
    const bool scrolled = (v & 0x8000u) != 0;
    DlCursor dl(rdram, word);
    std::int32_t cf = c0, cl = 0, rf = r0, rl = 0; // first and last column and row shown
    if (members >= 8 && scrolled) {
        dl.pipe_sync();
        dl.append(0xED300128u, 0x005D4304u);
        cf = c0 - 1, cl = c0 + 8, rf = r0 - 1, rl = r0 + 8;
    } else if (members >= 8) {
        cl = c0 + 7, rl = r0 + 7;
    } else {
        cl = members - 1, rl = members - 1;
    }
    for (int pass = 0; pass < 2; ++pass) {
        dl.pipe_sync();
        if (pass == 0) {
            dl.append(white_env_w0, white_env_w1);
            dl.append(combine_shade_w0, combine_shade_w1);
        } else {
            load_texture(rdram, ctx, dl, result_pictures);
            dl.append(set_prim, alpha);
            dl.append(combine_texture_w0, combine_texture_w1);
        }
        for (std::int32_t r = rf; r <= rl; ++r) {
            const std::uint32_t j = u32(r - r0 + 1);
            dl.append(row_load, physical_of(rdram, ctx, lattice + vertex_bytes * lattice_side * j));
            for (std::int32_t c = cf; c <= cl; ++c) {
                const std::uint32_t i = u32(c - c0 + 1);
                if (pass == 0) {
                    std::uint32_t q = 48u * u32((c + r) & 1);
                    if (r == a) {
                        q = c == b ? 255u : q + 96u;
                    } else if (c == b) {
                        q += 96u;
                    }
                    dl.append(set_prim, grey_prim(q, alpha));
                } else {
                    if (announcing && ((c == b && r == a) || (c == a && r == b))) {
                        continue;
                    }
                    const std::int32_t pic = pair_result(rdram, ctx, c, r);
                    if (pic == 0) {
                        continue;
                    }
                    const std::int32_t t = 16 * pic;
                    dl.append(modify_texture(i), st(0, t << 5));
                    dl.append(modify_texture(i + 1), st(15 << 5, t << 5));
                    dl.append(modify_texture(i + 11), st(0, (t + 15) << 5));
                    dl.append(modify_texture(i + 12), st(15 << 5, (t + 15) << 5));
                }
                dl.append(0x07000000u | (2u * i) << 16 | (2u * (i + 1)) << 8 | (2u * (i + 12)),
                          (2u * i) << 16 | (2u * (i + 12)) << 8 | (2u * (i + 11)));
            }
        }
    }
    if (announcing) {
        StackFrame args(ctx, 0x18);
        set_stack_arg(rdram, ctx, 4, u32(rf));
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_80136908, w, u32(a), u32(b), u32(cf)); });
    }
    if (scrolled) {
        restore_scissor(dl);
    }
    dl.store();
}

// Member rows (kind 0x14; a0 cursor word, a1 node): +0x62 the first row, or with bit 0x8000 the
// scroll position of the scrolled view of 8 or more members.
// @size 0x5B8
void func_80137174(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    const std::uint32_t v = lhu(rdram, n + node::state);
    const std::int32_t members = lh(rdram, frontend::shell::member_count);
    const std::int32_t a = lh(rdram, frontend::shell::pair_first);
    const bool scrolled = (v & 0x8000u) != 0;
    const Layout p = Layout::of(rdram, n);
    std::int32_t first = 0, end = members;
    if (members >= 8 && scrolled) {
        first = s32(v & 0x0Fu) - 1, end = s32(v & 0x0Fu) + 9;
    } else if (members >= 8) {
        first = s32(v), end = s32(v) + 8;
    }
    // A negative member count has no rows and no lines.
    const std::uint32_t lines = end >= first ? u32(end - first + 1) : 0u;
    if (!vertex_room(rdram, 2u * lines)) {
        return;
    }
    DlCursor dl(rdram, word);
    if (members >= 8 && scrolled) {
        dl.pipe_sync();
        dl.append(0xED000128u, 0x00780304u);
    }
    dl.append(set_prim, alpha);
    dl.append(combine_texture_w0, combine_texture_w1);
    const std::uint32_t base = take_vertices(rdram, 2u * lines);
    for (std::int32_t j = first; j <= end; ++j) {
        const std::uint32_t at = base + 2u * vertex_bytes * u32(j - first);
        put_vertex(rdram, at, p.x(0), p.y(0) + cell_pitch * j, 0, 0);
        put_colour(rdram, at, 0xFFFFFFFFu);
        put_vertex(rdram, at + vertex_bytes, p.x(1), p.y(0) + cell_pitch * j, 0xFE0, 0);
        put_colour(rdram, at + vertex_bytes, 0x000000FFu);
    }
    const auto line = [&](std::int32_t j) {
        return physical_of(rdram, ctx, base + 2u * vertex_bytes * u32(j - first));
    };
    // Every row of the view gets its plate and its icon; a row outside MemberStageBytes (the row
    // above the first of a scrolled view, or rows past its 16 members) has no icon byte and draws
    // no icon.
    const auto in_table = [&](std::int32_t j) { return j >= 0 && j < s32(setup::member_count_max); };
    for (int pass = 0; pass < 2; ++pass) {
        load_texture(rdram, ctx, dl, pass == 0 ? odd_row_plate : even_row_plate);
        for (std::int32_t j = first; j < end; ++j) {
            if ((j & 1) != (pass == 0 ? 1 : 0)) {
                continue;
            }
            dl.append(vtx_command(4, 0), line(j));
            dl.append(modify_texture(2), 0x000003E0u);
            dl.append(modify_texture(3), 0x0FE003E0u);
            dl.append(textured_quad_w0, textured_quad_w1);
        }
    }
    // The band needs the lines of its row, which only the rows of this frame's view have.
    if (a >= 0 && a < members && a >= first && a < end) {
        dl.pipe_sync();
        dl.append(white_env_w0, white_env_w1);
        dl.append(combine_shade_w0, combine_shade_w1);
        dl.append(set_prim, alpha / 2);
        dl.append(vtx_command(4, 0), line(a));
        dl.append(modify_colour(2), 0xFFFFFFFFu);
        dl.append(modify_colour(3), 0x000000FFu);
        dl.append(textured_quad_w0, textured_quad_w1);
    }
    dl.pipe_sync();
    dl.append(set_prim, alpha);
    dl.append(combine_texture_w0, combine_texture_w1);
    detail::text_palette(rdram, ctx, dl);
    for (std::int32_t j = first; j < end; ++j) {
        if (!in_table(j)) {
            continue;
        }
        dl.append(vtx_command(4, 0), line(j));
        dl.append(modify_texture(0), 0x06000000u);
        dl.append(modify_texture(1), 0x00000000u);
        dl.append(modify_texture(2), 0x060001E0u);
        dl.append(modify_texture(3), 0x000001E0u);
        dl.nested([&](std::uint32_t w) {
            call(rdram, ctx, func_800F282C, w, lbu(rdram, fesave::member_stage_bytes + u32(j)), 0x80000032u);
        });
        dl.append(textured_quad_w0, textured_quad_w1);
    }
    if (scrolled) {
        restore_scissor(dl);
    }
    dl.store();
}
