// Fixed guest addresses of the menu system's layers and scene display (sub-overlay B, section 4):
// the three layer nodes and the overlay layer's inputs, the backdrops with their cross-fade state,
// the display slots' placement and sequencing words, the per-frame slot update's tables, the
// participant writers' slot arrays, and the routines of other work these reach by lookup.
//
// Index: layers | backdrops | display slots | placement and sequencing | slot update |
// participant writers | routines of other work
#pragma once

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"

#include <cstdint>

namespace tvn2::menu::display {

// --- Layers -------------------------------------------------------------------------------------
inline constexpr std::uint32_t second_backdrop_node = 0x80118CE0u; // SceneNode, kind 0
inline constexpr std::uint32_t backdrop_node = 0x80118AE0u;        // SceneNode, kind 3
inline constexpr std::uint32_t overlay_node = 0x80119188u;         // SceneNode, kind 5
inline constexpr std::uint32_t backdrop_depth = 0x46800000u;       // 16384.0
inline constexpr std::uint32_t overlay_depth = 0xC6800000u;        // -16384.0
inline constexpr std::uint32_t group_count = tvn2::frontend::display_group_count;
inline constexpr std::uint32_t group_bytes = tvn2::frontend::display_group_bytes;
namespace group = tvn2::frontend::display_group;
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
inline constexpr std::uint32_t slot_bytes = tvn2::frontend::shell::slot_bytes;
inline constexpr std::uint32_t slot_count = tvn2::frontend::shell::slot_count;
namespace slot = tvn2::frontend::shell::slot; // the DisplaySlot
using tvn2::frontend::shell::display_slot;
using tvn2::frontend::shell::DisplaySlot;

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
