// Fixed guest addresses of the engine services of the model slots: the matrix builders' constants,
// the draw-pool record, the animation table, the per-slot animation streams and the frame-record
// decoder's constants.
//
// Index:
//   matrix builders      angle factor, perspective numerator
//   draw pools           DrawPool record fields
//   animation table      AnimationTable, AnimationInfo, the flag that guards the table's build
//   animation streams    AnimationStream record fields, the PI handle, TranslationBase
//   per-slot bytes       effect levels and sides, body shape
#pragma once

#include <cstdint>

namespace tvn2 {

// --- Matrix builders ----------------------------------------------------------------------------
inline constexpr std::uint32_t angle_to_radians = 0x8003FDC0u;              // float: game degree unit -> radians
inline constexpr std::uint32_t inverse_perspective_numerator = 0x8004AA40u; // double

// --- Draw pools -----------------------------------------------------------------------------------
namespace draw_pool {                             // DrawPool, 16 bytes
inline constexpr std::uint32_t block_a = 0x0u;    // word: heap block of capacity_a x 16 bytes
inline constexpr std::uint32_t capacity_a = 0x4u; // u16
inline constexpr std::uint32_t used_a = 0x6u;     // u16
inline constexpr std::uint32_t block_b = 0x8u;    // word: heap block of capacity_b x 8 bytes
inline constexpr std::uint32_t capacity_b = 0xCu; // u16
inline constexpr std::uint32_t used_b = 0xEu;     // u16
inline constexpr std::uint32_t size = 0x10u;
} // namespace draw_pool

// --- Animation table and attribute records -------------------------------------------------------
inline constexpr std::uint32_t slot_count = 4u;
inline constexpr std::int32_t first_animation_id = 6800;
inline constexpr std::uint32_t animation_count = 6291u; // ids 6800 .. 13090
inline constexpr std::uint32_t animation_table_bytes = animation_count * 4u;
inline constexpr std::uint32_t animation_table_pointer = 0x800707C0u; // word: AnimationTable block
inline constexpr std::uint32_t animation_info_pointer = 0x800707C4u;  // word: AnimationInfo block
inline constexpr std::uint32_t animation_table_pending = 0x8003FED8u; // word: non-zero until built
// Opens an animation on a slot at a frame (a0 slot, a1 id, a2 frame); the overlays reach it
// through the function lookup.
inline constexpr std::uint32_t open_animation_at_frame_vram = 0x800123FCu;
inline constexpr std::uint32_t animation_info_asset = 843u;
inline constexpr std::uint32_t animation_info_size = 36u;               // bytes per id
inline constexpr std::uint32_t animation_info_events = 20u;             // eight {frame, code} pairs
inline constexpr std::uint32_t animation_length_factor = 0x8004AA60u;   // double
inline constexpr std::uint32_t rotation_unit = 0x8004AAB8u;             // double: frame rotation unit
inline constexpr std::uint32_t relative_translation_unit = 0x8004AAC0u; // double

inline constexpr std::uint32_t frame_record_size = 98u;
inline constexpr std::uint32_t frame_buffer_size = 128u;
inline constexpr std::uint32_t animation_file_header = 4u;

// --- Animation streams ---------------------------------------------------------------------------
inline constexpr std::uint32_t animation_streams = 0x800704C0u; // AnimationStream[4], 192 bytes each
inline constexpr std::uint32_t animation_stream_size = 192u;
inline constexpr std::uint32_t animation_pi_handle = 0x800704BCu; // word: cartridge PI handle
inline constexpr std::uint32_t translation_base = 0x800704B0u;    // 3 floats: last absolute translation
inline constexpr std::uint32_t event_sound_switch = 0x8009B184u;  // s16: 1 = event sounds on
inline constexpr std::uint32_t reuse_effect_choice = 0x800A44A0u;

constexpr std::uint32_t animation_stream(std::uint32_t slot) {
    return animation_streams + animation_stream_size * slot;
}

namespace anim_stream {                              // AnimationStream
inline constexpr std::uint32_t fresh = 0x00u;        // u8
inline constexpr std::uint32_t restart = 0x01u;      // u8
inline constexpr std::uint32_t ready = 0x02u;        // u8: 0 or 1
inline constexpr std::uint32_t in_flight = 0x03u;    // u8
inline constexpr std::uint32_t id = 0x04u;           // s16, -1 = none
inline constexpr std::uint32_t frame = 0x06u;        // s16, -1 = none
inline constexpr std::uint32_t buffers = 0x08u;      // 2 words
inline constexpr std::uint32_t next_rom = 0x10u;     // word
inline constexpr std::uint32_t remaining = 0x14u;    // s32
inline constexpr std::uint32_t scale_matrix = 0x18u; // 64 bytes
inline constexpr std::uint32_t queues = 0x58u;       // 2 x 24-byte message queues
inline constexpr std::uint32_t io_blocks = 0x88u;    // 2 x 24-byte I/O messages (io_message, sdk.h)
inline constexpr std::uint32_t queue_slots = 0xB8u;  // 2 words
inline constexpr std::uint32_t queue_size = 24u;
inline constexpr std::uint32_t io_block_size = 24u;
} // namespace anim_stream

// --- Per-slot bytes of the effects and the body ----------------------------------------------------
// The loader writes these; the effect and body routines own them. One definition per address:
// 0x800707C8 holds the effect levels (s8, -1 = not placed) and 0x800707E8 the effect sides (the
// writers of the effects store them so; the loader's reset writes the same bytes).
inline constexpr std::uint32_t effect_levels = 0x800707C8u; // 8 bytes per slot, bytes 1..7 used
inline constexpr std::uint32_t effect_sides = 0x800707E8u;  // 8 bytes per slot
inline constexpr std::uint32_t body_shapes = 0x80070808u;   // u8 per slot

} // namespace tvn2

