// 3D play overlay: the computer's situation routines for a self in stance 0x10. Against stance
// 0x20 and 0x08 they weigh attack chances from rating tables and try the self's special attacks
// by its capability bits; against stance 0x10 they choose within the command families 36/37 and
// 42/43, avoiding the one used recently.
#include "ai_stance.h"

#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;
namespace mi = tvn2::play::ai::stances::middle;

namespace {

bool active(const Decider& d) {
    return d.bit8(d.s, sf::control, 0x08);
}

// Tests the slot's meter_state, so the answer can differ from the style bit in the definition.
bool styled(const Decider& d, SlotView p) {
    return d.bit8(p, sf::meter_state, 0x04);
}

bool waiting_member(const Decider& d) {
    return d.yes(func_80149450, d.slot_number(d.s));
}

bool recent_36_or_37(const Decider& d) {
    return in_history(d, 36) || in_history(d, 37);
}

// The family check of 36: true when it set command 42.
bool family_36(const Decider& d) {
    // Command 42 is held back while 36 or 37 is in the history. False means nothing was set, and
    // the caller must go on to its next choice.
    if (!recent_36_or_37(d)) {
        d.set(42);
        return true;
    }
    return false;
}

// Against stance 0x20: the ending.
void high_ending(const Decider& d) {
    // A recent 42 or 43 leads to 115. Otherwise 36 needs the control bit, and without it the
    // routine ends with no command.
    if (in_history(d, 42) || in_history(d, 43)) {
        d.set(115);
        return;
    }
    if (active(d)) {
        d.set(36);
    }
}

// Against stance 0x08: the special attack; true when it decided.
bool special(const Decider& d) {
    return d.yes(func_80105338);
}

// Against stance 0x08, block T.
void low_tail(const Decider& d) {
    const std::int8_t b38 = d.s8(rating::b38);
    // The skill roll, a rating of 2 or 3, the even roll and a history free of 36 and 37 must all
    // hold for 42.
    if (d.chance(d.skill()) && (b38 == 2 || b38 == 3) && d.chance(500) && !recent_36_or_37(d)) {
        d.set(42);
        return;
    }
    if (active(d)) {
        d.set(36);
    }
    // Setting 36 above does not return, and this scan can set 36 for a self that is not active.
    // One matching actor is enough, hence the break.
    if (d.type(0x100)) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            const SlotView p{lw(d.rdram, first_actor) + actor_slot_size * k};
            if (d.in_use(p) && d.bit8(p, sf::control, 0x02) && d.bit8(p, sf::pool_bits, 0x02)) {
                d.set(36);
                break;
            }
        }
    }
}

// Against stance 0x08, block F (the opponent's code 15).
void low_code15(const Decider& d, std::int32_t s, bool f) {
    const std::uint32_t w34 = d.def_word(df::capabilities);
    const std::uint32_t w38 = d.def_word(df::specials);
    // With meter_state bit 0x04 the special attack depends on the specials word. If it is not
    // taken and the self is not active, the capabilities below are still tried.
    if (f) {
        if (d.chance(s) && (w38 & 0x10000000u) != 0 && special(d)) {
            return;
        }
        if (active(d)) {
            d.set(36);
            return;
        }
    }
    if (d.chance(d.skill()) && d.chance(s)) {
        // With both bits the self rolls evenly between 77 and the special attack. In the other
        // branch at most one of the bits is set, so the order of its two tests does not favour
        // either.
        if ((w34 & 0x40040u) == 0x40040u) {
            if (!d.chance(500)) {
                d.set(77);
                return;
            }
            if (special(d)) {
                return;
            }
        } else {
            if ((w34 & 0x40u) != 0 && special(d)) {
                return;
            }
            if ((w34 & 0x40000u) != 0) {
                d.set(77);
                return;
            }
        }
    }
    // An active self stops here with 36 and so never gets the chance of 42 that low_tail offers.
    if (active(d)) {
        d.set(36);
        return;
    }
    low_tail(d);
}

