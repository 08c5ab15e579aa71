// 3D play overlay: the pair camera. It frames the first two participants of the frame list: a
// wanted target between them and a wanted eye from a zoom that follows their spread or from one
// of eighteen fixed shots, a swing of the eye toward the wanted view angle, goals that move once
// the wanted eye drifts far enough (or every frame for the fixed shots) and easing toward them.
//
// The routine runs as five pieces on the 112-byte frame of func_800F11A4: func_800F11A4 computes
// the wanted points and enters camera_angle_wrap_tail, which (through func_800F2030 when the
// current view angle is above the range) reduces that angle and enters camera_step_tail, which
// (through func_800F20B8 likewise) reduces the wanted view angle and runs the rest. The wanted
// points travel between the pieces in the registers the game keeps them in: s3 = Tx (bit
// pattern), fp = Ty, f30 = Tz, f24 = Ex, f22 = Ey, f26 = Ez; s0 holds the reduced current angle.
// The last piece restores the registers func_800F11A4 saved; its frame is popped on return.
#include "../play_math.h"
#include "tvn2/play/camera_record.h"

#include "guestos/errors.h"
#include "quorix/sections.h"

#include <bit>
#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::camera;

namespace {

// Frame layout: the request halfword at 0x16, f20-f30 from 0x18, s0-s7 from 0x48, fp, ra.
constexpr std::uint32_t saved_fpr = 0x18, saved_gpr = 0x48, saved_fp = 0x68, saved_ra = 0x6C;

// Random draws of the 7-11 pick before a repeat is taken: the seed word is guest data, and the
// generator must not be able to hold the loop forever.
constexpr int random_draw_limit = 1000;

double k(const std::uint8_t* rdram, std::uint32_t low) {
    return ldf(rdram, pair::k(low));
}
float at(const std::uint8_t* rdram, std::uint32_t f) {
    return lwf(rdram, record + f);
}
void put(std::uint8_t* rdram, std::uint32_t f, float v) {
    swf(rdram, record + f, v);
}
std::int16_t shot(const std::uint8_t* rdram) {
    return static_cast<std::int16_t>(lh(rdram, pair::shot_number));
}
void set_shot(std::uint8_t* rdram, std::int32_t v) {
    sh(rdram, pair::shot_number, static_cast<std::uint16_t>(v));
}
std::int32_t random_number(std::uint8_t* rdram, GuestContext* ctx) {
    return static_cast<std::int32_t>(call(rdram, ctx, func_80032050));
}
bool on_floor(std::uint8_t* rdram, GuestContext* ctx, float x, float z) {
    set_fpr_f32(ctx, 12, x);
    set_fpr_f32(ctx, 14, z);
    return call(rdram, ctx, func_80014C70) != 0;
}

float bits_to_f32(std::int64_t r) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(r));
}
std::int64_t f32_to_bits(float v) {
    return static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v));
}

struct Wanted {
    float tx, ty, tz, ex, ey, ez;
};

Wanted wanted_from(GuestContext* ctx) {
    return {bits_to_f32(ctx->r19), bits_to_f32(ctx->r30), fpr_f32(ctx, 30),
            fpr_f32(ctx, 24),      fpr_f32(ctx, 22),      fpr_f32(ctx, 26)};
}
void wanted_to(GuestContext* ctx, const Wanted& w) {
    ctx->r19 = f32_to_bits(w.tx);
    ctx->r30 = f32_to_bits(w.ty);
    set_fpr_f32(ctx, 30, w.tz);
    set_fpr_f32(ctx, 24, w.ex);
    set_fpr_f32(ctx, 22, w.ey);
    set_fpr_f32(ctx, 26, w.ez);
}

