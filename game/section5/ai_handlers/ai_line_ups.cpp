// 3D play overlay: the computer participants' line-up command handlers. The handler of commands
// 36 to 41 walks the self from situation 1 toward the ring centre or along the edge with C-up,
// holds the walk direction with C-down and follows the self into situation 53, where a strike
// tail presses L or R by the opponent's situation; four sequence handlers of the same shape open
// in situation 1 toward a side or the opponent and end with the tail on situation 54, with an A
// press on the opponent's axis, or with a hand-over to command 132.
#include "ai_handler.h"

#include "tvn2/play/match_records.h"

#include <cmath>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace lu = tvn2::play::ai::line_up;
namespace pf = tvn2::play::ai::press_field;
namespace sf = tvn2::play::slot_field;

namespace {

// The strike tail: three phases from `first` on the strike situation. The first waits for the
// opponent to come within `reach` in situation 8 or 11 and then goes on with the chance of
// `skill`; the second holds L (11) or R (8), or R while the self has +0x5C bit 4 where the
// handler has that rule; the third waits out the situation.
struct StrikeTail {
    std::int32_t first;
    std::int32_t situation;
    std::uint32_t reach; // double
    bool bit4_rule;
    bool c_up; // the first phase holds C-up
};

void strike_tail(const Handler& c, const StrikeTail& t) {
    if (c.own() != t.situation) {
        if (c.phase() >= t.first && c.phase() <= t.first + 2) {
            c.end();
        }
        return;
    }
    switch (c.phase() - t.first) {
    case 0:
        if (t.c_up) {
            c.hold(pad::c_up);
        }
        if (c.seen() < c.f64(t.reach) && c.opponent_in(8, 11)) {
            c.to_phase(t.first + (c.chance(c.skill()) ? 1 : 2));
        }
        break;
    case 1:
        if (t.bit4_rule && c.bit16(c.s, sf::state_flags, 0x10)) {
            c.hold(pad::r);
        } else if (c.situation() == 11) {
            c.hold(pad::l);
        } else if (c.situation() == 8) {
            c.hold(pad::r);
        }
        break;
    default: break;
    }
}

// The gate of the sequences: the first option byte set and the match flow's counter below 4.
bool gate(const Handler& c) {
    return c.u8(option_bytes) != 0 && c.s32(match::countdown_value) < 4;
}

bool pressing(std::int32_t command) {
    return command == 37 || command == 39 || command == 41;
}

// Line-up phase 0: waits through situation 14; in situation 1 of the special arena switches to
// the command for the self's place; then starts the walk, or holds R while carrying.
void line_up_start(const Handler& c) {
    const std::int32_t command = c.command();
    if (c.own() == 14) {
        return;
    }
    if (c.own() != 1) {
        c.end();
        return;
    }
    if (c.u8(match_type_byte) == 4) {
        if (c.self_zone() != 0 && static_cast<double>(c.self_z()) < c.f64(lu::near_z)) {
            if (command == 41 || command == 40) {
                c.set(command - 4);
                return;
            }
        } else if (c.self_zone() == 0 && command == 37) {
            c.set(41);
            return;
        }
        if (command == 39) {
            if (static_cast<double>(c.self_z()) < c.f64(lu::switch_z) ||
                ((c.u8(c.s, pf::side_bits) & 0x03u) == 0 && c.chance(300))) {
                c.set(38);
                return;
            }
        }
    }
    if (c.bit16(c.s, sf::result_flags, 0x01)) {
        c.end();
        return;
    }
    c.put_timer(0);
    if (c.bit8(c.s, sf::carrying, 0x01) && c.s8(rating::b38) != 3) {
        c.hold(pad::r);
    } else {
        c.to_phase(1);
    }
}

// Line-up phase 1: re-aims when the walk timer runs out (along the edge for 40 and 41, at the
// ring centre for the others; 37, 39 and 41 go on to hold the direction), then walks with C-up in
// situation 1 or moves on to the strike tail in situation 53.
void line_up_walk(const Handler& c) {
    const std::int32_t command = c.command();
    if (c.count_down() <= 0) {
        if (command == 40 || command == 41) {
            const std::uint16_t q = c.u16(c.r, field::self_quarter);
            if (q == 0) {
                c.prepare(pad::left);
            } else if (q == 3) {
                c.prepare(pad::right);
            } else {
                c.end();
                return;
            }
        } else {
            set_fpr_f32(c.ctx, 12, c.f32(c.s, sf::position[0]));
            set_fpr_f32(c.ctx, 14, c.f32(c.s, sf::position[2]));
            func_8013F6E0(c.rdram, c.ctx);
            c.prepare(c.direction_button(c.c(func_8013F564, reg32(c.ctx->r2))));
        }
        if (pressing(command)) {
            c.hold(static_cast<std::uint16_t>(c.prepared() | pad::c_down));
            c.to_phase(2);
            return;
        }
        c.put_timer(32);
    }
    if (c.own() == 53) {
        if (command == 36 && c.bit8(c.s, sf::control, 0x08) && c.chance(350)) {
            c.press(pad::c_up);
        } else {
            c.to_phase(3);
        }
    } else if (c.own() == 1) {
        c.press(pad::c_up);
        c.hold(c.prepared());
        if ((c.bit16(c.s, sf::state_flags, 0x20) || c.bit16(c.s, sf::state_flags, 0x40)) && c.aims_at_self()) {
            const bool guarded = c.opponent_in(26, 27) ||
                                 (c.seen() < c.f64(lu::guard_reach) &&
                                  (c.action(c.o) == 32 || ((c.reaction() & 0x8401u) != 0 && c.opponent_in(8, 11))));
            if (guarded) {
                c.end();
            }
        }
    } else {
        c.end();
    }
}

// Line-up phase 2: holds the direction with C-down (or L at the opponent's opening), hands over
// to command 132 in situation 4 and moves on to the tail in 53 or 54.
void line_up_hold(const Handler& c) {
    switch (c.own()) {
    case 5: break;
    case 2:
        if (c.s16(c.s, sf::phase) == 2 && c.seen() < c.f64(lu::hold_reach) && c.chance(c.skill()) &&
            c.opponent_in(8, 11)) {
            c.hold(pad::l);
        } else {
            c.hold(static_cast<std::uint16_t>(c.prepared() | pad::c_down));
        }
        break;
    case 4: c.set(132); break;
    case 53:
    case 54: c.to_phase(3); break;
    default: c.end(); break;
    }
}

} // namespace

