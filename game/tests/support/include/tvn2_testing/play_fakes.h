// The fake table of the 3D play overlay (section 5): the match flow's and the computer
// opponents' routines and the engine's animation services, each with its contract as section-5 callers rely on it. Installed by
// PlayFixture; scripted and logged through TableFakes.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <span>

namespace tvn2_testing {

// Every fake, in ascending vram.
std::span<const FakeRow> play_fake_table();

} // namespace tvn2_testing
