// Sub-overlay B: the primitives of the list nodes. The cell drawer (a shaded panel in the panel
// pass, a text image in the image pass), the row bar stretched under a list row, the scroll bar
// of the table lists and the pass set-up that switches the combiner between the two passes, with
// the three entries into its end.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/text.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

constexpr std::uint32_t lut_w0 = 0xE3001001u; // texture look-up table RGBA16
constexpr std::uint32_t lut_w1 = 0x00008000u;
constexpr std::uint32_t panel_dark = 0x404040u;
constexpr std::uint32_t panel_light = 0xBFBFBFu;
constexpr std::uint32_t panel_alpha = 0x80u;

// The end of the pass set-up: the panel pass's primitive colour (when `colour`), the combine of
// the pass, and the cursor stored back.
void pass_end(std::uint8_t* rdram, std::uint32_t word, std::uint32_t at, bool colour, std::uint32_t prim) {
    DlCursor dl(rdram, word);
    dl.resume_at(at);
    if (colour) {
        dl.append(set_prim, prim);
    }
    dl.append(combine_shade_w0, combine_shade_w1);
    dl.store();
}

} // namespace

namespace tvn2::menu::detail {

void list_cursor_frame(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t temp, std::uint32_t box,
                       std::uint32_t table, std::int32_t y, std::uint32_t n) {
    selection_frame(rdram, ctx, dl, temp, box, drawers::add_s32(y, lh(rdram, table)),
                    drawers::add_s32(y, lh(rdram, table + 2)), lh(rdram, table + 4), lh(rdram, table + 6),
                    u32(lh(rdram, n + node::highlight)));
}

} // namespace tvn2::menu::detail

// Cell (a0 cursor word, a1 point P[k] where the cell starts, a2 span n in points, a3 image key,
// sp+16 width limit m, sp+20 row baseline y, sp+24 flags): flag bit 0 clear, a grey gradient
// panel over the cell; set, the image of the key (bit 31 set for a name or packed id) fitted into
// the cell, inset by bit 15, centred by bit 1.
// @size 0x2C8
void func_8013C35C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const Layout p = Layout::at(rdram, reg32(ctx->r5));
    const std::uint32_t span = reg32(ctx->r6);
    std::uint32_t key = reg32(ctx->r7);
    const std::int32_t m = s32(arg(rdram, ctx, 4));
    const std::int32_t y = s32(arg(rdram, ctx, 5));
    const std::uint32_t f = arg(rdram, ctx, 6);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    std::int32_t x0 = p.x(0), x1 = p.x(span), y0 = y - 6, y1 = y + p.y(span);
    DlCursor dl(rdram, word);
    if ((f & 1u) == 0) {
        const std::uint32_t dark = panel_dark << 8 | panel_alpha, light = panel_light << 8 | panel_alpha;
        colour_quad(rdram, ctx, dl, x0, x1, y0, y1, {dark, light, light, dark});
        dl.store();
        return;
    }
    if (key == 0) {
        return;
    }
    if (s32(key) >= 0) {
        key |= 0x80000000u;
    }
    const std::uint32_t image = call(rdram, ctx, func_800F0C80, key, f & 0xF734u);
    if (image == 0 || !readable(image, 0x12)) {
        return;
    }
    if ((f & 0x8000u) != 0) {
        x0 += 2;
        x1 -= 2;
        y0 += 1;
        y1 -= 1;
    }
    const std::int32_t w = lh(rdram, image + text_image::width);
    dr::Fit fit{x0, x1, std::max(m, w)};
    if ((f & 2u) != 0) {
        fit = dr::fit_centred(x0, x1, w, m);
    }
    put_pair(rdram, xs, fit.x0, fit.x1);
    put_pair(rdram, ys, y0, y1);
    dl.nested([&](std::uint32_t cw) { call6(rdram, ctx, func_8012CEB4, cw, image, xs, ys, 0, u32(fit.width)); });
    dl.store();
}

