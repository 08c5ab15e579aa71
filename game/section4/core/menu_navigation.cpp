// Sub-overlay B: the navigation primitives the screens share. The screen history (push and peek),
// the cursor walk over a screen's node descriptors, the roster group split, the swap of two
// set-up entries, the readers of the last match's outcome bits and the per-slot port words.
//
// The cursor walk reads descriptor data from ROM tables: it takes at most as many steps as the
// screen has nodes, and a direction byte that names no node of the screen ends it, both keeping
// the cursor, so circular or broken chains can neither hang the game nor read past the screen.
#include "../menu_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t swap_buffer = 0x10u; // 12 bytes in the swap's guest frame

void copy(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t from, std::uint32_t to, std::uint32_t bytes) {
    call(rdram, ctx, func_80032220, from, to, bytes);
}

} // namespace

// v0 = the port word of slot a0 (controller port + 1, 0 = none).
// @size 0x14
void func_8011DC3C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, tvn2::play::slot_controllers + 4u * reg32(ctx->r4)));
}

// Slot side (a0 slot 0-3): v0 = 1 when the last match's outcome marks the slot or its side, 2
// when it marks another, 3 when it marks none.
// @size 0xFC
void func_8011DC50(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4);
    const std::uint32_t m = lhu(rdram, tvn2::frontend::shell::mode_half);
    const std::uint32_t w = lw(rdram, tvn2::play::match::result_flags);
    auto pick = [&](bool mine) { set_result32(ctx, mine ? 1u : 2u); };
    if ((m & 0x20u) != 0) {
        if ((w & 0x200u) != 0) {
            pick(slot < 2);
        } else if ((w & 0x100u) != 0) {
            pick(slot == 2 || slot == 3);
        } else {
            set_result32(ctx, 3);
        }
    } else if ((w & 0x1u) != 0) {
        pick(slot == 0);
    } else if ((w & 0x2u) != 0) {
        pick(slot == 1);
    } else if ((m & 0xC0u) != 0 && (w & 0x4u) != 0) {
        pick(slot == 2);
    } else if ((m & 0x40u) == 0) {
        set_result32(ctx, 3);
    } else if ((w & 0x8u) != 0) {
        pick(slot == 3);
    } else {
        set_result32(ctx, 3);
    }
}

// Outcome slot: writes the slot 0-3 that the last match's outcome marks to OutcomeSlotWord (-1
// when none); v0 = -1 when a slot was found, else 0.
// @size 0x148
void func_8011DD4C(std::uint8_t* rdram, GuestContext* ctx) {
    sw(rdram, outcome_slot, 0xFFFFFFFFu);
    set_result32(ctx, 0);
    const std::uint32_t m = lhu(rdram, tvn2::frontend::shell::mode_half);
    const std::uint32_t k = m & 0xFu;
    const std::uint32_t w = lw(rdram, tvn2::play::match::result_flags);
    if (k == 1 || k == 4 || k == 5 || w == 0 || s32(lw(rdram, frontend::shell::user_record_index)) < 0) {
        return;
    }
    if ((lbu(rdram, outcome_option_byte) & 0x20u) == 0 && (w & 0x10000u) != 0) {
        return;
    }
    std::int32_t slot = -1;
    if ((m & 0xC0u) != 0) {
        slot = (w & 1u) != 0 ? 0 : (w & 2u) != 0 ? 1 : (w & 4u) != 0 ? 2 : ((m & 0x40u) != 0 && (w & 8u) != 0) ? 3 : -1;
    } else if ((m & 0x10u) != 0) {
        slot = (w & 1u) != 0 ? 0 : (w & 2u) != 0 ? 1 : -1;
    } else {
        slot = (w & 0x200u) != 0 ? 0 : (w & 0x100u) != 0 ? 2 : -1;
    }
    sw(rdram, outcome_slot, u32(slot));
    set_result32(ctx, slot >= 0 ? 0xFFFFFFFFu : 0u);
}

// Swaps set-up entries a0 and a1 (entry pairs in pair mode) through a buffer in the guest frame.
// @size 0x108
void func_8011E1B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4), j = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t buffer = frame.at(swap_buffer);
    const bool pairs = (lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) != 0;
    const std::uint32_t stride = pairs ? 24u : 12u;
    for (std::uint32_t half = 0; half < (pairs ? 2u : 1u); ++half) {
        const std::uint32_t a = tvn2::frontend::shell::setup_entry_table + stride * i + 12u * half;
        const std::uint32_t b = tvn2::frontend::shell::setup_entry_table + stride * j + 12u * half;
        copy(rdram, ctx, a, buffer, setup_entry_bytes);
        copy(rdram, ctx, b, a, setup_entry_bytes);
        copy(rdram, ctx, buffer, b, setup_entry_bytes);
    }
}

