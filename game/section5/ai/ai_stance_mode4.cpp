// 3D play overlay: the computer's situation routines that run only in mode 4 (the arena byte is
// 4): a self in stance 0x08, 0x10 or 0x20 against an opponent in none of the listed stances, and
// a self in stance 0x40 against any opponent. They answer at close range from rating tables, try
// the special attacks the self's definition allows, and otherwise fall back to the common pick.
#include "ai_stance.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace df = tvn2::play::ai::definition_field;
namespace st = tvn2::play::ai::stances;
namespace m4 = tvn2::play::ai::stances::mode4;

namespace {

// Chooses the next command for a computer-controlled slot, with one routine per pairing of self
// and opponent stance. Each routine wraps the guest memory in a Decider and walks a ladder of
// tests in a fixed order: early exits, helper routines that may take the decision, skill rolls,
// and tests of situation, distance and rated chances. The first step that fits sets a command or
// hands over to another routine, and the return after it keeps later steps from replacing that
// choice. Zones, quarters and reference points are read from the slot's record and the AI globals,
// which func_800FC1D4 refreshes before it runs the command handler.
bool carried(const Decider& d) {
    return d.bit8(d.s, sf::carrying, 0x01);
}
// Takes the slot as a parameter because the routines test the same meter bit on both the self and
// the opponent.
bool styled(const Decider& d, SlotView p) {
    return d.bit8(p, sf::meter_state, 0x04);
}
bool active(const Decider& d) {
    return d.bit8(d.s, sf::control, 0x08);
}
bool same_zone(const Decider& d) {
    return d.u16(d.r, field::self_zone) == d.u16(d.r, field::opponent_zone);
}
// Widened to double because the limits it is compared with are read as doubles through f64.
double opponent_depth(const Decider& d) {
    return static_cast<double>(d.f32(opponent_point_z));
}
double self_depth(const Decider& d) {
    return static_cast<double>(d.f32(self_point_z));
}
bool chance_by(const Decider& d, std::uint32_t table, std::uint32_t index_byte) {
    return d.chance(d.by_byte(table, index_byte));
}
// The stance-0x40 routines end the decision with command 45 while the self is out (+0x68 bit 0).
bool out_of_play(const Decider& d) {
    if (d.bit16(d.s, sf::result_flags, 0x01)) {
        d.set(45);
        return true;
    }
    return false;
}
// All three bits must hold together: 0x01 in the self's control byte, and 0x02 in both the control
// byte and the pool bits of the opponent.
bool marked_opponent(const Decider& d) {
    return d.bit8(d.s, sf::control, 0x01) && d.bit8(d.o, sf::control, 0x02) && d.bit8(d.o, sf::pool_bits, 0x02);
}
// The partner rule's common tests: the pair rule on, the self takes part, slot 2 or 3.
bool partner_side(const Decider& d) {
    // Testing bit 2 of the slot number passes 2 (binary 10) and 3 (binary 11) and rejects 0 and 1.
    // func_80148610 is asked only once command flag 0x20 is known to be set.
    return (d.command_flags() & 0x20) != 0 && !d.yes(func_80148610, d.s) && (d.slot_number(d.s) & 2u) != 0;
}
// The opponent is active, aims elsewhere, and its partner stands in stance 0x10 on side 2 or 3.
bool opponent_partner_ready(const Decider& d) {
    // func_800FC1D4 stores this address through slot_or_scratch on every step, from the pair mate
    // of the slot the self faces.
    const SlotView p{d.u32(opponent_partner)};
    return d.bit8(d.o, sf::control, 0x08) && !d.aims_at_self() && d.bit16(p, sf::state_flags, 0x10) &&
           d.bit16(p, sf::ring_quarter, 0x02);
}
std::int32_t climb_chance(const Decider& d) {
    return d.by_byte(st::climb_chances, rating::b39);
}

} // namespace

