// 3D play overlay: the zone change and the zone return. The zone change takes the acting
// participant from one posture zone (posture bits 3-6 of +0x5C) into another with one of three
// animation families, moves it the way the family needs and, when the animation ends, applies a
// shared move effect to the opponent and lands or rests. The zone return brings the participant
// back through a timed approach into a follow-on animation chosen by posture, place, definition,
// meter and status, and lands it while the motion step sees a borrowed posture bit.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/pair_actions.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;

namespace {

// Runs two handlers as small state machines: each call dispatches on the phase, does one frame's
// work and leaves the next phase in the context. In the zone change, choose_zone sets the posture
// bits and the animation, and the animation id then decides both the movement and the closing
// effect. In the zone return, the first phase falls straight into the second, which picks the
// animation and the landing phase. Decisions that must outlive a call are kept in action_options:
// 0x01 for the out mark, 0x04 for closeness to the middle and 0x02 for the carrying variant.
bool arena(const std::uint8_t* rdram) {
    return lbu(rdram, match_type_byte) == 4;
}
// Bit 0 of the target code selects the direction mask: codes 0 and 2 give 0x300, codes 1 and 3
// give 0xC00.
std::uint32_t axes(const HandlerFrame& f) {
    return (f.u16(f.a, sf::target_code) & 1u) != 0 ? 0xC00u : 0x300u;
}
// The motion step while A +0x5C shows the posture bit `bits` instead of its own.
void move_as(const HandlerFrame& f, std::uint16_t bits, std::uint32_t divisor, std::uint32_t directions,
             std::uint32_t joints) {
    const std::uint16_t t = f.u16(f.a, sf::state_flags);
    // 0xFF87 clears posture bits 3-6 and keeps the rest, so flags 0x0110 with `bits` 0x08 show as
    // 0x0108 during the step.
    f.put16(f.a, sf::state_flags, (t & 0xFF87u) | bits);
    f.motion_step(f.a, divisor, directions, joints);
    // The whole halfword is put back, so a change the motion step makes to these flags is lost.
    f.put16(f.a, sf::state_flags, t);
}
void counter_value(const HandlerFrame& f) {
    f.put16(f.a, sf::work_counter, static_cast<std::int32_t>(f.count_value(f.a, f.o, 0)));
    f.call_routine(func_80144020_s5, f.a, 0, 0);
}
// `limit` is the guest address of a double, not the limit itself. The test is strict and symmetric
// around x = 0, and fails for a target code other than 0.
bool near_middle(const HandlerFrame& f, std::uint32_t limit) {
    return f.s16(f.a, sf::target_code) == 0 && arena(f.rdram) &&
           static_cast<double>(std::fabs(lwf(f.rdram, f.a + sf::position))) < ldf(f.rdram, limit);
}

bool in(std::int16_t h, std::initializer_list<std::int16_t> ids) {
    for (const std::int16_t id : ids) {
        if (h == id) {
            return true;
        }
    }
    return false;
}

void choose_zone(const HandlerFrame& f) {
    std::uint8_t* rdram = f.rdram;
    const SlotView a = f.a;
    // The posture is read before anything is placed or changed, so the tests below see the zone
    // being left.
    const std::uint16_t p = f.u16(a, sf::state_flags);
    const std::uint32_t x = f.u32(a, sf::hit_animation);
    std::uint32_t id;
    if ((p & 0x10u) != 0) {
        f.put16(a, sf::state_flags, (p & 0xFF87u) | 0x20u);
        const auto side = static_cast<std::uint32_t>(static_cast<std::int32_t>(f.s16(a, sf::ring_quarter)));
        // The quarter indexes 4-byte words, so quarter 2 reads the heading at offset 8.
        f.put32(a, sf::heading, lw(rdram, side_heading_table_b + 4u * side));
        f.call_routine(func_800F9598, a, a + sf::position);
        // Bit 0x1000 wins over 0x400: x = 0x1400 gives 8169. The id also selects the shared move
        // when the animation ends.
        id = (x & 0x1000u) != 0 ? 8169 : (x & 0x400u) != 0 ? 8166 : 8167;
    } else {
        f.place_for_move(a, 0);
        // One draw serves the limit, the new zone and the animation, which keeps the three
        // consistent.
        const bool c = f.chance(zone::chance);
        const bool u = (x & 0x800000u) != 0;
        const bool m4 = arena(rdram) && f.s16(a, sf::target_code) == 0 &&
                        static_cast<double>(std::fabs(lwf(rdram, a + sf::reference_point))) <
                            ldf(rdram, c ? zone::change_limit_chance : zone::change_limit);
        std::uint16_t bits;
        // A participant without bit 0x08 goes to that zone first, even when it also stands close
        // enough to the middle for 0x40.
        if ((p & 0x08u) == 0) {
            bits = 0x08;
            id = c ? (u ? 8245 : 8246) : (u ? 8249 : 8250);
        } else if (m4) {
            bits = 0x40;
            id = c ? (u ? 8243 : 8244) : (u ? 8247 : 8248);
        } else {
            // The draw decides the ending too: 0x10 leads to action 51 in the next phase, 0x20 to
            // the common ending.
            bits = c ? 0x20 : 0x10;
            id = c ? (u ? 7530 : 7532) : (u ? 7533 : 7534);
        }
        f.set_height_bits(a, bits);
    }
    f.set_animation(a, id, 2);
    f.advance();
}

} // namespace

