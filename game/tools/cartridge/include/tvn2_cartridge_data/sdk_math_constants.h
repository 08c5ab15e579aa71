// Writes the constants the SDK's maths routines read (sine and cosine tables, look-at and
// perspective constants) into test guest memory, with the values the game's data image holds
// for them, so tests of any routine that builds matrices or takes sines get true results.
#pragma once

#include "tvn2/sdk_math.h"

#include "guestos/guest_memory.h"

#include <cstdint>
#include <functional>

namespace tvn2_test {

inline constexpr double pi_high = 3.1415926218032837;    // pi with its low bits cut
inline constexpr double pi_low = 3.1786509547056392e-08; // pi - pi_high
inline constexpr std::uint32_t sine_huge_bits = 0x00000000u;
inline constexpr std::uint32_t cosine_huge_bits = 0x00000000u;
inline constexpr std::uint32_t trig_nan_bits = 0x7FBFFFFFu;

// Where the constants go: guest memory, or a synthetic ROM image at the matching offsets.
struct ConstantSink {
    std::function<void(std::uint32_t vram, double value)> f64;
    std::function<void(std::uint32_t vram, std::uint32_t value)> u32;
};

inline void put_f64(std::uint8_t* rdram, std::uint32_t addr, double v) {
    guestos::store_f64(rdram, guestos::sign_extend_addr(addr), v);
}
inline void put_u32(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}

inline void put_trig_table(const ConstantSink& out, const tvn2::TrigConstants& k, std::uint32_t huge_bits) {
    // A least-squares fit of sin over [-pi/2, pi/2], good to 5e-9.
    out.f64(k.c1, -0.1666665673045108);
    out.f64(k.c2, 0.00833301030003705);
    out.f64(k.c3, -0.00019806199941851268);
    out.f64(k.c4, 2.5992733032321434e-06);
    out.f64(k.reciprocal_pi, 0.31830988618379069);
    out.f64(k.pi_high, pi_high);
    out.f64(k.pi_low, pi_low);
    out.u32(k.huge_result, huge_bits);
    out.f64(k.half_up, 0.5);
    out.f64(k.half_down, 0.5);
    if (k.phase_half != 0) {
        out.f64(k.phase_half, 0.5);
    }
}

// Every constant of the square root, sine, cosine, look-at and perspective routines.
inline void put_sdk_math_constants(const ConstantSink& out) {
    put_trig_table(out, tvn2::sine_constants, sine_huge_bits);
    put_trig_table(out, tvn2::cosine_constants, cosine_huge_bits);
    out.u32(tvn2::trig_nan_result, trig_nan_bits);
    out.f64(tvn2::lookat_look_numerator, -1.0);
    out.f64(tvn2::lookat_side_numerator, 1.0);
    out.f64(tvn2::perspective_deg_to_rad, 3.14159265358979323846 / 180.0);
    out.f64(tvn2::perspective_norm_threshold, 2.0);
    out.f64(tvn2::perspective_norm_numerator, 131072.0);
    out.f64(tvn2::perspective_norm_unsigned_bound, 2147483648.0);
}

inline void put_sdk_math_constants(std::uint8_t* rdram) {
    put_sdk_math_constants(ConstantSink{[rdram](std::uint32_t a, double v) { put_f64(rdram, a, v); },
                                        [rdram](std::uint32_t a, std::uint32_t v) { put_u32(rdram, a, v); }});
}

} // namespace tvn2_test
