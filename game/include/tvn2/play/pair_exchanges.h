// The section-5 words of the action handlers that run paired exchanges for human and computer
// participants alike: the hold exchange's animation tables (written by the attacker's first
// phase for its own slot), the direction, chance and animation tables and the double constants of
// the hold, approach and struggle handlers. Tables are game data loaded with the overlay; tests
// write synthetic values at these addresses.
//
// Index: hold exchange; pair approach; struggle.
#pragma once

#include "tvn2/play/actor_records.h"

#include <cstdint>

namespace tvn2::play::exchange {

// --- Hold exchange ---------------------------------------------------------------------------------
// Six u16 tables of four entries (one per attacker slot): the attacker's and the defender's
// animations of the three hold moves.
inline constexpr std::uint32_t hold_tables = 0x8015D9D0u;
inline constexpr std::uint32_t hold_table_size = 8;
constexpr std::uint32_t hold_entry(std::uint32_t table, std::uint32_t slot) {
    return hold_tables + hold_table_size * table + 2u * (slot & 3u);
}
inline constexpr std::uint32_t direction_bits = 0x80152DF0u;   // u16 by exchange or direction index
inline constexpr std::uint32_t reversal_chances = 0x80152E0Cu; // s16 by presses 0-5
inline constexpr std::uint32_t last_reversal_index = 5;
inline constexpr std::int16_t hold_moves[3] = {284, 285, 286};
inline constexpr std::uint32_t hold_sound = 300;
inline constexpr float approach_reach = 130.0f; // the attacker closes in to this far in front of B

// ActorSlot fields under the names the exchange gives them.
namespace field {
inline constexpr auto exchanges_left = slot_field::glide_counter; // attacker
inline constexpr auto presses = slot_field::turn_frames;          // defender
inline constexpr auto exchange_index = slot_field::exchange_index;
inline constexpr auto pair_flags = slot_field::pair_flags;
inline constexpr auto length_short = slot_field::animation_length;
inline constexpr auto length = slot_field::window_first; // read as the animation's length
inline constexpr auto hit_frame = slot_field::window_last;
inline constexpr auto move_index = slot_field::move_index;
inline constexpr auto kept_context = slot_field::kept_context; // defender
inline constexpr auto side = slot_field::glide_counter;        // 0-3, approach
inline constexpr auto frames = slot_field::work_counter;       // approach frames, struggle time left
} // namespace field

// Pair flags (+0x2BA) of the hold exchange.
namespace pair {
inline constexpr std::uint16_t next = 0x0001;     // the attacker wants its next exchange
inline constexpr std::uint16_t in_time = 0x0002;  // the defender acted in time
inline constexpr std::uint16_t hit = 0x0004;      // the attacker reached its hit frame
inline constexpr std::uint16_t reverses = 0x0008; // the defender reverses
} // namespace pair

// --- Pair approach ---------------------------------------------------------------------------------
inline constexpr std::uint32_t side_animations = 0x80152DFCu; // u16 by side 0-3
inline constexpr std::uint32_t close_mask = 0x8F1FEu;         // joint masks of the alignment step
inline constexpr std::uint32_t full_mask = 0xFFFFEu;
inline constexpr std::uint32_t landing_flags = 1024;

// --- Struggle ----------------------------------------------------------------------------------------
inline constexpr std::uint32_t press_chances = 0x80152E04u; // s16 by count 0-2
inline constexpr std::uint32_t escape_factor = 0x80155F28u; // double, against B's first damage factor
inline constexpr std::uint32_t resistance_base = 0x80155F58u, resistance_scale = 0x80155F60u; // doubles

} // namespace tvn2::play::exchange
