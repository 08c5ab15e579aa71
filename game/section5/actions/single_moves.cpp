// 3D play overlay: the moves a participant performs alone: the strike that looks for a
// participant to hit between two frame marks, the element drop, poses, the slow turn, the
// lunges on a held participant and the rope move. Each plays one to three animations and ends
// in the move landing or an explicit action.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace fb = tvn2::play::float_bits;

namespace {

std::uint32_t probe(const HandlerFrame& f) {
    return f.call_routine(func_8013E35C, f.a, 0, 0xFFFFFFFFu);
}

// Starts the lunge's animation and adds its length to the hold counter of the participant A
// aims at, unless that one is kept from it (+0x58 bit 0x02).
void lunge_start(const HandlerFrame& f, std::uint32_t id) {
    f.set_animation(f.a, id, 3);
    const SlotView t = slot_or_scratch(f.u32(f.a, sf::aim));
    if (!f.has16(t, sf::action_options, 0x02)) {
        f.put16(t, sf::press_counter, f.s16(t, sf::press_counter) + f.length(f.a));
    }
}

} // namespace

// Strike of the ActionContext a0: probes for a participant in action 3 at phase 2 between the
// animation's frame marks and sends it to action 30.
void func_800F4F2C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.clear16(f.a, sf::action_options, 0x01);
    const std::int16_t ph = f.phase();
    if (ph == 0) {
        const std::uint32_t style = f.profile_style(f.a);
        const bool alternate = (style & 0x400000u) != 0 ? (f.held() & 0x0F00u) != 0 : (style & 0x100000u) != 0;
        f.set_animation(f.a, alternate ? 7122 : 7121, 3);
        f.advance();
        return;
    }
    if (ph != 1 && ph != 2) {
        return;
    }
    const std::int16_t af = f.frame();
    const std::uint8_t first = f.record_byte(f.a, animation_field::mark_start);
    const std::uint8_t last = f.record_byte(f.a, animation_field::mark_end);
    if (ph == 1 && af >= first && af <= last) {
        f.or16(f.a, sf::action_options, 0x01);
        const std::uint32_t s = probe(f);
        if (s != 0xFFFFFFFFu) {
            const SlotView t = slot_or_scratch(s);
            if (f.u32(t, sf::action_and_phase) == 0x00030002u) { // action 3, phase 2
                const std::uint32_t own = sext(f.s16(f.a, sf::slot_number));
                f.put32(t, sf::faced, own);
                f.put32(t, sf::holder, own);
                f.start_action_now(t, 30);
                f.advance();
            }
        }
    }
    if (af > last) {
        f.contact_push(f.a, fb::four);
    }
    f.motion_step(f.a, fb::two, 0, all_joints_but_root);
    f.land(0);
}

// Element drop of the ActionContext a0: action 3 at phase 2 when the animation ends.
void func_800F50E0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_801509CC, f.a);
        f.set_animation(f.a, 7124, 2);
        f.or16(f.a, sf::move_flags, 0x1A0);
        f.bind_shared_move(f.a, 43);
        f.apply_move(f.a, f.o, f.a);
        f.advance();
        [[fallthrough]];
    case 1:
        f.call_routine(func_801242A4, f.k, 1);
        if (f.frames_left() <= 0) {
            f.clear16(f.a, sf::move_flags, 0x100);
            if (f.s16(f.a, sf::repeat_count) <= 0) {
                f.put16(f.a, sf::side_changes, 0);
            } else {
                f.clear16(f.a, sf::move_flags, 0x80);
            }
            f.put16(f.a, sf::repeat_count, f.s16(f.a, sf::repeat_count) + 1);
            f.start_action_now(f.a, 3);
            f.set_phase(2);
            f.clear8(f.a, sf::escape_bits, 0x02);
        }
        break;
    default: break;
    }
}

// Pose 6969 of the ActionContext a0, landed.
void func_800F7AA0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x01);
    if (f.phase() == 0) {
        f.set_animation(f.a, 6969, 3);
        f.advance();
    } else if (f.phase() == 1) {
        f.motion_step(f.a, fb::one, 0, all_joints_but_root);
        f.land(0);
    }
}

// Style pose of the ActionContext a0 by the profile's style bits 0x1-0x4.
void func_800F7EDC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.motion_step(f.a, fb::one, 0, 2);
    if (f.phase() == 0) {
        const std::uint32_t style = f.profile_style(f.a);
        // None of the three bits names no pose: the current animation is kept.
        if ((style & 0x4u) != 0) {
            f.set_animation(f.a, 6961, 3);
        } else if ((style & 0x2u) != 0) {
            f.set_animation(f.a, 6960, 3);
        } else if ((style & 0x1u) != 0) {
            f.set_animation(f.a, 6959, 3);
        }
        f.put16(f.a, sf::work_counter, 0);
        f.advance();
    } else if (f.phase() == 1) {
        f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) + 1);
        f.land(0);
    }
}

