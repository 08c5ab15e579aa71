// Record layouts of the sprite services: the SpriteImage a sprite is drawn from and the
// RectangleRecord, and the screen the bands are clipped to.
#pragma once

#include <cstdint>

namespace tvn2 {

namespace sprite_image {                       // SpriteImage, 8 bytes
inline constexpr std::uint32_t image = 0x0u;   // IndexedImageFile block, at least 2056 bytes
inline constexpr std::uint32_t palette = 0x4u; // PaletteFile block, at least 32 bytes
inline constexpr std::uint32_t size = 8u;
} // namespace sprite_image

namespace rectangle_record {                  // RectangleRecord, 16 bytes
inline constexpr std::uint32_t x = 0x0u;      // s16
inline constexpr std::uint32_t y = 0x2u;      // s16
inline constexpr std::uint32_t width = 0x8u;  // s16
inline constexpr std::uint32_t height = 0xAu; // s16
inline constexpr std::uint32_t colour = 0xCu; // u8 red, green, blue, alpha
inline constexpr std::uint32_t size = 16u;
} // namespace rectangle_record

inline constexpr std::int32_t sprite_screen_width = 480;
inline constexpr std::int32_t sprite_screen_height = 240;
inline constexpr std::uint32_t sprite_block_bytes = 2560u; // a sprite node's list block: 320 commands
inline constexpr std::uint32_t fill_block_bytes = 768u;
inline constexpr std::uint32_t fill_depth_bias_bits = 0xC76A6000u; // -60000.0

} // namespace tvn2
