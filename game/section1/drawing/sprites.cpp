// Main segment: sprites, banded texture rectangles and screen fills. A picture of any size is cut
// into bands that each fit texture memory; every band is loaded and drawn as one screen-space
// texture rectangle. Sprite and fill lists are written into a scene node's list block.
//
// Band parameters are caller data: a band width or height below 1 draws nothing (the walk would
// not advance), and the walk stops once the list leaves guest memory. A node's list never runs
// past its heap block, whose size the block's header gives: the list is ended there and that is
// reported once. A sprite given on a node without a block gets a block for its own list.
#include "model_detail.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"
#include "tvn2/sprites.h"

#include "guestos/guest_memory.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;

namespace {

namespace sn = scene_node;
namespace si = sprite_image;
using model_detail::ListWriter;

struct Bands {
    std::uint32_t texels;
    std::uint32_t format;
    std::uint32_t size;
    std::int32_t w, bw, bh, s0, t0, s1, t1;
    float x, y;
};

// Bytes of guest memory from `addr` to the end of the readable region (at most 2^32 - 8).
std::uint32_t room_to_end(std::uint32_t addr) {
    const std::uint64_t offset = guestos::host_offset(guestos::sign_extend_addr(addr));
    if (offset >= guestos::rdram_rw_size) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(guestos::rdram_rw_size - offset, 0xFFFFFFF8u));
}

void write_bands(const std::uint8_t* rdram, ListWriter& out, const Bands& b) {
    if (b.t0 >= b.t1 || b.s0 >= b.s1) {
        return;
    }
    if (b.bw <= 0 || b.bh <= 0) {
        model_detail::report(model_detail::Trouble::bad_band,
                             "model services: a band of no width or height is not drawn");
        return;
    }
    const std::uint32_t fmt = (b.format & 7u) << 21;
    const double offset = ldf(rdram, band_texel_offset);
    const std::int32_t xs = trunc_s32(b.x);
    std::int32_t ys = trunc_s32(b.y);
    const std::int32_t bottom = b.t1 - b.t0 + ys;
    for (std::int64_t t = b.t0; t < b.t1 && !out.stopped(); t += b.bh) {
        const auto ti = static_cast<std::int32_t>(t);
        const std::int32_t ult = std::max(ti - 1, 0);
        std::int32_t lrt = ti + b.bh;
        if (static_cast<std::uint32_t>(b.t1 - 1) < static_cast<std::uint32_t>(lrt)) {
            lrt = b.t1 - 1;
        }
        const auto tc = static_cast<float>(static_cast<double>(ti) - offset);
        std::int32_t xc = xs;
        for (std::int64_t s = b.s0; s < b.s1 && !out.stopped(); s += b.bw) {
            const auto si_ = static_cast<std::int32_t>(s);
            const std::int32_t uls = std::max(si_ - 1, 0);
            std::int32_t lrs = si_ + b.bw;
            if (static_cast<std::uint32_t>(b.s1 - 1) < static_cast<std::uint32_t>(lrs)) {
                lrs = b.s1 - 1;
            }
            const auto sc = static_cast<float>(static_cast<double>(si_) - offset);
            if (b.size <= 2) {
                const auto x = static_cast<std::uint32_t>(lrs - uls + 1);
                const std::uint32_t line = ((b.size == 0   ? (x + 14) >> 4
                                             : b.size == 1 ? (x + 7) >> 3
                                                           : (2 * x + 7) >> 3)
                                            << 9) &
                                           0x3FE00u;
                const std::uint32_t width_field =
                    static_cast<std::uint32_t>(b.size == 0 ? (b.w >> 1) - 1 : b.w - 1) & 0xFFFu;
                const std::uint32_t load_word = (b.size == 2 ? 0xF5100000u : 0xF5080000u) | fmt | line;
                const auto u = static_cast<std::uint32_t>(uls), v = static_cast<std::uint32_t>(ult);
                const auto ur = static_cast<std::uint32_t>(lrs), vr = static_cast<std::uint32_t>(lrt);
                out.put((b.size == 2 ? 0xFD100000u : 0xFD080000u) | fmt | width_field, b.texels + 0x80000000u);
                out.put(load_word, 0x07080200u);
                out.put(0xE6000000u, 0);
                if (b.size == 0) {
                    out.put(0xF4000000u | (u & 0x7FFu) << 13 | (v & 0x3FFu) << 2,
                            0x07000000u | (ur & 0x7FFu) << 13 | (vr & 0x3FFu) << 2);
                } else {
                    out.put(0xF4000000u | (u & 0x3FFu) << 14 | (v & 0x3FFu) << 2,
                            0x07000000u | (ur & 0x3FFu) << 14 | (vr & 0x3FFu) << 2);
                }
                out.put(gfx::pipe_sync, 0);
                out.put(b.size == 0 ? 0xF5000000u | fmt | line : load_word, 0x00080200u);
                out.put(0xF2000000u | (u & 0x3FFu) << 14 | (v & 0x3FFu) << 2, (ur & 0x3FFu) << 14 | (vr & 0x3FFu) << 2);
            }
            std::int32_t xr = xc + b.bw;
            if (static_cast<std::uint32_t>(xc + (b.s1 - si_)) < static_cast<std::uint32_t>(xr)) {
                xr = xc + (b.s1 - si_);
            }
            xr = std::min(xr, sprite_screen_width);
            std::int32_t yb = ys + b.bh;
            if (static_cast<std::uint32_t>(bottom) < static_cast<std::uint32_t>(yb)) {
                yb = bottom;
            }
            yb = std::min(yb, sprite_screen_height);
            const auto xru = static_cast<std::uint32_t>(xr), ybu = static_cast<std::uint32_t>(yb);
            const auto xcu = static_cast<std::uint32_t>(xc), ysu = static_cast<std::uint32_t>(ys);
            out.put(0xE4000000u | (xru & 0x3FFu) << 14 | (ybu & 0x3FFu) << 2, (xcu & 0x3FFu) << 14 | (ysu & 0x3FFu)
                                                                                                         << 2);
            out.put(0xE1000000u, static_cast<std::uint32_t>(trunc_s32(sc * 32.0f)) << 16 |
                                     (static_cast<std::uint32_t>(trunc_s32(tc * 32.0f)) & 0xFFFFu));
            out.put(0xF1000000u, 0x04000400u);
            xc += b.bw;
        }
        ys += b.bh;
    }
}

