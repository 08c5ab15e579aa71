// Main segment: the compiler's 64-bit integer run time. A 64-bit value occupies a register pair
// with its high word first (a0:a1, a2:a3, v0:v1), except the multiplication, whose operands
// arrive low word first. Division by zero ends the program at the routine's break.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/sdk.h"

#include "guestos/errors.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;

namespace {

std::uint64_t pair(std::int64_t high, std::int64_t low) {
    return (static_cast<std::uint64_t>(reg32(high)) << 32) | reg32(low);
}

void set_pair(std::int64_t& high, std::int64_t& low, std::uint64_t v) {
    high = sign_extend32(static_cast<std::uint32_t>(v >> 32));
    low = sign_extend32(static_cast<std::uint32_t>(v));
}

std::uint64_t dividend(const GuestContext* ctx) {
    return pair(ctx->r4, ctx->r5);
}
std::uint64_t divisor(const GuestContext* ctx) {
    return pair(ctx->r6, ctx->r7);
}

// Quotient and remainder of the unsigned division, through the routine the run time takes.
std::uint64_t divide(std::uint8_t* rdram, GuestContext* ctx, std::uint64_t* remainder) {
    if (reg32(ctx->r6) != 0) {
        func_80039098(rdram, ctx);
        *remainder = pair(ctx->r4, ctx->r5);
    } else {
        func_80039194(rdram, ctx);
        *remainder = reg32(ctx->r9);
    }
    return result64(ctx);
}

} // namespace

// Product of (a1:a0) and (a3:a2), low words in a0 and a2: v0 the high word, v1 the low word of
// the 64-bit product.
void func_80039064(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const std::uint64_t x = pair(ctx->r5, ctx->r4);
    const std::uint64_t y = pair(ctx->r7, ctx->r6);
    set_result64(ctx, x * y);
}

// Division of a0:a1 by a divisor of 2^32 or more in a2:a3: the quotient (below 2^32) in v1 with
// v0 = 0, the remainder left in a0:a1.
void func_80039098(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const std::uint64_t n = dividend(ctx);
    const std::uint64_t d = divisor(ctx);
    if (d == 0) {
        do_break(division_break_vram);
    }
    set_result64(ctx, n / d);
    set_pair(ctx->r4, ctx->r5, n % d);
}

// Division of a0:a1 by the 32-bit a3: the quotient in v0:v1 and the remainder in t1. A zero
// divisor ends the program at the break.
void func_80039194(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const std::uint64_t n = dividend(ctx);
    const std::uint32_t d = reg32(ctx->r7);
    if (d == 0) {
        do_break(division_break_vram);
    }
    set_result64(ctx, n / d);
    ctx->r9 = sign_extend32(static_cast<std::uint32_t>(n % d));
}

// Signed division of a0:a1 by a2:a3: v0:v1 the quotient, truncated toward zero.
void func_80039260(std::uint8_t* rdram, GuestContext* ctx) {
    const auto n = static_cast<std::int64_t>(dividend(ctx));
    const auto d = static_cast<std::int64_t>(divisor(ctx));
    const std::uint64_t un = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const std::uint64_t ud = d < 0 ? 0 - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
    set_pair(ctx->r4, ctx->r5, un);
    set_pair(ctx->r6, ctx->r7, ud);
    std::uint64_t remainder = 0;
    const std::uint64_t q = divide(rdram, ctx, &remainder);
    set_result64(ctx, (n < 0) != (d < 0) ? 0 - q : q);
}

// Unsigned division of a0:a1 by a2:a3: v0:v1 the quotient.
void func_800393D0(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint64_t remainder = 0;
    set_result64(ctx, divide(rdram, ctx, &remainder));
}

// Unsigned remainder of a0:a1 by a2:a3: v0:v1.
void func_800393F0(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint64_t remainder = 0;
    divide(rdram, ctx, &remainder);
    set_result64(ctx, remainder);
}

// f12 (single) to a signed 64-bit integer in v0:v1, truncating: magnitudes below 1 give 0; a
// NaN and magnitudes of 2^64 and above give 0x80000000:00000000.
void func_80039430(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const float x = fpr_f32(ctx, 12);
    const float magnitude = std::fabs(x);
    if (!(magnitude < 18446744073709551616.0f)) { // also a NaN
        set_result64(ctx, static_cast<std::uint64_t>(invalid_s64));
        return;
    }
    const auto m = static_cast<std::uint64_t>(magnitude);
    set_result64(ctx, x < 0 ? 0 - m : m);
}

// Signed 64-bit a0:a1 to a single in f0, truncating toward zero: the 24 top bits of the
// magnitude are kept and the rest cut, never rounded.
void func_80039520(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const auto v = static_cast<std::int64_t>(dividend(ctx));
    const std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    float f = 0.0f;
    if (m != 0) {
        const int top = 63 - __builtin_clzll(m);
        const std::uint64_t mantissa = top >= 23 ? m >> (top - 23) : m << (23 - top);
        f = std::ldexp(static_cast<float>(mantissa), top - 23);
    }
    set_fpr_f32(ctx, 0, v < 0 ? -f : f);
}
