// 3D play overlay: the computer participants' ring-side approach and climb, while the opponent is
// in the state its +0x5C bit 5 marks. They bring the self to the ring side of the opponent's zone,
// press C-down with the zone's direction and follow the self through the situations after it
// (2, 4, 27 and later). One lines up with the opponent across the side first and ends with A or
// the stick up; the other walks out directly, or runs to a corner by its own sub-machine.
#include "ai_handler.h"

#include "tvn2/play/ai_movement.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace rs = tvn2::play::ai::ring_side;

namespace {

// The opponent has left the ring-side state, or reached situation 53.
bool opponent_gone(const Handler& h) {
    return !h.bit16(h.o, sf::state_flags, 0x20) || h.situation() == 53;
}

std::uint16_t main_direction(const Handler& h) {
    return h.u16(main_buttons + 2u * (h.opponent_zone() & 3u));
}

// The stick or buttons prepared for the end of the climb.
void press_prepared(const Handler& h) {
    h.hold(h.prepared());
    sb(h.rdram, h.r + field::stick_y, h.u8(h.r, field::prepared_stick_y));
}

} // namespace

// Walks out to the side of the opponent's zone and presses C-down, then A in the run, R beside
// the ropes (situation 2 after 4) and a stick push in situation 5; participants with the climb
// flag (ParticipantRecord word +0x34 bit 2) run to a corner by func_80119480 first.
void func_801190F4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const std::int32_t own = h.own();
    switch (h.phase()) {
    case 0:
        if ((h.u8(match_type_byte) == 4 && h.opponent_zone() == 0) || opponent_gone(h)) {
            h.end();
            return;
        }
        if ((h.def_word(rs::participant_flags) & rs::climb_flag) != 0) {
            if (h.c(func_80119480) == 0) {
                h.end();
            }
            return;
        }
        if (h.room(self_point, h.opponent_zone() & 3, rs::room_k0, rs::room_k1) > h.f64(rs::room_limit)) {
            h.to_phase(1);
        } else {
            h.hold(main_direction(h));
        }
        break;
    case 1:
        h.hold(pad::c_down);
        h.to_phase(2);
        break;
    case 2:
        if (own == 4) {
            h.to_phase(4);
        } else if (own == 27) {
            h.to_phase(3);
        } else if (own == 2) {
            h.hold(pad::a);
        } else {
            h.end();
        }
        break;
    case 3:
        if (own != 27) {
            h.end();
        }
        break;
    case 4:
        if (own == 4 || own == 48) {
            break;
        }
        if (own == 2) {
            h.press_and_hold(pad::r);
        } else if (own == 5) {
            if (h.u8(rating::b39) != 2 && !h.bit8(h.s, sf::meter_state, 0x02)) {
                h.c(func_8011E864);
            }
        } else {
            h.end();
        }
        break;
    default: break;
    }
}

// The corner run of func_801190F4, by its own step in the record's second step word: C-down
// toward the side direction of the corner point with the longer ray past the opponent (the next
// zone's or the opposite one's), then through situations 2 and 4; back in situation 1 from step
// 2 the handler goes on to its phase 1. v0 = 1 to keep the command, 0 to end it.
void func_80119480(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const auto step = [&](std::int32_t s) { sw(rdram, h.r + field::step2, static_cast<std::uint32_t>(s)); };
    const std::int32_t own = h.own();
    std::uint32_t keep = 1;
    switch (h.s32(h.r, field::step2)) {
    case 0: {
        const std::uint32_t zone = h.opponent_zone();
        const std::uint32_t next = (zone + 1) & 3u, across = (zone ^ 2u) & 3u;
        float reach[2];
        const std::uint32_t candidates[2] = {next, across};
        StackFrame frame(ctx, 0x40);
        const std::uint32_t point = frame.at(0x10), edge = frame.at(0x20);
        for (std::uint32_t i = 0; i < 2; ++i) {
            const std::uint32_t k = candidates[i];
            sw(rdram, point, h.u32(ring_point_table + 8u * k));
            sw(rdram, point + 4, 0);
            sw(rdram, point + 8, h.u32(ring_point_table + 8u * k + 4));
            sw(rdram, point + 12, 0);
            const std::int32_t heading = h.measure(point, opponent_point).heading;
            h.c(func_80143B00, point, static_cast<std::uint32_t>(heading), edge);
            reach[i] = h.measure(point, edge).distance;
        }
        const std::uint32_t chosen = reach[0] > reach[1] ? next : across;
        h.hold(static_cast<std::uint16_t>(h.u16(side_buttons + 2u * chosen) | pad::c_down));
        step(1);
        break;
    }
    case 1:
        if (own == 2) {
            step(2);
        } else if (own == 4) {
            step(3);
        } else {
            keep = 0;
        }
        break;
    case 2:
        if (own == 1) {
            h.to_phase(wrap_add(h.phase(), 1));
        } else if (own == 4) {
            step(3);
        } else if (own != 2) {
            keep = 0;
        }
        break;
    case 3:
        if (own == 2) {
            h.press(pad::all_directions);
        } else if (own != 4) {
            keep = 0;
        }
        break;
    default: break; // step 4 and above keep the command
    }
    h.result(keep);
}

