// 3D play overlay: the drive. The driver takes its opponent in front of it and either turns the
// pair on the spot and lets go, starts one of the paired edge actions 13/14 or 15/16, or pushes
// the pair in a straight line for 15 frames, as the drive edge test decides. The driven
// participant mirrors the driver's steps and can turn the drive around (actions 11 and 12, both
// entered at step 3). The alignment routine places the two against each other.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/pair_actions.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace pf = tvn2::play::pair_field;
namespace fb = tvn2::play::float_bits;

namespace {

constexpr std::uint32_t aligned = 0x100;         // drive flag bit 8: direction from the driven side
constexpr std::uint32_t fixed_turn = 0x01000000; // bit 24: no turning in step 1, other animations
constexpr std::uint32_t let_go = 0x02000000;     // bit 25: a drive without an edge target ends in step 7

std::uint32_t drive_flags(const HandlerFrame& f, SlotView p) {
    return f.u32(p, pf::drive_flags);
}
std::int32_t direction_heading(const HandlerFrame& f, std::int32_t d) {
    return static_cast<std::int32_t>(lw(f.rdram, ai::direction_angles + 4u * static_cast<std::uint32_t>(d)));
}
std::uint32_t distance_word(const HandlerFrame& f) {
    return drive::pair_distances + 4u * f.own_slot();
}
void store_distance(const HandlerFrame& f) {
    swf(f.rdram, distance_word(f), call_f0(f.rdram, f.ctx, func_8013F880, f.a + sf::position, f.o + sf::position, 0));
}
// Places p's x and z at `base` plus (0, r) turned by `h` (y stays).
void place_behind(const HandlerFrame& f, std::uint32_t scratch, SlotView p, FieldAt<4> base, float r, std::int32_t h) {
    swf(f.rdram, scratch, 0.0f);
    swf(f.rdram, scratch + 4, 0.0f);
    swf(f.rdram, scratch + 8, r);
    f.call_routine(func_8013FE30, base, scratch, static_cast<std::uint32_t>(h), p + sf::position);
}
void follow(const HandlerFrame& f) {
    if ((drive_flags(f, f.a) & aligned) == 0) {
        f.partner_step(f.a, f.o, 0, fb::one, 2);
    }
}
std::uint32_t push_axes(const HandlerFrame& f, SlotView p) {
    return (f.u16(p, sf::target_code) & 1u) != 0 ? 0xC00u : 0x300u;
}
std::uint32_t next_animation(const HandlerFrame& f, SlotView p) {
    return sext(static_cast<std::int16_t>(f.animation(p) + 1));
}

// The side (even) and corner (odd) whose headings lie nearest to the driver's back; ties keep
// the first of 0, 2, 4, 6 and of 1, 3, 5, 7.
struct Nearest {
    std::int32_t side = 0, corner = 1;
};
Nearest nearest_to_back(const HandlerFrame& f) {
    Nearest n;
    const std::int32_t back = f.angle_sum(f.heading(f.a), 2048);
    std::int32_t best = 2048;
    for (std::int32_t d = 0; d < 8; d += 2) {
        const std::int32_t v = abs_s32(f.angle_diff(back, direction_heading(f, d)));
        if (v < best) {
            best = v;
            n.side = d;
        }
    }
    best = 2048;
    for (std::int32_t d = 1; d < 8; d += 2) {
        const auto toward =
            static_cast<std::int32_t>(f.call_routine(func_80142F20, f.a, static_cast<std::uint32_t>(d / 2)));
        const std::int32_t v = abs_s32(f.angle_diff(back, toward));
        if (v < best) {
            best = v;
            n.corner = d;
        }
    }
    return n;
}

void start_drive(const HandlerFrame& f) {
    const SlotView a = f.a, b = f.o;
    f.clear8(a, sf::escape_bits, 0x04);
    f.clear16(a, sf::body_flags, 0x02);
    f.clear16(b, sf::body_flags, 0x02);
    if ((f.profile_style(a) & 0x2000u) == 0) {
        f.or32(a, pf::drive_flags, fixed_turn);
    }
    if ((f.profile_style(b) & 0x2000u) == 0) {
        f.or32(a, pf::drive_flags, let_go);
    }
    if ((drive_flags(f, a) & 1u) != 0 && !f.has8(b, sf::meter_state, 0x04)) {
        f.put32(a, pf::drive_flags, drive_flags(f, a) & ~let_go);
    }
    f.put16(b, sf::move_flags, 0x22);
    if ((drive_flags(f, a) & 0x04u) != 0) {
        f.or16(b, sf::move_flags, 0x40);
    }
    store_distance(f);
    const bool from_side = (drive_flags(f, a) & aligned) != 0;
    f.set_animation(a, from_side ? 7203 : 7193, 2);

    std::int32_t d;
    if (!from_side) {
        const Nearest n = nearest_to_back(f);
        const std::uint32_t code = f.call_routine(func_80144340, lhu(f.rdram, f.k + context_field::held_recent));
        d = code != 0 ? static_cast<std::int32_t>(code) - 1 : n.side;
        // A direction ahead of the driver is replaced by the nearest side or corner behind it.
        if (abs_s32(f.angle_diff(direction_heading(f, d), f.heading(a))) < 0x300) {
            d = (d & 1) != 0 ? n.corner : n.side;
        }
    } else {
        // The driven side's own side chooses the direction; with no side or corner worked out,
        // a direction ahead of the driver is kept.
        d = (((f.s16(b, sf::target_code) * 2) & 6) ^ 4) + 1;
    }

    if (f.call_routine(func_8012E9C0, f.k, static_cast<std::uint32_t>(d)) == 0) {
        if ((drive_flags(f, a) & let_go) != 0) {
            f.set_animation(a, from_side ? 7205 : 7201, 2);
            f.set_phase(7);
            return;
        }
        if ((d & 1) == 0 || !f.has16(a, sf::state_flags, 0x08)) {
            // An animation of length 0 turns the whole way in one frame.
            const std::int32_t frames = f.length(a) != 0 ? f.length(a) : 1;
            const std::int32_t turn = f.angle_diff(direction_heading(f, d), f.angle_sum(f.heading(a), 2048));
            f.put32(a, sf::turn_step, static_cast<std::uint32_t>(turn / frames));
        } else {
            f.clear16(b, sf::move_flags, 0x02);
            f.or16(b, sf::move_flags, 0x08);
        }
        f.put16(b, sf::target_code, d / 2);
        f.advance();
        return;
    }
    const std::uint16_t flags = f.u16(b, sf::pair_flags);
    if ((flags & 0x141u) != 0) {
        f.start_paired_actions(a, 13, b, 14);
        if ((flags & 0x40u) != 0) {
            f.or16(a, sf::action_options, 0x01);
        } else if ((flags & 0x100u) != 0) {
            f.or16(a, sf::action_options, 0x08);
        }
    } else if ((flags & 0x282u) != 0) {
        f.start_paired_actions(a, 15, b, 16);
        if ((flags & 0x80u) != 0) {
            f.or16(a, sf::action_options, 0x02);
        } else if ((flags & 0x200u) != 0) {
            f.or16(a, sf::action_options, 0x10);
        }
    } else {
        f.set_phase(4);
    }
}

} // namespace

