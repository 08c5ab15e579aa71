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

} // namespace guestos::detail
