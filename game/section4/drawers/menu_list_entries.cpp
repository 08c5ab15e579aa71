// Sub-overlay B: the entries of the entry list (kinds 0x6C and 0x69): a window of up to three
// entry rows with the selection frame and a scroll bar, or one numbered plate. A row is a panel
// with the entry's number, name and type text, then a strip of up to four names or a block of
// texts and icons; kind 0x34 draws the same rows.
//
// EntryListRecord (58 bytes, 10 records at 0x800B5D20): +0 name (0 none, 255 the name of the saved
// record numbered by +1), +18 four u16 character codes (+18 = 0: empty), +26 four look bytes, +30
// type byte, +0x34-0x36 value bytes, +0x37 block byte, +0x38 u16 title key. The entry and record
// numbers come from nodes and saved data: an entry past the 10 records draws nothing, and a saved
// record past the 16 gives no name and no cells.
#include "menu_drawer_internal.h"

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_drawers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

constexpr std::uint32_t saved_name = 0xFFu;

constexpr std::uint32_t plain_picture_key = groups::panel_frame_image; // u16
constexpr std::int32_t row_pitch = 38;

std::uint32_t entry_record(std::uint32_t i) {
    return fesave::entry_records + commands::slot_row_bytes * i;
}
// The saved record numbered by byte +1 of an entry, 0 for a number past the records.
std::uint32_t saved_record_of(const std::uint8_t* rdram, std::uint32_t rec) {
    const std::uint32_t k = lbu(rdram, rec + entry_list::saved_number);
    return k < saved_record::count ? fesave::group_table + user_record_bytes * k : 0u;
}

// The image of the text (or glyph) at `key` with load flags f, its texture load appended.
std::uint32_t image_of(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t key, std::uint32_t f) {
    std::uint32_t image = 0;
    dl.nested([&](std::uint32_t w) { image = call(rdram, ctx, func_800F260C, w, key, f); });
    return image;
}
std::uint32_t message_image(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t m, std::uint32_t f) {
    return image_of(rdram, ctx, dl, call(rdram, ctx, func_800E9EE8, m), f);
}
// A text image over the box with the fixed width argument `width` (the box kept).
void fixed_text(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t image, std::uint32_t xs,
                std::uint32_t ys, std::int32_t width) {
    if (image == 0) {
        return;
    }
    dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 0, u32(width)); });
}

// The entry row's vertical offset trunc(r x (v x a) x b) for the doubles at a and b.
std::int32_t row_offset(const std::uint8_t* rdram, std::int32_t r, std::int32_t v, std::uint32_t a, std::uint32_t b) {
    return trunc_s32(static_cast<double>(r) * (static_cast<double>(v) * ldf(rdram, a)) * ldf(rdram, b));
}

} // namespace

// Icon quad (a0 cursor word, a1 layout, a2 icon n, a3 quad row s, sp+16 dy): the image of message
// 0xF1D4 + n over the points of IconQuadTable row s, drawn whether or not its image loaded.
// @size 0x1A0
void func_80140250(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const Layout p = Layout::at(rdram, reg32(ctx->r5));
    const std::uint32_t icon = reg32(ctx->r6);
    const std::uint32_t row = dr::list_entry::icon_quad_table + 4u * (reg32(ctx->r7) & 0xFFu);
    const std::int32_t dy = s32(arg(rdram, ctx, 4));
    DlCursor dl(rdram, word);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_800E9E64, w, 0xF1D4u + icon, 0x80000030u); });
    pool_quad(rdram, ctx, dl, p.x(lbu(rdram, row)), p.x(lbu(rdram, row + 1)), dr::add_s32(p.y(lbu(rdram, row + 2)), dy),
              dr::add_s32(p.y(lbu(rdram, row + 3)), dy), 0, 448, 0, 448);
    dl.store();
}

