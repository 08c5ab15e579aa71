// Fixed guest addresses of the front end's remaining save areas and of its Controller Pak file:
// the group records (block 2), the competition record (block 3), the entry-set slots (block 4),
// the rosters (blocks 5 and 6), the outcome table (block 9), and the pak state, directory list
// and identity of the game's file.
//
// Sections: group records; competition; entry sets; rosters; outcomes; the pak file.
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

// --- Competition record (block 3) ---------------------------------------------------------------
inline constexpr std::uint32_t competition_bytes = 482;
inline constexpr std::uint32_t competition_block = 0x7240u; // image offset, 0x140 bytes
inline constexpr std::uint32_t competition_block_bytes = 0x140;
inline constexpr std::uint32_t competition_widths = 0x801089A4u; // six widths
namespace comp {                                                 // CompetitionRecord addresses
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
inline constexpr std::uint32_t entry_record_bytes = 58;
inline constexpr std::uint32_t entry_records_bytes = 25 * entry_record_bytes; // 1450
inline constexpr std::uint32_t set_entries = 10;                              // EntryRecords 0-9
inline constexpr std::uint32_t set_entry_bytes = 25;

// --- Rosters (blocks 5 and 6) -------------------------------------------------------------------
inline constexpr std::uint32_t roster = 0x800A3410u; // RosterRecord
inline constexpr std::uint32_t roster_bytes = 0x1A0;
inline constexpr std::uint32_t roster_members = 0x800A342Au; // 16 x 24 bytes
inline constexpr std::uint32_t roster_member_bytes = 24;
inline constexpr std::uint32_t stage_word = 0x800A35ACu; // u32, saved as one byte
inline constexpr std::uint32_t member_stage_bytes = 0x800A43DCu;
inline constexpr std::uint32_t member_index_map = 0x800A43ECu;
inline constexpr std::uint32_t roster_member_count = 0x800A4172u; // u16
inline constexpr std::uint32_t roster5 = 0x76D0u;                 // image offset, 0x157 bytes
inline constexpr std::uint32_t roster5_bytes = 0x157;
inline constexpr std::uint32_t roster6 = 0x7830u; // image offset, 0x167 bytes
inline constexpr std::uint32_t roster6_bytes = 0x167;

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
