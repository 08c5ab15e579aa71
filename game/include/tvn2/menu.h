// Fixed guest addresses and record layouts of the menu system (sub-overlay B, section 4): the
// work buffers, the screen records, UI nodes and display slots with the ROM tables behind them,
// the node pose, the set-up block, the screen history, the vertex pool and the routines of other
// work that the menu core reaches through the function lookup.
//
// Index: front-end state | work buffers | ROM tables | records | pose | set-up block |
// navigation | vertex pool and drawing | routines of other work | capacities
#pragma once

#include "guestos/guest_context.h"
#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/menu_screen_ids.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <cstdint>
#include <vector>

namespace tvn2::menu {

// --- Front-end state ----------------------------------------------------------------------------
inline constexpr std::uint32_t idle_frame_counter = 0x801763F0u; // s32
inline constexpr std::uint32_t pulse_counter = 0x801764C8u;      // u8
inline constexpr std::uint32_t pulse_level = 0x80176480u;        // u8, 0-254
inline constexpr std::uint32_t current_screen_record = 0x801764A0u;
inline constexpr std::uint32_t selected_node_ptr = 0x80176468u;
inline constexpr std::uint32_t undrawn_vertices = 0x801057A8u;
inline constexpr std::uint32_t undrawn_model = 0x80105818u; // model data of a slot not drawn
inline constexpr std::uint32_t camera_path = 0x801710F8u;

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
// Sub-overlay B's data range as its ModeOverlayTable descriptor gives it (the third descriptor of
// nine words at 0x80047CC0, main-segment data): the first byte of the data and the one past it.
// The tables below lie in it, and a screen's node descriptors must too.
inline constexpr std::uint32_t menu_data_start_word = 0x80047D1Cu;
inline constexpr std::uint32_t menu_data_end_word = 0x80047D20u;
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
// LayoutPoint: the 8-byte points of a node shape, from its points word on.
namespace layout_point {
inline constexpr std::uint32_t bytes = 8u;
inline constexpr std::uint32_t x = 0x0u;                // s16
inline constexpr std::uint32_t y = 0x2u;                // s16
inline constexpr std::uint32_t s = 0x4u;                // s16
inline constexpr std::uint32_t t = 0x6u;                // s16
inline constexpr std::uint32_t quad_bytes = 4u * bytes; // points 0-3
// The offsets of point k's fields from the first point.
inline constexpr std::uint32_t x_of(std::uint32_t k) {
    return bytes * k + x;
}
inline constexpr std::uint32_t y_of(std::uint32_t k) {
    return bytes * k + y;
}
inline constexpr std::uint32_t s_of(std::uint32_t k) {
    return bytes * k + s;
}
inline constexpr std::uint32_t t_of(std::uint32_t k) {
    return bytes * k + t;
}
} // namespace layout_point
// Entry k of the NodeShapeTable.
inline constexpr std::uint32_t node_shape_entry(std::uint32_t k) {
    return node_shape_table + node_shape_bytes * k;
}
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
// MotionStyleTable: {s8 speed, u8 step} by style k, a node's s16 +0x48 and byte +0x4F.
inline constexpr std::uint32_t motion_style_table = 0x80171094u;
inline constexpr std::uint32_t motion_style(std::uint32_t k) {
    return motion_style_table + 2u * k;
}
inline constexpr std::uint32_t text_kind_table = 0x8016A8C0u; // 4 bytes by kind - 0xF000
inline constexpr std::uint32_t grid_texels = 0x801700C8u;     // 4 u8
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
inline constexpr std::uint32_t screen_count = menu_screen_count;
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
inline constexpr std::uint32_t first_entry = 0x63u; // u8, the low byte of the state: a grid's first set-up entry
inline constexpr std::uint32_t home_x = 0x74u;      // s16
inline constexpr std::uint32_t home_y = 0x76u;      // s16
inline constexpr std::uint32_t word78 = 0x78u;      // s16
inline constexpr std::uint32_t word7a = 0x7Au;      // s16
inline constexpr std::uint32_t word7c = 0x7Cu;      // u16
// The same fields as the drawers read them.
inline constexpr std::uint32_t opening = bounce;      // s16 opening level
inline constexpr std::uint32_t cursor_row = edited;   // s8, also the value being edited
inline constexpr std::uint32_t marked = shown;        // s8
inline constexpr std::uint32_t direction = highlight; // s16 direction index
inline constexpr std::uint32_t parameter = state;     // u16
// The words +0x74 to +0x7C, which each step and drawer uses its own way. A list: its first visible
// entry, the number of entries, the page and the selected index.
inline constexpr std::uint32_t first = home_x;
inline constexpr std::uint32_t count = home_y;
inline constexpr std::uint32_t page = word78;
inline constexpr std::uint32_t index = word7a;
// A message box: the position and scale it opens from.
inline constexpr std::uint32_t start_x = home_x;
inline constexpr std::uint32_t start_y = home_y;
inline constexpr std::uint32_t start_scale = word78;
// Screen 15's grid: the row, the column and the two picks.
inline constexpr std::uint32_t grid_row = home_x;
inline constexpr std::uint32_t grid_column = home_y;
inline constexpr std::uint32_t grid_pick_a = word78;
inline constexpr std::uint32_t grid_pick_b = word7a;
// The group-choice node of two-group pairing: the choice (+0x74 + 2g) and pick (+0x78 + 2g) of
// group g.
inline constexpr std::uint32_t group_choice = home_x;
inline constexpr std::uint32_t group_pick = word78;
// The group node of the member screens: the lengths of the list's two columns, the focus kept
// while the list is open, the list cursor and the cursor when the list was opened.
inline constexpr std::uint32_t first_column = home_x;
inline constexpr std::uint32_t second_column = home_y;
inline constexpr std::uint32_t kept_focus = word78;
inline constexpr std::uint32_t list_cursor = word7a;
inline constexpr std::uint32_t opened_cursor = word7c;
// The entry browser: node 8's pending group and its position, node 7's descriptor of the
// highlighted group.
inline constexpr std::uint32_t pending = word78;
inline constexpr std::uint32_t pending_entry = word7a;
inline constexpr std::uint32_t group_marks = word7c;
// The two halfwords the commands set as a pair.
inline constexpr std::uint32_t pair_a = word78;
inline constexpr std::uint32_t pair_b = word7a;
// A member node of the member screens: 0x00FF in its highlight word.
inline constexpr std::uint32_t member_mark = highlight;
inline constexpr std::uint16_t off = 0x01u;
inline constexpr std::uint16_t fade_out = 0x02u;
inline constexpr std::uint16_t half_alpha = 0x04u;
inline constexpr std::uint16_t bouncing = 0x10u;
inline constexpr std::uint16_t hide_when_still = 0x20u;
inline constexpr std::uint16_t move_to_target = 0x40u;
inline constexpr std::uint16_t bounce_turns = 0x80u;
inline constexpr std::uint16_t skip_mask = 0x0Fu; // the cursor passes over the node
} // namespace node
// The UiNode fields of a value entry of screens 23 and 25: its value, the end of its list and,
// in the four-slot kind, the four slot bytes.
namespace value_entry {
inline constexpr std::uint32_t value = node::home_x;                                       // s16
inline constexpr std::uint32_t count = node::home_y;                                       // s16, the list's end
inline constexpr std::uint32_t slots_low = 0x78u;                                          // u16: slot 1 << 8 | slot 0
inline constexpr std::uint32_t slots_high = 0x7Au;                                         // u16: slot 3 << 8 | slot 2
inline constexpr std::uint32_t slot1 = 0x78u, slot0 = 0x79u, slot3 = 0x7Au, slot2 = 0x7Bu; // u8
inline constexpr std::uint32_t current = value;
} // namespace value_entry
inline constexpr std::uint32_t slot_bytes = 296u;
inline constexpr std::uint32_t slot_capacity = 96u;
namespace slot { // a node's slot in the slot block: a SceneNode, four vertices and the owner
inline constexpr std::uint32_t vertices = 0xE0u;
inline constexpr std::uint32_t owner = 0x120u;
inline constexpr std::uint32_t depth_key = 0x24u; // float in the slot's draw record
} // namespace slot

