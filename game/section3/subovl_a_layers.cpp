// Sub-overlay A's frame layer lists: the display-group drawer with its element kinds (the
// animated picture and the strip picture of its own), the front layer with the fade bands and
// the groups, the two back layers (the backdrop drawn behind everything, plain and tinted) and
// the four overlay item nodes, built into the frame's display-list half every frame step.
#include "subovl_a_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/scene.h"
#include "tvn2/subovl_a.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

void emit(std::uint8_t* rdram, std::uint32_t c, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t at = lw(rdram, c);
    sw(rdram, at, w0);
    sw(rdram, at + 4, w1);
    sw(rdram, c, at + 8);
}

// Starts the list of layer node `node` at the cursor, its matrix at the camera-path point.
void open_layer(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t node) {
    sw(rdram, node + scene_node::display_list, lw(rdram, c));
    call_vram(rdram, ctx, later::camera_point_matrix, node + scene_node::local_matrix);
}

// Calls `fn` with a0-a3 and the three stack words of the element drawers.
void call7(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, std::uint32_t a0, std::uint32_t a1,
           std::uint32_t a2, std::uint32_t a3, std::uint32_t s4, std::uint32_t s5, std::uint32_t s6) {
    set_stack_arg(rdram, ctx, 4, s4);
    set_stack_arg(rdram, ctx, 5, s5);
    set_stack_arg(rdram, ctx, 6, s6);
    call(rdram, ctx, fn, a0, a1, a2, a3);
}

void band(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::int32_t level) {
    call_vram(rdram, ctx, later::fade_band, c, u32(level));
}

void draw_groups(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c) {
    const std::uint32_t table = lw(rdram, frontend::group_table_word);
    if (!readable_aligned(table, group_count * group_bytes, 4)) {
        return;
    }
    for (std::uint32_t i = 0; i < group_count; ++i) {
        const std::uint32_t e = table + group_bytes * i;
        if (lw(rdram, e + group::list) == 0) {
            continue;
        }
        const std::int32_t n = lh(rdram, e + group::countdown);
        if (n > 0) {
            const std::uint16_t flags = lhu(rdram, e + group::flags);
            if (lw(rdram, e + group::shown) == 0 && (flags & 8u) != 0) {
                sh(rdram, e + group::countdown, 0);
            }
            call(rdram, ctx, func_8011CC24, c, lw(rdram, e + group::list), u32(lh(rdram, e + group::countdown)), flags);
            const std::uint32_t step = call(rdram, ctx, func_800E9950, lhu(rdram, e + group::flags), 16);
            const std::uint16_t left = static_cast<std::uint16_t>(lh(rdram, e + group::countdown) - s32(step));
            sh(rdram, e + group::countdown, (left & 0x8000u) != 0 ? 0 : left);
        } else {
            if (n < -4) {
                call(rdram, ctx, func_800E9B10, e);
            }
            sh(rdram, e + group::countdown, static_cast<std::uint16_t>(lh(rdram, e + group::countdown) - 1));
        }
        sw(rdram, e + group::shown, 0);
    }
}

} // namespace

// Animated picture (a0 cursor address): the 16-colour palette of bundle file 135, then the
// 128 x 128 frame the frame list names at (176, 48). Each list byte is shown for four draws; the
// counter restarts when it reaches the list's 0 (or leaves guest memory). Nothing while the
// bundle is not loaded.
// @size 0x1AC
void func_8011C8AC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t b = call(rdram, ctx, func_800F0C80, picture_file, 0);
    if (b == 0) {
        return;
    }
    const std::uint32_t palette = call(rdram, ctx, func_800F1190, b, 0);
    emit(rdram, c, 0xFD100000u, palette - 0x80000000u);
    emit(rdram, c, 0xE8000000u, 0);
    emit(rdram, c, 0xF5000100u, 0x07000000u);
    emit(rdram, c, 0xE6000000u, 0);
    emit(rdram, c, 0xF0000000u, 0x0703C000u);
    emit(rdram, c, 0xE7000000u, 0);
    const std::uint32_t at = picture_frames + lw(rdram, picture_counter) / 4u;
    if (!readable(at, 1) || lbu(rdram, at) == 0) {
        sw(rdram, picture_counter, 0);
    }
    const std::uint32_t counter = lw(rdram, picture_counter);
    const std::uint32_t image = call(rdram, ctx, func_800F1190, b, lbu(rdram, picture_frames + counter / 4u));
    emit(rdram, c, 0xDE000000u, tvn2::frontend::image_setup_list);
    set_stack_arg(rdram, ctx, 4, 48);
    set_stack_arg(rdram, ctx, 5, 128);
    set_stack_arg(rdram, ctx, 6, 128);
    set_stack_arg(rdram, ctx, 7, 128);
    set_stack_arg(rdram, ctx, 8, 128);
    set_stack_arg(rdram, ctx, 9, 128);
    call(rdram, ctx, func_800E7D34, c, image, 0, 176);
    sw(rdram, picture_counter, counter + 1u);
}

