// The VI state as the VI thread reaches it: the pair and the register words, each used under
// the events mutex.
#pragma once

#include "guestos/vi.h"

namespace guestos::detail {

ViState& vi_state_slot(int index);
int& vi_current_index();
ViRegisters& vi_registers();
const std::uint8_t* vi_trace_rdram();

// Forgets that the missing-mode message was printed.
void reset_vi_trace_flags();

// The display refresh rate the renderer reported last (Hz, 0 unknown); the gfx thread stores it
// after each screen update and the VI thread paces its ticks with it while no game runs.
void set_display_refresh_rate(std::uint32_t hz);
std::uint32_t display_refresh_rate();

} // namespace guestos::detail
