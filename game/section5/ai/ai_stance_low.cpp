// 3D play overlay: the computer's situation routines for a self in stance 0x08. Against an
// opponent in stance 0x08 or 0x10 it gives the partner chain and the tag test the first word,
// answers a few opponent situations, helps an ally in action 83 and otherwise hands over to the
// general deciders; against stance 0x20 it weighs two attack chances and ends in command 43 or
// the closing tail.
#include "ai_stance.h"

#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;
namespace lo = tvn2::play::ai::stances::low;

namespace {

constexpr std::uint32_t ally_action = 83;

SlotView actor(const Decider& d, std::uint32_t k) {
    // The mask wraps the index to the four actor slots, so a slot number or a faced value can be
    // passed without a range check.
    return SlotView{lw(d.rdram, first_actor) + actor_slot_size * (k & 3u)};
}

bool ally_chance(const Decider& d) {
    const std::int32_t c = d.situation();
    // Codes 15, 16 and 20 roll at full skill and the rest at half, rounded down: a skill of 301
    // gives 150.
    return d.chance(c == 15 || c == 16 || c == 20 ? d.skill() : d.skill() / 2);
}

bool both_styled(const Decider& d, SlotView p) {
    return d.bit8(d.s, sf::meter_state, 0x04) && d.bit8(p, sf::meter_state, 0x04);
}

bool plain_style(const Decider& d, SlotView p) {
    // This looks at the definition's style word, while both_styled looks at the meter_state of the
    // slots; help_ally needs both tests.
    return (d.u32(d.definition(p), df::style) & 0x04) == 0;
}

// An ally in action 83 next to the self; true when the routine ends.
bool help_ally(const Decider& d) {
    const std::uint32_t f = d.u32(match_rule_word);
    // Keeps the stance bits 0x08 to 0x40 that self and opponent have in common. Only the scan over
    // all slots uses it.
    const std::uint16_t shared = d.stance(d.s) & d.stance(d.o) & 0x78;
    if ((f & 0x300) != 0) {
        // With bit 0x200 the ally is the actor at second_actor. Otherwise the slot number is
        // flipped by 2, which pairs 0 with 2 and 1 with 3.
        const std::uint32_t a =
            (f & 0x200) != 0 ? d.slot_number(SlotView{d.u32(second_actor)}) : (d.slot_number(d.s) ^ 2u);
        const SlotView p = actor(d, a);
        // One failed test returns false, so the caller carries on with its remaining deciders.
        // Under these rules only this one ally is considered.
        if (!plain_style(d, p) || !d.in_use(p) || !d.bit16(p, sf::state_flags, 0x08) ||
            d.u16(p, sf::action) != ally_action || !d.bit32(p, sf::flag_word, 0x04) || both_styled(d, p)) {
            return false;
        }
        // When self and ally face the same actor, the self needs to be near its own opponent and
        // sets command 1 without a roll. Otherwise the distance to the ally counts, and
        // ally_chance decides.
        if (d.u32(p, sf::faced) == d.u32(d.s, sf::faced)) {
            if (distance_between(d, self_point, opponent_point) < d.f64(lo::ally_near)) {
                d.set(1);
                return true;
            }
            return false;
        }
        if (distance_between(d, self_point, p + sf::reference_point) < d.f64(lo::ally_far) && ally_chance(d)) {
            d.c(func_801040D0);
            return true;
        }
        return false;
    }
    // Without a fixed ally the slots are searched in rising order and the first one that leads to
    // an answer wins. An ally that fails a test is passed over, not taken as the end of the
    // search.
    for (std::uint32_t i = 0; i < 4; ++i) {
        const SlotView p = actor(d, i);
        if (both_styled(d, p) || !plain_style(d, p) || !d.in_use(p) || p == d.s || d.bit16(p, sf::state_flags, 0x01) ||
            d.u16(p, sf::action) != ally_action || !d.bit32(p, sf::flag_word, 0x04)) {
            continue;
        }
        if (d.u32(p, sf::faced) == d.u32(d.s, sf::faced)) {
            if (shared != 0 && distance_between(d, self_point, opponent_point) < d.f64(lo::ally_scan)) {
                d.set(1);
                return true;
            }
            continue;
        }
        // The distance is measured to the actor the ally faces, not to the ally, and the self must
        // share a stance bit with that actor. The roll comes last, so each ally that gets this far
        // has its own roll.
        const SlotView q = actor(d, d.u32(p, sf::faced));
        if (distance_between(d, self_point, q + sf::reference_point) < d.f64(lo::ally_scan) &&
            (d.stance(d.s) & d.stance(q) & 0x78) != 0 && ally_chance(d)) {
            d.c(func_801040D0);
            return true;
        }
    }
    return false;
}

// The closing tail of the routine against stance 0x20.
void closing_tail(const Decider& d) {
    // Even a won roll gives way to the list when meter_state bit 0x02 is set.
    if (d.chance(d.by_byte(lo::tail_chances, rating::b39)) && !d.bit8(d.s, sf::meter_state, 0x02)) {
        d.set(59);
        return;
    }
    d.pick(lo::tail_list);
}

bool recent_36_or_37(const Decider& d) {
    return in_history(d, 36) || in_history(d, 37);
}

} // namespace

