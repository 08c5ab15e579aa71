// 3D play overlay: the computer participants' C-left sequences (commands 83-91) and strike-angle
// handlers (commands 92-95 and 107-110). Each serves several command ids and reads its own to
// choose the opening: a C-left press or none, by the sense of the opponent's +0x60 bit 0x01, a
// wait through the self's situations 58, 52 and 1, then a B press, a retreat to the ring edge, or
// the measure of how the line to the opponent meets its facing (A, C-down, or a steer).
#include "ai_course.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace rd = tvn2::play::ai::run_data;
namespace sf = tvn2::play::slot_field;

namespace {

bool opponent_turned(const Course& c) {
    return (c.u16(c.o, sf::body_flags) & 0x01u) != 0;
}

// The commands of one C-left handler: the early pair opens with C-left when the opponent's +0x60
// bit 0x01 is set, the late pair when it is clear; the first of each pair goes straight on after
// the opening, the second may hand over to command 23.
struct CLeftIds {
    std::int32_t early_straight, late_straight, early_handing, late_handing;
};
constexpr CLeftIds b_press_ids = {83, 84, 85, 86};
constexpr CLeftIds retreat_ids = {88, 89, 90, 91};

// Phases 0-3 of both C-left handlers. Returns true when the step is done.
bool c_left_opening(const Course& c, const CLeftIds& ids) {
    const std::int32_t cmd = c.command();
    switch (c.phase()) {
    case 0: {
        c.put_argument(0);
        const bool early = cmd == ids.early_straight || cmd == ids.early_handing;
        const bool late = cmd == ids.late_straight || cmd == ids.late_handing;
        if (early || late) {
            if (opponent_turned(c) == early) {
                c.hold(pad::c_left);
                c.to_phase(1);
            } else {
                c.to_phase(3);
            }
        } else if (cmd == 87 && ids.early_straight == retreat_ids.early_straight) {
            c.to_phase(4);
        }
        return true;
    }
    case 1:
        if (c.own() == 58) {
            c.to_phase(2);
        } else {
            c.end();
        }
        return true;
    case 2:
        if (c.own() == 1) {
            c.to_phase(3);
        } else if (c.own() != 52 && c.own() != 58) {
            c.end();
        }
        return true;
    case 3:
        if ((c.opponent_flags() & 0x200u) == 0) {
            c.end();
        } else if (cmd == ids.early_straight || cmd == ids.late_straight) {
            c.to_phase(4);
        } else if (cmd == ids.early_handing || cmd == ids.late_handing) {
            if ((c.opponent_flags() & 0x400u) != 0) {
                c.to_phase(4);
            } else {
                c.hand_over_to(23);
            }
        }
        return true;
    default: return false;
    }
}

// The strike-angle machine of one handler: its first command id and the A thresholds of its two
// kinds of sub-variant (1 and 2 press A from a large angle, 0 and 3 from a small one).
struct AngleMachine {
    std::int32_t first;
    std::int32_t a_from_large, a_from_small;
};
constexpr AngleMachine angle_92 = {92, 1252, 795};
constexpr AngleMachine angle_107 = {107, 1309, 738};

// The sub-variant 0-3 of the running command, or -1.
std::int32_t variant(const Course& c, const AngleMachine& m) {
    const std::int32_t k = wrap_add(c.command(), -m.first);
    return k >= 0 && k <= 3 ? k : -1;
}

// The opening: sub-variants 0 and 2 press C-left when the opponent's +0x60 bit 0 is set, 1 and 3
// when it is clear, and then wait; otherwise they measure at once. Returns false for no variant.
bool angle_opening(const Course& c, std::int32_t k, std::int32_t wait, std::int32_t measuring) {
    if (k < 0) {
        return false;
    }
    if (opponent_turned(c) == (k == 0 || k == 2)) {
        c.hold(pad::c_left);
        c.to_phase(wait);
    } else {
        c.to_phase(measuring);
    }
    return true;
}

// Phase 4: A once 16 steps have seen the self's +0xA4 non-zero; otherwise by the angle u between
// the line to the opponent and its facing, A (phase 5), C-down (phase 6), or a steer with or
// against the opponent's facing.
void angle_action(const Course& c, const AngleMachine& m) {
    if (c.self_directions() != 0) {
        c.put_timer(wrap_add(c.timer(), 1));
        if (c.timer() >= 16) {
            c.hold(pad::a);
            c.to_phase(5);
            return;
        }
    }
    const std::int32_t k = variant(c, m);
    if (k < 0) {
        return;
    }
    const std::int32_t opponent_heading = c.s32(c.o, sf::heading);
    const std::int32_t u = c.turn(c.s32(c.r, field::heading), opponent_heading);
    const std::uint32_t d = c.c(func_8013F598, static_cast<std::uint32_t>(opponent_heading)) & 7u;
    const bool large = k == 1 || k == 2;
    if (large ? u >= m.a_from_large : u <= m.a_from_small) {
        c.hold(pad::a);
        c.to_phase(5);
    } else if (large ? u <= 283 : u >= 1764) {
        c.hold(pad::c_down);
        c.to_phase(6);
    } else {
        c.hold(c.direction_button(large ? d : d ^ 4u));
    }
}

// Phases 5-7, the same in both strike-angle handlers.
void angle_follow(const Course& c) {
    const std::int32_t s = c.own();
    switch (c.phase()) {
    case 5:
        if (s != 62) {
            c.end();
        }
        break;
    case 6:
        if (s == 1 || s == 2) {
            c.hold(pad::c_down);
        } else if (s == 47) {
            c.to_phase(7);
        } else {
            c.end();
        }
        break;
    case 7:
        if (s == 1) {
            c.to_phase(4);
        } else if (s != 2 && s != 47) {
            c.end();
        }
        break;
    default: break;
    }
}

// The wait through situations 58, then 52 or 58, to 1.
void angle_wait(const Course& c, std::int32_t step, std::int32_t measuring) {
    const std::int32_t s = c.own();
    if (c.phase() == step) {
        if (s == 58) {
            c.to_phase(step + 1);
        } else {
            c.end();
        }
    } else if (s == 1) {
        c.to_phase(measuring);
    } else if (s != 52 && s != 58) {
        c.end();
    }
}

} // namespace

