// Fixed guest addresses of the front end's save system (section 2): the SaveImage and its
// pointer words, the SaveBlockTable and the other overlay tables the area codecs read, the PI
// transfer state, and the main-segment records the areas are packed from.
#pragma once

#include "tvn2/sdk.h"

#include <cstdint>

namespace tvn2::fesave {

// --- The image ---------------------------------------------------------------------------------
inline constexpr std::uint32_t image_pointer = 0x80108CC0u;       // SaveImage address
inline constexpr std::uint32_t image_pointer_copy = 0x8003ED48u;  // main-segment copy
inline constexpr std::uint32_t extra_block_pointer = 0x80115ED0u; // image + 0x8000
inline constexpr std::uint32_t image_bytes = 0x9D00u;
// The load reads bytes 0..0x7FFF from save RAM; the last 0x20 of them lie past its 32 KiB end.
inline constexpr std::uint32_t cart_part_bytes = 0x8000u;
inline constexpr std::uint32_t save_ram_image_offset = 0x20u; // image byte n is save RAM 0x20 + n
inline constexpr std::uint32_t header_bytes = 32;
inline constexpr std::uint8_t header_pattern[4] = {0x19, 0x99, 0x11, 0x01};
inline constexpr std::uint32_t scratch_bytes = 256;
inline constexpr std::uint32_t default_scratch_bytes = 0x210u;

// --- SaveBlockTable (overlay data): 8-byte entries {u16 offset, u16 write length, u16 covered} --
inline constexpr std::uint32_t block_table = 0x801089C0u;
inline constexpr std::uint32_t block_entry_bytes = 8;
inline constexpr std::uint32_t block_count = 11; // blocks 0-10 of the cartridge part
inline constexpr std::uint32_t whole_part_entry = 11;
inline constexpr std::uint32_t extra_block_entry = 14;
namespace block_entry {
inline constexpr std::uint32_t offset = 0;
inline constexpr std::uint32_t write_length = 2;
inline constexpr std::uint32_t covered = 4;
} // namespace block_entry

// --- Transfers and the lock ----------------------------------------------------------------------
inline constexpr std::uint32_t lock_word = 0x80108CC4u;   // the SI lock's queue while held, else 0
inline constexpr std::uint32_t result_word = 0x80115EC8u; // result of the last save operation
inline constexpr std::uint32_t handle_word = 0x80115EE0u; // SaveRamHandle address
inline constexpr std::uint32_t io_message = 0x80115EE8u;  // PI I/O message
inline constexpr std::uint32_t reply_queue = 0x80115F08u;
inline constexpr std::uint32_t reply_buffer = 0x80115F00u;
namespace io = tvn2::io_message; // the message's fields; its device address is the save RAM offset
// Submissions of one transfer that the PI layer may refuse before the save code gives it up.
inline constexpr std::uint32_t max_submissions = 16;

// --- Controller pak state reset at start-up ------------------------------------------------------
inline constexpr std::uint32_t pak_port_byte = 0x8003ED4Cu; // 0xFF = no pak open
inline constexpr std::uint32_t pak_file_number = 0x80115ECCu;
inline constexpr std::uint32_t pak_directory_list = 0x80108CC8u;

// --- Idle thread and scene slots -------------------------------------------------------------------
inline constexpr std::uint32_t idle_thread_record = 0x80115F78u;
inline constexpr std::uint32_t idle_thread_entry = 0x800FC3A0u;
inline constexpr std::uint32_t idle_thread_stack_top = 0x80117130u;
inline constexpr std::uint32_t idle_thread_priority = 32;
inline constexpr std::uint32_t scene_slot_block_bytes = 3152;
inline constexpr std::uint32_t scene_slot_bytes = 788;

// --- Overlay tables of the codecs and defaults -----------------------------------------------------
inline constexpr std::uint32_t selection_descriptors = 0x80108970u; // four word pointers, kinds 0-3
inline constexpr std::uint32_t attribute_widths = 0x80108980u;      // 14 bytes
inline constexpr std::uint32_t sequential_widths = 0x80108990u;     // Q0-Q6
inline constexpr std::uint32_t all_pairs_widths = 0x80108998u;      // P0-P4
inline constexpr std::uint32_t head_widths = 0x801089B4u;           // ten bytes
inline constexpr std::uint32_t builtin_selections = 0x80108A5Cu;    // 23 records of 20 bytes
inline constexpr std::uint32_t builtin_selection_count = 23;
inline constexpr std::uint32_t selection_bytes = 20;
inline constexpr std::uint32_t option_defaults = 0x80108C28u;       // ten bytes
inline constexpr std::uint32_t option_record_default = 0x80108C34u; // eight bytes
inline constexpr std::uint32_t short_name_messages = 0x80108C3Cu;   // five u16
inline constexpr std::uint32_t string_pair_messages = 0x80108C48u;  // eight u16
inline constexpr std::uint32_t pair_index_table = 0x80108ED4u;      // signed bytes
// A descriptor lists at most this many fields (a packed selection has 30 bits after the kind).
inline constexpr std::uint32_t max_descriptor_fields = 30;

// --- Image offsets of the areas ------------------------------------------------------------------------
inline constexpr std::uint32_t record_bytes = 215; // block 0: 114 character records
inline constexpr std::uint32_t record_checked_bytes = 211;
inline constexpr std::uint32_t record_count = 114;
inline constexpr std::uint32_t tail_records = 0x5FBEu; // 16 records of 184 bytes
inline constexpr std::uint32_t tail_bytes = 184;
inline constexpr std::uint32_t tail_checked_bytes = 180;
inline constexpr std::uint32_t first_tail_index = 99;
inline constexpr std::uint32_t block0_checksum_range = 0x6B20u; // 64 bytes
inline constexpr std::uint32_t head_bytes = 7;
inline constexpr std::uint32_t part_bytes = 51;
inline constexpr std::uint32_t user_selections = 0x6B50u; // four 4-byte packed selections
inline constexpr std::uint32_t option_triples = 0x6B60u;  // four 3-byte option records
inline constexpr std::uint32_t option_bits = 0x6B6Cu;     // three bytes
inline constexpr std::uint32_t value16_low = 0x6B6Fu;
inline constexpr std::uint32_t value16_high = 0x6B70u;
inline constexpr std::uint32_t power_on_copy = 0x6B71u;
inline constexpr std::uint32_t unlock_copy = 0x6B72u;   // nine bytes
inline constexpr std::uint32_t short_names = 0x6B7Bu;   // five of 12 bytes
inline constexpr std::uint32_t strings = 0x6BB7u;       // sixteen of 24 bytes
inline constexpr std::uint32_t name_items = 0x6D37u;    // seventeen of 23 bytes
inline constexpr std::uint32_t group_records = 0x6ED0u; // block 2: eight of 108 bytes
inline constexpr std::uint32_t first_setup = 0x79A0u;   // block 7, 306 bytes
inline constexpr std::uint32_t first_setup_bytes = 306;
inline constexpr std::uint32_t second_setup = 0x7AE0u; // block 8, 134 bytes
inline constexpr std::uint32_t second_setup_bytes = 134;
inline constexpr std::uint32_t copy_block = 0x7D90u; // block 10, 64 bytes

// --- Main-segment records -----------------------------------------------------------------------------
inline constexpr std::uint32_t selection_record = 0x800A4A80u;
inline constexpr std::uint32_t option_bytes = 0x800A4051u; // ten bytes
inline constexpr std::uint32_t power_on_count = 0x8003ED42u;
inline constexpr std::uint32_t unlock_flags = 0x800A440Eu; // nine bytes, flags 0-62
inline constexpr std::uint32_t unlock_flag_bytes = 9;
inline constexpr std::uint32_t last_unlock_flag = 62;
inline constexpr std::uint32_t control_layout_records = 0x800A33C0u; // four of 9 bytes: buttons of functions 0-7
inline constexpr std::uint32_t short_name_slots = 0x80115F20u;       // five of 17 bytes
inline constexpr std::uint32_t copy_block_source = 0x800928B8u;
inline constexpr std::uint32_t entry_records = 0x800B5D20u; // 25 records of 58 bytes
inline constexpr std::uint32_t selected_slot = 0x800A4AB4u; // s8 save slot 0-2 of the SlotSummaryTable

// Save and pak routines of the front end that the menus reach through the function lookup.
namespace routine {
inline constexpr std::uint32_t pak_check = 0x800F53D8u;            // (port): status, 0 = usable
inline constexpr std::uint32_t builtin_selection = 0x800F459Cu;    // (record): into the SelectionRecord
inline constexpr std::uint32_t reset_layout = 0x800F461Cu;         // (controller): the default button layout
inline constexpr std::uint32_t store_selection = 0x800F7834u;      // (slot): the selection into the save image
inline constexpr std::uint32_t builtin_available = 0x800F7B0Cu;    // (): bit i = built-in record i available
inline constexpr std::uint32_t records_write = 0x800F8144u;        // user records 0-7 into the save, written
inline constexpr std::uint32_t records_restore = 0x800F8110u;      // (): user records 0-7 again from the save image
inline constexpr std::uint32_t store_layout = 0x800F8E90u;         // (record, controller): into the save image
inline constexpr std::uint32_t pak_characters_read = 0x800FB458u;  // (port): pak side characters, status word
inline constexpr std::uint32_t pak_characters_write = 0x800FB7F0u; // (): status
inline constexpr std::uint32_t pak_records_read = 0x800FBBE8u;     // (port): records 8-15, status word only
inline constexpr std::uint32_t pak_records_write = 0x800FBC9Cu;    // (port): status
} // namespace routine
} // namespace tvn2::fesave
