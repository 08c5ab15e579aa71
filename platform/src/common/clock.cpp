// The replaceable current clock, over the host's steady clock.
#include "platform/clock.h"

#include "host_parts.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<Clock*> installed{nullptr};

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

} // namespace platform
