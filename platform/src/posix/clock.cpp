// The host's steady clock.
#include "platform/clock.h"

#include "../common/host_parts.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {

class SteadyClock final : public Clock {
public:
    std::int64_t now_ns() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleep_ns(std::int64_t ns) override {
        if (ns > 0) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
        }
    }
};

} // namespace

Clock& detail::host_steady_clock() {
    static SteadyClock clock;
    return clock;
}

void request_fine_timer_resolution() {
    // POSIX sleeps already have sub-millisecond resolution.
}

} // namespace platform
