// Fixed guest addresses of screen 25, the profile values of the edited character (sub-overlay B,
// section 4): its working texts and limit table, the character and variant records it edits,
// the four slot values of its node 8 and the sound bank state of the menus' sound checks.
//
// Index: screen and nodes | edited records | tables | sound banks
#pragma once

#include "tvn2/menu.h"

#include <cstdint>

namespace tvn2::menu::profile {

// --- Screen and nodes ---------------------------------------------------------------------------
inline constexpr std::uint32_t screen_id = 25u;
inline constexpr std::uint32_t focus_word = screen_records + screen_record_bytes * screen_id + screen::selected;
// Nodes 0 and 1 the two texts, 2-7 the numeric entries, 8 the four-slot entry, 9 and 10 the
// leave and confirm buttons.
inline constexpr std::int32_t value_nodes = 9;     // nodes 0-8 hold values
inline constexpr std::int32_t first_list_node = 4; // nodes 4-8 show a scrolled list
inline constexpr std::int32_t slot_node = 8;       // kind 0x510A: four slot values
inline constexpr std::int32_t leave_node = 9;
inline constexpr std::int32_t confirm_node = 10;
inline constexpr std::uint16_t slot_kind = 0x510Au;
inline constexpr std::uint16_t leave_kind = shared_kind::leave;
inline constexpr std::uint16_t close_kind = shared_kind::close;
inline constexpr std::int32_t list_rows = 8;             // rows a list entry shows
namespace entry = value_entry;                           // UiNode fields of an entry
inline constexpr std::uint16_t read_only_flag = 0x0008u; // nodes 0-8 while the character is read only
inline constexpr std::uint32_t read_only_mode = 4u;      // GroupScreenMode (pick_flags) of a read-only visit

// The four working slots (WorkValueHalves 0-3, s16, -1 empty) while node 8 is open, in the halfwords
// from the B handler's copied value on; slot t belongs to the newly pressed button 0x0008 >> t.
inline constexpr std::uint32_t slot_halves = copied_value;
inline constexpr std::uint32_t slot_count = 4u;
inline constexpr std::uint16_t slot_buttons = 0x000Fu;

// --- Edited records -----------------------------------------------------------------------------
namespace character {
inline constexpr std::uint32_t half0 = 0x0u; // s16, node 2's value - 150
inline constexpr std::uint32_t half2 = 0x2u; // s16, node 3's value - 70
inline constexpr std::uint32_t byte4 = 0x4u;
inline constexpr std::uint32_t byte5 = 0x5u;
inline constexpr std::uint32_t slots = 0x6u;  // bytes +6 .. +9: slot 0 .. slot 3
inline constexpr std::uint32_t choice = 0xAu; // a byte of the 13-byte choice table
inline constexpr std::uint32_t byte11 = 0xBu;
inline constexpr std::uint32_t edited_bytes = 12u;
} // namespace character
inline constexpr std::int32_t half0_offset = 150;
inline constexpr std::int32_t half2_offset = 70;
namespace variant {
inline constexpr std::uint32_t name = 0x00u;        // 24 bytes of text
inline constexpr std::uint32_t name_end = 0x18u;    // cleared on store
inline constexpr std::uint32_t second_name = 0x19u; // 14 bytes of text
inline constexpr std::uint32_t second_end = 0x27u;  // cleared on store
inline constexpr std::uint32_t bytes = 62u;
} // namespace variant
// Section-2 BSS: the working copies of the two texts.
inline constexpr std::uint32_t name_bytes = 24u;
inline constexpr std::uint32_t second_bytes = 14u;

// --- Tables (game data) -------------------------------------------------------------------------
inline constexpr std::uint32_t limits = 0x80170B18u; // 9 entries {s16 minimum, s16 end}: node f
inline constexpr std::uint32_t limit_bytes = 4u;
inline constexpr std::int32_t choice_count = 13;

// --- Sound banks --------------------------------------------------------------------------------
// s32: 0 none, -1 the first bank set (set A, parts 2) loaded here, 1 the other (set C).
inline constexpr std::uint32_t bank_state = 0x8017662Cu;
inline constexpr std::uint32_t first_set_parts = 2u;

inline constexpr std::uint32_t slot_sound = 0x408u; // two slots exchanged

} // namespace tvn2::menu::profile
