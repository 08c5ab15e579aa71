// The guest clock: the CPU count register (46.875 MHz) and 64-bit guest time, derived from
// the host's monotonic clock measured from program start, and the sleeps the VI thread uses.
// All read the platform's current clock, which tests replace.
//
// In lock-step mode (JTN_LOCKSTEP set) the guest's time is the number of VI ticks the VI thread
// has posted since the game started, one 1/60 s each, and the VI thread posts the next tick only
// once the runtime has settled: a run then depends on the image and the input alone.
#pragma once

#include <cstdint>

namespace guestos {

inline constexpr std::uint64_t count_rate_hz = 46875000;

// Count units for a number of nanoseconds: (ns / 1000) x 46875 / 1000, in integer steps.
constexpr std::uint64_t count_from_ns(std::int64_t ns) {
    return ns <= 0 ? 0 : static_cast<std::uint64_t>(ns / 1000) * 46875 / 1000;
}

// Nanoseconds for a number of count units: (count x 1000 / 46875) x 1000.
constexpr std::int64_t ns_from_count(std::uint64_t count) {
    return static_cast<std::int64_t>(count * 1000 / 46875) * 1000;
}

// Whole milliseconds to sleep from `now_ns` until `target_ns`: the difference rounded up;
// 0 when the target is not ahead.
constexpr std::int64_t sleep_ms_until(std::int64_t now_ns, std::int64_t target_ns) {
    return target_ns <= now_ns ? 0 : (target_ns - now_ns + 999999) / 1000000;
}

// Nanoseconds since the start time: the platform's time since the program started, the one
// the UI and input read too. Any thread.
std::int64_t time_since_start();

// The start time, in the current clock's nanoseconds.
std::int64_t get_clock_start();

// Takes the start time anew from the current clock (tests that install a clock call it after).
void restart_clock();

// The count register value now (64-bit; the game sees the low 32 bits); in lock-step mode the
// ticks so far x count_per_vi_tick + lockstep_count_step x the reads before this one in the tick.
std::uint64_t guest_count();

// The 64-bit guest time: the count minus the time offset (always 0 in this program).
std::uint64_t guest_time();

// --- Lock-step mode -------------------------------------------------------------------------

// Count units of one VI tick in lock-step mode (1/60 s), and how far each read of the count moves
// it on within a tick (never past the tick's last unit).
inline constexpr std::uint64_t count_per_vi_tick = count_rate_hz / 60;
inline constexpr std::uint64_t lockstep_count_step = 1013;

// Whether the runtime runs in lock-step mode: JTN_LOCKSTEP set in the environment (read once),
// unless a test chose. Any thread.
bool lockstep_mode();
// A test's choice of the mode: 1 on, 0 off, -1 the environment's again. Only
// while no runtime thread runs.
void set_lockstep_mode_for_testing(int on);

// The VI ticks of the game posted so far (lock-step mode; the VI thread stores each before it
// posts it). Any thread.
std::uint64_t lockstep_ticks();
void set_lockstep_ticks(std::uint64_t ticks);

// VI periods per 1/60 s.
std::uint32_t vi_speed_factor();

// Sleeps the calling thread.
void sleep_ms(std::int64_t milliseconds);

// Sleeps until `target_ns` (current clock), rounded up to whole milliseconds; returns at once
// when the target has passed.
void sleep_until(std::int64_t target_ns);

} // namespace guestos