// SavedRecord: the sixteen 148-byte user records from fesave::group_table (0-7 on the cartridge
// save, 8-15 on the pak), whose layout the save's own fesave::group gives, by the menus' names.
inline constexpr std::uint32_t user_record_bytes = fesave::group_bytes;
namespace saved_record {
inline constexpr std::uint32_t line_bytes = fesave::group::part_bytes; // SavedRecordLine 0-5 from +0
inline constexpr std::uint32_t name = fesave::group::name;             // text, first byte 0 = a free record
inline constexpr std::uint32_t openable = 0x7Bu;                       // u8, non-zero: can be opened or deleted
inline constexpr std::uint32_t plate = fesave::group::flag;       // u8, 1 = the pairs format; 0 plate 0x33, else 0x34
inline constexpr std::uint32_t cells = fesave::group::value;      // u8 wide-image selector, below 23 drawn
inline constexpr std::uint32_t lines = fesave::group::selector;   // u16, the dated parts of the record
inline constexpr std::uint32_t flags = fesave::group::where_used; // u16
inline constexpr std::uint32_t count = 16u;
inline constexpr std::uint32_t cell_limit = 23u; // selectors of the wide-image cells' table
inline constexpr std::uint32_t all_bytes = count * user_record_bytes;
} // namespace saved_record