// Commands 73 (A at the end) and 74 (the stick up): lines up with the opponent across the side of
// its zone, walks out to the side, presses C-down with the zone's direction and follows the self
// through situations 2, 4 and 27 to the end of the climb.
void func_801196D0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const std::uint16_t zone = h.opponent_zone();
    switch (h.phase()) {
    case 0: {
        if (opponent_gone(h)) {
            h.end();
            return;
        }
        const bool along_x = zone == 0 || zone == 2;
        if (!along_x && zone != 1 && zone != 3) {
            break;
        }
        const float u = along_x ? h.self_x() - h.opponent_x() : h.self_z() - h.opponent_z();
        const std::uint32_t first = along_x ? rs::left_at : rs::down_at;
        if (static_cast<double>(u) >= h.f64(first)) {
            h.hold(along_x ? pad::left : pad::down);
        }
        if (static_cast<double>(u) <= h.f64(along_x ? rs::right_at : rs::up_at)) {
            h.hold(along_x ? pad::right : pad::up);
        }
        if (static_cast<double>(std::fabs(u)) < h.f64(first)) {
            h.to_phase(1);
        }
        break;
    }
    case 1: {
        if (opponent_gone(h)) {
            h.end();
            return;
        }
        const double x = h.self_x(), z = h.self_z();
        std::uint16_t b = 0;
        bool walking = false;
        switch (zone) {
        case 0:
            walking = h.f64(rs::out_zone0) > z;
            b = pad::up;
            break;
        case 1:
            walking = h.f64(rs::out_zone1) > x;
            b = pad::right;
            break;
        case 2:
            walking = z > h.f64(rs::out_zone2);
            b = pad::down;
            break;
        case 3:
            walking = x > h.f64(rs::out_zone3);
            b = pad::left;
            break;
        default: break;
        }
        if (walking) {
            h.hold(b);
        } else {
            h.to_phase(2);
        }
        break;
    }
    case 2:
        h.hold(static_cast<std::uint16_t>(main_direction(h) | pad::c_down));
        if (h.command() == 73) {
            h.prepare(pad::a);
            sb(rdram, h.r + field::prepared_stick_y, 0);
        } else if (h.command() == 74) {
            h.prepare(0);
            sb(rdram, h.r + field::prepared_stick_y, static_cast<std::uint8_t>(stick_push));
        }
        h.to_phase(3);
        break;
    case 3:
        if (h.own() == 4) {
            h.to_phase(4);
        } else if (h.own() != 2) {
            h.end();
        }
        break;
    case 4:
        switch (h.own()) {
        case 4: press_prepared(h); break;
        case 2:
            if (opponent_gone(h)) {
                h.press(pad::all_directions);
            } else {
                press_prepared(h);
            }
            break;
        case 27:
            if (h.type(0x100u) && h.s16(h.s, sf::in_use) == 1 &&
                (h.bit8(h.s, sf::meter_state, 0x04) || h.s16(h.s, sf::meter2) < 90) && h.frame_of(h.s) == 4) {
                h.to_phase(h.chance(500) ? 5 : 6);
            }
            break;
        default: h.end(); break;
        }
        break;
    case 5:
        if (h.own() == 27) {
            sb(rdram, h.r + field::stick_x, 0);
            h.stick_y(stick_push);
        } else if (h.own() != 48) {
            h.end();
        }
        break;
    case 6:
        if (h.own() != 27) {
            h.end();
        }
        break;
    default: break;
    }
}
