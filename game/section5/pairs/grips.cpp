// 3D play overlay: the grip placement and three grapple handlers. The grip set-up computes a
// ten-frame glide into a grip position set around the opponent (a per-participant offset
// turned by the opponent's heading); the glide frame runs one frame of it inside the ring zone
// and snaps into place on the eleventh call.
//
// Without any of the grip bits 0x1000, 0x2000 and 0x4000 the set-up keeps the offset it finds
// and uses angle 0. The glide moves its second partner (the ActorSlot of the acting slot's
// word +0x08) only when that word names a slot in use.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace fb = tvn2::play::float_bits;

namespace {

constexpr std::uint32_t glide_frames = 10;

// The second partner of the glide: K+0x4C when the acting slot's word +0x08 names a slot in use.
std::uint32_t second_partner(const HandlerFrame& f) {
    const std::uint32_t n = f.u32(f.k, xf::third);
    if (n >= static_cast<std::uint32_t>(slot_count) || f.s16(actor_slot(n), sf::in_use) == -1) {
        return 0;
    }
    return f.u32(f.k, xf::third_actor);
}

void wait_for_placement_then(const HandlerFrame& f) {
    f.zone_step(f.a, f.o, fb::four, 0x0300);
}

} // namespace

// Grip turn handler of the ActionContext a0: turns over +0x8A frames, moving with the opponent
// when its +0x50 has 0x0400.
void func_8013DAC4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_8013B4F4, f.a, f.o);
        f.put16(f.a, sf::work_counter, 0);
        f.set_animation(f.a, f.move_animation(f.o, 1), 2);
        f.set_phase(1);
        [[fallthrough]];
    case 1: {
        const std::int16_t n = static_cast<std::int16_t>(f.s16(f.a, sf::work_counter) + 1);
        f.put16(f.a, sf::work_counter, n);
        if (f.s16(f.a, sf::turn_frames) < n) {
            f.put32(f.a, sf::heading, f.u32(f.a, sf::goal_heading));
            f.advance();
        } else {
            if (f.has32(f.o, sf::flag_word, 0x0400)) {
                f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
            }
            f.set_heading(f.a, wrap_angle(static_cast<std::uint32_t>(f.heading(f.a) + f.s32(f.a, sf::turn_step))));
        }
        break;
    }
    case 2: f.land(0x1A00); break;
    default: break;
    }
}

// Grip set-up of the ActionContext a0: offset, end heading, step vector and turn of the glide.
void func_8013DBE8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x38);
    const HandlerFrame f(rdram, ctx);
    const std::uint32_t g = f.u32(f.a, sf::flag_word);
    const bool flipped = (g & 0x8000u) != 0;
    std::int32_t angle = 0;
    if ((g & 0x1000u) != 0) {
        swf(rdram, f.a + sf::grip_point[2], 80.0f);
        swf(rdram, f.a + sf::grip_point, flipped ? -50.0f : 50.0f);
        angle = flipped ? 1707 : 2389;
    }
    if ((g & 0x2000u) != 0) {
        swf(rdram, f.a + sf::grip_point[2], -80.0f);
        swf(rdram, f.a + sf::grip_point, flipped ? 50.0f : -50.0f);
        angle = flipped ? -341 : 341;
    }
    if ((g & 0x4000u) != 0) {
        swf(rdram, f.a + sf::grip_point, 0.0f);
        const bool behind = (g & 0x0080u) != 0;
        swf(rdram, f.a + sf::grip_point[2], behind ? -80.0f : 80.0f);
        angle = behind ? 0 : 2048;
    }
    f.put32(f.a, sf::grip_heading, static_cast<std::uint32_t>(f.angle_sum(f.heading(f.o), angle)));
    const std::uint32_t target = frame.at(0x18);
    f.call_routine(func_8013FE30, f.o + sf::reference_point, f.a + sf::grip_point,
                   static_cast<std::uint32_t>(f.heading(f.o)), target);
    f.call_routine(func_800F9538, f.a, target, glide_frames);
    const std::uint32_t v = frame.at(0x28);
    f.call_routine(func_8013F6AC, f.a + sf::position, f.a + sf::reference_point, v);
    f.call_routine(func_80142BE0, f.a, v);
    const std::int32_t d = f.angle_diff(f.s32(f.a, sf::grip_heading), f.heading(f.a));
    f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(d / 10));
    f.put16(f.a, sf::glide_counter, 0);
}

