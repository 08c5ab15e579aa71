// Front-end overlay: the fills that cover the whole 480 x 240 picture (band fills of texture
// rectangles in 4-row bands, the fade veil, the tint flash, letterbox bars, the feedback layer
// that redraws the last frame, the banner over a darkened screen), the set-up of the stage's
// frame nodes and sparkle nodes, and the rotation of a four-vertex quad.
//
// Band loops run over clamped screen rows only; the node set-up skips what a failed heap block
// or a full draw-record pool left without an address.
#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"
#include "tvn2/sdk_math.h"

#include "guestos/guest_memory.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::stage;

namespace {

namespace sn = tvn2::scene_node;

constexpr std::int32_t last_column = 479;
constexpr std::int32_t last_row = 239;

std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

void band(DlCursor& dl, std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry) {
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v) & 0x3FFu; };
    dl.append(0xE4000000u | u(lrx) << 14 | u(lry) << 2, u(ulx) << 14 | u(uly) << 2);
    dl.append(0xE1000000u, 0);
    dl.append(0xF1000000u, 0x04000400u);
}

// Full-width bands from row `from` while the top row is below `to`, each ending at most at `to`.
void full_width_bands(DlCursor& dl, std::int32_t from, std::int32_t to) {
    for (std::int32_t y = from; y < to; y += 4) {
        band(dl, 0, y, last_column, std::min(y + 4, to));
    }
}

void primitive_combine(DlCursor& dl) {
    dl.append(0xFCFFFFFFu, 0xFFFDF6FBu);
}

void fill(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cursor, std::uint32_t r, std::uint32_t g,
          std::uint32_t b, std::uint32_t a) {
    StackFrame frame(ctx, 0x18);
    set_stack_arg(rdram, ctx, 4, a);
    call(rdram, ctx, func_800EA9D8, cursor, r, g, b);
}

bool readable(std::uint32_t addr, std::uint32_t bytes) {
    return addr != 0 && guestos::guest_range_ok(guestos::sign_extend_addr(addr), bytes);
}

// A textured quad over vertices 0..3 with corners (x0, y0)-(x1, y1) and texels (s0, t0)-(s1, t1).
void quad(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cursor, const std::int32_t c[4],
          const std::int32_t st[4]) {
    for (int i = 0; i < 6; ++i) {
        set_stack_arg(rdram, ctx, 4 + i, static_cast<std::uint32_t>(i < 2 ? c[2 + i] : st[i - 2]));
    }
    call(rdram, ctx, func_800E7B60, cursor, 0, static_cast<std::uint32_t>(c[0]), static_cast<std::uint32_t>(c[1]));
}

// A scene node set up for the stage: kind, the template vertices and the empty list, one draw
// record entered in the DrawTable, parent P and the record's depth bias.
void set_up_node(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, std::uint32_t kind, std::uint32_t parent,
                 float bias) {
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, node, kind, 0, 0);
    sw(rdram, node + sn::vertices, vertex_template);
    sw(rdram, node + sn::display_list, nothing_list);
    call(rdram, ctx, func_800018D4, node, 1);
    call(rdram, ctx, func_8000186C, node);
    const std::uint32_t record = lw(rdram, node + sn::first_record);
    if (record != 0) {
        swf(rdram, record + draw_record::depth_bias, bias);
    }
    sw(rdram, node + sn::parent, parent);
}

} // namespace

// Band fill (a0 cursor, a1 x0, a2 y0, a3 x1, sp+0x10 y1): the rectangle clamped to the screen in
// 4-row textured bands between two pipe syncs.
void func_800EA8D8(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    const std::int32_t x0 = std::max(s32(reg32(ctx->r5)), 0);
    const std::int32_t y0 = std::max(s32(reg32(ctx->r6)), 0);
    const std::int32_t x1 = std::min(s32(reg32(ctx->r7)), last_column);
    const std::int32_t y1 = std::min(s32(arg(rdram, ctx, 4)), last_row);
    dl.pipe_sync();
    for (std::int32_t y = y0; y < y1; y += 4) {
        band(dl, x0, y, x1, std::min(y + 4, y1));
    }
    dl.pipe_sync();
    dl.store();
}

// Full-screen fill (a0 cursor, a1 red, a2 green, a3 blue, sp+0x10 alpha) in the primitive colour.
void func_800EA9D8(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    const std::uint32_t colour = reg32(ctx->r5) << 24 | (reg32(ctx->r6) & 0xFFu) << 16 | (reg32(ctx->r7) & 0xFFu) << 8 |
                                 (arg(rdram, ctx, 4) & 0xFFu);
    dl.pipe_sync();
    primitive_combine(dl);
    dl.append(0xFA000000u, colour);
    dl.pipe_sync();
    full_width_bands(dl, 0, last_row);
    dl.pipe_sync();
    dl.store();
}

