// Fixed guest addresses of the menus' progression mode (mode kind 1), beside its ProgressRecord
// (progress_record.h): the section-4 tables the rankings start from and are grouped, tiered and
// weighted by; the drawn-participant bits; the stage match rows; the unlock condition scripts and
// the unlock matches.
//
// Index: ranking tables | drawn bits | stage rows | unlock scripts and matches
#pragma once

#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/menu_commands.h"
#include "tvn2/play/match_records.h"
#include "tvn2/progress_record.h"

#include <cstdint>

namespace tvn2::menu::progress {

// The ProgressRecord's addresses are reached through this namespace too.
using namespace tvn2::progress_record;

// --- Ranking tables (section-4 data) --------------------------------------------------------------
inline constexpr std::uint32_t level_table = 0x8017017Cu; // ProgressLevelTable: 40 x {u8 place, -, u16 weight}
inline constexpr std::uint32_t pair_seeds = 0x80170230u;  // PairSeedTable: 18 x {u8, u8, u16 weight}
inline constexpr std::uint32_t seed_entry_bytes = 4u;
inline constexpr std::uint32_t seed_weight = 2u;
inline constexpr std::uint32_t seed_opponents = 0x80170284u; // 5 bytes
inline constexpr std::uint32_t rank_groups = 0x801702B8u;    // RankGroupTable: 16 x {u8 count, u8 first}
inline constexpr std::uint32_t rank_group_count = 16u;
inline constexpr std::uint32_t singles_tiers = 0x8017021Cu; // RankTierTable: {u8 count, u8 first}; also the group sizes
inline constexpr std::uint32_t singles_tier_count = 3u;
inline constexpr std::uint32_t pair_tiers = 0x80170278u;
inline constexpr std::uint32_t pair_tier_count = 4u;
inline constexpr std::uint32_t singles_moves = 0x80170224u; // RankMoveList: {a, b} pairs, 0xFF ends
inline constexpr std::uint32_t pair_moves = 0x80170280u;
inline constexpr std::uint32_t crowd_slots = 0x80170160u;       // slot numbers of the walked places, 0 ends
inline constexpr std::uint32_t crowd_drawn_slots = 0x80170174u; // 4 slot numbers of the drawn places
inline constexpr std::uint32_t crowd_size = 25u;
inline constexpr std::uint16_t crowd_guest = 0xB01u; // the 25th participant while locked

// --- Drawn-participant bits (section-4 BSS): place j is bit j % 16 of word j / 16 ------------------
// The draw keeps its bits in the first and second member words of screen 8's pair swap.
inline constexpr std::uint32_t singles_drawn = tvn2::menu::setup::swap::first;
inline constexpr std::uint32_t pairs_drawn = tvn2::menu::setup::swap::second; // by pair byte j (0-35)

// --- Stage rows --------------------------------------------------------------------------------------
// EntryListRecord rows: codes singles +0x12/+0x14, pairs +0x12/+0x14 and +0x16/+0x18.
inline constexpr std::uint32_t row_bytes = entry_list_bytes;
inline constexpr std::uint32_t row_count = entry_list_set_rows;
inline constexpr std::uint32_t rows_bytes = row_bytes * row_count;
namespace row = tvn2::menu::entry_list;
inline constexpr std::uint32_t stage_flags =
    tvn2::frontend::stage_flag_table; // StageFlagTable: a word per stage (section-2 data)
inline constexpr std::uint32_t stage_kind_mask = 0x30000u;
inline constexpr std::uint32_t singles_stage = 0x10000u;
inline constexpr std::uint32_t pairs_stage = 0x20000u;
inline constexpr std::uint32_t stage_panel = 0x801774EAu; // u16 screen 12's panel state

// --- Unlock scripts and unlock matches (section-4 data) ------------------------------------------
inline constexpr std::uint32_t unlock_scripts = 0x80170E80u; // UnlockScriptTable: 63 script addresses
inline constexpr std::uint32_t unlock_flag_count = 63u;
inline constexpr std::uint32_t unlock_matches = 0x80170F7Cu; // UnlockMatchTable: 4-byte entries
namespace unlock_match {
inline constexpr std::uint32_t flag = 0u, opponent = 1u, partner = 2u, kind = 3u; // kind: low nibble
inline constexpr std::uint32_t bytes = 4u;
} // namespace unlock_match
inline constexpr std::uint32_t slot_row_index =
    tvn2::frontend::shell::user_record_choice; // s8 row of the current match
inline constexpr std::uint32_t slot_summary_bytes = commands::slot_summary_bytes;
inline constexpr std::uint32_t summary_class = 0x1Fu;
inline constexpr std::uint32_t finish_bits = 0x1E000000u;

} // namespace tvn2::menu::progress