// Band parameters of the sprite image I at screen position x, y.
Bands sprite_bands(const std::uint8_t* rdram, std::uint32_t image, float x, float y) {
    const bool eight = lbu(rdram, image + image_file::index_size) == 1;
    const std::int32_t w = lbu(rdram, image + image_file::width_minus_1) + 1;
    const std::int32_t h = lbu(rdram, image + image_file::height_minus_1) + 1;
    return Bands{
        image + image_file::texels + 0x80000000u, 2, eight ? 1u : 0u, w, eight ? 32 : 64, 32, 0, 0, w, h, x, y};
}

// The writer of a node's list block: bounded by the block's heap header, or by the end of guest
// memory for a block that is no heap block.
ListWriter node_writer(std::uint8_t* rdram, std::uint32_t block) {
    const std::uint64_t bytes = model_detail::heap_block_bytes(rdram, block);
    return ListWriter(rdram, block, std::min<std::uint64_t>(bytes, room_to_end(block)));
}

// Takes a list block of `bytes` for node n and enters the node for drawing; v0-style result.
std::uint32_t give_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, std::uint32_t bytes) {
    const std::uint32_t block = model_detail::heap_alloc(rdram, ctx, bytes);
    sw(rdram, n + sn::display_list, block);
    call(rdram, ctx, func_800018D4, n, 0);
    call(rdram, ctx, func_8000186C, n);
    return block;
}

} // namespace