// History push (a0 screen id, a1 node index): v0 = a0 | a1 << 8. The history starts again empty
// after its 64th entry.
// @size 0x68
void func_8011E2BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t value = reg32(ctx->r4) | (reg32(ctx->r5) << 8);
    std::int16_t count = lh(rdram, frontend::shell::history_count);
    if (count < 0) {
        count = 0;
    }
    sh(rdram, history + 2u * static_cast<std::uint32_t>(count), static_cast<std::uint16_t>(value));
    count = static_cast<std::int16_t>(count + 1);
    sh(rdram, frontend::shell::history_count, count >= history_capacity ? 0 : static_cast<std::uint16_t>(count));
    set_result32(ctx, value);
}

// History peek (a0 distance back, 0 = newest): v0 = that entry's screen id, -1 past the oldest.
// @size 0x30
void func_8011E324(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t d = lh(rdram, frontend::shell::history_count) - s32(reg32(ctx->r4));
    if (d <= 0) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    set_result32(ctx, lbu(rdram, history + 2u * u32(d - 1) + 1u));
}

// Group split (a0 roster index): v0 = group << 8 | the group's first index; the total of the
// four group sizes when a0 lies beyond them.
// @size 0x44
void func_8011F164(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t i = s32(reg32(ctx->r4));
    const std::uint32_t g0 = lbu(rdram, tvn2::play::match::group_sizes),
                        g1 = lbu(rdram, tvn2::play::match::group_sizes + 1);
    const std::uint32_t g2 = lbu(rdram, tvn2::play::match::group_sizes + 2),
                        g3 = lbu(rdram, tvn2::play::match::group_sizes + 3);
    const std::uint32_t a = u32(i);
    if (i < static_cast<std::int32_t>(g0)) {
        set_result32(ctx, 0);
    } else if (a < g0 + g1) {
        set_result32(ctx, 0x100u | g0);
    } else if (a < g0 + g1 + g2) {
        set_result32(ctx, 0x200u | (g0 + g1));
    } else if (a < g0 + g1 + g2 + g3) {
        set_result32(ctx, 0x300u | (g0 + g1 + g2));
    } else {
        set_result32(ctx, g0 + g1 + g2 + g3);
    }
}

// Cursor walk (a0 screen record, a1 buttons): v0 = the first node in the direction of the first
// of up, down, left, right held that can take the cursor; the cursor itself when the chain leads
// back to it, leaves the screen or takes more steps than the screen has nodes.
// @size 0xC0
void func_8011F1A8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t buttons = reg32(ctx->r5);
    const std::int32_t cur = lh(rdram, r + screen::selected);
    set_result32(ctx, u32(cur));
    std::uint32_t dir = 0;
    if ((buttons & 0x0800u) != 0) {
        dir = descriptor::up;
    } else if ((buttons & 0x0400u) != 0) {
        dir = descriptor::down;
    } else if ((buttons & 0x0200u) != 0) {
        dir = descriptor::left;
    } else if ((buttons & 0x0100u) != 0) {
        dir = descriptor::right;
    } else {
        return;
    }
    const std::uint32_t count = screen_node_count(rdram, r);
    const std::uint32_t info = lw(rdram, r + screen::info);
    const std::uint32_t descriptors = lw(rdram, info + screen_info::descriptors);
    if (cur < 0 || static_cast<std::uint32_t>(cur) >= count || !readable(descriptors, descriptor_bytes * count)) {
        return;
    }
    const std::uint32_t nodes = lw(rdram, r + screen::nodes);
    std::uint32_t next = lbu(rdram, descriptors + descriptor_bytes * u32(cur) + dir);
    for (std::uint32_t steps = 0; steps < count && next < count; ++steps) {
        if (next == u32(cur) || (lhu(rdram, nodes + node_bytes * next + node::flags) & node::skip_mask) == 0) {
            set_result32(ctx, next);
            return;
        }
        next = lbu(rdram, descriptors + descriptor_bytes * next + dir);
    }
}
