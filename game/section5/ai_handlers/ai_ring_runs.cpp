// 3D play overlay: the computer participants' outward turn (while the self is in action 84) and
// the runs to fixed places of the ring: the ring point of the opponent's quarter, a run toward
// that quarter for listed participants, the back-off to the edge behind the self, and the walk
// to a point beside the opponent on the edge line. The away buttons and the edge target live in
// shared work words, rewritten by the next first phase of the same handler for any participant.
#include "ai_course.h"

#include "tvn2/play/ai_movement.h"
#include "tvn2/play/handlers.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace rd = tvn2::play::ai::run_data;
namespace sf = tvn2::play::slot_field;

namespace {

// The ring point of quarter q as a guest point, measured from the self.
float ring_point_distance(const Course& c, std::uint32_t q) {
    const std::uint32_t e = ring_point_table + 8u * (q & 3u);
    return c.at_point(c.f32(e), c.f32(e + 4), [&](std::uint32_t p) { return c.between(p, self_point); });
}

float edge_target_distance(const Course& c) {
    return c.between(self_point, rd::edge_target);
}

} // namespace

// The run to the ring point of the opponent's quarter while the opponent is in situation 15:
// C-down with the point's direction, held walking (47) or standing until near, then the point's
// direction with A when the self's +0xA4 meets it; situation 28 stops the handler.
void func_8011CD84(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    const std::uint16_t q = c.opponent_quarter();
    switch (c.phase()) {
    case 0:
        c.prepare(static_cast<std::uint16_t>(c.side_direction(q) | pad::c_down));
        c.hold(c.prepared());
        c.to_phase(1);
        break;
    case 1:
        if (c.situation() != 15) {
            c.end();
            break;
        }
        switch (c.own()) {
        case 2: break;
        case 4: c.set(132); break;
        case 47: c.hold(c.prepared()); break;
        case 1:
            if (static_cast<double>(ring_point_distance(c, q)) < c.f64(rd::point_reach)) {
                c.to_phase(2);
            } else {
                c.hold(c.prepared());
            }
            break;
        default: c.end(); break;
        }
        break;
    case 2:
        if (c.own() == 28) {
            c.to_phase(3);
        } else if (c.own() != 1 || c.situation() != 15 || c.opponent_in_hold()) {
            c.end();
        } else {
            const std::uint16_t b = c.side_direction(q);
            c.hold(b);
            if ((c.self_directions() & b) != 0) {
                c.press(pad::a);
            }
        }
        break;
    default: break;
    }
}

// The quarter run of listed participants: the id the self's slot names in the two game-data
// tables must be one of the listed ones; then C-down toward the opponent's quarter (or its
// neighbour when the opposite point is near), the stick pushed up while running.
void func_8011F538(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0: {
        if (c.bit8(c.s, sf::meter_state, 0x02) || c.s8(ai::rating::b39) == 2) {
            c.end();
            break;
        }
        const std::uint32_t m = c.u16(rd::slot_ids + rd::slot_ids_size * c.self_slot());
        const std::int16_t id = c.s16(move_animation_base_table + 2u * m);
        if (std::find(std::begin(rd::run_ids), std::end(rd::run_ids), id) == std::end(rd::run_ids)) {
            c.end();
            break;
        }
        c.press(pad::c_down);
        const std::uint32_t q = c.opponent_quarter();
        const std::uint32_t j = c.f64(rd::quarter_far) < static_cast<double>(c.point_distance(q ^ 2u)) ? q : q ^ 1u;
        c.hold(static_cast<std::uint16_t>(c.u16(run_in::back_buttons + 2u * (j & 3u)) | pad::c_down));
        c.to_phase(1);
        break;
    }
    case 1:
        switch (c.own()) {
        case 4: c.set(132); break;
        case 48: break;
        case 2: c.stick_y(stick_push); break;
        default: c.end(); break;
        }
        break;
    default: break;
    }
}

