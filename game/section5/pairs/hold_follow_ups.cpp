// 3D play overlay: what a press turns a hold into. The follow-up selection reads the holder's
// recent presses, the held direction, the hold kind and the seize flags and gives the holder a
// move, starts a paired action, asks for a re-grip or does nothing; after a move of the holder's
// own table the escape check lets a held participant that earned an escape get away with a move
// of its own, or gives it a reaction move. The escape attempt is the held participant's one try
// a hold at earning that escape.
//
// An escape check outside the plain hold and the pressed kind with neither side kind set names
// no escape move; no seize produces that flag word, and the check then gives none.
#include "../handler_frame.h"
#include "seize_flags.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/pair_actions.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace sz = tvn2::play::seize;
namespace zb = tvn2::play::seize::bit;

namespace {

// s16 move-index tables of the follow-ups.

enum Result : std::uint32_t { moved = 0, paired = 1, nothing = 2, escapes = 3, regrip = 4 };

std::uint32_t one_if(bool b) {
    return b ? 1u : 0u;
}

} // namespace

// Follow-up selection of the holder, ActionContext a0: v0 = 0 (a move), 1 (a paired action), 2
// (no follow-up), 3 (a move, and the held participant escapes) or 4 (a re-grip).
void func_8013BD88(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const std::uint16_t k = f.u16(f.k, context_field::pressed_recent);
    const std::uint16_t h = f.held();
    const auto w = [&] { return f.u32(f.a, sf::flag_word); };
    const auto bit = [&](std::uint32_t b) { return (w() & b) != 0; };
    const std::uint32_t pa = f.profile_style(f.a);
    const auto done = [&](std::uint32_t v) { set_result32(ctx, v); };
    const auto move = [&](std::uint32_t m) { f.bind_slot_move(f.a, f.own_slot(), m); };
    const auto move_of_held = [&](std::uint32_t m) { f.bind_slot_move(f.a, f.u32(f.k, context_field::opponent), m); };
    const auto escape_check = [&] { done(f.call_routine(func_8013C360, f.a, f.o) == 1 ? escapes : moved); };
    const auto pair = [&](std::uint32_t x, std::uint32_t y) {
        f.start_paired_actions(f.a, x, f.o, y);
        done(paired);
    };
    const auto available = [&](ArgWord other, std::uint32_t m) {
        return f.call_routine(func_800FB940, f.a, other, m) == 1;
    };
    const bool behind = bit(zb::from_behind);
    const bool no_high = (k & 0x8000u) == 0;
    if ((pa & sz::style::grappler) != 0) {
        if (behind) {
            move(73);
            escape_check();
            return;
        }
    } else if (behind) {
        if ((k & 0x08u) != 0) {
            pair(138, 139);
            return;
        }
        if ((k & 0x20u) != 0) {
            pair(136, 137);
            return;
        }
    }
    if ((w() & 0x600u) != 0) {
        const bool held_low = bit(zb::kind_held_low);
        if (bit(zb::stick_follow)) {
            const std::uint32_t m = held_low ? 147 : 151;
            if (available(0, m)) {
                move(m);
                done(moved);
                return;
            }
        }
        if (k >= 0x4000u) {
            move((held_low ? 146u : 150u) - (bit(zb::held_long) ? 0u : 1u));
            if (f.call_routine(func_8013C360, f.a, f.o) == 1) {
                done(escapes);
                return;
            }
            if ((f.descriptor_flags(f.a) & move_flag::follow_up) != 0 && f.has16(f.a, sf::state_flags, 0x0010)) {
                pair(98, 99);
                return;
            }
            done(moved);
            return;
        }
        if ((k & 0x04u) != 0) {
            if (held_low) {
                pair(17, 18);
            } else {
                pair(19, 20);
            }
            return;
        }
    }
    if (bit(zb::kind_pressed)) {
        if (bit(zb::stick_follow)) {
            const std::uint32_t m = behind ? 138 : 128;
            if (available(f.o, m)) {
                move(m);
                done(moved);
                return;
            }
        }
        if (bit(zb::held_long) && (w() & 0x03u) != 0 && k >= 0xC000u && !f.has8(f.o, sf::control, 0x01)) {
            move_of_held(behind ? 139 : 129);
            done(moved);
            return;
        }
        if ((k & 0x20u) != 0) {
            pair(65, 66);
            return;
        }
        if (k >= 0x4000u) {
            const std::uint32_t at = hold_follow_up::pressed_kind_moves + 8u * one_if(behind) +
                                     4u * one_if(bit(zb::held_long)) + 2u * one_if(no_high);
            move(sext(lh(rdram, at)));
            escape_check();
            return;
        }
    }
    if ((k & 0x04u) != 0 && (w() & 0x600u) == 0 && !behind) {
        pair(11, 12);
        return;
    }
    if (bit(zb::styled)) {
        f.or32(f.a, sf::flag_word, zb::held_long);
    }
    if (!bit(zb::kind_plain)) {
        done(nothing);
        return;
    }
    if (bit(zb::stick_follow)) {
        if (bit(zb::boosted)) {
            const std::uint32_t m = behind ? 82 : 71;
            if (available(f.o, m)) {
                move(m);
                done(moved);
                return;
            }
        }
        const std::uint32_t m = behind ? 81 : 70;
        if (available(f.o, m)) {
            move(m);
            done(moved);
            return;
        }
    }
    if ((w() & 0x03u) != 0 && k >= 0xC000u && bit(zb::held_long) && !f.has8(f.o, sf::control, 0x01)) {
        move_of_held(behind ? 83 : 72);
        done(moved);
        return;
    }
    if ((k & 0x4000u) != 0 && !behind &&
        (((pa & sz::style::strong_follow) != 0 && bit(zb::held_long)) || bit(zb::styled))) {
        pair(90, 91);
        return;
    }
    if (!behind && (k & 0x20u) != 0) {
        done(regrip);
        return;
    }
    if (k < 0x4000u) {
        done(nothing);
        return;
    }
    std::uint32_t at;
    if (behind) {
        at = hold_follow_up::plain_behind_moves + 8u * one_if(bit(zb::held_long)) + 4u * one_if(no_high) +
             2u * one_if((h & 0x0F00u) != 0);
    } else {
        const std::uint32_t dir = (h & 0x0800u) != 0 ? 2 : (h & 0x0400u) != 0 ? 3 : (h & 0x0300u) != 0 ? 1 : 0;
        at = hold_follow_up::plain_front_moves + 16u * one_if(bit(zb::held_long)) + 8u * one_if(no_high) + 2u * dir;
    }
    move(sext(lh(rdram, at)));
    if ((f.profile_style(f.o) & sz::style::slippery) != 0 &&
        (f.descriptor_flags(f.a) & move_flag::keep_on_reversal) == 0) {
        move(behind ? 161 : 159);
    }
    escape_check();
}

