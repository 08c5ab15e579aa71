// 3D play overlay: the computer's situation-15 decider with its special replies, its special
// move, its throw-like exchange and its plan, the pickers over the command offers of its AI
// profile, the special-attack test, and the decider of situations 16, 19, 20, 23 and 24 with its
// plan. Offer lists are read for at most their capacity, whatever their count says.
#include "ai_decider.h"

#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;
namespace of = tvn2::play::ai::offers;

namespace {

// Bit 2 of the definition's style word; in func_80109354 it decides whether command 1 can take the
// place of command 2.
bool styled(const Decider& d) {
    return d.bit32(d.definition(d.s), df::style, 0x04);
}

// The stance-pair chance of the special reply 104.
std::int32_t pair_chance(const Decider& d) {
    // The pair is ordered, self first: 1 against 5 gives 250, but 5 against 1 gives 150. A pair
    // not named here gives 25, so the result is never 0.
    const std::int16_t mine = d.s16(d.s, sf::in_use), theirs = d.s16(d.o, sf::in_use);
    if (mine == 1) {
        switch (theirs) {
        case 6: return 150;
        case 268: return 100;
        case 5: return 250;
        default: return 25;
        }
    }
    if (mine == 3 || mine == 5) {
        return theirs == 1 ? 150 : 25;
    }
    return 25;
}

// The special reply 104: true when it was set.
bool reply_104(const Decider& d) {
    // Key moves 71 and 82 are left out because func_80107D70 and func_801096C0 set 104 for them
    // without a chance. The chance comes last, after the fixed conditions hold.
    const std::int32_t km = d.special_move();
    if ((d.reaction() & 0x8401) != 0 && d.bit8(d.s, sf::meter_state, 0x04) && !d.bit8(d.s, sf::carried_flags, 0x04) &&
        (d.def_word(df::specials) & 0x000C0000u) != 0 && km != 71 && km != 82 && d.self26() < 30 && d.opp26() < 30) {
        if (d.chance(pair_chance(d))) {
            d.set(104);
            return true;
        }
    }
    return false;
}

// 59, or 126 after a further chance(50) in the team mode with reaction bit 0.
void reply_59(const Decider& d) {
    // A command is set on both paths, so the callers can return right after this.
    std::int32_t c = 59;
    if (d.type(0x100) && (d.reaction() & 1) != 0 && d.chance(50)) {
        c = 126;
    }
    d.set(c);
}

// For 269, 270 and 274 the argument is the index into the variants of func_80108FB4: 269 passes 1,
// which leads to command 102, 270 passes 0 for 103, and 274 passes 2 for 77. Another id gives
// false and sets nothing.
bool carry_out_offer(const Decider& d, std::int32_t id) {
    switch (id) {
    case 269: return d.yes(func_80108FB4, 1);
    case 270: return d.yes(func_80108FB4, 0);
    case 274: return d.yes(func_80108FB4, 2);
    case 261: return d.yes(func_80105338);
    default: return false;
    }
}

// Both ends are included. The -1 that func_801088F8 uses for "nothing picked" falls outside, which
// sends it on to the other moves.
bool in_special_range(std::int32_t id) {
    return id >= 209 && id <= 216;
}

} // namespace

// The situation-15 decider near the opponent: sets a command or hands over.
void func_801079EC(std::uint8_t* rdram, GuestContext* ctx) {
    // The steps run in order of priority, and each returns once it has set a command; the plan
    // func_80108118 is reached only when all the earlier ones decline.
    const Decider d(rdram, ctx);
    // The same flag bit makes the exchange skip its chance and clock tests, so here only its
    // opening conditions can refuse it.
    if (d.bit16(d.s, sf::handler_flags, 0x04) && d.yes(func_80108478)) {
        return;
    }
    if (!d.bit8(d.s, sf::meter_state, 0x04)) {
        const bool seized = d.action(d.o) == 49;
        // Entered when the opponent's state value is above 60 or its action is 49: 60 without
        // action 49 skips the block, 61 enters it, and so does 10 with action 49.
        if (!(d.opp_state() <= 60 && !seized)) {
            std::int32_t m = d.by_byte(of::reply_chances, rating::b39);
            // The halving is an integer division, so 75 becomes 37; it leaves more cases for the
            // special move tried below.
            if (d.special_available()) {
                m /= 2;
            }
            if (d.chance(m)) {
                reply_59(d);
                return;
            }
        }
        // Reached only when reply 59 was not taken, so an opponent in action 49 gets two separate
        // chances: first 59, then 65.
        if (seized && d.chance(d.by_byte(of::seize_chances, rating::b37))) {
            d.set(65);
            return;
        }
    }
    if ((d.reaction() & 1) != 0 && d.special_available() && d.yes(func_80107D70)) {
        return;
    }
    if (reply_104(d)) {
        return;
    }
    if (d.bit8(d.s, sf::meter_state, 0x02)) {
        d.set(60);
    } else {
        d.c(func_80108118);
    }
}

