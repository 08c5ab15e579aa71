// Small helpers the whole 3D play overlay shares: angle wrapping and differences, the game's own
// square root, sine, cosine and arctangent called as the guest code calls them, calls with
// float results, and the plain or fitted BodyEllipse of a participant.
#pragma once

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/sdk_math.h"

#include <cstdint>

namespace tvn2::play {

// The low 12 bits of `s` sign-extended: any angle lands in [-2048, 2047].
inline std::int32_t wrap_angle(std::uint32_t s) {
    return static_cast<std::int32_t>((s & 0x800u) != 0 ? (s | 0xFFFFF000u) : (s & 0x7FFu));
}

// a - b brought once into [-2048, 2048] (one correction of 4096 only).
inline std::int32_t angle_difference(std::int32_t a, std::int32_t b) {
    const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    if (d > 2048) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(d) - 4096u);
    }
    if (d < -2048) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(d) + 4096u);
    }
    return d;
}

inline std::int32_t abs_s32(std::int32_t v) {
    return v < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v;
}

inline float game_sqrt(std::uint8_t* rdram, GuestContext* ctx, float x) {
    return call_f12(rdram, ctx, func_80030A80, x);
}
inline float game_sin(std::uint8_t* rdram, GuestContext* ctx, float x) {
    return call_f12(rdram, ctx, func_80032080, x);
}
inline float game_cos(std::uint8_t* rdram, GuestContext* ctx, float x) {
    return call_f12(rdram, ctx, func_80030E30, x);
}

// The main segment's arctangent of the vector (f12 = first, f14 = second), in radians.
inline float game_atan2(std::uint8_t* rdram, GuestContext* ctx, float first, float second) {
    set_fpr_f32(ctx, 12, first);
    set_fpr_f32(ctx, 14, second);
    func_80004228(rdram, ctx);
    return fpr_f32(ctx, 0);
}

// Radians to 4096 units with the factor at `factor`: widened to double, truncated, not wrapped.
inline std::int32_t radians_to_units(const std::uint8_t* rdram, std::uint32_t factor, float radians) {
    return trunc_s32(static_cast<double>(radians) * ldf(rdram, factor));
}

// Units to radians with the factor at `factor`, narrowed to f32.
inline float units_to_radians(const std::uint8_t* rdram, std::uint32_t factor, std::int32_t units) {
    return static_cast<float>(static_cast<double>(units) * ldf(rdram, factor));
}

// dx, distance, dz and heading from point a to point b in the floor plane (the HeadingRecord's
// four words); the heading uses the radians-to-units factor at `factor`.
struct Horizontal {
    float dx, distance, dz;
    std::int32_t heading;
};

inline Horizontal horizontal(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t a, std::uint32_t b,
                             std::uint32_t factor) {
    Horizontal h{};
    h.dx = lwf(rdram, b) - lwf(rdram, a);
    h.dz = lwf(rdram, b + 8) - lwf(rdram, a + 8);
    h.distance = game_sqrt(rdram, ctx, h.dx * h.dx + h.dz * h.dz);
    h.heading = radians_to_units(rdram, factor, game_atan2(rdram, ctx, h.dx, h.dz));
    return h;
}

// Calls a routine with a0-a3 and answers f0.
inline float call_f0(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, ArgWord a0 = 0u, ArgWord a1 = 0u,
                     ArgWord a2 = 0u, ArgWord a3 = 0u) {
    call(rdram, ctx, fn, a0, a1, a2, a3);
    return fpr_f32(ctx, 0);
}

// Fills the BodyEllipse `e` for the ActorSlot `s`: fitted to its pose when `fitted`, else the
// plain circle of radius 33 around its joint point 1 (+0x04 written only when `write_zero`).
inline void build_body_ellipse(std::uint8_t* rdram, GuestContext* ctx, SlotView s, std::uint32_t e, bool fitted,
                               bool write_zero) {
    if (fitted) {
        call(rdram, ctx, func_801400F8, s, e, 0);
        return;
    }
    swf(rdram, e, 33.0f);
    if (write_zero) {
        swf(rdram, e + 4, 0.0f);
    }
    swf(rdram, e + 8, 33.0f);
    sw(rdram, e + 0xC, lw(rdram, s + slot_field::heading));
    for (std::uint32_t w = 0; w < 4; ++w) {
        sw(rdram, e + 0x10 + 4 * w, lw(rdram, s + slot_field::reference_point[w]));
    }
}

} // namespace tvn2::play