// Commands 83-86: the C-left opening, then, while the opponent's +0x5C shows 0x200, B held and
// the wait through situation 9. Commands 85 and 86 hand over to command 23 (keeping their id)
// when the opponent shows 0x200 without 0x400.
void func_8011AFBC(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    if (c_left_opening(c, b_press_ids)) {
        return;
    }
    switch (c.phase()) {
    case 4:
        if ((c.opponent_flags() & 0x200u) != 0) {
            c.hold(pad::b);
            c.to_phase(5);
        } else {
            c.end();
        }
        break;
    case 5:
        if (c.own() != 9) {
            c.end();
        }
        break;
    default: break;
    }
}

// Commands 87-91: the C-left opening (87 skips it), then a retreat walk away from the opponent
// until the ring edge is near, C-down, and B at the edge; 90 and 91 may hand over to command 23.
void func_8011B278(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    if (c_left_opening(c, retreat_ids)) {
        return;
    }
    switch (c.phase()) {
    case 4:
        c.prepare(c.direction_button(c.retreat(rd::retreat_radius)));
        c.to_phase(5);
        break;
    case 5:
        if (c.action(c.s) != 1) {
            c.end();
        } else if (c.f64(rd::edge_margin) + static_cast<double>(c.reach()) < static_cast<double>(c.ground())) {
            c.to_phase(6);
        } else if (c.self_directions() != 0) {
            c.end();
        } else {
            c.hold(c.prepared());
        }
        if (c.situation() != 15) {
            c.end();
        }
        break;
    case 6:
        c.hold(pad::c_down);
        c.to_phase(7);
        break;
    case 7:
        switch (c.own()) {
        case 4: c.set(132); break;
        case 2:
            if (c.ground() < c.reach()) {
                c.press_and_hold(pad::b);
            }
            break;
        case 10: break;
        default: c.end(); break;
        }
        break;
    default: break;
    }
}

// Commands 92-95: with the opponent in situation 15, hands over to command 25 (keeping its id)
// when the opponent's +0x5C has 0x400; otherwise the opening, the wait, and the angle measure.
void func_8011B79C(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        c.put_timer(0);
        c.put_argument(0);
        if (c.situation() != 15) {
            c.end();
        } else if ((c.opponent_flags() & 0x400u) != 0) {
            c.hand_over_to(25);
        } else {
            c.to_phase(1);
        }
        break;
    case 1: angle_opening(c, variant(c, angle_92), 2, 4); break;
    case 2:
    case 3: angle_wait(c, 2, 4); break;
    case 4:
        if (c.situation() != 15) {
            c.end();
        } else {
            angle_action(c, angle_92);
        }
        break;
    default: angle_follow(c); break;
    }
}

// Commands 107-110: the opening at once, the wait, and with the opponent's +0x5C showing 0x200
// and 0x400 the angle measure; 0x200 alone hands over to command 23 (keeping the id).
void func_8011D4E4(std::uint8_t* rdram, GuestContext* ctx) {
    const Course c(rdram, ctx);
    switch (c.phase()) {
    case 0:
        c.put_timer(0);
        c.put_argument(0);
        if (c.situation() != 15) {
            c.end();
        } else if (!angle_opening(c, variant(c, angle_107), 1, 3)) {
            c.to_phase(3);
        }
        break;
    case 1:
    case 2: angle_wait(c, 1, 3); break;
    case 3:
        if ((c.opponent_flags() & 0x200u) == 0) {
            c.end();
        } else if ((c.opponent_flags() & 0x400u) != 0) {
            c.to_phase(4);
        } else {
            c.hand_over_to(23);
        }
        break;
    case 4:
        if ((c.opponent_flags() & 0x600u) != 0x600u) {
            c.end();
        } else {
            angle_action(c, angle_107);
        }
        break;
    default: angle_follow(c); break;
    }
}
