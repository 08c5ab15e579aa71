// 3D play overlay: the paired positioning and hold handlers. The positioning handler brings the
// participant to a set position beside its opponent and plays a sequence the opponent's follower
// handler copies, ending both in the paired actions 71/72; the hold handler and the held handler
// are the two sides of a hold in which the held participant counts down a contest counter with
// its presses and the holder reads the signals it sends.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/pair_actions.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;

namespace {

std::uint16_t signals(const HandlerFrame& f, SlotView p) {
    return f.u16(p, sf::action_work);
}
// Bits are only added, so a signal stays readable until the word is overwritten. Readers must
// therefore expect earlier signals next to the newest one.
void signal(const HandlerFrame& f, SlotView p, std::uint16_t bits) {
    f.or16(p, sf::action_work, bits);
}
// The sum is cut to 16 bits and sign-extended again, the form in which animation numbers are
// passed on here.
std::uint32_t next_animation(const HandlerFrame& f, SlotView p, std::int32_t n) {
    return sext(static_cast<std::int16_t>(f.animation(p) + n));
}
std::uint32_t mode_word(const HandlerFrame& f) {
    return lw(f.rdram, match_mode_word);
}
bool both_active(const HandlerFrame& f) {
    return f.has8(f.a, sf::control, 0x08) && f.has8(f.o, sf::control, 0x08);
}

} // namespace

