// Floating-point helpers for translated game code: guest float and double access, bit casts,
// and the processor's float-to-integer conversions.
//
// The console's conversions never trap: a NaN or a value outside the destination's range gives
// the "invalid" answer, the most negative integer of that width. In C++ such a cast is undefined
// behaviour, so every translated routine converts through these functions instead of a cast.
#pragma once

#include "guestos/guest_memory.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tvn2 {

// --- Guest memory -------------------------------------------------------------------------------

inline float lwf(const std::uint8_t* rdram, std::uint32_t addr) {
    return guestos::load_f32(rdram, guestos::sign_extend_addr(addr));
}
inline void swf(std::uint8_t* rdram, std::uint32_t addr, float v) {
    guestos::store_f32(rdram, guestos::sign_extend_addr(addr), v);
}
// A double: its upper word at addr, its lower at addr + 4.
inline double ldf(const std::uint8_t* rdram, std::uint32_t addr) {
    return guestos::load_f64(rdram, guestos::sign_extend_addr(addr));
}
inline void sdf(std::uint8_t* rdram, std::uint32_t addr, double v) {
    guestos::store_f64(rdram, guestos::sign_extend_addr(addr), v);
}

// --- Bit casts ----------------------------------------------------------------------------------

inline float f32_from_bits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline std::uint32_t bits_of(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
inline double f64_from_bits(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}
inline std::uint64_t bits_of(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// --- Conversions to integers --------------------------------------------------------------------

inline constexpr std::int32_t invalid_s32 = INT32_MIN; // 0x80000000
inline constexpr std::int64_t invalid_s64 = INT64_MIN; // 0x80000000:00000000

// Truncation toward zero to a signed 32-bit integer; NaN and values whose truncation lies outside
// [-2^31, 2^31) give 0x80000000.
inline std::int32_t trunc_s32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) { // also false for NaN
        return invalid_s32;
    }
    return static_cast<std::int32_t>(v);
}
inline std::int32_t trunc_s32(float v) {
    return trunc_s32(static_cast<double>(v));
}

// Truncation toward zero to a signed 64-bit integer; NaN and values outside [-2^63, 2^63) give
// 0x80000000:00000000.
inline std::int64_t trunc_s64(double v) {
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) {
        return invalid_s64;
    }
    return static_cast<std::int64_t>(v);
}
inline std::int64_t trunc_s64(float v) {
    return trunc_s64(static_cast<double>(v));
}

// Conversion to an integer in the current rounding mode of the host thread (round to nearest,
// ties to even, unless a routine changed it), with the same invalid answers.
inline std::int32_t round_s32(double v) {
    return trunc_s32(std::nearbyint(v));
}
inline std::int32_t round_s32(float v) {
    return trunc_s32(static_cast<double>(std::nearbyint(v)));
}

// The compiler's unsigned conversion: values at or above `bound` (2^31 in the game's constants)
// are converted as v - bound and get bit 31 set; values below it convert as signed. A negative
// value thus keeps its signed bit pattern, as on the console.
inline std::uint32_t trunc_u32_biased(double v, double bound) {
    if (v >= bound) {
        return static_cast<std::uint32_t>(trunc_s32(v - bound)) | 0x80000000u;
    }
    return static_cast<std::uint32_t>(trunc_s32(v));
}
inline std::uint32_t trunc_u32_biased(float v, float bound) {
    if (v >= bound) {
        return static_cast<std::uint32_t>(trunc_s32(v - bound)) | 0x80000000u;
    }
    return static_cast<std::uint32_t>(trunc_s32(v));
}

} // namespace tvn2
