// The fake of the sound effect that the 3D play overlay reaches through the function lookup (the
// only one of that vram in the play tables). Installed on top of the play-fake table by the tests
// that need it; scripted and logged through TableFakes.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <span>

namespace tvn2_testing {

// Every fake, in ascending vram.
std::span<const FakeRow> ring_motion_fake_table();

} // namespace tvn2_testing
