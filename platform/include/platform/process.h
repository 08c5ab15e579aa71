// This process: its id, and the requests from outside to end it (Ctrl+C and the termination
// signal) taken from the host's default handling, which would end the process at once.
#pragma once

#include <cstdint>

namespace platform {

// The id of the calling process. A child forked from it has another. Any thread; safe in a signal
// handler.
std::uint32_t current_process_id();

// A request from outside to end the program: Ctrl+C, or the termination signal (on Windows,
// Ctrl+Break and the closing of the console).
enum class QuitSignal { interrupt, termination };

// The status with which the host's default handling of `signal` ends a process: 128 + the
// signal's number (130 for an interrupt, 143 for the termination signal).
int quit_signal_exit_status(QuitSignal signal);

// Takes the quit signals from the host's default handling for the rest of the process: they are
// blocked for the calling thread and every thread that it or they start later, and a thread of
// its own, named `thread_name` (not owned; kept until the thread has taken it), calls `on_quit`
// for each one received, in order, for the life of the process. Call once, first in main, before
// any other thread starts.
void handle_quit_signals(const char* thread_name, void (*on_quit)(QuitSignal signal));

} // namespace platform