// Escape check of the holder a0 over the held a1 after the holder's move: v0 = 1 when a1, having
// earned an escape against an escapable move, was given its escape move; otherwise 0, with a1
// given its reaction move to the holder's move where the hold allows no escape.
void func_8013C360(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx, a, b);
    if (!f.has8(b, sf::escape_bits, 0x04) || (f.descriptor_flags(a) & move_flag::reversible) == 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t w = f.u32(a, sf::flag_word);
    const auto react = [&] {
        f.or8(b, sf::escape_bits, 0x02);
        const std::uint32_t m = f.call_routine(func_800FA230, a, b, 0);
        f.bind_slot_move(b, sext(f.s16(a, sf::slot_number)), m);
        set_result32(ctx, 0);
    };
    std::uint32_t m = 0;
    if ((w & zb::kind_plain) != 0) {
        if ((w & zb::from_behind) == 0) {
            react();
            return;
        }
        if ((f.profile_style(b) & sz::style::slippery) != 0) {
            m = 162;
        } else if ((w & zb::held_long) != 0) {
            m = 85;
            f.put32(b, sf::flag_word, 4);
        } else {
            m = 84;
        }
    } else {
        if ((w & zb::kind_pressed) != 0) {
            react();
            return;
        }
        if ((w & zb::kind_held_low) != 0) {
            m = 148;
        }
        if ((w & zb::kind_holder_low) != 0) {
            m = 152;
        }
        if (m == 0) {
            set_result32(ctx, 0);
            return;
        }
    }
    f.bind_slot_move(b, sext(f.s16(b, sf::slot_number)), m);
    f.count_move_stat(a, 1);
    set_result32(ctx, 1);
}

// Escape attempt of the held a0 under the holder a1 with the newly pressed buttons a2: once a
// hold (bit 3 of +0x71), on a press of 0xC030 or at once for a slippery participant, the move
// result decides whether the escape is earned (bit 2). A holder charged or boosted cannot be
// escaped by a participant that is neither.
void func_8013C46C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const auto p = static_cast<std::uint16_t>(reg32(ctx->r6));
    StackFrame frame(ctx, 0x20);
    const HandlerFrame f(rdram, ctx, a, b);
    if ((f.u8(a, sf::meter_state) & 0x0Cu) == 0 && (f.u8(b, sf::meter_state) & 0x0Cu) != 0) {
        return;
    }
    if (f.has8(a, sf::escape_bits, 0x08)) {
        return;
    }
    const bool slippery = (f.profile_style(a) & sz::style::slippery) != 0;
    if (!slippery && (p & 0xC030u) == 0) {
        return;
    }
    if (f.move_result(a, b, 1) && (!f.has8(a, sf::control, 0x01) || slippery)) {
        f.or8(a, sf::escape_bits, 0x04);
    }
    f.or8(a, sf::escape_bits, 0x08);
}
