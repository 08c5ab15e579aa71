// 3D play overlay: the per-mille random pool. 32 values in 0..999; a draw takes the slot the
// SDK's random generator names and refills it at once from a 32-bit linear congruential
// generator (x 0x5D588B65 plus an odd increment, low 20 bits, rejection at 10^6). Seeded once
// per match by the match set-up.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/helper_data.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {

constexpr std::uint32_t lcg_multiplier = 0x5D588B65u;

std::uint32_t sdk_random(std::uint8_t* rdram, GuestContext* ctx) {
    return call(rdram, ctx, func_80032050);
}

// Takes the value of the slot the SDK names and refills that slot; returns the value taken.
std::int32_t draw(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = pool_values + 2u * (sdk_random(rdram, ctx) & (pool_size - 1));
    const std::int16_t v = lh(rdram, slot);
    sh(rdram, slot, static_cast<std::uint16_t>(call(rdram, ctx, func_80140944)));
    return v;
}

} // namespace

// Seeds the pool (a0 = warm-up count n): state = one SDK result, n results skipped,
// increment = the next result OR 1, then all 32 values from the generator.
void func_80140808(std::uint8_t* rdram, GuestContext* ctx) {
    const auto n = static_cast<std::int32_t>(reg32(ctx->r4));
    sw(rdram, pool_state, sdk_random(rdram, ctx));
    for (std::int32_t i = 0; i < n; ++i) {
        sdk_random(rdram, ctx);
    }
    sw(rdram, pool_increment, sdk_random(rdram, ctx) | 1u);
    for (std::uint32_t i = 0; i < pool_size; ++i) {
        sh(rdram, pool_values + 2u * i, static_cast<std::uint16_t>(call(rdram, ctx, func_80140944)));
    }
}

// v0 = a drawn value 0..999 (the slot's value before its refill).
void func_8014088C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(draw(rdram, ctx)));
}

// v0 = 1 with a chance of a0 per mille: a draw of at most a0. A chance of 0 fails at once and
// draws nothing; 999 and more always succeed, a negative chance always fails, both after a draw.
void func_801408D8(std::uint8_t* rdram, GuestContext* ctx) {
    const auto p = static_cast<std::int32_t>(reg32(ctx->r4));
    if (p == 0) {
        set_result32(ctx, 0);
        return;
    }
    set_result32(ctx, draw(rdram, ctx) <= p ? 1u : 0u);
}

// v0 = the generator's next value 0..999. Every step, rejected ones included, stores its state.
// With an odd increment the low 20 bits run through all 2^20 values, so a value below 10^6
// comes within 2^20 steps; an even increment left in the pool's memory may cycle among rejected
// values, and after 2^20 steps the generator then answers 999 instead of spinning for ever.
void func_80140944(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t increment = lw(rdram, pool_increment);
    std::uint32_t state = lw(rdram, pool_state);
    for (std::uint32_t steps = 0; steps <= 0xFFFFFu; ++steps) {
        state = state * lcg_multiplier + increment;
        sw(rdram, pool_state, state);
        const std::uint32_t x = state & 0xFFFFFu;
        if (x < 1000000u) {
            set_result32(ctx, x / 1000u);
            return;
        }
    }
    set_result32(ctx, 999);
}
