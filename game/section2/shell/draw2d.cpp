// Front-end overlay: the 2D drawing primitives on the 480 x 240 screen. An image is cut into
// pieces that fit texture memory beside a palette (64 columns by 48 rows at 4 bits, 24 rows
// otherwise) and drawn as screen-aligned texture rectangles, as a grid of textured quads over
// four pre-loaded vertices, or as quads shifted by a sine wave. The placement routines above
// them take an image or text resource from the resource cache, load its palette, align it and
// pick a path.
//
// Sizes come from guest records: a drawn height of 0 draws nothing (it would be a divisor), an
// empty image draws no tiles, and every integer division goes through the guarded forms.
#include "frontend_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/sdk_math.h"
#include "tvn2/text.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;

namespace {

namespace ih = image_header;

constexpr std::uint32_t flag_centre_x = 0x800;
constexpr std::uint32_t flag_right = 0x100;
constexpr std::uint32_t flag_centre_y = 0x400;
constexpr std::uint32_t flag_bottom = 0x200;
constexpr std::uint32_t flag_unscaled = 0x20;
constexpr std::uint32_t flag_double = 0x10;
constexpr std::uint32_t layout_mask = 0x3000;
constexpr std::uint32_t wide_layout_flag = 0x8000; // load flag: the text is laid out 320 wide
constexpr std::int32_t text_limit = 405;

std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

std::int32_t direction_offset(const std::uint8_t* rdram, std::int32_t d) {
    return s32(lw(rdram, direction_offsets + 4u * (static_cast<std::uint32_t>(d) & 15u)));
}

std::int32_t band_rows(std::uint32_t format_code) {
    return format_code == 0 ? 48 : 24;
}

// func_800F2C58 for the texels (s0, t0)-(s1, t1) of an image with rows of `stride` texels.
void texture_load(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t pixels, std::uint32_t code,
                  std::int32_t stride, std::int32_t s0, std::int32_t t0, std::int32_t s1, std::int32_t t1) {
    StackFrame frame(ctx, 0x28);
    set_stack_arg(rdram, ctx, 5, static_cast<std::uint32_t>(s0));
    set_stack_arg(rdram, ctx, 6, static_cast<std::uint32_t>(t0));
    set_stack_arg(rdram, ctx, 7, static_cast<std::uint32_t>(s1));
    set_stack_arg(rdram, ctx, 8, static_cast<std::uint32_t>(t1));
    dl.nested([&](std::uint32_t word) {
        call(rdram, ctx, func_800F2C58, word, pixels, code, static_cast<std::uint32_t>(stride));
    });
}

// func_800E7B60 over vertices 0..3.
void quad(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::int32_t x0, std::int32_t y0, std::int32_t x1,
          std::int32_t y1, std::int32_t s0, std::int32_t t0, std::int32_t s1, std::int32_t t1) {
    StackFrame frame(ctx, 0x30);
    const std::int32_t rest[] = {x1, y1, s0, t0, s1, t1};
    for (int i = 0; i < 6; ++i) {
        set_stack_arg(rdram, ctx, 4 + i, static_cast<std::uint32_t>(rest[i]));
    }
    dl.nested([&](std::uint32_t word) {
        call(rdram, ctx, func_800E7B60, word, 0, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0));
    });
}

// The arguments of the image paths.
struct Picture {
    std::uint32_t pixels = 0;
    std::uint32_t code = 0; // 0 4-bit, 1 8-bit, 2 16-bit texels
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t stride = 0;
};

