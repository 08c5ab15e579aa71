// Front-end overlay: the camera path. A sub-overlay hands over its table of transitions (six
// keyframed tracks each: position x, y, z and three angles) and asks to move between numbered
// positions or to jump to one; the shell steps the tracks once a frame by the measured frame
// length and builds the frame's view from the published values, optionally turned toward a
// look-at point with a lagging dead zone, with the fixed projection or a field of view of its own.
//
// The table and the tracks are sub-overlay data: the table scan stops at an entry outside guest
// memory or after table_limit entries, a track is counted up to its end key but at most
// key_limit keys and only while its keys lie in guest memory, and a track address that cannot be
// read counts as a track without keys.
#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/sdk_math.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend::stage;

namespace {

constexpr std::uint32_t table_limit = 4096;
constexpr std::int32_t key_limit = 1024;
constexpr float target_distance = 500.0f;

// Table entries, track records and keys are word-aligned records (a misaligned word load traps
// on the console); anything else counts as unreadable.
bool readable(std::uint32_t addr, std::uint32_t bytes) {
    return (addr & 3u) == 0 && guestos::guest_range_ok(guestos::sign_extend_addr(addr), bytes);
}

std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

std::uint32_t track_word(std::uint32_t base, std::int32_t t) {
    return base + 4u * static_cast<std::uint32_t>(t);
}

// The transition table's entry i, 0 past its end.
std::uint32_t entry_at(const std::uint8_t* rdram, std::uint32_t i) {
    const std::uint32_t e = lw(rdram, camera_table) + 8u * i;
    return readable(e, 8) && lw(rdram, e) != 0 ? e : 0;
}

// The address of track t of the current transition; 0 when its record cannot be read.
std::uint32_t track(const std::uint8_t* rdram, std::int32_t t) {
    const std::uint32_t e = entry_at(rdram, lw(rdram, camera_current));
    if (e == 0) {
        return 0;
    }
    const std::uint32_t record = lw(rdram, e);
    return readable(record, 24) ? lw(rdram, record + 4u * static_cast<std::uint32_t>(t)) : 0;
}

std::int32_t key_value(const std::uint8_t* rdram, std::uint32_t keys, std::int32_t k) {
    return lh(rdram, keys + 4u * static_cast<std::uint32_t>(k));
}
std::int32_t key_time(const std::uint8_t* rdram, std::uint32_t keys, std::int32_t k) {
    return lh(rdram, keys + 4u * static_cast<std::uint32_t>(k) + 2u);
}

// Keys before the end key, over readable keys only.
std::int32_t count_keys(const std::uint8_t* rdram, std::uint32_t keys) {
    std::int32_t n = 0;
    while (n < key_limit && readable(keys + 4u * static_cast<std::uint32_t>(n), 4) &&
           key_time(rdram, keys, n) != static_cast<std::int32_t>(track_end_time)) {
        ++n;
    }
    return n;
}

void count_all(std::uint8_t* rdram) {
    for (std::int32_t t = 0; t < camera_tracks; ++t) {
        sw(rdram, track_word(camera_counts, t), static_cast<std::uint32_t>(count_keys(rdram, track(rdram, t))));
    }
}

// The value of track t's last key (its first when it has none).
float last_value(const std::uint8_t* rdram, std::int32_t t) {
    const std::int32_t n = s32(lw(rdram, track_word(camera_counts, t)));
    const std::uint32_t keys = track(rdram, t);
    return n > 0 ? static_cast<float>(key_value(rdram, keys, n - 1)) : 0.0f;
}

void publish(std::uint8_t* rdram) {
    for (std::int32_t t = 0; t < camera_tracks; ++t) {
        sw(rdram, track_word(camera_published, t), lw(rdram, track_word(camera_values, t)));
    }
}

void store_if_ok(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    if (word_ok(addr)) {
        sw(rdram, addr, v);
    }
}

// The six destination addresses a0-a3, sp+16, sp+20 get the six words from `from`.
void copy_six(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t from) {
    for (int i = 0; i < camera_tracks; ++i) {
        store_if_ok(rdram, arg(rdram, ctx, i), lw(rdram, from + 4u * static_cast<std::uint32_t>(i)));
    }
}

// A matrix in `m` from three angles, scale 1 and a position (all float bits).
void place(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, const std::uint32_t angles[3],
           const std::uint32_t position[3]) {
    set_stack_arg(rdram, ctx, 4, bits_of(1.0f));
    set_stack_arg(rdram, ctx, 5, position[0]);
    set_stack_arg(rdram, ctx, 6, position[1]);
    set_stack_arg(rdram, ctx, 7, position[2]);
    call(rdram, ctx, func_80031C90, m, angles[0], angles[1], angles[2]);
}

// `out` (three floats) = matrix m applied to (0, 0, z).
void apply(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, float z, std::uint32_t out) {
    set_stack_arg(rdram, ctx, 4, out);
    set_stack_arg(rdram, ctx, 5, out + 4);
    set_stack_arg(rdram, ctx, 6, out + 8);
    call(rdram, ctx, func_800345E0, m, 0, 0, bits_of(z));
}

// Moves look angle L toward `angle`: it holds while the two are within 3 degrees (the
// difference wrapping at 180) and trails by exactly 3 beyond.
float steer(float look, float angle) {
    float e = look - angle;
    if (e < -180.0f) {
        e += 360.0f;
    }
    if (e > 180.0f) {
        e -= 360.0f;
    }
    if (e < -3.0f) {
        return angle - 3.0f;
    }
    if (e > 3.0f) {
        return angle + 3.0f;
    }
    return look;
}

} // namespace

