// 3D play overlay: angles on a 4096-unit turn, direction indexes, bounded turns, and horizontal
// and vertical vectors, distances, headings and rotated offsets between points.
//
// Angles are s32 words wrapped to [-2048, 2047]; heading 0 points along +z and 1024 along +x.
// Radians and units are converted with a double of each function in the overlay's data. Points
// are three f32 (x, y, z); the horizontal functions never write y of an output point. Square
// root, sine, cosine and arctangent are the main segment's own routines.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {

void store_record(std::uint8_t* rdram, std::uint32_t record, float w0, float w1, float w2, std::int32_t w3) {
    if (record == 0) {
        return;
    }
    swf(rdram, record, w0);
    swf(rdram, record + 4, w1);
    swf(rdram, record + 8, w2);
    sw(rdram, record + 12, static_cast<std::uint32_t>(w3));
}

// The length and angle of a vertical pair (first, second) with the factor at `factor`.
struct Vertical {
    float length;
    std::int32_t angle;
};

Vertical vertical(std::uint8_t* rdram, GuestContext* ctx, float first, float second, std::uint32_t factor) {
    const float length = game_sqrt(rdram, ctx, first * first + second * second);
    return {length, radians_to_units(rdram, factor, game_atan2(rdram, ctx, first, second))};
}

std::int32_t direction8(std::int32_t angle) {
    const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(angle) + 4352u);
    return (t / 512) & 7;
}

std::int32_t direction4(std::int32_t angle) {
    const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(angle) + 4608u);
    return (t / 1024) & 3;
}

std::int32_t s32(std::int64_t r) {
    return static_cast<std::int32_t>(r);
}

} // namespace

// v0 = |a0|; the most negative word stays itself.
void func_8013F4A0(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(abs_s32(s32(ctx->r4))));
}

// f0 = |f12|.
void func_8013F4B4(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    const float x = fpr_f32(ctx, 12);
    set_fpr_f32(ctx, 0, x < 0.0f ? -x : x);
}

// v0 = a0 wrapped to [-2048, 2047].
void func_8013F4E0(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(wrap_angle(reg32(ctx->r4))));
}

// v0 = a0 + a1 wrapped to [-2048, 2047].
void func_8013F500(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(wrap_angle(reg32(ctx->r4) + reg32(ctx->r5))));
}

// f0 = the angle a0 in radians.
void func_8013F524(std::uint8_t* rdram, GuestContext* ctx) {
    set_fpr_f32(ctx, 0, units_to_radians(rdram, angle_factor::units_to_radians, s32(ctx->r4)));
}

// v0 = f12 (radians) in units, truncated toward zero, not wrapped.
void func_8013F544(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx,
                 static_cast<std::uint32_t>(radians_to_units(rdram, angle_factor::radians_to_units, fpr_f32(ctx, 12))));
}

// v0 = the 8-direction index of the opposite angle.
void func_8013F564(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(direction8(s32(ctx->r4) + 2048)));
}

// v0 = the 4-direction index 0-3 of a0: index k covers [1024k - 512, 1024k + 511].
void func_8013F580(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(direction4(s32(ctx->r4))));
}

// v0 = the 8-direction index 0-7 of a0: index k covers [512k - 256, 512k + 255].
void func_8013F598(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(direction8(s32(ctx->r4))));
}

// v0 = the 8-direction index of the heading from point a0 to point a1.
void func_8013F5B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t h = s32(call(rdram, ctx, func_8013F930, reg32(ctx->r4), reg32(ctx->r5)));
    set_result32(ctx, static_cast<std::uint32_t>(direction8(h)));
}

// Turns the angle word at a0 toward a1 by at most a2: v0 = 1 when it arrived (the remaining
// difference was below the step), else 0. A step of 0 never arrives.
void func_8013F5E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::int32_t target = s32(ctx->r5);
    const std::int32_t step = s32(ctx->r6);
    const auto current = static_cast<std::int32_t>(lw(rdram, word));
    const std::int32_t d = angle_difference(target, current);
    if (abs_s32(d) < step) {
        sw(rdram, word, static_cast<std::uint32_t>(target));
        set_result32(ctx, 1);
        return;
    }
    const std::uint32_t turned = d >= 0 ? static_cast<std::uint32_t>(current) + static_cast<std::uint32_t>(step)
                                        : static_cast<std::uint32_t>(current) - static_cast<std::uint32_t>(step);
    sw(rdram, word, static_cast<std::uint32_t>(wrap_angle(turned)));
    set_result32(ctx, 0);
}

