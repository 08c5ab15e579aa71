// The data images of the overlays that are not resident through the whole front end: the two
// sub-overlays and the 3D play overlay, each built alone (sections 3 and 4, and 2 and 5, share
// their load addresses).
#pragma once

#include "scratch_memory.h"

#include <cstdint>
#include <vector>

namespace tvn2_cartridge::detail {

// The data image (text end .. data end) of overlay descriptor `index` (1-3), built in `memory`,
// which it clears first. Throws std::runtime_error when a builder wrote outside that image.
std::vector<std::uint8_t> build_overlay_data(ScratchMemory& memory, std::uint32_t index);

} // namespace tvn2_cartridge::detail
