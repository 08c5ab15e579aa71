// 3D play overlay: the computer participants' ring-axis and side-step command handlers. Each
// chooses a direction in its first phase (mostly from a zone table), holds it while a situation
// lasts, corrects it on one coordinate of the ring's axes against the opponent's (the axis rule:
// zones 1 and 3 on z, 0 and 2 on x), and ends with a press (A, C-down or C-up) and the wait for
// the situation it leads to. A zone above 3 has no axis: those steps steer nowhere.
#include "ai_course.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace rd = tvn2::play::ai::run_data;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::int32_t z_axis_command = 98;

// Command 98's direction by the opponent's quarter: 0 right, 3 left, 1 and 2 none (the command
// ends); any other quarter gives 0 and the command goes on.
bool quarter_side(const Course& c, std::uint16_t& out) {
    switch (c.opponent_quarter()) {
    case 0: out = pad::right; return true;
    case 3: out = pad::left; return true;
    case 1:
    case 2: return false;
    default: out = 0; return true;
    }
}

} // namespace

// Turn away: a quarter turn off the opponent's facing, held while the self stands (action 1);
// close in and not in posture 0x10, hands over to command 57 on a skill chance and a chance of 1.
// Any step that does not hand over ends once the opponent's action differs from the one it had
// when the command was set.
void func_8011BC18(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0: {
        const std::uint32_t d = c.c(func_8013F598, c.u32(c.o, sf::heading));
        c.prepare(c.direction_button(c.chance(500) ? d + 2u : d - 2u));
        c.to_phase(1);
        break;
    }
    case 1:
        if (c.action(c.s) != 1) {
            c.end();
            break;
        }
        if ((c.self_flags() & 0x10u) == 0 && c.seen() < c.f64(rd::turn_near)) {
            const std::int32_t n = scaled(c.f64(rd::turn_skill), c.skill());
            if (c.chance(n) && c.chance(1)) {
                c.set(57);
                return;
            }
        }
        c.hold(c.prepared());
        break;
    default: break;
    }
    if (c.u16(c.r, field::opponent_action_at_command) != c.u16(c.o, sf::action)) {
        c.end();
    }
}

// Line up on the axis: command 98 on z from the opponent's quarter, the other id on the self's
// zone axis; in the same zone as the opponent it closes the gap while standing, then presses A
// with a side direction and waits for situation 27.
void func_8011BE14(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    if (c.self_zone() != c.opponent_zone()) {
        c.end();
        return;
    }
    const bool z_command = c.command() == z_axis_command;
    const std::uint16_t zone = c.self_zone();
    switch (c.phase()) {
    case 0:
        if (z_command) {
            std::uint16_t b = 0;
            if (!quarter_side(c, b)) {
                c.end();
                break;
            }
            c.hold(b);
            if ((b & c.u16(c.s, press_field::directions_high)) != 0) {
                c.to_phase(1);
            }
        } else {
            c.to_phase(1);
        }
        break;
    case 1:
        if (c.action(c.s) != 1) {
            c.end();
        } else if (!z_command && zone > 3) {
            // no axis: the gap counts as not closed and nothing is steered
        } else if (static_cast<double>(c.gap_on(z_command || (zone & 1u) != 0)) < c.f64(rd::axis_gap)) {
            c.to_phase(2);
        } else {
            c.hold(z_command ? c.axis(1, false) : c.toward_on(zone));
        }
        break;
    case 2:
        if ((c.opponent_flags() & 0x01u) != 0) {
            break;
        }
        if (c.situation() == 53 || (c.self_flags() & 0x10u) == 0) {
            c.end();
            break;
        }
        c.press(pad::a);
        if (z_command) {
            std::uint16_t b = 0;
            if (!quarter_side(c, b)) {
                c.end();
                break;
            }
            c.hold(b);
        } else {
            c.hold(c.zone_direction(c.opponent_zone()));
        }
        c.to_phase(3);
        break;
    case 3:
        if (c.own() != 27) {
            c.end();
        }
        break;
    default: break;
    }
}

// Side-step to strike: toward the opponent's zone while it is in situation 15, C-down when the
// line to it matches and it is within reach; once the self's +0xA4 meets the direction, squares
// its heading on its zone: within 340 units (or after 16 steps of +0xA4) A with the zone's
// direction, else steering on the axis; waits through situation 28.
void func_8011C9A4(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        c.put_timer(0);
        c.prepare(c.zone_direction(c.opponent_zone()));
        c.hold(c.prepared());
        c.to_phase(1);
        break;
    case 1:
        if (c.situation() != 15) {
            c.end();
            break;
        }
        switch (c.own()) {
        case 1:
            if (c.self_directions() != 0) {
                if ((c.self_directions() & c.prepared()) == 0) {
                    c.end();
                } else {
                    c.to_phase(2);
                    swf(rdram, rd::run_start, c.ground());
                }
            } else if (c.ground() < c.reach() && c.toward_opponent() == c.prepared()) {
                c.press(pad::c_down);
                c.hold(static_cast<std::uint16_t>(c.prepared() | pad::c_down));
            } else {
                c.hold(c.prepared());
            }
            break;
        case 47: c.hold(c.prepared()); break;
        default: c.end(); break;
        }
        break;
    case 2:
        if (c.own() == 28) {
            c.to_phase(3);
            break;
        }
        if (c.own() != 1 || c.situation() != 15 || c.opponent_in_hold()) {
            c.end();
            break;
        }
        {
            const std::uint16_t zone = c.self_zone();
            bool strike = c.turn(c.heading_to_opponent(), c.zone_angle(zone)) <= 340;
            if (!strike && c.self_directions() != 0) {
                c.put_timer(wrap_add(c.timer(), 1));
                strike = c.timer() >= 16;
            }
            if (strike) {
                c.press(pad::a);
                c.hold(c.zone_direction(zone));
            } else {
                c.hold(c.toward_on(zone));
            }
        }
        break;
    case 3:
        if (c.own() != 28) {
            c.end();
        }
        break;
    default: break;
    }
}

