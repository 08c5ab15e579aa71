// Sub-overlay B: the node drawers of the menu core. The glyph button (a character glyph or a
// message over a button image, shaded behind messages), the scroll bar with its track, thumb and
// end caps, the nine-slice frame with its pulse and zoom, and the two-value number drawn from
// the digit strip, the second value upside down.
//
// Point lists are read only where they lie in guest memory (a drawer without them appends
// nothing); the number drawer clamps its values to 0..99, the rows the digit strip holds.
#include "../menu_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/text.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using tvn2::frontend::add_s32;
using tvn2::frontend::div_s32;
using tvn2::frontend::DlCursor;
using tvn2::frontend::mul_s32;
using tvn2::frontend::sub_s32;

namespace {

constexpr std::uint32_t glyph_button_image = 49;
constexpr std::uint32_t template_button_image = 50;
constexpr std::uint32_t digit_strip = 89;
constexpr std::uint32_t scroll_strip = 93;

// The primitive colour of a node: grey level (0 = black) and alpha.
std::uint32_t grey_colour(std::uint32_t grey, std::uint32_t alpha) {
    return grey == 0 ? alpha : grey << 24 | grey << 16 | grey << 8 | alpha;
}

std::uint32_t image_load(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t key) {
    std::uint32_t image = 0;
    dl.nested([&](std::uint32_t w) { image = call(rdram, ctx, func_800F1F30, w, key); });
    return image;
}

std::int32_t word_at(const std::uint8_t* rdram, std::uint32_t a) {
    return s32(lw(rdram, a));
}

// Stores a coordinate pair {a, b} at p.
void put_pair(std::uint8_t* rdram, std::uint32_t p, std::int32_t a, std::int32_t b) {
    sw(rdram, p, u32(a));
    sw(rdram, p + 4, u32(b));
}

// One rectangle group: vertices v .. v+3 from (x0, y0)-(x1, y1), texture s0..s1 and t0..t1.
void rectangle(std::uint8_t* rdram, std::uint32_t v, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
               std::int32_t s0, std::int32_t s1, std::int32_t t0, std::int32_t t1) {
    put_vertex(rdram, v, x0, y0, s0, t0);
    put_vertex(rdram, v + 16, x1, y0, s1, t0);
    put_vertex(rdram, v + 32, x0, y1, s0, t1);
    put_vertex(rdram, v + 48, x1, y1, s1, t1);
}

void pulse_offsets(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t phase, std::uint32_t xs, std::uint32_t ys) {
    call(rdram, ctx, func_800E76D0, phase, xs, ys);
}

} // namespace

