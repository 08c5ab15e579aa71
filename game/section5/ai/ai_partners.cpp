// 3D play overlay: the computer's deciders for the other participants of a team match: stepping
// back from a third participant, joining its partner, a combined move with the partner, and the
// opponent's side. The chain tries them in a fixed order and stops at the first that decides;
// several accept by pressing C-right through the button step without setting a command.
#include "ai_decider.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace pt = tvn2::play::ai::partners;

namespace {

// Third float of a slot's reference point, the same component that self_point + 8 gives for the
// self, so the two can be compared directly.
constexpr auto joint_z = sf::reference_point[2];

// The base address is read from guest memory on each call and k is not range-checked. Callers pass
// a loop index below slot_count or a slot number masked with 3.
SlotView actor_at(const Decider& d, std::uint32_t k) {
    return SlotView{d.u32(first_actor) + actor_slot_size * k};
}

// The button step, then 1.
void accept(const Decider& d) {
    // The button step writes no result of its own and may press nothing, depending on the self's
    // action. The 1 that follows therefore means "decided", not "button pressed".
    d.c(func_801040D0);
    d.result(1);
}

bool pair_bits(const Decider& d) {
    return d.bit8(d.s, sf::mate_hold_bits, 0x03);
}

// In the numbering of func_8010D030, action 52 gives 15 up to frame 3 and 20 for frames 4 to 6,
// action 53 gives 16, and action 108 gives 15.
bool counted(std::int32_t code) {
    return code == 15 || code == 16 || code == 20;
}

// True when some slot other than the self is in use with +0x6A bit 1 and +0x73 bit 1.
bool outside_partner(const Decider& d) {
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count); ++k) {
        const SlotView p = actor_at(d, k);
        // The self is recognised by slot number, not by address, and a slot that is not in use
        // must not count, whatever its bits hold.
        if (d.slot_number(p) == d.slot_number(d.s) || !d.in_use(p)) {
            continue;
        }
        if (d.bit8(p, sf::control, 0x02) && d.bit8(p, sf::pool_bits, 0x02)) {
            return true;
        }
    }
    return false;
}

// The command the relation to the participant with stance g (sector u) asks for; 0 for none.
std::int32_t relation_command(const Decider& d, std::uint16_t g, std::uint16_t u) {
    const std::uint16_t s = d.stance(d.s);
    const std::int16_t side = d.s16(d.s, sf::ring_quarter);
    // Stance 0x08 is answered before the rule test, so it gets a command with or without rule
    // 0x100. The self's 0x20 wins over its 0x40, and 36 is the fallback.
    if ((g & 0x08) != 0) {
        return (s & 0x20) != 0 ? 37 : ((s & 0x40) != 0 ? 39 : 36);
    }
    if (!d.rule(0x100)) {
        return 0;
    }
    if ((g & 0x20) != 0) {
        if ((s & 0x08) != 0) {
            return 43;
        }
        // From here the order of the self's bits matters: 0x08, then 0x40, then the absence of
        // 0x10. Just a self with 0x10 and neither of the others reaches the quarter comparison.
        if ((s & 0x40) != 0) {
            return u != 0 ? 39 : 45;
        }
        if ((s & 0x10) == 0) {
            return 37;
        }
        // Flipping bit 2 of u pairs 0 with 2 and 1 with 3. With u = 1, a self in quarter 3 gets 36
        // and one in any other quarter gets 42.
        return side == static_cast<std::int16_t>(u ^ 2u) ? 36 : 42;
    }
    if ((g & 0x40) != 0) {
        if ((s & 0x08) != 0) {
            return 44;
        }
        if ((s & 0x20) != 0) {
            return d.u16(d.r, field::self_zone) != 0 ? 37 : 41;
        }
        return side != 0 ? 36 : 133;
    }
    // A stance with none of 0x08, 0x20 and 0x40 has no command. Callers must turn this 0 into a
    // refusal instead of setting it.
    return 0;
}

void set_one(const Decider& d, std::int32_t c) {
    d.set(c);
    d.result(1);
}

// chance(500): 6 on success, 1 on failure.
void close_or_step(const Decider& d) {
    set_one(d, d.chance(500) ? 6 : 1);
}

} // namespace

