// Fixed guest addresses of the ProgressRecord, the main-segment record of the menus' progression
// mode (mode kind 1) that the front end's save also packs into its competition block: the chosen
// character and partner, the stage, the two rankings with their result records, the opponent
// slots and the recent picks; and the match counters beside it.
#pragma once

#include <cstdint>

namespace tvn2::progress_record {

// --- ProgressRecord (main-segment BSS) ------------------------------------------------------------
inline constexpr std::uint32_t record = 0x8009C1C8u;
inline constexpr std::uint32_t record_bytes = 0x1E2u;
inline constexpr std::uint32_t character = record;    // u16 chosen character code
inline constexpr std::uint32_t partner = 0x8009C1CAu; // u16 its partner's code
inline constexpr std::uint32_t side_a = 0x8009C1CCu;  // u16 codes of the current match's sides
inline constexpr std::uint32_t side_b = 0x8009C1CEu;
inline constexpr std::uint32_t character_byte = 0x8009C1D0u; // u8 control byte of the character
inline constexpr std::uint32_t partner_byte = 0x8009C1D1u;
inline constexpr std::uint32_t stage = 0x8009C1D2u; // u8, 44 and above: finished
inline constexpr std::uint32_t previous_stage = 0x8009C1D3u;
inline constexpr std::uint32_t start_byte = 0x8009C1D4u;
inline constexpr std::uint32_t results = 0x8009C1D6u; // 5 u8 result flags
inline constexpr std::uint32_t paired_result = results + 1;
inline constexpr std::uint32_t result_count = 5u;
inline constexpr std::uint8_t result_met = 5u;
inline constexpr std::uint32_t singles = 0x8009C1DBu; // SinglesRanking: CharacterCodeList indexes, 0 empty
inline constexpr std::uint32_t singles_places = 40u;
inline constexpr std::uint32_t singles_results = 0x8009C204u; // 6-byte result record per place
inline constexpr std::uint32_t pairs = 0x8009C2F4u;           // PairRanking: pair p at +2p (first, second)
inline constexpr std::uint32_t pair_places = 18u;
inline constexpr std::uint32_t pair_bytes = 2u * pair_places;
inline constexpr std::uint32_t pairs_results = 0x8009C318u;
inline constexpr std::uint32_t own_singles = 0x8009C384u; // the character's own result records
inline constexpr std::uint32_t own_pairs = 0x8009C38Au;
inline constexpr std::uint32_t own_total = 0x8009C390u;    // the sum of both
inline constexpr std::uint32_t own_bytes = 18u;            // both and their sum, cleared at a start
inline constexpr std::uint32_t counter = 0x8009C38Eu;      // u16 progression counter
inline constexpr std::uint32_t nibbles = 0x8009C396u;      // 6 bytes
inline constexpr std::uint32_t opponents = 0x8009C39Cu;    // OpponentSlotBytes: slot 0, 1/2 first, 1/2 second
inline constexpr std::uint32_t recent_picks = 0x8009C3A1u; // 8 u8 flag numbers, newest first, 0xFF none
inline constexpr std::uint32_t recent_pick_count = 8u;
namespace result {                                                             // the 6-byte result record
inline constexpr std::uint32_t wins = 0u, losses = 1u, draws = 2u, ratio = 4u; // ratio: u16
inline constexpr std::uint32_t bytes = 6u;
} // namespace result
// Match counters beside the record that operation 15 of the unlock scripts reads.
inline constexpr std::uint32_t singles_matches = 0x8009C1B8u; // u16
inline constexpr std::uint32_t pair_matches = 0x8009C1BAu;    // u16
// Not in a ranking: the flat place a look-up gives.
inline constexpr std::uint32_t unranked_single = singles_places;
inline constexpr std::uint32_t unranked_pair = pair_places;

} // namespace tvn2::progress_record