// EntryListRecord: the rows of 58 bytes from fesave::entry_records (rows 0-9 the set-up's
// entries, rows 0-24 the match history), the EntryRecords whose layout the save's own
// fesave::entry_record gives, which the list drawers, the stage rows, screen 12 and the match
// history each read their own way.
inline constexpr std::uint32_t entry_list_bytes = fesave::entry_record_bytes;
inline constexpr std::uint32_t entry_list_set_rows = fesave::set_entries; // rows 0-9
inline constexpr std::uint32_t entry_list_history_rows = 25u;
namespace entry_list {
// Text; byte 0: 0 no name, 255 SavedRecord (byte +1)'s name.
inline constexpr std::uint32_t name = fesave::entry_record::name;
inline constexpr std::uint32_t saved_number = fesave::entry_record::identity; // u8
// 4 u16 character codes; +0x12 = 0: the row is empty.
inline constexpr std::uint32_t codes = fesave::entry_record::codes;
// 4 u8: a name's look, a slot's variant in bits 0-1.
inline constexpr std::uint32_t looks = fesave::entry_record::values;
inline constexpr std::uint32_t type = fesave::entry_record::record_class;    // u8
inline constexpr std::uint32_t selection = fesave::entry_record::selection;  // 20 bytes, a SelectionRecord copy
inline constexpr std::uint32_t values = fesave::entry_record::last_values;   // 3 u8, the outcome record
inline constexpr std::uint32_t block = fesave::entry_record::block;          // u8
inline constexpr std::uint32_t title = fesave::entry_record::code_or_number; // u16
// The same fields as the stage rows, screen 12 and the match history read them.
inline constexpr std::uint32_t record_kind = name;           // u8, 0xFF: a user record's set-up
inline constexpr std::uint32_t record_number = saved_number; // u8
inline constexpr std::uint32_t controls = looks;             // 4 u8
inline constexpr std::uint32_t variants = looks;             // u8 per entrant
inline constexpr std::uint32_t flags = type;                 // u8
inline constexpr std::uint32_t format = type;                // u8: 0 two entrants, 3 three, 1 two against two
inline constexpr std::uint32_t outcome = values;             // the outcome record
inline constexpr std::uint32_t record = values;              // the pair-record form of the outcome
inline constexpr std::uint32_t mark = block;                 // u8, non-zero: played
inline constexpr std::uint32_t winner = title;               // u16 character code
} // namespace entry_list

// Draw flags of a screen and a node in the frame step.
namespace draw_flag {
inline constexpr std::uint32_t current = 0x01u;
inline constexpr std::uint32_t selected = 0x02u;
inline constexpr std::uint32_t linked = 0x08u;
inline constexpr std::uint32_t overlay = 0x10u; // screen 31
inline constexpr std::uint32_t forced = 0x20u;  // screens 19 and 20 with a state
} // namespace draw_flag
inline constexpr std::uint32_t overlay_screen = 31u;
inline constexpr std::uint32_t overlay_cursor_node = 16u; // the cursor node of screen 31
// Screens that more than one subject addresses by number.
namespace shared_screen {
inline constexpr std::uint32_t saved_records = 9u;
inline constexpr std::uint32_t builtin_records = 11u;
inline constexpr std::uint32_t options = 14u;
inline constexpr std::uint32_t player_confirm = 18u;
} // namespace shared_screen
// Node kinds that more than one screen gives its nodes.
namespace shared_kind {
inline constexpr std::uint16_t close = 0x634u; // close without the confirm beside it
inline constexpr std::uint16_t leave = 0x637u; // leave and keep
inline constexpr std::uint16_t none = 0xFFFFu; // no drawer: the node is not drawn
} // namespace shared_kind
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

