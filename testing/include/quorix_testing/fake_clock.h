// An injectable clock: time moves only when a test advances it or a thread sleeps on it.
#pragma once

#include "platform/clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quorix_testing {

class FakeClock final : public platform::Clock {
public:
    explicit FakeClock(std::int64_t start_ns = 1'000'000'000) : now_(start_ns) {}

    std::int64_t now_ns() override;
    // Advances the clock by `ns` at once (so a sleeping thread never blocks a test) and
    // records the request.
    void sleep_ns(std::int64_t ns) override;

    // Moves time forward by `ns`.
    void advance(std::int64_t ns);
    void set(std::int64_t ns);

    // The sleeps asked for so far, and the last one.
    int sleep_count() const { return sleep_count_.load(); }
    std::int64_t last_sleep_ns() const { return last_sleep_.load(); }

private:
    std::atomic<std::int64_t> now_;
    std::atomic<int> sleep_count_{0};
    std::atomic<std::int64_t> last_sleep_{0};
};

// Installs a clock as the platform's current clock for a scope and restarts the guest clock
// on it; puts the steady clock back afterwards.
class ScopedClock {
public:
    explicit ScopedClock(platform::Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace quorix_testing