// Text-and-icon block (a0 cursor word, a1 layout, a2 entry record, a3 dy): a plain entry shows its
// picture only; the others their value text and title (one or two lines) and their icons.
// @size 0x578
void func_801403F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t layout = reg32(ctx->r5);
    const Layout p = Layout::at(rdram, layout);
    const std::uint32_t rec = reg32(ctx->r6);
    const std::int32_t dy = s32(reg32(ctx->r7));
    const std::uint32_t block = lbu(rdram, rec + entry_list::block);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28), icons = frame.at(0x30);
    DlCursor dl(rdram, word);
    const auto y = [&](std::uint32_t k, std::int32_t d) { return dr::add_s32(p.y(k), dr::add_s32(dy, d)); };
    if (block == 0) {
        if (load_texture(rdram, ctx, dl, lhu(rdram, plain_picture_key)) != 0) {
            pool_quad(rdram, ctx, dl, p.x(10), p.x(11), y(10, 0), y(11, 0), 0, 992, 0, 992);
        }
        dl.store();
        return;
    }
    if (const std::uint32_t t = call(rdram, ctx, func_80126BE4, lhu(rdram, rec + entry_list::title)); t != 0) {
        const std::uint32_t u = call(rdram, ctx, func_80006CD4, t);
        const bool two = readable(u, 1) && lbu(rdram, u) != 0;
        const std::uint32_t value =
            call(rdram, ctx, func_800EA11C, lbu(rdram, rec + entry_list::values),
                 lbu(rdram, rec + entry_list::values + 1), lbu(rdram, rec + entry_list::values + 2));
        put_pair(rdram, xs, p.x(3), p.x(4));
        if (two) {
            put_pair(rdram, ys, y(2, -2), y(16, 2));
        } else {
            put_pair(rdram, ys, y(2, 0), y(6, 0));
        }
        text_in_box(rdram, ctx, dl, image_of(rdram, ctx, dl, value, 0x30), xs, ys, 80);
        put_pair(rdram, xs, p.x(3), p.x(4));
        if (two) {
            put_pair(rdram, ys, y(16, -1), y(17, 3));
        } else {
            put_pair(rdram, ys, y(6, 0), y(3, 0));
        }
        text_in_box(rdram, ctx, dl, image_of(rdram, ctx, dl, t, 0x31), xs, ys, 80);
        if (two) {
            put_pair(rdram, xs, p.x(3), p.x(4));
            put_pair(rdram, ys, y(17, -1), y(3, 3));
            text_in_box(rdram, ctx, dl, image_of(rdram, ctx, dl, u, 0x31), xs, ys, 80);
        }
    }
    call(rdram, ctx, func_80129378, icons, block, (lbu(rdram, rec + entry_list::type) & 7u) == 3u ? 1u : 0u);
    const std::int32_t a = s32(lw(rdram, icons));
    const auto icon = [&](std::uint32_t n, std::uint32_t s) {
        dl.nested([&](std::uint32_t w) { call5(rdram, ctx, func_80140250, w, layout, n, s, u32(dy)); });
    };
    if (a < 0) {
        icon(2, 2);
        icon(2, 3);
        icon(2, 1);
    } else {
        icon(u32(a), lw(rdram, icons + 8));
        icon(lw(rdram, icons + 4), lw(rdram, icons + 12));
    }
    dl.store();
}

// Special block (a0 cursor word, a1 layout, a2 entry record, a3 dy): message 0xF1B1 for block 5,
// else the title's glyph and message 0xF648.
// @size 0x290
void func_80140968(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const Layout p = Layout::at(rdram, reg32(ctx->r5));
    const std::uint32_t rec = reg32(ctx->r6);
    const std::int32_t dy = s32(reg32(ctx->r7));
    const std::uint32_t block = lbu(rdram, rec + entry_list::block);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    put_pair(rdram, ys, dr::add_s32(p.y(4), dy), dr::add_s32(p.y(5), dy));
    if (block == 5) {
        put_pair(rdram, xs, p.x(2), p.x(9));
        text_in_box(rdram, ctx, dl, message_image(rdram, ctx, dl, 0xF1B1, 0x30), xs, ys, 144);
    } else {
        const std::uint32_t glyph =
            call(rdram, ctx, func_80009A7C, lhu(rdram, rec + entry_list::title), (block & 7u) - 1u);
        put_pair(rdram, xs, p.x(3), p.x(9));
        text_in_box(rdram, ctx, dl, image_of(rdram, ctx, dl, glyph, (block & 8u) != 0 ? 0x430u : 0x30u), xs, ys, 144);
        put_pair(rdram, xs, p.x(14), p.x(2));
        text_in_box(rdram, ctx, dl, message_image(rdram, ctx, dl, 0xF648, 0x30), xs, ys, 96);
    }
    dl.store();
}

