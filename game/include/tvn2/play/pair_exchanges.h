// The section-5 words of the action handlers that run paired exchanges for human and computer
// participants alike: the hold exchange's animation tables (written by the attacker's first
// phase for its own slot), the direction, chance and animation tables and the double constants of
// the hold, approach and struggle handlers. Tables are game data loaded with the overlay; tests
// write synthetic values at these addresses.
//
// Index: hold exchange; pair approach; struggle.
#pragma once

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

// ActorSlot fields of the exchange.
namespace field {
inline constexpr std::uint32_t exchanges_left = 0x88; // s16, attacker
inline constexpr std::uint32_t presses = 0x8A;        // s16, defender
inline constexpr std::uint32_t exchange_index = 0x7B; // u8
inline constexpr std::uint32_t pair_flags = 0x2BA;    // u16
inline constexpr std::uint32_t length_short = 0x2CC;  // u8 animation length
inline constexpr std::uint32_t length = 0x2D0;        // u8 animation length
inline constexpr std::uint32_t hit_frame = 0x2D1;     // u8
inline constexpr std::uint32_t move_index = 0x2E8;    // s16
inline constexpr std::uint32_t kept_context = 0x290;  // u32 a context word kept by the defender
inline constexpr std::uint32_t target_heading = 0xA0; // s32
inline constexpr std::uint32_t side = 0x88;           // s16 0-3, approach
inline constexpr std::uint32_t frames = 0x2E;         // s16 approach frames, struggle time left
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
