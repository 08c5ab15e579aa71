// The match-level state of the 3D play overlay and the main-segment records through which the
// front end hands a match over and reads its result: the flow, count, countdown and pool words
// of the overlay's BSS, the clocks, the result records (CarryOverRecord, MatchResultEntry,
// SlotStatsRecord), the per-slot hand-over tables, the bits of the match type and rule words,
// and the section-5 tables the match flow reads (game data loaded with the overlay).
//
// Index: overlay words; clocks; main-segment hand-over; result records; type and rule bits;
// match-flow tables; meter and effect tables; routines.
#pragma once

#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

namespace tvn2::play::match {

// --- Overlay words (BSS) -----------------------------------------------------------------------
inline constexpr std::uint32_t flow_state = 0x8015DBA0u;        // s32 MatchFlowState 0..10
inline constexpr std::uint32_t opening_frames = 0x8015DB90u;    // s32 frames of states 1, 7, 8
inline constexpr std::uint32_t display_frames = 0x8015DB94u;    // s32 frames of states 3..6
inline constexpr std::uint32_t decided_slot = 0x8015DB98u;      // s32, -1 none
inline constexpr std::uint32_t update_start_slot = 0x8015DB9Cu; // s32 UpdateStartSlot
inline constexpr std::uint32_t last_count = 0x8015DBA4u;        // s32 last count shown
inline constexpr std::uint32_t counting_slot = 0x8015DBA8u;     // s32, -1 none
inline constexpr std::uint32_t points_difference = 0x8015DBACu; // s32 scaled
inline constexpr std::uint32_t abandoned = 0x8015DBB0u;         // s32 1: no carry-over written
inline constexpr std::uint32_t pool_size = 0x8015DBB4u;         // s32 ParticipantPool size
inline constexpr std::uint32_t pool_next = 0x8015DBB8u;         // s32 next pool index
inline constexpr std::uint32_t countdown_clock = 0x8015DBBCu;   // MatchClock
inline constexpr std::uint32_t first_winner = 0x80174EF8u;      // s32
inline constexpr std::uint32_t period_counter = 0x80174EFCu;    // s32 PeriodCounter
inline constexpr std::uint32_t countdown_value = 0x80175120u;   // s32 CountdownValue
inline constexpr std::uint32_t selection_ids = 0x80175124u;     // 4 x s16, -1 empty
inline constexpr std::uint32_t status = 0x80175791u;            // u8 MatchStatus
inline constexpr std::uint32_t action_history = 0x80175798u;    // 4 x 16 x s16
inline constexpr std::uint32_t history_length = 16;
inline constexpr std::uint32_t event_bits = 0x80175848u;       // u16 match event bits
inline constexpr std::uint32_t cleared_halfword = 0x80175B50u; // u16, 0 at set-up
inline constexpr std::uint32_t order_words = 0x80175B58u;      // 4 x s32

// MatchStatus bits.
namespace status_bit {
inline constexpr std::uint8_t period_time_over = 0x04;
inline constexpr std::uint8_t next_period = 0x08;
inline constexpr std::uint8_t demo_time_over = 0x10;
inline constexpr std::uint8_t show_caption = 0x20;
inline constexpr std::uint8_t result_shown = 0x40;
inline constexpr std::uint8_t match_over = 0x80;
} // namespace status_bit

// --- Clocks (MatchClock: s32 minutes, seconds, frames) -----------------------------------------
inline constexpr std::uint32_t clock_size = 12;
inline constexpr std::uint32_t count_clocks = 0x80175A78u; // one per slot
inline constexpr std::uint32_t match_clock = 0x80175AACu;
inline constexpr std::uint32_t untimed_clock = 0x8016C138u; // shown without a time limit
namespace clock_field {
inline constexpr std::uint32_t minutes = 0x0, seconds = 0x4, frames = 0x8;
}

// --- Main-segment hand-over -------------------------------------------------------------------
inline constexpr std::uint32_t pad_indexes = 0x80005B58u;    // 4 x s32
inline constexpr std::uint32_t pad_controlled = 0x8009B0CCu; // 4 x u8
inline constexpr std::uint32_t group_sizes = 0x8009B0D0u;    // 4 x u8
inline constexpr std::uint32_t packed_definition_offset = 200;
inline constexpr std::int32_t pool_table_ids = 40; // ids the pool table holds

// True while the pool has a participant left at index `next`: below the pool's size and inside
// its table. Size and index are guest words; a size beyond the table ends the pool there.
constexpr bool pool_has(std::int32_t next, std::int32_t size) {
    return next >= 0 && next < size && next < pool_table_ids;
}

// --- Result records ---------------------------------------------------------------------------
namespace carry_field {
inline constexpr std::uint32_t meter1 = 0; // u8 low byte of +0x26
// Bytes 1..5 hold the slot's factors in this order.
inline constexpr SlotField<4> factor_order[5] = {slot_field::factors[0], slot_field::factors[2], slot_field::factors[3],
                                                 slot_field::factors[1], slot_field::factors[4]};
inline constexpr std::uint32_t flags = 6; // u8: 2 for +0x75 bit 0, OR 1 for +0x75 bit 1
inline constexpr std::uint32_t hurt = 7;  // u8 +0x7C
} // namespace carry_field
inline constexpr std::uint32_t summary = 0x8009C1A0u;            // 8 bytes of a decided match
inline constexpr std::uint32_t result_entries = 0x800A3148u;     // MatchResultEntry list
inline constexpr std::uint32_t result_entry_count = 0x800A33E4u; // u16
namespace entry_field {
inline constexpr std::uint32_t period = 0x0;    // s16
inline constexpr std::uint32_t minutes = 0x2;   // s16
inline constexpr std::uint32_t seconds = 0x4;   // s16
inline constexpr std::uint32_t finishing = 0x6; // u16, 0xFFFF none
inline constexpr std::uint32_t flags = 0x8;     // u32 MatchResultFlags
} // namespace entry_field
inline constexpr std::uint32_t result_flags = 0x8009D5DCu; // u32 MatchResultFlags
inline constexpr std::uint32_t slot_stats = 0x8009FCE0u;   // SlotStatsRecord[4]
inline constexpr std::uint32_t slot_stats_size = 28;
namespace stats_field {
inline constexpr std::uint32_t pad = 0x00, computer = 0x01;
inline constexpr std::uint32_t computer_wins = 0x02, computer_losses = 0x03;
inline constexpr std::uint32_t pad_wins_over = 0x04, computer_wins_over = 0x08;
inline constexpr std::uint32_t pad_kinds = 0x0C, computer_kinds = 0x10; // 4 bytes: 0x2000, 0x1000, 0x8000, 0x10000
inline constexpr std::uint32_t pad_out_wins = 0x14, computer_out_wins = 0x15;
inline constexpr std::uint32_t pad_wins = 0x16, pad_losses = 0x17;
inline constexpr std::uint32_t record_index = 0x18; // u32
} // namespace stats_field

// --- MatchTypeFlags and MatchRuleFlags bits ---------------------------------------------------
namespace type_bit {
inline constexpr std::uint32_t partner_team = 0x100, two_team = 0x200, pool = 0x400, points_decide = 0x800;
inline constexpr std::uint32_t once_partner = 0x1000, demonstration = 0x8000, pool_placed = 0x10000;
inline constexpr std::uint32_t grouped = 0x40000, simulated = 0x80000;
inline constexpr std::uint32_t one_elimination = 0x10300;
} // namespace type_bit
namespace rule_bit {
inline constexpr std::uint32_t no_countdown = 0x04, shortened = 0x08, all_active = 0x40, outside_play = 0x100;
inline constexpr std::uint32_t late_partner = 0x200;
inline constexpr std::uint32_t points_decide = 0x4000, periods = 0x10000, period_end_in_49 = 0x20000;
inline constexpr std::uint32_t fast_count = 0x80000;
} // namespace rule_bit

// --- Match-flow tables (section-5 data) -------------------------------------------------------
inline constexpr std::uint32_t caption_words = 0x80153760u;    // u32 by decided slot
inline constexpr std::uint32_t time_limits = 0x80153770u;      // s8 minutes by time-limit code
inline constexpr std::uint32_t countdown_starts = 0x80153780u; // s8 by countdown rule
inline constexpr std::uint32_t period_lengths = 0x80153784u;   // s8 minutes by period-length code
inline constexpr std::uint32_t period_counts = 0x80153790u;    // s8 by period-count code
inline constexpr std::uint32_t team_masks = 0x8015379Cu;       // u32 per slot
inline constexpr std::uint32_t winner_bits = 0x801537ACu;      // u16 per slot
inline constexpr std::uint32_t loser_bits = 0x801537B4u;       // u16 per slot
inline constexpr std::uint32_t period_places = 0x801537BCu;    // {s32 x, s32 z} per slot (floats)
inline constexpr std::uint32_t count_sounds = 0x801537DAu;     // s16 by second
inline constexpr std::uint32_t rank_values = 0x801537E4u;      // s16 by rank code
inline constexpr std::uint32_t computer_masks = 0x801537F0u;   // u32 per slot
inline constexpr std::uint32_t partner_places = 0x80153800u;   // {x, z} per slot
inline constexpr std::uint32_t lone_place = 0x80153808u;       // {x, z}
inline constexpr std::uint32_t pool_places = 0x80153820u;
inline constexpr std::uint32_t four_places = 0x80153840u;
inline constexpr std::uint32_t even_places = 0x80153860u;
inline constexpr std::uint32_t odd_places = 0x80153880u;
inline constexpr std::uint32_t waiting_places = 0x801538A0u;
inline constexpr std::uint32_t pool_opponents = 0x801538C0u;      // s8 per slot
inline constexpr std::uint32_t carried_result_bits = 0x801538C4u; // u32 per slot
inline constexpr std::uint32_t meter_event_bits = 0x80153900u;    // u16 per slot
inline constexpr std::uint32_t meter_once_bits = 0x80153904u;     // u16 per slot
inline constexpr std::uint32_t partner_entry_bits = 0x80153910u;  // u16 by leader
inline constexpr std::uint32_t low_factor = 0x80157040u;          // f64
inline constexpr std::uint32_t difference_scale = 0x80157048u;    // f64
inline constexpr std::uint32_t simulated_scale = 0x80157050u;     // f64

// --- Meter, effect, counter and outcome tables (section-5 data) -------------------------------
inline constexpr std::uint32_t effect_k1 = 0x80156EE0u, effect_k2 = 0x80156EE8u, effect_k3 = 0x80156EF0u; // f64
inline constexpr std::uint32_t meter2_adjustments = 0x801535C0u;                   // s8 by profile +5
inline constexpr std::uint32_t factor_bonus = 0x801535C4u;                         // 3 x f32 a row
inline constexpr std::uint32_t hit_thresholds = 0x801535E8u;                       // {s16 threshold, s16 value}
inline constexpr std::uint32_t counter_k4 = 0x80156F20u, counter_k5 = 0x80156F28u; // f64
inline constexpr std::uint32_t outcome_constants = 0x80156F88u;                    // Ka..Kg, f64 8 apart
inline constexpr std::uint32_t meter2_chances = 0x80153B70u; // {s16 threshold, s16 chance}, ends at -1
inline constexpr std::uint32_t tally_rings = 0x8015DA90u;    // 30 x 2 bytes per slot
inline constexpr std::uint32_t tally_ring_size = 60;
inline constexpr std::uint32_t tally_entries = 30;

} // namespace tvn2::play::match