// Self stance 0x08 against an opponent in no listed stance (bit 0x0008).
void func_80101334(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    // A yes here ends the routine with nothing more set, so the chances below are not even worked
    // out.
    if (d.yes(func_8010355C)) {
        return;
    }
    std::int32_t c1 = d.by_byte(m4::first_chances, rating::b38);
    // The 100 for rule 0x100 is added before the factors below, so it is scaled along with the
    // table value.
    std::int32_t c2 = d.by_byte(m4::second_chances, rating::b38) + (d.rule(0x100) ? 100 : 0);
    // The two factors stack: when both slots have the meter bit, the opponent's factor works on
    // the result of the self's factor.
    if (styled(d, d.s)) {
        c1 = scaled(d.f64(m4::styled_self), c1);
        c2 = scaled(d.f64(m4::styled_self), c2);
    }
    if (styled(d, d.o)) {
        c1 = scaled(d.f64(m4::styled_opponent), c1);
        c2 = scaled(d.f64(m4::styled_opponent), c2);
    }
    // Counts action 27 among the first 16 entries of the opponent's action history. The last
    // argument has to be 0, since func_800FCC98 returns 0 for any other value.
    const auto n = static_cast<std::int32_t>(d.c(func_800FCC98, d.slot_number(d.o), 27, 16, 0));
    if (n >= 3) {
        // The count itself is a multiplier, so before truncation 6 repeats weigh twice as much as
        // 3. Below 3 repeats c2 is left as it is.
        c2 = trunc_s32(d.f64(m4::repeats) * static_cast<double>(c2) * static_cast<double>(n));
    }
    std::int32_t s = 0;
    // k matters only in situations 15, 16 and 20, yet the call is made before the skill roll and
    // the switch, whatever the situation.
    const bool k = d.yes(func_801052C0);
    // A failed skill roll throws away the chances built above and leaves the choice to the general
    // list.
    if (!d.chance(d.skill())) {
        d.pick(st::general_list);
        return;
    }
    const std::int32_t c = d.situation();
    const std::uint32_t w34 = d.def_word(df::capabilities);
    const std::uint16_t h38 = d.def_half(df::special_flags);
    switch (c) {
    case 2:
    case 8:
        // When this test fails the case breaks with s still 0, so the special attack block sets
        // nothing and the close-range tests get their turn.
        if (d.aims_at_self() && d.near_distance() < d.f64(m4::s8_near)) {
            if (d.bit8(d.o, sf::carrying, 0x01)) {
                d.pick(m4::close_list);
            } else {
                d.set(7);
            }
            return;
        }
        break;
    case 11:
        if (d.aims_at_self() && d.near_distance() < d.f64(m4::s11_near)) {
            d.set(24);
            return;
        }
        break;
    case 15:
        if (k) {
            c1 += 200;
        }
        if (!styled(d, d.s)) {
            // s is a two-bit set: 1 allows func_80105338, 2 allows command 47, 3 allows both. For
            // example, capabilities 0x40040 give 1 + 2 = 3.
            s = ((w34 & 0x40u) != 0 ? 1 : 0) + ((w34 & 0x40000u) != 0 ? 2 : 0);
        } else {
            // With the meter bit set, situation 15 reads one flag only, so s is at most 1 and
            // command 47 cannot come from the special attack block.
            s = (h38 & 0x1000u) != 0 ? 1 : 0;
        }
        break;
    case 26:
    case 27: d.c(func_80106B9C); return;
    default:
        if ((c == 16 || c == 20) && k) {
            c1 += 200;
        }
        if (!styled(d, d.s)) {
            // Same coding of s as in situation 15, but from other bits: 0x20 for the first attack
            // and 0x20000 for the second.
            s = ((w34 & 0x20u) != 0 ? 1 : 0) + ((w34 & 0x20000u) != 0 ? 2 : 0);
        } else {
            s = ((h38 & 0x0800u) != 0 ? 1 : 0) + ((h38 & 0x2000u) != 0 ? 2 : 0);
        }
        break;
    }
    // With s at 1, a refusal by func_80105338 falls through to the close-range tests. With s at 3,
    // a failed 500 roll or a refusal still ends in command 47, so the block always decides.
    if (d.chance(c1) && opponent_depth(d) < d.f64(m4::opponent_depth)) {
        if (s == 1) {
            if (d.yes(func_80105338)) {
                return;
            }
        } else if (s == 2) {
            d.set(47);
            return;
        } else if (s == 3) {
            if (d.chance(500) && d.yes(func_80105338)) {
                return;
            }
            d.set(47);
            return;
        }
    }
    const std::uint16_t os = d.stance(d.o);
    // The opponent's stance bits veto answers: 0x01 rules out this whole block, 0x04 rules out 6,
    // 12 and 13, and 0x02 rules out 1. With os at 0x04 and u true nothing is set, and control goes
    // on to the depth test.
    if (c != 15 && (os & 0x01) == 0) {
        // Distances from near up to and including far match neither branch, so they set nothing
        // here.
        if (d.near_distance() < d.f64(m4::near)) {
            if (chance_by(d, st::near_chances, rating::b37)) {
                const bool u = chance_by(d, st::level_chances, rating::level);
                if (u && (os & 0x04) == 0) {
                    // x weighs command 12 against 6: 850 in situation 16, 600 in 17 and 18, 200 in
                    // the others. The outer test has already excluded 15.
                    const std::int32_t x = c == 16 ? 850 : (c == 17 || c == 18 ? 600 : 200);
                    d.set(d.chance(x) ? 12 : 6);
                    return;
                }
                if (!u && (os & 0x02) == 0) {
                    d.set(1);
                    return;
                }
            }
        } else if (d.near_distance() > d.f64(m4::far) && (os & 0x04) == 0 &&
                   d.bit32(d.o, st::contact_directions, 0x400) && d.chance(300)) {
            d.set(13);
            return;
        }
    }
    if (self_depth(d) < d.f64(m4::self_depth) && !carried(d) && d.chance(climb_chance(d))) {
        d.set(59);
        return;
    }
    // Command 44 is held back while 38 or 39 is in the history. func_8010325C does the reverse and
    // holds back 39 while 44 is there.
    if (d.chance(c2) && !in_history(d, 38) && !in_history(d, 39)) {
        d.set(44);
        return;
    }
    d.pick(st::general_list);
}

