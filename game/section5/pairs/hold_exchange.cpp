// 3D play overlay: the two sides of a hold exchange, run for human and computer participants
// alike. The attacker repeats up to 6 exchanges (10 with its +0x50 bit 0): in each it closes in,
// chooses its next move from the controls and strikes at its hit frame; the defender presses the
// direction of the exchange in time to escape or reverse, or the move lands. The attacker's first
// phase writes the six hold animations of its slot, which its defender reads; pair flags on the
// defender (+0x2BA) tell each side what the other did.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/pair_exchanges.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace ex = tvn2::play::exchange;
namespace xf = tvn2::play::exchange::field;
namespace pr = tvn2::play::exchange::pair;

namespace {

constexpr std::uint32_t input_stick = 0x400000; // bit 22: the stick chose the next move
constexpr std::uint32_t finishing = 0x100000;   // bit 20: the next move ends the hold
constexpr std::uint32_t last_move = 0x800000;   // bit 23: no further exchange
constexpr std::uint32_t attacker_action = 90, defender_action = 91;
// Bits 0 to 5 and then every odd bit from 7 to 23 are set, so kinds 180 to 185, 187, 189 and so on
// up to 203 match, while 186 or 188 do not.
constexpr std::uint32_t sound_kinds = 0xAAAABFu; // bit k - 180: the kinds that play the hold sound

// Even tables hold the attacker's animations and odd tables the defender's. Both sides index them
// with the attacker's slot, so the defender passes its opponent's slot here, not its own.
std::uint32_t hold(const HandlerFrame& f, std::uint32_t table, std::uint32_t slot) {
    return lhu(f.rdram, ex::hold_entry(table, slot));
}

std::int16_t kind_of(const HandlerFrame& f, SlotView p) {
    return lh(f.rdram, f.descriptor(p) + descriptor_field::kind);
}

// The count is lowered in the attacker's phase 4, before the strike, so during the final strike it
// already reads 0. Both sides take 0 to mean that this exchange is the last.
std::int16_t exchanges(const HandlerFrame& f, SlotView p) {
    return f.s16(p, xf::exchanges_left);
}

std::uint32_t slot_of(const HandlerFrame& f, SlotView p) {
    return static_cast<std::uint32_t>(f.s16(p, sf::slot_number)) & 3u;
}

void rest(const HandlerFrame& f) {
    f.settle(f.a);
    f.start_resting_action(f.a);
}

std::uint32_t context_word(const HandlerFrame& f, std::uint32_t off) {
    return lw(f.rdram, f.k + off);
}

std::uint16_t held_directions(const HandlerFrame& f) {
    return static_cast<std::uint16_t>(f.held() & 0x0F00u);
}

// The index is the one func_8010CAAC stored along with the attacker's move, so p has to be the
// attacker.
std::uint16_t exchange_direction(const HandlerFrame& f, SlotView p) {
    return lhu(f.rdram, ex::direction_bits + 2u * f.u8(p, xf::exchange_index));
}

// Phase 5 of the attacker: the approach to the hit frame, the strike and the next exchange.
void attacker_strike(const HandlerFrame& f, std::uint8_t* rdram, GuestContext* ctx) {
    const std::int16_t frame = f.frame();
    const std::uint8_t hit = f.u8(f.a, xf::hit_frame);
    if (frame <= hit) {
        // k counts the frames left up to and including the hit frame: with the hit at 12, frame 10
        // gives 3 and frame 12 gives 1. The enclosing test keeps it at 1 or more, so the division
        // below never meets zero.
        const std::int32_t k = hit - frame + 1;
        StackFrame sframe(ctx, 0x40);
        // Three vectors of three floats share the stack frame: 0x18 to 0x23, 0x28 to 0x33 and 0x34
        // to 0x3F. The last one ends exactly at the frame size of 0x40.
        const std::uint32_t offset = sframe.at(0x18), target = sframe.at(0x28), step = sframe.at(0x34);
        swf(rdram, offset, 0.0f);
        swf(rdram, offset + 4, 0.0f);
        swf(rdram, offset + 8, ex::approach_reach);
        // The target is worked out again on every frame from the opponent's current reference
        // point and heading, so the approach keeps up with an opponent that moves or turns.
        f.call_routine(func_8013FE30, f.o + sf::reference_point, offset, static_cast<std::uint32_t>(f.heading(f.o)),
                       target);
        f.call_routine(func_8013F830, f.a + sf::position, target, static_cast<std::uint32_t>(k), step);
        f.call_routine(func_80142BE0, f.a, step);
        // Dividing what is left of the turn by the frames left absorbs the rounding. A turn of 100
        // over three frames goes 33, 33, 34 if the opponent does not turn, and at k = 1 the whole
        // rest is made.
        const std::int32_t d = f.angle_diff(f.angle_sum(f.heading(f.o), 2048), f.heading(f.a));
        f.set_heading(f.a, f.angle_sum(f.heading(f.a), d / k));
    }
    if (frame == hit) {
        const bool in_time = f.has16(f.o, xf::pair_flags, pr::in_time);
        // This flag is the signal defender_answer waits for. The defender clears it when it
        // answers, so one strike gets one answer.
        f.or16(f.o, xf::pair_flags, pr::hit);
        if (in_time) {
            // This is the same condition the defender tests for its reversal in defender_answer.
            // The two must stay alike, or one side would play a reversal while the other plays a
            // plain escape.
            if ((exchanges(f, f.a) == 0 || f.has16(f.o, xf::pair_flags, pr::reverses)) &&
                !f.has32(f.a, sf::flag_word, last_move)) {
                if (kind_of(f, f.o) != 0) {
                    f.call_routine(func_800F955C, f.a);
                    // The animation comes from the defender's move, which func_8010CCC0 bound when
                    // the press was accepted; entry 1 of that move is the attacker's part.
                    f.set_animation(f.a, f.move_animation(f.o, 1), 2);
                } else {
                    f.set_animation(f.a, f.move_animation(f.o, 1), 1);
                }
            }
        } else {
            f.count_move_stat(f.a, 0);
        }
    }
    // Input for the next exchange is taken from four frames before the short length, so from frame
    // 26 for a length of 30. The press is kept in the pair flag until phase 3 reads it, so it need
    // not be repeated there.
    if (frame >= f.u8(f.a, xf::length_short) - 4 && f.call_routine(func_8010CA04, f.k) == 1) {
        f.or16(f.a, xf::pair_flags, pr::next);
    }
    if (f.frames_left() <= 0) {
        // Another exchange needs a count above 0, a defender still in its own hold action and a
        // move that did not end the series. The defender makes the matching test in its phase 5.
        if (exchanges(f, f.a) > 0 && f.action(f.o) == static_cast<std::int16_t>(defender_action) &&
            !f.has32(f.a, sf::flag_word, last_move)) {
            f.rerun_at_phase(f.a, 2);
        } else {
            f.settle(f.a);
            f.call_routine(func_800F9074, f.a);
            f.start_action(f.a, 51);
        }
    }
}

// Phase 4 of the defender: the escape test every frame, and the answer to the attacker's hit.
void defender_answer(const HandlerFrame& f, std::uint32_t h) {
    if (f.frames_left() <= 0) {
        f.call_routine(func_80140CF8, f.a, hold(f, 3, h), 3);
    }
    // The test runs before the hit flag is looked at, so a direction accepted on the very frame
    // the hit is answered still counts. Its result stays in the pair flags until then.
    const std::uint32_t r = f.call_routine(func_8010CCC0, f.k);
    if (r == 1) {
        f.or16(f.a, xf::pair_flags, pr::in_time);
    } else if (r == 2) {
        f.or16(f.a, xf::pair_flags, pr::in_time | pr::reverses);
    }
    if (!f.has16(f.a, xf::pair_flags, pr::hit)) {
        return;
    }
    f.clear16(f.a, xf::pair_flags, pr::hit);
    // Stays true when this function gave the held participant a new animation. The sound kinds and
    // a successful follow-up set it to false, which skips the flag updates at the end.
    bool moved = true;
    if (f.has16(f.a, xf::pair_flags, pr::in_time)) {
        if ((exchanges(f, f.o) == 0 || f.has16(f.a, xf::pair_flags, pr::reverses)) &&
            !f.has32(f.o, sf::flag_word, last_move)) {
            f.count_move_stat(f.a, 1);
            const std::int32_t k = kind_of(f, f.a);
            const std::int32_t bit = k - 180;
            // The range test comes before the shift, since a negative shift count, or one of 32
            // and more, is undefined. Kind 0 gives bit -180 and falls through to the later
            // branches.
            if (bit >= 0 && bit < 24 && ((sound_kinds >> bit) & 1u) != 0) {
                f.call_routine(func_8001606C, slot_of(f, f.a), ex::hold_sound);
                f.call_routine(func_800FA8B8, f.k);
                moved = false;
            } else if (k != 0) {
                f.set_animation(f.a, f.move_animation(f.a, 0), 2);
                f.put32(f.a, xf::kept_context, context_word(f, context_field::distance));
                // A move with a nonzero kind has to bring the pair into position first: phase 6
                // waits for this placement to finish. Kind 0 goes on from phase 6 without waiting.
                f.place_for_move(f.a, f.o);
                f.set_phase(6);
            } else {
                f.set_animation(f.a, f.move_animation(f.a, 0), 1);
                f.set_phase(6);
            }
        } else {
            f.set_animation(f.a, f.move_animation(f.a, 0), 1);
            // A plain escape: the defender's own move is applied with the defender as the acting
            // side, and phase 5 then decides whether the hold goes on.
            f.apply_move(f.a, f.a, f.o);
            f.advance();
        }
    } else {
        // The defender was too late, so the attacker's move is applied with the attacker as the
        // acting side. Only if no follow-up takes over does the defender play its part of that
        // move.
        f.apply_move(f.o, f.o, f.a);
        if (f.follow_up(f.o, f.o, f.a, 0) != 0) {
            f.clear16(f.o, sf::body_flags, 0x02);
            moved = false;
        } else {
            f.set_animation(f.a, f.move_animation(f.o, 1), 1);
            f.advance();
        }
    }
    if (moved) {
        f.clear16(f.a, xf::pair_flags, pr::in_time);
        f.or16(f.a, sf::update_flags, 0x01);
    }
}

} // namespace