// Name strip (a0 cursor word, a1 layout, a2 entry record, a3 dy): the names of the entry's
// characters in the rows of its type's table, or the special block. v0 = 1 for the block, else 0.
// @size 0x29C
void func_80140BF8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t layout = reg32(ctx->r5);
    const Layout p = Layout::at(rdram, layout);
    const std::uint32_t rec = reg32(ctx->r6);
    const std::int32_t dy = s32(reg32(ctx->r7));
    const std::uint32_t type = lbu(rdram, rec + entry_list::type) & 3u;
    if (type == 2 && lbu(rdram, rec + entry_list::block) != 0) {
        call(rdram, ctx, func_80140968, word, layout, rec, u32(dy));
        set_result32(ctx, 1);
        return;
    }
    const std::uint32_t table = type == 0   ? dr::list_entry::name_rows_two
                                : type == 3 ? dr::list_entry::name_rows_three
                                            : dr::list_entry::name_rows_four;
    const std::uint32_t rows = type == 0 ? 2u : type == 3 ? 3u : 4u;
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    for (std::uint32_t j = 0; j < rows; ++j) {
        const std::uint32_t row = table + 3u * j;
        const bool left = lbu(rdram, row + 2) != 0;
        put_pair(rdram, ys, dr::add_s32(p.y(lbu(rdram, row)), dy), dr::add_s32(p.y(lbu(rdram, row + 1)), dy));
        put_pair(rdram, xs, left ? p.x(5) : p.x(14), left ? p.x(15) : p.x(2));
        const std::uint32_t look = lbu(rdram, rec + entry_list::looks + j);
        const std::uint32_t flags = (look & 0x30u) != 0 ? 0x430u : (look & 0x40u) != 0 ? 0x330u : 0x30u;
        const std::uint32_t glyph =
            call(rdram, ctx, func_80009A7C, lhu(rdram, rec + entry_list::codes + 2u * j), look & 3u);
        const std::uint32_t image = image_of(rdram, ctx, dl, glyph, flags);
        if (left) {
            fixed_text(rdram, ctx, dl, image, xs, ys, 96);
        } else {
            // Kept to the right end when narrower than 96, else the box with width 96.
            text_in_box(rdram, ctx, dl, image, xs, ys, 96, 0, true);
        }
    }
    dl.store();
    set_result32(ctx, 0);
}

// Entry row (a0 cursor word, a1 node, a2 entry i, a3 dy, sp+16 row flags: 0x80 grey, 0x01 no
// number): the panel, the saved record's cells, then for an empty entry message 0xF18D, else the
// number, name, type text and the name strip or the picture pair with the block.
// @size 0x650
void func_80140E94(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t i = reg32(ctx->r6);
    const std::int32_t dy = s32(reg32(ctx->r7));
    const std::uint32_t f = arg(rdram, ctx, 4);
    if (i >= u32(commands::slot_row_count)) {
        return;
    }
    const std::uint32_t rec = entry_record(i);
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x40);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    const auto y = [&](std::uint32_t k) { return dr::add_s32(p.y(k), dy); };
    dl.append(set_prim, grey_prim(f & 0x80u, alpha));
    put_pair(rdram, xs, p.x(0), p.x(1));
    put_pair(rdram, ys, y(0), y(1));
    const std::uint32_t selected =
        u32(s32(lbu(rdram, n + node::variant)) + static_cast<std::int8_t>(lbu(rdram, n + node::cursor_row)));
    if (i == selected) {
        shift_pairs(rdram, ctx, u32(lh(rdram, n + node::direction)), xs, ys);
    }
    // Both panels stay in the resource cache.
    call(rdram, ctx, func_800F0C80, 44, 0);
    call(rdram, ctx, func_800F0C80, 45, 0);
    const std::uint32_t type = lbu(rdram, rec + entry_list::type);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, (type & 0x30u) != 0 ? 45u : 44u, xs, ys); });
    const std::uint32_t name = lbu(rdram, rec);
    const std::uint32_t saved = name == saved_name ? saved_record_of(rdram, rec) : 0u;
    if (saved != 0) {
        if (const std::uint32_t k = lbu(rdram, saved + saved_record::cells); k < saved_record::cell_limit) {
            put_pair(rdram, xs, p.x(6), p.x(7));
            put_pair(rdram, ys, y(0), y(2));
            dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_801311B8, w, k, xs, ys); });
        }
    }
    dl.append(set_prim, alpha);
    detail::text_palette(rdram, ctx, dl);

    if (lhu(rdram, rec + entry_list::codes) == 0) {
        put_pair(rdram, xs, p.x(8), p.x(9));
        put_pair(rdram, ys, y(8), y(9));
        text_in_box(rdram, ctx, dl, message_image(rdram, ctx, dl, 0xF18D, 0x8030), xs, ys, 256);
        dl.store();
        return;
    }
    put_pair(rdram, ys, y(0), y(2));
    if ((f & 0x01u) == 0) {
        const std::uint32_t number = call(rdram, ctx, func_8012732C, i);
        put_pair(rdram, xs, p.x(0), p.x(6));
        fixed_text(rdram, ctx, dl, image_of(rdram, ctx, dl, number, 0x30), xs, ys, 64);
    }
    std::int32_t x0 = p.x(6);
    std::int32_t width = 256;
    if (name != 0) {
        const std::uint32_t text = name != saved_name ? rec : saved != 0 ? saved + saved_record::name : 0u;
        put_pair(rdram, xs, p.x(6), p.x(7));
        fixed_text(rdram, ctx, dl, text != 0 ? image_of(rdram, ctx, dl, text, 0x30) : 0u, xs, ys, 128);
        x0 = p.x(7);
        width = 128;
    }
    const std::uint32_t type_text = call(rdram, ctx, func_80127678, type);
    put_pair(rdram, xs, x0, p.x(1));
    fixed_text(rdram, ctx, dl, image_of(rdram, ctx, dl, type_text, 0x30), xs, ys, width);

    std::uint32_t special = 0;
    dl.nested([&](std::uint32_t w) { special = call(rdram, ctx, func_80140BF8, w, p.address(), rec, u32(dy)); });
    if (special == 0) {
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_80129134, w); });
        if (pool_room(rdram, 8)) {
            const std::uint32_t v = take_vertices(rdram, 8);
            dl.append(vtx_command(8, 0), physical_of(rdram, ctx, v));
            const std::int32_t top = y(2), bottom = y(3);
            put_vertex(rdram, v, p.x(2), top, 0, 0);
            put_vertex(rdram, v + vertex_bytes, p.x(3), top, 480, 0);
            put_vertex(rdram, v + 2 * vertex_bytes, p.x(2), bottom, 0, 992);
            put_vertex(rdram, v + 3 * vertex_bytes, p.x(3), bottom, 480, 992);
            put_vertex(rdram, v + 4 * vertex_bytes, p.x(4), top, 480, 0);
            put_vertex(rdram, v + 5 * vertex_bytes, p.x(5), top, 0, 0);
            put_vertex(rdram, v + 6 * vertex_bytes, p.x(4), bottom, 480, 992);
            put_vertex(rdram, v + 7 * vertex_bytes, p.x(5), bottom, 0, 992);
            dl.append(textured_quad_w0, textured_quad_w1);
            dl.append(upper_quad_w0, upper_quad_w1);
        } else {
            report_drop(Drop::vertices);
        }
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_801403F0, w, p.address(), rec, u32(dy)); });
    }
    dl.store();
}

