// The display-list interpreter's diagnostic switches (environment variables), each read once
// through platform::switch_set; its sources reach this list through prism/hle/state.h.
// docs/ARCHITECTURE.md repeats this list in its table of switches.
#pragma once

#include "platform/switches.h"

namespace Prism::HleSwitches {

inline constexpr platform::Switch trace{
    "JTN_TRACE", "prints the triangles, rectangles and texture loads of the display lists to stderr, sampled", "both"};
inline constexpr platform::Switch vertexLog{
    "JTN2K_VTXLOG", "prints the vertices that the display lists load to stderr, sampled", "both"};
inline constexpr platform::Switch matrixLog{
    "JTN2K_MTXLOG", "prints the matrices that the display lists load to stderr, sampled by address", "both"};

} // namespace Prism::HleSwitches
