// Main segment: the camera set-ups (the fixed lens, the fixed lens with roll and an optional
// horizon row for the background bands, an explicit lens), the stored eye and target with
// their getters, and the tint colour slots with the flag that switches model lists to tinting.
//
// Each set-up builds the perspective and look-at matrices with the SDK's builders, makes their
// product the view matrix of the scene and writes the ProjectionRecord's normalisation value
// and background bytes. The horizon row is clamped to 0..240 before it reaches the record.
#include "tvn2/camera.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"
#include "tvn2/sdk_math.h"

#include <cstdint>

using namespace tvn2;

namespace {

constexpr std::uint32_t frame_size = 0xA0;
constexpr std::uint32_t norm_slot = 0x40;   // the u16 normalisation value
constexpr std::uint32_t matrix_slot = 0x48; // the horizon row's 64-byte matrix
constexpr std::uint32_t point_slot = 0x88;  // the horizon point's three floats

struct Lens {
    std::uint32_t fov, aspect, near_z, far_z, scale; // float bits
};
constexpr Lens fixed_lens{fixed_lens_fov_bits, fixed_lens_aspect_bits, fixed_lens_near_bits, fixed_lens_far_bits,
                          float_one_bits};

void store3(std::uint8_t* rdram, std::uint32_t at, const std::uint32_t v[3]) {
    for (std::uint32_t k = 0; k < 3; ++k) {
        sw(rdram, at + 4 * k, v[k]);
    }
}

// Perspective into ProjectionMatrix with its normalisation value in the frame's slot; then
// LookAtMatrix from eye, target and up. The caller's frame holds the outgoing arguments.
void build_matrices(std::uint8_t* rdram, GuestContext* ctx, const StackFrame& frame, const Lens& lens,
                    const std::uint32_t eye[3], const std::uint32_t target[3], const std::uint32_t up[3]) {
    set_stack_arg(rdram, ctx, 4, lens.near_z);
    set_stack_arg(rdram, ctx, 5, lens.far_z);
    set_stack_arg(rdram, ctx, 6, lens.scale);
    call(rdram, ctx, func_80031910, projection_matrix, frame.at(norm_slot), lens.fov, lens.aspect);
    for (int k = 0; k < 3; ++k) {
        set_stack_arg(rdram, ctx, 4 + k, target[k]);
        set_stack_arg(rdram, ctx, 7 + k, up[k]);
    }
    call(rdram, ctx, func_80030F80, look_at_matrix, eye[0], eye[1], eye[2]);
}

// The view matrix (LookAtMatrix x ProjectionMatrix) and record +4 = the normalisation value.
void finish_view(std::uint8_t* rdram, GuestContext* ctx, const StackFrame& frame, std::uint32_t record) {
    call(rdram, ctx, func_80001768, record, projection_matrix, look_at_matrix);
    call(rdram, ctx, func_8000178C, record, lhu(rdram, frame.at(norm_slot)));
}

// The plain set-up: eye and target stored, the lens given, up (0, 1, 0).
void plain_setup(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t record, const Lens& lens,
                 const std::uint32_t eye[3], const std::uint32_t target[3]) {
    StackFrame frame(ctx, frame_size);
    store3(rdram, camera_eye, eye);
    store3(rdram, camera_target, target);
    const std::uint32_t up[3] = {0, float_one_bits, 0};
    build_matrices(rdram, ctx, frame, lens, eye, target, up);
    finish_view(rdram, ctx, frame, record);
}

float sine(std::uint8_t* rdram, GuestContext* ctx, float x) {
    return call_f12(rdram, ctx, func_80032080, x);
}
float cosine(std::uint8_t* rdram, GuestContext* ctx, float x) {
    return call_f12(rdram, ctx, func_80030E30, x);
}

} // namespace