// The back-off: toward the ring edge behind the self (held only with commandFlags bit 0x40, the
// edge near and a chance of 700), L when the two face apart and the opponent is close (with the
// away direction by the participant's move bits), then through situations 63 and 52 to command
// 18.
void func_8011F78C(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0: {
        const std::uint32_t m = (c.direction(self_point, opponent_point) / 2u) ^ 2u;
        const double e = c.room(self_point, static_cast<std::int32_t>(m), rd::back_e1, rd::back_e2);
        sh(rdram, rd::away_buttons, c.zone_direction(m));
        if ((c.command_flags() & 0x40u) != 0 && e < c.f64(rd::back_room) && c.chance(700)) {
            c.prepare(c.u16(rd::away_buttons));
        } else {
            c.prepare(0);
        }
        c.to_phase(1);
        break;
    }
    case 1: {
        if (c.own() != 1) {
            c.end();
            break;
        }
        const std::int32_t u = c.turn(c.s32(c.s, sf::heading), c.s32(c.o, sf::heading));
        if (u > 1024 && c.seen() < c.f64(rd::back_near)) {
            const std::uint32_t moves = c.def_word(definition_field::style);
            const std::uint16_t away = c.u16(rd::away_buttons);
            c.hold(pad::l);
            if ((moves & 0x100000u) != 0) {
                c.hold(static_cast<std::uint16_t>(away | pad::l));
            }
            if ((moves & 0x400000u) != 0 && c.chance(500)) {
                c.add_held(away);
            }
            c.to_phase(2);
        } else if (c.situation() == 2 || c.situation() == 3) {
            if ((c.self_directions() & c.prepared()) == 0) {
                c.hold(c.prepared());
            }
        } else {
            c.end();
        }
        break;
    }
    case 2:
        if (c.own() == 63) {
            c.to_phase(3);
        } else {
            c.end();
        }
        break;
    case 3:
        if (c.own() != 52 && c.own() != 63) {
            c.set(18);
        }
        break;
    default: break;
    }
}

// The edge walk: to a point beside the opponent on the edge line of the self's side (+0x82),
// all four directions near it while running, then C-up with the side's direction while the self
// stands (for at most 100 steps); after situation 53 the C-right check, command 78 when far.
// A side outside 0-3 has no edge line: the command ends.
void func_801203C4(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    const std::int16_t side = c.s16(c.s, sf::ring_quarter);
    switch (c.phase()) {
    case 0: {
        if (side < 0 || side > 3) {
            c.end();
            break;
        }
        const auto s = static_cast<std::uint32_t>(side);
        c.hold(static_cast<std::uint16_t>(c.u16(rd::edge_side_buttons + 2u * s) | pad::c_down));
        c.prepare(c.main_direction(s));
        const SlotView other{c.u32(second_target)};
        const double ox = c.f32(other, sf::reference_point[0]), oz = c.f32(other, sf::reference_point[2]);
        const double k = c.f64(rd::edge_offsets[s]);
        float x = 0.0f, z = 0.0f;
        switch (s) {
        case 0:
            x = static_cast<float>(ox - k);
            z = rd::edge_line;
            break;
        case 1:
            x = rd::edge_line;
            z = static_cast<float>(oz - k);
            break;
        case 2:
            x = static_cast<float>(ox + k);
            z = -rd::edge_line;
            break;
        default:
            x = -rd::edge_line;
            z = static_cast<float>(oz + k);
            break;
        }
        swf(rdram, rd::edge_target, x);
        swf(rdram, rd::edge_target + 8, z);
        c.to_phase(1);
        break;
    }
    case 1:
        if (c.own() != 2) {
            c.end();
            break;
        }
        if (static_cast<double>(edge_target_distance(c)) < c.f64(rd::edge_arrival)) {
            c.press(pad::all_directions);
        }
        c.put_timer(100);
        c.to_phase(2);
        break;
    case 2:
        switch (c.own()) {
        case 2:
            if (static_cast<double>(edge_target_distance(c)) < c.f64(rd::edge_near)) {
                c.press(pad::all_directions);
            }
            break;
        case 53: c.to_phase(3); break;
        case 1:
            if (c.count_down() < 0) {
                c.end();
            } else if (c.c(func_80149450, c.slot_number(c.s)) != 0) {
                c.press(pad::c_up);
                c.hold(c.main_direction(static_cast<std::uint32_t>(side)));
            }
            break;
        default: c.end(); break;
        }
        break;
    case 3:
        switch (c.own()) {
        case 53: break;
        case 1:
            if (c.bit8(c.o, sf::control, 0x08)) {
                c.c(func_801040D0);
            } else if (c.seen() > c.f64(rd::edge_far)) {
                c.set(78);
            } else {
                c.end();
            }
            break;
        default: c.end(); break;
        }
        break;
    default: break;
    }
}

