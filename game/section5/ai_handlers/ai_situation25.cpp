// 3D play overlay: the computer participant's decision in situation 25 (the self in action 82).
// On the self's action frame 2 it decides from the distance, the relative posture and the
// opponent's situation whether to hold R and add A, B or L, move on or end; a third participant
// standing close, in the matches that allow one, also makes it hold R. Back in situation 1 it may
// counter with command 52 or 53.
#include "ai_handler.h"

#include "tvn2/play/ai_movement.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;

namespace {

void next_phase(const Handler& h) {
    h.to_phase(wrap_add(h.phase(), 1));
}

// Far on the decision frame: R with the self's C-right press when the opponent's partner (with
// both in posture bit 3, in the matches of bit 0x200) or another participant (in those of bit
// 0x400 or 0x10000) stands close; otherwise the second phase.
void far_decision(const Handler& h) {
    const auto guard = [&] {
        h.hold(pad::r);
        h.c(func_801040D0);
    };
    const SlotView partner{h.u32(opponent_partner)};
    if (h.type(0x200u) && h.bit16(h.s, sf::state_flags, 0x08) && h.bit16(partner, sf::state_flags, 0x08) &&
        static_cast<double>(h.distance_to(partner)) < h.f64(s25::partner_close)) {
        guard();
        return;
    }
    if (h.type(0x400u | 0x10000u)) {
        const std::uint32_t base = h.u32(first_actor);
        for (std::uint32_t k = 0; k < 4; ++k) {
            const SlotView a{base + s25::slot_stride * k};
            if (!h.in_use(a) || h.slot_number(a) == h.slot_number(h.s) || h.slot_number(a) == h.slot_number(h.o)) {
                continue;
            }
            if (static_cast<double>(h.distance_to(a)) < h.f64(s25::other_close)) {
                guard();
                return;
            }
        }
    }
    h.to_phase(1);
}

// The answer to an opponent in situation 1: B (chance s) or A, and the end.
void answer_standing(const Handler& h, std::int32_t s) {
    h.add_held(h.chance(s) ? pad::b : pad::a);
    h.end();
}

// Near on the decision frame. Returns false when the step ends without the situation check.
bool near_decision(const Handler& h) {
    if ((h.reaction() & 0x8401u) == 0) {
        return true;
    }
    h.hold(pad::r);
    if (h.turn(h.s32(h.s, sf::heading), h.s32(h.r, field::heading)) >= s25::facing_limit) {
        return false;
    }
    const std::int32_t s = (h.move_flags(s25::guard_move) & 0x8000) != 0 ? 800 : 500;
    if (h.chance(h.skill())) {
        switch (h.situation()) {
        case 1: answer_standing(h, s); break;
        case 8:
            h.add_held(pad::l);
            next_phase(h);
            break;
        case 11:
            h.add_held(pad::b);
            h.end();
            break;
        case 14:
            h.add_held(pad::a);
            h.end();
            break;
        case 15: next_phase(h); break;
        default:
            if ((h.u8(h.o, sf::hold_bits) & 3u) != 0 || (h.u16(h.o, sf::state_flags) & 7u) != 0) {
                next_phase(h);
            }
            break;
        }
    } else {
        const std::int32_t d = h.draw();
        if (d < 450) {
            answer_standing(h, s);
        } else if (d < 900) {
            h.add_held(pad::l);
            next_phase(h);
        } else {
            h.hold(0);
            next_phase(h);
        }
    }
    return true;
}

} // namespace

// The situation-25 decision: phase 0 until the self's frame 2 decides (or frame 3 and later move
// on), holding R before it on a chance of `skill` when near; phase 1 waits in 25 and back in
// situation 1 counters an opponent in 8 (R) or 11 (command 53 or 52).
void func_8011806C(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    switch (h.phase()) {
    case 0: {
        const std::int16_t f = h.frame_of(h.s);
        if (f == 2) {
            if (!(h.seen() < h.f64(s25::near))) {
                far_decision(h);
                return;
            }
            if (!near_decision(h)) {
                return;
            }
        } else if (f >= 3) {
            h.to_phase(1);
        } else if (h.chance(h.skill()) && h.seen() < h.f64(s25::early_near)) {
            h.hold(pad::r);
        }
        if (h.own() != 25) {
            h.end();
        }
        break;
    }
    case 1:
        if (h.own() == 25) {
            break;
        }
        if (h.own() == 1 && h.chance(h.skill())) {
            if (h.situation() == 8) {
                h.hold(pad::r);
            } else if (h.situation() == 11) {
                h.set(h.chance(500) ? 53 : 52);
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
