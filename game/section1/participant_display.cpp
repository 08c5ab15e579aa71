// Main segment: per-participant display values: the value table, the shape bytes, and the
// look-ups of packed nibbles and items.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/participants.h"

#include <cstdint>

using namespace tvn2;

namespace {

// The signed table byte of nibble a0 (0..2) of a1; 0 for other indices.
std::uint32_t nibble_byte(const std::uint8_t* rdram, const GuestContext* ctx) {
    const std::uint32_t index = reg32(ctx->r4);
    if (index > 2) {
        return 0;
    }
    const std::uint32_t n = (reg32(ctx->r5) >> (4 * index)) & 15u;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, nibble_table + n))));
}

} // namespace

// Value table (a0 slot, a1 value): entry a0 = a1 (16-bit).
void func_80018550(std::uint8_t* rdram, GuestContext* ctx) {
    sh(rdram, slot_character_ids + 2 * (reg32(ctx->r4) & 0xFFFFu), static_cast<std::uint16_t>(reg32(ctx->r5)));
}

// Shape byte (a0 slot, a1 shape): a1 up to 18 is stored and returned; larger values change
// nothing and give a0 << 16.
void func_80018568(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4);
    const std::uint32_t shape = reg32(ctx->r5) & 0xFFFFu;
    if (shape > max_shape) {
        set_result32(ctx, slot << 16);
        return;
    }
    sb(rdram, shape_bytes + (slot & 0xFFFFu), static_cast<std::uint8_t>(shape));
    set_result32(ctx, shape);
}

// v0 = the signed table byte for nibble a0 (0..2) of a1; 0 when a0 is above 2.
void func_800186D0(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, nibble_byte(rdram, ctx));
}

// v0 = (a0 >> 11) with bit 0 cleared.
void func_8001870C(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, (reg32(ctx->r4) >> 11) & ~1u);
}

// The same look-up as func_800186D0.
void func_8001871C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, nibble_byte(rdram, ctx));
}
