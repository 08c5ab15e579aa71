// The fake table of the 3D play mode's entry, scene and replay code: the engine's model, scene,
// effect-object and element services that the mode loop, the scene set-up, the 3D step and the
// replay recorder reach through the function lookup, each with its contract as that code relies
// on it. Installed on top of the play-fake table; scripted and logged through TableFakes.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <span>

namespace tvn2_testing {

// Half-width of the ring square that the ring-floor fake answers for.
inline constexpr float fake_ring_half_width = 320.0f;

// Every fake, in ascending vram.
std::span<const FakeRow> play_mode_fake_table();

} // namespace tvn2_testing
