// 3D play overlay: the strike action handlers, the guarded stance and the struck reaction. A
// strike chooses its move and animation in its set-up frame, searches for a participant to hit
// while the move's window is open, resolves the first hit it finds, moves with its animation and
// ends with it. The guarded stance walks and faces the opponent and turns a press into the next
// action or a strike of its own. The struck reaction applies the striker's move effect, chooses
// the reaction animation from the hit and reaction flags the resolution left, plays it out and
// may leave it early for action 121.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/moves.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;
namespace sk = tvn2::play::strike_handler;

namespace {

// Steps each strike through phases: a set-up binds a move or animation, a hit phase repeats until
// its search finds a participant, and the last phase only moves and ends. The cases fall through,
// so a frame that hits also moves, and the phase step taken on a hit is what keeps a strike to one
// hit. Simple strikes hand their set-up and motion to a shared template, while the others write
// the same pattern out. The struck side reads its flags from its own slot and the move from the
// participant holding it, then picks one animation or hands over to another action.
constexpr std::uint32_t front_reach_bits = 0x43480000u; // f32 200.0
constexpr std::uint32_t none = 0xFFFFFFFFu;

// The hit step: one search; the first participant found is resolved and the step moves on.
void hit(const HandlerFrame& f, std::uint32_t strike_class, std::uint32_t flags, bool clear_trigger = true) {
    // Strikes that must not clear the trigger on every searching frame pass false.
    if (clear_trigger) {
        f.clear_replay_trigger();
    }
    // A miss changes nothing, so the phase stays and the search is made again next frame.
    const std::uint32_t t = f.call_routine(func_80133D2C, f.a, strike_class);
    if (t != none) {
        // The phase moves on before the resolution, so a phase or action that the resolution sets
        // is not stepped on afterwards.
        f.advance();
        f.call_routine(func_80134BB0, f.a, slot_or_scratch(t), flags);
    }
}

// The move must be bound first: the animation is looked up from the participant's current move,
// and in the other order it would come from the previous one.
void assign(const HandlerFrame& f, std::uint32_t table_slot, std::uint32_t move, std::uint32_t mode) {
    f.bind_slot_move(f.a, table_slot, move);
    f.set_animation(f.a, f.move_animation(f.a, 0), mode);
}

// Widened with its sign, as the word fields holder and faced expect; -1 would become 0xFFFFFFFF,
// the same value as none.
std::uint32_t own_number(const HandlerFrame& f) {
    return sext(f.s16(f.a, sf::slot_number));
}

// The standard motion of the strikes: the turning step at `speed`, then the motion by action.
void move_and_end(const HandlerFrame& f, std::uint32_t speed) {
    f.contact_push(f.a, speed);
    f.call_routine(func_80135E90, f.a);
    f.land(0);
}

// The pattern of the strikes that differ only in their constants: set-up (falling into the hit
// step, or returning), the hit step, then motion and end every frame.
struct Strike {
    // The class goes to the search and the flags go to the resolution. hit_in_setup decides
    // whether the set-up frame already searches and moves, or stops after binding.
    std::uint32_t strike_class, flags;
    bool hit_in_setup;
};
template <typename Setup, typename Motion>
void strike(const HandlerFrame& f, const Strike& s, Setup setup, Motion motion, bool clear_trigger = true) {
    // The phase is read once, so a change made inside hit does not divert the running frame. With
    // hit_in_setup, a set-up frame that hits ends in phase 2 and one that misses ends in phase 1;
    // both run the motion.
    switch (f.phase()) {
    case 0:
        setup();
        f.advance();
        if (!s.hit_in_setup) {
            return;
        }
        [[fallthrough]];
    case 1: hit(f, s.strike_class, s.flags, clear_trigger); [[fallthrough]];
    case 2: motion(); break;
    default: break;
    }
}

double guard_limit(const HandlerFrame& f, int n) { // D1 = 1 .. D7 = 7
    // The table holds 8-byte doubles and n counts from 1, so n = 3 reads offset 16. An n of 0
    // would wrap to an address far outside the table.
    return ldf(f.rdram, sk::guard_limits + 8u * static_cast<std::uint32_t>(n - 1));
}

std::int32_t abs_diff(const HandlerFrame& f, std::int32_t x, std::int32_t y) {
    return abs_s32(f.angle_diff(x, y));
}

} // namespace

