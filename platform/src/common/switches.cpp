// The one reader of the diagnostic switches' environment variables.
#include "platform/switches.h"

#include <cstdlib>

namespace platform {

const char* switch_value(const Switch& which) {
    return std::getenv(which.name);
}

} // namespace platform
