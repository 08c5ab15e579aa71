// 3D play overlay: the placement of a participant on the ring point of a side, which the paired
// moves and the squared-up strike use: the point and the heading come from the overlay's tables
// of the side, mirrored by the participant's +0x60 bit 0.
#include "handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

// Ring-point placement: a0 = P, a1 = side, a2 = set-heading flag. P's position x and z = the
// side's point (the mirrored table when +0x60 bit 0 is set); v0 = the side's heading, also
// written to P's heading when a2 is not 0.
void func_80121C50(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4), side = reg32(ctx->r5), set = reg32(ctx->r6);
    const std::uint32_t mirror = lhu(rdram, p + sf::body_flags) & 1u;
    const std::uint32_t point = ring_points + 8u * side + 32u * mirror;
    swf(rdram, p + sf::position, lwf(rdram, point));
    swf(rdram, p + sf::position + 8, lwf(rdram, point + 4));
    const std::uint32_t h = lw(rdram, (mirror != 0 ? side_heading_table_a : side_heading_table_c) + 4u * side);
    if (set != 0) {
        sw(rdram, p + sf::heading, h);
    }
    set_result32(ctx, h);
}