// Glyph button (a0 cursor word, a1 node): the state word's character glyph (or message 0xF33F
// or 0xF100) in the inner rectangle, over button image 49 (50 for template codes) or, for a
// message or special state, over a shaded background.
// @size 0x528
void func_8012D93C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t shape = lw(rdram, n + node::shape);
    const std::uint32_t points = readable(shape, node_shape_bytes) ? lw(rdram, shape + node_shape::points) : 0u;
    if (!readable(points, layout_point::quad_bytes)) {
        return;
    }
    StackFrame frame(ctx, 0x48);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28), ixs = frame.at(0x30), iys = frame.at(0x38);
    const std::uint32_t w = lhu(rdram, n + node::state);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    const std::uint32_t grey = lbu(rdram, n + node::grey);
    std::uint32_t key = 0;
    if ((w & 0x1000u) != 0) {
        key = 0;
    } else if ((w & 0x8000u) != 0) {
        key = call(rdram, ctx, func_800E9EE8, 0xF33Fu);
    } else if ((w & 0x4000u) != 0) {
        key = call(rdram, ctx, func_800E9EE8, 0xF100u);
    } else {
        key = call(rdram, ctx, func_80009A7C, w, lhu(rdram, n + node::kind) & 3u);
    }
    put_pair(rdram, xs, lh(rdram, points + layout_point::x_of(2)), lh(rdram, points + layout_point::x_of(3)));
    put_pair(rdram, ys, lh(rdram, points + layout_point::y_of(2)), lh(rdram, points + layout_point::y_of(3)));
    pulse_offsets(rdram, ctx, u32(lh(rdram, n + node::highlight)), xs, ys);
    const std::int32_t x0 = word_at(rdram, xs), x1 = word_at(rdram, xs + 4);
    const std::int32_t y0 = word_at(rdram, ys), y1 = word_at(rdram, ys + 4);
    if (!vertex_room(rdram, 4)) { // the shaded plate or the button image, never both
        return;
    }

    DlCursor dl(rdram, word);
    const std::uint32_t v = lw(rdram, vtx_cursor);
    dl.append(0x01004010u, physical_of(rdram, ctx, v));
    if ((w & 0xF000u) != 0) {
        dl.append(0xFA000000u, grey_colour(grey, (alpha * 192u) >> 8));
        take_vertices(rdram, 4);
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::uint32_t at = v + vertex_bytes * i;
            sh(rdram, at, static_cast<std::uint16_t>((i & 1u) != 0 ? x1 : x0));
            sh(rdram, at + 2, static_cast<std::uint16_t>((i & 2u) != 0 ? y1 : y0));
            sh(rdram, at + 4, 0);
            put_colour(rdram, at, i == 0 || i == 3 ? black : white);
        }
        dl.append(combine_shade_w0, combine_shade_w1);
        dl.append(0x07080A0Eu, 0x00080E0Cu);
        dl.pipe_sync();
    }
    dl.append(combine_texture_w0, combine_texture_w1);
    if ((w & 0xF000u) == 0) {
        dl.append(0xFA000000u, grey_colour(grey, alpha));
        const bool plain = call(rdram, ctx, func_8000A524, w) != 0;
        const std::uint32_t button = image_load(rdram, ctx, dl, plain ? glyph_button_image : template_button_image);
        if (button != 0) {
            take_vertices(rdram, 4);
            rectangle(rdram, v, x0, y0, x1, y1, 0, lhu(rdram, button + frontend::image_header::width) * 32, 0,
                      lhu(rdram, button + frontend::image_header::height) * 32);
            dl.append(0x07080A0Eu, 0x00080E0Cu);
        }
    }
    dl.append(0xFA000000u, alpha);
    if (key != 0) {
        const std::uint32_t glyph = call(rdram, ctx, func_800F0C80, key, 0x8030u);
        if (glyph != 0 && readable(glyph, 0x1C)) {
            dl.nested([&](std::uint32_t cw) {
                if (dl_fits(lw(rdram, cw), text_palette_bytes)) {
                    call(rdram, ctx, func_80009628, cw);
                }
            });
            std::int32_t ix0 = lh(rdram, points + layout_point::x_of(0)),
                         ix1 = lh(rdram, points + layout_point::x_of(1));
            const std::int32_t visible = lh(rdram, glyph + text_image::width);
            const std::int32_t box = lh(rdram, points + layout_point::s_of(1));
            std::int32_t m = box;
            if (box == 0) {
                m = 0;
            } else if (visible < box) {
                const std::int32_t q = div_s32(mul_s32(visible, ix1 - ix0), box);
                const std::int32_t margin = (ix1 - ix0 - q) / 2;
                ix0 += margin;
                ix1 -= margin;
                m = visible;
            }
            put_pair(rdram, ixs, ix0, ix1);
            put_pair(rdram, iys, lh(rdram, points + layout_point::y_of(0)), lh(rdram, points + layout_point::y_of(1)));
            set_stack_arg(rdram, ctx, 4, 0);
            set_stack_arg(rdram, ctx, 5, u32(m));
            dl.nested([&](std::uint32_t cw) { call(rdram, ctx, func_8012CEB4, cw, glyph, ixs, iys); });
        }
    }
    dl.store();
}

