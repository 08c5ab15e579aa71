// Fixed guest addresses of the value editor (screen 23): its item table and the section-4 tables
// it reads, its state words in section-4 BSS, the text buffers in section-2 BSS, the value places
// the items name and the records its confirm step writes; and the shared open step's words.
//
// Index: item table | section-4 tables | state words | text buffers | value places | confirm |
// open step
#pragma once

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/menu.h"

#include <cstdint>

namespace tvn2::menu::value_editor {

inline constexpr std::uint32_t screen_id = 23u;
inline constexpr std::uint32_t record_screen = shared_screen::saved_records;
inline constexpr std::uint32_t list_screen = 11u;

// --- Item table (EditItemTable): 128 entries of 4 bytes by item code & 0x7F -------------------
inline constexpr std::uint32_t item_table = 0x80170994u;
inline constexpr std::uint32_t item_bytes = 4u;
namespace item {
inline constexpr std::uint32_t shown = 0u;      // read by the kind 0x13 and 0x51 drawers
inline constexpr std::uint32_t max_length = 1u; // text bytes; the cursor's last position is this - 2
inline constexpr std::uint32_t flags = 2u;
inline constexpr std::uint32_t backdrop = 3u;
} // namespace item
namespace item_flag {
inline constexpr std::uint8_t no_picture = 0x80u;
inline constexpr std::uint8_t record_picture = 0x40u; // kind 0x78nn
inline constexpr std::uint8_t slot_picture = 0x20u;   // kind 0x68nn
inline constexpr std::uint8_t back_follow_up = 0x08u; // a confirm that answers "back" refreshes screen 12
inline constexpr std::uint8_t date = 0x01u;
inline constexpr std::uint8_t measure = 0x02u;
} // namespace item_flag
// Item codes with a step of their own.
namespace code {
inline constexpr std::uint32_t option_text = 0x510Au;
inline constexpr std::uint32_t group_name = 0x510Bu;
inline constexpr std::uint32_t short_name = 0x510Cu;
inline constexpr std::uint32_t slot_name = 0x510Du;
inline constexpr std::uint32_t slot_date = 0x510Eu;
inline constexpr std::uint32_t slot_measure = 0x510Fu;
inline constexpr std::uint32_t row_name = 0x5112u;
inline constexpr std::uint32_t record_name = 0x5113u;
inline constexpr std::uint32_t part_name = 0x5114u;
inline constexpr std::uint32_t part_date = 0x5115u;
inline constexpr std::uint32_t stage_name = 0x5116u;
inline constexpr std::uint32_t member_name = 0x5117u;
} // namespace code

// --- Section-4 tables -------------------------------------------------------------------------
inline constexpr std::uint32_t side_key_kinds = 0x801709F4u;     // 4 u16 per mode; 0 = key unused
inline constexpr std::uint32_t days_per_month = 0x80170A14u;     // 12 u8, month m at +m - 1
inline constexpr std::uint32_t kanji_page_by_cell = 0x80170B7Cu; // KanjiPageByCellTable, 90 s8
inline constexpr std::uint32_t kanji_cells = 90u;
inline constexpr std::uint32_t blank_char = 0x801710A4u;           // two bytes
inline constexpr std::uint32_t focus_style = 6u;                   // MotionStyleTable entry
inline constexpr std::uint32_t option_rows = 0x801705CCu;          // two {u16 kind, u16 value} for screen 9
inline constexpr std::uint32_t shape_record_picture = 0x8016C3DCu; // node shape entries 47, 19, 44
inline constexpr std::uint32_t shape_slot_picture = 0x8016C28Cu;
inline constexpr std::uint32_t shape_item_picture = 0x8016C3B8u;

// --- State words (section-4 BSS) --------------------------------------------------------------
// The editor keeps most of its state in the work words of screen 8's pair swap, each for its own use.
// The swap's frames-left word as the cursor column: 0 .. columns - 1, 15 = side column.
inline constexpr std::uint32_t column = tvn2::menu::setup::swap::frames_left; // s32
inline constexpr std::uint32_t row = tvn2::menu::setup::swap::blend;          // the swap's blend as the row, s32 0-5
inline constexpr std::uint32_t part = 0x80176574u; // s32 text cursor, or the date / measure part
// The swap's first and second members, their other members and the second's x and y as the grid
// size and the date or measure being edited.
inline constexpr std::uint32_t grid_columns = tvn2::menu::setup::swap::first;    // s32
inline constexpr std::uint32_t grid_rows = tvn2::menu::setup::swap::first_other; // s32
inline constexpr std::uint32_t year = tvn2::menu::setup::swap::second;           // s32 year, or the whole part
inline constexpr std::uint32_t month = tvn2::menu::setup::swap::second_other;    // s32 month, or the fraction x 10
inline constexpr std::uint32_t day = tvn2::menu::setup::swap::second_x;          // s32
inline constexpr std::uint32_t packed = tvn2::menu::setup::swap::second_y;       // s32 packed date or measure
inline constexpr std::int32_t side_column = 15;
inline constexpr std::int32_t side_keys = 6;
inline constexpr std::int32_t first_year = 1950;
namespace mode {
inline constexpr std::uint16_t text = 0, date = 1, measure = 2;
} // namespace mode
namespace key {
inline constexpr std::int32_t cancel = 4, confirm = 5;
inline constexpr std::int32_t picture = 6, field = 7, grid = 8;
} // namespace key
namespace grid_kind {
inline constexpr std::uint16_t characters = 0x7C00u, last_characters = 0x7C02u;
inline constexpr std::uint16_t kanji = 0x7C80u, last_kanji = 0x7CADu;
inline constexpr std::uint16_t years = 0x7C40u, months = 0x7C44u, days = 0x7C45u, measure = 0x7C48u;
inline constexpr std::uint16_t kanji_bit = 0x80u, number_bit = 0x40u;
} // namespace grid_kind
namespace prompt {
inline constexpr std::uint16_t text = 0xF477u, date = 0xF478u, measure = 0xF479u;
} // namespace prompt
namespace grid {
inline constexpr std::uint32_t scroll = node::state; // u16 first visible row
inline constexpr std::uint32_t days = node::home_x;  // s16 days of the day grid
} // namespace grid
inline constexpr std::int32_t visible_rows = 6;
inline constexpr std::int32_t kanji_rows = 269;

// --- Text buffers (EditTextBuffers, section-2 BSS) --------------------------------------------
inline constexpr std::uint32_t opened_text = 0x801189E0u;
inline constexpr std::uint32_t working_text = 0x80118A02u;
inline constexpr std::uint32_t text_bytes = 34u;
// The longest text the 34-byte working buffer holds with its terminator, in whole characters.
inline constexpr std::uint32_t longest_text = 32u;
inline constexpr std::uint32_t text_cache_style = 0x34u; // the working text's cached picture
inline constexpr std::uint32_t value_cache_style = 0x30u;
inline constexpr std::uint32_t formatted_bytes = 25u;

// --- Value places -----------------------------------------------------------------------------
inline constexpr std::uint32_t part_text = 0x80118E18u; // 34-byte texts
inline constexpr std::uint32_t date_text = 0x80118E3Au;
inline constexpr std::uint32_t option_text_words = 0x80119398u; // words by 8 x row + 4 x column
inline constexpr std::uint32_t option_screen = 15u;
inline constexpr std::uint32_t group_name_offset = tvn2::group_name; // in the NameTable entry
inline constexpr std::uint32_t group_name_bytes = tvn2::group_name_bytes;
inline constexpr std::uint32_t short_name_index = 0x801768B4u; // s16
inline constexpr std::uint32_t short_name_bytes = 17u;
inline constexpr std::uint32_t summary_date = 0x1Cu;    // u16 in the entry
inline constexpr std::uint32_t summary_measure = 0x1Eu; // u8
inline constexpr std::uint32_t record_name_offset = saved_record::name;
inline constexpr std::uint32_t record_name_bytes = 16u;
inline constexpr std::uint32_t record_count = saved_record::count;
inline constexpr std::uint32_t stage_text_bytes = 0x1Au;
inline constexpr std::uint32_t member_text_bytes = 24u;

// --- Confirm ----------------------------------------------------------------------------------
// The pair swap's first y word, which the confirm step sets to 1 once a text is stored.
inline constexpr std::uint32_t text_stored = tvn2::menu::setup::swap::first_y; // s32
inline constexpr std::uint32_t part_number = 0x801764D8u;                      // s32 dated parts of the record
inline constexpr std::uint32_t new_part = 0x80179120u;                         // 20 bytes: u16 date, +6 repeat, +7 name
inline constexpr std::uint32_t new_part_repeat = 0x80179126u;
inline constexpr std::uint32_t new_part_name = 0x80179127u;
inline constexpr std::uint32_t new_part_name_bytes = 13u;
inline constexpr std::uint32_t part_bytes = 20u;
inline constexpr std::uint32_t record_parts = saved_record::lines;  // s16
inline constexpr std::uint32_t record_return = saved_record::cells; // u8
inline constexpr std::uint32_t list_count = 0x80176488u;            // s32 entries of screen 11's list
inline constexpr std::uint8_t top_repeat = 99u;
inline constexpr std::int32_t most_parts = 121;

// Routines of the shell (section 2) and of the menu's other parts reached through the lookup.
namespace via {
inline constexpr std::uint32_t restore_records =
    tvn2::fesave::routine::records_restore;             // user records 0-7 from the save image
inline constexpr std::uint32_t save_date = 0x800F677Cu; // (value): into the save, written
inline constexpr std::uint32_t save_short_names = 0x800F6B7Cu;
inline constexpr std::uint32_t save_groups = 0x800F6F9Cu;
} // namespace via

// --- Open step of screens 23 and 25 -----------------------------------------------------------
inline constexpr std::uint32_t entry_screen = 25u;
// The B handler's copied value and the halfwords after it, which the open step uses as four s16
// working slots.
inline constexpr std::uint32_t slot_halves = tvn2::menu::copied_value;
inline constexpr std::uint16_t four_slot_kind = 0x510Au;
inline constexpr std::int32_t list_window = 8;
namespace entry = value_entry; // UiNode fields of an entry

} // namespace tvn2::menu::value_editor
