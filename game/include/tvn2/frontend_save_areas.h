// Fixed guest addresses of the front end's remaining save areas and of its Controller Pak file:
// the group records (block 2), the EntryRecords that blocks 3, 4 and 9 keep, the competition
// record (block 3), the entry-set slots (block 4), the rosters (blocks 5 and 6), the outcome table
// (block 9), and the pak state, directory list and identity of the game's file; with the layouts
// of those blocks.
//
// Sections: group records; entry records; competition; entry sets; rosters; outcomes; the pak
// file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvn2::fesave {

// --- Group records (block 2) -------------------------------------------------------------------
inline constexpr std::uint32_t group_table = 0x8009FDD0u; // sets of eight 148-byte records
inline constexpr std::uint32_t group_bytes = 148;
inline constexpr std::uint32_t group_set_bytes = 8 * group_bytes; // 1184
inline constexpr std::uint32_t group_count = 8;
inline constexpr std::uint32_t packed_group_bytes = 108;
inline constexpr std::uint32_t packed_groups_bytes = 8 * packed_group_bytes; // 0x360
inline constexpr std::uint32_t group_field_widths = 0x801089ACu;             // W0-W4
inline constexpr std::uint32_t group_extra_values = 0x80108CACu;             // + 8..10
namespace group {                                                            // the 148-byte record
inline constexpr std::uint32_t part_bytes = 20;                              // six parts at +20j
inline constexpr std::uint32_t name = 0x78;                                  // 8 characters
inline constexpr std::uint32_t selection = 0x89;                             // 4 bytes, 3 saved
inline constexpr std::uint32_t flag = 0x8D;
inline constexpr std::uint32_t value = 0x8E;
inline constexpr std::uint32_t selector = 0x90; // u16, 7 bits saved
inline constexpr std::uint32_t where_used = 0x92;
} // namespace group
namespace packed_group { // the 108-byte record
inline constexpr std::uint32_t part_bytes = 15;
inline constexpr std::uint32_t name = 0x5A;
inline constexpr std::uint32_t flag_selector = 0x66;
inline constexpr std::uint32_t value = 0x67;
inline constexpr std::uint32_t selection = 0x68;
} // namespace packed_group
inline constexpr std::uint16_t mode_paired = 0x20; // FrontEndModeHalf: paired members

// --- Entry records (blocks 3, 4 and 9) --------------------------------------------------------------
inline constexpr std::uint32_t entry_record_bytes = 58; // of the EntryRecordTable at entry_records
namespace entry_record {                                // EntryRecord
inline constexpr std::uint32_t name = 0x00;             // 8 two-byte characters, or no_name
inline constexpr std::uint32_t identity = 0x01;         // u8, with no_name at +0: the record's identifying byte
inline constexpr std::uint32_t codes = 0x12;            // 4 u16 character codes, 0 none
inline constexpr std::uint32_t values = 0x1A;           // 4 u8, one per code
inline constexpr std::uint32_t record_class = 0x1E;     // u8
inline constexpr std::uint32_t selection = 0x1F;        // its kind (0-3), then the kind's fields
inline constexpr std::uint32_t last_values = 0x34;      // 4 u8, the last the block
inline constexpr std::uint32_t block = 0x37;            // u8, 5: +0x38 is a plain number
inline constexpr std::uint32_t code_or_number = 0x38;   // u16, a character code in class 2
inline constexpr std::uint8_t no_name = 0xFF;
} // namespace entry_record

// --- Competition record (block 3) ---------------------------------------------------------------
inline constexpr std::uint32_t competition_bytes = 482;
inline constexpr std::uint32_t competition_block = 0x7240u; // image offset, 0x140 bytes
inline constexpr std::uint32_t competition_block_bytes = 0x140;
inline constexpr std::uint32_t competition_widths = 0x801089A4u; // six widths
namespace comp_block {                                           // block 3's layout
inline constexpr std::uint32_t head_stream = 0x00;               // bit stream, 97 bits
inline constexpr std::uint32_t whole_byte = 0x0D;
inline constexpr std::uint32_t nibble_bytes = 0x0F; // 3 bytes of two 4-bit values
inline constexpr std::uint32_t five_byte_copy = 0x12;
inline constexpr std::uint32_t list_a_copy = 0x17;      // 40 bytes
inline constexpr std::uint32_t list_b_copy = 0x3F;      // 36 bytes
inline constexpr std::uint32_t a_counter_stream = 0x63; // bit stream, counters 0-19 of ListA
inline constexpr std::uint32_t b_counter_stream = 0x90; // bit stream, counters 0-9 of ListB
inline constexpr std::uint32_t sides = 0xA7;            // sides 0-9, a bit stream of side_bytes each
inline constexpr std::uint32_t side_bytes = 4;
inline constexpr std::uint32_t setup_mode = 0xCF;
inline constexpr std::uint32_t setup_data = 0xD0; // up to 112 bytes
} // namespace comp_block
namespace comp { // CompetitionRecord addresses
inline constexpr std::uint32_t list_a_length = 40;
inline constexpr std::uint32_t list_b_length = 36;
inline constexpr std::uint32_t saved_a_counters = 20;
inline constexpr std::uint32_t saved_b_counters = 10;
inline constexpr std::uint32_t counter_bytes = 6; // +0..+2 counts, +4 u16 ratio
inline constexpr std::uint32_t counter_ratio = 4;
inline constexpr std::uint32_t not_listed = 0x3F;
} // namespace comp
inline constexpr std::uint16_t mode_count_setup = 0x1000; // FrontEndModeHalf: mode is the count
inline constexpr std::uint32_t setup_entry_count = 50;
inline constexpr std::uint32_t setup_entry_bytes = 12;
// Section-4 routines the block's set-up part uses (valid only with section 4 mapped).
inline constexpr std::uint32_t setup_entry_id_vram = 0x8011DB60u;  // (entry) -> id
inline constexpr std::uint32_t setup_entry_set_vram = 0x8011D980u; // (entry, id, byte 2, byte 3)
inline constexpr std::uint32_t recount_points_vram = 0x80168110u;  // ()