// Step up: toward the self's zone edge with C-up (right or left by the quarter beyond the z
// limit); after situation 55 a chance from the participant's table steps again.
void func_8011DBB0(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        c.prepare(c.zone_direction(c.self_zone()));
        c.to_phase(1);
        break;
    case 1:
        if (c.own() == 55) {
            c.to_phase(2);
        } else if (c.own() != 1 || c.situation() == 26 || c.situation() == 27 ||
                   ((c.opponent_flags() & 0x60u) != 0 && c.seen() < c.f64(rd::step_near))) {
            c.end();
        } else {
            if (static_cast<double>(c.self_z()) > c.f64(rd::step_z) && c.self_quarter() <= 3) {
                c.prepare(c.self_quarter() <= 1 ? pad::right : pad::left);
            }
            c.press(pad::c_up);
            c.hold(c.prepared());
        }
        break;
    case 2:
        if (c.own() == 55) {
            break;
        }
        if (c.own() != 1 || c.bit8(c.s, sf::carrying, 0x01)) {
            c.end();
        } else if (c.chance(c.by_byte(rd::step_chances, c.definition(c.s) + profile_field::class_value))) {
            c.to_phase(1);
        } else {
            c.end();
        }
        break;
    default: break;
    }
}

// Side-step in situation 13: the self's zone direction, turned off the opponent's axis while the
// opponent's +0xA4 already meets it; once the self's +0xA4 meets it, C-down and the wait for 29.
void func_8011DDF4(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        c.prepare(c.zone_direction(c.self_zone()));
        c.to_phase(1);
        break;
    case 1:
        if (c.own() != 13) {
            c.end();
        } else if ((c.self_directions() & c.prepared()) != 0) {
            c.to_phase(2);
        } else if ((c.opponent_directions() & c.prepared()) == 0) {
            c.hold(c.prepared());
        } else if (c.self_zone() <= 3) {
            c.prepare(static_cast<std::uint16_t>(c.zone_direction(c.self_zone()) | c.away_on(c.self_zone())));
        }
        break;
    case 2:
        if (c.own() == 13) {
            c.press(pad::c_down);
            c.hold(c.zone_direction(c.self_zone()));
        } else if (c.own() != 29) {
            c.end();
        }
        break;
    default: break;
    }
}

// Centre step in situation 13: toward the ring origin, off the opponent's axis while its +0xA4 is
// set; once the self's +0xA4 is set, squares up on its zone axis within the coordinate window,
// then C-down with the zone's main direction and the wait for 29.
void func_8011E044(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    const std::uint16_t zone = c.self_zone();
    switch (c.phase()) {
    case 0:
        c.prepare(
            c.at_point(0.0f, 0.0f, [&](std::uint32_t p) { return c.direction_button(c.direction(self_point, p)); }));
        c.to_phase(1);
        break;
    case 1:
        if (c.own() != 13) {
            c.end();
        } else if (c.self_directions() != 0) {
            c.to_phase(2);
        } else {
            if (c.opponent_directions() != 0 && zone <= 3) {
                c.prepare(static_cast<std::uint16_t>(c.main_direction(zone) | c.away_on(zone)));
            }
            c.hold(c.prepared());
        }
        break;
    case 2:
        if (c.own() != 13) {
            c.end();
        } else if (zone <= 3) {
            const bool on_z = (zone & 1u) != 0;
            const double v = static_cast<double>(on_z ? c.self_z() : c.self_x());
            if (v > c.f64(on_z ? rd::square_z_high : rd::square_x_high)) {
                c.hold(on_z ? pad::down : pad::left);
            } else if (v < c.f64(on_z ? rd::square_z_low : rd::square_x_low)) {
                c.hold(on_z ? pad::up : pad::right);
            } else {
                c.to_phase(3);
            }
        }
        break;
    case 3:
        if (c.own() == 13) {
            c.press(pad::c_down);
            c.hold(c.main_direction(zone));
        } else if (c.own() != 29) {
            c.end();
        }
        break;
    default: break;
    }
}

// Short side-step: one of the two directions across the self's zone axis (chance 500), held for
// a drawn 0, 4, 8 or 12 steps while the self stands.
void func_8011E3D8(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0: {
        const std::uint16_t zone = c.self_zone();
        if (zone <= 3) {
            const bool on_z = (zone & 1u) != 0;
            const bool second = c.chance(500);
            c.prepare(on_z ? (second ? pad::up : pad::down) : (second ? pad::right : pad::left));
        }
        c.put_timer(c.draw() & 0x0C);
        c.hold(c.prepared());
        c.to_phase(1);
        break;
    }
    case 1:
        if (c.own() != 1) {
            c.end();
        } else if (c.count_down() > 0) {
            c.hold(c.prepared());
        } else {
            c.end();
        }
        break;
    default: break;
    }
}
