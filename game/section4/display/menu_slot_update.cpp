// Sub-overlay B: one frame of a display slot of the menu scene, called by the shell's scene update
// for each slot while the menus are resident. The slot is placed, its display built (in one frame
// when SlotBuildAtOnceFlag asks for it), its action chosen from SceneLayoutCode (with the random
// idle variations of the featured slot under layout -2), its animation started when it has just
// been filled, and its effect updated.
//
// The effect-kind and path-action tables are overlay and section-2 data read at indexes taken
// from scene words; the build at once is bounded so that a build that never finishes cannot hang
// the frame.
#include "menu_display_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu_display.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::display;

namespace {

constexpr std::int16_t no_request = -1;
constexpr std::int16_t background_request = -5;
constexpr std::int16_t follow_request = -8;
constexpr std::int16_t idle_first = 226;

std::int32_t effect_kind_at(const std::uint8_t* rdram, RecordAt<DisplaySlot> r) {
    return static_cast<std::int8_t>(
        lbu(rdram, frontend::shell::effect_table + u32(static_cast<std::int8_t>(lbu(rdram, r + slot::effect_index)))));
}

void set_request(std::uint8_t* rdram, RecordAt<DisplaySlot> r, std::int32_t v) {
    sh(rdram, r + slot::requested, static_cast<std::uint16_t>(v));
}

// The idle step of layout -2: backgrounds ask for -5, other slots for nothing, the featured slot
// counts finished animations and every eighth asks for one of the idle variations 226-229.
void idle_step(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t i, RecordAt<DisplaySlot> r) {
    sh(rdram, r + slot::motion, 2);
    if ((lhu(rdram, r + slot::display_flags) & part_bits) != 0) {
        set_request(rdram, r, background_request);
        return;
    }
    if (s32(lw(rdram, frontend::edited_slot)) != s32(i)) {
        set_request(rdram, r, no_request);
        return;
    }
    const std::uint32_t counter = frontend::shell::scene_step_counters + 4u * i;
    if (lh(rdram, r + slot::busy) != 0 || (lw(rdram, r + slot::state) & slot::empty) != 0) {
        sw(rdram, counter, 0);
        set_request(rdram, r, no_request);
        return;
    }
    if (lh(rdram, r + slot::anim_frame) < lh(rdram, r + slot::anim_length)) {
        return;
    }
    if (lh(rdram, r + slot::requested) == idle_first && (lhu(rdram, r + slot::idle_flags) & 1u) != 0) {
        sh(rdram, r + slot::motion, 0);
        set_request(rdram, r, follow_request);
        return;
    }
    std::int32_t n = s32(lw(rdram, counter)) + 1;
    if (n > 8) {
        n = 0;
    }
    sw(rdram, counter, u32(n));
    if (n == 8) {
        const std::int32_t v = s32(call(rdram, ctx, func_80032050)) % 4;
        set_request(rdram, r, v == 1 ? 228 : v == 0 ? 227 : v == 2 ? 229 : idle_first);
        return;
    }
    if (lh(rdram, r + slot::requested) != no_request) {
        call(rdram, ctx, func_800FC72C, i, (r + slot::x).addr, 0);
    }
    set_request(rdram, r, no_request);
}

} // namespace

