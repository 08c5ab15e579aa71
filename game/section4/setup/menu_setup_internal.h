// What the set-up steps of the menu's second part share: the set-up screens they address by
// number and the set-up records read as the steps read them.
#pragma once

#include "../menu_internal.h"

#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <array>
#include <cstdint>

namespace tvn2::menu::detail {

// --- Screen 8 and the pairing records ----------------------------------------------------------
// The set-up screens the set-up steps address by number.
inline constexpr std::uint32_t screen1 = 1, screen3 = 3, screen4 = 4, screen6 = 6, screen7 = 7;
inline constexpr std::uint32_t pairing_screen = 8u;
inline constexpr std::uint32_t stage_screen = 13u;
inline constexpr std::uint32_t pairing_marker_shape = node_shape_entry(56); // NodeDisplayRecord of the markers
inline constexpr std::uint32_t marker_shape = node_shape_entry(46);
inline constexpr std::uint32_t stage_list_shape = node_shape_entry(53);

// PairingTable entry i, its members (sign-extended) and a fresh open entry of (a, b); an index
// outside the table's 120 entries is not written.
std::uint32_t pairing_entry(std::int32_t i);
std::int32_t pairing_first(const std::uint8_t* rdram, std::int32_t i);
std::int32_t pairing_second(const std::uint8_t* rdram, std::int32_t i);
void set_pairing(std::uint8_t* rdram, std::int32_t i, std::int32_t a, std::int32_t b);
// SetupMemberCount held to the 16 members the member records have.
std::int32_t members_in_use(const std::uint8_t* rdram);
std::int32_t current_pairing(const std::uint8_t* rdram);
std::int32_t pairing_kind(const std::uint8_t* rdram);
// The BracketRowTable row of pairing k of the bracket for the member count.
std::uint32_t bracket_row(const std::uint8_t* rdram, std::int32_t k);
// SetupPairFirst/SetupPairSecond from entry i's members.
void take_pair_of(std::uint8_t* rdram, std::int32_t i);
// The button row of code 129-135 in nodes 20-22 of screen 8.
void button_row(std::uint8_t* rdram, std::uint32_t code);
void set_cursor(std::uint8_t* rdram, std::uint32_t s, std::int32_t c);
std::int32_t cursor_of(const std::uint8_t* rdram, std::uint32_t s);
// Nodes 1-16 of screen 8 as a pairing starts: members greyed and their pick bits cleared, empty
// nodes hidden.
void member_nodes_start_look(std::uint8_t* rdram, std::int32_t kind);

} // namespace tvn2::menu::detail