// Scroll bar (a0 cursor word, a1 position p, a2 page size n, a3 total t, sp+16 x pair, sp+20 y
// pair): the track, the thumb for p .. p + n of t and the caps at the ends not reached, from
// image 93. The pairs get the pulse offsets of the set-up frame counter in place.
// @size 0x41C
void func_8012DE64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::int32_t p = s32(reg32(ctx->r5)), n = s32(reg32(ctx->r6)), t = s32(reg32(ctx->r7));
    const std::uint32_t xs = arg(rdram, ctx, 4), ys = arg(rdram, ctx, 5);
    if (n == 0 || t == 0) {
        return;
    }
    StackFrame frame(ctx, 0x28);
    DlCursor dl(rdram, word);
    if (image_load(rdram, ctx, dl, scroll_strip) == 0) {
        return;
    }
    const std::int32_t x0 = word_at(rdram, xs), x1 = word_at(rdram, xs + 4);
    const std::int32_t y0 = word_at(rdram, ys), y1 = word_at(rdram, ys + 4);
    const std::int32_t wd = sub_s32(x1, x0);
    std::int32_t it = add_s32(y0, wd), ib = sub_s32(y1, wd);
    if (sub_s32(y1, y0) < wd) {
        it = y1;
        ib = y0;
    }
    const std::int32_t length = sub_s32(ib, it);
    const std::int32_t ty0 = add_s32(it, div_s32(mul_s32(length, p), t));
    const std::int32_t ty1 = add_s32(it, div_s32(mul_s32(length, add_s32(p, n)), t));
    if (!pool_room(rdram, 16)) {
        return;
    }
    const std::uint32_t v = take_vertices(rdram, 16);
    dl.append(0x01010020u, physical_of(rdram, ctx, v));
    rectangle(rdram, v, x0, it, x1, ib, 32 * 32, 47 * 32, 0, 15 * 32);
    rectangle(rdram, v + 64, x0, ty0, x1, ty1, 16 * 32, 31 * 32, 0, 15 * 32);
    pulse_offsets(rdram, ctx, lhu(rdram, frontend::offset_direction), xs, ys);
    const std::int32_t px0 = word_at(rdram, xs), px1 = word_at(rdram, xs + 4);
    const std::int32_t py0 = word_at(rdram, ys), py1 = word_at(rdram, ys + 4);
    rectangle(rdram, v + 128, px0, py0, px1, it, 0, 15 * 32, 0, 15 * 32);
    rectangle(rdram, v + 192, px0, ib, px1, py1, 48 * 32, 63 * 32, 15 * 32, 0);
    dl.append(0x07000206u, 0x00000604u);
    dl.append(0x07080A0Eu, 0x00080E0Cu);
    if (p != 0) {
        dl.append(0x07101216u, 0x00101614u);
    }
    if (add_s32(p, n) < t) {
        dl.append(0x07181A1Eu, 0x00181E1Cu);
    }
    dl.store();
}

// Scroll bar node (a0 cursor word, a1 node): the render state, then the scroll bar of the
// node's position byte and its state word's page size and total over the inner rectangle.
// @size 0x104
void func_8012E280(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t shape = lw(rdram, n + node::shape);
    const std::uint32_t points = readable(shape, node_shape_bytes) ? lw(rdram, shape + node_shape::points) : 0u;
    if (!readable(points, layout_point::quad_bytes)) {
        return;
    }
    StackFrame frame(ctx, 0x38);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    dl.append(0xE3001001u, 0x00008000u);
    dl.append(0xFA000000u, lbu(rdram, n + node::alpha));
    dl.store();
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    put_pair(rdram, xs, lh(rdram, points + layout_point::x_of(0)), lh(rdram, points + layout_point::x_of(1)));
    put_pair(rdram, ys, lh(rdram, points + layout_point::y_of(0)), lh(rdram, points + layout_point::y_of(1)));
    const std::uint32_t w = lhu(rdram, n + node::state);
    set_stack_arg(rdram, ctx, 4, xs);
    set_stack_arg(rdram, ctx, 5, ys);
    call(rdram, ctx, func_8012DE64, word, lbu(rdram, n + node::variant), w & 0xFFu, w >> 8);
}

