// The GPU layer's diagnostic switches (environment variables), each read once through
// platform::switch_value. docs/ARCHITECTURE.md repeats this list in its table of switches.
#pragma once

#include "platform/switches.h"

namespace Prism::GpuSwitches {

inline constexpr platform::Switch trace{"JTN_TRACE",
                                        "prints the VI blit's sizes and constants to stderr when they change", "both"};
inline constexpr platform::Switch crop{
    "JTN_CROP", "crops the VI picture: one number of 320 x 240 pixels for all sides, or left,top,right,bottom", "both"};

} // namespace Prism::GpuSwitches
