// Sub-overlay B: the pairing diagrams. The bracket (kind 0x12: its lines, then the members of every
// pairing placed on the bracket's points), the two-group diagram (kind 0x11: a band between the
// members of every pairing, the current pairing marked, its outcome shown), the member plate at a
// point that the bracket places, and the shaded connector band.
//
// A pairing whose points the bracket geometry does not give (it answers 0) gets no plate, the
// outcome markers of the first pairing, which has no pairing before it, are left out, and a
// current entry outside the 120 pairing entries counts as none.
#include "menu_drawer_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"

#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace st = tvn2::menu::setup::state;

namespace {

constexpr std::uint32_t open_marker_key = groups::panel_frame_image; // u16
constexpr std::uint32_t outcome_pictures = 24u;
constexpr std::uint32_t cell_strip = 94u;
constexpr std::uint32_t band_colour_dim = 0x40404040u;
constexpr std::uint32_t band_colour_dim_opaque = 0x404040FFu;
constexpr std::uint32_t band_colour_bright = 0xC0C0C0FFu;
constexpr std::int32_t left_x = -26, right_x = 26;

// An entry outside the table's 120 has no members and no outcome.
bool in_table(std::int32_t i) {
    return i >= 0 && u32(i) < setup::pairing_entries;
}
std::uint32_t entry_of(std::int32_t i) {
    return frontend::shell::pairing_table + setup::pairing_bytes * u32(i);
}
std::int32_t first_of(const std::uint8_t* rdram, std::int32_t i) {
    return in_table(i) ? static_cast<std::int8_t>(lbu(rdram, entry_of(i) + setup::pairing::first_member)) : -1;
}
std::int32_t second_of(const std::uint8_t* rdram, std::int32_t i) {
    return in_table(i) ? static_cast<std::int8_t>(lbu(rdram, entry_of(i) + setup::pairing::second_member)) : -1;
}
std::uint32_t outcome_of(const std::uint8_t* rdram, std::int32_t i) {
    return in_table(i) ? lbu(rdram, entry_of(i) + setup::pairing::outcome) : 0u;
}

// Six pool vertices of a band between (-26, ya) and (26, yb) (or the ends given), in slot order
// top pair, middle pair, bottom pair, with the two quads over them.
void band(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::int32_t xl, std::int32_t yl, std::int32_t xr,
          std::int32_t yr, std::uint32_t edge_colour) {
    if (!vertex_room(rdram, 6)) {
        return;
    }
    const std::uint32_t v = take_vertices(rdram, 6);
    dl.append(vtx_command(6, 0), physical_of(rdram, ctx, v));
    const std::int32_t dy[3] = {-3, 0, 3};
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t colour = k == 1 ? band_colour_bright : edge_colour;
        const std::uint32_t at = v + 2u * vertex_bytes * k;
        sh(rdram, at + 0, static_cast<std::uint16_t>(xl));
        sh(rdram, at + 2, static_cast<std::uint16_t>(drawers::add_s32(yl, dy[k])));
        sh(rdram, at + 4, 0);
        put_colour(rdram, at, colour);
        sh(rdram, at + vertex_bytes + 0, static_cast<std::uint16_t>(xr));
        sh(rdram, at + vertex_bytes + 2, static_cast<std::uint16_t>(drawers::add_s32(yr, dy[k])));
        sh(rdram, at + vertex_bytes + 4, 0);
        put_colour(rdram, at + vertex_bytes, colour);
    }
    dl.append(textured_quad_w0, textured_quad_w1);
    dl.append(0x0704060Au, 0x00040A08u);
}

// Eight pool vertices (two quads in slots 0-3 and 4-7) and the two quads over them.
void two_quads(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, const std::array<QuadVertex, 8>& q,
               std::uint32_t colour, bool textured) {
    if (!vertex_room(rdram, 8)) {
        return;
    }
    const std::uint32_t v = take_vertices(rdram, 8);
    dl.append(vtx_command(8, 0), physical_of(rdram, ctx, v));
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t at = v + vertex_bytes * i;
        if (textured) {
            put_vertex(rdram, at, q[i].x, q[i].y, q[i].s, q[i].t);
        } else {
            sh(rdram, at + 0, static_cast<std::uint16_t>(q[i].x));
            sh(rdram, at + 2, static_cast<std::uint16_t>(q[i].y));
            sh(rdram, at + 4, 0);
            put_colour(rdram, at, colour);
        }
    }
    dl.append(textured_quad_w0, textured_quad_w1);
    dl.append(upper_quad_w0, upper_quad_w1);
}

