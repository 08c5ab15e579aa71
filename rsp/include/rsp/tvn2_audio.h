// The game's audio microcode, carried out natively on the data memory.
#pragma once

#include "guestos/callbacks.h"

#include <cstdint>

// Runs the command list named by the task copy in data memory (data_ptr at 0xFF0, data_size at
// 0xFF4) against the microcode data at 0x000..0xF7F. Returns Finished at the end of the list, or
// UnhandledJumpTarget (after printing the jump and a register dump on stdout) for a command whose
// dispatch entry is not a command. The ucode address is not used. SP task thread only.
RspExitReason tvn2_audio_ucode(std::uint8_t* rdram, std::uint32_t ucode_addr);
