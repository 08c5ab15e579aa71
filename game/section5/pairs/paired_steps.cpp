// 3D play overlay: the paired-move step handlers, each playing one move that binds the acting
// participant to its opponent (an animation, often derived from the opponent's, a placement or
// a turn, then the landing), with the timed press of the counter move and the press loop of the
// two placed moves; and the placement of a participant on the ring point of a side, which they
// and the squared-up strike use (point and heading from the overlay's tables of the side,
// mirrored by the participant's +0x60 bit 0).
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;
namespace xf = tvn2::play::context_field;

namespace {

std::uint32_t mirror(const HandlerFrame& f) {
    return f.u16(f.a, sf::body_flags) & 1u;
}
std::uint32_t side(const HandlerFrame& f) {
    return sext(f.s16(f.a, sf::target_code));
}
// The counter value of kind k into +0x30.
void counter_value(const HandlerFrame& f, std::uint32_t kind) {
    f.put16(f.a, sf::press_counter, static_cast<std::int32_t>(f.count_value(f.a, 0, kind)));
}
void reset_presses(const HandlerFrame& f) {
    f.call_routine(func_80144020_s5, f.a, 0, 0);
}
// One frame of the press loop: 0 while it runs, 1 when it ended by the match status, 2 by the
// presses. A deflected stick sets the counter back to 0 whenever it runs out.
int press_loop(const HandlerFrame& f) {
    if ((lbu(f.rdram, match::status) & 0x40u) != 0 && f.has16(f.a, sf::result_flags, 0x04)) {
        return 1;
    }
    if (f.call_routine(func_80144214, f.a, f.pressed()) == 0) {
        return 0;
    }
    if (f.stick() != 0) {
        f.put16(f.a, sf::press_counter, 0);
        return 0;
    }
    return 2;
}
// The timed approach's move toward the opponent and the landing.
void approach_step(const HandlerFrame& f) {
    f.follow_placement(f.a);
    f.land(0);
}

} // namespace

// Paired move of animation 6845 (6844 with +0x60 bit 2).
void func_80121070(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, f.has16(f.a, sf::body_flags, 0x04) ? 6844 : 6845, 0);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        if (f.land(0)) {
            f.call_routine(func_8014DF78, f.k, 0, 0);
        }
        break;
    default: break;
    }
}

// Paired move of animation 7267 (7269 against a mirrored opponent), with the timed approach.
void func_80121100(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, 7267 + 2 * (f.u16(f.o, sf::body_flags) & 1u), 2);
        f.place_for_move(f.a, f.o);
        f.set_phase(1);
        [[fallthrough]];
    case 1: approach_step(f); break;
    default: break;
    }
}

// The partner's side of a paired move: the opponent's animation plus one.
void func_80121198(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.o) + 1)), 2);
        f.set_phase(1);
        break;
    case 1: f.land(0x200); break;
    default: break;
    }
}

// Paired move of animation 7271 (7273 against a mirrored opponent), with the timed approach.
void func_80121208(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, 7271 + 2 * (f.u16(f.o, sf::body_flags) & 1u), 2);
        f.place_for_move(f.a, f.o);
        f.set_phase(1);
        [[fallthrough]];
    case 1: approach_step(f); break;
    default: break;
    }
}

// Paired move of animation 7303, waiting in 7312 while the opponent escapes (+0x71 bits 1-2).
void func_801212A0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        if ((f.u8(f.o, sf::escape_bits) & 0x06u) != 0) {
            f.set_animation(f.a, 7312, 3);
            break;
        }
        f.set_animation(f.a, 7303, 3);
        f.set_phase(1);
        f.land(0);
        break;
    case 1: f.land(0); break;
    default: break;
    }
}

// The partner's side of a paired move (the opponent's animation plus one), or the escape pair
// 65/66 while the participant escapes.
void func_8012132C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        if ((f.u8(f.a, sf::escape_bits) & 0x06u) != 0) {
            f.set_animation(f.a, 7311, 3);
            f.start_paired_actions(f.a, 65, f.o, 66);
            f.set_phase(1);
            f.put16(f.o, sf::phase, 2);
        } else {
            f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.o) + 1)), 3);
            f.put32(f.a, sf::flag_word, f.u32(f.o, sf::flag_word));
            f.set_phase(1);
        }
        break;
    case 1:
        if (f.frames_left() == 1) {
            f.settle(f.a);
            f.start_action_now(f.a, 55);
        }
        break;
    case 2:
        if (f.land(0x200)) {
            counter_value(f, 2);
            f.put8(f.a, sf::placed_count, 0);
        }
        break;
    default: break;
    }
}

// Paired move of animation 7306, with the timed approach.
void func_8012145C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, 7306, 2);
        f.place_for_move(f.a, f.o);
        f.set_phase(1);
        [[fallthrough]];
    case 1: approach_step(f); break;
    default: break;
    }
}

