// Sub-overlay B: the fixed row table (kind 0x5C). Up to six rows of a descriptor chosen by the
// node's option word, each a bar with a message and a second image (a packed picture, a message
// or a character's glyph) on it; the list always ends here.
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

// Row content (a0 cursor word, a1 node, a2 row offset y, a3 first key K1; stack words 5 second
// key K2, 6 options o, 7 flags f): the message over P[0]..P[1], the second image over P[4]..P[5],
// moved by the node's direction when f has bit 0, fitted to the limit o & 0xFF.
// @size 0x1E0
void func_8013D9C8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t y = s32(reg32(ctx->r6));
    const std::uint32_t k1 = reg32(ctx->r7);
    const std::uint32_t k2 = arg(rdram, ctx, 4);
    const std::uint32_t o = arg(rdram, ctx, 5);
    std::uint32_t f = arg(rdram, ctx, 6);
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x40);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    if (const std::uint32_t img1 = call(rdram, ctx, func_800F0C80, k1, f & 0xFFFEu); img1 != 0) {
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, dr::add_s32(p.y(0), y), dr::add_s32(p.y(1), y));
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, img1, xs, ys, 0, 0x50); });
    }
    if ((o & 0x100u) != 0) {
        f |= 0x8000u;
    }
    if (const std::uint32_t img2 = call(rdram, ctx, func_800F0C80, k2, f & 0xFFFEu); img2 != 0) {
        put_pair(rdram, xs, p.x(4), p.x(5));
        put_pair(rdram, ys, dr::add_s32(p.y(4), y), dr::add_s32(p.y(5), y));
        if ((f & 1u) != 0) {
            shift_pairs(rdram, ctx, u32(lh(rdram, n + node::direction)), xs, ys);
        }
        if ((o & 0xFFu) == 0) {
            dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, img2, xs, ys, 0, 0); });
        } else {
            text_in_box(rdram, ctx, dl, img2, xs, ys, s32(o & 0xFFu));
        }
    }
    dl.store();
}

// Row table (kind 0x5C; a0 cursor word, a1 node, a2 variant v): rows 5 (4 with v bit 0) down to
// 0 of the descriptor, a row without a message or equal to the hidden row +0x74 left out; then
// G_ENDDL, even with no row.
// @size 0x320
void func_8013DBA8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6);
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t option = lhu(rdram, n + node::parameter);
    const std::uint32_t d = option == 0 ? dr::row_table_0 : option == 1 ? dr::row_table_1 : dr::row_table_2;
    const std::int32_t s = dr::opening_scale(lh(rdram, n + node::opening));
    const std::int32_t c = static_cast<std::int8_t>(lbu(rdram, n + node::cursor_row));
    const std::int32_t hidden = lh(rdram, n + node::first);
    const std::uint32_t rows = lw(rdram, d);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    for (std::int32_t r = 5 - s32(v & 1u); r >= 0; --r) {
        const std::uint32_t e = rows + 4u * u32(r);
        if (!readable(e, 4)) {
            continue;
        }
        const std::uint32_t id = lhu(rdram, e);
        if (id == 0 || r == hidden) {
            continue;
        }
        const std::int32_t y = dr::mul_s32(dr::mul_s32(lhu(rdram, e + 2), 13), s) / 127;
        dl.pipe_sync();
        dl.append(0xE3001001u, 0x00008000u);
        row_bar_image(rdram, ctx, dl, n, p, xs, ys, y, lhu(rdram, d + 4), r == c);
        std::uint32_t u = lhu(rdram, dr::marked_rows + 2u * u32(r));
        std::uint32_t k2 = 0, o = 0x30;
        if (option < 2) {
            k2 = (u >= 0x8000u ? 0xC03F0000u : 0xC0000000u) | u;
            o = 0x130;
        } else if (u == 0) {
            k2 = call(rdram, ctx, func_800E9EE8, 0xF33Fu);
        } else {
            const std::uint32_t ch = call(rdram, ctx, func_8000A270, u);
            if (call(rdram, ctx, func_8014D030, ch) == 0) {
                k2 = call(rdram, ctx, func_800E9EE8, 0xF340u);
            } else {
                k2 = call(rdram, ctx, func_80009B10, call(rdram, ctx, func_8000A270, u), 0);
            }
        }
        const std::uint32_t k1 = call(rdram, ctx, func_800E9EE8, id);
        const std::uint32_t f = lhu(rdram, d + 6) | (r == c ? 1u : 0u);
        dl.nested([&](std::uint32_t w) {
            set_stack_arg(rdram, ctx, 4, k2);
            set_stack_arg(rdram, ctx, 5, o);
            set_stack_arg(rdram, ctx, 6, f);
            call(rdram, ctx, func_8013D9C8, w, n, u32(y), k1);
        });
    }
    dl.append(end_list, 0);
    dl.store();
}