// Against stance 0x08, block G (the other codes).
void low_other(const Decider& d, std::int32_t s, bool f, std::int32_t c) {
    const std::uint32_t w34 = d.def_word(df::capabilities);
    const std::uint32_t w38 = d.def_word(df::specials);
    if (f) {
        if (d.chance(s)) {
            // Same scheme as for code 15, but on the specials word: 0x08000000 allows the special
            // attack, 0x20000000 allows 77, and both together are split evenly.
            if ((w38 & 0x28000000u) == 0x28000000u) {
                if (!d.chance(500)) {
                    d.set(77);
                    return;
                }
                if (special(d)) {
                    return;
                }
            } else {
                if ((w38 & 0x08000000u) != 0 && special(d)) {
                    return;
                }
                if ((w38 & 0x20000000u) != 0) {
                    d.set(77);
                    return;
                }
            }
        }
        // Code 16 takes command 2 without a roll if its bit is present. If not, it skips the 36
        // given to the other codes and goes on to the capability attacks.
        if (c == 16 && (w38 & 0x04000000u) != 0) {
            d.set(2);
            return;
        }
        if (c != 16 && active(d)) {
            d.set(36);
            return;
        }
    }
    if (d.chance(d.skill()) && d.chance(s)) {
        // The capability bits here are 0x20 and 0x20000, where code 15 uses 0x40 and 0x40000. A
        // refused special attack falls through to the near test.
        if ((w34 & 0x20020u) == 0x20020u) {
            if (!d.chance(500)) {
                d.set(77);
                return;
            }
            if (special(d)) {
                return;
            }
        } else {
            if ((w34 & 0x20u) != 0 && special(d)) {
                return;
            }
            if ((w34 & 0x20000u) != 0) {
                d.set(77);
                return;
            }
        }
    }
    if (d.near_distance() < d.f64(mi::near) && d.chance(d.by_byte(mi::near_chances, rating::b37))) {
        // The meter is multiplied by ten to make a chance: a meter of 45 rolls at 450 for the
        // close list, so a fuller meter favours it.
        d.pick(d.chance(wrap_mul(10, d.self_meter())) ? mi::close_list : mi::meter_list);
        return;
    }
    low_tail(d);
}

// Against stance 0x08, block E.
void low_attack(const Decider& d, std::int32_t s, std::int32_t c) {
    // A failed skill roll skips the attacks but still reaches the tail, where 42 asks for another
    // skill roll.
    if (!d.chance(d.skill())) {
        low_tail(d);
        return;
    }
    const bool f = styled(d, d.s);
    if (c == 15) {
        low_code15(d, s, f);
    } else {
        low_other(d, s, f, c);
    }
}

// Against stance 0x10: the finish, true when it set command 66.
bool finish(const Decider& d) {
    // A miss sets nothing, so callers that ignore the result may end without a command.
    if (d.chance(150)) {
        d.set(66);
        return true;
    }
    return false;
}

void late_finish(const Decider& d) {
    // The history decides how many tries 66 gets: one if 42 is present, two if only 43 is, and one
    // followed by a certain 36 if neither is.
    if (finish(d) || in_history(d, 42)) {
        return;
    }
    if (in_history(d, 43)) {
        finish(d);
        return;
    }
    d.set(36);
}

void family_42(const Decider& d) {
    // After a recent 42 or 43 only the roll for 66 is left; otherwise 36 is set, with no test of
    // the control bit.
    if (in_history(d, 42) || in_history(d, 43)) {
        finish(d);
        return;
    }
    d.set(36);
}

} // namespace