// --- Set-up state -------------------------------------------------------------------------------
// The records that hold a set-up (members, pairings, the current pairing, the selection record)
// and the section-4 tables the set-up steps fill them from. One definition per address; the names
// the core's subjects use further down stand for these.
namespace setup {
// The set-up block in main-segment BSS.
// s16 OffsetDirectionHalf: the direction of the drawers' pulse offsets, which the screen logic
// counts up by one every frame.
inline constexpr std::uint32_t slot_count = 0x800A4164u;     // s16 SetupSlotCount: 2 or 4 (1, 8)
inline constexpr std::uint32_t pairing_scroll = 0x800A4178u; // PairingScroll, four s16
namespace scroll {
inline constexpr std::uint32_t x = 0x0u;
inline constexpr std::uint32_t second = 0x2u;
inline constexpr std::uint32_t x_speed = 0x4u;
inline constexpr std::uint32_t second_speed = 0x6u;
} // namespace scroll
inline constexpr std::uint32_t member_record = 0x800A4180u; // the NameTable entry of the name index
inline constexpr std::uint32_t entry_bytes = 12u;
inline constexpr std::uint32_t entry_count = 50u;
// Further main-segment records.
inline constexpr std::uint32_t member_count_max = 16u;
inline constexpr std::uint32_t name_entries = character_group_count; // the NameTable
inline constexpr std::uint32_t name_bytes = character_group_bytes;
inline constexpr std::uint32_t pairing_bytes = 8u;
inline constexpr std::uint32_t pairing_entries = 120u;
namespace pairing {
inline constexpr std::uint32_t outcome = 0x3u;       // u8: 0 open, 1 and 2 decisive, 3 the third
inline constexpr std::uint32_t first_entry = 0x4u;   // u8
inline constexpr std::uint32_t second_entry = 0x5u;  // u8
inline constexpr std::uint32_t first_member = 0x6u;  // s8, -1 none; a count in a two-entry series
inline constexpr std::uint32_t second_member = 0x7u; // s8, -1 none; a count in a two-entry series
} // namespace pairing
inline constexpr std::uint32_t member_entry_copy = 0x800A3438u; // MemberEntryCopy, 24 per member
inline constexpr std::uint32_t member_entry_copy_bytes = 24u;
namespace member_entry {
inline constexpr std::uint32_t first_id = 0x0u;    // u16
inline constexpr std::uint32_t second_id = 0x2u;   // u16, 0 in single mode
inline constexpr std::uint32_t first_byte = 0x4u;  // u8, byte +2 of the first entry
inline constexpr std::uint32_t second_byte = 0x5u; // u8
} // namespace member_entry
inline constexpr std::uint32_t pairing_state = 0x8009D5F0u; // PairingState (CompetitionRecord)
namespace state {
inline constexpr std::uint32_t kind = 0x00u; // 0 bracket, 1 all pairs, 2 two groups
inline constexpr std::uint32_t first_column = 0x04u;
inline constexpr std::uint32_t second_column = 0x08u;
inline constexpr std::uint32_t line_alpha = 0x0Cu;
inline constexpr std::uint32_t phase = 0x10u;
inline constexpr std::uint32_t progress = 0x14u; // 0-256
inline constexpr std::uint32_t progress_step = 0x18u;
inline constexpr std::uint32_t current = 0x1Cu; // PairingTable entry, -1 none
inline constexpr std::uint32_t table = 0x20u;   // the PairingTable's address
inline constexpr std::uint32_t bytes = 0x24u;
} // namespace state
inline constexpr std::uint32_t selection_record_bytes = 20u;
inline constexpr std::uint32_t rule_edit_bytes = 0x80176130u; // RuleEditBytes, 20 u8: the rules screen's values
inline constexpr std::uint32_t option_byte_count = 8u;
// Section-4 BSS: the swap of two members on screen 8 and the button row.
namespace swap {
inline constexpr std::uint32_t first = 0x801764B8u;        // s32 member, -1 none
inline constexpr std::uint32_t first_other = 0x801764BCu;  // s32, -1 after the set-up
inline constexpr std::uint32_t first_x = 0x801764C0u;      // s32
inline constexpr std::uint32_t first_y = 0x801764C4u;      // s32
inline constexpr std::uint32_t frames_left = 0x80176568u;  // s32, 12 .. 0
inline constexpr std::uint32_t blend = 0x8017656Cu;        // f32
inline constexpr std::uint32_t second = 0x80178FC0u;       // s32 member, -1 none
inline constexpr std::uint32_t second_other = 0x80178FC4u; // s32, -1 after the set-up
inline constexpr std::uint32_t second_x = 0x80178FC8u;     // s32
inline constexpr std::uint32_t second_y = 0x80178FCCu;     // s32
} // namespace swap
inline constexpr std::uint32_t button_row_code = 0x80179064u;  // s16 ButtonRowCode, 129-135
inline constexpr std::uint32_t stage_focus_word = 0x801764DCu; // s32 StageFocusWord
// Section-4 tables the set-up steps read.
inline constexpr std::uint32_t bracket_starts = 0x801707A4u;     // BracketStartTable, u8 by count
inline constexpr std::uint32_t bracket_rows = 0x801707B8u;       // BracketRowTable, 4-byte rows
inline constexpr std::uint32_t button_rows = 0x8017058Au;        // ButtonRowTable, 3 u16 by code - 129
inline constexpr std::uint32_t stage_node_kinds = 0x80170634u;   // StageNodeKindTable, 2 u16 by code & 0x7F
inline constexpr std::uint32_t stage_group_ranges = 0x8016FE40u; // StageGroupRangeTable, 2 u8 by group
inline constexpr std::uint32_t stage_value_lists = 0x801700E8u;  // StageValueListTable, words by stage
inline constexpr std::uint32_t selection_match = 0x8017028Cu;    // SelectionMatchTable
inline constexpr std::uint32_t option_values = 0x8016FCECu;      // OptionValueTable, 10-byte rows
namespace option_value {
inline constexpr std::uint32_t label_base = 0x0u; // u16, first ValueLabelTable entry
inline constexpr std::uint32_t count = 0x2u;      // u16 number of values
inline constexpr std::uint32_t rule = 0x4u;       // u16 rule index of a rules-screen row
inline constexpr std::uint32_t prompt = 0x6u;     // u16, copied to the row node's prompt
inline constexpr std::uint32_t kind = 0x8u;       // u16, the kind a message display row takes
inline constexpr std::uint32_t panel = 0x9u;      // u8, PanelEntryTable index
inline constexpr std::uint32_t bytes = 10u;
} // namespace option_value
// OptionBytes one by one.
inline constexpr std::uint32_t option_level = tvn2::fesave::option_bytes + 0; // the computer level
inline constexpr std::uint32_t option_match = tvn2::fesave::option_bytes + 1; // copied into the match on its return
inline constexpr std::uint32_t option_music = tvn2::fesave::option_bytes + 6;
inline constexpr std::uint32_t option_stage = tvn2::fesave::option_bytes + 8;
inline constexpr std::uint32_t option_team = tvn2::fesave::option_bytes + 9; // also which user record comes last
// The set-up screens' tables.
inline constexpr std::uint32_t option_gate_table = 0x8016F898u; // OptionGateTable, 6-byte rows by variant
inline constexpr std::uint32_t option_gate_bytes = 6u;
namespace option_gate {
inline constexpr std::uint32_t least = 0x0u;   // u8, the least shell pad count at which the option is open
inline constexpr std::uint32_t cell = 0x1u;    // u8, the cell grid's record index
inline constexpr std::uint32_t entries = 0x2u; // 4 u8, the set-up entries' values (the slots' controllers)
} // namespace option_gate
inline constexpr std::uint32_t mode_menu_row_table = 0x801704E0u; // ModeMenuRowTable: {u16 kind, u16 value}
// ModeMenuLists: signed-byte row lists of the mode menu for mode kinds 2, 7, 11 and the others.
inline constexpr std::uint32_t mode_menu_lists[] = {0x801704FCu, 0x80170504u, 0x80170508u, 0x80170510u};
// OptionListTable: signed-byte option lists for the default format and formats 0x80, 0x20, 0x40.
inline constexpr std::uint32_t option_list_table[] = {0x80170678u, 0x8017067Cu, 0x80170684u, 0x8017068Cu};
// The option screens' button rows: 8 bytes {kind 7, prompt 7, kind 8 or 9, prompt} by screen.
inline constexpr std::uint32_t option_button_rows = 0x80170648u;
inline constexpr std::uint32_t count_screen_half = 0x8017662Au; // s16, cleared with the set-up
inline constexpr std::uint32_t pairing_layout = 0x801752F8u;    // PairingLayoutConstants, f64
} // namespace setup

