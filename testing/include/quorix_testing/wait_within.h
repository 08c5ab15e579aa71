// A bounded real-time wait, for tests that watch another process (a child program, an X server)
// that runs on its own clock.
#pragma once

#include <chrono>
#include <thread>

namespace quorix_testing {

// Waits up to `limit` of real time for `done()`, looking every 10 ms; false when time ran out.
template <typename Done> bool wait_within(std::chrono::seconds limit, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace quorix_testing
