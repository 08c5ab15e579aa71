// The computer opponents' decision data, the one set the synthetic cartridge and the headless
// computer match write: the skill of each level, the deciders' chance tables and pick lists, the
// direction and ring-side button tables, the near range and the close attack's factors. The
// values and their reasons are beside them in computer_match_data.cpp.
#pragma once

#include <cstdint>
#include <random>
#include <span>

namespace tvn2_testing {

// The pick lists the deciders walk, other than the slot step's two: each list's address and the
// number of 6-byte entries that fit before the next table of the data (its last one the end entry).
struct PickList {
    std::uint32_t at, entries;
};
std::span<const PickList> computer_pick_lists();

// The computer's decision data: the skill of each level (200 + 150 per level), the deciders'
// chance tables (every halfword from the low stance's press chances up to the command table a
// command id drawn from `draw`), their pick lists (computer_pick_lists, each ending in its end
// entry, the commands drawn from `draw`) and the difference scale 2.0.
void put_computer_decision_data(std::uint8_t* rdram, std::mt19937& draw);
// The stream the synthetic cartridge draws its decision data from: the cartridge's computer is
// the one a test gets from put_computer_decision_data with std::mt19937(cartridge_decision_seed).
inline constexpr std::uint32_t cartridge_decision_seed = 0x7D2u;

} // namespace tvn2_testing