// Swing, goals, easing and output (the body of func_800F20B8), then the saved registers back.
void pair_camera_finish(std::uint8_t* rdram, GuestContext* ctx, float aw) {
    const float ac = bits_to_f32(ctx->r16);
    Wanted w = wanted_from(ctx);
    float diff = ac - aw;
    if (static_cast<double>(diff) > k(rdram, 0xA70)) {
        diff = static_cast<float>(static_cast<double>(diff) - k(rdram, 0xA78));
    } else if (static_cast<double>(diff) < k(rdram, 0xA80)) {
        diff = static_cast<float>(static_cast<double>(diff) + k(rdram, 0xA88));
    }
    if (static_cast<double>(std::fabs(diff)) > k(rdram, 0xA90)) {
        const float t = static_cast<float>(static_cast<double>(aw) + k(rdram, 0xA98) * static_cast<double>(diff));
        const float dx = w.ex - w.tx, dz = w.ez - w.tz;
        const float r = game_sqrt(rdram, ctx, dx * dx + dz * dz);
        w.ex = w.tx + r * game_sin(rdram, ctx, t);
        w.ez = w.tz + r * game_cos(rdram, ctx, t);
    } else if (ac != 0.0f && shot(rdram) == 0) {
        set_shot(rdram, 19);
    }
    const float gx = at(rdram, field::smooth_eye) - w.ex;
    const float gy = at(rdram, field::smooth_target + 4) - w.ty;
    const float gz = at(rdram, field::smooth_eye + 8) - w.ez;
    if (shot(rdram) >= 4 || game_sqrt(rdram, ctx, gx * gx + gy * gy + gz * gz) >= 80.0f) {
        const float goals[6] = {w.ex, w.ey, w.ez, w.tx, w.ty, w.tz};
        for (std::uint32_t j = 0; j < 6; ++j) {
            put(rdram, field::goal_eye + 4 * j, goals[j]);
        }
    }
    if (w.ty >= 250.0f) {
        put(rdram, field::goal_target + 4, static_cast<float>(k(rdram, 0xAA0) * static_cast<double>(w.ty)));
    }
    const std::uint32_t sp = reg32(ctx->r29);
    const bool cut = (lhu(rdram, sp + pair::saved_request) & 0x80u) != 0;
    float goals[6];
    for (std::uint32_t j = 0; j < 6; ++j) {
        goals[j] = at(rdram, field::goal_eye + 4 * j);
    }
    ease_and_output(rdram, goals, cut, pair::k(0xAA8));
    for (unsigned n = 0; n < 6; ++n) {
        set_fpr_f64(ctx, 20 + 2 * n, ldf(rdram, sp + saved_fpr + 8 * n));
    }
    std::int64_t* const s_regs[8] = {&ctx->r16, &ctx->r17, &ctx->r18, &ctx->r19,
                                     &ctx->r20, &ctx->r21, &ctx->r22, &ctx->r23};
    for (std::uint32_t n = 0; n < 8; ++n) {
        *s_regs[n] = static_cast<std::int32_t>(lw(rdram, sp + saved_gpr + 4 * n));
    }
    ctx->r30 = static_cast<std::int32_t>(lw(rdram, sp + saved_fp));
    ctx->r31 = static_cast<std::int32_t>(lw(rdram, sp + saved_ra));
}

// The end that func_800F2030 and camera_angle_wrap_tail share: the current angle kept in s0,
// the wanted view angle computed and camera_step_tail entered.
void enter_step_tail(std::uint8_t* rdram, GuestContext* ctx, float ac) {
    const Wanted w = wanted_from(ctx);
    ctx->r16 = f32_to_bits(ac);
    const float aw = game_atan2(rdram, ctx, w.ex - w.tx, w.ez - w.tz);
    set_fpr_f32(ctx, 12, aw);
    set_fpr_f64(ctx, 2, k(rdram, 0xA60));
    camera_step_tail(rdram, ctx);
}

} // namespace