// The attacker's handler of the hold exchange (ActionContext a0, phases 0-6).
void func_8010AC90(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    const std::uint32_t n = f.own_slot() & 3u;
    f.or16(f.a, sf::body_flags, 0x2000);
    f.shared_motion_step(f.a, f.o);
    switch (f.phase()) {
    case 0:
        // Each of the three moves is bound just long enough to read its two animations: move 0
        // fills tables 0 and 1, move 1 tables 2 and 3, move 2 tables 4 and 5. This must run before
        // the defender's phase 0, which reads table 1.
        for (std::uint32_t i = 0; i < 3; ++i) {
            f.bind_slot_move(f.a, n, static_cast<std::uint32_t>(ex::hold_moves[i]));
            sh(rdram, ex::hold_entry(2 * i, n), static_cast<std::uint16_t>(f.move_animation(f.a, 0)));
            sh(rdram, ex::hold_entry(2 * i + 1, n), static_cast<std::uint16_t>(f.move_animation(f.a, 1)));
        }
        f.set_animation(f.a, hold(f, 0, n), 3);
        f.put16(f.a, xf::exchanges_left, f.has32(f.a, sf::flag_word, 0x01) ? 10 : 6);
        f.set_phase(1);
        break;
    case 1:
        if (f.frames_left() == 1) {
            f.set_phase(2);
        }
        break;
    case 2:
        // Each further exchange re-enters here through the rerun at phase 2, so the set-up of
        // phase 0, including the exchange count, is not repeated.
        f.set_animation(f.a, hold(f, 2, n), 3);
        f.set_phase(3);
        [[fallthrough]];
    case 3:
        // A press kept from the end of the last strike starts the next exchange at once, without a
        // new input test.
        if (f.has16(f.a, xf::pair_flags, pr::next)) {
            f.clear16(f.a, xf::pair_flags, pr::next);
            f.set_phase(4);
        } else {
            if (f.call_routine(func_8010CA04, f.k) == 1) {
                f.set_phase(4);
            }
            if (f.land(0)) {
                // When land(0) reports true, no exchange follows, and the defender is sent to
                // phase 3, where it goes to rest.
                f.put16(f.o, sf::phase, 3);
            }
        }
        break;
    case 4:
        // The choice has to come first: it sets the finishing flag tested next, binds the move
        // whose animation is played, and reads the exchange count before it is lowered.
        f.call_routine(func_8010CAAC, f.k);
        if (f.has32(f.a, sf::flag_word, finishing)) {
            f.place_for_move(f.a, f.o);
            f.set_animation(f.a, hold(f, 4, n), 2);
            f.set_phase(6);
            f.put16(f.a, xf::exchanges_left, exchanges(f, f.a) - 1);
            // The finishing move skips the strike phase: the attacker goes to 6 and the defender
            // to 7, and they leave the hold through actions 102 and 103.
            f.put16(f.o, sf::phase, 7);
        } else {
            f.call_routine(func_800F955C, f.a);
            f.set_animation(f.a, f.move_animation(f.a, 0), 2);
            f.put16(f.a, xf::exchanges_left, exchanges(f, f.a) - 1);
            f.set_phase(5);
            f.put16(f.o, sf::phase, 4);
            // Clears an answer left from an earlier exchange, so that the defender has to earn
            // this one again.
            f.clear16(f.o, xf::pair_flags, pr::in_time);
        }
        break;
    case 5: attacker_strike(f, rdram, ctx); break;
    case 6:
        f.follow_placement(f.a);
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, f.move_animation(f.a, 0), 1);
            f.start_action(f.a, 102);
        }
        break;
    default: break;
    }
}

