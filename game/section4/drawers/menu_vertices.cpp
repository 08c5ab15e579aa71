// Sub-overlay B: the per-frame vertex pool's loaders and the banded image drawer. Each loader
// appends a G_VTX of vertices taken at FrontEndVtxCursor and fills them: a rectangle with texture
// coordinates (also the default quad of a node without a drawer, breathing with its highlight),
// a translucent shaded quad, the 4 x 4 grid of a nine-slice frame, a text band; the banded drawer
// loads an image in one block or in vertical bands of 128 or 112 texels with shared edges.
//
// Point lists and image records come from ROM tables and the resource cache: a loader whose
// point list or record is not in guest memory (or a text band without an image) appends nothing,
// and the banded drawer draws nothing for a scale width of 0 or less, which would be a divisor.
#include "../menu_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/text.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using tvn2::frontend::div_s32;
using tvn2::frontend::DlCursor;
using tvn2::frontend::mul_s32;

namespace {

// The four words of two coordinate pairs, low halfwords.
std::int32_t low_half(const std::uint8_t* rdram, std::uint32_t a) {
    return static_cast<std::int16_t>(lw(rdram, a));
}

void put_xy(std::uint8_t* rdram, std::uint32_t v, std::int32_t x, std::int32_t y) {
    sh(rdram, v + 0, static_cast<std::uint16_t>(x));
    sh(rdram, v + 2, static_cast<std::uint16_t>(y));
    sh(rdram, v + 4, 0);
}

// G_QUAD of slots a, b, c, d as triangles (a, b, c) and (a, c, d).
void quad(DlCursor& dl, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    dl.append(0x07000000u | ((2 * a) & 0xFFu) << 16 | ((2 * b) & 0xFFu) << 8 | ((2 * c) & 0xFFu),
              ((2 * a) & 0xFFu) << 16 | ((2 * c) & 0xFFu) << 8 | ((2 * d) & 0xFFu));
}

} // namespace

// Rectangle loader (a0 cursor word, a1 shape points, a2 image record or 0, a3 x offset pair,
// sp+16 y offset pair): one G_VTX of 4 vertices at slot 0 with the rectangle of points 2-3 moved
// by the offsets; texture coordinates from the image's size, else the points' whole texels.
// @size 0x204
void func_8012C980(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t points = reg32(ctx->r5);
    std::uint32_t image = reg32(ctx->r6);
    const std::uint32_t xo = reg32(ctx->r7);
    const std::uint32_t yo = arg(rdram, ctx, 4);
    if (!readable(points, layout_point::quad_bytes)) {
        return;
    }
    if (image != 0 && !readable(image, 8)) {
        image = 0;
    }
    if (!vertex_room(rdram, 4)) {
        return;
    }
    DlCursor dl(rdram, word);
    const std::uint32_t v = take_vertices(rdram, 4);
    dl.append(0x01004008u, physical_of(rdram, ctx, v));
    const std::int32_t x0 = lh(rdram, points + layout_point::x_of(2)) + s32(lw(rdram, xo));
    const std::int32_t x1 = lh(rdram, points + layout_point::x_of(3)) + s32(lw(rdram, xo + 4));
    const std::int32_t y0 = lh(rdram, points + layout_point::y_of(2)) + s32(lw(rdram, yo));
    const std::int32_t y1 = lh(rdram, points + layout_point::y_of(3)) + s32(lw(rdram, yo + 4));
    std::int32_t s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    if (image != 0) {
        s1 = lhu(rdram, image + frontend::image_header::width) * 32;
        t1 = lhu(rdram, image + frontend::image_header::height) * 32;
    } else {
        s0 = lh(rdram, points + layout_point::s_of(2)) & 0xFFE0;
        t0 = lh(rdram, points + layout_point::t_of(2)) & 0xFFE0;
        s1 = lh(rdram, points + layout_point::s_of(3)) & 0xFFE0;
        t1 = lh(rdram, points + layout_point::t_of(3)) & 0xFFE0;
    }
    put_vertex(rdram, v, x0, y0, s0, t0);
    put_vertex(rdram, v + 16, x1, y0, s1, t0);
    put_vertex(rdram, v + 32, x0, y1, s0, t1);
    put_vertex(rdram, v + 48, x1, y1, s1, t1);
    dl.store();
}

