// Fixed guest addresses and record layouts of the game's sound driver: the driver's global
// words, the channel record, sound tables, wave banks and their wave tables, sequence headers,
// the command ring, and the doubles of the segment's data that the driver reads.
//
// Index: driver state; command ring; channel record; sound table; wave bank; sequence header;
// data constants; host-side limits.
#pragma once

#include "tvn2/audio.h"

#include <cstdint>

namespace tvn2::sound {

// --- Driver state -------------------------------------------------------------------------------
inline constexpr std::uint32_t player = 0x8008DEB0u;             // SynthClient of the driver (20 bytes)
inline constexpr std::uint32_t channel_count = 0x8008DEC4u;      // n, 28 in the game
inline constexpr std::uint32_t voices_word = 0x8008DEC8u;        // n - 4 SynthVoice records of 28 bytes
inline constexpr std::uint32_t channels_word = 0x8008DECCu;      // n channel records of 316 bytes
inline constexpr std::uint32_t channel4_word = 0x8008DED0u;      // address of channel 4
inline constexpr std::uint32_t updates_per_second = 0x8008DED4u; // 50 or 60
inline constexpr std::uint32_t usec_per_update = 0x8008DED8u;    // 20000 or 16666
inline constexpr std::uint32_t effect_volume = 0x8008DEDCu;      // u16: group volume of effect channels
inline constexpr std::uint32_t other_volume = 0x8008DEDEu;       // u16: group volume of the others
inline constexpr std::uint32_t next_handle = 0x8008DEE0u;        // next SoundHandle serial
inline constexpr std::uint32_t random_state = 0x8008DEE4u;
inline constexpr std::uint32_t one_shot_bank = 0x8008DEE8u; // WaveBank of the start in progress
inline constexpr std::uint32_t default_bank = 0x8008DEECu;
inline constexpr std::uint32_t preset_handover = 0x8008DEF0u; // 1: streams choose the effect preset
inline constexpr std::uint32_t game_preset = 0x8008DEF4u;
inline constexpr std::uint32_t default_table = 0x8008DEF8u;
inline constexpr std::uint32_t one_shot_table = 0x8008DEFCu;  // SoundTable of the next start
inline constexpr std::uint32_t marker_callback = 0x8008DF00u; // routine vram, 0 = none
inline constexpr std::uint32_t mono_flag = 0x80047D60u;       // non-zero: every pan is sent as 64
inline constexpr std::uint32_t command_table = 0x80047D64u;   // 128 handler vrams (ROM data)
inline constexpr std::uint32_t update_handler = 0x80024700u;  // the client callback
inline constexpr std::uint32_t marker_command = 0xABu;        // the marker's command byte
inline constexpr std::uint32_t first_voiced_channel = 4u;
inline constexpr std::uint32_t initial_random_state = 0x12345678u;

// --- Command ring -------------------------------------------------------------------------------
inline constexpr std::uint32_t ring_read = 0x8008DF04u;
inline constexpr std::uint32_t ring_write = 0x8008DF08u;
inline constexpr std::uint32_t ring_count = 0x8008DF0Cu; // 64..1024
inline constexpr std::uint32_t ring_entries = 0x8008DF10u;
inline constexpr std::uint32_t ring_entry_size = 8u; // +0 u8 kind, +4 u32 argument
inline constexpr std::uint32_t ring_min = 64u;
inline constexpr std::uint32_t ring_max = 1024u;
enum RingKind : std::uint8_t { ring_hold = 0, ring_resume = 1, ring_preset = 2 };

// --- Channel record (316 bytes) -----------------------------------------------------------------
inline constexpr std::uint32_t channel_size = 316u;
namespace ch {
inline constexpr std::uint32_t flags = 0x00u; // bit 0 held, bit 1 conductor
inline constexpr std::uint32_t position = 0x04u;
inline constexpr std::uint32_t pending_wave = 0x08u;
inline constexpr std::uint32_t clock = 0x0Cu;
inline constexpr std::uint32_t fade = 0x10u; // -1 = none
inline constexpr std::uint32_t volume_clock = 0x14u;
inline constexpr std::uint32_t pitch_clock = 0x18u;
inline constexpr std::uint32_t fade_length = 0x1Cu;
inline constexpr std::uint32_t vibrato_depth = 0x20u;
inline constexpr std::uint32_t bend = 0x24u;
inline constexpr std::uint32_t pitch_sent = 0x28u;
inline constexpr std::uint32_t note_pitch = 0x2Cu;
inline constexpr std::uint32_t pitch_offset = 0x30u;
inline constexpr std::uint32_t pitch_stream = 0x34u;
inline constexpr std::uint32_t volume_stream = 0x38u;
inline constexpr std::uint32_t next_event = 0x3Cu;
inline constexpr std::uint32_t note_start = 0x40u;
inline constexpr std::uint32_t handle = 0x44u;
inline constexpr std::uint32_t priority = 0x48u;
inline constexpr std::uint32_t glide_start = 0x4Cu;
inline constexpr std::uint32_t glide_pitch = 0x50u;
inline constexpr std::uint32_t release_time = 0x54u;
inline constexpr std::uint32_t attack_slope = 0x58u;
inline constexpr std::uint32_t decay_slope = 0x5Cu;
inline constexpr std::uint32_t release_slope = 0x60u;
inline constexpr std::uint32_t step_factor = 0x64u;
inline constexpr std::uint32_t vibrato_last = 0x68u;
inline constexpr std::uint32_t bend_range = 0x6Cu;
inline constexpr std::uint32_t bend_value = 0x70u;
inline constexpr std::uint32_t sequence = 0x74u;
inline constexpr std::uint32_t table = 0x78u;
inline constexpr std::uint32_t bank = 0x7Cu;
inline constexpr std::uint32_t stream_start = 0x80u;
inline constexpr std::uint32_t note_map = 0x84u;
inline constexpr std::uint32_t pitch_stream_start = 0x88u;
inline constexpr std::uint32_t volume_stream_start = 0x8Cu;
inline constexpr std::uint32_t detune = 0x90u;
inline constexpr std::uint32_t pan_clock = 0x94u;
inline constexpr std::uint32_t tempo_scale = 0x98u; // s16
inline constexpr std::uint32_t duration = 0x9Au;    // s16, 0x7FFF holds the note
inline constexpr std::uint32_t tempo = 0x9Cu;       // u16
inline constexpr std::uint32_t volume = 0x9Eu;      // s16
inline constexpr std::uint32_t volume_sent = 0xA0u; // u16
inline constexpr std::uint32_t volume_countdown = 0xA2u;
inline constexpr std::uint32_t pitch_countdown = 0xA4u;
inline constexpr std::uint32_t sound_id = 0xA6u;
inline constexpr std::uint32_t base_tempo = 0xA8u;
inline constexpr std::uint32_t note_age = 0xAAu;
inline constexpr std::uint32_t fixed_duration = 0xACu;
inline constexpr std::uint32_t program = 0xAEu;
inline constexpr std::uint32_t pan_scale = 0xB0u; // s16
inline constexpr std::uint32_t gate = 0xB2u;
inline constexpr std::uint32_t release_lead = 0xB4u;
inline constexpr std::uint32_t vibrato_delay = 0xB6u;
inline constexpr std::uint32_t own_duration = 0xB7u;
inline constexpr std::uint32_t glide_time = 0xB8u;
inline constexpr std::uint32_t transpose = 0xB9u; // s8
inline constexpr std::uint32_t transpose_off = 0xBAu;
inline constexpr std::uint32_t velocity = 0xBBu;
inline constexpr std::uint32_t expression = 0xBCu;
inline constexpr std::uint32_t note_pan = 0xBDu;
inline constexpr std::uint32_t pan_sent = 0xBEu;
inline constexpr std::uint32_t step_length = 0xBFu;
inline constexpr std::uint32_t start_level = 0xC0u;
inline constexpr std::uint32_t peak_level = 0xC1u;
inline constexpr std::uint32_t sustain_level = 0xC2u;
inline constexpr std::uint32_t phase = 0xC3u; // 0 off, 1 attack, 2 decay, 3 sustain, 4 release, 5 ended
inline constexpr std::uint32_t level = 0xC4u;
inline constexpr std::uint32_t marker = 0xC5u;
inline constexpr std::uint32_t attack_steps = 0xC6u;
inline constexpr std::uint32_t decay_steps = 0xC7u;
inline constexpr std::uint32_t release_steps = 0xC8u;
inline constexpr std::uint32_t voice_active = 0xC9u;
inline constexpr std::uint32_t stream_send = 0xCAu;
inline constexpr std::uint32_t sound_send = 0xCBu;
inline constexpr std::uint32_t send_compared = 0xCCu;
inline constexpr std::uint32_t release_level = 0xCDu;
inline constexpr std::uint32_t trill_upper = 0xCEu;
inline constexpr std::uint32_t trill_main = 0xCFu;
inline constexpr std::uint32_t trill_countdown = 0xD0u;
inline constexpr std::uint32_t trill_offset = 0xD1u;
inline constexpr std::uint32_t velocity_bytes = 0xD2u;
inline constexpr std::uint32_t standing_velocity = 0xD3u;
inline constexpr std::uint32_t pan_speed = 0xD4u;
inline constexpr std::uint32_t vibrato_period = 0xD5u;
inline constexpr std::uint32_t legato = 0xD6u;
inline constexpr std::uint32_t tie = 0xD7u;
inline constexpr std::uint32_t trill_interval = 0xD8u;
inline constexpr std::uint32_t pan_fraction = 0xD9u;
inline constexpr std::uint32_t pan_direction = 0xDAu;
inline constexpr std::uint32_t loop_depth = 0xDBu; // 0..4
inline constexpr std::uint32_t vibrato_rate = 0xDCu;
inline constexpr std::uint32_t loop_position = 0xE0u;          // 4 x u32
inline constexpr std::uint32_t loop_volume_stream = 0xF0u;     // 4 x u32
inline constexpr std::uint32_t loop_pitch_stream = 0x100u;     // 4 x u32
inline constexpr std::uint32_t loop_volume_countdown = 0x110u; // 4 x u16
inline constexpr std::uint32_t loop_pitch_countdown = 0x118u;  // 4 x u16
inline constexpr std::uint32_t loop_repeats = 0x120u;          // 4 x u8, 0xFF = forever
inline constexpr std::uint32_t loop_expression = 0x124u;       // 4 x u8
inline constexpr std::uint32_t loop_bend = 0x128u;             // 4 x float
inline constexpr std::uint32_t loop_levels = 4u;
} // namespace ch
inline constexpr std::uint32_t flag_held = 1u;
inline constexpr std::uint32_t flag_conductor = 2u;
inline constexpr std::uint16_t hold_duration = 0x7FFFu;
inline constexpr std::uint32_t pitch_sent_reset = 0x42C7CCCDu; // 99.9
inline constexpr std::uint32_t bend_range_reset = 0x3D000000u; // 1/32

// --- Sound table --------------------------------------------------------------------------------
namespace table {
inline constexpr std::uint32_t count = 0x00u;
inline constexpr std::uint32_t word4 = 0x04u;
inline constexpr std::uint32_t word8 = 0x08u;
inline constexpr std::uint32_t flags = 0x0Cu; // bit 0: linked and relocated
inline constexpr std::uint32_t bank = 0x10u;
inline constexpr std::uint32_t wave_map = 0x14u;
inline constexpr std::uint32_t sounds = 0x18u; // 8 bytes each: stream, default priority
inline constexpr std::uint32_t sound_size = 8u;
} // namespace table

// --- Wave bank ----------------------------------------------------------------------------------
namespace bank {
inline constexpr std::uint32_t flags = 0x10u; // bit 31: registered and relocated
inline constexpr std::uint32_t count = 0x20u;
inline constexpr std::uint32_t roots = 0x24u;  // one byte per wave, 48 = no shift
inline constexpr std::uint32_t tuning = 0x28u; // one word per wave: fine tune, then the pitch shift
inline constexpr std::uint32_t waves = 0x2Cu;  // wave-table addresses
} // namespace bank
namespace wave = tvn2::audio::wave;

// --- Sequence header ----------------------------------------------------------------------------
namespace seq {
inline constexpr std::uint32_t track_count = 0x04u;
inline constexpr std::uint32_t word8 = 0x08u;
inline constexpr std::uint32_t tracks = 0x0Cu;
inline constexpr std::uint32_t volume_streams = 0x10u;
inline constexpr std::uint32_t pitch_streams = 0x14u;
inline constexpr std::uint32_t envelopes = 0x18u; // 7-byte records
inline constexpr std::uint32_t note_maps = 0x1Cu; // 6-byte entries
inline constexpr std::uint32_t wave_map = 0x20u;  // u16 per program, 0xFFFF = no wave
inline constexpr std::uint32_t conductor = 0x24u;
inline constexpr std::uint32_t relocated = 0x28u;
inline constexpr std::uint32_t no_wave = 0xFFFFu;
} // namespace seq
inline constexpr std::uint32_t envelope_size = 7u;
inline constexpr std::uint32_t note_map_size = 6u;

// --- Doubles of the segment's data --------------------------------------------------------------
inline constexpr std::uint32_t d_envelope_index = 0x8004AC90u; // envelope-by-index command
inline constexpr std::uint32_t d_envelope_map = 0x8004AC98u;   // note maps
inline constexpr std::uint32_t d_pitch_factor = 0x8004ACA0u;
inline constexpr std::uint32_t d_highest_ratio = 0x8004ACA8u;
inline constexpr std::uint32_t d_bend_centre = 0x8004ACB0u;
inline constexpr std::uint32_t d_exp_below[7] = {0x8004ACD8u, 0x8004ACB8u, 0x8004ACC0u, 0x8004ACC8u,
                                                 0x8004ACD0u, 0x8004ACE0u, 0x8004ACE8u}; // d0..d6
inline constexpr std::uint32_t d_exp_above[7] = {0x8004AD10u, 0x8004ACF0u, 0x8004ACF8u, 0x8004AD00u,
                                                 0x8004AD08u, 0x8004AD18u, 0x8004AD20u}; // c0..c6
inline constexpr std::uint32_t d_fine_tune = 0x8004AD28u;
inline constexpr std::uint32_t d_envelope_command = 0x8004AD30u;
inline constexpr std::uint32_t d_vibrato_depth = 0x8004AD38u;
inline constexpr std::uint32_t d_vibrato_rate = 0x8004AD40u;
inline constexpr std::uint32_t d_vibrato_down_rate = 0x8004AD48u;
inline constexpr std::uint32_t d_vibrato_down_depth = 0x8004AD50u;
inline constexpr std::uint32_t d_detune = 0x8004AD58u;
inline constexpr std::uint32_t d_bend_range = 0x8004AD60u;

// --- Host-side limits ---------------------------------------------------------------------------
// Commands one event read carries out before it gives up on the stream (a stream of jumps or
// loops with no note would otherwise hold the audio thread for ever).
inline constexpr std::uint32_t max_commands_per_read = 4096u;
// Channels the driver works on at most, whatever the channel count word says.
inline constexpr std::uint32_t max_channels = 256u;

} // namespace tvn2::sound
