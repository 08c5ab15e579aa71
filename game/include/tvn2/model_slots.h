// Fixed guest addresses of the four model slots' set-up tables: the requested character ids (the
// loaded ones are the participants' slot_character_ids), the per-part colour copies and their
// sizes, the body shape selector, the slot's nodes, display objects, shadow, pool and image record,
// and the main-segment tables the set-up reads.
#pragma once

#include "tvn2/participants.h"

#include <cstdint>

namespace tvn2 {

inline constexpr std::uint32_t requested_character_ids = 0x8007F690u; // s16 per slot
inline constexpr std::uint32_t model_change_steps = 0x8007F698u;      // s8 per slot, -1 = idle
inline constexpr std::uint32_t character_variants = 0x80079EBCu;      // s16 per slot, 0..3
inline constexpr std::uint32_t body_shape_selectors = 0x80079EB4u;    // s16 per slot
inline constexpr std::uint32_t slot_colour_blocks = 0x8007F438u;      // word per part, 100 bytes per slot
inline constexpr std::uint32_t slot_colour_sizes = 0x8007F5C8u;       // u16 halfwords per part, 50 bytes per slot
inline constexpr std::uint32_t slot_part_count = 25u;
inline constexpr std::uint32_t colour_block_minimum = 32u;
inline constexpr std::uint32_t palette_bytes = 32u; // one 16-colour palette

inline constexpr std::uint32_t slot_pools = 0x80079EC8u;         // DrawPool per slot, 16 bytes
inline constexpr std::uint32_t slot_pool_vertex_units = 800u;    // 16-byte units
inline constexpr std::uint32_t slot_pool_command_units = 1192u;  // 8-byte units
inline constexpr std::uint32_t slot_image_records = 0x80079F08u; // 8 bytes per slot: pixel and palette blocks
// u16 per slot: the low 16 bits of the unpacked size of the image record's colour asset. One
// definition per address: the pass loader writes these halfwords and nothing else uses them.
inline constexpr std::uint32_t slot_image_sizes = 0x80079F28u;
inline constexpr std::uint32_t slot_image_loaded = 0x8009D5D5u;    // u8 per slot: 1 = image record loaded
inline constexpr std::uint32_t slot_first_use_bytes = 0x800A3178u; // u8 per slot, 50 on first use
inline constexpr std::uint8_t slot_first_use_value = 50u;
inline constexpr std::uint32_t slot_tables_pending = 0x8004088Cu; // u16: non-zero until first set-up

inline constexpr std::uint32_t slot_objects = 0x800A0740u; // DisplayObject[25] per slot
inline constexpr std::uint32_t slot_objects_size = 1300u;
inline constexpr std::uint32_t shadow_records = 0x8007AF70u; // ShadowRecord: 20 SceneNodes per slot
inline constexpr std::uint32_t shadow_record_size = 4400u;
inline constexpr std::uint32_t shadow_objects = 0x80079F30u; // DisplayObject[20] per slot
inline constexpr std::uint32_t shadow_objects_size = 1040u;
inline constexpr std::uint32_t shadow_node_count = 20u;

inline constexpr std::uint32_t first_pass_parts = 0x8003FF0Cu; // s8 per part: loaded in pass 0 when >= 0
inline constexpr std::uint32_t shadow_siblings = 0x8003FF38u;  // u8: first child, then per node k its follower
inline constexpr std::uint32_t shadow_kinds = 0x8003FF24u;     // u8 per bone: 0 = no shadow part
inline constexpr std::uint32_t shadow_part_model = 2331u;
inline constexpr std::uint32_t shadow_image_asset = 2332u;
inline constexpr std::uint32_t shadow_colour_asset = 2333u;
inline constexpr std::uint32_t shadow_depth_bias = 0x42C80000u; // 100.0f
inline constexpr std::uint32_t node_init_kind = 4u;

constexpr std::uint32_t slot_colour_block(std::uint32_t slot, std::uint32_t part) {
    return slot_colour_blocks + 100u * slot + 4u * part;
}
constexpr std::uint32_t slot_colour_size(std::uint32_t slot, std::uint32_t part) {
    return slot_colour_sizes + 50u * slot + 2u * part;
}
constexpr std::uint32_t slot_object(std::uint32_t slot, std::uint32_t part) {
    return slot_objects + slot_objects_size * slot + 52u * part;
}
constexpr std::uint32_t shadow_node(std::uint32_t slot, std::uint32_t k) {
    return shadow_records + shadow_record_size * slot + 220u * k;
}
constexpr std::uint32_t shadow_object(std::uint32_t slot, std::uint32_t k) {
    return shadow_objects + shadow_objects_size * slot + 52u * k;
}

namespace setup_field { // ParticipantSetup fields the slot set-up reads (its flag word: setup_entry::flags)
inline constexpr std::uint32_t part_kind = 0x0u;         // u16 at +8p
inline constexpr std::uint32_t part_image = 0x2u;        // u16 at +8p
inline constexpr std::uint32_t part_colour = 0x4u;       // u16 at +8p
inline constexpr std::uint32_t extra_parts = 0xB0u;      // 3 part entries of 8 bytes
inline constexpr std::uint32_t slot_image = 0x244u;      // u16
inline constexpr std::uint32_t slot_colour = 0x246u;     // u16, 0 = none
inline constexpr std::uint32_t colour_variant = 0x24Fu;  // s8
inline constexpr std::uint32_t extra_items = 0x25Eu;     // 3 u16
inline constexpr std::uint32_t extra_placement = 0x26Au; // u16
} // namespace setup_field

namespace appearance_flag {
inline constexpr std::uint32_t blackout = 0x800u;
} // namespace appearance_flag

} // namespace tvn2
