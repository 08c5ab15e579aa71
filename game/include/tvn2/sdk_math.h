// Fixed guest addresses of the SDK's maths routines (square root, sine, cosine, the float
// matrix builders and the fixed-point conversion): their constant tables in the main segment's
// read-only data, and a helper for calling a routine that takes f12 and answers in f0.
#pragma once

#include "guestos/guest_context.h"

#include <cstdint>

namespace tvn2 {

// --- Sine and cosine constant tables (doubles unless noted) -------------------------------------
struct TrigConstants {
    std::uint32_t c1, c2, c3, c4; // coefficients of x^3, x^5, x^7, x^9
    std::uint32_t reciprocal_pi;
    std::uint32_t pi_high, pi_low;
    std::uint32_t huge_result; // float returned for |x| >= 2^28 and infinities
    std::uint32_t half_up;     // added to a non-negative quotient before truncation
    std::uint32_t half_down;   // subtracted from a negative quotient
    std::uint32_t phase_half;  // cosine only: subtracted from the count
};
inline constexpr TrigConstants sine_constants{0x8004B1D8u,
                                              0x8004B1E0u,
                                              0x8004B1E8u,
                                              0x8004B1F0u,
                                              0x8004B1F8u,
                                              0x8004B200u,
                                              0x8004B208u,
                                              0x8004B210u,
                                              0x8004B218u,
                                              0x8004B220u,
                                              0};
inline constexpr TrigConstants cosine_constants{0x8004B118u, 0x8004B120u, 0x8004B128u, 0x8004B130u,
                                                0x8004B138u, 0x8004B140u, 0x8004B148u, 0x8004B150u,
                                                0x8004B158u, 0x8004B158u, 0x8004B160u};
inline constexpr std::uint32_t trig_nan_result = 0x8004B290u; // float, both routines' NaN answer

// --- Matrix builder constants (doubles) -----------------------------------------------------------
inline constexpr std::uint32_t lookat_look_numerator = 0x8004B170u;
inline constexpr std::uint32_t lookat_side_numerator = 0x8004B178u;
inline constexpr std::uint32_t perspective_deg_to_rad = 0x8004B190u;
inline constexpr std::uint32_t perspective_norm_threshold = 0x8004B198u;
inline constexpr std::uint32_t perspective_norm_numerator = 0x8004B1A0u;
inline constexpr std::uint32_t perspective_norm_unsigned_bound = 0x8004B1A8u;

// Calls a routine that takes one float in f12 and answers in f0 (square root, sine, cosine).
inline float call_f12(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, float x) {
    set_fpr_f32(ctx, 12, x);
    fn(rdram, ctx);
    return fpr_f32(ctx, 0);
}

} // namespace tvn2
