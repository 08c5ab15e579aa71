// The section-5 data that the computer opponents' pressing command handlers read: the button
// lists and their thresholds, the chance-scaling tables, the line-up and wait distances and the
// direction tables. All of it is game data loaded with the overlay; tests write synthetic values
// at these addresses.
//
// Index: button lists; scaled chances; line-ups; reaction factor; waits and returns.
#pragma once

#include "tvn2/play/ai.h"              // the button bits
#include "tvn2/play/ai_command_data.h" // the shared direction tables (AiZoneButtons)

#include "tvn2/play/actor_records.h"

#include <cstdint>

namespace tvn2::play::ai {

// Actor words the handlers read, under the names the handlers give them.
namespace press_field {
inline constexpr auto flag_word = slot_field::flag_word;                // self flags (bits 0, 2, 7, 8, 28)
inline constexpr auto directions = slot_field::motion_result;           // direction bits in button form
inline constexpr auto directions_high = slot_field::motion_result_high; // their upper halfword, tested alone
inline constexpr auto side_bits = slot_field::mate_hold_bits;           // bits 0-1
inline constexpr auto strike_start = slot_field::window_first;
inline constexpr auto current_move = slot_field::move_descriptor; // the MoveDescriptor being played
inline constexpr auto points = slot_field::points;
inline constexpr auto rank = profile_field::bonus_index; // s8 of the ParticipantProfile
} // namespace press_field

// --- Button lists ------------------------------------------------------------------------------------
namespace button_list {
struct KeyList {
    std::uint32_t at;
    std::uint32_t count; // 4-byte entries {s16 move key, u16 buttons}
};
inline constexpr KeyList situation37 = {0x801531B0u, 4};
inline constexpr KeyList bit8_bit7_bit2 = {0x8015325Cu, 2};
inline constexpr KeyList bit8_bit7 = {0x80153254u, 2};
inline constexpr KeyList bit8_bit2 = {0x8015324Cu, 2};
inline constexpr KeyList bit8 = {0x80153244u, 2};
inline constexpr KeyList plain = {0x801531C0u, 8};
inline constexpr KeyList marked_styled = {0x80153210u, 9};
inline constexpr KeyList marked = {0x801531F0u, 8};
inline constexpr KeyList bit7_bit2 = {0x80153234u, 4};
inline constexpr KeyList bit7 = {0x801531E0u, 4};
inline constexpr KeyList b_step = {0x801532ACu, 5};
inline constexpr std::uint32_t thresholds = 0x801532C0u; // s16 T[12], T[10 - p] for p -1..10
inline constexpr std::uint32_t second_flag = 0x80000u;   // MoveDescriptor +0x1C
} // namespace button_list

// --- Scaled chances ----------------------------------------------------------------------------------
namespace scaled_chance {
inline constexpr std::uint32_t by_b36 = 0x801532E8u;                                // f32 by s8 0x80175B69
inline constexpr std::uint32_t by_b37 = 0x801532D4u;                                // f32 by s8 0x80175AB8
inline constexpr std::uint32_t middle_low = 0x80156530u, middle_high = 0x80156538u; // doubles, value 65..127
inline constexpr std::uint32_t low_low = 0x80156540u, low_high = 0x80156548u;       // doubles, value <= 64
inline constexpr std::uint32_t boost = 0x80156550u;                                 // double
inline constexpr std::uint32_t c_pairs = 0x801532F4u;                               // 9 x {s32 bonus, s32 chance}
inline constexpr std::uint32_t c_pair_count = 9;
} // namespace scaled_chance

// --- Line-ups ----------------------------------------------------------------------------------------
namespace line_up {
inline constexpr std::uint32_t near_z = 0x80156618u, switch_z = 0x80156620u, guard_reach = 0x80156628u,
                               hold_reach = 0x80156630u, strike_reach = 0x80156638u;
inline constexpr std::uint32_t tail54_reach = 0x80156640u;
inline constexpr std::uint32_t far_z = 0x80156660u, wide_x = 0x80156668u, room_low = 0x80156670u,
                               room_high = 0x80156678u, room_limit = 0x80156680u, entry_reach = 0x80156688u,
                               tail_reach = 0x80156690u;
inline constexpr std::uint32_t corner = 0x80156698u, far_side = 0x801566A0u, x_window = 0x801566A8u,
                               z_window = 0x801566B0u, right_limit = 0x801566B8u, left_limit = 0x801566C0u;
inline constexpr std::uint32_t side_reach = 0x801566D0u;
} // namespace line_up

// --- Reaction factor ---------------------------------------------------------------------------------
namespace reaction_factor {
inline constexpr std::uint32_t slope = 0x80156940u;  // double
inline constexpr std::uint32_t boost = 0x80156720u;  // double
inline constexpr std::uint32_t second = 0x80156728u; // double
} // namespace reaction_factor

// --- Waits and returns -------------------------------------------------------------------------------
namespace wait {
inline constexpr std::uint32_t chances = 0x80153370u; // s16 by s8 0x80175140
inline constexpr std::uint32_t rise_reach = 0x80156A40u, counter_reach = 0x80156A48u, walk_reach = 0x80156B20u,
                               edge_reach = 0x80156BC8u, down_reach = 0x80156BD0u;
inline constexpr std::uint32_t return_reach = 0x80156A70u;
} // namespace wait

} // namespace tvn2::play::ai
