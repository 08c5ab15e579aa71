// Main segment: the game's single-precision arctangent (a continued fraction with folding of
// arguments beyond +-1), the heading of a direction vector, and absolute values.
//
// Thresholds, fold offsets and the fraction's step come from the ROM data; a step that would
// never bring the fraction's count down (0, negative, NaN or too small to change it) ends the
// fraction after a bounded number of terms instead of looping for ever.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;

namespace {

// Terms of the fraction at most: 6 with the game's step of 1.
constexpr int max_terms = 64;

// The four doubles of one arctangent: upper threshold (also the fraction's step), lower
// threshold, offset for arguments folded from above and from below.
struct FoldConstants {
    double upper, lower, offset_upper, offset_lower;
};

FoldConstants fold_constants(const std::uint8_t* rdram, std::uint32_t at) {
    return {ldf(rdram, at), ldf(rdram, at + 8), ldf(rdram, at + 16), ldf(rdram, at + 24)};
}

// atan(x) = x / (1 + x^2 / (3 + 4x^2 / (5 + ... 64x^2 / 17))), from the inside out.
float continued_fraction(float x, double step) {
    float q = 64.0f * x * x / 17.0f;
    auto k = static_cast<float>(8.0 - step);
    for (int terms = 0; k > 1.0f && terms < max_terms; ++terms) {
        q = (k * k * x * x) / ((k + k) + 1.0f + q);
        k = static_cast<float>(static_cast<double>(k) - step);
    }
    const float h = k * k * x * x;
    const float d = (k + k) + 1.0f + q;
    return x / (h / d + 1.0f);
}

double folded_atan(float t, const FoldConstants& k) {
    int sign = 0;
    if (static_cast<double>(t) > k.upper) {
        t = 1.0f / t;
        sign = 1;
    }
    if (static_cast<double>(t) < k.lower) {
        t = 1.0f / t;
        sign = -1;
    }
    const double r = continued_fraction(t, k.upper);
    if (sign > 0) {
        return k.offset_upper - r;
    }
    if (sign < 0) {
        return k.offset_lower - r;
    }
    return r;
}

} // namespace

// Arctangent: f0 = atan(f12).
void func_80004130(std::uint8_t* rdram, GuestContext* ctx) {
    const double r = folded_atan(fpr_f32(ctx, 12), fold_constants(rdram, atan_constants));
    set_fpr_f32(ctx, 0, static_cast<float>(r));
}

// Heading: f0 = the angle of the vector (f14, f12) from its first axis, -pi..pi; the game
// passes a vector's x in f12 and its z in f14. f12 = 0 gives 0, or pi when f14 < 0 or NaN.
void func_80004228(std::uint8_t* rdram, GuestContext* ctx) {
    const float y = fpr_f32(ctx, 12);
    const float x = fpr_f32(ctx, 14);
    if (static_cast<double>(y) == 0.0) {
        set_fpr_f32(ctx, 0, x < 0.0f || std::isnan(x) ? f32_from_bits(guest_pi_float_bits) : 0.0f);
        return;
    }
    const float t = x / y;
    double r;
    if (y > 0.0f) {
        r = ldf(rdram, heading_pos_quadrant) - folded_atan(t, fold_constants(rdram, heading_pos_constants));
    } else {
        r = -(ldf(rdram, heading_neg_quadrant) + folded_atan(t, fold_constants(rdram, heading_neg_constants)));
    }
    set_fpr_f32(ctx, 0, static_cast<float>(r));
}

// f0 = |f12|; -0.0 stays -0.0 (it is not below 0.0).
void func_80004494(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const float x = fpr_f32(ctx, 12);
    set_fpr_f32(ctx, 0, static_cast<double>(x) >= 0.0 ? x : -x);
}

// v0 = |a0|; the most negative word stays itself.
void func_800044BC(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    set_result32(ctx, static_cast<std::int32_t>(n) < 0 ? 0u - n : n);
}
