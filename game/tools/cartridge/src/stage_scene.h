// The front-end stage's scene on the cartridge: the set the front end draws behind its screens,
// one textured panel, given to every scene number the screens can ask for.
#pragma once

#include "scratch_memory.h"

#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_cartridge::detail {

// Shell data that the game's code names nothing in, where the scene's group descriptor, its group
// list and its placements lie.
inline constexpr std::uint32_t stage_scene_data_at = 0x80104A00u;
inline constexpr std::uint32_t stage_scene_data_end = 0x80104B00u;
// The scene's bundles: the model bundle, then its three texture bundles of 12 entries.
inline constexpr std::uint32_t stage_model_file = 3060;
inline constexpr std::uint32_t stage_first_texture_file = 3061;
inline constexpr std::uint32_t stage_texture_files = 3;
// Scene records 0..10: the shown scenes (record 11 only selects its sparkle values and scale, and
// its bytes are the stage's sparkle mode, parity and swing table).
inline constexpr std::uint32_t stage_scenes = 11;

// Writes the scene records and the scene's records into `shell_data` (the shell's data image,
// text_end .. data_end) and adds its asset files to `files`. Throws std::runtime_error when a
// byte it writes was written by another builder or a file number is taken. `memory` is cleared
// and left dirty.
void put_stage_scene(ScratchMemory& memory, std::vector<std::uint8_t>& shell_data,
                     std::map<std::uint32_t, std::vector<std::uint8_t>>& files);

} // namespace tvn2_cartridge::detail