// Positioning beside the opponent: to the set position of the side the opponent shows, turned to
// that side's heading, then the paired sequence the opponent's follower copies (+0x2BA bits 0, 1
// and 2 on the opponent; bit 2 on the last animation frame starts the pair 71/72).
void func_80126820(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x40);
    const HandlerFrame f(rdram, ctx);
    // Taken once at entry, so one run of the handler sees one answer even if a call below changes
    // the flag.
    const bool placed = f.has16(f.a, sf::body_flags, 0x08);
    // Masked to 0 to 3 on every read, since the value picks one of four animation groups.
    const auto side = [&] { return static_cast<std::uint32_t>(f.s16(f.a, sf::target_code)) & 3u; };
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        if (!placed) {
            f.or16(f.a, sf::state_flags, 0x0001);
            f.or16(f.a, sf::body_flags, 0x0100);
            f.set_animation(f.a, f.locomotion_animation(0), 3);
        } else {
            f.set_animation(f.a, 7572, 3);
        }
        f.advance();
        break;
    case 1: {
        // The side is stored because phases 3 and 5 choose their animations by it many steps
        // later, when the headings may have changed.
        const std::uint32_t n =
            f.call_routine(func_800F964C, f.o, static_cast<std::uint32_t>(f.heading_to_opponent())) & 3u;
        f.put16(f.a, sf::target_code, static_cast<std::int32_t>(n));
        float x = lwf(rdram, pair_position::set_offsets + 8u * n),
              z = lwf(rdram, pair_position::set_offsets + 8u * n + 4);
        std::int32_t goal =
            f.angle_sum(static_cast<std::int32_t>(lw(rdram, ring_side_headings + 4u * n)), f.heading(f.o));
        // With this flag the spot moves to the opposite side: negating x and z is a half turn, and
        // the heading gets the matching 2048.
        if (f.has16(f.o, sf::body_flags, 0x01)) {
            x = -x;
            z = -z;
            goal = f.angle_sum(goal, 2048);
        }
        // Phase 2 turns toward this value over many steps, so it must live in the record and not
        // in a local.
        f.put32(f.a, sf::goal_heading, static_cast<std::uint32_t>(goal));
        StackFrame local(ctx, 0x30);
        const std::uint32_t offset = local.at(0x10), target = local.at(0x20);
        swf(rdram, offset, x);
        swf(rdram, offset + 4, 0.0f);
        swf(rdram, offset + 8, z);
        // The offset is given relative to the opponent, so it is turned by the opponent's heading
        // before it becomes a target.
        f.call_routine(func_8013FE30, f.o + sf::position, offset, static_cast<std::uint32_t>(f.heading(f.o)), target);
        // This call hands over the target; phase 2 repeats it with a null target and a last
        // argument of 1 to ask about progress.
        f.call_routine(func_801437E0, f.k, target, 0);
        f.advance();
        [[fallthrough]];
    }
    case 2: {
        f.or16(f.a, sf::state_flags, 0x0001);
        if (!placed) {
            f.or16(f.a, sf::body_flags, 0x0100);
        }
        {
            // The fifth argument travels on the guest stack, so this call gets a small frame of
            // its own that closes right after it.
            StackFrame args(ctx, 0x18);
            set_stack_arg(rdram, ctx, 4, all_joints_but_root);
            f.call_routine(func_8013EC30, f.a, f.o, fb::four, f.a + sf::path_p0);
        }
        // Both calls are made before either result is tested, so walking and turning advance
        // together. Joining them with a short-circuit test would hold back the turn until the walk
        // is done.
        const std::uint32_t d1 = f.call_routine(func_801437E0, f.k, 0, 1);
        const std::uint32_t d2 = f.turn_toward(f.a, f.s32(f.a, sf::goal_heading), 113, 0) ? 1 : 0;
        if (d1 + d2 == 2) {
            if (!placed) {
                f.set_animation(f.a, 7567, 2);
            }
            f.advance();
        }
        break;
    }
    case 3:
        // A participant already in place has started no new animation in phase 2, so it does not
        // wait for one.
        if (f.frames_left() > 0 && !placed) {
            break;
        }
        // The opponent's flag decides whether an extra sequence comes first. With side 2 it is
        // animation 7761, and signal 0x01 tells the follower to join in; otherwise phase 5 comes
        // next.
        if (f.has16(f.o, sf::body_flags, 0x01)) {
            f.set_animation(f.a, 7757 + 2 * side(), 0);
            signal(f, f.o, 0x01);
            f.advance();
        } else {
            f.rerun_at_phase(f.a, 5);
        }
        break;
    case 4:
        if (f.frames_left() <= 0) {
            f.rerun_at_phase(f.a, 5);
        }
        break;
    case 5:
        // Signal and animation are set in the same step, because the follower answers the signal
        // by reading this animation and adding 1. Side 3 gives 7685 here and 7686 there.
        signal(f, f.o, 0x02);
        f.set_animation(f.a, 7655 + 10 * side(), 0);
        f.advance();
        break;
    case 6:
        f.partner_step(f.a, f.o, 0, fb::four);
        // This phase does not leave by itself: the follower answers the signal by starting the
        // paired actions for both.
        if (f.frames_left() == 1) {
            signal(f, f.o, 0x04);
        }
        break;
    default: break;
    }
}

// Follower of the positioning: plays the leader's animation + 1 on its signals and starts the
// pair 71/72 on signal 2 (bit value 4).
void func_80126B30(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x0201);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.call_routine(func_8014158C, f.a);
        f.advance();
        [[fallthrough]];
    case 1:
        // Signal 0x02 is tested first because 0x01 may still be set beside it. If both are there,
        // the extra sequence is skipped.
        if ((signals(f, f.a) & 0x02u) != 0) {
            f.rerun_at_phase(f.a, 3);
        } else if ((signals(f, f.a) & 0x01u) != 0) {
            f.set_animation(f.a, next_animation(f, f.o, 1), 6);
            f.advance();
        }
        break;
    case 2:
        if (f.frames_left() <= 0) {
            f.call_routine(func_801414A0, f.a);
            f.settle(f.a);
            f.rerun_at_phase(f.a, 3);
        }
        break;
    case 3:
        if ((signals(f, f.a) & 0x02u) != 0) {
            // Signal 0x01 still being set shows that the extra sequence was announced, and the
            // last argument is then 1 instead of 6.
            f.set_animation(f.a, next_animation(f, f.o, 1), (signals(f, f.a) & 0x01u) != 0 ? 1 : 6);
            f.advance();
        }
        break;
    case 4:
        f.partner_step(f.a, f.o, 0, fb::four);
        if ((signals(f, f.a) & 0x04u) != 0) {
            // The follower starts both sides in one call, so neither enters its paired action
            // without the other.
            f.start_paired_actions(f.o, 71, f.a, 72);
        }
        break;
    default: break;
    }
}

