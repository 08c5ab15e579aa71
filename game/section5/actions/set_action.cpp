// 3D play overlay: the set-action functions, through which every change of a participant's
// action goes, the pair binding that makes one participant hold another, the removal of links,
// and the chance that a participant answers another with action 52.
//
// A change restarts the action's counters and marks it in the flag halfwords. The marked form
// also sets +0x5E bit 0, so the new action's handler runs again in the same frame; the plain
// form leaves that bit clear. Flag bits not named here keep their values.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actor_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

constexpr std::uint32_t no_slot = 0xFFFFFFFFu;
constexpr std::int32_t answer_action = 52;
constexpr std::int32_t answer_chance = 300;

void set_bits(std::uint8_t* rdram, FieldAt<2> at, std::uint16_t bits) {
    sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) | bits));
}
void clear_bits(std::uint8_t* rdram, FieldAt<2> at, std::uint16_t bits) {
    sh(rdram, at, static_cast<std::uint16_t>(lhu(rdram, at) & ~bits));
}

// Steps 1-3 of both forms; `rerun` adds +0x5E bit 0 to bit 4 in the last step.
void change_action(std::uint8_t* rdram, SlotView s, std::uint32_t action, bool rerun) {
    sh(rdram, s + sf::action, static_cast<std::uint16_t>(action));
    sh(rdram, s + sf::phase, 0);
    sh(rdram, s + sf::action_options, 0);
    sh(rdram, s + sf::action_work, 0);
    sh(rdram, s + sf::action_steps, 0);
    clear_bits(rdram, s + sf::update_flags, 0x0001);
    clear_bits(rdram, s + sf::handler_flags, 0x0010);
    set_bits(rdram, s + sf::state_flags, 0x0001);
    clear_bits(rdram, s + sf::body_flags, 0x0020);
    set_bits(rdram, s + sf::update_flags, rerun ? 0x0011 : 0x0010);
}

void clear_links(std::uint8_t* rdram, SlotView s) {
    sw(rdram, s + sf::link_first, no_slot);
    sw(rdram, s + sf::link_second, no_slot);
    clear_bits(rdram, s + sf::update_flags, 0x0004);
}

std::uint32_t slot_number(const std::uint8_t* rdram, SlotView s) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, s + sf::slot_number)));
}

} // namespace

// Plain action change of the ActorSlot a0 to a1: the new handler runs from the next frame.
void func_800F8EE0(std::uint8_t* rdram, GuestContext* ctx) {
    change_action(rdram, SlotView{reg32(ctx->r4)}, reg32(ctx->r5), false);
}

// Marked action change of the ActorSlot a0 to a1: the new handler runs in the same frame.
void func_800F8F34(std::uint8_t* rdram, GuestContext* ctx) {
    change_action(rdram, SlotView{reg32(ctx->r4)}, reg32(ctx->r5), true);
}

// Plain action change, then the participant's links are cleared.
void func_800F8F88(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    change_action(rdram, s, reg32(ctx->r5), false);
    call(rdram, ctx, func_800F9074, s);
}

// Plain action change, links cleared, then +0x5E bit 0 set (the new handler runs this frame).
void func_800F8FF0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    change_action(rdram, s, reg32(ctx->r5), false);
    call(rdram, ctx, func_800F9074, s);
    set_bits(rdram, s + sf::update_flags, 0x0001);
}

// Clears both links of the ActorSlot a0 and its +0x5E bit 2.
void func_800F9074(std::uint8_t* rdram, GuestContext* ctx) {
    clear_links(rdram, SlotView{reg32(ctx->r4)});
}

// Binds the pair as func_800F9138 does, then sets +0x5C bit 0 and +0x5E bit 1 on both.
void func_800F9090(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r6)};
    call(rdram, ctx, func_800F9138, a, reg32(ctx->r5), b, reg32(ctx->r7));
    for (const SlotView s : {a, b}) {
        set_bits(rdram, s + sf::state_flags, 0x0001);
        set_bits(rdram, s + sf::update_flags, 0x0002);
    }
}