// Self stance 0x10 against an opponent in no listed stance (bit 0x0080).
void func_80101A68(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    // Tested ahead of func_8010355C, so with this rule and the control bit set, command 36 wins
    // over every other answer.
    if (d.rule(0x400) && active(d)) {
        d.set(36);
        return;
    }
    if (d.yes(func_8010355C)) {
        return;
    }
    // Once these tests pass the routine returns either way. If func_8010ABE4 answers no, no
    // command is set here.
    if (partner_side(d) && d.u16(d.r, field::self_quarter) == 0 && opponent_partner_ready(d)) {
        if (d.yes(func_8010ABE4)) {
            d.set(70);
        }
        return;
    }
    if (same_zone(d)) {
        // Unlike the other routines, a failed skill roll here returns without picking from the
        // general list.
        if (!d.chance(d.skill())) {
            return;
        }
        if (d.near_distance() >= d.f64(m4::middle_far)) {
            d.set(133);
            return;
        }
        switch (d.situation()) {
        case 8:
        // The && binds tighter than the conditional, so 36 needs both the 350 roll and the control
        // bit; if either fails the result is 7.
        case 11: d.set(d.chance(350) && active(d) ? 36 : 7); break;
        case 15:
        case 16:
        case 20: d.set(133); break;
        case 17:
        case 18: d.set(6); break;
        default: d.set(chance_by(d, st::near_chances, rating::b37) ? 6 : 133); break;
        }
        return;
    }
    // Reached only when the zones differ. With command flag 0x20 set the routine stops without a
    // command.
    if ((d.command_flags() & 0x20) != 0) {
        return;
    }
    if (carried(d)) {
        d.set(36);
        return;
    }
    // Only a self that is not carrying gets as far as the climb roll; a carrying one has already
    // been given 36.
    d.set(d.chance(climb_chance(d)) ? 59 : 36);
}