// Pair camera step: a0 the request (s16), a1 the frame list (four s16). Updates CameraRecord.
void func_800F11A4(std::uint8_t* rdram, GuestContext* ctx) {
    const auto request = static_cast<std::int16_t>(reg32(ctx->r4));
    const std::uint32_t list = reg32(ctx->r5);
    StackFrame frame(ctx, pair::frame_size);
    for (unsigned n = 0; n < 6; ++n) {
        sdf(rdram, frame.at(saved_fpr + 8 * n), fpr_f64(ctx, 20 + 2 * n));
    }
    const std::int64_t s_regs[8] = {ctx->r16, ctx->r17, ctx->r18, ctx->r19, ctx->r20, ctx->r21, ctx->r22, ctx->r23};
    for (std::uint32_t n = 0; n < 8; ++n) {
        sw(rdram, frame.at(saved_gpr + 4 * n), static_cast<std::uint32_t>(s_regs[n]));
    }
    sw(rdram, frame.at(saved_fp), static_cast<std::uint32_t>(ctx->r30));
    sw(rdram, frame.at(saved_ra), static_cast<std::uint32_t>(ctx->r31));
    sh(rdram, frame.at(pair::saved_request), static_cast<std::uint16_t>(request));

    const auto e0 = static_cast<std::int16_t>(lh(rdram, list));
    const auto e1 = static_cast<std::int16_t>(lh(rdram, list + 2));
    const std::uint32_t p0 = point(static_cast<std::uint32_t>(e0)), p1 = point(static_cast<std::uint32_t>(e1));
    const float x0 = lwf(rdram, p0), y0 = lwf(rdram, p0 + 4), z0 = lwf(rdram, p0 + 8);
    const float x1 = lwf(rdram, p1), y1 = lwf(rdram, p1 + 4), z1 = lwf(rdram, p1 + 8);

    // Wanted target and zoom.
    const float sx = static_cast<float>(k(rdram, 0x988) * static_cast<double>(std::fabs(x0 - x1)));
    const float sy = std::fabs(y0 - y1);
    const float sz = std::fabs(z0 - z1);
    float m = sx > sz ? sx : sz;
    if (m < sy) {
        m = sy;
    }
    const float d = static_cast<float>(k(rdram, 0x990) * static_cast<double>(m));
    const double centre = k(rdram, 0x998);
    Wanted w{};
    w.tx = static_cast<float>(static_cast<double>(x0 + x1) * centre);
    w.ty = static_cast<float>(static_cast<double>(y0 + y1) * centre);
    w.tz = static_cast<float>(static_cast<double>(-(z0 + z1)) * centre);
    float c = 0.0f;
    if (static_cast<double>(d) < k(rdram, 0x9A0)) {
        c = static_cast<double>(sy) < k(rdram, 0x9A8) ? 2.0f : 4.0f;
    } else if (static_cast<double>(w.tz) < k(rdram, 0x9B0)) {
        c = static_cast<float>(static_cast<double>(d) * k(rdram, 0x9C8));
    } else if (static_cast<double>(d) < k(rdram, 0x9B8)) {
        c = 8.0f;
    } else if (static_cast<double>(d) < k(rdram, 0x9C0)) {
        c = 16.0f;
        w.tx = static_cast<float>(static_cast<double>(w.tx) * centre);
        w.tz = static_cast<float>(static_cast<double>(w.tz) * centre);
    } else {
        c = 21.0f;
        w.tx = 0.0f;
        w.tz = 0.0f;
    }
    if ((request & 0x80) != 0) {
        put(rdram, field::zoom, c);
    } else {
        const float g = at(rdram, field::zoom);
        put(rdram, field::zoom,
            static_cast<float>(static_cast<double>(g) - k(rdram, 0x9D0) * static_cast<double>(g - c)));
    }
    const float h = game_sqrt(rdram, ctx, sx * sx + sz * sz);
    const bool out = !on_floor(rdram, ctx, x0, z0) || !on_floor(rdram, ctx, x1, z1);

    // Shot selection.
    std::int16_t frames = static_cast<std::int16_t>(lh(rdram, pair::shot_frames));
    const bool active = lh(rdram, pair::shot_active) != 0;
    if (request != 0) {
        if (active && (request & 0x3F) == shot(rdram)) {
            ++frames;
        } else {
            frames = 0;
            set_shot(rdram, request & 0x3F);
            sh(rdram, pair::shot_active, 1);
        }
    } else {
        std::uint32_t s = 0;
        const std::uint32_t mask = call(rdram, ctx, get_function(camera::routine::camera_mask));
        for (const std::int16_t e : {e0, e1}) {
            const std::uint32_t target = call(rdram, ctx, func_800FB740, static_cast<std::uint32_t>(e));
            if (((mask >> (target & 31u)) & 1u) != 0) {
                s |= call(rdram, ctx, func_8001170C, static_cast<std::uint32_t>(e));
            }
        }
        const auto phase = static_cast<std::int32_t>(s);
        if (s == 0) {
            sh(rdram, pair::shot_active, 0);
            set_shot(rdram, 0);
        } else if (active) {
            ++frames;
        } else {
            sh(rdram, pair::shot_active, 1);
            if (phase >= 9) {
                set_shot(rdram, 0);
                if (phase == 9) {
                    set_shot(rdram, 15 + random_number(rdram, ctx) % 4);
                }
            } else {
                const std::int16_t last = static_cast<std::int16_t>(lh(rdram, pair::last_random));
                std::int32_t pick = 0;
                for (int tries = 0; tries < random_draw_limit; ++tries) {
                    pick = 7 + random_number(rdram, ctx) % 5;
                    if (pick != last) {
                        break;
                    }
                }
                set_shot(rdram, pick);
                sh(rdram, pair::last_random, static_cast<std::uint16_t>(pick));
                if (phase == 8) {
                    const std::uint32_t a = call(rdram, ctx, func_800FB68C, static_cast<std::uint32_t>(e0));
                    const std::uint32_t b = call(rdram, ctx, func_800FB68C, static_cast<std::uint32_t>(e1));
                    if (((a | b) & 0x10u) != 0) {
                        if (shot(rdram) == 10) {
                            set_shot(rdram, 13);
                        }
                        const bool first = (a & 0x10u) != 0;
                        const float fx = first ? x0 : x1, ox = first ? x1 : x0;
                        swf(rdram, pair::shot13_angle, game_atan2(rdram, ctx, fx - ox, -sz));
                    } else {
                        sh(rdram, pair::shot_active, 0);
                        set_shot(rdram, 0);
                    }
                } else if (static_cast<double>(h) > k(rdram, 0x9D8)) {
                    set_shot(rdram, 0);
                }
            }
            frames = 0;
        }
    }
    sh(rdram, pair::shot_frames, static_cast<std::uint16_t>(frames));

    // Wanted eye by shot.
    const std::int16_t n = shot(rdram);
    if (n >= 1 && n <= 18) {
        const float tx = w.tx, ty = w.ty, tz = w.tz;
        const auto eye = [&](float x, float y, float z) {
            w.ex = x;
            w.ey = y;
            w.ez = z;
        };
        switch (n) {
        case 1: eye(tx - 380.0f, 300.0f, tz + 380.0f); break;
        case 2: eye(tx - 600.0f, 500.0f, tz + 600.0f); break;
        case 3: eye(tx - 700.0f, 800.0f, tz + 700.0f); break;
        case 4: eye(tx - 100.0f, out ? 400.0f : 130.0f, tz + 300.0f); break;
        case 5: {
            eye(-500.0f, 500.0f, -500.0f);
            w.tx = 0.0f;
            w.ty = 200.0f;
            w.tz = 0.0f;
            const float smoothed[6] = {-500.0f, 500.0f, -500.0f, 0.0f, 200.0f, 0.0f};
            for (std::uint32_t j = 0; j < 6; ++j) {
                put(rdram, field::smooth_eye + 4 * j, smoothed[j]);
            }
            break;
        }
        case 6: eye(250.0f, 350.0f, 250.0f); break;
        case 7: eye(tx + 100.0f, ty + 300.0f, tz + 200.0f); break;
        case 8: eye(tx + 400.0f, out ? 300.0f : 200.0f, tz); break;
        case 9: eye(tx - 400.0f, out ? 300.0f : 150.0f, tz + 100.0f); break;
        case 10: eye(tx, out ? 400.0f : 130.0f, tz + 300.0f); break;
        case 11: eye(tx, out ? 400.0f : 700.0f - ty, tz + 100.0f); break;
        case 12:
            if (out || 180.0f - ty >= 60.0f) {
                eye(tx + 10.0f, 400.0f, tz + 100.0f);
            } else {
                eye(tx + 10.0f, 180.0f - ty, tz + 300.0f - ty);
            }
            if (!out && frames >= 41) {
                set_shot(rdram, 7 + random_number(rdram, ctx) % 5);
            }
            break;
        case 13: {
            const float a = lwf(rdram, pair::shot13_angle);
            const float ex = tx + 300.0f * game_sin(rdram, ctx, a);
            eye(ex, out ? 400.0f : 130.0f, tz - 300.0f * game_cos(rdram, ctx, a));
            break;
        }
        case 14: {
            const float px = lwf(rdram, point(1)), py = lwf(rdram, point(1) + 4), pz = lwf(rdram, point(1) + 8);
            w.tx = px;
            w.ty = py;
            w.tz = 30.0f - pz;
            eye(px, 50.0f - py, 50.0f - pz);
            break;
        }
        case 15:
            if (ty >= 230.0f) {
                eye(tx + 200.0f, 120.0f, tz + 200.0f);
            } else {
                eye(tx, 400.0f, tz + 400.0f);
            }
            break;
        case 16: eye(tx, ty + 400.0f, tz + 200.0f); break;
        case 17:
            if (tz >= 0.0f) {
                eye(0.0f, 150.0f, 430.0f);
            } else {
                eye(tx >= 0.0f ? 430.0f : -430.0f, 150.0f, 0.0f);
            }
            break;
        case 18:
            if (ty >= 230.0f) {
                eye(tx >= 0.0f ? 430.0f : -430.0f, 600.0f, tz >= 0.0f ? 430.0f : -430.0f);
            } else {
                eye(tx >= 0.0f ? 480.0f : -480.0f, 120.0f, tz + 150.0f);
            }
            break;
        default: ::switch_error("func_800F11A4", 0x800F11A4u, pair::shot_table);
        }
    } else {
        // Free camera.
        if (!on_floor(rdram, ctx, w.tx, w.tz)) {
            w.tx = static_cast<float>(static_cast<double>(w.tx) * k(rdram, 0xA28));
            w.tz = static_cast<float>(static_cast<double>(w.tz) * k(rdram, 0xA28));
        }
        const float g = at(rdram, field::zoom);
        w.ex = w.tx;
        w.ey = 40.0f * g + 300.0f;
        w.ez = w.tz + 350.0f + 80.0f * g;
        const bool deep = (lwf(rdram, model(static_cast<std::uint32_t>(e0)) + model_field::height_offset) == 0.0f &&
                           static_cast<double>(z0) >= k(rdram, 0xA30)) ||
                          (lwf(rdram, model(static_cast<std::uint32_t>(e1)) + model_field::height_offset) == 0.0f &&
                           static_cast<double>(z1) >= k(rdram, 0xA38));
        if (deep && (static_cast<double>(z0) <= k(rdram, 0xA40) || static_cast<double>(z1) <= k(rdram, 0xA40))) {
            w.tz = static_cast<float>(k(rdram, 0xA48) * static_cast<double>(w.tz + 50.0f));
            w.ey = w.ey + 200.0f;
            w.ez = w.ez - 200.0f;
        }
    }

    // Current view angle, then the shared pieces.
    const float a = game_atan2(rdram, ctx, at(rdram, field::smooth_eye) - at(rdram, field::smooth_target),
                               at(rdram, field::smooth_eye + 8) - at(rdram, field::smooth_target + 8));
    wanted_to(ctx, w);
    set_fpr_f32(ctx, 2, a);
    set_fpr_f64(ctx, 4, k(rdram, 0xA50));
    camera_angle_wrap_tail(rdram, ctx);
}

