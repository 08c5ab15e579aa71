// 3D play overlay: the handlers that bring a participant along and back from the ring's edge. Two
// ring-edge handlers move it along the edge with the ring movement and play the edge animations
// of its posture and definition flags; three ring-position handlers walk it to a side and one
// turns it about there; the return-to-play handler walks it back into the fighting area until it
// can take part again.
//
// The turn about at the edge spreads its turn and slide over the frames of its animation; an
// animation of length 0 gives no turn and no slide.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/ring_motion.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;
namespace xf = tvn2::play::context_field;

namespace {

namespace back = tvn2::play::return_to_play; // tables by 4 x h (h = bit 1 of the slot)

std::uint32_t flags_of(const HandlerFrame& f) {
    return f.profile_style(f.a);
}

std::int32_t side_heading(const HandlerFrame& f, std::int32_t side) {
    return static_cast<std::int32_t>(lw(f.rdram, ring_side_headings + 4u * static_cast<std::uint32_t>(side)));
}

std::uint32_t quarter_of(const HandlerFrame& f, FieldAt<4> point) {
    return f.call_routine(func_800F9D88, point);
}

// The edge animation by the definition flags: the first flag that applies, else the plain one.
std::uint32_t by_flags(std::uint32_t flags, std::uint32_t any_68000, std::uint32_t bit_10000, std::uint32_t bit_80000,
                       std::uint32_t plain) {
    return (flags & 0x68000u) != 0   ? any_68000
           : (flags & 0x10000u) != 0 ? bit_10000
           : (flags & 0x80000u) != 0 ? bit_80000
                                     : plain;
}

// The edge turn: the remaining turn toward +0x288 spread over six frames.
void edge_turn(const HandlerFrame& f) {
    f.put32(f.a, sf::turn_step,
            static_cast<std::uint32_t>(f.angle_diff(f.s32(f.a, sf::turn_step), f.heading(f.a)) / 6));
    f.put16(f.a, sf::glide_counter, 0);
}

std::uint32_t edge_axes(const HandlerFrame& f) {
    return (f.u16(f.a, sf::target_code) & 1u) != 0 ? 0xC00u : 0x300u;
}

std::uint32_t walk_step(const HandlerFrame& f, std::int32_t h) {
    return f.call_routine(func_801332F0, f.k, static_cast<std::uint32_t>(h));
}

} // namespace

// Ring edge, moved by the ring movement: the edge animation of the posture and definition flags,
// then the next one, one up (two, or one down, when the guard button is held at the edge).
void func_80132428(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const std::uint32_t flags = flags_of(f);
    switch (f.phase()) {
    case 0:
        if (f.has16(f.a, sf::state_flags, 0x10)) {
            f.set_height_bits(f.a, 0x08);
            std::uint32_t id = 7478;
            if ((flags & 0x10000u) != 0) {
                id = 7479;
            } else if ((flags & 0x80000u) != 0) {
                id = 7482;
            } else if ((flags & 0x68000u) == 0 || static_cast<std::int32_t>(f.call_routine(func_8013070C, f.a)) < 128) {
                id = 7477;
            } else if ((flags & 0x40000u) != 0) {
                id = 7481;
            } else if ((flags & 0x20000u) != 0) {
                id = 7480;
            }
            f.set_animation(f.a, id, 2);
            f.set_phase(3);
            return;
        }
        if (!f.has16(f.a, sf::state_flags, 0x40)) {
            f.set_height_bits(f.a, f.has16(f.a, sf::action_options, 0x01) ? 0x40 : 0x10);
        }
        if (f.call_routine(func_80133A6C, f.a) == 0) {
            f.call_routine(func_801509CC, f.a);
        }
        f.set_animation(f.a, f.locomotion_animation(1), 0);
        f.place_for_move(f.a, 0);
        f.advance();
        [[fallthrough]];
    case 1:
        f.or16(f.a, sf::state_flags, 0x01);
        if (!f.follow_placement(f.a)) {
            return;
        }
        if (f.has16(f.a, sf::action_options, 0x01)) {
            f.set_animation(f.a, 8205, 2);
            f.set_phase(3);
        } else if (f.has16(f.a, sf::state_flags, 0x40)) {
            f.set_height_bits(f.a, 0x08);
            f.set_animation(f.a, by_flags(flags, 8212, 8214, 8216, 8210), 2);
            f.set_phase(3);
        } else if (f.has8(f.a, sf::carrying, 0x01) && f.call_routine(func_80133A6C, f.a) != 0) {
            f.set_animation(f.a, 7810, 2);
            f.set_phase(3);
        } else {
            f.set_animation(f.a, (flags & 0x80000u) != 0 ? 7487 : 7474, 2);
            f.advance();
        }
        return;
    case 2: {
        f.call_routine(func_8013397C, f.k, fb::six);
        if (f.frames_left() > 0) {
            return;
        }
        std::int32_t k = 1;
        if ((f.held() & 0x08u) != 0 && f.call_routine(func_80133A6C, f.a) != 0) {
            f.clear16(f.a, sf::state_flags, 0x10);
            f.or16(f.a, sf::state_flags, 0x08);
            k = (flags & 0x10000u) != 0 ? -1 : 2;
        }
        f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.a) + k)), 0);
        f.advance();
        return;
    }
    case 3:
        f.call_routine(func_8013397C, f.k, fb::six);
        f.land(0);
        return;
    default: return;
    }
}

