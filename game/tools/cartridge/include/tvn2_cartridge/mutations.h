// Faults written into a built synthetic cartridge, for runs that check how the program stops on
// a broken image: one asset table entry zeroed, or one entry of a jump table of the main segment
// or of the 3D play overlay leading outside its routine. Each names the message the program stops
// with.
#pragma once

#include "tvn2_cartridge/cartridge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvn2_cartridge {

struct Mutation {
    enum class Kind { zeroed_asset, broken_jump_table, broken_play_jump_table };
    Kind kind = Kind::zeroed_asset;
    std::uint32_t asset = 0; // zeroed_asset: the file whose table word is zeroed (2..13090)
};

// The jump table entry that broken-jump-table (the main segment's first table) and
// broken-play-jump-table (the 3D play overlay's first table) change, and what it then holds: the
// first vram past the routine (the next routine's start).
inline constexpr std::uint32_t broken_jump_table_entry = 3;

// "zeroed-asset=N" (N decimal or 0x hexadecimal, 2..13090), "broken-jump-table" or
// "broken-play-jump-table"; nothing for any other text.
std::optional<Mutation> parse_mutation(std::string_view text);

// The option text that parse_mutation reads back.
std::string mutation_name(const Mutation& mutation);

// Writes the fault into the image and updates its digest. Throws std::runtime_error when the
// mutation would change nothing (a zeroed asset whose table word is already 0).
void apply_mutation(Cartridge& cartridge, const Mutation& mutation);

// The text the program's stop message holds for the mutation (the line is on stderr, with the
// "[jtn] " prefix and details after it).
std::string expected_stop_message(const Mutation& mutation);

// The mutations a headless boot meets within its first seconds: a zeroed entry of the first
// asset file the front end loads, and the broken jump table of the main segment. (The broken play
// overlay table stops the program only when the attract demo loads that overlay, a minute into a
// boot; its tests load the overlay themselves.)
const std::vector<Mutation>& build_mutations();

// The identity header's lines on the places the mutations change (namespace mutation_sites): the
// ROM offset of each jump table entry they break with the good image's word there, and the good
// image's asset table as runs of equal words. With them the program's test build takes any image
// that --mutate writes as the same game.
std::string mutation_sites_identity(const Cartridge& cartridge);

} // namespace tvn2_cartridge
