// 3D play overlay: the computer participants' corner command handlers: walking away from an
// opponent who stands at a ring point, going to that point, and the climbs up to a ring corner
// (the one of the opponent's quarter when no other participant holds it, or along the self's own
// zone axis) with what the self does from up there.
#include "ai_course.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace rd = tvn2::play::ai::run_data;
namespace sf = tvn2::play::slot_field;

namespace {

// The ring point the opponent stands at (its +0x84).
std::uint32_t opponent_point_index(const Course& c) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(c.s16(c.o, sf::target_code)));
}

// On the opponent's ring point: hands over to command 1 when the self stands (action 1), else
// presses all four directions and hands over to command 132. Farther than the arrival distance
// while the opponent stays there (situation 26) the walk goes on.
void corner_arrival(const Course& c) {
    if (c.situation() == 26 && static_cast<double>(c.point_distance(opponent_point_index(c))) >= c.f64(rd::arrival)) {
        return;
    }
    if (c.action(c.s) == 1) {
        c.set(c.situation() == 26 ? 1 : 0);
    } else {
        c.press(pad::all_directions);
        c.set(132);
    }
}

void start_climb(const Course& c) {
    c.press(pad::c_down);
    c.to_phase(1);
    c.prepare(static_cast<std::uint16_t>(c.side_direction(c.opponent_quarter()) | pad::c_down));
    c.hold(c.prepared());
}

// Phase 4 of the corner climb: up on the corner in situation 26, C-down held, R pressed against
// an opponent in reach or in a hold.
void on_the_corner(const Course& c) {
    if (c.bit8(c.s, sf::step_bits, 0x08)) {
        c.hold(pad::c_down);
        return;
    }
    if (c.opponent_in_hold()) {
        c.hold(pad::c_down);
        c.press(pad::r);
        return;
    }
    switch (c.situation()) {
    case 20: c.hold(pad::c_down); [[fallthrough]];
    case 15:
    case 16:
        if (c.s8(ai::rating::b39) == 2 || c.bit8(c.s, sf::meter_state, 0x02) || c.opp_state() < 31) {
            break;
        }
        if (c.chance(200)) {
            c.hold(pad::c_down);
            c.c(func_8011E864);
        }
        break;
    case 43:
        if (!c.bit8(c.o, sf::hold_bits, 0x02)) {
            c.hold(pad::c_down);
        }
        break;
    case 53:
    case 54:
        c.hold(pad::c_down);
        c.press(pad::r);
        break;
    default:
        if ((c.opponent_flags() & 0x01u) != 0) {
            c.hold(pad::c_down);
        } else if (!(c.f64(rd::climb_near) + static_cast<double>(c.reach_of(12)) > c.seen() &&
                     c.seen() > c.f64(rd::climb_far) && c.action(c.o) != 3)) {
            c.hold(pad::c_down);
            c.press(pad::r);
        }
        break;
    }
}

// Phase 0 of the zone climb with the self's +0x5C bit 0x10 or 0x40: phase 2 (bit 0x40) or 3.
void zone_climb_start(const Course& c) {
    const std::int32_t next = (c.self_flags() & 0x40u) != 0 ? 2 : 3;
    if ((c.command_flags() & 0x20u) == 0) {
        c.to_phase(next);
        return;
    }
    if ((c.u8(c.s, press_field::side_bits) & 0x02u) == 0) {
        return;
    }
    if (c.c(func_80149450, c.slot_number(c.s)) != 0 &&
        (c.s16(SlotView{c.u32(second_actor)}, sf::meter1) < 128 ||
         c.s16(SlotView{c.u32(second_target)}, sf::meter1) < 128) &&
        c.chance(200)) {
        c.to_phase(next);
    }
}

// Phase 3 of the zone climb: squares up with the opponent along the self's zone axis, then goes
// on to the A press (one phase further when the opponent is in neither posture 0x01 nor 0x04,
// one more when it is in action 139, whose frame counter is set to 2).
void square_up(const Course& c) {
    const std::int32_t s = c.own();
    if (s != 1 && s != 64 && s != 65) {
        c.end();
        return;
    }
    if ((c.self_flags() & 0x50u) == 0 || (c.opponent_flags() & 0x08u) == 0 || c.opponent_in_hold()) {
        c.end();
        return;
    }
    const std::uint16_t z = c.self_zone();
    if (c.turn(c.heading_to_opponent(), c.zone_angle(z)) > 340) {
        if ((z & 1u) == 0) {
            c.hold(c.self_x() > c.opponent_x() ? pad::left : pad::right);
        } else {
            c.hold(c.self_z() > c.opponent_z() ? pad::down : pad::up);
        }
        return;
    }
    if ((c.opponent_flags() & 0x05u) == 0) {
        c.to_phase(c.phase() + 1);
    }
    if (c.action(c.o) == 139) {
        sh(c.rdram, c.o + sf::phase, 2);
        c.to_phase(c.phase() + 1);
    }
}

} // namespace

// Away from the opponent's ring point: holds the direction away from the opponent while the self
// stands (situation 1) within the limit of that point and the opponent stays there (26).
void func_801186F4(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        c.prepare(c.direction_button(c.direction(opponent_point, self_point)));
        c.hold(c.prepared());
        c.to_phase(1);
        break;
    case 1:
        if (c.own() == 1 && static_cast<double>(c.point_distance(opponent_point_index(c))) <= c.f64(rd::away_limit) &&
            c.situation() == 26) {
            c.hold(c.prepared());
        } else {
            c.end();
        }
        break;
    default: break;
    }
}