// Band splitter (a0 address of the cursor word, a1 texels + 0x80000000, a2 format, a3 size code;
// sp+16 W, +20 H, +24 BW, +28 BH, +32 S0, +36 T0, +40 S1, +44 T1, +48 x, +52 y as float bits):
// appends ten commands per band (three for a size code above 2) and advances the cursor word.
void func_8000F22C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor_word = reg32(ctx->r4);
    auto s32 = [&](int i) { return static_cast<std::int32_t>(arg(rdram, ctx, i)); };
    const Bands b{reg32(ctx->r5),
                  reg32(ctx->r6),
                  reg32(ctx->r7),
                  s32(4),
                  s32(6),
                  s32(7),
                  s32(8),
                  s32(9),
                  s32(10),
                  s32(11),
                  f32_from_bits(arg(rdram, ctx, 12)),
                  f32_from_bits(arg(rdram, ctx, 13))};
    const std::uint32_t cursor = lw(rdram, cursor_word);
    ListWriter out(rdram, cursor, room_to_end(cursor));
    write_bands(rdram, out, b);
    sw(rdram, cursor_word, out.cursor());
}

// Sprite loading (a0 SpriteImage, a1 image and a2 palette file numbers, low 16 bits, 0 = keep):
// loads both files, reusing a block while the new file is at most 2056 (32) bytes.
void func_8000F7C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t sprite = reg32(ctx->r4);
    const std::uint32_t numbers[2] = {reg32(ctx->r5) & 0xFFFFu, reg32(ctx->r6) & 0xFFFFu};
    const std::uint32_t fields[2] = {si::image, si::palette};
    const std::uint32_t limits[2] = {private_image_minimum, private_palette_minimum};
    StackFrame frame(ctx, 0x28);
    for (int i = 0; i < 2; ++i) {
        if (numbers[i] == 0) {
            continue;
        }
        const std::uint32_t size = model_detail::asset_size(rdram, ctx, numbers[i]);
        std::uint32_t block = lw(rdram, sprite + fields[i]);
        if (block != 0 && size > limits[i]) {
            model_detail::heap_free(rdram, ctx, block);
            sw(rdram, sprite + fields[i], 0);
            block = 0;
        }
        if (block == 0) {
            block = model_detail::heap_alloc(rdram, ctx, std::max(size, limits[i]));
            sw(rdram, sprite + fields[i], block);
        }
        model_detail::asset_load(rdram, ctx, numbers[i], block);
    }
}

// Sprite list (a0 node, a1 SpriteImage or 0, a2 x and a3 y as float bits) into the node's block:
// modes, the palette load, the bands and the end; only the end without a sprite. A node without
// a block gets one first: for a sprite the larger of 2560 bytes and its own list, without one
// 8 x (unsigned) x bytes.
void func_8000F8D0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t sprite = reg32(ctx->r5);
    const float x = f32_from_bits(reg32(ctx->r6));
    const float y = f32_from_bits(reg32(ctx->r7));
    StackFrame frame(ctx, 0x30);
    const std::uint32_t image = sprite != 0 ? lw(rdram, sprite + si::image) : 0u;
    if (lw(rdram, n + sn::display_list) == 0) {
        std::uint32_t bytes = trunc_u32_biased(x, 2147483648.0f) * 8u;
        if (sprite != 0) {
            bytes = sprite_block_bytes;
            if (image != 0) {
                const Bands b = sprite_bands(rdram, image, x, y);
                const std::uint32_t bands = static_cast<std::uint32_t>((b.s1 + b.bw - 1) / b.bw) *
                                            static_cast<std::uint32_t>((b.t1 + b.bh - 1) / b.bh);
                bytes = std::max(bytes, 8u * (15u + 10u * bands));
            }
        }
        give_block(rdram, ctx, n, bytes);
        sb(rdram, n + sn::flat, 1);
    }
    ListWriter out = node_writer(rdram, lw(rdram, n + sn::display_list));
    if (image != 0) {
        const bool eight = lbu(rdram, image + image_file::index_size) == 1;
        out.put(gfx::render_mode, gfx::render_mode_aa);
        out.put(0xFCFFFFFFu, 0xFFFCF279u);
        out.put(gfx::cycle_type, gfx::one_cycle);
        out.put(0xE3001201u, 0);
        out.put(0xE3000C00u, 0);
        out.put(0xFD100000u, lw(rdram, sprite + si::palette) + 0x80000000u);
        out.put(0xE8000000u, 0);
        out.put(0xF5000100u, 0x07000000u);
        out.put(0xE6000000u, 0);
        out.put(0xF0000000u, eight ? 0x073FC000u : 0x0703C000u);
        out.put(gfx::pipe_sync, 0);
        write_bands(rdram, out, sprite_bands(rdram, image, x, y));
        out.put(gfx::pipe_sync, 0);
        out.put(0xE3001201u, 0x00002000u);
        out.put(0xE3000C00u, 0x00080000u);
    }
    out.put(gfx::end_list, 0);
}

