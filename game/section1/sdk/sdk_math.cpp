// Main segment: the SDK's scalar maths (single-precision square root, sine and cosine evaluated
// in double precision on the ROM's constant tables) and the float matrix routines the system
// layer uses: identity, translation, look-at, perspective, point transform, vector
// normalisation and the conversion to the graphics microcode's 16.16 fixed-point matrix.
//
// Matrices are 4x4 floats, row-major, used with row vectors (p' = p x M, translation in row 3).
// Every constant is read from the main segment's data at its guest address; the float and
// double steps follow the guest code, and float-to-integer conversions use the guest's answers
// for NaN and out-of-range values.
#include "tvn2/sdk_math.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;

namespace {

// Element (i, j) of the matrix at `m`.
constexpr std::uint32_t el(std::uint32_t m, int i, int j) {
    return m + 16u * static_cast<std::uint32_t>(i) + 4u * static_cast<std::uint32_t>(j);
}

float argf(const std::uint8_t* rdram, const GuestContext* ctx, int i) {
    return f32_from_bits(arg(rdram, ctx, i));
}

// The odd-order polynomial of both routines: r + (r s) p with s = r r.
double odd_poly(const std::uint8_t* rdram, const TrigConstants& k, double r) {
    const double s = r * r;
    const double p = ((ldf(rdram, k.c4) * s + ldf(rdram, k.c3)) * s + ldf(rdram, k.c2)) * s + ldf(rdram, k.c1);
    return r + (r * s) * p;
}

float flip_if_odd(float f, std::int32_t n) {
    return (n & 1) != 0 ? -f : f;
}

bool is_nan_bits(std::uint32_t ix) {
    return (ix & 0x7F800000u) == 0x7F800000u && (ix & 0x007FFFFFu) != 0;
}

// Stores f12 at sp+0 and reads its bit pattern back, as both trigonometric routines do.
std::uint32_t spill_argument(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t sp = reg32(ctx->r29);
    sw(rdram, sp, fpr_u32(ctx, 12));
    return lw(rdram, sp);
}

// |v| in single precision: sqrt((x x + y y) + z z) through the SDK's square root.
float length3(std::uint8_t* rdram, GuestContext* ctx, float x, float y, float z) {
    return call_f12(rdram, ctx, func_80030A80, (x * x + y * y) + z * z);
}

} // namespace

// Square root: f0 = sqrt(f12) in single precision.
void func_80030A80(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_fpr_f32(ctx, 0, std::sqrt(fpr_f32(ctx, 12)));
}

// Cosine: f12 in radians -> f0, evaluated as the sine of |x| shifted by (n - 1/2) pi.
void func_80030E30(std::uint8_t* rdram, GuestContext* ctx) {
    const TrigConstants& k = cosine_constants;
    const std::uint32_t ix = spill_argument(rdram, ctx);
    if ((ix & 0x7F800000u) >= 0x4D800000u) {
        set_fpr_u32(ctx, 0, lw(rdram, is_nan_bits(ix) ? trig_nan_result : k.huge_result));
        return;
    }
    const float a = std::fabs(f32_from_bits(ix));
    const double d = a;
    const double t = d * ldf(rdram, k.reciprocal_pi);
    const double h = ldf(rdram, k.half_up);
    const double u = t + h;
    const std::int32_t n = u >= 0.0 ? trunc_s32(u + h) : trunc_s32(u - h);
    const double c = static_cast<double>(n) - ldf(rdram, k.phase_half);
    double r = d - c * ldf(rdram, k.pi_high);
    r = r - c * ldf(rdram, k.pi_low);
    set_fpr_f32(ctx, 0, flip_if_odd(static_cast<float>(odd_poly(rdram, k, r)), n));
}

