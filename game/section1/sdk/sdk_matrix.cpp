// Main segment: the SDK's matrix builders beyond the ones the system layer uses: alignment to a
// direction, orthographic projection, position from three angles, scale and the matrix product,
// and the fixed-point twins of the align, look-at, orthographic, perspective and position
// builders, which build the float matrix in a temporary on their own stack and convert it.
//
// Matrices are 4x4 floats, row-major, used with row vectors (translation in row 3). Float
// arguments after the matrix arrive as bit patterns in a1-a3 and the stack words; every
// constant is read from the main segment's data, and the order of the float and double steps
// is the guest code's.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/sdk.h"
#include "tvn2/sdk_math.h"

#include <cstdint>

using namespace tvn2;

namespace {

constexpr std::uint32_t matrix_size = 64u;
// Outgoing arguments: a0-a3 homes and up to six stack words, then the temporary matrix.
constexpr std::uint32_t twin_args = 0x28u;
constexpr std::uint32_t twin_frame = twin_args + matrix_size;

constexpr std::uint32_t el(std::uint32_t m, int i, int j) {
    return m + 16u * static_cast<std::uint32_t>(i) + 4u * static_cast<std::uint32_t>(j);
}

float argf(const std::uint8_t* rdram, const GuestContext* ctx, int i) {
    return f32_from_bits(arg(rdram, ctx, i));
}

void scale_all(std::uint8_t* rdram, std::uint32_t m, float scale) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            swf(rdram, el(m, i, j), lwf(rdram, el(m, i, j)) * scale);
        }
    }
}

float sine(std::uint8_t* rdram, GuestContext* ctx, float x) {
    return call_f12(rdram, ctx, func_80032080, x);
}
float cosine(std::uint8_t* rdram, GuestContext* ctx, float x) {
    return call_f12(rdram, ctx, func_80030E30, x);
}
float root(std::uint8_t* rdram, GuestContext* ctx, float x) {
    return call_f12(rdram, ctx, func_80030A80, x);
}

// Look-at into `m` with the look and side numerators at `look_k` and `side_k`.
void build_look_at(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, const float (&a)[9], std::uint32_t look_k,
                   std::uint32_t side_k) {
    const float ex = a[0], ey = a[1], ez = a[2];
    const float ux = a[6], uy = a[7], uz = a[8];
    call(rdram, ctx, func_800342E0, m);
    const auto normalised = [&](float& x, float& y, float& z, std::uint32_t numerator) {
        const float len = root(rdram, ctx, (x * x + y * y) + z * z);
        const float k = static_cast<float>(ldf(rdram, numerator) / static_cast<double>(len));
        x = x * k;
        y = y * k;
        z = z * k;
    };
    float lx = a[3] - ex, ly = a[4] - ey, lz = a[5] - ez;
    normalised(lx, ly, lz, look_k);
    float rx = uy * lz - uz * ly, ry = uz * lx - ux * lz, rz = ux * ly - uy * lx;
    normalised(rx, ry, rz, side_k);
    float vx = ly * rz - lz * ry, vy = lz * rx - lx * rz, vz = lx * ry - ly * rx;
    normalised(vx, vy, vz, side_k);
    const float columns[3][3] = {{rx, ry, rz}, {vx, vy, vz}, {lx, ly, lz}};
    for (int j = 0; j < 3; ++j) {
        const float* c = columns[j];
        swf(rdram, el(m, 0, j), c[0]);
        swf(rdram, el(m, 1, j), c[1]);
        swf(rdram, el(m, 2, j), c[2]);
        swf(rdram, el(m, 3, j), -((ex * c[0] + ey * c[1]) + ez * c[2]));
    }
    for (int i = 0; i < 3; ++i) {
        swf(rdram, el(m, i, 3), 0.0f);
    }
    swf(rdram, el(m, 3, 3), 1.0f);
}

// Perspective into `m` with the constants from `deg_to_rad` on (degree factor, threshold,
// numerator and unsigned bound, 8 bytes apart).
void build_perspective(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, std::uint32_t norm, float fovy,
                       float aspect, float near_z, float far_z, float scale, std::uint32_t deg_to_rad) {
    call(rdram, ctx, func_800342E0, m);
    float t = static_cast<float>(static_cast<double>(fovy) * ldf(rdram, deg_to_rad));
    t = t * 0.5f;
    const float c = cosine(rdram, ctx, t);
    const float s = sine(rdram, ctx, t);
    const float cot = c / s;
    swf(rdram, el(m, 0, 0), cot / aspect);
    swf(rdram, el(m, 1, 1), cot);
    swf(rdram, el(m, 2, 2), (near_z + far_z) / (near_z - far_z));
    swf(rdram, el(m, 2, 3), -1.0f);
    swf(rdram, el(m, 3, 2), (near_z + near_z) * far_z / (near_z - far_z));
    swf(rdram, el(m, 3, 3), 0.0f);
    scale_all(rdram, m, scale);
    if (norm == 0) {
        return;
    }
    const float sum = near_z + far_z;
    std::uint16_t value = 0xFFFF;
    if (static_cast<double>(sum) > ldf(rdram, deg_to_rad + 8)) {
        const double q = ldf(rdram, deg_to_rad + 16) / static_cast<double>(sum);
        value = static_cast<std::uint16_t>(trunc_u32_biased(q, ldf(rdram, deg_to_rad + 24)));
        if (value == 0) {
            value = 1;
        }
    }
    sh(rdram, norm, value);
}

