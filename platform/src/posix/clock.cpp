// The host's steady clock.
#include "platform/clock.h"

#include "../common/host_parts.h"

#include <chrono>
#include <thread>

#include <time.h>

namespace platform {
namespace {

class SteadyClock final : public Clock {
public:
    std::int64_t now_ns() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // The monotonic clock as of the last timer tick: no read of the time counter, a few
    // nanoseconds against some 25 for a full reading. std::chrono::steady_clock is the
    // monotonic clock, so both readings share one scale.
    std::int64_t now_coarse_ns() override {
#if defined(CLOCK_MONOTONIC_COARSE)
        timespec t{};
        if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) == 0) {
            return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
        }
#endif
        return now_ns();
    }
    void sleep_ns(std::int64_t ns) override {
        if (ns > 0) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
        }
    }
};

} // namespace

// Never destroyed: a thread that nobody joins (the pak save thread at an exit) may read it while
// the process ends, after the static objects are gone.
Clock& detail::host_steady_clock() {
    static SteadyClock* clock = new SteadyClock();
    return *clock;
}

void request_fine_timer_resolution() {
    // POSIX sleeps already have sub-millisecond resolution.
}

} // namespace platform
