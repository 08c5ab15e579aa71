// Fixed guest addresses of the 3D play overlay's shared helpers: the overlay's constants and
// tables (game data loaded with the overlay from the ROM) and the small per-slot tables of its
// BSS that the angle, body, random-pool, animation, locomotion and control helpers keep; and the
// field offsets of the two records the angle and body helpers write, HeadingRecord and BodyEllipse.
//
// Index: HeadingRecord; angle conversion factors; BodyEllipse and its constants; random pool;
// animation; locomotion; control records; measurements.
#pragma once

#include "tvn2/play/match_words.h"

#include <cstdint>

namespace tvn2::play {

// --- HeadingRecord: 16 bytes from one point to another in the floor plane -------------------------
namespace heading_field {
inline constexpr std::uint32_t dx = 0x0;       // f32
inline constexpr std::uint32_t distance = 0x4; // f32 horizontal distance
inline constexpr std::uint32_t dz = 0x8;       // f32
inline constexpr std::uint32_t heading = 0xC;  // s32 from the first point to the second
} // namespace heading_field

// --- Angle conversion factors (doubles: 4096/(2 pi) radians to units, 2 pi/4096 back) --------------
namespace angle_factor {
inline constexpr std::uint32_t units_to_radians = 0x80157930u;    // func_8013F524
inline constexpr std::uint32_t radians_to_units = 0x80157938u;    // func_8013F544
inline constexpr std::uint32_t vector_heading = 0x80157940u;      // func_8013F6E0
inline constexpr std::uint32_t vector_polar = 0x80157948u;        // func_8013F73C
inline constexpr std::uint32_t offset_from_heading = 0x80157950u; // func_8013F7B8
inline constexpr std::uint32_t heading_record = 0x80157958u;      // func_8013F880
inline constexpr std::uint32_t heading_between = 0x80157960u;     // func_8013F930
inline constexpr std::uint32_t vertical_xy = 0x80157968u;         // func_8013F9B4
inline constexpr std::uint32_t vertical_yz = 0x80157970u;         // func_8013FA64
inline constexpr std::uint32_t reach_record = 0x80157978u;        // func_8013FB14
inline constexpr std::uint32_t vertical_reach = 0x80157980u;      // func_8013FBE8
inline constexpr std::uint32_t facing_code = 0x80157988u;         // func_8013FCBC
inline constexpr std::uint32_t rotated_placement = 0x80157990u;   // func_8013FE30
} // namespace angle_factor

// --- BodyEllipse: a participant's body in the floor plane -----------------------------------------
namespace ellipse_field {
inline constexpr std::uint32_t half_width = 0x00;  // f32
inline constexpr std::uint32_t zero = 0x04;        // f32, written 0 by the plain form only when asked
inline constexpr std::uint32_t half_length = 0x08; // f32
inline constexpr std::uint32_t heading = 0x0C;     // s32
inline constexpr std::uint32_t centre = 0x10;      // f32 x, z
} // namespace ellipse_field

// --- Body ellipses (doubles) ------------------------------------------------------------------------
namespace ellipse_constant {
inline constexpr std::uint32_t units_to_radians = 0x80157998u;     // radius toward a point
inline constexpr std::uint32_t unit_term = 0x801579A0u;            // K of the ellipse equation
inline constexpr std::uint32_t radians_to_units = 0x801579A8u;     // fit: chain headings
inline constexpr std::uint32_t length_factor = 0x801579B0u;        // summed limbs to half-length
inline constexpr std::uint32_t short_threshold = 0x801579B8u;      // below it the half-length is 29.7
inline constexpr std::uint32_t anchor_fraction = 0x801579C0u;      // along the anchor joint pair
inline constexpr std::uint32_t fit_units_to_radians = 0x801579C8u; // fit: centre offset
} // namespace ellipse_constant

// --- Per-mille random pool (BSS) --------------------------------------------------------------------
inline constexpr std::uint32_t pool_state = 0x8015DCB0u;     // u32 LCG state
inline constexpr std::uint32_t pool_increment = 0x8015DCB4u; // u32, odd
inline constexpr std::uint32_t pool_values = 0x8015DCB8u;    // 32 x u16, 0..999
inline constexpr std::uint32_t pool_size = 32;

// --- Animation ---------------------------------------------------------------------------------------
inline constexpr std::uint32_t animation_id_copies = 0x8015DD00u; // s16 per slot
inline constexpr std::uint32_t look_angles = 0x8015DD08u;         // 12 bytes per slot (pitch, yaw, third)
inline constexpr std::uint32_t look_angles_size = 12;
inline constexpr std::uint32_t animation_option_words = 0x8015DD38u;  // u32 per slot
inline constexpr std::uint32_t posture_animation_table = 0x801542D8u; // s16 by posture
inline constexpr std::uint32_t turning_list = 0x80154300u;            // s16 list ended by 0
inline constexpr std::uint32_t animation_limit_table = 0x80157A20u;   // 2 x {s16 first, s16 last, u32 bytes}
inline constexpr std::uint32_t look_constants = 0x801579D0u;          // C1..C10, doubles 8 apart
inline constexpr std::uint32_t skeletons = 0x8009D674u;               // 20 x 124 bytes per slot
inline constexpr std::uint32_t skeleton_size = 2480u;
inline constexpr std::uint32_t skeleton_joint_size = 124u;
inline constexpr std::int32_t first_recorded_animation = 6800; // lower ids load no record
inline constexpr std::int32_t look_exempt_animation = 7387;
// The pointers to the 4-byte entries and 36-byte records of the animation table (main segment).

constexpr std::uint32_t look_constant(int n) { // n = 1..10
    return look_constants + 8u * static_cast<std::uint32_t>(n - 1);
}

// --- Locomotion -------------------------------------------------------------------------------------
inline constexpr std::uint32_t run_style_table = 0x8015438Cu;           // s16 by style index (mode 5)
inline constexpr std::uint32_t hurt_style_table = 0x8015439Cu;          // s16 by style index (mode 2)
inline constexpr std::uint32_t guard_style_table = 0x801543ACu;         // s16 by style index (mode 3)
inline constexpr std::uint32_t locomotion_constants = 0x80157A50u;      // C11..C19, doubles 8 apart
inline constexpr std::uint32_t move_animation_base_table = 0x8016D0B0u; // s16 by move entry

constexpr std::uint32_t locomotion_constant(int n) { // n = 11..19
    return locomotion_constants + 8u * static_cast<std::uint32_t>(n - 11);
}

// --- Control records ----------------------------------------------------------------------------------
inline constexpr std::uint32_t button_configuration_size = 9;
inline constexpr std::uint32_t command_bit_table = 0x80154490u; // 9 x u16

// --- Measurements ---------------------------------------------------------------------------------------
inline constexpr std::uint32_t ring_side_headings = 0x80153C10u; // 4 x s32
inline constexpr std::uint32_t side_push_first = 0x80152420u;    // f32 by frame: animations 7105, 7107
inline constexpr std::uint32_t side_push_second = 0x80152438u;   // f32 by frame: animations 7106, 7108

// --- Pause screen ---------------------------------------------------------------------------------------

} // namespace tvn2::play