// The texture-rectangle path (func_800E7768) with drawn height `drawn`.
void texture_rectangles(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, const Picture& p, std::int32_t drawn) {
    if (drawn == 0 || p.rows <= 0) {
        return; // nothing to draw, and dtdy would divide by the drawn height
    }
    const std::int32_t band = band_rows(p.code);
    const std::int32_t dtdy = div_s32(mul_s32(p.rows, 1024), drawn);
    const float k = static_cast<float>(ldf(rdram, vertical_scale_constant) * drawn / p.rows);
    const std::int32_t r0 = p.y < 0 ? -p.y : 0;
    const std::int32_t c0 = p.x < 0 ? -p.x : 0;
    const std::int32_t sx0 = p.x < 0 ? 0 : p.x;
    for (std::int32_t r = r0; r < p.rows; r += band) {
        const std::int32_t n = r - r0;
        for (std::int32_t c = c0, sx = sx0; c < p.columns; c += 64, sx += 64) {
            texture_load(rdram, ctx, dl, p.pixels, p.code, p.stride, std::max(c - 1, 0), std::max(r - 1, 0),
                         std::min(c + 64, p.columns - 1), std::min(r + band, p.rows - 1));
            const std::int32_t ulx = sx;
            const std::int32_t lrx = std::min({sx + 64, p.x + p.columns - 1, screen_width});
            const std::int32_t uly = trunc_s32(static_cast<float>(p.y) + static_cast<float>(n) * k);
            const float lry_f = std::min({static_cast<float>(p.y) + static_cast<float>(n + band) * k,
                                          static_cast<float>(p.y) + static_cast<float>(p.rows - 1) * k,
                                          static_cast<float>(screen_height)});
            const std::int32_t lry = trunc_s32(lry_f);
            auto field = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0x3FFu; };
            dl.append(0xE4000000u | field(lrx) << 14 | field(lry) << 2, field(ulx) << 14 | field(uly) << 2);
            dl.append(0xE1000000u, static_cast<std::uint32_t>(mul_s32(c, 32)) << 16 |
                                       (static_cast<std::uint32_t>(mul_s32(r, 32)) & 0xFFFFu));
            dl.append(0xF1000000u, 0x04000000u | (static_cast<std::uint32_t>(dtdy) & 0xFFFFu));
        }
    }
}

// The quad-grid path (func_800E7D34) drawn `dw` x `dh`.
void quad_grid(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, const Picture& p, std::int32_t dw,
               std::int32_t dh) {
    dl.call_list(quad_setup_list);
    if (p.columns <= 0 || p.rows <= 0) {
        return; // an empty image: its scale would divide by 0
    }
    const std::int32_t band = band_rows(p.code);
    const float kx = static_cast<float>(static_cast<double>(dw) / p.columns);
    const float ky = static_cast<float>(static_cast<double>(dh) / p.rows);
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    for (std::int32_t r = 0; r <= p.rows; r += band) {
        for (std::int32_t c = 0; c <= p.columns; c += 64) {
            const float x0 = x + static_cast<float>(c) * kx;
            const float x1 = std::min(x + static_cast<float>(c + 64) * kx, x + static_cast<float>(dw));
            const float y0 = y + static_cast<float>(r) * ky;
            const float y1 = std::min(y + static_cast<float>(r + band) * ky, y + static_cast<float>(dh));
            if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= screen_width && x1 >= screen_width) ||
                (y0 >= screen_height && y1 >= screen_height) || x0 == x1 || y0 == y1) {
                continue;
            }
            dl.pipe_sync();
            texture_load(rdram, ctx, dl, p.pixels, p.code, p.stride, std::max(c - 1, 0), std::max(r - 1, 0),
                         std::min(c + 64, p.columns - 1), std::min(r + band, p.rows - 1));
            quad(rdram, ctx, dl, trunc_s32(x0), trunc_s32(y0), trunc_s32(x1), trunc_s32(y1), c, r,
                 std::min(c + 63, p.columns - 1), std::min(r + band - 1, p.rows - 1));
        }
    }
}

// The grid's arguments from the stack (a1 pixels, a2 code, a3 x, then y, W, H, dw, dh, stride).
void grid_routine(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    Picture p;
    p.pixels = reg32(ctx->r5);
    p.code = reg32(ctx->r6);
    p.x = s32(reg32(ctx->r7));
    p.y = s32(arg(rdram, ctx, 4));
    p.columns = s32(arg(rdram, ctx, 5));
    p.rows = s32(arg(rdram, ctx, 6));
    const std::int32_t dw = s32(arg(rdram, ctx, 7));
    const std::int32_t dh = s32(arg(rdram, ctx, 8));
    p.stride = s32(arg(rdram, ctx, 9));
    StackFrame frame(ctx, 0x60);
    quad_grid(rdram, ctx, dl, p, dw, dh);
    dl.store();
}

