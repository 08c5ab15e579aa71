// 3D play overlay: the placement move handlers. Five form one family: the doer goes to its
// spot, plays the move while the placement step brings it into reach, looks for the contact
// once, and at the end either goes on to resting action 51 or, having reached nobody, pays for
// the miss. The waiting handler moves to a position, waits there under control, and leaves or
// starts one of the placement actions 130-134 against its opponent.
//
// The family member for actions 126, 127 and 174 binds nothing for any other action and keeps
// the current move.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/replay.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace fb = tvn2::play::float_bits;

namespace {

// The bind comes first because the animation is then looked up from the move that is bound to the
// slot. Swapped, the two calls would start the animation of the previous move.
void bind_and_start(const HandlerFrame& f, std::uint32_t index, std::uint32_t option) {
    f.bind_slot_move(f.a, f.own_slot(), index);
    f.set_animation(f.a, f.move_animation(f.a, 0), option);
}

void start_placement(const HandlerFrame& f) {
    // Sets up the approach that follow_placement then carries on frame by frame. Handlers whose
    // first phase leads straight to the contact step do not call it.
    f.call_routine(func_80145840, f.a, 0, 0);
}

// The contact step: the slot's replay trigger off, one contact check; true when it hit.
bool contact(const HandlerFrame& f) {
    // The mask is picked by the acting slot, so only this slot's trigger bits are cleared in the
    // shared flag word and the other slots keep theirs.
    const std::uint32_t mask = lw(f.rdram, replay::trigger_masks + 4u * f.own_slot());
    sw(f.rdram, replay::match_flags, lw(f.rdram, replay::match_flags) & ~mask);
    // Only a result of exactly 1 counts as a hit. The phase then moves past the contact phase,
    // which both stops further checks and records the hit for finish; the statistic is therefore
    // counted once per move.
    if (f.call_routine(func_8014A3DC, f.a, f.o, 0) == 1) {
        f.count_move_stat(f.a, 0);
        f.advance();
        return true;
    }
    return false;
}

// The finish of every frame from the contact step on; `contact_phase` tells a miss.
void finish(const HandlerFrame& f, std::uint32_t constants, std::int16_t contact_phase, bool knock_over) {
    const std::uint8_t mark = f.record_byte(f.a, animation_field::mark_end);
    // The push starts on the first frame after the mark: with a mark of 20, frame 20 does nothing
    // here and frame 21 pushes.
    if (f.frame() > mark) {
        const float q = f.ramp_share(mark);
        // `constants` addresses two doubles, the slope first and the base 8 bytes later. If they
        // held 2.0 and 4.0, a share of 0.5 would give 4.0 + 2.0 * 0.5 = 5.0.
        const float speed =
            static_cast<float>(ldf(f.rdram, constants + 8) + ldf(f.rdram, constants) * static_cast<double>(q));
        f.contact_push(f.a, bits_of(speed));
        if (f.call_routine(func_80141490, f.a) == 1) {
            f.or16(f.a, sf::body_flags, 0x6000);
        }
    }
    f.call_routine(func_8014A0B0, f.a, f.o, 1);
    if (knock_over) {
        f.call_routine(func_80134AA0, f.a, 1, 0x400);
    }
    // Everything above runs on each frame of the move, everything below only once its animation
    // has run out.
    if (f.frames_left() > 0) {
        return;
    }
    f.settle(f.a);
    // The phase still stands at the contact phase only if contact() has not hit. Inserting another
    // phase change between the two would make a miss look like a hit.
    if (f.phase() == contact_phase) {
        // The descriptor byte is read as signed, so a stored 0xF6 adds -10 to the doer's own
        // meter.
        f.add_meter(f.a, static_cast<std::int8_t>(lbu(f.rdram, f.descriptor(f.a) + descriptor_field::self_damage)));
        if (f.call_routine(func_801414A0, f.a) == 1) {
            // apply_move takes no move number and works with the bound move, so move 35 has to be
            // bound just before it. The doer is passed in all three places: the move falls on
            // itself.
            f.bind_shared_move(f.a, 35);
            f.apply_move(f.a, f.a, f.a);
        }
        f.start_resting_action(f.a);
    } else {
        f.start_action_now(f.a, 51);
    }
}

// Contact step and finish for F = contact_phase, the finish alone for the phase after it.
void contact_and_finish(const HandlerFrame& f, std::uint32_t constants, std::int16_t contact_phase,
                        bool knock_over = false) {
    // contact() may advance the phase, and finish() reads it again in the same frame, so a hit on
    // the very last frame still ends in action 51. With contact_phase 2, phase 2 checks and
    // finishes, phase 3 only finishes, and other phases do nothing.
    if (f.phase() == contact_phase) {
        contact(f);
        finish(f, constants, contact_phase, knock_over);
    } else if (f.phase() == contact_phase + 1) {
        finish(f, constants, contact_phase, knock_over);
    }
}

// Requests are gathered by OR and stay set across frames and phases, so a press made during the
// approach is still there when the waiting step looks for it.
void options_or(const HandlerFrame& f, std::uint16_t bits) {
    f.or16(f.a, sf::action_options, bits);
}

// The buttons of a waiting frame: 0x10 newly pressed asks to leave, the stick asks for 233.
void waiting_input(const HandlerFrame& f, bool stick) {
    if ((f.pressed() & 0x10u) != 0) {
        options_or(f, 0x2);
    }
    if (stick && f.stick() != 0) {
        options_or(f, 0x4);
    }
}

// One frame of the wait, in order of precedence: a leave request, the stick's move 233, the
// presses, the held buttons, then the checks that may force a leave or start an action against the
// opponent.
void waiting_step(const HandlerFrame& f) {
    f.or8(f.a, sf::step_bits, 0x02);
    f.or16(f.a, sf::state_flags, 0x84);
    f.or16(f.a, sf::body_flags, 0x100);
    if (f.halted()) {
        options_or(f, 0x2);
    }
    waiting_input(f, true);
    // A pending leave request skips the stick, press and hold handling, so none of them can delay
    // the exit below.
    if (!f.has16(f.a, sf::action_options, 0x2)) {
        if (f.has16(f.a, sf::action_options, 0x4) && f.s16(f.a, sf::work_counter) <= 149) {
            // Both requests are cleared before move 233 starts; otherwise the same stick request
            // would start it again as soon as phase 6 returns to the wait.
            f.clear16(f.a, sf::action_options, 0x6);
            bind_and_start(f, 233, 1);
            f.meter_operation(f.a, 5);
            f.clear16(f.a, sf::handler_flags, 0x80);
            f.call_routine(func_800FB90C, f.k);
            f.set_phase(6);
            return;
        }
        if ((f.pressed() & 0x28u) != 0 && !f.has8(f.a, sf::control, 0x08)) {
            // The second routine is tried only when the first does not return 1. Either success
            // ends the frame at once, leaving the rest of the wait untouched.
            if (f.call_routine(func_80148BD4, f.k) == 1 || f.call_routine(func_801489AC, f.a) == 1) {
                return;
            }
        }
        // Holding one of these buttons skips the checks below for a limited time. A counter going
        // from 148 to 149 still returns, from 149 to 150 it falls through, and from then on the
        // stick request is refused as well. Without a held button the checks run at once.
        if ((f.held() & 0xC004u) != 0) {
            f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) + 1);
            if (f.s16(f.a, sf::work_counter) < 150) {
                return;
            }
        }
    }
    // Read before the call below, so both tests that use it see the opponent's state as it was at
    // this point.
    const bool opponent_class1 = f.has16(f.o, sf::state_flags, 0x8);
    if (f.call_routine(func_80148610, f.a) == 0 && opponent_class1) {
        options_or(f, 0x2);
    }
    if (f.has16(f.a, sf::result_flags, 0x1) && opponent_class1) {
        options_or(f, 0x2);
    }
    if ((lw(f.rdram, match_mode_word) & 0x404u) != 0 && f.has16(f.o, sf::state_flags, 0x30) &&
        f.has8(f.a, sf::control, 0x08)) {
        options_or(f, 0x2);
    }
    if (f.has16(f.a, sf::action_options, 0x2)) {
        // The exit animation matches the way the wait was entered: kinds 0 and 1 give 7382, 2 and
        // 3 give 7381, 4 gives 7399 and 5 keeps 7398.
        const std::int16_t kind = f.s16(f.a, sf::glide_counter);
        std::uint32_t id = 7398;
        if (kind <= 1) {
            id = 7382;
        } else if (kind <= 3) {
            id = 7381;
        } else if (kind == 4) {
            id = 7399;
        }
        f.set_animation(f.a, id, 1);
        f.set_phase(4);
        return;
    }
    const std::uint32_t r = f.call_routine(func_8014A9FC, f.a, f.o);
    // This leave request comes after the exit test, so it takes effect on the next frame, unlike
    // those set above it.
    if (r == 0) {
        options_or(f, 0x2);
        return;
    }
    // The result is itself the number of the shared move. A number not listed below leaves the
    // move bound but starts no action, and the wait goes on.
    f.bind_shared_move(f.a, r);
    switch (r) {
    case 256:
    case 257: f.start_action_now(f.a, 130); break;
    case 263:
    case 264: f.start_action_now(f.a, 131); break;
    case 261:
    case 262: f.start_action_now(f.a, 132); break;
    case 279: f.start_action_now(f.a, 133); break;
    case 280: f.start_action_now(f.a, 134); break;
    default: break;
    }
}

} // namespace

