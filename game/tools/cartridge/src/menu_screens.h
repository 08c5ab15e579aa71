#include "tvn2/menu.h"

// The menu screens of the player's path on the synthetic cartridge: sub-overlay B's screen records
// and section-4 tables that lead the real screen logic from the title screen (0) through the
// start screen, the mode menu, the grade, the controller option, the record list, the two
// participant picks, the rules and the confirmation to the hand-off to play, and from the results
// screen after the match back to the start screen and the title.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvn2_cartridge::detail {

// Where the screens' node descriptors start in sub-overlay B's data (after the pictures' shape
// list and camera path, before the screen table), a place of the image's own choosing.
inline constexpr std::uint32_t menu_path_descriptors_at = 0x8016D200u;
inline constexpr std::uint32_t menu_path_descriptors_end = tvn2::menu::screen_info_table;
// The menu texts' bytes (the messages the captions and value labels name), after the descriptors
// (the image's own place).
inline constexpr std::uint32_t menu_texts_at = 0x8016DD00u;
// The first member group's list of character indexes, in the main segment's synthetic-table area
// (after the arena helpers, before the demo scene's lists).
inline constexpr std::uint32_t menu_group_members_at = 0x8003D5E0u;

// One game-data choice of the path: a node of a screen (its action code, kind and cursor links)
// or bytes of a section-4 table, with the reason it holds what it holds.
struct MenuPathNode {
    std::uint8_t node;
    std::uint16_t kind;
    std::int16_t action;
    std::int16_t x, y; // from the centre, y downward
    std::uint16_t scale = 64;
    std::int8_t up = -1, down = -1, left = -1, right = -1; // -1: the node itself (no move)
    std::uint8_t format = 0;
    std::uint8_t shape = 0; // the node shape table's entry
};
struct MenuPathChoice {
    const char* reason;
    std::int32_t screen = -1;        // a screen's nodes when 0-33
    std::uint8_t node_count = 0;     // the screen's fixed node count
    std::vector<MenuPathNode> nodes; // the nodes that differ from an unused one
    std::uint32_t table = 0;         // else the table these bytes start (the overlays' or resident data)
    std::vector<std::uint8_t> bytes;
};

// The path's choices, in the order the player meets them.
const std::vector<MenuPathChoice>& menu_path_choices();

// Writes the choices into sub-overlay B's data: every screen's ScreenInfoTable entry (the screens
// not on the path without nodes) and the bytes of its tables.
void put_menu_screens(std::uint8_t* rdram);

// Writes the choices outside the sub-overlays (the member groups, the defaults a fresh save takes,
// the shell's figure animations) into the main segment's and the shell's data.
void put_menu_path_defaults(std::uint8_t* rdram);

// Writes the choices of sub-overlay A's introduction before the match into its data.
void put_introduction(std::uint8_t* rdram);

} // namespace tvn2_cartridge::detail
