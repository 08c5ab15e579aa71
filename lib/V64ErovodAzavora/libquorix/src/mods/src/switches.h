// The mod system's diagnostic switch (an environment variable), read through
// platform::switch_set. docs/ARCHITECTURE.md repeats this list in its table of switches.
#pragma once

#include "platform/switches.h"

namespace quorix::mods::switches {

inline constexpr platform::Switch mod_log{"JTN_MOD_LOG",
                                          "prints the name of each mod that the scan of the mods folder opens", "both"};

} // namespace quorix::mods::switches