// Holder of a hold: waits for the release (a press, a halted match, or the held side's signals 2
// and 4) and lets go with the animation of the signal; step 3 re-grips after a turn.
void func_80126C90(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    // Runs in every phase and before any of them, so the phase code works on the state after the
    // shared step.
    f.shared_motion_step(f.a, f.o);
    const bool paired = f.action(f.a) == 71;
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        if (paired) {
            f.set_animation(f.a, next_animation(f, f.a, 2), 0);
        } else {
            // The slot byte is signed and each row holds 548 bytes. Slot 1 and index 10 read byte
            // 558; a value of 5 there binds move 297.
            const std::int32_t t = static_cast<std::int8_t>(f.u8(f.a, move_field::table_slot));
            const std::int32_t index = f.s16(f.a, move_field::index);
            const std::uint32_t m =
                292u + lbu(rdram, follow_up_index_table + static_cast<std::uint32_t>(548 * t + index));
            f.bind_slot_move(f.a, static_cast<std::uint32_t>(t), m);
            f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        }
        f.advance();
        [[fallthrough]];
    case 1: {
        f.or8(f.a, sf::hold_bits, 0x05);
        // Signal 0x80 is set further down, so the first pass ignores the result flags. On a later
        // pass exactly 0x01 in the low two bits replaces the whole word by 8, dropping any other
        // signal, and empties the held side's word.
        if ((signals(f, f.a) & 0x80u) != 0 && (f.u16(f.o, sf::result_flags) & 0x03u) == 0x01u) {
            f.put16(f.a, sf::action_work, 8);
            f.put16(f.o, sf::action_work, 0);
        }
        // A release is taken only while no other ending is signalled. The 0x40 sent to the held
        // side is one of the reasons for it to go to its resting action in phase 2.
        if ((signals(f, f.a) & 0x1Fu) == 0 && ((f.pressed() & 0x10u) != 0 || f.halted())) {
            signal(f, f.a, 0x01);
            signal(f, f.o, 0x40);
        }
        signal(f, f.a, 0x80);
        const std::uint16_t w = signals(f, f.a);
        // Signals 0x01, 0x02 and 0x10 end the grip at once, while 0x04 and 0x08 wait for the
        // animation to finish. A word of 0x84 therefore waits and 0x81 does not; both then use 2.
        if ((f.frames_left() <= 0 || (w & 0x13u) != 0) && (w & 0x1Fu) != 0) {
            // Tells the held side that the letting-go animation is chosen. Its own choice is one
            // number higher: 7, 5 or 3 against 6, 4 or 2.
            signal(f, f.a, 0x20);
            const std::int32_t g = (w & 0x10u) != 0 ? 6 : (w & 0x08u) != 0 ? 4 : 2;
            f.set_animation(
                f.a, paired ? next_animation(f, f.a, g) : f.move_animation(f.a, static_cast<std::uint32_t>(g)), 6);
            f.advance();
        }
        break;
    }
    case 2:
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            f.call_routine(func_800F9074, f.a);
            if ((signals(f, f.a) & 0x10u) == 0) {
                f.start_action_now(f.a, 51);
            } else {
                f.start_resting_action(f.a);
            }
        }
        break;
    case 3: {
        StackFrame local(ctx, 0x20);
        const std::uint32_t v = local.at(0x10);
        // Done on each step, so the holder's body follows the two joints numbered 2 for as long as
        // this phase lasts.
        f.call_routine(func_8013F6AC, joint_point(f.a, 2), joint_point(f.o, 2), v);
        f.call_routine(func_80142BE0, f.a, v);
        if (f.frames_left() <= 0) {
            const std::uint32_t t =
                static_cast<std::uint32_t>(static_cast<std::int8_t>(f.u8(f.a, move_field::table_slot)));
            const std::uint32_t index = sext(f.s16(f.a, move_field::index));
            // Rows are 1096 bytes here, 548 entries of two bytes each. Slot 1 and index 10 read at
            // offset 1116. The held side gets the value before its own phase 0 runs again.
            f.put16(f.o, sf::finishing_move, lhu(rdram, move_animation_index_table + 1096u * t + 2u * index));
            f.settle(f.a);
            if ((f.descriptor_flags(f.a) & 0x100000u) != 0) {
                f.set_heading(f.a, f.angle_sum(f.heading(f.a), 2048));
            }
            // Must come after the half turn above, because the side is judged from the holder's
            // new heading.
            const bool left = f.angle_diff(f.heading(f.o), f.heading(f.a)) < 0;
            f.put16(f.a, sf::target_code, left ? 1 : 3);
            f.set_animation(f.a, left ? 7667 : 7697, 1);
            // Goes to phase 1 and not 0, since phase 0 would bind a move or replace the animation
            // just chosen.
            f.rerun_at_phase(f.a, 1);
        }
        break;
    }
    default: break;
    }
}

