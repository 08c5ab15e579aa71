// The fake table of the 3D play mode's entry and replay code: the scene set-up and teardown, and
// the model, scene-record and element services the mode loop and the replay recorder reach
// through the function lookup, each with its contract as that code relies on it. Installed on top
// of the play-fake table; scripted and logged through TableFakes.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <span>

namespace tvn2_testing {

// Every fake, in ascending vram.
std::span<const FakeRow> play_mode_fake_table();

} // namespace tvn2_testing