// --- Entry-set slots (block 4) -------------------------------------------------------------------
inline constexpr std::uint32_t entry_sets = 0x7390u; // image offset, three slots
inline constexpr std::uint32_t entry_set_bytes = 274;
inline constexpr std::uint32_t entry_set_header_bytes = 34;
inline constexpr std::uint32_t entry_records_bytes = 25 * entry_record_bytes; // 1450
inline constexpr std::uint32_t set_entries = 10;                              // EntryRecords 0-9
inline constexpr std::uint32_t set_entry_bytes = 25;
namespace entry_set_header {                         // EntrySetHeader, in the calling screen's memory
inline constexpr std::uint32_t name = 0x00;          // 12 two-byte characters
inline constexpr std::uint32_t number = 0x1A;        // u16, its low 12 bits saved
inline constexpr std::uint32_t second_number = 0x1C; // u16
inline constexpr std::uint32_t value = 0x1E;         // u8
inline constexpr std::uint32_t second_value = 0x1F;  // u8, its low 4 bits saved
} // namespace entry_set_header
namespace entry_set_slot {                      // EntrySetSlot
inline constexpr std::uint32_t head = 0x000;    // big-endian u16: the header's number, its second value in bits 12-15
inline constexpr std::uint32_t name = 0x002;    // 12 packed characters, 18 bytes
inline constexpr std::uint32_t entries = 0x014; // set_entries entries of set_entry_bytes
inline constexpr std::uint32_t second_number = 0x10E; // the header's, low byte first
inline constexpr std::uint32_t value = 0x110;
} // namespace entry_set_slot
namespace set_entry {                           // an entry of a slot, from its EntryRecord
inline constexpr std::uint32_t name = 0;        // 8 packed characters, or no_name, 0 and the identifying byte
inline constexpr std::uint32_t attributes = 12; // the 9-byte attribute block
inline constexpr std::uint32_t selection = 21;  // 4 bytes: a 2-bit kind, then the kind's fields
} // namespace set_entry

// --- Rosters (blocks 5 and 6) -------------------------------------------------------------------
inline constexpr std::uint32_t roster = 0x800A3410u; // RosterRecord
inline constexpr std::uint32_t roster_bytes = 0x1A0;
inline constexpr std::uint32_t roster_members = 0x800A342Au; // 16 x 24 bytes
inline constexpr std::uint32_t roster_member_bytes = 24;
namespace roster_member {                           // RosterMember
inline constexpr std::uint32_t name = 0x00;         // six 2-byte characters
inline constexpr std::uint32_t code = 0x0E;         // u16 character code
inline constexpr std::uint32_t second_code = 0x10;  // u16, block 6 only
inline constexpr std::uint32_t value = 0x12;        // u8, 2 bits
inline constexpr std::uint32_t second_value = 0x13; // u8, 2 bits, block 6 only
inline constexpr std::uint32_t values = 0x14;       // 3 u8
} // namespace roster_member
inline constexpr std::uint32_t stage_word = 0x800A35ACu; // u32, saved as one byte
inline constexpr std::uint32_t member_stage_bytes = 0x800A43DCu;
inline constexpr std::uint32_t member_index_map = 0x800A43ECu;
inline constexpr std::uint32_t roster_member_count = 0x800A4172u; // u16
inline constexpr std::uint32_t roster5 = 0x76D0u;                 // image offset, 0x157 bytes
inline constexpr std::uint32_t roster5_bytes = 0x157;
inline constexpr std::uint32_t roster6 = 0x7830u; // image offset, 0x167 bytes
inline constexpr std::uint32_t roster6_bytes = 0x167;
namespace roster_block {                                                               // the layout of blocks 5 and 6
inline constexpr std::uint32_t stage = 0x000;                                          // the low byte of stage_word
inline constexpr std::uint32_t name = 0x001;                                           // 12 packed characters, 18 bytes
inline constexpr std::uint32_t members = 0x013;                                        // 16 packed members
inline constexpr std::uint32_t member5_bytes = 15, selection5 = 0x103, pairs5 = 0x107; // block 5
inline constexpr std::uint32_t member6_bytes = 16, selection6 = 0x113, pairs6 = 0x117; // block 6
} // namespace roster_block
namespace packed_member {                 // a member of blocks 5 and 6
inline constexpr std::uint32_t name = 0;  // 6 packed characters, 9 bytes
inline constexpr std::uint32_t glyph = 9; // the glyph index of its code
inline constexpr std::uint32_t rest = 10; // block 6: the second glyph and the two 2-bit values; then the
                                          // value (block 5), the member values and the three values
} // namespace packed_member