// Full-screen fill (a0 node, a1 red, a2 green, a3 blue, sp+16 alpha; low bytes): the primitive
// colour drawn blended over the 480 x 240 screen in 60 strips. A node without a block gets one of
// 768 bytes and the depth bias -60000.
void func_8000FCC8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t colour = (reg32(ctx->r5) & 0xFFu) << 24 | (reg32(ctx->r6) & 0xFFu) << 16 |
                                 (reg32(ctx->r7) & 0xFFu) << 8 | (arg(rdram, ctx, 4) & 0xFFu);
    StackFrame frame(ctx, 0x20);
    if (lw(rdram, n + sn::display_list) == 0) {
        give_block(rdram, ctx, n, fill_block_bytes);
        if (const std::uint32_t r = lw(rdram, n + sn::first_record); r != 0) {
            sw(rdram, r + draw_record::depth_bias, fill_depth_bias_bits);
        }
        sb(rdram, n + sn::flat, 1);
    }
    ListWriter out = node_writer(rdram, lw(rdram, n + sn::display_list));
    out.put(gfx::pipe_sync, 0);
    out.put(0xFA000000u, colour);
    out.put(gfx::render_mode, gfx::render_mode_translucent);
    out.put(0xFCFFFFFFu, 0xFFFDF6FBu);
    out.put(gfx::cycle_type, gfx::one_cycle);
    for (std::uint32_t i = 0; i < 60; ++i) {
        out.put(0xF677C000u | (((i + 1) * 16u) & 0xFF0u), (i * 16u) & 0xFF0u);
    }
    out.put(gfx::pipe_sync, 0);
    out.put(gfx::end_list, 0);
}

// Frees and clears both blocks of SpriteImage a0.
void func_8000FF9C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t sprite = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    for (const std::uint32_t off : {si::image, si::palette}) {
        if (const std::uint32_t p = lw(rdram, sprite + off); p != 0) {
            model_detail::heap_free(rdram, ctx, p);
            sw(rdram, sprite + off, 0);
        }
    }
}

// Rectangle record (a0 RectangleRecord, a1 x, a2 y, a3 width; sp+16 height, +20 red, +24 green,
// +28 blue, +32 alpha in the low half or byte of each word).
void func_80010778(std::uint8_t* rdram, GuestContext* ctx) {
    namespace rr = rectangle_record;
    const std::uint32_t rec = reg32(ctx->r4);
    sh(rdram, rec + rr::x, static_cast<std::uint16_t>(ctx->r5));
    sh(rdram, rec + rr::y, static_cast<std::uint16_t>(ctx->r6));
    sh(rdram, rec + 4, 0);
    sh(rdram, rec + 6, 0);
    sh(rdram, rec + rr::width, static_cast<std::uint16_t>(ctx->r7));
    sh(rdram, rec + rr::height, static_cast<std::uint16_t>(arg(rdram, ctx, 4)));
    for (std::uint32_t k = 0; k < 4; ++k) {
        sb(rdram, rec + rr::colour + k, static_cast<std::uint8_t>(arg(rdram, ctx, 5 + static_cast<int>(k))));
    }
}
