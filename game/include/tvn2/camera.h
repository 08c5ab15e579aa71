// Fixed guest addresses of the camera: the matrices, eye and target of the last set-up, its
// counter and the tint flag, and the ROM constants of the horizon row.
#pragma once

#include <cstdint>

namespace tvn2 {

inline constexpr std::uint32_t projection_matrix = 0x8006FE10u;   // 4x4 floats
inline constexpr std::uint32_t look_at_matrix = 0x8006FE50u;      // 4x4 floats
inline constexpr std::uint32_t camera_eye = 0x8006FE90u;          // 3 floats
inline constexpr std::uint32_t camera_target = 0x8006FE9Cu;       // 3 floats
inline constexpr std::uint32_t camera_update_count = 0x8003FDB8u; // u16
inline constexpr std::uint32_t tint_active_flag = 0x8003FDB2u;    // u16

// Doubles of the main segment's data.
inline constexpr std::uint32_t horizon_distance = 0x8004AA18u;  // K1
inline constexpr std::uint32_t horizon_far_limit = 0x8004AA20u; // K2
inline constexpr std::uint32_t horizon_row_scale = 0x8004AA28u; // K3

// The fixed lens.
inline constexpr std::uint32_t fixed_lens_fov_bits = 0x42040000u;    // 33.0
inline constexpr std::uint32_t fixed_lens_aspect_bits = 0x3FAAAAABu; // 4/3
inline constexpr std::uint32_t fixed_lens_near_bits = 0x41800000u;   // 16.0
inline constexpr std::uint32_t fixed_lens_far_bits = 0x46000000u;    // 8192.0
inline constexpr std::uint32_t float_one_bits = 0x3F800000u;

} // namespace tvn2
