// Fixed guest addresses of the four model slots' set-up tables: loaded and requested character
// ids, the per-part colour copies and their sizes, and the body shape selector.
#pragma once

#include "tvn2/participants.h"

#include <cstdint>

namespace tvn2 {

// s16 per slot: the loaded character id (-1 = none); the same halfwords as slot_character_ids.
inline constexpr std::uint32_t loaded_character_ids = slot_character_ids;
inline constexpr std::uint32_t requested_character_ids = 0x8007F690u; // s16 per slot
inline constexpr std::uint32_t body_shape_selectors = 0x80079EB4u;    // s16 per slot
inline constexpr std::uint32_t slot_colour_blocks = 0x8007F438u;      // word per part, 100 bytes per slot
inline constexpr std::uint32_t slot_colour_sizes = 0x8007F5C8u;       // u16 halfwords per part, 50 bytes per slot
inline constexpr std::uint32_t slot_part_count = 25u;
inline constexpr std::uint32_t colour_block_minimum = 32u;

constexpr std::uint32_t slot_colour_block(std::uint32_t slot, std::uint32_t part) {
    return slot_colour_blocks + 100u * slot + 4u * part;
}
constexpr std::uint32_t slot_colour_size(std::uint32_t slot, std::uint32_t part) {
    return slot_colour_sizes + 50u * slot + 2u * part;
}

} // namespace tvn2
