// 3D play overlay: the side-change, short and approach action handlers. The side change carries
// the participant over to the opposite side index (with one timed press and a push-away of those
// it touches) and hands back to the walk; the short action starts by posture, a stance bit and
// two draws; one takes move 208; the turning walk turns over six frames toward a side heading and
// walks on; the approach pair brings one participant beside the other and plays a paired
// animation that the other's handler follows.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/ring_motion.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;

namespace {

// Each heading is one 4-byte word, so side 3 is read at table + 12. The index goes straight into
// the address, so the caller must pass a side inside the table; the side writes in these handlers
// keep it in range with & 3 or ^ 2.
std::int32_t table_heading(const HandlerFrame& f, std::uint32_t table, std::int32_t side) {
    return static_cast<std::int32_t>(lw(f.rdram, table + 4u * static_cast<std::uint32_t>(side)));
}
// Reads the side from the slot on each call, so a call made after a write to target_code already
// gives the new side.
std::int16_t side(const HandlerFrame& f) {
    return f.s16(f.a, sf::target_code);
}
// Passes the speed as raw float bits because the guest routine takes words. The vector is kept in
// the slot, so later frames can move by step_vector without working it out again.
void step_toward(const HandlerFrame& f, std::int32_t h) {
    const float speed = call_f0(f.rdram, f.ctx, func_80142D40, f.a, 0, 2);
    f.call_routine(func_8013F7B8, static_cast<std::uint32_t>(h), bits_of(speed), f.a + sf::step_vector);
}
// Back to the walk at its walking step.
void resume_walk(const HandlerFrame& f) {
    // The action must change first: a change of action puts the phase back to 0, so setting phase
    // 2 before it would be lost.
    f.start_action_now(f.a, 3);
    f.set_phase(2);
    f.clear8(f.a, sf::escape_bits, 0x02);
}

} // namespace

