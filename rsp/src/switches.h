// The RSP library's diagnostic switch (an environment variable), read through
// platform::switch_set. docs/ARCHITECTURE.md repeats this list in its table of switches.
#pragma once

#include "platform/switches.h"

namespace rsp_switches {

inline constexpr platform::Switch audio_log{
    "JTN_AUDIO_LOG",
    "traces the audio microcode's command lists to stderr: the first two dumped, an opcode count, the sound "
    "driver's state every 256 lists",
    "both"};

} // namespace rsp_switches