// v0 = the chance of the special reply for the pair of the two actors' +0x18 codes.
void func_80107CC4(std::uint8_t* rdram, GuestContext* ctx) {
    // The two codes come from the Decider's own self and opponent. reply_104 calls pair_chance
    // directly, so a change to the chances belongs there to keep both in step.
    const Decider d(rdram, ctx);
    d.result(static_cast<std::uint32_t>(pair_chance(d)));
}

// The special move: v0 = 1 when a command was set.
void func_80107D70(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::int32_t km = d.special_move();
    const std::uint8_t m = d.u8(d.s, sf::meter_state);
    // This write stays even when the function ends with 0, so the caller's later steps run with
    // the held buttons already changed.
    if (d.bit8(d.s, sf::carrying, 1)) {
        sh(rdram, d.r + field::buttons_held, 16);
    }
    if ((m & 0x04) != 0 && !d.bit8(d.s, sf::carried_flags, 0x04) && (km == 71 || km == 82)) {
        d.set(104);
        d.result(1);
        return;
    }
    if ((m & 0x02) != 0) {
        d.set(60);
        d.result(1);
        return;
    }
    // With bit 2 clear the exchange is tried whatever the timer says. With bit 2 set it needs bit
    // 3 clear and a timer below 150: 149 tries it, 150 does not.
    const bool exchange = (m & 0x04) == 0 || ((m & 0x08) == 0 && d.s16(d.s, sf::meter2_timer) < 150);
    if (exchange && d.yes(func_80108478)) {
        d.result(1);
        return;
    }
    // Placed after command 60 and the exchange, which need no key move and so remain possible with
    // 0.
    if (km == 0) {
        d.result(0);
        return;
    }
    // func_80108EAC refuses only when another participant is busy on the same target; the key move
    // is then still looked up below.
    if (d.s16(d.r, field::behaviour_flags) != 0 && d.yes(func_80108EAC)) {
        d.result(1);
        return;
    }
    // These three return whatever their routine answers, so a refusal does not fall through to the
    // approach command 58.
    switch (km) {
    case 262: d.result((m & 0x04) != 0 && d.yes(func_80105338) ? 1 : 0); return;
    case 274: d.result(d.yes(func_80108FB4, 2) ? 1 : 0); return;
    case 261: d.result(d.yes(func_80105338) ? 1 : 0); return;
    default: break;
    }
    // Comes before both tables: a key move listed there is replaced by 58 until the ground
    // distance is within reach.
    if (d.ground() > d.reach()) {
        d.set(58);
        d.result(1);
        return;
    }
    // Pairs of key move and command. They are searched before the busy test, so another
    // participant on the same target does not hold them back.
    static constexpr std::int32_t mapped[][2] = {{209, 83}, {210, 84}, {211, 88}, {212, 89}, {213, 85},
                                                 {214, 86}, {215, 90}, {216, 91}, {252, 10}, {254, 11}};
    for (const auto& e : mapped) {
        if (e[0] == km) {
            d.set(e[1]);
            d.result(1);
            return;
        }
    }
    if (d.yes(func_80108EDC)) {
        d.result(0);
        return;
    }
    // Pairs of key move and argument for command 123: key move 244 sets 123 with argument 107.
    static constexpr std::int32_t arguments[][2] = {{236, 92},  {238, 93},  {240, 94},  {242, 95},
                                                    {244, 107}, {246, 108}, {248, 109}, {250, 110}};
    for (const auto& e : arguments) {
        if (e[0] != km) {
            continue;
        }
        // One key move has an extra condition: if the selected animation base equals
        // special_value, it is refused while the self's meter is below 70. The selection is a
        // signed index into halfwords, so 3 reads the table at byte 6.
        if (km == special_entry) {
            const std::int16_t x = d.s16(of::side_selection + side_table_size * d.self_slot());
            if (d.s16(move_animation_base_table + 2u * static_cast<std::uint32_t>(static_cast<std::int32_t>(x))) ==
                    special_value &&
                d.self_meter() < 70) {
                d.result(0);
                return;
            }
        }
        d.set_argument(123, e[1]);
        d.result(1);
        return;
    }
    d.result(0);
}

