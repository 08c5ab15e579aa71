// 3D play overlay: the carry hold. The holder keeps the held participant at the distance they had
// when the hold set in, walks the pair by its control bits and turns it on the spot; the held
// participant counts an escape counter down with its presses. Either side winds down as soon as
// the other leaves its action (137 for the held participant, 136 for the holder).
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

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;

namespace {

// Each handler checks the other's action while the hold runs, the holder in phase 2 and the held
// side in phase 3; a mismatch sends it to its let-go phase.
constexpr std::int16_t holder_action = 136, held_action = 137;

// Both handlers pass the holder here, so they agree on the form. func_8012D9E0 can clear this bit
// and set option 0x10 in the middle of a hold, so the form must be asked again each time, not
// kept.
bool one_axis(const HandlerFrame& f, SlotView holder) {
    return f.has32(holder, sf::flag_word, 0x20);
}
bool placed(const HandlerFrame& f, SlotView holder) {
    return (f.u16(holder, sf::action_options) & 0x18u) != 0;
}
bool basic(const HandlerFrame& f, SlotView holder) {
    return !one_axis(f, holder) && !placed(f, holder);
}
// The x-only form calls the routine directly to pass the axis mask 0x300 as fifth argument and 2
// as sixth; the 0x18 bytes hold the 16-byte register area plus these two words.
void motion(const HandlerFrame& f, SlotView p, SlotView q, bool x_only) {
    if (!x_only) {
        f.partner_step(p, q, 0, fb::two, 2);
        return;
    }
    StackFrame args(f.ctx, 0x18);
    set_stack_arg(f.rdram, f.ctx, 4, 0x300);
    set_stack_arg(f.rdram, f.ctx, 5, 2);
    f.call_routine(func_8013EB78, p, q, 0, fb::two);
}
void wind_down(const HandlerFrame& f) {
    f.or16(f.a, sf::state_flags, 0x0001);
    f.motion_step(f.a, fb::two, 0, 2);
    f.land(0);
}

} // namespace

// Holder of the carry hold: the approach, the distance taken when it ends, the hold with the pair
// movement until a release press, a halted match or the held side breaking free, then the let-go.
void func_8012D470(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    // One f32 per slot, indexed by the holder's own slot, so two holds at once keep separate
    // distances.
    const std::uint32_t distance = carry_hold::holding_distances + 4u * f.own_slot();
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0: {
        f.or16(f.a, sf::state_flags, 0x0001);
        std::uint32_t id;
        if (placed(f, f.a)) {
            f.place_for_move(f.a, f.o);
            id = 8272;
        } else {
            // The held side plays the holder's number plus one, so 7929 goes with 7930 and 7935
            // with 7936.
            id = one_axis(f, f.a) ? 7929 : 7935;
        }
        f.set_animation(f.a, id, 2);
        f.set_phase(1);
        [[fallthrough]];
    }
    case 1: {
        if (placed(f, f.a)) {
            f.follow_placement(f.a);
        }
        if (f.frames_left() > 0) {
            break;
        }
        // The gap at the end of the approach must be stored before phase 2, which hands it to the
        // pair movement on each frame.
        const float d = call_f0(rdram, ctx, func_8013F880, f.a + sf::position, f.o + sf::position, 0);
        swf(rdram, distance, d);
        f.set_animation(f.a, placed(f, f.a) ? 8274 : one_axis(f, f.a) ? 7931 : 7937, 0);
        f.advance();
        break;
    }
    case 2:
        if (basic(f, f.a)) {
            f.or8(f.a, sf::hold_bits, 0x11);
        }
        // Leaves before the pair movement, which would otherwise still move and turn a partner
        // that is already in another action.
        if (f.action(f.o) != held_action) {
            f.call_routine(func_800F9074, f.a);
            f.advance();
            break;
        }
        // The distance goes over as raw f32 bits. The pair still moves on the frame of a release,
        // since that is tested afterwards.
        f.call_routine(func_8012D9E0, f.a, f.o, f.held(), lw(rdram, distance));
        if ((f.pressed() & 0x10u) != 0 || f.halted()) {
            f.or16(f.a, sf::action_work, 0x0001);
        }
        // Bit 0x0001 is a release or a halted match, 0x0002 an escape marked by the held handler.
        // Bit 0x0004 then tells that handler to make the same phase change.
        if ((f.u16(f.a, sf::action_work) & 0x03u) != 0) {
            f.or16(f.a, sf::action_work, 0x0004);
            f.rerun_at_phase(f.a, 0xFFFFFFFFu);
        }
        break;
    case 3: {
        // The form is read again here, so a hold that began on one axis and became placed ends
        // with 8276. In the basic form 7939 needs bit 0x0001 and a partner still in its action; an
        // escape alone gives 7941.
        const std::uint32_t id = placed(f, f.a)                                                          ? 8276
                                 : one_axis(f, f.a)                                                      ? 7933
                                 : f.action(f.o) == held_action && f.has16(f.a, sf::action_work, 0x0001) ? 7939
                                                                                                         : 7941;
        f.set_animation(f.a, id, 0);
        f.set_phase(4);
        [[fallthrough]];
    }
    case 4: wind_down(f); break;
    default: break;
    }
}