// Self stance 0x20 against an opponent in no listed stance (bit 0x0800).
void func_80101CAC(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    // Shared by three outcomes below, so that each of them makes the same 500 roll between
    // commands 40 and 41.
    const auto choice = [&d] { d.set(d.chance(500) ? 40 : 41); };
    // func_8010355C is asked only after func_80104F7C has answered no, so the first has priority.
    if (d.yes(func_80104F7C) || d.yes(func_8010355C)) {
        return;
    }
    if (marked_opponent(d)) {
        d.set(37);
        return;
    }
    if (carried(d) && d.s8(rating::b38) == 3 && d.bit16(d.o, sf::state_flags, 0x08)) {
        d.set(41);
        return;
    }
    if (d.bit8(d.s, sf::meter_state, 0x02)) {
        choice();
        return;
    }
    if (!same_zone(d)) {
        if (carried(d)) {
            d.set(36);
            return;
        }
        // The two tests below set x to 0 instead of returning, so the code still reaches the roll
        // and, when that fails, the choice between 59 and 36.
        std::int32_t x = class_chance(d, m4::high_run_chances, st::class_factors);
        if (d.bit16(d.s, sf::result_flags, 0x01)) {
            x = 0;
        }
        // func_80149450 is consulted only while command flag 0x20 is set; without the flag x
        // stands.
        if ((d.command_flags() & 0x20) != 0 && !d.yes(func_80149450, d.slot_number(d.s))) {
            x = 0;
        }
        if (d.chance(x)) {
            d.set(112);
        } else {
            d.set(d.chance(climb_chance(d)) ? 59 : 36);
        }
        return;
    }
    if (!d.chance(d.skill())) {
        d.pick(st::general_list);
        return;
    }
    const std::int32_t c = d.situation();
    const std::uint16_t os = d.stance(d.o);
    if (c != 15 && (os & 0x01) == 0 && chance_by(d, st::near_chances, rating::b37)) {
        // Once this roll passes, the command 1 branch is closed. If stance bit 0x04 or the
        // distance then rules out 6, 12 and 13, control drops to the switch.
        if (chance_by(d, st::level_chances, rating::level)) {
            if ((os & 0x04) == 0) {
                const bool s = carried(d);
                if (d.near_distance() < d.f64(m4::high_near)) {
                    // Command 12 needs both carrying and situation 16; any other combination at
                    // this range gives 6.
                    d.set(s && c == 16 ? 12 : 6);
                    return;
                }
                if (s && d.near_distance() > d.f64(m4::high_far)) {
                    const std::uint16_t q = d.u16(d.r, field::self_quarter);
                    // Quarter 3 looks for bit 0x200 and quarter 0 for 0x100. Quarters 1 and 2 get
                    // mask 0, which can never match, so command 13 is ruled out there.
                    const std::uint16_t mask = q == 3 ? 0x200 : (q == 0 ? 0x100 : 0);
                    if ((d.u16(d.o, st::contact_directions_high) & mask) != 0) {
                        d.set(13);
                        return;
                    }
                }
            }
        } else if (d.near_distance() < d.f64(m4::high_close) && !carried(d) && (os & 0x02) == 0) {
            d.set(1);
            return;
        }
    }
    switch (c) {
    case 8:
        if (d.near_distance() < d.f64(m4::high_s8) && !d.bit8(d.o, sf::carrying, 0x01)) {
            d.set(chance_by(d, st::near_chances, rating::b37) ? 56 : 57);
        } else {
            d.pick(st::general_list);
        }
        return;
    case 15:
    case 16:
    case 20:
        // With result flag bit 0 set, only command 1 is possible, and only when the opponent is
        // close and lacks stance bit 0x02. Otherwise the routine returns without a command.
        if (!d.bit16(d.s, sf::result_flags, 0x01)) {
            choice();
        } else if (d.near_distance() < d.f64(m4::high_s15) && (os & 0x02) == 0) {
            d.set(1);
        }
        return;
    case 27: d.c(func_80106B9C); return;
    default:
        if (d.chance(200)) {
            choice();
        } else {
            d.pick(st::general_list);
        }
        return;
    }
}

