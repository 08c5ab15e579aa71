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

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define GUESTOS_WIDE_CONTEXT_COPY 1
// Whether the processor and system run 32-byte AVX moves; set before main, false until then.
extern const bool wide_context_copy;
#endif

// copy_guest_context. Unrolled moves: a plain memcpy of this size becomes a string move whose
// start-up costs more than the copy. With AVX the context moves in 32-byte pieces, half the
// stores of 16-byte ones, which is most of what a hook call costs. The moves are written out
// because the compiler turns a loop of vector copies back into a string move. (The sanitizer
// builds take the 16-byte copy, whose reads and writes they check.)
inline void copy_guest_context_inline(GuestContext* dst, const GuestContext* src) {
    static_assert(sizeof(GuestContext) % 32 == 0);
    const auto* from = reinterpret_cast<const unsigned char*>(src);
    auto* to = reinterpret_cast<unsigned char*>(dst);
#if defined(GUESTOS_WIDE_CONTEXT_COPY)
    if (wide_context_copy) {
#pragma GCC unroll 17
        for (std::size_t i = 0; i < sizeof(GuestContext); i += 32) {
            asm volatile("vmovdqu (%1), %%ymm0\n\tvmovdqu %%ymm0, (%0)"
                         :
                         : "r"(to + i), "r"(from + i)
                         : "xmm0", "memory");
        }
        // Leaves the upper halves clear, so that later 16-byte code pays no transition.
        asm volatile("vzeroupper" ::: "xmm0", "memory");
    } else
#endif
    {
#if defined(__SSE2__) || defined(_M_X64)
#pragma GCC unroll 34
        for (std::size_t i = 0; i < sizeof(GuestContext); i += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
        }
#else
        std::memcpy(to, from, sizeof(GuestContext));
#endif
    }
    dst->f_odd = reinterpret_cast<std::uint8_t*>(dst) + 260 + 4 * (src->fr_mode != 0 ? 1 : 0);
}

} // namespace guestos
