// Sub-overlay B: the value cells (kind 0x51). A cell is a panel with a caption and the text of a
// setting's current value, chosen by the variant (a character, a fixed text, a numbered message,
// a picture by number or a field of a listed record); an opened cell spreads its values out by
// the opening offset instead: three picture rows, a list of eight rows with a scroll bar, or a
// grid of eight rows by two columns. Here are the cell, its opened forms, the grid cell and the
// list row.
//
// The grid's text keys cover eight rows and two columns: a cell outside them (a selected value past
// the rows, a column other than 0 and 1) is drawn without a text.
#include "menu_drawer_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;
namespace vc = tvn2::menu::drawers::value_cell;

namespace {

constexpr std::uint32_t text_flags = 0x8030u;
constexpr std::int32_t grid_rows = 8;

std::int32_t value_of(const std::uint8_t* rdram, std::uint32_t n) {
    return lh(rdram, n + node::first);
}
std::uint32_t direction_of(const std::uint8_t* rdram, std::uint32_t n) {
    return u32(lh(rdram, n + node::direction));
}
double dbl(const std::uint8_t* rdram, std::uint32_t base, std::uint32_t i) {
    return ldf(rdram, base + 8u * i);
}
// The width fraction (in 24ths) of the node's kind.
std::int32_t width_fraction(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t kind) {
    return s32(call(rdram, ctx, func_8015BF60, kind) & 0xFFu);
}

// The message id of the value text of kind k for value t: kind 3 from 0xF266, kind 2 from 0xF226,
// kind 5 the message of the value's record, any other through the value's byte. A negative value
// (a row above the first of a list shorter than its window) has no entry in those two tables: the
// empty text, message 0.
std::uint32_t value_message(const std::uint8_t* rdram, std::int32_t k, std::int32_t t) {
    switch (k) {
    case 3: return u32(0xF266 + t);
    case 2: return u32(0xF226 + t);
    case 5: return t < 0 ? 0u : lhu(rdram, tvn2::frontend::voice_entries + u32(4 * t));
    default:
        return t < 0
                   ? 0u
                   : lhu(rdram, tvn2::theme_length_table + 2u + 6u * lbu(rdram, tvn2::menu::slot_value_table + u32(t)));
    }
}

void image_quad(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t key, std::uint32_t xs,
                std::uint32_t ys) {
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, key, xs, ys); });
}
void text_over(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t image, std::uint32_t xs,
               std::uint32_t ys, std::int32_t width) {
    dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 0, u32(width)); });
}

// One row of an opened form: the list row routine with its five stack words.
void list_row(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::uint32_t layout,
              std::int32_t dx, std::int32_t dy, std::uint32_t image, std::int32_t w, std::int32_t m,
              std::uint32_t mode) {
    dl.nested([&](std::uint32_t cw) {
        StackFrame out(ctx, 0x28);
        set_stack_arg(rdram, ctx, 4, u32(dy));
        set_stack_arg(rdram, ctx, 5, image);
        set_stack_arg(rdram, ctx, 6, u32(w));
        set_stack_arg(rdram, ctx, 7, u32(m));
        set_stack_arg(rdram, ctx, 8, mode);
        call(rdram, ctx, func_801393A0, cw, n, layout, u32(dx));
    });
}
void grid_cell(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::int32_t k, std::int32_t r,
               std::int32_t o, std::int32_t w, std::int32_t m, std::uint32_t mode) {
    dl.nested([&](std::uint32_t cw) {
        StackFrame out(ctx, 0x20);
        set_stack_arg(rdram, ctx, 4, u32(o));
        set_stack_arg(rdram, ctx, 5, u32(w));
        set_stack_arg(rdram, ctx, 6, u32(m));
        set_stack_arg(rdram, ctx, 7, mode);
        call(rdram, ctx, func_80139694, cw, n, u32(k), u32(r));
    });
}

} // namespace

