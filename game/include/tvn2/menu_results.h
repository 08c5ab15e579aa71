// Addresses of the menus' match results: the outcome number and the outcome record kept in the
// save, the simulated match, the entrants' tally rows and result matrix with screens 21 and 22,
// the league table, and the bracket's lines with their path animation.
//
// Index: outcomes | simulated match | tally rows and screens 21, 22 | league | bracket
#pragma once

#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/progress_record.h"
#include "tvn2/text.h"

#include <cstdint>

namespace tvn2::menu {

// --- Outcomes -----------------------------------------------------------------------------------
namespace outcomes {
// The outcome counters: 115 records of 10 bytes, for the duration of the outcome record.
inline constexpr std::uint32_t counter_records = 115u;
inline constexpr std::uint32_t counter_bytes = 10u;
inline constexpr std::uint32_t counter_block_bytes = counter_records * counter_bytes; // 1150
namespace counter {
inline constexpr std::uint32_t first = 0x0u;  // s16, class 0, at most 99
inline constexpr std::uint32_t second = 0x2u; // s16, class 1
inline constexpr std::uint32_t third = 0x4u;  // s16, class 2
inline constexpr std::uint32_t sum = 0x6u;    // s16
inline constexpr std::uint32_t share = 0x8u;  // s16, class-0 share in percent
} // namespace counter
inline constexpr std::int16_t counter_limit = 99;
// The match history: rows 0-24 of the SlotRowTable.
inline constexpr std::uint32_t history_row_bytes = entry_list_bytes;
inline constexpr std::uint32_t history_row_count = entry_list_history_rows;
namespace history = tvn2::menu::entry_list;
// Section-2 save routines, reached through the function lookup.
inline constexpr std::uint32_t load_counters = 0x800FB190u;  // (block): counters and history rows
inline constexpr std::uint32_t store_counters = 0x800FB324u; // (block): both into the save, written
} // namespace outcomes

// --- Simulated match ----------------------------------------------------------------------------
namespace simulation {
// The entrants are the play mode's SlotStatsRecords (play::match::stats_field), by the names of the
// simulation: state 0 is the pad's side of a record, state 1 the computer's.
inline constexpr std::uint32_t entrant_bytes = play::match::slot_stats_size;
namespace entrant {
namespace f = tvn2::play::match::stats_field;
inline constexpr std::uint32_t present0 = f::pad;                   // u8, took part in state 0
inline constexpr std::uint32_t present1 = f::computer;              // u8, state 1
inline constexpr std::uint32_t made1 = f::computer_wins;            // u8, eliminations made in state 1
inline constexpr std::uint32_t taken1 = f::computer_losses;         // u8, times eliminated in state 1
inline constexpr std::uint32_t by_entrant0 = f::pad_wins_over;      // u8 per entrant, state 0
inline constexpr std::uint32_t by_entrant1 = f::computer_wins_over; // u8 per entrant, state 1
inline constexpr std::uint32_t categories0 = f::pad_kinds;          // 4 u8
inline constexpr std::uint32_t categories1 = f::computer_kinds;     // 4 u8
inline constexpr std::uint32_t made_out0 = f::pad_out_wins;         // u8, made while already out, state 0
inline constexpr std::uint32_t made_out1 = f::computer_out_wins;    // u8, state 1
inline constexpr std::uint32_t made0 = f::pad_wins;                 // u8
inline constexpr std::uint32_t taken0 = f::pad_losses;              // u8
inline constexpr std::uint32_t last_member = f::record_index;       // s32, GlyphCache index
} // namespace entrant
inline constexpr std::uint32_t time_minutes = 0x800A314Au; // u16
inline constexpr std::uint32_t time_seconds = 0x800A314Cu; // u16
inline constexpr std::uint32_t result_value = 0x800A314Eu; // u16
inline constexpr std::uint32_t outcome_copy = 0x800A3150u; // u32
inline constexpr std::uint32_t minutes_byte = 0x8009C1A2u; // u8
inline constexpr std::uint32_t seconds_byte = 0x8009C1A3u; // u8
inline constexpr std::uint32_t side_bytes = 0x8009C1A4u;   // u8 per side
inline constexpr std::uint32_t side_p = 0x8009C1B0u;       // u16 per side
// The simulation reads the same counters per side.
inline constexpr std::uint32_t side_q = tvn2::progress_record::singles_matches; // u16 per side
// Section-4 data.
inline constexpr std::uint32_t finish_candidates = 0x8017078Cu;       // 9 u8
inline constexpr std::uint32_t finish_candidates_timed = 0x80170798u; // 9 u8
inline constexpr std::uint32_t time_bytes = 0x80170734u;              // u8 by rule byte 0x8009C1C0
inline constexpr std::uint32_t time_bytes_timed = 0x8017074Cu;        // u8 by the round time byte
inline constexpr std::uint32_t start_words = 0x8017544Cu;             // 4 s32
inline constexpr std::uint32_t state_words = 0x8017545Cu;             // 4 s32
inline constexpr std::uint32_t partner_field = 0x22u;                 // character field: partner index
} // namespace simulation

// --- Tally rows, result matrix, screens 21 and 22 -----------------------------------------------
namespace results {
inline constexpr std::uint32_t tally_rows = 0x80176328u; // ResultTallyRows: 4 rows of 25 u16
inline constexpr std::uint32_t tally_row_bytes = 50u;
inline constexpr std::uint32_t matrix = 0x80179068u; // PairMatrixWords: 4 rows of 11 words
inline constexpr std::uint32_t matrix_row_bytes = 44u;
inline constexpr std::uint32_t total_word = 10u; // word 10 of a matrix row
inline constexpr std::int32_t total_limit = 4000000;
inline constexpr std::uint32_t count_up_done = 0x0A00u; // (step << 8) | flag; step 10 finished
inline constexpr std::uint32_t screen21 = 21u, screen22 = 22u;
inline constexpr std::uint32_t count_up_node = 1u, start_node = 5u;
// The menu start's leave word, which the results screens use for their rating.
inline constexpr std::uint32_t rating_word = tvn2::menu::leave_word; // s32
// The count-up step, which nothing calls directly: it is reached through the function lookup.
inline constexpr std::uint32_t count_up_step = 0x8015F2A8u;
} // namespace results

// --- League -------------------------------------------------------------------------------------
namespace league {
inline constexpr std::uint32_t results_bytes = 240u; // 120 s16 results
} // namespace league

// --- Bracket ------------------------------------------------------------------------------------
namespace bracket {
inline constexpr std::uint32_t first_size = setup::state::first_column;   // s32 A
inline constexpr std::uint32_t second_size = setup::state::second_column; // s32 B, 0 one-sided
inline constexpr std::uint32_t alpha_byte = 0x0Fu;                        // u8
inline constexpr std::uint32_t fourth_pad_pressed = 0x8009B17Au;          // u16 PadState 3 +6
// BracketLineItem, 20 bytes.
inline constexpr std::uint32_t item_bytes = 20u;
namespace item {
inline constexpr std::uint32_t ax = 0x00u, ay = 0x04u, bx = 0x08u, by = 0x0Cu; // f32
inline constexpr std::uint32_t kind = 0x10u;                                   // u8: 0, 1 horizontal; 2, 3 vertical
inline constexpr std::uint32_t offsets = 0x11u;                                // u8 offset-set index
inline constexpr std::uint32_t lit = 0x12u;  // u8: 0 off, 1 by the data, 2 by the animation
inline constexpr std::uint32_t more = 0x13u; // u8: 1 the next item belongs to the list
} // namespace item
inline constexpr std::uint32_t first_lists = 0x801718A8u;     // word per A: first item
inline constexpr std::uint32_t second_lists = 0x801718CCu;    // word per B
inline constexpr std::uint32_t side_table_entries = 9u;       // sizes 0-8
inline constexpr std::uint32_t first_offsets_h = 0x80171560u; // word: offset-set base, kinds 0/1
inline constexpr std::uint32_t first_offsets_v = 0x801717F4u; // kinds 2/3
inline constexpr std::uint32_t second_offsets_h = 0x80171760u;
inline constexpr std::uint32_t second_offsets_v = 0x8017187Cu;
inline constexpr std::uint32_t offset_set_bytes = 64u;
inline constexpr std::uint32_t corners = 0x80171410u;   // word per kind: 8 (x, y) s32 pairs
inline constexpr std::uint32_t colours_h = 0x80171190u; // 8 vertices x 4 s32 (R, G, B, A)
inline constexpr std::uint32_t colours_v = 0x80171210u;
inline constexpr std::uint32_t colours_h_lit = 0x80171290u;
inline constexpr std::uint32_t colours_v_lit = 0x80171310u;
inline constexpr std::uint32_t toggle = 0x801718F0u; // bit 0: lit lines shown, animation on
// BracketAnimState.
inline constexpr std::uint32_t anim_total = 0x801718F8u;
inline constexpr std::uint32_t anim_first = 0x801718FCu;
inline constexpr std::uint32_t anim_second = 0x80171900u;
inline constexpr std::uint32_t anim_step = 0x80171904u;   // 0 .. T-2, -1 all played
inline constexpr std::uint32_t anim_frame = 0x80171908u;  // 0-64
inline constexpr std::uint32_t anim_choice = 0x8017190Cu; // 0 none, 1 first, 2 second
inline constexpr std::uint32_t step_frames = 64u, half_frames = 32u;
// BracketMatchSlot, 20 bytes: working array and template by T.
inline constexpr std::uint32_t working_slots = 0x801715DCu;
inline constexpr std::uint32_t template_slots = 0x80171598u;
inline constexpr std::uint32_t slot_tables_entries = 17u; // totals 0-16
inline constexpr std::uint32_t match_slot_bytes = 20u;
namespace match_slot {
inline constexpr std::uint32_t first = 0x00u, second = 0x04u, winner = 0x08u; // s32
inline constexpr std::uint32_t next = 0x0Cu;                                  // s32, -1 the final
inline constexpr std::uint32_t place = 0x10u; // s32: 0 first of the next match, else second
} // namespace match_slot
// BracketPathRecord, 16 bytes per member of a side, by the side's size.
inline constexpr std::uint32_t path_records = 0x80171574u;
inline constexpr std::uint32_t path_record_bytes = 16u;
namespace path {
inline constexpr std::uint32_t done_first = 0x0u, done_second = 0x4u; // s32 segments done
inline constexpr std::uint32_t count = 0x8u;                          // s32
inline constexpr std::uint32_t segments = 0xCu;                       // two s32 item indexes each
} // namespace path
// The anchor blocks by side size (3-8), and the match map of a two-sided bracket by total (9-16).
inline constexpr std::uint32_t anchor_entry_bytes = 80u;
inline constexpr std::uint32_t first_anchor_blocks[] = {0x801719D0u, 0x80171A84u, 0x80171B88u,
                                                        0x80171CDCu, 0x80171E80u, 0x80172074u}; // n = 3-8
inline constexpr std::uint32_t second_anchor_blocks[] = {0,           0x801722B8u, 0x801723BCu,
                                                         0x80172510u, 0x801726B4u, 0x801728A8u}; // n = 3-8
inline constexpr std::uint32_t pair_tables[] = {0x80171914u, 0x80171924u, 0x80171934u, 0x80171948u,
                                                0x8017195Cu, 0x80171974u, 0x8017198Cu, 0x801719A8u}; // T = 9-16
// The three commands after each quad's four vertices.
inline constexpr std::uint32_t vertex_load = 0x01004008u;
inline constexpr std::uint32_t combine_w0 = 0xFC51FEA3u, combine_w1 = 0x44FE773Bu;
inline constexpr std::uint32_t quad_w0 = frontend::quad_w0, quad_w1 = frontend::quad_w1;
} // namespace bracket

} // namespace tvn2::menu
