// 3D play overlay: pair swap. Under the pair rule the active member hands over to its waiting
// pair-mate: a corner test, a distance test, the reach state of byte +0x74 and the acting
// participant's held command buttons decide when; the swap puts the active member into action
// 150 and the waiting one into 149. The waiting member's reach is action 151.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/ring_motion.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::int32_t incoming_action = 149, outgoing_action = 150, reach_action = 151;

bool rule_on(const std::uint8_t* rdram) {
    return (lw(rdram, match_rule_word) & pair_rule_bit) != 0 && (lw(rdram, match_mode_word) & pair_tests_off_bit) == 0;
}
bool active_member(const std::uint8_t* rdram, SlotView p) {
    return (lbu(rdram, p + sf::control) & 0x08u) != 0;
}
bool side_bit(const std::uint8_t* rdram, SlotView p) {
    return (lbu(rdram, p + sf::control) & 0x10u) != 0;
}
std::uint16_t state_flags(const std::uint8_t* rdram, SlotView p) {
    return lhu(rdram, p + sf::state_flags);
}
void or16(std::uint8_t* rdram, FieldAt<2> at, std::uint16_t bits) {
    sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) | bits));
}

bool in_corner(const std::uint8_t* rdram, SlotView p) {
    const bool side = side_bit(rdram, p);
    const double x = lwf(rdram, p + sf::position), z = lwf(rdram, p + sf::position[2]);
    const std::uint16_t flags = state_flags(rdram, p);
    if ((flags & 0x0008u) != 0 && lh(rdram, p + sf::action) == 10 &&
        (lh(rdram, p + sf::target_code) ^ (side ? 2 : 0)) == 2) {
        return true;
    }
    if ((flags & 0x0010u) != 0) {
        if (side) {
            const double limit = ldf(rdram, corner_limit_side_set);
            if (x > limit && z > limit) {
                return true;
            }
        } else {
            const double limit = ldf(rdram, corner_limit_side_clear);
            if (x < limit && z < limit) {
                return true;
            }
        }
    }
    return (flags & 0x0040u) != 0 && side && x > ldf(rdram, corner_third_x) && z < ldf(rdram, corner_third_z);
}

bool near(std::uint8_t* rdram, GuestContext* ctx, SlotView a, SlotView b) {
    const float d = call_f0(rdram, ctx, func_8013F880, a + sf::reference_point, b + sf::reference_point, 0);
    return ldf(rdram, hand_over_distance) > static_cast<double>(d);
}

void swap(std::uint8_t* rdram, GuestContext* ctx, SlotView a, SlotView b, bool start) {
    const bool active = active_member(rdram, a);
    call(rdram, ctx, func_800F8EE0, a, static_cast<std::uint32_t>(active ? outgoing_action : incoming_action));
    or16(rdram, a + sf::state_flags, 0x0001);
    call(rdram, ctx, func_800F8EE0, b, static_cast<std::uint32_t>(active ? incoming_action : outgoing_action));
    or16(rdram, b + sf::state_flags, 0x0001);
    or16(rdram, b + sf::update_flags, 0x0002);
    if (start) {
        sh(rdram, a + sf::phase, 2);
        sh(rdram, b + sf::phase, 2);
    }
}

} // namespace

// Reach start of the ActorSlot a0, the waiting member: action 151 from action 1 in its corner
// under the full rule (frame counter left at 0), or from another action on its pair's ring side
// with only MatchRuleWord's bit needed (frame counter 2). v0 = 1 when started, else 0.
void func_801489AC(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    set_result32(ctx, 0);
    if (lh(rdram, p + sf::action) == 1) {
        if (rule_on(rdram) && in_corner(rdram, p)) {
            call(rdram, ctx, func_800F8F34, p, reach_action);
            set_result32(ctx, 1);
        }
        return;
    }
    if ((lw(rdram, match_rule_word) & pair_rule_bit) == 0 || active_member(rdram, p)) {
        return;
    }
    if (lh(rdram, p + sf::target_code) == (side_bit(rdram, p) ? 0 : 2)) {
        call(rdram, ctx, func_800F8F34, p, reach_action);
        sh(rdram, p + sf::phase, 2);
        set_result32(ctx, 1);
    }
}

// v0 = 1 when the ActorSlot a0 stands in its pair's corner, else 0.
void func_80148A94(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, in_corner(rdram, SlotView{reg32(ctx->r4)}) ? 1u : 0u);
}

// Swap check of the ActionContext a0 (+0x3C the acting ActorSlot, +0x20 its held command
// buttons); v0 = 1 when a swap was started, else 0.
void func_80148BD4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t context = reg32(ctx->r4);
    const SlotView a{lw(rdram, context + 0x3C)};
    const std::uint16_t held = lhu(rdram, context + 0x20);
    set_result32(ctx, 0);
    const auto mate = static_cast<std::int32_t>(lw(rdram, a + sf::pair_mate));
    if (!rule_on(rdram) || mate == lh(rdram, a + sf::slot_number)) {
        return;
    }
    const RecordAt<ActorSlot> m = actor_slot(static_cast<std::uint32_t>(mate) & 3u);
    const auto started = [&](bool start) {
        swap(rdram, ctx, a, m, start);
        set_result32(ctx, 1);
    };
    if ((state_flags(rdram, a) & 0x0008u) != 0 && active_member(rdram, a) && in_corner(rdram, m) &&
        near(rdram, ctx, a, m)) {
        const std::uint8_t reach = lbu(rdram, m + sf::marker_bits);
        const auto code = static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, m + sf::ring_quarter)));
        if ((reach & 0x08u) != 0 && (held & lhu(rdram, zone_buttons + 2u * code)) != 0) {
            started(false);
            return;
        }
        if ((reach & 0x10u) != 0) {
            const std::uint16_t e = lhu(rdram, side_bit(rdram, a) ? ai::side_buttons : swap_mask_side_clear);
            if ((held & e) == e) {
                started(true);
                return;
            }
        }
    }
    if (active_member(rdram, a)) {
        return;
    }
    if (!in_corner(rdram, a) || !near(rdram, ctx, a, m) || lh(rdram, m + sf::action) != 1 ||
        (state_flags(rdram, m) & 0x0008u) == 0) {
        return;
    }
    if (lh(rdram, a + sf::action) == 10) {
        started(true);
    } else if ((state_flags(rdram, a) & 0x0050u) != 0) {
        started(false);
    }
}

// v0 = 1 when the ActorSlots a0 and a1 stand within the hand-over distance, else 0.
void func_80148DB8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, near(rdram, ctx, SlotView{reg32(ctx->r4)}, SlotView{reg32(ctx->r5)}) ? 1u : 0u);
}

// Swap of the ActorSlot a0 and its pair-mate a1: the active member goes to action 150, the
// other to 149 (marked coming in); a2 non-zero starts both at frame 2.
void func_80148E00(std::uint8_t* rdram, GuestContext* ctx) {
    swap(rdram, ctx, SlotView{reg32(ctx->r4)}, SlotView{reg32(ctx->r5)}, reg32(ctx->r6) != 0);
}
