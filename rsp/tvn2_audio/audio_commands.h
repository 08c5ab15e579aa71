// Private to the audio microcode: the data-memory layout it relies on, the arithmetic helpers
// of its vector code and one function per command. Each command takes the two command words.
#pragma once

#include "rsp/dmem.h"

#include <algorithm>
#include <cstdint>

namespace tvn2_audio {

// --- Data-memory layout ----------------------------------------------------------------------
inline constexpr std::uint32_t loop_address_addr = 0x00E;   // 24-bit loop-state address (BE word)
inline constexpr std::uint32_t adpcm_masks_addr = 0x020;    // four u16 nibble masks
inline constexpr std::uint32_t adpcm_mults_addr = 0x028;    // four s16 nibble multipliers
inline constexpr std::uint32_t vector_ones_addr = 0x040;    // start-volume multipliers
inline constexpr std::uint32_t vector_50_addr = 0x050;      // lanes: 1 ADPCM scale, 3 sample weight, 5 mix weight
inline constexpr std::uint32_t ramp_fraction_addr = 0x0A0;  // per-lane ramp fractions
inline constexpr std::uint32_t resample_table_addr = 0x0B0; // 64 entries of four s16 taps
inline constexpr std::uint32_t command_block_addr = 0x2B0;  // up to 40 commands of the list
inline constexpr std::uint32_t command_block_bytes = 320;
inline constexpr std::uint32_t codebook_addr = 0x3F0;
inline constexpr std::uint32_t buffer_base = 0x4F0; // base of every buffer offset
inline constexpr std::uint32_t main_buffer = 0x4F0;
inline constexpr std::uint32_t dry_left_buffer = 0x9D0;
inline constexpr std::uint32_t dry_right_buffer = 0xB40;
inline constexpr std::uint32_t wet_left_buffer = 0xCB0;
inline constexpr std::uint32_t wet_right_buffer = 0xE20;
inline constexpr std::uint32_t work_area = 0xFA0;          // resampler or envelope state while a command runs
inline constexpr std::uint32_t volume_params_addr = 0xFE0; // set-volume parameters, 16 bytes
inline constexpr std::uint32_t left_start_volume_addr = 0xFF0;
inline constexpr std::uint32_t task_data_ptr_addr = 0xFF0;
inline constexpr std::uint32_t task_data_size_addr = 0xFF4;

inline constexpr std::size_t samples_per_buffer = 184; // 23 blocks of eight
inline constexpr std::size_t blocks_per_buffer = samples_per_buffer / 8;

// --- Arithmetic of the vector unit -----------------------------------------------------------
inline std::int16_t clamp16(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}
// The constant in lane `lane` of the eight-lane vector at `addr`.
inline std::int16_t vector_lane(std::uint32_t addr, std::uint32_t lane) {
    return rsp::dmem_load_s16(addr + 2 * lane);
}

// --- Commands --------------------------------------------------------------------------------
void clear_buffer(std::uint32_t w0, std::uint32_t w1);
void load_buffer(const std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1);
void save_buffer(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1);
void load_codebook(const std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1);
void move_buffer(std::uint32_t w0, std::uint32_t w1);
void set_loop(std::uint32_t w0, std::uint32_t w1);
void set_volume(std::uint32_t w0, std::uint32_t w1);
void set_right_rate_low(std::uint32_t w0, std::uint32_t w1);
void interleave(std::uint32_t w0, std::uint32_t w1);
void mix_gain(std::uint32_t w0, std::uint32_t w1);
void decode_adpcm(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1);
void resample(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1);
void mix_envelope(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1);

} // namespace tvn2_audio