// Self stance 0x40 against an opponent in stance 0x08 (bit 0x1000).
void func_8010232C(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    // out_of_play comes first and has already set 45 when it answers true, so func_8010355C is
    // then not asked.
    if (out_of_play(d) || d.yes(func_8010355C)) {
        return;
    }
    // With this flag the whole decision passes to func_801000FC and nothing below runs.
    if ((d.command_flags() & 0x20) != 0) {
        d.c(func_801000FC);
        return;
    }
    if (marked_opponent(d)) {
        d.set(39);
        return;
    }
    if (!d.chance(d.skill())) {
        d.pick(st::general_list);
        return;
    }
    // The control bit is required for both alternatives: carrying with rating 3, or the meter bit.
    if (active(d) && ((carried(d) && d.s8(rating::b38) == 3) || d.bit8(d.s, sf::meter_state, 0x02))) {
        d.set(39);
        return;
    }
    const std::int32_t c = d.situation();
    // Starting value for the roll after the switch. Situations 16 and 20 raise it to 1000, while
    // 8, 11, 15, 26 and 27 return before it is used.
    std::int32_t x = 500;
    switch (c) {
    case 8:
    case 11: {
        // The two situations share one body. 8 pairs low_s8 with b35 and command 7, and 11 pairs
        // low_s11 with b36 and command 24, so the three selections must change together.
        const bool s8 = c == 8;
        if (d.aims_at_self() && d.near_distance() < d.f64(s8 ? m4::low_s8 : m4::low_s11) &&
            chance_by(d, st::attack_chances, s8 ? rating::b35 : rating::b36)) {
            d.set(s8 ? 7 : 24);
        } else {
            d.pick(st::general_list);
        }
        return;
    }
    case 15:
        // The depth test guards the call: at or below low_depth func_80108FB4 is not tried and
        // command 39 follows at once.
        if (opponent_depth(d) > d.f64(m4::low_depth) && d.yes(func_80108FB4, 2)) {
            return;
        }
        d.set(39);
        return;
    case 16:
    case 20: x = 1000; break;
    case 26:
    case 27: d.c(func_80106B9C); return;
    default: break;
    }
    // A failed roll skips all the close and far answers and goes straight to the run and climb
    // chances.
    if (d.chance(x)) {
        const std::uint16_t os = d.stance(d.o);
        if (d.near_distance() < d.f64(m4::low_near) && (os & 0x01) == 0 &&
            chance_by(d, st::near_chances, rating::b37)) {
            // Here a failed level roll or stance bit 0x04 still leaves command 1 open. With os at
            // 0x04 the result is 1; with os at 0x06 neither is allowed and the tests go on.
            if (chance_by(d, st::level_chances, rating::level) && (os & 0x04) == 0) {
                d.set(c == 16 ? 12 : 6);
                return;
            }
            if ((os & 0x02) == 0) {
                d.set(1);
                return;
            }
        }
        if (opponent_depth(d) > d.f64(m4::low_offer_depth) && d.yes(func_8010A034)) {
            return;
        }
        // Command 13 needs distance, contact bit 0x800 and a first coordinate within low_side of 0
        // on either side, hence the absolute value.
        if (d.near_distance() > d.f64(m4::low_far) &&
            static_cast<double>(std::fabs(d.f32(opponent_point))) < d.f64(m4::low_side) &&
            d.bit32(d.o, st::contact_directions, 0x800)) {
            d.set(13);
            return;
        }
        if (!in_history(d, 44)) {
            d.set(39);
            return;
        }
    }
    // A carrying self skips both 112 and 59 and ends at the general list.
    if (!carried(d)) {
        if (chance_by(d, m4::low_run_chances, rating::b38)) {
            d.set(112);
            return;
        }
        if (d.chance(climb_chance(d))) {
            d.set(59);
            return;
        }
    }
    d.pick(st::general_list);
}