namespace tvn2 {

// --- Bone states and actor nodes -----------------------------------------------------------------
inline constexpr std::uint32_t bone_states = 0x8009D620u; // BoneState[20] per slot
inline constexpr std::uint32_t bone_state_size = 124u;
inline constexpr std::uint32_t bone_states_per_slot = 2480u;
inline constexpr std::uint32_t bone_count = 19u;            // bones 1..19; record 0 is the model's placement
inline constexpr std::uint32_t actor_records = 0x80092900u; // ActorRecord: 25 SceneNodes per slot
inline constexpr std::uint32_t actor_record_size = 5500u;
inline constexpr std::uint32_t actor_node_size = 220u;
inline constexpr std::uint32_t actor_node_count = 25u;

constexpr std::uint32_t bone_state(std::uint32_t slot, std::uint32_t bone) {
    return bone_states + bone_states_per_slot * slot + bone_state_size * bone;
}
constexpr std::uint32_t actor_node(std::uint32_t slot, std::uint32_t node) {
    return actor_records + actor_record_size * slot + actor_node_size * node;
}

namespace bone { // BoneState, all floats
inline constexpr std::uint32_t rotation = 0x00u;
inline constexpr std::uint32_t translation = 0x0Cu;
inline constexpr std::uint32_t prev_rotation = 0x18u;
inline constexpr std::uint32_t prev_translation = 0x24u;
inline constexpr std::uint32_t largest = 0x30u;
inline constexpr std::uint32_t smallest = 0x3Cu;
inline constexpr std::uint32_t centre = 0x48u;
inline constexpr std::uint32_t world_centre = 0x54u; // x negated
inline constexpr std::uint32_t second_point = 0x60u;
inline constexpr std::uint32_t world_second = 0x6Cu; // x negated
inline constexpr std::uint32_t facing = 0x78u;
} // namespace bone

// --- Animation events, effects and the body --------------------------------------------------------
inline constexpr std::uint32_t body_measure_unit = 0x8004AA58u;    // double: numerator of 1 / count
inline constexpr std::uint32_t scale_values = 0x80079EACu;         // s16 per slot
inline constexpr std::uint32_t scale_factor_k = 0x8004AAF0u;       // double
inline constexpr std::uint32_t scale_factor_base = 0x8004AAF8u;    // double
inline constexpr std::uint32_t body_shape_table = 0x8003FECCu;     // u8, indexed by the shape selector
inline constexpr std::uint32_t event_kinds = 0x8003FE20u;          // s8 per code 200..219
inline constexpr std::uint32_t effect_stop_indices = 0x8003FE34u;  // s8 per code 240..255
inline constexpr std::uint32_t effect_bones = 0x8003FE38u;         // s8 per effect
inline constexpr std::uint32_t event_height_limit = 0x8004AAC8u;   // double
inline constexpr std::uint32_t event_sector_base = 0x8004AAD0u;    // double
inline constexpr std::uint32_t event_sector_factor = 0x8004AAD8u;  // double
inline constexpr std::uint32_t effect_index_factors = 0x8004AAE0u; // 2 doubles, one per code decade

// Routines of other work reached through the function lookup until they land.
inline constexpr std::uint32_t placement_write_vram = 0x8001F4FCu; // (slot, effect, side, level)

} // namespace tvn2

namespace tvn2 {

// --- Skeleton pose tables (main-segment data) ------------------------------------------------------
inline constexpr std::uint32_t bone_order = 0x8003FDF8u;    // s8, k = 1..19: the bone of step k
inline constexpr std::uint32_t bone_joints = 0x8003FDD0u;   // s8 pairs (x, y) per bone
inline constexpr std::uint32_t bone_attach = 0x8003FE0Cu;   // s8 per bone: 0 = animated translation
inline constexpr std::uint32_t bone_classes = 0x8003FE40u;  // s8 per bone: -1 = plain joint
inline constexpr std::uint32_t shape_scale_x = 0x8003FE54u; // float per body shape
inline constexpr std::uint32_t shape_scale_y = 0x8003FE64u;
inline constexpr std::uint32_t shape_scale_z = 0x8003FE74u;
inline constexpr std::uint32_t shape_offset_y = 0x8003FEA4u;
inline constexpr std::uint32_t shape_offset_z = 0x8003FEB4u;
inline constexpr std::uint32_t class_offsets_x = 0x8003FEC4u;       // word per class: floats per shape
inline constexpr std::uint32_t transition_weights = 0x8003FEDCu;    // 5 floats
inline constexpr std::uint32_t interpolation_weights = 0x8003FEF0u; // 3 floats

inline constexpr std::uint32_t facing_factor = 0x8004AA68u;    // double
inline constexpr std::uint32_t head_turn_offset = 0x8004AA70u; // double

// The limits of an angle wrap: upper limit, period, lower limit and the flip threshold.
struct WrapLimits {
    std::uint32_t upper, period, lower, flip; // doubles
};
inline constexpr WrapLimits transition_limits{0x8004AA78u, 0x8004AA80u, 0x8004AA88u, 0x8004AA90u};
inline constexpr WrapLimits interpolation_limits{0x8004AA98u, 0x8004AAA0u, 0x8004AAA8u, 0x8004AAB0u};

inline constexpr std::uint32_t head_bone = 5u;

} // namespace tvn2