// Alignment of a drawn w x h box by the placement flags.
void align(std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t& x, std::int32_t& y) {
    if ((flags & flag_centre_x) != 0) {
        x -= w / 2;
    } else if ((flags & flag_right) != 0) {
        x -= w;
    }
    if ((flags & flag_centre_y) != 0) {
        y -= h / 2;
    } else if ((flags & flag_bottom) != 0) {
        y -= h;
    }
}

// A text image record as the text paths read it.
struct TextImage {
    std::uint32_t record = 0;
    std::uint32_t pixels = 0;
    std::int32_t stride = 0;
    std::int32_t height = 0;
    std::int32_t width = 0;
};

// A record whose address is not word-aligned is bad data (the console would stop on its first
// word read): it counts as no record, and nothing is drawn.
TextImage fetch_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t key, std::uint32_t load_flags) {
    TextImage t;
    t.record = call(rdram, ctx, func_800F0C80, key, load_flags);
    if ((t.record & 3u) != 0) {
        t.record = 0;
    }
    if (t.record != 0) {
        t.pixels = lw(rdram, t.record + text_image::pixels);
        t.stride = lh(rdram, t.record + text_image::stride);
        t.height = lh(rdram, t.record + text_image::height);
        t.width = lh(rdram, t.record + text_image::width);
    }
    return t;
}

void text_palette(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl) {
    dl.nested([&](std::uint32_t word) { call(rdram, ctx, func_80009628, word); });
}

// The size of a centred text image before its own scaling: 320-wide layouts stretched, flag 0x10
// doubled, and at most 405 wide.
void text_box(const TextImage& t, std::uint32_t load_flags, std::uint32_t flags, std::int32_t& w, std::int32_t& h) {
    w = t.width;
    if ((load_flags & wide_layout_flag) != 0) {
        w = mul_s32(w, screen_width) / 320;
    }
    h = t.height;
    if ((flags & flag_double) != 0) {
        w *= 2;
        h *= 2;
    }
    if (w > text_limit) {
        h = div_s32(mul_s32(h, text_limit), w);
        w = text_limit;
    }
}

// The text-image path of func_800E8E9C.
void place_text_image(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cursor, std::uint32_t key, std::int32_t x,
                      std::int32_t y, std::int32_t squash, std::uint32_t load_flags, std::uint32_t flags) {
    StackFrame frame(ctx, 0x60);
    if (s32(key) >= 0) {
        key |= packed_image_key;
    }
    const TextImage t = fetch_text(rdram, ctx, key, (load_flags & 0xFFFFu) | ((flags & flag_double) << 11));
    if (t.record == 0) {
        return;
    }
    DlCursor dl(rdram, cursor);
    text_palette(rdram, ctx, dl);
    align(flags, t.width, t.height, x, y);
    dl.append(0xE3000C00u, 0);
    Picture p{t.pixels, 0, x, y, t.stride, t.height, t.stride};
    texture_rectangles(rdram, ctx, dl, p, mul_s32(sub_s32(512, squash), t.height) / 255);
    dl.store();
}

// The centred, scaled text image of func_800E9064.
void centred_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cursor, std::uint32_t key, std::int32_t x,
                  std::int32_t y, std::int32_t size, std::uint32_t load_flags, std::uint32_t flags) {
    StackFrame frame(ctx, 0x60);
    const TextImage t = fetch_text(rdram, ctx, key, load_flags);
    if (t.record == 0) {
        return;
    }
    DlCursor dl(rdram, cursor);
    dl.call_list(image_setup_list);
    dl.call_list(quad_setup_list);
    text_palette(rdram, ctx, dl);
    std::int32_t w = 0;
    std::int32_t h = 0;
    text_box(t, load_flags, flags, w, h);
    if ((flags & flag_unscaled) == 0) {
        w = mul_s32(w, size) / 255;
        h = mul_s32(h, size) / 255;
    }
    Picture p{t.pixels, 0, x - w / 2, y - h / 2, t.width, t.height, t.stride};
    quad_grid(rdram, ctx, dl, p, w, h);
    dl.call_list(end_2d_list);
    dl.store();
}