// Binds the pair as func_800F9138 does, then sets +0x5E bit 0 on both.
void func_800F90F0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r6)};
    call(rdram, ctx, func_800F9138, a, reg32(ctx->r5), b, reg32(ctx->r7));
    set_bits(rdram, a + sf::update_flags, 0x0001);
    set_bits(rdram, b + sf::update_flags, 0x0001);
}

// Binds the pair: the ActorSlot a0 (A) takes action a1 and holds a2 (B), which takes action a3.
// Both lose their own links and every other participant's links to them; then A's first link
// and +0x0C name B, B's +0x0C and holder +0x04 name A, and A has no holder.
void func_800F9138(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t a_action = reg32(ctx->r5);
    const SlotView b{reg32(ctx->r6)};
    const std::uint32_t b_action = reg32(ctx->r7);
    change_action(rdram, a, a_action, false);
    clear_links(rdram, a);
    change_action(rdram, b, b_action, false);
    clear_links(rdram, b);
    call(rdram, ctx, func_800F9260, a);
    call(rdram, ctx, func_800F9260, b);
    set_bits(rdram, a + sf::update_flags, 0x0004);
    sw(rdram, a + sf::holder, no_slot);
    sw(rdram, a + sf::link_first, slot_number(rdram, b));
    sw(rdram, a + sf::faced, slot_number(rdram, b));
    sw(rdram, b + sf::faced, slot_number(rdram, a));
    sw(rdram, b + sf::holder, slot_number(rdram, a));
}

// Removes every link to the ActorSlot a0 from the slots in use (a0 itself included); a slot
// whose two links are then -1 loses +0x5E bit 2. Holder and faced slots stay.
void func_800F9260(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t x = slot_number(rdram, SlotView{reg32(ctx->r4)});
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        const RecordAt<ActorSlot> s = actor_slot(k);
        if (lh(rdram, s + sf::in_use) == -1) {
            continue;
        }
        if (lw(rdram, s + sf::link_first) == x) {
            sw(rdram, s + sf::link_first, no_slot);
        }
        if (lw(rdram, s + sf::link_second) == x) {
            sw(rdram, s + sf::link_second, no_slot);
        }
        if (lw(rdram, s + sf::link_first) == no_slot && lw(rdram, s + sf::link_second) == no_slot) {
            clear_bits(rdram, s + sf::update_flags, 0x0004);
        }
    }
}

// Phase set of the ActorSlot a0: +0x22 = a1, or one more when a1 is -1 (the halfword wraps);
// then +0x5E bit 0, so the handler runs again in the same frame.
void func_800F92F8(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView s{reg32(ctx->r4)};
    const std::uint32_t frame = reg32(ctx->r5);
    if (frame == 0xFFFFFFFFu) {
        sh(rdram, s + sf::phase, static_cast<std::uint16_t>(lhu(rdram, s + sf::phase) + 1u));
    } else {
        sh(rdram, s + sf::phase, static_cast<std::uint16_t>(frame));
    }
    set_bits(rdram, s + sf::update_flags, 0x0001);
}

// v0 = whether the ActorSlot a1 (B) answers a0 (A): by their shared height-class bits 0x28 and
// B's flags, or with a per-mille chance of 300 that, on a hit, sets B's action to 52 (marked
// form) at phase 4 and gives 4. A is never changed.
void func_800F9DC0(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)}, b{reg32(ctx->r5)};
    const std::uint32_t f = lhu(rdram, b + sf::state_flags);
    std::uint32_t v0 = 0;
    if ((lhu(rdram, a + sf::state_flags) & f & 0x0028u) == 0) {
        v0 = f & 1u;
    } else if ((f & 1u) != 0) {
        v0 = f & 0x0200u;
    } else if ((f & 0x0600u) != 0x0200u) {
        v0 = f & 0x0400u;
    } else if (call(rdram, ctx, func_801408D8, static_cast<std::uint32_t>(answer_chance)) != 0) {
        change_action(rdram, b, answer_action, true);
        sh(rdram, b + sf::phase, 4);
        v0 = 4;
    }
    set_result32(ctx, v0);
}