// --- Set-up block -------------------------------------------------------------------------------
inline constexpr std::uint32_t name_cursor = 0x800A4166u;
inline constexpr std::uint32_t page_index = 0x800A4168u; // s16, 0-16
inline constexpr std::uint32_t setup_entry_bytes = setup::entry_bytes;
inline constexpr std::uint32_t setup_entry_count = setup::entry_count;
namespace entry {
inline constexpr std::uint32_t id = 0x0u;      // s16, > 0 used
inline constexpr std::uint32_t variant = 0x2u; // u8, 255 none
inline constexpr std::uint32_t byte3 = 0x3u;
inline constexpr std::uint32_t reset_bytes = 0x4u; // 8 bytes
} // namespace entry
inline constexpr std::uint16_t pair_mode = 0x20u;
namespace pair {
inline constexpr std::uint32_t a = 0x0u;
inline constexpr std::uint32_t b = 0x1u;
inline constexpr std::uint32_t c = 0x2u;
inline constexpr std::uint32_t relation = 0x3u; // s8
inline constexpr std::uint32_t text = 0x4u;     // u16
} // namespace pair
inline constexpr std::uint32_t pair_source_table = 0x800A313Cu; // 12-byte entries
inline constexpr std::uint32_t outcome_slot = 0x800906A0u;      // s32 OutcomeSlotWord
inline constexpr std::uint32_t pages_word = 0x8017649Cu;
inline constexpr std::uint32_t slot_words_b = 0x800A3EB8u; // 4 s32

// --- Navigation ---------------------------------------------------------------------------------
inline constexpr std::uint32_t history = 0x801764E8u; // 64 u16
// The u16 row buffer that one screen at a time fills: the name tiles' name-index list, the member
// groups' GroupListHalves (screens 19 and 20), the button layout's ControlRowHalves (screen 16)
// and the ten-row list's row codes.
inline constexpr std::uint32_t row_halves = 0x80178FD8u;
inline constexpr std::int16_t history_capacity = 64;
inline constexpr std::uint32_t outcome_option_byte = 0x800A44DAu;

