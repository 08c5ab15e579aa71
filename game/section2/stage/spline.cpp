// Front-end overlay: the key-track spline (a natural cubic spline through a track of integer
// keys, prepared once and sampled every frame) and the direction of a 2D vector in 4096ths of
// a turn, which the camera path and the sub-overlays use.
//
// Tracks are guest data: the preparation writes only inside its 32-entry result array (a longer
// track leaves it cleared, which samples as straight lines between the keys), and a key outside
// guest memory samples as 0.
#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend::stage;

namespace {

constexpr std::int32_t max_keys = spline_max_keys;

// Keys are halfword pairs of a word-aligned track.
bool keys_ok(std::uint32_t keys, std::int32_t n) {
    return n >= 0 && (keys & 3u) == 0 &&
           guestos::guest_range_ok(guestos::sign_extend_addr(keys), 4u * static_cast<std::uint32_t>(n));
}

std::int32_t value(const std::uint8_t* rdram, std::uint32_t keys, std::int32_t k) {
    return lh(rdram, keys + 4u * static_cast<std::uint32_t>(k));
}
// Key times count in even ticks: bit 0 is ignored.
std::int32_t time(const std::uint8_t* rdram, std::uint32_t keys, std::int32_t k) {
    return lhu(rdram, keys + 4u * static_cast<std::uint32_t>(k) + 2u) & 0xFFFE;
}

double coefficient(const std::uint8_t* rdram, std::uint32_t result, std::int32_t k) {
    const std::uint32_t at = result + 8u * static_cast<std::uint32_t>(k);
    return k >= 0 && k < max_keys && word_ok(at) && word_ok(at + 4) ? ldf(rdram, at) : 0.0;
}

} // namespace

