// 3D play overlay: the directed move handler. The participant picks a move from its stick
// direction, binds and plays it, may turn it once more by a second stick turn or break off into
// an idle command step, and lands it at the end of the animation. Stick direction 2 takes a
// turn-away branch with a second move; the match state 0x0040 turns the action into a timed
// countdown. Nine phases; the countdown phase keeps the participant until something else
// changes its action.
#include "../handler_frame.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/replay.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;
namespace fb = tvn2::play::float_bits;

namespace {

// The 4096-unit heading of the context's stick vector.
std::int32_t stick_heading(const HandlerFrame& f) {
    // The routine takes its two operands as floats in f12 and f14 and leaves the heading in r2, so
    // the context's integer stick words are converted first.
    set_fpr_f32(f.ctx, 12, static_cast<float>(f.s32(f.k, xf::stick_x)));
    set_fpr_f32(f.ctx, 14, static_cast<float>(f.s32(f.k, xf::stick_y)));
    func_8013F6E0(f.rdram, f.ctx);
    return static_cast<std::int32_t>(reg32(f.ctx->r2));
}

void push_and_move(const HandlerFrame& f) {
    f.contact_push(f.a, fb::four);
    f.motion_step(f.a, fb::four, 0, all_joints_but_root);
}

// The move's effect on O unless A stands in class 2 while O does not, then the follow-up marks.
void apply_to_opponent(const HandlerFrame& f) {
    if (!(f.has16(f.a, sf::state_flags, 0x20) && !f.has16(f.o, sf::state_flags, 0x20))) {
        f.apply_move(f.a, f.a, f.o);
    }
    f.call_routine(func_800F9DC0, f.a, f.o);
}

// Several participants can be in the countdown phases in the same step; this test lets one slot
// alone raise the match flags.
bool countdown_slot(const HandlerFrame& f) {
    return f.s16(f.a, sf::slot_number) == f.s32(match::first_winner, 0);
}

void choose(const HandlerFrame& f) {
    // The action step's mask for these flags leaves 0x80 standing, so the mark set by an earlier
    // landing has to be dropped here.
    f.clear16(f.a, sf::handler_flags, 0x80);
    // One word per slot keeps the heading at the start; move_running measures a later stick turn
    // against it.
    const std::uint32_t word = stick_heading_words + 4u * f.own_slot();
    sw(f.rdram, word, static_cast<std::uint32_t>(stick_heading(f)));
    const std::uint32_t d = f.call_routine(func_8013F580, lw(f.rdram, word));
    // Tested before any stick choice, so the countdown wins over every direction. Bit 0x0020 set
    // here stays up until phase 6 takes it down.
    if ((lhu(f.rdram, match_state_flags) & 0x0040u) != 0) {
        f.call_routine(func_801509CC, f.a);
        f.set_phase(4);
        sh(f.rdram, match_state_flags, static_cast<std::uint16_t>(lhu(f.rdram, match_state_flags) | 0x0020u));
        return;
    }
    const bool class3 = f.has16(f.a, sf::state_flags, 0x10);
    if (!class3 && d == 2) {
        f.set_phase(7);
        return;
    }
    // Option bit 0x01 rules out the stick turn in phase 1, and 0x02 skips meter operation 6 at the
    // landing.
    if (f.meter_operation(f.a, 5) != 0) {
        f.or16(f.a, sf::action_options, 0x03);
        f.bind_slot_move(f.a, f.own_slot(), class3 ? 234 : 230);
        f.set_animation(f.a, f.move_animation(f.a, 0), 3);
        f.call_routine(func_800FB90C, f.k);
        f.put16(f.o, sf::escape_step, 0);
        f.advance();
        return;
    }
    // State flag 0x10 outranks meter bit 0x04, which outranks the direction: direction 3 gives
    // 228, but 230 with the meter bit set.
    std::uint32_t i = 227;
    if (class3) {
        i = 234;
    } else if (f.has8(f.a, sf::meter_state, 0x04)) {
        i = 230;
    } else if (d == 1) {
        i = 229;
    } else if (d == 3) {
        i = 228;
    }
    f.bind_slot_move(f.a, f.own_slot(), i);
    std::uint32_t id = f.move_animation(f.a, 0);
    if (!class3) {
        // A joint move with the pair-mate that started the same move a moment ago.
        const SlotView q{f.u32(f.k, xf::mate_actor)};
        // Without a mate the context names the zero-filled scratch slot, which fails the test for
        // action 27. On a match the move is bound again with the mate's slot, and the animation
        // must be read again from that binding.
        if (f.s16(q, sf::slot_number) != f.s16(f.a, sf::slot_number) && !f.has8(q, sf::control, 0x01) &&
            f.action(q) == 27 && f.frame(q) < 10 && f.s16(q, move_field::index) == static_cast<std::int16_t>(i)) {
            f.bind_slot_move(f.a, f.u32(f.a, sf::pair_mate), i);
            id = f.move_animation(f.a, 0);
        }
    }
    f.set_animation(f.a, id, 3);
    f.advance();
}

void move_running(const HandlerFrame& f) {
    // The action step clears 0x800 before each handler call, so it is set again in every step of
    // the move.
    if (f.has16(f.a, sf::state_flags, 0x10)) {
        f.or16(f.a, sf::body_flags, 0x800);
    }
    if (!f.has8(f.o, sf::control, 0x01) && !f.has16(f.a, sf::action_options, 0x01) &&
        !f.has16(f.a, sf::state_flags, 0x10) && f.frame() < 7 && f.stick() != 0) {
        const std::int32_t stored = f.s32(stick_heading_words + 4u * f.own_slot(), 0);
        const std::int32_t e = abs_s32(f.angle_diff(stored, stick_heading(f)));
        // 1536 of 4096 units is 135 degrees: a quarter turn of 1024 changes nothing, while a full
        // reversal of 2048 picks a new move.
        if (e > 1536) {
            std::uint32_t i = 230;
            if (!f.has8(f.o, sf::meter_state, 0x04)) {
                // The low two bits give 0 to 227, 1 to 228, 2 to 229 and 3 to 231; 230 is left to
                // the meter case.
                const std::uint32_t r = f.call_routine(func_8014088C) & 3u;
                i = r == 3 ? 231 : 227 + r;
            }
            f.bind_slot_move(f.a, sext(f.s16(f.o, sf::slot_number)), i);
            f.set_animation(f.a, f.move_animation(f.a, 0), 3);
            // This bit closes the branch above, so the move turns at most once.
            f.or16(f.a, sf::action_options, 0x01);
        }
    }
    // These checks come before the motion, and the first one that answers nonzero ends the step,
    // so neither the push nor the landing below runs.
    if (f.call_routine(func_8014E948, f.k) != 0 || f.call_routine(func_8014F1F0, f.k) != 0) {
        f.call_routine(func_800FB76C, f.a);
        return;
    }
    if (f.call_routine(func_8014EFE4, f.k) != 0) {
        return;
    }
    for (const NativeFunction fn : {func_8014ED54, func_8014F3AC, func_8014F6C8}) {
        if (f.call_routine(fn, f.k) != 0) {
            f.call_routine(func_800FB76C, f.a);
            return;
        }
    }
    push_and_move(f);
    if (f.frames_left() <= 0) {
        // The effect is applied while the move is still bound and running; settling and the change
        // to action 1 come after it.
        f.or16(f.a, sf::handler_flags, 0x80);
        apply_to_opponent(f);
        f.settle(f.a);
        if (!f.has16(f.a, sf::action_options, 0x02)) {
            f.meter_operation(f.a, 6);
        }
        if (f.call_routine(func_800FB76C, f.a) != 0) {
            f.start_action(f.a, 1);
            f.set_animation(f.a, 6843, 2);
        } else {
            f.start_action_now(f.a, 1);
        }
    }
}

void second_move_running(const HandlerFrame& f) {
    if (f.call_routine(func_8014E948, f.k) != 0) {
        return;
    }
    // The button test comes first, so without a fresh press of 0x10 the routine is not called at
    // all.
    if ((f.pressed() & 0x10u) != 0 && f.call_routine(func_8014F1F0, f.k) != 0) {
        return;
    }
    for (const NativeFunction fn : {func_8014EFE4, func_8014ED54, func_8014F3AC, func_8014F6C8}) {
        if (f.call_routine(fn, f.k) != 0) {
            return;
        }
    }
    push_and_move(f);
    if (f.land(0)) {
        f.or16(f.a, sf::handler_flags, 0x80);
        apply_to_opponent(f);
    }
}

void set_match_flag(std::uint8_t* rdram, std::uint32_t bits) {
    sw(rdram, replay::match_flags, lw(rdram, replay::match_flags) | bits);
}

} // namespace

