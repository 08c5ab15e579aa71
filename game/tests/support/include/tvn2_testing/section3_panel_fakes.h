// The fake table of the routines that sub-overlay A's panels, item panel and display slots reach
// through the function lookup: the scene tint target, the sound glue (effects, ambient loop,
// voices of bank A), the engine's animation length and start, the slot's effect and prop, the
// shell's model build steps, and the item name text of the sub-overlay's presentation work.
// Installed on top of section3_fake_table().
#pragma once

#include "tvn2_testing/fake_table.h"

#include <cstdint>
#include <span>

namespace tvn2_testing {

// The text address the item-name fake answers for the pair value v.
inline constexpr std::uint32_t item_name_text(std::uint32_t v) {
    return 0x807E0000u | (v & 0xFFFFu);
}

// Every fake, in ascending vram.
std::span<const FakeRow> section3_panel_fake_table();

} // namespace tvn2_testing