// The partner chain: v0 = 1 when one of its deciders decided.
void func_8010355C(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    // Short-circuiting is part of the logic: a decider may press a button or set a command, so a
    // later one must not run once an earlier one has decided. func_80104148 is just a gate, and
    // its 1 counts only if func_801042A4 then decides as well.
    if (d.yes(func_801035DC) || d.yes(func_80103B98) || (d.yes(func_80104148) && d.yes(func_801042A4)) ||
        (d.type(0x10000) && d.yes(func_80104B3C))) {
        d.result(1);
        return;
    }
    d.result(0);
}

// Stepping back from a third participant: v0 = 1 after the button step, else 0.
void func_801035DC(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const SlotView s = d.s, o = d.o;
    // Type 0x100 is settled inside this block. Each path returns, so the distance and action tests
    // further down do not apply to it.
    if (d.type(0x100)) {
        if (d.bit8(s, sf::control, 0x08) && !d.bit8(o, sf::control, 0x08) && !d.bit16(o, sf::state_flags, 0x08)) {
            accept(d);
            return;
        }
        if (d.bit8(s, sf::control, 0x01)) {
            // Slot numbers pair up as 0 with 1 and 2 with 3, so flipping the lowest bit gives the
            // mate: 2 becomes 3 and 3 becomes 2. The mask below keeps the index within 0 to 3.
            const std::uint32_t mate_number = d.slot_number(s) ^ 1u;
            const SlotView m = actor_at(d, mate_number & 3u);
            if (d.in_use(m) && d.bit8(m, sf::control, 0x02) && d.bit8(m, sf::pool_bits, 0x02) &&
                d.u32(s, sf::faced) != mate_number && !pair_bits(d)) {
                accept(d);
                return;
            }
            // Control bit 0x01 ends here with a refusal, even if bit 0x02 is set too; the
            // situation test below is not tried for it.
            d.result(0);
            return;
        }
        if (d.bit8(s, sf::control, 0x02) && !d.bit8(o, sf::control, 0x08) && counted(d.situation())) {
            accept(d);
            return;
        }
        d.result(0);
        return;
    }
    if (d.bit16(s, sf::result_flags, 0x01)) {
        for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count); ++k) {
            const SlotView p = actor_at(d, k);
            // Leaves the participants that are neither the self nor the opponent. One with the
            // same result flag, or one nearer than the first step_back limit, is enough to accept.
            if (!d.in_use(p) || d.slot_number(p) == d.slot_number(s) || d.slot_number(p) == d.slot_number(o)) {
                continue;
            }
            if (d.bit16(p, sf::result_flags, 0x01) || static_cast<double>(d.distance_to(p)) < d.f64(pt::step_back)) {
                accept(d);
                return;
            }
        }
        d.result(0);
        return;
    }
    // With the opponent flagged, the self accepts at any distance unless it has state bit 0x20;
    // then the near distance must exceed the second limit.
    if (d.bit16(o, sf::result_flags, 0x01) &&
        (!d.bit16(s, sf::state_flags, 0x20) || d.near_distance() > d.f64(pt::step_back + 0x08))) {
        accept(d);
        return;
    }
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count); ++k) {
        const SlotView p = actor_at(d, k);
        if (!d.in_use(p)) {
            continue;
        }
        // The first slot found in action 137 or 139 settles the outcome and later slots are not
        // looked at. The self and the opponent are deliberately not skipped: if the action belongs
        // to them or to the pair mate, the answer is a refusal.
        const std::int16_t a = d.action(p);
        if (a == 137 || a == 139) {
            const std::uint32_t n = d.slot_number(p);
            if (n == d.slot_number(s) || n == d.slot_number(o) || n == d.u32(s, sf::pair_mate)) {
                d.result(0);
            } else {
                accept(d);
            }
            return;
        }
    }
    // The remaining tests are for types 0x10000 and 0x400; other types stop here.
    if (!d.type(0x10000) && !d.type(0x400)) {
        d.result(0);
        return;
    }
    if (d.type(0x400) && (d.action(o) == 167 || d.bit8(o, sf::pool_bits, 0x01))) {
        accept(d);
        return;
    }
    // func_8010D714 sets this flag when both the type word and the rule word contain 0x400.
    if ((d.command_flags() & 0x40) != 0) {
        // Reaction flags hold one bit at 4 * row + column, from the self's and the opponent's
        // posture. Value 2 is bit 1: row 0, column 1, which is the self in 0x08 and the opponent
        // in 0x10.
        if ((d.reaction() & 2) != 0) {
            d.result(0);
            return;
        }
        if (d.bit16(o, sf::state_flags, 0x20)) {
            accept(d);
            return;
        }
    }
    std::int32_t c = 0;
    // The scan ends at the first other participant that yields a nonzero chance, so slot order
    // decides when two qualify. Participants with a hold bit are passed over.
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count) && c == 0; ++k) {
        const SlotView p = actor_at(d, k);
        if (!d.in_use(p) || d.slot_number(p) == d.slot_number(s) || d.slot_number(p) == d.slot_number(o) ||
            d.bit8(p, sf::hold_bits, 0x03)) {
            continue;
        }
        const double dp = static_cast<double>(d.distance_to(p));
        if (d.action(p) != 167 && !d.bit8(p, sf::pool_bits, 0x01) && dp < d.f64(pt::step_back + 0x10)) {
            // The chance is 1000 if the self faces p, 800 if just p faces the self and 400 if
            // neither does. A counted situation halves it, for example 800 to 400.
            if (!d.not_facing(s, p)) {
                c = 1000;
            } else {
                c = d.u32(p, sf::faced) == d.slot_number(s) ? 800 : 400;
            }
            if (counted(d.situation())) {
                c /= 2;
            }
        }
        // Tested apart from the block above, so it also covers a p that failed there. Coming after
        // the halving, it puts the full 1000 back.
        if (dp < d.f64(pt::step_back + 0x18) && (d.command_flags() & 0x40) != 0 && d.bit16(s, sf::state_flags, 0x08) &&
            d.bit16(p, sf::state_flags, 0x10)) {
            c = 1000;
        }
    }
    // The distance is compared first, so chance is not called at all when the near distance is
    // within the limit.
    if (d.near_distance() <= d.f64(pt::step_back + 0x20) || !d.chance(c)) {
        d.result(0);
        return;
    }
    accept(d);
}

