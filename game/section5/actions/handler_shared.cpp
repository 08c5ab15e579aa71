// 3D play overlay: the small routines many action handlers share. The side choice turns the
// stick into a ring side the participant may turn to, action 121 knocks over the participants
// standing close to one, the facing bits say where another participant lies, the hit-chain timer
// clears a participant's run of strikes received a while after the last, and the motion by action
// runs the animation motion step with the speed and mode the participant's action asks for.
#include "../handler_frame.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/helper_data.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::uint32_t close_bits = 0x42840000u; // f32 66.0

std::int32_t side_offset(std::uint8_t* rdram, GuestContext* ctx, SlotView p, std::int32_t side) {
    const auto h = static_cast<std::int32_t>(lw(rdram, ring_side_headings + 4u * static_cast<std::uint32_t>(side)));
    return abs_s32(static_cast<std::int32_t>(
        call(rdram, ctx, func_8013F67C, static_cast<std::uint32_t>(h), lw(rdram, p + sf::heading))));
}

bool has16(const std::uint8_t* rdram, SlotView p, SlotField<2> f, std::uint16_t bits) {
    return (lhu(rdram, p + f) & bits) != 0;
}

} // namespace

// Side choice: a0 = P, a1 = control bits, a2 = current side. The stick's direction (or, for a
// diagonal, its side or the next one when P is turned well off it) is taken when P is turned
// almost onto it with +0x4C bit 23, or turned away from it by at least 1821 without: v0 = 1 and
// +0x84 = the side. Otherwise v0 = 0 and +0x84 is left.
void func_80133834(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint32_t c = reg32(ctx->r5) & 0x0F00u;
    auto s = static_cast<std::int32_t>(reg32(ctx->r6));
    StackFrame frame(ctx, 0x20);
    if (static_cast<std::int32_t>(call(rdram, ctx, func_801443C8, c)) == -1) {
        switch (c) {
        case 0x800: s = 0; break;
        case 0x100: s = 1; break;
        case 0x400: s = 2; break;
        case 0x200: s = 3; break;
        default: break;
        }
    } else {
        switch (c) {
        case 0x900: s = 0; break;
        case 0x500: s = 1; break;
        case 0x600: s = 2; break;
        case 0xA00: s = 3; break;
        default: break;
        }
        const std::int32_t v = side_offset(rdram, ctx, p, s);
        if (v >= 513 && v <= 1535) {
            s = (s + 1) & 3;
        }
    }
    const std::int32_t v = side_offset(rdram, ctx, p, s);
    const bool turned_on = (lw(rdram, p + sf::hit_animation) & 0x800000u) != 0;
    if ((turned_on && v < 227) || (!turned_on && v >= 1821)) {
        sh(rdram, p + sf::target_code, static_cast<std::uint16_t>(s));
        set_result32(ctx, 1);
        return;
    }
    set_result32(ctx, 0);
}

// Action 121 for close participants: a0 = X, a1 = exclusion mask, a2 = flag word. Every other
// participant in use in posture 0x10 without a bit of a1 in +0x5C whose joint point 1 lies within
// 66.0 of X's takes action 121 (from the next frame), +0x4C = 0x80000 OR a2 and +0x04 = X's slot.
void func_80134AA0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView x{reg32(ctx->r4)};
    const std::uint32_t mask = reg32(ctx->r5), bits = reg32(ctx->r6);
    StackFrame frame(ctx, 0x28);
    const std::int16_t own = lh(rdram, x + sf::slot_number);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(slot_count); ++i) {
        const RecordAt<ActorSlot> y = actor_slot(i);
        if (static_cast<std::int32_t>(i) == own || lh(rdram, y + sf::in_use) == -1) {
            continue;
        }
        const std::uint16_t state = lhu(rdram, y + sf::state_flags);
        if ((state & 0x10u) == 0 || (state & mask) != 0) {
            continue;
        }
        if (call(rdram, ctx, func_8013FB14, x + sf::reference_point, y + sf::reference_point, close_bits, 0) == 0) {
            continue;
        }
        call(rdram, ctx, func_800F8F88, y, 121);
        sw(rdram, y + sf::hit_animation, 0x80000u | bits);
        sw(rdram, y + sf::holder, sext(own));
    }
}

// Facing bits: a0 = A, a1 = B. A's +0x60 bit 1 = B lies at least a quarter turn off A's
// heading, bit 2 = B lies on A's negative side.
void func_801359AC(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    StackFrame frame(ctx, 0x28);
    const std::uint32_t record = frame.at(0x18);
    sh(rdram, a + sf::body_flags, static_cast<std::uint16_t>(lhu(rdram, a + sf::body_flags) & ~0x0006u));
    call(rdram, ctx, func_8013F880, a + sf::reference_point, b + sf::reference_point, record);
    const auto d =
        static_cast<std::int32_t>(call(rdram, ctx, func_8013F67C, lw(rdram, a + sf::heading), lw(rdram, record + 12)));
    std::uint16_t bits = 0;
    if (abs_s32(d) >= 1024) {
        bits |= 0x2;
    }
    if (d < 0) {
        bits |= 0x4;
    }
    sh(rdram, a + sf::body_flags, static_cast<std::uint16_t>(lhu(rdram, a + sf::body_flags) | bits));
}

// Hit-chain timer of P = a0: a1 = 0 restarts it at 60; a1 = 1 counts it down, and once it has
// run out clears P's hit-chain count +0x78. Other a1 do nothing.
void func_80135E28(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint32_t op = reg32(ctx->r5);
    const std::uint32_t word = hit_chain_timers + 4u * static_cast<std::uint32_t>(lh(rdram, p + sf::slot_number));
    if (op == 0) {
        sw(rdram, word, 60);
    } else if (op == 1) {
        const auto t = static_cast<std::int32_t>(lw(rdram, word));
        if (t > 0) {
            sw(rdram, word, static_cast<std::uint32_t>(t - 1));
        } else {
            sb(rdram, p + sf::hit_chain, 0);
        }
    }
}

// Motion by action of P = a0: the animation motion step (speed 2.0, joint mask 0xFFFFE, or 14 for
// the actions that move by their low joints), for the actions that walk with their animation.
void func_80135E90(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    StackFrame frame(ctx, 0x18);
    std::uint32_t speed = float_bits::two, mode = all_joints_but_root;
    const std::int16_t action = lh(rdram, p + sf::action);
    const bool past_window = lh(rdram, p + sf::frame) > static_cast<std::int32_t>(lbu(rdram, p + sf::window_last));
    if (has16(rdram, p, sf::state_flags, 0x20)) {
        if (action == 8 || action == 38 || action == 39) {
            mode = 14;
        }
    } else {
        switch (action) {
        case 7:
        case 35:
        case 36:
        case 37:
        case 40:
        case 41:
        case 42:
        case 106:
        case 107:
            if (past_window) {
                speed = float_bits::four;
            } else {
                mode = 14;
            }
            break;
        case 8:
        case 34:
        case 38:
        case 39:
        case 43:
        case 44: mode = 14; break;
        case 26:
            if (!past_window) {
                return;
            }
            mode = 14;
            break;
        default: return;
        }
    }
    call(rdram, ctx, func_8013EAF8, p, speed, 0, mode);
}
