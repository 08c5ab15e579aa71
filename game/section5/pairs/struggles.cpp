// 3D play overlay: the two sides of a struggle between paired actors, run for human and computer
// participants alike. The first side waits up to 60 frames (90 with a charged meter 2) for a
// direction press or a stick push, then plays its answer; the second side resists with the
// direction of the first's choice or steers, and each tells the other through its pair flags
// (+0x2BA). The struggle ends in a landed move whose flag word tells the result, in a break-off
// of either side, or in the first side giving up.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/pair_exchanges.h"

#include <algorithm>
#include <bit>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace cf = tvn2::play::context_field;
namespace ex = tvn2::play::exchange;
namespace xf = tvn2::play::exchange::field;

namespace {

// Pair flags of the struggle.
namespace flag {
// The struggle's state lives in the first side's word, which the second side reads and writes
// through f.o. Only mark_a and mark_b are also copied into the second side's own word, where its
// phases 7 and 4 look for them.
constexpr std::uint16_t started = 0x0001, done = 0x0002, input = 0x0004, strong = 0x0008, broke_off = 0x0010,
                        mark_a = 0x0020, mark_b = 0x0040, gave_up = 0x0080, last_frame = 0x0100, stick_cycle = 0x0200,
                        escape = 0x0400, stick_changed = 0x0800, steered = 0x1000;
} // namespace flag

constexpr std::uint32_t breaking_action = 96;
constexpr std::uint32_t animation_marks = 20; // offset of the eight {frame, kind} bytes
constexpr std::uint32_t first_time = 60, charged_time = 90;
// The sides land with opposite words: with mark_a set the second side gets land_won and the first
// land_plain, and without it the other way round. Phase 8 of the first side and phase 7 of the
// second must therefore keep testing the same flag.
constexpr std::uint32_t land_plain = 512, land_won = 9344;

std::uint16_t pair_flags_of(const HandlerFrame& f, SlotView p) {
    return f.u16(p, xf::pair_flags);
}
bool has(const HandlerFrame& f, SlotView p, std::uint16_t bits) {
    return (pair_flags_of(f, p) & bits) != 0;
}
void set(const HandlerFrame& f, SlotView p, std::uint16_t bits) {
    f.or16(p, xf::pair_flags, bits);
}
void clear(const HandlerFrame& f, SlotView p, std::uint16_t bits) {
    f.clear16(p, xf::pair_flags, bits);
}
// The first of an animation pair when the opponent's +0x60 bit 0 is set, else the second.
std::uint32_t by_side(const HandlerFrame& f, std::uint32_t mirrored, std::uint32_t plain) {
    // The callers run as the first side, so the bit read is the second side's. Code that runs as
    // the second side has to test the same bit on f.a instead.
    return f.has16(f.o, sf::body_flags, 0x01) ? mirrored : plain;
}
// Animations come in pairs, the first side's number followed by its partner's, so 8004 is answered
// by 8005. The result is right only once the other actor has set its own animation.
std::uint32_t next_of(const HandlerFrame& f, SlotView p) {
    return static_cast<std::uint32_t>(f.u16(p, sf::animation) + 1);
}
std::uint32_t direction_index(const HandlerFrame& f) {
    return f.u8(f.a, xf::exchange_index);
}
// More than a query: on a break-off the called routine has already set a new animation and phase.
// Callers must leave at once when this returns true, or a later set_phase would undo the change.
bool broke_off(const HandlerFrame& f) {
    return f.call_routine(func_8010C808, f.k) == 1;
}
bool stick_pushed(const HandlerFrame& f) {
    return f.stick() != 0;
}
// The two floats go in f12 and f14, the first two float argument registers of the o32 convention,
// and the heading comes back in v0.
std::int32_t stick_heading(const HandlerFrame& f) {
    set_fpr_f32(f.ctx, 12, static_cast<float>(f.s32(f.k, cf::stick_x)));
    set_fpr_f32(f.ctx, 14, static_cast<float>(f.s32(f.k, cf::stick_y)));
    func_8013F6E0(f.rdram, f.ctx);
    return static_cast<std::int32_t>(reg32(f.ctx->r2));
}

// Phase 2 of the first side: waits for an answer while its time lasts.
void first_wait(const HandlerFrame& f) {
    set(f, f.a, flag::started);
    if (broke_off(f)) {
        return;
    }
    // The count is tested after the decrement, so a stored 60 gives 60 waiting calls (59 down to
    // 0) and the 61st times out. The time-out comes before the button tests, so a press on that
    // call is ignored.
    const std::int16_t left = static_cast<std::int16_t>(f.s16(f.a, xf::frames) - 1);
    f.put16(f.a, xf::frames, left);
    if (left < 0) {
        // 0x2C is input, strong and mark_a together: running out of time is passed on as a strong
        // answer already resisted. second_answer then binds its slot move, whose animation 1 this
        // side plays in phase 7.
        f.set_phase(7);
        set(f, f.a, 0x2C);
        return;
    }
    const std::uint32_t rules = lw(f.rdram, match_mode_word);
    // Steering by the second side can end the wait without a press: done set here is picked up by
    // the test further down in the same call.
    if (has(f, f.a, flag::steered) && (rules & 0x2u) != 0 && f.has16(f.a, sf::state_flags, 0x08)) {
        set(f, f.a, flag::done);
        if ((rules & 0x10000u) != 0) {
            f.call_routine(func_800FBC98, f.o, 0);
            if (static_cast<std::int8_t>(lbu(f.rdram, points_setting_0)) == 4) {
                f.call_routine(func_800EF834);
            }
        } else if (f.has8(f.a, sf::control, 0x08) && f.has8(f.o, sf::control, 0x08)) {
            f.call_routine(func_800EF834);
        }
    }
    if ((f.pressed() & 0x10u) != 0 || has(f, f.a, flag::done)) {
        set(f, f.a, flag::done);
        f.set_animation(f.a, by_side(f, 8004, 7969), 6);
        f.set_phase(3);
        return;
    }
    // This may set the input flag now, or find it still set from a press recorded late in the
    // previous answer. Either way the answer starts below in this call.
    f.call_routine(func_8010C78C, f.k);
    if (has(f, f.a, flag::input)) {
        if (has(f, f.a, flag::strong)) {
            // No animation is chosen yet, since it depends on whether the second side resists.
            // second_answer settles that through mark_a, which phase 7 reads on the next call.
            f.set_phase(7);
            return;
        }
        const std::uint32_t i = direction_index(f);
        // The step of 2 leaves the number after each answer for the partner's animation: index 1
        // gives 7973 here and 7974 on the second side, or 8008 and 8009 with the bit set.
        f.set_animation(f.a, by_side(f, 8006, 7971) + 2 * i, 6);
        f.bind_shared_move(f.a, i + (f.has16(f.o, sf::body_flags, 0x01) ? 54 : 45));
        f.count_move_stat(f.a, 0);
        f.set_phase(4);
        return;
    }
    if (!stick_pushed(f)) {
        return;
    }
    set(f, f.a, flag::stick_cycle);
    const std::uint32_t i = f.call_routine(func_8013F580, static_cast<std::uint32_t>(stick_heading(f)));
    f.put8(f.a, xf::exchange_index, i);
    // Stick answers are numbered one apart, not two, because the second side plays a single
    // animation for all of them, 7995 or 8026, and does not use next_of.
    f.set_animation(f.a, by_side(f, 8022, 7991) + i, 6);
    f.put8(f.a, xf::exchange_index, i + 1);
    f.bind_shared_move(f.a, 53);
    f.set_phase(4);
}

// Phase 4 of the first side: the answer plays, then the result of the cycle.
void first_answer(const HandlerFrame& f) {
    if (broke_off(f)) {
        return;
    }
    // Set or cleared again on each call, so the flag holds just while the frame equals the length
    // byte. second_resist makes its resistance test under this flag, and a flag left standing
    // would repeat the test and its random draws.
    if (f.frame() == f.u8(f.a, xf::length)) {
        set(f, f.a, flag::last_frame);
    } else {
        clear(f, f.a, flag::last_frame);
    }
    // A press after the hit frame is kept for the next cycle: it stays in the input flag until the
    // second side consumes it.
    if (f.frame() > f.u8(f.a, xf::hit_frame)) {
        f.call_routine(func_8010C78C, f.k);
    }
    if (f.frames_left() != 1) {
        return;
    }
    f.apply_move(f.a, f.a, f.o);
    // The answer was resisted. With mark_a alone the pair plays 7981 or 8014 and the struggle goes
    // on from phase 1; with mark_b it plays 7983 or 8016, and phase 5 lands. Both ways the cycle
    // count and the directions start over.
    if (has(f, f.a, flag::mark_a | flag::mark_b)) {
        clear(f, f.a, flag::stick_cycle);
        std::uint32_t animation = by_side(f, 8014, 7981);
        std::uint32_t descriptor = f.has16(f.o, sf::body_flags, 0x01) ? 59 : 50;
        if (has(f, f.a, flag::mark_b)) {
            set(f, f.o, flag::mark_b);
            animation += 2;
            descriptor += 1;
        }
        f.set_animation(f.a, animation, 6);
        f.bind_shared_move(f.a, descriptor);
        f.put16(f.a, sf::struggle_cycles, 0);
        f.put16(f.a, sf::pushed_directions, 0);
        f.set_phase(5);
        return;
    }
    // An unresisted stick cycle returns to the wait before the counters below, so it counts
    // neither as a push nor towards giving up.
    if (has(f, f.a, flag::stick_cycle)) {
        clear(f, f.a, flag::stick_cycle | flag::mark_b | flag::mark_a);
        f.set_phase(1);
        return;
    }
    f.put16(f.a, sf::struggle_pushes, f.s16(f.a, sf::struggle_pushes) + 1);
    // One bit per direction index, so repeats add nothing: indices 1, 2, 2 and 3 leave 0x0E, a
    // count of 3. The mask keeps the shift within 32 bits.
    const auto pushed =
        static_cast<std::uint16_t>(f.u16(f.a, sf::pushed_directions) | (1u << (direction_index(f) & 31u)));
    f.put16(f.a, sf::pushed_directions, pushed);
    const std::uint32_t rules = lw(f.rdram, match_mode_word);
    // The escape needs at least four different directions since the last reset. The order of the
    // conditions matters: f.chance is called before the rule and control bits are looked at, so
    // moving it would change how often a draw is made.
    if (std::popcount(pushed) > 3 &&
        ldf(f.rdram, ex::escape_factor) >= static_cast<double>(lwf(f.rdram, f.o + sf::factors)) && f.chance(500) &&
        (rules & 0x10u) != 0 && f.has8(f.a, sf::control, 0x08) && f.has8(f.o, sf::control, 0x08) &&
        ((rules & 0x100u) != 0 || f.has16(f.a, sf::state_flags, 0x08))) {
        set(f, f.a, flag::escape);
        f.set_animation(f.a, by_side(f, 8018, 7987), 6);
        f.set_phase(9);
        return;
    }
    const std::int16_t n = static_cast<std::int16_t>(f.s16(f.a, sf::struggle_cycles) + 1);
    f.put16(f.a, sf::struggle_cycles, n);
    // The tenth unresisted button cycle makes the first side give up, but only while the second
    // side's bit 0 is clear; with it set the struggle goes on.
    if (n > 9 && !f.has16(f.o, sf::body_flags, 0x01)) {
        set(f, f.a, flag::gave_up);
        f.set_animation(f.a, 7985, 6);
        f.put16(f.a, sf::pushed_directions, 0);
        f.set_phase(6);
        return;
    }
    f.set_phase(1);
}

// Phase 1 of the second side: answers what the first side did; true when phase 6 runs at once.
bool second_answer(const HandlerFrame& f) {
    if (broke_off(f)) {
        return false;
    }
    if (has(f, f.o, flag::done)) {
        f.set_animation(f.a, next_of(f, f.o), 6);
        f.set_phase(2);
    } else if (has(f, f.o, flag::input)) {
        // Consuming the input here lets func_8010C78C record the next press, as it ignores presses
        // while the flag is set.
        clear(f, f.o, flag::done | flag::input);
        if (has(f, f.o, flag::strong)) {
            // The resistance test runs even after a time-out, where mark_a is already set and its
            // result makes no difference.
            const bool held = f.call_routine(func_8010C8D8, f.k) == 1;
            if (!held && !has(f, f.o, flag::mark_a)) {
                f.set_phase(6);
                return true;
            }
            f.count_move_stat(f.a, 1);
            set(f, f.o, flag::mark_a);
            // The two sides use neighbouring entries: this gives 0xFD, or 0xFF with bit 0 set,
            // while phase 7 of the first side gives 0xFC or 0xFE.
            f.bind_slot_move(f.a, f.own_slot() & 3u, 0xFDu | ((f.u16(f.a, sf::body_flags) & 1u) << 1));
            f.set_phase(6);
        } else {
            f.set_animation(f.a, next_of(f, f.o), 6);
            f.set_phase(3);
        }
    } else if (has(f, f.o, flag::stick_cycle)) {
        f.set_animation(f.a, f.has16(f.a, sf::body_flags, 0x01) ? 8026 : 7995, 6);
        clear(f, f.o, flag::stick_changed);
        f.set_phase(3);
        f.put16(f.a, sf::stick_state, static_cast<std::int32_t>(f.stick()));
    }
    return false;
}

// Phase 3 of the second side: the resistance over the first side's answer.
void second_resist(const HandlerFrame& f) {
    if (broke_off(f)) {
        return;
    }
    const auto now = static_cast<std::uint16_t>(f.stick());
    // The stick is compared on every call, and one change at any time during the answer is enough.
    // The starting value was stored by second_answer when the stick cycle began.
    if (f.u16(f.a, sf::stick_state) != now) {
        set(f, f.o, flag::stick_changed);
    }
    f.put16(f.a, sf::stick_state, now);
    if (has(f, f.o, flag::last_frame)) {
        // Against a stick answer, having moved the stick is the whole test. Both marks are set, so
        // the struggle ends once the follow-up animation has played.
        if (has(f, f.o, flag::stick_cycle) && has(f, f.o, flag::stick_changed)) {
            f.count_move_stat(f.a, 0);
            f.count_move_stat(f.a, 1);
            set(f, f.o, flag::mark_a | flag::mark_b);
        } else if (!has(f, f.o, flag::stick_cycle) && f.call_routine(func_8010C8D8, f.k) == 1) {
            f.count_move_stat(f.a, 0);
            f.count_move_stat(f.a, 1);
            set(f, f.o, flag::mark_a);
            f.put16(f.a, sf::struggle_resisted, f.s16(f.a, sf::struggle_resisted) + 1);
        }
    }
    if (f.frames_left() != 1) {
        return;
    }
    // 0x4E0 is mark_a, mark_b, gave_up and escape, the outcomes for which the first side has
    // started a new animation. The matching phase is 4, 5 or 8; with none of them set, the second
    // side returns to its wait.
    if (has(f, f.o, 0x4E0)) {
        f.set_animation(f.a, next_of(f, f.o), 6);
        if (has(f, f.o, flag::gave_up)) {
            f.set_phase(5);
        } else if (has(f, f.o, flag::escape)) {
            f.set_phase(8);
        } else {
            f.advance();
        }
    } else {
        f.set_phase(0);
    }
}

} // namespace