// Held participant of the carry hold: the approach (not in the basic form), the escape counter
// from a counter value, the presses that count it down, then the let-go animation the holder's
// plus one.
void func_8012D6F4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        if (basic(f, f.o)) {
            f.set_animation(f.a, 7936, 0);
            f.set_phase(2);
            break;
        }
        f.place_for_move(f.a, f.o);
        // Reads the holder's current animation, so the holder must have set it first: 8272 gives
        // 8273.
        f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.o) + 1)), 2);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        if (f.follow_placement(f.a)) {
            f.advance();
        }
        break;
    case 2: {
        if (f.frames_left() > 0) {
            break;
        }
        f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.o) + 1)), 0);
        const std::int32_t r = static_cast<std::int32_t>(f.count_value(f.a, f.o, 5));
        // The holder's flag 0x04 raises the count by half, rounded down: 9 becomes 9 + 4 = 13.
        f.put16(f.a, sf::press_counter, f.has32(f.o, sf::flag_word, 0x04) ? r + r / 2 : r);
        f.call_routine(func_80144020_s5, f.a, 0, 0);
        f.advance();
        break;
    }
    case 3:
        if (basic(f, f.o)) {
            f.or8(f.a, sf::hold_bits, 0x12);
        }
        if (f.action(f.o) != holder_action) {
            f.advance();
            break;
        }
        // Tested before the presses, so no escape is marked once the hold is ending.
        if (f.has16(f.o, sf::action_work, 0x0004)) {
            f.rerun_at_phase(f.a, 0xFFFFFFFFu);
        } else if (f.call_routine(func_80144214, f.a, f.pressed()) != 0) {
            // The escape is marked on the holder's record, and this side stays in phase 3 until
            // the holder answers with 0x0004. While stick() is not 0 no mark is made and the
            // counter is put back to 0.
            if (f.stick() == 0) {
                f.or16(f.o, sf::action_work, 0x0002);
            } else {
                f.put16(f.a, sf::press_counter, 0);
            }
        }
        if (!one_axis(f, f.o) && !f.has16(f.o, sf::action_options, 0x10)) {
            motion(f, f.a, f.o, f.has16(f.o, sf::action_options, 0x08));
        }
        break;
    case 4: {
        // The same order of tests as in the holder's phase 3, on the holder's bits, with each
        // number one higher.
        const std::uint32_t id = placed(f, f.o)                                                            ? 8277
                                 : one_axis(f, f.o)                                                        ? 7934
                                 : f.action(f.o) == holder_action && f.has16(f.o, sf::action_work, 0x0001) ? 7940
                                                                                                           : 7942;
        f.set_animation(f.a, id, 0);
        f.set_phase(5);
        [[fallthrough]];
    }
    case 5: wind_down(f); break;
    default: break;
    }
}

