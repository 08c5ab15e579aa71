// 3D play overlay: the edge pairs 13/14 and 15/16 that a drive starts at the ring edge. The
// driver carries out the 15-frame straight move the drive edge test prepared, keeping the driven
// participant in front of it; both then land their moves. The variant bits the drive wrote into
// the driver's +0x58 choose the animations.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/pair_actions.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::pair_field;
namespace fb = tvn2::play::float_bits;

namespace {

std::uint32_t push_axes(const HandlerFrame& f) {
    return (f.u16(f.a, sf::target_code) & 1u) != 0 ? 0xC00u : 0x300u;
}

} // namespace

// Driver of actions 13 and 15: the straight move of the edge test, with the driven participant
// kept the starting distance in front and facing back, for as long as the frames last; then the
// landing once the animation has run out.
void func_8012F7C4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x38);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a, b = f.o;
    const std::uint32_t distance = edge_pair::pair_distances + 4u * f.own_slot();
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0: {
        swf(rdram, distance, call_f0(rdram, ctx, func_8013F880, a + sf::position, b + sf::position, 0));
        const std::uint16_t v = f.u16(a, sf::action_options);
        std::uint32_t id;
        if (f.action(a) == 13) {
            id = (v & 0x01u) != 0 ? 8229 : (v & 0x08u) != 0 ? 8225 : 7207;
        } else {
            id = (v & 0x02u) != 0 ? 8231 : (v & 0x10u) != 0 ? 8227 : 7209;
        }
        f.set_animation(a, id, 2);
        f.set_phase(1);
        [[fallthrough]];
    }
    case 1: {
        const std::int16_t left = static_cast<std::int16_t>(f.s16(a, sf::work_counter) - 1);
        f.put16(a, sf::work_counter, left);
        if (left >= 0) {
            f.call_routine(func_80142BE0, a, a + sf::step_vector);
            f.set_heading(a, f.angle_sum(f.heading(a), static_cast<std::int32_t>(f.u32(a, sf::turn_step))));
            f.set_heading(b, f.angle_sum(f.heading(a), 2048));
            const std::uint32_t offset = frame.at(0x18);
            swf(rdram, offset, 0.0f);
            swf(rdram, offset + 4, 0.0f);
            swf(rdram, offset + 8, lwf(rdram, distance));
            f.call_routine(func_8013FE30, a + sf::position, offset, static_cast<std::uint32_t>(f.heading(a)),
                           b + sf::position);
        }
        f.zone_step(a, b, fb::four, push_axes(f));
        f.land(0);
        break;
    }
    default: break;
    }
}

// Driven side of actions 14 and 16: the posture for the place the drive ends at, the driver's
// animation plus one, the push along the side's axis and the landing with the edge move's effect.
void func_8012F980(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a, b = f.o;
    const bool edge_14 = f.action(a) == 14;
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        if (edge_14) {
            if (f.has16(b, sf::action_options, 0x01)) {
                f.set_height_bits(a, 0x40);
            } else {
                f.or16(a, sf::action_options, 0x04);
            }
        } else {
            f.set_height_bits(a, f.has16(b, sf::action_options, 0x10) ? 0x40 : 0x08);
        }
        f.set_animation(a, sext(static_cast<std::int16_t>(f.animation(b) + 1)), 2);
        f.advance();
        break;
    case 1: {
        f.or16(a, sf::state_flags, 0x100);
        const bool fast = f.has16(a, sf::action_options, 0x04);
        if (fast && f.frame() > 34) {
            f.set_height_bits(a, 0x20);
        }
        f.zone_step(a, b, fast ? fb::eight : fb::four, push_axes(f));
        f.land(edge_14 ? 0xA53 : 0xA54);
        break;
    }
    default: break;
    }
}
