// The data images of the overlays that are not resident through the whole front end: the two
// sub-overlays and the 3D play overlay, each built alone (sections 3 and 4, and 2 and 5, share
// their load addresses).
#pragma once

#include "scratch_memory.h"

#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_cartridge::detail {

struct OverlayData {
    std::vector<std::uint8_t> data;      // text end .. data end
    std::vector<std::uint8_t> main_data; // main_data_start .. main_data_end as its builders left it
    std::map<std::uint32_t, std::vector<std::uint8_t>> asset_files; // file number -> stored bytes
};

// The data image of overlay descriptor `index` (1-3), built in `memory`, which it clears first,
// and the main segment's data its builders also wrote (the play overlay's builders write main-
// segment tables too), with the asset files that only this overlay loads. Throws std::runtime_error when a builder
// wrote anywhere else.
OverlayData build_overlay_data(ScratchMemory& memory, std::uint32_t index);

} // namespace tvn2_cartridge::detail