// List row (a0 cursor word, a1 node, a2 layout P, a3 dx; stack words dy, text image, right edge
// W, width limit M, mode): mode 0 the selection frame (narrowed with the kind's width fraction);
// unless mode bit 1 a plate (image 57) at the node's grey, moved by its direction (mode bit 0
// clear), or at half brightness (set); then the text over P[4]..W moved by (dx, dy).
// @size 0x2F4
void func_801393A0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const Layout p = Layout::at(rdram, reg32(ctx->r6));
    const std::int32_t dx = s32(reg32(ctx->r7));
    const std::int32_t dy = s32(arg(rdram, ctx, 4));
    const std::uint32_t image = arg(rdram, ctx, 5);
    const std::int32_t w = s32(arg(rdram, ctx, 6));
    const std::int32_t m = s32(arg(rdram, ctx, 7));
    const std::uint32_t mode = arg(rdram, ctx, 8);
    const std::uint32_t g = lbu(rdram, n + node::grey), alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, list_frame::frame_bytes);
    const std::uint32_t xs = frame.at(list_frame::xs_at), ys = frame.at(list_frame::ys_at);
    DlCursor dl(rdram, word);
    if (mode == 0) {
        std::int32_t right = lh(rdram, vc::row_frame + 6);
        if (const std::int32_t v = width_fraction(rdram, ctx, lhu(rdram, n + node::kind)); v < 24) {
            const double a0 = dbl(rdram, vc::a0, 0), a1 = dbl(rdram, vc::a0, 1);
            right = trunc_s32(a1 * ((right + a0) * v) - a0);
        }
        selection_frame(rdram, ctx, dl, frame.at(list_frame::temp_at), frame.at(list_frame::box_at),
                        dr::add_s32(lh(rdram, vc::row_frame), dy), dr::add_s32(lh(rdram, vc::row_frame + 2), dy),
                        dr::add_s32(lh(rdram, vc::row_frame + 4), dx), dr::add_s32(right, dx), direction_of(rdram, n));
    }
    const std::int32_t y0 = dr::add_s32(p.y(4), dy), y1 = dr::add_s32(p.y(5), dy);
    if ((mode & 2u) == 0) {
        put_pair(rdram, xs, dr::add_s32(dr::sub_s32(dx, 4), p.x(4)), dr::add_s32(dx, w));
        put_pair(rdram, ys, y0, y1);
        if ((mode & 1u) == 0) {
            dl.append(set_prim, grey_prim(g, alpha));
            shift_pairs(rdram, ctx, direction_of(rdram, n), xs, ys);
        } else {
            dl.append(set_prim, half_bright | alpha);
        }
        image_quad(rdram, ctx, dl, vc::plate_image, xs, ys);
    }
    dl.append(set_prim, alpha);
    detail::text_palette(rdram, ctx, dl);
    put_pair(rdram, xs, dr::add_s32(dx, p.x(4)), dr::add_s32(dr::add_s32(dx, w), -4));
    put_pair(rdram, ys, y0, y1);
    if (image != 0) {
        text_over(rdram, ctx, dl, image, xs, ys, m);
    }
    dl.store();
}

