// Sub-overlay B: placement and animation sequencing of the four display slots of the menu scene.
// The home points (seen from the 45-degree view, or restored, or computed afresh from the
// participant's model position), the sequencing of slot 0's animation mode with the other slots
// kept in step, and the placement by SceneLayoutCode: a direct table row, a point on a circle, or
// the zoomed close-up, reached by moves of at most 30 units and turns of at most 128 angle units.
//
// The placement rows and circle layouts are overlay data indexed by scene words: a row outside
// guest memory leaves the slot where it is.
#include "menu_display_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu_display.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::display;
using tvn2::frontend::div_s32;
using tvn2::frontend::mul_s32;

namespace {

constexpr std::uint32_t matrix_at = 0x28u; // the 4x4 float matrix in the routines' frames
constexpr std::uint32_t point_at = 0x68u;  // three floats
constexpr std::uint32_t frame_bytes = 0x80u;

std::uint32_t home_of(std::uint32_t s) {
    return slot_homes + slot_home_bytes * s;
}
std::uint32_t fbits(float f) {
    return bits_of(f);
}
float s16f(const std::uint8_t* rdram, std::uint32_t a) {
    return static_cast<float>(lh(rdram, a));
}
std::int32_t word(const std::uint8_t* rdram, std::uint32_t a) {
    return s32(lw(rdram, a));
}

// The position matrix of rotation (0, pitch, 0), scale 1 and translation t into m.
void position_matrix(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, float pitch, float tx, float ty,
                     float tz) {
    call_args(rdram, ctx, func_80031C90, m, fbits(0.0f), fbits(pitch), fbits(0.0f),
              {fbits(1.0f), fbits(tx), fbits(ty), fbits(tz)});
}
// m applied to (x, y, z), the result at out.
void transform(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, float x, float y, float z, std::uint32_t out) {
    call_args(rdram, ctx, func_800345E0, m, fbits(x), fbits(y), fbits(z), {out, out + 4, out + 8});
}

void set_home(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s, std::uint32_t mode) {
    call(rdram, ctx, func_8012B830, s, mode);
}
void place_home(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s, std::uint32_t mode) {
    call(rdram, ctx, func_8012B690, s, mode);
}

// The next animation mode of slot 0 when its animation has run out.
std::int32_t next_mode(const std::uint8_t* rdram, std::int32_t mode) {
    if ((lw(rdram, frontend::scene_value_word) & zoom_flag) != 0) {
        return mode ^ 1;
    }
    if (lw(rdram, mode_anim_base) != 0) {
        return mode + 1 > 2 ? 0 : mode + 1;
    }
    return mode;
}

} // namespace

// Home placement (a0 slot s, a1 mode): only for mode 0 (low 4 bits), the home point seen from the
// 45-degree view about the scene centre, facing the home angle turned by -512.
// @size 0x1A0
void func_8012B690(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t mode = reg32(ctx->r5);
    if ((mode & 15u) != 0) {
        return;
    }
    StackFrame frame(ctx, frame_bytes);
    sw(rdram, frontend::scene_angle, u32(home_view_angle));
    const std::uint32_t m = frame.at(matrix_at);
    position_matrix(rdram, ctx, m, 45.0f, s16f(rdram, scene_centre), s16f(rdram, scene_centre + 2),
                    s16f(rdram, scene_centre + 4));
    const std::uint32_t h = home_of(s);
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    transform(rdram, ctx, m, s16f(rdram, h + home::x), s16f(rdram, h + home::y), s16f(rdram, h + home::z),
              (r + slot::x).addr);
    sw(rdram, r + slot::facing, u32(lh(rdram, h + home::angle) + word(rdram, frontend::scene_angle)));
}

