// 3D play overlay: targeting and pair-rule tests. Under the pair rule (MatchRuleWord bit 0x200,
// unless MatchModeWord bit 0x40 turns the tests off) only the active member of each pair may be
// targeted or take part; these tests answer that for one participant and one frame and keep the
// waiting, wait-limit and reach bits of byte +0x74, the wait counter and the active-member count.
#include "../play_math.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ring_motion.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

bool rule_on(const std::uint8_t* rdram) {
    return (lw(rdram, match_rule_word) & pair_rule_bit) != 0 && (lw(rdram, match_mode_word) & pair_tests_off_bit) == 0;
}

bool active_member(const std::uint8_t* rdram, SlotView p) {
    return (lbu(rdram, p + sf::control) & 0x08u) != 0;
}

std::int32_t slot_number(const std::uint8_t* rdram, SlotView p) {
    return lh(rdram, p + sf::slot_number);
}

bool has_pair_mate(const std::uint8_t* rdram, SlotView p) {
    return static_cast<std::int32_t>(lw(rdram, p + sf::pair_mate)) != slot_number(rdram, p);
}

SlotView slot_by_number(std::uint32_t n) {
    return actor_slot(n & 3u);
}

// Slots in use and not left out of the scans.
bool scannable(const std::uint8_t* rdram, SlotView s) {
    return lh(rdram, s + sf::in_use) != -1 && (lhu(rdram, s + sf::result_flags) & 0x0001u) == 0;
}

bool may_be_targeted(const std::uint8_t* rdram, SlotView p) {
    if (!rule_on(rdram) || active_member(rdram, p)) {
        return true;
    }
    const std::uint8_t b = lbu(rdram, p + sf::mate_hold_bits);
    if ((b & 3u) != 0 && (b & 0x20u) == 0) {
        return true;
    }
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        const SlotView s = actor_slot(k);
        if (scannable(rdram, s) && active_member(rdram, s) && (lhu(rdram, s + sf::state_flags) & 0x0020u) != 0) {
            return true;
        }
    }
    return false;
}

bool scan_test(const std::uint8_t* rdram, SlotView p) {
    if (!rule_on(rdram) || active_member(rdram, p) || (lbu(rdram, p + sf::mate_hold_bits) & 3u) != 0) {
        return true;
    }
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        const RecordAt<ActorSlot> s = actor_slot(k);
        if (scannable(rdram, s) && !active_member(rdram, s) && (lhu(rdram, s + sf::state_flags) & 0x0008u) != 0 &&
            (lbu(rdram, s + sf::marker_bits) & 6u) == 4u) {
            return true;
        }
    }
    return false;
}

// Steps 1-4 of func_8014951C.
bool takes_part(const std::uint8_t* rdram, SlotView p) {
    if (active_member(rdram, p)) {
        return true;
    }
    const std::uint8_t b = lbu(rdram, p + sf::mate_hold_bits);
    if ((b & 3u) != 0) {
        return (b & 0x20u) == 0;
    }
    return may_be_targeted(rdram, p) || scan_test(rdram, p);
}

void set_state(std::uint8_t* rdram, SlotView p, std::uint8_t v) {
    sb(rdram, p + sf::marker_bits, v);
}

} // namespace

// v0 = 1 when the ActorSlot a0 may be targeted and take part under the pair rule, else 0.
void func_80148610(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, may_be_targeted(rdram, SlotView{reg32(ctx->r4)}) ? 1u : 0u);
}

// Waiting state of the ActorSlot a0: clears bits 0 and 2 of +0x74 (v0 = 0) when it may be
// targeted or stands where its pair waits; otherwise sets bit 0 and v0 = the former bit 1.
void func_801486E0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint8_t state = lbu(rdram, p + sf::marker_bits);
    const auto clear = [&] {
        set_state(rdram, p, static_cast<std::uint8_t>(state & 0xFAu));
        set_result32(ctx, 0);
    };
    if (may_be_targeted(rdram, p)) {
        clear();
        return;
    }
    const std::uint16_t flags = lhu(rdram, p + sf::state_flags);
    const std::uint32_t pair = static_cast<std::uint32_t>(slot_number(rdram, p)) & 2u;
    bool waiting = true;
    if ((lbu(rdram, p + sf::step_bits) & 0x0Eu) != 0) {
        waiting = true;
    } else if ((flags & 0x0010u) != 0) {
        const std::int16_t code = lh(rdram, p + sf::ring_quarter);
        const auto first = static_cast<std::int8_t>(lbu(rdram, pair_position_codes + pair));
        const auto second = static_cast<std::int8_t>(lbu(rdram, pair_position_codes + 1 + pair));
        waiting = code != first && code != second;
    } else if ((flags & 0x0040u) != 0 && pair != 0) {
        waiting = !(ldf(rdram, wait_z_limit) > static_cast<double>(lwf(rdram, p + sf::reference_point[2])));
    }
    if (!waiting) {
        clear();
        return;
    }
    set_state(rdram, p, static_cast<std::uint8_t>(state | 1u));
    set_result32(ctx, (state >> 1) & 1u);
}