// The first side of a struggle (ActionContext a0, phases 0-10).
void func_8010BC00(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    f.shared_motion_step(f.a, f.o);
    switch (f.phase()) {
    case 0:
        // Reached once per struggle: later cycles re-enter at phase 1, so these counters carry
        // over between them.
        f.put16(f.a, sf::struggle_pushes, 0);
        f.put16(f.a, sf::struggle_cycles, 0);
        f.put16(f.a, sf::pushed_directions, 0);
        f.put16(f.o, sf::struggle_resisted, 0);
        f.set_phase(1);
        [[fallthrough]];
    case 1:
        f.or8(f.a, sf::hold_bits, 0x01);
        f.set_animation(f.a, by_side(f, 8002, 7967), has(f, f.a, flag::started) ? 6 : 1);
        f.put16(f.a, xf::frames, f.has8(f.a, sf::meter_state, 0x0C) ? charged_time : first_time);
        f.set_phase(2);
        break;
    case 2: first_wait(f); break;
    case 3:
    case 9: f.land(0); break;
    case 4: first_answer(f); break;
    case 5:
        // Once mark_b is set the end is decided, and a break-off can no longer replace it.
        if (!has(f, f.a, flag::mark_b) && broke_off(f)) {
            break;
        }
        if (f.frames_left() == 1) {
            f.apply_move(f.a, f.o, f.a);
            if (has(f, f.a, flag::mark_b)) {
                f.land(land_plain);
            } else {
                clear(f, f.a, flag::mark_a | flag::mark_b);
                f.set_phase(1);
            }
        }
        break;
    case 6:
        f.or8(f.a, sf::hold_bits, 0x01);
        if (f.frames_left() <= 0) {
            clear(f, f.a, flag::gave_up);
            f.settle(f.a);
            f.set_animation(f.a, 8002, 1);
            f.bind_shared_move(f.a, 52);
            f.apply_move(f.a, f.a, f.o);
            f.set_phase(1);
        }
        break;
    case 7:
        if (!has(f, f.a, flag::mark_a)) {
            // Only bit 0 of the flags matters, since OR with 0xFC covers the higher bits: the move
            // is 0xFC with the bit clear and 0xFE with it set.
            const std::uint32_t move = ((static_cast<std::uint32_t>(f.u16(f.o, sf::body_flags)) << 1) & 0xFFu) | 0xFCu;
            f.bind_slot_move(f.a, f.own_slot() & 3u, move);
            f.set_animation(f.a, f.move_animation(f.a, 0), 6);
        } else {
            f.set_animation(f.a, f.move_animation(f.o, 1), 6);
        }
        f.set_phase(8);
        break;
    case 8: f.land(has(f, f.a, flag::mark_a) ? land_plain : land_won); break;
    case 10: f.land(land_plain); break;
    default: break;
    }
}