// Home point (a0 slot s, a1 mode): mode 0 restores the saved copy; any other computes it afresh
// from the participant's model position about the scene centre, its angle from the saved angle
// turned by the animation's heading.
// @size 0x24C
void func_8012B830(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t mode = reg32(ctx->r5);
    const std::uint32_t h = home_of(s);
    if (mode == 0) {
        for (std::uint32_t k = 0; k < 8; k += 2) {
            sh(rdram, h + k, lhu(rdram, h + home::saved + k));
        }
        return;
    }
    StackFrame frame(ctx, frame_bytes);
    const std::int32_t a = -1024 - word(rdram, frontend::scene_angle);
    const std::uint32_t m = frame.at(matrix_at);
    const auto pitch = static_cast<float>(ldf(rdram, home_angle_scale) * 360.0 * static_cast<double>(a));
    position_matrix(rdram, ctx, m, pitch, 0.0f, 0.0f, 0.0f);
    const std::uint32_t p = participant_records + participant_record_bytes * s;
    const std::uint32_t out = frame.at(point_at);
    transform(rdram, ctx, m, lwf(rdram, p + participant_x) - s16f(rdram, scene_centre), 0.0f,
              lwf(rdram, p + participant_z) - s16f(rdram, scene_centre + 4), out);
    sh(rdram, h + home::x, static_cast<std::uint16_t>(trunc_s32(lwf(rdram, out))));
    sh(rdram, h + home::z, static_cast<std::uint16_t>(trunc_s32(lwf(rdram, out + 8))));
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    call(rdram, ctx, func_800116AC, u32(lh(rdram, r + slot::anim_id)));
    const float turn = f32_from_bits(home_turn_scale) * fpr_f32(ctx, 0);
    sh(rdram, h + home::angle,
       static_cast<std::uint16_t>(trunc_s32(s16f(rdram, h + home::saved + home::angle) + turn)));
}

// Animation sequencing of slot a0: slot 0 cycles the scene's animation mode when its animation
// runs out, the other slots follow slot 0's frame; the slot's step counter then waits, chooses the
// next animation or holds, and the choice is recorded in +0x2FC (+0x2FE: 1 for a non-zero mode).
// @size 0x30C
void func_8012BA7C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, 0x28);
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    const RecordAt<DisplaySlot> r0 = display_slot(rdram, 0);
    const std::uint32_t step_word = frontend::shell::scene_step_counters + 4u * s;
    std::int32_t mode = s32(lw(rdram, frontend::scene_step) & 15u);
    std::int32_t a = lh(rdram, r + slot::requested);
    if (word(rdram, step_word) < -1) {
        set_home(rdram, ctx, s, 0);
        mode = 0;
        sh(rdram, r + slot::anim_frame, 0);
        sw(rdram, step_word, 0);
    } else {
        const std::int32_t cur = lh(rdram, r + slot::anim_frame);
        const std::int32_t end = lh(rdram, r + slot::anim_length);
        if (s == 0) {
            sw(rdram, mode_copy, u32(mode));
            if (end <= cur) {
                mode = next_mode(rdram, mode);
                if (cur == end) {
                    if (mode == 0) {
                        set_home(rdram, ctx, 0, 0);
                        place_home(rdram, ctx, 0, 0);
                    }
                    for (std::uint32_t k = 0; k < 3; ++k) {
                        sw(rdram, frontend::shell::scene_step_counters + 4u * k, 1);
                    }
                } else {
                    sw(rdram, frontend::scene_step, (lw(rdram, frontend::scene_step) & 0xFF0u) | u32(mode));
                }
            }
        } else {
            const std::int32_t lead = lh(rdram, r0 + slot::anim_frame);
            if (cur < end && lead < cur) {
                sh(rdram, r + slot::anim_frame, static_cast<std::uint16_t>(lead));
            }
            if (cur >= end && word(rdram, step_word) == 0 && end < lh(rdram, r0 + slot::anim_length)) {
                if (cur == end) {
                    set_home(rdram, ctx, s, 1);
                } else {
                    sw(rdram, r + slot::facing,
                       u32(lh(rdram, home_of(s) + home::angle) + word(rdram, frontend::scene_angle)));
                    a = -9;
                    sw(rdram, step_word, 0xFFFFFFFFu);
                }
            }
        }
    }
    const std::int32_t st = word(rdram, step_word);
    if (st > 0) {
        sw(rdram, step_word, u32(st - 1));
        if (mode == 0 || (mode == 2 && lw(rdram, mode_anim_base) != 0)) {
            set_home(rdram, ctx, s, 0);
        }
    } else if (st == 0) {
        if (mode == 0) {
            a = s32(s + lw(rdram, frontend::shell::waypoint_word));
        } else if ((lw(rdram, frontend::scene_value_word) & zoom_flag) == 0) {
            a = s32(s + lw(rdram, mode_anim_base) + 2u * u32(mode - 1));
        } else {
            a = s32(lw(rdram, frontend::shell::waypoint_word) + 1u);
        }
    }
    if (a == lh(rdram, r + slot::requested)) {
        const std::int16_t f = lh(rdram, r + slot::anim_frame);
        if (f != lh(rdram, r + slot::start_frame)) {
            sh(rdram, r + slot::start_frame, static_cast<std::uint16_t>(f));
            call(rdram, ctx, func_800123FC, s, u32(lh(rdram, r + slot::anim_id)), u32(f), u32(f));
        }
    } else {
        sh(rdram, r + slot::requested, static_cast<std::uint16_t>(a));
        sh(rdram, r + slot::motion, mode != 0 ? 1 : 0);
    }
}

