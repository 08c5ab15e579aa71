// 3D play overlay: the side carry. The carrier lifts the carried participant, turning toward the
// target side it chose (by its position and heading, or for fixed-point moves the side it faces
// unless another participant holds it), keeps the carried one at a fixed offset in front of it
// and walks both by the move's speed until the side's limit or fixed point is reached; then its
// end move follows. The carried participant plays the partner animations and may report the
// arrival itself. The two talk through the carrier's +0x2BA.
//
// The lift's turn per frame divides the turn by the lift animation's frames left; when that is
// 0 (guest data) it cannot be divided by, and the carrier lifts without turning.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/ring_motion.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace fb = tvn2::play::float_bits;

namespace {

constexpr std::int16_t fixed_point_lift = 12480;

// Move flags of the carrier's move.
constexpr std::uint32_t fixed_points = 0x1000u, speed_mode = 0x10000u, reversed = 0x20000u, carried_measures = 0x40000u;
// The carrier's bits in its +0x2BA.
constexpr std::uint16_t arrived = 0x01, ending = 0x02, broke_free = 0x08, still = 0x40;

std::uint32_t motion_check(const HandlerFrame& f, SlotView p, SlotView q) {
    return f.partner_step(p, q, 0, fb::one, 2);
}
std::int32_t fixed_point_heading(const HandlerFrame& f, SlotView p, std::int32_t side) {
    return static_cast<std::int32_t>(f.call_routine(func_80142F20, p, static_cast<std::uint32_t>(side)));
}
// Moves `q` so that its position x and z become the point at the local offset `r` (x +0, y +4,
// z +8) from p's position, turned by `h`.
void place_in_front(const HandlerFrame& f, SlotView p, SlotView q, std::uint32_t r, std::int32_t h) {
    StackFrame local(f.ctx, 0x30);
    const std::uint32_t at = local.at(0x10), v = local.at(0x20);
    f.call_routine(func_8013FE30, p + sf::position, r, static_cast<std::uint32_t>(h), at);
    swf(f.rdram, v, lwf(f.rdram, at) - lwf(f.rdram, q + sf::position));
    swf(f.rdram, v + 4, 0.0f);
    swf(f.rdram, v + 8, lwf(f.rdram, at + 8) - lwf(f.rdram, q + sf::position[2]));
    f.call_routine(func_80142BE0, q, v);
}
bool shares_side_limit(const HandlerFrame& f, std::uint32_t v, SlotView p) {
    const auto side = static_cast<std::uint32_t>(static_cast<std::int32_t>(f.s16(p, sf::target_code)));
    return ((v & 0xFFFFu) & lhu(f.rdram, zone_buttons + 2u * side)) != 0;
}

} // namespace

