// Fixed guest addresses of the sound glue: the five sound data blocks loaded at start-up, the
// master and music volume words, the music handle and the audio configuration record.
#pragma once

#include <cstdint>

namespace tvn2 {

// --- Sound data blocks: pointer word, size and ROM source of each, in load order ----------------
struct SoundDataBlock {
    std::uint32_t pointer_word;
    std::uint32_t size;
    std::uint32_t rom;
};
inline constexpr SoundDataBlock sound_block_s1{0x80056FC0u, 8592u, 0x133AC80u}; // default bank
inline constexpr SoundDataBlock sound_block_s2{0x80056FC8u, 20208u, 0x144FD30u};
inline constexpr SoundDataBlock sound_block_s3{0x80056FC4u, 7312u, 0x144E0A0u};
inline constexpr SoundDataBlock sound_block_s4{0x80056FD0u, 2224u, 0x156EA30u};
inline constexpr SoundDataBlock sound_block_s5{0x80056FCCu, 608u, 0x156E7D0u}; // the music bank
inline constexpr std::uint32_t sound_bank_s1_data_rom = 0x133CE10u;            // end of S1
inline constexpr std::uint32_t sound_bank_s2_data_rom = 0x1454C20u;            // end of S2
inline constexpr std::uint32_t sound_bank_s4_data_rom = 0x156F2E0u;            // end of S4

// --- Volumes and the music handle ---------------------------------------------------------------
inline constexpr std::uint32_t master_volume_word = 0x80056FD4u; // s16: (v << 8) | 0xFF, 0 for v = 0
inline constexpr std::uint32_t music_handle_word = 0x8003C8C0u;  // SoundHandle, 0 when none is known
inline constexpr std::uint32_t music_volume_word = 0x8003C8C4u;  // s32, 0..256

// --- The audio configuration record handed to the audio manager (17 words) ---------------------
namespace audio_config {
inline constexpr std::uint32_t size = 0x44u;
inline constexpr std::uint32_t channels_less_4 = 0x04u;
inline constexpr std::uint32_t scheduler = 0x08u;
inline constexpr std::uint32_t channel_parameter = 0x0Cu;
inline constexpr std::uint32_t heap_start = 0x10u;
inline constexpr std::uint32_t heap_size = 0x14u;
inline constexpr std::uint32_t default_bank = 0x18u;
inline constexpr std::uint32_t default_bank_rom = 0x1Cu;
inline constexpr std::uint32_t linked_bank = 0x20u;
inline constexpr std::uint32_t table_entries = 0x24u; // clamped to 64..1024 by the audio manager
inline constexpr std::uint32_t output_rate = 0x2Cu;
inline constexpr std::uint32_t kept_word = 0x40u; // stored by the audio manager at 0x8009C190
inline constexpr std::uint32_t audio_heap_start = 0x800B62F0u;
inline constexpr std::uint32_t audio_heap_size = 0x30800u;
} // namespace audio_config

} // namespace tvn2
