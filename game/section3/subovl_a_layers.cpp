// Sub-overlay A's frame layer lists: the two back layers (the backdrop drawn behind everything,
// plain and tinted) and the four overlay item nodes, built into the frame's display-list half
// every frame step.
#include "subovl_a_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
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

void band(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::int32_t level) {
    call_vram(rdram, ctx, later::fade_band, c, u32(level));
}

void draw_groups(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c) {
    const std::uint32_t table = lw(rdram, group_table_word);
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
            call_vram(rdram, ctx, later::group_drawer, c, lw(rdram, e + group::list),
                      u32(lh(rdram, e + group::countdown)), flags);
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

// Front layer (a0 cursor address, a1 fade level L): the fade band under the display groups, the
// shade fill, the groups with their countdowns (released six frames after they run out), the
// band over them and the full-screen effect layer. A group table outside guest memory is skipped.
// @size 0x1E8
void func_8011CE98(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    std::int32_t level = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x28);
    open_layer(rdram, ctx, c, layer_nodes[2]);
    emit(rdram, c, 0xDE000000u, 0x001055B0u);
    if (level >= 256) {
        level = 255;
    }
    if (level < -255) {
        band(rdram, ctx, c, -256);
    } else if (level < 0) {
        band(rdram, ctx, c, level);
    }
    const std::uint32_t shade = lw(rdram, shade_word);
    if (shade != 0) {
        call_vram(rdram, ctx, later::shade_fill, c, shade);
    }
    draw_groups(rdram, ctx, c);
    if (level > 0) {
        band(rdram, ctx, c, level);
    } else if (level < -255) {
        band(rdram, ctx, c, -256 - level);
    }
    if (lw(rdram, flash_alpha) != 0) {
        call_vram(rdram, ctx, later::effect_layer, c, 0);
    }
    emit(rdram, c, end_list, 0);
    sw(rdram, key_serial_word, 0);
}

// Back layers and overlay items (a0 cursor address): the second back layer with bilinear
// filtering, the first with a white, opaque primitive colour, then each overlay item node's list.
// @size 0x19C
void func_8011D080(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    open_layer(rdram, ctx, c, layer_nodes[1]);
    emit(rdram, c, 0xDE000000u, 0x001056B8u);
    emit(rdram, c, 0xE3001201u, 0x00002000u);
    emit(rdram, c, 0xDE000000u, 0x80105728u);
    emit(rdram, c, end_list, 0);
    open_layer(rdram, ctx, c, layer_nodes[0]);
    emit(rdram, c, 0xDE000000u, 0x001055B0u);
    emit(rdram, c, 0xFA000000u, 0x000000FFu);
    emit(rdram, c, 0xFB000000u, 0xFFFFFF00u);
    emit(rdram, c, 0xE3001201u, 0x00002000u);
    emit(rdram, c, 0xDE000000u, 0x80105728u);
    emit(rdram, c, end_list, 0);
    for (std::uint32_t n = 0; n < overlay_node_count; ++n) {
        call(rdram, ctx, func_8011C3DC, c, overlay_nodes + overlay_node_bytes * n);
    }
}
