// Fresh contexts, context copies and the coprocessor-0 status register.
#include "guestos/guest_context.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

void init_guest_context(GuestContext* ctx) {
    std::memset(ctx, 0, sizeof(GuestContext));
    ctx->f_odd = reinterpret_cast<std::uint8_t*>(ctx) + 260;
}

void copy_guest_context(GuestContext* dst, const GuestContext* src) {
    // In 16-byte pieces, unrolled: a plain memcpy of this size becomes a string move whose
    // start-up costs more than the copy, and every hook call copies a context twice.
    static_assert(sizeof(GuestContext) % 16 == 0);
    constexpr std::size_t pieces = sizeof(GuestContext) / 16;
    const auto* from = reinterpret_cast<const unsigned char*>(src);
    auto* to = reinterpret_cast<unsigned char*>(dst);
#if defined(__SSE2__) || defined(_M_X64)
#pragma GCC unroll 34
    for (std::size_t i = 0; i < pieces; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i)));
    }
#else
    std::memcpy(to, from, 16 * pieces);
#endif
    dst->f_odd = reinterpret_cast<std::uint8_t*>(dst) + 260 + 4 * (src->fr_mode != 0 ? 1 : 0);
}

void cop0_status_write(GuestContext* ctx, std::uint32_t value) {
    std::uint32_t changed = value ^ ctx->status_reg;
    if ((changed & status_fr_bit) != 0) {
        const std::uint8_t fr = (value & status_fr_bit) != 0 ? 1 : 0;
        ctx->f_odd = reinterpret_cast<std::uint8_t*>(ctx) + 260 + 4 * fr;
        ctx->fr_mode = fr;
        changed &= ~status_fr_bit;
    }
    if (changed != 0) {
        std::printf("Unhandled status register bits changed: 0x%08X\n", changed);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    ctx->status_reg = value;
}

std::int64_t cop0_status_read(GuestContext* ctx) {
    return sign_extend32(ctx->status_reg);
}
