// Fixed guest addresses and record layouts of the front-end stage (section 2): the stage's node
// tree and globals, scene records, group slots, placements, sprite elements and effects, the
// sparkles, the colour tint and the picture sequence, the screen fills, the key-track spline and
// the camera path. Overlay data (static lists, tables, doubles) is read at these addresses.
//
// Index: stage globals | overlay data of the stage | scene records | elements and effects |
// sparkles | tint and pictures | screen fills | spline | camera path
#pragma once

#include <cstdint>

namespace tvn2::frontend::stage {

// --- Stage globals ------------------------------------------------------------------------------
inline constexpr std::uint32_t scene_index = 0x80114F80u;   // s32: 0..10 shown, -1 none, -2 shrinking
inline constexpr std::uint32_t scene_request = 0x80119178u; // s32, -1 none
inline constexpr std::uint32_t scene_shown = 0x80114F84u;   // s32
inline constexpr std::uint32_t growth = 0x80118AC4u;        // f32 0..1
inline constexpr std::uint32_t growth_mode = 0x80118AA8u;   // s32
inline constexpr std::uint32_t pose_position = 0x80118AB8u; // 3 x f32
inline constexpr std::uint32_t pose_angles = 0x80118AC8u;   // 3 x f32: roll, pitch, heading
inline constexpr std::uint32_t dl_block = 0x801151C4u;      // heap block of dl_block_bytes
inline constexpr std::uint32_t dl_cursor = 0x801151C0u;
inline constexpr std::uint32_t dl_block_bytes = 0x2800u;
inline constexpr std::uint32_t dl_half_bytes = 0x1400u;
inline constexpr std::uint32_t parity = 0x80108878u;           // s32 (data) 0/1
inline constexpr std::uint32_t vertex_pool_base = 0x80114F94u; // heap block of vertex_pool_bytes
inline constexpr std::uint32_t vertex_pool_cursor = 0x80114F90u;
inline constexpr std::uint32_t vertex_pool_bytes = 0x2000u;
inline constexpr std::uint32_t list_pool_base = 0x80114F8Cu; // heap block of list_pool_bytes
inline constexpr std::uint32_t list_pool_cursor = 0x80114F88u;
inline constexpr std::uint32_t list_pool_bytes = 0x1000u;
inline constexpr std::uint32_t sparkle_table_word = 0x80114CC0u;   // heap block of 64 sparkles
inline constexpr std::uint32_t texture_bundle_slots = 0x80114F98u; // 8 words
inline constexpr std::uint32_t texture_bundle_count = 8u;
inline constexpr std::uint32_t scene_bundle = 0x80114FB8u;
inline constexpr std::uint32_t current_scene = 0x80114F78u;      // StageScene address
inline constexpr std::uint32_t current_placements = 0x80114F7Cu; // StagePlacement list
inline constexpr std::uint32_t first_pool_node_word = 0x80114F6Cu;
inline constexpr std::uint32_t pool_nodes = 64u;
inline constexpr std::uint32_t swing_phase = 0x801190E8u;   // s32
inline constexpr std::uint32_t sound_request = 0x8011566Cu; // s32, -1 none
inline constexpr std::uint32_t command_word = 0x80118A90u;  // s32
inline constexpr std::uint32_t restart_word = 0x80115670u;  // s32
inline constexpr std::uint32_t frame_nodes[3] = {0x80114CC8u, 0x80114DA4u, 0x80114E80u};
inline constexpr std::uint32_t variant_byte = 0x800A4055u; // u8 main-segment setting: 1 = alternative colours

// --- Overlay data of the stage --------------------------------------------------------------------
inline constexpr std::uint32_t empty_scene_list = 0x80105728u; // frame nodes' list when no scene shows
inline constexpr std::uint32_t nothing_list = 0x80105E60u;     // draws nothing
inline constexpr std::uint32_t vertex_template = 0x80105BD0u;  // four 16-byte vertices
inline constexpr std::uint32_t model_setup_list = 0x80105F40u;
inline constexpr std::uint32_t sprite_end_list = 0x80106078u;
inline constexpr std::uint32_t sub_overlay_list = 0x801060B0u;
inline constexpr std::uint32_t swing_amplitudes = 0x80108880u; // 4 x s16
inline constexpr std::uint32_t size_per_mode = 0x8010C248u;    // doubles from here
inline constexpr std::uint32_t shrink_step = 0x8010C250u;
inline constexpr std::uint32_t growth_step = 0x8010C258u;
inline constexpr std::uint32_t growth_limit = 0x8010C260u;
inline constexpr std::uint32_t pitch_drift = 0x8010C268u;

// --- Scene records --------------------------------------------------------------------------------
inline constexpr std::uint32_t scene_table = 0x80108738u; // 12 StageScene records
inline constexpr std::uint32_t scene_bytes = 28u;
inline constexpr std::uint32_t scene_count = 12u;
namespace scene {                                       // StageScene
inline constexpr std::uint32_t model_bundle = 0x00u;    // u16 asset file
inline constexpr std::uint32_t texture_bundle = 0x02u;  // u16 first asset file
inline constexpr std::uint32_t texture_bundles = 0x04u; // u8, at most 8
inline constexpr std::uint32_t texture_layout = 0x05u;  // u8: 0 = 8 textures a bundle, else 12
inline constexpr std::uint32_t group_count = 0x06u;     // u16
inline constexpr std::uint32_t group_list = 0x08u;      // word
inline constexpr std::uint32_t placements = 0x0Cu;      // word
inline constexpr std::uint32_t sparkle_period = 0x10u;  // s16
inline constexpr std::uint32_t sparkle_spread = 0x12u;  // s16
inline constexpr std::uint32_t sparkle_x = 0x14u;       // s16
inline constexpr std::uint32_t sparkle_height = 0x16u;  // s16
inline constexpr std::uint32_t sparkle_z = 0x18u;       // s16
inline constexpr std::uint32_t scale = 0x1Au;           // u16, 1/2048 units
} // namespace scene
namespace group {                                 // StageGroup
inline constexpr std::uint32_t triangles = 0x00u; // u16 count
inline constexpr std::uint32_t triangle_entry = 0x02u;
inline constexpr std::uint32_t vertices = 0x04u; // u16 count
inline constexpr std::uint32_t vertex_entry = 0x06u;
inline constexpr std::uint32_t flags = 0x08u;   // u16
inline constexpr std::uint32_t image = 0x09u;   // u8
inline constexpr std::uint32_t palette = 0x0Au; // u16
inline constexpr std::uint32_t width = 0x0Cu;
inline constexpr std::uint32_t height = 0x0Eu;
inline constexpr std::uint32_t s_clamp = 0x10u;
inline constexpr std::uint32_t s_mask = 0x11u;
inline constexpr std::uint32_t t_clamp = 0x12u;
inline constexpr std::uint32_t t_mask = 0x13u;
inline constexpr std::uint32_t batches = 0x14u; // u8 pairs {vertices, first triangle}
inline constexpr std::uint16_t flag_ci8 = 0x8000u;
inline constexpr std::uint16_t flag_no_texture = 0x0100u;
} // namespace group
inline constexpr std::uint32_t group_slots = 0x80114FC0u; // StageGroupSlot, 16 bytes each
inline constexpr std::uint32_t group_slot_bytes = 16u;
inline constexpr std::uint32_t group_slot_count = 32u;
namespace group_slot {
inline constexpr std::uint32_t group = 0x0u;
inline constexpr std::uint32_t vertices = 0x8u;
inline constexpr std::uint32_t list = 0xCu;
} // namespace group_slot
inline constexpr std::uint32_t placement_bytes = 16u;
namespace placement {                          // StagePlacement
inline constexpr std::uint32_t first = 0x0u;   // u8 group or sprite number
inline constexpr std::uint32_t count = 0x1u;   // u8, 0 ends the list
inline constexpr std::uint32_t flags = 0x2u;   // u16
inline constexpr std::uint32_t key = 0x3u;     // u8, hierarchy key in scene 10
inline constexpr std::uint32_t second = 0x4u;  // u16
inline constexpr std::uint32_t param = 0x5u;   // u8 low byte of the second flags
inline constexpr std::uint32_t x = 0x6u;       // s16 x, y, z
inline constexpr std::uint32_t pitch = 0xCu;   // s16 degrees
inline constexpr std::uint32_t heading = 0xEu; // s16 degrees
inline constexpr std::uint16_t sprite = 0x8000u;
inline constexpr std::uint16_t bias_back = 0x4000u;
inline constexpr std::uint16_t switch_member = 0x2000u;
inline constexpr std::uint16_t cycling = 0x1000u;
inline constexpr std::uint16_t bias_front = 0x0800u;
inline constexpr std::uint16_t swinging = 0x0400u;
inline constexpr std::uint16_t no_culling = 0x0200u;
inline constexpr std::uint16_t picture = 0x0100u;
inline constexpr std::uint16_t switchable = 0x2000u; // in the second flags
} // namespace placement

// --- Elements and effects -------------------------------------------------------------------------
inline constexpr std::uint32_t elements = 0x801151D0u; // StageElement, 24 bytes each
inline constexpr std::uint32_t element_bytes = 24u;
inline constexpr std::uint32_t element_capacity = 48u;
inline constexpr std::uint32_t element_count = 0x80115650u; // s32
namespace element {
inline constexpr std::uint32_t placement = 0x00u;
inline constexpr std::uint32_t node = 0x04u;
inline constexpr std::uint32_t sprite = 0x08u;
inline constexpr std::uint32_t kind = 0x0Cu;   // u16
inline constexpr std::uint32_t hidden = 0x0Eu; // u16
inline constexpr std::uint32_t frame = 0x10u;  // s16, -1 stopped
inline constexpr std::uint32_t colour = 0x14u; // 4 bytes
} // namespace element
inline constexpr std::uint32_t sprites = 0x80106568u; // StageSprite, 16 bytes each
inline constexpr std::uint32_t sprite_bytes = 16u;
namespace sprite { // also StageEffect
inline constexpr std::uint32_t list = 0x0u;
inline constexpr std::uint32_t vertices = 0x4u;
inline constexpr std::uint32_t vertex_count = 0x8u; // u16
inline constexpr std::uint32_t first_image = 0xAu;  // u16
inline constexpr std::uint32_t frames = 0xCu;       // u8
inline constexpr std::uint32_t log2_width = 0xDu;
inline constexpr std::uint32_t log2_height = 0xEu;
} // namespace sprite
inline constexpr std::uint32_t effect_kind3 = 0x80106598u;
inline constexpr std::uint32_t effect_kind4_first = 0x801065A8u;
inline constexpr std::uint32_t effect_kind5 = 0x801065B8u;
inline constexpr std::uint32_t effect_kind6 = 0x801065C8u;
inline constexpr std::uint32_t effect_kind7 = 0x801065D8u;
inline constexpr std::uint32_t effect_kind4_second = 0x801065E8u;
inline constexpr std::uint32_t effect_kind9 = 0x801065F8u;
inline constexpr std::uint32_t image_ranges = 0x80106060u; // 6 x {u16 key, u16 first image}
inline constexpr std::uint32_t colour_triple = 0x80106120u;
inline constexpr std::uint32_t colour_triple_variant = 0x80106123u;

// --- Sparkles -------------------------------------------------------------------------------------
inline constexpr std::uint32_t sparkle_count = 64u;
inline constexpr std::uint32_t sparkle_bytes = 0x178u;
inline constexpr std::uint32_t sparkle_table_bytes = 0x5E00u;
namespace sparkle {
inline constexpr std::uint32_t list0 = 0x0E0u;
inline constexpr std::uint32_t list1 = 0x120u;
inline constexpr std::uint32_t age = 0x160u; // s16, -1 free
inline constexpr std::uint32_t rise = 0x162u;
inline constexpr std::uint32_t size = 0x164u;
inline constexpr std::uint32_t age_step = 0x166u;
inline constexpr std::uint32_t life = 0x168u;
inline constexpr std::uint32_t spread = 0x16Au;
inline constexpr std::uint32_t x = 0x16Cu;
inline constexpr std::uint32_t z = 0x16Eu;
inline constexpr std::uint32_t height = 0x170u; // sixths
inline constexpr std::uint32_t direction = 0x172u;
inline constexpr std::uint32_t phase = 0x174u; // f32
} // namespace sparkle
inline constexpr std::uint32_t sparkle_mode = 0x8010886Cu; // s32 (data)
inline constexpr std::uint32_t sparkle_spin = 0x80108874u; // s32 (data)
inline constexpr std::uint32_t quad_blocks[4] = {0x80115678u, 0x801156B8u, 0x801156F8u, 0x80115738u};
inline constexpr std::uint32_t sparkle_quad_list = 0x00105F20u; // physical
inline constexpr std::uint32_t fade_low = 0x8010C180u;          // doubles from here
inline constexpr std::uint32_t fade_offset = 0x8010C188u;
inline constexpr std::uint32_t fade_high = 0x8010C190u;
inline constexpr std::uint32_t fade_tail = 0x8010C198u;
inline constexpr std::uint32_t fade_scale = 0x8010C1A0u;
inline constexpr std::uint32_t spin_scale = 0x8010C1A8u;
inline constexpr std::uint32_t phase_scale = 0x8010C1B0u;
inline constexpr std::uint32_t phase_base = 0x8010C1B8u;
inline constexpr std::uint32_t sparkle_size_scale = 0x8010C1C0u;
inline constexpr std::uint32_t line_spread = 0x8010C230u;
inline constexpr std::uint32_t ellipse_angle3 = 0x8010C238u;
inline constexpr std::uint32_t ellipse_angle = 0x8010C240u;
inline constexpr std::uint32_t quad_deg_to_rad = 0x8010C170u;
inline constexpr std::uint32_t quad_radius = 0x8010C178u;

// --- Tint and pictures ----------------------------------------------------------------------------
inline constexpr std::uint32_t tint = 0x80118A98u; // s16 R, G, B, then the excess
inline constexpr std::uint32_t tint_excess = 0x80118A9Eu;
inline constexpr std::uint32_t sequence_pointer = 0x80115668u;
inline constexpr std::uint32_t sequence_index = 0x8011565Cu; // halfwords
inline constexpr std::uint32_t sequence_after_index = 0x80115660u;
inline constexpr std::uint32_t sequence_counter = 0x8010887Cu; // s32 (data)
inline constexpr std::uint32_t picture_vertices = 0x80106128u; // 10 vertices

// --- Screen fills ---------------------------------------------------------------------------------
inline constexpr std::uint32_t feedback_inset = 0x801041B0u;
inline constexpr std::uint32_t flash_alpha = 0x801041B4u;
inline constexpr std::uint32_t letterbox_word = 0x80119268u;
inline constexpr std::uint32_t letterbox_table = 0x8010585Cu;  // byte pairs {top end, bottom start}
inline constexpr std::uint32_t full_screen_list = 0x001055B0u; // physical
inline constexpr std::uint32_t banner_pattern = 0x104u;        // image resource

// --- Spline ---------------------------------------------------------------------------------------
inline constexpr std::uint32_t spline_three = 0x8010C270u;       // double, 3.0
inline constexpr std::uint32_t quarter_turn = 0x8010C278u;       // double
inline constexpr std::uint32_t minus_quarter_turn = 0x8010C280u; // double
inline constexpr std::uint32_t inverse_full_turn = 0x8010C288u;  // double
inline constexpr std::int32_t spline_max_keys = 32;

// --- Camera path ----------------------------------------------------------------------------------
inline constexpr std::uint32_t camera_table = 0x80115780u;
inline constexpr std::uint32_t camera_published = 0x80115788u; // 6 x f32 C0..C5
inline constexpr std::uint32_t view_eye = 0x801157A0u;
inline constexpr std::uint32_t view_target = 0x801157ACu;
inline constexpr std::uint32_t camera_look = 0x801157B8u;    // 3 x f32 L0..L2
inline constexpr std::uint32_t camera_look_at = 0x801157C4u; // 3 x f32 Q
inline constexpr std::uint32_t camera_current = 0x801157D8u;
inline constexpr std::uint32_t camera_snapshot = 0x801157DCu;
inline constexpr std::uint32_t camera_clocks = 0x801157F8u;
inline constexpr std::uint32_t camera_counts = 0x80115810u;
inline constexpr std::uint32_t camera_states = 0x80115828u;
inline constexpr std::uint32_t camera_values = 0x80115840u;
inline constexpr std::uint32_t camera_buffers = 0x80115860u; // 6 x 256 bytes
inline constexpr std::uint32_t camera_field_of_view = 0x80108900u;
inline constexpr std::uint32_t camera_jump_position = 0x80108904u;
inline constexpr std::uint32_t camera_look_blend = 0x80118EB0u;
inline constexpr std::uint32_t camera_k1 = 0x8010C290u; // doubles
inline constexpr std::uint32_t camera_k2 = 0x8010C298u;
inline constexpr std::uint32_t camera_k3 = 0x8010C2A0u;
inline constexpr std::uint32_t camera_path_start = 0x800F2F80u; // (transition table): the path's start-up
inline constexpr std::uint32_t camera_path_move = 0x800F3594u;  // (from id, to id): starts a transition
inline constexpr std::uint32_t track_end_time = 0x7FFFu;
inline constexpr std::int32_t camera_tracks = 6;

} // namespace tvn2::frontend::stage

namespace tvn2::frontend::stage {

// Scene data that overflows the stage's pools and tables (32 groups, the vertex and list pools,
// 64 placements, 48 sprites, half the display-list block) is left out and reported once per
// kind on stderr; this clears those reports (the stage start does, and tests). Game thread.
void reset_overflow_reports();

} // namespace tvn2::frontend::stage
