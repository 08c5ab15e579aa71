#include "quorix_testing/fake_clock.h"

#include "guestos/guest_clock.h"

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

ScopedClock::ScopedClock(platform::Clock& clock) {
    platform::set_current_clock(&clock);
    guestos::restart_clock();
}

ScopedClock::~ScopedClock() {
    platform::set_current_clock(nullptr);
    guestos::restart_clock();
}

} // namespace quorix_testing