// Squared-up strike (move 207): placed on the ring point of its side, turned to the side's
// heading, then one hit step (class 1, flags 0x8000) and the end through the exchange resolver.
void func_80135F70(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const std::int16_t side = f.s16(f.a, sf::target_code);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_80121C50, f.a, sext(side), 0);
        assign(f, own_number(f), 207, 2);
        f.advance();
        break;
    case 1: {
        // The descriptor is that of move 207, bound in phase 0, and its flag 0x100000 selects the
        // heading table.
        const std::uint32_t table =
            (f.descriptor_flags(f.a) & 0x100000u) != 0 ? side_heading_table_a : side_heading_table_c;
        const auto h = static_cast<std::int32_t>(lw(rdram, table + 4u * sext(side)));
        // The phase repeats until the turn reports true; until then there is no search and no
        // landing.
        if (f.turn_toward(f.a, h, 341, 0)) {
            f.advance();
        }
        break;
    }
    case 2: hit(f, 1, 0x8000); [[fallthrough]];
    case 3:
        // The window's last frame is included: with window_last 20 the bit is still set on frame
        // 20 and no longer on 21.
        if ((f.descriptor_flags(f.a) & 0x4000u) != 0 && f.frame() <= f.u8(f.a, sf::window_last)) {
            f.or16(f.a, sf::body_flags, 0x40);
        }
        f.land(0x400);
        break;
    default: break;
    }
}

// Strike whose form follows the opponent (moves 192-204 and their chained moves), with the
// front-strike mark that one participant at a time may carry.
void func_8013614C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        std::uint32_t move = f.has16(f.a, sf::move_flags, 0x04) ? 192 : 196;
        if (f.has16(f.a, sf::state_flags, 0x08) && f.has16(f.o, sf::state_flags, 0x08)) {
            // Both bits of 0x28 are needed; 0x20 or 0x08 alone does not qualify. An opponent in
            // action 24 gives move 200 without that test.
            if ((f.has16(f.o, sf::state_flags, 0x800) && (f.u16(f.o, sf::action_options) & 0x28u) == 0x28u) ||
                f.action(f.o) == 24) {
                move = 200;
            } else if (f.has8(f.o, sf::press_bits, 0x08)) {
                move = 204;
            }
        }
        // Gives the pairs 192/194, 196/198 and 200/202. Move 204 has no second form, so it is left
        // out.
        if (move != 204 && (f.u16(f.k, context_field::held_recent) & 0x8000u) != 0) {
            move += 2;
        }
        f.bind_slot_move(f.a, f.own_slot(), move);
        // Phase 1 is passed over, because it would replace the move just chosen by its chained
        // one.
        f.rerun_at_phase(f.a, 2);
        break;
    }
    case 1:
        // The next move's number is the kind field of the descriptor still bound. It is read as an
        // argument, before the binding replaces that descriptor.
        f.bind_slot_move(f.a, f.own_slot(), sext(lh(rdram, f.descriptor(f.a) + descriptor_field::kind)));
        f.set_heading(f.a, f.heading_to_opponent());
        f.advance();
        [[fallthrough]];
    case 2: {
        f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        // Scans the slots in use, its own included, so a mark still standing on this participant
        // also blocks a new one.
        bool taken = false;
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(slot_count); ++i) {
            const SlotView p = actor_slot(i);
            taken = taken || (f.s16(p, sf::in_use) != -1 && f.has16(p, sf::handler_flags, 0x10));
        }
        // Own class 0x08 accepts an opponent in 0x08 or 0x10; own class 0x20 accepts only 0x20.
        const bool considered = (f.has16(f.a, sf::state_flags, 0x08) && f.has16(f.o, sf::state_flags, 0x18)) ||
                                (f.has16(f.a, sf::state_flags, 0x20) && f.has16(f.o, sf::state_flags, 0x20));
        if (!taken && considered && f.has8(f.a, sf::control, 0x08) && f.has8(f.o, sf::control, 0x08) &&
            !f.has16(f.o, sf::state_flags, 0x200)) {
            // Guest stack room for the record the routine fills in. The frame has to stay open
            // until the record has been read.
            StackFrame record_frame(ctx, 0x20);
            const std::uint32_t record = record_frame.at(0x10);
            // The record is read only after the routine returned nonzero; testing the heading
            // first would use stale stack contents. A difference of 113 passes and 114 does not.
            if (f.call_routine(func_8013FB14, f.a + sf::reference_point, f.o + sf::reference_point, front_reach_bits,
                               record) != 0 &&
                abs_diff(f, static_cast<std::int32_t>(lw(rdram, record + 12)), f.heading(f.a)) < 114) {
                f.or16(f.a, sf::handler_flags, 0x10);
            }
        }
        f.advance();
        [[fallthrough]];
    }
    case 3: {
        // The flags follow the move bound now, not the choice of phase 0, since a chained move
        // arrives here without passing that choice.
        const std::int16_t move = f.s16(f.a, move_field::index);
        hit(f, 1, move == 200 || move == 202 ? 16u : move == 204 ? 0x4000u : 8u);
        [[fallthrough]];
    }
    case 4:
        f.call_routine(func_8013E4E8, f.a);
        f.call_routine(func_80135E90, f.a);
        f.land(0);
        break;
    default: break;
    }
}

