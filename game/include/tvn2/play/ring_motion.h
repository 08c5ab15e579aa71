// Fixed guest addresses of the ring-motion helpers of the 3D play overlay: timed placements,
// contact pushes, ring zones and points, walking, mashing and taps, curved paths, the pair rule
// and pair swap, resting actions and the points rule. Tables and constants are game data loaded
// with the overlay from the ROM; the per-slot tables are the overlay's BSS.
//
// Index: match words; placement; contact; ring zones; walking; mashing; paths; pair rule and
// swap; resting actions and points; routines reached through the function lookup.
#pragma once

#include "tvn2/play/match_words.h"

#include <cstdint>

namespace tvn2::play {

// --- Match words (main segment) -------------------------------------------------------------------
inline constexpr std::uint32_t pair_rule_bit = 0x200u;     // MatchRuleWord: pair rule on
inline constexpr std::uint32_t pair_tests_off_bit = 0x40u; // MatchModeWord: pair-rule tests off
inline constexpr std::uint32_t points_rule_bit = 0x10000u; // MatchModeWord: points rule

// --- Timed placement ------------------------------------------------------------------------------
inline constexpr std::uint32_t ring_point_table = 0x80153BF0u; // 4 x (f32 x, f32 z) RingPointTable
inline constexpr std::uint32_t wall_limit_50 = 0x80157E50u;    // f64
inline constexpr std::uint32_t wall_limit_58 = 0x80157E58u;    // f64
inline constexpr std::uint32_t wall_limit_60 = 0x80157E60u;    // f64
inline constexpr std::uint32_t wall_limit_68 = 0x80157E68u;    // f64
inline constexpr std::uint32_t recipe_jump_table =
    0x80157BB0u; // 167 words, ids 10-176: never read, a switch stands for it

// --- Contact --------------------------------------------------------------------------------------
inline constexpr std::uint32_t contact_margin = 0x80157900u;     // f64 extra margin
inline constexpr std::uint32_t no_contact_marker = 0x80157908u;  // f64 overlap meaning no contact
inline constexpr std::uint32_t push_divisor_table = 0x80153CA0u; // f32 by index
inline constexpr std::uint32_t action_push_table = 0x80153CC8u;  // u16 by action id

// --- Ring sides -----------------------------------------------------------------------------------
// AiZoneButtons, u16 x 4: the direction bits of ring side (zone) 0-3 (0 toward +z, 1 +x, 2 -z,
// 3 -x), the D-pad bits that walk toward that side; the motion step reports the same bits for a
// body held back at that side's limit. The walks to a side hold them and arrive on them, the idle
// steps, the pair swap and the ring-side moves test a held direction against them, and the
// computer presses them.
inline constexpr std::uint32_t zone_buttons = 0x80153C50u;

// --- Ring zones -----------------------------------------------------------------------------------
inline constexpr std::uint32_t ring_zone_table = 0x80154200u;   // 16 x {zmax, xmax, zmin, xmin} f32
inline constexpr std::uint32_t ring_zone_masks = 0x801541E4u;   // s32 by zone (zones 3-6 read)
inline constexpr std::uint32_t action_zone_table = 0x80153E30u; // 20-byte entries, id -1 ends
inline constexpr std::uint32_t action_zone_entry = 20;
inline constexpr std::uint32_t action_zone_entries = 256;        // walk bound
inline constexpr std::uint32_t zone_lower_margin = 0x80157910u;  // f64
inline constexpr std::uint32_t zone_upper_margin = 0x80157918u;  // f64
inline constexpr std::uint32_t zone_half_factor = 0x80157920u;   // f64
inline constexpr std::uint32_t zone13_z_threshold = 0x80157928u; // f64

// --- Walking --------------------------------------------------------------------------------------
inline constexpr std::uint32_t speed_thresholds_1 = 0x801543F0u; // f32 table, build class 1
inline constexpr std::uint32_t speed_thresholds_2 = 0x801543F8u; // build class 2
inline constexpr std::uint32_t speed_thresholds_3 = 0x80154404u; // build class 3
inline constexpr std::uint32_t speed_pair_table = 0x80154410u;   // 4 x {approach, retreat} f32
inline constexpr std::uint32_t ring_masks_first = 0x80154430u;   // u16 by ring quarter
inline constexpr std::uint32_t ring_masks_second = 0x80154438u;  // u16 by ring quarter
inline constexpr std::uint32_t direction_heading_table =
    0x80153C6Cu;                                       // s32 DirectionHeadingTable by 8-direction code 0-8
inline constexpr std::uint32_t walk_c27 = 0x80157AE0u; // f64 diagonal factor
inline constexpr std::uint32_t walk_c28 = 0x80157AE8u; // f64 slow factor
inline constexpr std::uint32_t walk_c29 = 0x80157AF0u; // f64 pushing factor

// --- Mashing and taps (BSS, per slot) -------------------------------------------------------------
inline constexpr std::uint32_t mash_counts = 0x8016BE80u; // s32 per slot
inline constexpr std::uint32_t mash_totals = 0x8016BE90u; // s32 per slot
inline constexpr std::uint32_t mash_gaps = 0x8016BEA0u;   // s32 per slot
inline constexpr std::uint32_t tap_frames = 0x8016BEB0u;  // s16 per slot
inline constexpr std::uint32_t tap_flags = 0x8016BEB8u;   // u16 per slot
// The match flow's per-slot records (word +0 state 0-2, word +4 count), 12 bytes apart. They
// share memory with the match clocks at 0x80175A78 + 12 i: record k starts at clock k's +4
// (its state word is the clock's seconds, its count the clock's frames).
inline constexpr std::uint32_t mash_records = 0x80175A7Cu;
inline constexpr std::uint32_t mash_record_size = 12;

// --- Curved paths ---------------------------------------------------------------------------------
inline constexpr std::uint32_t path_length_table = 0x80154440u; // f32 x 19
inline constexpr std::uint32_t path_constants = 0x80157AF8u;    // C20..C26, doubles 8 apart
constexpr std::uint32_t path_constant(int n) {                  // n = 20..26
    return path_constants + 8u * static_cast<std::uint32_t>(n - 20);
}

// --- Pair rule and swap ---------------------------------------------------------------------------
inline constexpr std::uint32_t pair_position_codes = 0x80154500u;     // 4 x s8, two per slot pair
inline constexpr std::uint32_t wait_limits = 0x80154504u;             // s16 by the setting byte
inline constexpr std::uint32_t wait_z_limit = 0x80157ED0u;            // f64
inline constexpr std::uint32_t swap_mask_side_clear = 0x80153C64u;    // u16
inline constexpr std::uint32_t corner_limit_side_set = 0x80157ED8u;   // f64
inline constexpr std::uint32_t corner_limit_side_clear = 0x80157EE0u; // f64
inline constexpr std::uint32_t corner_third_x = 0x80157EE8u;          // f64
inline constexpr std::uint32_t corner_third_z = 0x80157EF0u;          // f64
inline constexpr std::uint32_t hand_over_distance = 0x80157EF8u;      // f64

// --- Return to play (tables of two s32 entries by h = bit 1 of the slot number) -------------------
namespace return_to_play {
inline constexpr std::uint32_t low_headings = 0x80153960u;  // s32 heading, z not above high_z
inline constexpr std::uint32_t high_headings = 0x80153968u; // s32 heading, z above high_z
inline constexpr std::uint32_t side_masks = 0x80153970u;    // s32 arrival bits of the posture-0x40 walk
inline constexpr std::uint32_t sides = 0x80153978u;         // s32 side index stored on arrival
inline constexpr std::uint32_t point_masks = 0x80153980u;   // s32 arrival bits of the posture-0x20 walk
inline constexpr std::uint32_t near_limit = 0x80157378u;    // f64 distance to the point that counts as there
inline constexpr std::uint32_t far_z = 0x80157380u;         // f64 z beyond which the walk heads for 2048
inline constexpr std::uint32_t high_z = 0x80157388u;        // f64 z that chooses the heading table
} // namespace return_to_play

// --- Resting actions and points -------------------------------------------------------------------
inline constexpr std::uint32_t deduction_table_0 = 0x80152500u; // s8 by setting
inline constexpr std::uint32_t deduction_table_1 = 0x80152508u; // s8 by setting (also warning)
inline constexpr std::uint32_t deduction_table_2 = 0x80152510u; // s8 by setting 1..7

// --- Routines reached through the function lookup -------------------------------------------------
namespace routine {
inline constexpr std::uint32_t points_caption_1 = 0x800EF93Cu; // (amount)
inline constexpr std::uint32_t points_caption_2 = 0x800EFA0Cu; // (amount)
inline constexpr std::uint32_t points_caption_0 = 0x800EFADCu; // (amount)
inline constexpr std::uint32_t points_warning = 0x800EFBD4u;   // (code)
} // namespace routine

} // namespace tvn2::play

#include "guestos/guest_context.h"

namespace tvn2::play {

// The shared end of the ring-edge point (func_80143B00, func_80143BD0): entered on their stack
// frame with the edge point in the frame's words +0x10 (x) and +0x18 (z) and the out address in
// s2. Writes the out point when it is not 0, sets v0 to the side index of the edge point and
// restores s0-s2 saved in the frame.
void ring_edge_point_tail(std::uint8_t* rdram, GuestContext* ctx);

} // namespace tvn2::play
