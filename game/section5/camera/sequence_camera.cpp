// 3D play overlay: the sequence camera. For requests about one participant it runs a short
// sequence of shots 20-36 around that subject: the shot is picked at the sequence start (some
// kinds draw one at random), the eye stands at the shot's distance and height at an angle the
// sequence sets once or turns every frame, and CameraRecord eases toward it.
//
// The routine runs as three pieces on the 96-byte frame of func_800F270C: func_800F270C finds the
// subject and the current view angle and enters camera_step_large_tail, which (through
// func_800F2974 when the angle is above its range) reduces the angle and runs the body. Between
// the pieces: s0 = subject slot, s1 = frame list, s2 = kind, s3 = request, f28/f22/f30 = the
// subject point in the camera frame. The body restores the registers func_800F270C saved; its
// frame is popped on return.
//
// Shots 33 and 36 index their per-participant tables with the slot before the subject when
// MatchRuleWord bit 0x400 is clear; for subject slot 0 that index is clamped to 0 instead of
// reading one entry before the tables.
#include "../play_math.h"
#include "tvn2/engine.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/screen.h"

#include "guestos/errors.h"

#include <bit>
#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::camera;

namespace {

namespace sq = tvn2::play::camera::sequence;

// Frame layout: f20-f30 from 0x18, s0-s3 from 0x48, ra at 0x58.
constexpr std::uint32_t saved_fpr = 0x18, saved_gpr = 0x48, saved_ra = 0x58;
constexpr std::int32_t arena_without_view_angle = 4;

double k(const std::uint8_t* rdram, std::uint32_t low) {
    return ldf(rdram, sq::k(low));
}
float at(const std::uint8_t* rdram, std::uint32_t f) {
    return lwf(rdram, record + f);
}
void put(std::uint8_t* rdram, std::uint32_t f, float v) {
    swf(rdram, record + f, v);
}
// Subtract `top` while above it, then add `add` while below 0, each step rounded to f32.
float reduce(float a, double top, double add) {
    for (int n = 0; static_cast<double>(a) > top && n < angle_step_limit; ++n) {
        a = static_cast<float>(static_cast<double>(a) - top);
    }
    for (int n = 0; a < 0.0f && n < angle_step_limit; ++n) {
        a = static_cast<float>(static_cast<double>(a) + add);
    }
    return a;
}
std::int32_t random_number(std::uint8_t* rdram, GuestContext* ctx) {
    return static_cast<std::int32_t>(call(rdram, ctx, func_80032050));
}
bool on_floor(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t p) {
    set_fpr_f32(ctx, 12, lwf(rdram, p));
    set_fpr_f32(ctx, 14, lwf(rdram, p + 8));
    return call(rdram, ctx, func_80014C70) != 0;
}
std::int32_t arena_kind(std::uint8_t* rdram, GuestContext* ctx) {
    return static_cast<std::int32_t>(call(rdram, ctx, func_8001E6FC));
}
float facing(const std::uint8_t* rdram, std::int32_t p) {
    return lwf(rdram, model(static_cast<std::uint32_t>(p)) + model_field::facing);
}
float height_offset(const std::uint8_t* rdram, std::int32_t p) {
    return lwf(rdram, model(static_cast<std::uint32_t>(p)) + model_field::height_offset);
}
std::uint32_t point_of(std::int32_t i) {
    return point(static_cast<std::uint32_t>(i));
}

// The sequence body with ac the reduced current view angle.
void sequence_body(std::uint8_t* rdram, GuestContext* ctx, float ac) {
    const auto p = static_cast<std::int32_t>(reg32(ctx->r16));
    const std::uint32_t list = reg32(ctx->r17);
    const auto kind = static_cast<std::int32_t>(reg32(ctx->r18));
    const auto r = static_cast<std::int16_t>(reg32(ctx->r19));
    float sx = fpr_f32(ctx, 28), sy = fpr_f32(ctx, 22), sz = fpr_f32(ctx, 30);
    const auto e0 = static_cast<std::int16_t>(lh(rdram, list));
    const auto e1 = static_cast<std::int16_t>(lh(rdram, list + 2));
    const std::uint32_t pp = point_of(p), p0 = point_of(e0), p1 = point_of(e1);

    // Sequence start.
    if (static_cast<std::int16_t>(lh(rdram, sq::kind)) != kind || (r & 0x40) != 0) {
        sh(rdram, sq::kind, static_cast<std::uint16_t>(kind));
        std::int32_t n = kind;
        if (kind == 26 || kind == 30) {
            n = 20 + random_number(rdram, ctx) % 6;
        }
        if ((n == 20 || n == 23) && random_number(rdram, ctx) % 5 == 0) {
            n = 26;
        }
        if (n == 31 || n == 32) {
            swf(rdram, sq::angle, ac);
            const bool tall = std::fabs(lwf(rdram, p0 + 4) - lwf(rdram, p1 + 4)) > 100.0f && on_floor(rdram, ctx, pp);
            sh(rdram, sq::tall_flag, tall ? 1 : 0);
        } else {
            const auto i = static_cast<std::int16_t>(lh(rdram, sq::rotation));
            const float q = static_cast<float>(lbu(rdram, sq::quarter_bytes + static_cast<std::uint32_t>(i)));
            const float a = static_cast<float>(k(rdram, 0xB00) * static_cast<double>(90.0f * q - facing(rdram, p)));
            swf(rdram, sq::angle, reduce(a, k(rdram, 0xB08), k(rdram, 0xB10)));
            sh(rdram, sq::rotation, static_cast<std::uint16_t>((i + 1) & 3));
            if (lh(rdram, match_decided_flag) == 0 && lbu(rdram, tvn2::reuse_effect_choice) == 0) {
                const std::int32_t j = random_number(rdram, ctx) % 3;
                put(rdram, field::roll_goal, lwf(rdram, sq::roll_goals + static_cast<std::uint32_t>(4 * j)));
            }
        }
        sh(rdram, sq::shot_number, static_cast<std::uint16_t>(n));
    }

    // Shot set-up.
    const auto n = static_cast<std::int16_t>(lh(rdram, sq::shot_number));
    const auto table_at = static_cast<std::uint32_t>(2 * n);
    float d = static_cast<float>(static_cast<std::int16_t>(lh(rdram, sq::distances + table_at)));
    float h = static_cast<float>(static_cast<std::int16_t>(lh(rdram, sq::heights + table_at)));
    // The slot before the subject (or the subject itself under bit 0x400), clamped to 0.
    const auto side_index = [&] {
        const std::int32_t j = (lw(rdram, match_rule_word) & 0x400u) == 0 ? p - 1 : p;
        return static_cast<std::uint32_t>(j < 0 ? 0 : j);
    };
    const auto orbit = [&] {
        swf(rdram, sq::angle,
            reduce(static_cast<float>(static_cast<double>(lwf(rdram, sq::angle)) + k(rdram, 0xB60)), k(rdram, 0xB68),
                   k(rdram, 0xB70)));
        sy = sy + 20.0f;
    };
    if (n >= 22 && n <= 36) {
        switch (n) {
        case 22:
        case 25:
            if (static_cast<double>(std::fabs(h - sy)) < k(rdram, 0xB58)) {
                h = static_cast<float>(static_cast<double>(h) + k(rdram, 0xB58));
            }
            break;
        case 31:
            if (lh(rdram, sq::tall_flag) == 1) {
                d = static_cast<float>(static_cast<std::int16_t>(lh(rdram, sq::distances + 2 * 31))) - 200.0f;
                h = 100.0f;
                sy = sy + 50.0f;
            }
            orbit();
            break;
        case 32: orbit(); break;
        case 33:
            if (arena_kind(rdram, ctx) == arena_without_view_angle) {
                swf(rdram, sq::angle,
                    reduce(static_cast<float>(k(rdram, 0xB98) * static_cast<double>(-facing(rdram, p))),
                           k(rdram, 0xBA0), k(rdram, 0xBA8)));
            } else {
                const std::uint32_t j = side_index();
                const float a = static_cast<float>(
                    k(rdram, 0xBB0) * static_cast<double>(lwf(rdram, sq::side_angles + 4 * j) - facing(rdram, p)));
                swf(rdram, sq::angle, reduce(a, k(rdram, 0xBB8), k(rdram, 0xBC0)));
                sx = sx + static_cast<float>(static_cast<std::int16_t>(lh(rdram, sq::side_offsets + 2 * j)));
            }
            sy = sy + 20.0f;
            h = h + height_offset(rdram, p);
            break;
        case 34: {
            const float a =
                static_cast<float>(k(rdram, 0xB80) * (k(rdram, 0xB78) - static_cast<double>(facing(rdram, p))));
            swf(rdram, sq::angle, reduce(a, k(rdram, 0xB88), k(rdram, 0xB90)));
            sy = sy + 40.0f;
            break;
        }
        case 35: {
            const float a = static_cast<float>(k(rdram, 0xBC8) * static_cast<double>(-facing(rdram, p)));
            swf(rdram, sq::angle, reduce(a, k(rdram, 0xBD0), k(rdram, 0xBD8)));
            break;
        }
        case 36:
            if (arena_kind(rdram, ctx) == arena_without_view_angle) {
                sx = 0.0f;
                sz = -1250.0f;
                swf(rdram, sq::angle, 0.0f);
            } else {
                const std::uint32_t j = side_index();
                swf(rdram, sq::angle,
                    static_cast<float>(k(rdram, 0xBE0) * static_cast<double>(lwf(rdram, sq::spot_angles + 4 * j))));
                sx = static_cast<float>(static_cast<std::int16_t>(lh(rdram, sq::spot_x + 2 * j)));
                sz = static_cast<float>(static_cast<std::int16_t>(lh(rdram, sq::spot_z + 2 * j)));
            }
            sy = 200.0f;
            break;
        case 23:
        case 24:
        case 26:
        case 27:
        case 28:
        case 29:
        case 30: break;
        default: ::switch_error("func_800F270C", 0x800F270Cu, sq::shot_table);
        }
    }

    // View angle.
    float a = 0.0f;
    const bool plain_arena = arena_kind(rdram, ctx) != arena_without_view_angle;
    if (plain_arena) {
        const float t = lwf(rdram, sq::angle);
        if ((r & 0x80) != 0) {
            a = t;
        } else {
            float dd = t - ac;
            if (static_cast<double>(dd) > k(rdram, 0xBE8)) {
                dd = static_cast<float>(static_cast<double>(dd) - k(rdram, 0xBF0));
            } else if (static_cast<double>(dd) < k(rdram, 0xBF8)) {
                dd = static_cast<float>(static_cast<double>(dd) + k(rdram, 0xC00));
            }
            a = static_cast<float>(static_cast<double>(ac) + k(rdram, 0xC08) * static_cast<double>(dd));
        }
        if (kind > 31) {
            if (n != 33 && n != 36) {
                if (height_offset(rdram, p) == 0.0f && static_cast<double>(lwf(rdram, pp + 8)) >= k(rdram, 0xC30)) {
                    a = 0.0f;
                }
                if ((lw(rdram, match_rule_word) & 0x20000u) != 0) {
                    a = 0.0f;
                }
            }
        } else {
            const bool out = !on_floor(rdram, ctx, p0) || !on_floor(rdram, ctx, p1);
            if (out && static_cast<double>(h) < k(rdram, 0xC10)) {
                h = static_cast<float>(static_cast<double>(h) + k(rdram, 0xC18));
            }
            if ((height_offset(rdram, e0) == 0.0f && static_cast<double>(lwf(rdram, p0 + 8)) >= k(rdram, 0xC20)) ||
                (height_offset(rdram, e1) == 0.0f && static_cast<double>(lwf(rdram, p1 + 8)) >= k(rdram, 0xC28))) {
                const auto i = static_cast<std::int16_t>(lh(rdram, sq::rotation));
                a = lwf(rdram, sq::rotation_angles + static_cast<std::uint32_t>(4 * i));
            }
        }
    }

    // Eye, goals, easing and output.
    const float goals[6] = {sx + d * game_sin(rdram, ctx, a), h, sz + d * game_cos(rdram, ctx, a), sx, sy, sz};
    for (std::uint32_t j = 0; j < 6; ++j) {
        put(rdram, field::goal_eye + 4 * j, goals[j]);
    }
    ease_and_output(rdram, goals, (r & 0x80) != 0, sq::k(0xC38));

    const std::uint32_t sp = reg32(ctx->r29);
    for (unsigned m = 0; m < 6; ++m) {
        set_fpr_f64(ctx, 20 + 2 * m, ldf(rdram, sp + saved_fpr + 8 * m));
    }
    ctx->r16 = static_cast<std::int32_t>(lw(rdram, sp + saved_gpr));
    ctx->r17 = static_cast<std::int32_t>(lw(rdram, sp + saved_gpr + 4));
    ctx->r18 = static_cast<std::int32_t>(lw(rdram, sp + saved_gpr + 8));
    ctx->r19 = static_cast<std::int32_t>(lw(rdram, sp + saved_gpr + 12));
    ctx->r31 = static_cast<std::int32_t>(lw(rdram, sp + saved_ra));
}

} // namespace

