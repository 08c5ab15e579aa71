// 3D play overlay: the two bound move handlers (one of them with a flying contact that may
// break a hold), the two window handlers (an animation during which the participant may
// grapple, hold a button or leave by the stick, then turns to its opponent), the class-3
// ring-side placement, an empty handler and the meter reset on button 0x2000. A turn spread
// over an animation of length 0 (game data) stops the program with a message. Slot words read
// from guest records that name no slot 0-3 reach the scratch slot.
#include "../handler_frame.h"
#include "guestos/errors.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/replay.h"

#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace fb = tvn2::play::float_bits;

namespace {

// Clears just the bits in this slot's own mask word from the match flags, which the slots share.
// Both bound moves call it on each step of their contact search, so a bit set again during the
// search is cleared again.
void clear_replay_trigger(const HandlerFrame& f) {
    const std::uint32_t mask = lw(f.rdram, replay::trigger_masks + 4u * f.own_slot());
    sw(f.rdram, replay::match_flags, lw(f.rdram, replay::match_flags) & ~mask);
}

// Gives the axis mask for motion_step outside height class 2, taken from bit 0 of the side word.
// The class 2 paths pass 0 instead.
std::uint32_t side_mask(const HandlerFrame& f) {
    return f.has16(f.a, sf::side_select, 0x01) ? 0xC00u : 0x300u;
}

// The contact push with the speed Cb + Ca x FL / (length - mark).
void speed_ramp(const HandlerFrame& f, std::uint32_t ca, std::uint32_t cb, std::uint32_t mark) {
    // ca and cb are guest addresses of doubles, not values. With length 30, mark 10 and 5 frames
    // left the share is 5 / 20 = 0.25, so the speed is Cb + 0.25 x Ca, and it reaches Cb when no
    // frames are left. A mark of 0 spreads the ramp over the whole animation.
    const float q = f.ramp_share(static_cast<std::int32_t>(mark));
    f.contact_push(f.a, bits_of(static_cast<float>(ldf(f.rdram, cb) + ldf(f.rdram, ca) * static_cast<double>(q))));
}

// The turn per frame toward the opponent over the current animation (7539). Its length is guest
// data, and one of 0 is an error of the image's data that cannot be divided by: the program stops
// and says which animation it is.
void turn_over_animation(const HandlerFrame& f) {
    // The animation must be set first, because the length read next is that of the current
    // animation.
    f.set_animation(f.a, 7539, 1);
    const std::int32_t length = f.length(f.a);
    if (length == 0) {
        std::fprintf(stderr, "[jtn] Slot %u: animation 7539 has no frames to turn over in\n", f.own_slot());
        GUESTOS_FATAL_EXIT(1);
    }
    // The integer division drops the remainder: a difference of 1000 over 30 frames gives 33 per
    // frame, 990 in all, so the heading can end up to length - 1 units short.
    f.put32(f.a, sf::turn_step,
            static_cast<std::uint32_t>(f.angle_diff(f.heading_to_opponent(), f.heading(f.a)) / length));
    // Both callers add turn_step to the heading in their phase 4, so a new caller needs a phase 4
    // that does the same.
    f.set_phase(4);
}

bool in_class2_or_pair(const HandlerFrame& f) {
    return f.call_routine(func_80148610, f.a) != 0 || f.has16(f.a, sf::state_flags, 0x20);
}

} // namespace