// Grid cell (a0 cursor word, a1 node, a2 column k, a3 row r; stack words opening offset o, right
// edge W, width limit M, mode): column 0 draws the row's plate (half bright in the single-cell
// grid or with mode bit 0, else framed at the node's grey) and the row's marker; every column the
// cell's text as a list row, spread out by o.
// @size 0x628
void func_80139694(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t k = s32(reg32(ctx->r6));
    const std::int32_t r = s32(reg32(ctx->r7));
    const std::int32_t o = s32(arg(rdram, ctx, 4));
    const std::int32_t w = s32(arg(rdram, ctx, 5));
    const std::int32_t m = s32(arg(rdram, ctx, 6));
    const std::uint32_t mode = arg(rdram, ctx, 7);
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t option = lhu(rdram, n + node::parameter);
    const std::uint32_t g = lbu(rdram, n + node::grey), alpha = lbu(rdram, n + node::alpha);
    const double b0 = dbl(rdram, vc::b0, 0), b1 = dbl(rdram, vc::b0, 1), b2 = dbl(rdram, vc::b0, 2);
    const double b3 = dbl(rdram, vc::b0, 3), b4 = dbl(rdram, vc::b0, 4), b5 = dbl(rdram, vc::b0, 5);
    const std::int32_t dx = trunc_s32((k - b1) * w * o * b3);
    const std::int32_t dy = trunc_s32((r + b2) * b0 * o * b3);
    StackFrame frame(ctx, list_frame::frame_bytes);
    const std::uint32_t xs = frame.at(list_frame::xs_at), ys = frame.at(list_frame::ys_at);
    DlCursor dl(rdram, word);
    if (k == 0) {
        const std::int32_t y0 = dr::add_s32(p.y(4), dy), y1 = dr::add_s32(p.y(5), dy);
        const std::int32_t x = dr::add_s32(dr::sub_s32(dx, 4), p.x(4));
        put_pair(rdram, ys, y0, y1);
        if (option == 2 || (mode & 1u) != 0) {
            dl.append(set_prim, half_bright | alpha);
            put_pair(rdram, xs, dr::sub_s32(x, 14), x);
            image_quad(rdram, ctx, dl, vc::plate_image, xs, ys);
            dl.append(set_prim, grey_prim(g, alpha));
        } else {
            dl.append(set_prim, grey_prim(g, alpha));
            const std::int32_t right = trunc_s32(w + w * b4 * o * b3);
            selection_frame(rdram, ctx, dl, frame.at(list_frame::temp_at), frame.at(list_frame::box_at), y0, y1,
                            dr::sub_s32(x, 14), right, direction_of(rdram, n));
            put_pair(rdram, xs, dr::sub_s32(x, 14), right);
            shift_pairs(rdram, ctx, direction_of(rdram, n), xs, ys);
            const std::int32_t left = pair_a(rdram, xs), shifted_right = pair_b(rdram, xs);
            put_pair(rdram, xs, trunc_s32(w - b5 + x), shifted_right);
            image_quad(rdram, ctx, dl, vc::plate_image, xs, ys);
            const std::int32_t sy0 = pair_a(rdram, ys), sy1 = pair_b(rdram, ys);
            pool_quad(rdram, ctx, dl, x, dr::add_s32(x, w), sy0, sy1, 0, 4096, 0, 1024);
            pool_quad(rdram, ctx, dl, left, x, sy0, sy1, 0, 4096, 0, 1024);
            put_pair(rdram, ys, y0, y1);
            put_pair(rdram, xs, dr::sub_s32(x, 14), x);
        }
        if (option != 2) {
            for (std::uint32_t marker = 0; marker < 4; ++marker) {
                if (r != lh(rdram, dr::marked_rows + 2u * marker)) {
                    continue;
                }
                const std::uint32_t id = lhu(rdram, vc::marker_messages + 2u * marker);
                if (const std::uint32_t image = call(rdram, ctx, func_800E9EB8, id, 0x30); image != 0) {
                    if ((mode & 2u) != 0) {
                        dl.append(set_prim, grey_prim(g, alpha));
                    }
                    detail::text_palette(rdram, ctx, dl);
                    text_over(rdram, ctx, dl, image, xs, ys, 16);
                }
                break;
            }
        }
    }
    // The text keys cover the grid's 8 rows and 2 columns: a cell outside them has no text.
    const bool in_grid = r >= 0 && r < grid_rows && (k == 0 || k == 1);
    const std::uint32_t key = in_grid ? lw(rdram, value_editor::option_text_words + u32(8 * r + 4 * k)) : 0u;
    if (const std::uint32_t image = in_grid ? call(rdram, ctx, func_800F0C80, key, 0x30) : 0u; image != 0) {
        list_row(rdram, ctx, dl, n, p.address(), dx, dy, image, w, m, mode);
    }
    dl.store();
}