// The wiped text image of func_800E92C0.
void revealed_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cursor, std::uint32_t key, std::int32_t x,
                   std::int32_t y, std::int32_t reveal, std::uint32_t load_flags, std::uint32_t flags) {
    StackFrame frame(ctx, 0x60);
    const TextImage t = fetch_text(rdram, ctx, key, load_flags);
    if (t.record == 0) {
        return;
    }
    DlCursor dl(rdram, cursor);
    dl.call_list(image_setup_list);
    dl.call_list(quad_setup_list);
    text_palette(rdram, ctx, dl);
    std::int32_t w = 0;
    std::int32_t h2 = 0;
    text_box(t, load_flags, flags, w, h2);
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t dw = 0;
    std::int32_t dh = 0;
    std::int32_t top = y;
    if ((flags & flag_bottom) != 0) {
        rows = mul_s32(reveal, t.height) / 255;
        dh = div_s32(mul_s32(h2, rows), t.height);
        columns = t.stride;
        dw = w;
        top = sub_s32(add_s32(y, h2), dh);
    } else {
        columns = mul_s32(reveal, t.stride) / 255;
        dw = div_s32(mul_s32(w, columns), t.stride);
        rows = t.height;
        dh = h2;
    }
    if (rows != 0 && columns != 0 && dw != 0 && dh != 0) {
        Picture p{t.pixels, 0, x - w / 2, top - h2 / 2, columns, rows, t.stride};
        quad_grid(rdram, ctx, dl, p, dw, dh);
    }
    dl.call_list(end_2d_list);
    dl.store();
}

} // namespace

// a0 direction d, a1 out pair 1, a2 out pair 2: pair 1 = (-T[d], T[d-3]), pair 2 = (-T[d-4],
// T[d-7]) with T the 16 direction offsets, indices modulo 16.
void func_800E7650(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t d = s32(reg32(ctx->r4));
    const std::uint32_t p1 = reg32(ctx->r5);
    const std::uint32_t p2 = reg32(ctx->r6);
    sw(rdram, p1, static_cast<std::uint32_t>(-direction_offset(rdram, d)));
    sw(rdram, p1 + 4, static_cast<std::uint32_t>(direction_offset(rdram, d - 3)));
    sw(rdram, p2, static_cast<std::uint32_t>(-direction_offset(rdram, d - 4)));
    sw(rdram, p2 + 4, static_cast<std::uint32_t>(direction_offset(rdram, d - 7)));
}

// a0 direction d, a1 pair 1, a2 pair 2 (in and out): the offsets of func_800E7650 added.
void func_800E76D0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t d = s32(reg32(ctx->r4));
    const std::uint32_t p1 = reg32(ctx->r5);
    const std::uint32_t p2 = reg32(ctx->r6);
    sw(rdram, p1, lw(rdram, p1) - static_cast<std::uint32_t>(direction_offset(rdram, d)));
    sw(rdram, p1 + 4, lw(rdram, p1 + 4) + static_cast<std::uint32_t>(direction_offset(rdram, d - 3)));
    sw(rdram, p2, lw(rdram, p2) - static_cast<std::uint32_t>(direction_offset(rdram, d - 4)));
    sw(rdram, p2 + 4, lw(rdram, p2 + 4) + static_cast<std::uint32_t>(direction_offset(rdram, d - 7)));
}

// a0 cursor, a1 pixels, a2 format code, a3 x, sp+0x10 y, sp+0x14 stride, sp+0x18 rows H,
// sp+0x1C columns W, sp+0x20 drawn height D: the image as texture rectangles, one texel per pixel
// across. A drawn height of 0 draws nothing and leaves the cursor.
void func_800E7768(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    Picture p;
    p.pixels = reg32(ctx->r5);
    p.code = reg32(ctx->r6);
    p.x = s32(reg32(ctx->r7));
    p.y = s32(arg(rdram, ctx, 4));
    p.stride = s32(arg(rdram, ctx, 5));
    p.rows = s32(arg(rdram, ctx, 6));
    p.columns = s32(arg(rdram, ctx, 7));
    const std::int32_t drawn = s32(arg(rdram, ctx, 8));
    if (drawn == 0) {
        return;
    }
    StackFrame frame(ctx, 0x60);
    texture_rectangles(rdram, ctx, dl, p, drawn);
    dl.store();
}

