// Thread priority on POSIX hosts: the level becomes the calling thread's nice value (higher
// levels are lower nice values), which only privileged processes may raise.
#include "prism/thread_utils.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Prism {

namespace {

int niceValue(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Idle:
        return 19;
    case ThreadPriority::Lowest:
        return 10;
    case ThreadPriority::BelowNormal:
        return 5;
    case ThreadPriority::Normal:
        return 0;
    case ThreadPriority::AboveNormal:
        return -5;
    case ThreadPriority::Highest:
        return -10;
    }
    return 0;
}

} // namespace

bool setCurrentThreadPriority(uint32_t index) {
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, tid, niceValue(threadPriorityFromIndex(index))) == 0;
}

} // namespace Prism