// Default node quad (a0 cursor word, a1 node, a2 shape points, a3 image record or 0): the
// rectangle loader with the pulse offsets of the node's highlight counter.
// @size 0x80
void func_8012CB84(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t points = reg32(ctx->r6);
    const std::uint32_t image = reg32(ctx->r7);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t xs = frame.at(0x18), ys = frame.at(0x20);
    call(rdram, ctx, func_800E7650, u32(lh(rdram, n + node::highlight)), xs, ys);
    set_stack_arg(rdram, ctx, 4, ys);
    call(rdram, ctx, func_8012C980, word, points, image, xs);
}

// Text band (a0 cursor word, a1 text image record, a2 scale k, a3 mode m): a quad of the text
// 12 high, mirrored to one side of the origin for m != 0, centred at scale 2k / 127 for m = 0.
// Without an image nothing is appended.
// @size 0x248
void func_8012CC04(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t image = reg32(ctx->r5);
    const std::int32_t k = s32(reg32(ctx->r6));
    const std::int32_t m = s32(reg32(ctx->r7));
    if (image == 0 || !readable(image, text_image_record_bytes)) {
        return;
    }
    const std::int32_t w = lh(rdram, image + text_image::width);
    const std::int32_t h = lh(rdram, image + text_image::height);
    std::int32_t left = 0, right = 0, sl = 0, sr = 0;
    if (m < 0) {
        right = div_s32(mul_s32(w, k), 64);
        sl = w * 32;
    } else if (m > 0) {
        left = -div_s32(mul_s32(w, k), 64);
        sl = w * 32;
    } else {
        left = -div_s32(mul_s32(w, k), 127);
        right = div_s32(mul_s32(w, k), 127);
        sr = w * 32;
    }
    if (!vertex_room(rdram, 4)) {
        return;
    }
    DlCursor dl(rdram, word);
    const std::uint32_t v = take_vertices(rdram, 4);
    dl.append(0x01004008u, physical_of(rdram, ctx, v));
    put_vertex(rdram, v, left, -6, sl, 0);
    put_vertex(rdram, v + 16, right, -6, sr, 0);
    put_vertex(rdram, v + 32, left, 6, sl, h * 32);
    put_vertex(rdram, v + 48, right, 6, sr, h * 32);
    put_colour(rdram, v, black);
    put_colour(rdram, v + 16, white);
    put_colour(rdram, v + 32, white);
    put_colour(rdram, v + 48, black);
    dl.append(0x07000206u, 0x00000604u);
    dl.store();
}

// Message band (a0 cursor word, a1 message id, a2 scale, a3 text flags, sp+16 mode): loads the
// message as a text image and draws it as a text band.
// @size 0x68
void func_8012CE4C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t message = reg32(ctx->r5);
    const std::uint32_t k = reg32(ctx->r6);
    const std::uint32_t flags = reg32(ctx->r7);
    const std::uint32_t m = arg(rdram, ctx, 4);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t local = frame.at(0x18);
    sw(rdram, local, lw(rdram, word));
    const std::uint32_t image = call(rdram, ctx, func_800E9E64, local, message, flags | 0x30u);
    call(rdram, ctx, func_8012CC04, local, image, k, m);
    sw(rdram, word, lw(rdram, local));
}