// a0 cursor, a1 first vertex v, a2 x0, a3 y0, sp+0x10 x1, sp+0x14 y1, sp+0x18 s0, sp+0x1C t0,
// sp+0x20 s1, sp+0x24 t1: one textured quad over the vertices v..v+3 (9 commands).
void func_800E7B60(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    const std::uint32_t v = reg32(ctx->r5);
    const std::uint32_t x[2] = {reg32(ctx->r6), arg(rdram, ctx, 4)};
    const std::uint32_t y[2] = {reg32(ctx->r7), arg(rdram, ctx, 5)};
    const std::uint32_t s[2] = {arg(rdram, ctx, 6), arg(rdram, ctx, 8)};
    const std::uint32_t t[2] = {arg(rdram, ctx, 7), arg(rdram, ctx, 9)};
    for (std::uint32_t k = 0; k < 4; ++k) {
        dl.append(0x02180000u | ((2u * (v + k)) & 0xFFFFu), x[k & 1] << 18 | (y[k >> 1] & 0x3FFFu) << 2);
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        dl.append(0x02140000u | ((2u * (v + k)) & 0xFFFFu), s[k & 1] << 21 | (t[k >> 1] & 0x7FFu) << 5);
    }
    auto b = [&](std::uint32_t i) { return (2u * (v + i)) & 0xFFu; };
    dl.append(0x07000000u | b(0) << 16 | b(1) << 8 | b(3), b(0) << 16 | b(3) << 8 | b(2));
    dl.store();
}

// a0 cursor, a1 pixels, a2 format code, a3 x, sp+0x10 y, sp+0x14 columns W, sp+0x18 rows H,
// sp+0x1C drawn width, sp+0x20 drawn height, sp+0x24 stride: the image as a grid of textured
// quads scaled both ways; tiles wholly off the screen or of no size are left out.
void func_800E7D34(std::uint8_t* rdram, GuestContext* ctx) {
    grid_routine(rdram, ctx);
}

// a0 cursor, a1 pixels, a2 format code, a3 wave phase, sp+0x10 x, sp+0x14 y, sp+0x18 W,
// sp+0x1C H, sp+0x20 drawn width, sp+0x24 drawn height, sp+0x28 stride, sp+0x2C amplitude at the
// top, sp+0x30 at the bottom, sp+0x34 frequency: the image in 4-row strips shifted by a sine wave.
void func_800E8194(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    const std::uint32_t pixels = reg32(ctx->r5);
    const std::uint32_t code = reg32(ctx->r6);
    const std::int32_t phase = s32(reg32(ctx->r7));
    const std::int32_t xi = s32(arg(rdram, ctx, 4));
    const std::int32_t yi = s32(arg(rdram, ctx, 5));
    const std::int32_t w = s32(arg(rdram, ctx, 6));
    const std::int32_t h = s32(arg(rdram, ctx, 7));
    const std::int32_t dw = s32(arg(rdram, ctx, 8));
    const std::int32_t dh = s32(arg(rdram, ctx, 9));
    const std::int32_t stride = s32(arg(rdram, ctx, 10));
    const std::int32_t amp_top = s32(arg(rdram, ctx, 11));
    const std::int32_t amp_bottom = s32(arg(rdram, ctx, 12));
    const std::int32_t frequency = s32(arg(rdram, ctx, 13));
    StackFrame frame(ctx, 0x70);
    dl.call_list(quad_setup_list);
    if (w > 0 && h > 0 && dh != 0) {
        const float kx = static_cast<float>(static_cast<double>(dw) / w);
        const float ky = static_cast<float>(static_cast<double>(dh) / h);
        const float x = static_cast<float>(xi);
        const float y = static_cast<float>(yi);
        const double k_edge[2] = {ldf(rdram, wave_top_constant), ldf(rdram, wave_bottom_constant)};
        for (std::int32_t r = 0; r < h; r += 4) {
            const float e[2] = {y + static_cast<float>(r) * ky,
                                std::min(y + static_cast<float>(r + 4) * ky, y + static_cast<float>(dh))};
            std::int32_t offset[2] = {0, 0};
            for (int i = 0; i < 2; ++i) {
                const float wave = (e[i] + static_cast<float>(phase) - y) * static_cast<float>(frequency);
                const float angle = static_cast<float>(
                    static_cast<double>(static_cast<std::uint32_t>(trunc_s32(wave)) & 0x3FFu) * 360.0 * k_edge[i]);
                const float amplitude = static_cast<float>(amp_top) +
                                        (e[i] - y) * static_cast<float>(amp_bottom - amp_top) / static_cast<float>(dh);
                offset[i] = trunc_s32(amplitude * call_f12(rdram, ctx, func_80032080, angle));
            }
            for (std::int32_t c = 0; c < w; c += 240) {
                const float x0 = x + static_cast<float>(c) * kx;
                const float x1 = std::min(x + static_cast<float>(c + 240) * kx, x + static_cast<float>(dw));
                if ((x0 < 0 && x1 < 0) || (e[0] < 0 && e[1] < 0) || (x0 >= screen_width && x1 >= screen_width) ||
                    (e[0] >= screen_height && e[1] >= screen_height)) {
                    continue;
                }
                dl.pipe_sync();
                texture_load(rdram, ctx, dl, pixels, code, stride, std::max(c - 1, 0), std::max(r - 1, 0),
                             std::min(c + 240, w - 1), std::min(r + 4, h - 1));
                quad(rdram, ctx, dl, trunc_s32(x0) + offset[0], trunc_s32(e[0]), trunc_s32(x1) + offset[1],
                     trunc_s32(e[1]), c, r, std::min(c + 239, w - 1), std::min(r + 3, h - 1));
            }
        }
    }
    dl.store();
}

