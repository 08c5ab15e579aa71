// Fixed guest addresses of the model slots' display state: the change step and variant of each
// slot, the display objects and shadow records, the slot image record, the shadow and mark
// tables, and the limits of the display-byte and shadow rules.
#pragma once

#include <cstdint>

namespace tvn2 {

inline constexpr std::uint32_t slot_change_steps = 0x8007F698u;  // s8 per slot, -1 = idle
inline constexpr std::uint32_t slot_variants = 0x80079EBCu;      // s16 per slot, 0..3
inline constexpr std::uint32_t slot_objects = 0x800A0740u;       // DisplayObject[25], 1300 bytes per slot
inline constexpr std::uint32_t shadow_records = 0x8007AF70u;     // SceneNode[20], 4400 bytes per slot
inline constexpr std::uint32_t slot_image_records = 0x80079F08u; // 8 bytes per slot: pixels, palette
inline constexpr std::uint32_t slot_image_loaded = 0x8009D5D5u;  // u8 per slot
inline constexpr std::uint32_t slot_image_bytes = 2056u;

constexpr std::uint32_t slot_object(std::uint32_t slot, std::uint32_t part) {
    return slot_objects + 1300u * slot + 52u * part;
}
constexpr std::uint32_t shadow_node(std::uint32_t slot, std::uint32_t k) {
    return shadow_records + 4400u * slot + 220u * k;
}

namespace slot_table {                                        // main-segment data
inline constexpr std::uint32_t shadow_kinds = 0x8003FF24u;    // u8 per bone
inline constexpr std::uint32_t shadow_widths = 0x8003FF4Cu;   // u8 minimum width per bone
inline constexpr std::uint32_t shadow_lengths = 0x8003FF60u;  // float factor per bone
inline constexpr std::uint32_t mark_pattern_20 = 0x8003FFB0u; // 64 words each
inline constexpr std::uint32_t mark_pattern_4 = 0x800400B0u;
inline constexpr std::uint32_t mark_pattern_3 = 0x800401B0u;
inline constexpr std::uint32_t mark_pattern_3_alt = 0x800402B0u;
inline constexpr std::uint32_t mark_switch = 0x800A44D8u;  // word, bit 0x800
inline constexpr std::uint32_t sounds_low = 0x80040438u;   // s16 per id 1..76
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

// Slot set-up routines of other work, reached through the function lookup until they land.
inline constexpr std::uint32_t slot_rebuild_vram = 0x80014CE0u;   // (slot, description, scale value)
inline constexpr std::uint32_t slot_pass_load_vram = 0x80014E4Cu; // (slot, pass)

} // namespace tvn2
