// Thread naming and sleeping through the platform layer.
#include "prism/thread_utils.h"

#include "prism/utf8.h"

#include "platform/clock.h"
#include "platform/thread.h"

namespace Prism {

ThreadPriority threadPriorityFromIndex(uint32_t index) {
    switch (index) {
    case 0: return ThreadPriority::Idle;
    case 1: return ThreadPriority::Lowest;
    case 2: return ThreadPriority::BelowNormal;
    case 3: return ThreadPriority::Normal;
    case 4: return ThreadPriority::AboveNormal;
    case 5: return ThreadPriority::Highest;
    default: return ThreadPriority::Normal;
    }
}

void setCurrentThreadName(const std::string& name) {
    // The conversion validates the name the same way on every host.
    (void)utf8ToUtf16(name);
    platform::set_current_thread_name(name);
}

void sleepMilliseconds(uint32_t milliseconds) {
    platform::current_clock().sleep_ns(static_cast<int64_t>(milliseconds) * 1'000'000);
}

} // namespace Prism
