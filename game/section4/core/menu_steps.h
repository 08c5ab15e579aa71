// The per-screen steps that the menu's screen logic runs inside its frame: the early step before
// input, the input step, the enter hook of a new screen and the late step of a frame that keeps
// its screen. A screen without a row does nothing at that stage; ids outside 0-33 have no rows.
#pragma once

#include "guestos/guest_context.h"

#include <cstdint>

namespace tvn2::menu::detail {

// One frame of the screen logic as the steps see it.
struct LogicFrame {
    std::uint32_t s;   // current screen id, 0-33
    std::uint32_t rec; // its ScreenRecord
    std::uint32_t n;   // the node selected at the start of the frame, 0 when none
    std::int32_t r;    // the frame's result code, -1 none
};

void early_step(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f);
// False when the step ends the frame at once (no later stage, no sound).
bool input_step(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f);
// Enter hook of screen `next`, run before it becomes current; `previous` is the screen left.
void enter_hook(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t next, std::uint32_t previous);
void late_step(std::uint8_t* rdram, GuestContext* ctx, LogicFrame& f);

// True when the attract demo for counter value d has no record to play, so none is started.
bool demo_group_empty(const std::uint8_t* rdram, std::uint32_t d);

} // namespace tvn2::menu::detail
