// 3D play overlay: the computer's situation routines for a self in stance 0x20. Against stance
// 0x08 or 0x10 it mostly chooses between commands 36 and 37 and a few close answers; against
// stance 0x20 a self in action 138 walks to the fixed point of its ring quarter, and otherwise
// the partner and sector deciders answer an opponent that turns away.
#include "ai_stance.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace hi = tvn2::play::ai::stances::high;
namespace st = tvn2::play::ai::stances;

namespace {

constexpr std::uint16_t walk_action = 138;

bool carried(const Decider& d) {
    return d.bit8(d.s, sf::carrying, 0x01);
}

void choice(const Decider& d) {
    d.set(d.chance(500) ? 36 : 37);
}

// Both callers return straight after this, so for a self with the carrying bit they end without a
// command.
void set_unless_carried(const Decider& d, std::int32_t c) {
    if (!carried(d)) {
        d.set(c);
    }
}

// Steers the self toward the fixed point of its ring quarter.
void walk_to_corner(const Decider& d) {
    // The mask keeps the quarter within 0 to 3, since it indexes both the distances in the record
    // and the table of points.
    const std::uint32_t q = d.u16(d.r, field::self_quarter) & 3u;
    // Written as a negated greater-than, the test also stops on a NaN distance. Within reach the
    // held buttons are left untouched.
    if (!(static_cast<double>(d.f32(d.r, field::point_distances + 4u * q)) > d.f64(hi::corner_reach))) {
        return;
    }
    StackFrame frame(d.ctx, 0x20);
    const std::uint32_t p = frame.at(0x10);
    // An entry is two words, copied as raw bits to offsets 0 and 8 of the point, with 0 between
    // them. Quarter 2 reads the words at table offsets 16 and 20. The point sits in guest memory
    // because func_8013F5B0 is given its address.
    sw(d.rdram, p, lw(d.rdram, ring_point_table + 8u * q));
    sw(d.rdram, p + 4, 0);
    sw(d.rdram, p + 8, lw(d.rdram, ring_point_table + 8u * q + 4));
    // The direction is cut to 0 to 7 and picks a halfword, so direction 3 reads offset 6. That
    // value replaces the held buttons as a whole; no command is set.
    const std::uint32_t dir = d.c(func_8013F5B0, self_point, p) & 7u;
    sh(d.rdram, d.r + field::buttons_held, lhu(d.rdram, direction_buttons + 2u * dir));
}

} // namespace

