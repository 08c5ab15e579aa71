// The renderer application's diagnostic switches (environment variables), each read once through
// platform::switch_set. docs/ARCHITECTURE.md repeats this list in its table of switches.
#pragma once

#include "platform/switches.h"

namespace Prism::ApplicationSwitches {

inline constexpr platform::Switch inspector{
    "JTN_INSPECTOR", "opens the inspector at the first screen update, developer mode forced for the run", "both"};
inline constexpr platform::Switch framebufferLog{
    "JTN_FBLOG", "prints each new colour and depth address pair of the framebuffers to stderr", "both"};
inline constexpr platform::Switch presentLog{
    "JTN_PRESENT_LOG", "prints the screen update's VI and framebuffer state to stderr every 60 updates", "both"};
inline constexpr platform::Switch presentLuminance{
    "JTN_PRESENT_LUM", "writes the framebuffer pairs of each workload it submits to jtn_submit_log.csv", "both"};

} // namespace Prism::ApplicationSwitches