// Answering pose of the ActionContext a0 (6963, or 6965/6967 against a styled opponent).
void func_800F7FA4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.motion_step(f.a, fb::one, 0, 2);
    if (f.phase() == 0) {
        std::uint32_t id = 6963;
        if ((f.profile_style(f.o) & 0x4u) != 0 && f.has32(f.o, sf::flag_word, 0x04)) {
            id = (f.profile_style(f.a) & 0x4u) != 0 ? 6967 : 6965;
        }
        f.set_animation(f.a, id, 3);
        f.advance();
    } else if (f.phase() == 1) {
        f.land(0);
    }
}

// Pose following the opponent's animation of the ActionContext a0.
void func_800F8064(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.motion_step(f.a, fb::one, 0, 2);
    if (f.phase() == 0) {
        f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.o) + 1)), 3);
        f.advance();
    } else if (f.phase() == 1) {
        f.land(0x200);
    }
}

// Slow turn of the ActionContext a0: a twentieth of the goal difference per step for 21 steps.
void func_800F878C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    switch (f.phase()) {
    case 0:
        f.put16(f.a, sf::work_counter, 0);
        f.put32(f.a, sf::turn_step,
                static_cast<std::uint32_t>(f.angle_diff(f.s32(f.a, sf::turn_step), f.heading(f.a)) / 20));
        f.advance();
        [[fallthrough]];
    case 1: {
        f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        if (f.animation(f.a) == 7864 && f.frames_left() <= 0) {
            f.set_animation(f.a, f.locomotion_animation(1), 2);
        }
        const std::int16_t n = static_cast<std::int16_t>(f.s16(f.a, sf::work_counter) + 1);
        f.put16(f.a, sf::work_counter, n);
        if (n > 20) {
            f.start_action_now(f.a, f.animation(f.a) == 7863 ? 53 : 1);
        }
        break;
    }
    default: break;
    }
}

// Lunge on a held participant of the ActionContext a0 (animation 7191).
void func_800F88BC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.motion_step(f.a, fb::one, 0, 2);
    const std::int16_t ph = f.phase();
    if (ph == 0) {
        lunge_start(f, 7191);
        f.set_heading(f.a, f.s32(f.a, sf::turn_step));
        f.advance();
    }
    if (ph != 0 && ph != 1) {
        return;
    }
    const std::uint32_t s = probe(f);
    if (s != 0xFFFFFFFFu) {
        if (!f.has16(slot_or_scratch(s), sf::state_flags, 0x200)) {
            f.contact_push(f.a, fb::four);
        } else if (f.frame() >= 14) {
            f.contact_push(f.a, fb::eight);
        }
    }
    f.land(0);
}

// Second lunge of the ActionContext a0 (animation 7192): action 3 at phase 2 with button 0x04.
void func_800F8A20(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x800);
    f.motion_step(f.a, fb::one, 0, 2);
    switch (f.phase()) {
    case 0:
        lunge_start(f, 7192);
        f.advance();
        break;
    case 1:
        if (probe(f) != 0xFFFFFFFFu) {
            f.contact_push(f.a, fb::four);
        }
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            if ((f.held() & 0x04u) != 0) {
                f.set_animation(f.a, f.locomotion_animation(5), 3);
                f.start_action_now(f.a, 3);
                f.set_phase(2);
                f.clear8(f.a, sf::escape_bits, 0x02);
            } else {
                f.set_animation(f.a, f.locomotion_animation(6), 1);
                f.advance();
            }
        }
        break;
    case 2:
        f.contact_push(f.a, fb::twelve);
        f.motion_step(f.a, fb::one, 0, 2);
        f.land(0);
        break;
    default: break;
    }
}

// Rope move of the ActionContext a0: three animations out and back (phases 0-3), or the
// rebound entered from outside at phase 4.
void func_800F8C44(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    if (f.phase() < 4) {
        f.contact_push(f.a, fb::four);
        f.motion_step(f.a, fb::four, 0, 2);
    } else {
        f.call_routine(func_8013E460, f.a, 3072, fb::four);
        f.motion_step(f.a, fb::two, 3072, all_joints_but_root);
    }
    switch (f.phase()) {
    case 0: {
        const std::uint32_t side = static_cast<std::uint32_t>(f.s16(f.a, sf::target_code)) & 3u;
        const std::int32_t e =
            abs_s32(f.angle_diff(static_cast<std::int32_t>(lw(rdram, ring_side_headings + 4u * side)), f.heading(f.a)));
        if (e >= 1024) {
            f.set_animation(f.a, 8233, 3);
        } else {
            f.or16(f.a, sf::action_options, 0x01);
            f.set_animation(f.a, 8234, 3);
        }
        f.advance();
        break;
    }
    case 1:
    case 2:
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.a) + 2)), 3);
            f.advance();
        }
        break;
    case 3: f.land(0); break;
    case 4: {
        f.apply_move(f.o, f.o, f.a);
        std::uint32_t id = 8240;
        if (!f.has32(f.a, sf::hit_animation, 0x2000)) {
            id += 2;
        }
        if (!f.has16(f.a, sf::action_options, 0x01)) {
            id -= 1;
        }
        f.set_animation(f.a, id, 3);
        f.set_height_bits(f.a, 0x20);
        f.set_phase(5);
        break;
    }
    case 5: f.land(0x200); break;
    default: break;
    }
}