// Banded image (a0 cursor word, a1 image record or 0, a2 x pair, a3 y pair, sp+16 first vertex
// slot of the banded path, sp+20 scale width m): v0 = the vertices loaded, 0 when nothing is
// drawn (no image, more than seven splits, a scale width of 0 or less, no room in the vertex
// pool for its vertices).
// @size 0x824
void func_8012CEB4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t image = reg32(ctx->r5);
    const std::uint32_t xs = reg32(ctx->r6), ys = reg32(ctx->r7);
    const std::uint32_t f = arg(rdram, ctx, 4);
    const std::int32_t m = s32(arg(rdram, ctx, 5));
    set_result32(ctx, 0);
    if (image == 0 || !readable(image, text_image_record_bytes)) {
        return;
    }
    const std::uint32_t pixels = lw(rdram, image + text_image::pixels);
    const std::int32_t W = lh(rdram, image + text_image::stride);
    const std::int32_t H = lh(rdram, image + text_image::height);
    const std::int32_t V = lh(rdram, image + text_image::width);
    const bool other_diagonal = (lhu(rdram, image + text_image::style) & 2u) != 0;
    const std::int32_t S = std::max(V, m);
    const std::int32_t B = H < 20 ? 128 : 112;
    const std::int32_t x0 = low_half(rdram, xs), x1 = low_half(rdram, xs + 4);
    const std::int32_t y0 = low_half(rdram, ys), y1 = low_half(rdram, ys + 4);
    const std::int32_t bottom_t = (H - 1) * 32;

    if (W < B) {
        const std::int32_t n = std::max(1, W / 16);
        const std::int32_t dxt = (2047 + n) / n;
        const std::int32_t texels = std::min<std::int32_t>((mul_s32(W, H) + 3) >> 2, 2048) - 1;
        DlCursor dl(rdram, word);
        dl.append(0xFD500000u, pixels - 0x80000000u);
        dl.append(0xF5500000u, 0x07000000u);
        dl.load_sync();
        dl.append(0xF3000000u, 0x07000000u | (u32(texels) & 0xFFFu) << 12 | (u32(dxt) & 0xFFFu));
        dl.pipe_sync();
        dl.append(0xF5400000u | (u32(W * 32 + 448) & 0x3FE00u), 0);
        dl.append(0xF2000000u, (u32(4 * W - 4) & 0xFFFu) << 12 | (u32(4 * H - 4) & 0xFFFu));
        if (!vertex_room(rdram, 4)) {
            return;
        }
        const std::uint32_t v = take_vertices(rdram, 4);
        dl.append(0x01004008u, physical_of(rdram, ctx, v));
        put_vertex(rdram, v, x0, y0, 0, 0);
        put_vertex(rdram, v + 16, x1, y0, S * 32, 0);
        put_vertex(rdram, v + 32, x0, y1, 0, bottom_t);
        put_vertex(rdram, v + 48, x1, y1, S * 32, bottom_t);
        dl.append(0x07000206u, 0x00000604u);
        dl.store();
        set_result32(ctx, 4);
        return;
    }
    if (S <= 0) {
        return;
    }
    std::int32_t splits[7];
    std::uint32_t k = 0;
    for (std::int32_t b = B; b < V; b += B) {
        if (k == 7) {
            return; // an eighth split: the image is not drawn
        }
        splits[k++] = x0 + div_s32(mul_s32(b, x1 - x0), S);
    }
    const std::int32_t xr = x0 + div_s32(mul_s32(V, x1 - x0), S);
    const std::uint32_t count = 4u + 2u * k;
    if (!vertex_room(rdram, count)) {
        return;
    }
    DlCursor dl(rdram, word);
    const std::uint32_t v = take_vertices(rdram, count);
    dl.append(0x01000000u | (count & 0xFFu) << 12 | (((count + f) * 2u) & 0xFFu), physical_of(rdram, ctx, v));
    auto edge = [&](std::uint32_t i, std::int32_t x, std::int32_t s) {
        put_vertex(rdram, v + 32u * i, x, y0, s, 0);
        put_vertex(rdram, v + 32u * i + 16u, x, y1, s, bottom_t);
    };
    edge(0, x0, 0);
    for (std::uint32_t j = 0; j < k; ++j) {
        edge(j + 1, splits[j], static_cast<std::int32_t>(j + 1) * B * 32);
    }
    edge(k + 1, xr, (V - 1) * 32);
    for (std::uint32_t j = 0; j <= k; ++j) {
        const std::int32_t uls = j == 0 ? 0 : static_cast<std::int32_t>(j) * B - 1;
        const std::int32_t lrs = j == k ? V : static_cast<std::int32_t>(j + 1) * B + 1;
        {
            StackFrame frame(ctx, 0x28);
            set_stack_arg(rdram, ctx, 4, u32(H));
            set_stack_arg(rdram, ctx, 5, u32(uls));
            set_stack_arg(rdram, ctx, 6, 0);
            set_stack_arg(rdram, ctx, 7, u32(lrs));
            set_stack_arg(rdram, ctx, 8, u32(H));
            dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_800F2C58, w, pixels, 0, u32(W)); });
        }
        const std::uint32_t a = f + 2u * j, b = a + 1u, c = a + 2u, d = a + 3u;
        if (other_diagonal) {
            quad(dl, c, a, b, d);
        } else {
            quad(dl, a, c, d, b);
        }
    }
    dl.store();
    set_result32(ctx, count);
}

