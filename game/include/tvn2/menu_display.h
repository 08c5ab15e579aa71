// Fixed guest addresses of the menu system's layers and scene display (sub-overlay B, section 4):
// the three layer nodes and the overlay layer's inputs, the backdrops with their cross-fade state,
// the display slots' placement and sequencing words, the per-frame slot update's tables, the
// participant writers' slot arrays, and the routines of other work these reach by lookup.
//
// Index: layers | backdrops | display slots | placement and sequencing | slot update |
// participant writers | routines of other work
#pragma once

#include "tvn2/frontend_shell.h"

#include <cstdint>

namespace tvn2::menu::display {

// --- Layers -------------------------------------------------------------------------------------
inline constexpr std::uint32_t second_backdrop_node = 0x80118CE0u; // SceneNode, kind 0
inline constexpr std::uint32_t backdrop_node = 0x80118AE0u;        // SceneNode, kind 3
inline constexpr std::uint32_t overlay_node = 0x80119188u;         // SceneNode, kind 5
inline constexpr std::uint32_t backdrop_depth = 0x46800000u;       // 16384.0
inline constexpr std::uint32_t overlay_depth = 0xC6800000u;        // -16384.0
inline constexpr std::uint32_t group_count = 96u;
inline constexpr std::uint32_t group_bytes = 12u;
namespace group {
inline constexpr std::uint32_t list = 0x0u;      // ElementList, 0 free
inline constexpr std::uint32_t countdown = 0x4u; // s16
inline constexpr std::uint32_t flags = 0x6u;     // u16: bits 0-2 speed code, bit 3 hide unless shown
inline constexpr std::uint32_t shown = 0x8u;     // shown-this-frame mark
} // namespace group
inline constexpr std::int16_t group_release_below = -4; // released at -5

// --- Backdrops ----------------------------------------------------------------------------------
inline constexpr std::uint32_t requested_kind = 0x8016B1C8u;  // s32 BackdropFadeState
inline constexpr std::uint32_t second_backdrop = 0x8016B1CCu; // s32, 0 none
inline constexpr std::uint32_t current_kind = 0x8016B1D0u;
inline constexpr std::uint32_t crossfade_level = 0x8016B1D4u; // 0 idle, 128 at a change's start
inline constexpr std::uint32_t crossfade_step = 0x8016B1D8u;
inline constexpr std::uint32_t backdrop_assets = 0x8016B14Cu; // u16 first asset file by backdrop
inline constexpr std::uint32_t quad_vertices_list_phys = 0x0016B160u;
inline constexpr std::uint32_t backdrop_tiles = 40u;
inline constexpr std::uint32_t tile_columns = 5u;
inline constexpr std::uint32_t tile_width = 96u; // screen pixels (64 texels stretched)
inline constexpr std::uint32_t tile_height = 30u;
inline constexpr std::uint32_t palette_bytes = 32u;
inline constexpr std::uint32_t tile_texel_bytes = 960u;
inline constexpr std::int32_t full_level = 1023;
inline constexpr std::int32_t change_start_level = 128;

// --- Display slots ------------------------------------------------------------------------------
inline constexpr std::uint32_t slot_bytes = 788u;
inline constexpr std::uint32_t slot_count = 4u;
namespace slot {                               // ActorSlot fields as the menu scene uses them
inline constexpr std::uint32_t flags = 0x252u; // u16, bit 0: idle 226 is followed by request -8
inline constexpr std::uint32_t x = 0x254u;     // float
inline constexpr std::uint32_t y = 0x258u;
inline constexpr std::uint32_t z = 0x25Cu;
inline constexpr std::uint32_t facing = 0x260u;        // s32, 12-bit angle
inline constexpr std::uint32_t model_state = 0x266u;   // s16, negative: nothing shown
inline constexpr std::uint32_t participant = 0x268u;   // s16
inline constexpr std::uint32_t display_flags = 0x26Au; // u16: bits 8-12 background + 1, 3-7 effect + 1
inline constexpr std::uint32_t appearance = 0x26Eu;    // u16
inline constexpr std::uint32_t effect_index = 0x2E7u;  // s8, into the effect-kind table
inline constexpr std::uint32_t action = 0x2F0u;        // s16 current action request
inline constexpr std::uint32_t anim_id = 0x2F2u;       // s16
inline constexpr std::uint32_t anim_frame = 0x2F4u;    // s16
inline constexpr std::uint32_t start_frame = 0x2F6u;   // s16
inline constexpr std::uint32_t anim_length = 0x2F8u;   // s16
inline constexpr std::uint32_t busy = 0x2FAu;          // s16 busy count; the placement reads it as a snap flag
inline constexpr std::uint32_t requested = 0x2FCu;     // s16 requested action, -1 none
inline constexpr std::uint32_t motion = 0x2FEu;        // s16 request mode
inline constexpr std::uint32_t prev_anim = 0x300u;     // s16
inline constexpr std::uint32_t state = 0x304u;         // s32: 0x80 empty, 4 or 0 shown
inline constexpr std::uint32_t started = 0x308u;       // s16
inline constexpr std::uint32_t empty = 0x80u;
} // namespace slot

// --- Placement and sequencing -------------------------------------------------------------------
inline constexpr std::uint32_t slot_homes = 0x80118DC0u; // 16 bytes a slot
inline constexpr std::uint32_t slot_home_bytes = 16u;
namespace home {
inline constexpr std::uint32_t x = 0x0u; // s16
inline constexpr std::uint32_t y = 0x2u;
inline constexpr std::uint32_t z = 0x4u;
inline constexpr std::uint32_t angle = 0x6u;
inline constexpr std::uint32_t saved = 0x8u; // copies of +0 .. +6
} // namespace home
inline constexpr std::uint32_t scene_centre = 0x80118DF0u; // 3 s16
inline constexpr std::int32_t home_view_angle = -512;
inline constexpr std::uint32_t zoom_flag = 0x01000000u;
inline constexpr std::int32_t zoom_max = 128;
inline constexpr std::uint32_t mode_anim_base = 0x80118A74u; // s32, non-zero enables mode cycling
inline constexpr std::uint32_t turn_input = 0x8011928Au;     // s8
inline constexpr std::uint32_t zoom_input = 0x8011928Bu;     // s8
inline constexpr std::int32_t stick_dead_zone = 4;
// The menus' slot display reads the word as the base of its placement rows.
inline constexpr std::uint32_t placement_row_base = tvn2::frontend::shell::time_limit; // s32
inline constexpr std::uint32_t mode_copy = 0x801760E0u;                                // s32
inline constexpr std::uint32_t participant_records = 0x8009D69Cu;                      // 2480 bytes a slot
inline constexpr std::uint32_t participant_record_bytes = 2480u;
inline constexpr std::uint32_t participant_x = 0x54u; // float
inline constexpr std::uint32_t participant_z = 0x5Cu;
inline constexpr std::uint32_t direct_placements = 0x8016B2A0u;  // 8 bytes a row: s16 x, y, z, angle
inline constexpr std::uint32_t circle_layouts = 0x8016B284u;     // 8 bytes by -M: s16 x, y, z, radius
inline constexpr std::uint32_t home_angle_scale = 0x80174FD0u;   // double
inline constexpr std::uint32_t zoom_stick_scale = 0x80175010u;   // double
inline constexpr std::uint32_t circle_angle_scale = 0x80175018u; // double
inline constexpr std::uint32_t home_turn_scale = 0x41360B61u;    // 11.377778 in single precision
inline constexpr std::int32_t move_step = 30;
inline constexpr std::int32_t turn_step = 128;

// --- Slot update --------------------------------------------------------------------------------
inline constexpr std::uint32_t path_actions = 0x8016B2E8u; // u16 by index
inline constexpr std::uint32_t slot_block_bytes = 64u;
// Build passes of one frame at most when the display is built at once: far more than a build needs.
inline constexpr std::uint32_t build_pass_limit = 4096u;

// --- Participant writers ------------------------------------------------------------------------
inline constexpr std::uint32_t part_bits = 0x1F00u;
inline constexpr std::int32_t written_count = 6;

} // namespace tvn2::menu::display
