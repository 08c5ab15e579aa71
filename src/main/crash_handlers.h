// Crash reporters: a terminate handler for uncaught exceptions and a fatal-signal reporter for
// processor faults. Both print the failure and the stack to stderr (the log file unless a console
// was asked for) and end the process: the terminate handler with symbols, the fault reporter with
// modules and offsets only, as it does nothing that could allocate or wait on a lock.
#pragma once

#include <cstdint>

// Installs both reporters for the life of the process. Call once, early, on the main thread.
void install_crash_handlers();

// Prints one stack frame line for `address`: module, symbol and offset when known.
void print_stack_frame(int index, std::uintptr_t address);