// The defender's handler of the hold exchange (ActionContext a0, phases 0-8); h is the
// attacker's slot, whose hold animations it plays.
void func_8010B1B8(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    // The mask keeps the table index within four slots.
    const std::uint32_t h = context_word(f, context_field::opponent) & 3u;
    f.or16(f.a, sf::body_flags, 0x2000);
    f.shared_motion_step(f.a, f.o);
    switch (f.phase()) {
    case 0:
        f.set_animation(f.a, hold(f, 1, h), 3);
        // Reset once per hold, not per exchange, so presses from earlier exchanges go on raising
        // the reversal chance.
        f.put16(f.a, xf::presses, 0);
        f.set_phase(1);
        break;
    case 1:
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, hold(f, 3, h), 3);
            f.set_phase(2);
        }
        break;
    case 2:
        if (f.frames_left() <= 0) {
            f.call_routine(func_80140CF8, f.a, hold(f, 3, h), 3);
        }
        break;
    case 3: rest(f); break;
    case 4: defender_answer(f, h); break;
    case 5:
        if (f.frames_left() <= 0) {
            // Mirrors the attacker's own test for another exchange, including that it is still in
            // the hold action; if any part fails, the defender rests instead of returning to the
            // hold loop.
            if (exchanges(f, f.o) == 0 || f.action(f.o) != static_cast<std::int16_t>(attacker_action) ||
                f.has32(f.o, sf::flag_word, last_move)) {
                rest(f);
            } else {
                f.set_animation(f.a, hold(f, 3, h), 3);
                f.set_phase(2);
                f.or16(f.a, sf::update_flags, 0x01);
            }
        }
        break;
    case 6:
        if (kind_of(f, f.a) != 0 && !f.follow_placement(f.a)) {
            break;
        }
        // The reversal takes both participants out of the exchange together: the defender starts
        // 104 and the attacker 105, and each one's slot is then recorded in the other.
        f.start_action(f.a, 104);
        f.start_action(f.o, 105);
        f.call_routine(func_800F9074, f.o);
        f.or16(f.a, sf::update_flags, 0x04);
        f.put32(f.a, sf::link_first, h);
        f.put32(f.o, sf::holder, f.own_slot());
        break;
    case 7:
        f.clear8(f.a, sf::escape_bits, 0x0F);
        f.set_animation(f.a, hold(f, 5, h), 3);
        f.set_phase(8);
        [[fallthrough]];
    case 8:
        // Each call clears the low four escape bits before testing, so when the animation ends
        // they show the result of the latest call and not of an earlier frame.
        f.call_routine(func_8010CE50, f.k);
        if (f.frames_left() <= 0) {
            f.set_animation(f.a, f.move_animation(f.o, 1), 1);
            f.start_action(f.a, 103);
        }
        break;
    default: break;
    }
}

