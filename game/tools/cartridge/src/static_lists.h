// The static display lists of the images' data that the game's lists call with G_DL (ROM data whose
// contents the game leaves to its own image): short F3DEX2 lists of the generator's own that set
// the 2D render state the drawers rely on, load the quad vertices the 2D quad routines modify, draw
// the quads the drawers load their vertices for, and otherwise end at once. Without them a call
// runs into zeros (no-ops) and the rest of the frame is never drawn.
#pragma once

#include <cstdint>
#include <vector>

namespace tvn2_cartridge::detail {

// The main segment's and the front-end shell's lists (the shell is resident with the main
// segment while the front end runs). Throws std::runtime_error when a builder left data there.
void put_resident_static_lists(std::uint8_t* rdram);

// The segment-one block's words from its start (160 bytes from ROM 0x4BEA0, which the frame
// system copies to the heap and points segment 1 at): the viewport of the 480 x 240 frame, then
// at +0x10 the frame's set-up list, which the frame preamble calls before anything is drawn: the
// viewport, the scissor over the frame and the render state every 2D drawer of the front end
// assumes.
std::vector<std::uint32_t> segment_one_block();

// Mode overlay `index` (1 sub-overlay A, 2 sub-overlay B; the others have none).
void put_overlay_static_lists(std::uint8_t* rdram, std::uint32_t index);

} // namespace tvn2_cartridge::detail