// Walk to the side facing the centre: an 8-direction walk, then action 120 with the 4-direction
// side of the arrival point.
void func_801327C0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x01);
    switch (f.phase()) {
    case 0: {
        f.call_routine(func_801509CC, f.a);
        set_fpr_f32(ctx, 12, lwf(rdram, f.a + sf::position));
        set_fpr_f32(ctx, 14, lwf(rdram, f.a + sf::position[2]));
        func_8013F6E0(rdram, ctx);
        const std::uint32_t h = reg32(ctx->r2);
        f.put16(f.a, sf::target_code, static_cast<std::int32_t>(f.call_routine(func_8013F564, h)));
        f.advance();
        return;
    }
    case 1: {
        f.turn_toward(f.a, f.heading_to_opponent(), 341, 0x200);
        const std::uint16_t dir = lhu(rdram, ai::direction_buttons + 2u * sext(f.s16(f.a, sf::target_code)));
        const std::uint32_t r = f.call_routine(func_80142F64, f.k, dir, 0, lw(rdram, f.k + xf::distance));
        if ((r & 0xFFFFu) != 0) {
            f.put16(f.a, sf::target_code, static_cast<std::int32_t>(quarter_of(f, f.a + sf::reference_point)));
            f.start_action_now(f.a, 120);
        }
        return;
    }
    default: return;
    }
}

// Walk to the nearest side, then action 119.
void func_801328AC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x01);
    switch (f.phase()) {
    case 0:
        f.put16(f.a, sf::target_code, static_cast<std::int32_t>(quarter_of(f, f.a + sf::reference_point)));
        f.advance();
        return;
    case 1: {
        const std::int16_t side = f.s16(f.a, sf::target_code);
        f.turn_toward(f.a, side_heading(f, side), 341, 0);
        const std::uint16_t dir = lhu(rdram, zone_buttons + 2u * sext(side));
        const std::uint32_t r = f.call_routine(func_80142F64, f.k, dir, 0, lw(rdram, f.k + xf::distance));
        if ((r & 0xFFFFu) != 0) {
            f.start_action_now(f.a, 119);
        }
        return;
    }
    default: return;
    }
}

// Walk to a side of the slot's half of the ring (sides 2 and 3 for slot 2, 0 and 1 for the
// others), then action 119 once the walk arrives in the side's direction.
void func_8013297C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        std::uint32_t d = quarter_of(f, f.a + sf::reference_point);
        if (f.own_slot() == 2) {
            d = d == 0 ? 3 : d == 1 ? 2 : d;
        } else {
            d = d == 2 ? 1 : d == 3 ? 0 : d;
        }
        f.put16(f.a, sf::target_code, static_cast<std::int32_t>(d));
        f.advance();
        return;
    }
    case 1: {
        const std::int16_t side = f.s16(f.a, sf::target_code);
        f.turn_toward(f.a, side_heading(f, side), 341, 0);
        const std::uint16_t dir = lhu(rdram, zone_buttons + 2u * sext(side));
        const std::uint32_t r = f.call_routine(func_80142F64, f.k, dir, 0, lw(rdram, f.k + xf::distance));
        if ((r & dir) != 0) {
            f.start_action_now(f.a, 119);
        }
        return;
    }
    default: return;
    }
}

