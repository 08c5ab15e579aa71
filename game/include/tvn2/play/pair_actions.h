// Fixed guest addresses of the 3D play overlay's handlers that move two participants together or
// bring one into the ring: the paired positioning, the carry hold, drives and their edge test, the
// edge pairs, pair runs, the participant exchange with the joint radii, the zone change and zone
// return, the paired hold, the seize, the hold with its follow-ups and the side carry. The tables
// and doubles are game data loaded with the overlay; the per-slot words and records are its BSS.
//
// Index: paired positioning; carry hold; drives; edge pairs; pair runs; exchange; zones; paired
// hold; seize; hold and follow-ups; side carry; the fields these handlers name.
#pragma once

#include "tvn2/play/actor_records.h"

#include <cstdint>

namespace tvn2::play {

// --- Paired positioning and hold -----------------------------------------------------------------
namespace pair_position {
inline constexpr std::uint32_t set_offsets = 0x80153740u;   // {f32 x, f32 z} by side: the set position
inline constexpr std::uint32_t hold_counters = 0x8015DB80u; // s32 by slot: frames of a held move
} // namespace pair_position

// --- Carry hold ----------------------------------------------------------------------------------
namespace carry_hold {
inline constexpr std::uint32_t holding_distances = 0x8015DBD0u; // f32 by slot, stored by the holder
inline constexpr std::uint32_t axis_masks = 0x801538E0u;        // two u16 by axis: the one-axis walk
inline constexpr std::uint32_t diagonal_factor = 0x80157090u;   // f64
inline constexpr std::uint32_t axis_limit = 0x80157098u;        // f64 limit of |x|
} // namespace carry_hold

// --- Drives and the drive edge test ------------------------------------------------------------
namespace drive {
inline constexpr std::uint32_t pair_distances = 0x8015DBE0u; // f32 by slot
inline constexpr std::uint32_t edge_limits = 0x801570E0u;    // 45 f64, 8 bytes apart
inline constexpr std::uint32_t edge_limit_count = 45;
constexpr std::uint32_t edge_limit(std::uint32_t n) {
    return edge_limits + 8u * n;
}
inline constexpr std::int32_t straight_frames = 15;
} // namespace drive

// --- Edge pairs --------------------------------------------------------------------------------
namespace edge_pair {
inline constexpr std::uint32_t pair_distances = 0x8015DBF0u; // f32 by slot
}

// --- Pair runs ---------------------------------------------------------------------------------
namespace pair_run {
inline constexpr std::uint32_t first_directions = 0x801538F0u;  // u16 by side
inline constexpr std::uint32_t second_directions = 0x801538F8u; // u16 by side
inline constexpr std::uint32_t run_directions = 0x8015DC00u;    // u16 by slot
inline constexpr std::uint32_t beyond_high = 0x80157278u;       // f64
inline constexpr std::uint32_t beyond_low = 0x80157280u;        // f64
inline constexpr std::uint32_t edge_low_x = 0x80157288u;        // f64
inline constexpr std::uint32_t edge_low_z = 0x80157290u;        // f64
inline constexpr std::uint32_t edge_high = 0x80157298u;         // f64
} // namespace pair_run

// --- Participant exchange and joint radii ------------------------------------------------------
namespace exchange {
inline constexpr std::uint32_t lock_bits = 0x80153914u;     // u16 by slot
inline constexpr std::uint32_t pool_entries = 0x8015391Cu;  // u8 entry point by slot
inline constexpr std::uint32_t entry_points = 0x80153920u;  // {f32 x, f32 z} by entry point
inline constexpr std::uint32_t walk_targets = 0x80153940u;  // {f32 x, f32 z} by entry point
inline constexpr std::uint32_t arena_speed = 0x801572F8u;   // f64
inline constexpr std::uint32_t arena_z_limit = 0x80157300u; // f64
inline constexpr std::uint32_t walk_speed = 0x80157308u;    // f64
inline constexpr std::uint32_t arrival = 0x80157310u;       // f64
inline constexpr std::uint32_t radius_factor = 0x80157390u; // f64
inline constexpr std::uint32_t joint_factors = 0x80153990u; // f32 by joint
inline constexpr std::uint32_t joint_shapes = 0x8009D650u;  // 124-byte records, 20 per slot
inline constexpr std::uint32_t joint_shape_slot = 2480;
inline constexpr std::uint32_t joint_shape_size = 124;
inline constexpr std::uint32_t lock_held = 0x200; // bit of the partner-entry halfword
inline constexpr std::uint16_t caption_leaving = 0x24, caption_entering = 0x21;
} // namespace exchange

// --- Zone change and zone return ---------------------------------------------------------------
namespace zone {
inline constexpr std::uint32_t change_limit_chance = 0x80157320u; // f64 |x| limit when the chance passed
inline constexpr std::uint32_t change_limit = 0x80157328u;        // f64
inline constexpr std::uint32_t return_limit_first = 0x80157348u;  // f64
inline constexpr std::uint32_t return_limit_second = 0x80157350u; // f64
inline constexpr std::uint32_t chance = 200;                      // per mille
} // namespace zone

// --- Paired hold -------------------------------------------------------------------------------
namespace paired_hold {
inline constexpr std::uint32_t partners = 0x8015DC20u;   // s32 held slot by holder slot
inline constexpr std::uint32_t step_scale = 0x801577E0u; // f64 diagonal factor
} // namespace paired_hold

// --- Seize ---------------------------------------------------------------------------------------
namespace seize_constant { // f64 limits of the contact test and the reach factors of the resolution
inline constexpr std::uint32_t near_corner_low = 0x80157818u, near_corner_high = 0x80157820u;
inline constexpr std::uint32_t low_side_low = 0x80157828u, low_side_high = 0x80157830u;
inline constexpr std::uint32_t same_side_reach = 0x80157838u, pressed_reach = 0x80157840u;
inline constexpr std::uint32_t hand_factor = 0x80157848u, body_factor = 0x80157850u;
} // namespace seize_constant

// --- Hold and its follow-ups ---------------------------------------------------------------------
namespace hold {
inline constexpr std::uint32_t records = 0x8015DC30u; // 16 bytes by slot: +0x04 f32 radius, +0x0C s32 heading
inline constexpr std::uint32_t record_size = 16;
inline constexpr std::uint32_t side_walk_masks = 0x80153BA0u;      // u16 by side: walk one way
inline constexpr std::uint32_t side_walk_back_masks = 0x80153BA8u; // u16 by side: walk the other way
} // namespace hold
namespace hold_follow_up {                                       // s16 move indexes
inline constexpr std::uint32_t plain_front_moves = 0x80153BB0u;  // 16 x bit 2 + 8 x (no bit 15) + 2 x direction
inline constexpr std::uint32_t plain_behind_moves = 0x80153BD0u; // 8 x bit 2 + 4 x (no bit 15) + 2 x direction held
inline constexpr std::uint32_t pressed_kind_moves = 0x80153BE0u; // 8 x bit 7 + 4 x bit 2 + 2 x (no bit 15)
} // namespace hold_follow_up

// --- Side carry ----------------------------------------------------------------------------------
namespace side_carry {
inline constexpr std::uint32_t records = 0x8015DC70u; // 16 bytes by carrier's slot
inline constexpr std::uint32_t record_size = 16;
} // namespace side_carry

// --- ActorSlot fields these handlers name ------------------------------------------------------
namespace pair_field {
inline constexpr auto drive_flags = slot_field::flag_word;      // driver's flag word
inline constexpr auto leave_flags = slot_field::reason_copy;    // bit 4: wait before leaving
inline constexpr auto entry_point = slot_field::exchange_index; // 0-3
} // namespace pair_field

} // namespace tvn2::play