// Driver of a drive: the direction choice and edge test (step 0), the turn on the spot and the
// let-go (1, 2), the turned-around drive's effect (3, written by the driven side), the straight
// push (4, 5) and the let-go without a target (7).
void func_8012DDA0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x40);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a, b = f.o;
    const std::uint32_t offset = frame.at(0x18);
    const std::uint32_t flags = drive_flags(f, a);
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0: start_drive(f); break;
    case 1:
        if ((flags & fixed_turn) == 0) {
            if (f.has16(b, sf::move_flags, 0x08)) {
                const auto toward = static_cast<std::int32_t>(
                    f.call_routine(func_80142F20, b,
                                   static_cast<std::uint32_t>(static_cast<std::int32_t>(f.s16(b, sf::target_code)))));
                const std::int32_t left = f.frames_left() != 0 ? f.frames_left() : 1;
                f.put32(a, sf::turn_step, static_cast<std::uint32_t>(f.angle_diff(toward, f.heading(b)) / left));
            }
            const auto turn = static_cast<std::int32_t>(f.u32(a, sf::turn_step));
            f.set_heading(a, f.angle_sum(f.heading(a), turn));
            f.set_heading(b, f.angle_sum(f.heading(b), turn));
            place_behind(f, offset, a, b + sf::position, lwf(rdram, distance_word(f)), f.heading(b));
        }
        if (f.frames_left() <= 0) {
            if ((flags & aligned) != 0) {
                f.call_routine(func_8012F734, a, b);
            }
            if (f.has8(b, sf::escape_bits, 0x04)) {
                f.set_animation(a, 7198, 0);
                break;
            }
            f.set_animation(a, (flags & fixed_turn) != 0 ? 7199 : 7195, 0);
            f.advance();
        }
        follow(f);
        break;
    case 2:
        follow(f);
        f.land(0);
        break;
    case 3:
        if (f.frames_left() <= 0) {
            f.bind_shared_move(a, 4);
            f.apply_move(a, a, b);
            f.set_heading(a, f.angle_sum(f.heading(a), 2048));
            f.set_heading(b, f.angle_sum(f.heading(b), 2048));
            f.call_routine(func_8012F734, a, b);
            if ((drive_flags(f, b) & fixed_turn) != 0) {
                f.bind_shared_move(a, 5);
                f.set_animation(a, 7199, 0);
            } else {
                f.set_animation(a, 7195, 0);
            }
            f.set_phase(2);
        }
        follow(f);
        break;
    case 4:
        store_distance(f);
        f.set_phase(5);
        [[fallthrough]];
    case 5: {
        const std::int16_t left = static_cast<std::int16_t>(f.s16(a, sf::work_counter) - 1);
        f.put16(a, sf::work_counter, left);
        if (left >= 0) {
            f.call_routine(func_80142BE0, a, a + sf::step_vector);
            f.set_heading(a, f.angle_sum(f.heading(a), static_cast<std::int32_t>(f.u32(a, sf::turn_step))));
            f.set_heading(b, f.angle_sum(f.heading(a), 2048));
            place_behind(f, offset, b, a + sf::position, lwf(rdram, distance_word(f)), f.heading(a));
        }
        if (f.has16(b, sf::pair_flags, 0x08)) {
            f.zone_step(a, b, float_bits::two, push_axes(f, a));
        }
        f.land(0x80);
        break;
    }
    case 7:
        f.zone_step(a, b, fb::one, 0, 2);
        f.land(0x49);
        break;
    default: break;
    }
}

