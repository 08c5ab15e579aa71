/*
 * Gives tests clocks whose time moves only when told to, and a scope guard that installs one as
 * the platform's clock. FakeClock works on atomics and its sleeps return at once; SteppedClock
 * parks the sleeper on a condition variable until step() or release(), with one mutex over its
 * state.
 */
#include "quorix_testing/fake_clock.h"

#include <chrono>

namespace quorix_testing {

std::int64_t FakeClock::now_ns() {
    return now_.load();
}

void FakeClock::sleep_ns(std::int64_t ns) {
    sleep_count_.fetch_add(1);
    last_sleep_.store(ns);
    if (ns > 0) {
        now_.fetch_add(ns);
    }
}

void FakeClock::advance(std::int64_t ns) {
    now_.fetch_add(ns);
}

void FakeClock::set(std::int64_t ns) {
    now_.store(ns);
}

std::int64_t SteppedClock::now_ns() {
    std::lock_guard lock(mutex_);
    return now_;
}

void SteppedClock::sleep_ns(std::int64_t ns) {
    std::unique_lock lock(mutex_);
    ++sleeps_;
    // A sleep that does not block is still counted, and after release() it leaves now_ unmoved.
    if (ns <= 0 || released_) {
        changed_.notify_all();
        return;
    }
    sleeping_ = true;
    wake_at_ = now_ + ns;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ || now_ >= wake_at_; });
    sleeping_ = false;
    changed_.notify_all();
}

bool SteppedClock::wait_for_sleep(std::uint64_t n, std::int64_t timeout_ms) {
    std::unique_lock lock(mutex_);
    // sleeping_ stays true after step() until the sleeper wakes, so the next wait needs a higher
    // n.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return released_ || (sleeps_ >= n && sleeping_); });
}

void SteppedClock::step() {
    std::lock_guard lock(mutex_);
    if (sleeping_) {
        now_ = wake_at_;
        changed_.notify_all();
    }
}

void SteppedClock::release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

ScopedClock::ScopedClock(platform::Clock& clock) {
    platform::set_current_clock(&clock);
    platform::restart_clock();
}

ScopedClock::~ScopedClock() {
    platform::set_current_clock(nullptr);
    platform::restart_clock();
}

} // namespace quorix_testing