// Bound move of the ActionContext a0 against the opponent (phases 0-4); move 267 skips to 4.
void func_8014C1B4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const auto class2 = [&] { return f.height_class(f.a) == 2; };
    switch (f.phase()) {
    case 0:
        // The move must be bound before its animations are looked up. Move 267 then plays only its
        // first animation and lands in phase 4, with no contact test, move statistic or self
        // damage from phases 2 and 3.
        f.bind_slot_move(f.a, f.own_slot(), sext(f.s16(f.a, move_field::index)));
        f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        f.set_phase(f.s16(f.a, move_field::index) == 267 ? 4 : 1);
        break;
    case 1:
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, f.move_animation(f.a, 1), 1);
            f.set_phase(2);
        }
        break;
    case 2:
        // Phase 2 is the contact search. It repeats on each step until func_8014A3DC returns 1 or
        // the animation ends, and the phase left behind tells the end below which of the two
        // happened.
        clear_replay_trigger(f);
        if (f.frame() >= f.record_byte(f.a, animation_field::mark_start)) {
            f.set_height_bits(f.a, 0x20);
        }
        // The move to phase 3 keeps this case from running again, so a contact is counted once.
        // The rest of this step still goes through the shared code below.
        if (f.call_routine(func_8014A3DC, f.a, f.o, 0) == 1) {
            f.count_move_stat(f.a, 0);
            f.set_phase(3);
        }
        // class2 asks for the height class anew on each call, so this sees the 0x20 set just
        // above. Outside class 2 bit 0x20 is exchanged for 0x08 and the other state bits stay.
        if (!class2()) {
            f.put16(f.a, sf::state_flags, (f.u16(f.a, sf::state_flags) & ~0x20u) | 0x08u);
        }
        [[fallthrough]];
    case 3: {
        // The bit is set on each step and taken back below once the frame reaches the end mark, so
        // it outlasts the step only before the mark. The call after it runs with the bit set in
        // either case.
        f.or16(f.a, sf::body_flags, 0x40);
        f.call_routine(func_80134AA0, f.a, 1, 1024);
        const std::uint8_t mark = f.record_byte(f.a, animation_field::mark_end);
        if (f.frame() >= mark) {
            f.clear16(f.a, sf::body_flags, 0x40);
            if (class2()) {
                // On the mark frame itself there is a motion step but no push; the push starts one
                // frame later.
                if (f.frame() > mark) {
                    speed_ramp(f, ring_constant::c0, ring_constant::c1, mark);
                    if (f.call_routine(func_80141490, f.a) != 0) {
                        f.or16(f.a, sf::body_flags, 0x6000);
                    }
                }
                f.motion_step(f.a, fb::four, 0, all_joints_but_root);
            } else {
                f.motion_step(f.a, fb::four, side_mask(f), all_joints_but_root);
            }
        }
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            // Still in phase 2 means the search found nothing: the participant takes the move's
            // self damage and goes to its resting action. Phase 3 means contact was made, and
            // action 51 follows.
            if (f.phase() == 2) {
                // The byte is read as signed, so 0xF6 changes the meter by -10.
                f.add_meter(f.a,
                            static_cast<std::int8_t>(lbu(rdram, f.descriptor(f.a) + descriptor_field::self_damage)));
                // A nonzero result makes the participant both sides of shared move 35, applied to
                // itself. This has to come before the resting action is started.
                if (f.call_routine(func_801414A0, f.a) != 0) {
                    f.bind_shared_move(f.a, 35);
                    f.apply_move(f.a, f.a, f.a);
                }
                f.start_resting_action(f.a);
            } else if (f.phase() == 3) {
                f.start_action_now(f.a, 51);
            }
        }
        break;
    }
    case 4:
        if (!class2()) {
            f.motion_step(f.a, fb::four, side_mask(f), all_joints_but_root);
        }
        f.land(0x2000);
        break;
    default: break;
    }
}