// Zone change: the choice of the new zone and its animation (step 0), the family's movement and
// the shared effect on the opponent when the animation ends (1), and the landing (2).
void func_80131840(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a;
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0: choose_zone(f); break;
    case 1: {
        // The id is kept from before the settling and is still used afterwards to choose the
        // shared move.
        const std::int16_t h = f.animation(a);
        if (in(h, {7530, 7532, 7533, 7534, 8245, 8246, 8249, 8250})) {
            f.follow_placement(a);
            // The bit is added beside the zone's own bits, so 0x20 shows as 0x28 during the step.
            // Unlike move_as nothing is saved: the bit is clear afterwards whatever it was before.
            f.or16(a, sf::state_flags, 0x08);
            f.motion_step(a, fb::two, axes(f), all_joints_but_root);
            f.clear16(a, sf::state_flags, 0x08);
        } else if (in(h, {8243, 8244, 8247, 8248})) {
            f.follow_placement(a);
            // The mask is fixed because choose_zone gives these ids only for target code 0, for
            // which axes() also answers 0x300.
            f.motion_step(a, fb::four, 0x300, all_joints_but_root);
        } else if (in(h, {8166, 8167, 8169})) {
            // Quarter 0 of the arena moves from the first frame; elsewhere the participant stays
            // put until frame 22.
            if (arena(rdram) && f.s16(a, sf::ring_quarter) == 0) {
                f.or16(a, sf::body_flags, 0x6000);
                f.call_routine(func_8013E460, a, 0x300, fb::eight);
                f.motion_step(a, fb::four, 0x300, all_joints_but_root);
            } else if (f.frame() > 21) {
                f.or16(a, sf::body_flags, 0x6000);
                f.contact_push(a, fb::eight);
                f.motion_step(a, fb::two, 0, all_joints_but_root);
            }
        }
        if (f.frames_left() > 0) {
            break;
        }
        f.settle(a);
        // Bit 0x10 here comes from the 7533 and 7534 choice. A participant that entered with 0x10
        // had it replaced by 0x20 and takes the path below.
        if (f.has16(a, sf::state_flags, 0x10)) {
            f.bind_shared_move(a, 18);
            f.apply_move(a, f.o, a);
            f.start_action_now(a, 51);
            counter_value(f);
            break;
        }
        // 8166 and 8167 have their own shared moves; 8169 and the ids of the other two families
        // share 17.
        f.bind_shared_move(a, h == 8166 ? 33 : h == 8167 ? 34 : 17);
        f.apply_move(a, f.o, a);
        // The second routine is called only when the first answers below 25, so its side effects,
        // if it has them, depend on this order.
        if (static_cast<std::int32_t>(f.call_routine(func_8013070C, a)) < 25 && f.call_routine(func_800FB838, a) != 0) {
            f.call_routine(func_801414A0, a);
            // Bit 0 of the body flags picks 7561 or 7562, the only way into phase 2.
            f.set_animation(a, 7561u + (f.u16(a, sf::body_flags) & 1u), 1);
            f.advance();
        } else {
            f.start_resting_action(a);
        }
        break;
    }
    case 2:
        f.or16(a, sf::body_flags, 0x6000);
        f.contact_push(a, fb::eight);
        f.motion_step(a, fb::two, 0, all_joints_but_root);
        if (f.land(0x200)) {
            counter_value(f);
        }
        break;
    default: break;
    }
}

