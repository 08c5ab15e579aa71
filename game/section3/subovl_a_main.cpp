// Sub-overlay A's main logic, run first in every frame step: the frame counter and per-frame
// resets, the power-on checks made once per power-on (console type, controllers, Start held, the
// cold power-on count and its two unlocks), then the current screen state: 1-36 here, 37 and up
// through the shell's dispatcher, 0 by the scene sequencer from the frame step.
#include "subovl_a_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/mode_loop.h"
#include "tvn2/subovl_a.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

void announce(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t item) {
    sb(rdram, frontend::unlock_queue, static_cast<std::uint8_t>(item));
    sb(rdram, frontend::unlock_queue + 1, 255);
    call(rdram, ctx, func_800F46A4, item);
    sw(rdram, frontend::shell::sub_state, 9);
    sw(rdram, frontend::shell::state_word, state_panels);
    sw(rdram, frontend::shell::argument_a, 0);
    sw(rdram, frontend::shell::argument_b, 0);
    sw(rdram, tvn2::game_mode_word, mode_announce);
    call(rdram, ctx, func_800F67F0);
}

void count_power_on(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint8_t count = lbu(rdram, fesave::power_on_count);
    if (count != 255) {
        ++count;
        sb(rdram, fesave::power_on_count, count);
    }
    if (count >= 20 && call(rdram, ctx, func_800F4668, announce_first) == 0) {
        announce(rdram, ctx, announce_first);
    } else if (count >= 40 && call(rdram, ctx, func_800F4668, announce_second) == 0) {
        announce(rdram, ctx, announce_second);
    } else {
        call(rdram, ctx, func_800F67F0);
    }
}

void power_on_checks(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, tv_type_word) != 1) {
        sw(rdram, frontend::shell::state_word, state_no_console);
        sw(rdram, frontend::shell::state_frames, 0);
        sw(rdram, frontend::shell::argument_a, 1);
    } else if (lw(rdram, frontend::shell_pad_count) == 0) {
        sw(rdram, frontend::shell::state_word, state_no_console);
        sw(rdram, frontend::shell::state_frames, 0);
    } else if ((lbu(rdram, frontend::pad_held) & start_button) != 0) {
        sw(rdram, frontend::shell::state_word, state_start_held);
        sw(rdram, frontend::shell::state_frames, 0);
        sw(rdram, frontend::shell::sub_state, 0);
    } else if (lw(rdram, reset_type) == 0) {
        count_power_on(rdram, ctx);
    }
}

} // namespace

// Main logic: per-frame resets, the power-on checks on the first call after power-on, then the
// current screen state.
// @size 0x200
void func_8011AFF8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    sh(rdram, frontend::offset_direction, static_cast<std::uint16_t>(lhu(rdram, frontend::offset_direction) + 1));
    sw(rdram, frontend::controlling_port, 0);
    sw(rdram, frontend::shell::scene_layout, 0xFFFFFFFFu);
    if (lbu(rdram, checks_done) == 0) {
        power_on_checks(rdram, ctx);
    }
    sb(rdram, checks_done, 1);
    const std::int32_t s = s32(lw(rdram, frontend::shell::state_word));
    if (s == 0) {
        return;
    }
    sw(rdram, frontend::shell::state_frames, lw(rdram, frontend::shell::state_frames) + 1);
    if (s >= static_cast<std::int32_t>(first_shell_state)) {
        call_vram(rdram, ctx, frontend::shell::dispatcher, u32(s));
    } else {
        call(rdram, ctx, func_801211A0, u32(s));
    }
}
