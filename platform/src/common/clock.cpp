// The replaceable current clock, over the host's steady clock, and the program's start time on it.
#include "platform/clock.h"

#include "host_parts.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<Clock*> installed{nullptr};

// Taken while the program's static objects are made, so before main runs. `installed` is
// initialised as a constant, so the steady clock is the one read here.
std::atomic<std::int64_t> start_ns{current_clock().now_ns()};

} // namespace

Clock& steady_clock() {
    return detail::host_steady_clock();
}

Clock& current_clock() {
    Clock* c = installed.load(std::memory_order_acquire);
    return c != nullptr ? *c : detail::host_steady_clock();
}

void set_current_clock(Clock* clock) {
    installed.store(clock, std::memory_order_release);
}

std::int64_t time_since_start() {
    return current_clock().now_ns() - start_ns.load(std::memory_order_relaxed);
}

std::int64_t clock_start() {
    return start_ns.load(std::memory_order_relaxed);
}

void restart_clock() {
    start_ns.store(current_clock().now_ns(), std::memory_order_relaxed);
}

} // namespace platform