// To the opponent's ring point (commands 67 and 68): command 67 walks holding the point's
// direction, command 68 starts with C-down and runs (situation 2); on arrival, or when the
// opponent leaves the point, it ends, hands over to command 1 or presses all four directions and
// hands over to command 132.
void func_80118824(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0: {
        const std::uint16_t b = c.side_direction(opponent_point_index(c));
        if (c.command() == 67) {
            c.prepare(b);
            c.hold(b);
        } else {
            c.prepare(0);
            c.hold(static_cast<std::uint16_t>(b | pad::c_down));
        }
        c.to_phase(1);
        break;
    }
    case 1:
        switch (c.own()) {
        case 1:
            if (c.command() == 68) {
                c.end();
                break;
            }
            c.hold(c.prepared());
            corner_arrival(c);
            break;
        case 2: corner_arrival(c); break;
        case 4: c.set(132); break;
        default: c.end(); break;
        }
        break;
    default: break;
    }
}

// The corner climb: C-down toward the corner of the opponent's quarter (when it is free, or the
// self already stands by the ropes), through the run (situations 2 and 10) and the climb (actions
// 3, 10, 160-161), then up in situation 26 holding C-down and reacting to the opponent.
void func_80119C78(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0: {
        c.put_timer(0);
        const std::uint16_t f = c.self_flags();
        if ((f & 0x60u) != 0) {
            c.end();
        } else if ((f & 0x08u) != 0) {
            if (c.c(func_8011A170, c.opponent_quarter()) == 1) {
                start_climb(c);
            } else {
                c.end();
            }
        } else if ((c.opponent_flags() & 0x40u) != 0 && static_cast<double>(c.opponent_z()) > c.f64(rd::climb_z)) {
            c.end();
        } else if ((f & 0x10u) == 0) {
            // waits for the posture
        } else if ((c.command_flags() & 0x20u) != 0 && (c.u8(c.s, press_field::side_bits) & 3u) != 0) {
            c.end();
        } else {
            start_climb(c);
        }
        break;
    }
    case 1:
        switch (c.own()) {
        case 2:
        case 10: c.to_phase(2); break;
        case 1:
            c.put_timer(wrap_add(c.timer(), 1));
            if (c.timer() > 30) {
                c.end();
            } else {
                c.press(pad::c_down);
                c.hold(c.prepared());
            }
            break;
        default: c.end(); break;
        }
        break;
    case 2:
        switch (c.action(c.s)) {
        case 10: c.to_phase(3); break;
        case 3:
        case 160:
        case 161: c.hold(c.prepared()); break;
        case 4: c.set(132); break;
        default: c.end(); break;
        }
        break;
    case 3:
        if (c.action(c.s) == 10) {
            c.hold(pad::c_down);
            if (c.bit8(c.s, sf::step_bits, 0x02)) {
                c.to_phase(4);
            }
        } else {
            c.end();
        }
        break;
    case 4:
        if (c.own() != 26) {
            c.end();
        } else {
            on_the_corner(c);
        }
        break;
    default: break;
    }
}

// v0 = 1 when ring corner a0 is free: no other participant in use whose +0x84 names it is
// landing on it (action 24 before frame 5), in action 10 or 28, pressing (+0x6D bit 0x08) or
// climbing (action 3 with +0x5A bit 0x08); else 0.
void func_8011A170(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    const auto q = static_cast<std::int32_t>(reg32(ctx->r4));
    const std::uint32_t first = c.u32(first_actor);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const SlotView p{first + actor_slot_size * k};
        if (!c.in_use(p) || c.slot_number(p) == c.slot_number(c.s) || c.s16(p, sf::target_code) != q) {
            continue;
        }
        const std::int16_t a = c.action(p);
        if ((a == 24 && c.frame_of(p) < 5) || a == 10 || a == 28 || c.bit8(p, sf::press_bits, 0x08) ||
            (a == 3 && c.bit16(p, sf::move_flags, 0x08))) {
            c.result(0);
            return;
        }
    }
    c.result(1);
}

// The zone climb: toward the opponent's zone with C-up and C-down held (posture 0x08 alone), or
// first down (posture 0x40) and squared up with the opponent on the self's zone axis, then A
// with the zone's main direction and the wait for situation 27.
void func_8011A23C(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0: {
        const std::uint16_t f = c.self_flags();
        if (c.rule(0x400u) || (f & 0x58u) == 0) {
            c.end();
        } else if ((f & 0x50u) != 0) {
            zone_climb_start(c);
        } else {
            c.prepare(static_cast<std::uint16_t>(c.zone_direction(c.opponent_zone()) | pad::c_up | pad::c_down));
            c.hold(c.prepared());
            c.to_phase(1);
        }
        break;
    }
    case 1:
        switch (c.own()) {
        case 4: c.set(132); break;
        case 2:
        case 47: c.hold(c.prepared()); break;
        case 54: break;
        case 1:
            if ((c.self_flags() & 0x50u) != 0) {
                c.to_phase(3);
            } else {
                c.end();
            }
            break;
        default: c.end(); break;
        }
        break;
    case 2:
        if (c.own() != 1) {
            c.end();
        } else if ((c.self_directions() & 0x400u) != 0) {
            c.to_phase(3);
        } else {
            c.hold(pad::down);
        }
        break;
    case 3: square_up(c); break;
    case 4:
        c.hold(c.main_direction(c.self_zone()));
        c.press(pad::a);
        c.to_phase(5);
        break;
    case 5:
        if (c.own() != 27) {
            c.end();
        }
        break;
    default: break;
    }
}
