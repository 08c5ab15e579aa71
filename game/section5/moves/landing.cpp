// 3D play overlay: the move landing, through which an action handler ends a move at the last
// frame of the acting participant's animation: shared move and move effects, the exchange
// resolver, statistics, the animation's turn and posture, the links, and the resting action.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/moves.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace mf = tvn2::play::move_field;
namespace df = tvn2::play::descriptor_field;

namespace {

namespace landing {
inline constexpr std::uint32_t index = 0x003F;
inline constexpr std::uint32_t shared = 0x0040;
inline constexpr std::uint32_t count = 0x0080;
inline constexpr std::uint32_t count_opponent = 0x0100;
inline constexpr std::uint32_t rest_by_posture = 0x0200;
inline constexpr std::uint32_t exchange = 0x0400;
inline constexpr std::uint32_t follow_up = 0x0800;
inline constexpr std::uint32_t follow_up_opponent = 0x1000;
inline constexpr std::uint32_t apply = 0x2000;
inline constexpr std::uint32_t apply_reversed = 0x4000;
} // namespace landing

constexpr std::uint32_t resting_action = 51;
constexpr std::uint16_t kept_option = 0x0200;

void apply_move(std::uint8_t* rdram, GuestContext* ctx, SlotView m, SlotView x, SlotView y) {
    call(rdram, ctx, func_801256C4, m, x, y);
}

// Applies m's move to y and reports the hit on y when m's move reports hits and a is not in
// height class 7.
void apply_and_report(std::uint8_t* rdram, GuestContext* ctx, SlotView a, SlotView m, SlotView y) {
    apply_move(rdram, ctx, m, m, y);
    if ((lhu(rdram, a + sf::state_flags) & 0x40u) == 0 &&
        (lw(rdram, readable_descriptor(lw(rdram, m + mf::descriptor)) + df::flags) & move_flag::hit_reported) != 0) {
        call(rdram, ctx, func_800FBC98, y, 2);
    }
}

} // namespace

// Move landing of the pair record a0 (+0x3C acting A, +0x40 opponent D) with the LandingFlags
// a1. v0 = 0 while A's animation has more than one frame left (nothing changes), else 1.
void func_801409B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4), flags = reg32(ctx->r5);
    const SlotView a{lw(rdram, record + 0x3C)}, d{lw(rdram, record + 0x40)};
    if (lh(rdram, a + sf::frames_left) > 1) {
        set_result32(ctx, 0);
        return;
    }
    StackFrame frame(ctx, 0x28);
    if ((flags & landing::shared) != 0) {
        call(rdram, ctx, func_800FA2D8, a, lbu(rdram, shared_descriptor_indexes + (flags & landing::index)));
        apply_move(rdram, ctx, a, d, a);
    }
    if ((flags & landing::apply) != 0) {
        if ((flags & landing::apply_reversed) == 0) {
            apply_and_report(rdram, ctx, a, a, d);
        } else {
            apply_and_report(rdram, ctx, a, d, a);
        }
    }
    if ((flags & landing::exchange) != 0 && call(rdram, ctx, func_800FA8B8, record) != 0) {
        set_result32(ctx, 1);
        return;
    }
    if ((flags & landing::count) != 0) {
        call(rdram, ctx, func_800FA338, (flags & landing::count_opponent) != 0 ? d : a, flags & landing::index);
    }
    call(rdram, ctx, func_8014133C, a);
    call(rdram, ctx, func_800F9074, a);
    if ((flags & landing::rest_by_posture) != 0) {
        call(rdram, ctx, func_800FB3D4, a);
        if ((flags & landing::follow_up) != 0) {
            call(rdram, ctx, func_80135B60, (flags & landing::follow_up_opponent) != 0 ? d : a, d, a, 2);
        }
    } else {
        const bool kept = (lhu(rdram, a + sf::action_options) & kept_option) != 0;
        call(rdram, ctx, func_800F8F34, a, resting_action);
        if (kept) {
            sh(rdram, a + sf::action_options,
               static_cast<std::uint16_t>(lhu(rdram, a + sf::action_options) | kept_option));
        }
    }
    set_result32(ctx, 1);
}
