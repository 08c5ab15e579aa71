// Fixed guest addresses and record layouts of the menu system (sub-overlay B, section 4): the
// work buffers, the screen records, UI nodes and display slots with the ROM tables behind them,
// the node pose, the set-up block, the screen history, the vertex pool and the routines of other
// work that the menu core reaches through the function lookup.
//
// Index: front-end state | work buffers | ROM tables | records | pose | set-up block |
// navigation | vertex pool and drawing | routines of other work | capacities
#pragma once

#include <cstdint>

namespace tvn2::menu {

// --- Front-end state ----------------------------------------------------------------------------
inline constexpr std::uint32_t exit_code_word = 0x8003ED30u;     // s32
inline constexpr std::uint32_t current_screen = 0x8003ED34u;     // u16, 0-33
inline constexpr std::uint32_t game_mode_word = 0x8003ED3Cu;     // s32
inline constexpr std::uint32_t fade_level = 0x80118A94u;         // s32, -255..255
inline constexpr std::uint32_t screen_state_word = 0x800A33B4u;  // s32, non-zero: a shell screen runs
inline constexpr std::uint32_t main_flag_word = 0x800980A0u;     // s32
inline constexpr std::uint32_t idle_frame_counter = 0x801763F0u; // s32
inline constexpr std::uint32_t pulse_counter = 0x801764C8u;      // u8
inline constexpr std::uint32_t pulse_level = 0x80176480u;        // u8, 0-254
inline constexpr std::uint32_t current_screen_record = 0x801764A0u;
inline constexpr std::uint32_t selected_node_ptr = 0x80176468u;
inline constexpr std::uint32_t root_scene_node = 0x80118BC0u; // SceneNode, parent of the 34 screens
inline constexpr std::uint32_t undrawn_vertices = 0x801057A8u;
inline constexpr std::uint32_t undrawn_model = 0x80105818u; // model data of a slot not drawn
inline constexpr std::uint32_t camera_path = 0x801710F8u;
inline constexpr std::uint32_t kept_block = 0x800928B8u; // 64 bytes restored by exit code -2

// Exit codes and the game modes they lead to.
inline constexpr std::int32_t exit_countdown_end = 1055;
inline constexpr std::int32_t exit_now = 2110;
inline constexpr std::int32_t exit_fade_start = 800;

// --- Work buffers -------------------------------------------------------------------------------
inline constexpr std::uint32_t node_pool_word = 0x80175EE0u;
inline constexpr std::uint32_t slot_block_word = 0x80175EE4u;
inline constexpr std::uint32_t dl_block_word = 0x80175EE8u;
inline constexpr std::uint32_t dl_cursor = 0x80175EECu;
inline constexpr std::uint32_t half_in_use = 0x80175EF0u;
inline constexpr std::uint32_t vertex_block_word = 0x80175EF4u;
inline constexpr std::uint32_t node_count = 0x80175EF8u;   // u16 FrontEndNodeCount
inline constexpr std::uint32_t node_scale = 0x80175EFCu;   // float, 1.0
inline constexpr std::uint32_t vtx_cursor = 0x80176624u;   // FrontEndVtxCursor
inline constexpr std::uint32_t node_pool_bytes = 0xCC00u;  // 384 nodes
inline constexpr std::uint32_t slot_block_bytes = 0x6F00u; // 96 slots
inline constexpr std::uint32_t dl_block_bytes = 0x12000u;  // two halves
inline constexpr std::uint32_t vertex_block_bytes = 0xA000u;
inline constexpr std::uint32_t dl_half_bytes = 0x9000u;
inline constexpr std::uint32_t vertex_half_bytes = 0x5000u; // 1280 vertices

// --- ROM tables of section 4 --------------------------------------------------------------------
inline constexpr std::uint32_t screen_info_table = 0x8016DFC0u; // 34 entries of 8 bytes
inline constexpr std::uint32_t screen_info_bytes = 8u;
namespace screen_info {
inline constexpr std::uint32_t descriptors = 0x0u;
inline constexpr std::uint32_t count = 0x4u;        // u8
inline constexpr std::uint32_t presentation = 0x5u; // s8
} // namespace screen_info
inline constexpr std::uint32_t node_shape_table = 0x8016C1A8u; // 12-byte entries
inline constexpr std::uint32_t node_shape_bytes = 12u;
namespace node_shape {
inline constexpr std::uint32_t display_list = 0x0u; // 0 = none
inline constexpr std::uint32_t points = 0x4u;       // 8-byte points: s16 x, y, s, t
inline constexpr std::uint32_t point_count = 0x8u;  // u16
inline constexpr std::uint32_t depth = 0xAu;        // s16
} // namespace node_shape
inline constexpr std::uint32_t descriptor_bytes = 22u;
namespace descriptor {                             // NodeDescriptor
inline constexpr std::uint32_t x = 0x00u;          // s16
inline constexpr std::uint32_t y = 0x02u;          // s16
inline constexpr std::uint32_t scale_base = 0x04u; // u16
inline constexpr std::uint32_t up = 0x06u;         // u8 node indexes of the cursor walk
inline constexpr std::uint32_t down = 0x07u;
inline constexpr std::uint32_t left = 0x08u;
inline constexpr std::uint32_t right = 0x09u;
inline constexpr std::uint32_t kind = 0x0Au;   // u16
inline constexpr std::uint32_t prompt = 0x0Cu; // u16
inline constexpr std::uint32_t shape = 0x0Eu;  // u8
inline constexpr std::uint32_t format = 0x0Fu; // u8: low nibble value format, bits 0x10-0x80
inline constexpr std::uint32_t linked = 0x10u; // s16, -1 = none
inline constexpr std::uint32_t action = 0x12u; // s16
inline constexpr std::uint32_t flags = 0x14u;  // u16
inline constexpr std::uint32_t range = 0x15u;  // u8: low nibble largest, high nibble smallest value
inline constexpr std::uint32_t format_home = 0x20u;
inline constexpr std::uint16_t flag_still = 0x0200u;       // no bounce or move
inline constexpr std::uint16_t flag_lower = 0x0400u;       // depth 3 less
inline constexpr std::uint16_t flag_translucent = 0x0800u; // translucent at alpha 255 too
} // namespace descriptor
inline constexpr std::uint32_t image_kind_table = 0x8016A5A0u; // u16 by the whole kind
inline constexpr std::uint32_t text_kind_table = 0x8016A8C0u;  // 4 bytes by kind - 0xF000
inline constexpr std::uint32_t grid_texels = 0x801700C8u;      // 4 u8
inline constexpr std::uint32_t number_setup_list = 0x801700D0u;
inline constexpr std::uint32_t frame_box_table = 0x8016E1E4u; // 4 s16 {top, bottom, left, right}
inline constexpr std::uint32_t frame_targets = 0x80175020u;   // 4 doubles
inline constexpr std::uint32_t frame_zoom_scale = 0x80175040u;
inline constexpr std::uint32_t frame_width_offset = 0x80175048u;
inline constexpr std::uint32_t frame_width_scale = 0x80175050u;
inline constexpr std::uint32_t frame_image_key = 0x8016A5C2u; // u16, ImageKindTable entry 0x11
// Doubles of the node pose.
inline constexpr std::uint32_t pose_y_offset = 0x801742A0u;
inline constexpr std::uint32_t pose_scale_unit = 0x801742A8u;
inline constexpr std::uint32_t pose_fade_in = 0x80174370u;
inline constexpr std::uint32_t pose_fade_out = 0x80174378u;
inline constexpr std::uint32_t pose_scale_rate_out = 0x80174380u;
inline constexpr std::uint32_t pose_scale_rate_back = 0x80174388u;
inline constexpr std::uint32_t pose_bounce_scale = 0x80174390u;
inline constexpr std::uint32_t pose_bounce_heading = 0x80174398u;
inline constexpr std::uint32_t pose_roll_rate_5 = 0x801743A0u;
inline constexpr std::uint32_t pose_roll_rate_3 = 0x801743A8u;
inline constexpr std::uint32_t pose_roll_rate = 0x801743B0u;
inline constexpr std::uint32_t move_blend_bits = 0x3C010204u; // 1/127 in single precision

// --- Records ------------------------------------------------------------------------------------
inline constexpr std::uint32_t screen_records = 0x80176640u;
inline constexpr std::uint32_t screen_record_bytes = 312u;
inline constexpr std::uint32_t screen_count = 34u;
namespace screen { // ScreenRecord
inline constexpr std::uint32_t info = 0x000u;
inline constexpr std::uint32_t selected = 0x004u; // s16
inline constexpr std::uint32_t entered = 0x006u;  // s16
inline constexpr std::uint32_t state = 0x00Au;    // u16
inline constexpr std::uint32_t page_x = 0x00Cu;   // s16
inline constexpr std::uint32_t slide = 0x00Eu;    // s16, 0 in place .. 136 out
inline constexpr std::uint32_t depth = 0x010u;    // s16
inline constexpr std::uint32_t slide_speed = 0x012u;
inline constexpr std::uint32_t nodes = 0x014u;
inline constexpr std::uint32_t scene = 0x058u; // SceneNode
inline constexpr std::uint32_t scene_parent = 0x058u;
inline constexpr std::uint32_t scene_child = 0x05Cu;
inline constexpr std::uint32_t scene_sibling = 0x060u;
inline constexpr std::uint32_t scene_matrix = 0x074u;
inline constexpr std::uint32_t slots = 0x134u; // node 0's slot while attached, else 0
inline constexpr std::int16_t slide_out = 136;
inline constexpr std::int16_t slide_start_speed = 16;
} // namespace screen
inline constexpr std::uint32_t node_bytes = 136u;
inline constexpr std::uint32_t node_capacity = 384u;
namespace node {                                  // UiNode
inline constexpr std::uint32_t x = 0x40u;         // float
inline constexpr std::uint32_t y = 0x44u;         // float
inline constexpr std::uint32_t bounce = 0x48u;    // s16
inline constexpr std::uint32_t flags = 0x4Au;     // u16
inline constexpr std::uint32_t edited = 0x4Cu;    // s8
inline constexpr std::uint32_t shown = 0x4Du;     // s8
inline constexpr std::uint32_t committed = 0x4Eu; // s8
inline constexpr std::uint32_t bounce_step = 0x4Fu;
inline constexpr std::uint32_t roll = 0x50u;       // s16
inline constexpr std::uint32_t roll_speed = 0x52u; // s16
inline constexpr std::uint32_t highlight = 0x54u;  // s16, 0-255
inline constexpr std::uint32_t alpha = 0x56u;      // u8
inline constexpr std::uint32_t grey = 0x57u;       // u8: 0x80, 0 while highlighted
inline constexpr std::uint32_t byte58 = 0x58u;
inline constexpr std::uint32_t alpha_step = 0x59u; // s8
inline constexpr std::uint32_t prompt = 0x5Au;     // u16
inline constexpr std::uint32_t scale_base = 0x5Cu; // s16
inline constexpr std::uint32_t depth = 0x5Eu;      // s16
inline constexpr std::uint32_t kind = 0x60u;       // u16
inline constexpr std::uint32_t variant = 0x61u;    // u8
inline constexpr std::uint32_t state = 0x62u;      // u16
inline constexpr std::uint32_t descriptor = 0x64u;
inline constexpr std::uint32_t shape = 0x68u;
inline constexpr std::uint32_t slot = 0x6Cu;
inline constexpr std::uint32_t linked = 0x70u;
inline constexpr std::uint32_t home_x = 0x74u; // s16
inline constexpr std::uint32_t home_y = 0x76u; // s16
inline constexpr std::uint16_t off = 0x01u;
inline constexpr std::uint16_t fade_out = 0x02u;
inline constexpr std::uint16_t half_alpha = 0x04u;
inline constexpr std::uint16_t bouncing = 0x10u;
inline constexpr std::uint16_t hide_when_still = 0x20u;
inline constexpr std::uint16_t move_to_target = 0x40u;
inline constexpr std::uint16_t bounce_turns = 0x80u;
inline constexpr std::uint16_t skip_mask = 0x0Fu; // the cursor passes over the node
} // namespace node
inline constexpr std::uint32_t slot_bytes = 296u;
inline constexpr std::uint32_t slot_capacity = 96u;
namespace slot { // DisplaySlot: a SceneNode, four vertices and the owner
inline constexpr std::uint32_t vertices = 0xE0u;
inline constexpr std::uint32_t owner = 0x120u;
inline constexpr std::uint32_t depth_key = 0x24u; // float in the slot's draw record
} // namespace slot

// Draw flags of a screen and a node in the frame step.
namespace draw_flag {
inline constexpr std::uint32_t current = 0x01u;
inline constexpr std::uint32_t selected = 0x02u;
inline constexpr std::uint32_t linked = 0x08u;
inline constexpr std::uint32_t overlay = 0x10u; // screen 31
inline constexpr std::uint32_t forced = 0x20u;  // screens 19 and 20 with a state
} // namespace draw_flag
inline constexpr std::uint32_t overlay_screen = 31u;
inline constexpr std::uint32_t camera_screen = 33u;

// --- Node pose (NodePose, 28 bytes in a guest stack frame) --------------------------------------
namespace pose {
inline constexpr std::uint32_t x = 0x00u;
inline constexpr std::uint32_t y = 0x04u;
inline constexpr std::uint32_t z = 0x08u;
inline constexpr std::uint32_t roll = 0x0Cu;
inline constexpr std::uint32_t pitch = 0x10u;
inline constexpr std::uint32_t heading = 0x14u;
inline constexpr std::uint32_t scale = 0x18u;
inline constexpr std::uint32_t size = 28u;
} // namespace pose

// --- Set-up block -------------------------------------------------------------------------------
inline constexpr std::uint32_t mode_half = 0x800A4160u; // u16 FrontEndModeHalf
inline constexpr std::uint32_t setup_frame_counter = 0x800A4162u;
inline constexpr std::uint32_t name_cursor = 0x800A4166u;
inline constexpr std::uint32_t page_index = 0x800A4168u;   // s16, 0-16
inline constexpr std::uint32_t member_count = 0x800A4170u; // s16
inline constexpr std::uint32_t selected_a = 0x800A4174u;   // s16
inline constexpr std::uint32_t selected_b = 0x800A4176u;   // s16
inline constexpr std::uint32_t setup_entries = 0x800A4184u;
inline constexpr std::uint32_t setup_entry_bytes = 12u;
inline constexpr std::uint32_t setup_entry_count = 50u;
namespace entry {
inline constexpr std::uint32_t id = 0x0u;      // s16, > 0 used
inline constexpr std::uint32_t variant = 0x2u; // u8, 255 none
inline constexpr std::uint32_t byte3 = 0x3u;
inline constexpr std::uint32_t reset_bytes = 0x4u; // 8 bytes
} // namespace entry
inline constexpr std::uint16_t pair_mode = 0x20u;
inline constexpr std::uint32_t pair_records = 0x800A3180u; // 8 bytes each
namespace pair {
inline constexpr std::uint32_t a = 0x0u;
inline constexpr std::uint32_t b = 0x1u;
inline constexpr std::uint32_t c = 0x2u;
inline constexpr std::uint32_t relation = 0x3u; // s8
inline constexpr std::uint32_t text = 0x4u;     // u16
} // namespace pair
inline constexpr std::uint32_t pair_source_table = 0x800A313Cu; // 12-byte entries
inline constexpr std::uint32_t pair_source_index = 0x800A33E4u; // s16
inline constexpr std::uint32_t match_outcome = 0x8009D5DCu;     // s32 MatchOutcomeWord
inline constexpr std::uint32_t outcome_slot = 0x800906A0u;      // s32 OutcomeSlotWord
inline constexpr std::uint32_t pick_flags = 0x80179060u;        // word; bit 0x80: variants do not count
inline constexpr std::uint32_t pages_word = 0x8017649Cu;
inline constexpr std::uint32_t reset_cleared[] = {0x800B62E8u, 0x8017911Cu};
inline constexpr std::uint32_t slot_words_a = 0x800A0730u; // 4 s32
inline constexpr std::uint32_t slot_words_b = 0x800A3EB8u; // 4 s32
inline constexpr std::uint32_t name_table = 0x800A4510u;   // 17 records of 56 bytes

// --- Navigation ---------------------------------------------------------------------------------
inline constexpr std::uint32_t history = 0x801764E8u; // 64 u16
inline constexpr std::uint32_t history_count = 0x80176628u;
inline constexpr std::int16_t history_capacity = 64;
inline constexpr std::uint32_t roster_sizes = 0x8009B0D0u; // 4 u8
inline constexpr std::uint32_t user_record_index = 0x800A4AB0u;
inline constexpr std::uint32_t outcome_option_byte = 0x800A44DAu;
inline constexpr std::uint32_t port_words = 0x800A24B0u; // 4 s32

// --- Routines of other work, reached through the function lookup --------------------------------
namespace later {
// Section 2, still being built: save areas, camera path, list tables.
inline constexpr std::uint32_t restore_records_block = 0x800F8110u;
inline constexpr std::uint32_t camera_path_start = 0x800F2F80u;
inline constexpr std::uint32_t camera_path_move = 0x800F3594u;
inline constexpr std::uint32_t pair_text = 0x800FDF20u;
// Later menu work of section 4.
inline constexpr std::uint32_t menu_start = 0x8011CFFCu;
inline constexpr std::uint32_t screen_logic = 0x80124810u;
inline constexpr std::uint32_t joined_glyphs = 0x801265B0u;
inline constexpr std::uint32_t layer_scene = 0x80128230u;
inline constexpr std::uint32_t fade_layer = 0x8012AB68u;
inline constexpr std::uint32_t layer_lists = 0x8012B514u;
// Node drawers and set-up steps of the menu's other parts.
inline constexpr std::uint32_t text_drawer = 0x80134E94u;
inline constexpr std::uint32_t pick_accepts = 0x8014CFF0u;
inline constexpr std::uint32_t member_accepts = 0x8014D030u;
inline constexpr std::uint32_t record_has_room = 0x8014D0E0u;
inline constexpr std::uint32_t name_screen_cursor = 0x8014D1E4u;
inline constexpr std::uint32_t count_byte = 0x8015BF60u;
} // namespace later

// --- Vertex pool and drawing --------------------------------------------------------------------
inline constexpr std::uint32_t vertex_bytes = 16u;
inline constexpr std::uint32_t combine_shade_w0 = 0xFC51FEA3u;
inline constexpr std::uint32_t combine_shade_w1 = 0x44FE773Bu;
inline constexpr std::uint32_t combine_texture_w0 = 0xFC5196A3u;
inline constexpr std::uint32_t combine_texture_w1 = 0x112CFE7Fu;
inline constexpr std::uint32_t end_list = 0xDF000000u;

// Reports that the menu drops a node or a screen's nodes for want of room: the first drop of each
// kind prints one line per process until this clears them (tests do). Game thread.
void reset_menu_room_reports();

} // namespace tvn2::menu