// Look-at (a0 matrix; a1-a3 eye; sp+16..24 target; sp+28..36 up, all floats): the view matrix of
// a camera at the eye looking at the target. A zero-length axis gives infinities and NaNs.
void func_80030F80(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const float ex = argf(rdram, ctx, 1), ey = argf(rdram, ctx, 2), ez = argf(rdram, ctx, 3);
    const float tx = argf(rdram, ctx, 4), ty = argf(rdram, ctx, 5), tz = argf(rdram, ctx, 6);
    const float ux = argf(rdram, ctx, 7), uy = argf(rdram, ctx, 8), uz = argf(rdram, ctx, 9);
    StackFrame frame(ctx, 0x40);
    call(rdram, ctx, func_800342E0, m);

    float lx = tx - ex, ly = ty - ey, lz = tz - ez;
    float len = length3(rdram, ctx, lx, ly, lz);
    float k = static_cast<float>(ldf(rdram, lookat_look_numerator) / static_cast<double>(len));
    lx = lx * k;
    ly = ly * k;
    lz = lz * k;

    float rx = uy * lz - uz * ly, ry = uz * lx - ux * lz, rz = ux * ly - uy * lx;
    len = length3(rdram, ctx, rx, ry, rz);
    k = static_cast<float>(ldf(rdram, lookat_side_numerator) / static_cast<double>(len));
    rx = rx * k;
    ry = ry * k;
    rz = rz * k;

    float vx = ly * rz - lz * ry, vy = lz * rx - lx * rz, vz = lx * ry - ly * rx;
    len = length3(rdram, ctx, vx, vy, vz);
    k = static_cast<float>(ldf(rdram, lookat_side_numerator) / static_cast<double>(len));
    vx = vx * k;
    vy = vy * k;
    vz = vz * k;

    swf(rdram, el(m, 0, 0), rx);
    swf(rdram, el(m, 1, 0), ry);
    swf(rdram, el(m, 2, 0), rz);
    swf(rdram, el(m, 3, 0), -((ex * rx + ey * ry) + ez * rz));
    swf(rdram, el(m, 0, 1), vx);
    swf(rdram, el(m, 1, 1), vy);
    swf(rdram, el(m, 2, 1), vz);
    swf(rdram, el(m, 3, 1), -((ex * vx + ey * vy) + ez * vz));
    swf(rdram, el(m, 0, 2), lx);
    swf(rdram, el(m, 1, 2), ly);
    swf(rdram, el(m, 2, 2), lz);
    swf(rdram, el(m, 3, 2), -((ex * lx + ey * ly) + ez * lz));
    swf(rdram, el(m, 0, 3), 0.0f);
    swf(rdram, el(m, 1, 3), 0.0f);
    swf(rdram, el(m, 2, 3), 0.0f);
    swf(rdram, el(m, 3, 3), 1.0f);
}

// Perspective (a0 matrix, a1 address of the u16 normalisation value or 0, a2 vertical field of
// view in degrees, a3 aspect, sp+16 near, sp+20 far, sp+24 scale; floats as bit patterns).
void func_80031910(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const std::uint32_t norm = reg32(ctx->r5);
    const float fovy = argf(rdram, ctx, 2), aspect = argf(rdram, ctx, 3);
    const float near_z = argf(rdram, ctx, 4), far_z = argf(rdram, ctx, 5), scale = argf(rdram, ctx, 6);
    StackFrame frame(ctx, 0x40);
    call(rdram, ctx, func_800342E0, m);

    float t = static_cast<float>(static_cast<double>(fovy) * ldf(rdram, perspective_deg_to_rad));
    t = t * 0.5f;
    const float c = call_f12(rdram, ctx, func_80030E30, t);
    const float s = call_f12(rdram, ctx, func_80032080, t);
    const float cot = c / s;
    swf(rdram, el(m, 0, 0), cot / aspect);
    swf(rdram, el(m, 1, 1), cot);
    swf(rdram, el(m, 2, 2), (near_z + far_z) / (near_z - far_z));
    swf(rdram, el(m, 2, 3), -1.0f);
    swf(rdram, el(m, 3, 2), (near_z + near_z) * far_z / (near_z - far_z));
    swf(rdram, el(m, 3, 3), 0.0f);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            swf(rdram, el(m, i, j), lwf(rdram, el(m, i, j)) * scale);
        }
    }

    if (norm == 0) {
        return;
    }
    const float sum = near_z + far_z;
    std::uint16_t value = 0xFFFF;
    if (static_cast<double>(sum) > ldf(rdram, perspective_norm_threshold)) {
        const double q = ldf(rdram, perspective_norm_numerator) / static_cast<double>(sum);
        value = static_cast<std::uint16_t>(trunc_u32_biased(q, ldf(rdram, perspective_norm_unsigned_bound)));
        if (value == 0) {
            value = 1;
        }
    }
    sh(rdram, norm, value);
}

