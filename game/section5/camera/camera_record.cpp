// 3D play overlay: the camera record's small routines and the camera step. The camera step reads
// the pending CameraRequest, refreshes where each participant stands, builds the frame list of
// the participants the camera must frame, runs the group, sequence or pair camera, and eases the
// roll. The output copy and the participant music track live here too.
//
// Slot numbers read from guest memory (a target slot, the request's participant) only select
// bits of a mask or records through the accessors. The match flow's camera masks are reached
// through the function lookup; this section's cameras and the engine's routines are called
// directly.
#include "tvn2/play/camera_record.h"
#include "../play_math.h"
#include "tvn2/engine.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/play_mode.h"
#include "tvn2/play/screen.h"
#include "tvn2/sound_effects.h"

#include "quorix/sections.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::camera;

namespace {

constexpr std::uint32_t pair_rule = 0x200u; // MatchRuleWord: every slot is framed

bool present(const std::uint8_t* rdram, std::uint32_t i) {
    return lh(rdram, match::selection_ids + 2 * i) >= 0;
}

float at(const std::uint8_t* rdram, std::uint32_t f) {
    return lwf(rdram, record + f);
}
void put(std::uint8_t* rdram, std::uint32_t f, float v) {
    swf(rdram, record + f, v);
}

void ease_roll(std::uint8_t* rdram, GuestContext* ctx) {
    const float g = at(rdram, field::roll_goal);
    float c = at(rdram, field::roll);
    if (!(g == c)) {
        const double k = ldf(rdram, k_roll_easing);
        c = static_cast<float>(static_cast<double>(c) + k * static_cast<double>(g - c));
        put(rdram, field::roll, c);
        if (static_cast<double>(call_f12(rdram, ctx, func_80004494, c)) < k) {
            put(rdram, field::roll, 0.0f);
        }
    }
}

} // namespace

void tvn2::play::camera::ease_and_output(std::uint8_t* rdram, const float goals[6], bool cut, std::uint32_t factors) {
    for (std::uint32_t j = 0; j < 6; ++j) {
        const float q = goals[j];
        float c = q;
        if (!cut) {
            const double kj = ldf(rdram, factors + 8 * j);
            c = at(rdram, field::smooth_eye + 4 * j);
            const float e = static_cast<float>(kj * static_cast<double>(c - q));
            c = static_cast<double>(std::fabs(e)) >= kj ? c - e : q;
        }
        put(rdram, field::smooth_eye + 4 * j, c);
    }
    for (std::uint32_t j = 0; j < 6; ++j) {
        put(rdram, field::last_eye + 4 * j, at(rdram, field::smooth_eye + 4 * j));
    }
    for (std::uint32_t p = 0; p < 2; ++p) {
        const std::uint32_t from = field::smooth_eye + 12 * p;
        const std::uint32_t to = p == 0 ? field::eye : field::target;
        put(rdram, to, at(rdram, from));
        put(rdram, to + 4, at(rdram, from + 4));
        put(rdram, to + 8, -at(rdram, from + 8));
    }
}

