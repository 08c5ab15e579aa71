// Sub-overlay B: the option and caption nodes. The text box (a text image fitted into points k and
// k + 1 of a layout by its TextBoxFlags), the caption of a message, the option panel (textured or
// shaded), the caption node (kind 0x06), the value cell of an opened option, the option node
// (kind 0x62: closed, its marked value; open, the grid of its values around the edited one) and
// the name panel (kind 0x65).
//
// The grid of an opened option draws a value only while the vertex pool has room for it, so an
// option table that claims thousands of values stops at the pool's end.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

constexpr std::uint32_t name_panel_image = 57u;
// What one value cell may take from the pool: its plate, a text of up to eight stripes and a frame.
constexpr std::uint32_t value_cell_vertices = 4u + 18u + 16u;

std::uint32_t direction_of(const std::uint8_t* rdram, std::uint32_t n) {
    return u32(lh(rdram, n + node::direction));
}

// The text box at L (a0 cursor word, a2 L, a3 key, flags, direction) through its own routine.
void text_box(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::uint32_t layout,
              std::uint32_t key, std::uint32_t flags, std::uint32_t direction) {
    dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_80134C8C, w, n, layout, key, flags, direction); });
}

// The caption of PanelEntryTable entry e at L: its CaptionEntryTable message and flags.
void panel_caption(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::uint32_t layout,
                   std::uint32_t e) {
    const std::uint32_t c = lbu(rdram, dr::panel_entries + 4u * e + dr::panel_entry::caption);
    const std::uint32_t entry = tvn2::menu::text_kind_table + 4u * c;
    const std::uint32_t text = call(rdram, ctx, func_800E9EE8, lhu(rdram, entry + dr::caption_entry::message));
    text_box(rdram, ctx, dl, n, layout, text, lhu(rdram, entry + dr::caption_entry::flags), 0);
}

// The option panel at L; v0 of it (the panel image key) returned.
std::uint32_t panel(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::uint32_t layout,
                    std::uint32_t e, std::uint32_t direction) {
    std::uint32_t key = 0;
    dl.nested([&](std::uint32_t w) { key = call6(rdram, ctx, func_80134F18, w, n, layout, e, direction, 0); });
    return key;
}

// The panel at L with the grey tint around it.
void tinted_panel(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::uint32_t layout,
                  std::uint32_t e, std::uint32_t direction) {
    const std::uint32_t g = lbu(rdram, n + node::grey), alpha = lbu(rdram, n + node::alpha);
    if (g != 0) {
        dl.append(set_prim, grey_prim(g, alpha));
    }
    panel(rdram, ctx, dl, n, layout, e, direction);
    if (g != 0) {
        dl.append(set_prim, alpha);
    }
}

} // namespace

// Text box (a0 cursor word, a2 layout L, a3 image key, sp+16 TextBoxFlags, sp+20 direction): the
// image fitted into points 0-1 of L (width limit P[1].s, else P[0].s; 7/12 of it for the narrow
// flag) centred or right-aligned, shifted by the direction; nothing without the image.
// @size 0x208
void func_80134C8C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const Layout p = Layout::at(rdram, reg32(ctx->r6));
    const std::uint32_t key = reg32(ctx->r7);
    const std::uint32_t flags = arg(rdram, ctx, 4) & 0xFFFFu;
    const std::uint32_t direction = arg(rdram, ctx, 5);
    const std::uint32_t image = call(rdram, ctx, func_800F0C80, key, flags & dr::text_box::load_flags);
    if (image == 0 || !readable(image, 0x12)) {
        return;
    }
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    detail::text_palette(rdram, ctx, dl);
    std::int32_t limit = p.s(1) != 0 ? p.s(1) : p.s(0);
    if ((flags & (dr::text_box::keep_width | dr::text_box::narrow)) == dr::text_box::narrow) {
        limit = dr::mul_s32(7, limit) / 12;
    }
    const std::int32_t w = lh(rdram, image + text_image::width);
    dr::Fit fit{p.x(0), p.x(1), limit};
    if ((flags & dr::text_box::centred) != 0) {
        fit = dr::fit_centred(p.x(0), p.x(1), w, limit);
    } else if ((flags & dr::text_box::right) != 0) {
        fit = dr::fit_right(p.x(0), p.x(1), w, limit);
    }
    put_pair(rdram, xs, fit.x0, fit.x1);
    put_pair(rdram, ys, p.y(0), p.y(1));
    shift_pairs(rdram, ctx, direction, xs, ys);
    dl.nested([&](std::uint32_t cw) { call6(rdram, ctx, func_8012CEB4, cw, image, xs, ys, 0, u32(fit.width)); });
    dl.store();
}