// Frame (a0 cursor word, a1 node): the nine-slice grid of the frame box of the kind's variant
// (zoomed toward the target box for 0x8126, widened by a count for 0x810E/0x810F), pulsing with
// the node's alpha while no value is edited. Variant 0x8109, or a missing frame image, ends the
// node's list instead.
// @size 0x3DC
void func_8012E500(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t k = lhu(rdram, n + node::kind);
    StackFrame frame(ctx, 0x30);
    DlCursor dl(rdram, word);
    if (k == 0x8109u || image_load(rdram, ctx, dl, lhu(rdram, frame_image_key)) == 0) {
        dl.append(end_list, 0);
        dl.store();
        return;
    }
    const std::uint32_t w = lhu(rdram, n + node::state);
    std::int32_t box[4];
    const std::uint32_t entry = frame_box_table + 8u * (k == 0x8126u ? (w & 0xFFu) : (k & 0xFFu));
    for (std::uint32_t i = 0; i < 4; ++i) {
        box[i] = lh(rdram, entry + 2 * i);
    }
    if (k == 0x8126u) {
        const std::int32_t bounce = lh(rdram, n + node::bounce);
        const std::int32_t weight = bounce > 0 ? bounce : bounce + 127;
        const double zoom = ldf(rdram, frame_zoom_scale);
        for (std::uint32_t i = 0; i < 4; ++i) {
            const double target = ldf(rdram, frame_targets + 8 * i);
            box[i] = trunc_s32((target - box[i]) * weight * zoom + box[i]);
        }
    } else if (k == 0x810Eu || k == 0x810Fu) {
        const std::uint32_t c = call(rdram, ctx, func_8015BF60, w);
        if (s32(c) < 24) {
            const double offset = ldf(rdram, frame_width_offset);
            box[3] = trunc_s32(ldf(rdram, frame_width_scale) * ((box[3] + offset) * s32(c)) - offset);
        }
    }
    const std::uint32_t selected = lw(rdram, selected_node_ptr);
    const bool editing = node_ok(rdram, selected) && lbu(rdram, selected + node::edited) != 0;
    if (k != 0x8126u && !editing) {
        const std::uint32_t a = lbu(rdram, n + node::alpha);
        if (a != 0xFFu) {
            std::int32_t f = 0;
            if (a >= 0x80u) {
                dl.append(0xFA000000u, (2u * a) & 0xFFu);
                f = 255 - static_cast<std::int32_t>(a);
            } else {
                dl.append(0xFA000000u, (254u - 2u * a) & 0xFFu);
                f = static_cast<std::int32_t>(a);
            }
            // The box comes from doubles of any size: 32-bit steps that wrap.
            const std::int32_t dy = mul_s32(frontend::sub_s32(box[1], box[0]) / 2, f) / 128;
            const std::int32_t dx = mul_s32(frontend::sub_s32(box[3], box[2]) / 2, f) / 128;
            box[0] = frontend::sub_s32(box[0], dy);
            box[1] = frontend::add_s32(box[1], dy);
            box[2] = frontend::sub_s32(box[2], dx);
            box[3] = frontend::add_s32(box[3], dx);
        }
    }
    const std::uint32_t b = frame.at(0x18);
    for (std::uint32_t i = 0; i < 4; ++i) {
        sw(rdram, b + 4 * i, u32(box[i]));
    }
    dl.nested([&](std::uint32_t cw) { call(rdram, ctx, func_8012E384, cw, b, u32(lh(rdram, n + node::highlight))); });
    dl.store();
}

