// Fixed guest addresses of screen 12, the save-slot and progression screen of the menus: its
// record fields and nodes, the choice sets of its three choice nodes, the slot summary and row
// fields, the grade, gain and offset tables, the unlock award's queue and kept arguments, the
// stage row templates and the hand-off words.
//
// Index: screen and nodes | choice sets | slots and rows | tables | unlock award | stage rows
#pragma once

#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_progression.h"

#include <cstdint>

namespace tvn2::menu::screen12 {

// --- Screen and nodes -----------------------------------------------------------------------------
inline constexpr std::uint32_t screen = 12u;
inline constexpr std::uint32_t record = 0x801774E0u;              // ScreenRecord 12
inline constexpr std::uint32_t focus = record + screen::selected; // s16 focused node
inline constexpr std::uint32_t panel = record + screen::state;    // u16 panel state
inline constexpr std::uint16_t panel_slots = 0, panel_chosen = 1, panel_open = 2;
inline constexpr std::int32_t row_list = 4; // node 4: the row list
inline constexpr std::int32_t banner_a = 5, banner_b = 6;
inline constexpr std::int32_t first_slot_node = 7; // nodes 7-9
inline constexpr std::int32_t first_choice = 10;   // nodes 10-12
inline constexpr std::uint16_t row_kind = 0x6900u; // + first visible row
inline constexpr std::uint16_t slot_kind_saves = 0x6800u;
inline constexpr std::uint16_t slot_kind_stages = 0x6B00u;
inline constexpr std::uint16_t banner_kind = 0x6D00u;
inline constexpr std::uint32_t banner_shape_first = 0x16u; // node shape entries of 0x6D00, 0x6D01
inline constexpr std::uint32_t slot_shapes_stages = 0x8016C2A4u;
inline constexpr float start_y = -40.0f;
inline constexpr std::uint32_t offsets = 0x80170A44u;        // 4 x {s16 dx, s16 dy} from the anchor node
inline constexpr std::uint32_t screen32_state = 0x80178D4Au; // u16 +0x0A of screen 32

// --- Choice sets ------------------------------------------------------------------------------------
// ChoiceSetHalf (flags << 8 | set), in the word of screen 8's button row code.
inline constexpr std::uint32_t choice_half = list_flags;
inline constexpr std::uint32_t choice_sets = 0x80170524u;   // ChoiceSetTable: 3 u16 kinds a set
inline constexpr std::uint32_t choice_sets_8 = 0x80170584u; // the second table, for screen 8's nodes 20-22
inline constexpr std::uint32_t choice_set_bytes = 6u;

// --- Slots and rows -------------------------------------------------------------------------------
inline constexpr std::uint32_t summary_bytes = commands::slot_summary_bytes;
namespace summary {
inline constexpr std::uint32_t used = 0x00u;   // u8, 0 = empty slot
inline constexpr std::uint32_t points = 0x1Au; // u16
inline constexpr std::uint32_t number = 0x1Cu; // u16
inline constexpr std::uint32_t value = 0x1Eu;  // u8, 0xFF none
inline constexpr std::uint32_t grade = 0x1Fu;  // u8, 0-15 as restored, 0xFF erased
} // namespace summary
inline constexpr std::uint32_t row_bytes = entry_list_bytes;
inline constexpr std::uint32_t row_count = entry_list_set_rows;
inline constexpr std::uint32_t rows_bytes = row_bytes * row_count;
namespace row = tvn2::menu::entry_list;
// The play mode's SlotStatsRecords.
inline constexpr std::uint32_t entrant_bytes = play::match::slot_stats_size;
inline constexpr std::uint32_t entrant_image =
    play::match::stats_field::record_index; // word: index into the image codes and variants

// --- Tables ----------------------------------------------------------------------------------------
inline constexpr std::uint32_t grades = 0x80170A58u; // 12-byte entries by grade
inline constexpr std::uint32_t grade_bytes = 12u;
inline constexpr std::uint32_t grade_count = 5u;
namespace grade {
inline constexpr std::uint32_t start = 0x00u;      // u16 starting points
inline constexpr std::uint32_t thresholds = 0x02u; // 4 u16: levels 2, 4, 6, 8
inline constexpr std::uint32_t ceiling = 0x0Au;    // u16
} // namespace grade
inline constexpr std::uint32_t gains = 0x80170A94u; // s8 percentages by the gain word
// The menu start's leave word, which screen 12 reads as its gain index (negative: no points).
inline constexpr std::uint32_t gain_word = tvn2::menu::leave_word; // s32
inline constexpr std::uint32_t mode_table = 0x80170670u;           // u16 FrontEndModeHalf by row flags & 7
// The pair swap's second y word, which screen 12 uses for the value it hands to the message step.
inline constexpr std::uint32_t message_value = tvn2::menu::setup::swap::second_y; // s32

// --- Unlock award ----------------------------------------------------------------------------------
inline constexpr std::uint32_t unlock_queue_room = 15u; // the end mark takes the 16th byte
inline constexpr std::uint8_t queue_end = 0xFFu;
inline constexpr std::uint32_t kept_sub = 0x8009C194u;     // u8
inline constexpr std::uint32_t kept_first = 0x800A3144u;   // u8
inline constexpr std::uint32_t kept_second = 0x800A3408u;  // u8
inline constexpr std::uint32_t stage_grades = 0x80105B44u; // 4 u8 by stage flags bits 18-19
inline constexpr std::uint16_t unlock_match_on = 0x2000u;  // FrontEndModeHalf
inline constexpr std::uint16_t format_four = 0x0040u;
inline constexpr std::uint32_t hand_off_event = 0x1Fu;

// --- Stage rows ------------------------------------------------------------------------------------
inline constexpr std::uint32_t templates = 0x801702E0u; // s16 values, ten a template
inline constexpr std::uint32_t rule_bytes = 0x801702D8u;
inline constexpr std::uint32_t pass_criteria = 0x801702ACu;    // ten bytes
inline constexpr std::uint32_t template_byte = 0x8009C1D5u;    // u8, 10 x template number
inline constexpr std::uint32_t crowd_guest_code = 0x800B5CF0u; // s16, image code 24

} // namespace tvn2::menu::screen12