// v0 = a0 - a1 brought once into [-2048, 2048].
void func_8013F67C(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(angle_difference(s32(ctx->r4), s32(ctx->r5))));
}

// a2 = a1 - a0 in x, z and y (written in that order).
void func_8013F6AC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4), b = reg32(ctx->r5), out = reg32(ctx->r6);
    swf(rdram, out, lwf(rdram, b) - lwf(rdram, a));
    swf(rdram, out + 8, lwf(rdram, b + 8) - lwf(rdram, a + 8));
    swf(rdram, out + 4, lwf(rdram, b + 4) - lwf(rdram, a + 4));
}

// v0 = the heading of the vector (f12 x, f14 z).
void func_8013F6E0(std::uint8_t* rdram, GuestContext* ctx) {
    const float x = fpr_f32(ctx, 12), z = fpr_f32(ctx, 14);
    set_result32(ctx, static_cast<std::uint32_t>(
                          radians_to_units(rdram, angle_factor::vector_heading, game_atan2(rdram, ctx, x, z))));
}

// f0 = the length of the vector (f12 x, f14 z).
void func_8013F714(std::uint8_t* rdram, GuestContext* ctx) {
    const float x = fpr_f32(ctx, 12), z = fpr_f32(ctx, 14);
    set_fpr_f32(ctx, 0, game_sqrt(rdram, ctx, x * x + z * z));
}

// The vector (f12 x, f14 z): its length to the f32 at a2 and its heading to the s32 at a3.
void func_8013F73C(std::uint8_t* rdram, GuestContext* ctx) {
    const float x = fpr_f32(ctx, 12), z = fpr_f32(ctx, 14);
    const std::uint32_t length_out = reg32(ctx->r6), heading_out = reg32(ctx->r7);
    const float length = game_sqrt(rdram, ctx, x * x + z * z);
    const std::int32_t heading = radians_to_units(rdram, angle_factor::vector_polar, game_atan2(rdram, ctx, x, z));
    swf(rdram, length_out, length);
    sw(rdram, heading_out, static_cast<std::uint32_t>(heading));
}

// a2.x = length a1 (f32 bits) x sine and a2.z = length x cosine of the angle a0.
void func_8013F7B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t angle = s32(ctx->r4);
    const float length = f32_from_bits(reg32(ctx->r5));
    const std::uint32_t out = reg32(ctx->r6);
    const float r = units_to_radians(rdram, angle_factor::offset_from_heading, angle);
    swf(rdram, out, length * game_sin(rdram, ctx, r));
    swf(rdram, out + 8, length * game_cos(rdram, ctx, r));
}

// a3.x, a3.z = a1 - a0 in x and z, divided by (f32)a2 when a2 is not 0.
void func_8013F830(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4), b = reg32(ctx->r5), out = reg32(ctx->r7);
    const std::int32_t divisor = s32(ctx->r6);
    float dx = lwf(rdram, b) - lwf(rdram, a);
    float dz = lwf(rdram, b + 8) - lwf(rdram, a + 8);
    if (divisor != 0) {
        dx = dx / static_cast<float>(divisor);
        dz = dz / static_cast<float>(divisor);
    }
    swf(rdram, out, dx);
    swf(rdram, out + 8, dz);
}

// f0 = the horizontal distance from point a0 to point a1; the HeadingRecord {dx, distance, dz,
// heading} to a2 when it is not 0.
void func_8013F880(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r6);
    const Horizontal h = horizontal(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5), angle_factor::heading_record);
    store_record(rdram, record, h.dx, h.distance, h.dz, h.heading);
    set_fpr_f32(ctx, 0, h.distance);
}

// v0 = the heading from point a0 to point a1.
void func_8013F930(std::uint8_t* rdram, GuestContext* ctx) {
    const Horizontal h = horizontal(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5), angle_factor::heading_between);
    set_result32(ctx, static_cast<std::uint32_t>(h.heading));
}

