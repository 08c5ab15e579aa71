// Host facts on POSIX hosts.
#include "platform/host.h"

namespace platform {

bool running_under_wine() {
    return false;
}

} // namespace platform
