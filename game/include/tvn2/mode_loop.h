// Fixed guest addresses of the game thread's mode loop: the four overlay descriptors and the
// word whose bits skip the modes.
#pragma once

#include <cstdint>

namespace tvn2 {

inline constexpr std::uint32_t mode_overlay_table = 0x80047CC0u; // OverlayDescriptor[4], main-segment data
inline constexpr std::uint32_t overlay_descriptor_size = 36u;    // nine words
inline constexpr std::uint32_t game_mode_word = 0x8003ED3Cu;     // bits: 0x01 skips A, 0x08 B, 0x02 the 3D mode

} // namespace tvn2
