// 3D play overlay: the computer participants' press-and-follow commands. Each presses a first
// button (or a move of a button list), follows the self through the situation the press
// starts, and back in situation 1 chooses a follow-up by chances: another command, a second
// button, the reaction test, or the end. A test of the opponent's facing and guard decides one
// hand-over of the A handler.
#include "ai_handler.h"

#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;

namespace {

bool carrying(const Handler& h) {
    return h.bit8(h.s, sf::carrying, 0x01);
}

// The follow-up of func_8010F0A8 in situation 1: the reaction test against a rising opponent
// far enough off, another list move, a second button or command 1 up close, else the end.
void listed_follow_up(const Handler& h) {
    if (h.own() != 1) {
        return;
    }
    const std::int32_t o = h.situation();
    if ((o == 17 || o == 18) && (h.reaction() & 0x8403u) != 0 && h.near_distance() > h.f64(press_data::listed_far) &&
        h.chance(h.skill())) {
        h.react(1);
        return;
    }
    if (h.near_distance() >= h.f64(press_data::listed_near)) {
        h.end();
        return;
    }
    if (h.chance(h.skill()) && h.chance(250)) {
        h.to_phase(0);
        return;
    }
    if (!carrying(h) && h.chance(h.skill())) {
        switch (o) {
        case 8:
            h.hold(pad::r);
            h.end();
            break;
        case 11:
            h.hold(h.chance(500) ? pad::a : pad::l);
            h.end();
            break;
        case 14:
        case 1: h.set(1); break;
        default: h.end(); break;
        }
        return;
    }
    h.end();
}

} // namespace

// A, then back in situation 1 close to the opponent on a chance of skill: command 24 or 53
// against situation 11, 56 against 8, else the end.
void func_8010DF54(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.hold(pad::a);
        h.to_phase(1);
        break;
    case 1:
        if (h.own() == 11) {
            break;
        }
        if (h.own() == 1 && h.near_distance() < h.f64(press_data::first_reach) && h.chance(h.skill())) {
            if (h.situation() == 11) {
                h.set(h.chance(750) ? 24 : 53);
            } else if (h.situation() == 8) {
                h.set(56);
            } else {
                h.end();
            }
        } else {
            h.end();
        }
        break;
    default: break;
    }
}

// B (in most postures, or carrying) or a move of button list 0, 4 or 5; the strike's
// situation 8, then the follow-up. Phase 1 runs the follow-up step in the same frame whether or
// not the command ended.
void func_8010F0A8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        if ((h.reaction() & 0x7BFEu) != 0 || carrying(h)) {
            h.hold(pad::b);
        } else {
            std::uint32_t list = 0;
            if (h.situation() == 21) {
                list = h.bit8(h.o, sf::press_bits, 0x08) ? 5u : 4u;
            }
            h.hold(static_cast<std::uint16_t>(h.c(func_8010F3CC, 1, list, 0)));
        }
        h.to_phase(1);
        break;
    }
    case 1:
        if (h.own() == 8) {
            h.to_phase(2);
        } else {
            h.end();
        }
        listed_follow_up(h);
        break;
    case 2: listed_follow_up(h); break;
    default: break;
    }
}

// R for 2, 6, 10 or 14 frames (timer = draw & 0x0C).
void func_8010F68C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.hold(pad::r);
        h.put_timer(h.draw() & 0x0C);
        h.to_phase(1);
        break;
    case 1:
        h.hold(pad::r);
        if (h.count_down() < 0) {
            h.end();
        }
        break;
    default: break;
    }
}