// Letterbox (a0 cursor, a1 value: bits 8 and up the bar pair, low byte the alpha): black bars
// from the top to the pair's first row and from its second row to the bottom.
void func_800EAB34(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    const std::int32_t value = s32(reg32(ctx->r5));
    dl.pipe_sync();
    primitive_combine(dl);
    dl.append(0xFA000000u, static_cast<std::uint32_t>(value) & 0xFFu);
    dl.pipe_sync();
    const std::int32_t k = 2 * (value / 256);
    const std::int32_t top =
        std::min<std::int32_t>(lbu(rdram, letterbox_table + static_cast<std::uint32_t>(k)), last_row);
    full_width_bands(dl, 0, top);
    dl.pipe_sync();
    const std::int32_t bottom = lbu(rdram, letterbox_table + static_cast<std::uint32_t>(k + 1));
    if (bottom < last_row) {
        full_width_bands(dl, bottom, last_row);
    }
    dl.pipe_sync();
    dl.store();
}

// Fade veil (a0 cursor, a1 level L): white of alpha L for L >= 0, black of alpha -L down to
// -255, below that an opaque grey from black (-256) to white (-511).
void func_800EAD58(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::int32_t level = s32(reg32(ctx->r5));
    std::uint32_t c = 0xFF;
    std::uint32_t alpha;
    if (level >= 0) {
        alpha = static_cast<std::uint32_t>(level);
    } else if (level >= -255) {
        c = 0;
        alpha = static_cast<std::uint32_t>(-level);
    } else {
        c = static_cast<std::uint32_t>(-256 - level);
        alpha = 0xFF;
    }
    fill(rdram, ctx, cursor, c, c, c, alpha);
}

// Feedback layer (a0 cursor, a1 mode): the last frame's colour buffer drawn over the screen,
// translucent (mode 0) or darkened and inset by FeedbackInset; ends the display list.
void func_800EADEC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mode = reg32(ctx->r5);
    DlCursor dl(rdram, reg32(ctx->r4));
    StackFrame frame(ctx, 0x30);
    dl.call_list(full_screen_list);
    dl.append(0xE3001201u, 0);
    dl.append(0xE3001001u, 0);
    dl.append(0xFC119623u, 0xFF2FFFFFu);
    dl.append(0xE200001Cu, mode == 0 ? 0x004041C8u : 0x00442048u);
    const std::uint32_t level = lw(rdram, flash_alpha) & 0xFFu;
    dl.append(0xFA000000u, mode == 0 ? 0xFFFFFF00u | level : level << 24 | level << 16 | level << 8 | 0xFFu);
    const std::uint32_t buffer = lw(rdram, current_frame_buffer);
    const std::int32_t inset = s32(lw(rdram, feedback_inset));
    if (inset == 0) {
        dl.append(0xE3000C00u, 0);
        dl.nested([&](std::uint32_t word) {
            const std::uint32_t words[] = {0, 480, 240, 480, 240};
            for (int i = 0; i < 5; ++i) {
                set_stack_arg(rdram, ctx, 4 + i, words[i]);
            }
            call(rdram, ctx, func_800E7768, word, buffer, 2, 0);
        });
    } else {
        dl.append(0xE3000C00u, 0x00080000u);
        dl.nested([&](std::uint32_t word) {
            const std::uint32_t n = static_cast<std::uint32_t>(inset);
            const std::uint32_t words[] = {n, 480, 240, 480 - 2 * n, 240 - 2 * n, 480};
            for (int i = 0; i < 6; ++i) {
                set_stack_arg(rdram, ctx, 4 + i, words[i]);
            }
            call(rdram, ctx, func_800E7D34, word, buffer, 2, n);
        });
    }
    dl.append(0xE3001201u, 0x00002000u);
    dl.call_list(empty_scene_list);
    dl.append(0xDF000000u, 0);
    dl.store();
}

// Tint flash (a0 cursor, a2 three s16 levels): each level v of 128 and up gives the channel
// (2 v) & 0xFF; the screen is filled opaque in that colour unless all three are 0.
void func_800EB030(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor = reg32(ctx->r4);
    const std::uint32_t levels = reg32(ctx->r6);
    std::uint32_t c[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::int32_t v = lh(rdram, levels + 2 * i);
        c[i] = v >= 128 ? (2u * static_cast<std::uint32_t>(v)) & 0xFFu : 0;
    }
    if ((c[0] | c[1] | c[2]) == 0) {
        return;
    }
    fill(rdram, ctx, cursor, c[0], c[1], c[2], 0xFF);
}