// Side change: over to the opposite side index in eight steps, with one timed press on the first
// change of a series and the push-away of participants touched on the way.
void func_80122328(std::uint8_t* rdram, GuestContext* ctx) {
    // Three paths share this handler. Phases 0 to 2 play the change and flip the side, phases 3
    // and 4 play out an accepted press and leave the side as it was, and phases 5 to 7 turn and
    // walk first, then flip.
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.put32(f.a, sf::aim, 0xFFFFFFFFu);
    f.or16(f.a, sf::state_flags, 0x0800);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.call_routine(func_801509CC, f.a);
        f.set_animation(f.a, 7105, 1);
        // Both counters move once per side change, here and not in phase 1, because phase 1 runs
        // again every frame. The fall-through still gives phase 1 its first run in this same
        // frame.
        f.put16(f.a, sf::side_changes, f.s16(f.a, sf::side_changes) + 1);
        f.put16(f.a, sf::countdown, f.s16(f.a, sf::countdown) - 1);
        f.advance();
        f.set_heading(f.a, table_heading(f, ring_side_headings, side(f)));
        [[fallthrough]];
    case 1: {
        f.call_routine(func_80134AA0, f.a, 129, 2048);
        f.call_routine(func_800F9E7C, f.a);
        const std::uint16_t steps = f.u16(f.a, sf::move_flags);
        // The press counts only on the first change of a series, within the first three animation
        // frames, with move flag 0x20 set and 0x80 and 0x200 clear. The meter test refuses just
        // one case: the opponent has bit 0x04 and this participant does not. move_result stands
        // last, so it is asked only when all the other conditions hold.
        const bool may_press = !f.has8(f.a, sf::control, 0x01) && (f.profile_style(f.a) & 0x2000u) != 0 &&
                               (steps & 0x20u) != 0 && (steps & 0x280u) == 0 && f.s16(f.a, sf::side_changes) == 1 &&
                               !(!f.has8(f.a, sf::meter_state, 0x04) && f.has8(f.o, sf::meter_state, 0x04)) &&
                               f.frame() < 3 && (f.pressed() & 0xC030u) != 0 && f.move_result(f.a, 0, 3);
        if (may_press) {
            if ((f.pressed() & 0x8000u) != 0) {
                // Flag 0x0200 makes the 0x280 test above fail from the next frame on, so the press
                // is taken once. It also steers phase 2 into its countdown branch, while the
                // animation goes on unchanged.
                f.or16(f.a, sf::move_flags, 0x0200);
            } else {
                f.set_animation(f.a, 7107, 1);
                f.set_phase(3);
                break;
            }
        }
        if (f.frames_left() <= 0) {
            f.set_heading(f.a, table_heading(f, side_heading_table_b, side(f)));
            f.set_animation(f.a, 7106, 1);
            f.advance();
        }
        break;
    }
    case 2: {
        f.call_routine(func_800F9E7C, f.a);
        if (f.frames_left() > 0) {
            break;
        }
        // Taken before the calls below, so the flag word written in the countdown branch is built
        // from this earlier value.
        const std::uint16_t before = f.u16(f.a, sf::move_flags);
        // XOR with 2 swaps opposite sides: 0 with 2, and 1 with 3. The heading is already that of
        // the change, so the step vector follows the slot's current heading and not a table value.
        f.put16(f.a, sf::target_code, side(f) ^ 2);
        step_toward(f, f.heading(f.a));
        f.clear16(f.a, sf::move_flags, 0x0080);
        // True when 0x20 is set without 0x200. Flags 0x0020 pass; 0x0220 and 0x0000 go to the
        // countdown branch. On this path the second change of a series ends in action 1, while the
        // first returns to the walk.
        if ((f.u16(f.a, sf::move_flags) & 0x220u) == 0x20u) {
            if (f.s16(f.a, sf::side_changes) >= 2) {
                f.start_action_now(f.a, 1);
                break;
            }
        } else {
            // The mask drops 0x80, 0x20 and 0x04 but keeps 0x200, so 0x0220 becomes 0x0203.
            f.put16(f.a, sf::move_flags, (before & 0xFF5Bu) | 0x0003u);
            // Phase 0 lowers the countdown on every change, so a negative value is pulled back to
            // -1. It then never reaches 0 by counting, and the walk goes on without this limit.
            if (f.s16(f.a, sf::countdown) < 0) {
                f.put16(f.a, sf::countdown, -1);
            }
            // A countdown that starts at 3, as the turning walk sets it, reads 2, 1 and 0 here on
            // successive changes, so the third one enters action 3 at phase 3.
            if (f.s16(f.a, sf::countdown) == 0) {
                f.start_action_now(f.a, 3);
                f.set_phase(3);
                break;
            }
        }
        resume_walk(f);
        break;
    }
    case 3:
        f.call_routine(func_800F9E7C, f.a);
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, 7108, 1);
            f.advance();
            f.set_heading(f.a, table_heading(f, side_heading_table_b, side(f)));
        }
        break;
    case 4:
        f.call_routine(func_800F9E7C, f.a);
        f.land(0x44);
        break;
    case 5: {
        f.set_animation(f.a, 7110, 3);
        step_toward(f, table_heading(f, ring_side_headings, side(f)));
        const std::int32_t d = f.angle_diff(table_heading(f, side_heading_table_b, side(f)), f.heading(f.a));
        // Division drops the remainder: a difference of 1000 gives steps of 166, or 996 after six
        // frames. The missing 4 units are made up when phase 6 ends and sets the heading from the
        // same table.
        f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(d / 6));
        f.put16(f.a, sf::work_counter, 0);
        f.advance();
        [[fallthrough]];
    }
    case 6: {
        f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) + 1);
        // The counter is raised before the test, so values 1 to 6 turn the participant, and from 7
        // on it walks with a fixed heading.
        if (f.s16(f.a, sf::work_counter) < 7) {
            f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        }
        f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
        const std::uint32_t r = f.motion_step(f.a, fb::one, 0, 2);
        // The walk lasts until the low halfword of the motion result shares a bit with the zone
        // entry of the current side. The side is still the old one here; phase 7 flips it once the
        // animation is over.
        if ((r & 0xFFFFu & lhu(rdram, zone_buttons + 2u * sext(side(f)))) != 0) {
            f.set_animation(f.a, 7109, 3);
            f.put16(f.a, sf::side_changes, f.s16(f.a, sf::side_changes) + 1);
            f.advance();
            f.set_heading(f.a, table_heading(f, side_heading_table_b, side(f)));
        }
        break;
    }
    case 7:
        f.call_routine(func_80134AA0, f.a, 129, 2048);
        if (f.frames_left() <= 0) {
            f.put16(f.a, sf::target_code, side(f) ^ 2);
            step_toward(f, f.heading(f.a));
            f.clear8(f.a, sf::escape_bits, 0x02);
            // Unlike the mask in phase 2, this one removes only 0x80 in effect, since bits 0 and 1
            // are set again at once; 0x20 and 0x04 survive.
            f.put16(f.a, sf::move_flags, (f.u16(f.a, sf::move_flags) & 0xFF7Cu) | 0x0003u);
            f.start_action_now(f.a, 3);
            f.set_phase(2);
        }
        break;
    default: break;
    }
}

