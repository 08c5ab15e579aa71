// The body of copy_guest_context, for the few hot callers that copy a context per call (a hook
// runs each hook function on a copy) and gain by having the copy inlined.
#pragma once

#include "guestos/guest_context.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace guestos {

// copy_guest_context. In 16-byte pieces, unrolled: a plain memcpy of this size becomes a
// string move whose start-up costs more than the copy.
inline void copy_guest_context_inline(GuestContext* dst, const GuestContext* src) {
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

} // namespace guestos
