// Crash reporters: a terminate handler for uncaught exceptions and a fault reporter for processor
// faults. Both print the failure and the stack to stderr (the log file unless a console was asked
// for) and end the process: the terminate handler with symbols and status 2, the fault reporter
// with modules and offsets only, as it does nothing that could allocate or wait on a lock, and
// with the status the fault itself would have given. A fault is named by the host's exception code
// (an invalid access is 0xC0000005), the same on every host.
#pragma once

#include <cstdint>

namespace platform {

// Installs both reporters for the life of the process. Call once, early, on the main thread.
void install_crash_reporter();

// Prints one stack frame line for `address` to stderr: module, symbol and offset when known, the
// module and its offset when not. Any thread; not from a fault reporter.
void print_stack_frame(int index, std::uintptr_t address);

} // namespace platform
