// Sub-overlay B: the member strip (kind 0x15: 14 units per member cut from one strip image, the
// current member's cell underlaid white, a window of the list for many members), the captioned
// panel (kind 0x66) and the member card (kind 0x67: a panel by the stage of the set-up, the
// member's number or stage caption and its name).
#include "menu_drawer_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t strip_image = 94u;
constexpr std::uint32_t panel_image = 55u;
constexpr std::uint32_t panel_caption = 0xF1C1u;
constexpr std::uint32_t marked_card = 56u, plain_card = 57u, flagged_card = 58u;

} // namespace

// Member strip (kind 0x15; a0 cursor word, a1 node): +0x62 the first member shown, or with bit
// 15 the scroll position of a window of ten members clipped to the strip's band.
// @size 0x374
void func_8013772C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t members = lh(rdram, frontend::shell::member_count);
    const std::uint32_t v = lhu(rdram, n + node::state);
    const bool window = (v & 0x8000u) != 0;
    DlCursor dl(rdram, word);
    std::int32_t first = 0, last = members;
    if (members >= 8) {
        if (window) {
            first = s32(v & 0x7Fu) - 1, last = s32(v & 0x7Fu) + 9;
            dl.pipe_sync();
            dl.append(0xED300000u, 0x005D43C0u);
        } else {
            first = s32(v), last = s32(v) + 8;
        }
    }
    const std::int32_t c = lh(rdram, frontend::shell::pair_second);
    if (c >= 0 && c < members) {
        if (pool_room(rdram, 4)) {
            const std::uint32_t q = take_vertices(rdram, 4);
            dl.append(vtx_command(4, 4), physical_of(rdram, ctx, q));
            dl.append(combine_shade_w0, combine_shade_w1);
            dl.append(upper_quad_w0, upper_quad_w1);
            const std::int32_t xy[4][2] = {{cell_pitch * c, -cell_pitch},
                                           {cell_pitch * c + cell_pitch, -cell_pitch},
                                           {cell_pitch * c, 0},
                                           {cell_pitch * c + cell_pitch, 0}};
            for (std::uint32_t i = 0; i < 4; ++i) {
                put_vertex(rdram, q + vertex_bytes * i, xy[i][0], xy[i][1], 0, 0);
                put_colour(rdram, q + vertex_bytes * i, 0xFFFFFFFFu);
            }
        } else {
            report_drop(Drop::vertices);
        }
    }
    if (pool_room(rdram, 4)) {
        const std::uint32_t q = take_vertices(rdram, 4);
        dl.append(vtx_command(4, 0), physical_of(rdram, ctx, q));
        put_vertex(rdram, q, cell_pitch * first, 0, 0, first << 9);
        put_vertex(rdram, q + vertex_bytes, cell_pitch * first, -cell_pitch, 480, first << 9);
        put_vertex(rdram, q + 2 * vertex_bytes, cell_pitch * last, 0, 0, (last << 9) - 32);
        put_vertex(rdram, q + 3 * vertex_bytes, cell_pitch * last, -cell_pitch, 480, (last << 9) - 32);
        load_texture(rdram, ctx, dl, strip_image);
        dl.append(combine_texture_w0, combine_texture_w1);
        dl.append(textured_quad_w0, textured_quad_w1);
    } else {
        report_drop(Drop::vertices);
    }
    if (window) {
        dl.pipe_sync();
        dl.append(0xED000000u, 0x007803C0u);
    }
    dl.store();
}

// Captioned panel (kind 0x66; a0 cursor word, a1 node): panel image 55, the caption of message
// 0xF1C1 and the text kept at 0x800A3410, right-aligned in its box.
// @size 0x1A8
void func_80138D28(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    put_pair(rdram, xs, p.x(0), p.x(2));
    put_pair(rdram, ys, p.y(0), p.y(2));
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, panel_image, xs, ys); });
    detail::text_palette(rdram, ctx, dl);
    const std::uint32_t caption = call(rdram, ctx, func_800E9EB8, panel_caption, 0x30);
    if (caption != 0) {
        put_pair(rdram, xs, p.x(1), p.x(2));
        put_pair(rdram, ys, p.y(0), p.y(2));
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, caption, xs, ys, 0, 64); });
    }
    const std::uint32_t text = call(rdram, ctx, func_800F0C80, fesave::roster, 0x8030);
    if (text != 0) {
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(0), p.y(2));
        text_in_box(rdram, ctx, dl, text, xs, ys, p.s(1), 0, true);
    }
    dl.store();
}

// Member card (kind 0x67; a0 cursor word, a1 node, a2 variant: the member m): the card panel by
// SetupStageWord (marked for the stage's members or the current pair), the number or stage
// caption of m, and its name.
// @size 0x3C0
void func_80138ED0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t m = reg32(ctx->r6) & 0xFFu;
    const std::uint32_t s = lw(rdram, fesave::stage_word);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    const std::uint32_t grey = lbu(rdram, n + node::grey);
    const std::uint32_t stage = lbu(rdram, fesave::member_stage_bytes + m);
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    std::uint32_t image = plain_card;
    std::uint32_t colour = grey_prim(grey, alpha);
    if (s > 15) {
        if ((s & 0x10u) != 0 && stage == lbu(rdram, drawers::member_strip::stage_of_code + (s & 0xFu))) {
            image = marked_card, colour = alpha;
        } else if ((s & 0x40u) != 0 && (s32(m) == lh(rdram, frontend::shell::pair_first) ||
                                        s32(m) == lh(rdram, frontend::shell::pair_second))) {
            image = marked_card, colour = alpha;
        } else if ((lhu(rdram, n + node::flags) & 0x08u) != 0) {
            image = flagged_card;
        }
    }
    dl.append(set_prim, colour);
    put_pair(rdram, xs, p.x(0), p.x(2));
    put_pair(rdram, ys, p.y(0), p.y(2));
    shift_pairs(rdram, ctx, u32(lh(rdram, n + node::direction)), xs, ys);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, image, xs, ys); });
    if (image == plain_card) {
        dl.append(set_prim, alpha);
    }
    detail::text_palette(rdram, ctx, dl);
    const std::uint32_t label =
        s != 0 ? call(rdram, ctx, func_800E9EE8, lhu(rdram, drawers::member_strip::stage_captions + 2u * stage))
               : call(rdram, ctx, func_801270A0, m);
    const std::uint32_t label_image = call(rdram, ctx, func_800F0C80, label, 0x30);
    if (label_image != 0) {
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(0), p.y(2));
        text_in_box(rdram, ctx, dl, label_image, xs, ys, 32, 0, true);
    }
    const std::uint32_t name =
        call(rdram, ctx, func_800F0C80, fesave::roster_members + groups::name_row_bytes * m, 0x30);
    if (name != 0) {
        put_pair(rdram, xs, p.x(1), p.x(2));
        put_pair(rdram, ys, p.y(0), p.y(2));
        text_in_box(rdram, ctx, dl, name, xs, ys, p.s(1));
    }
    dl.pipe_sync();
    dl.store();
}