// Opened forms (a0 cursor word, a1 node, a2 opening offset o, a3 form c; stack words right edge W
// and width limit M): c 0-1 three picture rows, c 6 the grid around the selected value, c 2-5 a
// list of eight values from the node's first shown value with the selected one framed and, for
// nine values or more, a scroll bar.
// @size 0x5BC
void func_80139CBC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t o = s32(reg32(ctx->r6));
    const std::int32_t c = s32(reg32(ctx->r7));
    const std::int32_t w = s32(arg(rdram, ctx, 4));
    const std::int32_t m = s32(arg(rdram, ctx, 5));
    const std::uint32_t layout = Layout::of(rdram, n).address();
    const std::int32_t t = value_of(rdram, n);
    const std::uint32_t option = lhu(rdram, n + node::parameter);
    StackFrame frame(ctx, list_frame::frame_bytes);
    const std::uint32_t xs = frame.at(list_frame::xs_at), ys = frame.at(list_frame::ys_at);
    DlCursor dl(rdram, word);
    if (c == 0 || c == 1) {
        const std::uint32_t flags = c == 0 ? 0x8830u : 0x8870u;
        const std::int32_t limit = c == 0 ? 250 : 300;
        const double c0 = dbl(rdram, vc::c0, 0), c1 = dbl(rdram, vc::c0, 1);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t row = vc::picture_rows + 6u * i;
            const std::uint32_t id = lhu(rdram, row + 2u + 2u * u32(c));
            const std::uint32_t image = id != 0      ? call(rdram, ctx, func_800F0E44, id, flags)
                                        : t <= limit ? call(rdram, ctx, func_800F0E44, u32(t), flags)
                                                     : call(rdram, ctx, func_800E9EB8, vc::no_picture_message, flags);
            if (image != 0) {
                const std::int32_t dy = trunc_s32(c1 * (c0 * o * lh(rdram, row)));
                list_row(rdram, ctx, dl, n, layout, 0, dy, image, w, m, i < 2 ? 1u : 0u);
            }
        }
    } else if (c == 6) {
        const std::int32_t column = lh(rdram, n + node::count);
        for (std::int32_t r = 0; r < grid_rows; ++r) {
            if (option == 2) {
                for (std::int32_t k = 0; k < 2; ++k) {
                    if (r != t || k != column) {
                        grid_cell(rdram, ctx, dl, n, k, r, o, w, m, 1);
                    }
                }
            } else if (r != t) {
                grid_cell(rdram, ctx, dl, n, 0, r, o, w, m, 1);
                grid_cell(rdram, ctx, dl, n, 1, r, o, w, m, 1);
            }
        }
        if (t >= 0) {
            if (option != 2) {
                grid_cell(rdram, ctx, dl, n, 0, t, o, w, m, 2);
                grid_cell(rdram, ctx, dl, n, 1, t, o, w, m, 2);
            } else {
                grid_cell(rdram, ctx, dl, n, column, t, o, w, m, 0);
            }
        }
    } else {
        const std::int32_t first = static_cast<std::int8_t>(lbu(rdram, n + node::cursor_row));
        const std::int32_t s = t - first;
        const double d0 = dbl(rdram, vc::d0, 0), d1 = dbl(rdram, vc::d0, 1);
        const double d2 = dbl(rdram, vc::d0, 2), d3 = dbl(rdram, vc::d0, 3);
        for (std::int32_t r = 0; r < 8; ++r) {
            if (r == s) {
                continue;
            }
            const std::uint32_t id = value_message(rdram, c, first + r);
            if (const std::uint32_t image = call(rdram, ctx, func_800E9EB8, id, text_flags); image != 0) {
                list_row(rdram, ctx, dl, n, layout, 0, trunc_s32(r * d0 * o * d1), image, w, m, 1);
            }
        }
        if (s >= 0 && s <= 7) {
            const std::uint32_t id = value_message(rdram, c, t);
            if (const std::uint32_t image = call(rdram, ctx, func_800E9EB8, id, text_flags); image != 0) {
                list_row(rdram, ctx, dl, n, layout, 0, trunc_s32(s * d2 * o * d3), image, w, m, 0);
            }
        }
        if (const std::int32_t count = lh(rdram, n + node::count); count >= 9) {
            const double e0 = dbl(rdram, vc::e0, 0), e1 = dbl(rdram, vc::e0, 1);
            put_pair(rdram, xs, dr::add_s32(w, 4), dr::add_s32(w, 12));
            put_pair(rdram, ys, -7, trunc_s32(e0 * o + e1));
            dl.nested(
                [&](std::uint32_t cw) { call6(rdram, ctx, func_8012DE64, cw, u32(first), 8, u32(count), xs, ys); });
        }
    }
    dl.store();
}