// Pair movement of the carry hold: the holder a0 walks by the control bits a2 and the held
// participant a1 follows its displacement; in the basic form the pair turns on the spot with the
// holder the distance a3 (f32) behind. On the one-axis walk near the middle of the ring the hold
// turns into its placed form.
void func_8012D9E0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x48);
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::uint16_t c = static_cast<std::uint16_t>(reg32(ctx->r6));
    const float d = f32_from_bits(reg32(ctx->r7));
    const auto get = [&](SlotView p, SlotField<4> off) { return lw(rdram, p + off); };
    // Kept to work out how far the holder has really moved once the routines below have run.
    const float x0 = lwf(rdram, a + sf::position), z0 = lwf(rdram, a + sf::position[2]);
    const std::uint32_t v = frame.at(0x18), offset = frame.at(0x28), point = frame.at(0x38);
    float vx = 0.0f, vz = 0.0f;
    const auto speed = [&] { return call_f0(rdram, ctx, func_80142D40, a, 0, 4); };
    const bool x_only = (lhu(rdram, a + sf::action_options) & 0x18u) != 0;
    const bool axis_walk = (get(a, sf::flag_word) & 0x20u) != 0;
    const bool in_mode_4 = lbu(rdram, match_type_byte) == 4;
    const std::int16_t side = lh(rdram, a + sf::ring_quarter);
    if (axis_walk) {
        // On side 0 of mode 4 the speed stays 0, and the test at the end of the routine may change
        // the form. Elsewhere an even quarter walks along x, an odd one along z.
        if (!(in_mode_4 && side == 0)) {
            const std::uint32_t k = static_cast<std::uint32_t>(side) & 1u;
            if ((c & (lhu(rdram, carry_hold::axis_masks + 4u * k) | lhu(rdram, carry_hold::axis_masks + 4u * k + 2))) !=
                0) {
                const float s = speed();
                if (k == 0) {
                    vx = (c & 0x0100u) != 0 ? s : -s;
                } else {
                    vz = (c & 0x0800u) != 0 ? s : -s;
                }
            }
        }
    } else if (x_only) {
        if ((c & 0x0300u) != 0) {
            const float s = speed();
            vx = (c & 0x0100u) != 0 ? s : -s;
        }
    } else if ((c & 0x0F00u) != 0) {
        // With opposite bits held the later test wins: 0x0400 over 0x0800 and 0x0200 over 0x0100.
        // In the two narrower forms the positive direction wins.
        const float s = speed();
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
        // An even code is a corner: the drive uses this routine's code minus one as its direction,
        // where odd numbers are corners. Both components get the same factor, so the direction is
        // kept.
        if ((call(rdram, ctx, func_80144340, c) & 1u) == 0) {
            const double factor = ldf(rdram, carry_hold::diagonal_factor);
            vx = static_cast<float>(static_cast<double>(vx) * factor);
            vz = static_cast<float>(static_cast<double>(vz) * factor);
        }
    }
    swf(rdram, v, vx);
    swf(rdram, v + 4, 0.0f);
    swf(rdram, v + 8, vz);
    call(rdram, ctx, func_80142C74, a, v);
    const std::uint32_t b_slot = sext(lh(rdram, b + sf::slot_number));
    if (!x_only) {
        call(rdram, ctx, func_8013E434, a, b_slot, float_bits::four);
    } else {
        call(rdram, ctx, func_8013E490, a, 0x300, b_slot, float_bits::four);
    }
    // The partner gets the displacement that came about, not the one asked for: if the holder was
    // to go 3 along x but ends 1 from its start, the partner is given 1.
    swf(rdram, v, lwf(rdram, a + sf::position) - x0);
    swf(rdram, v + 4, 0.0f);
    swf(rdram, v + 8, lwf(rdram, a + sf::position[2]) - z0);
    call(rdram, ctx, func_80142C74, b, v);
    {
        StackFrame args(ctx, 0x18);
        if (!x_only) {
            set_stack_arg(rdram, ctx, 4, 2);
            call(rdram, ctx, func_8013EB40, a, b, 0, float_bits::two);
        } else {
            set_stack_arg(rdram, ctx, 4, 0x300);
            set_stack_arg(rdram, ctx, 5, 2);
            call(rdram, ctx, func_8013EB78, a, b, 0, float_bits::two);
        }
    }
    if (!axis_walk) {
        if (x_only) {
            return;
        }
        // Half a turn is 2048, so 34 is about 3 degrees a call. With both bits held 0x4000 wins.
        std::int32_t t = (c & 0x8000u) != 0 ? 34 : 0;
        if ((c & 0x4000u) != 0) {
            t = -34;
        }
        const std::int32_t h = static_cast<std::int32_t>(
            call(rdram, ctx, func_8013F500, get(a, sf::heading), static_cast<std::uint32_t>(t)));
        sw(rdram, a + sf::heading, static_cast<std::uint32_t>(h));
        sw(rdram, b + sf::heading, static_cast<std::uint32_t>(h));
        // The held participant is the pivot: (0, 0, d) is turned by the heading plus half a turn
        // and added to its position. With heading 0, the partner at x 10, z 20 and d 50, the
        // holder lands at x 10, z -30 and keeps its height.
        swf(rdram, offset, 0.0f);
        swf(rdram, offset + 4, 0.0f);
        swf(rdram, offset + 8, d);
        const std::uint32_t behind = call(rdram, ctx, func_8013F500, static_cast<std::uint32_t>(h), 2048);
        call(rdram, ctx, func_8013FE30, b + sf::position, offset, behind, point);
        swf(rdram, a + sf::position, lwf(rdram, point));
        swf(rdram, a + sf::position[2], lwf(rdram, point + 8));
        return;
    }
    // Turns the hold into the placed form for the checks that follow in both handlers. Mask 0xFF87
    // clears bits 0x08 to 0x40 before 0x40 is set, so one of that group remains: 0x0029 becomes
    // 0x0041.
    if (in_mode_4 && side == 0 && std::fabs(lwf(rdram, a + sf::position)) < ldf(rdram, carry_hold::axis_limit)) {
        sw(rdram, a + sf::flag_word, get(a, sf::flag_word) & ~0x20u);
        sh(rdram, a + sf::state_flags, static_cast<std::uint16_t>((lhu(rdram, a + sf::state_flags) & 0xFF87u) | 0x40u));
        sh(rdram, a + sf::action_options, static_cast<std::uint16_t>(lhu(rdram, a + sf::action_options) | 0x10u));
    }
}