// Fixed-lens set-up (a0 ProjectionRecord, a1-a3 eye x, y, z, sp+16..24 target x, y, z).
void func_8000DF88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t eye[3] = {reg32(ctx->r5), reg32(ctx->r6), reg32(ctx->r7)};
    const std::uint32_t target[3] = {arg(rdram, ctx, 4), arg(rdram, ctx, 5), arg(rdram, ctx, 6)};
    plain_setup(rdram, ctx, record, fixed_lens, eye, target);
}

// Fixed-lens set-up with roll (a0 ProjectionRecord, a1 roll in radians, a2-a3 eye x, y, sp+16
// eye z, sp+20..28 target, the u16 at sp+34 background flag). With the flag the screen row of
// the horizon point places the background bands.
void func_8000E0C8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const float roll = f32_from_bits(reg32(ctx->r5));
    const std::uint32_t eye[3] = {reg32(ctx->r6), reg32(ctx->r7), arg(rdram, ctx, 4)};
    const std::uint32_t target[3] = {arg(rdram, ctx, 5), arg(rdram, ctx, 6), arg(rdram, ctx, 7)};
    const std::uint16_t flag = lhu(rdram, reg32(ctx->r29) + 34);
    StackFrame frame(ctx, frame_size);

    set_fpr_f32(ctx, 12, f32_from_bits(eye[0]) - f32_from_bits(target[0]));
    set_fpr_f32(ctx, 14, f32_from_bits(target[2]) - f32_from_bits(eye[2]));
    func_80004228(rdram, ctx);
    const float yaw = fpr_f32(ctx, 0);

    float px = 0.0f, pz = 0.0f;
    const double k1 = ldf(rdram, horizon_distance);
    if (flag != 0) {
        px = static_cast<float>(static_cast<double>(sine(rdram, ctx, -yaw)) * k1);
        pz = static_cast<float>(static_cast<double>(cosine(rdram, ctx, -yaw)) * k1);
    }
    const float sr = sine(rdram, ctx, roll);
    const float cy = cosine(rdram, ctx, yaw);
    const float cr = cosine(rdram, ctx, roll);
    const float sy = sine(rdram, ctx, yaw);
    const std::uint32_t up[3] = {bits_of(sr * cy), bits_of(cr), bits_of(sr * sy)};

    store3(rdram, camera_eye, eye);
    store3(rdram, camera_target, target);
    build_matrices(rdram, ctx, frame, fixed_lens, eye, target, up);
    finish_view(rdram, ctx, frame, record);

    if (flag != 0) {
        const std::uint32_t m = frame.at(matrix_slot);
        call(rdram, ctx, func_80002108, look_at_matrix, projection_matrix, m);
        const std::uint32_t h = frame.at(point_slot);
        set_stack_arg(rdram, ctx, 4, h);
        set_stack_arg(rdram, ctx, 5, h + 4);
        set_stack_arg(rdram, ctx, 6, h + 8);
        call(rdram, ctx, func_800345E0, m, bits_of(px), 0, bits_of(pz));
        const float hy = lwf(rdram, h + 4);
        float hz = lwf(rdram, h + 8);
        if (static_cast<double>(hz) >= ldf(rdram, horizon_far_limit)) {
            hz = -1.0f;
        }
        std::int32_t row = trunc_s32(ldf(rdram, horizon_row_scale) * static_cast<double>(hy) / static_cast<double>(hz));
        if (row < 0) {
            row = 0;
        } else if (row > 240) {
            row = 240;
        }
        call(rdram, ctx, func_8000179C, record, flag & 0xFFu, static_cast<std::uint32_t>(row));
    }
    sh(rdram, camera_update_count, static_cast<std::uint16_t>(lhu(rdram, camera_update_count) + 1));
}

namespace {

// Calls the roll set-up with the caller's eight argument words and `flag`.
void roll_setup_with(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t flag) {
    std::uint32_t a[8];
    for (int i = 0; i < 8; ++i) {
        a[i] = arg(rdram, ctx, i);
    }
    StackFrame frame(ctx, 0x28);
    for (int i = 4; i < 8; ++i) {
        set_stack_arg(rdram, ctx, i, a[i]);
    }
    set_stack_arg(rdram, ctx, 8, flag & 0xFFFFu);
    call(rdram, ctx, func_8000E0C8, a[0], a[1], a[2], a[3]);
}

} // namespace