// The y of member m of the diagram with the constants (Ka, Kb) at k: trunc((m - Ka) x Kb).
std::int32_t diagram_y(const std::uint8_t* rdram, std::int32_t m, std::uint32_t k) {
    const double ka = ldf(rdram, drawers::pairing_diagram::constants + 16u * k),
                 kb = ldf(rdram, drawers::pairing_diagram::constants + 16u * k + 8u);
    return trunc_s32((static_cast<double>(m) - ka) * kb);
}

// One plate of the bracket at the point {x, y} stored at `point`.
void plate_at(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::uint32_t point,
              std::int32_t member, std::uint32_t flags) {
    StackFrame args(ctx, 0x18);
    set_stack_arg(rdram, ctx, 4, flags);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_80137AA0, w, n, point, u32(member)); });
}

} // namespace

// Member plate at a point (a0 cursor word, a1 node, a2 point {s16 x, s16 y}, a3 member, sp+16
// flags: low byte the column split, 0x100 may be lit, 0x200 greyed, 0x400 dimmed, 0x800 nothing).
// @size 0x180
void func_80137AA0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t point = reg32(ctx->r6);
    const std::int32_t m = s32(reg32(ctx->r7));
    const std::uint32_t flags = arg(rdram, ctx, 4);
    if (m < 0 || (flags & plate::hidden) != 0) {
        return;
    }
    DlCursor dl(rdram, word);
    dl.append(set_prim, lbu(rdram, n + node::alpha));
    std::uint32_t state = (flags & 0xE00u) | (u32(m) & plate::member_mask);
    if ((flags & plate::highlighted) != 0 &&
        (lw(rdram, drawers::pairing_diagram::highlight_mask) >> (u32(m) & 31u) & 1u) == 0 &&
        (m == lh(rdram, frontend::shell::pair_first) || m == lh(rdram, frontend::shell::pair_second))) {
        state |= plate::highlighted;
    }
    if (m >= s32(flags & 0xFFu)) {
        state |= plate::second_column;
    }
    StackFrame args(ctx, 0x28);
    set_stack_arg(rdram, ctx, 4, (m & 1) != 0 ? 55u : 57u);
    set_stack_arg(rdram, ctx, 5, cell_strip);
    set_stack_arg(rdram, ctx, 6, u32(lh(rdram, point)));
    set_stack_arg(rdram, ctx, 7, u32(lh(rdram, point + 2)));
    set_stack_arg(rdram, ctx, 8, 0);
    dl.nested([&](std::uint32_t w) {
        call(rdram, ctx, func_80135F34, w, n, lw(rdram, drawers::pairing_diagram::plate_layout_word), state);
    });
    dl.store();
}

// Connector band (a0 cursor word, a1 x1, a2 y1, a3 x2, sp+16 y2): a shaded band between the two
// points, each end 48 units inside its point.
// @size 0x244
void func_80137C20(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::int32_t x1 = s32(reg32(ctx->r5)), y1 = s32(reg32(ctx->r6));
    const std::int32_t x2 = s32(reg32(ctx->r7)), y2 = s32(arg(rdram, ctx, 4));
    DlCursor dl(rdram, word);
    if (x1 < x2) {
        band(rdram, ctx, dl, drawers::add_s32(x1, 48), y1, drawers::sub_s32(x2, 48), y2, band_colour_dim_opaque);
    } else {
        band(rdram, ctx, dl, drawers::add_s32(x2, 48), y2, drawers::sub_s32(x1, 48), y1, band_colour_dim_opaque);
    }
    dl.store();
}