// Self stance 0x10 against an opponent in stance 0x20 (bit 0x0040).
void func_800FF168(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.rule(0x400) && active(d)) {
        d.set(36);
        return;
    }
    if (d.yes(func_8010355C)) {
        return;
    }
    if (d.rule(0x4)) {
        if (d.chance(d.by_byte(mi::climb59_chances, rating::b39)) && !d.bit8(d.s, sf::meter_state, 0x02)) {
            d.set(59);
        } else {
            d.pick(mi::high_list);
        }
        return;
    }
    // The flag is kept because it matters three times: for the early 42, for command 70 and for
    // the 36 given to a waiting member in another zone.
    const bool partner_rule = (d.command_flags() & 0x20) != 0;
    if (partner_rule && !d.bit8(d.o, sf::control, 0x08) && waiting_member(d)) {
        d.set(42);
        return;
    }
    if (d.situation() == 43 && d.yes(func_80106A04)) {
        return;
    }
    if (partner_rule && d.yes(func_8010ABE4)) {
        d.set(70);
        return;
    }
    // The comparison is signed and strict, so a countdown of 4 or less triggers it and 5 does not.
    // It comes before the rolls, so they cannot prevent the 36.
    if (!d.type(0x400) && active(d) && d.u8(option_bytes) != 0 && d.s32(match::countdown_value) < 5) {
        d.set(36);
        return;
    }
    const bool k = d.yes(func_801052C0);
    std::int32_t c2 = d.by_byte(mi::second_chances, rating::b38) + (d.rule(0x100) ? 150 : 0);
    std::int32_t c1 = d.by_byte(mi::first_chances, rating::b38);
    // The capability bit required for the special attack further down; only code 15 changes it, to
    // 0x100.
    std::uint32_t m = 0x80;
    if (!d.chance(d.skill())) {
        high_ending(d);
        return;
    }
    // In different zones the attack chance c1 is not used at all: the self rolls for 42, then
    // takes 36 or the ending.
    if (d.u16(d.r, field::self_zone) != d.u16(d.r, field::opponent_zone)) {
        if (d.chance(c2) && family_36(d)) {
            return;
        }
        if (active(d) || (partner_rule && waiting_member(d))) {
            d.set(36);
            return;
        }
        high_ending(d);
        return;
    }
    switch (d.situation()) {
    case 15:
        if (k) {
            c1 += 200;
        }
        m = 0x100;
        break;
    case 16:
        if (k) {
            c1 += 300;
        }
        break;
    case 20:
        // Code 20 differs from 16 only by this try for 59. A won roll is dropped if meter_state
        // bit 0x04 is set, and the case then continues with the attack chance.
        if (d.chance(d.by_byte(mi::climb59_chances, rating::b39)) && !d.bit8(d.s, sf::meter_state, 0x04)) {
            d.set(59);
            return;
        }
        if (k) {
            c1 += 300;
        }
        break;
    case 17:
    case 18:
        // Bonus first, then half: 300 with the bonus gives 250 and without it 150.
        c1 = (k ? c1 + 200 : c1) / 2;
        c2 = c2 / 2;
        break;
    default: c1 = (k ? c1 + 200 : c1) / 2; break;
    }
    if (d.chance(c1)) {
        // The even roll picks one kind of attack. If that one is refused the other is not tried,
        // and the self moves on to the roll for 42.
        if (d.chance(500)) {
            if (d.yes(func_801055CC)) {
                return;
            }
        } else if ((d.def_word(df::capabilities) & m) != 0 && d.yes(func_80105338)) {
            return;
        }
    }
    if (d.chance(c2) && family_36(d)) {
        return;
    }
    high_ending(d);
}