// The line-up handler of commands 36 to 41 (told apart by `command`): with commandFlags bit 5 and
// the self not excluded from targeting, 37 becomes 36 and 38 and 39 end; then start, walk, hold
// and the strike tail on situation 53.
void func_80114E30(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    if ((c.command_flags() & 0x20u) != 0 && c.c(func_80149450, c.slot_number(c.s)) == 0) {
        if (c.bit16(c.s, sf::state_flags, 0x10)) {
            c.end();
            return;
        }
        if (c.command() == 37) {
            c.set(36);
            return;
        }
        if (c.command() == 38 || c.command() == 39) {
            c.end();
            return;
        }
    }
    switch (c.phase()) {
    case 0: line_up_start(c); break;
    case 1: line_up_walk(c); break;
    case 2: line_up_hold(c); break;
    default: strike_tail(c, {3, 53, lu::strike_reach, true, false}); break;
    }
}

// The zone sequence: C-up with the self's zone direction in situation 1, then the strike tail on
// situation 54; it does not start in the modes with bit 10 (or bit 2 while the self has +0x5C bit
// 4), behind the gate, or against an opponent with +0x5C bit 3.
void func_801155DC(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    if (c.phase() != 0) {
        strike_tail(c, {1, 54, lu::tail54_reach, true, false});
        return;
    }
    if (c.rule(0x400u) || (c.rule(0x04u) && c.bit16(c.s, sf::state_flags, 0x10)) || gate(c) ||
        c.bit16(c.o, sf::state_flags, 0x08)) {
        c.end();
        return;
    }
    c.press(pad::c_up);
    c.hold(c.zone_direction(c.self_zone()));
    if (c.own() == 54) {
        c.to_phase(1);
    } else if (c.own() != 1) {
        c.end();
    }
}

// Commands 43 and 45: an opening toward a side (45) or toward the opponent when the room toward
// its zone is short (43), with C-up (phase 2) or C-down (phase 1), then the strike tail on
// situation 54; phase 1 enters the tail directly.
void func_80115894(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    const std::int32_t command = c.command();
    const bool family = command == 43 || command == 45;
    if (family && c.rule(0x404u)) {
        c.end();
        return;
    }
    switch (c.phase()) {
    case 0: {
        if (family && gate(c)) {
            c.end();
            return;
        }
        if (command == 45) {
            if (static_cast<double>(c.self_z()) > c.f64(lu::far_z)) {
                c.hold(pad::down);
                return;
            }
            const std::uint16_t q = c.u16(c.r, field::opponent_quarter);
            if (q < 2) {
                c.prepare(pad::right);
            } else if (q <= 3) {
                c.prepare(pad::left);
            }
            if (std::fabs(static_cast<double>(c.self_x())) > c.f64(lu::wide_x)) {
                c.press(pad::c_up);
                c.hold(c.prepared());
                c.to_phase(2);
            } else {
                c.hold(static_cast<std::uint16_t>(c.prepared() | pad::c_down));
                c.to_phase(1);
            }
            return;
        }
        const double x = c.self_x(), z = c.self_z();
        double room = 0.0;
        switch (c.opponent_zone()) {
        case 1: room = c.f64(lu::room_low) - x; break;
        case 0: room = c.f64(lu::room_low) - z; break;
        case 2: room = c.f64(lu::room_high) + z; break;
        case 3: room = c.f64(lu::room_high) + x; break;
        default: break;
        }
        if (command == 43 && c.bit16(c.o, sf::state_flags, 0x08)) {
            room = 0.0;
        }
        if (room < c.f64(lu::room_limit)) {
            c.press(pad::c_up);
            c.hold(c.toward_opponent());
            c.to_phase(2);
        } else {
            c.hold(pad::c_down);
            c.to_phase(1);
        }
        return;
    }
    case 1:
        switch (c.own()) {
        case 4: c.set(132); break;
        case 2: c.hold(pad::c_down); break;
        case 54:
            if (c.seen() < c.f64(lu::entry_reach) && c.opponent_in(8, 11)) {
                c.to_phase(c.chance(c.skill()) ? 4 : 5);
            }
            break;
        default: c.end(); break;
        }
        return;
    case 2:
        c.press(pad::c_up);
        c.hold(command == 45 ? c.prepared() : c.toward_opponent());
        if (c.own() == 54) {
            c.to_phase(3);
        } else if (c.own() != 1 || c.bit16(c.o, sf::state_flags, 0x08)) {
            c.end();
        }
        return;
    default: strike_tail(c, {3, 54, lu::tail_reach, false, true}); return;
    }
}

