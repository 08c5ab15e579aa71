// The 3D play mode's data on the cartridge: what the match set-up, the participant set-up and the
// animation service read, beside the overlay's constants. Tables the main segment reads while
// either the front end or the 3D overlay is mapped are main-segment data; the move data and the
// animations are asset files the mode loads.
#pragma once

#include "scratch_memory.h"

#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_cartridge::detail {

// The main-segment area of the play data's own lists (inside the synthetic-table area, above the
// tables the resident data puts there).
inline constexpr std::uint32_t play_lists_at = 0x8003D800u;
inline constexpr std::uint32_t play_lists_end = 0x8003D900u;

// The frames of every animation file of the image (two frames a record, and one record more,
// from which its last frame is decoded).
inline constexpr std::int16_t animation_frames = 8;
// The demonstration's time-limit code and its limit in minutes.
inline constexpr std::uint32_t demonstration_time_code = 14;
inline constexpr std::int8_t demonstration_minutes = 1;

// Writes the 3D overlay's data (its constants, move lists, reach probe list and match-flow
// tables) and the main-segment words the play data needs (the move-choice lists, the animation
// table's build request) into `rdram` at their guest addresses.
void put_play_data(std::uint8_t* rdram);

// Words the play mode reads as data inside the main segment's code range, which the seed fills
// otherwise: the pad index of each slot. `bytes` as the ROM holds them, from `vram` on.
struct CodeRangeWords {
    std::uint32_t vram;
    std::vector<std::uint8_t> bytes;
};
CodeRangeWords play_code_range_words(ScratchMemory& memory);

// The move-descriptor pool (asset file 631, which the front end's shell also reads for its compact
// records): the strike descriptor (chaining the strike move 196) first, every other entry cleared.
std::vector<std::uint8_t> descriptor_pool();

// Adds the asset files of the play mode: the shared moves, descriptor pool, move animation bases,
// pool index table and variant rows of the move-set build, the AnimationInfo block and one
// animation file for every animation id.
void add_play_files(std::map<std::uint32_t, std::vector<std::uint8_t>>& files);

} // namespace tvn2_cartridge::detail