// Directed move handler of the ActionContext a0 (phases 0-8).
void func_800F45A0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx);
    f.call_routine(func_80148884, f.a);
    // Phase 0 leads to one of three paths: 1 for the plain move, 4, 5 and 6 for the countdown, or
    // 7, 8, 2 and 3 for the turn away and its second move.
    switch (f.phase()) {
    case 0: choose(f); break;
    case 1: move_running(f); break;
    case 2:
        f.bind_slot_move(f.a, f.own_slot(), 231);
        f.set_animation(f.a, f.move_animation(f.a, 0), 1);
        if (f.meter_operation(f.a, 5) != 0) {
            f.or16(f.a, sf::action_options, 0x03);
            f.call_routine(func_800FB90C, f.k);
        }
        f.advance();
        break;
    case 3: second_move_running(f); break;
    case 4:
        f.bind_slot_move(f.a, sext(f.s16(f.a, sf::slot_number)), 235);
        f.set_animation(f.a, f.move_animation(f.a, 0), 3);
        f.put16(f.a, sf::work_counter, 0);
        f.advance();
        break;
    case 5: {
        const std::int16_t count = static_cast<std::int16_t>(f.s16(f.a, sf::work_counter) + 1);
        f.put16(f.a, sf::work_counter, count);
        if (count == 30 && countdown_slot(f)) {
            set_match_flag(rdram, 0x004);
        }
        push_and_move(f);
        if (f.frames_left() <= 0) {
            const std::int32_t n = f.length(f.a);
            // Move length and wait add up to 195, with a wait of at least 15: a length of 100
            // leaves 95, 180 leaves 15, and so does anything longer.
            f.put16(f.a, sf::work_counter, n < 181 ? 195 - n : 15);
            // Raised here as well, so a move that ends before the count of 30 still sets the flag.
            if (countdown_slot(f)) {
                set_match_flag(rdram, 0x004);
            }
            f.settle(f.a);
            f.set_animation(f.a, f.locomotion_animation(7), 3);
            f.advance();
        }
        break;
    }
    case 6: {
        const std::int16_t count = static_cast<std::int16_t>(f.s16(f.a, sf::work_counter) - 1);
        f.put16(f.a, sf::work_counter, count);
        // The counter passes 0 in a single step, and match flag 0x100 must be up in that very step
        // for the end to be signalled.
        if (count == 0 && countdown_slot(f) && (lw(rdram, replay::match_flags) & 0x100u) != 0) {
            set_match_flag(rdram, 0x001);
            sh(rdram, match_state_flags, static_cast<std::uint16_t>(lhu(rdram, match_state_flags) & ~0x0020u));
        }
        // Holding the counter at -30 keeps the 16-bit value from wrapping round and reaching 0 a
        // second time.
        if (f.s16(f.a, sf::work_counter) < -29) {
            f.put16(f.a, sf::work_counter, -30);
        }
        break;
    }
    case 7:
        // The action step wipes this bit every time, so phases 7 and 8 both set it again.
        f.or16(f.a, sf::state_flags, 0x01);
        f.set_animation(f.a, 7567, 3);
        f.advance();
        break;
    case 8:
        f.or16(f.a, sf::state_flags, 0x01);
        push_and_move(f);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            // Phase 2 lies behind this one in number, so it is named outright instead of
            // advancing.
            f.set_phase(2);
        }
        break;
    default: break;
    }
}