// The plan of situation 15: no result.
void func_80108118(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    // When the skill chance fails nothing is written, and the record keeps the command it had.
    if (!d.chance(d.skill())) {
        return;
    }
    const std::uint32_t byte = d.opp26() >= 100 ? rating::b30 : rating::b31;
    // The plan number is the profile's signed byte or a draw from 0 to 3. A byte outside that
    // range matches no case of the last switch, which then sets nothing.
    std::int32_t p = d.chance(400) ? d.s8(byte) : d.draw() % 4;
    // Plan 2 is not allowed under these state flags; the redraw spreads it over the other three
    // plans, with 2 mapped to 3.
    if (d.bit16(d.s, sf::state_flags, 0x60) && p == 2) {
        switch (d.draw() % 3) {
        case 0: p = 0; break;
        case 1: p = 1; break;
        case 2: p = 3; break;
        default: break;
        }
    }
    // Passed on as a0, because the pickers for plans 0, 1 and 2 read their slot from that register
    // and not from the Decider.
    const std::uint32_t slot = d.self_slot();
    const std::uint8_t m = d.u8(d.s, sf::meter_state);
    if ((m & 0x04) != 0) {
        // If func_80108EAC refuses here, control goes on to the timer-based choices below instead
        // of ending the plan.
        if ((m & 0x08) != 0 && d.yes(func_80108EAC)) {
            return;
        }
        const std::int16_t timer = d.s16(d.s, sf::meter2_timer);
        if (p == 1 && d.opp_meter() < 10 && timer < 90) {
            if (d.chance(100)) {
                d.set(26);
                return;
            }
            if (d.chance(300) && d.yes(func_80108AC0, slot)) {
                return;
            }
        }
        // Unlike the test in func_80107D70, this one does not look at bit 3, so with bit 3 set the
        // exchange can still be tried.
        if (timer < 150 && d.yes(func_80108478)) {
            return;
        }
        if (p == 2 && timer > 300 && (d.def_half(df::special_flags) & 0x1000) != 0 &&
            d.chance(d.marked(262) ? 450 : 200)) {
            d.set(75);
            return;
        }
        if (d.yes(func_80108EAC)) {
            return;
        }
    }
    // Reached with bit 2 clear, or with it set after func_80108EAC refused. In the second case a
    // timer below 150 means the exchange is tried again, with new chances.
    if (d.yes(func_80108478)) {
        return;
    }
    // The results are not looked at: a picker that declines leaves the command as it was.
    switch (p) {
    case 1: d.c(func_80108AC0, slot); break;
    case 2: d.c(func_80108CB0, slot); break;
    case 3: d.c(func_80108EAC); break;
    case 0: d.c(func_801088F8, slot); break;
    default: break;
    }
}