// Side strikes of actions 31, 32 and 33 (moves 218-221): they search in their set-up frame.
void func_8013649C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const std::int16_t action = f.action(f.a);
    // Worked out again every frame, as nothing is kept between calls. Any action other than 31 or
    // 32 is treated as 33.
    const Strike s = action == 31 ? Strike{17, 32, true} : action == 32 ? Strike{19, 64, true} : Strike{18, 128, true};
    strike(
        f, s,
        [&] {
            const std::uint32_t move = action == 31                        ? 218
                                       : action == 32                      ? 219
                                       : f.has16(f.a, sf::body_flags, 0x4) ? 221
                                                                           : 220;
            assign(f, f.own_slot(), move, 2);
        },
        [&] {
            f.contact_push(f.a, fb::two);
            f.motion_step(f.a, fb::two, 0, 14);
            f.land(0);
        });
}

// Guarded stance: walks by the stick and faces the opponent, decodes the buttons and turns a
// press into the next action, or into a strike of its own (moves 172-175).
void func_801366F0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_80143EB0, f.own_slot());
        f.advance();
        [[fallthrough]];
    case 1: {
        // Body flag 0x80 holds the walk while the animation has frames left. On the frame it runs
        // out the flag is cleared first, so walking resumes in that same frame.
        bool still = false;
        if (f.has16(f.a, sf::body_flags, 0x80)) {
            if (f.frames_left() <= 0) {
                f.clear16(f.a, sf::body_flags, 0x80);
            }
            still = f.has16(f.a, sf::body_flags, 0x80);
        }
        if (!still && !f.has16(f.a, sf::state_flags, 0x10)) {
            f.call_routine(func_80142F64, f.k, f.held(), 0, lw(rdram, f.k + context_field::distance));
            f.turn_toward(f.a, f.heading_to_opponent(), 341, 0x200);
        }
        // The routine is given the address of control_byte, so the byte must be read after this
        // call.
        f.call_routine(func_80143ED8, f.own_slot(), f.a + sf::control_byte);
        const std::uint8_t p = f.u8(f.a, sf::control_byte);
        // Without bit 0 or bit 1 there is no press to answer, and the stance stays in phase 1.
        if ((p & 0x03u) == 0) {
            return;
        }
        // Needs bit 2 set and bit 3 clear: 0x05 starts action 83, 0x0D does not.
        if ((p & 0x0Cu) == 0x04u) {
            f.start_action_now(f.a, 83);
            f.set_phase(1);
            return;
        }
        if (f.has16(f.a, sf::state_flags, 0x10)) {
            f.call_routine(func_8014EF0C, f.k);
            return;
        }
        // With both press bits set, bit 0 wins here and again below.
        if (f.has8(f.a, sf::carrying, 0x01)) {
            f.start_action_now(f.a, (p & 0x01u) != 0 ? 39 : 38);
            return;
        }
        // Widened to double to match the limits from the table.
        const double distance = static_cast<double>(lwf(rdram, f.k + context_field::distance));
        const std::int32_t toward = f.heading_to_opponent();
        const bool same_side = f.s16(f.a, sf::ring_quarter) == f.s16(f.o, sf::ring_quarter);
        const auto side_heading =
            static_cast<std::int32_t>(lw(rdram, side_heading_table_b + 4u * sext(f.s16(f.a, sf::ring_quarter))));
        const auto a_has = [&](std::uint16_t b) { return f.has16(f.a, sf::state_flags, b); };
        const auto o_has = [&](std::uint16_t b) { return f.has16(f.o, sf::state_flags, b); };
        if ((p & 0x01u) != 0) {
            const bool behind = a_has(0x20) && o_has(0x10) && same_side && distance < guard_limit(f, 1) &&
                                abs_diff(f, side_heading, toward) < 1024;
            f.start_action_now(f.a, behind ? 46 : 35);
            return;
        }
        // 0 stands for no special action. The first matching case wins, so the order of the chain
        // is its priority.
        std::uint32_t next = 0;
        if (a_has(0x20) && o_has(0x10) && same_side && distance < guard_limit(f, 2) &&
            abs_diff(f, side_heading, toward) < 1024) {
            next = 45;
        } else if (a_has(0x20) && o_has(0x40) && distance < guard_limit(f, 3) &&
                   abs_diff(f, toward, f.heading(f.a)) < 1024) {
            next = 173;
        } else if (a_has(0x40) && o_has(0x20) && distance < guard_limit(f, 4) &&
                   abs_diff(f, toward, f.heading(f.a)) < 1024) {
            // The three-way AND asks for a class bit (0x08, 0x20 or 0x40) that both participants
            // have. This is the one case without a distance limit; the two headings must differ by
            // more than 1536.
            next = 172;
        } else if (o_has(0x800) && (f.u16(f.a, sf::state_flags) & f.u16(f.o, sf::state_flags) & 0x68u) != 0 &&
                   abs_diff(f, f.heading(f.a), f.heading(f.o)) > 1536) {
            next = 36;
        } else if (f.has8(f.o, sf::press_bits, 0x01) && a_has(0x08) && o_has(0x08) && distance < guard_limit(f, 5)) {
            next = 43;
        } else if (f.has8(f.o, sf::press_bits, 0x08) && a_has(0x08) && o_has(0x08) && distance < guard_limit(f, 6)) {
            next = 44;
        }
        if (next != 0) {
            f.start_action_now(f.a, next);
            return;
        }
        // These are move numbers, unlike the action numbers 172 and 173 in next. Past limit 7 with
        // bit 0x20 set, the sum is 174 + 1 = 175.
        const std::uint32_t move = (distance < guard_limit(f, 7) ? 172u : 174u) + ((p & 0x20u) != 0 ? 1u : 0u);
        assign(f, f.own_slot(), move, 3);
        // Goes to phase 2 and returns, so the first search comes one frame later.
        f.advance();
        return;
    }
    case 2: hit(f, 1, 1); [[fallthrough]];
    case 3: move_and_end(f, fb::two); break;
    default: break;
    }
}