// One frame of the grip glide of the ActionContext a0: v0 = 0 while gliding, 1 once in place.
void func_8013DDAC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    if (f.s16(f.a, sf::glide_counter) < static_cast<std::int16_t>(glide_frames)) {
        f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
        f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        set_stack_arg(rdram, ctx, 4, f.o + sf::grip_point);
        set_stack_arg(rdram, ctx, 5, all_joints_but_root);
        f.call_routine(func_8013EBF4, f.a, f.a, second_partner(f), fb::four);
        f.put16(f.a, sf::glide_counter, f.s16(f.a, sf::glide_counter) + 1);
        set_result32(ctx, 0);
        return;
    }
    f.put32(f.a, sf::heading, f.u32(f.a, sf::grip_heading));
    const std::uint32_t place = frame.at(0x18);
    f.call_routine(func_8013FE30, f.o + sf::grip_point, f.a + sf::grip_point,
                   static_cast<std::uint32_t>(f.heading(f.o)), place);
    f.put32(f.a, sf::position[0], f.u32(place, 0));
    f.put32(f.a, sf::position[2], f.u32(place, 8));
    set_result32(ctx, 1);
}

// Grapple handler of the ActionContext a0 that switches at its mark when the opponent reverses.
void func_8013DE6C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.place_for_move(f.a, f.o);
        f.set_animation(f.a, 6989, 2);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        if (f.follow_placement(f.a)) {
            const bool high = f.has16(f.a, sf::state_flags, 0x0008);
            f.set_animation(f.a, high ? 8264 : 8268, 3);
            f.bind_shared_move(f.a, high ? 88 : 90);
            f.advance();
        }
        break;
    case 2: {
        wait_for_placement_then(f);
        const std::uint8_t theirs = f.u8(f.o, sf::escape_bits);
        if ((theirs & 0x01u) == 0 && f.frame() == f.record_byte(f.a, animation_field::mark_10) &&
            (theirs & 0x06u) != 0) {
            f.or8(f.a, sf::escape_bits, 0x01);
            f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.a) + 3)), 1);
        }
        f.land(0x2480);
        break;
    }
    default: break;
    }
}

// Grapple handler of the ActionContext a0 with one grip test; a reversal binds 175/176.
void func_8013DFE0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.put8(f.a, sf::escape_bits, 0);
        f.place_for_move(f.a, f.o);
        f.set_animation(f.a, 6990, 2);
        f.set_phase(1);
        [[fallthrough]];
    case 1: {
        const bool may = ((f.u8(f.a, sf::meter_state) & 0x0Cu) != 0 || (f.u8(f.o, sf::meter_state) & 0x0Cu) == 0) &&
                         !f.has8(f.a, sf::escape_bits, 0x08);
        if (may) {
            const bool styled = (f.profile_style(f.a) & move_profile::may_reverse) != 0;
            if (styled || (f.pressed() & 0xC030u) != 0) {
                if (f.move_result(f.a, f.o, 1) && (!f.has8(f.a, sf::control, 0x01) || styled)) {
                    f.or8(f.a, sf::escape_bits, 0x04);
                }
                f.or8(f.a, sf::escape_bits, 0x08);
            }
        }
        if (f.follow_placement(f.a)) {
            f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.o) + 1)), 3);
            f.advance();
        }
        break;
    }
    case 2:
        wait_for_placement_then(f);
        if (f.has8(f.o, sf::escape_bits, 0x01)) {
            f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.a) + 1)), 1);
            f.count_move_stat(f.a, 1);
            f.bind_shared_move(f.a, sext(static_cast<std::int16_t>(f.s16(f.o, move_field::index) + 1)));
            f.start_paired_actions(f.a, 175, f.o, 176);
            f.set_phase(2);
            f.put16(f.o, sf::phase, 2);
        }
        f.land(0x1A00);
        break;
    default: break;
    }
}