// The throw-like exchange: v0 = 1 when it set command 27 or 123 with argument 8.
void func_80108478(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint16_t rf = d.reaction();
    // Two conditions on the reaction flags: 0x0001 alone satisfies both, while 0x0400 or 0x8000
    // without bit 0 also needs rule 0x100.
    if ((rf & 0x8401) == 0 || !((rf & 1) != 0 || d.rule(0x100))) {
        d.result(0);
        return;
    }
    if (!d.rule(0x20) || !d.bit8(d.s, sf::control, 0x08) || !d.bit8(d.o, sf::control, 0x08) || d.opp_meter() > 80) {
        d.result(0);
        return;
    }
    const std::uint16_t hf = d.u16(d.s, sf::handler_flags);
    // Any of these three cases goes straight to the choice of command, past the clock, state and
    // chance tests.
    const bool at_once = (d.opp26() < 30 && (hf & 0x02) != 0) || (hf & 0x04) != 0 || d.s32(d.r, field::command) == 129;
    if (!at_once) {
        const bool setting = d.u8(time_limit_code) == 1;
        const std::int32_t minutes = d.s32(match::match_clock);
        // The chance grows with the clock value: at 3 it is 600 when the setting is 1 and 300
        // otherwise; at 0 it is 0.
        if (d.opp26() >= 40 || !d.chance(wrap_mul(setting ? 200 : 100, minutes))) {
            d.result(0);
            return;
        }
        float f = static_cast<float>(d.opp_state());
        if (d.rule(0x80000)) {
            f = static_cast<float>(static_cast<double>(f) * d.f64(of::exchange_factor));
        }
        const std::int16_t change = d.s16(d.o, sf::last_change);
        // The comparison is strict, so a scaled state equal to the limit is refused.
        if (!(d.f64(of::exchange_limit) < static_cast<double>(f)) || change >= 30 || d.action(d.o) == 49) {
            d.result(0);
            return;
        }
        // With the setting at 1, a clock value of 3 and a last change of 5 this gives 25 * 3 * 2 +
        // 20 * 5 = 250. The change is below 30 here, so it adds at most 580; a negative one lowers
        // the chance.
        std::int32_t l = wrap_add(wrap_mul(wrap_mul(setting ? 25 : 15, minutes), 2), 20 * change);
        // Both scales can apply, the second to the result of the first.
        if ((hf & 0x01) != 0) {
            l = scaled(d.f64(of::exchange_scale_a), l);
        }
        if (d.special_available() && (hf & 0x02) != 0) {
            l = scaled(d.f64(of::exchange_scale_b), l);
        }
        if (!d.chance(l)) {
            d.result(0);
            return;
        }
    }
    // The orientation test only selects between the two commands; from here on the exchange is
    // decided and the result is 1.
    if (d.yes(func_801087D4)) {
        d.set(27);
    } else {
        d.set_argument(123, 8);
    }
    d.result(1);
}

// v0 = 1 when the opponent's orientation move test passes, else 0.
void func_801087D4(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint16_t os = d.stance(d.o);
    if ((os & 0x200) == 0) {
        d.result(0);
        return;
    }
    const bool facing = d.turn(d.s32(d.r, field::heading), d.s32(d.o, sf::heading)) < 1024;
    const bool body = d.bit16(d.o, sf::body_flags, 1);
    // Index 0 to 7 into a table of halfwords: stance bit 0x400 picks the upper four, body flag and
    // facing the place within them. With 0x400 and the body flag set but not facing, it is 4 + 1 =
    // 5, read at byte 10.
    const std::uint32_t g = ((os & 0x400) != 0 ? 4u : 0u) + (body ? (facing ? 3u : 1u) : (facing ? 0u : 2u));
    const std::int16_t m = d.s16(of::orientation_moves + 2u * g);
    // Must stay ahead of the descriptor read below, which would otherwise use a move index outside
    // the table.
    if (m < 0 || m >= static_cast<std::int32_t>(move_entries)) {
        d.result(0);
        return;
    }
    const std::uint32_t w = d.u32(d.moves() + descriptor_size * static_cast<std::uint32_t>(m) + descriptor_flags);
    if ((w & 0x200) == 0) {
        d.result(0);
        return;
    }
    d.result(d.chance((w & marked_move) != 0 ? 1000 : 500) ? 1 : 0);
}

// The picker over the second offer list of slot a0: v0 = 1 when it set a command.
void func_801088F8(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const SplitList l = split_list(rdram, ctx, 1, reg32(ctx->r4));
    std::int32_t id = -1;
    // With no other moves to fall back on, the ready ones get 1000 instead of 400.
    if (l.n_ready > 0 && d.chance(l.n_other > 0 ? 400 : 1000)) {
        id = l.ready[entry_of(d.draw(), l.n_ready)];
    }
    // A ready move outside 209 to 216 is dropped for one of the others. If there are none, it
    // stays and the switch answers 0.
    if (!in_special_range(id) && l.n_other > 0) {
        id = l.other[entry_of(d.draw(), l.n_other)];
    }
    switch (id) {
    case 209:
    case 210:
    case 213:
    case 214:
        // This group checks the distance and approaches with 58 when out of reach; the group below
        // sets 87 at any distance.
        d.set(d.ground() > d.reach() ? 58 : 25);
        d.result(1);
        return;
    case 211:
    case 212:
    case 215:
    case 216:
        d.set(87);
        d.result(1);
        return;
    default: d.result(0); return;
    }
}

