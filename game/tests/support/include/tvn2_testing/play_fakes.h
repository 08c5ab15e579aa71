// The fake table of the 3D play overlay (section 5): the engine services that section-5 code
// calls (the animation record load, the model update and the element service), each with its
// contract as section-5 callers rely on it. Installed by PlayFixture; scripted and logged through
// TableFakes.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <span>

namespace tvn2_testing {

// Every fake, in ascending vram.
std::span<const FakeRow> play_fake_table();

} // namespace tvn2_testing