// A fixed-point twin: the float builder `build` runs on a temporary with the twin's own
// arguments (a1-a3 and `stack_words` stack words), which is then converted into a0.
void fixed_twin(std::uint8_t* rdram, GuestContext* ctx, NativeFunction build, int stack_words) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t a1 = reg32(ctx->r5), a2 = reg32(ctx->r6), a3 = reg32(ctx->r7);
    std::uint32_t words[6] = {};
    for (int i = 0; i < stack_words; ++i) {
        words[i] = arg(rdram, ctx, 4 + i);
    }
    StackFrame frame(ctx, twin_frame);
    const std::uint32_t temp = frame.at(twin_args);
    for (int i = 0; i < stack_words; ++i) {
        set_stack_arg(rdram, ctx, 4 + i, words[i]);
    }
    call(rdram, ctx, build, temp, a1, a2, a3);
    call(rdram, ctx, func_80034340, temp, dst);
}

} // namespace

// Align (a0 matrix, a1 angle in degrees, a2 x, a3 y, sp+16 z: a direction): a rotation by the
// angle about the direction, which is normalised in the argument slots first. A direction
// straight up or down leaves the identity.
void func_80030A90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const float angle = f32_from_bits(reg32(ctx->r5));
    const std::uint32_t slots = reg32(ctx->r29);
    sw(rdram, slots + 8, reg32(ctx->r6));
    sw(rdram, slots + 12, reg32(ctx->r7));
    StackFrame frame(ctx, 0x28);
    call(rdram, ctx, func_80034520, slots + 8, slots + 12, slots + 16);
    const float x = lwf(rdram, slots + 8), y = lwf(rdram, slots + 12), z = lwf(rdram, slots + 16);
    const float t = angle * lwf(rdram, align_deg_to_rad);
    const float s = sine(rdram, ctx, t);
    const float c = cosine(rdram, ctx, t);
    const float hz = root(rdram, ctx, x * x + z * z);
    call(rdram, ctx, func_800342E0, m);
    if (hz == 0.0f) {
        return;
    }
    const float q = 1.0f / hz;
    swf(rdram, el(m, 0, 0), (-z * c - s * y * x) * q);
    swf(rdram, el(m, 0, 1), s * hz);
    swf(rdram, el(m, 0, 2), (c * x - s * y * z) * q);
    swf(rdram, el(m, 1, 0), (s * z - c * y * x) * q);
    swf(rdram, el(m, 1, 1), c * hz);
    swf(rdram, el(m, 1, 2), (-s * x - c * y * z) * q);
    swf(rdram, el(m, 2, 0), -x);
    swf(rdram, el(m, 2, 1), -y);
    swf(rdram, el(m, 2, 2), -z);
}

// Align into the fixed-point matrix a0 (arguments as the float builder's).
void func_80030C5C(std::uint8_t* rdram, GuestContext* ctx) {
    fixed_twin(rdram, ctx, func_80030A90, 1);
}

// Look-at into the fixed-point matrix a0 (arguments as the float builder's), with its own
// normalisation numerators.
void func_80031300(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    float a[9];
    for (int i = 0; i < 9; ++i) {
        a[i] = argf(rdram, ctx, 1 + i);
    }
    StackFrame frame(ctx, twin_frame);
    const std::uint32_t temp = frame.at(twin_args);
    build_look_at(rdram, ctx, temp, a, fixed_lookat_look_numerator, fixed_lookat_side_numerator);
    call(rdram, ctx, func_80034340, temp, dst);
}

// Orthographic (a0 matrix, a1 left, a2 right, a3 bottom, sp+16 top, sp+20 near, sp+24 far,
// sp+28 scale): every element is multiplied by the scale at the end.
void func_80031690(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const float l = argf(rdram, ctx, 1), r = argf(rdram, ctx, 2), b = argf(rdram, ctx, 3);
    const float t = argf(rdram, ctx, 4), n = argf(rdram, ctx, 5), f = argf(rdram, ctx, 6);
    const float scale = argf(rdram, ctx, 7);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800342E0, m);
    swf(rdram, el(m, 0, 0), 2.0f / (r - l));
    swf(rdram, el(m, 1, 1), 2.0f / (t - b));
    swf(rdram, el(m, 2, 2), -2.0f / (f - n));
    swf(rdram, el(m, 3, 0), -(r + l) / (r - l));
    swf(rdram, el(m, 3, 1), -(t + b) / (t - b));
    swf(rdram, el(m, 3, 2), -(f + n) / (f - n));
    swf(rdram, el(m, 3, 3), 1.0f);
    scale_all(rdram, m, scale);
}