// Self stance 0x20 against an opponent in stance 0x08 (bit 0x0100) or 0x10 (bit 0x0200).
void func_8010057C(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    if (d.yes(func_80104F7C) || d.yes(func_8010355C)) {
        return;
    }
    if (d.bit8(d.s, sf::control, 0x01) && d.bit8(d.o, sf::control, 0x02) && d.bit8(d.o, sf::pool_bits, 0x02)) {
        d.set(37);
        return;
    }
    const std::int32_t c = d.situation();
    if (c == 26 || c == 27) {
        d.c(func_80106B9C);
        return;
    }
    if (!d.chance(d.skill())) {
        d.pick(hi::fail_list);
        return;
    }
    // If neither inner test applies, the self goes on to the distance choices below like any
    // other.
    if (d.bit8(d.s, sf::control, 0x08)) {
        if (carried(d) && d.s8(rating::b38) == 3 && d.bit16(d.o, sf::state_flags, 0x08)) {
            d.set(37);
            return;
        }
        if (d.bit8(d.s, sf::meter_state, 0x02)) {
            choice(d);
            return;
        }
    }
    const std::uint16_t os = d.stance(d.o);
    if (d.near_distance() < d.f64(hi::near)) {
        // Once this condition holds, the branch ends the routine on each path, even when the
        // opponent's stance has neither 0x08 nor 0x10 and no command is set.
        if (c != 15 && (os & 0x03) == 0 && d.chance(d.by_byte(hi::near_chances, rating::b38))) {
            if ((os & 0x08) != 0) {
                set_unless_carried(d, 1);
                return;
            }
            if ((os & 0x10) == 0) {
                return;
            }
            if (d.chance(d.by_byte(hi::press_chances, rating::level))) {
                d.set(c == 16 ? 12 : 6);
            } else {
                set_unless_carried(d, 1);
            }
            return;
        }
        const std::int32_t s = d.by_byte(hi::choice_chances, rating::b38);
        if (c == 8) {
            if (d.aims_at_self()) {
                d.set(d.chance(d.by_byte(hi::s8_chances, rating::b37)) ? 56 : 57);
            } else {
                d.pick(hi::near_list);
            }
            return;
        }
        // Codes 15, 16 and 20 double the table value and the others halve it: 150 becomes 300 or
        // 75, and an odd 75 halves to 37.
        const std::int32_t x = c == 15 || c == 16 || c == 20 ? 2 * s : static_cast<std::int16_t>(s / 2);
        if (d.chance(x)) {
            choice(d);
        } else {
            d.pick(hi::near_list);
        }
        return;
    }
    // The mask demands bit 0x10 and forbids 0x01 and 0x04, while other bits are ignored: 0x12
    // passes, 0x11 and 0x14 do not.
    if ((os & 0x15) == 0x10 && d.u16(d.r, field::self_zone) == d.u16(d.r, field::opponent_zone) &&
        d.near_distance() > d.f64(hi::far) && d.chance(d.by_byte(hi::s8_chances, rating::b37))) {
        d.set(13);
        return;
    }
    if (!carried(d)) {
        std::int32_t x = class_chance(d, hi::run_chances, hi::class_factors);
        // The two vetoes below zero the chance instead of returning, so the later choices stay
        // open to the self.
        if (d.bit16(d.s, sf::result_flags, 0x01)) {
            x = 0;
        }
        if ((d.command_flags() & 0x20) != 0 && !d.yes(func_80149450, d.slot_number(d.s))) {
            x = 0;
        }
        if (d.chance(x)) {
            d.set(112);
            return;
        }
    }
    if (d.chance(d.by_byte(hi::choice_chances, rating::b38))) {
        choice(d);
        return;
    }
    // A self with the carrying bit leaves here, so it gets neither command 112 above nor 48 below.
    if (carried(d)) {
        d.pick(hi::fail_list);
        return;
    }
    if (d.chance(d.by_byte(hi::climb_chances, rating::b39))) {
        d.set(48);
    } else {
        d.pick(hi::fail_list);
    }
}

// Self and opponent in stance 0x20 (bit 0x0400).
void func_80101110(std::uint8_t* rdram, GuestContext* ctx) {
    const Decider d(rdram, ctx);
    // The second decider is asked only after the first says yes, and the routine ends only when
    // both do.
    if (d.yes(func_80104148) && d.yes(func_801042A4)) {
        return;
    }
    if (d.type(0x10000) && d.yes(func_80104B3C)) {
        return;
    }
    // The walk has to come before the deciders below, which could otherwise set another command
    // during action 138. It returns even when the corner is already reached.
    if (d.u16(d.s, sf::action) == walk_action) {
        walk_to_corner(d);
        return;
    }
    if (d.yes(func_80104F7C) || d.yes(func_801035DC) || d.yes(func_80103B98)) {
        return;
    }
    if (carrier_faces_self(d)) {
        if (d.chance(d.skill())) {
            d.set(106);
        } else {
            d.pick(ai::sectors::turn_list);
        }
        return;
    }
    // From here the deciders are tried in order until one reports success; func_800FDB50 comes
    // last and its result is not read.
    if (d.bit8(d.o, sf::meter_state, 0x04) && d.yes(func_800FE1DC)) {
        return;
    }
    if (d.yes(func_80107148)) {
        return;
    }
    d.c(func_800FDB50);
}