// The exchange input test of the ActionContext a0: v0 = 1 when the acting actor's controls ask
// for its next exchange (the stick, with the participant's stick rules, sets +0x50 bit 22), else
// 0; 0 while the match is halted.
void func_8010CA04(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    if (f.halted()) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t w = f.u32(f.a, sf::flag_word);
    const std::uint16_t rules = lhu(rdram, slot_profile(f.rdram, f.a) + profile_field::special_flags);
    // Each of the two flag bits is paired with its own profile rule: bit 0 with rule bit 0, bit 1
    // with rule bit 2. One matching pair is enough for the stick to count.
    if ((((w & 0x01u) != 0 && (rules & 0x01u) != 0) || ((w & 0x02u) != 0 && (rules & 0x04u) != 0)) && f.stick() != 0) {
        f.or32(f.a, sf::flag_word, input_stick);
        set_result32(ctx, 1);
        return;
    }
    // The comparison is a quick test for 0x4000 or 0x8000: 0x0800 gives 0 and 0x4000 or 0x8001
    // gives 1.
    set_result32(ctx, f.pressed() >= 0x4000 ? 1u : 0u);
}

// The attacker's next move for this exchange (ActionContext a0), from its flags and controls.
void func_8010CAAC(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    const std::uint32_t n = f.own_slot() & 3u;
    const std::uint32_t w = f.u32(f.a, sf::flag_word);
    const std::uint16_t s = lhu(rdram, f.k + context_field::pressed_recent);
    const std::uint16_t held = f.held();
    // The cases run in order of priority: stick, both top buttons, 0x8000 alone, then the ordinary
    // strike. The stick gives move 70, or 71 when flag bit 1 is set.
    if ((w & input_stick) != 0) {
        f.or32(f.a, sf::flag_word, finishing);
        f.bind_slot_move(f.a, n, 70 + ((w >> 1) & 1u));
        return;
    }
    if ((w & 0x01u) != 0 && s >= 0xC000) {
        f.or32(f.a, sf::flag_word, finishing);
        // Unlike the other cases, this move is bound with the opponent's slot, not the attacker's
        // own.
        f.bind_slot_move(f.a, context_word(f, context_field::opponent), 72);
        return;
    }
    if ((s & 0x8000u) != 0) {
        f.or32(f.a, sf::flag_word, finishing);
        // Here the first match wins, in the order 0x800, 0x400, 0x300. Held 0x0900 gives move 35
        // with index 1, and no direction leaves 25 with index 0.
        std::uint32_t m = 25, index = 0;
        if ((held & 0x800u) != 0) {
            m = 35, index = 1;
        } else if ((held & 0x400u) != 0) {
            m = 40, index = 3;
        } else if ((held & 0x300u) != 0) {
            m = 30, index = 2;
        }
        f.bind_slot_move(f.a, n, m);
        f.put8(f.a, xf::exchange_index, index);
        // The flags belong to the move bound just above, so that binding must come first. The
        // replacement keeps the stored index, and with it the direction the defender has to hold.
        if ((f.profile_style(f.o) & 0x1000u) != 0 && (f.descriptor_flags(f.a) & 0x2000u) == 0) {
            f.bind_slot_move(f.a, n, 159);
        }
        return;
    }
    // These tests are separate, so the last match wins: held 0x0900 gives move 65 with index 2,
    // where the chain above would have stopped at 0x800.
    std::uint32_t m = 45, index = 0;
    if ((held & 0x800u) != 0) {
        m = 50, index = 1;
    }
    if ((held & 0x100u) != 0) {
        m = 65, index = 2;
    }
    if ((held & 0x400u) != 0) {
        m = 55, index = 3;
    }
    if ((held & 0x200u) != 0) {
        m = 60, index = 4;
    }
    f.bind_slot_move(f.a, n, m);
    f.put8(f.a, xf::exchange_index, index);
    if ((f.descriptor_flags(f.a) & 0x80000u) != 0) {
        f.or32(f.a, sf::flag_word, last_move);
    } else {
        // On the final exchange the variant two places on is used, 47 for 45. func_8010CCC0 takes
        // the 2 off again when it looks up the reversal.
        f.bind_slot_move(f.a, n, exchanges(f, f.a) == 1 ? m + 2 : m);
    }
}