// Carrier of the side carry, ActionContext a0: set-up (0), the lift (1), the measure of the
// carried one's offset (2), the carry (3) and the end move (4).
void func_8013CA9C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x38);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x0001);
    f.or16(f.a, sf::body_flags, 0x2000);
    const std::uint32_t r =
        side_carry::records + side_carry::record_size * static_cast<std::uint32_t>(f.s16(f.a, sf::slot_number));
    const std::uint32_t m = f.descriptor_flags(f.a);
    const auto bits = [&] { return f.u16(f.a, sf::action_work); };
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0: {
        f.set_animation(f.a, f.move_animation(f.a, 0), 2);
        swf(rdram, r, 0.0f);
        swf(rdram, r + 8, call_f0(rdram, ctx, func_8013F880, f.a + sf::position, f.o + sf::position, 0));
        f.put32(r, 0x0C, f.call_routine(func_8013D3C4, f.a, f.o));
        const std::int32_t d = f.angle_diff(f.s32(r, 0x0C), f.heading(f.a));
        const std::int16_t n = f.frames_left();
        f.put32(f.a, sf::turn_step, static_cast<std::uint32_t>(n != 0 ? d / n : 0));
        f.set_phase(1);
        [[fallthrough]];
    }
    case 1:
        if ((bits() & still) == 0) {
            motion_check(f, f.a, f.o);
            f.set_heading(f.a, f.angle_sum(f.heading(f.a), f.s32(f.a, sf::turn_step)));
            f.set_heading(f.o, f.angle_sum(f.heading(f.a), 2048));
            place_in_front(f, f.a, f.o, r, f.heading(f.a));
        }
        if (f.frame() == f.u8(f.a, sf::release_frame) && f.has8(f.o, sf::escape_bits, 0x02)) {
            f.set_animation(f.a, f.move_animation(f.o, 1), 1);
            f.start_action(f.a, 89);
            f.or16(f.a, sf::action_work, broke_free);
            f.put32(f.a, sf::holder, f.u32(f.k, context_field::opponent));
            break;
        }
        if (f.frames_left() <= 0) {
            f.apply_move(f.a, f.a, f.o);
            // The table slot and the move index are guest data: an entry they name outside the
            // follow-up table's four rows of 548 reads as 0, the first follow-up.
            const std::int32_t t = static_cast<std::int8_t>(f.u8(f.a, move_field::table_slot));
            const std::int32_t entry = 548 * t + f.s16(f.a, move_field::index);
            const bool in_table = entry >= 0 && entry < 4 * 548;
            const std::uint32_t next =
                292u + (in_table ? lbu(rdram, follow_up_index_table + static_cast<std::uint32_t>(entry)) : 0u);
            f.bind_slot_move(f.a, static_cast<std::uint32_t>(t), next);
            f.set_animation(f.a, f.move_animation(f.a, 0), 3);
            f.set_phase(2);
        }
        break;
    case 2: {
        const std::uint32_t v = frame.at(0x18);
        const float d = call_f0(rdram, ctx, func_8013F880, f.a + sf::position, f.o + sf::position, v);
        swf(rdram, r + 8, d);
        swf(rdram, r, 0.0f);
        swf(rdram, r + 4, 0.0f);
        f.put32(r, 0x0C, static_cast<std::uint32_t>(f.angle_diff(f.s32(v, 12), f.heading(f.a))));
        f.call_routine(func_8013D6B4, f.a, f.o);
        f.set_phase(3);
        break;
    }
    case 3:
        if (f.frames_left() <= 0) {
            f.call_routine(func_80140CF8, f.a, f.move_animation(f.a, 0), 0);
        }
        if ((m & fixed_points) != 0 && (bits() & still) == 0) {
            std::int32_t h = fixed_point_heading(f, f.a, f.s16(f.a, sf::target_code));
            if ((m & reversed) != 0) {
                h = f.angle_sum(h, 2048);
            }
            f.turn_toward(f.a, h, 22, 0);
            f.set_heading(f.o, f.angle_sum(f.heading(f.a), 2048));
            place_in_front(f, f.a, f.o, r, f.angle_sum(f.heading(f.a), f.s32(r, 0x0C)));
        }
        f.call_routine(func_8013D6B4, f.a, f.o);
        if ((m & fixed_points) == 0) {
            if (shares_side_limit(f, motion_check(f, f.a, f.o), f.a)) {
                f.or16(f.a, sf::action_work, arrived);
            }
        } else {
            if ((m & carried_measures) == 0) {
                const auto v = static_cast<std::int32_t>(f.call_routine(func_8013E200, f.a, 0, 1));
                if (v != -1 && v == f.s16(f.a, sf::target_code)) {
                    f.or16(f.a, sf::action_work, arrived);
                }
            }
            if ((bits() & still) == 0) {
                motion_check(f, f.a, f.o);
            }
        }
        if ((bits() & arrived) != 0) {
            f.or16(f.a, sf::action_work, ending);
            f.set_animation(f.a, f.move_animation(f.a, 2), 3);
            f.set_phase(4);
        }
        break;
    case 4:
        if (f.u8(f.a, sf::skip_last_motion) != 1 && (bits() & still) == 0) {
            f.shared_motion_step(f.a, f.o);
        }
        f.land(0);
        break;
    default: break;
    }
}

// Carried participant of the side carry, ActionContext a0 (the carrier is a0's opponent): the
// partner lift (0-1, or breaking free into action 88), carried (2, with the arrival test of the
// moves it measures) and the partner end move (3).
void func_8013D09C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    f.or16(f.a, sf::state_flags, 0x0001);
    f.or16(f.a, sf::body_flags, 0x2000);
    const std::uint32_t n = f.descriptor_flags(f.o);
    const auto carrier_bits = [&] { return f.u16(f.o, sf::action_work); };
    const auto restart = [&](std::uint32_t mode) {
        f.call_routine(func_80140CF8, f.a, f.move_animation(f.o, 1), mode);
    };
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.set_animation(f.a, f.move_animation(f.o, 1), 2);
        f.advance();
        [[fallthrough]];
    case 1:
        if ((carrier_bits() & still) == 0) {
            motion_check(f, f.a, f.o);
        }
        if ((carrier_bits() & broke_free) != 0) {
            f.call_routine(func_800F9074, f.a);
            f.or16(f.a, sf::update_flags, 0x0004);
            f.put32(f.a, sf::link_first, f.u32(f.k, context_field::opponent));
            f.set_animation(f.a, f.move_animation(f.a, 0), 1);
            f.start_action(f.a, 88);
        } else if (f.frames_left() <= 0) {
            restart(3);
            f.advance();
        }
        break;
    case 2:
        if (f.frames_left() <= 0) {
            restart(0);
        }
        if ((n & fixed_points) != 0) {
            if ((n & carried_measures) != 0) {
                const std::int32_t j =
                    static_cast<std::int8_t>(lbu(rdram, f.descriptor(f.o) + descriptor_field::target_joint));
                const std::uint32_t point = joint_point(f.a, static_cast<std::uint32_t>(j));
                const auto v = static_cast<std::int32_t>(f.call_routine(func_8013E200, f.a, point, 1));
                if (v != -1 && v == f.s16(f.a, sf::target_code)) {
                    f.or16(f.o, sf::action_work, arrived);
                }
            }
            if ((carrier_bits() & still) == 0) {
                motion_check(f, f.a, f.o);
            }
        } else {
            const std::uint32_t v = motion_check(f, f.a, f.o);
            if ((v & 0xFFFFu) != 0 && (n & carried_measures) != 0 && shares_side_limit(f, v, f.o)) {
                f.or16(f.o, sf::action_work, arrived);
            }
        }
        if ((carrier_bits() & ending) != 0) {
            f.set_animation(f.a, f.move_animation(f.o, 3), 3);
            f.advance();
        }
        break;
    case 3:
        if (f.u8(f.a, sf::skip_last_motion) != 1 && (carrier_bits() & still) == 0) {
            f.shared_motion_step(f.a, f.o);
        }
        f.land(0x7A00);
        break;
    default: break;
    }
}

