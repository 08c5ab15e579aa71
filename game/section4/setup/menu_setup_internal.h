// What the member drawers and the set-up steps of the menu's second part share: the bits of the
// plate state, a quad of four freely placed pool vertices, and the set-up records read as the
// steps read them.
#pragma once

#include "../drawers/menu_drawer_internal.h"
#include "../menu_internal.h"

#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <array>
#include <cstdint>

namespace tvn2::menu::detail {

// The plate state word of the member plate routine.
namespace plate {
inline constexpr std::uint32_t member_mask = 0x000Fu;
inline constexpr std::uint32_t no_pictures = 0x0010u;
inline constexpr std::uint32_t second_picture = 0x0040u;
inline constexpr std::uint32_t second_column = 0x0080u;
inline constexpr std::uint32_t highlighted = 0x0100u;
inline constexpr std::uint32_t greyed = 0x0200u;
inline constexpr std::uint32_t dimmed = 0x0400u;
// The plates hidden (a bracket's state set): the member plate at a point draws nothing, the
// member plate its backdrop alone.
inline constexpr std::uint32_t hidden = 0x0800u;
} // namespace plate

// One vertex of a pool quad: position and texture coordinates (S10.5).
struct QuadVertex {
    std::int32_t x, y, s, t;
};
// G_VTX of the four vertices in slots 0-3 and G_QUAD over them; nothing when the pool has no room.
void pool_vertices_quad(std::uint8_t* rdram, GuestContext* ctx, frontend::DlCursor& dl,
                        const std::array<QuadVertex, 4>& v);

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