// Joining the partner: v0 = 1 after the button step, else 0.
void func_80103B98(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const SlotView s = d.s, o = d.o, po = SlotView{d.u32(opponent_partner)}, t = SlotView{d.u32(second_actor)};
    if (!d.type(0x200) || d.action(o) == 137 || d.action(o) == 139) {
        d.result(0);
        return;
    }
    const std::uint16_t ss = d.stance(s), os = d.stance(o), ps = d.stance(po);
    const bool s_active = d.bit8(s, sf::control, 0x08), o_active = d.bit8(o, sf::control, 0x08);
    const bool same_side = d.s16(s, sf::ring_quarter) == d.s16(po, sf::ring_quarter);
    // The lambda below starts from final_test, so a bare return, or running off its end, leads to
    // the chance test at the bottom. Accept and refuse skip that test.
    enum class Next { accept, refuse, final_test } next = Next::final_test;
    [&] {
        // Rule 0x40 bypasses the stance cases and leaves the decision to the final test.
        if (d.rule(0x40)) {
            return;
        }
        // If the opponent is not active, this case is decided here. If it is active and the
        // conditions fail, control falls through to the stance tests below.
        if ((ss & 0x10) != 0 && !s_active) {
            if (o_active) {
                if ((os & 0x08) != 0 && !pair_bits(d) && (ps & 0x10) != 0 && same_side &&
                    static_cast<double>(d.distance_to(po)) < d.f64(pt::join)) {
                    next = Next::accept;
                    return;
                }
            } else {
                // A different stance, a different quarter or enough distance accepts at once. With
                // the opponent close by in the same quarter and in stance 0x10, just the pair bits
                // can still accept.
                if ((os & 0x10) == 0 || d.s16(o, sf::ring_quarter) != d.s16(s, sf::ring_quarter) ||
                    d.near_distance() >= d.f64(pt::join + 0x08)) {
                    next = Next::accept;
                } else {
                    next = pair_bits(d) ? Next::accept : Next::refuse;
                }
                return;
            }
        }
        bool to_step5 = true;
        // Bit 2 of the slot number limits this case to slots 2 and 3.
        if ((ss & 0x40) != 0 && (d.slot_number(s) & 2u) != 0 && !s_active) {
            bool to_c = false;
            if (o_active) {
                if ((os & 0x08) != 0 && !pair_bits(d) && (ps & 0x50) != 0 && same_side &&
                    static_cast<double>(d.distance_to(po)) < d.f64(pt::join + 0x10)) {
                    next = Next::accept;
                    return;
                }
            } else if ((os & 0x50) != 0 && d.s16(o, sf::ring_quarter) == d.s16(s, sf::ring_quarter) &&
                       d.near_distance() < d.f64(pt::join + 0x18)) {
                if (!pair_bits(d)) {
                    next = Next::refuse;
                    return;
                }
                to_c = true;
            } else {
                if (!pair_bits(d)) {
                    next = Next::accept;
                    return;
                }
                to_c = true;
            }
            // Reached with to_c set when the pair bits are set. If the second actor has state bit
            // 0x40, nothing is decided yet and the stance 0x08 case gets its turn.
            if (to_c && !d.bit16(t, sf::state_flags, 0x40)) {
                next = Next::accept;
                return;
            }
            to_step5 = true;
        }
        if (to_step5 && (ss & 0x08) != 0) {
            if (s_active) {
                // Without stance 0x20 on the opponent, an active opponent goes to the final test.
                // An inactive one in stance 0x08 accepts if its partner has 0x08 or 0x40, and
                // otherwise goes to the final test as well.
                if ((os & 0x20) == 0) {
                    if (o_active) {
                        return;
                    }
                    if ((os & 0x08) != 0) {
                        if ((ps & 0x48) != 0) {
                            next = Next::accept;
                        }
                        return;
                    }
                    next = (ps & 0x20) != 0 ? Next::refuse : Next::accept;
                    return;
                }
                // With the opponent in 0x20, refusal needs both its partner in 0x20 and the
                // opponent active; all other combinations accept.
                next = (ps & 0x20) != 0 && o_active ? Next::refuse : Next::accept;
                return;
            }
            if (o_active && (os & 0x20) != 0 && (ps & 0x48) != 0) {
                next = Next::accept;
            }
        }
    }();
    if (next == Next::accept) {
        accept(d);
        return;
    }
    if (next == Next::refuse) {
        d.result(0);
        return;
    }
    // The skill itself is the chance value. The call stands first, so it is made even when a later
    // condition refuses; reordering would change how often chance runs.
    if (!d.chance(d.skill()) || pair_bits(d) || (ss & 0x08) == 0 || (ps & 0x20) != 0) {
        d.result(0);
        return;
    }
    // Stays 0 when the opponent's partner is beyond the limit. Within it, facing that partner
    // gives 700, being faced by it 500, and neither 250.
    std::int32_t c = 0;
    if (static_cast<double>(d.distance_to(po)) < d.f64(pt::join + 0x20)) {
        c = !d.not_facing(s, po) ? 700 : (d.u32(po, sf::faced) == d.slot_number(s) ? 500 : 250);
    }
    if (d.f64(pt::join + 0x28) < d.near_distance() && d.chance(c)) {
        accept(d);
        return;
    }
    d.result(0);
}

