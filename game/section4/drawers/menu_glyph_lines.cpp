// Sub-overlay B: the glyph lines. One line of a glyph index (its plate, the date of its record,
// its NameTable name in the short form and the glyph itself) for kind 0x31, a page of eight
// long lines with a scroll bar for kind 0x33, and a page of up to four entry-list rows with a
// scroll bar for kind 0x34.
//
// A character code that NameTable does not hold shows no name; a glyph index outside guest memory
// shows no line.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_drawers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

// A text image by key (load flags 0x30, its texture load appended) drawn over {x0, x1} x ys with
// the width m, no fitting.
void line_text(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t key, std::uint32_t xs,
               std::uint32_t ys, std::int32_t x0, std::int32_t x1, std::int32_t m) {
    std::uint32_t image = 0;
    dl.nested([&](std::uint32_t w) { image = call(rdram, ctx, func_800F260C, w, key, 0x30); });
    if (image == 0) {
        return;
    }
    put_pair(rdram, xs, x0, x1);
    dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 0, u32(m)); });
}

} // namespace

// Glyph line (a0 cursor word, a1 node, a2 glyph index, a3 dy, sp+16 form: 0 short, 1 long).
// @size 0x334
void func_801327F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t i = reg32(ctx->r6) & 0xFFu;
    const std::int32_t dy = s32(reg32(ctx->r7));
    const bool long_form = arg(rdram, ctx, 4) != 0;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t code = call(rdram, ctx, func_8000A270, i) & 0xFFFFu;
    const std::uint32_t date = lw(rdram, fesave::outcome_table_word) + 10u * i;
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.append(set_prim, grey_prim(lbu(rdram, n + node::grey), alpha));
    dl.append(combine_texture_w0, combine_texture_w1);
    put_pair(rdram, xs, p.x(0), long_form ? p.x(15) : p.x(9));
    put_pair(rdram, ys, p.y(0) + dy, p.y(9) + dy);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, template_plate, xs, ys); });
    dl.append(set_prim, alpha);
    detail::text_palette(rdram, ctx, dl);
    put_pair(rdram, ys, p.y(0) + dy, p.y(9) + dy);
    const std::uint32_t date_text = call(rdram, ctx, func_80126D8C, date, long_form ? 1u : 0u);
    std::int32_t glyph_right = 0;
    if (long_form) {
        line_text(rdram, ctx, dl, date_text, xs, ys, p.x(2), p.x(15), 144);
        glyph_right = p.x(2);
    } else {
        line_text(rdram, ctx, dl, date_text, xs, ys, p.x(12), p.x(6), 128);
        if ((code & 0xF00u) < 0xD00u) {
            const std::uint32_t name = name_table_text(call(rdram, ctx, func_8000A178, code) & 0xFFu);
            if (name != 0) {
                line_text(rdram, ctx, dl, name, xs, ys, p.x(13), p.x(9), 96);
            }
        }
        glyph_right = p.x(3);
    }
    line_text(rdram, ctx, dl, call(rdram, ctx, func_80009A7C, code, 0), xs, ys, p.x(0), glyph_right, 128);
    dl.store();
}

// Glyph line (kind 0x31): the short line of the variant's glyph index.
// @size 0x44
void func_80132B24(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_801327F0, reg32(ctx->r4), reg32(ctx->r5), reg32(ctx->r6) & 0xFFu, 0);
}

// Glyph page (kind 0x33): eight long lines of the glyph indexes from the variant on, 16 apart,
// and the scroll bar over +0x62 items. A line whose index lies outside guest memory is not drawn.
// @size 0x110
void func_80132B68(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    const std::uint32_t indexes = lw(rdram, fesave::outcome_order_word) + v;
    for (std::uint32_t j = 0; j < 8; ++j) {
        if (!readable(indexes + j, 1)) {
            continue; // the block word is guest data: an index outside guest memory has no line
        }
        const std::uint32_t i = lbu(rdram, indexes + j);
        dl.nested([&](std::uint32_t w) {
            StackFrame out(ctx, 0x18);
            set_stack_arg(rdram, ctx, 4, 1);
            call(rdram, ctx, func_801327F0, w, n, i, u32(-16 + 16 * s32(j)));
        });
    }
    put_pair(rdram, xs, p.x(16), p.x(9));
    put_pair(rdram, ys, p.y(16) - 16, p.y(9) + 96);
    dl.nested(
        [&](std::uint32_t w) { call6(rdram, ctx, func_8012DE64, w, v, 8, lhu(rdram, n + node::parameter), xs, ys); });
    dl.store();
}

// Entry page (kind 0x34; a0 cursor word, a1 node, a2 variant: the first entry): the present
// entries of the four from the variant on, 38 apart, grey and unnumbered, and the scroll bar over
// +0x62 entries from five on. Entries past the list are absent.
// @size 0x124
void func_80132C78(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    for (std::uint32_t j = 0; j < 4; ++j) {
        const std::uint32_t e = v + j;
        if (e >= u32(commands::slot_row_count) ||
            lhu(rdram, fesave::entry_records + commands::slot_row_bytes * e + commands::slot_row_present) == 0) {
            continue;
        }
        dl.nested([&](std::uint32_t w) { call5(rdram, ctx, func_80140E94, w, n, e, u32(-38 + 38 * s32(j)), 0x81); });
    }
    const std::uint32_t total = lhu(rdram, n + node::parameter);
    if (total >= 5) {
        put_pair(rdram, xs, p.x(12), p.x(13));
        put_pair(rdram, ys, p.y(12) - 38, p.y(12) + 114);
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012DE64, w, v, 4, total, xs, ys); });
    }
    dl.store();
}