// The picker over the first offer list of slot a0: v0 = 1 when it set a command, 0 when another
// participant is busy on the self's target.
void func_80108AC0(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint32_t slot = reg32(ctx->r4);
    if (d.yes(func_80108EDC)) {
        d.result(0);
        return;
    }
    if (d.ground() > d.reach()) {
        d.set(58);
        d.result(1);
        return;
    }
    // The list's count also bounds the search of argument_pairs below, whose 4-byte entries hold a
    // move and its argument.
    const std::int32_t n = list_count(rdram, 0, slot);
    const SplitList l = split_list(rdram, ctx, 0, slot);
    const bool m252 = d.marked(252), m254 = d.marked(254);
    if (d.chance(400)) {
        // A marked 252 or 254 lowers the chance of a ready move to 500, leaving room for command
        // 10 or 11. A ready move without an argument pair also falls through to them.
        if (l.n_ready > 0 && d.chance(m252 || m254 ? 500 : 1000)) {
            const std::int32_t id = l.ready[entry_of(d.draw(), l.n_ready)];
            for (std::int32_t i = 0; i < n; ++i) {
                const std::uint32_t e = of::argument_pairs + 4u * static_cast<std::uint32_t>(i);
                if (d.s16(e) == id) {
                    d.set_argument(123, d.s16(e + 2));
                    d.result(1);
                    return;
                }
            }
        }
        if (m252 || m254) {
            // 252 wins when both are marked.
            d.set(m252 ? 10 : 11);
            d.result(1);
            return;
        }
    }
    // The fallback for every path not settled above, so once the busy and distance tests are
    // passed a command is certain.
    std::int32_t c = 26;
    if (d.bit32(d.definition(d.s), df::style, 0x4000) && d.chance(500)) {
        c = 9;
    }
    d.set(c);
    d.result(1);
}

// The picker over the third offer list of slot a0: v0 = 1 when the chosen offer's routine set a
// command.
void func_80108CB0(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint32_t slot = reg32(ctx->r4);
    // The same guard as list_decider applies for list 3: no move from this list against an
    // opponent with state flag 0x20.
    if (d.bit16(d.o, sf::state_flags, 0x20) || list_count(rdram, 2, slot) == 0) {
        d.result(0);
        return;
    }
    const SplitList l = split_list(rdram, ctx, 2, slot);
    // If the drawn ready move's routine declines, one of the other moves gets a try; a decline
    // there ends the pick with 0.
    if (l.n_ready > 0 && d.chance(500)) {
        if (carry_out_offer(d, l.ready[entry_of(d.draw(), l.n_ready)])) {
            d.result(1);
            return;
        }
    }
    if (l.n_other > 0) {
        d.result(carry_out_offer(d, l.other[entry_of(d.draw(), l.n_other)]) ? 1 : 0);
        return;
    }
    d.result(0);
}

// v0 = 1 after setting command 22, 0 when another participant is busy on the self's target.
void func_80108EAC(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.yes(func_80108EDC)) {
        d.result(0);
        return;
    }
    d.set(22);
    d.result(1);
}

// v0 = 1 when a participant other than the self and the opponent, with the self's target, is in
// one of the busy actions.
void func_80108EDC(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint32_t first = d.u32(first_actor);
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count); ++k) {
        const SlotView p{first + actor_slot_size * k};
        // Slots are compared by number, and only participants facing the same target as the self
        // count; one busy with a different target does not block.
        if (!d.in_use(p) || d.slot_number(p) == d.slot_number(d.s) || d.slot_number(p) == d.slot_number(d.o) ||
            d.u32(p, sf::faced) != d.u32(d.s, sf::faced)) {
            continue;
        }
        const std::int16_t a = d.action(p);
        if (a == 10 || a == 106 || a == 107 || (a >= 122 && a <= 128) || (a >= 130 && a <= 132)) {
            d.result(1);
            return;
        }
    }
    d.result(0);
}

