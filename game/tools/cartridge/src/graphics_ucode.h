// The graphics microcode's image in the main segment's data: synthetic text and data segments at
// the addresses the frame system's graphics tasks name, which the renderer identifies by their
// hashes (no routine runs them: the renderer interprets the display lists itself).
#pragma once

#include "tvn2_cartridge/cartridge.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tvn2_cartridge::detail {

// Writes the four segments into `main_data` (main_data_start .. main_data_end, ROM byte order).
// Throws std::runtime_error when a builder left a byte other than zero there: the microcode would
// overwrite its data.
void put_graphics_microcode(std::vector<std::uint8_t>& main_data);

// The identity header's lines naming the segments' lengths and hashes.
std::string graphics_microcode_identity(const Cartridge& cartridge);

} // namespace tvn2_cartridge::detail
