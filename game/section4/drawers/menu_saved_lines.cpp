// Sub-overlay B: the lines of a saved record (kind 0x79) as numbered rows on plates, and the
// record header (kind 0x78: plate, wide-image cells, name and latest line, or the caption of an
// empty slot, and an extra line kept by the menu), which share the row and line-text routines.
//
// A SavedRecord (148 bytes) holds six 20-byte lines: +0 u16 date, +2 and +3 glyph indexes (+3 0 =
// one glyph), +4 and +5 their variants, +6 icon (0 = none), +7 name text. A header whose variant
// names a record past the 16 records counts as an empty slot.
#include "menu_drawer_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_value_editor.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

// The text image of `key` drawn with `func_8012CEB4` over the columns x0..x1 and the row's ys at
// slot 0 with the width `limit` (no fitting); nothing for a missing image.
void line_text(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t image, std::uint32_t xs,
               std::uint32_t ys, std::int32_t x0, std::int32_t x1, std::uint32_t limit) {
    if (image == 0) {
        return;
    }
    put_pair(rdram, xs, x0, x1);
    dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 0, limit); });
}

} // namespace

// Line texts (a0 cursor word, a1 layout, a2 the row's y pair, a3 line, stack word 5 number): the
// number, the line's name, its date and its icon, each where its image exists.
// @size 0x170
void func_80130CD0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const Layout p = Layout::at(rdram, reg32(ctx->r5));
    const std::uint32_t ys = reg32(ctx->r6);
    const std::uint32_t line = reg32(ctx->r7);
    const std::uint32_t number = arg(rdram, ctx, 4);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t xs = frame.at(0x20);
    DlCursor dl(rdram, word);
    const std::uint32_t number_text = call(rdram, ctx, func_80126E68, number);
    line_text(rdram, ctx, dl, call(rdram, ctx, func_800F0C80, number_text, 0x30), xs, ys, p.x(0), p.x(10), 32);
    line_text(rdram, ctx, dl, call(rdram, ctx, func_800F0C80, line + 7, 0x8030), xs, ys, p.x(1), p.x(2), 128);
    const std::uint32_t date = call(rdram, ctx, func_800EA304, lhu(rdram, line), 0);
    line_text(rdram, ctx, dl, call(rdram, ctx, func_800F0C80, date, 0x30), xs, ys, p.x(6), p.x(7), 64);
    if (const std::uint32_t icon = lbu(rdram, line + 6); icon != 0) {
        line_text(rdram, ctx, dl, call(rdram, ctx, func_800F0E44, icon, 0x8B0), xs, ys, p.x(8), p.x(9), 32);
    }
    dl.store();
}

// Row (a0 cursor word, a1 node, a2 layout, a3 line; stack words 5 dy, 6 number, 7 plate selector:
// negative no plate, 0 plate 0x33, else 0x34): the plate, the line texts and the line's characters.
// @size 0x28C
void func_80130E40(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t layout = reg32(ctx->r6);
    const std::uint32_t line = reg32(ctx->r7);
    const std::int32_t dy = s32(arg(rdram, ctx, 4));
    const std::uint32_t number = arg(rdram, ctx, 5);
    const std::int32_t plate = s32(arg(rdram, ctx, 6));
    const Layout p = Layout::at(rdram, layout);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x40);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    put_pair(rdram, ys, dr::add_s32(p.y(0), dy), dr::add_s32(p.y(9), dy));
    if (plate >= 0) {
        dl.append(set_prim, half_bright | alpha);
        put_pair(rdram, xs, p.x(0), p.x(9));
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, plate == 0 ? 0x33u : 0x34u, xs, ys); });
        dl.pipe_sync();
        dl.append(set_prim, alpha);
    }
    detail::text_palette(rdram, ctx, dl);
    dl.nested([&](std::uint32_t w) {
        StackFrame out(ctx, 0x18);
        set_stack_arg(rdram, ctx, 4, number);
        call(rdram, ctx, func_80130CD0, w, layout, ys, line);
    });
    const std::uint32_t g1 = call(rdram, ctx, func_8000A270, lbu(rdram, line + 2));
    std::uint32_t key = 0;
    if (lbu(rdram, line + 3) == 0) {
        key = call(rdram, ctx, func_80009A7C, g1, lbu(rdram, line + 4));
    } else {
        const std::uint32_t first = call(rdram, ctx, func_80009B10, g1, lbu(rdram, line + 4));
        const std::uint32_t g2 = call(rdram, ctx, func_8000A270, lbu(rdram, line + 3));
        const std::uint32_t second = call(rdram, ctx, func_80009B10, g2, lbu(rdram, line + 5));
        key = call(rdram, ctx, func_801265B0, first, second);
    }
    const std::uint32_t image = call(rdram, ctx, func_800F0C80, key, 0x30);
    if (image != 0) {
        put_pair(rdram, xs, p.x(3), p.x(5));
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 0, 96); });
    }
    dl.store();
}