// Waiting handler of the ActionContext a0 (phases 0-6).
void func_8014ACEC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.call_routine(func_80148884, f.a);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_801509CC, f.a);
        options_or(f, 0x1);
        // With this bit set the approach is skipped: one of the animations 7394 to 7397 plays and
        // phase 2 follows directly. Bit 0x1000 is used up by the choice, so it is cleared here.
        if (f.has16(f.a, sf::state_flags, 0x10)) {
            const bool turned = f.has16(f.a, sf::body_flags, 0x4);
            f.set_animation(f.a, (turned ? 7394 : 7395) + (f.has16(f.a, sf::body_flags, 0x1000) ? 2 : 0), 3);
            f.put16(f.a, sf::glide_counter, turned ? 4 : 5);
            f.clear16(f.a, sf::body_flags, 0x1000);
            f.set_phase(2);
            return;
        }
        {
            f.bind_slot_move(f.a, f.own_slot(), sext(f.s16(f.a, move_field::index)));
            // Kind is 0 to 3: the style bit gives 0 or 1, and a descriptor without flag 0x8 adds
            // 2. Style bit set and flag clear gives 3, hence animation 7379, the heading from
            // table c in phase 2 and exit animation 7381.
            std::uint32_t kind = lbu(rdram, slot_profile(f.rdram, f.a) + profile_field::style_byte_0) & 1u;
            if ((f.descriptor_flags(f.a) & 0x8u) == 0) {
                kind += 2;
            }
            f.put16(f.a, sf::glide_counter, static_cast<std::int32_t>(kind));
            f.set_animation(f.a, 7376 + kind, 2);
            if (f.has16(f.o, sf::state_flags, 0x200)) {
                // The opponent's counter is extended by the length of the animation just started,
                // so this must stay after set_animation.
                f.put16(f.o, sf::press_counter, f.s16(f.o, sf::press_counter) + f.length(f.a));
            }
            start_placement(f);
            f.set_phase(1);
        }
        [[fallthrough]];
    case 1:
        waiting_input(f, true);
        if (f.follow_placement(f.a)) {
            // Option 0x1, set in phase 0, is what leads on to the wait; without it the move lands
            // through phase 5.
            f.set_phase(f.has16(f.a, sf::action_options, 0x1) ? 2 : 5);
        }
        break;
    case 2:
        f.or8(f.a, sf::step_bits, 0x01);
        waiting_input(f, true);
        if (f.frames_left() <= 0) {
            const std::int16_t kind = f.s16(f.a, sf::glide_counter);
            // The mask keeps the table index within 0 to 3 whatever the halfword holds.
            const std::uint32_t side = static_cast<std::uint32_t>(f.s16(f.a, sf::target_code)) & 3u;
            if (kind >= 0 && kind <= 1) {
                f.put32(f.a, sf::heading, lw(rdram, side_heading_table_a + 4u * side));
            } else if (kind >= 2 && kind <= 5) {
                f.put32(f.a, sf::heading, lw(rdram, side_heading_table_c + 4u * side));
            }
            f.set_animation(f.a, 7387, 1);
            // The hold limit starts from zero here only. Phase 6 returns to phase 3 without this
            // reset, so its frames count against the same 150.
            f.put16(f.a, sf::work_counter, 0);
            f.or16(f.a, sf::state_flags, 0x1);
            f.set_phase(3);
        }
        break;
    case 3: waiting_step(f); break;
    case 4:
        f.or8(f.a, sf::step_bits, 0x04);
        // The flags are renewed only for the frames before range_first; from that frame on the
        // exit no longer sets them.
        if (f.frame() < f.record_byte(f.a, animation_field::range_first)) {
            f.or16(f.a, sf::state_flags, 0x84);
        }
        f.land(0);
        break;
    case 5: f.land(74); break;
    case 6:
        f.or8(f.a, sf::step_bits, 0x08);
        f.or16(f.a, sf::state_flags, 0x84);
        f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) + 1);
        // The stick is ignored while move 233 plays, so it cannot queue another one; a leave press
        // is still remembered.
        waiting_input(f, false);
        if (f.frames_left() <= 0) {
            f.or16(f.a, sf::handler_flags, 0x80);
            f.apply_move(f.a, f.a, f.o);
            f.set_animation(f.a, 7387, 1);
            f.set_phase(3);
        }
        break;
    default: break;
    }
}

