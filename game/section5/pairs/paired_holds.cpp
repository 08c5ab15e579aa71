// 3D play overlay: the paired hold. The holder walks with its catch by the stick and turns it,
// the held participant wears a break-free counter down with its presses, and both leave the
// hold together by the holder's pair flags: released (0x01), struck out by a third participant
// (0x10 or 0x04, set by a marking strike), or broken (0x02: the pair changes to actions 104 and
// 105). A hold whose outcome test fails at once never starts (0x08).
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/pair_actions.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace fb = tvn2::play::float_bits;

namespace {

void hold_step(const HandlerFrame& f, SlotView other) {
    f.zone_step(f.a, other, fb::four, 0);
}
SlotView held_partner(const HandlerFrame& f) {
    return slot_or_scratch(lw(f.rdram, paired_hold::partners + 4u * f.own_slot()));
}

} // namespace

// Holder of a paired hold: the outcome test and the catch (0, 1), the hold with its walk and the
// pair flags in the order 0x01, 0x10, 0x04, 0x02 (2), and the ends (3 release, 4 and 5 struck
// out, 6 no hold).
void func_801385A0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a, o = f.o;
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        sw(rdram, paired_hold::partners + 4u * f.own_slot(), lw(rdram, f.k + xf::opponent));
        if (f.move_result(a, o, 12)) {
            f.advance();
            f.set_animation(a, 7945, 3);
        } else {
            f.set_phase(6);
            f.or16(a, sf::pair_flags, 0x08);
            f.set_animation(a, 7959, 3);
        }
        break;
    case 1:
        hold_step(f, o);
        if (f.frames_left() <= 0) {
            f.set_animation(a, 7947, 1);
            f.clear16(a, sf::pair_flags, 0x14);
            f.advance();
        }
        break;
    case 2:
        f.or8(a, sf::hold_bits, 0x05);
        if (f.has16(a, sf::pair_flags, 0x01) || (f.pressed() & 0x10u) != 0 || f.halted()) {
            f.or16(a, sf::pair_flags, 0x01);
            f.set_animation(a, 7949, 1);
            f.advance();
        } else if (f.has16(a, sf::pair_flags, 0x10)) {
            f.set_animation(a, f.has16(a, sf::body_flags, 0x02) ? 7957 : 7955, 1);
            f.set_phase(4);
        } else if (f.has16(a, sf::pair_flags, 0x04)) {
            f.set_animation(a, 7951, 1);
            f.set_phase(5);
        } else if (f.has16(a, sf::pair_flags, 0x02)) {
            f.set_animation(a, f.move_animation(o, 1), 1);
        } else {
            f.call_routine(func_80138B5C, a, held_partner(f), f.held());
        }
        break;
    case 3:
        f.shared_motion_step(a, o);
        f.land(0);
        break;
    case 4:
        f.motion_step(a, fb::two, 0, 2);
        f.land(0);
        break;
    case 5: {
        f.shared_motion_step(a, held_partner(f));
        if (f.frames_left() == 1) {
            const SlotView k{lw(rdram, f.k + xf::holder_actor)};
            f.apply_move(k, k, a);
        }
        f.land(0x200);
        break;
    }
    case 6:
        f.shared_motion_step(a, o);
        f.land(0x258);
        break;
    default: break;
    }
}

