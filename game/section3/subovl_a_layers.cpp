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

} // namespace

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
