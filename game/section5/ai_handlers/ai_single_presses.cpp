// 3D play overlay: the computer participants' single-press waits. Each presses one button or
// pushes the stick once, or not at all, and then waits while the self stays in the situation the
// press leads to; they differ in what they press, when, and which situation they wait in.
#include "ai_handler.h"

#include "tvn2/play/ai_movement.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;
namespace sp = tvn2::play::ai::single_press;

// Commands 59 and 60: a stick push on the first step (59: a random one, unless the meter state
// has bit 1 or 2 or the rating byte 0x80175B52 is 2; 60: up, only with meter state bit 1), then a
// wait in situation 48 while the opponent keeps its action, for at most 60 steps under 60.
void func_8011789C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const std::int32_t command = h.command();
    switch (h.phase()) {
    case 0:
        h.put_timer(0);
        if (command == 59 && (h.bit8(h.s, sf::meter_state, 0x06) || h.u8(rating::b39) == 2)) {
            h.end();
            return;
        }
        if (command == 60) {
            if (!h.bit8(h.s, sf::meter_state, 0x02)) {
                h.end();
                return;
            }
            h.stick_y(stick_push);
        } else {
            h.c(func_8011E864);
        }
        h.to_phase(1);
        break;
    case 1:
        if (command == 60) {
            const std::int32_t t = wrap_add(h.timer(), 1);
            h.put_timer(t);
            if (t > 60) {
                h.end();
                return;
            }
        }
        if (!h.action_held() || h.own() != 48) {
            h.end();
        }
        break;
    default: break;
    }
}

// Holds C-left once, then waits in situation 58.
void func_80117D84(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.hold(pad::c_left);
        h.to_phase(1);
        break;
    case 1:
        if (h.own() != 58) {
            h.end();
        }
        break;
    default: break;
    }
}

// Stands for at most 151 steps in situation 1 while the opponent keeps its action and is not in
// situation 16; presses nothing.
void func_801185F4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.put_timer(150);
        h.to_phase(1);
        break;
    case 1:
        if (h.situation() != 16 && h.own() == 1 && h.action_held()) {
            if (h.count_down() < 0) {
                h.end();
            }
        } else {
            h.end();
        }
        break;
    default: break;
    }
}

// In situation 1: holds B when the self faces away from the opponent's heading by more than a
// quarter turn and the opponent is within the reach of record 10 (raised by its use counter),
// then waits in situation 8; an opponent in neither situation 2 nor 3 ends it on the first step.
void func_80118A88(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        if (h.own() != 1) {
            h.end();
            return;
        }
        const double reach = static_cast<double>(h.reach_of(sp::turn_entry)) +
                             h.f64(sp::counter_scale) * h.use_counter_of(sp::turn_entry);
        if (h.turn(h.s32(h.s, sf::heading), h.s32(h.o, sf::heading)) > 1024 && h.seen() < reach) {
            h.hold(pad::b);
            h.to_phase(1);
        }
        if (!h.opponent_in(2, 3)) {
            h.end();
        }
        break;
    }
    case 1:
        if (h.own() != 8) {
            h.end();
        }
        break;
    default: break;
    }
}

// Presses A or B (chance 500) after a wait of base - spread to base + spread - 1 steps from the
// tables by the rating byte 0x80175140 (15 and 7 against an opponent with meter state bit 2, 15
// and 5 on a chance of 100), then waits in situation 35. The spread is game data: one below 1
// counts as 1, so the draw always has a range.
void func_8011AA28(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.put_wait([&] { return std::pair{h.by_byte(sp::bases, rating::b35), h.by_byte(sp::spreads, rating::b35)}; });
        h.to_phase(1);
        break;
    case 1:
        if (h.count_down() < 0) {
            h.press(h.chance(500) ? pad::a : pad::b);
            h.to_phase(2);
        }
        break;
    case 2:
        if (h.own() != 35) {
            h.end();
        }
        break;
    default: break;
    }
}

// Chooses A or B (chance 500) and holds it while the self is in situation 36.
void func_8011ABE4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        h.prepare(h.chance(500) ? pad::a : pad::b);
        h.to_phase(1);
        break;
    case 1:
        if (h.own() == 36) {
            h.hold(h.prepared());
        } else {
            h.end();
        }
        break;
    default: break;
    }
}

// Holds down on every step, ending once the self's z is below the limit.
void func_8011AD50(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    if (h.f64(sp::down_walk_z) > static_cast<double>(h.self_z())) {
        h.end();
    }
    h.hold(pad::down);
}