// Value cell (kind 0x51; a0 cursor word, a1 node, a2 variant; bit 0x80 of the variant ignored):
// the variant's panel and caption and the text of its value (a character, a fixed text, a
// numbered message, a picture by number, a listed record's field) over the part of the box its
// width fraction gives; an opened cell draws its opened form instead. Variants without a text,
// and a width fraction of 0, leave the cursor word alone.
// @size 0x84C
void func_8013A278(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t f = lhu(rdram, n + node::kind) & 0xFF7Fu;
    const std::uint32_t variant = f & 0x7Fu;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t option = lhu(rdram, n + node::parameter);
    const std::int32_t t = value_of(rdram, n);
    const std::uint32_t g = lbu(rdram, n + node::grey), alpha = lbu(rdram, n + node::alpha);
    std::uint32_t text = 0;
    std::uint32_t flags = text_flags;
    std::int32_t c = -1;
    switch (variant) {
    case 0x0D:
    case 0x0E:
    case 0x0F:
    case 0x10:
    case 0x11:
        text =
            call(rdram, ctx, func_80139290, f, u32(static_cast<std::int8_t>(lbu(rdram, tvn2::fesave::selected_slot))));
        break;
    case 0x00: text = call(rdram, ctx, func_80009A7C, option & 0xFFFu, (option >> 12) & 3u); break;
    case 0x01: text = lw(rdram, dr::caption_text_word); break;
    case 0x02: text = value_editor::part_text; break;
    case 0x03: text = value_editor::date_text; break;
    case 0x04:
    case 0x05: {
        c = s32(variant) - 4;
        if (t < (c == 0 ? 251 : 301)) {
            text = 0xC0000000u | u32(t);
            flags |= c == 0 ? 0x0800u : 0x0840u;
        } else {
            text = call(rdram, ctx, func_800E9EE8, vc::no_picture_message);
        }
        break;
    }
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A: c = s32(variant) - 4; break;
    default: return;
    }
    std::int32_t o = 0;
    if (c >= 0) {
        if (text == 0 && c != 6) {
            text = call(rdram, ctx, func_800E9EE8, value_message(rdram, c, t));
        }
        if (option != 0) {
            const std::int32_t h = lh(rdram, n + node::opening);
            o = h >= 0 ? 127 - h : -h;
        }
    }
    const std::int32_t v = width_fraction(rdram, ctx, f);
    if (v == 0) {
        return;
    }
    StackFrame frame(ctx, list_frame::frame_bytes);
    const std::uint32_t xs = frame.at(list_frame::xs_at), ys = frame.at(list_frame::ys_at);
    std::int32_t x0 = p.x(4), x1 = p.x(5);
    if (v < 24) {
        x1 = x0 + dr::trunc_div(dr::mul_s32(v, dr::sub_s32(x1, x0)), 24);
    }
    const std::int32_t right_edge = x1;
    put_pair(rdram, xs, x0, x1);
    put_pair(rdram, ys, p.y(4), p.y(5));
    DlCursor dl(rdram, word);
    if (const std::uint32_t e = lhu(rdram, vc::panels + 2u * variant); e != 0) {
        const std::uint32_t entry = dr::panel_entries + 4u * (e & 0xFFu);
        dl.append(combine_texture_w0, combine_texture_w1);
        put_pair(rdram, xs, p.x(2), pair_b(rdram, xs));
        if (g != 0) {
            dl.append(set_prim, grey_prim(g, alpha));
        }
        load_texture(rdram, ctx, dl, lhu(rdram, entry + dr::panel_entry::image));
        if (o == 0) {
            shift_pairs(rdram, ctx, direction_of(rdram, n), xs, ys);
        }
        pool_quad_over(rdram, ctx, dl, xs, ys, 0, p.s(3) << 5, 0, p.t(3) << 5);
        if (g != 0) {
            dl.append(set_prim, alpha);
        }
        std::int32_t k = -1;
        if (variant == 0) {
            k = 0x65 + s32((option >> 12) & 3u);
        } else if (lhu(rdram, entry + 2) != 0) {
            k = lbu(rdram, entry + dr::panel_entry::caption);
        }
        if (k >= 0) {
            const std::uint32_t caption = tvn2::menu::text_kind_table + 4u * u32(k);
            const std::uint32_t message = call(rdram, ctx, func_800E9EE8, lhu(rdram, caption));
            dl.nested([&](std::uint32_t w) {
                call6(rdram, ctx, func_80134C8C, w, n, p.address(), message,
                      lhu(rdram, caption + dr::caption_entry::flags), 0);
            });
        }
        dl.append(set_prim, alpha);
    }
    std::int32_t m = p.s(5);
    std::uint32_t image = 0;
    if (variant != 0) {
        if (v < 24) {
            m = dr::mul_s32(v, m) / 24;
        }
    } else {
        image = text != 0 ? call(rdram, ctx, func_800F0C80, text, flags) : 0u;
        if (image != 0 && readable(image, 0x12)) {
            const std::int32_t w = lh(rdram, image + text_image::width);
            if (m != 0 && w < m) {
                const std::int32_t a = pair_a(rdram, xs), b = pair_b(rdram, xs);
                const std::int32_t span = dr::sub_s32(b, a);
                put_pair(rdram, xs, a, b - dr::sub_s32(span, dr::trunc_div(dr::mul_s32(span, w), m)) / 2);
                m = w;
            }
        }
    }
    if (o != 0) {
        dl.nested(
            [&](std::uint32_t w) { call6(rdram, ctx, func_80139CBC, w, n, u32(o), u32(c), u32(right_edge), u32(m)); });
        dl.store();
        return;
    }
    if (text != 0) {
        if (variant != 0) {
            image = call(rdram, ctx, func_800F0C80, text, flags);
        }
        if (image != 0) {
            detail::text_palette(rdram, ctx, dl);
            put_pair(rdram, xs, p.x(4), dr::add_s32(pair_b(rdram, xs), -4));
            text_over(rdram, ctx, dl, image, xs, ys, m);
        }
    }
    dl.store();
}
