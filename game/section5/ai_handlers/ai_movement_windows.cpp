// 3D play overlay: the computer participants' movement windows in situation 1. For a short random
// window, while the opponent keeps the action it had when the command was set, the self waits,
// walks round the opponent or walks toward it; the waiting and circling windows may run the
// reaction test on each step. A fourth handler gives one random stick push and ends.
#include "ai_handler.h"

#include "tvn2/play/ai_movement.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;

namespace {

// The opponent actions during which no reaction is tried.
bool quiet(const Handler& h) {
    const std::int16_t a = h.action(h.o);
    return a == 1 || a == 27 || a == 28 || a == 49;
}

// The reaction chance of base c0: none against an opponent in situation 15 while the self
// carries (+0x70 bit 0) with the rating byte 0x80175B68 at 3.
std::int32_t reaction_chance(const Handler& h, std::int32_t c0) {
    if (h.bit8(h.s, sf::carrying, 0x01) && h.s8(rating::b38) == 3 && h.situation() == 15) {
        return 0;
    }
    return c0;
}

// Beyond `reach`, with a relative posture of the reaction bits, the reaction test on the chance.
void try_reaction(const Handler& h, std::uint32_t reach, std::int32_t c0) {
    if (quiet(h) || !(h.seen() > h.f64(reach)) || (h.reaction() & 0x8401u) == 0) {
        return;
    }
    if (h.chance(reaction_chance(h, c0))) {
        h.react(1);
    }
}

} // namespace

// Waits 8-35 steps in situation 1 while the self may be targeted and the opponent keeps its
// action, trying the reaction test (chance 200) beyond the wait reach.
void func_80114BF4(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        sw(rdram, window::wait_situation, static_cast<std::uint32_t>(h.situation()));
        h.put_timer(entry_of(h.draw(), 28) + 8);
        h.to_phase(1);
        break;
    case 1:
        if (h.own() != 1 || h.count_down() <= 0 || !h.yes(func_80148610, h.s) || !h.action_held()) {
            h.end();
            return;
        }
        try_reaction(h, window::wait_reach, 200);
        break;
    default: break;
    }
}

// One random stick push, unless the self's meter state has bit 1 or 2 or the rating byte
// 0x80175B52 is 2; the command ends on the same step.
void func_80116410(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    if (!h.bit8(h.s, sf::meter_state, 0x06) && h.u8(rating::b39) != 2) {
        h.c(func_8011E864);
    }
    h.end();
}

// Walks toward the opponent in situation 1 for a timer of draw & 0x16 steps, until it is close or
// changes action; the dash direction of its zone replaces the walk when the posture bit 10 is set
// and the two stand in different zones. A self pushed back (+0x5C bit 5 with directions in +0xA4)
// ends.
void func_80116498(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0:
        if (h.own() != 1) {
            h.end();
            return;
        }
        h.hold(0);
        h.prepare(h.toward_opponent());
        h.put_timer(h.draw() & 0x16);
        h.to_phase(1);
        break;
    case 1:
        if (h.own() != 1 || h.count_down() <= 0) {
            h.end();
            return;
        }
        // Close by: the command ends, and the step still holds the walk.
        if (h.seen() < h.f64(window::approach_close)) {
            h.end();
        }
        if (!h.action_held()) {
            h.end();
            return;
        }
        if (h.bit16(h.s, sf::state_flags, 0x20) && h.u32(h.s, press_field::directions) != 0) {
            h.end();
            return;
        }
        if ((h.reaction() & 0x0400u) != 0 && h.self_zone() != h.opponent_zone()) {
            h.hold(h.zone_direction(h.opponent_zone()));
        } else {
            h.hold(h.prepared());
        }
        break;
    default: break;
    }
}

// Walks round the opponent for 5-36 steps (a quarter turn either way when the self stands
// outward, away from the ring centre) or 7-38 steps (straight at it or turned by 2 to 6
// eighths), trying the reaction test (chance 400) beyond the circling reach.
void func_8011683C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        const std::uint32_t d = h.direction(self_point, opponent_point);
        const bool outward = h.points_outward(d, window::circle_outward);
        std::uint32_t n;
        if (outward) {
            n = h.chance(500) ? d + 2 : d - 2;
            h.prepare(h.direction_button(n));
            h.put_timer((h.draw() & 0x1F) + 5);
        } else {
            const std::int32_t turn = h.draw() < 400 ? 0 : entry_of(h.draw(), 5) + 2;
            n = d + static_cast<std::uint32_t>(turn);
            h.prepare(h.direction_button(n));
            h.put_timer((h.draw() & 0x1F) + 7);
            sw(rdram, window::circle_situation, static_cast<std::uint32_t>(h.situation()));
        }
        h.to_phase(1);
        break;
    }
    case 1:
        h.hold(h.prepared());
        if (h.count_down() <= 0 || !h.action_held()) {
            h.end();
            return;
        }
        try_reaction(h, window::circle_reach, 400);
        break;
    default: break;
    }
}