// Start-up (a0 transition table): transition 0 current, its tracks at their last keys, all
// still; the fixed projection; no position jumped to.
void func_800F2F80(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, camera_table, reg32(ctx->r4));
    sw(rdram, camera_current, 0);
    count_all(rdram);
    for (std::int32_t t = 0; t < camera_tracks; ++t) {
        swf(rdram, track_word(camera_values, t), last_value(rdram, t));
        sw(rdram, track_word(camera_states, t), 0);
    }
    sw(rdram, camera_snapshot, 0);
    sw(rdram, camera_field_of_view, 33);
    sw(rdram, camera_jump_position, 0xFFFFFFFFu);
}

// Start view (a0 two camera records 8 bytes apart): the fixed view from (0, 400, 500) toward
// (0, 150, 0) on both.
void func_800F303C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t records = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    for (std::uint32_t r = 0; r < 2; ++r) {
        set_stack_arg(rdram, ctx, 4, bits_of(0.0f));
        set_stack_arg(rdram, ctx, 5, bits_of(150.0f));
        set_stack_arg(rdram, ctx, 6, bits_of(0.0f));
        call(rdram, ctx, func_8000DF88, records + 8u * r, bits_of(0.0f), bits_of(400.0f), bits_of(500.0f));
    }
}

// Step (a0 = 0 to publish): every moving track advances by ElapsedVideoFrames ticks (backward
// ones stop at 0, forward ones at the first step past their last key) and is evaluated; then the
// values are published and, once after a start, positions 0-2 become the look angles.
void func_800F30D4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t only_step = reg32(ctx->r4);
    const std::int32_t elapsed = s32(lw(rdram, frontend::elapsed_video_frames));
    StackFrame frame(ctx, 0x20);
    for (std::int32_t t = 0; t < camera_tracks; ++t) {
        const std::int32_t state = s32(lw(rdram, track_word(camera_states, t)));
        if (state == 0) {
            continue;
        }
        std::int32_t clock = s32(lw(rdram, track_word(camera_clocks, t)));
        if (state > 0) {
            clock = frontend::add_s32(clock, elapsed);
        } else {
            clock = frontend::sub_s32(clock, elapsed);
            if (clock < 0) {
                clock = 0;
                sw(rdram, track_word(camera_states, t), 0);
            }
        }
        const std::uint32_t keys = track(rdram, t);
        const std::int32_t n = s32(lw(rdram, track_word(camera_counts, t)));
        std::int32_t k = 0;
        while (k < n && key_time(rdram, keys, k) < clock) {
            ++k;
        }
        float v;
        if (k >= n) {
            v = last_value(rdram, t);
            if (state > 0) {
                clock = 0;
                sw(rdram, track_word(camera_states, t), 0);
            }
        } else if (n == 2) {
            const std::int32_t y0 = key_value(rdram, keys, 0);
            const std::int32_t y1 = key_value(rdram, keys, 1);
            const std::int32_t t1 = key_time(rdram, keys, 1);
            v = static_cast<float>(static_cast<double>(y0) +
                                   static_cast<double>(frontend::mul_s32(y1 - y0, clock)) / static_cast<double>(t1));
        } else {
            call(rdram, ctx, func_800F0978, static_cast<std::uint32_t>(clock), keys, static_cast<std::uint32_t>(n),
                 camera_buffers + 256u * static_cast<std::uint32_t>(t));
            v = fpr_f32(ctx, 0);
        }
        sw(rdram, track_word(camera_clocks, t), static_cast<std::uint32_t>(clock));
        swf(rdram, track_word(camera_values, t), v);
    }
    if (only_step != 0) {
        return;
    }
    publish(rdram);
    if (lw(rdram, camera_snapshot) == 0) {
        for (std::int32_t t = 0; t < 3; ++t) {
            sw(rdram, track_word(camera_look, t), lw(rdram, track_word(camera_values, t)));
        }
        sw(rdram, camera_snapshot, 0xFFFFFFFFu);
    }
}