// The button step: C-right newly pressed in action 1, in action 10 with +0x76 bit 1, or in
// action 82 at its frame 2.
void func_801040D0(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::int16_t a = d.action(d.s);
    if (a == 1 || (a == 10 && d.bit8(d.s, sf::step_bits, 0x02)) || (a == 82 && d.s16(d.s, sf::phase) == 2)) {
        // Writes the whole halfword, so other new presses in this field are replaced. In other
        // actions the field keeps its value.
        sh(rdram, d.r + field::buttons_pressed, 1);
    }
}

// v0 = 1 when a partner move is allowed.
void func_80104148(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const std::uint8_t control = d.u8(d.s, sf::control);
    // Failing this test is not yet a refusal: a type that also has 0x100 is still judged by the
    // control bits below.
    if (d.type(0x200) && (d.rule(0x40) || (control & 0x08) == 0)) {
        d.result(1);
        return;
    }
    if (!d.type(0x100)) {
        d.result(0);
        return;
    }
    // Without an outside partner, control bit 0x01 does not refuse by itself; bit 0x02 is still
    // examined.
    if ((control & 0x01) != 0 && outside_partner(d)) {
        d.result(1);
        return;
    }
    if ((control & 0x02) == 0) {
        d.result(0);
        return;
    }
    // The conditional applies to the whole "or": the self's own pool bit is enough, and the slots
    // are scanned only without it.
    d.result(d.bit8(d.s, sf::pool_bits, 0x02) || outside_partner(d) ? 1 : 0);
}

