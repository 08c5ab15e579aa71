// 3D play overlay: the handlers that bring a participant out of a hit, a fall or a pose: the
// entrance wait, short poses, rising, the posture settle, the escape struggle, the stagger, the
// dazed turn, the hit reaction with its escape chance and the ring-entry pose. They end in
// action 1, a resting action or the action their posture selects.
//
// EscapeChanceTable is game data whose end is only its rising limits: the search stops where
// the limits stop rising or after 64 entries, and then takes the last entry of the rising run.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace fb = tvn2::play::float_bits;

namespace {

// Yields exactly 0 or 1, so callers can add it to an animation number or multiply it by an offset
// as well as test it.
std::uint32_t side(const HandlerFrame& f) {
    return f.u16(f.a, sf::body_flags) & 1u;
}
void taps(const HandlerFrame& f) {
    f.call_routine(func_80144414, f.a, f.held(), f.pressed(), 1);
}
// Entries are four bytes each and the index is not range-checked here. Callers pass a value masked
// with 3, or the constants 1 and 3.
std::int32_t table_heading(const std::uint8_t* rdram, std::uint32_t table, std::int32_t index) {
    return static_cast<std::int32_t>(lw(rdram, table + 4u * static_cast<std::uint32_t>(index)));
}

// Per-mille chance of the entry for the damage v.
std::uint32_t escape_chance(const std::uint8_t* rdram, std::int32_t v) {
    // An entry is two signed halfwords, the limit at +0 and the chance at +2. The result is the
    // first entry whose limit is not below v. With limits 10, 20, 30, 5, a v of 15 gives the
    // second entry. A v of 99 gives the third, because 5 does not rise above 30 and ends the
    // search.
    std::uint32_t entry = escape_chance_table;
    std::int16_t limit = lh(rdram, entry);
    for (std::uint32_t i = 1; i < escape_chance_entries && limit < v; ++i) {
        const std::uint32_t next = escape_chance_table + 4u * i;
        const std::int16_t next_limit = lh(rdram, next);
        // An equal limit ends the run too. Entry and limit are updated only after this test, so
        // the entry past the end is read but never chosen.
        if (next_limit <= limit) {
            break;
        }
        entry = next;
        limit = next_limit;
    }
    return sext(lh(rdram, entry + 2));
}

// Exit of the ring-entry pose: action 79 entered at phase 1 with its counter at 100.
void entry_pose_exit(const HandlerFrame& f) {
    f.set_animation(f.a, f.locomotion_animation(2), 3);
    f.start_action_now(f.a, 79);
    // Counter and phase are written after the action change, so these values stand whatever the
    // change itself stores there.
    f.put16(f.a, sf::work_counter, 100);
    f.set_phase(1);
}

} // namespace

// Entrance wait of the ActionContext a0: stands until MatchStateFlags bit 0x0100, then action 1.
void func_800F3E88(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        f.call_routine(func_80140BB4, f.a);
        f.set_animation(f.a, f.has16(f.a, sf::state_flags, 0x10) ? 6808 : 6807, 0);
        const std::uint32_t slot = sext(f.s16(f.a, sf::slot_number));
        // The two carried bits are independent: none, one or both lookups can run for the same
        // slot, and they run only in phase 0.
        if (f.has8(f.a, sf::carried_flags, 0x01)) {
            f.lookup(routine::model_data_first, slot);
        }
        if (f.has8(f.a, sf::carried_flags, 0x02)) {
            f.lookup(routine::model_data_second, slot);
        }
        f.advance();
        break;
    }
    case 1:
        if ((lhu(rdram, match_state_flags) & 0x0100u) != 0) {
            f.call_routine(func_80133C00, f.a);
            f.start_action(f.a, 1);
        }
        break;
    default: break;
    }
}

// Short pose of the ActionContext a0 (animation 6958), then action 1.
void func_800F4508(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    // Motion is stepped before the phase is looked at, so it also runs on the call that sets the
    // animation and on the one that leaves for action 1.
    f.motion_step(f.a, fb::two, 0, all_joints_but_root);
    f.call_routine(func_80148884, f.a);
    if (f.phase() == 0) {
        f.set_animation(f.a, 6958, 2);
        f.advance();
    } else if (f.phase() == 1 && f.frames_left() <= 0) {
        f.start_action_now(f.a, 1);
    }
}

