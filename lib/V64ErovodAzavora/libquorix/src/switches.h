// The runtime library's diagnostic switch (an environment variable), read through
// platform::switch_set. docs/ARCHITECTURE.md repeats this list in its table of switches.
#pragma once

#include "platform/switches.h"

namespace quorix::switches {

inline constexpr platform::Switch trace{
    "JTN_TRACE", "prints the cartridge reads into the overlay areas that map no section to stderr", "both"};

} // namespace quorix::switches