// Held participant: counts its contest counter down with its presses; below 0 the holder lets go
// (signal 2, the shared move 19 on the holder); a held move hurts again every 30 or 60 frames.
void func_8012705C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    const std::uint32_t moved = f.shared_motion_step(f.a, f.o);
    const bool paired = f.action(f.a) == 72;
    // One word per slot in guest memory, so the count lasts from step to step.
    const std::uint32_t counter = pair_position::hold_counters + 4u * f.own_slot();
    const auto count = [&] { return f.s16(f.a, sf::press_counter); };
    const auto set_count = [&](std::int32_t v) { f.put16(f.a, sf::press_counter, v); };
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0: {
        f.or8(f.a, sf::hold_bits, 0x06);
        std::uint32_t id;
        if (paired) {
            id = next_animation(f, f.o, 1);
            // Option bit 0x01 keeps a finishing move that is already stored; without it the paired
            // action starts with none, written as -1.
            if (!f.has16(f.a, sf::action_options, 0x01)) {
                f.put16(f.a, sf::finishing_move, -1);
            }
        } else {
            id = f.move_animation(f.o, 1);
        }
        f.set_animation(f.a, id, 1);
        sw(rdram, counter, 0);
        // The count used when the contest conditions below are not met.
        set_count(15);
        const std::uint32_t w = mode_word(f);
        if ((w & 0x20u) != 0 && ((w & 0x100u) != 0 || f.has16(f.a, sf::state_flags, 0x08)) && both_active(f)) {
            f.put16(f.a, sf::contests, f.s16(f.a, sf::contests) + 1);
            set_count(static_cast<std::int32_t>(f.count_value(f.a, f.o, 1)));
            f.or16(f.a, sf::body_flags, 0x0400);
            // A positive result adds 1000 steps' worth of count: 40 becomes 1040.
            if ((w & 0x08u) != 0 && f.move_result(f.a, 0, 8)) {
                set_count(count() + 1000);
            }
            // The contest can lengthen the hold but never start it below 15: a computed 9 is
            // raised to 15.
            if (count() <= 14) {
                set_count(15);
            }
        }
        f.call_routine(func_80144020_s5, f.a, 0, 0);
        f.advance();
        // Phase 1 runs in the same call, so the first step of the count is taken at once.
        [[fallthrough]];
    }
    case 1: {
        f.or8(f.a, sf::hold_bits, 0x06);
        const std::uint32_t r = f.call_routine(func_80144020_s5, f.a, f.pressed(), 1);
        // The count falls by 1 even without presses, and results 1, 3 and 4 make that 2, 3 and 4
        // in total. From 15 with no such results it reaches -1 on the 16th step, counting the one
        // in phase 0.
        std::int32_t v = count() - 1;
        v -= r == 1 ? 1 : r == 3 ? 2 : r == 4 ? 3 : 0;
        set_count(v);
        // A nonzero stick lifts the count back to 0, so the second test fails and the hold lasts
        // at least one more step. Once signal 0x02 is sent, the test of the holder's word keeps
        // move 19 from being applied again.
        if (count() < 0) {
            if (f.stick() != 0) {
                set_count(0);
            }
            if (count() < 0 && (signals(f, f.o) & 0x1Fu) == 0) {
                signal(f, f.o, 0x02);
                f.bind_shared_move(f.a, 19);
                f.apply_move(f.a, f.a, f.o);
            }
        }
        if (f.action(f.a) == 78) {
            const std::int32_t n = static_cast<std::int32_t>(lw(rdram, counter)) + 1;
            sw(rdram, counter, static_cast<std::uint32_t>(n));
            // The comparison is strict, so the move lands on the 31st step, or the 61st with mode
            // bit 0x80000, and the count restarts from 0.
            if (n > ((mode_word(f) & 0x80000u) != 0 ? 60 : 30)) {
                f.apply_move(f.o, f.o, f.a);
                sw(rdram, counter, 0);
            }
        }
        // Uses the result of the shared step from the top of the handler. The holder's word is
        // read again, so an escape signalled just above keeps this one from being added.
        if (moved != 0 && (signals(f, f.o) & 0x1Fu) == 0 && (mode_word(f) & 0x02u) != 0 &&
            (f.u16(f.a, sf::state_flags) & 0x60u) == 0) {
            signal(f, f.o, 0x04);
            if (both_active(f) && (mode_word(f) & 0x10000u) == 0) {
                f.call_routine(func_800EF834);
            }
        }
        // Read after this side's own signals. The first ending seen drops the body flag 0x0400
        // from phase 0, before the holder has begun to let go.
        const std::uint16_t w = signals(f, f.o);
        if ((w & 0x1Fu) != 0) {
            f.clear16(f.a, sf::body_flags, 0x0400);
        }
        if ((w & 0x20u) != 0) {
            const std::uint32_t g = (w & 0x10u) != 0 ? 7 : (w & 0x08u) != 0 ? 5 : 3;
            // The paired case adds 1 to the holder's animation, which works because the holder
            // sets its new animation together with signal 0x20.
            f.set_animation(f.a, paired ? next_animation(f, f.o, 1) : f.move_animation(f.o, g), 6);
            f.advance();
        }
        break;
    }
    case 2:
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            // These three reasons count only outside the paired action; a paired participant rests
            // only through result flag 0x01.
            const bool let_go = !paired && (f.has16(f.a, sf::state_flags, 0x20) ||
                                            (f.descriptor_flags(f.o) & 0x04u) != 0 || (signals(f, f.a) & 0x40u) != 0);
            if (let_go || f.has16(f.a, sf::result_flags, 0x01)) {
                f.start_resting_action(f.a);
            } else {
                f.or16(f.a, sf::body_flags, 0x0010);
                f.start_action_now(f.a, 51);
            }
        }
        break;
    case 3: {
        f.or16(f.a, sf::state_flags, 0x0201);
        f.set_animation(f.a, 8163, 1);
        // The move comes from the actor recorded in the context, not from f.o.
        const SlotView p{lw(rdram, f.k + context_field::holder_actor)};
        f.apply_move(p, p, f.a);
        f.advance();
        break;
    }
    case 4: {
        f.or16(f.a, sf::state_flags, 0x0201);
        const std::int32_t d = f.angle_diff(f.heading(f.a), f.heading(f.o));
        f.turn_toward(f.a, f.angle_sum(f.heading(f.o), d < 0 ? -1024 : 1024), 22, 0);
        // The animation's end, not the turn, finishes this phase. It also waits for the holder to
        // leave phase 3, which stores the finishing move and sets the animation that phase 0
        // builds on.
        if (f.frames_left() <= 0 && f.s16(f.o, sf::phase) != 3) {
            f.rerun_at_phase(f.a, 0);
            f.or16(f.a, sf::action_options, 0x0001);
        }
        break;
    }
    default: break;
    }
}