// Strike of moves 186-190 with its chained move.
void func_80136D04(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0: {
        const std::uint8_t p = f.u8(f.a, sf::control_byte);
        // Bit 0x10 is tested first, so with both bits set the move is 190.
        f.bind_slot_move(f.a, f.own_slot(), (p & 0x10u) != 0 ? 190 : (p & 0x20u) != 0 ? 188 : 186);
        // Skips phase 1, which would put the chained move in place of this one.
        f.rerun_at_phase(f.a, 2);
        break;
    }
    case 1:
        // The kind field is read from the old descriptor before the new move is bound. The heading
        // is left alone here.
        f.bind_slot_move(f.a, f.own_slot(), sext(lh(rdram, f.descriptor(f.a) + descriptor_field::kind)));
        f.advance();
        [[fallthrough]];
    case 2:
        f.set_animation(f.a, f.move_animation(f.a, 0), 3);
        f.advance();
        [[fallthrough]];
    case 3: hit(f, 1, 2); [[fallthrough]];
    case 4:
        f.call_routine(func_8013E4E8, f.a);
        f.call_routine(func_80135E90, f.a);
        f.land(0);
        break;
    default: break;
    }
}

// Strike of move 205, drawn in the participant's own move table; marks +0x60 bits 13-14 always.
void func_80136E8C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::body_flags, 0x6000);
    strike(
        f, Strike{1, 4, true}, [&] { assign(f, own_number(f), 205, 3); }, [&] { move_and_end(f, fb::four); });
}

// Strike of move 217.
void func_80136FDC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    strike(
        f, Strike{1, 256, true}, [&] { assign(f, f.own_slot(), 217, 3); }, [&] { move_and_end(f, fb::two); });
}

