// 3D play overlay: the computer participant's walk to its partner, which presses C-up when it
// is close and the partner stands ready, re-aiming every 32 steps; an attack of the opponent at
// close range may turn it into a counter command picked by the opponent's situation.
#include "ai_handler.h"

#include "tvn2/play/ai_movement.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
using namespace tvn2::play::ai;
namespace sf = tvn2::play::slot_field;

namespace {

// The partner no longer stands ready for a touch: it is away (+0x6A bit 3) or excluded from
// targeting, or not in the posture its side needs (+0x5C bit 4; on the side of slots 2 and 3 bit
// 4 or 6, and with bit 6 not beyond the side line in z).
bool partner_not_ready(const Handler& h, SlotView p) {
    const std::uint32_t slot = h.slot_number(p);
    const std::uint16_t flags = h.u16(p, sf::state_flags);
    if (h.bit8(p, sf::control, 0x08) || h.yes(func_80149450, slot)) {
        return true;
    }
    if ((slot & 2u) == 0) {
        return (flags & 0x10) == 0;
    }
    if ((flags & 0x50) == 0) {
        return true;
    }
    return (flags & 0x40) != 0 && static_cast<double>(h.f32(p, measure_field::centre_z)) > h.f64(touch::side_z);
}

} // namespace

// Walks to the partner and presses C-up beside it while it is in action 151 or 1; ends when the
// partner is not ready, when the self stops walking (action 1) or beside a partner in another
// action. Within the counter reach, on a chance of `skill`, an opponent in situation 8 or 11 may
// start a counter instead.
void func_80118D60(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    const SlotView p{h.u32(second_actor)};
    if (partner_not_ready(h, p)) {
        h.end();
        return;
    }
    switch (h.phase()) {
    case 0:
        h.prepare(h.direction_button(h.direction(self_point, p + sf::reference_point)));
        h.put_timer(32);
        h.to_phase(1);
        break;
    case 1: {
        h.hold(h.prepared());
        if (h.seen() < h.f64(touch::counter_reach) && h.chance(h.skill()) && h.opponent_in(8, 11) &&
            h.c(func_80118FC8) == 1) {
            return;
        }
        bool ended = false;
        if (h.count_down() <= 0) {
            h.to_phase(0);
        } else if (static_cast<double>(h.distance_to(p)) < h.f64(touch::touch_reach)) {
            const std::int16_t a = h.action(p);
            if (a == 151 || a == 1) {
                h.press(pad::c_up);
            } else {
                h.end();
                ended = true;
            }
        }
        if (!ended && h.action(h.s) != 1) {
            h.end();
        }
        break;
    }
    default: break;
    }
}

// v0 = 1 after setting a counter command: on a chance of `skill` plus the perceived meter,
// against an opponent in situation 11 command 52 (or 24 when the chance of the table by the
// rating byte 0x80175B69 fails), in situation 8 command 57 (or 56, by 0x80175140); else 0.
void func_80118FC8(std::uint8_t* rdram, GuestContext* ctx) {
    const Handler h(rdram, ctx);
    if (!h.chance(wrap_add(h.skill(), h.self_meter()))) {
        h.result(0);
        return;
    }
    switch (h.situation()) {
    case 11:
        h.set(h.chance(h.by_byte(touch::counter_chances, rating::b36)) ? 52 : 24);
        h.result(1);
        break;
    case 8:
        h.set(h.chance(h.by_byte(touch::counter_chances, rating::b35)) ? 57 : 56);
        h.result(1);
        break;
    default: h.result(0); break;
    }
}
