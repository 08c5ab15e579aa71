// Monotonic time and sleeping, behind an interface so that tests can replace the clock, and the
// time since the program started on that clock.
#pragma once

#include <cstdint>

namespace platform {

// A monotonic clock in nanoseconds with a sleep that follows it.
class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds on a monotonic scale with an arbitrary origin.
    virtual std::int64_t now_ns() = 0;
    // The same scale read more cheaply where the host can, at the cost of lagging behind
    // now_ns() by up to one tick of the host's timer (a few milliseconds): for callers that
    // count in milliseconds and read the clock on every guest thread switch.
    virtual std::int64_t now_coarse_ns() { return now_ns(); }
    // Blocks the calling thread for at least `ns` nanoseconds of this clock (0 or less: returns).
    virtual void sleep_ns(std::int64_t ns) = 0;
};

// The host's steady clock.
Clock& steady_clock();

// The clock in force: the host's steady clock unless a test installed another.
Clock& current_clock();

// Installs `clock` (not owned; must outlive its use), or the steady clock again for null.
// Call it only while no other thread reads the clock.
void set_current_clock(Clock* clock);

// Nanoseconds of the current clock since the start time: the moment the program started, or the
// last restart_clock. Any thread.
std::int64_t time_since_start();

// The start time, on the current clock's scale.
std::int64_t clock_start();

// Takes the start time anew from the current clock (tests that install a clock call it after).
// Call it only while no other thread reads the time since the start.
void restart_clock();

// Sets the host's timer resolution to 1 ms where the host has such a setting.
void request_fine_timer_resolution();

} // namespace platform