// Seizing strike (actions 40 and 107 among others): a hit sets the struck participant's action
// 108 without the landed-strike resolution; the striker pushes through a participant it touches.
void func_8013711C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const bool seize = f.action(f.a) == 40;
    switch (f.phase()) {
    case 0:
        if (seize) {
            const bool variant = f.has8(f.a, sf::carrying, 0x02);
            f.set_animation(f.a, variant ? 7824 : 7820, 3);
            f.bind_shared_move(f.a, variant ? 25 : 22);
        } else {
            // Four halfwords per table: opponent state 0x400 skips two of them and opponent body
            // flag 0x01 skips one. With both, the offset is 6, the fourth entry.
            std::uint32_t at = f.action(f.a) == 107 ? sk::seizing_moves_107 : sk::seizing_moves;
            if (f.has16(f.o, sf::state_flags, 0x400)) {
                at += 4;
                // Kept for phase 2, where it allows the push against a touched participant before
                // the window ends.
                f.or16(f.a, sf::action_options, 0x01);
            }
            if (f.has16(f.o, sf::body_flags, 0x01)) {
                at += 2;
            }
            assign(f, f.own_slot(), sext(lh(rdram, at)), 3);
        }
        // Lengthens the opponent's counter by the window's last frame, once, in the set-up; a late
        // hit takes part of it back.
        f.put16(f.o, sf::press_counter, f.s16(f.o, sf::press_counter) + f.u8(f.a, sf::window_last));
        f.advance();
        return;
    case 1: {
        f.clear_replay_trigger();
        const std::uint32_t t = f.call_routine(func_80133D2C, f.a, seize ? 4 : 2);
        if (t != none) {
            const SlotView ts = slot_or_scratch(t);
            f.count_move_stat(f.a, seize ? 2 : 0);
            // Holder and faced are written before action 108 starts, so they already name the
            // striker when it begins.
            f.put32(ts, sf::holder, own_number(f));
            f.put32(ts, sf::faced, own_number(f));
            f.start_action_now(ts, 108);
            // Counts the frames left in the striker's animation and takes what is missing to 30
            // off the opponent's counter. Length 50 at frame 30 leaves 20, so the counter drops by
            // 10.
            const std::int32_t n = f.length(f.a) - f.frame();
            if (n < 30) {
                f.put16(f.o, sf::press_counter, f.s16(f.o, sf::press_counter) - (30 - n));
            }
            f.put8(f.a, sf::hit_chain, 0);
            f.advance();
        }
        [[fallthrough]];
    }
    case 2: {
        const std::uint32_t c = f.call_routine(func_8013E35C, f.a, 0, none);
        // Strictly after the window, whereas the touched case below includes its last frame. With
        // window_last 20, frame 20 pushes only if someone is touched.
        const bool past = f.frame() > f.u8(f.a, sf::window_last);
        if (c == none) {
            if (past) {
                f.contact_push(f.a, fb::eight);
            }
        } else if (f.has16(slot_or_scratch(c), sf::state_flags, 0x200)) {
            if (f.frame() >= f.u8(f.a, sf::window_last)) {
                f.contact_push(f.a, fb::eight);
            } else if (f.has16(f.a, sf::action_options, 0x01)) {
                f.contact_push(f.a, fb::four);
            }
        } else {
            // On this path the bits are in place before the push; the other paths get them only
            // after theirs.
            f.or16(f.a, sf::body_flags, 0x6000);
            f.contact_push(f.a, fb::four);
        }
        f.or16(f.a, sf::body_flags, 0x6000);
        f.call_routine(func_80135E90, f.a);
        f.land(0);
        break;
    }
    default: break;
    }
}

// Strike of the animations 7818-7823 (actions 38 and 39): searches from the next frame on and
// leaves MatchFlags alone.
void func_80137464(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    strike(
        f, Strike{3, 512, false},
        [&] {
            // Gives 7818, 7819, 7822 or 7823. Action 39 with carrying bit 0x02 makes 7818 + 1 + 4
            // = 7823, which binds shared move 24.
            const std::uint32_t id =
                7818u + (f.action(f.a) == 39 ? 1u : 0u) + (f.has8(f.a, sf::carrying, 0x02) ? 4u : 0u);
            f.set_animation(f.a, id, 3);
            f.bind_shared_move(f.a, id == 7818 ? 20 : id == 7819 ? 21 : id == 7822 ? 23 : 24);
        },
        [&] { move_and_end(f, fb::two); }, false);
}

// Strike of animation 7821 or 7825; leaves MatchFlags alone.
void func_801375E4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    // Searches already in the set-up frame. The trigger is left alone because the last argument is
    // false.
    strike(
        f, Strike{3, 1024, true},
        [&] {
            const bool variant = f.has8(f.a, sf::carrying, 0x02);
            f.set_animation(f.a, variant ? 7825 : 7821, 1);
            f.bind_shared_move(f.a, variant ? 42 : 41);
        },
        [&] { move_and_end(f, fb::two); }, false);
}

