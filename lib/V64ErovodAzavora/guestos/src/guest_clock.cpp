// Guest clock over the platform clock.
#include "guestos/guest_clock.h"

#include "platform/clock.h"

#include <atomic>

namespace guestos {
namespace {

std::int64_t take_start() {
    return platform::current_clock().now_ns();
}

std::atomic<std::int64_t> clock_start{take_start()};
constexpr std::uint64_t time_offset = 0;

} // namespace

std::int64_t time_since_start() {
    return platform::current_clock().now_ns() - clock_start.load(std::memory_order_relaxed);
}

std::int64_t get_clock_start() {
    return clock_start.load(std::memory_order_relaxed);
}

void restart_clock() {
    clock_start.store(take_start(), std::memory_order_relaxed);
}

std::uint64_t guest_count() {
    return count_from_ns(time_since_start());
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
