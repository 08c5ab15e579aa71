// Fixed guest addresses of the edited character (sub-overlay B, section 4): the heap blocks that
// hold a character while it is edited, the variant shown on the model of actor slot 0, screen 24
// (the part copy) with its nodes, and the section-2 packers reached through the function lookup.
//
// Index: edit blocks | records and parts | screen 24 | routines of other work
#pragma once

#include "tvn2/characters.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/menu.h"

#include <cstdint>

namespace tvn2::menu::edit {

// --- Edit blocks: pointer words and sizes, in the order screen 24's opening allocates them -----
inline constexpr std::uint32_t variants_word = 0x8011926Cu;  // EditVariantRecords: four 62-byte variants
inline constexpr std::uint32_t character_word = 0x80118EB4u; // EditCharacterRecord: 192 bytes
inline constexpr std::uint32_t entries_word = 0x8017905Cu;   // EntryTablePointer: 172 u16
inline constexpr std::uint32_t work_word = 0x80178FD0u;      // the work AppearanceEntryRecord
inline constexpr std::uint32_t variants_bytes = 0xF8u;
inline constexpr std::uint32_t character_bytes = 0xC0u;
inline constexpr std::uint32_t fields_bytes = 100u;
inline constexpr std::uint32_t entries_bytes = 0x158u;
inline constexpr std::uint32_t work_bytes = 0x3Eu;
inline constexpr std::uint32_t texts_bytes = 0x210u;
inline constexpr std::uint32_t block_count = 6u;
inline constexpr std::uint32_t block_words[block_count] = {
    variants_word, character_word, tvn2::frontend::shell::edit_record_word,
    entries_word,  work_word,      tvn2::menu::screen14_block};
inline constexpr std::uint32_t block_bytes[block_count] = {variants_bytes, character_bytes, fields_bytes,
                                                           entries_bytes,  work_bytes,      texts_bytes};
inline constexpr std::uint32_t edited_variant_word = 0x80119170u; // the variant whose appearance is edited
// The text pointer table: word 0x80119398 + 8i + 4j points at text 2i + j of the 33-byte texts.
inline constexpr std::uint32_t text_count = 16u;
inline constexpr std::uint32_t text_bytes = 33u;

// --- Records and parts ------------------------------------------------------------------------
inline constexpr std::uint32_t variant_count = tvn2::cards_per_character;
inline constexpr std::uint32_t variant_bytes = tvn2::card_bytes;     // 62
inline constexpr std::uint32_t name_bytes = 25u;                     // +0: text of up to 24 bytes
inline constexpr std::uint32_t second_name = tvn2::card_second_name; // +0x19: text of up to 14 bytes
inline constexpr std::uint32_t second_name_bytes = 15u;
inline constexpr std::uint32_t appearance_value = tvn2::card_value; // +0x28
inline constexpr std::uint32_t appearance = tvn2::card_action_data; // +0x29, 21 packed bytes
inline constexpr std::uint32_t appearance_bytes = 21u;
inline constexpr std::uint32_t profile_head_bytes = 12u;                 // +0 s16, +2 s16, bytes +4-+11
inline constexpr std::uint32_t packed_entries = tvn2::profile_fields172; // +0xC, 161 bytes
inline constexpr std::uint32_t packed_fields = tvn2::profile_fields50;   // +0xAD, 19 bytes
inline constexpr std::uint32_t field_count = 50u;
inline constexpr std::uint32_t first_late_field = 37u; // fields 0-36 and 37-49 are two parts
// Parts of the copy (flags of func_8015F594), bit k belonging to screen 24's part node k.
namespace part {
inline constexpr std::uint32_t texts_and_values = 0x01u;
inline constexpr std::uint32_t appearance = 0x02u;
inline constexpr std::uint32_t entry_lists = 0x04u;
inline constexpr std::uint32_t early_fields = 0x08u;
inline constexpr std::uint32_t late_fields = 0x10u;
inline constexpr std::uint32_t all = 0x1Fu;
inline constexpr std::uint32_t from_asset_file = 0x80u; // the source is built from asset file 107
} // namespace part
inline constexpr std::uint32_t asset_list_kind = 3u; // the entry-list merge kind of an asset-file source

// --- Screen 24 ----------------------------------------------------------------------------------
inline constexpr std::uint32_t screen_id = 24u;
inline constexpr std::uint32_t focus_half = 0x80178384u; // s16 ScreenRecord 24 +0x04
// Nodes: 0-4 the five parts, 5 and 6 two more entries, 7 the confirming entry (+0x62 the copy
// sub-code), 8 the entry beside it, 9-13 the parts' check marks (bit 0x0004 set: part excluded).
inline constexpr std::int32_t part_nodes = 5;
inline constexpr std::int32_t confirm_node = 7;
inline constexpr std::int32_t side_node = 8;
inline constexpr std::int32_t first_mark = 9;
inline constexpr std::uint16_t excluded = node::half_alpha;
inline constexpr std::uint16_t close_kind = shared_kind::close;
inline constexpr std::uint16_t leave_kind = shared_kind::leave;
inline constexpr std::uint32_t view_only_mode = 4u; // GroupScreenMode: the character is looked at, not edited
inline constexpr std::uint32_t edit_mode = 1u;
inline constexpr std::uint32_t opened_words[] = {tvn2::menu::setup::swap::first_y,
                                                 0x801764A4u}; // cleared when screen 24 opens
// Screen 31's node 10 shows variant k of the edited character with the kind 0x8400 + k.
inline constexpr std::int32_t variant_node = 10;
inline constexpr std::uint16_t variant_kind = 0x8400u;
// Of the front end's display slots (frontend::shell::display_slot), slot 0 shows the edited
// character and slot 1 the copy's source.
inline constexpr std::uint32_t asset_source = 0x4u; // flags bit of func_8015FA48: read asset file 107

// --- Routines of other work ---------------------------------------------------------------------
// Section 2, reached through the function lookup.

} // namespace tvn2::menu::edit