// Bound move with a flying contact of the ActionContext a0 (phases 0-6): a turn onto the goal
// heading, the contact search while the move flies, then the landing or the miss by what was
// reached (its slot kept in A+0x304, -1 for none) and the contact bits of A+0x6B.
void func_8014C54C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x04);
    const auto posture_flags = [&] {
        if (f.call_routine(func_80141490, f.a) != 0) {
            f.or16(f.a, sf::body_flags, 0x6000);
        }
    };
    const auto descriptor_word = [&] { return lw(rdram, f.descriptor(f.a) + descriptor_field::flags); };
    // The cost of a miss, used by the unbound end in phase 3 and by phase 5. The descriptor byte
    // is signed, as in the move above.
    const auto self_damage = [&] {
        f.add_meter(f.a, static_cast<std::int8_t>(lbu(rdram, f.descriptor(f.a) + descriptor_field::self_damage)));
        if (f.call_routine(func_801414A0, f.a) != 0) {
            f.bind_shared_move(f.a, 35);
            f.apply_move(f.a, f.a, f.a);
        }
    };
    // The last ramp phases: the motion step, then the end at FL <= 0.
    const auto flight_end = [&](std::uint32_t ca, std::uint32_t cb) {
        // Mark 0 makes the ramp run over the whole animation. Phases 4, 5 and 6 differ only in
        // their two constants and in what they do at the end.
        speed_ramp(f, ca, cb, 0);
        posture_flags();
        f.motion_step(f.a, fb::four, 0, all_joints_but_root);
    };
    switch (f.phase()) {
    case 0:
        // The move's own animation is current only while func_80149894 runs. Animation 7386 then
        // replaces it for the turn, and phase 1 sets the move's animation again once the goal
        // heading is reached.
        f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        f.call_routine(func_80149894, f.a, f.o);
        f.set_animation(f.a, 7386, 1);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        if (f.turn_toward(f.a, f.s32(f.a, sf::goal_heading), 136, 0)) {
            f.set_animation(f.a, f.move_animation(f.a, 0), 3);
            f.set_phase(2);
        }
        break;
    case 2: {
        clear_replay_trigger(f);
        const std::int16_t action = f.action(f.a);
        // Contact bit 0x02 picks one of two searches here and one of two endings in phase 3.
        // Without it, actions 133 and 134 search with mode 15 and accept whatever slot they reach,
        // while other actions use mode 13 and also need func_8014A600 to return 0.
        if (!f.has8(f.a, sf::contact_bits, 0x02)) {
            const bool flying = action == 133 || action == 134;
            const std::uint32_t r = f.call_routine(func_80133D2C, f.a, flying ? 15 : 13);
            // The result is stored even when the test below turns the slot down. The end of the
            // unbound move therefore goes by contact bit 0x08 and not by this word.
            f.put32(f.a, sf::reached_slot, r);
            if (r != 0xFFFFFFFFu) {
                const SlotView rs = slot_or_scratch(r);
                if (flying || f.call_routine(func_8014A600, rs, f.a) == 0) {
                    f.or8(f.a, sf::contact_bits, 0x08);
                    f.call_routine(func_8014A740, f.a, rs);
                    f.set_phase(3);
                }
            }
        } else {
            // A participant in a hold (and its partner) can be reached during the search.
            const bool o_held = (f.u8(f.o, sf::hold_bits) & 3u) != 0;
            const SlotView partner = slot_or_scratch(f.u32(f.o, sf::faced));
            // Both state words are read before either is changed, so the restore still holds if
            // the two views name the same slot.
            const std::uint16_t o_before = f.u16(f.o, sf::state_flags), p_before = f.u16(partner, sf::state_flags);
            if (o_held) {
                f.or16(f.o, sf::state_flags, 0x200);
                f.or16(partner, sf::state_flags, 0x200);
            }
            const std::uint32_t r = f.call_routine(func_80133D2C, f.a, 14);
            if (o_held) {
                // Only bit 0x200 is put back, so other changes made during the search survive. For
                // example 0x0008 becomes 0x0208 for the search; if the search adds 0x0001, the
                // word ends as 0x0009.
                f.put16(partner, sf::state_flags, (f.u16(partner, sf::state_flags) & ~0x200u) | (p_before & 0x200u));
                f.put16(f.o, sf::state_flags, (f.u16(f.o, sf::state_flags) & ~0x200u) | (o_before & 0x200u));
            }
            f.put32(f.a, sf::reached_slot, r);
            if (r != 0xFFFFFFFFu) {
                const SlotView rs = slot_or_scratch(r);
                f.or8(f.a, sf::contact_bits, 0x08);
                // The reached slot is in a hold. For actions 71, 75, 77 and 96 it gets the 0x10
                // mark itself; for 72, 76, 78 and 97 the slot it faces gets it. Both cases set
                // contact bit 0x20, which phase 3 reads. Any other action just has 30 added to its
                // work counter.
                if (f.has16(rs, sf::state_flags, 0x200) || (f.u8(rs, sf::hold_bits) & 3u) != 0) {
                    switch (f.action(rs)) {
                    case 71:
                    case 75:
                    case 77:
                    case 96:
                        f.or16(rs, sf::action_work, 0x10);
                        f.or8(f.a, sf::contact_bits, 0x20);
                        break;
                    case 72:
                    case 76:
                    case 78:
                    case 97:
                        f.or16(slot_or_scratch(f.u32(rs, sf::faced)), sf::action_work, 0x10);
                        f.or8(f.a, sf::contact_bits, 0x20);
                        break;
                    default: f.put16(rs, sf::work_counter, f.s16(rs, sf::work_counter) + 30); break;
                    }
                } else {
                    // Outside a hold two bits are set: 0x08 for the contact and 0x04, which phase
                    // 3 tests before its other cases and which leads straight to phase 4.
                    f.or8(f.a, sf::contact_bits, 0x0C);
                    f.call_routine(func_8014A740, f.a, rs);
                }
                f.set_phase(3);
            }
        }
        // The search step also runs the flight code below. If the animation ends with the phase
        // still at 2, the end below is reached with -1 in the reached slot, or without bit 0x08,
        // and counts as a miss.
        [[fallthrough]];
    }
    case 3: {
        const std::uint8_t mark = f.record_byte(f.a, animation_field::mark_end);
        const bool bound = f.has8(f.a, sf::contact_bits, 0x02);
        if (!bound && f.frame() > mark) {
            speed_ramp(f, ring_constant::c2, ring_constant::c3, mark);
            posture_flags();
        }
        f.call_routine(func_8014A0B0, f.a, f.o, 0);
        // Everything past this point is the end of the flight and waits for the animation to run
        // out.
        if (f.frames_left() > 0) {
            break;
        }
        const std::int16_t action = f.action(f.a);
        // Actions 131 and 134 end at a fixed height: 90 when any of the state bits 0x08, 0x10 or
        // 0x40 is set, 0 otherwise.
        if (action == 131 || action == 134) {
            swf(rdram, f.a + sf::position[1], (f.u16(f.a, sf::state_flags) & 0x58u) != 0 ? 90.0f : 0.0f);
        }
        const std::uint32_t r = f.u32(f.a, sf::reached_slot);
        if (!bound) {
            f.settle(f.a);
            if (f.has8(f.a, sf::contact_bits, 0x08)) {
                f.count_move_stat(f.a, 0);
                f.start_action_now(f.a, 51);
            } else {
                self_damage();
                f.start_resting_action(f.a);
            }
            break;
        }
        // The miss must be sorted out before the slot is looked up below. Phase 5 adds the self
        // damage when its animation ends.
        if (r == 0xFFFFFFFFu) {
            f.set_animation(f.a, f.move_animation(f.a, 3), 1);
            f.set_phase(5);
            break;
        }
        const SlotView rs = slot_or_scratch(r);
        const std::uint32_t own = f.own_slot();
        // Makes this slot the holder of the reached one. The faced word is left alone when the
        // reached slot already has this slot as its pair mate.
        const auto mark_doer = [&] {
            if (f.u32(rs, sf::pair_mate) != own) {
                f.put32(rs, sf::faced, own);
            }
            f.put32(rs, sf::holder, own);
        };
        const std::uint32_t word = descriptor_word();
        if (f.has8(f.a, sf::contact_bits, 0x04)) {
            f.set_animation(f.a, f.move_animation(f.a, 1), 1);
            f.set_phase(4);
        } else if (f.has8(f.a, sf::contact_bits, 0x10)) {
            // The phase is written after the start, so the reached slot enters action 52 at phase
            // 7.
            f.start_action_now(rs, 52);
            f.put16(rs, sf::phase, 7);
            f.put32(rs, sf::faced, own);
            if (!f.has16(rs, sf::body_flags, 0x0001) && (word & 0x10u) != 0) {
                f.set_animation(f.a, f.move_animation(f.a, 2), 1);
                f.set_phase(6);
            } else {
                f.set_animation(f.a, f.move_animation(f.a, 3), 1);
                f.set_phase(5);
            }
        } else if ((word & 0x200u) != 0) {
            // With bit 0x20 the hold's slot was already marked during the search, so the reached
            // slot is neither given a holder here nor put into action 108.
            if (f.has8(f.a, sf::contact_bits, 0x20)) {
                f.set_animation(f.a, f.move_animation(f.a, 4), 1);
                f.set_phase(4);
            } else {
                mark_doer();
                const std::uint32_t opponent = f.u32(f.k, xf::opponent);
                // With 2048 as a half turn, 683 to 1365 is about 60 to 120 degrees, so the move
                // has to come at the opponent from the side. A goal heading of 1024 against an
                // opponent heading of 0 passes; 2048 against 0 does not.
                const std::int32_t off = abs_s32(f.angle_diff(f.s32(f.a, sf::goal_heading), f.heading(f.o)));
                if (!f.has8(f.a, sf::contact_bits, 0x01) && r == opponent && !f.has16(rs, sf::body_flags, 0x0001) &&
                    off >= 683 && off <= 1365) {
                    f.set_animation(f.a, f.move_animation(f.a, 1), 1);
                    f.or16(f.a, sf::state_flags, 0x01);
                    f.or16(f.a, sf::update_flags, 0x06);
                    f.or16(f.o, sf::state_flags, 0x01);
                    f.or16(f.o, sf::update_flags, 0x02);
                    f.put32(f.a, sf::link_first, opponent);
                    f.count_move_stat(f.a, 0);
                    // The two slots enter the paired actions 71 and 72 together, both at phase 3.
                    // The phases are written after the starts, so these 3s belong to the new
                    // actions and not to this handler.
                    f.start_action(f.a, 71);
                    f.start_action(f.o, 72);
                    f.set_phase(3);
                    f.put16(f.o, sf::phase, 3);
                } else {
                    f.start_action_now(rs, 108);
                    f.set_animation(f.a, f.move_animation(f.a, 4), 1);
                    f.set_phase(4);
                }
            }
        } else {
            f.set_animation(f.a, f.move_animation(f.a, 1), 1);
            if (!f.has8(f.a, sf::contact_bits, 0x20)) {
                mark_doer();
                f.start_action_now(rs, 108);
            }
            f.set_phase(4);
        }
        break;
    }
    case 4:
        flight_end(ring_constant::c4, ring_constant::c5);
        f.land(0x80);
        break;
    case 5:
        flight_end(ring_constant::c6, ring_constant::c7);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            self_damage();
            f.start_resting_action(f.a);
        }
        break;
    case 6:
        flight_end(ring_constant::c8, ring_constant::c9);
        if (f.frames_left() <= 0) {
            f.bind_shared_move(f.a, 36);
            f.apply_move(f.a, f.o, f.a);
            f.settle(f.a);
            f.start_resting_action(f.a);
        }
        break;
    default: break;
    }
}