// The second side of a struggle (ActionContext a0, phases 0-8).
void func_8010C2DC(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    const std::uint16_t p = static_cast<std::uint16_t>(f.pressed() & 0xC03Fu);
    if (p != 0) {
        f.call_routine(func_80148360, f.a, f.o, f.held());
        f.put32(f.a, sf::steer_buttons, p);
        // Under rule bit 0x10000 only the low four buttons count as steering: 0x8000 alone does
        // not set the flag, 0x8001 does.
        if (!((lw(rdram, match_mode_word) & 0x10000u) != 0 && (p & 0x0Fu) == 0)) {
            set(f, f.o, flag::steered);
        }
    } else {
        f.put32(f.a, sf::steer_buttons, 0);
    }
    f.shared_motion_step(f.a, f.o);
    switch (f.phase()) {
    case 0:
        f.or8(f.a, sf::hold_bits, 0x02);
        f.set_animation(f.a, next_of(f, f.o), has(f, f.o, flag::started) ? 6 : 1);
        f.set_phase(1);
        break;
    case 1:
        if (!second_answer(f)) {
            break;
        }
        // An unresisted strong answer goes on into phase 6 in the same call; a resisted one gets
        // there on the next.
        [[fallthrough]];
    case 6:
        if (!has(f, f.o, flag::mark_a)) {
            f.set_animation(f.a, next_of(f, f.o), 6);
        } else {
            set(f, f.a, flag::mark_a);
            f.set_animation(f.a, f.move_animation(f.a, 0), 6);
        }
        f.set_phase(7);
        break;
    case 2:
        if (f.frames_left() <= 0) {
            f.or16(f.a, sf::body_flags, 0x10);
            f.start_action(f.a, 51);
        }
        break;
    case 3: second_resist(f); break;
    case 4:
        if (has(f, f.a, flag::mark_b)) {
            // mark_b was copied to this side by first_answer. Without it the second side waits out
            // the animation and starts a new cycle, as the first side does in its phase 5.
            f.land(0);
        } else if (!broke_off(f) && f.frames_left() == 1) {
            f.set_phase(0);
        }
        break;
    case 5:
        f.or8(f.a, sf::hold_bits, 0x02);
        if (f.frames_left() <= 0) {
            f.settle(f.a);
            f.set_animation(f.a, next_of(f, f.o), 1);
            f.set_phase(0);
        }
        break;
    case 7: f.land(has(f, f.a, flag::mark_a) || has(f, f.o, flag::mark_a) ? land_won : land_plain); break;
    case 8: {
        const std::uint32_t marks = f.call_routine(func_800118C0, f.u16(f.o, sf::animation));
        for (std::uint32_t i = 0; i < 8; ++i) {
            const std::uint8_t at = lbu(rdram, marks + 2 * i);
            if (at != 0 && at == f.frame() && lbu(rdram, marks + 2 * i + 1) == 2) {
                f.or16(f.a, sf::result_flags, 0x20);
            }
        }
        if (f.land(land_plain)) {
            f.or16(f.a, sf::result_flags, 0x20);
        }
        break;
    }
    default: break;
    }
}