// The outward turn: the self, in action 84, turns to face away from the ring centre (a fixed
// table entry while it faces the centre, a short walk toward the centre when its facing is far
// off both its quarter's and its zone's angle), then presses a side's direction with C-down and
// keeps pressing it while in situation 13.
void func_80120C38(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    const std::int32_t heading = c.s32(c.s, sf::heading);
    const std::uint32_t f = c.c(func_8013F598, static_cast<std::uint32_t>(heading)) & 7u;
    const std::uint32_t out = c.outward();
    const double r = static_cast<double>(c.from_origin());
    if (c.action(c.s) != 84) {
        c.end();
        return;
    }
    switch (c.phase()) {
    case 0:
        if (r < c.f64(rd::outward_inner) || f == out) {
            c.to_phase(2);
        } else {
            sw(rdram, rd::turn_table, (out & 1u) == 0 ? 1u : 0u);
            c.to_phase(1);
        }
        break;
    case 1:
        if (r < c.f64(rd::outward_turning) || f == out) {
            c.to_phase(2);
        } else if (f == (out ^ 4u)) {
            const std::uint32_t table = c.s32(rd::turn_table) == 1 ? rd::even_turns : rd::odd_turns;
            c.hold(c.u16(table + 2u * out));
        } else if (c.self_zone() != c.opponent_zone() && c.self_quarter() != c.opponent_quarter()) {
            c.to_phase(2);
        } else {
            const std::int32_t a = c.turn(c.s32(side_heading_table_a + 4u * (c.self_quarter() & 3u)), heading);
            const std::int32_t b = c.turn(c.s32(ring_side_headings + 4u * (c.self_zone() & 3u)), heading);
            if (a >= 512 && b >= 512) {
                const std::uint32_t d =
                    c.at_point(0.0f, 0.0f, [&](std::uint32_t p) { return c.direction(self_point, p); });
                c.prepare(c.direction_button(d));
                c.hold(c.prepared());
                sw(rdram, rd::turn_return, 1);
                c.put_timer(10);
                c.to_phase(6);
            } else {
                c.to_phase(2);
            }
        }
        break;
    case 2:
        c.prepare(c.direction_button(f));
        c.to_phase(3);
        break;
    case 3:
        if (c.s16(c.s, sf::work_counter) >= 31 && r < c.f64(rd::outward_hold)) {
            c.hold(c.prepared());
        } else {
            c.to_phase(4);
        }
        break;
    case 4:
        c.prepare(static_cast<std::uint16_t>(c.zone_direction(c.c(func_80113764)) | pad::c_down));
        c.hold(c.prepared());
        c.to_phase(5);
        break;
    case 5:
        if (c.own() == 13) {
            c.press_and_hold(c.prepared());
        } else {
            c.end();
        }
        break;
    case 6:
        c.hold(c.prepared());
        if (c.count_down() < 0) {
            c.to_phase(c.s32(rd::turn_return));
        }
        break;
    default: break;
    }
}