// Self stance 0x08 against an opponent in stance 0x08 (bit 0x0001) or 0x10 (bit 0x0002).
void func_800FD3DC(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.yes(func_8010355C)) {
        return;
    }
    if (d.yes(func_8010AA38, d.s)) {
        d.set(71);
        return;
    }
    // The answers in this block are optional. If none of them returns, the self continues with the
    // situation codes below.
    if ((d.reaction() & 0x0002) != 0) {
        if ((d.command_flags() & 0x40) != 0 && d.near_distance() > d.f64(lo::tag_far)) {
            d.set(13);
            return;
        }
        // The roll of 200 opens two answers in turn: 43, which is barred while 36 or 37 is in the
        // history, then 13, which needs a distance above lo::far.
        if (!d.rule(0x404) && d.chance(200)) {
            if (d.chance(d.by_byte(lo::run_chances, rating::b38)) && !recent_36_or_37(d)) {
                d.set(43);
                return;
            }
            if (d.near_distance() > d.f64(lo::far)) {
                d.set(13);
                return;
            }
        }
    }
    const std::int32_t c = d.situation();
    if (c == 26 || c == 27) {
        d.c(func_80106B9C);
        return;
    }
    if (c == 21 || c == 31) {
        d.c(func_801064B0);
        return;
    }
    // Unlike the codes above, 43 ends the routine only if func_80106A04 accepts it.
    if (c == 43 && d.yes(func_80106A04)) {
        return;
    }
    if (c == 45) {
        const double dist = d.near_distance();
        // Code 45 is settled wholly by distance: beyond react_far a reaction, from press_far up to
        // and including react_far command 58, and closer a roll between 12 and 1.
        if (dist > d.f64(lo::react_far)) {
            d.react(1);
        } else if (dist >= d.f64(lo::press_far)) {
            d.set(58);
        } else {
            d.set(d.chance(d.by_byte(lo::press_chances, rating::b37)) ? 12 : 1);
        }
        return;
    }
    if ((d.reaction() & 0x0002) != 0 && d.bit8(d.s, sf::meter_state, 0x04)) {
        d.set(d.near_distance() > d.f64(lo::styled_far) ? 58 : 2);
        return;
    }
    if (d.yes(func_800FE9E4)) {
        return;
    }
    // help_ally may set a command or call another decider, so it must run only after the style
    // test has passed, and a true result has to end the routine.
    if (plain_style(d, d.s) && help_ally(d)) {
        return;
    }
    if (d.yes(func_80106D68)) {
        return;
    }
    if (d.bit8(d.o, sf::meter_state, 0x04) && d.yes(func_800FE1DC)) {
        return;
    }
    d.c(func_800FDB50);
}