// The defender's escape or reversal test (ActionContext a0): v0 = 2 when the defender reverses,
// 1 when it escapes the exchange, 0 when it did not press the exchange's direction in time.
void func_8010CCC0(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    const std::int32_t frame = f.frame(f.o);
    const std::int32_t length = f.u8(f.o, xf::length);
    // The directions must match exactly, so holding an extra one fails the test. For a length of
    // 20, the last frame that counts is 19.
    if (!(frame <= length - 1 && frame < length) || (f.descriptor_flags(f.o) & 0x01u) == 0 ||
        f.has8(f.a, sf::control, 0x01) || held_directions(f) != exchange_direction(f, f.o)) {
        set_result32(ctx, 0);
        return;
    }
    // Counts accepted calls, not separate presses: the test reads held directions and runs every
    // frame, so holding the right direction raises it each time.
    const std::int16_t presses = static_cast<std::int16_t>(f.s16(f.a, xf::presses) + 1);
    f.put16(f.a, xf::presses, presses);
    const std::uint32_t b_slot = slot_of(f, f.o);
    const std::int16_t b_move = f.s16(f.o, xf::move_index);
    const bool last = f.has32(f.o, sf::flag_word, last_move);
    if (exchanges(f, f.o) > 0 && !last && (!f.has32(f.o, sf::flag_word, 0x01) || f.has8(f.a, sf::meter_state, 0x0C))) {
        // The count picks the entry of the chance table, and the clamp makes every count past the
        // end use the last entry.
        const std::int32_t i = std::clamp<std::int32_t>(presses, 0, static_cast<std::int32_t>(ex::last_reversal_index));
        if (f.chance(static_cast<std::uint32_t>(
                static_cast<std::int32_t>(lh(rdram, ex::reversal_chances + 2u * static_cast<std::uint32_t>(i)))))) {
            f.bind_slot_move(f.a, b_slot, f.call_routine(func_800FA230, f.o, f.a, sext(b_move)));
            set_result32(ctx, 2);
            return;
        }
    } else if (exchanges(f, f.o) <= 0 && !last) {
        // In the last exchange a correct answer reverses without a chance test. The attacker's
        // move is the final variant here, so 47 is looked up as 45.
        f.bind_slot_move(f.a, b_slot,
                         f.call_routine(func_800FA230, f.o, f.a, sext(static_cast<std::int16_t>(b_move - 2))));
        set_result32(ctx, 2);
        return;
    }
    // A failed chance ends here too, as do exchanges whose move ends the series: the answer is a
    // plain escape, the move after the attacker's, such as 46 for 45.
    f.bind_slot_move(f.a, b_slot, sext(static_cast<std::int16_t>(b_move + 1)));
    set_result32(ctx, 1);
}