// --- Screen logic, buttons, back step, picks, prompts and music ---------------------------------
inline constexpr std::uint32_t return_node_half = 0x8003ED38u; // u16 ReturnNodeHalf
// s32, -1 on the return road of the menu start; screen 12 and screen 22 use the word in between.
inline constexpr std::uint32_t leave_word = 0x801763FCu;
inline constexpr std::uint32_t attract_counter = 0x8003ED40u; // u8
inline constexpr std::uint32_t setup_side_word = 0x8003ED44u; // s32
inline constexpr std::uint32_t pad_repeat = 0x80119288u;      // u16 +8, pressed or repeated
inline constexpr std::uint32_t sound_request = 0x80179118u;   // s32 MenuSoundRequest, -1 none
inline constexpr std::uint32_t hook_flag = 0x80178FB0u;       // u16 ScreenHookFlag
inline constexpr std::uint32_t post_match_flag = 0x80176638u; // s32
inline constexpr std::uint32_t copied_value = 0x801181C8u;    // s16 the B handler copies into a node
inline constexpr std::uint32_t glyph_slots = 0x801181C4u;     // s16 array by node value
inline constexpr std::uint32_t glyph_slot_count = 2u;         // up to the copied value below
inline constexpr std::uint32_t edit_index = 0x800B62E8u;      // s32 entry the next pick goes to
inline constexpr std::uint32_t edit_group = 0x8017911Cu;      // s32 group key of the edit index
inline constexpr std::uint32_t reset_cleared[] = {edit_index, edit_group};
inline constexpr std::uint32_t scroll_half = setup::pairing_scroll + setup::scroll::x; // s16
inline constexpr std::uint32_t slot_under_cursor = 0x800A416Au;                        // s16, -1 none
inline constexpr std::uint32_t scroll_speeds = 0x800A417Cu;                            // two s16 read as one word
inline constexpr std::uint32_t scroll_half_2 = 0x800A417Au;                            // s16 scroll 2 (list A)
inline constexpr std::uint32_t scroll_speed_2 = 0x800A417Eu;                           // s16 speed of scroll_half_2
inline constexpr std::uint32_t strip_targets = 0x8016A588u;                            // s16 strip offsets by index
inline constexpr std::uint32_t list_bases = 0x801743D0u; // 5 doubles: screen 8 list positions
inline constexpr std::int32_t name_page_count = static_cast<std::int32_t>(character_group_count);
inline constexpr std::uint32_t name_record_bytes = character_group_bytes;
inline constexpr std::uint32_t rest_frames = 0x8017646Cu; // s32
inline constexpr std::uint32_t side_byte = 0x800A41C3u;   // u8
inline constexpr std::uint32_t user_record_copy = 0x80176588u;
inline constexpr std::uint32_t screen14_block = 0x80118CCCu;                                   // heap block word
inline constexpr std::uint32_t screen14_option = 0x80176634u;                                  // s32
inline constexpr std::uint32_t option_sound = 0x800A4056u;                                     // u8
inline constexpr std::uint32_t option_cursor = 0x800A4059u;                                    // u8, screen 2's cursor
inline constexpr std::uint32_t setup_step_word = setup::pairing_state + setup::state::kind;    // s32
inline constexpr std::uint32_t setup_code_word = setup::pairing_state + setup::state::current; // s32
// Screen 8's button row code, which screen 12 uses as its choice set (flags << 8 | set).
inline constexpr std::uint32_t list_flags = setup::button_row_code; // u16
inline constexpr std::uint32_t page_half = 0x801784BCu;             // s16
inline constexpr std::uint32_t screen18_half = 0x80177C3Au;         // u16
inline constexpr std::uint32_t screen18_node_ptr = 0x80177C44u;     // word, a UiNode
inline constexpr std::uint32_t screen18_selected = screen_records + 18 * screen_record_bytes + screen::selected;
inline constexpr std::uint32_t member_list_half = 0x80177D74u;   // u16
inline constexpr std::uint32_t screen7_record_ptr = 0x80177014u; // word
inline constexpr std::uint32_t screen23_word = 0x80176570u;      // s32, the item code screen 23 edits
inline constexpr std::uint32_t selection_store = fesave::entry_records + entry_list::selection; // by 58-byte row
inline constexpr std::uint32_t music_number = 0x80176470u;                                      // s32, -1 none
inline constexpr std::uint32_t music_slot_selector = 0x80178FB4u;
inline constexpr std::uint32_t last_outcome_code = 0x8017661Cu;   // s32
inline constexpr std::uint32_t participant_records = 0x8009FCF8u; // 28-byte records
inline constexpr std::uint32_t participant_words = 0x800A072Cu;   // s32 by slot + 1
inline constexpr std::uint32_t prompt_messages = 0x8016F6F6u;     // 10-byte records, u16 index
inline constexpr std::uint32_t prompt_records = 0x8016F5B0u;      // 8-byte records, u16 message id
inline constexpr std::uint32_t prompt_index_bytes = 0x8016F9F9u;  // s8 every 10 bytes by node byte
inline constexpr std::uint32_t prompt_empty_text = 0x8016ACA8u;
inline constexpr std::uint32_t prompt_hidden_half = 0x80178732u; // u16
inline constexpr std::uint32_t slot_value_table = 0x80105FC8u;   // u8 by node value
inline constexpr std::int32_t no_sound = -1;
inline constexpr std::int32_t back_code = 512;
namespace sound = frontend::shell::sound;
namespace button = frontend::shell::button;

// --- Routines of other work, reached through the function lookup --------------------------------
namespace later {
// Section 2, still being built: save areas, camera path, list tables.
inline constexpr std::uint32_t pair_text = 0x800FDF20u;
} // namespace later

// Routines of the menu's screen and command steps, of section 2 and of the next menu work that the
// screen logic, the button handlers, the back step, the picks, the prompts and the music reach
// through the function lookup. Named by the screen or command they serve.
namespace step {
// Section 2: list tables, work blocks, slot display and part values.
inline constexpr std::uint32_t state_music = 0x80102C7Cu;  // music by screen state
inline constexpr std::uint32_t part_value = 0x800F7A14u;   // (character, part, record): value, -1
inline constexpr std::uint32_t open_blocks = 0x800FAFC0u;  // allocate the save-derived blocks
inline constexpr std::uint32_t close_blocks = 0x800FB030u; // free them
inline constexpr std::uint32_t slot_half = 0x800FD208u;    // (slot, value): halfword +750
inline constexpr std::uint32_t list_value = 0x800FF8BCu;   // (group, entry)
inline constexpr std::uint32_t list_entry = 0x800FF9F8u;   // (g): list entry of g
inline constexpr std::uint32_t list_icons = 0x800FFF78u;   // (g): icon bits of g
// Node and screen set-up, input and command steps.
} // namespace step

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

// One kind of the node renderer's table (func_801197D8): the high byte of the kind halfword and
// the vram of the drawer it calls for it.
struct KindDrawer {
    std::uint16_t kind;
    std::uint32_t vram;
};
// The renderer's kind table, in its order; kinds not in it take the text or image path.
std::vector<KindDrawer> kind_drawers();
// The drawer the renderer calls at `vram`: the translated routine where it exists, otherwise the
// function lookup's (so, as in the renderer, a vram that nothing is loaded at ends the program).
NativeFunction kind_drawer(std::uint32_t vram);