// Number (a0 cursor word, a1 node): the node's displayed and committed values scaled by the
// kind's low byte, the first upright and the second upside down, one or two digits each from
// the digit strip (values clamped to 0..99).
// @size 0x6B4
void func_8012E8DC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t shape = lw(rdram, n + node::shape);
    const std::uint32_t points = readable(shape, node_shape_bytes) ? lw(rdram, shape + node_shape::points) : 0u;
    if (!readable(points, layout_point::quad_bytes)) {
        return;
    }
    StackFrame frame(ctx, 0x38);
    DlCursor dl(rdram, word);
    dl.call_list(number_setup_list - 0x80000000u);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    put_pair(rdram, xs, lh(rdram, points + layout_point::x_of(0)), lh(rdram, points + layout_point::x_of(1)));
    put_pair(rdram, ys, lh(rdram, points + layout_point::y_of(0)), lh(rdram, points + layout_point::y_of(1)));
    const std::int32_t source = lh(rdram, n + node::home_x);
    const std::uint32_t phase = source == 1   ? lhu(rdram, frontend::offset_direction)
                                : source == 2 ? 0u
                                              : u32(lh(rdram, n + node::highlight));
    pulse_offsets(rdram, ctx, phase, xs, ys);
    const std::int32_t x0 = word_at(rdram, xs), x1 = word_at(rdram, xs + 4);
    const std::int32_t y0 = word_at(rdram, ys), y1 = word_at(rdram, ys + 4);

    const std::uint32_t k = lhu(rdram, n + node::kind);
    const std::int32_t mult = (k & 0xF0u) != 0 ? static_cast<std::int32_t>((k & 0xF0u) >> 4) : 1;
    const std::int32_t base = static_cast<std::int32_t>(k & 0x0Fu);
    const std::int32_t d = static_cast<std::int8_t>(lbu(rdram, n + node::shown));
    const std::int32_t c = static_cast<std::int8_t>(lbu(rdram, n + node::committed));
    std::int32_t first = mult * d + base, second = mult * c + base;
    if ((d & 1) != 0) {
        std::swap(first, second);
    }
    // Each of the two numbers takes 4 vertices, 8 with a tens digit.
    const auto digits_vertices = [](std::int32_t value) { return std::clamp(value, 0, 99) < 10 ? 4u : 8u; };
    if (!vertex_room(rdram, digits_vertices(first) + digits_vertices(second))) {
        return; // nothing appended is kept: the cursor word is not stored
    }
    auto rows = [&](std::int32_t digit) {
        dl.nested([&](std::uint32_t cw) { call(rdram, ctx, func_800F2298, cw, u32(48 * digit), 48, digit_strip); });
    };
    for (const bool upside_down : {false, true}) {
        const std::int32_t value = std::clamp(upside_down ? second : first, 0, 99);
        const std::int32_t tens = value / 10, ones = value - 10 * tens;
        const std::int32_t t_top = upside_down ? 47 * 32 : 0, t_bottom = upside_down ? 0 : 47 * 32;
        if (tens == 0) {
            const std::uint32_t v = take_vertices(rdram, 4);
            dl.append(0x01004008u, physical_of(rdram, ctx, v));
            rectangle(rdram, v, x0, y0, x1, y1, 0, 31 * 32, t_top, t_bottom);
            rows(ones);
        } else {
            const std::uint32_t v = take_vertices(rdram, 8);
            dl.append(0x01008010u, physical_of(rdram, ctx, v));
            rectangle(rdram, v, x0 - 16, y0, 8, y1, 0, 31 * 32, t_top, t_bottom);
            rectangle(rdram, v + 64, -8, y0, x1 + 16, y1, 0, 31 * 32, t_top, t_bottom);
            rows(ones);
            if (upside_down) {
                dl.append(0x070C0E0Au, 0x000C0A08u);
            } else {
                dl.append(0x07080A0Eu, 0x00080E0Cu);
            }
            rows(tens);
        }
        if (upside_down) {
            dl.append(0x07040602u, 0x00040200u);
        } else {
            dl.append(0x07000206u, 0x00000604u);
        }
    }
    dl.store();
}
