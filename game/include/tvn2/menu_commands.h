// Fixed guest addresses of the menus' command dispatcher (sub-overlay B, section 4) beyond those
// of tvn2/menu.h, and the routines it reaches through the function lookup: the shell's save and
// message routines (section 2, another overlay) and the command steps of the menu's other parts
// that have no name in tvn2/menu.h yet.
//
// Index: command range | guest data | section-2 routines | command steps
#pragma once

#include "tvn2/frontend_shell.h"
#include "tvn2/menu.h"

#include <cstdint>

namespace tvn2::menu::commands {

// --- Command range ------------------------------------------------------------------------------
inline constexpr std::int32_t first_code = 0x400;
inline constexpr std::int32_t last_code = 0x458;

// --- Guest data ---------------------------------------------------------------------------------
inline constexpr std::uint32_t slot_summaries = 0x80176400u; // SlotSummaryTable: 3 records of 34 bytes
inline constexpr std::uint32_t slot_summary_bytes = 34u;
inline constexpr std::int32_t slot_summary_count = 3;
inline constexpr std::uint32_t slot_summary_focus = 0x1Fu; // u8 cursor kept in a record
inline constexpr std::uint32_t slot_row_bytes = entry_list_bytes;
inline constexpr std::int32_t slot_row_count = static_cast<std::int32_t>(entry_list_set_rows);
inline constexpr std::uint32_t slot_row_present = entry_list::codes; // u16, 0 = empty row
inline constexpr std::uint32_t history_copy = 0x80176474u;           // u16 copy of the history count
// 4 u16 that command 0x427 packs, in the halfwords from the B handler's copied value on.
inline constexpr std::uint32_t pair_halves = copied_value;
inline constexpr std::uint16_t back_kind = 0x0638u; // kind of a back or exit node
inline constexpr std::uint16_t exit_list_kind = 0x0726u;
inline constexpr std::uint16_t list_kind = 0x510Au;

// --- Section-2 routines -------------------------------------------------------------------------
inline constexpr std::uint32_t settings_load = 0x800F6970u;  // settings from the save
inline constexpr std::uint32_t settings_store = 0x800F67F0u; // settings to the save
inline constexpr std::uint32_t area1_values = 0x800F826Cu;   // v0 non-zero: a set-up is stored
inline constexpr std::uint32_t area2_values = 0x800F887Cu;   // v0 non-zero: a set-up is stored
inline constexpr std::uint32_t area1_restore = 0x800F8428u;
inline constexpr std::uint32_t area2_restore = 0x800F8A38u;
inline constexpr std::uint32_t area1_store = 0x800F85ACu;
inline constexpr std::uint32_t area2_store = 0x800F8BC0u;
inline constexpr std::uint32_t roster_store = 0x800FAF14u;   // (0: block 5, else block 6)
inline constexpr std::uint32_t save_area_pack = 0x800FAB28u; // (0 or 1): one of the two packers
inline constexpr std::uint32_t open_message = 0x8010128Cu;   // (message code, argument)

// --- Command steps of the menu's other parts ----------------------------------------------------

} // namespace tvn2::menu::commands