// Jump (a0 position id): the last transition ending at a0 becomes current with its tracks at
// their end values, published at once. v0 = -1 when one ends there (also when a0 is the position
// last jumped to, which changes nothing), 0 when none does.
void func_800F3424(std::uint8_t* rdram, GuestContext* ctx) {
    const auto id = s32(reg32(ctx->r4));
    std::int32_t found = -1;
    for (std::uint32_t i = 0; i < table_limit; ++i) {
        const std::uint32_t e = entry_at(rdram, i);
        if (e == 0) {
            break;
        }
        if (static_cast<std::int32_t>(lhu(rdram, e + 6)) == id) {
            found = static_cast<std::int32_t>(i);
        }
    }
    if (found < 0) {
        set_result32(ctx, 0);
        return;
    }
    if (id == s32(lw(rdram, camera_jump_position))) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    sw(rdram, camera_jump_position, static_cast<std::uint32_t>(id));
    sw(rdram, camera_current, static_cast<std::uint32_t>(found));
    count_all(rdram);
    for (std::int32_t t = 0; t < camera_tracks; ++t) {
        swf(rdram, track_word(camera_values, t), last_value(rdram, t));
        sw(rdram, track_word(camera_states, t), 0);
    }
    publish(rdram);
    set_result32(ctx, 0xFFFFFFFFu);
}

// Stop: every track still; no position jumped to.
void func_800F3568(std::uint8_t* rdram, GuestContext* /*ctx*/) {
    for (std::int32_t t = 0; t < camera_tracks; ++t) {
        sw(rdram, track_word(camera_states, t), 0);
    }
    sw(rdram, camera_jump_position, 0xFFFFFFFFu);
}