// Self stance 0x08 against an opponent in stance 0x20 (bit 0x0004).
void func_800FEAA0(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.yes(func_8010355C)) {
        return;
    }
    // This rule leaves before any attack chance is worked out, so only 59 or the tail list
    // remains.
    if (d.rule(0x4)) {
        closing_tail(d);
        return;
    }
    // With control bit 0x08 clear on both sides the routine ends here: mate_hold_bits decide
    // between 43 and an even choice of 51 or 35.
    if (!d.bit8(d.s, sf::control, 0x08) && !d.bit8(d.o, sf::control, 0x08)) {
        if (!d.bit8(d.s, sf::mate_hold_bits, 0x03)) {
            d.set(43);
        } else {
            d.set(d.chance(500) ? 51 : 35);
        }
        return;
    }
    if (d.type(0x200)) {
        // One actor other than the self without state flag 0x20 is enough to cancel this early 43.
        bool all_high = true;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const SlotView p{lw(rdram, first_actor) + actor_slot_size * k};
            if (p != d.s && !d.bit16(p, sf::state_flags, 0x20)) {
                all_high = false;
            }
        }
        if (all_high && !recent_36_or_37(d)) {
            d.set(43);
            return;
        }
    }
    // The bonus of 150 goes in before the scaling below, so it shrinks or grows with the rest: 200
    // plus 150 at a factor of 0.5 gives 175.
    std::int32_t c2 = d.by_byte(lo::second_chances, rating::b38) + (d.rule(0x100) ? 150 : 0);
    std::int32_t c1 = d.by_byte(lo::first_chances, rating::b38);
    if (d.bit8(d.s, sf::meter_state, 0x04)) {
        c1 = scaled(d.f64(lo::styled_self), c1);
        c2 = scaled(d.f64(lo::styled_self), c2);
    }
    // Both factors apply in turn when self and opponent both have the bit, with a truncation after
    // each.
    if (d.bit8(d.o, sf::meter_state, 0x04)) {
        c1 = scaled(d.f64(lo::styled_opponent), c1);
        c2 = scaled(d.f64(lo::styled_opponent), c2);
    }
    if (d.situation() == 43 && d.yes(func_80106A04)) {
        return;
    }
    // func_801052C0 is called before the skill roll, so it runs even when the roll then sends the
    // self to the tail. Its answer only raises c1.
    const bool k = d.yes(func_801052C0);
    if (!d.chance(d.skill())) {
        closing_tail(d);
        return;
    }
    const std::uint32_t self_slot = d.slot_number(d.s);
    switch (d.situation()) {
    case 11:
        // Code 11 drops the chance of 43 at the end but keeps c1 at its full value, unlike the
        // default case.
        c2 = 0;
        if (d.aims_at_self() && d.near_distance() < d.f64(lo::s11_near) &&
            d.chance(d.by_byte(lo::s11_chances, rating::b36))) {
            d.set(54);
            return;
        }
        break;
    case 15:
        if (k) {
            // A table value of 250 becomes 450. If the roll or the attack fails here, the same
            // raised c1 is rolled once more after the switch.
            c1 += 200;
        }
        if (d.chance(c1) && d.yes(func_8010A0DC, self_slot)) {
            return;
        }
        break;
    case 16:
    case 20:
        if (k) {
            c1 += 300;
        }
        if (d.chance(c1) && d.yes(func_8010A2F0, self_slot)) {
            return;
        }
        break;
    case 17:
    case 18:
        // The bonus is halved along with the base: 250 and 200 give 225, while c2 is halved on its
        // own.
        c1 = (k ? c1 + 200 : c1) / 2;
        c2 = c2 / 2;
        break;
    default: c1 = (k ? c1 + 200 : c1) / 2; break;
    }
    if (d.chance(c1)) {
        // A lost roll or a refusal by func_80105950 still leaves func_8010A2F0 to be tried.
        if (d.chance(300) && d.yes(func_80105950, 2)) {
            return;
        }
        if (d.yes(func_8010A2F0, self_slot)) {
            return;
        }
    }
    const std::uint8_t mode = d.u8(option_bytes);
    if (mode == 1 || mode == 2) {
        const std::uint32_t limits = mode == 1 ? ai::ring_edge::clock_mode1 : ai::ring_edge::clock_mode2;
        // The countdown has to be above the limit: with a limit of 30, 31 keeps c2 and 30 clears
        // it. This affects only command 43, since the attacks were rolled already.
        if (!(d.s32(match::countdown_value) > d.by_byte(limits, rating::b38))) {
            c2 = 0;
        }
    }
    if (!d.chance(c2) || recent_36_or_37(d)) {
        closing_tail(d);
        return;
    }
    d.set(43);
}
