// Sub-overlay B: the drawers of single elements. A pair of captions chosen by the variant with an
// optional selection frame (kind 0x09), the framed screen panel (0x21), a cell of a picture strip
// (0x24), a band of a picture over vertices loaded earlier (0x75), and three plates with texts
// (0x7B with its wide-image cells, 0x83 with a saved record's name, 0x84 with a caption and a
// name).
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

constexpr std::uint32_t strip_image = 0x10u;
constexpr std::uint32_t dark_plate = 0x37u, light_plate = 0x38u;
constexpr std::uint32_t plain_plate = 0x31u;

// The box of points i and j into the pairs at xs and ys.
void box_of(std::uint8_t* rdram, const Layout& p, std::uint32_t i, std::uint32_t j, std::uint32_t xs,
            std::uint32_t ys) {
    put_pair(rdram, xs, p.x(i), p.x(j));
    put_pair(rdram, ys, p.y(i), p.y(j));
}

} // namespace

// Caption pair (kind 0x09; a0 cursor word, a1 node, a2 variant): with +0x74 = 1 the selection
// frame, then message 0xF0F9 (0xF0FA for bit 7) over points 2-3 and 0xF0F4 + (variant & 15)
// over points 0-1, each centred with limit 64.
// @size 0x2E8
void func_8012EF90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x50);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28), temp = frame.at(0x30), box = frame.at(0x38);
    DlCursor dl(rdram, word);
    if (lh(rdram, n + node::first) == 1) {
        selection_frame(rdram, ctx, dl, temp, box, lh(rdram, dr::caption_frame), lh(rdram, dr::caption_frame + 2),
                        lh(rdram, dr::caption_frame + 4), lh(rdram, dr::caption_frame + 6), pulse_direction(rdram));
    }
    detail::text_palette(rdram, ctx, dl);
    std::uint32_t image = call(rdram, ctx, func_800E9EB8, (v & 0x80u) != 0 ? 0xF0FAu : 0xF0F9u, 0x8030u);
    box_of(rdram, p, 2, 3, xs, ys);
    text_in_box(rdram, ctx, dl, image, xs, ys, 64);
    image = call(rdram, ctx, func_800E9EB8, 0xF0F4u + (v & 15u), 0x8020u);
    box_of(rdram, p, 0, 1, xs, ys);
    text_in_box(rdram, ctx, dl, image, xs, ys, 64);
    dl.store();
}

// Screen panel (kind 0x21): the framed panel at the node's grey and alpha, dimmed by the
// direction's step when the variant's low nibble is 0; then perspective correction on.
// @size 0xC8
void func_8012FB1C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    std::int32_t b = 255;
    if ((v & 15u) == 0) {
        const std::uint32_t step = dr::panel_brightness + 4u * (lhu(rdram, n + node::direction) & 15u);
        b = dr::sub_s32(255, dr::mul_s32(24, s32(lw(rdram, step))));
    }
    DlCursor dl(rdram, word);
    detail::text_palette(rdram, ctx, dl);
    dl.nested([&](std::uint32_t w) {
        call(rdram, ctx, func_80128FF8, w, lbu(rdram, n + node::grey), lbu(rdram, n + node::alpha), u32(b));
    });
    dl.append(perspective_w0, perspective_w1);
    dl.store();
}

// Strip cell (kind 0x24): cell (byte +0x61) of the 32 x 24 cells of asset 16 over points 0-1,
// shifted by the set-up direction; nothing without the strip.
// @size 0x168
void func_8012FBE4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t c = lbu(rdram, n + node::variant);
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    if (load_texture(rdram, ctx, dl, strip_image) == 0) {
        return;
    }
    dl.append(combine_texture_w0, combine_texture_w1);
    box_of(rdram, p, 0, 1, xs, ys);
    shift_pairs(rdram, ctx, pulse_direction(rdram), xs, ys);
    pool_quad_over(rdram, ctx, dl, xs, ys, 0, 0x3E0, (24 * c) << 5, (24 * c + 23) << 5);
    dl.store();
}