// Caption (a0 cursor word, a1 node, a2 layout, a3 message id, sp+16 flags, sp+20 direction): the
// text box of the message's text.
// @size 0x84
void func_80134E94(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4), n = reg32(ctx->r5), layout = reg32(ctx->r6);
    const std::uint32_t id = reg32(ctx->r7);
    const std::uint32_t flags = arg(rdram, ctx, 4), direction = arg(rdram, ctx, 5);
    const std::uint32_t text = call(rdram, ctx, func_800E9EE8, id);
    call6(rdram, ctx, func_80134C8C, word, n, layout, text, flags, direction);
}

// Option panel (a0 cursor word, a2 layout L, a3 PanelEntryTable index, sp+16 direction): the
// entry's image over points 2-3 of L moved by the direction's offsets, or a shaded panel when the
// entry has none (the textured combine restored after it). v0 = the entry's image key.
// @size 0x184
void func_80134F18(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t layout = reg32(ctx->r6);
    const std::uint32_t e = reg32(ctx->r7) & 0xFFu;
    const std::uint32_t direction = arg(rdram, ctx, 4);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t a = frame.at(0x20), b = frame.at(0x28);
    call(rdram, ctx, func_800E7650, direction, a, b);
    const std::uint32_t key = lhu(rdram, dr::panel_entries + 4u * e + dr::panel_entry::image);
    DlCursor dl(rdram, word);
    std::uint32_t image = 0;
    if (key != 0) {
        dl.append(combine_texture_w0, combine_texture_w1);
        image = load_texture(rdram, ctx, dl, key);
    } else {
        dl.append(combine_shade_w0, combine_shade_w1);
    }
    dl.nested([&](std::uint32_t w) {
        StackFrame out(ctx, 0x18);
        set_stack_arg(rdram, ctx, 4, b);
        call(rdram, ctx, func_8012C980, w, layout, image, a);
    });
    dl.append(textured_quad_w0, textured_quad_w1);
    if (key == 0) {
        dl.pipe_sync();
        dl.append(combine_texture_w0, combine_texture_w1);
    }
    dl.store();
    set_result32(ctx, key);
}

// Caption node (kind 0x06): the panel of the variant's PanelEntryTable entry (half bright for
// resource flag 0x20, else at the node's grey) and its caption at point 0, whose flags the
// resource's bits recast.
// @size 0x1BC
void func_801351EC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t res = lw(rdram, n + node::descriptor);
    const bool has = readable(res, descriptor_bytes);
    const std::uint32_t b0f = has ? lbu(rdram, res + descriptor::format) : 0u,
                        b14 = has ? lbu(rdram, res + descriptor::flags) : 0u;
    const std::uint32_t g = lbu(rdram, n + node::grey), alpha = lbu(rdram, n + node::alpha);
    DlCursor dl(rdram, word);
    bool tinted = true;
    if ((b0f & 0x20u) != 0) {
        dl.append(set_prim, half_bright | alpha);
    } else if (g != 0) {
        dl.append(set_prim, grey_prim(g, alpha));
    } else {
        tinted = false;
    }
    panel(rdram, ctx, dl, n, p.address(), v, direction_of(rdram, n));
    if (tinted) {
        dl.append(set_prim, alpha);
    }
    const std::uint32_t c = lbu(rdram, dr::panel_entries + 4u * v + dr::panel_entry::caption);
    const std::uint32_t entry = tvn2::menu::text_kind_table + 4u * c;
    std::uint32_t flags = lhu(rdram, entry + dr::caption_entry::flags);
    if ((b0f & 0x20u) != 0) {
        flags = (flags & 0x08CAu) | 0x0035u;
    } else if ((b14 & 0x04u) != 0) {
        flags = (flags & 0x08CEu) | 0x8031u;
    }
    const std::uint32_t text = call(rdram, ctx, func_800E9EE8, lhu(rdram, entry + dr::caption_entry::message));
    text_box(rdram, ctx, dl, n, p.address(), text, flags, 0);
    dl.store();
}

