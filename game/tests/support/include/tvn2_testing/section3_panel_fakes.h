// The fake table of the routines that sub-overlay A's panels, item panel and display slots reach
// through the function lookup: the scene tint target, the sound glue (effects, ambient loop,
// voices of bank A), the engine's animation length and start, the slot's effect and prop, the
// shell's model build steps.
// Installed on top of section3_fake_table().
#pragma once

#include "tvn2_testing/fake_table.h"

#include <cstdint>
#include <span>

namespace tvn2_testing {

// Every fake, in ascending vram.
std::span<const FakeRow> section3_panel_fake_table();

} // namespace tvn2_testing