// Placement move of the ActionContext a0 with the approach of profile bit 0x1000 (move 268), or
// animation 7456 landed with flags 75 without it.
void func_8014B37C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    // Worked out anew on every call, and phase 1 relies on it giving the same answer as in phase
    // 0, since it picks the branch that fits the animation started there.
    const bool approach = (lw(rdram, slot_profile(f.rdram, f.a) + profile_field::move_flags) & 0x1000u) != 0;
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, approach ? 7455 : f.locomotion_animation(0), 2);
        start_placement(f);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        if (f.follow_placement(f.a)) {
            if (approach) {
                f.set_phase(2);
            } else {
                f.set_animation(f.a, 7456, 2);
                f.set_phase(5);
            }
        }
        break;
    case 2:
        if (f.frames_left() <= 0) {
            // Move 268 is bound only after animation 7455 has run out, and contact is first
            // checked on the following frame.
            bind_and_start(f, 268, 1);
            f.set_phase(3);
        }
        break;
    case 3:
    case 4: contact_and_finish(f, finish_speed::b37c, 3, true); break;
    case 5: f.land(75); break;
    default: break;
    }
}

// Placement move 269 (action 124) or 270 of the ActionContext a0.
void func_8014B670(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        bind_and_start(f, f.action(f.a) == 124 ? 269 : 270, 3);
        if (f.has16(f.o, sf::state_flags, 0x200)) {
            // Only the mark is divided, and the division drops the remainder: a mark of 20 adds 6.
            // The mark belongs to the animation started just above.
            f.put16(f.o, sf::press_counter,
                    f.s16(f.o, sf::press_counter) + f.record_byte(f.a, animation_field::mark_start) / 3);
        }
        start_placement(f);
        if (f.has16(f.a, sf::state_flags, 0x40)) {
            f.put8(f.a, sf::animation_record + animation_field::height_class, 7);
        }
        f.advance();
        break;
    case 1:
        if (f.follow_placement(f.a)) {
            f.advance();
        }
        break;
    default: contact_and_finish(f, finish_speed::b670, 2); break;
    }
}

