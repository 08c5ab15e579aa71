// Writes the constants the SDK's maths routines read (sine and cosine tables, look-at and
// perspective constants) into test guest memory, with the values the game's data image holds
// for them, so tests of any routine that builds matrices or takes sines get true results.
#pragma once

#include "tvn2/sdk_math.h"

#include "guestos/guest_memory.h"

#include <cstdint>

namespace tvn2_test {

inline constexpr double pi_high = 3.1415926218032837;     // pi with its low bits cut
inline constexpr double pi_low = 3.1786509547056392e-08;  // pi - pi_high
inline constexpr std::uint32_t sine_huge_bits = 0x00000000u;
inline constexpr std::uint32_t cosine_huge_bits = 0x00000000u;
inline constexpr std::uint32_t trig_nan_bits = 0x7FBFFFFFu;

inline void put_f64(std::uint8_t* rdram, std::uint32_t addr, double v) {
    guestos::store_f64(rdram, guestos::sign_extend_addr(addr), v);
}
inline void put_u32(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}

inline void put_trig_table(std::uint8_t* rdram, const tvn2::TrigConstants& k, std::uint32_t huge_bits) {
    // A least-squares fit of sin over [-pi/2, pi/2], good to 5e-9.
    put_f64(rdram, k.c1, -0.1666665673045108);
    put_f64(rdram, k.c2, 0.00833301030003705);
    put_f64(rdram, k.c3, -0.00019806199941851268);
    put_f64(rdram, k.c4, 2.5992733032321434e-06);
    put_f64(rdram, k.reciprocal_pi, 0.31830988618379069);
    put_f64(rdram, k.pi_high, pi_high);
    put_f64(rdram, k.pi_low, pi_low);
    put_u32(rdram, k.huge_result, huge_bits);
    put_f64(rdram, k.half_up, 0.5);
    put_f64(rdram, k.half_down, 0.5);
    if (k.phase_half != 0) {
        put_f64(rdram, k.phase_half, 0.5);
    }
}

// Every constant of the square root, sine, cosine, look-at and perspective routines.
inline void put_sdk_math_constants(std::uint8_t* rdram) {
    put_trig_table(rdram, tvn2::sine_constants, sine_huge_bits);
    put_trig_table(rdram, tvn2::cosine_constants, cosine_huge_bits);
    put_u32(rdram, tvn2::trig_nan_result, trig_nan_bits);
    put_f64(rdram, tvn2::lookat_look_numerator, -1.0);
    put_f64(rdram, tvn2::lookat_side_numerator, 1.0);
    put_f64(rdram, tvn2::perspective_deg_to_rad, 3.14159265358979323846 / 180.0);
    put_f64(rdram, tvn2::perspective_norm_threshold, 2.0);
    put_f64(rdram, tvn2::perspective_norm_numerator, 131072.0);
    put_f64(rdram, tvn2::perspective_norm_unsigned_bound, 2147483648.0);
}

} // namespace tvn2_test