// Picture band (kind 0x75): rows (p & 3) x 64 .. + 63 of band image (p >> 2) & 3 (p = +0x62),
// drawn over the vertices that earlier commands loaded into slots 4-7 (0-3 for variant bit 0).
// @size 0xC4
void func_80130BF4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6);
    const std::uint32_t p = lhu(rdram, n + node::parameter);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    const std::uint32_t key = lhu(rdram, dr::band_images + 2u * ((p >> 2) & 3u));
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_800F2298, w, (p & 3u) * 64u, 64, key); });
    if ((v & 1u) == 0) {
        dl.append(upper_quad_w0, upper_quad_w1);
    } else {
        dl.append(textured_quad_w0, textured_quad_w1);
    }
    dl.store();
}

// Cell plate (kind 0x7B): the dark or light plate (by the sign of byte +3 of the variant's cell
// entry) over points 2-3 shifted by the node's direction, then the variant's wide-image cells.
// @size 0x124
void func_80132308(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    box_of(rdram, p, 2, 3, xs, ys);
    shift_pairs(rdram, ctx, u32(lh(rdram, n + node::direction)), xs, ys);
    const bool dark = static_cast<std::int8_t>(lbu(rdram, tvn2::frontend::shell::builtin_records + 4u * v + 3u)) < 0;
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, dark ? dark_plate : light_plate, xs, ys); });
    box_of(rdram, p, 2, 3, xs, ys);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_801311B8, w, v, xs, ys); });
    dl.store();
}

// Saved-record plate (kind 0x83): the wide-image cells of record (variant & 0x7F)'s byte +0x8E and
// the record's name centred over points 2-3 with limit 144.
// @size 0x194
void func_8013242C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0x7Fu;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t record = fesave::group_table + user_record_bytes * v;
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    box_of(rdram, p, 2, 3, xs, ys);
    dl.nested(
        [&](std::uint32_t w) { call(rdram, ctx, func_801311B8, w, lbu(rdram, record + saved_record::cells), xs, ys); });
    detail::text_palette(rdram, ctx, dl);
    if (lbu(rdram, record + saved_record::name) != 0) {
        const std::uint32_t image = call(rdram, ctx, func_800F0C80, record + saved_record::name, 0x20);
        box_of(rdram, p, 2, 3, xs, ys);
        text_in_box(rdram, ctx, dl, image, xs, ys, 144);
    }
    dl.store();
}

// Name plate (kind 0x84): the plate of the character code +0x62 over points 2-3; without variant
// bit 2 the caption 0xF161 + (variant & 3) over points 0-1 and the name from point 4 on, with it
// the name from point 0; the name is the shell's caption text (or, for bit 4, the code's glyph),
// centred to point 5 with limit 84.
// @size 0x2B4
void func_801325C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const std::uint32_t code = lhu(rdram, n + node::parameter);
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    const std::uint32_t plate = call(rdram, ctx, func_8000A524, code) == 0 ? template_plate : plain_plate;
    box_of(rdram, p, 2, 3, xs, ys);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, plate, xs, ys); });
    detail::text_palette(rdram, ctx, dl);
    std::int32_t start = p.x(0);
    if ((v & 4u) == 0) {
        const std::uint32_t caption = call(rdram, ctx, func_800E9EB8, 0xF161u + (v & 3u), 0x30);
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(2), p.y(3));
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, caption, xs, ys, 0, 8); });
        start = p.x(4);
    }
    const std::uint32_t key =
        (v & 0x10u) == 0 ? lw(rdram, dr::caption_text_word) : call(rdram, ctx, func_80009A7C, code, v & 3u);
    const std::uint32_t image = call(rdram, ctx, func_800F0C80, key, 0x30);
    put_pair(rdram, xs, start, p.x(5));
    put_pair(rdram, ys, p.y(2), p.y(3));
    text_in_box(rdram, ctx, dl, image, xs, ys, 84);
    dl.store();
}
