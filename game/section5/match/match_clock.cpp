// 3D play overlay: the MatchClock, a record of three s32 words (minutes, seconds, frames within
// the second) that the match flow sets and advances one frame per call.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
namespace cf = tvn2::play::match::clock_field;

namespace {
std::int32_t word(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int32_t>(lw(rdram, at));
}
void put(std::uint8_t* rdram, std::uint32_t at, std::int32_t v) {
    sw(rdram, at, static_cast<std::uint32_t>(v));
}
std::int32_t plus_one(std::int32_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 1u);
}
} // namespace

// Advances the clock a0 by one frame at a1 frames per second: v0 = 1 when a second completed
// (seconds from 60 on become 0 and one more minute), else 0. With a1 <= 1 every call completes one.
void func_80149770(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t clock = reg32(ctx->r4);
    const auto per_second = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::int32_t f = plus_one(word(rdram, clock + cf::frames));
    put(rdram, clock + cf::frames, f);
    if (f < per_second) {
        set_result32(ctx, 0);
        return;
    }
    put(rdram, clock + cf::frames, 0);
    const std::int32_t s = plus_one(word(rdram, clock + cf::seconds));
    put(rdram, clock + cf::seconds, s);
    if (s >= 60) {
        put(rdram, clock + cf::seconds, 0);
        put(rdram, clock + cf::minutes, plus_one(word(rdram, clock + cf::minutes)));
    }
    set_result32(ctx, 1);
}

// Sets the clock a0 to a1 minutes and a2 seconds with its frames at 0.
void func_801497C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t clock = reg32(ctx->r4);
    sw(rdram, clock + cf::minutes, reg32(ctx->r5));
    sw(rdram, clock + cf::seconds, reg32(ctx->r6));
    sw(rdram, clock + cf::frames, 0);
}
