// Thread priority through the platform layer: each renderer level maps to a relative level.
#include "prism/thread_utils.h"

#include "platform/thread.h"

namespace Prism {

namespace {

int platformLevel(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Idle: return -3;
    case ThreadPriority::Lowest: return -2;
    case ThreadPriority::BelowNormal: return -1;
    case ThreadPriority::Normal: return 0;
    case ThreadPriority::AboveNormal: return 1;
    case ThreadPriority::Highest: return 2;
    }
    return 0;
}

} // namespace

bool setCurrentThreadPriority(uint32_t index) {
    return platform::set_current_thread_priority(platformLevel(threadPriorityFromIndex(index)));
}

} // namespace Prism