// The vertical x-y vector from a0 to a1: f0 = its length; {dx, dy, length, angle} to a2 when
// it is not 0.
void func_8013F9B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4), b = reg32(ctx->r5), record = reg32(ctx->r6);
    const float dx = lwf(rdram, b) - lwf(rdram, a);
    const float dy = lwf(rdram, b + 4) - lwf(rdram, a + 4);
    const Vertical v = vertical(rdram, ctx, dx, dy, angle_factor::vertical_xy);
    store_record(rdram, record, dx, dy, v.length, v.angle);
    set_fpr_f32(ctx, 0, v.length);
}

// The vertical y-z vector from a0 to a1: f0 = its length; {length, dy, dz, angle} to a2 when
// it is not 0.
void func_8013FA64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4), b = reg32(ctx->r5), record = reg32(ctx->r6);
    const float dy = lwf(rdram, b + 4) - lwf(rdram, a + 4);
    const float dz = lwf(rdram, b + 8) - lwf(rdram, a + 8);
    const Vertical v = vertical(rdram, ctx, dy, dz, angle_factor::vertical_yz);
    store_record(rdram, record, v.length, dy, dz, v.angle);
    set_fpr_f32(ctx, 0, v.length);
}

// As func_8013F880 with the record in a3; also v0 = 1 when the f32 limit a2 is at least the
// distance (an equal distance is in reach), else 0.
void func_8013FB14(std::uint8_t* rdram, GuestContext* ctx) {
    const float limit = f32_from_bits(reg32(ctx->r6));
    const std::uint32_t record = reg32(ctx->r7);
    const Horizontal h = horizontal(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5), angle_factor::reach_record);
    store_record(rdram, record, h.dx, h.distance, h.dz, h.heading);
    set_fpr_f32(ctx, 0, h.distance);
    set_result32(ctx, limit >= h.distance ? 1u : 0u);
}

// As func_8013F9B4 with the record in a3; also v0 = 1 when the f32 limit a2 is at least the
// length, else 0.
void func_8013FBE8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4), b = reg32(ctx->r5), record = reg32(ctx->r7);
    const float limit = f32_from_bits(reg32(ctx->r6));
    const float dx = lwf(rdram, b) - lwf(rdram, a);
    const float dy = lwf(rdram, b + 4) - lwf(rdram, a + 4);
    const Vertical v = vertical(rdram, ctx, dx, dy, angle_factor::vertical_reach);
    store_record(rdram, record, dx, dy, v.length, v.angle);
    set_fpr_f32(ctx, 0, v.length);
    set_result32(ctx, limit >= v.length ? 1u : 0u);
}

// v0 = the facing code of the ActorSlots a0 (A) and a1 (B): 1 when B lies in A's front half
// (exactly a quarter turn off still counts), else 2; plus 4 when A lies in B's front half, else
// 8. So 5 both face each other, 6 only B faces A, 9 only A faces B, 10 neither.
void func_8013FCBC(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const Horizontal h = horizontal(rdram, ctx, (a + slot_field::reference_point).address(),
                                    (b + slot_field::reference_point).address(), angle_factor::facing_code);
    const std::int32_t m = angle_difference(static_cast<std::int32_t>(lw(rdram, a + slot_field::heading)), h.heading);
    const std::uint32_t a_part = abs_s32(m) <= 1024 ? 1u : 2u;
    const std::int32_t t = wrap_angle(static_cast<std::uint32_t>(h.heading) + 2048u);
    const std::int32_t u = angle_difference(static_cast<std::int32_t>(lw(rdram, b + slot_field::heading)), t);
    const std::uint32_t b_part = abs_s32(u) <= 1024 ? 4u : 8u;
    set_result32(ctx, a_part + b_part);
}

// a3 = base point a0 (or the origin when a0 is 0) plus the local offset a1 turned by the angle
// a2, in x and z. The offset is read before anything is written, so a3 may be a1.
void func_8013FE30(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t base = reg32(ctx->r4), offset = reg32(ctx->r5), out = reg32(ctx->r7);
    const std::int32_t angle = s32(ctx->r6);
    const float bx = base != 0 ? lwf(rdram, base) : 0.0f;
    const float bz = base != 0 ? lwf(rdram, base + 8) : 0.0f;
    const float r = units_to_radians(rdram, angle_factor::rotated_placement, angle);
    const float c = game_cos(rdram, ctx, r);
    const float s = game_sin(rdram, ctx, r);
    const float ox = lwf(rdram, offset);
    const float oz = lwf(rdram, offset + 8);
    swf(rdram, out, bx + (s * oz + c * ox));
    swf(rdram, out + 8, bz + (c * oz - s * ox));
}
