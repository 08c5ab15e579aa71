// Fixed guest addresses of the menus' record editors (sub-overlay B, section 4): the entry-table
// browser of screen 27, the value screens 28 and 29 with the value-set editor, and the routines
// of other work they reach through the function lookup.
//
// Index: edited record | entry tables | tables of the screens | routines of other work
#pragma once

#include "tvn2/frontend_shell.h"
#include "tvn2/menu.h"

#include <cstdint>

namespace tvn2::menu::values {

// --- Edited record ------------------------------------------------------------------------------
inline constexpr std::uint32_t edit_record_copy = 0x801193E0u; // EditRecordCopy: 50 u16
inline constexpr std::uint32_t record_halves = 50u;
// Screen 27's pick-mode word as screen 29 stores it: the group to preselect with this bit set, so
// that group 0 still asks for the pick mode.
inline constexpr std::uint16_t pick_group = 0x800u;
inline constexpr std::uint32_t group_half = 40u;       // the picked group, when it has no record entry
inline constexpr std::uint32_t group_half_other = 43u; // the picked group, when it has one
inline constexpr std::uint32_t first_set_half = 21u;   // three sets of five values: 21-25, 26-30, 31-35
inline constexpr std::uint32_t packed_offset = 0xADu;
// WorkValueHalves: five u16 rows, in the halfwords from the B handler's copied value on.
inline constexpr std::uint32_t rows = copied_value;
inline constexpr std::uint32_t points_left = 0x801181D2u;  // u16
inline constexpr std::uint32_t setup_backup = 0x80176148u; // SetupBackup: 600 bytes
inline constexpr std::uint32_t setup_bytes = 600u;
inline constexpr std::uint32_t read_only_variant = 4u; // GroupScreenMode that edits nothing

// --- Entry tables -------------------------------------------------------------------------------
inline constexpr std::uint32_t entry_count = 172u;
inline constexpr std::uint16_t entry_current = 0x1000u; // mark of the entry chosen since the copy
inline constexpr std::uint32_t group_list_word =
    tvn2::frontend::shell::lists::scratch_word; // bytes: the groups of node 7's list

// --- Tables of the screens ----------------------------------------------------------------------
inline constexpr std::uint32_t kinds_28_word = 0x80170040u; // 18 u16 node kinds, 0xFFFF empty
inline constexpr std::uint32_t kinds_29_word = 0x80170044u; // 12 u16 node kinds
inline constexpr std::uint32_t value_kind_bytes = 10u;
namespace value_kind {
inline constexpr std::uint32_t count = 0x2u; // u16 number of values
inline constexpr std::uint32_t half = 0x4u;  // u16 halfword of the record
inline constexpr std::uint32_t prompt = 0x6u;
} // namespace value_kind
inline constexpr std::uint16_t no_value = 0xFFFFu;
inline constexpr std::uint16_t group_kind = 0x623Au;

// --- Routines of other work ---------------------------------------------------------------------

} // namespace tvn2::menu::values