// Turn about at the edge: the turn animation toward the side, the step into the neighbour side
// with the turn and the slide onto the side line spread over its frames, and the one after it.
void func_80132AA0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const bool mirrored = f.has16(f.a, sf::body_flags, 0x01);
    switch (f.phase()) {
    case 0: {
        std::uint32_t side = quarter_of(f, f.a + sf::position);
        if (lbu(rdram, match_type_byte) == 4 && side == 0) {
            side = lwf(rdram, f.a + sf::position) < 0.0f ? 3 : 1;
        }
        f.put16(f.a, sf::target_code, static_cast<std::int32_t>(side));
        const std::int32_t diff = f.angle_diff(f.heading(f.a), side_heading(f, static_cast<std::int32_t>(side)));
        const std::uint32_t id = mirrored ? (diff > 0 ? 7523 : 7525) : (diff > 0 ? 7524 : 7522);
        f.set_animation(f.a, id, 6);
        f.advance();
        return;
    }
    case 1: {
        f.motion_step(f.a, fb::two, 0, all_joints_but_root);
        if (f.frames_left() > 0) {
            return;
        }
        if (!mirrored) {
            f.set_heading(f.a, f.angle_sum(f.heading(f.a), 2048));
        }
        f.settle(f.a);
        const std::int16_t side = f.s16(f.a, sf::target_code);
        std::int32_t next_side = side;
        const std::int16_t anim = f.animation(f.a);
        if (anim == 7522 || anim == 7523) {
            f.set_animation(f.a, 7526, 1);
            next_side = (side + 1) & 3;
        } else if (anim == 7524 || anim == 7525) {
            f.set_animation(f.a, 7527, 1);
            next_side = (side - 1) & 3;
        }
        // Any other animation is not one of the turn's own: it plays on toward the same side.
        const std::int32_t l = f.length(f.a);
        const std::int32_t turn = f.angle_diff(side_heading(f, next_side), f.heading(f.a));
        f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(l != 0 ? turn / l : 0));
        if (side >= 0 && side <= 3) {
            const double line = ldf(rdram, side_lines + 8u * static_cast<std::uint32_t>(side));
            const bool across_x = side == 1 || side == 3;
            const float joint = lwf(rdram, f.a + sf::reference_point[across_x ? 0u : 2u]);
            const float slide = l != 0 ? static_cast<float>((line - static_cast<double>(joint)) / l) : 0.0f;
            swf(rdram, f.a + sf::step_vector, across_x ? slide : 0.0f);
            swf(rdram, f.a + sf::step_vector[2], across_x ? 0.0f : slide);
        }
        f.advance();
        return;
    }
    case 2:
        f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
        f.motion_step(f.a, fb::two, 0, all_joints_but_root);
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.a) + 2)), 1);
            f.advance();
        }
        return;
    case 3: f.land(0x200); return;
    default: return;
    }
}

