// Fixed guest addresses of the menus' match set-up steps (sub-overlay B, section 4): the tables the
// copy-out of the set-up into the match records reads, the match rule screen 17, the button layout
// screen 16, the player confirmation screen 18 and the attract demo's set-up.
//
// Index: copy-out | rules and buttons | confirmation | attract demo
#pragma once

#include "tvn2/frontend_shell.h"

#include <cstdint>

namespace tvn2::menu::match {

// --- Copy-out: the match records' bytes by SelectionRecord byte ---------------------------------
inline constexpr std::uint32_t rule_01_values = 0x80170724u;    // by +0x01
inline constexpr std::uint32_t team_values = 0x80170744u;       // by +0x0D, format 0x20
inline constexpr std::uint32_t round_time_values = 0x80170758u; // by +0x02
inline constexpr std::uint32_t rule_12_values = 0x80170764u;    // by +0x12
inline constexpr std::uint32_t rule_0e_values = 0x80170770u;    // by +0x0E
inline constexpr std::uint32_t rule_10_values = 0x80170778u;    // by +0x10
inline constexpr std::uint32_t rule_0f_values = 0x80170780u;    // by +0x0F
inline constexpr std::uint32_t rule_11_values = 0x80170788u;    // by +0x11

// --- Rules (screen 17) and buttons (screen 16) --------------------------------------------------
inline constexpr std::uint32_t rule_list_pointers = 0x8017002Cu;   // RuleListPointers: u16 row kinds by format, 5 words
inline constexpr std::uint32_t control_button_masks = 0x80170514u; // ControlButtonMasks, 8 u16

// --- Confirmation (screen 18) -------------------------------------------------------------------
// The display slots' path words, which the confirmation screen uses as its PlayerReadyWords: 1 while
// the slot's marker is shown and its player has not confirmed.
inline constexpr std::uint32_t player_ready_words = frontend::shell::path_words; // s32 per slot
inline constexpr std::uint32_t slot_marker_positions =
    0x80170B3Cu; // SlotMarkerPositions: {s16 x, s16 y} by 4 x layout + slot
// The option lists the confirmation lays out on nodes 1-8, chosen by the mode, the mode kind, the
// state of node 1 and the slots' controller words.
namespace option_list {
inline constexpr std::uint32_t plain = 0x80170694u;               // the other kinds
inline constexpr std::uint32_t plain_pairs = 0x8017069Cu;         // and mode 0x20
inline constexpr std::uint32_t two_members = 0x8017070Cu;         // mode 0x1000 with two members
inline constexpr std::uint32_t two_pairs = 0x80170714u;           // and mode 0x20
inline constexpr std::uint32_t kinds45_mode10 = 0x801706A4u;      // kinds 4 and 5: mode 0x10
inline constexpr std::uint32_t kinds45_four = 0x801706ACu;        // node 1 state 4
inline constexpr std::uint32_t kinds45_three = 0x801706B8u;       // node 1 state 3, slots 2 and 3 on one controller
inline constexpr std::uint32_t kinds45_three_apart = 0x801706C0u; // on two controllers
inline constexpr std::uint32_t kinds45_shared = 0x801706C8u;      // slot 1's controller word 0, slot 3's not
inline constexpr std::uint32_t kinds45_no_third = 0x801706D0u;    // slot 3's controller word 0
inline constexpr std::uint32_t kinds45_own = 0x801706D8u;         // neither word 0
inline constexpr std::uint32_t kind11 = 0x801706E0u;              // kind 11: mode 0x00 (and the others)
inline constexpr std::uint32_t kind11_mode80 = 0x801706ECu;
inline constexpr std::uint32_t kind11_mode20 = 0x801706F4u;
inline constexpr std::uint32_t kind11_mode40 = 0x80170700u;
} // namespace option_list

// --- Attract demo -------------------------------------------------------------------------------
inline constexpr std::uint32_t demo_group_table = 0x80171084u;  // DemoGroupTable: {u8 first, u8 count} by demo
inline constexpr std::uint32_t demo_record_table = 0x80170FC0u; // DemoRecordTable, 5-byte records
inline constexpr std::uint32_t demo_count = 6u;
inline constexpr std::uint32_t demo_record_bytes = 5u;
namespace demo_record {
inline constexpr std::uint32_t members = 0x0u; // 4 u8
inline constexpr std::uint32_t form = 0x4u;    // u8
} // namespace demo_record
inline constexpr std::uint32_t level_class_table = 0x8017071Cu; // LevelClassTable, u8 level by class

} // namespace tvn2::menu::match
