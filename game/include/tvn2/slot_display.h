// Fixed guest addresses of the model slots' display state beyond the slot tables of
// tvn2/model_slots.h: the shadow and mark tables, the mark switch, the sound tables, and the
// limits of the display-byte and shadow rules.
#pragma once

#include <cstdint>

namespace tvn2 {

inline constexpr std::uint32_t slot_image_bytes = 2056u; // what the mark removal copies back

namespace slot_table {                                        // main-segment data
inline constexpr std::uint32_t shadow_widths = 0x8003FF4Cu;   // u8 minimum width per bone
inline constexpr std::uint32_t shadow_lengths = 0x8003FF60u;  // float factor per bone
inline constexpr std::uint32_t mark_pattern_20 = 0x8003FFB0u; // 64 words each
inline constexpr std::uint32_t mark_pattern_4 = 0x800400B0u;
inline constexpr std::uint32_t mark_pattern_3 = 0x800401B0u;
inline constexpr std::uint32_t mark_pattern_3_alt = 0x800402B0u;
inline constexpr std::uint32_t sounds_high = 0x800404D4u;  // s16 per id 77..123
inline constexpr std::uint32_t centre_limit = 0x8004AB00u; // doubles from here
inline constexpr std::uint32_t high_limit = 0x8004AB08u;
inline constexpr std::uint32_t ring_height = 0x8004AB10u;
inline constexpr std::uint32_t ring_limit = 0x8004AB18u;
inline constexpr std::uint32_t shadow_edge = 0x8004AB20u;
inline constexpr std::uint32_t shadow_angle = 0x8004AB28u;
inline constexpr std::uint32_t shadow_apron = 0x8004AB30u;
inline constexpr std::uint32_t shadow_scale = 0x8004AB38u;
} // namespace slot_table

} // namespace tvn2
