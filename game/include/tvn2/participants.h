// Fixed guest addresses and layouts of the participant records: the LSB-first bit stream, the
// 62-byte ParticipantRecord and its 21-byte packed form, the record table, the set-up slots and
// the participant display values.
#pragma once

#include <cstdint>

namespace tvn2 {

namespace bit_stream { // BitStream, 8 bytes on the caller's stack
inline constexpr std::uint32_t buffer = 0x0u;   // word
inline constexpr std::uint32_t size = 0x4u;     // u8: buffer size in bytes
inline constexpr std::uint32_t bit = 0x5u;      // u8: 0..7
inline constexpr std::uint32_t position = 0x6u; // u16: current byte
inline constexpr std::uint32_t record_size = 0x8u;
} // namespace bit_stream

inline constexpr std::uint32_t participant_record_size = 62u;
inline constexpr std::uint32_t packed_participant_size = 21u; // 168 bits
inline constexpr std::uint32_t participant_table = 0x80080410u; // 64-byte slots
inline constexpr std::uint32_t participant_table_slot = 64u;

inline constexpr std::uint32_t participant_setups = 0x800A35D0u; // ParticipantSetup per slot
inline constexpr std::uint32_t participant_setup_size = 624u;
constexpr std::uint32_t participant_setup(std::uint32_t slot) {
    return participant_setups + participant_setup_size * slot;
}

// --- Participant display values ---------------------------------------------------------------
inline constexpr std::uint32_t scene_resource_state = 0x80040888u; // word: 1 while the resources exist
inline constexpr std::uint32_t shape_bytes = 0x8007FA78u;          // u8 per slot, 0..18
inline constexpr std::uint32_t max_shape = 18u;
// s16 per slot. One definition per address: this is the loaded character id of a model slot,
// written by the slot set-up; the participant value setter writes the same halfwords.
inline constexpr std::uint32_t slot_character_ids = 0x8007F430u;
inline constexpr std::uint32_t nibble_table = 0x80046BACu; // s8, 16 entries

} // namespace tvn2

namespace tvn2 {

// --- Choice counts ---------------------------------------------------------------------------------
inline constexpr std::uint32_t choice3_records = 0x80044160u; // word per choice 3: record address
inline constexpr std::uint32_t tail18_records = 0x80046008u;  // word per choice: record address

} // namespace tvn2

namespace tvn2 {

// --- Participant palettes ---------------------------------------------------------------------------
inline constexpr std::uint32_t colour_ramps = 0x800800F0u;       // ColourRampTable: 32 colours x 16 shades
inline constexpr std::uint32_t colour_ramps_pending = 0x80046BC4u; // word: non-zero until loaded
inline constexpr std::uint32_t colour_ramps_asset = 3664u;
inline constexpr std::uint32_t recolour_masks = 0x80046BBCu;     // 2 halfwords
inline constexpr std::uint32_t recolour_shifts = 0x80046BC0u;    // 2 bytes
inline constexpr std::uint32_t participant_group_blocks = 0x800A0764u; // words: 325 per slot, 13 per group
inline constexpr std::uint32_t colour_count = 32u;

} // namespace tvn2