// Strip picture (a0 cursor address, a1 element code 0x7Bvv): the textured-quad set-up, then the
// picture loop of its continuation with the cursor address in s0 and the code in s1.
// @size 0x8C
void func_8011CA58(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const std::uint32_t m = reg32(ctx->r5);
    StackFrame frame(ctx, 0x40);
    const std::int64_t s0 = ctx->r16, s1 = ctx->r17, s2 = ctx->r18;
    emit(rdram, c, 0xDE000000u, tvn2::frontend::image_setup_list);
    ctx->r16 = sign_extend32(c);
    ctx->r17 = sign_extend32(m);
    func_8011CAE4(rdram, ctx);
    ctx->r16 = s0;
    ctx->r17 = s1;
    ctx->r18 = s2;
}

// Continuation of the strip picture, inside its frame (s0 cursor address, s1 code 0x7Bvv):
// forms the address of the picture key in s2 and runs the picture loop.
// @size 0x140
void func_8011CAE4(std::uint8_t* rdram, GuestContext* ctx) {
    ctx->r18 = sign_extend32(strip_key_base + 4u * reg32(ctx->r17));
    func_8011CAE8(rdram, ctx);
}

// The picture loop one instruction later (s0 cursor address, s2 address of the u16 picture
// key): loads the key's image and, when it loads, draws it into the 128 x 32 strip at (176, 64).
// A key address outside guest memory draws nothing.
// @size 0x13C
void func_8011CAE8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r16);
    const std::uint32_t key_at = reg32(ctx->r18);
    if (!readable_aligned(key_at, 2, 2)) {
        return;
    }
    set_stack_arg(rdram, ctx, 4, 6);
    set_stack_arg(rdram, ctx, 5, 0);
    if (call(rdram, ctx, func_800F1FD8, c, lhu(rdram, key_at), 1, 0) == 0) {
        return;
    }
    set_stack_arg(rdram, ctx, 4, 304);
    set_stack_arg(rdram, ctx, 5, 96);
    set_stack_arg(rdram, ctx, 6, 0);
    set_stack_arg(rdram, ctx, 7, 0);
    set_stack_arg(rdram, ctx, 8, 127);
    set_stack_arg(rdram, ctx, 9, 31);
    call(rdram, ctx, func_800E7B60, c, 0, 176, 64);
}