// Saved record lines (kind 0x79; a0 cursor word, a1 node, a2 variant: the record & 0x7F): up to
// six lines, the latest first, one step apart by the node's level; in a list of seven or more the
// first line, numbered 1, follows a quarter step further down.
// @size 0x210
void func_80131030(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t record = fesave::group_table + user_record_bytes * (reg32(ctx->r6) & 0x7Fu);
    const std::int32_t count = lhu(rdram, record + saved_record::lines);
    if (count == 0) {
        return;
    }
    const bool is_long = count >= 7;
    const std::int32_t last = is_long ? 5 : count - 1;
    const std::int32_t level = lh(rdram, n + node::opening);
    const double d = ldf(rdram, level >= 1 ? dr::line_step_open : dr::line_step_rest);
    const std::int32_t step = trunc_s32(d * dr::opening_scale(level));
    const std::uint32_t layout = Layout::of(rdram, n).address();
    const std::uint32_t plate = lbu(rdram, record + saved_record::plate);
    StackFrame frame(ctx, 0x30);
    DlCursor dl(rdram, word);
    std::int32_t off = 0;
    std::int32_t number = count;
    for (std::int32_t j = last; j >= 0; --j) {
        if (j == 0) {
            if (is_long) {
                off = dr::add_s32(off, step / 4);
            }
            number = 1;
        }
        dl.nested([&](std::uint32_t w) {
            set_stack_arg(rdram, ctx, 4, u32(off));
            set_stack_arg(rdram, ctx, 5, u32(number));
            set_stack_arg(rdram, ctx, 6, plate);
            call(rdram, ctx, func_80130E40, w, n, layout, record + saved_record::line_bytes * u32(j));
        });
        off = dr::add_s32(off, step);
        number -= 1;
    }
    dl.store();
}

namespace {

constexpr std::uint32_t no_record = 0xFFu;

} // namespace

// Record header (a0 cursor word, a1 node, a2 vertical offset; the node's variant & 0x3F is the
// record, 0xFF none, bit 6 adds the extra line, bit 7 leaves out the latest line). Without a
// record and with a non-zero +0x62 nothing is drawn.
// @size 0x478
void func_80131448(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t dy = s32(reg32(ctx->r6));
    const std::uint32_t v = lbu(rdram, n + node::variant);
    const std::uint32_t index = v & 0x3Fu;
    const std::uint32_t record = fesave::group_table + user_record_bytes * index;
    const bool present = v != no_record && index < saved_record::count && lbu(rdram, record + saved_record::name) != 0;
    if (!present && lhu(rdram, n + node::parameter) != 0) {
        return;
    }
    const std::uint32_t lines = present ? lhu(rdram, record + saved_record::lines) : 0u;
    const std::uint32_t latest = present ? call(rdram, ctx, func_800F79D0, record, lines) : 0u;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t xs = frame.at(0x28), ys = frame.at(0x30);
    DlCursor dl(rdram, word);
    dl.append(set_prim, grey_prim(lbu(rdram, n + node::grey), alpha));
    dl.append(combine_texture_w0, combine_texture_w1);

    const std::uint32_t plate = !present ? 0x35u : lbu(rdram, record + saved_record::plate) == 0 ? 0x33u : 0x34u;
    put_pair(rdram, xs, p.x(0), p.x(9));
    put_pair(rdram, ys, dr::add_s32(p.y(0), dy), dr::add_s32(p.y(9), dy));
    if (!present || (v & 0x40u) == 0) {
        shift_pairs(rdram, ctx, u32(lh(rdram, n + node::direction)), xs, ys);
    } else {
        put_pair(rdram, ys, pair_a(rdram, ys), dr::add_s32(pair_b(rdram, ys), 16));
    }
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, plate, xs, ys); });

    put_pair(rdram, ys, dr::add_s32(p.y(0), dy), dr::add_s32(p.y(9), dy));
    if (present) {
        if (const std::uint32_t k = lbu(rdram, record + saved_record::cells); k < saved_record::cell_limit) {
            if ((v & 0x80u) != 0) {
                dl.append(set_prim, alpha);
            }
            put_pair(rdram, xs, p.x(0), p.x(2));
            dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_801311B8, w, k, xs, ys); });
        }
    }
    dl.append(set_prim, alpha);
    detail::text_palette(rdram, ctx, dl);

    if (!present) {
        put_pair(rdram, xs, p.x(0), p.x(7));
        text_in_box(rdram, ctx, dl, call(rdram, ctx, func_800E9EB8, 0xF199, 0x30), xs, ys, 256);
        dl.store();
        return;
    }
    put_pair(rdram, xs, p.x(3), p.x(4));
    text_in_box(rdram, ctx, dl, call(rdram, ctx, func_800F0C80, record + saved_record::name, 0x8030), xs, ys, 144, 0,
                true);
    if (lines != 0 && (v & 0x80u) == 0) {
        dl.nested([&](std::uint32_t w) {
            StackFrame out(ctx, 0x18);
            set_stack_arg(rdram, ctx, 4, lines);
            call(rdram, ctx, func_80130CD0, w, p.address(), ys, latest);
        });
    }
    if ((v & 0x40u) != 0) {
        const std::uint32_t number =
            lw(rdram, value_editor::part_number) - (lbu(rdram, value_editor::new_part + 6) != 0 ? 1u : 0u);
        dl.nested([&](std::uint32_t w) {
            StackFrame out(ctx, 0x20);
            set_stack_arg(rdram, ctx, 4, 16);
            set_stack_arg(rdram, ctx, 5, number);
            set_stack_arg(rdram, ctx, 6, u32(-1));
            call(rdram, ctx, func_80130E40, w, n, lw(rdram, dr::saved_line::extra_layout_word), value_editor::new_part);
        });
    }
    dl.store();
}

// Record header (kind 0x78; a0 cursor word, a1 node): the header at vertical offset 0.
// @size 0x3C
void func_801318C0(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_80131448, reg32(ctx->r4), reg32(ctx->r5), 0);
}