// Meter reset of the ActorSlot a0 on button 0x2000 of a1 while +0x6F bit 2 is set: +0x2A = 50.
void func_8014F8E4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    if ((reg32(ctx->r5) & 0x2000u) != 0 && (lbu(rdram, p + sf::meter_state) & 0x04u) != 0) {
        // Clearing the bit makes the reset work once: holding or pressing the button again does
        // nothing until the bit is set anew.
        sb(rdram, p + sf::meter_state, static_cast<std::uint8_t>(lbu(rdram, p + sf::meter_state) & ~0x04u));
        sh(rdram, p + sf::meter2, 50);
    }
}

// Animation with a grapple window of the ActionContext a0 (phases 0-4).
void func_8014FAD4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    // The push and the motion step come before the phase switch, so they run in each phase; in
    // phase 0 they still act on the animation that was current before this action's first one.
    f.contact_push(f.a, fb::four);
    f.motion_step(f.a, fb::two, 0, all_joints_but_root);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, f.call_routine(func_80150130, f.a), 6);
        f.set_phase(1);
        break;
    case 1:
        if (f.frames_left() == 1) {
            f.settle(f.a);
            f.set_animation(f.a, 7570, 1);
            f.set_phase(3);
        }
        break;
    case 2: f.set_phase(3); [[fallthrough]];
    case 3:
        // The window closes after one step unless the grapple call returns nonzero, which keeps
        // phase 3. When halted, the buttons and the stick are passed over and the turn starts at
        // once.
        if (!f.halted()) {
            if (f.call_routine(func_8014F0B8, f.a, f.o, f.held()) != 0) {
                f.or16(f.a, sf::body_flags, 0x08);
                return;
            }
            if (f.stick() != 0) {
                f.start_action_now(f.a, 27);
                // Written after the start, this is the phase of action 27, not of this handler.
                f.set_phase(2);
                return;
            }
        }
        turn_over_animation(f);
        break;
    case 4:
        f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        f.land(0);
        break;
    default: break;
    }
}

