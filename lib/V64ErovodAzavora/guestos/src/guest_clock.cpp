// Guest clock over the platform clock.
#include "guestos/guest_clock.h"

#include "platform/clock.h"
#include "platform/switches.h"
#include "switches.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace guestos {
namespace {

constexpr std::uint64_t time_offset = 0;

std::atomic<int> lockstep_choice{-1};
std::atomic<std::uint64_t> ticks_posted{0};
std::atomic<std::uint64_t> reads_this_tick{0};

bool lockstep_from_environment() {
    static const bool on = platform::switch_set(switches::lockstep);
    return on;
}

} // namespace

// The guest's time runs from the program's start time, which the platform keeps so that the UI
// and input, which do not use the runtime, read the same time.
std::int64_t time_since_start() {
    return platform::time_since_start();
}

std::int64_t get_clock_start() {
    return platform::clock_start();
}

void restart_clock() {
    platform::restart_clock();
}

std::uint64_t guest_count() {
    if (lockstep_mode()) {
        // Each read moves the count on a little within the tick, as the running CPU's would, so
        // that two reads differ and the low bits are not always those of a tick's start.
        const std::uint64_t step = lockstep_count_step * reads_this_tick.fetch_add(1);
        return lockstep_ticks() * count_per_vi_tick + std::min(step, count_per_vi_tick - 1);
    }
    return count_from_ns(time_since_start());
}

bool lockstep_mode() {
    const int choice = lockstep_choice.load(std::memory_order_relaxed);
    return choice < 0 ? lockstep_from_environment() : choice != 0;
}

void set_lockstep_mode_for_testing(int on) {
    lockstep_choice.store(on < 0 ? -1 : (on != 0 ? 1 : 0), std::memory_order_relaxed);
}

std::uint64_t lockstep_ticks() {
    return ticks_posted.load(std::memory_order_acquire);
}

void set_lockstep_ticks(std::uint64_t ticks) {
    reads_this_tick.store(0, std::memory_order_relaxed);
    ticks_posted.store(ticks, std::memory_order_release);
}

std::uint64_t guest_time() {
    return guest_count() - time_offset;
}

std::uint32_t vi_speed_factor() {
    return 1;
}

void sleep_ms(std::int64_t milliseconds) {
    platform::current_clock().sleep_ns(milliseconds * 1000000);
}

void sleep_until(std::int64_t target_ns) {
    const std::int64_t ms = sleep_ms_until(platform::current_clock().now_ns(), target_ns);
    if (ms > 0) {
        sleep_ms(ms);
    }
}

} // namespace guestos