// Placement of slot a0 by SceneLayoutCode: the adjustments on a layout change, then for a filled
// slot a home placement (-12), a direct table row (-7), or a target point and angle (-14, -2 and
// -15 and below) that the slot moves toward by 30 units and turns toward by 128 a frame (at once
// while its +0x2FA is set).
// @size 0x6D0
void func_8012BD88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    StackFrame frame(ctx, frame_bytes);
    const RecordAt<DisplaySlot> r = display_slot(rdram, s);
    const std::int32_t m = word(rdram, frontend::shell::scene_layout);
    const std::int32_t previous = word(rdram, frontend::shell::previous_layout);
    const bool featured = word(rdram, frontend::edited_slot) == s32(s);
    if (m != -1 && m != previous) {
        if (m == -14) {
            sw(rdram, r + slot::facing, s == 0 ? 0x900u : 0x700u);
            sw(rdram, frontend::scene_value_word, 0);
        } else if (m < -14) {
            if (previous > -15) {
                sw(rdram, r + slot::facing, 0x900u);
            }
            sw(rdram, frontend::scene_value_word, 0);
        } else if (m == -2 && featured) {
            sw(rdram, r + slot::facing, 0x900u);
            sw(rdram, frontend::scene_value_word, u32(zoom_max));
        }
    }
    if (word(rdram, frontend::scene_participants + 4u * s) < 0) {
        return;
    }
    if (m == -12) {
        place_home(rdram, ctx, s, lw(rdram, frontend::scene_step));
        return;
    }
    if (m == -7) {
        const std::uint32_t row = direct_placements + 8u * (s + lw(rdram, placement_row_base));
        if (readable(row, 8)) {
            swf(rdram, r + slot::x, s16f(rdram, row));
            swf(rdram, r + slot::y, s16f(rdram, row + 2));
            swf(rdram, r + slot::z, s16f(rdram, row + 4));
            sw(rdram, r + slot::facing, u32(lh(rdram, row + 6)));
        }
        return;
    }
    if (m != -14 && m != -2 && m > -15) {
        return;
    }
    std::int32_t d = 0;
    std::int32_t z = word(rdram, frontend::scene_value_word);
    if (featured) {
        std::int32_t bx = static_cast<std::int8_t>(lbu(rdram, turn_input));
        std::int32_t by = static_cast<std::int8_t>(lbu(rdram, zoom_input));
        if (bx >= -stick_dead_zone && bx <= stick_dead_zone) {
            bx = 0;
        }
        if (by >= -stick_dead_zone && by <= stick_dead_zone) {
            by = 0;
        }
        z = trunc_s32(static_cast<double>(z) - ldf(rdram, zoom_stick_scale) * static_cast<double>(by));
        z = std::clamp(z, 0, zoom_max);
        sw(rdram, frontend::scene_value_word, u32(z));
        d = -bx;
    }
    std::int32_t t = s32(lw(rdram, r + slot::facing) + u32(d));
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    if (m <= -15) {
        const std::uint32_t row = circle_layouts + 8u * (0u - u32(m));
        if (!readable(row, 8)) {
            return;
        }
        const std::uint32_t mat = frame.at(matrix_at);
        const auto pitch = static_cast<float>(ldf(rdram, circle_angle_scale) * 360.0 * static_cast<double>(t));
        position_matrix(rdram, ctx, mat, pitch, s16f(rdram, row), s16f(rdram, row + 2), s16f(rdram, row + 4));
        const std::uint32_t out = frame.at(point_at);
        transform(rdram, ctx, mat, s16f(rdram, row + 6), 0.0f, 0.0f, out);
        px = lwf(rdram, out);
        py = lwf(rdram, out + 4);
        pz = lwf(rdram, out + 8);
    } else if (m == -14) {
        const std::int32_t x = div_s32(mul_s32(22, z), 128);
        px = static_cast<float>(s == 0 ? x + 57 : -x - 57);
        py = static_cast<float>(div_s32(mul_s32(-24, z), 128) + 97);
        pz = static_cast<float>(div_s32(mul_s32(-144, z), 128) - 896);
    } else if (featured) {
        px = static_cast<float>(div_s32(mul_s32(-63, z), 128) + 108);
        py = static_cast<float>(div_s32(mul_s32(-32, z), 128) + 96);
        pz = static_cast<float>(div_s32(mul_s32(-343, z), 128) - 708);
    } else {
        px = 48.0f;
        py = 80.0f;
        pz = -512.0f;
        t = 0x900;
    }
    if (lh(rdram, r + slot::busy) != 0) {
        swf(rdram, r + slot::x, px);
        swf(rdram, r + slot::y, py);
        swf(rdram, r + slot::z, pz);
        sw(rdram, r + slot::facing, u32(t));
        return;
    }
    const float dx = px - lwf(rdram, r + slot::x);
    const float dy = py - lwf(rdram, r + slot::y);
    const float dz = pz - lwf(rdram, r + slot::z);
    set_fpr_f32(ctx, 12, (dx * dx + dy * dy) + dz * dz);
    call(rdram, ctx, func_80030A80);
    const float dist = fpr_f32(ctx, 0);
    if (dist != 0.0f) {
        if (dist >= 30.0f) {
            swf(rdram, r + slot::x, lwf(rdram, r + slot::x) + dx * 30.0f / dist);
            swf(rdram, r + slot::y, lwf(rdram, r + slot::y) + dy * 30.0f / dist);
            swf(rdram, r + slot::z, lwf(rdram, r + slot::z) + dz * 30.0f / dist);
        } else {
            swf(rdram, r + slot::x, px);
            swf(rdram, r + slot::y, py);
            swf(rdram, r + slot::z, pz);
        }
    }
    std::uint32_t angle = lw(rdram, r + slot::facing);
    const std::uint32_t target = u32(t);
    if (angle != target) {
        if (((angle - target) & 0x800u) == 0) {
            angle -= u32(turn_step);
            if (((angle - target) & 0x800u) != 0) {
                angle = target;
            }
        } else {
            angle += u32(turn_step);
            if (((angle - target) & 0x800u) == 0) {
                angle = target;
            }
        }
    }
    sw(rdram, r + slot::facing, angle & 0xFFFu);
}