// Banner (a0 cursor, a1 image id, a2 centre x, a3 centre y, sp+0x10 level L): the screen darkened
// by L, then a quad of the scrolling pattern and one of image id + 0x100, both of a size that
// shrinks to nothing as L reaches 511. A missing image skips only its quad.
void func_800EB0E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t image = reg32(ctx->r5);
    const std::int32_t cx = s32(reg32(ctx->r6));
    const std::int32_t cy = s32(reg32(ctx->r7));
    const std::int32_t level = s32(arg(rdram, ctx, 4));
    DlCursor dl(rdram, reg32(ctx->r4));
    StackFrame frame(ctx, 0x40);
    dl.call_list(full_screen_list);
    dl.nested([&](std::uint32_t word) { fill(rdram, ctx, word, 0, 0, 0, static_cast<std::uint32_t>(level)); });
    dl.call_list(image_setup_list);
    dl.call_list(quad_setup_list);
    const std::int32_t k = sub_s32(511, level);
    const std::int32_t w = mul_s32(k / 2, 480) / 320;
    const std::int32_t h = k / 8;
    const std::int32_t corners[4] = {cx - w, cy - h, cx + w, cy + h};
    const std::int32_t f = s32(lw(rdram, shell_frame_counter)) & 31;
    dl.nested([&](std::uint32_t word) {
        set_stack_arg(rdram, ctx, 4, 5);
        set_stack_arg(rdram, ctx, 5, 5);
        if (call(rdram, ctx, func_800F1FD8, word, banner_pattern, 0, 0) != 0) {
            const std::int32_t st[4] = {32 - f, 0, 160 - f, 32};
            quad(rdram, ctx, word, corners, st);
        }
    });
    dl.nested([&](std::uint32_t word) {
        if (call(rdram, ctx, func_800F1F30, word, image + 0x100u) != 0) {
            const std::int32_t st[4] = {0, 0, 128, 32};
            quad(rdram, ctx, word, corners, st);
        }
    });
    dl.store();
}

// Stage-node set-up (a0 parent node P): the three frame nodes and the 64 sparkle nodes with
// their two display lists each, chained as siblings under P, and the four quad blocks copied
// from the vertex template.
void func_800EB510(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t parent = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t kinds[3] = {0, 0, 6};
    const float biases[3] = {32767.0f, -32767.0f, 32767.0f};
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t node = frame_nodes[i];
        set_up_node(rdram, ctx, node, kinds[i], parent, biases[i]);
        if (i < 2) {
            sw(rdram, node + sn::next_sibling, frame_nodes[i + 1]);
        }
    }
    const std::uint32_t table = lw(rdram, sparkle_table_word);
    if (readable(table, sparkle_table_bytes)) {
        for (std::uint32_t i = 0; i < sparkle_count; ++i) {
            const std::uint32_t s = table + sparkle_bytes * i;
            set_up_node(rdram, ctx, s, 6, parent, -256.0f);
            sb(rdram, s + sn::kind, static_cast<std::uint8_t>(lbu(rdram, s + sn::kind) | sn::never_drawn));
            sw(rdram, s + sn::next_sibling, i + 1 < sparkle_count ? s + sparkle_bytes : frame_nodes[0]);
            const std::uint32_t odd = (i & 2u) != 0 ? 0x80u : 0u;
            const std::uint32_t lists[2] = {sparkle::list0, sparkle::list1};
            const std::uint32_t blocks[2] = {quad_blocks[0] + odd, quad_blocks[1] + odd};
            for (int b = 0; b < 2; ++b) {
                const std::uint32_t l = s + lists[b];
                const std::uint32_t words[10] = {0xE7000000u, 0,           0xFA000000u,       0,           0x01004008u,
                                                 blocks[b],   0xDE000000u, sparkle_quad_list, 0xDF000000u, 0};
                for (std::uint32_t w = 0; w < 10; ++w) {
                    sw(rdram, l + 4 * w, words[w]);
                }
            }
            sh(rdram, s + sparkle::age, 0xFFFF);
            sh(rdram, s + sparkle::rise, 0);
            sh(rdram, s + sparkle::age_step, 0);
            sh(rdram, s + sparkle::height, 0);
        }
    }
    for (const std::uint32_t block : quad_blocks) {
        call(rdram, ctx, func_80032220, vertex_template, block, 64);
    }
}

// Quad rotation (a0 four-vertex block, a1 angle in degrees): the corners on a circle of the quad
// radius, vertex 0 at the angle, 1 at +90, 3 at +180 and 2 at +270 (x = r sin, y = r cos).
void func_800EB7E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t block = reg32(ctx->r4);
    const std::int32_t angle = s32(reg32(ctx->r5));
    const double to_rad = ldf(rdram, quad_deg_to_rad);
    const double r = ldf(rdram, quad_radius);
    StackFrame frame(ctx, 0x20);
    const std::int32_t offsets[4] = {0, 90, 270, 180};
    for (std::uint32_t v = 0; v < 4; ++v) {
        const float a = static_cast<float>(static_cast<double>(add_s32(angle, offsets[v])) * to_rad);
        const double sine = call_f12(rdram, ctx, func_80032080, a);
        const double cosine = call_f12(rdram, ctx, func_80030E30, a);
        sh(rdram, block + 16 * v, static_cast<std::uint16_t>(trunc_s32(r * sine)));
        sh(rdram, block + 16 * v + 2, static_cast<std::uint16_t>(trunc_s32(r * cosine)));
    }
}