// --- Display groups, text images, the information panel and the element drawers ---------------
namespace groups {
inline constexpr std::uint32_t entry_bytes = frontend::display_group_bytes;
inline constexpr std::uint32_t entry_count = frontend::display_group_count;
namespace entry = frontend::display_group;
inline constexpr std::uint32_t element_bytes = 12u; // DisplayElement
namespace element {
inline constexpr std::uint32_t code = 0x0u; // s32: bit 31 composite, bit 28 ignored, kind, variant
inline constexpr std::uint32_t x = 0x4u;    // s16
inline constexpr std::uint32_t y = 0x6u;    // s16
inline constexpr std::uint32_t word = 0x8u; // argument word w
inline constexpr std::uint32_t half = 0xAu; // u16, the low half of w
} // namespace element
inline constexpr std::uint32_t text_kind_base = 0x8012E8C0u; // + 4 x code: TextKindTable for 0xF0vv
inline constexpr std::uint32_t first_message_code = 0xF0C0u;
inline constexpr std::uint32_t message_codes = 1494u;
// Name texts and the set-up words the title and the name list read.
inline constexpr std::uint32_t name_row_bytes = 24u;
inline constexpr std::uint32_t chosen_entry_byte = 0x800A4AB3u;
inline constexpr std::uint32_t title_row_bytes = entry_list_bytes;
inline constexpr std::uint32_t title_messages = 0x8016AF84u;      // 4 u16 message ids
inline constexpr std::uint32_t list_layout_members = 0x8016B0B8u; // NameLayoutTable rows {s8 dx, s8 dy, u16 f}
inline constexpr std::uint32_t list_layout_order = 0x8016B0C4u;
inline constexpr std::uint32_t list_layout_pairs = 0x8016B0D4u;
inline constexpr std::uint32_t list_layout_plain = 0x8016B0E8u;
inline constexpr std::uint32_t list_layout_two = 0x8016B0FCu;
inline constexpr std::uint32_t open_separator = 0x80174C70u;
inline constexpr std::uint32_t close_separator = 0x80174C74u;
inline constexpr std::uint32_t panel_frame_image = 0x8016A5C8u; // u16, ImageKindTable entry 20
// The element drawers.
inline constexpr std::uint32_t bracket_texture = 0x8016AFACu; // 16 x 32 4-bit texels
inline constexpr std::uint32_t card_list = 0x0016B1F0u;       // physical, called with G_DL
inline constexpr std::uint32_t panel_colours = 0x8016B0ACu;   // 3-byte rows {R, G, B}
inline constexpr std::uint32_t custom_codes = 0x801764CAu;    // 4 u16 character codes
inline constexpr std::uint32_t custom_variants = 0x80176498u; // 4 u8
inline constexpr std::uint32_t rule_points = 0x8016AF98u;     // {s16 x, s16 dy}
inline constexpr std::uint32_t rule_mark = 0x8016B290u;       // u8
inline constexpr std::uint32_t caption_index = 0x8016ACACu;   // u8 by variant
inline constexpr std::uint32_t caption_table = 0x8016AD30u;   // 8-byte rows of message ids
inline constexpr std::uint32_t caption_gap_id = 0x80174D2Cu;  // looked up as a message id: the empty text
inline constexpr std::uint32_t save_prefix = 0x80174CD8u;
inline constexpr std::uint32_t save_suffix = 0x80174CE0u;
} // namespace groups

// --- Post-match step ----------------------------------------------------------------------------
// The outcome is entered into the standings of the mode, animated on one shared counter and then
// the next match, a shell screen state or another screen follows.
namespace post_match {
inline constexpr std::uint32_t style_word =
    setup::pairing_state + setup::state::kind;              // s32: 1 league, 2 set-up step, else bracket
inline constexpr std::uint32_t wins_needed = 0x8009D5F4u;   // s32
inline constexpr std::uint32_t score_limit = 0x8009D5F8u;   // s32
inline constexpr std::uint32_t phase = 0x8009D600u;         // s32: 1 idle, 2 outcome, 3 table
inline constexpr std::uint32_t progress = 0x8009D604u;      // s32, 0 not animating .. 255
inline constexpr std::uint32_t progress_step = 0x8009D608u; // s32
inline constexpr std::uint32_t pairing_index = setup::pairing_state + setup::state::current; // s32, pairing record k
inline constexpr std::uint32_t pairing_count = setup::pairing_entries; // records in the pairing table
inline constexpr std::uint32_t standings_count = 16u;
inline constexpr std::uint32_t second_side_bytes = 0x800980B0u;
inline constexpr std::uint32_t marker_y_offset = 0x80174918u; // f64
inline constexpr std::uint32_t bracket_screen = 8u;           // node 1 is the winner marker
inline constexpr std::uint32_t standings_screen = 13u;
inline constexpr std::uint32_t shell_results_state = 37u;
inline constexpr std::uint32_t match_option_byte = 0x8009B0C2u; // u8, the option byte of the returned match
} // namespace post_match