// The direction input of a struggle (ActionContext a0), one per cycle: with A or B newly pressed,
// pair flag 0x4, the direction code of the held buttons plus one in +0x7B, and 0x8 for A.
void func_8010C78C(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    // A value below 0x4000 has neither of the top two bits set, so one comparison covers both
    // buttons. The first press of a cycle wins, because the flag blocks later ones.
    if (has(f, f.a, flag::input) || f.pressed() < 0x4000) {
        return;
    }
    set(f, f.a, flag::input);
    f.put8(f.a, xf::exchange_index, f.call_routine(func_80144304, f.held()) + 1);
    if ((f.pressed() & 0x8000u) != 0) {
        set(f, f.a, flag::strong);
    }
}

// The break-off test of a struggle (ActionContext a0): v0 = 1 when a side broke off and the
// acting actor's phase was changed, else 0.
void func_8010C808(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    // Action 96 marks the first side: phase 10 exists only in its handler, while phase 2 of the
    // second side leads to action 51. Both branches read the flag from the first side's word.
    if (f.action(f.a) == static_cast<std::int16_t>(breaking_action)) {
        f.or8(f.a, sf::hold_bits, 0x05);
        if (has(f, f.a, flag::broke_off)) {
            f.set_animation(f.a, by_side(f, 8004, 7989), 6);
            f.set_phase(10);
            set_result32(ctx, 1);
            return;
        }
    } else {
        f.or8(f.a, sf::hold_bits, 0x06);
        if (has(f, f.o, flag::broke_off)) {
            f.set_animation(f.a, next_of(f, f.o), 6);
            f.set_phase(2);
            set_result32(ctx, 1);
            return;
        }
    }
    set_result32(ctx, 0);
}