// Return to play: action 1 once the participant may take part again; otherwise one walking step
// toward the point of its posture, and action 119 or 120 with its side on arrival.
void func_80132E2C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    if (f.call_routine(func_80148610, f.a) != 0) {
        f.start_action_now(f.a, 1);
        return;
    }
    f.put16(f.a, sf::escape_step, 0);
    const std::uint32_t h = 4u * ((f.u16(f.a, sf::slot_number) >> 1) & 1u);
    const bool other_points = f.has8(f.a, sf::control, 0x10);
    const std::uint16_t posture = f.u16(f.a, sf::state_flags);
    if ((posture & 0x08u) != 0) {
        const std::uint32_t d = quarter_of(f, f.a + sf::reference_point);
        const bool first = d == 0 || d == 3;
        const std::uint32_t t = other_points ? 0 : 2;
        const std::int32_t offset = other_points ? (first ? -170 : 170) : (first ? 170 : -170);
        const auto toward = [&] { return static_cast<std::int32_t>(f.call_routine(func_80142F20, f.a, t)); };
        const std::int32_t heading = f.angle_sum(toward(), offset);
        const float speed = call_f0(rdram, ctx, func_80142D40, f.a, 0, 0);
        f.call_routine(func_8013F7B8, static_cast<std::uint32_t>(heading), bits_of(speed), f.a + sf::step_vector);
        set_fpr_f32(ctx, 12, lwf(rdram, f.a + sf::step_vector));
        set_fpr_f32(ctx, 14, lwf(rdram, f.a + sf::step_vector[2]));
        func_8013F6E0(rdram, ctx);
        const std::uint32_t step_heading = reg32(ctx->r2);
        f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
        f.set_animation(f.a, f.call_routine(func_8014173C, f.k, 0, step_heading), 3);
        f.turn_toward(f.a, toward(), 341, 0);
        f.call_routine(func_8013E4C0, f.a, fb::two);
        f.motion_step(f.a, fb::one, 0, 2);
        if (f.call_routine(func_8013E200, f.a, 0, 3) == t) {
            f.put16(f.a, sf::target_code, static_cast<std::int32_t>(d));
            f.start_action_now(f.a, 119);
            f.call_routine(func_801509CC, f.a);
        }
        return;
    }
    if ((posture & 0x10u) != 0) {
        f.put16(f.a, sf::target_code, f.s16(f.a, sf::ring_quarter));
        f.start_action_now(f.a, 119);
        return;
    }
    if ((posture & 0x20u) != 0) {
        const std::uint32_t d = quarter_of(f, f.a + sf::position);
        constexpr float set_points[4][2] = {{200, 310}, {310, 200}, {528, -310}, {-310, 528}};
        constexpr float clear_points[4][2] = {{-528, 310}, {310, -528}, {-200, -310}, {-310, -200}};
        const float(&points)[4][2] = other_points ? set_points : clear_points;
        StackFrame local(ctx, 0x30);
        const std::uint32_t target = local.at(0x10), record = local.at(0x20);
        swf(rdram, target, points[d & 3u][0]);
        swf(rdram, target + 8, points[d & 3u][1]);
        const float distance = call_f0(rdram, ctx, func_8013F880, f.a + sf::reference_point, target, record);
        if (!f.has16(f.a, sf::result_flags, 0x01) && static_cast<double>(distance) < ldf(rdram, back::near_limit)) {
            f.put16(f.a, sf::target_code, static_cast<std::int32_t>(d));
            f.start_action_now(f.a, 120);
            return;
        }
        const std::uint32_t r = walk_step(f, static_cast<std::int32_t>(lw(rdram, record + 12)));
        if ((r & lw(rdram, back::point_masks + h)) != 0) {
            f.put16(f.a, sf::target_code, static_cast<std::int32_t>(lw(rdram, back::sides + h)));
            f.start_action_now(f.a, 120);
            f.or16(f.a, sf::action_options, 0x01);
            return;
        }
    }
    if ((posture & 0x40u) != 0) {
        const double z = static_cast<double>(lwf(rdram, f.a + sf::position[2]));
        if (z > ldf(rdram, back::far_z)) {
            walk_step(f, 2048);
            return;
        }
        const std::uint32_t table = z > ldf(rdram, back::high_z) ? back::high_headings : back::low_headings;
        const std::uint32_t r = walk_step(f, static_cast<std::int32_t>(lw(rdram, table + h)));
        if ((r & lw(rdram, back::side_masks + h)) != 0) {
            f.put16(f.a, sf::target_code, static_cast<std::int32_t>(lw(rdram, back::sides + h)));
            f.start_action_now(f.a, 119);
        }
    }
}

// Walking step of the return to play: a0 = ActionContext, a1 = heading H. Turns the participant
// toward H, moves it one step along H at its walking speed with the walking animation of the
// step's heading, and returns the animation motion step's result.
void func_801332F0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const std::uint32_t h = reg32(ctx->r5);
    const float speed = call_f0(rdram, ctx, func_80142D40, f.a, 0, 0);
    f.turn_toward(f.a, static_cast<std::int32_t>(h), 341, 0);
    f.call_routine(func_8013F7B8, h, bits_of(speed), f.a + sf::step_vector);
    set_fpr_f32(ctx, 12, lwf(rdram, f.a + sf::step_vector));
    set_fpr_f32(ctx, 14, lwf(rdram, f.a + sf::step_vector[2]));
    func_8013F6E0(rdram, ctx);
    const std::uint32_t step_heading = reg32(ctx->r2);
    f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
    f.set_animation(f.a, f.call_routine(func_8014173C, f.k, 0, step_heading), 3);
    f.call_routine(func_8013E4C0, f.a, fb::two);
    set_result32(ctx, f.motion_step(f.a, fb::one, 0, 2));
}