// Placement move of actions 126 (271), 127 (272) and 174 (shared 87, animation 8257) of the
// ActionContext a0.
void func_8014B928(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    // There is no approach here: phase 0 only starts the move, and the contact check begins on the
    // next frame in phase 1.
    if (f.phase() == 0) {
        switch (f.action(f.a)) {
        case 126: bind_and_start(f, 271, 3); break;
        case 127: bind_and_start(f, 272, 3); break;
        case 174:
            // Unlike the other cases, the animation is given by number instead of being read from
            // the bound move.
            f.bind_shared_move(f.a, 87);
            f.set_animation(f.a, 8257, 3);
            break;
        default: // no move of its own: the current one stays
            f.set_animation(f.a, f.move_animation(f.a, 0), 3);
            break;
        }
        f.advance();
        return;
    }
    contact_and_finish(f, finish_speed::b928, 1);
}

// Placement move of the ActionContext a0 that binds its current move again.
void func_8014BB98(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        // The index is read from the slot's current move, so whatever move was chosen before this
        // action is the one played.
        bind_and_start(f, sext(f.s16(f.a, move_field::index)), 3);
        start_placement(f);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        if (f.follow_placement(f.a)) {
            f.advance();
        }
        break;
    default: contact_and_finish(f, finish_speed::bb98, 2); break;
    }
}

// Placement move 278 of the ActionContext a0, started once the match flow allows it.
void func_8014BDFC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    if (f.phase() == 0) {
        // While this returns 0 the phase stays 0 and nothing has been set up, so the question is
        // simply asked again next frame.
        if (f.call_routine(func_80124F14, f.k) == 0) {
            return;
        }
        bind_and_start(f, 278, 1);
        if (f.has16(f.a, sf::state_flags, 0x40)) {
            f.put8(f.a, sf::animation_record + animation_field::height_class, 7);
        }
        f.advance();
        return;
    }
    contact_and_finish(f, finish_speed::bdfc, 1);
}
