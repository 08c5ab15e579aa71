// Fixed guest addresses and record layouts of the console SDK code in the main segment: the
// serial-interface buffers and access token, the controller records, the Controller Pak block
// layer, rumble motor and file system, and the result codes these routines return in v0.
//
// Sections: SI access and controller reads; pak block layer and accessory records; pak file
// system; rumble motor; PI access and the I/O message; kernel remnants; matrix builders; the
// serial-device seam.
#pragma once

#include "guestos/guest_context.h"

#include <cstdint>

namespace tvn2 {

// --- SI access and controller reads ---------------------------------------------------------
inline constexpr std::uint32_t si_command_buffer = 0x8009B080u; // 64 bytes; status word at +60
inline constexpr std::uint32_t si_buffer_status = 60u;          // offset of the status word
inline constexpr std::uint32_t si_last_command = 0x800A33BAu;   // byte
inline constexpr std::uint32_t si_port_count = 0x8009D5D9u;     // byte, 0-4
inline constexpr std::uint32_t si_access_queue = 0x800B62D0u;   // one-slot token queue
inline constexpr std::uint32_t si_access_buffer = 0x8008F370u;
inline constexpr std::uint32_t si_access_created = 0x80048690u;         // word, 0 until created
inline constexpr std::uint32_t controller_raw_data = 0x80056FF0u;       // 4 x ControllerRawData
inline constexpr std::uint32_t controller_status_records = 0x80057028u; // 4 x ControllerStatusRecord
inline constexpr std::uint32_t si_ports = 4u;                           // ports the console has

// Values of si_last_command.
inline constexpr std::uint8_t si_cmd_status = 0x00;
inline constexpr std::uint8_t si_cmd_read = 0x01;
inline constexpr std::uint8_t si_cmd_pak_read = 0x02;
inline constexpr std::uint8_t si_cmd_pak_write = 0x03;
inline constexpr std::uint8_t si_cmd_none = 0xFE;

namespace raw_data { // ControllerRawData, 6 bytes
inline constexpr std::uint32_t size = 6u;
inline constexpr std::uint32_t buttons = 0u; // u16
inline constexpr std::uint32_t stick_x = 2u; // s8
inline constexpr std::uint32_t stick_y = 3u; // s8
inline constexpr std::uint32_t error = 4u;   // u8: 0, 4 overrun, 8 no answer
} // namespace raw_data
namespace status_record { // ControllerStatusRecord, 4 bytes
inline constexpr std::uint32_t size = 4u;
inline constexpr std::uint32_t type = 0u;   // u16
inline constexpr std::uint32_t status = 2u; // u8, bit 0: accessory plugged in
inline constexpr std::uint32_t error = 3u;  // u8
} // namespace status_record

// --- Pak block layer and accessory records ---------------------------------------------------
inline constexpr std::uint32_t pak_command_buffer = 0x800A48D0u;      // 64 bytes; status word at +60
inline constexpr std::uint32_t pak_last_channel = 0x80049970u;        // word
inline constexpr std::uint32_t pak_index_cache = 0x800A4060u;         // 256 bytes
inline constexpr std::uint32_t pak_index_cache_bank = 0x80049964u;    // byte; 250 = none
inline constexpr std::uint32_t pak_index_cache_channel = 0x80049960u; // word
inline constexpr std::uint8_t pak_cache_empty = 250;
inline constexpr std::uint32_t port_accessory_records = 0x80057038u; // 4 x 104 bytes

namespace accessory { // PortAccessoryRecord, 104 bytes
inline constexpr std::uint32_t size = 104u;
inline constexpr std::uint32_t status = 0u;           // u32, bits below
inline constexpr std::uint32_t queue = 4u;            // u32 SI event queue
inline constexpr std::uint32_t channel = 8u;          // s32 port 0-3
inline constexpr std::uint32_t id_block = 12u;        // 32 bytes, copy of the PakIdBlock
inline constexpr std::uint32_t label = 44u;           // 32 bytes, copy of block 7
inline constexpr std::uint32_t version = 76u;         // s32
inline constexpr std::uint32_t dir_size = 80u;        // s32 (16)
inline constexpr std::uint32_t index_start = 84u;     // s32 first block of the page index
inline constexpr std::uint32_t mirror_start = 88u;    // s32 first block of the mirror index
inline constexpr std::uint32_t dir_start = 92u;       // s32 first block of the directory
inline constexpr std::uint32_t first_data_page = 96u; // s32 first data page of bank 0
inline constexpr std::uint32_t banks = 100u;          // u8
inline constexpr std::uint32_t active_bank = 101u;    // u8, 0xFF none
inline constexpr std::uint32_t status_mounted = 0x01u;
inline constexpr std::uint32_t status_repaired = 0x02u;
inline constexpr std::uint32_t status_id_broken = 0x04u;
inline constexpr std::uint32_t status_motor = 0x08u;
} // namespace accessory

// PakResult: the codes the controller and pak routines return in v0.
enum PakResult : std::uint32_t {
    PakOk = 0,
    PakNone = 1,
    PakChanged = 2,
    PakInconsistent = 3,
    PakContactFailure = 4,
    PakInvalid = 5,
    PakBadData = 6,
    PakDataFull = 7,
    PakDirectoryFull = 8,
    PakFileExists = 9,
    PakIdUnrecoverable = 10,
    PakWrongDevice = 11,
};

// Blocks of the pak and its accessory registers.
inline constexpr std::uint32_t pak_block_size = 32u;
inline constexpr std::uint32_t pak_bank_register_block = 0x400u;
inline constexpr std::uint32_t pak_motor_block = 0x600u;
inline constexpr std::uint32_t pak_id_block = 1u;
inline constexpr std::uint32_t pak_label_block = 7u;
inline constexpr std::uint32_t pak_pages_per_bank = 128u;
inline constexpr std::uint32_t pak_directory_entries = 16u;

// --- Pak file system -----------------------------------------------------------------------
namespace pak_id { // PakIdBlock, 32 bytes, big-endian fields
inline constexpr std::uint32_t repair_marker = 0u;
inline constexpr std::uint32_t random = 4u;
inline constexpr std::uint32_t serial = 8u;      // 16 bytes
inline constexpr std::uint32_t device_id = 24u;  // u16
inline constexpr std::uint32_t banks = 26u;      // u8
inline constexpr std::uint32_t version = 27u;    // u8
inline constexpr std::uint32_t sum = 28u;        // u16
inline constexpr std::uint32_t complement = 30u; // u16
} // namespace pak_id
namespace pak_dir {                             // PakDirEntry, 32 bytes
inline constexpr std::uint32_t game_code = 0u;  // u32
inline constexpr std::uint32_t company = 4u;    // u16
inline constexpr std::uint32_t start_page = 6u; // u16 PakPageRef
inline constexpr std::uint32_t status = 8u;     // u8, bit 0x02: written
inline constexpr std::uint32_t data_sum = 10u;  // u16
inline constexpr std::uint32_t extension = 12u; // 4 bytes
inline constexpr std::uint32_t name = 16u;      // 16 bytes
inline constexpr std::uint8_t status_written = 0x02;
} // namespace pak_dir
namespace pak_state {                     // PakFileState
inline constexpr std::uint32_t size = 0u; // s32 bytes
inline constexpr std::uint32_t game_code = 4u;
inline constexpr std::uint32_t company = 8u;    // u16
inline constexpr std::uint32_t extension = 10u; // 4 bytes
inline constexpr std::uint32_t name = 14u;      // 16 bytes
} // namespace pak_state
namespace checker_map {                            // PakCheckerMap, the consistency check's work record, 513 bytes
inline constexpr std::uint32_t index = 0u;         // 256 bytes: a bank's page index, cached
inline constexpr std::uint32_t cached_bank = 256u; // u8 the bank held at +0
inline constexpr std::uint32_t groups = 257u;      // 256 bytes: the cross-bank map, a byte per group of four pages
inline constexpr std::uint32_t size = 513u;
inline constexpr std::uint8_t none_cached = 255; // cached_bank when no bank is held
} // namespace checker_map
// PakPageRef marks.
inline constexpr std::uint16_t pak_page_end = 1;
inline constexpr std::uint16_t pak_page_free = 3;

// --- Rumble motor ----------------------------------------------------------------------------
inline constexpr std::uint32_t motor_command_buffers = 0x800905A0u; // + 64 x channel

// --- PI access and the I/O message -------------------------------------------------------------
inline constexpr std::uint32_t pi_access_queue = 0x800A0718u;
inline constexpr std::uint32_t pi_access_buffer = 0x8008F320u;
inline constexpr std::uint32_t pi_access_created = 0x80048350u;
namespace io_message {                          // the PI I/O message the game fills for a transfer, 24 bytes
inline constexpr std::uint32_t priority = 0x2u; // u8
inline constexpr std::uint32_t queue = 0x4u;    // word: reply queue
inline constexpr std::uint32_t ram = 0x8u;      // word: RAM address
inline constexpr std::uint32_t device = 0xCu;   // word: device address (offset from the handle's base)
inline constexpr std::uint32_t rom = device;    // a cartridge read's device address is its ROM address
inline constexpr std::uint32_t length = 0x10u;  // word: bytes
inline constexpr std::uint32_t size = 24u;
} // namespace io_message

// --- Kernel remnants ---------------------------------------------------------------------------
inline constexpr std::uint32_t kernel_running_thread = 0x800486B0u;
inline constexpr std::uint32_t kernel_run_queue = 0x800486A8u;
inline constexpr std::uint32_t kernel_interrupt_mask = 0x80049990u;
inline constexpr std::uint32_t kernel_event_table = 0x800A4428u; // 8-byte {queue, message} per event
inline constexpr std::uint32_t kernel_event_count = 15u;
inline constexpr std::uint32_t kernel_timer_list = 0x800486C0u; // word: list-head timer record
inline constexpr std::uint32_t kernel_timer_setup_count = 0x800A35B0u;
inline constexpr std::uint32_t kernel_time_high = 0x8009D618u;
inline constexpr std::uint32_t kernel_time_low = 0x8009D61Cu;
inline constexpr std::uint32_t kernel_base_counter = 0x800928B0u;
inline constexpr std::uint32_t kernel_retrace_count = 0x8009C198u;
inline constexpr std::uint32_t kernel_vi_current = 0x80049A30u;
inline constexpr std::uint32_t kernel_audio_synth_record = 0x80048310u;
inline constexpr std::uint32_t kernel_audio_synth_word = 0x80048318u;
namespace kernel_thread { // the fields of a guest thread record these routines read
inline constexpr std::uint32_t next = 0x00u;
inline constexpr std::uint32_t priority = 0x04u;
inline constexpr std::uint32_t queue = 0x08u;
inline constexpr std::uint32_t state = 0x10u; // u16, 2 = runnable
} // namespace kernel_thread
// The break of the 64-bit division routines, reported for a division by zero.
inline constexpr std::uint32_t division_break_vram = 0x80039194u;
// The five converter-setting bytes the voice-recognition unit's start writes.
inline constexpr std::uint32_t voice_unit_settings = 0x80048360u;
namespace kernel_timer { // timer record
inline constexpr std::uint32_t next = 0x00u;
inline constexpr std::uint32_t prev = 0x04u;
inline constexpr std::uint32_t interval = 0x08u;  // u64, high word first
inline constexpr std::uint32_t remaining = 0x10u; // u64
inline constexpr std::uint32_t queue = 0x18u;
inline constexpr std::uint32_t message = 0x1Cu;
} // namespace kernel_timer

// --- Matrix builders (constants in the main segment's data) -------------------------------
inline constexpr std::uint32_t align_deg_to_rad = 0x80048650u;    // float
inline constexpr std::uint32_t position_deg_to_rad = 0x80048660u; // float
// The fixed-point look-at and perspective builders read their own copies (doubles).
inline constexpr std::uint32_t fixed_lookat_look_numerator = 0x8004B180u;
inline constexpr std::uint32_t fixed_lookat_side_numerator = 0x8004B188u;
inline constexpr std::uint32_t fixed_perspective_deg_to_rad = 0x8004B1B0u;
inline constexpr std::uint32_t fixed_perspective_norm_threshold = 0x8004B1B8u;
inline constexpr std::uint32_t fixed_perspective_norm_numerator = 0x8004B1C0u;
inline constexpr std::uint32_t fixed_perspective_norm_unsigned_bound = 0x8004B1C8u;

// --- The serial-device seam --------------------------------------------------------------
// Every SDK routine reaches the serial interface through this function, with the guest
// arguments of the runtime's pif_ram_dma (a0 direction, a1 64-byte buffer). It is pif_ram_dma
// unless a test put a fake device in its place; nullptr restores pif_ram_dma. Set it only while
// no game thread runs.
void set_serial_device(NativeFunction device);
NativeFunction serial_device();

} // namespace tvn2
