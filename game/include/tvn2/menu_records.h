// Fixed guest addresses of the menus' record screens (sub-overlay B, section 4): the record list of
// screen 9, the record transfer screen 10 and its work words, and the built-in records of screen 11.
//
// Index: record list | record transfer
#pragma once

#include "tvn2/menu.h"
#include "tvn2/menu_value_editor.h"

#include <cstdint>

namespace tvn2::menu::records {

// --- Record list (screen 9) ---------------------------------------------------------------------
inline constexpr std::uint32_t option_table_a =
    0x801705C4u; // two {u16 kind, u16 value}: nodes 8 and 9 while a record is open
inline constexpr std::uint32_t option_table_b = 0x801705BCu; // two {u16 kind, u16 value}
// s32 handed to the record close, in the word screen 8's swap keeps its second y in.
inline constexpr std::uint32_t close_word = setup::swap::second_y;
// Screen 22's state halfword, which the record list clears while the overlay's header is closed.
inline constexpr std::uint32_t screen22_state = screen_records + 22 * screen_record_bytes + screen::state;

// --- Record transfer (screen 10) ----------------------------------------------------------------
inline constexpr std::uint32_t button_table = 0x801705D4u; // 4 submodes x 6 {u16 kind, u16 +0x5A value}
inline constexpr std::uint32_t button_row_bytes = 24u;
inline constexpr std::uint32_t opened_marker_word = 0x8016A584u; // s32, -1 after entering the grid
// The first member's swap words of screen 8, which the transfer sets aside and restores.
inline constexpr std::uint32_t swap_words[] = {setup::swap::first_other, setup::swap::first_x, setup::swap::first_y};

} // namespace tvn2::menu::records

namespace tvn2::menu::transfer {

// The screen's cursor and picks, in the section-4 work words screen 8's swap and the value editor
// use for their own.
inline constexpr std::uint32_t column_word = setup::swap::frames_left; // s32, 0 or 1
inline constexpr std::uint32_t row_word = setup::swap::blend;          // s32
inline constexpr std::uint32_t opened_word = screen23_word;            // s32 the opened record's column, -1 none
inline constexpr std::uint32_t picked_word = value_editor::part;       // s32 the source slot, -1 none

} // namespace tvn2::menu::transfer
