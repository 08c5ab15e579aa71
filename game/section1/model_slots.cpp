// Main segment: the model slots' set-up services: the loaded character id and body shape selector
// of a slot, and the loading of one part's image and colours with the slot's own copy of the
// colours (at least 32 bytes, one 16-colour palette, whatever the asset's size).
#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/model_slots.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;

// v0 = the slot's loaded character id (-1 = none).
void func_800140CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    set_result32(ctx, static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, loaded_character_ids + 2 * slot))));
}

// v0 = the slot's body shape selector.
void func_800140E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 0xFFFFu;
    set_result32(ctx, static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, body_shape_selectors + 2 * slot))));
}

// Part load (a0 display object, a1 image asset, a2 colour asset or 0, a3 slot, sp+16 part): loads
// both into the object; with colours, the slot's previous copy for the part is freed and the
// colours are loaded again into a block of max(size, 32) bytes, whose size in halfwords (of the
// bytes loaded) is kept beside it.
void func_80014168(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t object = reg32(ctx->r4);
    const std::uint32_t image = reg32(ctx->r5);
    const std::uint32_t colours = reg32(ctx->r6);
    const std::uint32_t slot = reg32(ctx->r7) & 0xFFFFu;
    const std::uint32_t part = arg(rdram, ctx, 4) & 0xFFFFu;
    StackFrame frame(ctx, 0x28);
    const std::uint32_t info = frame.at(0x18);
    call(rdram, ctx, func_8000C4F0, object, image, colours);
    if ((colours & 0xFFFFu) == 0) {
        return;
    }
    call(rdram, ctx, func_80003DC4, info, colours & 0xFFFFu);
    const std::uint32_t size = lw(rdram, info + asset_info::unpacked_size);
    call(rdram, ctx, func_80000A00, lw(rdram, slot_colour_block(slot, part)));
    const std::uint32_t block = call(rdram, ctx, func_80000898, std::max(size, colour_block_minimum));
    sw(rdram, slot_colour_block(slot, part), block);
    call(rdram, ctx, func_80003E88, info, colours & 0xFFFFu, block);
    sh(rdram, slot_colour_size(slot, part), static_cast<std::uint16_t>(size >> 1));
}