// One frame of display slot a0 (0-3) with participant word a1 (negative: empty) and appearance
// word a2.
// @size 0x520
void func_8012C458(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4);
    const std::int32_t participant = s32(reg32(ctx->r5));
    const std::uint32_t appearance = reg32(ctx->r6);
    StackFrame frame(ctx, 0x28);
    call(rdram, ctx, func_8012BD88, i);
    const RecordAt<DisplaySlot> r = display_slot(rdram, i);
    sh(rdram, r + slot::participant, static_cast<std::uint16_t>(participant));
    sh(rdram, r + slot::appearance, static_cast<std::uint16_t>(appearance));
    if (lw(rdram, frontend::shell::slot_build_at_once) == 0) {
        call(rdram, ctx, func_800FCE68, i);
    } else {
        std::uint32_t passes = 0;
        do {
            sw(rdram, frontend::shell::slot_build_busy, 0);
            call(rdram, ctx, func_800FCE68, i);
        } while (lh(rdram, r + slot::busy) != 0 && ++passes < build_pass_limit);
    }

    const std::int32_t code = s32(lw(rdram, frontend::shell::scene_layout));
    if (code <= -15) {
        sw(rdram, frontend::shell::scene_step_counters + 4u * i, 0);
        sw(rdram, frontend::scene_step, 0);
        std::int32_t request = 7791;
        if (code == -20) {
            const std::int32_t e = effect_kind_at(rdram, r);
            request = e == -1 ? 7791 : e == 5 || e == 6 ? 7780 : 7785;
        }
        set_request(rdram, r, request);
        sh(rdram, r + slot::motion, 0);
        sh(rdram, r + slot::anim_frame, 0);
    } else if (code == -14) {
        sw(rdram, frontend::shell::scene_step_counters + 4u * i, 0);
        sw(rdram, frontend::scene_step, 0);
        set_request(rdram, r, 7791);
        sh(rdram, r + slot::motion, 0);
    } else if (code == -12) {
        if ((lw(rdram, r + slot::state) & slot::empty) == 0) {
            call(rdram, ctx, func_8012BA7C, i);
        }
    } else if (code == -7) {
        const std::uint32_t at = path_actions + 2u * (lw(rdram, placement_row_base) + i);
        set_request(rdram, r, readable(at, 2) ? lhu(rdram, at) : no_request);
        sh(rdram, r + slot::motion, 0);
        const std::uint32_t path = lw(rdram, frontend::shell::path_words + 4u * i);
        if (path == 0 || (path & 2u) != 0) {
            sh(rdram, r + slot::anim_frame, 0);
        }
    } else if (code == -2) {
        idle_step(rdram, ctx, i, r);
    }

    if (lh(rdram, r + slot::requested) != lh(rdram, r + slot::action)) {
        sh(rdram, r + slot::action, lhu(rdram, r + slot::requested));
        sh(rdram, r + slot::anim_frame, 0);
        sh(rdram, r + slot::prev_anim, lhu(rdram, r + slot::anim_id));
    }

    if (participant < 0 || lh(rdram, r + slot::model_state) < 0) {
        sw(rdram, r + slot::state, slot::empty);
    } else if (lh(rdram, r + slot::busy) == 0) {
        if (lw(rdram, r + slot::state) == slot::empty) {
            call(rdram, ctx, func_8001C37C, i, frontend::shell::slot_blocks + slot_block_bytes * i);
            call(rdram, ctx, func_800FCCAC, i, u32(s32((lhu(rdram, r + slot::display_flags) >> 8) & 0x1Fu) - 1));
            sh(rdram, r + slot::anim_id,
               static_cast<std::uint16_t>(
                   call(rdram, ctx, func_800FC7EC, r.address(), u32(lh(rdram, r + slot::action)))));
            sh(rdram, r + slot::anim_length,
               static_cast<std::uint16_t>(call(rdram, ctx, func_80011690, u32(lh(rdram, r + slot::anim_id)))));
            const RecordAt<DisplaySlot> r0 = display_slot(rdram, 0);
            sh(rdram, r + slot::anim_frame, code == -12 && i != 0 ? lhu(rdram, r0 + slot::anim_frame) : 0);
            sh(rdram, r + slot::start_frame, lhu(rdram, r + slot::anim_frame));
            call(rdram, ctx, func_800123FC, i, u32(lh(rdram, r + slot::anim_id)), u32(lh(rdram, r + slot::anim_frame)));
            sh(rdram, r + slot::started, 1);
        }
        sw(rdram, r + slot::state, code == -10 || code == -8 ? 4u : 0u);
    }

    if (lw(rdram, r + slot::state) != slot::empty) {
        const std::uint32_t k = lhu(rdram, r + slot::display_flags);
        const std::int32_t kind = (k & 0xF8u) == 0xF8u ? effect_kind_at(rdram, r) : s32((k >> 3) & 0x1Fu) - 1;
        call(rdram, ctx, func_80021D94, i, i, u32(kind), 0);
    }
}