// Self stance 0x40 against an opponent in stance 0x10 (bit 0x2000).
void func_80102970(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (out_of_play(d) || d.yes(func_8010355C)) {
        return;
    }
    // The same tests as partner_side, but without asking whether the opponent's partner is ready.
    // If func_8010ABE4 answers no the routine carries on, where func_80101A68 and func_8010325C
    // return.
    if ((d.command_flags() & 0x20) != 0 && !d.yes(func_80148610, d.s) && (d.slot_number(d.s) & 2u) != 0) {
        if (self_depth(d) > d.f64(m4::middle_depth)) {
            d.set(134);
            return;
        }
        if (d.yes(func_8010ABE4)) {
            d.set(70);
            return;
        }
    }
    if (!d.chance(d.skill())) {
        d.pick(st::general_list);
        return;
    }
    // Both chances are worked out once because they serve twice: in full when the zones differ,
    // and halved in the same zone.
    const std::int32_t c1 = class_chance(d, m4::middle_run_chances, st::class_factors);
    const std::int32_t c2 = climb_chance(d);
    if (!same_zone(d)) {
        if (carried(d)) {
            d.set(39);
        } else if (d.chance(c1)) {
            d.set(112);
        } else {
            d.set(d.chance(c2) ? 59 : 39);
        }
        return;
    }
    const std::int32_t c = d.situation();
    if (c == 26) {
        d.c(func_80106B9C);
        return;
    }
    if (c == 8 && d.near_distance() < d.f64(m4::middle_s8) && chance_by(d, st::attack_chances, rating::b35)) {
        d.set(7);
        return;
    }
    const std::uint16_t os = d.stance(d.o);
    if (d.near_distance() < d.f64(m4::middle_near) && (os & 0x01) == 0 && chance_by(d, st::near_chances, rating::b37)) {
        if (chance_by(d, st::level_chances, rating::level) && (os & 0x04) == 0) {
            d.set(d.chance(500) ? 12 : 6);
            return;
        }
        if ((os & 0x02) == 0) {
            d.set(1);
            return;
        }
    }
    // Written as a negated greater-than, so a distance equal to the limit, or one that is not a
    // number, also goes to the general list.
    if (!(d.near_distance() > d.f64(m4::middle_far_top))) {
        d.pick(st::general_list);
        return;
    }
    if (chance_by(d, st::near_chances, rating::b37) && chance_by(d, st::level_chances, rating::level) &&
        (os & 0x04) == 0) {
        d.set(13);
        return;
    }
    if (carried(d)) {
        d.pick(st::general_list);
        return;
    }
    // Integer division drops the remainder, so a chance of 301 is rolled as 150.
    if (d.chance(c1 / 2)) {
        d.set(112);
        return;
    }
    if (d.chance(c2 / 2)) {
        d.set(59);
        return;
    }
    d.pick(st::general_list);
}