// The partner decider: v0 = 1 when it set a command or ran the button step.
void func_801042A4(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const SlotView s = d.s, o = d.o, t = SlotView{d.u32(second_actor)}, po = SlotView{d.u32(opponent_partner)};
    const std::uint32_t tq = d.c(func_8010D6B4, t);
    const std::uint32_t u = d.c(func_800F9D88, t + sf::reference_point);
    // k is the relation code of the self to its partner t, built from the partner's stance, ring
    // quarter and sector. It selects the branch below: 1, 2 to 4, or refusal.
    const std::uint32_t k = d.c(func_80104E74, d.stance(t), tq, u);
    const std::uint8_t hold = d.u8(o, sf::hold_bits);
    const std::uint16_t rf = d.reaction();
    const double ground = static_cast<double>(d.ground());
    // Shared ending for code 1. With no hold bit on the opponent it runs the button step;
    // otherwise the partner's stance picks a command. Both in 0x20 without rule 0x100, and no 0x08
    // on the partner, gives command 0 and so a refusal.
    auto relation = [&] {
        if ((hold & 0x03) == 0) {
            accept(d);
            return;
        }
        const std::int32_t c = relation_command(d, d.stance(t), static_cast<std::uint16_t>(u));
        if (c == 0) {
            d.result(0);
            return;
        }
        set_one(d, c);
    };
    if (k == 1) {
        if (d.s16(t, sf::meter1) > 63 && d.s16(SlotView{d.u32(second_target)}, sf::meter1) > 63) {
            d.result(0);
            return;
        }
        // func_8010D714 sets this flag for type 0x200 without rule 0x40 while the self's control
        // bit 0x08 is clear.
        const bool team = (d.command_flags() & 0x20) != 0;
        if (team && d.c(func_80149450, d.slot_number(s)) == 0 && d.yes(func_80104A84)) {
            // Command 131 needs the self and x to pass the same three tests. The last one wants
            // bit 2 of slot number and quarter to differ: slot 1 in quarter 2 passes, slot 1 in
            // quarter 1 does not.
            if ((d.stance(s) & 0x50) != 0 && static_cast<double>(d.f32(self_point + 8)) < d.f64(pt::partner + 0x20) &&
                ((d.slot_number(s) ^ static_cast<std::uint32_t>(d.s16(s, sf::ring_quarter))) & 2u) != 0) {
                // An opponent with control bit 0x08 is replaced by its partner as the one to be
                // measured.
                const SlotView x = d.bit8(o, sf::control, 0x08) ? po : o;
                if ((d.stance(x) & 0x50) != 0 && static_cast<double>(d.f32(x, joint_z)) < d.f64(pt::partner + 0x28) &&
                    ((d.slot_number(x) ^ static_cast<std::uint32_t>(d.s16(x, sf::ring_quarter))) & 2u) != 0) {
                    set_one(d, 131);
                    return;
                }
            }
        }
        if (!pair_bits(d) || (team && d.c(func_80149450, d.slot_number(s)) == 0)) {
            d.result(0);
            return;
        }
        if (d.bit8(s, sf::mate_hold_bits, 0x01)) {
            if ((hold & 0x03) != 0) {
                // The self and the opponent's partner must share 0x08 or share 0x40. If they do
                // not, control goes on to relation().
                if ((d.stance(s) & d.stance(po) & 0x48) != 0) {
                    accept(d);
                    return;
                }
            } else if ((rf & 0x8001) != 0) {
                // 0x8001 covers bit 0, both in 0x08, and bit 15, the self in 0x40 with the
                // opponent in none of 0x08, 0x10 and 0x20. Within the ground limit a command is
                // set; beyond it react(1) takes its place.
                if (ground <= d.f64(pt::partner + 0x30)) {
                    close_or_step(d);
                } else {
                    d.react(1);
                    d.result(1);
                }
                return;
            }
        }
        relation();
        return;
    }
    if (k < 2 || k > 4) {
        d.result(0);
        return;
    }
    if (!pair_bits(d)) {
        d.result(0);
        return;
    }
    if (d.bit8(s, sf::mate_hold_bits, 0x01)) {
        if (d.action(t) == 136 || d.action(t) == 138) {
            d.result(0);
            return;
        }
        if ((hold & 0x02) != 0) {
            if (k == 4) {
                set_one(d, 50);
            } else {
                accept(d);
            }
            return;
        }
        auto h = [&] {
            // 0x400 is bit 10, row 2 and column 2: the self and the opponent both in stance 0x20.
            if ((rf & 0x400) == 0) {
                set_one(d, d.chance(500) ? 49 : 51);
            } else if (ground <= d.f64(pt::partner + 0x08)) {
                close_or_step(d);
            } else {
                d.react(1);
                d.result(1);
            }
        };
        if (k == 3) {
            h();
        } else if (k == 4) {
            if (d.u16(d.r, field::self_zone) != u) {
                set_one(d, 50);
            } else {
                h();
            }
        } else {
            // 0x2000 is bit 13, the self in 0x40 and the opponent in 0x10. It counts only with the
            // opponent in quarter 0 and the self at a lower z than the partner.
            const bool corner =
                (rf & 0x2000) != 0 && d.s16(o, sf::ring_quarter) == 0 && d.f32(self_point + 8) < d.f32(t, joint_z);
            if ((rf & 0x8401) == 0 && !corner) {
                set_one(d, d.chance(650) ? 49 : 51);
            } else if (ground <= d.f64(pt::partner)) {
                close_or_step(d);
            } else {
                const Decider::Measure m = d.measure(s + sf::reference_point, t + sf::reference_point);
                // Compares the direction from the self to its partner with the record's heading; a
                // difference under 512 gives 51, a larger one react(1).
                if (d.turn(m.heading, d.s32(d.r, field::heading)) < 512) {
                    set_one(d, 51);
                } else {
                    d.react(1);
                    d.result(1);
                }
            }
        }
        return;
    }
    // Here the self's pair bits contain 0x02 without 0x01, so the opponent's hold bit 0x01 is the
    // one that matters.
    if ((hold & 0x01) == 0) {
        accept(d);
        return;
    }
    if (k == 4) {
        set_one(d, 50);
    } else if (ground <= d.f64(pt::partner + 0x10)) {
        set_one(d, 6);
    } else {
        const Decider::Measure m = d.measure(self_point, po + sf::reference_point);
        // The opponent's partner must be both near and within 512 of the current heading for 6;
        // failing either gives 78.
        const bool toward = static_cast<double>(m.distance) < d.f64(pt::partner + 0x18) &&
                            d.turn(m.heading, d.s32(d.r, field::heading)) < 512;
        set_one(d, toward ? 6 : 78);
    }
}

