// Builders of the sound driver's guest data for tests and fuzzing: sound tables, wave banks and
// sequences (tracks, side streams, conductor, envelopes, note maps, wave maps), laid out as the
// ROM has them, with offsets for the driver to relocate; the stream command numbering the tests
// use, installed in the command table; and values for the driver's data constants.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tvn2_testing {

using Bytes = std::vector<std::uint8_t>;

// Command bytes of the test command table (0xAB is the game's marker; every other byte ends
// the stream).
namespace cmd {
inline constexpr std::uint8_t end = 0x80;
inline constexpr std::uint8_t loop_start = 0x81; // count
inline constexpr std::uint8_t loop_end = 0x82;
inline constexpr std::uint8_t program = 0x83;  // var
inline constexpr std::uint8_t envelope = 0x84; // 7 bytes
inline constexpr std::uint8_t tempo = 0x85;    // byte
inline constexpr std::uint8_t velocity_on = 0x86;
inline constexpr std::uint8_t standing_velocity = 0x87; // byte
inline constexpr std::uint8_t note_pan = 0x88;          // byte
inline constexpr std::uint8_t expression = 0x89;        // byte
inline constexpr std::uint8_t note_map = 0x8A;          // var
inline constexpr std::uint8_t gate = 0x8B;              // 2 bytes
inline constexpr std::uint8_t release_lead = 0x8C;      // byte
inline constexpr std::uint8_t envelope_index = 0x8D;    // 1 or 2 bytes
inline constexpr std::uint8_t jump = 0x8E;              // 3 x 16 bits
inline constexpr std::uint8_t sub_sound = 0x8F;         // var
inline constexpr std::uint8_t fixed_duration = 0x90;    // var
inline constexpr std::uint8_t trill = 0x91;             // 3 bytes
inline constexpr std::uint8_t vibrato = 0x92;           // 3 bytes
inline constexpr std::uint8_t preset = 0x93;            // byte
inline constexpr std::uint8_t tie_on = 0x94;
inline constexpr std::uint8_t detune = 0x95;     // byte
inline constexpr std::uint8_t bend_range = 0x96; // byte
inline constexpr std::uint8_t transpose = 0x97;  // byte
inline constexpr std::uint8_t random_pan = 0x98; // 2 bytes
inline constexpr std::uint8_t pan_speed = 0x99;  // byte
inline constexpr std::uint8_t glide = 0x9A;      // byte
inline constexpr std::uint8_t velocity_off = 0x9B;
inline constexpr std::uint8_t marker = 0xAB; // id, var
} // namespace cmd

// Writes the 128 handler vrams of the test numbering to the command table.
void install_command_table(std::uint8_t* rdram);
// Writes a table where every byte selects one of the handlers, round robin (for fuzzing).
void install_full_command_table(std::uint8_t* rdram);
// Writes the driver's data constants: pitch factor ln 2 / 12, highest ratio 1.99996, bend centre
// 64, the Taylor coefficients of the exponential, fine tune 1/128, envelope constants 1.0,
// vibrato depth 1/64 and rate 2 pi per period, detune 1/64, bend range 1/32.
void poke_driver_constants(std::uint8_t* rdram);

// A stream's bytes.
Bytes stream(std::initializer_list<std::uint8_t> bytes);

struct Wave {
    std::uint32_t sample = 0; // ROM offset from the bank's sample base
    std::uint32_t length = 0;
    std::uint8_t type = 1; // 0 compressed (gets a codebook), 1 raw 16-bit
    std::uint8_t root = 48;
    std::int8_t fine = 0;
    bool loop = false; // gets a loop record
};
// A WaveBank: header, roots, tunings, wave-table array, wave tables, loops and books.
Bytes build_bank(const std::vector<Wave>& waves);

struct Sound {
    Bytes stream;
    std::int32_t priority = 0;
};
// A SoundTable: header, sounds, the program-to-wave map and the streams.
Bytes build_table(const std::vector<Sound>& sounds, const std::vector<std::uint16_t>& wave_map);

struct Track {
    Bytes stream; // empty: no track
    Bytes volume; // empty: none
    Bytes pitch;  // empty: none
};
struct Sequence {
    std::vector<Track> tracks;
    Bytes conductor;
    std::vector<std::array<std::uint8_t, 7>> envelopes;
    std::vector<std::array<std::uint8_t, 6>> note_maps;
    std::vector<std::uint16_t> wave_map;
};
Bytes build_sequence(const Sequence& s);

} // namespace tvn2_testing
