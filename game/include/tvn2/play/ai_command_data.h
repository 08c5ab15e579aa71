// The section-5 data and work words of the computer opponents' command handlers: the range and
// edge-walk strikes, the press-and-follow and hand-over handlers, the frame-timed responses and
// the situation-13 press cycle. Tables and constants are game data loaded with the overlay; the
// work words are BSS shared by every computer participant. Tests write synthetic values here.
#pragma once

#include "tvn2/play/ai.h"
#include "tvn2/play/ring_motion.h"

#include <cstdint>

namespace tvn2::play::ai {

// --- Shared direction tables (and AiZoneButtons, zone_buttons in ring_motion.h) --------------------
inline constexpr std::uint32_t main_buttons = 0x80153C58u;     // u16 x 4 main-direction buttons: side 0-3 inward
inline constexpr std::uint32_t side_buttons = 0x80153C60u;     // u16 x 4
inline constexpr std::uint32_t direction_angles = 0x80153C70u; // s32 x 8 DirectionAngles

// --- Range strikes ------------------------------------------------------------------------------------
namespace strike_data {
// The reach of each handler's prepared move (f32 BSS words).
inline constexpr std::uint32_t reach_prepared = 0x8015DA08u; // func_8010FBF8
inline constexpr std::uint32_t reach_backing = 0x8015DA0Cu;  // func_801100D8
inline constexpr std::uint32_t reach_axis = 0x8015DA14u;     // func_801104E4
inline constexpr std::uint32_t reach_listed = 0x8015DA44u;   // func_8011EBA4
// {close, reach} double pairs.
inline constexpr std::uint32_t first_close = 0x80156320u, first_reach = 0x80156328u;       // func_8010E4F0
inline constexpr std::uint32_t prepared_close = 0x801563E8u, prepared_reach = 0x801563F0u; // func_8010FBF8
inline constexpr std::uint32_t backing_out = 0x801563F8u, backing_room = 0x80156400u;      // func_801100D8
inline constexpr std::uint32_t backing_close = 0x80156408u, backing_reach = 0x80156410u;
inline constexpr std::uint32_t listed_close = 0x80156AD0u, listed_reach = 0x80156AD8u; // func_8011EBA4
inline constexpr std::uint32_t listed_moves = 0x8015339Cu; // 4 x {s16 command, s16 reach key, u16 buttons}
} // namespace strike_data

// --- Edge-walk strikes ----------------------------------------------------------------------------------
struct EdgeWalkData {
    std::uint32_t selector;                        // s32 BSS word, side 0-3
    std::uint32_t k0, k1, room_limit;              // doubles
    std::uint32_t cross_table;                     // s32 x 4
    std::uint32_t side_first, side_second;         // u16 x 4 each
    std::uint32_t cross_k0, cross_k1, cross_limit; // doubles
    std::uint32_t level_limit;                     // double
    std::uint32_t close, reach;                    // doubles of the strike
};
inline constexpr EdgeWalkData edge_walk_facing = {0x8015DA00u, 0x80156350u, 0x80156358u, 0x80156360u, 0x80153078u,
                                                  0x80153068u, 0x80153070u, 0x80156368u, 0x80156370u, 0x80156378u,
                                                  0x80156380u, 0x80156388u, 0x80156390u}; // func_8010E7A8
inline constexpr EdgeWalkData edge_walk_prepared = {0x8015DA10u, 0x80156438u, 0x80156440u, 0x80156448u, 0x80153138u,
                                                    0x80153128u, 0x80153130u, 0x80156450u, 0x80156458u, 0x80156460u,
                                                    0x80156468u, 0x80156470u, 0x80156478u}; // func_801104E4

// --- Press-and-follow, hand-over and resume -----------------------------------------------------------
namespace press_data {
inline constexpr std::uint32_t first_reach = 0x80156318u;                           // func_8010DF54
inline constexpr std::uint32_t listed_far = 0x80156398u, listed_near = 0x801563A0u; // func_8010F0A8
inline constexpr std::uint32_t second_far = 0x801563E0u;                            // func_8010F9D8
inline constexpr std::uint32_t low_reach = 0x801564D0u;                             // func_801119A4
inline constexpr std::uint32_t facing_moves = 0x80153188u;                          // s16 x 8, func_80111E88
inline constexpr std::uint32_t centre_x = 0x8015DA48u, centre_z = 0x8015DA50u;      // f32 BSS, func_8011EEE4
inline constexpr std::uint32_t drag_moves = 0x801533B4u;                            // 8 x {s16 move, s16 command}
inline constexpr std::uint32_t drag_far = 0x80156AE0u, drag_near = 0x80156AE8u, drag_close = 0x80156AF0u;
inline constexpr std::uint32_t partner_bytes[2] = {rating::b30, rating::b31};
} // namespace press_data

// --- Edge hand-over ------------------------------------------------------------------------------------
namespace edge_data {
inline constexpr std::uint32_t hand_ka = 0x80156480u, hand_kb = 0x80156488u, hand_limit = 0x80156490u;
inline constexpr std::uint32_t pick_ka = 0x80156498u, pick_kb = 0x801564A0u;
inline constexpr std::uint32_t pick_near = 0x801564A8u, pick_room = 0x801564B0u, pick_depth = 0x801564B8u;
inline constexpr std::uint32_t pick_lists[2] = {0x80153148u, 0x80153168u}; // 8 x {s16 move key, s16 command}
} // namespace edge_data

// --- Frame-timed responses -------------------------------------------------------------------------------
namespace timed_data {
inline constexpr std::uint32_t press_chances = 0x80153380u; // s16 x 4 by hold count
inline constexpr std::uint32_t stick_factors = 0x80153388u; // f32 by rating byte b39
} // namespace timed_data

// --- Situation 13 --------------------------------------------------------------------------------------
namespace s13 {
inline constexpr std::uint32_t bases = 0x80153198u, spreads = 0x801531A4u;        // u16 x 6 by weight / 3
inline constexpr std::uint32_t direction_candidates = 0x80153294u;                // 3 x s8 by heading direction
inline constexpr std::uint32_t side_candidates = 0x8015327Cu;                     // 3 x s8 by heading direction
inline constexpr std::uint32_t point_low = 0x80156500u, point_high = 0x80156508u; // doubles
inline constexpr std::uint32_t first_near = 0x80156510u, first_far = 0x80156518u;
inline constexpr std::uint32_t second_near = 0x80156520u, second_far = 0x80156528u;
inline constexpr std::uint32_t point_side = 0x80090782u; // s16 per slot (1096 bytes a slot)
inline constexpr std::int16_t point_value = 0x101D;
inline constexpr std::uint32_t near_z = 0x801564F0u, near_z_second = 0x801564F8u;    // doubles
inline constexpr std::uint32_t chances_113 = 0x80153264u, chances_114 = 0x80153270u; // u16 by b38
} // namespace s13

} // namespace tvn2::play::ai
