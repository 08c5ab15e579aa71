// Fixed guest addresses of the 3D play overlay's handlers that move two participants together or
// bring one into the ring: drives and their edge test, the edge pairs, pair runs, the participant
// exchange with the joint radii, the zone change and zone return, and the paired hold. The
// tables and doubles are game data loaded with the overlay; the per-slot words are its BSS.
//
// Index: drives; edge pairs; pair runs; exchange; zones; paired hold; the fields these handlers
// name.
#pragma once

#include <cstdint>

namespace tvn2::play {

// --- Drives and the drive edge test ------------------------------------------------------------
namespace drive {
inline constexpr std::uint32_t direction_headings = 0x80153C70u; // s32 by drive direction 0-7
inline constexpr std::uint32_t side_headings = 0x80153C20u;      // s32 by side 0-3
inline constexpr std::uint32_t corner_headings = 0x80153C40u;    // s32 by corner 0-3
inline constexpr std::uint32_t pair_distances = 0x8015DBE0u;     // f32 by slot
inline constexpr std::uint32_t edge_limits = 0x801570E0u;        // 45 f64, 8 bytes apart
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
inline constexpr std::uint32_t headings = 0x80153C10u;          // s32 by direction code 0-3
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
inline constexpr std::uint32_t caption_bits = 0x80153760u;  // u32 by slot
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
inline constexpr std::uint32_t engine_states = 0x800A3FA0u; // u8 by record index
inline constexpr std::uint32_t lock_held = 0x200;           // bit of the partner-entry halfword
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

// --- ActorSlot fields these handlers name ------------------------------------------------------
namespace pair_field {
inline constexpr std::uint32_t drive_flags = 0x50; // u32 driver's flag word
inline constexpr std::uint32_t leave_flags = 0x64; // u16 bit 4: wait before leaving
inline constexpr std::uint32_t entry_point = 0x7B; // s8 0-3
inline constexpr std::uint32_t turn_step = 0x288;  // s32 turn per frame
} // namespace pair_field

} // namespace tvn2::play
