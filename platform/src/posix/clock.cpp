// The host's steady clock and the replaceable current clock.
#include "platform/clock.h"

#include <atomic>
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

SteadyClock& steady_instance() {
    static SteadyClock clock;
    return clock;
}

std::atomic<Clock*> installed{nullptr};

} // namespace

Clock& steady_clock() {
    return steady_instance();
}

Clock& current_clock() {
    Clock* c = installed.load(std::memory_order_acquire);
    return c != nullptr ? *c : steady_instance();
}

void set_current_clock(Clock* clock) {
    installed.store(clock, std::memory_order_release);
}

void request_fine_timer_resolution() {
    // POSIX sleeps already have sub-millisecond resolution.
}

} // namespace platform