// Animation with a held-button window of the ActionContext a0 (phases 0-5): the window lasts
// while button 0x10 is held, up to 61 steps.
void func_8014FDB0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.motion_step(f.a, fb::two, 0, all_joints_but_root);
    const std::uint16_t h = f.held();
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, f.call_routine(func_80150130, f.a), 6);
        // The counter is lowered before it is tested: after 60 steps it is 0 and the window is
        // still open, and the 61st makes it -1 and closes it.
        f.put16(f.a, sf::work_counter, 60);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        f.contact_push(f.a, fb::eight);
        f.or16(f.a, sf::body_flags, 0x6000);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            // All three conditions are needed to open the window; otherwise the handler goes to
            // phase 3 and turns to the opponent.
            if (!f.halted() && (h & 0x10u) != 0 && in_class2_or_pair(f)) {
                f.set_animation(f.a, 7570, 1);
                f.set_phase(2);
            } else {
                f.rerun_at_phase(f.a, 3);
            }
        }
        break;
    case 2: {
        f.call_routine(func_800FBEF8, f.a);
        f.call_routine(func_800FA04C, f.a, f.pressed());
        f.turn_toward(f.a, f.heading_to_opponent(), 113, 512);
        // The order sets the priority: the stick wins over button 0x20, and both win over the
        // countdown, which does not run on a step where either is taken.
        if (f.stick() != 0) {
            f.start_action_now(f.a, 27);
            f.set_phase(2);
        } else if ((h & 0x20u) != 0 && !f.has8(f.a, sf::control, 0x01)) {
            f.set_animation(f.a, 7571, 1);
            f.set_phase(5);
        } else {
            f.put16(f.a, sf::work_counter, f.s16(f.a, sf::work_counter) - 1);
            // The window closes first on any of these, so buttons 0x8000 and 0x4000 count only
            // while 0x10 is still held. The last condition closes it when func_80148610 returns 0
            // and state bit 0x08 is set.
            if ((h & 0x10u) == 0 || f.s16(f.a, sf::work_counter) < 0 ||
                (f.call_routine(func_80148610, f.a) == 0 && f.has16(f.a, sf::state_flags, 0x08))) {
                f.set_phase(3);
            } else if ((h & 0x8000u) != 0) {
                f.start_action_now(f.a, 83);
                f.set_phase(7);
            } else if ((h & 0x4000u) != 0) {
                f.start_action_now(f.a, 37);
            }
        }
        break;
    }
    case 3: turn_over_animation(f); break;
    // Phase 4 follows the turn and phase 5 follows animation 7571. Both hand over to
    // func_80150084, which chooses the next action from the buttons held at that moment.
    case 4:
        f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
        f.contact_push(f.a, fb::four);
        if (f.frames_left() <= 0) {
            f.call_routine(func_80150084, f.k);
        }
        break;
    case 5:
        f.contact_push(f.a, fb::four);
        if (f.frames_left() <= 0) {
            f.call_routine(func_80150084, f.k);
        }
        break;
    default: break;
    }
}

