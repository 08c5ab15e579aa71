// 3D play overlay: the computer participants' press-and-wait command handlers, which press one
// button or a short sequence at the right moment and then wait for the situation the press leads
// to, and the partner-corner condition that the resume handler asks. Handlers without phases test
// their conditions afresh on every step.
#include "ai_handler.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace pf = tvn2::play::ai::press_field;
namespace wt = tvn2::play::ai::wait;
namespace sf = tvn2::play::slot_field;

namespace {

std::int16_t wait_chance(const Handler& c) {
    return c.by_byte(wt::chances, rating::b35);
}

} // namespace

// The C-down approach: holds C-down (not in the special arena's zone 0, which ends), then in
// situation 2 within the slot's reach presses A and waits through situation 27; with the opponent
// in situation 53 it presses all four directions instead and keeps waiting.
void func_8011C1F8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        if (c.u8(match_type_byte) == 4 && c.self_zone() == 0) {
            c.end();
        } else {
            c.hold(pad::c_down);
            c.to_phase(1);
        }
        break;
    case 1:
        if (c.own() != 2) {
            c.end();
        } else if (c.f32(c.r, field::perceived_distance) < c.reach_of(12)) {
            if (c.situation() == 53) {
                c.press(pad::all_directions);
            } else {
                c.press_and_hold(pad::a);
                c.to_phase(2);
            }
        }
        break;
    case 2:
        if (c.own() != 27) {
            c.end();
        }
        break;
    default: break;
    }
}

// The rise: pushes the stick up while the self's meter state has bit 2, waits through situation
// 48, and back in situation 1 hands over to command 2 when charged (bit 3) and near.
void func_8011D064(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        if (c.bit8(c.s, sf::meter_state, 0x04)) {
            c.stick_y(stick_push);
            c.to_phase(1);
        } else {
            c.end();
        }
        break;
    case 1:
        if (c.own() == 48) {
            break;
        }
        if (c.own() == 1 && c.bit8(c.s, sf::meter_state, 0x08) && c.seen() < c.f64(wt::rise_reach)) {
            c.set(2);
        } else {
            c.end();
        }
        break;
    default: break;
    }
}

// The counter: against an opponent in action 3 it waits for reach, then hands over to command 6
// (chance 300) or, with the meter-raised chance of the table, goes on to hold R, else hands over
// to command 54; against action 8 the table's chance alone; any other action ends.
void func_8011D2D0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    const std::int16_t action = c.action(c.o);
    switch (c.phase()) {
    case 0:
        if (action == 3) {
            if (c.seen() < c.f64(wt::counter_reach)) {
                if (c.chance(300)) {
                    c.set(6);
                } else if (c.chance(wait_chance(c) + scaled(2.0, c.self_meter()))) {
                    c.to_phase(1);
                } else {
                    c.set(54);
                }
            }
        } else if (action == 8) {
            if (c.chance(wait_chance(c))) {
                c.to_phase(1);
            }
        } else {
            c.end();
        }
        break;
    case 1:
        if (action == 8) {
            if (c.s16(c.o, sf::frame) - c.u8(c.o, pf::strike_start) >= -1) {
                c.hold(pad::r);
            }
        } else if (action != 3) {
            c.end();
        }
        break;
    default: break;
    }
}

// v0 = 1 when the match type has bit 0x200, the rules lack bit 0x40, the opponent stands in the
// ring quarter of its side (quarter 0 for slots with bit 1, 2 for the others), and the self's
// partner and the opponent's partner both have +0x5C bit 4; else 0.
void func_8011F3F8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    bool yes = c.type(0x200u) && !c.rule(0x40u);
    if (yes) {
        const std::uint16_t q = c.u16(c.r, field::opponent_quarter);
        yes = (c.slot_number(c.o) & 2u) != 0 ? q == 0 : q == 2;
    }
    if (yes) {
        yes = c.bit16(SlotView{c.u32(second_actor)}, sf::state_flags, 0x10) &&
              c.bit16(SlotView{c.u32(opponent_partner)}, sf::state_flags, 0x10);
    }
    c.result(yes ? 1u : 0u);
}

// In situation 13 with the self's flag word bit 7: presses and holds L under command 124, C-up
// under any other; otherwise ends.
void func_8011F4A0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    if (c.own() == 13 && (c.u32(c.s, pf::flag_word) & 0x80u) != 0) {
        c.press_and_hold(c.command() == 124 ? pad::l : pad::c_up);
    } else {
        c.end();
    }
}