// --- Text builders ------------------------------------------------------------------------------
// Each returns (v0) the address of a NUL-terminated text in the game's character set, most of them
// kept in a TextSlotTable slot keyed (value, builder) and built on first use.
namespace texts {
inline constexpr std::uint32_t joined_names = 0x801265B0u;    // (text A, text B or 0)
inline constexpr std::uint32_t prefixed_6 = 0x80126670u;      // (text)
inline constexpr std::uint32_t labelled_value = 0x8012676Cu;  // (destination, kind, value)
inline constexpr std::uint32_t prefixed_28 = 0x801266F4u;     // (text)
inline constexpr std::uint32_t labelled_slot = 0x80126A90u;   // (kind, value)
inline constexpr std::uint32_t packed_number = 0x80126B3Cu;   // (v)
inline constexpr std::uint32_t bank_name = 0x80126BE4u;       // (n)
inline constexpr std::uint32_t date_text = 0x80126C20u;       // (destination, record, long form)
inline constexpr std::uint32_t date_parts = 0x80126C64u;      // entered only from date_text
inline constexpr std::uint32_t date_slot = 0x80126D8Cu;       // (record, long form)
inline constexpr std::uint32_t count_text = 0x80126E68u;      // (n)
inline constexpr std::uint32_t letter_code = 0x80126F34u;     // (signed code)
inline constexpr std::uint32_t results_message = 0x8012704Cu; // (n)
inline constexpr std::uint32_t numbered_side = 0x801270A0u;   // (n)
inline constexpr std::uint32_t stored_name = 0x80127144u;     // (n)
inline constexpr std::uint32_t option_value = 0x80127258u;    // (v)
inline constexpr std::uint32_t numbered_count = 0x8012732Cu;  // (n)
inline constexpr std::uint32_t setup_code = 0x801273C0u;      // (destination, code)
inline constexpr std::uint32_t setup_code_slot = 0x80127678u; // (code)
inline constexpr std::uint32_t setup_code_300 = 0x80127710u;  // (code)
inline constexpr std::uint32_t bracketed_label = 0x801277ACu; // none
inline constexpr std::uint32_t two_byte_char = 0x801278A8u;   // (address of two bytes)
inline constexpr std::uint32_t framed_name = 0x80127920u;     // (n)
inline constexpr std::uint32_t empty_number = 0x8016B1DCu;
// Fixed pieces of the texts.
inline constexpr std::uint32_t prefix_28 = 0x8016AF74u;     // of prefixed_28
inline constexpr std::uint32_t prefix_6 = 0x8016AF7Cu;      // of prefixed_6
inline constexpr std::uint32_t count_many = 0x8016AF70u;    // a count of 100 and more
inline constexpr std::uint32_t count_one = 0x80174C94u;     // a count of one
inline constexpr std::uint32_t count_lead = 0x80174C98u;    // before a count's number
inline constexpr std::uint32_t count_tail = 0x80174C9Cu;    // after a count
inline constexpr std::uint32_t side_pairs = 0x80174CA0u;    // after a side number in pair mode
inline constexpr std::uint32_t side_single = 0x80174CACu;   // in single mode
inline constexpr std::uint32_t numbered_tail = 0x80174CD0u; // after a numbered text
// u16 message id tables of the bracketed label.
inline constexpr std::uint32_t label_messages_a = 0x8016B108u;
inline constexpr std::uint32_t label_messages_b = 0x8016B128u;
inline constexpr std::uint32_t label_messages_c = 0x8016B138u;
inline constexpr std::uint32_t record_names = fesave::group_table + saved_record::name; // of the user records
} // namespace texts

// --- Page texts ---------------------------------------------------------------------------------
namespace page_texts {
inline constexpr std::uint32_t group_start = 0x801279F8u;    // (group): record index
inline constexpr std::uint32_t group_count = 0x80127A94u;    // (record index): groups begun
inline constexpr std::uint32_t character_page = 0x80127B28u; // (unused, n)
inline constexpr std::uint32_t year_page = 0x80127D98u;      // (unused, n)
inline constexpr std::uint32_t page = 0x80127E84u;           // (page code, n): PageTextBuffer or 0
inline constexpr std::uint32_t buffer = 0x80175F08u;         // PageTextBuffer: 6 lines of 64 bytes
inline constexpr std::uint32_t line_bytes = 64u;
inline constexpr std::uint32_t line_count = 6u;
inline constexpr std::uint32_t cache_key = 0x8016B1E0u;     // PageCacheKey
inline constexpr std::uint32_t table_word = 0x80175F00u;    // CharacterTableWord
inline constexpr std::uint32_t group_markers = 0x8016AC48u; // GroupMarkerString, 2 bytes each
inline constexpr std::uint32_t message_table = 0x8016ABF4u; // PageMessageTable: 7 rows of 6 u16
inline constexpr std::uint32_t fill_marker = 0x8016ACA4u;   // 2 bytes
inline constexpr std::uint32_t line_prefix = 0x8016B1E4u;   // 6 bytes; +2 the fill character
inline constexpr std::uint32_t row4_cut = 0x80175F98u;      // + 4n: byte 16 + 4n of line 2
inline constexpr std::uint32_t character_table_file = 4u;
inline constexpr std::uint32_t record_bytes = 32u;
} // namespace page_texts

} // namespace tvn2::menu