// Strike that marks the struck pair (moves 222, 223): no landed-strike resolution.
void func_80137710(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    switch (f.phase()) {
    case 0:
        f.call_routine(func_801509CC, f.a);
        assign(f, f.own_slot(), f.action(f.a) == 42 ? 223 : 222, 3);
        f.advance();
        return;
    case 1: {
        f.clear_replay_trigger();
        const std::uint32_t t = f.call_routine(func_80133D2C, f.a, 20);
        if (t != none) {
            const SlotView ts = slot_or_scratch(t);
            f.count_move_stat(f.a, 0);
            // With hold bit 0x01 the mark goes on the participant found, and in action 138 the
            // striker also becomes its holder. Without the bit, the mark goes to the slot its
            // faced field names.
            if (f.has8(ts, sf::hold_bits, 0x01)) {
                if (f.action(ts) == 138) {
                    f.or16(ts, sf::action_work, 0x04);
                    f.put32(ts, sf::holder, own_number(f));
                } else {
                    f.or16(ts, sf::action_work, 0x10);
                }
            } else {
                f.or16(slot_or_scratch(f.u32(ts, sf::faced)), sf::action_work, 0x10);
            }
            // This path skips the resolver that hit() calls, so the hit chain is reset here by
            // hand, and the phase is moved on by hand too.
            f.put8(f.a, sf::hit_chain, 0);
            f.advance();
        }
        [[fallthrough]];
    }
    case 2:
        f.call_routine(func_80135E90, f.a);
        f.land(0);
        break;
    default: break;
    }
}

// Strike of move 176 or 177.
void func_80137930(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    // Control bit 0x20 picks the second move of the pair, as it does in the guarded stance.
    strike(
        f, Strike{21, 4096, true}, [&] { assign(f, f.own_slot(), f.has8(f.a, sf::control_byte, 0x20) ? 177 : 176, 3); },
        [&] { move_and_end(f, fb::two); });
}

// Strike of move 178 or 179.
void func_80137A84(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    strike(
        f, Strike{22, 8192, true}, [&] { assign(f, f.own_slot(), f.has8(f.a, sf::control_byte, 0x20) ? 179 : 178, 3); },
        [&] { move_and_end(f, fb::two); });
}

// Strikes of actions 45-47 (animations 8174-8176): MatchFlags cleared once, in the set-up.
void func_80137BD8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    const std::int16_t action = f.action(f.a);
    // One index drives all the constants: action 46 gives n = 1, hence flags 0x200000, animation
    // 8175 and shared move 83. Any action other than 45 or 46 counts as 47.
    const std::uint32_t n = action == 45 ? 0 : action == 46 ? 1 : 2;
    strike(
        f, Strike{23, 0x100000u << n, false},
        [&] {
            // Done here because the template is told not to clear; its search starts only on the
            // next frame.
            f.clear_replay_trigger();
            f.set_animation(f.a, 8174 + n, 3);
            f.bind_shared_move(f.a, 82 + n);
        },
        [&] {
            f.contact_push(f.a, fb::two);
            f.motion_step(f.a, fb::two, 0, 2);
            f.land(0);
        },
        false);
}

// Strikes of actions 172 and 173 (animations 8255, 8256): MatchFlags cleared once, in the set-up.
void func_80137DD4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx);
    // Any action other than 172 takes the second animation and move.
    const bool first = f.action(f.a) == 172;
    strike(
        f, Strike{24, 0x800000, false},
        [&] {
            f.clear_replay_trigger();
            f.set_animation(f.a, first ? 8255 : 8256, 3);
            f.bind_shared_move(f.a, first ? 85 : 86);
        },
        [&] {
            f.contact_push(f.a, fb::two);
            f.motion_step(f.a, fb::two, 0, 2);
            f.land(0);
        },
        false);
}

