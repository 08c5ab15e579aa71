// A thread-entry runner for tests that create a game thread but must not run it: the thread
// parks for good, so it never ends and the runtime never looks for the next thread to run (with
// none queued it would end the process). Use it in child processes, which leave with _exit.
#pragma once

#include <cstdint>
#include <future>

namespace tvn2_testing {

inline void parked_entry_runner(std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t) {
    std::promise<void> never;
    never.get_future().wait();
}

} // namespace tvn2_testing
