// The fake table of the routines sub-overlay A (section 3) reaches through the function lookup
// before their own translation lands: the section-2 camera path, shell dispatcher, element list,
// tint, object marks and slot lighting still being built, the engine's stage variant and effect,
// lighting mode and scene object parts, and the later routines of the sub-overlay itself (overlay
// items, actor set-up, layer lists, screen states). Each row states its contract as sub-overlay A
// relies on it; tests script answers and read the calls through TableFakes.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <cstdint>
#include <span>

namespace tvn2_testing {

// Every fake, in ascending vram.
std::span<const FakeRow> section3_fake_table();

} // namespace tvn2_testing