// Struck reaction: the striker's move effect, the reaction chosen by the hit and reaction flags
// (or actions 56 and 121), the reaction played out and ended in the resting action.
void func_80137F50(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const SlotView k{lw(rdram, f.k + context_field::holder_actor)};
    // Read from the slot at each use, because the steps below change the word and later tests
    // depend on the new value.
    const auto m = [&] { return f.u32(f.a, sf::hit_animation); };
    const auto or_m = [&](std::uint32_t bits) { f.or32(f.a, sf::hit_animation, bits); };
    // Yields 0 or 1 to add to an animation id, which selects the second of two neighbouring
    // animations.
    const auto bit23 = [&] { return (m() >> 23) & 1u; };
    switch (f.phase()) {
    case 0: {
        // Bit 0x80000 says not to apply the striker's move effect here.
        if ((m() & 0x80000u) == 0) {
            f.apply_move(k, k, f.a);
        }
        const RecordAt<MoveDescriptor> kd = f.descriptor(k);
        // 0 means no animation chosen: the current one is kept.
        std::uint32_t id = 0;
        // This path looks only at the striker's move number and returns before the flag tests
        // further down.
        if (f.has32(f.a, sf::hit_flags, 0x800)) {
            const std::int16_t l = f.s16(k, move_field::index);
            switch (l) {
            case 87:
            case 256:
            case 257:
            case 263:
            case 268:
            case 271:
            case 272:
            case 273:
            case 275:
            case 278:
            case 279:
            case 280:
            case 281:
                or_m(0x20000);
                // The choice also records its direction bit: 0x200000 with 7921, 0x100000 with
                // 7872. Bit 23 then adds one, as in 7873.
                if ((lw(rdram, kd + descriptor_field::flags) & 0x40u) != 0) {
                    id = 7921;
                    or_m(0x200000);
                } else {
                    id = 7872;
                    or_m(0x100000);
                }
                break;
            case 261:
            case 262:
            case 264:
            case 269:
            case 274:
                // 0x190000 contains 0x80000, so while it stays set another pass through phase 0
                // does not apply the effect again.
                or_m(0x190000);
                f.start_action_now(f.a, 56);
                return;
            case 265:
            case 266:
                or_m(0x220000);
                id = 7921;
                break;
            default: break;
            }
            // Can override the animation chosen by the switch. The bits the switch already set in
            // the flags stay set. The chance is asked only in state 0x08.
            if (f.has16(f.a, sf::state_flags, 0x08) && f.chance(100)) {
                or_m(0x190000);
                f.start_action_now(f.a, 56);
                return;
            }
            if (id != 0) {
                f.set_animation(f.a, id + bit23(), 3);
            }
            f.advance();
            return;
        }
        // Read as signed bytes, so values from 0x80 up are negative. The range test keeps them,
        // and anything above 5, out of the six-entry table.
        const auto reaction_class = static_cast<std::int8_t>(lbu(rdram, kd + descriptor_field::reaction_class));
        const auto detail = static_cast<std::int8_t>(lbu(rdram, kd + descriptor_field::side_variant));
        if ((m() & 0x40000u) != 0 && reaction_class >= 0 && reaction_class <= 5) {
            constexpr std::uint32_t ids[6] = {7838, 7840, 7842, 7844, 7878, 7846};
            id = ids[reaction_class];
        }
        // The second condition keeps an id of 0 away from the routine when no direction bit is
        // set: at low meter it would add 8 and return 8, which would then be played as an
        // animation.
        if ((m() & 0x20040u) != 0 && ((m() & 0x700000u) != 0 || id != 0)) {
            id = f.call_routine(func_80138504, f.a, id);
        }
        // From here on each matching test overwrites the id, so a later test outranks an earlier
        // one. Detail 1 gives 7895 here, or 7896 once bit 23 is added below.
        if ((m() & 0x8000u) != 0) {
            id = static_cast<std::uint32_t>(7893 + 2 * detail);
        }
        if ((m() & 0x80u) != 0) {
            id = static_cast<std::uint32_t>(7923 + detail);
        }
        if ((m() & 0x20u) != 0) {
            id = 7264;
        }
        if ((m() & 0x4u) != 0) {
            id = 7264;
            // Flips bit 23 in the slot, so the addition below sees the new value: a clear bit
            // becomes set and 7264 becomes 7265.
            if ((m() & 0x8u) != 0) {
                f.put32(f.a, sf::hit_animation, m() ^ 0x800000u);
            }
        }
        if ((m() & 0x10u) != 0) {
            id = f.move_result(f.a, 0, 19) ? 7264 : 7262;
        }
        if ((m() & 0x1u) != 0) {
            id = f.move_result(f.a, 0, 20) ? 7309 : 7308;
        }
        // Overrides the pick made for bit 0x1; within this pair, 0x100 outranks 0x2.
        if ((m() & 0x102u) != 0) {
            id = (m() & 0x100u) != 0 ? 7924 : 7309;
        }
        // Leaves the id unused: the participant takes the heading of its own ring quarter and
        // plays 8165. Tested before 0x1C00, so it wins when both are set.
        if ((m() & 0x200u) != 0) {
            f.set_heading(f.a, static_cast<std::int32_t>(
                                   lw(rdram, side_heading_table_b + 4u * sext(f.s16(f.a, sf::ring_quarter)))));
            f.call_routine(func_800F9598, f.a, f.a + sf::position);
            f.set_animation(f.a, 8165, 2);
            f.advance();
            return;
        }
        if ((m() & 0x1C00u) != 0) {
            f.start_action_now(f.a, 121);
            return;
        }
        // Leaves out the cases whose id is already final: 0x20000 and 0x40 had bit 23 applied in
        // the falling routine, and 0x80, 0x100, 0x1 and 0x2 use fixed ids. Class 2 with flags
        // 0x840000 becomes 7842 + 1 = 7843.
        if ((m() & 0x201C3u) == 0 && id != 0) {
            id += bit23();
        }
        if (id != 0) {
            f.set_animation(f.a, id, (m() & 0x13u) != 0 ? 2 : 3);
        }
        f.advance();
        return;
    }
    case 1: {
        // The threshold is the table's fraction of the animation length, cut to a whole frame. The
        // routine is asked every frame, before the frame is compared.
        if (f.call_routine(func_80141490, f.a) != 0 &&
            f.frame() >= trunc_s32(ldf(rdram, sk::reaction_fraction) * static_cast<double>(f.length(f.a)))) {
            f.or16(f.a, sf::body_flags, 0x2000);
        }
        const std::int16_t anim = f.animation(f.a);
        // These marks are what opposing handlers read: press bit 0x08 leads to move 204 or action
        // 44, and press bit 0x01 to action 43.
        if (anim == 7308) {
            f.or8(f.a, sf::press_bits, 0x08);
        } else if (anim == 7262 || anim == 7263) {
            f.or8(f.a, sf::press_bits, 0x01);
        } else if (anim == 7878 || anim == 7879 || anim == 7895 || anim == 7896) {
            f.or16(f.a, sf::handler_flags, 0x20);
        }
        if ((m() & 0x13u) == 0) {
            f.contact_push(f.a, fb::four);
            // Tested again because the flags are read afresh after the push, so a change made
            // during it still stops the motion.
            if ((m() & 0x13u) == 0) {
                const std::uint32_t r = f.motion_step(f.a, fb::two, 0, all_joints_but_root) & 0xFFFFu;
                // Early exit to action 121: the motion must report something in its low half, the
                // state must be 0x08 or 0x40, one of the listed reaction flags must be set, and
                // the frame must be 0 to 4. The routine is asked last, only when all that holds.
                if (r != 0 && f.has16(f.a, sf::state_flags, 0x48) && (m() & 0x281C0u) != 0 && f.frame() < 5 &&
                    f.call_routine(func_80133834, f.a, r, sext(f.s16(f.a, sf::target_code))) != 0) {
                    f.start_action_now(f.a, 121);
                    // Returns before the landing, which would otherwise act on the action just
                    // started.
                    return;
                }
            }
        }
        f.land(0x200);
        break;
    }
    default: break;
    }
}

