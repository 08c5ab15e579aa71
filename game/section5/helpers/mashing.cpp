// 3D play overlay: button mashing and taps. Mash counters count presses of A, B, L or R with a
// minimum gap and turn a number of counted presses (by action) into one step; the hold-counter
// steps run a participant's hold counter down by the frame and by the step; the tap bookkeeping
// recognises a short press of A, L or R and turns it into a move result of kind 15-18.
//
// For actions 72 and 78 the presses needed come from the match flow's per-slot record; a record
// state outside 0-2 counts as state 0. A found tap without an action bit asks for nothing.
#include "../play_math.h"
#include "tvn2/controllers.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ring_motion.h"

#include "quorix/sections.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;

namespace {

namespace button = tvn2::controllers::button;
constexpr std::uint16_t mash_buttons = button::a | button::b | button::l | button::r;
constexpr std::uint16_t tap_buttons = button::a | button::l | button::r;
constexpr std::uint16_t tap_active = 0x0001, tap_a = 0x0004, tap_r = 0x0008, tap_l = 0x0010;

std::uint32_t slot_of(const std::uint8_t* rdram, SlotView a) {
    return static_cast<std::uint32_t>(lh(rdram, a + sf::slot_number)) & 3u;
}

std::int32_t get_s32(const std::uint8_t* rdram, std::uint32_t at) {
    return static_cast<std::int32_t>(lw(rdram, at));
}
void put_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t v) {
    sw(rdram, at, static_cast<std::uint32_t>(v));
}

std::int32_t presses_needed(const std::uint8_t* rdram, SlotView a, std::uint32_t slot) {
    const std::int16_t action = lh(rdram, a + sf::action);
    if (action == 72 || action == 78) {
        const std::uint32_t record = mash_records + mash_record_size * slot;
        switch (get_s32(rdram, record)) {
        case 1: return 1;
        case 2: return get_s32(rdram, record + 4) > 15 ? -1 : 0;
        default: return 2;
        }
    }
    return action == 74 ? 8 : 4;
}

std::uint32_t mash(std::uint8_t* rdram, SlotView a, std::uint16_t buttons, std::uint32_t operation) {
    const std::uint32_t slot = slot_of(rdram, a);
    const std::uint32_t count = mash_counts + 4 * slot, total = mash_totals + 4 * slot, gap = mash_gaps + 4 * slot;
    switch (operation) {
    case 0:
        put_s32(rdram, count, 0);
        put_s32(rdram, total, 0);
        put_s32(rdram, gap, 2);
        return 0;
    case 1: {
        if (get_s32(rdram, gap) <= 1) {
            put_s32(rdram, gap, get_s32(rdram, gap) + 1);
            return 0;
        }
        if ((buttons & mash_buttons) == 0) {
            return 0;
        }
        put_s32(rdram, gap, 0);
        put_s32(rdram, count, get_s32(rdram, count) + 1);
        const std::int32_t n = presses_needed(rdram, a, slot);
        if (get_s32(rdram, count) >= n) {
            put_s32(rdram, count, 0);
            return n == 0 ? 3u : n == -1 ? 4u : 1u;
        }
        return 2;
    }
    case 2:
        if ((buttons & mash_buttons) != 0) {
            put_s32(rdram, total, get_s32(rdram, total) + 1);
            return 2;
        }
        return 0;
    case 3: return lw(rdram, total);
    default: return 0;
    }
}

void add_hold(std::uint8_t* rdram, SlotView a, std::int16_t d) {
    sh(rdram, a + sf::press_counter, static_cast<std::uint16_t>(lh(rdram, a + sf::press_counter) + d));
}

// The frame's run-down of the hold counter: 1, and 1 more on a mash step.
void run_hold_down(std::uint8_t* rdram, SlotView a, std::uint16_t buttons) {
    add_hold(rdram, a, -1);
    if (mash(rdram, a, buttons, 1) == 1) {
        add_hold(rdram, a, -1);
    }
}

} // namespace

// Mash counters of the ActorSlot a0 for the button word a1 by the operation a2: 0 resets (v0 0);
// 1 counts a press after a gap of two frames (v0 0 none, 2 counted, 1 a step, 3 or 4 a step of
// the two special counts); 2 counts any press into the total (v0 2, or 0); 3 reads the total.
void func_80144020_s5(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx,
                 mash(rdram, SlotView{reg32(ctx->r4)}, static_cast<std::uint16_t>(reg32(ctx->r5)), reg32(ctx->r6)));
}

