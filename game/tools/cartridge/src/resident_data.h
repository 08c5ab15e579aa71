// The data of the images that stay resident through the front end: the main segment's data and
// the shell's, with the asset files whose sources are built beside them.
#pragma once

#include "scratch_memory.h"

#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_cartridge::detail {

struct ResidentData {
    std::vector<std::uint8_t> main_data;                            // main_data_start .. main_data_end
    std::vector<std::uint8_t> shell_data;                           // the shell's text end .. data end
    std::map<std::uint32_t, std::vector<std::uint8_t>> asset_files; // file number -> stored bytes
};

// Builds them in `memory` (which must be clear) and leaves it dirty. Throws std::runtime_error
// when a builder wrote outside the two data images.
ResidentData build_resident_data(ScratchMemory& memory, std::uint64_t seed);

} // namespace tvn2_cartridge::detail