// Ring edge, turned in place or moved by the ring movement: the edge animation of the posture
// bits, the turn (or the movement), then the edge motion and the end.
void func_801333C4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const std::uint32_t flags = flags_of(f);
    const bool moved = f.has16(f.a, sf::move_flags, 0x4000);
    switch (f.phase()) {
    case 0: {
        const std::uint16_t posture = f.u16(f.a, sf::state_flags);
        std::uint32_t id = 0, mode = 3;
        if ((posture & 0x08u) != 0 && moved) {
            f.place_for_move(f.a, 0);
            f.put16(f.a, sf::state_flags, (posture & ~0x08u) | 0x10u);
            f.set_animation(f.a, 6915, 2);
            f.advance();
            return;
        }
        if ((posture & 0x08u) != 0) {
            edge_turn(f);
            if (f.has16(f.a, sf::action_options, 0x04)) {
                f.set_height_bits(f.a, 0x40);
                id = by_flags(flags, 8219, 8221, 8223, 8217);
            } else {
                f.put16(f.a, sf::state_flags, (f.u16(f.a, sf::state_flags) & ~0x08u) | 0x30u);
                id = 6912;
            }
        } else if ((posture & 0x20u) != 0 && moved) {
            f.place_for_move(f.a, 0);
            f.put16(f.a, sf::state_flags, (posture & ~0x20u) | 0x10u);
            id = 6917;
        } else if ((posture & 0x20u) != 0) {
            edge_turn(f);
            if (f.has16(f.a, sf::action_options, 0x01)) {
                f.set_height_bits(f.a, 0x40);
                id = 8207;
            } else {
                f.put16(f.a, sf::state_flags, (f.u16(f.a, sf::state_flags) & ~0x20u) | 0x18u);
                id = 6913;
            }
        } else {
            edge_turn(f);
            f.set_height_bits(f.a, 0);
            if (f.has16(f.a, sf::action_options, 0x08)) {
                f.set_height_bits(f.a, 0x08);
                id = by_flags(flags, 8220, 8222, 8224, 8218);
            } else {
                f.set_height_bits(f.a, 0x20);
                id = 8208;
            }
        }
        f.set_animation(f.a, id, mode);
        f.advance();
        [[fallthrough]];
    }
    case 1:
        f.or16(f.a, sf::state_flags, 0x01);
        if (moved) {
            if (f.follow_placement(f.a)) {
                f.advance();
            }
            return;
        }
        f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        f.put16(f.a, sf::glide_counter, f.s16(f.a, sf::glide_counter) + 1);
        if (f.s16(f.a, sf::glide_counter) == 6) {
            f.set_phase(f.phase() + (f.u16(f.a, sf::action_options) != 0 ? 2 : 1));
        }
        return;
    case 2:
        f.call_routine(func_8013397C, f.k, fb::two);
        f.land(0);
        return;
    case 3: {
        const std::uint32_t axes = edge_axes(f);
        f.call_routine(func_8013E460, f.a, axes, fb::four);
        f.motion_step(f.a, fb::four, axes, 2);
        f.land(0);
        return;
    }
    default: return;
    }
}

// Edge motion step: a0 = ActionContext, a1 = speed (f32 bits). The push apart and the animation
// motion step held to the edge's axis (z for odd sides, x for even ones); outside posture 0x40
// the motion step runs as in posture 0x08, which the participant's +0x5C shows only meanwhile.
void func_8013397C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const std::uint32_t speed = reg32(ctx->r5);
    const std::uint32_t axes = edge_axes(f);
    f.call_routine(func_8013E460, f.a, axes, fb::four);
    if (f.has16(f.a, sf::state_flags, 0x40)) {
        f.motion_step(f.a, speed, axes, 2);
        return;
    }
    const std::uint16_t before = f.u16(f.a, sf::state_flags);
    f.or16(f.a, sf::state_flags, 0x08);
    f.motion_step(f.a, speed, axes, all_joints_but_root);
    f.put16(f.a, sf::state_flags, before);
}