// Empty routine.
void func_800F0540(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Prepare (a0 keys, a1 n records including the final one, a2 result array of 32 doubles): the
// result cleared, then D[k] = one sixth of the second derivative at key k with natural ends. A
// track of more than 32 records, or one outside guest memory, leaves the array cleared.
void func_800F0710(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t keys = reg32(ctx->r4);
    const auto n = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t result = reg32(ctx->r6);
    if ((result & 3u) != 0 || !guestos::guest_range_ok(guestos::sign_extend_addr(result), 8u * max_keys)) {
        return;
    }
    guestos::fill_guest(rdram, guestos::sign_extend_addr(result), 0, 8u * max_keys);
    if (n > max_keys || !keys_ok(keys, n < 3 ? 3 : n)) {
        return;
    }
    double d[max_keys] = {};
    std::int32_t t[max_keys] = {};
    std::int32_t h[max_keys] = {};
    float s[max_keys] = {};
    double b[max_keys] = {};
    const std::int32_t known = n < 3 ? 3 : n;
    for (std::int32_t k = 0; k < known; ++k) {
        t[k] = time(rdram, keys, k);
    }
    for (std::int32_t k = 0; k + 1 < known; ++k) {
        h[k] = t[k + 1] - t[k];
        s[k] = static_cast<float>(value(rdram, keys, k + 1) - value(rdram, keys, k)) / static_cast<float>(h[k]);
    }
    b[1] = 2.0 * static_cast<double>(t[2] - t[0]);
    d[1] = (static_cast<double>(s[1]) - static_cast<double>(s[0])) - d[0] * static_cast<double>(h[0]);
    for (std::int32_t k = 2; k <= n - 3; ++k) {
        const float m = static_cast<float>(static_cast<double>(h[k - 1]) / b[k - 1]);
        d[k] = (static_cast<double>(s[k]) - static_cast<double>(s[k - 1])) - d[k - 1] * static_cast<double>(m);
        b[k] = static_cast<double>(static_cast<float>(2 * (t[k + 1] - t[k - 1])) - static_cast<float>(h[k - 1]) * m);
    }
    for (std::int32_t k = n - 3; k >= 1; --k) {
        d[k] = (d[k] - d[k + 1] * static_cast<double>(h[k])) / b[k];
    }
    for (std::int32_t k = 1; k <= n - 3; ++k) {
        sdf(rdram, result + 8u * static_cast<std::uint32_t>(k), d[k]);
    }
    if (n <= 3) {
        sdf(rdram, result + 8u, d[1]); // a track too short for a row keeps its first right side
    }
}

// Sample (a0 time T, a1 keys, a2 n, a3 result array): f0 = the spline's value at T in single
// precision; before the first key segment 0 is extrapolated. Keys outside guest memory give 0.
void func_800F0978(std::uint8_t* rdram, GuestContext* ctx) {
    const auto at = static_cast<std::int32_t>(reg32(ctx->r4));
    const std::uint32_t keys = reg32(ctx->r5);
    const auto n = static_cast<std::int32_t>(reg32(ctx->r6));
    const std::uint32_t result = reg32(ctx->r7);
    if (!keys_ok(keys, n < 2 ? 2 : n)) {
        set_fpr_f32(ctx, 0, 0.0f);
        return;
    }
    std::int32_t lo = 0;
    std::int32_t hi = n - 1;
    while (lo < hi) {
        const std::int32_t mid = (lo + hi) / 2;
        if (time(rdram, keys, mid) < at) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const std::int32_t k = lo == 0 ? 0 : lo - 1;
    const double u = static_cast<double>(at - time(rdram, keys, k));
    const double h = static_cast<double>(time(rdram, keys, k + 1) - time(rdram, keys, k));
    const double vk = static_cast<double>(value(rdram, keys, k));
    const double s = (static_cast<double>(value(rdram, keys, k + 1)) - vk) / h;
    const double dk = coefficient(rdram, result, k);
    const double dk1 = coefficient(rdram, result, k + 1);
    const double c = ldf(rdram, spline_three);
    const double v = vk + u * (s - h * (2.0 * dk + dk1)) + u * u * (c * dk + (dk1 - dk) * u / h);
    set_fpr_f32(ctx, 0, static_cast<float>(v));
}

// Direction (a0 x, a1 y): v0 = the vector's direction in 4096ths of a turn (0 along +y, 1024
// along +x), -1 for (0, 0). The arctangent is a continued fraction in single precision.
void func_800F0A90(std::uint8_t* rdram, GuestContext* ctx) {
    const auto x = static_cast<std::int32_t>(reg32(ctx->r4));
    const auto y = static_cast<std::int32_t>(reg32(ctx->r5));
    if (x == 0) {
        set_result32(ctx, y == 0 ? -1 : (y > 0 ? 0 : 2048));
        return;
    }
    if (y == 0) {
        set_result32(ctx, x > 0 ? 1024 : 3072);
        return;
    }
    const double r = static_cast<double>(y) / static_cast<double>(x);
    float t = static_cast<float>(r);
    const bool above = r > 1.0000000596046448;
    const bool below = r < -1.0000000596046448;
    if (above || below) {
        t = 1.0f / t;
    }
    const float t2 = t * t;
    float acc = 400.0f * t2 / 41.0f;
    for (int k = 19; k >= 1; --k) {
        acc = static_cast<float>(k * k) * t2 / (static_cast<float>(2 * k + 1) + acc);
    }
    float a = t / (1.0f + acc);
    if (above) {
        a = static_cast<float>(ldf(rdram, quarter_turn) - static_cast<double>(a));
    } else if (below) {
        a = static_cast<float>(ldf(rdram, minus_quarter_turn) - static_cast<double>(a));
    }
    const std::int32_t v = trunc_s32(ldf(rdram, inverse_full_turn) * static_cast<double>(a * -4096.0f));
    set_result32(ctx, static_cast<std::int32_t>(static_cast<std::uint32_t>((x >= 0 ? 0x800 : 0) + v - 0x400) & 0xFFFu));
}