// B, then in the strike's situation 8 a second move of button list 1 held while the strike
// (action 34) lasts; back in situation 1 the reaction test against a rising opponent, which
// keeps the command.
void func_8010F9D8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.hold(pad::b);
        h.to_phase(1);
        break;
    case 1: {
        if (h.own() != 8) {
            h.end();
            break;
        }
        std::uint16_t b;
        if ((h.reaction() & 0x0200u) != 0) {
            b = pad::b;
        } else if (h.key_flag()) {
            b = static_cast<std::uint16_t>(h.c(func_8010F3CC, 1, 1, 0));
        } else if (carrying(h)) {
            b = pad::b;
        } else {
            b = static_cast<std::uint16_t>(h.c(func_8010F3CC, (h.command_flags() & 2u) != 0 ? 2u : 1u, 1, 0));
        }
        h.prepare(b);
        h.hold(b);
        h.to_phase(2);
        break;
    }
    case 2:
        if (h.own() == 8) {
            if (h.action(h.s) == 34) {
                h.hold(h.prepared());
            }
        } else if (h.own() == 1) {
            const std::int32_t o = h.situation();
            if (o == 17 || o == 18) {
                if (h.near_distance() > h.f64(press_data::second_far) && h.chance(500)) {
                    h.react(1);
                }
            } else {
                h.end();
            }
        } else {
            h.end();
        }
        break;
    default: break;
    }
}

// Walks into the opponent's reach while it is in situation 15, presses R and holds it through
// the first frames of action 59.
void func_80111794(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        if (h.situation() != 15) {
            h.end();
        } else if (h.ground() > h.reach()) {
            h.hold(h.direction_button(h.direction(self_point, opponent_point)));
        } else {
            h.to_phase(1);
        }
        break;
    case 1:
        h.hold(pad::r);
        h.to_phase(2);
        break;
    case 2:
        if (h.action(h.s) != 59) {
            h.end();
        } else if (h.frame_of(h.s) <= 3) {
            h.hold(pad::r);
        }
        break;
    default: break;
    }
}

// L, then back in situation 1 close to an opponent in situation 11 on a chance of skill:
// command 24 (or 52 on a failed chance of 500 in a reacting posture), else the end.
void func_801119A4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.hold(pad::l);
        h.to_phase(1);
        break;
    case 1:
        if (h.own() == 14) {
            break;
        }
        if (h.own() == 1 && h.near_distance() < h.f64(press_data::low_reach) && h.chance(h.skill()) &&
            h.situation() == 11) {
            if ((h.reaction() & 0x8401u) != 0) {
                h.set(h.chance(500) ? 24 : 52);
            } else {
                h.set(24);
            }
        } else {
            h.end();
        }
        break;
    default: break;
    }
}

// Command 26 and others: command 22 when the facing test allows it; A (A+B for a charged
// command 26 against a low meter) in situation 1; in situation 62 R when the mode allows it.
void func_80111C80(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        if (h.command() == 26 && h.c(func_80111E88) == 1) {
            h.set(22);
        } else {
            h.to_phase(1);
        }
        break;
    case 1:
        if (h.own() == 1) {
            const bool charged = h.command() == 26 && h.opp_meter() < 10 && h.bit8(h.s, sf::meter_state, 0x04);
            h.hold(charged ? pad::ab : pad::a);
        } else if (h.own() == 62) {
            h.to_phase(2);
        } else {
            h.end();
        }
        break;
    case 2:
        if (h.own() != 62) {
            h.end();
        } else if (h.bit16(h.s, sf::state_flags, 0x20) && !h.rule(0x100) && h.u8(option_bytes) != 0 &&
                   h.s32(match::countdown_value) <= 2) {
            h.press(pad::r);
        }
        break;
    default: break;
    }
}

// v0 = 1 when the guarding opponent's facing and posture pick a move of the table 0x80153188
// whose flags have bit 0x200 or whose side value is the special one, else 0.
void func_80111E88(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const std::uint16_t guard = h.u16(h.o, sf::state_flags);
    if ((guard & 0x200u) == 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::int32_t a = h.turn(h.s32(h.r, field::heading), h.s32(h.o, sf::heading));
    std::uint32_t i = (guard & 0x400u) != 0 ? 4u : 0u;
    if (h.bit16(h.o, sf::body_flags, 0x01)) {
        i += a < 1024 ? 3u : 1u;
    } else {
        i += a < 1024 ? 0u : 2u;
    }
    const std::int32_t m = h.s16(press_data::facing_moves + 2u * i);
    const bool yes = (h.move_flags(m) & 0x200) != 0 || h.side_value(m) == special_value;
    set_result32(ctx, yes ? 1u : 0u);
}