// Short action: by posture, the stance bit and two draws, a turn to the side, a stance
// animation, a fall (reaction flags 0x100000) or action 56.
void func_80122800(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    // Runs before the switch, so the animation already in place moves on once more in phase 0
    // before a new one is chosen.
    f.motion_step(f.a, fb::two, 0, all_joints_but_root);
    switch (f.phase()) {
    case 0:
        // The order gives the priority: state bit 0x10 wins over body bit 0x02, and the draws
        // happen only when neither is set.
        if (f.has16(f.a, sf::state_flags, 0x10)) {
            f.set_heading(f.a, table_heading(f, side_heading_table_b, f.s16(f.a, sf::ring_quarter)));
            f.set_animation(f.a, 8165, 3);
            f.advance();
        } else if (f.has16(f.a, sf::body_flags, 0x02)) {
            f.set_animation(f.a, 6921, 3);
            f.advance();
        } else if (f.chance(300)) {
            if (f.chance(500)) {
                f.put32(f.a, sf::hit_animation, 0x100000u);
                f.set_animation(f.a, f.call_routine(func_80138504, f.a, 0), 3);
                f.set_phase(2);
            } else {
                f.put32(f.a, sf::hit_animation, 0x190000u);
                f.start_action_now(f.a, 56);
            }
        } else {
            f.set_animation(f.a, (f.profile_style(f.a) & 0x400u) != 0 ? 6921 : 6920, 3);
            f.advance();
        }
        break;
    case 1:
        f.contact_push(f.a, fb::four);
        if (f.frames_left() <= 0) {
            f.start_action_now(f.a, 1);
        }
        break;
    case 2:
        f.or16(f.a, sf::body_flags, 0x2000);
        f.contact_push(f.a, fb::four);
        f.land(0x200);
        break;
    default: break;
    }
}

// Move 208 of the slot's move table, played out.
void func_801229B0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        // The move has to be bound first, because move_animation is given no move number and takes
        // only the slot and an index.
        f.bind_slot_move(f.a, f.own_slot(), 208);
        f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        f.advance();
        break;
    case 1:
        f.motion_step(f.a, fb::one, 0, all_joints_but_root);
        f.land(0);
        break;
    default: break;
    }
}

// Turning walk: six frames of turn toward the side heading ahead (or the previous side when the
// opponent's heading is below 682 units past it), then the walk at its walking step.
void func_80122A48(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x0800);
    switch (f.phase()) {
    case 0: {
        f.put16(f.a, sf::move_flags, 3);
        f.put16(f.a, sf::target_code,
                static_cast<std::int32_t>(f.call_routine(func_80143B00, f.a + sf::reference_point,
                                                         static_cast<std::uint32_t>(f.heading(f.a)), 0)));
        // 2048 units are half a turn, so 682 is about 60 degrees. Negative differences pass the
        // test too, and & 3 wraps side 0 back to side 3.
        const std::int32_t d = f.angle_diff(f.heading(f.o), table_heading(f, ring_side_headings, side(f)));
        if (d < 682) {
            f.put16(f.a, sf::target_code, (side(f) - 1) & 3);
        }
        const std::int32_t goal = table_heading(f, ring_side_headings, side(f));
        step_toward(f, goal);
        // A difference of 1024 gives steps of 170, which add up to 1020 over six frames; the exact
        // side heading is set when the counter runs out. The first step is taken in this same
        // frame through the fall-through.
        f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(f.angle_diff(goal, f.heading(f.a)) / 6));
        f.put16(f.a, sf::glide_counter, 6);
        f.advance();
        [[fallthrough]];
    }
    case 1:
        f.or16(f.a, sf::move_flags, 0x8000);
        f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        f.call_routine(func_80142BE0, f.a, f.a + sf::step_vector);
        f.motion_step(f.a, fb::one, 0, 2);
        f.put16(f.a, sf::glide_counter, f.s16(f.a, sf::glide_counter) - 1);
        if (f.s16(f.a, sf::glide_counter) <= 0) {
            f.set_heading(f.a, table_heading(f, ring_side_headings, side(f)));
            resume_walk(f);
            // Starts the count that the side change lowers by one each time.
            f.put16(f.a, sf::countdown, 3);
        }
        break;
    default: break;
    }
}

