// A synthetic image of the audio microcode's data (data memory 0x000..0xF7F): the dispatch
// table and constants the game's data holds, a simple interpolation table, and room for test
// contents in the buffers. Used by the microcode tests and the benchmark.
#pragma once

#include <array>
#include <cstdint>

namespace rsp_testing {

inline constexpr std::uint32_t ucode_data_len = 0xF80;

// Entry addresses of the microcode's commands, as the dispatch table holds them.
namespace entry {
inline constexpr std::uint16_t nop = 0x10EC;
inline constexpr std::uint16_t nop2 = 0x11F4;
inline constexpr std::uint16_t nop3 = 0x1234;
inline constexpr std::uint16_t decode_adpcm = 0x139C;
inline constexpr std::uint16_t clear_buffer = 0x119C;
inline constexpr std::uint16_t mix_envelope = 0x1A64;
inline constexpr std::uint16_t load_buffer = 0x11C8;
inline constexpr std::uint16_t resample = 0x17EC;
inline constexpr std::uint16_t save_buffer = 0x1208;
inline constexpr std::uint16_t set_volume = 0x127C;
inline constexpr std::uint16_t move_buffer = 0x1348;
inline constexpr std::uint16_t load_codebook = 0x1248;
inline constexpr std::uint16_t mix_gain = 0x1C84;
inline constexpr std::uint16_t interleave = 0x12D4;
inline constexpr std::uint16_t set_right_rate_low = 0x12B0;
inline constexpr std::uint16_t set_loop = 0x1384;
} // namespace entry

// The game's opcodes.
enum Op : std::uint32_t {
    OpNop = 0,
    OpDecodeAdpcm = 1,
    OpClearBuffer = 2,
    OpMixEnvelope = 3,
    OpLoadBuffer = 4,
    OpResample = 5,
    OpSaveBuffer = 6,
    OpSetVolume = 9,
    OpMoveBuffer = 10,
    OpLoadCodebook = 11,
    OpMixGain = 12,
    OpInterleave = 13,
    OpLowPass = 14,
    OpSetLoop = 15,
};

class UcodeDataImage {
public:
    // The game's table (opcode n at 2n) and constants; the interpolation table is linear
    // between taps 1 and 2 (entry j: 0, 32767 - 512 j, 512 j, 0); everything else zero.
    UcodeDataImage();

    void set_u8(std::uint32_t addr, std::uint8_t v) { bytes_[addr] = v; }
    void set_u16(std::uint32_t addr, std::uint16_t v);
    void set_s16(std::uint32_t addr, std::int16_t v) { set_u16(addr, static_cast<std::uint16_t>(v)); }
    void set_u32(std::uint32_t addr, std::uint32_t v);
    void set_entry(std::uint32_t opcode, std::uint16_t entry_addr) { set_u16(2 * opcode, entry_addr); }
    void set_lane(std::uint32_t vector_addr, std::uint32_t lane, std::int16_t v) { set_s16(vector_addr + 2 * lane, v); }
    void set_resample_entry(std::uint32_t index, std::int16_t c0, std::int16_t c1, std::int16_t c2, std::int16_t c3);
    void fill(std::uint32_t addr, std::uint32_t len, std::uint8_t v);

    // The big-endian byte image of data memory 0x000..0xF7F.
    const std::array<std::uint8_t, ucode_data_len>& bytes() const { return bytes_; }

private:
    std::array<std::uint8_t, ucode_data_len> bytes_{};
};

// Writes the image to RDRAM at guest `addr` as a byte stream.
void write_image(std::uint8_t* rdram, std::uint32_t addr, const UcodeDataImage& image);

} // namespace rsp_testing