// Display group (a0 cursor address, a1 ElementList, a2 countdown n, a3 flags F): black at alpha
// n and a white environment, then each element by its kind: composite elements and messages,
// the animated picture, images of the image-kind table, framed backdrops, strip pictures and
// texts of the text-kind table; other kinds draw nothing. The count is read again after every
// element; the walk stops at an element outside guest memory, and a table entry outside it draws
// nothing.
// @size 0x274
void func_8011CC24(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const std::uint32_t list = reg32(ctx->r5);
    const std::uint32_t n = reg32(ctx->r6);
    const std::uint32_t flags = reg32(ctx->r7);
    StackFrame frame(ctx, 0x48);
    emit(rdram, c, 0xFA000000u, n & 0xFFu);
    emit(rdram, c, 0xFB000000u, 0xFFFFFF00u);
    if (!readable_aligned(list, 8, 4)) {
        return;
    }
    const std::uint32_t first = lw(rdram, list);
    for (std::uint32_t i = 0; i < lw(rdram, list + 4); ++i) {
        const std::uint32_t e = first + 12u * i;
        if (!readable_aligned(e, 12, 4) || e < first) {
            return;
        }
        const std::uint32_t code = lw(rdram, e);
        const std::uint32_t m = code & ~0x10000000u;
        const std::uint32_t k = m & 0xFF00u;
        const std::uint32_t x = u32(lh(rdram, e + 4)), y = u32(lh(rdram, e + 6));
        const std::uint32_t h = lhu(rdram, e + 0x0A);
        if (s32(code) < 0) {
            call7(rdram, ctx, func_800E95C8, c, m, x, y, n, h, flags);
        } else if (m - 0xF0C0u < 1494u) {
            const std::uint32_t t = call(rdram, ctx, func_800E9EE8, m);
            call7(rdram, ctx, func_800E95C8, c, t, x, y, n, h, flags);
        } else if (k == 0x3000u) {
            call(rdram, ctx, func_8011C8AC, c);
        } else if (k == 0x0000u) {
            const std::uint32_t key_at = menu::image_kind_table + 2u * m;
            if (readable_aligned(key_at, 2, 2)) {
                call7(rdram, ctx, func_800E8B6C, c, lhu(rdram, key_at), x, y, n, h, flags);
            }
        } else if (k == 0x0A00u) {
            set_stack_arg(rdram, ctx, 4, n);
            set_stack_arg(rdram, ctx, 5, lw(rdram, e + 8));
            set_stack_arg(rdram, ctx, 6, flags);
            call_vram(rdram, ctx, later::backdrop_element, c, code & 0xFu, x, y);
        } else if (k == 0x7B00u) {
            call(rdram, ctx, func_8011CA58, c, m);
        } else if (k == 0xF000u) {
            const std::uint32_t text_at = menu::groups::text_kind_base + 4u * m;
            if (readable_aligned(text_at, 4, 2)) {
                const std::uint32_t t = call(rdram, ctx, func_800E9EE8, lhu(rdram, text_at));
                call7(rdram, ctx, func_800E95C8, c, t, x, y, n, h | lhu(rdram, text_at + 2), flags);
            }
        }
    }
}

// Front layer (a0 cursor address, a1 fade level L): the fade band under the display groups, the
// shade fill, the groups with their countdowns (released six frames after they run out), the
// band over them and the full-screen effect layer. A group table outside guest memory is skipped.
// @size 0x1E8
void func_8011CE98(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    std::int32_t level = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x28);
    open_layer(rdram, ctx, c, layer_nodes[2]);
    emit(rdram, c, 0xDE000000u, tvn2::frontend::stage::full_screen_list);
    if (level >= 256) {
        level = 255;
    }
    if (level < -255) {
        band(rdram, ctx, c, -256);
    } else if (level < 0) {
        band(rdram, ctx, c, level);
    }
    const std::uint32_t shade = lw(rdram, frontend::stage::letterbox_word);
    if (shade != 0) {
        call_vram(rdram, ctx, later::shade_fill, c, shade);
    }
    draw_groups(rdram, ctx, c);
    if (level > 0) {
        band(rdram, ctx, c, level);
    } else if (level < -255) {
        band(rdram, ctx, c, -256 - level);
    }
    if (lw(rdram, frontend::stage::flash_alpha) != 0) {
        call_vram(rdram, ctx, later::effect_layer, c, 0);
    }
    emit(rdram, c, end_list, 0);
    sw(rdram, frontend::packed_key_serial, 0);
}

// Back layers and overlay items (a0 cursor address): the second back layer with bilinear
// filtering, the first with a white, opaque primitive colour, then each overlay item node's list.
// @size 0x19C
void func_8011D080(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    open_layer(rdram, ctx, c, layer_nodes[1]);
    emit(rdram, c, 0xDE000000u, tvn2::frontend::panel_layer_list);
    emit(rdram, c, 0xE3001201u, 0x00002000u);
    emit(rdram, c, 0xDE000000u, tvn2::frontend::stage::empty_scene_list);
    emit(rdram, c, end_list, 0);
    open_layer(rdram, ctx, c, layer_nodes[0]);
    emit(rdram, c, 0xDE000000u, tvn2::frontend::stage::full_screen_list);
    emit(rdram, c, 0xFA000000u, 0x000000FFu);
    emit(rdram, c, 0xFB000000u, 0xFFFFFF00u);
    emit(rdram, c, 0xE3001201u, 0x00002000u);
    emit(rdram, c, 0xDE000000u, tvn2::frontend::stage::empty_scene_list);
    emit(rdram, c, end_list, 0);
    for (std::uint32_t n = 0; n < overlay_node_count; ++n) {
        call(rdram, ctx, func_8011C3DC, c, overlay_nodes + overlay_node_bytes * n);
    }
}