// Zone return: the out mark and the timed approach (step 0), the follow-on animation once it is
// done (1), the step to the last animation by the out tests (2), and the landings (3, 4).
void func_80131E54(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a;
    f.or16(a, sf::state_flags, 0x100);
    // The flag is read at each use, so phase 2 sees the participant's present state and not the
    // one at entry.
    const auto out = [&] { return f.has16(a, sf::result_flags, 0x01); };
    const std::uint32_t style = f.profile_style(a);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        if (f.has16(a, sf::state_flags, 0x10)) {
            f.set_animation(a, 7483, 2);
            // The quarter becomes the target code because axes() reads it in phase 4: quarter 1
            // then moves with 0xC00. This path skips the timed approach.
            f.put16(a, sf::target_code, f.s16(a, sf::ring_quarter));
            f.set_phase(4);
            break;
        }
        if (out() || f.call_routine(func_80133A34, a) == 1 ||
            (f.call_routine(func_80133A6C, a) == 0 && (f.u8(a, sf::control) & 3u) != 0)) {
            f.or16(a, sf::action_options, 0x01);
        } else if (near_middle(f, zone::return_limit_first)) {
            // The closeness is remembered, so the middle animation is still chosen if the second
            // limit fails after the approach.
            f.or16(a, sf::action_options, 0x04);
        } else {
            f.call_routine(func_801509CC, a);
        }
        f.set_animation(a, f.locomotion_animation(1), 2);
        f.place_for_move(a, f.o);
        // Falling through makes the first approach step happen in this same call.
        f.set_phase(1);
        [[fallthrough]];
    case 1: {
        f.or16(a, sf::state_flags, 0x01);
        if (!f.follow_placement(a)) {
            break;
        }
        if (f.has16(a, sf::state_flags, 0x40)) {
            f.set_animation(a, 8206, 2);
            f.set_phase(4);
        } else if (near_middle(f, zone::return_limit_second) || f.has16(a, sf::action_options, 0x04)) {
            f.set_height_bits(a, 0x40);
            // The first mask covers 0x40000, 0x20000 and 0x08000 and wins over the later tests:
            // style 0x18000 gives 8211, not 8213.
            const std::uint32_t id = (style & 0x68000u) != 0   ? 8211
                                     : (style & 0x10000u) != 0 ? 8213
                                     : (style & 0x80000u) != 0 ? 8215
                                                               : 8209;
            f.set_animation(a, id, 2);
            f.set_phase(3);
        } else if (f.has8(a, sf::carrying, 0x01) && f.has16(a, sf::action_options, 0x01)) {
            f.set_animation(a, 7811, 2);
            // Bit 0x02 makes phase 3 hand over to phase 4 once the frame passes 32.
            f.or16(a, sf::action_options, 0x02);
            f.set_phase(3);
        } else {
            // Each id chosen here needs its two successors, since phase 2 adds 1 or 2 to it: 7464
            // continues as 7465 or 7466.
            std::uint32_t id = 7464;
            if ((style & 0x10000u) != 0) {
                id = 7470;
            } else if ((style & 0x80000u) != 0) {
                // The routine below is asked only when neither style bit matched. An answer of 128
                // with style 0x08000 gives 7467, 127 keeps 7464.
                id = 7484;
            } else if (static_cast<std::int32_t>(f.call_routine(func_8013070C, a)) >= 128 && (style & 0x38000u) != 0) {
                id = 7467;
            }
            f.set_animation(a, id, 2);
            f.set_phase(2);
        }
        break;
    }
    case 2: {
        move_as(f, 0x08, fb::eight, axes(f), all_joints_but_root);
        if (f.frames_left() > 0) {
            break;
        }
        std::int32_t c;
        // The out mark decides first. Control bits 0-1 count only when neither routine has settled
        // the choice.
        if (out()) {
            c = 2;
        } else if (f.call_routine(func_80133A34, a) == 1 && (f.held() & 0x08u) != 0) {
            c = 2;
        } else if (f.call_routine(func_80133A6C, a) == 1) {
            c = 1;
        } else {
            c = (f.u8(a, sf::control) & 3u) != 0 ? 2 : 1;
        }
        // The phase is still 2 here, so c = 1 leads to phase 3 and c = 2 to phase 4, with the
        // animation moving by the same amount.
        f.set_phase(f.phase() + c);
        f.set_animation(a, sext(static_cast<std::int16_t>(f.animation(a) + c)), 0);
        break;
    }
    case 3:
        f.call_routine(func_8013E460, a, axes(f), fb::four);
        // With posture 0x40 the step runs under the participant's own bits and divisor eight;
        // other postures borrow 0x08 and use four.
        if (f.has16(a, sf::state_flags, 0x40)) {
            f.motion_step(a, fb::eight, axes(f), 2);
        } else {
            move_as(f, 0x08, fb::four, axes(f), 2);
        }
        if (f.has16(a, sf::action_options, 0x02) && f.frame() > 32) {
            // The landing test below still runs in this call; from the next one the motion step
            // borrows 0x20 instead of 0x08.
            f.set_phase(4);
        }
        f.land(0);
        break;
    case 4:
        f.call_routine(func_8013E460, a, axes(f), fb::four);
        move_as(f, 0x20, fb::four, axes(f), 2);
        f.land(0);
        break;
    default: break;
    }
}
