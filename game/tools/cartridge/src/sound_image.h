// The cartridge's sound data: the driver's main-segment tables (stream command table, its
// constants, the music track table, the sound-effect remap and event sounds, the bank sets' first
// state) and the ROM blocks the sound start and the bank sets load (wave banks, sound tables and
// their samples) at the ROM offsets the game's code names.
#pragma once

#include <cstdint>
#include <vector>

namespace tvn2_cartridge::detail {

// Sound ids of the sound-effect table (the default table, bound to its wave bank).
inline constexpr std::uint32_t effect_sound_count = 227; // every id the sound-effect glue plays
inline constexpr std::uint32_t held_tone_sound = 0;      // one note held for good
// The stream command byte that sets the stream's effect send (the image's command table adds it
// to the test numbering): every stream of the image sets it to 127, all of the voice dry, since
// the start-up effect preset has no sections to carry a wet signal.
inline constexpr std::uint8_t effect_send_command = 0x9C;
// Sounds of the resident music table and the music requests that name them: request 0 is
// silence, every other request plays music sound (request - 1) mod music_sound_count.
inline constexpr std::uint32_t music_sound_count = 4;
inline constexpr std::int16_t music_volume = 128; // as written
// The roster call's announcer voices in bank set A (the introduction's set): the one the
// introduction's voice tables name for each of the announcer's first three lines, and the one its
// code names for the fourth. Each speaks about a second (every other voice of the set is a short
// note): the announcer fades the picture in a step a frame while its voices play, and its lines
// must last longer than that fade on a game that draws slower than its full rate.
inline constexpr std::uint32_t announcer_voice = 2;
inline constexpr std::uint32_t announcer_last_voice = 115;
inline constexpr std::uint32_t set_a_first_part_voices = 92; // the second part's ids follow
// Length of every wave in samples (ADPCM frames of 16 samples, 9 bytes each).
inline constexpr std::uint32_t wave_frames = 2000;

// A block of bytes at a ROM offset.
struct RomBlock {
    std::uint32_t rom;
    std::vector<std::uint8_t> bytes;
};

// Writes the main-segment tables into `rdram` (the generator's guest memory).
void put_sound_tables(std::uint8_t* rdram);

// The sound start's five blocks, the three bank sets' tables and banks, and the samples behind
// each bank's sample base; none overlaps another.
std::vector<RomBlock> sound_rom_blocks();

} // namespace tvn2_cartridge::detail
