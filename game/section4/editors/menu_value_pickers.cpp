// Sub-overlay B: the date and measure pickers of the value editor (screen 23). A date is picked
// in three parts (year, month, day), each from its own number grid on node 8; a measure in two
// (whole part, fraction) from one 6 x 6 grid. After each pick the working text is written again
// from the packed value. The layout and the date pick continue into second entries of their own
// routines (the day branch and the common tail), which take their inputs in registers.
#include "menu_value_editor_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_value_editor.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::detail::editor;

namespace {

// Writes the working text again from a packed value with the shell's formatter `format`.
void rewrite_text(std::uint8_t* rdram, GuestContext* ctx, NativeFunction format, std::uint32_t value) {
    call(rdram, ctx, func_800094BC, ve::working_text, ve::text_cache_style);
    call(rdram, ctx, func_80032540, ve::working_text, ve::formatted_bytes);
    call(rdram, ctx, format, ve::working_text, value, 1);
}

} // namespace

// Lays out node 8 for the current date part (0 year, 1 month, 2 day) and, while the cursor is in
// the grid, puts it on the part's value. No arguments, no result.
void func_8015C65C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const SavedRegisters saved(ctx);
    const std::int32_t p = word(rdram, ve::part);
    const std::uint32_t grid = grid_node(rdram);
    ctx->r18 = sign_extend32(grid);
    std::int32_t c = 0;
    std::int32_t r = 0;
    if (p == 1) {
        set_node_u16(rdram, grid, node::kind, ve::grid_kind::months);
        set_node_u16(rdram, grid, ve::grid::scroll, 0);
        const std::int32_t t = word(rdram, ve::month) - 1;
        c = t % 6, r = t / 6;
    } else if (p == 0) {
        set_node_u16(rdram, grid, node::kind, ve::grid_kind::years);
        set_node_u16(rdram, grid, ve::grid::scroll, 0);
        const std::int32_t t = word(rdram, ve::year) - ve::first_year;
        c = t % 5, r = t / 5;
    } else {
        ctx->r2 = ve::grid_kind::days;
        func_8015C728(rdram, ctx);
        return;
    }
    ctx->r16 = c;
    ctx->r17 = r;
    func_8015C81C(rdram, ctx);
}

// Second entry of the layout, its day branch: s2 = node 8, v0 = the day grid's kind (0x7C45).
void func_8015C728(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t grid = reg32(ctx->r18);
    set_node_u16(rdram, grid, node::kind, static_cast<std::uint16_t>(reg32(ctx->r2)));
    const std::int32_t days = days_in_month(rdram, word(rdram, ve::month), word(rdram, ve::year));
    set_node_u16(rdram, grid, ve::grid::days, static_cast<std::uint16_t>(days));
    const std::int32_t t = word(rdram, ve::day) - 1;
    ctx->r16 = t % 7;
    ctx->r17 = t / 7;
    func_8015C81C(rdram, ctx);
}

// Second entry of the layout, its common tail: s0 = the value's column, s1 = its list row, s2 =
// node 8. Sets the grid size and, while the cursor is in the grid, the cursor and the scroll.
void func_8015C81C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t c = s32(reg32(ctx->r16));
    const std::int32_t r = s32(reg32(ctx->r17));
    const std::uint32_t grid = reg32(ctx->r18);
    call(rdram, ctx, func_8015BFC0, grid);
    if (word(rdram, ve::column) == ve::side_column) {
        return;
    }
    set_word(rdram, ve::column, c);
    set_word(rdram, ve::row, r);
    if (r >= ve::visible_rows) {
        std::int32_t scroll = r;
        const std::int32_t most = word(rdram, ve::grid_rows) - ve::visible_rows;
        if (scroll > most) {
            scroll = most;
        }
        set_node_u16(rdram, grid, ve::grid::scroll, static_cast<std::uint16_t>(scroll));
        set_word(rdram, ve::row, r - scroll);
    }
}

// A press of A in a date grid: the cell under the cursor becomes the current part's value, the
// day kept inside its month, the text written again and the next part laid out (after the day,
// the cursor goes to the confirm key). No arguments, no result.
void func_8015C89C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::int32_t p = word(rdram, ve::part);
    const std::int32_t row = word(rdram, ve::row);
    const std::int32_t column = word(rdram, ve::column);
    if (p == 0) {
        set_word(rdram, ve::year, ve::first_year + 5 * (row + grid_scroll(rdram)) + column);
    } else if (p == 1) {
        set_word(rdram, ve::month, 6 * row + 1 + column);
    } else {
        ctx->r5 = sign_extend32(grid_node(rdram));
        func_8015C938(rdram, ctx);
        return;
    }
    func_8015C970(rdram, ctx);
}

// Second entry of the date pick, its day branch: a1 = node 8. A cell past the month's last day
// changes nothing.
void func_8015C938(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t grid = reg32(ctx->r5);
    const std::int32_t d = 7 * word(rdram, ve::row) + 1 + word(rdram, ve::column);
    if (d > static_cast<std::int16_t>(node_u16(rdram, grid, ve::grid::days))) {
        return;
    }
    set_word(rdram, ve::day, d);
    func_8015C970(rdram, ctx);
}

// Second entry of the date pick, its common tail (no register inputs): the packed date and its
// text from the three parts, then the next part.
void func_8015C970(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t p = word(rdram, ve::part);
    const std::int32_t y = word(rdram, ve::year);
    const std::int32_t m = word(rdram, ve::month);
    const std::int32_t last = days_in_month(rdram, m, y);
    if (word(rdram, ve::day) > last) {
        set_word(rdram, ve::day, last);
    }
    const std::uint32_t v = packed_date(y, m, word(rdram, ve::day));
    sw(rdram, ve::packed, v);
    rewrite_text(rdram, ctx, func_800EA1B4, v);
    if (p == 2) {
        set_word(rdram, ve::column, ve::side_column);
        set_word(rdram, ve::row, ve::key::confirm);
    } else {
        set_word(rdram, ve::part, p + 1);
        call(rdram, ctx, func_8015C65C);
    }
}

// A press of A in the measure grid: the whole part (rows 0-3) or the fraction (row 5) from the
// cell, the packed value and its text; after the whole part the cursor goes to the fraction row,
// after the fraction to the confirm key. No arguments, no result.
void func_8015CAEC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::int32_t p = word(rdram, ve::part);
    const std::int32_t row = word(rdram, ve::row);
    const std::int32_t column = word(rdram, ve::column);
    if (p == 0) {
        set_word(rdram, ve::year, 6 * row + column);
    } else {
        set_word(rdram, ve::month, 10 * column);
    }
    const std::int32_t fraction = word(rdram, ve::month) / 10;
    const std::uint32_t v = u32(fraction + 8 * word(rdram, ve::year)) & 0xFFu;
    sw(rdram, ve::packed, v);
    rewrite_text(rdram, ctx, func_800EA394, v);
    if (p == 0) {
        set_word(rdram, ve::part, 1);
        set_word(rdram, ve::row, ve::key::confirm);
        set_word(rdram, ve::column, fraction);
    } else {
        set_word(rdram, ve::column, ve::side_column);
        set_word(rdram, ve::row, ve::key::confirm);
    }
}