// Against an opponent in situation 46: walks toward it for the opponent's frames left less the
// slot's counter, then holds B and keeps holding it in situation 8 while the self strikes (34).
void func_8011FB20(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        if (c.situation() == 46) {
            c.put_timer(c.s16(c.o, sf::frames_left) - c.use_counter_of(0));
            c.to_phase(1);
        } else {
            c.end();
        }
        break;
    case 1:
        if (c.count_down() < 0) {
            c.hold(pad::b);
            c.to_phase(2);
        } else if (c.ground() > c.f64(wt::walk_reach)) {
            c.hold(c.toward_opponent());
        }
        break;
    case 2:
        if (c.own() != 8) {
            c.end();
        } else if (c.action(c.s) == 34) {
            c.hold(pad::b);
        }
        break;
    default: break;
    }
}

// Two C-down rounds through situation 4, then B within the opponent's reach in situation 2, a
// hand-over to command 132 from situation 4, or a wait through situations 10 and 52 that ends in
// the throw-like exchange's decision back in situation 1.
void func_8011FC98(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    const std::int32_t p = c.phase(), own = c.own();
    switch (p) {
    case 0:
    case 2:
        if (own == 4) {
            c.to_phase(p + 1);
        } else if (own == 2 || own == 47 || own == 60) {
            c.hold(pad::c_down);
        } else {
            c.end();
        }
        break;
    case 1:
    case 3:
        if (own == 2) {
            c.hold(pad::c_down);
            c.to_phase(p + 1);
        } else if (own != 4) {
            c.end();
        }
        break;
    case 4:
        if (own == 4) {
            c.set(132);
        } else if (own == 10) {
            c.to_phase(5);
        } else if (own == 2) {
            if (c.ground() < c.reach()) {
                c.press_and_hold(pad::b);
            }
        } else {
            c.end();
        }
        break;
    case 5:
        if (own == 1) {
            if (c.c(func_80108478) == 0) {
                c.end();
            }
        } else if (own != 10 && own != 52) {
            c.end();
        }
        break;
    default: break;
    }
}

// Presses all four directions in situation 2, does nothing in 4 and ends in any other.
void func_801207D8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    if (c.own() == 2) {
        c.press(pad::all_directions);
    } else if (c.own() != 4) {
        c.end();
    }
}

// From quarter 0 or 3 of the ring: holds the side direction in situation 1 and follows into
// situation 64, where the opponent's opening within reach gives L (11) or R (8) with the chance of
// `skill`, or a wait.
void func_80120848(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    const std::int32_t own = c.own();
    switch (c.phase()) {
    case 0: {
        const std::uint16_t q = c.u16(c.r, field::self_quarter);
        if (c.s16(c.s, sf::ring_quarter) == 0 && (q == 0 || q == 3)) {
            c.prepare(q == 0 ? pad::left : pad::right);
            c.to_phase(1);
        } else {
            c.end();
        }
        break;
    }
    case 1:
        if (own == 64) {
            c.to_phase(2);
        } else if (own == 1) {
            c.hold(c.prepared());
        } else {
            c.end();
        }
        break;
    case 2:
        if (own != 64) {
            c.end();
        } else if (c.seen() < c.f64(wt::edge_reach) && c.opponent_in(8, 11)) {
            c.to_phase(c.chance(c.skill()) ? 3 : 4);
        }
        break;
    case 3:
        if (own != 64) {
            c.end();
        } else if (c.situation() == 11) {
            c.hold(pad::l);
        } else if (c.situation() == 8) {
            c.hold(pad::r);
        }
        break;
    case 4:
        if (own != 64) {
            c.end();
        }
        break;
    default: break;
    }
}

// Holds down on every step; in situation 1 with the posture bit 6 and no down push of its own,
// hands over within reach against an opponent aiming at the self: to command 7 (its situations 2,
// 3, 8) or 24 (11), with the chance of `skill`; otherwise ends.
void func_80120A88(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    c.hold(pad::down);
    if (c.own() != 1 || !c.bit16(c.s, sf::state_flags, 0x40) || (c.u32(c.s, pf::directions) & 0x400u) != 0) {
        c.end();
        return;
    }
    if (c.seen() < c.f64(wt::down_reach) && c.chance(c.skill()) && c.aims_at_self()) {
        const std::int32_t o = c.situation();
        if (o == 2 || o == 3 || o == 8) {
            c.set(7);
        } else if (o == 11) {
            c.set(24);
        }
    }
}
