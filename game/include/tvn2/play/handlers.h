// Fixed guest addresses of the 3D play overlay's action handlers: the small per-slot records of
// the overlay's BSS they keep, the tables and double constants of the overlay's data they read
// (game data loaded with the overlay), the match-flow words they test, and the match-flow and
// engine routines they reach through the function lookup.
//
// Index: per-slot records; tables; directed walk, step checks and input choices; side change and
// ring edge; strike handlers; constants; match-flow words; routines.
#pragma once

#include <cstdint>

namespace tvn2::play {

// --- Per-slot records (overlay BSS) ------------------------------------------------------------
inline constexpr std::uint32_t stick_heading_words = 0x8015D9C0u;  // s32 per slot, directed move
inline constexpr std::uint32_t walk_target_headings = 0x8015DA80u; // s32 per slot, the walk's target
inline constexpr std::uint32_t carry_offsets = 0x8016BEC0u;        // HeadingRecord (16 bytes) per slot
inline constexpr std::uint32_t hold_ticks = 0x8016BF00u;           // s32 per slot

// --- Tables (overlay data) ---------------------------------------------------------------------
inline constexpr std::uint32_t counted_offsets = 0x801523FCu;       // u8 by descriptor byte +0x11
inline constexpr std::uint32_t escape_chance_table = 0x80152408u;   // {s16 limit, s16 per mille}
inline constexpr std::uint32_t escape_chance_entries = 64;          // the search reads no further
inline constexpr std::uint32_t side_heading_table_a = 0x80153C30u;  // s32 by ring side
inline constexpr std::uint32_t side_heading_table_b = 0x80153C20u;  // s32 by ring quarter
inline constexpr std::uint32_t side_heading_table_c = 0x80153C40u;  // s32 by ring side
inline constexpr std::uint32_t circling_long_lists = 0x801544B0u;   // 4 lists of 5 s16 ids
inline constexpr std::uint32_t circling_short_lists = 0x801544D8u;  // 4 lists of 3 s16 ids
inline constexpr std::uint32_t positioned_move_table = 0x801544F0u; // s16 x 8
inline constexpr std::uint32_t ring_points = 0x80153520u;           // {f32 x, f32 z} by side; +32 mirrored
inline constexpr std::uint32_t paired_points = 0x80153500u;         // {f32 x, f32 z} by side

// --- Directed walk, its step checks and its input choices -----------------------------------------
// The doubles of the walk: CDxx and CExx are the f64 at 0x80156Dxx and at 0x80156Exx.
namespace walk_constant {
constexpr std::uint32_t cd(std::uint32_t xx) {
    return 0x80156D00u + xx;
}
constexpr std::uint32_t ce(std::uint32_t xx) {
    return 0x80156E00u + xx;
}
inline constexpr std::uint32_t opponent_distance = 0x80156CD8u; // distance limit of the opponent test
// Side-line limits of the walk handler.
inline constexpr std::uint32_t side0_z = cd(0x00), side1_x = cd(0x08), side23 = cd(0x10), low_side_z = cd(0x18);
// Limits of the step checks.
inline constexpr std::uint32_t low_z = ce(0x70), centre_x = ce(0x78), high_joint_z = ce(0x80), test_z_high = ce(0x88),
                               test_z_low = ce(0x90), push_z = ce(0x98), test_low = ce(0xA0), test_high = ce(0xA8),
                               push = ce(0xB0);
} // namespace walk_constant
namespace movement_check {
inline constexpr std::uint32_t side_masks = 0x80153560u;    // u32 x 2 by side parity
inline constexpr std::uint32_t side_headings = 0x80153568u; // s32 x 2
inline constexpr std::uint32_t edge_points = 0x80153570u;   // 4 x {f32 x, f32 z}
} // namespace movement_check

// --- Side change and ring edge ----------------------------------------------------------------------
inline constexpr std::uint32_t beside_offsets = 0x80153590u; // {f32 x, f32 z, s32 angle} by facing class
inline constexpr std::uint32_t side_lines = 0x80157358u;     // f64 side-line coordinate by side

// --- Strike handlers, guarded stance and struck reaction ------------------------------------------
namespace strike_handler {
inline constexpr std::uint32_t seizing_moves = 0x80153B90u;     // 4 x s16 move index
inline constexpr std::uint32_t seizing_moves_107 = 0x80153B98u; // 4 x s16, action 107
inline constexpr std::uint32_t guard_limits = 0x80157728u;      // D1-D7, f64
inline constexpr std::uint32_t reaction_fraction = 0x80157790u; // f64 of the animation length
} // namespace strike_handler

// --- Double constants (overlay data) -----------------------------------------------------------
inline constexpr std::uint32_t stagger_height_limit = 0x80154D50u;
namespace finish_speed { // (multiplier, base) of the placement family's finishing turn speed
inline constexpr std::uint32_t b37c = 0x80158398u, b670 = 0x801583A8u, b928 = 0x801583B8u, bb98 = 0x801583C8u,
                               bdfc = 0x801583D8u;
} // namespace finish_speed
namespace drift_constant {
inline constexpr std::uint32_t held_factor = 0x80157EB0u, hurt_factor = 0x80157EB8u, boosted = 0x80157EC0u;
} // namespace drift_constant
namespace ring_constant { // C0-C11 of the move and ring-position handlers
inline constexpr std::uint32_t c0 = 0x80158518u, c1 = 0x80158520u, c2 = 0x801585B8u, c3 = 0x801585C0u, c4 = 0x801585C8u,
                               c5 = 0x801585D0u, c6 = 0x801585D8u, c7 = 0x801585E0u, c8 = 0x801585E8u, c9 = 0x801585F0u,
                               c10 = 0x801586A8u, c11 = 0x801586B0u;
} // namespace ring_constant

// --- Match-flow words ----------------------------------------------------------------------------

// --- Routines reached through the function lookup -----------------------------------------------
namespace routine {
inline constexpr std::uint32_t model_data_first = 0x800140FCu;  // (slot)
inline constexpr std::uint32_t model_data_second = 0x80014594u; // (slot)
} // namespace routine

} // namespace tvn2::play