// 3D step (a0 the frame's screen-step result): the camera step, the view of this frame from the
// camera's eye, target and roll, the participants' models and one light refresh in turn, the
// scene's effect and object steps, the HUD, the draw order, and the frame's submission.
void func_800F0054(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x38);
    sb(rdram, tvn2::reuse_effect_choice, static_cast<std::uint8_t>(call(rdram, ctx, func_80142BA0)));
    call(rdram, ctx, func_800F0528, s);
    const std::uint32_t view = view_records + 8 * (lw(rdram, view_index) & 1u);
    const float roll = static_cast<float>(ldf(rdram, k_roll_radians) * static_cast<double>(at(rdram, field::roll)));
    set_stack_arg(rdram, ctx, 4, lw(rdram, record + field::eye + 8));
    set_stack_arg(rdram, ctx, 5, lw(rdram, record + field::target));
    set_stack_arg(rdram, ctx, 6, lw(rdram, record + field::target + 4));
    set_stack_arg(rdram, ctx, 7, lw(rdram, record + field::target + 8));
    call(rdram, ctx, func_8000E3AC, view, bits_of(roll), lw(rdram, record + field::eye),
         lw(rdram, record + field::eye + 4));
    call(rdram, ctx, func_800205CC);
    if (s == 0) {
        set_fpr_f32(ctx, 12, -1.0f);
        func_8001D2F0(rdram, ctx);
    }
    const auto count = static_cast<std::int32_t>(lh(rdram, participant_count));
    const auto counter = static_cast<std::int32_t>(lw(rdram, frame_counter));
    std::int32_t n = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (!present(rdram, i)) {
            continue;
        }
        call(rdram, ctx, func_8001504C, i);
        const float m = call_f12(rdram, ctx, func_80004494, lwf(rdram, model(i) + model_field::lean));
        const float b = static_cast<double>(m) > ldf(rdram, k_model_threshold)
                            ? lwf(rdram, model(i) + model_field::height_offset)
                            : 0.0f;
        call(rdram, ctx, func_80014A40, i, bits_of(90.0f), bits_of(b));
        // A zero count would trap on the console; no light is refreshed then. -1 divides to 0.
        if (count != 0 && (count == -1 ? 0 : counter % count) == n) {
            call(rdram, ctx, func_80001DA4, actor_record(i), record + field::light, lbu(rdram, light_colour),
                 lbu(rdram, light_colour + 1));
        }
        ++n;
    }
    if ((s & 0xFFFFu) == 0 && (lbu(rdram, tvn2::reuse_effect_choice) == 0 || call(rdram, ctx, func_80142BCC) != 0)) {
        call(rdram, ctx, func_80020104);
        call(rdram, ctx, func_80022754);
        call(rdram, ctx, func_8001E93C);
    }
    call(rdram, ctx, func_800172BC,
         static_cast<std::uint32_t>(
             static_cast<std::int32_t>(static_cast<std::int16_t>(lhu(rdram, match_decided_flag) | s))));
    call(rdram, ctx, func_800025D8);
    call(rdram, ctx, func_80002700, 1);
    call(rdram, ctx, func_800EC684, s);
    call(rdram, ctx, func_800E8CFC);
    call(rdram, ctx, func_800182F0);
    call(rdram, ctx, func_80015B60);
    call(rdram, ctx, func_800032EC, view);
    sw(rdram, view_index, lw(rdram, view_index) ^ 1u);
    sw(rdram, frame_counter, lw(rdram, frame_counter) + 1);
}

// Output copy (a0 six f32: eye x, y, z, target x, y, z in the camera frame): CameraRecord eye and
// target with z negated.
void func_800F045C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a0 = reg32(ctx->r4);
    for (std::uint32_t p = 0; p < 2; ++p) {
        const std::uint32_t from = a0 + 12 * p;
        const std::uint32_t to = record + (p == 0 ? field::eye : field::target);
        swf(rdram, to, lwf(rdram, from));
        swf(rdram, to + 4, lwf(rdram, from + 4));
        swf(rdram, to + 8, -lwf(rdram, from + 8));
    }
}

// Participant music track (a0 s16 id): +0x7C = 19 + the id's row value when that lies in 0-31,
// else -1; v0 = 1 when a track was set.
void func_800F04B0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    const auto id = static_cast<std::int16_t>(reg32(ctx->r4));
    sh(rdram, record + field::track_id, static_cast<std::uint16_t>(id));
    std::int16_t track = -1;
    if (id >= 0) {
        const std::uint32_t v =
            call(rdram, ctx, func_80009F44, static_cast<std::uint32_t>(static_cast<std::int32_t>(id)));
        if ((v & 0xFFE0u) == 0) {
            track = static_cast<std::int16_t>(v + 19);
        }
    }
    sh(rdram, record + field::track, static_cast<std::uint16_t>(track));
    set_result32(ctx, track > 0 ? 1 : 0);
}

