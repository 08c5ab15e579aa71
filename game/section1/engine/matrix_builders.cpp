// Main segment: the engine's matrix builders (rotation from three angles, rotation about y,
// translation row, inverse perspective), its two point transforms and the draw-pool resets.
//
// Matrices are 4x4 floats, row-major, used with row vectors (translation in row 3). Angles are
// in the game's degree unit and are turned into radians with the factor the main segment keeps
// at 0x8003FDC0; every float argument after the matrix arrives as a bit pattern in a1-a3 or a
// stack word. The float and double steps are grouped as the guest code groups them.
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/sdk_math.h"

#include <cstdint>

using namespace tvn2;

namespace {

constexpr std::uint32_t el(std::uint32_t m, int i, int j) {
    return m + 16u * static_cast<std::uint32_t>(i) + 4u * static_cast<std::uint32_t>(j);
}

float argf(const std::uint8_t* rdram, const GuestContext* ctx, int i) {
    return f32_from_bits(arg(rdram, ctx, i));
}

float sine(std::uint8_t* rdram, GuestContext* ctx, float x) {
    return call_f12(rdram, ctx, func_80032080, x);
}
float cosine(std::uint8_t* rdram, GuestContext* ctx, float x) {
    return call_f12(rdram, ctx, func_80030E30, x);
}

void store_row(std::uint8_t* rdram, std::uint32_t m, int i, float a, float b, float c, float d) {
    swf(rdram, el(m, i, 0), a);
    swf(rdram, el(m, i, 1), b);
    swf(rdram, el(m, i, 2), c);
    swf(rdram, el(m, i, 3), d);
}

} // namespace

// Pool reset (a0 DrawPool): both blocks are empty again; the blocks stay allocated.
void func_80010978(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t pool = reg32(ctx->r4);
    sh(rdram, pool + draw_pool::used_a, 0);
    sh(rdram, pool + draw_pool::used_b, 0);
}

// Pool release (a0 DrawPool): frees both blocks and clears the whole 16-byte record.
void func_80010984(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t pool = reg32(ctx->r4);
    call(rdram, ctx, func_80000A00, lw(rdram, pool + draw_pool::block_a));
    call(rdram, ctx, func_80000A00, lw(rdram, pool + draw_pool::block_b));
    for (std::uint32_t i = 0; i < draw_pool::size; i += 4) {
        sw(rdram, pool + i, 0);
    }
}

// Builds an axis rotation, a second rotation, a scale and an orthographic projection one after the
// other into a scratch matrix of its own stack frame and returns: nothing outside that frame changes,
// so only the frame's lowering of sp is kept.
void func_80010A9C(std::uint8_t*, GuestContext* ctx) {
    StackFrame frame(ctx, 0x60);
}

// Rotation from three angles (a0 matrix, a1-a3 angles x, y, z): rows 0-2 the rotation, row 3
// (0, 0, 0, 1).
void func_80010B60(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const float factor = lwf(rdram, angle_to_radians);
    const float rx = argf(rdram, ctx, 1) * factor;
    const float ry = argf(rdram, ctx, 2) * factor;
    const float rz = argf(rdram, ctx, 3) * factor;
    const float sx = sine(rdram, ctx, rx), cx = cosine(rdram, ctx, rx);
    const float sy = sine(rdram, ctx, ry), cy = cosine(rdram, ctx, ry);
    const float sz = sine(rdram, ctx, rz), cz = cosine(rdram, ctx, rz);
    const float czsy = cz * sy;
    const float sysz = sy * sz;
    store_row(rdram, m, 0, cz * cy, sz * cx + sx * czsy, sz * sx - czsy * cx, 0.0f);
    store_row(rdram, m, 1, (-sz) * cy, cz * cx - sysz * sx, cz * sx + sysz * cx, 0.0f);
    store_row(rdram, m, 2, sy, (-cy) * sx, cy * cx, 0.0f);
    store_row(rdram, m, 3, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Translation row (a0 matrix, a1-a3 x, y, z): m[3][0..2] = x, y, z; nothing else changes.
void func_80010CD4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    sw(rdram, el(m, 3, 0), reg32(ctx->r5));
    sw(rdram, el(m, 3, 1), reg32(ctx->r6));
    sw(rdram, el(m, 3, 2), reg32(ctx->r7));
}

// Rotation about y (a0 matrix, a1 angle): the whole matrix is written.
void func_80010CE4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const float a = argf(rdram, ctx, 1) * lwf(rdram, angle_to_radians);
    const float s = sine(rdram, ctx, a);
    const float c = cosine(rdram, ctx, a);
    store_row(rdram, m, 0, c, 0.0f, -s, 0.0f);
    store_row(rdram, m, 1, 0.0f, 1.0f, 0.0f, 0.0f);
    store_row(rdram, m, 2, s, 0.0f, c, 0.0f);
    store_row(rdram, m, 3, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Inverse perspective (a0 matrix, a1 field of view, a2 aspect, a3 near, sp+16 far).
void func_80010D7C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const float fov = argf(rdram, ctx, 1);
    const float aspect = argf(rdram, ctx, 2);
    const float near = argf(rdram, ctx, 3);
    const float far = argf(rdram, ctx, 4);
    call(rdram, ctx, func_800342E0, m);
    const float h = (fov * lwf(rdram, angle_to_radians)) * 0.5f;
    const float t = sine(rdram, ctx, h) / cosine(rdram, ctx, h);
    const float q =
        static_cast<float>(ldf(rdram, inverse_perspective_numerator) /
                           ((static_cast<double>(near) + static_cast<double>(near)) * static_cast<double>(far)));
    swf(rdram, el(m, 1, 1), t);
    swf(rdram, el(m, 0, 0), t * aspect);
    swf(rdram, el(m, 2, 2), 0.0f);
    swf(rdram, el(m, 3, 2), -1.0f);
    swf(rdram, el(m, 2, 3), (near - far) * q);
    swf(rdram, el(m, 3, 3), (near + far) * q);
}

// Column-vector transform (a0 matrix, a1-a3 point, sp+16/20/24 addresses of x', y', z'):
// each output is a row of the matrix dotted with (x, y, z, 1).
void func_80010E58(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const float x = argf(rdram, ctx, 1), y = argf(rdram, ctx, 2), z = argf(rdram, ctx, 3);
    for (int i = 0; i < 3; ++i) {
        const float v = ((lwf(rdram, el(m, i, 0)) * x + lwf(rdram, el(m, i, 1)) * y) + lwf(rdram, el(m, i, 2)) * z) +
                        lwf(rdram, el(m, i, 3));
        swf(rdram, arg(rdram, ctx, 4 + i), v);
    }
}

// Ground transform (a0 matrix, a1-a3 point, sp+16/20 addresses of x' and z'): the point as a row
// vector times the matrix, x and z only.
void func_80010F04(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const float x = argf(rdram, ctx, 1), y = argf(rdram, ctx, 2), z = argf(rdram, ctx, 3);
    const float ox = ((x * lwf(rdram, el(m, 0, 0)) + y * lwf(rdram, el(m, 1, 0))) + z * lwf(rdram, el(m, 2, 0))) +
                     lwf(rdram, el(m, 3, 0));
    const float oz = ((x * lwf(rdram, el(m, 0, 2)) + y * lwf(rdram, el(m, 1, 2))) + z * lwf(rdram, el(m, 2, 2))) +
                     lwf(rdram, el(m, 3, 2));
    swf(rdram, arg(rdram, ctx, 4), ox);
    swf(rdram, arg(rdram, ctx, 5), oz);
}