// Self stance 0x40 against an opponent in stance 0x20 (bit 0x4000).
void func_80102DCC(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (out_of_play(d) || d.yes(func_8010355C)) {
        return;
    }
    if (!d.rule(0x404)) {
        // The order counts: table value, then 150 for the rule, then the factors, then 1000 for a
        // carrying self, which replaces all of it. A table value of 200 under rule 0x100 enters
        // the factors as 350.
        std::int32_t x = d.by_byte(m4::top_chances, rating::b38) + (d.rule(0x100) ? 150 : 0);
        if (styled(d, d.s)) {
            x = scaled(d.f64(m4::top_styled_self), x);
        }
        if (styled(d, d.o)) {
            x = scaled(d.f64(m4::top_styled_opponent), x);
        }
        if (carried(d)) {
            x = 1000;
        }
        // This roll comes before the skill roll, so a low skill does not hold back command 45.
        if (d.chance(x)) {
            d.set(45);
            return;
        }
    }
    if (!d.chance(d.skill())) {
        d.pick(st::general_list);
        return;
    }
    const std::int32_t c1 = class_chance(d, m4::top_run_chances, st::class_factors);
    const std::int32_t c2 = climb_chance(d);
    if (!same_zone(d)) {
        if (carried(d)) {
            d.set(38);
        } else if (d.chance(c1)) {
            d.set(112);
        } else {
            d.set(d.chance(c2) ? 59 : 38);
        }
        return;
    }
    const std::int32_t c = d.situation();
    // The rated roll stands before the distance test, so in situation 8 it is made at any range.
    if (c == 8 && chance_by(d, st::attack_chances, rating::b35) && d.near_distance() < d.f64(m4::top_s8)) {
        d.set(carried(d) && d.s8(rating::b38) == 3 ? 54 : 7);
        return;
    }
    if (c == 11 && d.near_distance() < d.f64(m4::top_s11)) {
        d.set(54);
        return;
    }
    // The run and climb chances belong to the else branch. A near self that is carrying, or that
    // faces an opponent with stance bit 0x01 or 0x04, therefore goes to the general list without
    // trying them.
    if (d.near_distance() < d.f64(m4::top_near)) {
        const std::uint16_t os = d.stance(d.o);
        // Mask 0x05 asks for stance bits 0x01 and 0x04 to be clear together; a stance of 0x02
        // alone still passes.
        if ((os & 0x05) == 0 && !carried(d)) {
            if (d.near_distance() < d.f64(m4::top_close) && chance_by(d, st::near_chances, rating::b37)) {
                // Command 6 needs the closer range and both rolls; every other path through this
                // block gives 98.
                d.set(chance_by(d, st::level_chances, rating::level) ? 6 : 98);
            } else {
                d.set(98);
            }
            return;
        }
    } else if (!carried(d)) {
        if (d.chance(c1 / 2)) {
            d.set(112);
            return;
        }
        if (d.chance(c2 / 2)) {
            d.set(59);
            return;
        }
    }
    d.pick(st::general_list);
}

// Self stance 0x40 against an opponent in no listed stance (bit 0x8000).
void func_8010325C(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (out_of_play(d) || d.yes(func_8010355C)) {
        return;
    }
    // Once both tests pass the decision ends here: 134 above open_depth, otherwise 70 if
    // func_8010ABE4 agrees, otherwise no command from this routine.
    if (partner_side(d) && opponent_partner_ready(d)) {
        if (self_depth(d) > d.f64(m4::open_depth)) {
            d.set(134);
        } else if (d.yes(func_8010ABE4)) {
            d.set(70);
        }
        return;
    }
    std::int32_t x = d.by_byte(m4::open_chances, rating::b38);
    const std::int32_t c = d.situation();
    if (c == 15 || c == 16 || c == 20) {
        // Situations 15, 16 and 20 halve the chance of command 39, rounding down, so 75 becomes
        // 37.
        x = x / 2;
    }
    if (!styled(d, d.s) && !in_history(d, 44) && d.chance(x)) {
        d.set(39);
        return;
    }
    if (carrier_faces_self(d)) {
        // The skill roll only chooses between command 106 and the turn list; both ways end the
        // decision.
        if (d.chance(d.skill())) {
            d.set(106);
        } else {
            d.pick(ai::sectors::turn_list);
        }
        return;
    }
    // func_800FE1DC is asked only when the opponent has the meter bit.
    if (styled(d, d.o) && d.yes(func_800FE1DC)) {
        return;
    }
    if (d.yes(func_80107148)) {
        return;
    }
    // The last resort here is func_800FDB50, not a direct pick from the general list as in the
    // other stance 0x40 routines.
    d.c(func_800FDB50);
}