// Rising of the ActionContext a0 (phases 0-2).
void func_800F57EC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.motion_step(f.a, fb::two, 0, all_joints_but_root);
    switch (f.phase()) {
    case 0:
        f.or16(f.a, sf::state_flags, 0x01);
        f.or8(f.a, sf::carried_flags, 0x02);
        f.lookup(routine::model_data_second, f.own_slot());
        // Bit 0x04 wins over 0x08. Only the 0x08 branch goes through phase 1, resting first and
        // rising on the next call; the other two start their rising animation here and skip
        // straight to phase 2.
        if (f.has16(f.a, sf::follow_up_flags, 0x04)) {
            f.set_animation(f.a, 7917, 3);
            f.set_phase(2);
        } else if (f.has16(f.a, sf::follow_up_flags, 0x08)) {
            f.set_animation(f.a, f.rest_animation(f.u8(f.a, sf::posture_copy)), 1);
            f.set_phase(1);
        } else {
            f.set_animation(f.a, f.has16(f.a, sf::body_flags, 0x02) ? 7917 : 7916, 3);
            f.set_phase(2);
        }
        break;
    case 1:
        // Picks 7918 or 7919 by the body side bit.
        f.set_animation(f.a, 7918 + side(f), 6);
        f.set_phase(2);
        break;
    case 2:
        if (f.has16(f.a, sf::follow_up_flags, 0x100)) {
            // Fires two frames before the end: with a length of 40 the sound plays at frame 38.
            // Because the test is for equality, a frame count that jumps over that value plays
            // nothing.
            if (f.length(f.a) == f.frame() + 2) {
                f.play_sound(1);
            }
            if (f.frames_left() == 1) {
                f.or16(f.a, sf::result_flags, 0xC0);
            }
        }
        // Called on every phase 2 pass, not just at the end of the animation. Nothing else in this
        // handler leaves phase 2, so the end of the rise rests on land.
        f.land(0x200);
        break;
    default: break;
    }
}

// Posture settle of the ActionContext a0: an animation by the posture, then the action it selects.
void func_800F597C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x01);
    if (f.phase() == 0) {
        // The posture has to be read before set_animation below replaces the animation it belongs
        // to. Phase 1 therefore works from the stored copy and does not read the record again.
        const std::uint8_t p = f.record_byte(f.a, animation_field::posture);
        f.put8(f.a, sf::posture_copy, p);
        std::uint32_t id = 0;
        switch (p) {
        case 0:
        case 1:
            if (f.has8(f.a, sf::carrying, 0x01)) {
                id = f.locomotion_animation(1);
            } else {
                f.call_routine(func_8014F9D8, f.a);
                id = 6808;
            }
            break;
        case 2: id = 7570; break;
        // Posture 3 needs no settling animation: it changes action at once and returns, skipping
        // both set_animation and the advance.
        case 3: f.start_action_now(f.a, 54); return;
        case 4:
            f.call_routine(func_8014F9D8, f.a);
            id = 7865;
            break;
        case 9: id = 7387; break;
        case 12:
            // This flag goes to the other participant, f.o, while everything else in the switch
            // acts on f.a.
            f.or16(f.o, sf::handler_flags, 0x200);
            id = f.locomotion_animation(5);
            break;
        default:
            // Postures 20 to 47 are the range with resting animations of their own. Anything else
            // not listed above, such as 5 or 50, gets 7826.
            if (p < 20 || p > 47) {
                id = 7826;
            } else {
                // The lowest posture bit becomes the side bit that side() reads, and the other
                // body flags are kept. Posture 23 sets it, 24 clears it.
                f.put16(f.a, sf::body_flags, (f.u16(f.a, sf::body_flags) & ~1u) | (p & 1u));
                id = f.rest_animation(p);
            }
            break;
        }
        f.set_animation(f.a, id, f.has16(f.a, sf::state_flags, 0x10) ? 0 : 1);
        f.advance();
        return;
    }
    if (f.phase() != 1) {
        return;
    }
    const std::uint8_t p = f.u8(f.a, sf::posture_copy);
    // Taken before the switch because the action changes come first and the bit is cleared at the
    // end of phase 1, on every path.
    const bool flag10 = f.has16(f.a, sf::body_flags, 0x10);
    switch (p) {
    case 0:
    case 1:
        // This option must be tested before start_action_now, which clears the action options.
        if (f.has16(f.a, sf::action_options, 0x200)) {
            f.set_animation(f.a, 7871, 3);
            f.start_action_now(f.a, 83);
            f.set_phase(5);
        } else {
            f.start_action_now(f.a, 1);
        }
        break;
    case 2:
        // Bit 0x10 chooses action 82 over 81. Posture 2 enters either one at phase 2, and 82 also
        // gets a counter of 60; postures 20 to 47 use the same pair below without setting phase or
        // counter.
        if (flag10) {
            f.start_action_now(f.a, 82);
            f.put16(f.a, sf::work_counter, 60);
        } else {
            f.start_action_now(f.a, 81);
        }
        f.set_phase(2);
        break;
    case 3: f.start_action_now(f.a, 54); break;
    case 4: f.start_action_now(f.a, 53); break;
    case 9:
        f.start_action_now(f.a, 10);
        f.set_phase(3);
        f.put16(f.a, sf::work_counter, 0);
        f.put16(f.a, sf::glide_counter, 0);
        break;
    case 12: f.start_action_now(f.a, 169); break;
    default:
        if (p >= 20 && p <= 47) {
            f.start_action_now(f.a, flag10 ? 82 : 81);
        } else {
            f.start_action_now(f.a, 1);
        }
        break;
    }
    f.clear16(f.a, sf::body_flags, 0x10);
}