// v0 = 1 when the partner is in stance 0x08 and in an action it can combine with.
void func_80104A84(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const SlotView t{d.u32(second_actor)};
    if (!d.bit16(t, sf::state_flags, 0x08)) {
        d.result(0);
        return;
    }
    const std::int16_t a = d.action(t);
    if (a == 69) {
        d.result(1);
        return;
    }
    // Action 73 qualifies just in phase 5, the other three in any phase. Qualifying is not enough:
    // the move's own flags decide below.
    if ((a == 73 && d.s16(t, sf::phase) == 5) || a == 88 || a == 102 || a == 104) {
        // A move index outside the table reads as a move without those bits.
        const std::int16_t m = d.s16(t, sf::move_index);
        if (m < 0 || m >= static_cast<std::int32_t>(move_entries)) {
            d.result(0);
            return;
        }
        // The table holds move_entries consecutive entries per slot, so slot 2 with move 5 is
        // entry 2 * move_entries + 5. Masking the slot with 3 keeps the row within four.
        const std::uint32_t entry =
            move_entries * (static_cast<std::uint32_t>(d.s16(t, sf::slot_number)) & 3u) + static_cast<std::uint32_t>(m);
        const std::uint32_t w = d.u32(slot_move_table + descriptor_size * entry + descriptor_flags);
        // Either of the bits 0x200 and 0x400 is enough.
        d.result((w & 0x600u) != 0 ? 1 : 0);
        return;
    }
    d.result(0);
}

