// Faults written into a built synthetic cartridge, for runs that check how the program stops on
// a broken image: one asset table entry zeroed, one entry of a jump table of the main segment or
// of the 3D play overlay leading outside its routine, or one menu screen's node descriptors aimed
// outside the menus' data. Each names the message the program stops with.
#pragma once

#include "tvn2_cartridge/cartridge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvn2_cartridge {

struct Mutation {
    enum class Kind { zeroed_asset, broken_jump_table, broken_play_jump_table, broken_screen_nodes };
    Kind kind = Kind::zeroed_asset;
    std::uint32_t asset = 0;  // zeroed_asset: the file whose table word is zeroed (2..13090)
    std::uint32_t screen = 0; // broken_screen_nodes: the menu screen whose nodes break (one with nodes)
};

// The jump table entry that broken-jump-table (the main segment's first table) and
// broken-play-jump-table (the 3D play overlay's first table) change, and what it then holds: the
// first vram past the routine (the next routine's start).
inline constexpr std::uint32_t broken_jump_table_entry = 3;

// broken-screen-nodes=S aims the descriptor word of screen S's ScreenInfoTable entry (sub-overlay
// B's data) at the first byte past sub-overlay B's data, its BSS. That word is what the menus read
// for the screen's node array, at the menus' start to build the nodes and on every frame after;
// an aim outside the data is what a ROM with a shifted or damaged table holds. (A node count that
// runs too far would read the next screens' descriptors, which lie in the data too.)
//
// "zeroed-asset=N" (N decimal or 0x hexadecimal, 2..13090), "broken-jump-table",
// "broken-play-jump-table" or "broken-screen-nodes=S" (S decimal or 0x hexadecimal; whether it is a
// screen with nodes, apply_mutation checks); nothing for any other text.
std::optional<Mutation> parse_mutation(std::string_view text);

// The option text that parse_mutation reads back.
std::string mutation_name(const Mutation& mutation);

// Writes the fault into the image and updates its digest. Throws std::runtime_error, saying why,
// when the mutation would change nothing (a zeroed asset whose table word is already 0) or names
// no place to break (a screen outside 0-33, or one without nodes in the image).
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
// ROM offset of each single word they break (the jump table entries, the descriptor words of the
// screens with nodes) with the good image's word there, and the good image's asset table as runs
// of equal words. With them the program's test build takes any image
// that --mutate writes as the same game.
std::string mutation_sites_identity(const Cartridge& cartridge);

} // namespace tvn2_cartridge