// Escape struggle of the ActionContext a0 (phases 0-2).
void func_800F60D8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.contact_push(f.a, fb::four);
    f.motion_step(f.a, fb::two, 0, 2);
    // This bit splits the whole struggle in two: set, it plays 7865 then 7866, fixes the heading
    // and never calls taps; clear, it plays 7863 then 7864 and feeds the buttons to taps in phases
    // 1 and 2.
    const bool class3 = f.has16(f.a, sf::state_flags, 0x10);
    switch (f.phase()) {
    case 0:
        f.or16(f.a, sf::state_flags, 0x01);
        if (class3) {
            f.set_animation(f.a, 7865, 0);
            // The mask keeps the index within the four headings even for a negative quarter: -1
            // becomes 3.
            f.set_heading(f.a, table_heading(rdram, side_heading_table_b, f.s16(f.a, sf::ring_quarter) & 3));
        } else {
            f.set_animation(f.a, 7863, 1);
        }
        f.advance();
        break;
    case 1: {
        if (!class3) {
            f.call_routine(func_80142F64, f.k, f.held(), 1, f.u32(f.k, xf::distance));
            taps(f);
        }
        // Needs both the match bit and the participant's own result bit. When forced, neither the
        // presses nor the stick can hold the struggle back.
        const bool forced = (lhu(rdram, match_state_flags) & 0x0040u) != 0 && f.has16(f.a, sf::result_flags, 0x04);
        if (!forced) {
            if (f.call_routine(func_80144214, f.a, f.pressed()) == 0) {
                return;
            }
            // Enough presses alone do not end the struggle: the stick must also be at rest. If it
            // is not, the press count starts again from zero and the phase stays at 1.
            if (f.stick() != 0) {
                f.put16(f.a, sf::press_counter, 0);
                return;
            }
        }
        if (class3) {
            f.set_animation(f.a, 7866, 0);
        } else {
            f.set_animation(f.a, 7864, 3);
        }
        f.advance();
        break;
    }
    case 2:
        if (!class3) {
            taps(f);
        }
        f.land(0);
        break;
    default: break;
    }
}