// Sequence camera step: a0 the request (s16; subject slot + 1 in bits 8-10), a1 the frame list.
void func_800F270C(std::uint8_t* rdram, GuestContext* ctx) {
    const auto r = static_cast<std::int16_t>(reg32(ctx->r4));
    const std::uint32_t list = reg32(ctx->r5);
    StackFrame frame(ctx, sq::frame_size);
    for (unsigned m = 0; m < 6; ++m) {
        sdf(rdram, frame.at(saved_fpr + 8 * m), fpr_f64(ctx, 20 + 2 * m));
    }
    sw(rdram, frame.at(saved_gpr), static_cast<std::uint32_t>(ctx->r16));
    sw(rdram, frame.at(saved_gpr + 4), static_cast<std::uint32_t>(ctx->r17));
    sw(rdram, frame.at(saved_gpr + 8), static_cast<std::uint32_t>(ctx->r18));
    sw(rdram, frame.at(saved_gpr + 12), static_cast<std::uint32_t>(ctx->r19));
    sw(rdram, frame.at(saved_ra), static_cast<std::uint32_t>(ctx->r31));

    const std::int32_t p = (r >> 8) - 1;
    const std::int32_t kind = r & 0x3F;
    float sx = 0.0f, sy = 0.0f, sz = 0.0f;
    if (static_cast<std::uint32_t>(p) < 4) {
        sx = lwf(rdram, point_of(p));
        sy = lwf(rdram, point_of(p) + 4);
        sz = -lwf(rdram, point_of(p) + 8);
    }
    if (kind < 32 && lh(rdram, match_decided_flag) == 0) {
        const std::uint32_t p0 = point_of(static_cast<std::int16_t>(lh(rdram, list)));
        const std::uint32_t p1 = point_of(static_cast<std::int16_t>(lh(rdram, list + 2)));
        const float dx = lwf(rdram, p0) - lwf(rdram, p1), dz = lwf(rdram, p0 + 8) - lwf(rdram, p1 + 8);
        float d = game_sqrt(rdram, ctx, dx * dx + dz * dz);
        d = d < 200.0f ? d : 200.0f;
        const float w = static_cast<float>(k(rdram, 0xAD8) * static_cast<double>(d));
        const double pair_weight = k(rdram, 0xAE8) * static_cast<double>(w);
        const double own_weight = k(rdram, 0xAE0) - static_cast<double>(w);
        const auto blend = [&](float sum, float own) {
            return static_cast<float>(static_cast<double>(sum) * pair_weight + static_cast<double>(own) * own_weight);
        };
        sx = blend(lwf(rdram, p0) + lwf(rdram, p1), sx);
        sy = blend(lwf(rdram, p0 + 4) + lwf(rdram, p1 + 4), sy);
        sz = blend(-(lwf(rdram, p0 + 8) + lwf(rdram, p1 + 8)), sz);
    }
    const float a = game_atan2(rdram, ctx, at(rdram, field::smooth_eye) - at(rdram, field::smooth_target),
                               at(rdram, field::smooth_eye + 8) - at(rdram, field::smooth_target + 8));
    ctx->r16 = p;
    ctx->r17 = sign_extend32(list);
    ctx->r18 = kind;
    ctx->r19 = r;
    set_fpr_f32(ctx, 28, sx);
    set_fpr_f32(ctx, 22, sy);
    set_fpr_f32(ctx, 30, sz);
    set_fpr_f32(ctx, 12, a);
    set_fpr_f64(ctx, 2, k(rdram, 0xAF0));
    camera_step_large_tail(rdram, ctx);
}

namespace tvn2::play {

// f12 the current view angle, f2 (double) the top of its range: reduced into range, then the body.
void camera_step_large_tail(std::uint8_t* rdram, GuestContext* ctx) {
    const float a = fpr_f32(ctx, 12);
    const double top = fpr_f64(ctx, 2);
    if (static_cast<double>(a) > top) {
        set_fpr_f64(ctx, 0, static_cast<double>(a) - top);
        func_800F2974(rdram, ctx);
        return;
    }
    sequence_body(rdram, ctx, reduce(a, top, k(rdram, 0xAF8)));
}

} // namespace tvn2::play

// f0 (double) the current view angle after one subtraction of f2 (double): reduced further,
// brought above 0, then the body.
void func_800F2974(std::uint8_t* rdram, GuestContext* ctx) {
    const double top = fpr_f64(ctx, 2);
    sequence_body(rdram, ctx, reduce(static_cast<float>(fpr_f64(ctx, 0)), top, k(rdram, 0xAF8)));
}
