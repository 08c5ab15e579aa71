// 3D play overlay: the computer participants' direction walks. They hold D-pad directions away
// from the opponent (a run or a walk), toward it, along the ring side, sideways past it, or back
// to a home corner; each holds its direction on every step it lasts, the ending one included
// where the walk says so, and ends or hands over to command 132.
#include "ai_handler.h"

#include "tvn2/play/ai_movement.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;

// Retreat with a run: C-down and the retreat direction on the first step; in situation 2 a count
// of 8-15 steps, after which all four directions are pressed and command 132 takes over, as it
// does from situation 4.
void func_80116DD0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        const std::uint32_t d = h.retreat(walk::retreat_run_radius);
        h.hold(static_cast<std::uint16_t>(h.direction_button(d) | pad::c_down));
        h.put_timer((h.draw() & 7) | 8);
        h.to_phase(1);
        break;
    }
    case 1:
        if (h.own() == 2) {
            if (h.count_down() < 0) {
                h.press(pad::all_directions);
                h.set(132);
            }
        } else if (h.own() == 4) {
            h.set(132);
        } else {
            h.end();
        }
        break;
    default: break;
    }
}

// Retreat walk: the retreat direction held for as many steps of situation 1 as its timer of
// 15-30 starts with.
void func_80116FE0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        const std::uint16_t b = h.direction_button(h.retreat(walk::retreat_walk_radius));
        h.prepare(b);
        h.hold(b);
        h.put_timer((h.draw() & 15) + 15);
        h.to_phase(1);
        break;
    }
    case 1: {
        const std::int32_t before = h.timer();
        h.count_down();
        if (h.own() == 1 && before > 0) {
            h.hold(h.prepared());
        } else {
            h.end();
        }
        break;
    }
    default: break;
    }
}

// Approach: walks toward the opponent while it keeps its action and the self walks (action 1),
// until it is within 120.0 (or, against an opponent in situation 15, within its body's radius
// toward the self plus a margin); the direction is held on the ending step too.
void func_801176C0(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.prepare(h.toward_opponent());
        h.to_phase(1);
        break;
    case 1: {
        double stop = 120.0;
        if (h.situation() == 15) {
            StackFrame frame(ctx, 0x40);
            const std::uint32_t ellipse = frame.at(0x10);
            h.c(func_801400F8, h.o, ellipse, 0);
            stop = static_cast<double>(call_f0(rdram, ctx, func_8013FEF0, ellipse, self_point)) +
                   h.f64(walk::approach_margin);
        }
        if (stop > static_cast<double>(h.ground()) || !h.action_held() || h.action(h.s) != 1) {
            h.end();
        }
        h.hold(h.prepared());
        break;
    }
    default: break;
    }
}

// Side walk: along the side of the self's zone (slots 2 and 3 right or up, the others left or
// down) for 25-42 steps of situation 1, stopping early when pushed (+0x5C bit 6) the same way.
void func_80118BC8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        const bool high = (h.slot_number(h.s) & 2u) != 0;
        const bool across = (h.self_zone() & 1u) == 0; // zones 0 and 2
        h.prepare(across ? (high ? pad::right : pad::left) : (high ? pad::up : pad::down));
        h.put_timer(entry_of(h.draw(), 18) + 25);
        h.to_phase(1);
        break;
    }
    case 1: {
        const std::int32_t t = h.count_down();
        h.hold(h.prepared());
        const bool pushed =
            h.bit16(h.s, sf::state_flags, 0x40) && (h.prepared() & h.u16(h.s, press_field::directions_high)) != 0;
        if (t < 0 || h.own() != 1 || pushed) {
            h.end();
        }
        break;
    }
    default: break;
    }
}

// Sideways pass: C-down (with the buttons the previous command prepared when it was 131), then
// through the run: B on its frame 2 within reach, command 132 when the partner stands more than
// 1821 units off the line to the opponent or from situation 4, and back in situation 1 a quarter
// turn from the opponent held for 20 steps of walking.
void func_8011A758(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        const std::uint32_t previous = command_history + 2u + command_history_size * h.self_slot();
        if (h.s16(previous) == 131) {
            h.hold(static_cast<std::uint16_t>(h.prepared() | pad::c_down));
        } else {
            h.hold(pad::c_down);
        }
        h.to_phase(1);
        break;
    }
    case 1:
        switch (h.own()) {
        case 2:
            if (h.frame_of(h.s) == 2 && h.f64(walk::pass_reach) > h.seen()) {
                h.press(pad::b);
            } else if (h.bit16(h.s, sf::move_flags, 0x01)) {
                const std::int32_t to_opponent = h.measure(self_point, opponent_point).heading;
                const std::int32_t to_partner =
                    h.measure(self_point, SlotView{h.u32(second_actor)} + sf::reference_point).heading;
                if (h.turn(to_opponent, to_partner) > walk::pass_turn) {
                    h.set(132);
                }
            }
            break;
        case 4: h.set(132); break;
        case 8: break;
        case 1:
            h.prepare(h.direction_button(h.direction(self_point, opponent_point) + 2));
            h.put_timer(20);
            h.to_phase(2);
            break;
        default: h.end(); break;
        }
        break;
    case 2:
        if (h.action(h.s) != 1 || h.count_down() <= 0) {
            h.end();
        } else {
            h.hold(h.prepared());
        }
        break;
    default: break;
    }
}

// Home corner: slot 2 walks to quarter 2, the others to quarter 0, holding on every step the
// direction of the table by the self's zone; it ends in the home quarter from the zones that
// test it.
void func_8011ADCC(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const std::uint16_t quarter = h.u16(h.r, field::self_quarter);
    const double x = h.self_x(), z = h.self_z();
    std::uint16_t b;
    bool done = false;
    if (h.slot_number(h.s) == 2) {
        switch (h.self_zone() & 3u) {
        case 0: b = h.f64(walk::home_x_low) > x ? pad::down : pad::left; break;
        case 1: b = h.f64(walk::home_z_low) > z ? pad::left : pad::down; break;
        case 2:
            b = pad::left;
            done = quarter == 2;
            break;
        default:
            b = pad::down;
            done = quarter == 2;
            break;
        }
    } else {
        switch (h.self_zone() & 3u) {
        case 0:
            b = pad::right;
            done = quarter == 0;
            break;
        case 1:
            b = pad::up;
            done = quarter == 0;
            break;
        case 2: b = h.f64(walk::home_x_high) < x ? pad::up : pad::right; break;
        default: b = h.f64(walk::home_z_high) < z ? pad::right : pad::up; break;
        }
    }
    if (done) {
        h.end();
    }
    h.hold(b);
}