namespace tvn2::play {

// f2 the current view angle, f4 (double) the top of its range: reduced into range.
void camera_angle_wrap_tail(std::uint8_t* rdram, GuestContext* ctx) {
    const float a = fpr_f32(ctx, 2);
    const double top = fpr_f64(ctx, 4);
    if (static_cast<double>(a) > top) {
        set_fpr_f64(ctx, 0, static_cast<double>(a) - top);
        func_800F2030(rdram, ctx);
        return;
    }
    float ac = a;
    for (int n = 0; ac < 0.0f && n < angle_step_limit; ++n) {
        ac = static_cast<float>(static_cast<double>(ac) + k(rdram, 0xA58));
    }
    enter_step_tail(rdram, ctx, ac);
}

// f12 the wanted view angle, f2 (double) the top of its range: reduced, then the body.
void camera_step_tail(std::uint8_t* rdram, GuestContext* ctx) {
    const float aw = fpr_f32(ctx, 12);
    const double top = fpr_f64(ctx, 2);
    if (static_cast<double>(aw) > top) {
        set_fpr_f64(ctx, 0, static_cast<double>(aw) - top);
        func_800F20B8(rdram, ctx);
        return;
    }
    float r = aw;
    for (int n = 0; r < 0.0f && n < angle_step_limit; ++n) {
        r = static_cast<float>(static_cast<double>(r) + k(rdram, 0xA68));
    }
    pair_camera_finish(rdram, ctx, r);
}

} // namespace tvn2::play