// The roll set-up without background bands (arguments as func_8000E0C8 without the flag).
void func_8000E3AC(std::uint8_t* rdram, GuestContext* ctx) {
    roll_setup_with(rdram, ctx, 0);
}

// The roll set-up passing the caller's flag (the u16 at sp+34).
void func_8000E3E8(std::uint8_t* rdram, GuestContext* ctx) {
    roll_setup_with(rdram, ctx, lhu(rdram, reg32(ctx->r29) + 34));
}

// Explicit-lens set-up (a0 ProjectionRecord, a1 field of view, a2 aspect, a3 near, sp+16 far,
// sp+20 scale, sp+24..32 eye, sp+36..44 target).
void func_8000E428(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const Lens lens{reg32(ctx->r5), reg32(ctx->r6), reg32(ctx->r7), arg(rdram, ctx, 4), arg(rdram, ctx, 5)};
    const std::uint32_t eye[3] = {arg(rdram, ctx, 6), arg(rdram, ctx, 7), arg(rdram, ctx, 8)};
    const std::uint32_t target[3] = {arg(rdram, ctx, 9), arg(rdram, ctx, 10), arg(rdram, ctx, 11)};
    plain_setup(rdram, ctx, record, lens, eye, target);
}

// Stores CameraEye x, y, z at the addresses a0, a1, a2.
void func_8000E560(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t k = 0; k < 3; ++k) {
        sw(rdram, reg32(ctx->r[4 + k]), lw(rdram, camera_eye + 4 * k));
    }
}

// Stores CameraTarget x, y, z at the addresses a0, a1, a2.
void func_8000E588(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t k = 0; k < 3; ++k) {
        sw(rdram, reg32(ctx->r[4 + k]), lw(rdram, camera_target + 4 * k));
    }
}

// Stores a1, a2, a3 at a0, a0 + 4, a0 + 8.
void func_8000E5B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t at = reg32(ctx->r4);
    const std::uint32_t v[3] = {reg32(ctx->r5), reg32(ctx->r6), reg32(ctx->r7)};
    store3(rdram, at, v);
}

// Tint slot 0 from (a0 red, a1 green, a2 blue, a3 alpha; low bytes) and TintActiveFlag = 1.
void func_8000E5C0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint8_t c[4] = {static_cast<std::uint8_t>(ctx->r4), static_cast<std::uint8_t>(ctx->r5),
                               static_cast<std::uint8_t>(ctx->r6), static_cast<std::uint8_t>(ctx->r7)};
    StackFrame frame(ctx, 0x20);
    const std::uint32_t buffer = frame.at(0x18);
    for (std::uint32_t k = 0; k < 4; ++k) {
        sb(rdram, buffer + k, c[k]);
    }
    call(rdram, ctx, func_80001C00, 0, buffer);
    sh(rdram, tint_active_flag, 1);
}

// All four tint slots back to (128, 128, 128, 255) and TintActiveFlag = 0.
void func_8000E5FC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t buffer = frame.at(0x18);
    const std::uint8_t neutral[4] = {128, 128, 128, 255};
    for (std::uint32_t k = 0; k < 4; ++k) {
        sb(rdram, buffer + k, neutral[k]);
    }
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        call(rdram, ctx, func_80001C00, slot, buffer);
    }
    sh(rdram, tint_active_flag, 0);
}

// Tint slot of node a0: when a1 & 0xFC is 0, +0x1A = a1 | 0x80. v0 = a1 | 0x80 either way.
void func_8000E658(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t node = reg32(ctx->r4);
    const std::uint32_t slot = reg32(ctx->r5);
    if ((slot & 0xFCu) == 0) {
        sb(rdram, node + scene_node::light_tint, static_cast<std::uint8_t>(slot | 0x80u));
    }
    set_result32(ctx, slot | 0x80u);
}