// Orthographic into the fixed-point matrix a0 (arguments as the float builder's).
void func_800317C0(std::uint8_t* rdram, GuestContext* ctx) {
    fixed_twin(rdram, ctx, func_80031690, 4);
}

// Perspective into the fixed-point matrix a0 (arguments as the float builder's), with its own
// constants; the normalisation value is stored before the conversion.
void func_80031AC0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t norm = reg32(ctx->r5);
    const float fovy = argf(rdram, ctx, 2), aspect = argf(rdram, ctx, 3);
    const float near_z = argf(rdram, ctx, 4), far_z = argf(rdram, ctx, 5), scale = argf(rdram, ctx, 6);
    StackFrame frame(ctx, twin_frame);
    const std::uint32_t temp = frame.at(twin_args);
    build_perspective(rdram, ctx, temp, norm, fovy, aspect, near_z, far_z, scale, fixed_perspective_deg_to_rad);
    call(rdram, ctx, func_80034340, temp, dst);
}

// Position (a0 matrix, a1 roll, a2 pitch, a3 heading in degrees, sp+16 scale, sp+20 x, sp+24 y,
// sp+28 z): the scaled rotation of the three angles with the translation in row 3.
void func_80031C90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const float factor = lwf(rdram, position_deg_to_rad);
    const float roll = argf(rdram, ctx, 1) * factor;
    const float pitch = argf(rdram, ctx, 2) * factor;
    const float heading = argf(rdram, ctx, 3) * factor;
    const float s = argf(rdram, ctx, 4);
    const std::uint32_t x = arg(rdram, ctx, 5), y = arg(rdram, ctx, 6), z = arg(rdram, ctx, 7);
    StackFrame frame(ctx, 0x28);
    const float sr = sine(rdram, ctx, roll);
    const float cr = cosine(rdram, ctx, roll);
    const float sp = sine(rdram, ctx, pitch);
    const float cp = cosine(rdram, ctx, pitch);
    const float sh = sine(rdram, ctx, heading);
    const float ch = cosine(rdram, ctx, heading);
    const float rows[3][3] = {
        {cp * ch * s, cp * sh * s, -sp * s},
        {(sr * sp * ch - cr * sh) * s, (sr * sp * sh + cr * ch) * s, sr * cp * s},
        {(cr * sp * ch + sr * sh) * s, (cr * sp * sh - sr * ch) * s, cr * cp * s},
    };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            swf(rdram, el(m, i, j), rows[i][j]);
        }
        swf(rdram, el(m, i, 3), 0.0f);
    }
    sw(rdram, el(m, 3, 0), x);
    sw(rdram, el(m, 3, 1), y);
    sw(rdram, el(m, 3, 2), z);
    swf(rdram, el(m, 3, 3), 1.0f);
}

// Position into the fixed-point matrix a0 (arguments as the float builder's).
void func_80031E68(std::uint8_t* rdram, GuestContext* ctx) {
    fixed_twin(rdram, ctx, func_80031C90, 4);
}

// Product (a0 A, a1 B, a2 R): R = A x B, built in a temporary first, so R may be A or B.
void func_800343C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4), b = reg32(ctx->r5), r = reg32(ctx->r6);
    StackFrame frame(ctx, matrix_size);
    const std::uint32_t temp = frame.at(0);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const float v = ((lwf(rdram, el(a, i, 0)) * lwf(rdram, el(b, 0, j)) +
                              lwf(rdram, el(a, i, 1)) * lwf(rdram, el(b, 1, j))) +
                             lwf(rdram, el(a, i, 2)) * lwf(rdram, el(b, 2, j))) +
                            lwf(rdram, el(a, i, 3)) * lwf(rdram, el(b, 3, j));
            swf(rdram, el(temp, i, j), v);
        }
    }
    for (std::uint32_t k = 0; k < 16; ++k) {
        sw(rdram, r + 4 * k, lw(rdram, temp + 4 * k));
    }
}

// Scale (a0 matrix, a1 sx, a2 sy, a3 sz): the diagonal (sx, sy, sz, 1), zeros elsewhere.
void func_800344C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const std::uint32_t diagonal[4] = {reg32(ctx->r5), reg32(ctx->r6), reg32(ctx->r7), bits_of(1.0f)};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            sw(rdram, el(m, i, j), i == j ? diagonal[i] : 0u);
        }
    }
}
