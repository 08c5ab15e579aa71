// Fixed guest addresses of the game's sound glue above the driver: sound-effect remapping, the
// per-id handles, event and positional sounds, the music state machine and its track table, the
// loadable sound bank sets, and the rumble pulse requests.
//
// Index: sound effects and events; music; bank sets; rumble.
#pragma once

#include <cstdint>

namespace tvn2::sfx {

// --- Sound effects and events -------------------------------------------------------------------
inline constexpr std::uint32_t remap_first = 1025u; // request ids 1025..1052 are remapped
inline constexpr std::uint32_t remap_last = 1052u;
inline constexpr std::uint32_t remap_table = 0x8004059Au; // s16 per request id from 1025
inline constexpr std::uint32_t id_handles = 0x8007F6A0u;  // 227 SoundHandle words, one per sound id
// The sound-effect routine (a0 request id; v0 handle, 0 when nothing started) and the one that
// stops the looped ambient sound; the overlays reach both through the function lookup.
inline constexpr std::uint32_t play_effect_routine = 0x80015DC0u;
inline constexpr std::uint32_t stop_ambient_routine = 0x8001600Cu;
inline constexpr std::uint32_t id_count = 227u;
inline constexpr std::uint32_t event_sounds = 0x80040438u; // s16 sound id per event code
inline constexpr std::uint32_t looped_handle = 0x80040878u;
inline constexpr std::uint32_t looped_sound = 51u;
inline constexpr std::uint32_t ring_hold = 0x8004087Cu;    // s32 countdown of the ring sound
inline constexpr std::uint32_t ring_index = 0x8004088Eu;   // s16, 0..2
inline constexpr std::uint32_t ring_handles = 0x80070810u; // 3 words
inline constexpr std::uint32_t ring_sound = 45u;
inline constexpr std::uint32_t rumble_patterns = 0x8004054Bu; // u8 pattern per event code
inline constexpr std::uint32_t pattern_pulses = 0x80040544u;  // s8 per pattern
inline constexpr std::uint32_t pattern_on = 0x80040534u;
inline constexpr std::uint32_t pattern_off = 0x8004053Cu;
inline constexpr std::uint32_t model_records = 0x8009D630u; // 2480 bytes per participant, f32 +0x00 height
inline constexpr std::uint32_t model_x = 0x8009D6F0u;
inline constexpr std::uint32_t model_z = 0x8009D6F8u;
inline constexpr std::uint32_t model_stride = 2480u;
inline constexpr std::uint32_t d_height = 0x8004AB40u;
inline constexpr std::uint32_t d_half_width = 0x8004AB48u;
inline constexpr std::uint32_t d_curve_50 = 0x8004AB50u;
inline constexpr std::uint32_t d_curve_58 = 0x8004AB58u;
inline constexpr std::uint32_t d_curve_60 = 0x8004AB60u;
inline constexpr std::uint32_t d_curve_68 = 0x8004AB68u;
inline constexpr std::uint32_t arena_oscillation = 0x8001D280u; // (index 0..5), through the lookup

// --- Music --------------------------------------------------------------------------------------
inline constexpr std::uint32_t music_request = 0x80040890u;        // s16: 0..31, -1 while fading out
inline constexpr std::uint32_t music_hold = 0x80040892u;           // s16 countdown
inline constexpr std::uint32_t music_tracks = 0x800403B0u;         // s16 per request: <844 sound id, else asset id
inline constexpr std::uint32_t music_volumes = 0x800403F8u;        // s16 per request, -1 = default
inline constexpr std::uint32_t default_volumes = 0x800403F0u;      // 4 s16
inline constexpr std::uint32_t default_volume_index = 0x800A4058u; // u8
inline constexpr std::uint32_t first_sequence_file = 844u;
inline constexpr std::uint32_t sequence_buffer = 0x80070820u;
inline constexpr std::uint32_t sequence_buffer_word = 0x80079EA0u;

// --- Bank sets ----------------------------------------------------------------------------------
struct BankPart {
    std::uint32_t table_word, table_size, table_rom;
    std::uint32_t bank_word, bank_size, bank_rom;
    std::uint32_t samples_rom;
};
inline constexpr BankPart set_a1{0x8007FA2Cu, 5648u, 0x1C97400u, 0x8007FA30u, 15600u, 0x1C98A10u, 0x1C9C700u};
inline constexpr BankPart set_a2{0x8007FA34u, 5424u, 0x1D0AC40u, 0x8007FA38u, 14752u, 0x1D0C170u, 0x1D0FB10u};
inline constexpr BankPart set_b{0x8007FA3Cu, 2240u, 0x1E47EF0u, 0x8007FA40u, 6144u, 0x1E487B0u, 0x1E49FB0u};
inline constexpr BankPart set_c1{0x8007FA44u, 1744u, 0x1E90030u, 0x8007FA48u, 10704u, 0x1E90700u, 0x1E930D0u};
inline constexpr BankPart set_c2{0x8007FA4Cu, 1744u, 0x1EDC410u, 0x8007FA50u, 10704u, 0x1EDCAE0u, 0x1EDF4B0u};
inline constexpr std::uint32_t set_a_state = 0x80040880u; // u16 mask of loaded parts
inline constexpr std::uint32_t set_b_state = 0x80040882u; // u16, 1 when loaded
inline constexpr std::uint32_t set_c_state = 0x80040884u; // u16, non-zero when loaded
inline constexpr std::uint32_t set_a_handle = 0x80040894u;
inline constexpr std::uint32_t set_a_current = 0x80040898u; // s16, -1 none
inline constexpr std::uint32_t set_b_handle = 0x8004089Cu;
inline constexpr std::uint32_t set_b_current = 0x800408A0u;
inline constexpr std::uint32_t set_c_handle = 0x800408A4u;
inline constexpr std::uint32_t set_c_current = 0x800408A8u;

// --- Rumble -------------------------------------------------------------------------------------
inline constexpr std::uint32_t rumble_requests = 0x8007FA58u; // 4 records of 4 bytes
inline constexpr std::uint32_t rumble_variant = 0x8009D5C8u;  // u8 per port
inline constexpr std::uint32_t rumble_suspend = 0x80079EA4u;  // s16

} // namespace tvn2::sfx

namespace tvn2::sound {
// Blocks of unloaded bank sets wait until the driver no longer reads them; tests start afresh.
void reset_pending_bank_frees();
// Updates the driver handler has run, for the deferred frees.
std::uint32_t driver_updates();
} // namespace tvn2::sound