// Falling animation of P = a0 for its reaction flags, a1 the default: v0 (and a1) = 7872-7877 by
// bits 20-22 (the last one set wins; bit 23 picks the other half), plus 8 at meter 1 of 99 or less.
void func_80138504(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    std::uint32_t id = reg32(ctx->r5);
    const std::uint32_t m = lw(rdram, p + sf::hit_animation);
    // The priority differs between the halves. With bit 23 the order is bit 22, 21, 20; without
    // it, 20, 22, 21. So 0xB00000 gives 7875, but 0x300000 gives 7872. With none of the three set,
    // the caller's default stays.
    if ((m & 0x800000u) != 0) {
        id = (m & 0x400000u) != 0 ? 7877 : (m & 0x200000u) != 0 ? 7875 : (m & 0x100000u) != 0 ? 7873 : id;
    } else {
        id = (m & 0x100000u) != 0 ? 7872 : (m & 0x400000u) != 0 ? 7876 : (m & 0x200000u) != 0 ? 7874 : id;
    }
    // Applies to the default as well as to the chosen ids: 7877 becomes 7885, and a default of
    // 7842 becomes 7850.
    if (lh(rdram, p + sf::meter1) <= 99) {
        id += 8;
    }
    ctx->r5 = sign_extend32(id);
    set_result32(ctx, id);
}