// Entry list (kinds 0x6C and 0x69; a0 cursor word, a1 node). Variant bit 7: the plate numbered
// (kind & 0xF) + 1; otherwise the entries from the variant to +0x62, up to three rows, the selected
// row (+0x4C) on top of the frame and the others, and a scroll bar from four entries on.
// @size 0x414
void func_801414E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const Layout p = Layout::of(rdram, n);
    const std::int32_t v = dr::opening_scale(lh(rdram, n + node::opening));
    const std::uint32_t variant = lbu(rdram, n + node::variant);
    StackFrame frame(ctx, 0x50);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28), temp = frame.at(0x30), box = frame.at(0x38);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    if ((variant & 0x80u) != 0) {
        put_pair(rdram, xs, p.x(2), p.x(3));
        put_pair(rdram, ys, p.y(2), p.y(3));
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, 52, xs, ys); });
        const std::uint32_t number = call(rdram, ctx, func_8012732C, (lhu(rdram, n + node::kind) & 0xFu) | 0x8000u);
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(0), p.y(1));
        fixed_text(rdram, ctx, dl, image_of(rdram, ctx, dl, number, 0x30), xs, ys, 80);
        dl.store();
        return;
    }
    const std::int32_t first = s32(variant);
    const std::int32_t last = lhu(rdram, n + node::parameter);
    const std::uint32_t sel_byte = lbu(rdram, n + node::cursor_row);
    const std::int32_t sel = static_cast<std::int8_t>(sel_byte);
    const auto row = [&](std::int32_t r, std::int32_t dy, std::uint32_t flags) {
        dl.nested([&](std::uint32_t w) { call5(rdram, ctx, func_80140E94, w, n, u32(first + r), u32(dy), flags); });
    };
    for (std::int32_t r = 0; r < 3 && first + r <= last; ++r) {
        if (r != sel) {
            row(r, row_offset(rdram, r, v, dr::list_layout::d0, dr::list_layout::d1), 0x80);
        }
    }
    if (lbu(rdram, n + node::grey) == 0) {
        const std::int32_t shift = dr::mul_s32(row_pitch, sel);
        selection_frame(rdram, ctx, dl, temp, box, dr::add_s32(lh(rdram, dr::list_entry::frame_words), shift),
                        dr::add_s32(lh(rdram, dr::list_entry::frame_words + 2), shift),
                        lh(rdram, dr::list_entry::frame_words + 4), lh(rdram, dr::list_entry::frame_words + 6),
                        u32(lh(rdram, n + node::direction)));
    }
    if (sel_byte < 3) {
        row(sel, row_offset(rdram, sel, v, dr::list_layout::d2, dr::list_layout::d3), 0);
    }
    if (last >= 3) {
        dl.append(set_prim, lbu(rdram, n + node::alpha));
        put_pair(rdram, xs, p.x(12), p.x(13));
        put_pair(rdram, ys, p.y(12), p.y(12) + (p.y(13) - p.y(12)) * v / 127);
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012DE64, w, u32(first), 3, u32(last + 1), xs, ys); });
    }
    dl.store();
}