// Start (a0 from, a1 to): plays the last transition from a0 to a1 forward, else the last one
// from a1 to a0 backward. v0 = 0 when started (and for a negative a0), -1 while a track still
// plays or when no transition links the two; equal ids, and transitions whose first track has 0,
// 1 or 3 keys, jump to a1 and answer as the jump does.
void func_800F3594(std::uint8_t* rdram, GuestContext* ctx) {
    const auto from = s32(reg32(ctx->r4));
    const auto to = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x20);
    if (from == to && from >= 0) {
        call(rdram, ctx, func_800F3424, static_cast<std::uint32_t>(to));
        return;
    }
    for (std::int32_t t = 0; t < camera_tracks; ++t) {
        if (lw(rdram, track_word(camera_states, t)) != 0) {
            set_result32(ctx, 0xFFFFFFFFu);
            return;
        }
    }
    if (from < 0) {
        set_result32(ctx, 0);
        return;
    }
    std::int32_t forward = -1;
    std::int32_t backward = -1;
    for (std::uint32_t i = 0; i < table_limit; ++i) {
        const std::uint32_t e = entry_at(rdram, i);
        if (e == 0) {
            break;
        }
        const std::int32_t a = lhu(rdram, e + 4);
        const std::int32_t b = lhu(rdram, e + 6);
        if (a == from && b == to) {
            forward = static_cast<std::int32_t>(i);
        }
        if (a == to && b == from) {
            backward = static_cast<std::int32_t>(i);
        }
    }
    const std::int32_t chosen = forward >= 0 ? forward : backward;
    if (chosen < 0) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    const std::int32_t direction = forward >= 0 ? 1 : -1;
    sw(rdram, camera_current, static_cast<std::uint32_t>(chosen));
    count_all(rdram);
    const std::int32_t first = s32(lw(rdram, camera_counts));
    if (first == 0 || first == 1 || first == 3) {
        call(rdram, ctx, func_800F3424, static_cast<std::uint32_t>(to));
        return;
    }
    for (std::int32_t t = 0; t < camera_tracks; ++t) {
        const std::uint32_t keys = track(rdram, t);
        const std::int32_t n = s32(lw(rdram, track_word(camera_counts, t)));
        if (n != 2) {
            call(rdram, ctx, func_800F0710, keys, static_cast<std::uint32_t>(n),
                 camera_buffers + 256u * static_cast<std::uint32_t>(t));
        }
        const std::int32_t clock = direction > 0 || n == 0 ? 0 : key_time(rdram, keys, n - 1);
        sw(rdram, track_word(camera_clocks, t), static_cast<std::uint32_t>(clock));
        sw(rdram, track_word(camera_states, t), static_cast<std::uint32_t>(direction));
    }
    sw(rdram, camera_snapshot, 0);
    set_result32(ctx, 0);
}

// Stop, then start (a0 from, a1 to); v0 as the start.
void func_800F3800(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t from = reg32(ctx->r4);
    const std::uint32_t to = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F3568);
    call(rdram, ctx, func_800F3594, from, to);
}

// Copies the six current track values to the addresses a0-a3, sp+16, sp+20.
void func_800F3840(std::uint8_t* rdram, GuestContext* ctx) {
    copy_six(rdram, ctx, camera_values);
}

// Copies the published values C0..C5 to the addresses a0-a3, sp+16, sp+20.
void func_800F3894(std::uint8_t* rdram, GuestContext* ctx) {
    copy_six(rdram, ctx, camera_published);
}

// a0 matrix: no rotation, scale 1, translated to the last view's target.
void func_800F38E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r4);
    const std::uint32_t angles[3] = {0, 0, 0};
    const std::uint32_t target[3] = {lw(rdram, view_target), lw(rdram, view_target + 4), lw(rdram, view_target + 8)};
    StackFrame frame(ctx, 0x28);
    place(rdram, ctx, m, angles, target);
}

// Publishes f12, f14, a2, a3, sp+16, sp+20 into C0..C5.
void func_800F3944(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v[6] = {fpr_u32(ctx, 12), fpr_u32(ctx, 14),   reg32(ctx->r6),
                                reg32(ctx->r7),   arg(rdram, ctx, 4), arg(rdram, ctx, 5)};
    for (std::int32_t t = 0; t < camera_tracks; ++t) {
        sw(rdram, track_word(camera_published, t), v[t]);
    }
}

// Look-at point Q = (f12, f14, a2); a non-zero a3 takes the look angles from the track values
// again at the next publishing step.
void func_800F3980(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, camera_look_at, fpr_u32(ctx, 12));
    sw(rdram, camera_look_at + 4, fpr_u32(ctx, 14));
    sw(rdram, camera_look_at + 8, reg32(ctx->r6));
    if (reg32(ctx->r7) != 0) {
        sw(rdram, camera_snapshot, 0);
    }
}