// v0 = the participant music track (+0x7C).
void func_800F051C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lh(rdram, record + field::track));
}

// Camera step (a0 the frame's screen-step result; non-zero runs no mode step).
void func_800F0528(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t list = frame.at(0x18); // four s16 slots
    const auto r = static_cast<std::int16_t>(lhu(rdram, request));
    if (r == -1) {
        sh(rdram, request, 0);
        sh(rdram, request_seen, 0);
        ease_roll(rdram, ctx);
        return;
    }
    sh(rdram, request_seen, 1);
    if ((r & 0x3F) == 33) {
        const std::int32_t p = static_cast<std::int8_t>(static_cast<std::uint32_t>(r) >> 8) - 1;
        call(rdram, ctx, func_800E8948, static_cast<std::uint32_t>(p),
             static_cast<std::uint32_t>(
                 static_cast<std::int32_t>(lh(rdram, character_words + 2u * static_cast<std::uint32_t>(p)))));
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        sh(rdram, list + 2 * i, static_cast<std::uint16_t>(i));
        if (present(rdram, i)) {
            const std::uint32_t m = model(i) + model_field::position;
            swf(rdram, point(i), -lwf(rdram, m));
            swf(rdram, point(i) + 4, lwf(rdram, m + 4));
            swf(rdram, point(i) + 8, lwf(rdram, m + 8));
        }
    }
    const std::uint32_t mask = call(rdram, ctx, get_function(camera::routine::camera_mask));
    std::uint32_t count = 0;
    if ((lw(rdram, match_rule_word) & pair_rule) != 0) {
        count = 4;
    } else {
        for (std::uint32_t i = 0; i < 4; ++i) {
            if (present(rdram, i) && (mask & (1u << i)) != 0) {
                sh(rdram, list + 2 * count, static_cast<std::uint16_t>(i));
                ++count;
            }
        }
    }
    for (std::uint32_t n = 0; n < count; ++n) {
        const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, list + 2 * n)));
        if ((mask & (1u << (u & 31u))) == 0) {
            continue;
        }
        const std::uint32_t o = call(rdram, ctx, func_800FB740, u);
        if ((mask & (1u << (o & 31u))) == 0) {
            continue;
        }
        const std::uint32_t v = call(rdram, ctx, func_8001170C, u);
        const std::uint32_t low = v & 0xFFFFu;
        if (lhu(rdram, request) == 0 && v != 0 && !(low >= 8 && low <= 11)) {
            sh(rdram, request, static_cast<std::uint16_t>((v + 19) | ((u + 1) << 8)));
        }
        sb(rdram, tvn2::sfx::rumble_variant + u, static_cast<std::uint8_t>(call(rdram, ctx, func_80128580, u)));
    }
    if ((s & 0xFFFFu) == 0) {
        const auto now = static_cast<std::int16_t>(lhu(rdram, request));
        if (lh(rdram, request_seen) == 0) {
            put(rdram, field::roll_goal, 0.0f);
        } else if (count >= 3 && (now & 0x20) == 0) {
            call(rdram, ctx, func_800F08E8);
            sh(rdram, request, 0);
            put(rdram, field::roll_goal, 0.0f);
            sh(rdram, sequence_ran, 0);
        } else if ((now & 0x3C) >= 20 && (now & 0x700) != 0) {
            if (lh(rdram, sequence_ran) == 0) {
                sh(rdram, request, static_cast<std::uint16_t>(now | 0x40));
            }
            call(rdram, ctx, func_800F270C,
                 static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(lhu(rdram, request)))),
                 list);
            sh(rdram, request, 0);
            sh(rdram, sequence_ran, 1);
        } else {
            call(rdram, ctx, func_800F11A4, static_cast<std::uint32_t>(static_cast<std::int32_t>(now)), list);
            put(rdram, field::roll_goal, 0.0f);
            sh(rdram, sequence_ran, 0);
        }
    }
    ease_roll(rdram, ctx);
}