// Counter move with one timed press: turns onto the quarter's heading over frames 1 to 5, takes
// one press per action (the outcome test decides it) and lands by its result.
void func_801214E0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        f.set_animation(f.a, 7215, 3);
        const auto h = static_cast<std::int32_t>(lw(rdram, side_heading_table_b + 4u * (side(f) & 3u)));
        const std::int32_t d = f.angle_diff(h, f.heading(f.a));
        f.put16(f.a, sf::work_counter, 0);
        f.set_phase(1);
        f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(d / 5));
        [[fallthrough]];
    }
    case 1: {
        f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) + 1);
        if (f.s16(f.a, sf::work_counter) < 6) {
            f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        }
        const bool may_press = !f.has16(f.a, sf::move_flags, 0x80) &&
                               (f.has8(f.a, sf::meter_state, 0x04) || !f.has8(f.o, sf::meter_state, 0x04)) &&
                               !f.has16(f.a, sf::action_options, 0x01) && (f.pressed() & 0xC030u) != 0;
        if (may_press) {
            f.or16(f.a, sf::action_options, 0x01);
            if (f.move_result(f.a, 0, 3)) {
                f.or16(f.a, sf::action_options, 0x02);
            }
        }
        if (f.frames_left() <= 0) {
            const bool second = f.action(f.a) == 21;
            if (f.has16(f.a, sf::action_options, 0x02)) {
                f.set_animation(f.a, second ? 7217 : 7214, 3);
                f.set_phase(3);
            } else {
                f.set_animation(f.a, second ? 7216 : 7213, 3);
                f.advance();
            }
        }
        break;
    }
    case 2:
        if (f.land(0x24C)) {
            counter_value(f, 4);
            reset_presses(f);
        }
        break;
    case 3: f.land(0x45); break;
    default: break;
    }
}

// Paired move of animation 7920.
void func_801216FC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, 7920, 3);
        f.set_phase(1);
        break;
    case 1: f.land(0xA4D); break;
    default: break;
    }
}

// Placed move of seven steps: turned onto the side's point, the bound shared move applied, the
// press loop, then the landing.
void func_80121764(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        const auto angle = static_cast<std::int32_t>(f.call_routine(func_80121C50, f.a, side(f), 0));
        f.set_animation(f.a, 7250 + mirror(f), 2);
        if (f.turn_toward(f.a, angle, 341, 0)) {
            if (mirror(f) == 0 && f.has16(f.a, sf::move_flags, 0x40)) {
                f.set_animation(f.a, 7260, 2);
                f.set_phase(6);
            } else {
                f.set_animation(f.a, 7252 + mirror(f), 2);
                f.advance();
            }
        }
        break;
    }
    case 1:
        f.or8(f.a, sf::press_bits, 0x01);
        if (f.frames_left() <= 0) {
            f.bind_shared_move(f.a, 13);
            f.apply_move(f.a, f.o, f.a);
            f.rerun_at_phase(f.a, 0xFFFFFFFFu);
        }
        break;
    case 2:
        counter_value(f, 2);
        f.put8(f.a, sf::placed_count, 0);
        reset_presses(f);
        f.advance();
        [[fallthrough]];
    case 3:
        f.call_routine(func_80121C50, f.a, side(f), 1);
        f.set_animation(f.a, 7256 + mirror(f), 0);
        f.put8(f.a, sf::placed_count, f.u8(f.a, sf::placed_count) + 1u);
        f.advance();
        [[fallthrough]];
    case 4: {
        f.or8(f.a, sf::press_bits, 0x05);
        const int end = press_loop(f);
        if (end != 0) {
            f.set_animation(f.a, 7258 + mirror(f), end == 1 ? 2 : 0);
            f.advance();
        }
        break;
    }
    case 5:
        f.or8(f.a, sf::press_bits, 0x03);
        f.motion_step(f.a, fb::two, 0, 2);
        f.land(0);
        break;
    case 6:
        f.or16(f.a, sf::handler_flags, 0x40);
        f.contact_push(f.a, fb::four);
        f.land(0x200);
        break;
    default: break;
    }
}

// Paired move of animation 7255: placed on the side's ring point and turned to its heading.
void func_80121A04(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        f.call_routine(func_80121C50, f.a, side(f), 0);
        f.set_animation(f.a, 7255, 0);
        const auto h = static_cast<std::int32_t>(lw(rdram, side_heading_table_a + 4u * side(f)));
        if (f.turn_toward(f.a, h, 341, 0)) {
            f.set_phase(1);
        }
        break;
    }
    case 1: f.land(0x46); break;
    default: break;
    }
}

// Placed move of four steps: the counter value, the side's point and heading, the press loop,
// then the landing.
void func_80121AA4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        counter_value(f, 7);
        f.put8(f.a, sf::placed_count, 0);
        reset_presses(f);
        f.advance();
        [[fallthrough]];
    case 1: {
        const std::uint32_t s = side(f);
        swf(rdram, f.a + sf::position, lwf(rdram, paired_points + 8u * s));
        swf(rdram, f.a + sf::position[2], lwf(rdram, paired_points + 8u * s + 4));
        f.put32(f.a, sf::heading, lw(rdram, side_heading_table_c + 4u * s));
        f.set_animation(f.a, 7305, 0);
        f.put8(f.a, sf::placed_count, f.u8(f.a, sf::placed_count) + 1u);
        f.advance();
        [[fallthrough]];
    }
    case 2:
        f.or8(f.a, sf::press_bits, 0x08);
        if (press_loop(f) != 0) {
            f.set_animation(f.a, 7310, 2);
            f.advance();
        }
        break;
    case 3: f.land(0); break;
    default: break;
    }
}

// Ring-point placement: a0 = P, a1 = side, a2 = set-heading flag. P's position x and z = the
// side's point (the mirrored table when +0x60 bit 0 is set); v0 = the side's heading, also
// written to P's heading when a2 is not 0.
void func_80121C50(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint32_t side = reg32(ctx->r5), set = reg32(ctx->r6);
    const std::uint32_t mirror = lhu(rdram, p + sf::body_flags) & 1u;
    const std::uint32_t point = ring_points + 8u * side + 32u * mirror;
    swf(rdram, p + sf::position, lwf(rdram, point));
    swf(rdram, p + sf::position[2], lwf(rdram, point + 4));
    const std::uint32_t h = lw(rdram, (mirror != 0 ? side_heading_table_a : side_heading_table_c) + 4u * side);
    if (set != 0) {
        sw(rdram, p + sf::heading, h);
    }
    set_result32(ctx, h);
}
