// The main segment's two words that say what kind of match the 3D play overlay runs: the rules
// (MatchRuleWord) and the mode (MatchModeWord). Each reader names the bits it tests.
#pragma once

#include <cstdint>

namespace tvn2::play {

// The match flow calls the first MatchTypeFlags and the second MatchRuleFlags (their bits are
// named in tvn2/play/match_records.h).
inline constexpr std::uint32_t match_rule_word = 0x800980A0u; // u32 MatchRuleWord (MatchTypeFlags)
inline constexpr std::uint32_t match_mode_word = 0x800A44D8u; // u32 MatchModeWord (MatchRuleFlags)

} // namespace tvn2::play