// Bracket (kind 0x12; a0 cursor word, a1 node): the bracket's lines in the node's alpha, then the
// members of every pairing on the points of the bracket geometry; +0x62 non-zero: lines only.
// @size 0x424
void func_80137E64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t out = frame.at(0x30), final_point = frame.at(0x40);
    const std::int32_t cur =
        s32(lw(rdram, setup::pairing_state + st::phase)) == 1 ? s32(lw(rdram, setup::pairing_state + st::current)) : -1;
    sw(rdram, drawers::pairing_diagram::highlight_mask, 0);
    sw(rdram, setup::pairing_state + st::line_alpha, lbu(rdram, n + node::alpha));
    call(rdram, ctx, func_80168D40, word, vtx_cursor, setup::pairing_state);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    const bool hidden = lhu(rdram, n + node::state) != 0;
    const std::uint32_t split = lw(rdram, setup::pairing_state + st::first_column);
    const std::uint32_t base = split | (hidden ? plate::hidden : 0u);
    const auto geometry = [&](std::int32_t k) {
        dl.store();
        const bool ok = call(rdram, ctx, func_8016A0BC, setup::pairing_state, u32(k), out) != 0;
        dl.resume_at(lw(rdram, word));
        return ok;
    };
    const auto lit = [&](std::int32_t i) { return i == cur ? plate::highlighted : 0u; };
    const std::int32_t members = lh(rdram, frontend::shell::member_count);
    std::int32_t last = 0;
    bool final_ok = false;
    if (members <= 8) {
        final_ok = geometry(members - 2);
        if (final_ok) {
            sw(rdram, final_point, lw(rdram, out + 8));
        }
        last = members - 2;
    } else {
        const std::int32_t low = static_cast<std::int8_t>(lbu(rdram, frontend::shell::member_count + 1));
        if (geometry(low - 4)) {
            plate_at(rdram, ctx, dl, n, out + 8, first_of(rdram, low - 2), base | lit(members - 2));
        }
        if (geometry(low - 3)) {
            plate_at(rdram, ctx, dl, n, out + 8, second_of(rdram, low - 2), base | lit(members - 2));
        }
        sh(rdram, final_point, 0);
        sh(rdram, final_point + 2, 24);
        final_ok = true;
        last = members - 3;
    }
    if (final_ok) {
        plate_at(rdram, ctx, dl, n, final_point, first_of(rdram, members - 1), base | lit(members - 1));
    }
    for (std::int32_t i = last; i >= 0; --i) {
        if (!geometry(i)) {
            continue;
        }
        dl.pipe_sync();
        dl.append(combine_texture_w0, combine_texture_w1);
        const std::uint32_t outcome = outcome_of(rdram, i);
        const std::uint32_t f = split | (hidden ? plate::hidden : 0u) | (outcome != 0 ? plate::dimmed : 0u) | lit(i);
        const std::int32_t p0x = lh(rdram, out), p0y = lh(rdram, out + 2);
        const std::int32_t p1x = lh(rdram, out + 4), p1y = lh(rdram, out + 6);
        const std::uint32_t first_flags = f | (outcome == 2 ? plate::greyed : 0u);
        const std::uint32_t second_flags = f | (outcome == 1 ? plate::greyed : 0u);
        if (p0x != p1x) {
            const std::uint32_t corner = frame.at(0x44);
            if ((p0x < 0 && p0x < p1x) || (p0x > 0 && p1x < p0x)) {
                sh(rdram, corner, static_cast<std::uint16_t>(p1x));
                sh(rdram, corner + 2, static_cast<std::uint16_t>(p0y));
                plate_at(rdram, ctx, dl, n, corner, first_of(rdram, i), first_flags);
            } else {
                sh(rdram, corner, static_cast<std::uint16_t>(p0x));
                sh(rdram, corner + 2, static_cast<std::uint16_t>(p1y));
                plate_at(rdram, ctx, dl, n, corner, second_of(rdram, i), second_flags);
            }
        }
        plate_at(rdram, ctx, dl, n, out, first_of(rdram, i), first_flags);
        plate_at(rdram, ctx, dl, n, out + 4, second_of(rdram, i), second_flags);
    }
    dl.store();
}