// Shaded quad (a0 cursor word, a1 node, a2 x pair, a3 y pair, sp+16 first slot f, sp+20 flag):
// a quad of white and black corners at three eighths of the node's alpha in the shade combine,
// then the texture combine again (and the node's alpha as primitive colour with the flag).
// @size 0x264
void func_8012D6D8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t xs = reg32(ctx->r6), ys = reg32(ctx->r7);
    const std::uint32_t f = arg(rdram, ctx, 4);
    const std::uint32_t flag = arg(rdram, ctx, 5);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    if (!vertex_room(rdram, 4)) {
        return;
    }
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    dl.append(0xFA000000u, (alpha * 96u) >> 8);
    dl.append(combine_shade_w0, combine_shade_w1);
    const std::uint32_t v = take_vertices(rdram, 4);
    dl.append(0x01004000u | (((f + 4u) & 0x7Fu) * 2u), physical_of(rdram, ctx, v));
    const std::int32_t x0 = low_half(rdram, xs), x1 = low_half(rdram, xs + 4);
    const std::int32_t y0 = low_half(rdram, ys), y1 = low_half(rdram, ys + 4);
    put_xy(rdram, v, x0, y0);
    put_xy(rdram, v + 16, x1, y0);
    put_xy(rdram, v + 32, x0, y1);
    put_xy(rdram, v + 48, x1, y1);
    put_colour(rdram, v, white);
    put_colour(rdram, v + 16, black);
    put_colour(rdram, v + 32, black);
    put_colour(rdram, v + 48, white);
    dl.append(0x07000000u | ((2u * f) & 0xFEu) << 16 | ((2u * f + 2u) & 0xFFu) << 8 | ((2u * f + 6u) & 0xFFu),
              ((2u * f) & 0xFEu) << 16 | ((2u * f + 6u) & 0xFFu) << 8 | ((2u * f + 4u) & 0xFFu));
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    if (flag != 0) {
        dl.append(0xFA000000u, alpha);
    }
    dl.store();
}

// Nine-slice grid (a0 cursor word, a1 box {top, bottom, left, right}, a2 phase): grows the box
// by 4 and the pulse offsets in place and loads its 4 x 4 grid (corners 12 in) at slots 0-15.
// @size 0x17C
void func_8012E384(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t box = reg32(ctx->r5);
    const std::uint32_t phase = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    // 32-bit sums that wrap, as the processor's do.
    const std::uint32_t grow[4] = {u32(-4), 4u, u32(-4), 4u};
    for (std::uint32_t i = 0; i < 4; ++i) {
        sw(rdram, box + 4 * i, lw(rdram, box + 4 * i) + grow[i]);
    }
    call(rdram, ctx, func_800E76D0, phase, box + 8, box);
    const std::uint32_t top = lw(rdram, box), bottom = lw(rdram, box + 4);
    const std::uint32_t left = lw(rdram, box + 8), right = lw(rdram, box + 12);
    const std::int32_t xs[4] = {s32(left), s32(left + 12u), s32(right - 12u), s32(right)};
    const std::int32_t ys[4] = {s32(top), s32(top + 12u), s32(bottom - 12u), s32(bottom)};
    if (!vertex_room(rdram, 16)) {
        return;
    }
    DlCursor dl(rdram, word);
    const std::uint32_t v = take_vertices(rdram, 16);
    dl.append(0x01010020u, physical_of(rdram, ctx, v));
    for (std::uint32_t r = 0; r < 4; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            put_vertex(rdram, v + vertex_bytes * (4 * r + c), xs[c], ys[r], lbu(rdram, grid_texels + c) * 32,
                       lbu(rdram, grid_texels + r) * 32);
        }
    }
    dl.store();
}