// Two-part pose of the ActionContext a0 (7869, 7870), then action 1.
void func_800F62B4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.contact_push(f.a, fb::four);
    f.motion_step(f.a, fb::two, 0, all_joints_but_root);
    // Runs in all phases, so presses keep being passed on through both animations.
    taps(f);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, 7869, 1);
        f.advance();
        break;
    case 1:
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, 7870, 1);
            f.advance();
        }
        break;
    case 2:
        if (f.frames_left() <= 0) {
            f.start_action_now(f.a, 1);
        }
        break;
    default: break;
    }
}

// Stagger of the ActionContext a0 (phases 0-1).
void func_800F6384(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    if (f.phase() == 0) {
        const std::uint32_t hit = f.u32(f.a, sf::hit_animation);
        // With bit 0x80000 clear, the holder's move is applied to this participant here, once,
        // since phase 0 advances right after.
        if ((hit & 0x80000u) == 0) {
            const SlotView q{f.u32(f.k, xf::holder_actor)};
            f.apply_move(q, q, f.a);
        }
        // Without one of the tested bits there is no base: the current animation is kept.
        std::uint32_t base = 0;
        if ((hit & 0x20u) != 0) {
            base = 7260;
        } else if ((hit & 0x400000u) != 0) {
            base = 7852;
        } else if ((hit & 0x300000u) != 0) {
            // Bit 21 moves the base by 2 and bit 23 adds 1 below. A hit word of 0xA00000 has both,
            // giving 7848 + 2 + 1 = 7851.
            base = 7848 + ((hit >> 21) & 1u) * 2;
        }
        if (base != 0) {
            f.set_animation(f.a, base + ((hit >> 23) & 1u), 3);
        }
        f.advance();
        return;
    }
    if (f.phase() != 1) {
        return;
    }
    taps(f);
    f.contact_push(f.a, fb::four);
    // This branch returns before motion_step, so a hit with this flag leaves the movement to land
    // alone.
    if (f.has32(f.a, sf::hit_flags, 0x20000)) {
        f.land(0x200);
        return;
    }
    // The result carries two sets of bits: the low half is tested and passed on as a contact
    // value, while bits 24 and 25 are used further down to choose a ring side.
    const std::uint32_t r = f.motion_step(f.a, fb::two, 0, 46);
    if (f.has16(f.a, sf::state_flags, 0x08) && (r & 0xFFFFu) != 0) {
        // Limited to frames 0 to 10. The routine receives the target code left by an earlier step,
        // so this test has to come before the new code is stored below.
        if (f.frame() <= 10 &&
            f.call_routine(func_80133834, f.a, r & 0xFFFFu, sext(f.s16(f.a, sf::target_code))) != 0) {
            f.start_action_now(f.a, 121);
            return;
        }
        const std::int32_t v = static_cast<std::int32_t>(f.call_routine(func_8013E200, f.a, 0, 0));
        // Stored even when it is -1, the value for no target, so an old code does not survive.
        f.put16(f.a, sf::target_code, v);
        if (v != -1 && f.call_routine(func_8014F914, f.a) != 0) {
            const std::int32_t e =
                abs_s32(f.angle_diff(table_heading(rdram, side_heading_table_c, v & 3), f.heading(f.a)));
            // Differences from 768 to 1280 are roughly sideways and fall through to the checks
            // below. Outside that band action 24 starts, with the side bit telling which end: 700
            // clears it, 1300 sets it.
            if (e < 768 || e > 1280) {
                f.put16(f.a, sf::body_flags, (f.u16(f.a, sf::body_flags) & ~1u) | (e >= 768 ? 1u : 0u));
                f.put16(f.a, sf::move_flags, 0);
                f.start_action_now(f.a, 24);
                return;
            }
        }
    }
    if (f.has16(f.a, sf::state_flags, 0x40)) {
        const double z = static_cast<double>(lwf(rdram, f.a + sf::reference_point[2]));
        if (z > ldf(rdram, stagger_height_limit) && (r & 0x3000000u) != 0 && (r & 0xFFFF0000u) != 0) {
            // Bit 24 takes precedence: side 1 is chosen if it is set, even together with bit 25,
            // and side 3 only when bit 25 stands alone.
            const std::int32_t s = (r & 0x1000000u) != 0 ? 1 : 3;
            f.put16(f.a, sf::target_code, s);
            const std::int32_t e = abs_s32(f.angle_diff(table_heading(rdram, ring_side_headings, s), f.heading(f.a)));
            // The band that does not trigger is wider than in the check above, 512 to 1536, so a
            // difference of 700 starts action 24 there but does not start action 177 here.
            if (e < 512 || e > 1536) {
                f.start_action_now(f.a, 177);
                return;
            }
        }
        const std::uint32_t low = r & 0xFFFFu;
        // If the ring-side check above stored a side without changing the action, the target code
        // passed here is that side.
        if ((low & 0x400u) != 0 && f.frame() < 11 &&
            f.call_routine(func_80133834, f.a, low, sext(f.s16(f.a, sf::target_code))) != 0) {
            f.start_action_now(f.a, 121);
        } else {
            f.land(0x200);
        }
        return;
    }
    f.land(0x200);
}