// Value cell (a0 cursor word, a1 layout L, a2 node, a3 twice the ValueLabelTable index, sp+16
// plate key, sp+20 dy, sp+24 dx, sp+28 state: bit 0 marked, bit 1 not edited, bit 2 edited at
// full opening): the frame (bit 2), the plate over points 0-1 moved by (dx, dy), half bright for
// bit 1, and the value's label centred on it.
// @size 0x2EC
void func_801353A8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const Layout p = Layout::at(rdram, reg32(ctx->r5));
    const std::uint32_t n = reg32(ctx->r6);
    const std::uint32_t j = reg32(ctx->r7) / 2u;
    const std::uint32_t plate = arg(rdram, ctx, 4);
    const std::int32_t dy = s32(arg(rdram, ctx, 5)), dx = s32(arg(rdram, ctx, 6));
    const std::uint32_t state = arg(rdram, ctx, 7);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x58);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28), temp = frame.at(0x30), box = frame.at(0x38);
    DlCursor dl(rdram, word);
    if ((state & 4u) != 0) {
        const std::uint32_t f = tvn2::menu::frame_box_table + 8u * 2u;
        selection_frame(rdram, ctx, dl, temp, box, dr::add_s32(lh(rdram, f), dy), dr::add_s32(lh(rdram, f + 2), dy),
                        dr::add_s32(lh(rdram, f + 4), dx), dr::add_s32(lh(rdram, f + 6), dx), direction_of(rdram, n));
    }
    const std::uint32_t label = dr::value_labels + 4u * j;
    const std::uint32_t image = call(rdram, ctx, func_800E9EB8, lhu(rdram, label + dr::caption_entry::message),
                                     (lhu(rdram, label + dr::caption_entry::flags) & 0x7FFEu) | 0x8000u);
    if (image == 0) {
        dl.store();
        return;
    }
    put_pair(rdram, xs, dr::add_s32(p.x(0), dx), dr::add_s32(p.x(1), dx));
    put_pair(rdram, ys, dr::add_s32(p.y(0), dy), dr::add_s32(p.y(1), dy));
    const std::int32_t limit = dr::mul_s32(12, p.s(1)) / 7;
    if ((state & 1u) != 0) {
        shift_pairs(rdram, ctx, direction_of(rdram, n), xs, ys);
    }
    if ((state & 2u) != 0) {
        dl.append(set_prim, half_bright | alpha);
    }
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, plate, xs, ys); });
    if ((state & 2u) != 0) {
        dl.append(set_prim, alpha);
    }
    detail::text_palette(rdram, ctx, dl);
    text_in_box(rdram, ctx, dl, image, xs, ys, limit);
    dl.store();
}

