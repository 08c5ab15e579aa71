// Fixed guest addresses of the strikes of the 3D play overlay: the joint radii of the four slots
// (run-time memory filled by the match flow), the zone lists and constants of the strike-target
// search, the meter bands and weight rows of the landed-strike resolution, and the limit of the
// search's walk of a joint list. Tables and constants are game data loaded with the overlay;
// their values are never compiled in.
//
// Index: joint radii; strike search; landed strikes.
#pragma once

#include <cstdint>

namespace tvn2::play::strike {

// --- Joint radii -------------------------------------------------------------------------------------
inline constexpr std::uint32_t joint_radii = 0x801758E0u; // 25 x f32 per slot
inline constexpr std::uint32_t joint_radii_stride = 100;
inline constexpr std::int32_t zone_count = 25; // radii (and zone lists) 0..24

constexpr std::uint32_t joint_radius(std::uint32_t slot, std::uint32_t n) {
    return joint_radii + joint_radii_stride * slot + 4u * n;
}

// --- Strike search -------------------------------------------------------------------------------------
inline constexpr std::uint32_t zone_lists = 0x80153A28u;    // u32 address of a joint list by zone
inline constexpr std::uint32_t height_factor = 0x80157500u; // f64, classes 23 and 24
inline constexpr std::uint8_t joint_list_end = 0xFF;
inline constexpr std::uint32_t joint_list_limit = 20;         // joints read from one list at most
inline constexpr std::int32_t joint_count = 20;               // joint points 0..19
inline constexpr std::uint32_t far_reach_bits = 0x43AF0000u;  // f32 350.0, class 3
inline constexpr std::uint32_t near_reach_bits = 0x43340000u; // f32 180.0

// --- Landed strikes -----------------------------------------------------------------------------------
inline constexpr std::uint32_t meter_bands = 0x80153A80u;     // 4 x s16 thresholds
inline constexpr std::uint32_t low_joint_limit = 0x80157570u; // f64, z of joint point 1
namespace row {                                               // weighted reaction rows, 4 x s16 weights each
inline constexpr std::uint32_t raised = 0x80153B60u;          // + 4b, H bit 6
inline constexpr std::uint32_t lying_struck = 0x80153AF0u;    // + 4b, +0x5C bit 11
inline constexpr std::uint32_t lying_bit2 = 0x80153B00u;
inline constexpr std::uint32_t lying_soft = 0x80153B04u;
inline constexpr std::uint32_t lying = 0x80153AE0u;           // + 4b
inline constexpr std::uint32_t action54_struck = 0x80153B18u; // + 4b
inline constexpr std::uint32_t action54_bit2 = 0x80153B28u;
inline constexpr std::uint32_t action54_soft = 0x80153B2Cu;
inline constexpr std::uint32_t action54 = 0x80153B08u;        // + 4b
inline constexpr std::uint32_t action53_struck = 0x80153B48u; // + 4b
inline constexpr std::uint32_t action53_bit2 = 0x80153B58u;
inline constexpr std::uint32_t action53_soft = 0x80153B5Cu;
inline constexpr std::uint32_t action53 = 0x80153B30u; // + 6b
inline constexpr std::uint32_t struck = 0x80153AC8u;   // + 4b
inline constexpr std::uint32_t bit2 = 0x80153AD8u;
inline constexpr std::uint32_t soft = 0x80153ADCu;
inline constexpr std::uint32_t by_chain = 0x80153A78u; // + 4b + 16 x hit-chain count
} // namespace row
inline constexpr std::uint32_t counter_sound = 300;

} // namespace tvn2::play::strike