// Dazed turn of the ActionContext a0 (phases 0-4).
void func_800F6674(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.contact_push(f.a, fb::four);
    f.motion_step(f.a, fb::one, 0, 2);
    // Stores the raised counter and returns the new value, so each phase must call it just once
    // per pass.
    const auto count = [&] {
        const std::int16_t n = static_cast<std::int16_t>(f.s16(f.a, sf::work_counter) + 1);
        f.put16(f.a, sf::work_counter, n);
        return n;
    };
    switch (f.phase()) {
    case 0:
        f.or16(f.a, sf::body_flags, 0x100);
        f.set_animation(f.a, f.locomotion_animation(2), 3);
        f.put16(f.a, sf::work_counter, 0);
        f.advance();
        break;
    case 1:
        f.or16(f.a, sf::body_flags, 0x100);
        f.turn_toward(f.a, f.heading_to_opponent(), 341, 512);
        // Counting from 0, the first four passes cannot leave this phase, even if the button is
        // already up. The cap at 100 keeps the counter from growing without end while the button
        // is held.
        if (count() >= 5) {
            if (f.s16(f.a, sf::work_counter) > 100) {
                f.put16(f.a, sf::work_counter, 100);
            }
            if ((f.held() & 0x10u) == 0 || f.halted()) {
                f.set_animation(f.a, f.locomotion_animation(1), 3);
                // Phase 2 waits for exactly 106, so it depends on this starting value: its sixth
                // pass counts 106 and starts action 1.
                f.put16(f.a, sf::work_counter, 100);
                f.advance();
            }
        }
        break;
    case 2:
        f.or16(f.a, sf::body_flags, 0x100);
        f.turn_toward(f.a, f.heading_to_opponent(), 341, 512);
        if (count() == 106) {
            f.start_action_now(f.a, 1);
        }
        break;
    // Phase 2 ends in action 1 without advancing, so phases 3 and 4 form a separate sequence that
    // is not reached from phase 0.
    case 3:
        f.set_animation(f.a, 7460, 3);
        f.advance();
        break;
    case 4: f.land(0x47); break;
    default: break;
    }
}

// Ring-entry pose of the ActionContext a0: ends in action 79 at phase 1 (phases 0-3).
void func_800F6850(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
    // The phase on entry selects one of two sequences, 0 then 1 or 2 then 3. They share this start
    // and the exit, but only the first applies shared move 3.
    case 2:
        f.set_animation(f.a, f.locomotion_animation(3), 1);
        f.advance();
        break;
    case 1:
        f.motion_step(f.a, fb::one, 0, 2);
        if (f.frames_left() <= 0) {
            // The move must be bound before apply_move uses it. The participant fills all three
            // roles, so the move acts on itself.
            f.bind_shared_move(f.a, 3);
            f.apply_move(f.a, f.a, f.a);
            entry_pose_exit(f);
        }
        break;
    case 3:
        f.motion_step(f.a, fb::one, 0, 2);
        if (f.frames_left() <= 0) {
            entry_pose_exit(f);
        }
        break;
    default: break;
    }
}