// End of the held-button window of the ActionContext a0.
void func_80150084(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.clear16(f.a, sf::body_flags, 0x80);
    f.settle(f.a);
    const std::uint16_t h = f.held();
    // With both buttons held, 0x4000 wins here, while inside the window 0x8000 is tested first.
    // The fallback, action 51, serves both a failed test and no button.
    if (in_class2_or_pair(f)) {
        if ((h & 0x4000u) != 0) {
            f.start_action_now(f.a, 34);
            f.set_phase(1);
            return;
        }
        if ((h & 0x8000u) != 0) {
            f.start_action_now(f.a, 83);
            f.set_phase(1);
            return;
        }
    }
    f.start_action_now(f.a, 51);
}

// v0 = the first animation of the window handlers for the ActorSlot a0.
void func_80150130(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint16_t state = lhu(rdram, a + sf::state_flags);
    const bool side = (lhu(rdram, a + sf::body_flags) & 1u) != 0;
    const bool lying = (state & 0x400u) != 0;
    const bool boosted = (lbu(rdram, a + sf::meter_state) & 0x04u) != 0;
    // State bit 0x400 and body bit 0x01 choose one of four base ids. Meter bit 0x04 replaces the
    // base only while 0x400 is clear.
    std::int32_t base = lying ? (side ? 7644 : 7619) : (side ? 7545 : 7535);
    if (boosted && !lying) {
        base = side ? 7566 : 7565;
    }
    std::int32_t d = 0;
    // Only action 82 without meter bit 0x04 moves on from the base id. With the flags clear, a
    // last change of 25 gives 7535 + 2 = 7537; a change of 16 with meter 100 gives 7536; a change
    // of 10 with meter 200 stays at 7535.
    if (!boosted && lh(rdram, a + sf::action) == 82) {
        const std::int16_t w = lh(rdram, a + sf::last_change), m = lh(rdram, a + sf::meter1);
        if (w >= 30) {
            // The largest step is 2 while state bit 0x400 is set and 3 otherwise.
            d = lying ? 2 : 3;
        } else if (w >= 22) {
            d = 2;
        } else if (w >= 15 && m >= 64) {
            d = 1;
        } else if (m >= 128) {
            d = 0;
        } else if (m < 64) {
            d = 2;
        } else {
            d = 1;
        }
    }
    set_result32(ctx, static_cast<std::uint32_t>(base + d));
}

