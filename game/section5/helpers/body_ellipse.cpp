// 3D play overlay: body ellipses on the floor plane. The radius of a BodyEllipse toward a
// point, and the fit of an ellipse to a participant's pose (half-width 36, a half-length that
// follows the longest limb chain).
//
// BodyEllipse (32 bytes): +0x00 f32 half-width, +0x04 f32 0, +0x08 f32 half-length, +0x0C s32
// heading of the long axis, +0x10 centre x, y, z and a fourth word. The constants are doubles of
// the overlay's data.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"

#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {

// One angle correction of 4096 toward zero when |u| exceeds half a turn.
std::int32_t corrected_once(std::int32_t u) {
    if (abs_s32(u) > 2048) {
        return u < 0 ? u + 4096 : u - 4096;
    }
    return u;
}

} // namespace

// f0 = the radius of the BodyEllipse a0 in the direction of the point a1. A half-axis of
// exactly 0.0 is replaced by 0.1 in the record first.
void func_8013FEF0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r4), p = reg32(ctx->r5);
    if (lwf(rdram, e + ellipse_field::half_width) == 0.0f) {
        swf(rdram, e + ellipse_field::half_width, 0.1f);
    }
    if (lwf(rdram, e + ellipse_field::half_length) == 0.0f) {
        swf(rdram, e + ellipse_field::half_length, 0.1f);
    }
    const float dx = lwf(rdram, p) - lwf(rdram, e + ellipse_field::centre);
    const float dz = lwf(rdram, p + 8) - lwf(rdram, e + ellipse_field::centre + 8);
    const std::int32_t u = corrected_once(static_cast<std::int32_t>(0u - lw(rdram, e + ellipse_field::heading)));
    const float r = units_to_radians(rdram, ellipse_constant::units_to_radians, u);
    const float cs = game_cos(rdram, ctx, r);
    const float sn = game_sin(rdram, ctx, r);
    const float lx = cs * dx + sn * dz;
    const float lz = cs * dz - sn * dx;
    const float a = lwf(rdram, e + ellipse_field::half_width);
    const float c = lwf(rdram, e + ellipse_field::half_length);
    if (lx == 0.0f) {
        set_fpr_f32(ctx, 0, c);
        return;
    }
    if (lz == 0.0f) {
        set_fpr_f32(ctx, 0, a);
        return;
    }
    const float t = lz / lx;
    const float cc = c * c;
    const float aa = a * a;
    const float x2 = cc / (t * t + cc / aa);
    const auto z2 = static_cast<float>((ldf(rdram, ellipse_constant::unit_term) - static_cast<double>(x2 / aa)) *
                                       static_cast<double>(cc));
    set_fpr_f32(ctx, 0, game_sqrt(rdram, ctx, z2 + x2));
}

// Fits the BodyEllipse a1 to the joints of the ActorSlot a0 (a2 is not read): the longest of
// three limb-chain pairs gives heading and half-length, the anchor joint pair and the heading
// give the centre. Centre y is 0; the centre's fourth word is not written.
void func_801400F8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView x{reg32(ctx->r4)};
    const std::uint32_t out = reg32(ctx->r5);
    const auto joint = [x](std::uint32_t k) { return joint_point(x, k); };
    // Each chain record runs from the second joint to the first.
    constexpr std::array<std::array<std::uint32_t, 2>, 8> chains{
        {{15, 5}, {8, 5}, {15, 1}, {8, 1}, {17, 15}, {9, 8}, {17, 5}, {9, 5}}};
    std::array<Horizontal, 8> r{};
    for (std::size_t i = 0; i < chains.size(); ++i) {
        r[i] = horizontal(rdram, ctx, joint(chains[i][0]), joint(chains[i][1]), ellipse_constant::radians_to_units);
    }
    std::size_t ra = 0, rb = 1;
    std::uint32_t p = 8, q = 15;
    if (!(r[0].distance + r[1].distance > r[2].distance + r[3].distance)) {
        ra = 2;
        rb = 3;
    }
    if (r[4].distance + r[5].distance > r[ra].distance + r[rb].distance) {
        ra = 4;
        rb = 5;
        p = 9;
        q = 17;
    }
    if (r[6].distance + r[7].distance > r[ra].distance + r[rb].distance) {
        ra = 6;
        rb = 7;
        p = 9;
        q = 17;
    }
    const std::int32_t w = corrected_once(static_cast<std::int32_t>(static_cast<std::uint32_t>(r[ra].heading) -
                                                                    static_cast<std::uint32_t>(r[rb].heading)));
    const std::int32_t h = wrap_angle(static_cast<std::uint32_t>(r[rb].heading) + static_cast<std::uint32_t>(w / 2));
    sw(rdram, out + ellipse_field::heading, static_cast<std::uint32_t>(h));
    swf(rdram, out + ellipse_field::half_width, 36.0f);

    float half_length = static_cast<float>(ldf(rdram, ellipse_constant::length_factor) *
                                           static_cast<double>(r[ra].distance + r[rb].distance));
    swf(rdram, out + ellipse_field::half_length, half_length);
    swf(rdram, out + ellipse_field::zero, 0.0f);
    if (ldf(rdram, ellipse_constant::short_threshold) > static_cast<double>(half_length)) {
        half_length = 29.7f;
        swf(rdram, out + ellipse_field::half_length, half_length);
    }

    const double f = ldf(rdram, ellipse_constant::anchor_fraction);
    const float jqx = lwf(rdram, joint(q)), jqz = lwf(rdram, x + slot_field::joints[4 * q + 2]);
    const auto ax = static_cast<float>(static_cast<double>(jqx) + f * static_cast<double>(lwf(rdram, joint(p)) - jqx));
    const auto az = static_cast<float>(static_cast<double>(jqz) +
                                       f * static_cast<double>(lwf(rdram, x + slot_field::joints[4 * p + 2]) - jqz));

    // The local offset (0, half-length) turned by h, cosine first.
    const float rad = units_to_radians(rdram, ellipse_constant::fit_units_to_radians, h);
    const float c = game_cos(rdram, ctx, rad);
    const float s = game_sin(rdram, ctx, rad);
    const float ox = 0.0f, oz = half_length;
    swf(rdram, out + ellipse_field::centre, ax + (s * oz + c * ox));
    swf(rdram, out + ellipse_field::centre + 4, 0.0f);
    swf(rdram, out + ellipse_field::centre + 8, az + (c * oz - s * ox));
}