// Approach to the opponent: to the point beside it by its facing class, turned, then the paired
// animation the opponent's handler follows (+0x2BA bit 0).
void func_80125160(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    // Asked again in phase 3, because the class depends on where the two stand and how the
    // opponent is turned by then.
    const auto facing_class = [&] {
        return static_cast<std::int32_t>(
            f.call_routine(func_800F964C, f.o, static_cast<std::uint32_t>(f.heading_to_opponent())));
    };
    const bool mirrored = f.has16(f.o, sf::body_flags, 0x01);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.or16(f.a, sf::state_flags, 0x0001);
        f.or16(f.a, sf::body_flags, 0x0100);
        f.set_animation(f.a, f.locomotion_animation(0), 3);
        f.advance();
        break;
    case 1: {
        const std::int32_t n = facing_class();
        // In this handler target_code holds the facing class, not a side index.
        f.put16(f.a, sf::target_code, n);
        // Records are 12 bytes: x, z and a heading relative to the opponent. Class 2 starts at
        // byte 24.
        const std::uint32_t entry = beside_offsets + 12u * static_cast<std::uint32_t>(n);
        StackFrame local(ctx, 0x30);
        const std::uint32_t offset = local.at(0x10), target = local.at(0x20);
        float x = lwf(rdram, entry), z = lwf(rdram, entry + 4);
        std::int32_t goal = f.angle_sum(static_cast<std::int32_t>(lw(rdram, entry + 8)), f.heading(f.o));
        // Negating both x and z turns the offset by half a turn, so the heading gets the matching
        // 2048.
        if (mirrored) {
            x = -x;
            z = -z;
            goal = f.angle_sum(goal, 2048);
        }
        f.put32(f.a, sf::goal_heading, static_cast<std::uint32_t>(goal));
        swf(rdram, offset, x);
        swf(rdram, offset + 8, z);
        f.call_routine(func_8013FE30, f.o + sf::position, offset, static_cast<std::uint32_t>(f.heading(f.o)), target);
        // The target lies in the local stack frame, which ends with this block. Phase 2 therefore
        // polls the same routine with a null target instead of passing the point again.
        f.call_routine(func_801437E0, f.k, target, 0);
        f.advance();
        [[fallthrough]];
    }
    case 2: {
        f.or16(f.a, sf::state_flags, 0x0001);
        f.or16(f.a, sf::body_flags, 0x0100);
        {
            // The fifth argument travels on the guest stack. The inner frame makes room for it and
            // is released right after the call.
            StackFrame args(ctx, 0x18);
            set_stack_arg(rdram, ctx, 4, 2);
            f.call_routine(func_8013EC30, f.a, f.o, fb::two, f.a + sf::path_p0);
        }
        // Both calls are made every frame and their results added, so moving and turning progress
        // side by side. Joining them with a short-circuit && would hold back the turn until the
        // move had finished.
        const std::uint32_t m = f.call_routine(func_801437E0, f.k, 0, 1);
        const std::uint32_t t = f.turn_toward(f.a, f.s32(f.a, sf::goal_heading), 113, 0) ? 1 : 0;
        if (m + t == 2) {
            f.set_animation(f.a, 7567, 2);
            f.advance();
        }
        break;
    }
    case 3:
        if (f.frames_left() <= 0) {
            const std::int32_t n = facing_class();
            f.put16(f.a, sf::target_code, n);
            // Classes are two numbers apart because the opponent plays the number after this one.
            // Class 2 without mirroring gives 7757 + 4 + 8 = 7769, and the opponent then takes
            // 7770.
            f.set_animation(f.a, static_cast<std::uint32_t>(7757 + 2 * n + (mirrored ? 0 : 8)), 0);
            // Set after the animation, since the follower reads this slot's animation number as
            // soon as it sees the bit. An action change zeroes this halfword, so no signal is
            // carried over from an earlier action.
            f.or16(f.a, sf::action_work, 0x0001);
            f.advance();
        }
        break;
    case 4:
        f.shared_motion_step(f.a, f.o);
        f.land(0);
        break;
    default: break;
    }
}

// Following the opponent's approach: waits for its paired animation, plays the one after it and
// ends in action 52 at its step 1.
void func_80125404(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_8014158C, f.a);
        f.advance();
        [[fallthrough]];
    case 1:
        // While bits 0x0200 and 0x0001 are both set, func_800F9DC0 gives a non-zero answer for
        // this slot without drawing a chance, whatever height bits the two share.
        f.or16(f.a, sf::state_flags, 0x0201);
        if (f.has16(f.o, sf::action_work, 0x0001)) {
            // The number is taken once, on the frame the signal is seen; the phase then moves on,
            // so later changes of the opponent's animation are not copied.
            f.set_animation(f.a, sext(static_cast<std::int16_t>(f.animation(f.o) + 1)), 6);
            f.advance();
        }
        break;
    case 2:
        f.or16(f.a, sf::state_flags, 0x0001);
        f.shared_motion_step(f.a, f.o);
        // Leaves with up to two frames still to play, unlike the handlers that wait for 0. Phase 1
        // is set after the action change, which resets it, so action 52 starts past its phase 0.
        if (f.frames_left() <= 2) {
            f.settle(f.a);
            f.start_action_now(f.a, 52);
            f.set_phase(1);
        }
        break;
    default: break;
    }
}