// The same routine as func_800E7D34 under a second entry.
void func_800E870C(std::uint8_t* rdram, GuestContext* ctx) {
    grid_routine(rdram, ctx);
}

// a0 cursor, a1 image key, a2 x, a3 y, sp+0x10 scale (s16, 256 = 1.0), sp+0x18 flags: places an
// image resource, scaled and stretched to the 480-wide screen (flag 0x20: by texture rectangles,
// unscaled across). No image, or a scale whose low half is 0, appends nothing.
void func_800E8B6C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t key = reg32(ctx->r5);
    std::int32_t x = s32(reg32(ctx->r6));
    std::int32_t y = s32(reg32(ctx->r7));
    const std::uint32_t scale_word = arg(rdram, ctx, 4);
    const std::int32_t scale = static_cast<std::int16_t>(scale_word & 0xFFFFu);
    const std::uint32_t flags = arg(rdram, ctx, 6);
    StackFrame frame(ctx, 0x60);
    const std::uint32_t pixels_word = frame.at(0x58);
    const std::uint32_t palette_word = frame.at(0x5C);
    const std::uint32_t image = call(rdram, ctx, func_800F1ED8, key, pixels_word, palette_word);
    if (image == 0 || (scale_word & 0xFFFFu) == 0) {
        return;
    }
    const std::int32_t width = lhu(rdram, image + ih::width);
    const std::int32_t height = lhu(rdram, image + ih::height);
    const std::uint32_t format = lbu(rdram, image + ih::format);
    const std::int32_t drawn_h = mul_s32(scale, height) / 256;
    std::int32_t drawn_w = width;
    if ((flags & flag_unscaled) == 0) {
        drawn_w = mul_s32(mul_s32(scale, width) / 256, screen_width) / 320;
    }
    align(flags, drawn_w, drawn_h, x, y);
    DlCursor dl(rdram, cursor);
    dl.call_list(image_setup_list);
    if (format == 4 || format == 8) {
        dl.append(0xFD100000u, physical(lw(rdram, palette_word)));
        dl.tile_sync();
        dl.append(0xF5000100u, 0x07000000u);
        dl.load_sync();
        dl.append(0xF0000000u, format == 8 ? 0x073FC000u : 0x0703C000u);
        dl.pipe_sync();
    }
    const std::uint32_t code = format == 8 ? 1 : 0;
    Picture p{lw(rdram, pixels_word), code, x, y, width, height, width};
    if ((flags & flag_unscaled) == 0) {
        dl.append(0xE3000C00u, 0x00080000u);
        quad_grid(rdram, ctx, dl, p, drawn_w, drawn_h);
    } else {
        dl.append(0xE3000C00u, 0);
        texture_rectangles(rdram, ctx, dl, p, drawn_h);
    }
    dl.store();
}

