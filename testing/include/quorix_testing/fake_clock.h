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

// A clock whose sleeps block until the test steps it: `step` moves time to the earliest
// pending sleep's end and wakes that sleeper. For one thread that paces itself by sleeping
// (the VI thread on `guestos::set_vi_clock`); `release` ends every sleep, now and later.
class SteppedClock final : public platform::Clock {
public:
    explicit SteppedClock(std::int64_t start_ns = 1'000'000'000) : now_(start_ns) {}

    std::int64_t now_ns() override;
    void sleep_ns(std::int64_t ns) override;

    // Waits until the sleeper has begun its `n`th sleep (counting from 1) and is blocked in it;
    // false when that has not happened within `timeout_ms` of the host's steady clock (a
    // failing run's safety net, not pacing).
    bool wait_for_sleep(std::uint64_t n, std::int64_t timeout_ms = 30000);
    // Moves time to the end of the pending sleep (nothing when none is pending).
    void step();
    void release();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t now_;
    std::uint64_t sleeps_ = 0; // sleeps begun
    bool sleeping_ = false;
    std::int64_t wake_at_ = 0;
    bool released_ = false;
};

// Installs a clock as the platform's current clock for a scope and restarts the time since the
// start on it (the guest clock's, the UI's and input's); puts the steady clock back afterwards.
class ScopedClock {
public:
    explicit ScopedClock(platform::Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace quorix_testing
