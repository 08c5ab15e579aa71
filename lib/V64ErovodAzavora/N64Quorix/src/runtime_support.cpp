// Routines that generated mod code calls: float-to-integer conversions, the rounding mode of
// the FP control register, and the reporting paths for code that must not continue.
#include "live_context.h"

#include "guestos/errors.h"

#include <cfenv>
#include <cmath>
#include <cstdio>

namespace N64Quorix {
namespace {

// A double that lies outside the 32-bit range (or is NaN) becomes INT32_MIN, as the host's
// own conversion instruction gives; inside it, the value converted.
std::int32_t to_i32(double v) {
    if (!(v >= -2147483648.0 && v < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(v);
}

} // namespace

std::uint32_t mips_rounding_mode() {
    switch (std::fegetround()) {
    case FE_TONEAREST: return 0;
    case FE_TOWARDZERO: return 1;
    case FE_UPWARD: return 2;
    case FE_DOWNWARD: return 3;
    default: return 0;
    }
}

void set_mips_rounding_mode(std::uint32_t code) {
    static const int modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    std::fesetround(modes[code & 3]);
}

namespace runtime {

void unpatched_call(std::uint8_t*, GuestContext*) {
    std::fprintf(stderr, "Mod code called an import or game function that was never resolved\n");
    GUESTOS_FATAL_EXIT(1);
}

void unhandled_syscall(std::uint8_t*, GuestContext*, std::uint32_t vram) {
    std::fprintf(stderr, "Encountered syscall in mod code at 0x%08X\n", vram);
    GUESTOS_FATAL_EXIT(1);
}

void function_end_reached(const char* function_name) {
    std::fprintf(stderr, "Mod function %s ran past its last instruction\n", function_name);
    GUESTOS_FATAL_EXIT(1);
}

std::uint32_t status_read(GuestContext* ctx) {
    return static_cast<std::uint32_t>(cop0_status_read(ctx));
}

std::int32_t cvt_w_s(float v) {
    return to_i32(static_cast<double>(std::nearbyint(v)));
}
std::int32_t cvt_w_d(double v) {
    return to_i32(std::nearbyint(v));
}
std::int64_t cvt_l_s(float v) {
    return std::llrint(v);
}
std::int64_t cvt_l_d(double v) {
    return std::llrint(v);
}
std::int32_t round_w_s(float v) {
    return to_i32(static_cast<double>(std::round(v)));
}
std::int32_t round_w_d(double v) {
    return to_i32(std::round(v));
}
std::int32_t ceil_w_s(float v) {
    return to_i32(static_cast<double>(std::ceil(v)));
}
std::int32_t ceil_w_d(double v) {
    return to_i32(std::ceil(v));
}
std::int32_t floor_w_s(float v) {
    return to_i32(static_cast<double>(std::floor(v)));
}
std::int32_t floor_w_d(double v) {
    return to_i32(std::floor(v));
}

} // namespace runtime
} // namespace N64Quorix
