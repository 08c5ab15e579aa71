// Main segment: the participant palette recolouring: 16-colour palettes whose entries carry shade
// codes become real colours through the ColourRampTable (asset 3664, loaded on first use).
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/participants.h"

#include <cstdint>

using namespace tvn2;

// The scene update's empty routine.
void func_8001A89C(std::uint8_t*, GuestContext*) {}

// Recolour (a0 participant slot, a1 colour area, a2 group, a3 first entry): for each of the two
// colour bytes a1[2], a1[3] above 0, every entry of the 16 from a3 whose shade code lies inside that
// colour's mask and is above 1 becomes the shade of the colour the code names; a colour of 32 or
// more gives the value 1. Codes 0 and 1 are never changed.
void func_8001BC88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t area = reg32(ctx->r5);
    const std::uint32_t group = reg32(ctx->r6);
    const std::uint32_t first = reg32(ctx->r7);
    const std::uint32_t palette = lw(rdram, participant_group_blocks + 4u * (325u * n + 13u * group));
    if (lw(rdram, colour_ramps_pending) != 0) {
        StackFrame frame(ctx, 0x20);
        call(rdram, ctx, func_80003E88, frame.at(0x10), colour_ramps_asset, colour_ramps);
        sw(rdram, colour_ramps_pending, 0);
    }
    for (std::uint32_t i = 0; i < 2; ++i) {
        const auto colour = static_cast<std::int8_t>(lbu(rdram, area + 2 + i));
        if (colour <= 0) {
            continue;
        }
        const std::uint32_t mask = lhu(rdram, recolour_masks + 2 * i);
        const std::uint32_t shift = lbu(rdram, recolour_shifts + i);
        for (std::uint32_t j = first; j < first + 16; ++j) {
            const std::uint32_t code = lhu(rdram, palette + 32 + 2 * j);
            if ((code & ~mask) != 0 || code <= 1) {
                continue;
            }
            std::uint16_t value = 1;
            if (static_cast<std::uint32_t>(colour) < colour_count) {
                const std::int32_t shade = 15 - static_cast<std::int32_t>(((code & mask) >> (shift & 31u)) >> 1);
                value = lhu(rdram, colour_ramps + 32u * static_cast<std::uint32_t>(colour) +
                                       static_cast<std::uint32_t>(2 * shade));
            }
            sh(rdram, palette + 2 * j, value);
        }
    }
}
