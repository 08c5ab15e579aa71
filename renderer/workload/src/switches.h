// The workload layer's diagnostic switches (environment variables), each read once through
// platform::switch_value. docs/ARCHITECTURE.md repeats this list in its table of switches.
#pragma once

#include "platform/switches.h"

namespace Prism::WorkloadSwitches {

// Declares each switch as a name, a help text and a scope string; being inline constexpr, they can
// be included in several source files and still be one object each. Reading the environment is
// left to the platform layer.
inline constexpr platform::Switch trace{"JTN_TRACE", "prints sampled workloads, draw calls and viewports to stderr",
                                        "both"};
inline constexpr platform::Switch noInterpolation{"JTN_NO_INTERP", "turns frame interpolation off", "both"};
inline constexpr platform::Switch presentLog{"JTN_PRESENT_LOG",
                                             "prints the present thread's figures to stderr periodically", "both"};
// The three switches below refine this one. With their defaults, BMP files are written for
// presents 600 to 612, which lies inside the capture range that ends at 1500.
inline constexpr platform::Switch presentLuminance{
    "JTN_PRESENT_LUM", "writes the presents' timing and luminance to CSV logs and some presents as BMP files", "both"};
inline constexpr platform::Switch bmpStart{
    "JTN_BMP_START", "with JTN_PRESENT_LUM: the first present written as a BMP file (default 600)", "both"};
inline constexpr platform::Switch bmpCount{
    "JTN_BMP_COUNT", "with JTN_PRESENT_LUM: how many presents are written as BMP files (default 13)", "both"};
inline constexpr platform::Switch luminanceEnd{
    "JTN_LUM_END", "with JTN_PRESENT_LUM: the last present whose luminance is captured (default 1500)", "both"};

} // namespace Prism::WorkloadSwitches