// The special-attack test (a0 = variant 0-2): v0 = 1 when it set the attack's command.
void func_80108FB4(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    struct Variant {
        std::uint32_t mask;
        std::int16_t threshold;
        std::int32_t command;
    };
    // Each row holds a capability mask, a threshold and a command, indexed by a0; the range check
    // below must come before the lookup.
    static constexpr Variant variants[3] = {{0x4000, 60, 103}, {0x2000, 45, 102}, {0x40000, 30, 77}};
    const std::uint32_t v = reg32(ctx->r4);
    if (v > 2) {
        d.result(0);
        return;
    }
    const Variant& e = variants[v];
    // The threshold is exclusive: variant 2 needs an opponent state of at least 31. It applies in
    // situation 15 only; func_8010A034 sets the same command 77 in situation 16.
    if ((d.reaction() & 1) != 0 && d.situation() == 15 && e.threshold < d.opp_state() &&
        (d.def_word(df::capabilities) & e.mask) != 0) {
        d.set(e.command);
        d.result(1);
        return;
    }
    d.result(0);
}

// The decider of situations 16, 19, 20, 23 and 24 near the opponent.
void func_80109084(std::uint8_t* rdram, GuestContext* ctx) {
    // Same order as func_801079EC, with func_801096C0 as the key-move step and func_80109354 as
    // the plan.
    const Decider d(rdram, ctx);
    if ((d.reaction() & 1) != 0 && d.special_available() && d.yes(func_801096C0)) {
        return;
    }
    if (reply_104(d)) {
        return;
    }
    if (d.bit8(d.s, sf::meter_state, 0x02)) {
        d.set(60);
        return;
    }
    // The chance is asked only with meter bit 2 clear and an opponent state of 81 or more; when it
    // succeeds, pass is false and reply 59 follows.
    const bool pass =
        d.bit8(d.s, sf::meter_state, 0x04) || d.opp_state() < 81 || !d.chance(d.by_byte(of::s16_chances, rating::b39));
    if (!pass) {
        reply_59(d);
    } else if (d.situation() == 20 && d.f64(of::s16_d0) < static_cast<double>(d.ground())) {
        d.set(58);
    } else {
        d.c(func_80109354);
    }
}

// The plan of situations 16 to 24: sets a command, or hands over to a plan decider.
void func_80109354(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (!d.chance(d.skill())) {
        return;
    }
    const std::uint32_t byte = d.opp26() >= 100 ? rating::b25 : rating::b26;
    // Three plans here, against four in func_80108118; a profile byte outside 0 to 2 sets nothing
    // in the last switch.
    std::int32_t p = d.chance(400) ? d.s8(byte) : d.draw() % 3;
    if (d.bit16(d.s, sf::state_flags, 0x60) && p == 2) {
        p = d.draw() % 2;
    }
    const std::uint8_t m = d.u8(d.s, sf::meter_state);
    const double ground = static_cast<double>(d.ground());
    if ((m & 0x04) != 0) {
        // With bits 2 and 3 both set the plan number is ignored: distance, situation and style
        // alone pick the command.
        if ((m & 0x08) != 0) {
            if (d.f64(of::s16_d1) < ground) {
                d.set(58);
            } else if (d.situation() == 20) {
                d.set(65);
            } else {
                d.set(styled(d) ? 1 : 2);
            }
            return;
        }
        if (p == 2 && d.s16(d.s, sf::meter2_timer) > 300 && (d.def_half(df::special_flags) & 0x0800) != 0 &&
            d.chance(d.marked(257) ? 450 : 200)) {
            d.set(75);
        } else if (d.f64(of::s16_d2) < ground) {
            d.set(58);
        } else if (d.situation() == 20) {
            d.set(65);
        } else {
            // The chance of command 1 over 2: 800 when styled with 70 or 72 marked, 500 when
            // styled with only special flag bit 0, otherwise 0.
            std::int32_t c = 0;
            if (styled(d)) {
                c = d.marked(70) || d.marked(72) ? 800 : ((d.def_half(df::special_flags) & 1) != 0 ? 500 : 0);
            }
            d.set(d.chance(c) ? 1 : 2);
        }
        return;
    }
    const std::uint32_t slot = d.self_slot();
    // Plans 0 and 1 set a command themselves, but func_80109E48 may decline, and its result is not
    // used, so plan 2 can leave the command unchanged.
    switch (p) {
    case 0: d.c(func_80109B08, slot); break;
    case 1: d.c(func_80109CF0, slot); break;
    case 2: d.c(func_80109E48, slot); break;
    default: break;
    }
}