// Row bar (a0 cursor word, a1 node, a2 kind word 0x5800-0x5B00, a3 row offset y, sp+16 flags):
// the kind's bar image stretched under the row, at the node's tint (flags 0 and 1), at half
// brightness (flag bit 1); flags 0 also shift it by the node's direction. Any other kind word
// draws nothing.
// @size 0x254
void func_8013CBA0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t kind = reg32(ctx->r6);
    const std::int32_t y = s32(reg32(ctx->r7));
    const std::uint32_t f = arg(rdram, ctx, 4);
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    dl.append(lut_w0, lut_w1);
    dl.append(combine_texture_w0, combine_texture_w1);
    std::uint32_t key = 0;
    switch (kind) {
    case 0x5800u:
        put_pair(rdram, xs, p.x(12), p.x(13));
        put_pair(rdram, ys, y - 6, y + p.y(13));
        key = (f & 4u) != 0 ? 0x35u : 0x39u;
        break;
    case 0x5900u:
        put_pair(rdram, xs, p.x(14), p.x(15));
        put_pair(rdram, ys, y - 6, y + p.y(15));
        key = 0x39u;
        break;
    case 0x5A00u:
        put_pair(rdram, xs, p.x(0), p.x(11));
        put_pair(rdram, ys, y - 6, y + 12 + p.y(11));
        call(rdram, ctx, func_800F0C80, 0x38u, 0);
        key = (f & 4u) != 0 ? 0x38u : 0x37u;
        break;
    case 0x5B00u:
        put_pair(rdram, xs, p.x(5), p.x(11));
        put_pair(rdram, ys, y - 6, y + p.y(11));
        key = 0x37u;
        break;
    default: return;
    }
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    const std::uint32_t grey = lbu(rdram, n + node::grey);
    if ((f & 3u) == 0) {
        shift_pairs(rdram, ctx, u32(lh(rdram, n + node::highlight)), xs, ys);
        dl.append(set_prim, grey_prim(grey, alpha));
    } else if ((f & 2u) != 0) {
        dl.append(set_prim, half_bright | alpha);
    } else {
        dl.append(set_prim, grey_prim(grey, alpha));
    }
    dl.nested([&](std::uint32_t cw) { call(rdram, ctx, func_8013509C, cw, key, xs, ys); });
    dl.store();
}

// Scroll bar of a table list (a0 cursor word, a1 node, a2 track length): the bar over points 16
// and 19 for kinds 0x5A (6 rows shown), 0x59 (8, moved 28 left) and 0x5B (9); other kinds keep
// only the set-up commands.
// @size 0x160
void func_8013CDF4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t length = s32(reg32(ctx->r6));
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    dl.append(lut_w0, lut_w1);
    dl.append(set_prim, lbu(rdram, n + node::alpha));
    std::int32_t x0 = p.x(16), x1 = p.x(19);
    std::uint32_t visible = 0;
    switch (lbu(rdram, n + node::kind)) {
    case 0x5Au: visible = 6; break;
    case 0x59u:
        x0 -= 28;
        x1 -= 28;
        visible = 8;
        break;
    case 0x5Bu: visible = 9; break;
    default: break;
    }
    if (visible != 0) {
        put_pair(rdram, xs, x0, x1);
        put_pair(rdram, ys, p.y(16), p.y(16) + length);
        dl.nested([&](std::uint32_t cw) {
            call6(rdram, ctx, func_8012DE64, cw, u32(lh(rdram, n + node::first)), visible,
                  u32(lh(rdram, n + node::count)), xs, ys);
        });
    }
    dl.store();
}

// Pass set-up (a0 cursor word, a1 node, a2 mode): mode bit 0 set, the image pass (black at the
// node's alpha, the textured combine, the text palette); clear, the panel pass at a third of the
// alpha, tinted toward red and blue (mode >> 1 = 1) or green and blue (2).
// @size 0x100
void func_8013CF54(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t mode = reg32(ctx->r6);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    if ((mode & 1u) != 0) {
        dl.append(set_prim, alpha);
        dl.append(combine_texture_w0, combine_texture_w1);
        detail::text_palette(rdram, ctx, dl);
        dl.store();
        return;
    }
    const std::uint32_t q = alpha / 3u;
    const std::uint32_t t = mode >> 1;
    const std::uint32_t prim = t == 1 ? 0x80008000u | q : t == 2 ? 0x00808000u | q : q;
    pass_end(rdram, word, dl.at(), true, prim);
}

// Second entry of func_8013CF54, the black panel colour: s0 cursor word, s1 the next free command,
// s2 the panel alpha; then the shaded combine and the store.
// @size 0x34
void func_8013D054(std::uint8_t* rdram, GuestContext* ctx) {
    pass_end(rdram, reg32(ctx->r16), reg32(ctx->r17), true, reg32(ctx->r18) & 0xFFu);
}

// Second entry of func_8013CF54, the shaded combine: s0 cursor word, s1 the next free command.
// @size 0x24
void func_8013D088(std::uint8_t* rdram, GuestContext* ctx) {
    pass_end(rdram, reg32(ctx->r16), reg32(ctx->r17), false, 0);
}

// Second entry of func_8013CF54, its end: s1 (the next free command) stored in the cursor word s0.
// @size 0x20
void func_8013D0AC(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, reg32(ctx->r16), reg32(ctx->r17));
}