// Commands 46 and 47: line up on the opponent's axis in situation 1 and press A with the
// opponent's zone direction (47 first walks inside its x limits) until situation 27, then wait it
// out; both stop while the postures they need are missing or the opponent is near a corner or
// the far side.
void func_80115E6C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    const bool self_bit3 = c.bit16(c.s, sf::state_flags, 0x08);
    if (c.command() == 46) {
        if (!self_bit3 || !c.bit16(c.o, sf::state_flags, 0x20) || (c.bit8(c.s, sf::control, 0x08) && gate(c))) {
            c.end();
            return;
        }
    } else if (!self_bit3 || !c.bit16(c.o, sf::state_flags, 0x40)) {
        c.end();
        return;
    }
    const double ox = c.opponent_x(), oz = c.opponent_z();
    if ((std::fabs(ox) > c.f64(lu::corner) && std::fabs(oz) > c.f64(lu::corner)) || oz > c.f64(lu::far_side)) {
        c.end();
        return;
    }
    switch (c.phase()) {
    case 0: {
        if (c.own() != 1) {
            c.end();
            return;
        }
        c.hold(c.toward_opponent());
        const std::uint32_t pushed = c.u32(c.s, pf::directions) & pad::all_directions;
        if (pushed != 0) {
            if ((pushed & c.zone_direction(c.opponent_zone())) == 0) {
                c.end();
            } else {
                c.to_phase(1);
            }
        }
        return;
    }
    case 1: {
        if (c.own() != 1 || c.self_zone() != c.opponent_zone() || c.situation() == 53) {
            c.end();
            return;
        }
        const std::uint16_t zone = c.self_zone();
        const double sx = c.self_x(), sz = c.self_z();
        if (zone == 1 || zone == 3) {
            if (std::fabs(sz - oz) < c.f64(lu::z_window)) {
                c.to_phase(2);
            } else {
                c.hold(sz > oz ? pad::down : pad::up);
            }
        } else if (zone == 0 || zone == 2) {
            if (std::fabs(sx - ox) < c.f64(lu::x_window)) {
                c.to_phase(2);
            } else {
                c.hold(sx > ox ? pad::left : pad::right);
            }
        }
        return;
    }
    case 2:
        if (c.own() == 1) {
            const double sx = c.self_x();
            if (c.command() == 47 && sx > c.f64(lu::right_limit)) {
                c.hold(pad::left);
            } else if (c.command() == 47 && sx < c.f64(lu::left_limit)) {
                c.hold(pad::right);
            } else if (!c.bit16(c.o, sf::state_flags, 0x01)) {
                c.press(pad::a);
                c.hold(c.zone_direction(c.opponent_zone()));
            }
        } else if (c.own() == 27) {
            c.to_phase(3);
        } else {
            c.end();
        }
        return;
    case 3:
        if (c.own() != 27) {
            c.end();
        }
        return;
    default: return;
    }
}

// The side hand-over: holds C-down (with the opponent's zone direction when the posture bit 10 is
// set and the zones differ), then in situation 2 within reach presses all four directions as it
// hands over to command 132, or hands over in situation 4.
void func_801166E8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler c(rdram, ctx);
    if (c.phase() == 0) {
        c.hold(pad::c_down);
        if ((c.reaction() & 0x400u) != 0 && c.self_zone() != c.opponent_zone()) {
            c.hold(static_cast<std::uint16_t>(c.zone_direction(c.opponent_zone()) | pad::c_down));
        }
        c.to_phase(1);
        return;
    }
    if (c.phase() != 1) {
        return;
    }
    switch (c.own()) {
    case 2:
        if (c.seen() < c.f64(lu::side_reach)) {
            c.press(pad::all_directions);
            c.set(132);
        }
        break;
    case 4: c.set(132); break;
    default: c.end(); break;
    }
}