// a0 cursor, a1 text key (a packed id when not negative), a2 x, a3 y, sp+0x10 squash q,
// sp+0x14 load flags, sp+0x18 flags: a text image as texture rectangles, drawn (512 - q) / 255 of
// its height (257 keeps it).
void func_800E8E9C(std::uint8_t* rdram, GuestContext* ctx) {
    place_text_image(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5), s32(reg32(ctx->r6)), s32(reg32(ctx->r7)),
                     s32(arg(rdram, ctx, 4)), arg(rdram, ctx, 5), arg(rdram, ctx, 6));
}

// a0 cursor, a1 key, a2 x, a3 y, sp+0x10 size (255 = 100 %), sp+0x14 load flags, sp+0x18 flags:
// the text image centred on (x, y), at most 405 wide, scaled by the size.
void func_800E9064(std::uint8_t* rdram, GuestContext* ctx) {
    centred_text(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5), s32(reg32(ctx->r6)), s32(reg32(ctx->r7)),
                 s32(arg(rdram, ctx, 4)), arg(rdram, ctx, 5), arg(rdram, ctx, 6));
}

// a0 cursor, a1 key, a2 x, a3 y, sp+0x10 reveal (0-255), sp+0x14 load flags, sp+0x18 flags: the
// centred text image revealed by a wipe, across or (flag 0x200) up from the bottom edge.
void func_800E92C0(std::uint8_t* rdram, GuestContext* ctx) {
    revealed_text(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5), s32(reg32(ctx->r6)), s32(reg32(ctx->r7)),
                  s32(arg(rdram, ctx, 4)), arg(rdram, ctx, 5), arg(rdram, ctx, 6));
}

// a0 cursor, a1 key, a2 x, a3 y, sp+0x10 value v, sp+0x14 load flags, sp+0x18 flags: a composite
// element laid out by flags & 0x3000 (centred at 320 - v / 4 or 0x300 - 2v, revealed by v, or the
// plain text image squashed by v, 255 under flag 0x20).
void func_800E95C8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t key = reg32(ctx->r5);
    const std::int32_t x = static_cast<std::int16_t>(reg32(ctx->r6));
    const std::int32_t y = static_cast<std::int16_t>(reg32(ctx->r7));
    const std::int32_t v = s32(arg(rdram, ctx, 4));
    const std::uint32_t load_flags = arg(rdram, ctx, 5) & 0xFFFFu;
    const std::uint32_t flags = arg(rdram, ctx, 6) & 0xFFFFu;
    detail::SavedRegisters saved(ctx);
    switch (flags & layout_mask) {
    case 0x1000: centred_text(rdram, ctx, cursor, key, x, y, 320 - v / 4, load_flags, flags); break;
    case 0x2000: centred_text(rdram, ctx, cursor, key, x, y, sub_s32(0x300, mul_s32(2, v)), load_flags, flags); break;
    case 0x3000: revealed_text(rdram, ctx, cursor, key, x, y, v, load_flags, flags); break;
    default:
        ctx->r16 = sign_extend32(cursor);
        ctx->r17 = sign_extend32(key);
        ctx->r18 = sign_extend32(reg32(ctx->r6));
        ctx->r19 = sign_extend32(reg32(ctx->r7));
        ctx->r20 = sign_extend32(static_cast<std::uint32_t>((flags & flag_unscaled) != 0 ? 255 : v));
        ctx->r21 = sign_extend32(arg(rdram, ctx, 5));
        ctx->r22 = sign_extend32(arg(rdram, ctx, 6));
        func_800E96E4(rdram, ctx);
        return;
    }
    func_800E984C(rdram, ctx);
}

// Second entry of func_800E95C8: its plain layout, the text-image path of func_800E8E9C. Inputs:
// s0 cursor, s1 key, s2 x, s3 y, s4 squash, s5 load flags, s6 flags. Ends in the common return.
void func_800E96E4(std::uint8_t* rdram, GuestContext* ctx) {
    place_text_image(rdram, ctx, reg32(ctx->r16), reg32(ctx->r17), s32(reg32(ctx->r18)), s32(reg32(ctx->r19)),
                     s32(reg32(ctx->r20)), reg32(ctx->r21), reg32(ctx->r22));
    func_800E984C(rdram, ctx);
}

// Second entry of func_800E95C8: its common return, which has nothing left to do.
void func_800E984C(std::uint8_t* rdram, GuestContext* ctx) {}