// f0 (double) the current view angle after one subtraction of f4 (double): reduced further,
// brought above 0, then the wanted view angle.
void func_800F2030(std::uint8_t* rdram, GuestContext* ctx) {
    const double top = fpr_f64(ctx, 4);
    auto ac = static_cast<float>(fpr_f64(ctx, 0));
    for (int n = 0; static_cast<double>(ac) > top && n < angle_step_limit; ++n) {
        ac = static_cast<float>(static_cast<double>(ac) - top);
    }
    for (int n = 0; ac < 0.0f && n < angle_step_limit; ++n) {
        ac = static_cast<float>(static_cast<double>(ac) + k(rdram, 0xA58));
    }
    enter_step_tail(rdram, ctx, ac);
}

// f0 (double) the wanted view angle after one subtraction of f2 (double): reduced further,
// brought above 0, then the swing, goals, easing and output.
void func_800F20B8(std::uint8_t* rdram, GuestContext* ctx) {
    const double top = fpr_f64(ctx, 2);
    auto aw = static_cast<float>(fpr_f64(ctx, 0));
    for (int n = 0; static_cast<double>(aw) > top && n < angle_step_limit; ++n) {
        aw = static_cast<float>(static_cast<double>(aw) - top);
    }
    for (int n = 0; aw < 0.0f && n < angle_step_limit; ++n) {
        aw = static_cast<float>(static_cast<double>(aw) + k(rdram, 0xA68));
    }
    pair_camera_finish(rdram, ctx, aw);
}

// Lies between the pair and sequence cameras: returns at once.
void func_800F26FC(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}