// The resistance test of a struggle (ActionContext a0): v0 = 1 when the acting actor resists the
// first side's answer, else 0; always 0 while its +0x6A bit 0 is set.
void func_8010C8D8(std::uint8_t* rdram, GuestContext* ctx) {
    const HandlerFrame f(rdram, ctx);
    if (f.has8(f.a, sf::control, 0x01)) {
        set_result32(ctx, 0);
        return;
    }
    if (has(f, f.o, flag::strong)) {
        const std::int32_t c = f.s16(f.o, sf::struggle_pushes) - f.s16(f.a, sf::struggle_resisted);
        // The divisor grows with unresisted pushes and shrinks with resisted ones: a difference of
        // 0 gives 8, -6 gives 2 and -7 or less gives 1. Without the floor, -8 would divide by zero
        // and lower values would turn the chance negative.
        const std::int32_t d = c < -6 ? 1 : c + 8;
        const double chance =
            ldf(rdram, ex::resistance_scale) * (ldf(rdram, ex::resistance_base) / static_cast<double>(d));
        set_result32(ctx, f.chance(static_cast<std::uint32_t>(trunc_s32(chance))) ? 1u : 0u);
        return;
    }
    const std::uint16_t wanted = lhu(rdram, ex::direction_bits + 2u * f.u8(f.o, xf::exchange_index));
    // The held directions must match exactly: an extra direction held along with the wanted one
    // fails the test.
    if ((f.held() & 0x0F00u) != wanted) {
        set_result32(ctx, 0);
        return;
    }
    if (f.has16(f.a, sf::body_flags, 0x01)) {
        set(f, f.o, flag::mark_b);
    }
    // The table has three chances, so a count of 5 uses the last one. The draw does not decide
    // whether the answer is resisted, only whether mark_b is added, which ends the struggle.
    const std::int32_t i = std::clamp<std::int32_t>(f.s16(f.a, sf::struggle_resisted), 0, 2);
    if (f.chance(static_cast<std::uint32_t>(
            static_cast<std::int32_t>(lh(rdram, ex::press_chances + 2u * static_cast<std::uint32_t>(i)))))) {
        set(f, f.o, flag::mark_b);
    }
    set_result32(ctx, 1);
}