// Held participant of a paired hold: the catch (0, 1) with its break-free counter, the hold by
// the holder's pair flags (2) or the counter running out, and the ends (3 release, 4 and 5
// struck out, 6 no hold).
void func_801388D8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a, o = f.o;
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        if (f.has16(o, sf::pair_flags, 0x08)) {
            f.set_phase(6);
            f.set_animation(a, 7960, 3);
        } else {
            f.advance();
            f.set_animation(a, 7946, 3);
        }
        break;
    case 1:
        if (f.frames_left() <= 0) {
            f.set_animation(a, 7948, 1);
            f.put16(a, sf::press_counter, static_cast<std::int32_t>(f.count_value(a, o, 6)));
            f.call_routine(func_80144020_s5, a, 0, 0);
            f.advance();
        }
        break;
    case 2:
        f.or8(a, sf::hold_bits, 0x06);
        hold_step(f, o);
        if (f.has16(o, sf::pair_flags, 0x01)) {
            f.set_animation(a, 7950, 1);
            f.advance();
        } else if (f.has16(o, sf::pair_flags, 0x10)) {
            f.set_animation(a, f.has16(a, sf::body_flags, 0x02) ? 7958 : 7956, 1);
            f.set_phase(4);
            f.put32(a, sf::faced, f.u32(a, sf::third));
        } else if (f.has16(o, sf::pair_flags, 0x04)) {
            f.set_animation(a, 7952, 1);
            f.set_phase(5);
        } else if (f.has16(o, sf::pair_flags, 0x02)) {
            f.set_animation(a, f.move_animation(a, 0), 1);
            f.start_paired_actions(a, 104, o, 105);
        } else if (f.call_routine(func_80144214, a, f.pressed()) != 0) {
            if (f.stick() != 0) {
                f.put16(a, sf::press_counter, 0);
            } else if (f.has8(a, sf::control, 0x01)) {
                f.or16(o, sf::pair_flags, 0x01);
            } else {
                f.or16(o, sf::pair_flags, 0x02);
                f.bind_slot_move(a, f.own_slot(), 168);
            }
        }
        break;
    case 4:
        f.motion_step(a, fb::two, 0, 2);
        f.land(0x7A00);
        break;
    case 3:
    case 5:
    case 6:
        f.shared_motion_step(a, o);
        f.land(0);
        break;
    default: break;
    }
}

// One frame of walking with the hold: a0 = holder A, a1 = held P, a2 = control halfword c. A
// walks by the stick (a later bit of an axis replacing an earlier one in the order 0x800, 0x100,
// 0x400, 0x200; diagonals scaled), is pushed apart from all but P, and P follows A's change of
// place; bits 15 and 14 turn both by +34 and -34 (0 with both).
void func_80138B5C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const SlotView a{reg32(ctx->r4)}, p{reg32(ctx->r5)};
    const auto c = static_cast<std::uint16_t>(reg32(ctx->r6));
    const float x0 = lwf(rdram, a + sf::position), z0 = lwf(rdram, a + sf::position[2]);
    const std::uint32_t v = frame.at(0x18);
    if ((c & 0x0F00u) != 0) {
        const float s = call_f0(rdram, ctx, func_80142D40, a, 0, 3);
        float vx = 0.0f, vz = 0.0f;
        if ((c & 0x0800u) != 0) {
            vz = s;
        }
        if ((c & 0x0100u) != 0) {
            vx = s;
        }
        if ((c & 0x0400u) != 0) {
            vz = -s;
        }
        if ((c & 0x0200u) != 0) {
            vx = -s;
        }
        if ((call(rdram, ctx, func_80144340, c) & 1u) == 0) {
            const double scale = ldf(rdram, paired_hold::step_scale);
            vx = static_cast<float>(static_cast<double>(vx) * scale);
            vz = static_cast<float>(static_cast<double>(vz) * scale);
        }
        swf(rdram, v, vx);
        swf(rdram, v + 4, 0.0f);
        swf(rdram, v + 8, vz);
        call(rdram, ctx, func_80142BE0, a, v);
    }
    call(rdram, ctx, func_8013E434, a, sext(lh(rdram, p + sf::slot_number)), fb::four);
    call(rdram, ctx, func_8013EAF8, a, fb::one, 0, 2);
    swf(rdram, v, lwf(rdram, a + sf::position) - x0);
    swf(rdram, v + 4, 0.0f);
    swf(rdram, v + 8, lwf(rdram, a + sf::position[2]) - z0);
    call(rdram, ctx, func_80142BE0, p, v);
    {
        StackFrame args(ctx, 0x18);
        set_stack_arg(rdram, ctx, 4, 2);
        call(rdram, ctx, func_8013EB40, p, a, 0, fb::one);
    }
    const std::int32_t turn = ((c & 0x8000u) != 0 ? 34 : 0) + ((c & 0x4000u) != 0 ? -34 : 0);
    for (const SlotView q : {a, p}) {
        sw(rdram, q + sf::heading,
           call(rdram, ctx, func_8013F500, lw(rdram, q + sf::heading), static_cast<std::uint32_t>(turn)));
    }
}