// Wait counter of the ActorSlot a0: counts +0x308 while it waits and sets +0x74 bit 1 once the
// count passes the limit of the wait setting; a participant not waiting restarts from 0.
void func_801487D8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::uint8_t state = lbu(rdram, p + sf::marker_bits);
    if ((state & 1u) == 0) {
        set_state(rdram, p, static_cast<std::uint8_t>(state & 0xFCu));
        sw(rdram, p + sf::wait_counter, 0);
        return;
    }
    const auto count = static_cast<std::int32_t>(lw(rdram, p + sf::wait_counter) + 1u);
    sw(rdram, p + sf::wait_counter, static_cast<std::uint32_t>(count));
    const auto setting = static_cast<std::int8_t>(lbu(rdram, wait_limit_setting));
    const std::int16_t limit =
        lh(rdram, wait_limits + static_cast<std::uint32_t>(2 * static_cast<std::int32_t>(setting)));
    if (count > limit) {
        set_state(rdram, p, static_cast<std::uint8_t>(state | 2u));
    }
}

// Counts the frames of the ActorSlot a0 as its pair's active member (+0x94) under the rule.
void func_80148838(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    if (rule_on(rdram) && active_member(rdram, p)) {
        sh(rdram, p + sf::partner_frames, static_cast<std::uint16_t>(lhu(rdram, p + sf::partner_frames) + 1u));
    }
}

// Reach state of the ActorSlot a0 (+0x74 bits 3-4) by its action and frame, under the rule and
// with a pair-mate only.
void func_80148884(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    if (!rule_on(rdram) || !has_pair_mate(rdram, p)) {
        return;
    }
    const std::uint16_t flags = lhu(rdram, p + sf::state_flags);
    const std::int16_t frame = lh(rdram, p + sf::phase);
    std::uint8_t d = 0;
    switch (lh(rdram, p + sf::action)) {
    case 1: d = (flags & 0x0050u) != 0 ? 0x08 : 0; break;
    case 3: d = (flags & 0x0010u) != 0 && frame < 4 ? 0x08 : 0; break;
    case 9: d = 0x08; break;
    case 10: d = (lbu(rdram, p + sf::step_bits) & 0x0Au) != 0 ? 0x10 : 0; break;
    case 27: d = frame == 1 && (flags & 0x0010u) != 0 ? 0x08 : 0; break;
    case 151: d = frame < 2 ? 0x08 : 0x10; break;
    default: break;
    }
    set_state(rdram, p, static_cast<std::uint8_t>((lbu(rdram, p + sf::marker_bits) & 0xE7u) | d));
}

// v0 = 1 when the participant in slot a0 is a waiting member with a pair-mate whose pair still
// takes part (as func_8014951C), else 0; 0 also with the rule off.
void func_80149450(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p = slot_by_number(reg32(ctx->r4));
    if (!rule_on(rdram) || active_member(rdram, p) || !has_pair_mate(rdram, p)) {
        set_result32(ctx, 0);
        return;
    }
    set_result32(ctx, takes_part(rdram, p) ? 1u : 0u);
}

// v0 = 1 when the ActorSlot a0 takes part: active member, a pair-mate in a hold without the
// 0x20 mark, or either of the two tests, else 0.
void func_8014951C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, takes_part(rdram, SlotView{reg32(ctx->r4)}) ? 1u : 0u);
}

// v0 = 1 when the ActorSlot a0 passes the scan test: rule off, active member, a pair-mate in a
// hold, or a waiting member anywhere in height class 1 with +0x74 bit 2 alone of bits 1-2.
void func_80149590(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, scan_test(rdram, SlotView{reg32(ctx->r4)}) ? 1u : 0u);
}

// The ActorSlot a0 faces the participant its pair-mate's action calls for: the pair-mate of the
// mate's opponent for actions 71, 75, 77, 136, 138; the mate's opponent for 72, 76, 78, 137,
// 139; no change otherwise.
void func_8014967C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    if (!has_pair_mate(rdram, p)) {
        return;
    }
    const SlotView m = slot_by_number(lw(rdram, p + sf::pair_mate));
    switch (lh(rdram, m + sf::action)) {
    case 71:
    case 75:
    case 77:
    case 136:
    case 138: sw(rdram, p + sf::faced, lw(rdram, slot_by_number(lw(rdram, m + sf::faced)) + sf::pair_mate)); break;
    case 72:
    case 76:
    case 78:
    case 137:
    case 139: sw(rdram, p + sf::faced, lw(rdram, m + sf::faced)); break;
    default: break;
    }
}

// v0 = 1 when a slot facing the ActorSlot a0 is in actions 130-132 at frame 2 or 3 with +0x6B
// bit 1 set and bit 0 clear: the lowest such slot gets +0x6B bit 4. Else 0.
void func_801497D0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView p{reg32(ctx->r4)};
    const std::int32_t own = slot_number(rdram, p);
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        const RecordAt<ActorSlot> s = actor_slot(k);
        const std::int16_t action = lh(rdram, s + sf::action);
        const std::uint8_t contact = lbu(rdram, s + sf::contact_bits);
        const std::int16_t frame = lh(rdram, s + sf::phase);
        if (lh(rdram, s + sf::in_use) != -1 && static_cast<std::int32_t>(lw(rdram, s + sf::faced)) == own &&
            action >= 130 && action <= 132 && (contact & 3u) == 2u && (frame == 2 || frame == 3)) {
            sb(rdram, s + sf::contact_bits, static_cast<std::uint8_t>(contact | 0x10u));
            set_result32(ctx, 1);
            return;
        }
    }
    set_result32(ctx, 0);
}