// Sine: f12 in radians -> f0. Tiny arguments come back unchanged, |x| < 1.5 uses the polynomial
// directly, larger ones are reduced by the nearest multiple of pi first.
void func_80032080(std::uint8_t* rdram, GuestContext* ctx) {
    const TrigConstants& k = sine_constants;
    const std::uint32_t ix = spill_argument(rdram, ctx);
    const std::uint32_t e = (ix >> 22) & 0x1FFu;
    const float x = f32_from_bits(ix);
    if (e < 255) {
        if (e < 230) {
            set_fpr_f32(ctx, 0, x);
            return;
        }
        set_fpr_f32(ctx, 0, static_cast<float>(odd_poly(rdram, k, static_cast<double>(x))));
        return;
    }
    if (e < 310) {
        const double d = x;
        const double t = d * ldf(rdram, k.reciprocal_pi);
        const std::int32_t n = t >= 0.0 ? trunc_s32(t + ldf(rdram, k.half_up)) : trunc_s32(t - ldf(rdram, k.half_down));
        const double dn = static_cast<double>(n);
        double r = d - dn * ldf(rdram, k.pi_high);
        r = r - dn * ldf(rdram, k.pi_low);
        set_fpr_f32(ctx, 0, flip_if_odd(static_cast<float>(odd_poly(rdram, k, r)), n));
        return;
    }
    set_fpr_u32(ctx, 0, lw(rdram, is_nan_bits(ix) ? trig_nan_result : k.huge_result));
}

// Identity (a0 matrix).
void func_800342E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            swf(rdram, el(m, i, j), i == j ? 1.0f : 0.0f);
        }
    }
}

// Conversion (a0 float matrix, a1 fixed-point destination): each element times 65536 truncated
// to 32 bits; integer halves in words 0-7, fraction halves in words 8-15. An element out of the
// signed 32-bit range or NaN converts to 0x80000000.
void func_80034340(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t src = reg32(ctx->r4);
    const std::uint32_t dst = reg32(ctx->r5);
    for (std::uint32_t w = 0; w < 8; ++w) {
        const auto a = static_cast<std::uint32_t>(trunc_s32(lwf(rdram, src + 8u * w) * 65536.0f));
        const auto b = static_cast<std::uint32_t>(trunc_s32(lwf(rdram, src + 8u * w + 4u) * 65536.0f));
        sw(rdram, dst + 4u * w, (a & 0xFFFF0000u) | (b >> 16));
        sw(rdram, dst + 32u + 4u * w, (a << 16) | (b & 0xFFFFu));
    }
}

// Normalisation (a0, a1, a2 addresses of x, y, z): divides the vector by its length in place.
// The zero vector gives three NaNs.
void func_80034520(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t px = reg32(ctx->r4), py = reg32(ctx->r5), pz = reg32(ctx->r6);
    const float x = lwf(rdram, px), y = lwf(rdram, py), z = lwf(rdram, pz);
    StackFrame frame(ctx, 0x18);
    const float k = 1.0f / call_f12(rdram, ctx, func_80030A80, (x * x + y * y) + z * z);
    swf(rdram, px, x * k);
    swf(rdram, py, y * k);
    swf(rdram, pz, z * k);
}

// Translation (a0 matrix, a1-a3 x, y, z as float bits): the identity with row 3 = (x, y, z, 1).
void func_80034580(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const std::uint32_t x = reg32(ctx->r5), y = reg32(ctx->r6), z = reg32(ctx->r7);
    func_800342E0(rdram, ctx);
    sw(rdram, el(m, 3, 0), x);
    sw(rdram, el(m, 3, 1), y);
    sw(rdram, el(m, 3, 2), z);
}

// Point transform (a0 matrix, a1-a3 x, y, z, sp+16/20/24 addresses of the results): the point as
// a row vector times the matrix, without the fourth column.
void func_800345E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const float x = argf(rdram, ctx, 1), y = argf(rdram, ctx, 2), z = argf(rdram, ctx, 3);
    for (int j = 0; j < 3; ++j) {
        const float v = ((x * lwf(rdram, el(m, 0, j)) + y * lwf(rdram, el(m, 1, j))) + z * lwf(rdram, el(m, 2, j))) +
                        lwf(rdram, el(m, 3, j));
        swf(rdram, arg(rdram, ctx, 4 + j), v);
    }
}