// The opponent's side (team rule): v0 = 1 when a command was set or the button step ran.
void func_80104B3C(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    const SlotView o = d.o;
    const std::uint8_t hold = d.u8(o, sf::hold_bits);
    if ((hold & 0x03) == 0) {
        d.result(0);
        return;
    }
    SlotView x{0u};
    // Takes the first participant in use that is neither the self nor the opponent; a nonzero
    // address ends the loop.
    for (std::uint32_t k = 0; k < static_cast<std::uint32_t>(slot_count) && x.address() == 0; ++k) {
        const SlotView p = actor_at(d, k);
        if (d.in_use(p) && d.slot_number(p) != d.slot_number(d.s) && d.slot_number(p) != d.slot_number(o)) {
            x = p;
        }
    }
    // With no third participant in use there is nobody to compare with.
    if (x.address() == 0 || (d.s16(o, sf::meter1) > 63 && d.s16(x, sf::meter1) > 63)) {
        d.result(0);
        return;
    }
    if ((hold & 0x02) != 0) {
        if (d.action(o) == 137 || d.action(o) == 139) {
            d.result(0);
        } else {
            accept(d);
        }
        return;
    }
    const std::uint16_t zone = d.u16(d.r, field::opponent_zone);
    // The same relation code as in the partner decider, here towards the opponent, with quarter
    // and zone taken from the record.
    const std::uint32_t k = d.c(func_80104E74, d.stance(o), d.u16(d.r, field::opponent_quarter), zone);
    std::int32_t c = 0;
    if (k == 1) {
        c = relation_command(d, d.stance(o), zone);
    } else if (k == 4) {
        c = 50;
    } else if (k == 2 || k == 3) {
        c = d.f64(pt::opponent_side) < static_cast<double>(d.ground()) ? 78 : 6;
    }
    // c is still 0 for relation code 0, or when code 1 finds no command for the opponent's stance;
    // both refuse.
    if (c == 0) {
        d.result(0);
        return;
    }
    set_one(d, c);
}

// v0 = the relation code 0-4 of the self to a participant with stance a0, quarter a1 and
// sector a2.
void func_80104E74(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    // Just the stance is cut to 16 bits. Quarter and sector are compared as full words with
    // zero-extended halfwords, so callers must pass them without stray upper bits.
    const std::uint32_t g = reg32(ctx->r4) & 0xFFFFu, quarter = reg32(ctx->r5), sector = reg32(ctx->r6);
    const std::uint16_t s = d.stance(d.s);
    const std::uint32_t zone = d.u16(d.r, field::self_zone), mine = d.u16(d.r, field::self_quarter);
    const bool both_high = (s & 0x20) != 0 && (g & 0x20) != 0;
    // False only for match type byte 4 with the self in zone 0; there an equal zone is not enough
    // and the quarter has to match too.
    const bool open = d.u8(match_type_byte) != 4 || zone != 0;
    std::uint32_t code = 0;
    // A shared 0x08 or 0x40 is tested first and gives 2 whatever the rule, zone or quarter.
    if ((s & g & 0x48) != 0) {
        code = 2;
    } else if (d.rule(0x100)) {
        if (!both_high) {
            code = 1;
        } else if (zone == sector) {
            code = open || quarter == mine ? 3 : 1;
        } else {
            // Under rule 0x100 with both in 0x20 and zones 1 and 2, for example, equal quarters
            // give 4 and different ones 1.
            code = quarter == mine ? 4 : 1;
        }
    } else if ((g & 0x08) != 0) {
        code = 1;
    } else if (!both_high) {
        code = 0;
    } else if (zone == sector && open) {
        code = 1;
    } else {
        // Also reached with equal zones when open is false, so the quarter decides there as it
        // does for different zones.
        code = quarter == mine ? 1 : 0;
    }
    d.result(code);
}