// View build (a0 camera record): the eye at the camera position, the target 500 ahead along the
// camera's z axis or, with CameraLookBlend, mixed toward the direction steered at Q; then the
// fixed projection with the roll of C5, or the field of view CameraFieldOfView.
void func_800F39AC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    StackFrame frame(ctx, 0xB0);
    const std::uint32_t m = frame.at(0x40);
    const std::uint32_t p = frame.at(0x80);
    const std::uint32_t p2 = frame.at(0x90);
    auto c = [&](int i) { return lw(rdram, camera_published + 4u * static_cast<std::uint32_t>(i)); };
    const std::uint32_t angles[3] = {c(3), c(4), c(5)};
    const std::uint32_t position[3] = {c(0), c(1), c(2)};
    place(rdram, ctx, m, angles, position);
    apply(rdram, ctx, m, 0.0f, view_eye);
    const std::int32_t blend = s32(lw(rdram, camera_look_blend));
    if (blend == 0) {
        apply(rdram, ctx, m, target_distance, view_target);
    } else {
        apply(rdram, ctx, m, target_distance, p);
        const float dx = lwf(rdram, camera_look_at) - f32_from_bits(position[0]);
        const float dy = lwf(rdram, camera_look_at + 4) - f32_from_bits(position[1]);
        const float dz = lwf(rdram, camera_look_at + 8) - f32_from_bits(position[2]);
        const float h = call_f12(rdram, ctx, func_80030A80, dx * dx + dz * dz);
        const auto dir = [&](float a, float b) {
            return static_cast<std::int32_t>(call(rdram, ctx, func_800F0A90, static_cast<std::uint32_t>(trunc_s32(a)),
                                                  static_cast<std::uint32_t>(trunc_s32(b))));
        };
        const float ax = static_cast<float>(ldf(rdram, camera_k1) * static_cast<double>(dir(dy, h)));
        const float ay = static_cast<float>(ldf(rdram, camera_k2) * static_cast<double>(dir(dx, dz)));
        const float l0 = steer(lwf(rdram, camera_look), ax);
        const float l1 = steer(lwf(rdram, camera_look + 4), ay);
        swf(rdram, camera_look, l0);
        swf(rdram, camera_look + 4, l1);
        swf(rdram, camera_look + 8, 0.0f);
        const std::uint32_t look[3] = {bits_of(l0), bits_of(l1), bits_of(0.0f)};
        const std::uint32_t eye[3] = {lw(rdram, view_eye), lw(rdram, view_eye + 4), lw(rdram, view_eye + 8)};
        place(rdram, ctx, m, look, eye);
        apply(rdram, ctx, m, target_distance, p2);
        const float b = static_cast<float>(blend);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const float from = lwf(rdram, p + 4 * i);
            swf(rdram, view_target + 4 * i, from + (lwf(rdram, p2 + 4 * i) - from) * b * 0.00390625f);
        }
        swf(rdram, camera_published + 12, l0);
        swf(rdram, camera_published + 16, l1);
        swf(rdram, camera_published + 20, 0.0f);
    }
    const std::uint32_t eye[3] = {lw(rdram, view_eye), lw(rdram, view_eye + 4), lw(rdram, view_eye + 8)};
    const std::uint32_t target[3] = {lw(rdram, view_target), lw(rdram, view_target + 4), lw(rdram, view_target + 8)};
    const std::int32_t fov = s32(lw(rdram, camera_field_of_view));
    if (fov == 33) {
        const float roll =
            static_cast<float>(ldf(rdram, camera_k3) * static_cast<double>(lwf(rdram, camera_published + 20)));
        set_stack_arg(rdram, ctx, 4, eye[2]);
        set_stack_arg(rdram, ctx, 5, target[0]);
        set_stack_arg(rdram, ctx, 6, target[1]);
        set_stack_arg(rdram, ctx, 7, target[2]);
        call(rdram, ctx, func_8000E3AC, record, bits_of(roll), eye[0], eye[1]);
    } else {
        set_stack_arg(rdram, ctx, 4, bits_of(4000.0f));
        set_stack_arg(rdram, ctx, 5, bits_of(1.0f));
        for (int i = 0; i < 3; ++i) {
            set_stack_arg(rdram, ctx, 6 + i, eye[i]);
            set_stack_arg(rdram, ctx, 9 + i, target[i]);
        }
        call(rdram, ctx, func_8000E428, record, bits_of(static_cast<float>(fov)), 0x3FAAAAABu, bits_of(100.0f));
    }
}