// Empty handler: the action does nothing while it lasts.
void func_80150230(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Ring-side placement of the ActionContext a0 in height class 3 (phases 0-1).
void func_80150238(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.set_height_bits(f.a, 0x10);
        f.place_for_move(f.a, f.o);
        f.set_animation(f.a, f.locomotion_animation(0), 2);
        f.set_phase(1);
        [[fallthrough]];
    case 1: {
        f.or16(f.a, sf::state_flags, 0x01);
        const std::uint32_t t = f.contact_push(f.a, fb::four);
        // The unsigned comparison also rejects a result of -1, so actor_slot is asked only for a
        // real slot.
        if (t < static_cast<std::uint32_t>(slot_count)) {
            const float x = lwf(rdram, f.a + sf::position), tx = lwf(rdram, actor_slot(t) + sf::position);
            // Ends the placement when the touched participant stands farther out along x on the
            // same side. At x = -100 a slot at -150 ends it and one at -50 does not.
            if ((x < 0.0f && x > tx) || (x >= 0.0f && x < tx)) {
                f.start_action_now(f.a, 1);
            }
        }
        if (f.follow_placement(f.a)) {
            f.start_action_now(f.a, 1);
        }
        break;
    }
    default: break;
    }
}

// Walk of the ActionContext a0 along x in height class 7 (phases 0-1): toward or away from the
// opponent by +0x60 bit 0x04 until x passes its limit, then action 1 from the next step.
void func_801503B4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    // Phase 0 runs on into the walk in the same step, and any phase other than 0 or 1 does
    // nothing.
    if (f.phase() == 0) {
        f.set_height_bits(f.a, 0x40);
        f.set_phase(1);
    }
    if (f.phase() != 1) {
        return;
    }
    f.or16(f.a, sf::state_flags, 0x01);
    f.turn_toward(f.a, f.heading_to_opponent(), 341, 512);
    // The speeds and the step vector lie in the guest stack frame because the routines called here
    // take guest addresses.
    const std::uint32_t speeds = frame.at(0x18), v = frame.at(0x24);
    f.call_routine(func_80142D40, f.a, speeds, 0);
    const float approach = lwf(rdram, speeds), retreat = lwf(rdram, speeds + 8);
    const float ax = lwf(rdram, f.a + sf::reference_point), ox = lwf(rdram, f.o + sf::reference_point);
    const bool forward = f.has16(f.a, sf::body_flags, 0x04);
    // Body bit 0x04 walks toward +x, otherwise toward -x; the approach speed applies when the
    // opponent lies that way. From 100 with the opponent at 300, forward uses approach and the
    // other way uses -retreat. Equal positions use retreat.
    const float x = forward ? (ax < ox ? approach : retreat) : -(ox < ax ? approach : retreat);
    swf(rdram, v, x);
    swf(rdram, v + 4, 0.0f);
    swf(rdram, v + 8, 0.0f);
    set_fpr_f32(ctx, 12, x);
    set_fpr_f32(ctx, 14, 0.0f);
    func_8013F6E0(rdram, ctx);
    const std::uint32_t h = reg32(ctx->r2);
    f.call_routine(func_80142C74, f.a, v);
    f.set_animation(f.a, f.call_routine(func_8014173C, f.k, 0, h), 3);
    const double at = static_cast<double>(lwf(rdram, f.a + sf::position));
    // The limits are strict, so a participant exactly on one takes another step. They are compared
    // with the position after this step's move, whereas the speed was chosen from the reference
    // points before it.
    if ((forward && at > ldf(rdram, ring_constant::c10)) || (!forward && ldf(rdram, ring_constant::c11) > at)) {
        f.start_action(f.a, 1);
    }
}