// Two-group diagram (kind 0x11; a0 cursor word, a1 node): a band between the members of every
// pairing of entries 0-9, the current pairing's band (closing towards its middle in phase 3) and
// the outcome markers or the open marker; nothing at all without a current entry.
// @size 0x858
void func_80138288(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t cur = s32(lw(rdram, setup::pairing_state + st::current));
    if (cur < 0 || !in_table(cur)) {
        return;
    }
    DlCursor dl(rdram, word);
    dl.append(0xFC51C6A3u, 0x448E7F3Fu);
    dl.append(set_prim, lbu(rdram, n + node::alpha));
    dl.append(0xFB000000u, 0xFFFFFFFFu);
    for (std::int32_t i = 0; i < 10; ++i) {
        const std::int32_t a = first_of(rdram, i), b = second_of(rdram, i);
        if (i == cur || a < 0 || b < 0) {
            continue;
        }
        band(rdram, ctx, dl, left_x, diagram_y(rdram, a, 0), right_x, diagram_y(rdram, b - 5, 0), band_colour_dim);
    }
    const std::int32_t ea = first_of(rdram, cur), eb = second_of(rdram, cur);
    if (ea < 0 || eb < 0) {
        dl.store();
        return;
    }
    dl.append(combine_shade_w0, combine_shade_w1);
    // Console arithmetic: 32-bit sums and products that wrap.
    using drawers::add_s32, drawers::sub_s32, drawers::mul_s32, drawers::trunc_div;
    std::int32_t ya = diagram_y(rdram, ea, 1), yb = diagram_y(rdram, eb - 5, 1);
    const bool phase3 = s32(lw(rdram, setup::pairing_state + st::phase)) == 3;
    const std::int32_t r = s32(lw(rdram, setup::pairing_state + st::progress));
    if (phase3) {
        const std::int32_t h = trunc_div(mul_s32(3, r), 256);
        const std::int32_t w = sub_s32(26, trunc_div(mul_s32(26, r), 256));
        const std::int32_t mid = trunc_div(add_s32(ya, yb), 2);
        const std::int32_t ta = add_s32(ya, trunc_div(mul_s32(sub_s32(mid, ya), r), 256));
        const std::int32_t tb = add_s32(yb, trunc_div(mul_s32(sub_s32(mid, yb), r), 256));
        two_quads(rdram, ctx, dl,
                  {{{-26, sub_s32(ya, h), 0, 0},
                    {-w, sub_s32(ta, h), 0, 0},
                    {-26, add_s32(ya, h), 0, 0},
                    {-w, add_s32(ta, h), 0, 0},
                    {w, sub_s32(tb, h), 0, 0},
                    {26, sub_s32(yb, h), 0, 0},
                    {w, add_s32(tb, h), 0, 0},
                    {26, add_s32(yb, h), 0, 0}}},
                  white, false);
    } else if (pool_room(rdram, 4)) {
        const std::uint32_t v = take_vertices(rdram, 4);
        dl.append(vtx_command(4, 0), physical_of(rdram, ctx, v));
        const std::int32_t xy[4][2] = {
            {-26, sub_s32(ya, 3)}, {26, sub_s32(yb, 3)}, {-26, add_s32(ya, 3)}, {26, add_s32(yb, 3)}};
        for (std::uint32_t i = 0; i < 4; ++i) {
            sh(rdram, v + vertex_bytes * i, static_cast<std::uint16_t>(xy[i][0]));
            sh(rdram, v + vertex_bytes * i + 2, static_cast<std::uint16_t>(xy[i][1]));
            sh(rdram, v + vertex_bytes * i + 4, 0);
            put_colour(rdram, v + vertex_bytes * i, white);
        }
        dl.append(textured_quad_w0, textured_quad_w1);
    } else {
        report_drop(Drop::vertices);
    }
    std::int32_t marker = cur;
    if (phase3) {
        marker = cur - 1;
        if (marker >= 0) {
            ya = diagram_y(rdram, first_of(rdram, marker), 2);
            yb = diagram_y(rdram, second_of(rdram, marker) - 5, 2);
        }
    }
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    if (marker < 0) {
        dl.store();
        return;
    }
    const std::uint32_t outcome = outcome_of(rdram, marker);
    if (outcome != 0) {
        if (load_texture(rdram, ctx, dl, outcome_pictures) != 0) {
            if (s32(lw(rdram, setup::pairing_state + st::phase)) == 2) {
                dl.append(set_prim, u32(r) & 0xFFu);
            }
            const std::int32_t l = outcome == 3 ? 48 : outcome == 1 ? 16 : 32;
            const std::int32_t rr = outcome == 3 ? 48 : outcome == 1 ? 32 : 16;
            two_quads(rdram, ctx, dl,
                      {{{-26, sub_s32(ya, 8), 0, l << 5},
                        {-10, sub_s32(ya, 8), 480, l << 5},
                        {-26, add_s32(ya, 8), 0, (l << 5) + 480},
                        {-10, add_s32(ya, 8), 480, (l << 5) + 480},
                        {10, sub_s32(yb, 8), 0, rr << 5},
                        {26, sub_s32(yb, 8), 480, rr << 5},
                        {10, add_s32(yb, 8), 0, (rr << 5) + 480},
                        {26, add_s32(yb, 8), 480, (rr << 5) + 480}}},
                      0, true);
        }
    } else if (load_texture(rdram, ctx, dl, lhu(rdram, open_marker_key)) != 0) {
        const std::int32_t mid = trunc_div(add_s32(ya, yb), 2);
        pool_quad(rdram, ctx, dl, -12, 12, sub_s32(mid, 12), add_s32(mid, 12), 0, 992, 0, 992);
    }
    dl.store();
}
