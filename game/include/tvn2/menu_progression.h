// Fixed guest addresses of the menus' progression mode (mode kind 1): the ProgressRecord with its
// two rankings, result records and opponent slots; the section-4 tables the rankings start from
// and are grouped, tiered and weighted by; the drawn-participant bits; the stage match rows; the
// unlock condition scripts and the unlock matches.
//
// Index: progress record | ranking tables | drawn bits | stage rows | unlock scripts and matches
#pragma once

#include "tvn2/menu_commands.h"

#include <cstdint>

namespace tvn2::menu::progress {

// --- ProgressRecord (main-segment BSS) ------------------------------------------------------------
inline constexpr std::uint32_t record = tvn2::menu::results_member;
inline constexpr std::uint32_t record_bytes = 0x1E2u;
inline constexpr std::uint32_t character = tvn2::menu::results_member;      // u16 chosen character code
inline constexpr std::uint32_t partner = 0x8009C1CAu;        // u16 its partner's code
inline constexpr std::uint32_t side_a = 0x8009C1CCu;         // u16 codes of the current match's sides
inline constexpr std::uint32_t side_b = 0x8009C1CEu;
inline constexpr std::uint32_t character_byte = 0x8009C1D0u; // u8 control byte of the character
inline constexpr std::uint32_t partner_byte = 0x8009C1D1u;
inline constexpr std::uint32_t stage = tvn2::menu::results_code_byte;          // u8, 44 and above: finished
inline constexpr std::uint32_t previous_stage = 0x8009C1D3u;
inline constexpr std::uint32_t start_byte = 0x8009C1D4u;
inline constexpr std::uint32_t results = 0x8009C1D6u;        // 5 u8 result flags
inline constexpr std::uint32_t paired_result = results + 1;
inline constexpr std::uint32_t result_count = 5u;
inline constexpr std::uint8_t result_met = 5u;
inline constexpr std::uint32_t singles = 0x8009C1DBu;        // SinglesRanking: CharacterCodeList indexes, 0 empty
inline constexpr std::uint32_t singles_places = 40u;
inline constexpr std::uint32_t singles_results = 0x8009C204u; // 6-byte result record per place
inline constexpr std::uint32_t pairs = 0x8009C2F4u;           // PairRanking: pair p at +2p (first, second)
inline constexpr std::uint32_t pair_places = 18u;
inline constexpr std::uint32_t pair_bytes = 2u * pair_places;
inline constexpr std::uint32_t pairs_results = 0x8009C318u;
inline constexpr std::uint32_t own_singles = 0x8009C384u; // the character's own result records
inline constexpr std::uint32_t own_pairs = 0x8009C38Au;
inline constexpr std::uint32_t own_bytes = 18u;           // both and their sum, cleared at a start
inline constexpr std::uint32_t counter = 0x8009C38Eu;     // u16 progression counter
inline constexpr std::uint32_t nibbles = 0x8009C396u;     // 6 bytes
inline constexpr std::uint32_t opponents = tvn2::menu::results_bytes;   // OpponentSlotBytes: slot 0, 1/2 first, 1/2 second
inline constexpr std::uint32_t recent_picks = 0x8009C3A1u; // 8 u8 flag numbers, newest first, 0xFF none
inline constexpr std::uint32_t recent_pick_count = 8u;
namespace result { // the 6-byte result record
inline constexpr std::uint32_t wins = 0u, losses = 1u, draws = 2u, ratio = 4u; // ratio: u16
inline constexpr std::uint32_t bytes = 6u;
} // namespace result
// Match counters beside the record that operation 15 of the unlock scripts reads.
inline constexpr std::uint32_t singles_matches = 0x8009C1B8u; // u16
inline constexpr std::uint32_t pair_matches = 0x8009C1BAu;    // u16
// Not in a ranking: the flat place a look-up gives.
inline constexpr std::uint32_t unranked_single = singles_places;
inline constexpr std::uint32_t unranked_pair = pair_places;

// --- Ranking tables (section-4 data) --------------------------------------------------------------
inline constexpr std::uint32_t level_table = 0x8017017Cu;    // ProgressLevelTable: 40 x {u8 place, -, u16 weight}
inline constexpr std::uint32_t pair_seeds = 0x80170230u;     // PairSeedTable: 18 x {u8, u8, u16 weight}
inline constexpr std::uint32_t seed_entry_bytes = 4u;
inline constexpr std::uint32_t seed_weight = 2u;
inline constexpr std::uint32_t seed_opponents = 0x80170284u; // 5 bytes
inline constexpr std::uint32_t rank_groups = 0x801702B8u;    // RankGroupTable: 16 x {u8 count, u8 first}
inline constexpr std::uint32_t rank_group_count = 16u;
inline constexpr std::uint32_t singles_tiers = 0x8017021Cu;  // RankTierTable: {u8 count, u8 first}; also the group sizes
inline constexpr std::uint32_t singles_tier_count = 3u;
inline constexpr std::uint32_t pair_tiers = 0x80170278u;
inline constexpr std::uint32_t pair_tier_count = 4u;
inline constexpr std::uint32_t singles_moves = 0x80170224u;  // RankMoveList: {a, b} pairs, 0xFF ends
inline constexpr std::uint32_t pair_moves = 0x80170280u;
inline constexpr std::uint32_t crowd_slots = 0x80170160u;    // slot numbers of the walked places, 0 ends
inline constexpr std::uint32_t crowd_drawn_slots = 0x80170174u; // 4 slot numbers of the drawn places
inline constexpr std::uint32_t crowd_size = 25u;
inline constexpr std::uint16_t crowd_guest = 0xB01u;         // the 25th participant while locked

// --- Drawn-participant bits (section-4 BSS): place j is bit j % 16 of word j / 16 ------------------
inline constexpr std::uint32_t singles_drawn = tvn2::menu::setup::swap::first;
inline constexpr std::uint32_t pairs_drawn = tvn2::menu::setup::swap::second; // by pair byte j (0-35)

// --- Stage rows --------------------------------------------------------------------------------------
inline constexpr std::uint32_t rows = tvn2::menu::commands::slot_rows; // SlotRowTable: 10 rows of 58 bytes
inline constexpr std::uint32_t row_bytes = 58u;
inline constexpr std::uint32_t row_count = 10u;
inline constexpr std::uint32_t rows_bytes = 0x244u;
namespace row {
inline constexpr std::uint32_t codes = 0x12u;    // 4 u16: singles +0x12/+0x14, pairs +0x12/+0x14 and +0x16/+0x18
inline constexpr std::uint32_t controls = 0x1Au; // 4 u8
inline constexpr std::uint32_t flags = 0x1Eu;    // u8
} // namespace row
inline constexpr std::uint32_t stage_flags = tvn2::menu::results_table; // StageFlagTable: a word per stage (section-2 data)
inline constexpr std::uint32_t stage_kind_mask = 0x30000u;
inline constexpr std::uint32_t singles_stage = 0x10000u;
inline constexpr std::uint32_t pairs_stage = 0x20000u;
inline constexpr std::uint32_t selected_slot = tvn2::menu::commands::slot_record_byte; // s8
inline constexpr std::uint32_t stage_panel = 0x801774EAu;   // u16 screen 12's panel state

// --- Unlock scripts and unlock matches (section-4 data) ------------------------------------------
inline constexpr std::uint32_t unlock_scripts = 0x80170E80u; // UnlockScriptTable: 63 script addresses
inline constexpr std::uint32_t unlock_flag_count = 63u;
inline constexpr std::uint32_t unlock_matches = 0x80170F7Cu; // UnlockMatchTable: 4-byte entries
namespace unlock_match {
inline constexpr std::uint32_t flag = 0u, opponent = 1u, partner = 2u, kind = 3u; // kind: low nibble
inline constexpr std::uint32_t bytes = 4u;
} // namespace unlock_match
inline constexpr std::uint32_t slot_row_index = tvn2::menu::selection_index;    // s8 row of the current match
inline constexpr std::uint32_t slot_summaries = commands::slot_summaries; // SlotSummaryTable: 34-byte entries
inline constexpr std::uint32_t slot_summary_bytes = commands::slot_summary_bytes;
inline constexpr std::uint32_t summary_class = 0x1Fu;
inline constexpr std::uint32_t outcome_code = tvn2::menu::last_outcome_code;   // s32
inline constexpr std::uint32_t outcome_number = tvn2::menu::music_slot_selector; // s32
inline constexpr std::uint32_t outcome_flags = tvn2::menu::match_outcome;  // OutcomeFlagsWord
inline constexpr std::uint32_t finish_bits = 0x1E000000u;

} // namespace tvn2::menu::progress