// One hold-counter step of the ActorSlot a0 for the button word a1; v0 = 1 once the counter
// +0x30 is below 0.
void func_80144214(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    run_hold_down(rdram, a, static_cast<std::uint16_t>(reg32(ctx->r5)));
    set_result32(ctx, lh(rdram, a + sf::press_counter) < 0 ? 1u : 0u);
}

// One hold-counter step of the ActorSlot a0 for the button word a1 with a 750-per-mille chance
// to gain a point back; v0 = 1 when the counter has run out and a2 (keep) is 0. With keep set
// the counter stops at 0.
void func_8014426C(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const std::uint32_t keep = reg32(ctx->r6);
    run_hold_down(rdram, a, static_cast<std::uint16_t>(reg32(ctx->r5)));
    if (call(rdram, ctx, func_801408D8, 750) != 0) {
        add_hold(rdram, a, 1);
    }
    if (lh(rdram, a + sf::press_counter) > 0) {
        set_result32(ctx, 0);
    } else if (keep != 0) {
        sh(rdram, a + sf::press_counter, 0);
        set_result32(ctx, 0);
    } else {
        set_result32(ctx, 1);
    }
}

// Tap bookkeeping of the ActorSlot a0 with the held buttons a1 and the newly pressed a2 by the
// operation a3: 0 ends the frame's activity, 1 follows a tap while it can begin, 2-4 ask for a
// tap of R, L or A (held under 3 frames); a found tap applies the move-result test of its kind.
// v0 = 1 when that test succeeded, else 0.
void func_80144414(std::uint8_t* rdram, GuestContext* ctx) {
    const SlotView a{reg32(ctx->r4)};
    const auto held = static_cast<std::uint16_t>(reg32(ctx->r5));
    const auto pressed = static_cast<std::uint16_t>(reg32(ctx->r6));
    const std::uint32_t operation = reg32(ctx->r7);
    const std::uint32_t slot = slot_of(rdram, a);
    const std::uint32_t frames_at = tap_frames + 2 * slot, flags_at = tap_flags + 2 * slot;
    const auto flags = [&] { return lhu(rdram, flags_at); };
    set_result32(ctx, 0);
    bool found = false;
    switch (operation) {
    case 0: sh(rdram, flags_at, static_cast<std::uint16_t>(flags() & ~tap_active)); return;
    case 1: {
        if ((pressed & tap_buttons) != 0) {
            sh(rdram, frames_at, 0);
            sh(rdram, flags_at, (pressed & button::r) != 0 ? tap_r : (pressed & button::l) != 0 ? tap_l : tap_a);
        }
        if ((held & tap_buttons) != 0) {
            if (((held & button::r) != 0 && (flags() & tap_r) != 0) ||
                ((held & button::l) != 0 && (flags() & tap_l) != 0) ||
                ((held & button::a) != 0 && (flags() & tap_a) != 0)) {
                sh(rdram, frames_at, static_cast<std::uint16_t>(lh(rdram, frames_at) + 1));
            }
        } else {
            sh(rdram, flags_at, 0);
        }
        std::uint16_t f = static_cast<std::uint16_t>(flags() | tap_active);
        switch (lh(rdram, a + sf::action)) {
        case 54: f |= 0x0100; break;
        case 56: f |= 0x0080; break;
        case 53: f |= lh(rdram, a + sf::phase) == 1 ? 0x0020 : 0x0040; break;
        default: break;
        }
        sh(rdram, flags_at, f);
        return;
    }
    case 2: found = (flags() & tap_r) != 0; break;
    case 3: found = (flags() & tap_l) != 0; break;
    case 4: found = (flags() & tap_a) != 0; break;
    default: return;
    }
    if (!found || lh(rdram, frames_at) >= 3) {
        return;
    }
    const std::uint16_t f = flags();
    if ((lbu(rdram, a + sf::control) & 1u) != 0 || (f & tap_active) == 0) {
        return;
    }
    std::uint32_t kind = 0;
    if ((f & 0x0100u) != 0) {
        kind = 18;
    } else if ((f & 0x0080u) != 0) {
        kind = 17;
    } else if ((f & 0x0040u) != 0) {
        kind = 16;
    } else if ((f & 0x0020u) != 0) {
        kind = 15;
    } else {
        return;
    }
    if (call(rdram, ctx, func_80126050, a, 0, kind) != 0) {
        set_result32(ctx, 1);
    }
}
