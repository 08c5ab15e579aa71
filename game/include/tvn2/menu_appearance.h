// Fixed guest addresses of the appearance editor (screen 26, sub-overlay B, section 4): the
// records its choices move between, the list and colour tables of the game data, the editor's
// bytes in the shell's BSS, screen 26's nodes and the section-2 packer it reaches by lookup.
//
// Index: records | list table | colours | editor bytes | screen 26 | routines of other work
#pragma once

#include "tvn2/frontend_shell.h"
#include "tvn2/menu.h"

#include <cstdint>

namespace tvn2::menu::appearance {

// --- Records ------------------------------------------------------------------------------------
// AppearanceEntryRecord: 3-byte entries {item, first colour code, second colour code}.
inline constexpr std::uint32_t entry_bytes = 3u;
inline constexpr std::uint32_t record_bytes = 62u; // the 62-byte participant record they sit in
inline constexpr std::uint32_t record_entries = 20u;
inline constexpr std::uint32_t mode_entry_byte = 11u; // entry 3 byte +2
inline constexpr std::uint32_t source_extra = 0x28u;  // byte, copied from and to entry 19 +0
inline constexpr std::uint32_t source_packed = 0x29u; // 21 packed bytes
inline constexpr std::uint32_t source_packed_bytes = 21u;
// Display slot 0 (frontend::shell::display_slot), whose entries the model is built from.
inline constexpr std::uint32_t slot_record_bytes = frontend::shell::slot_bytes;
inline constexpr auto slot_entries = frontend::shell::slot::parts;

// --- AppearanceListTable (section-4 data, 25 records of 10 bytes) -----------------------------
inline constexpr std::uint32_t list_record_bytes = 10u;
inline constexpr std::uint32_t list_count = 25u;
namespace list {
inline constexpr std::uint32_t first_group = 0x2u;   // u16, 8-byte group records at 0x8016F5AC
inline constexpr std::uint32_t groups = 0x4u;        // s8
inline constexpr std::uint32_t colour_offset = 0x6u; // s8, into the colour index bytes
inline constexpr std::uint32_t colours = 0x7u;       // s8, 0-2 (the writer takes up to 4)
inline constexpr std::uint32_t entry = 0x8u;         // u8, the entry the list edits
inline constexpr std::uint32_t routing = 0x9u;       // u8, where the colour writer writes
inline constexpr std::uint8_t into_list_0 = 0x41u;
inline constexpr std::uint8_t into_list_16 = 0x0Au;
inline constexpr std::uint8_t into_list_13 = 0x81u;
inline constexpr std::uint8_t into_none = 0xFFu;
} // namespace list

// --- Colours ------------------------------------------------------------------------------------
inline constexpr std::uint32_t colour_codes = 0x8016E39Cu; // ColourCodeTable: code of index k
inline constexpr std::uint32_t colour_code_count = 48u;
// The colour mask bytes of properties 1-12 and 21/23/24 and the colour table pointer words of the
// slot set-up (section-2 BSS); the mask: bits 0-5 the colours, 0x40 four columns, 0x80 eight.
// The appearance screen reads colour mask bytes from the start of the slot blocks.
inline constexpr std::uint32_t mask_bytes = tvn2::frontend::shell::slot_blocks;
// The pointer words of the properties' colour tables (u16 5-5-5-1 colours) after the mask bytes.
inline constexpr std::uint32_t colour_table_words = mask_bytes + 0x0Cu;
inline constexpr std::uint8_t mask_four = 0x40u;
inline constexpr std::uint8_t mask_eight = 0x80u;
inline constexpr std::uint32_t shown_colour_bytes = 0x80118E04u; // the picker's colours in order
inline constexpr std::uint32_t shown_colour_words = 0x8011912Cu; // u16 5-5-5, red in bits 0-4

// --- Editor bytes (section-2 BSS) ---------------------------------------------------------------
inline constexpr std::uint32_t choice_bytes = 0x80118CB0u; // AppearanceChoiceBytes, s8 by property
inline constexpr std::uint32_t property_count = 26u;
inline constexpr std::uint32_t colour_bytes = 0x80119140u; // AppearanceColourIndexBytes, 48 s8
inline constexpr std::uint32_t colour_byte_count = 48u;
inline constexpr std::uint32_t mode_byte = 0x8011915Bu;    // AppearanceModeByte, s8 0 or 1 (2 forces)
inline constexpr std::uint32_t mode0_first = 0x8011915Au;  // lists 13-19, two bytes each
inline constexpr std::uint32_t mode1_values = 0x8011916Au; // six bytes of mode 1
inline constexpr std::uint32_t item_list_bytes = 128u;
// Section-4 data: frames the list cursor has rested (-1 previewed) and the last previewed key.
inline constexpr std::uint32_t preview_frames = 0x8017108Cu;
inline constexpr std::uint32_t preview_key = 0x80171090u;
inline constexpr std::int32_t preview_delay = 7;

// --- Screen 26 ----------------------------------------------------------------------------------
inline constexpr std::uint32_t screen_id = 26u;
inline constexpr std::uint32_t focus = 0x801785F4u; // s16 ScreenRecord 26 +0x04
inline constexpr std::uint32_t first_property_node = 0u;
inline constexpr std::uint32_t property_nodes = 8u;
inline constexpr std::uint32_t list_node = 9u;
inline constexpr std::uint32_t picker_node = 10u;
inline constexpr std::uint32_t mode_node = 11u; // the first category node; +0x4C the mode
inline constexpr std::uint32_t second_entry_node = 14u;
inline constexpr std::uint32_t third_entry_node = 15u;
inline constexpr std::uint32_t cursor_node = overlay_cursor_node;
inline constexpr std::uint32_t list_rows = 8u;
inline constexpr std::uint16_t property_kind = 0x5500u;
inline constexpr std::uint16_t list_kind = 0x5700u;
inline constexpr std::uint16_t picker_kind = 0x5400u;
inline constexpr std::uint16_t leave_kind = shared_kind::leave;
inline constexpr std::uint16_t view_kind = 0x634u;
inline constexpr std::uint16_t reload_kind = 0x638u;
inline constexpr std::uint16_t no_kind = shared_kind::none;
inline constexpr std::uint32_t view_only_mode = 4u;    // GroupScreenMode that keeps nodes 14 and 15
namespace field {                                      // UiNode fields as screen 26 uses them
inline constexpr std::uint32_t top = node::home_x;     // s16 list window top; colour bytes from here
inline constexpr std::uint32_t count = node::home_y;   // s16 list count
inline constexpr std::uint32_t group = 0x78u;          // s16
inline constexpr std::uint32_t kept_count = 0x7Au;     // s16 node 9: the count at opening
inline constexpr std::uint32_t kept_group = 0x7Cu;     // s16 node 9: the group at opening
inline constexpr std::uint32_t colours = node::home_x; // node 10: a colour byte each, row << 4 | column
} // namespace field
inline constexpr std::uint16_t list_owner = 0x8000u; // a property node's +0x62 while its list is open

// --- Routines of other work ---------------------------------------------------------------------

} // namespace tvn2::menu::appearance