// Target side of the carrier a0 carrying a1: writes +0x84 (on both for fixed-point moves) and
// v0 = the heading toward it. Side moves take the ring side ahead of the carrier; fixed-point
// moves take the side the carrier faces, or the next free one of k+1, k-1, k-2.
void func_8013D3C4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x30);
    const HandlerFrame f(rdram, ctx, a, b);
    const std::uint32_t m = f.descriptor_flags(a);
    if ((m & fixed_points) == 0) {
        const std::uint32_t e =
            f.call_routine(func_80143B00, a + sf::position, static_cast<std::uint32_t>(f.heading(a)), frame.at(0x18));
        f.put16(a, sf::target_code, static_cast<std::int32_t>((m & reversed) != 0 ? (e & 3u) ^ 2u : e));
        set_result32(ctx, lw(rdram, ring_side_headings + 4u * e));
        return;
    }
    if (f.animation(a) == fixed_point_lift) {
        f.or16(a, sf::action_work, still);
        const std::int32_t side = (f.s16(a, sf::ring_quarter) - 1) & 3;
        f.put16(a, sf::target_code, side);
        f.put16(b, sf::target_code, side);
        set_result32(ctx, static_cast<std::uint32_t>(fixed_point_heading(f, a, side)));
        return;
    }
    std::uint32_t occupied = 0;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(slot_count); ++i) {
        const SlotView p = actor_slot(i);
        if (p == a || p == b || f.s16(p, sf::in_use) == -1) {
            continue;
        }
        const std::uint16_t state = f.u16(p, sf::state_flags), moves = f.u16(p, sf::move_flags);
        const std::int16_t act = f.action(p);
        if (act == 24 || ((state & 0x08u) != 0 && act == 12 && (moves & 0x08u) != 0) ||
            ((state & 0x808u) == 0x808u && (moves & 0x28u) == 0x28u)) {
            occupied |= 1u << (f.u16(p, sf::target_code) & 0x1Fu);
        }
    }
    std::int32_t k = 0, best = 2048;
    for (std::int32_t s = 0; s < 4; ++s) {
        const auto h = static_cast<std::int32_t>(lw(rdram, side_heading_table_a + 4u * static_cast<std::uint32_t>(s)));
        const std::int32_t v = abs_s32(f.angle_diff(h, f.heading(a)));
        if (v <= best) {
            best = v;
            k = s;
        }
    }
    if ((m & reversed) != 0) {
        k = (k & 3) ^ 2;
    }
    const auto taken = [&](std::int32_t s) { return (occupied & (1u << (s & 3))) != 0; };
    std::int32_t t = k;
    if (taken(k)) {
        t = (k + 1) & 3;
        if (taken(t)) {
            t = (k - 1) & 3;
            if (taken(t)) {
                t = (k - 2) & 3;
            }
        }
    }
    f.put16(a, sf::target_code, t);
    f.put16(b, sf::target_code, t);
    std::int32_t h = fixed_point_heading(f, a, t);
    if ((m & reversed) != 0) {
        h = f.angle_sum(h, 2048);
    }
    set_result32(ctx, static_cast<std::uint32_t>(h));
}

// One carry step of the carrier a0 and the carried a1: both move by the carrier's speed toward
// its target side (or that side's fixed point).
void func_8013D6B4(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x38);
    const HandlerFrame f(rdram, ctx, a, b);
    const std::uint32_t m = f.descriptor_flags(a);
    const float s = call_f0(rdram, ctx, func_80142D40, a, frame.at(0x18), (m & speed_mode) != 0 ? 2 : 0);
    const std::int16_t side = f.s16(a, sf::target_code);
    const std::uint32_t h =
        (m & fixed_points) != 0
            ? static_cast<std::uint32_t>(fixed_point_heading(f, a, side))
            : lw(rdram, ring_side_headings + 4u * static_cast<std::uint32_t>(static_cast<std::int32_t>(side)));
    const std::uint32_t v = frame.at(0x28);
    swf(rdram, v, 0.0f);
    swf(rdram, v + 4, 0.0f);
    swf(rdram, v + 8, 0.0f);
    f.call_routine(func_8013F7B8, h, bits_of(s), v);
    f.call_routine(func_80142BE0, a, v);
    f.call_routine(func_80142BE0, b, v);
}