// --- Outcome table (block 9) -----------------------------------------------------------------------
inline constexpr std::uint32_t outcome_table_word = 0x80108CB8u;
inline constexpr std::uint32_t outcome_order_word = 0x80108CBCu;
inline constexpr std::uint32_t outcome_entries = 131;
inline constexpr std::uint32_t outcome_entry_bytes = 10; // u16 counts x3, u16 sum, s16 ratio
inline constexpr std::uint32_t outcome_table_bytes = outcome_entries * outcome_entry_bytes; // 1310
inline constexpr std::uint32_t saved_outcomes = 115;                                        // entries 0-114
inline constexpr std::uint32_t outcome_block = 0x7B70u;                                     // image offset, 0x20F bytes
inline constexpr std::uint32_t outcome_block_bytes = 0x20F;
inline constexpr std::uint32_t outcome_attributes = 0x12E; // 25 attribute blocks of 9 bytes
inline constexpr std::uint32_t outcome_count_bits = 7;     // three counts an entry, lowest bit first
inline constexpr std::uint32_t outcome_draws = 2;          // the third count of an entry

// Count `kind` (0-2) of entry `entry` (0-114) in a copy of the saved outcome block, as the load
// unpacks it; 0 past the copy's end.
inline std::uint32_t saved_outcome_count(const std::uint8_t* block, std::size_t size, std::uint32_t entry,
                                         std::uint32_t kind) {
    const std::uint32_t first = (3 * entry + kind) * outcome_count_bits;
    std::uint32_t v = 0;
    for (std::uint32_t bit = 0; bit < outcome_count_bits; ++bit) {
        const std::uint32_t at = first + bit;
        if ((at >> 3) < size) {
            v |= ((block[at >> 3] >> (at & 7u)) & 1u) << bit;
        }
    }
    return v;
}

// --- The Controller Pak file -----------------------------------------------------------------------
inline constexpr std::uint32_t pak_record = 0x80115E60u; // the SDK's PortAccessoryRecord
inline constexpr std::uint32_t pak_record_bytes = 0x68;
inline constexpr std::uint32_t pak_free_space = 0x80115ED4u;
inline constexpr std::uint32_t pak_files_used = 0x80115ED8u;
inline constexpr std::uint32_t pak_files_max = 0x80115EDCu;
inline constexpr std::uint32_t pak_exchanged = 0x80119294u; // bit 0: the open re-initialised
inline constexpr std::uint32_t pak_game_name = 0x80108A38u; // 16 bytes, pak character set
inline constexpr std::uint32_t pak_extension = 0x80108A48u; // 4 bytes
inline constexpr std::uint32_t pak_charset = 0x80108CCCu;   // 256 two-byte codes
inline constexpr std::uint32_t pak_separator = 0x80108ED0u; // two bytes
inline constexpr std::uint32_t pak_empty_text = 0x8010C2DCu;
inline constexpr std::uint32_t pak_file_bytes = 0x1D00;
inline constexpr std::uint32_t pak_list_entry_bytes = 80;
inline constexpr std::uint32_t pak_list_name = 32; // display name, 48 bytes
// The identity the game's file carries on the pak: the cartridge's maker and game codes.
inline constexpr std::uint32_t pak_company_code = 0x3031u;
inline constexpr std::uint32_t pak_game_code = 0x4E54564Au;
// Result codes of the pak operations besides the SDK's own.
inline constexpr std::uint32_t pak_rumble_accessory = 64;
inline constexpr std::uint32_t pak_refused = 0xFFFFFFFFu; // -1
// Pak state the write test reads: blocks 0-7 of port 0.
inline constexpr std::uint32_t write_test_bytes = 256;

// The ExtraSaveBlock's regions.
namespace extra {
inline constexpr std::uint32_t participants = 0x0000; // 16 x 215
inline constexpr std::uint32_t data_records = 0x0D70; // 16 x 184
inline constexpr std::uint32_t counts = 0x18F0;       // 16 x 3
inline constexpr std::uint32_t head_checksum = 0x1920;
inline constexpr std::uint32_t groups = 0x1924; // 8 x 108
inline constexpr std::uint32_t groups_checksum = 0x1C84;
inline constexpr std::uint32_t participant_count = 16;
inline constexpr std::uint32_t first_glyph = 0x73; // participant i of port 0
inline constexpr std::uint32_t first_code = 0xC01; // codes of the default participants
} // namespace extra

} // namespace tvn2::fesave
