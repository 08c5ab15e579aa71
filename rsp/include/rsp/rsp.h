// The runtime's RSP layer: the microcode registry, task execution on the data memory, the
// vector-unit lookup tables and the microcodes that the entry's lookup hands out. Everything
// here runs on the SP task thread (tables: once on the gfx thread) and is not locked.
#pragma once

#include "guestos/callbacks.h"
#include "guestos/os_task.h"

#include <cstdint>

// Lookup tables of the vector unit's reciprocal and reciprocal-square-root operations, built by
// init_rsp_tables. The audio microcode does not read them.
extern std::uint16_t rsp_reciprocals[512];
extern std::uint16_t rsp_inverse_square_roots[512];

// Calls the installed runtime pair's init, when one is installed. Gfx thread, once.
void rsp_runtime_init();

// Runs a non-graphics task through the installed runtime pair. The pair must be installed.
// Returns the pair's answer; false is fatal for the caller. SP task thread.
bool rsp_runtime_run_task(std::uint8_t* rdram, const OSTask* task);

// Builds rsp_reciprocals and rsp_inverse_square_roots.
void init_rsp_tables();

// Loads the task (into data memory 0xFC0..0xFFF) and 0xF80 bytes of its microcode data (into
// 0x000..0xF7F), runs the microcode that the installed lookup chooses and returns true when it
// finished. A missing microcode or another exit prints a line on stderr and returns false.
bool run_rsp_ucode_task(std::uint8_t* rdram, const OSTask* task);

// The lookup that the entry installs: the audio microcode for audio tasks (with command-list
// tracing when JTN_AUDIO_LOG is set), the no-op microcode for every other type. Never null.
RspUcodeFunc choose_rsp_ucode(const OSTask* task);

// A microcode that does nothing and finishes.
RspExitReason noop_ucode(std::uint8_t* rdram, std::uint32_t ucode_addr);

// tvn2_audio_ucode, preceded by a dump and a histogram of the command list that the last
// audio task given to choose_rsp_ucode named, and a periodic line of the sound driver's state.
RspExitReason audio_ucode_with_trace(std::uint8_t* rdram, std::uint32_t ucode_addr);