// Driven side of a drive: mirrors the driver's animations (its id plus one), follows the turn,
// walks off in action 3 or lets go, takes the straight push, and turns the drive around when its
// +0x71 bit 2 is set as the first animation ends.
void func_8012E694(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const HandlerFrame f(rdram, ctx);
    const SlotView a = f.a, b = f.o;
    const bool driver_aligned = (drive_flags(f, b) & aligned) != 0;
    switch (static_cast<std::uint16_t>(f.phase())) {
    case 0:
        f.set_animation(a, next_animation(f, b), 2);
        if (f.has16(a, sf::pair_flags, 0x0C)) {
            f.set_phase(4);
        } else if ((drive_flags(f, b) & let_go) != 0) {
            f.set_phase(6);
        } else {
            f.set_phase(1);
        }
        break;
    case 1:
        if (!driver_aligned) {
            f.partner_step(a, b, 0, fb::one, 2);
        }
        if (f.frames_left() > 0) {
            break;
        }
        if (f.has8(a, sf::escape_bits, 0x04)) {
            f.set_animation(a, 7197, 0);
            f.start_paired_actions(a, 11, b, 12);
            f.put16(a, sf::phase, 3);
            f.put16(b, sf::phase, 3);
            f.put32(a, pf::drive_flags, drive_flags(f, b) & aligned);
            f.put16(b, sf::move_flags, f.u16(a, sf::move_flags));
            f.put16(b, sf::target_code, f.s16(a, sf::target_code));
        } else {
            f.set_animation(a, next_animation(f, b), 0);
            f.advance();
        }
        break;
    case 2:
        if (f.animation(a) == 7200) {
            f.partner_step(a, b, 0, fb::four);
            f.land(0x252);
            break;
        }
        if (!driver_aligned) {
            f.partner_step(a, b, 0, fb::one, 2);
        }
        if (f.frames_left() <= 0) {
            f.put16(a, sf::side_changes, 0);
            const float s = call_f0(rdram, ctx, func_80142D40, a, 0, 2);
            f.call_routine(func_8013F7B8, static_cast<std::uint32_t>(f.heading(a)), bits_of(s), a + sf::step_vector);
            f.start_action_now(a, 3);
            f.set_phase(2);
        }
        break;
    case 3:
        if ((drive_flags(f, a) & aligned) == 0) {
            f.partner_step(a, b, 0, fb::one, 2);
        }
        if (f.frames_left() <= 0) {
            f.set_animation(a, next_animation(f, b), 0);
            f.set_phase(2);
        }
        break;
    case 4:
        if (f.has16(a, sf::pair_flags, 0x08)) {
            f.zone_step(a, b, float_bits::two, push_axes(f, a));
        }
        f.land(0xA55);
        break;
    case 6:
        f.zone_step(a, b, fb::one, 0, 2);
        f.land(0);
        break;
    default: break;
    }
}

// Alignment of a drive: Y onto its joint point 1 plus a short offset turned by its heading, then
// X 73.5 in front of Y's new position (x and z only).
void func_8012F734(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const SlotView x{reg32(ctx->r4)}, y{reg32(ctx->r5)};
    const std::uint32_t offset = frame.at(0x18);
    const std::uint32_t h = lw(rdram, y + sf::heading);
    sw(rdram, offset, 0x3FB70A3Du);
    swf(rdram, offset + 4, 0.0f);
    sw(rdram, offset + 8, 0x41DE28F6u);
    call(rdram, ctx, func_8013FE30, y + sf::reference_point, offset, h, y + sf::position);
    swf(rdram, offset, 0.0f);
    swf(rdram, offset + 8, 73.5f);
    call(rdram, ctx, func_8013FE30, y + sf::position, offset, h, x + sf::position);
}