// Hit reaction with an escape chance of the ActionContext a0 (phases 0-2).
void func_800F71E4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x201);
    const SlotView q{f.u32(f.k, xf::holder_actor)};
    switch (f.phase()) {
    case 0: {
        const std::uint32_t d = f.apply_move(q, q, f.a);
        // Damage and hit count build up in these two fields, and phase 1 uses them for the escape
        // roll, so they must be updated before the advance.
        f.put16(f.a, sf::reset_word, f.s16(f.a, sf::reset_word) + static_cast<std::int32_t>(d));
        f.put8(f.a, sf::handler_count, f.u8(f.a, sf::handler_count) + 1u);
        f.call_routine(func_8014158C, f.a);
        f.advance();
        break;
    }
    case 1: {
        const bool lying = f.has16(f.a, sf::state_flags, 0x400);
        // The count was already raised in phase 0, so a first hit arrives as 1 and the roll is
        // possible for counts 1 to 4. It also needs the participant lying and the opponent in
        // action 106.
        if (lying && f.action(f.o) == 106 && f.u8(f.a, sf::handler_count) < 5) {
            if (f.chance(escape_chance(rdram, f.s16(f.a, sf::reset_word)))) {
                f.or16(f.a, sf::action_options, 0x01);
            }
        }
        // Clearing comes after the roll, which needs the damage total. Without the escape mark,
        // both damage and count go back to zero.
        if (!f.has16(f.a, sf::action_options, 0x01)) {
            f.put16(f.a, sf::reset_word, 0);
            f.put8(f.a, sf::handler_count, 0);
        }
        std::uint32_t id;
        if (!lying) {
            id = side(f) != 0 ? 8164 : 8163;
        } else {
            // The mark adds 14 and the side 25, and facing more than 1024 away from the opponent
            // adds 1. Marked, on side 1 and 1500 away gives 7603 + 14 + 25 + 1 = 7643.
            id = 7603 + 14u * (f.u16(f.a, sf::action_options) & 1u) + 25u * side(f);
            if (abs_s32(f.angle_diff(f.heading(f.a), f.heading_to_opponent())) > 1024) {
                id += 1;
            }
        }
        f.set_animation(f.a, id, 6);
        f.call_routine(func_801414A0, f.a);
        f.advance();
        break;
    }
    case 2:
        f.motion_step(f.a, fb::four, 0, all_joints_but_root);
        if (f.frames_left() <= 0) {
            // The escape mark is read before the action change, which clears +0x58: read after it
            // the mark would always be clear, and an escape would take the follow-up like a
            // failed one.
            const bool escaped = f.has16(f.a, sf::action_options, 0x01);
            f.settle(f.a);
            f.start_action_now(f.a, 52);
            f.set_phase(1);
            // A failed escape costs 15 from the press counter and then takes the holder's
            // follow-up. Both come after the change to action 52, so that change cannot overwrite
            // them.
            if (!escaped) {
                f.put16(f.a, sf::press_counter, f.s16(f.a, sf::press_counter) - 15);
                f.follow_up(q, q, f.a, 1);
            }
        }
        break;
    default: break;
    }
}

// Stage pose of the ActionContext a0 by the held direction, then action 1.
void func_800F8E18(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    if (f.phase() == 0) {
        // Position and heading are forced only in phase 0, and the held direction is sampled in
        // the same pass; changing it later has no effect on the pose.
        swf(rdram, f.a + sf::position, 0.0f);
        swf(rdram, f.a + sf::position[1], 90.0f);
        swf(rdram, f.a + sf::position[2], 0.0f);
        f.set_heading(f.a, -1024);
        const std::uint16_t h = f.held();
        std::uint32_t id = 12279;
        // The order of tests decides when several directions are held: 0x600 contains both 0x200
        // and 0x400 and gives 8271. With none of the four held, 12279 stays.
        if ((h & 0x200u) != 0) {
            id = 8271;
        } else if ((h & 0x400u) != 0) {
            id = 8270;
        } else if ((h & 0x100u) != 0) {
            id = 8269;
        } else if ((h & 0x800u) != 0) {
            id = 8268;
        }
        f.set_animation(f.a, id, 0);
        f.advance();
    } else if (f.phase() == 1 && f.frames_left() <= 0) {
        f.start_action_now(f.a, 1);
    }
}