// Option node (kind 0x62): the option of OptionValueTable entry (variant). The group option 0x3A
// shows its group's name and current entry; the others, closed, the marked value's label, and
// open, the grid of their values in columns of 8 around the edited value (drawn last), spread by
// the opening.
// @size 0x668
void func_80135694(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const std::uint32_t layout = Layout::of(rdram, n).address();
    const std::uint32_t r = tvn2::menu::setup::option_values + dr::option_value::bytes * v;
    const std::uint32_t e = lbu(rdram, r + dr::option_value::panel);
    const std::int32_t base = lhu(rdram, r + dr::option_value::label_base);
    const std::int32_t count = lhu(rdram, r + dr::option_value::count);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    const std::uint32_t d = direction_of(rdram, n);
    const std::uint32_t open = lhu(rdram, n + node::parameter);
    auto point = [&](std::uint32_t k) { return layout + 8u * k; };
    DlCursor dl(rdram, word);
    if (v == 0x3Au) {
        tinted_panel(rdram, ctx, dl, n, point(14), e, d);
        text_box(rdram, ctx, dl, n, point(10), call(rdram, ctx, func_800FF8BC, open, 0xFFFFFFFFu), 0x30, d);
        const std::uint32_t current =
            lhu(rdram, lw(rdram, frontend::shell::lists::group_values_word) + 2u * open) & 0x0FFFu;
        text_box(rdram, ctx, dl, n, point(12), call(rdram, ctx, func_800FF8BC, open, current), 0x30, d);
        panel_caption(rdram, ctx, dl, n, point(14), e);
        dl.store();
        return;
    }
    const std::uint32_t s = v >= 0x36u && v <= 0x39u ? 6u : 2u;
    if (open == 0) {
        tinted_panel(rdram, ctx, dl, n, point(s), e, d);
        panel_caption(rdram, ctx, dl, n, point(s), e);
        const std::uint32_t label =
            dr::value_labels + 4u * u32(base + static_cast<std::int8_t>(lbu(rdram, n + node::marked)));
        const std::uint32_t text = call(rdram, ctx, func_800E9EE8, lhu(rdram, label + dr::caption_entry::message));
        text_box(rdram, ctx, dl, n, point(0), text, lhu(rdram, label + dr::caption_entry::flags), d);
        dl.store();
        return;
    }
    dl.append(set_prim, half_bright | alpha);
    const std::uint32_t plate = panel(rdram, ctx, dl, n, point(s), e, 0);
    dl.append(set_prim, alpha);
    const std::int32_t h = lh(rdram, n + node::opening);
    const std::int32_t a = h < 0 ? -h : 127 - h;
    const std::int32_t columns = (count + 7) / 8;
    const std::int32_t edited = static_cast<std::int8_t>(lbu(rdram, n + node::cursor_row));
    const std::int32_t marked = static_cast<std::int8_t>(lbu(rdram, n + node::marked));
    const std::int32_t cv = edited / 8, rv = edited - 8 * cv;
    const double c0 = ldf(rdram, dr::grid_scale);
    const double c1 = ldf(rdram, dr::grid_row_pitch);
    const double c2 = ldf(rdram, dr::grid_column_pitch);
    bool room = true;
    for (std::int32_t k = 2 * columns; k >= 1 && room; --k) {
        const std::int32_t c = dr::visited_row(cv, k);
        if (c < 0 || c >= columns) {
            continue;
        }
        for (std::int32_t hh = 16; hh >= 1; --hh) {
            const std::int32_t row = dr::visited_row(rv, hh);
            const std::int32_t i = 8 * c + row;
            if (row < 0 || row > 7 || i >= count) {
                continue;
            }
            if (!vertex_room(rdram, value_cell_vertices)) {
                room = false;
                break;
            }
            const std::int32_t dy = trunc_s32((static_cast<double>(row) * (c1 * a)) * c0);
            const std::int32_t dx = trunc_s32((static_cast<double>(c) * (c2 * a)) * c0);
            const std::uint32_t state =
                (i == marked ? 1u : 0u) | (i != edited ? 2u : 0u) | (a == 127 && i == edited ? 4u : 0u);
            dl.nested([&](std::uint32_t w) {
                StackFrame out(ctx, 0x20);
                set_stack_arg(rdram, ctx, 4, plate);
                set_stack_arg(rdram, ctx, 5, u32(dy));
                set_stack_arg(rdram, ctx, 6, u32(dx));
                set_stack_arg(rdram, ctx, 7, state);
                call(rdram, ctx, func_801353A8, w, layout, n, 2u * (u32(i + base) & 0xFFu));
            });
        }
    }
    panel_caption(rdram, ctx, dl, n, point(s), e);
    dl.store();
}

// Name panel (kind 0x65): the panel of asset 57 over points 2-3 at the node's grey, then the name
// of 17-byte record (variant & 15) centred over points 0-1.
// @size 0x27C
void func_80135CFC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t g = lbu(rdram, n + node::grey), alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t a = frame.at(0x20), b = frame.at(0x28), xs = frame.at(0x30), ys = frame.at(0x38);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    if (g != 0) {
        dl.append(set_prim, grey_prim(g, alpha));
    }
    const std::uint32_t image = load_texture(rdram, ctx, dl, name_panel_image);
    call(rdram, ctx, func_800E7650, direction_of(rdram, n), a, b);
    dl.nested([&](std::uint32_t w) {
        StackFrame out(ctx, 0x18);
        set_stack_arg(rdram, ctx, 4, b);
        call(rdram, ctx, func_8012C980, w, p.address(), image, a);
    });
    dl.append(textured_quad_w0, textured_quad_w1);
    if (g != 0) {
        dl.append(set_prim, alpha);
    }
    const std::uint32_t record = call(rdram, ctx, func_800F6ADC, v & 0x0Fu);
    const std::uint32_t name = call(rdram, ctx, func_800F0C80, record, 0x8020);
    if (name != 0) {
        detail::text_palette(rdram, ctx, dl);
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(0), p.y(1));
        text_in_box(rdram, ctx, dl, name, xs, ys, p.s(1));
    }
    dl.store();
}