// The defender's late reversal at the end of the hold (ActionContext a0): on success its
// +0x71 bit 1 is set and it takes the reversal of the attacker's move.
void func_8010CE50(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    f.clear8(f.a, sf::escape_bits, 0x0F);
    const std::int16_t b_move = f.s16(f.o, xf::move_index);
    // No reversal against moves 70 and 72, against a move without flag 0x01, or when the attacker
    // has meter bit 0x04 and the defender lacks it.
    if (b_move == 70 || b_move == 72 || (f.descriptor_flags(f.o) & 0x01u) == 0 ||
        (f.has8(f.o, sf::meter_state, 0x04) && !f.has8(f.a, sf::meter_state, 0x04))) {
        return;
    }
    bool reverses = false;
    if ((f.profile_style(f.a) & 0x1000u) == 0) {
        const std::uint16_t held = f.held();
        // 0x0200 is turned into 0x0100 before comparing, because the finishing choice gives both
        // directions the same index: held 0x0200 is tested as 0x0100.
        const std::uint16_t dirs =
            static_cast<std::uint16_t>((held & 0x0D00u) + ((held & 0x0200u) != 0 ? 0x0100u : 0u));
        // The chance is drawn last, after the control bit and the direction have passed. A
        // defender with style bit 0x1000 takes the other branch, which needs no direction at all.
        reverses = !f.has8(f.a, sf::control, 0x01) && dirs == exchange_direction(f, f.o) && f.chance(500);
    } else {
        reverses = f.move_result(f.a, f.o, 10);
    }
    if (reverses) {
        f.or8(f.a, sf::escape_bits, 0x02);
        f.bind_slot_move(f.a, slot_of(f, f.o), f.call_routine(func_800FA230, f.o, f.a, 0));
    }
}