// Self stance 0x10 against an opponent in stance 0x08 (bit 0x0010).
void func_800FF798(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.rule(0x400) && active(d)) {
        d.set(36);
        return;
    }
    if (d.yes(func_801035DC) || d.yes(func_80103B98)) {
        return;
    }
    if (d.situation() == 43 && d.yes(func_80106A04)) {
        return;
    }
    if (d.yes(func_80104148) && d.yes(func_801042A4)) {
        return;
    }
    if (d.type(0x10000) && d.yes(func_80104B3C)) {
        return;
    }
    // With this flag func_801000FC takes over completely; its result is not read and none of the
    // chances below apply.
    if ((d.command_flags() & 0x20) != 0) {
        d.c(func_801000FC);
        return;
    }
    // Stays 0 for codes 2, 8, 11, 17 and 18, so low_attack then makes its attack rolls with a
    // chance of 0.
    std::int32_t s = 0;
    const bool k = d.yes(func_801052C0);
    const std::int32_t c = d.situation();
    switch (c) {
    case 2:
    case 8:
    case 11:
        if (d.aims_at_self() && d.chance(d.skill())) {
            d.set(d.chance(450) ? 36 : 7);
            return;
        }
        low_attack(d, s, c);
        return;
    case 15:
    case 16:
    case 20:
        s = k ? 800 : 300;
        // Command 59 needs the skill roll, an opp_state of at least 61, the table roll and a clear
        // meter_state bit 0x04. A miss goes on to the attacks with s at 800 or 300.
        if (d.chance(d.skill()) && d.opp_state() >= 61 && d.chance(d.by_byte(mi::climb_chances, rating::b39)) &&
            !styled(d, d.s)) {
            d.set(59);
            return;
        }
        low_attack(d, s, c);
        return;
    case 17:
    case 18:
        if (d.chance(d.skill()) && d.near_distance() < d.f64(mi::s17_near)) {
            d.pick(mi::close_list);
            return;
        }
        low_attack(d, s, c);
        return;
    case 26:
    case 27: d.c(func_80106B9C); return;
    default: break;
    }
    const std::int8_t b38 = d.s8(rating::b38);
    // Only codes not handled by the switch get here, and this is their early chance of 42, ahead
    // of the distance test.
    if ((b38 == 2 || b38 == 3) && d.chance(200) && !recent_36_or_37(d)) {
        d.set(42);
        return;
    }
    if (d.near_distance() > d.f64(mi::far)) {
        // Only the latest stretch of five history entries is searched for 59, not the full length,
        // so the command becomes available again sooner.
        if (d.chance(d.by_byte(mi::climb_chances, rating::b39)) && !in_history(d, 59, 5)) {
            d.set(59);
            return;
        }
        // From afar the attack chance is 600 or 300, up close 400 or 200; the higher value needs a
        // yes from func_801052C0.
        s = k ? 600 : 300;
    } else {
        s = k ? 400 : 200;
    }
    low_attack(d, s, c);
}

// Self and opponent in stance 0x10 (bit 0x0020).
void func_80100BD0(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::int32_t p = d.by_byte(mi::same_chances, rating::b38);
    if (d.rule(0x400) && active(d)) {
        d.set(36);
        return;
    }
    if (d.yes(func_8010355C)) {
        return;
    }
    // In different ring quarters 6, 66 and 70 are out of reach: it is 42 by chance, else 36 if
    // active, else nothing.
    if (d.s16(d.s, sf::ring_quarter) != d.s16(d.o, sf::ring_quarter)) {
        if (d.chance(p) && family_36(d)) {
            return;
        }
        if (active(d)) {
            d.set(36);
        }
        return;
    }
    // A distance equal to same_far already counts as far. Here a failed 42 leads to late_finish,
    // not to the close choices below.
    if (d.near_distance() >= d.f64(mi::same_far)) {
        if (d.chance(p) && family_36(d)) {
            return;
        }
        late_finish(d);
        return;
    }
    if (d.chance(300)) {
        d.set(6);
        return;
    }
    if (d.bit16(d.s, sf::state_flags, 0x10) && (d.command_flags() & 0x20) != 0 && d.yes(func_8010ABE4)) {
        d.set(70);
        return;
    }
    // Seven of ten times, taking the roll out of 1000, the close case stops here with just the
    // small chance of 66, so often no command results.
    if (!d.chance(300)) {
        finish(d);
        return;
    }
    // Reaching family_42 means that the roll was lost or that 36 or 37 was used recently; in the
    // second case it may still set 36.
    if (d.chance(p) && family_36(d)) {
        return;
    }
    family_42(d);
}
