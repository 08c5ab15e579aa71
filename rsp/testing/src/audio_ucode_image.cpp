// The synthetic microcode data image.
#include "rsp_testing/audio_ucode_image.h"

#include "guestos/guest_memory.h"

#include <cstdlib>

namespace rsp_testing {

// Builds the microcode's data as plain big-endian bytes, without the index swapping that data
// memory uses. The constructor lays down the dispatch table and constants, tests then overwrite
// what they need through the setters, and write_image copies the result to guest memory, where a
// task can name it as its microcode data. The setters do no bounds checks, so callers must stay
// below 0xF80.
UcodeDataImage::UcodeDataImage() {
    const std::uint16_t table[16] = {
        entry::nop,         entry::decode_adpcm, entry::clear_buffer,       entry::mix_envelope,
        entry::load_buffer, entry::resample,     entry::save_buffer,        entry::nop2,
        entry::nop3,        entry::set_volume,   entry::move_buffer,        entry::load_codebook,
        entry::mix_gain,    entry::interleave,   entry::set_right_rate_low, entry::set_loop,
    };
    for (std::uint32_t op = 0; op < 16; ++op) {
        set_entry(op, table[op]);
    }
    // Each mask picks one nibble of a halfword, the first being the highest, and the matching
    // multiplier moves it to the top four bits. For 0x12F8 the second nibble gives 0x0200 * 16 =
    // 0x2000.
    const std::uint16_t masks[4] = {0xF000, 0x0F00, 0x00F0, 0x000F};
    const std::uint16_t mults[4] = {1, 16, 256, 4096};
    for (std::uint32_t i = 0; i < 4; ++i) {
        set_u16(0x20 + 2 * i, masks[i]);
        set_u16(0x28 + 2 * i, mults[i]);
    }
    // Lane 1 is the 32 and lane 3 the 2048 that the ADPCM tests call K1 and K3.
    const std::int16_t v50[8] = {0, 32, 2, 2048, 8, 0x7FFF, 0, 0};
    for (std::uint32_t e = 0; e < 8; ++e) {
        set_lane(0x30, e, static_cast<std::int16_t>(2 * (e + 1)));
        set_lane(0x40, e, 1);
        set_lane(0x50, e, v50[e]);
        for (std::uint32_t k = 0; k < 4; ++k) {
            // Vector k has ones in lanes k and k + 4: for k = 1, lanes 1 and 5.
            set_lane(0x60 + 16 * k, e, (e == k || e == k + 4) ? 1 : 0);
        }
        set_u16(0xA0 + 2 * e, static_cast<std::uint16_t>(e * 0x2000));
    }
    for (std::uint32_t j = 0; j < 64; ++j) {
        // The two middle taps sum to 32767 in each entry; entry 63 holds 511 and 32256.
        set_resample_entry(j, 0, static_cast<std::int16_t>(32767 - 512 * j), static_cast<std::int16_t>(512 * j), 0);
    }
}

// Odd addresses are fine, since the halfword is stored as two separate bytes; ADPCM frames rely on
// this, their halfwords following a one-byte header.
void UcodeDataImage::set_u16(std::uint32_t addr, std::uint16_t v) {
    bytes_[addr] = static_cast<std::uint8_t>(v >> 8);
    bytes_[addr + 1] = static_cast<std::uint8_t>(v);
}

void UcodeDataImage::set_u32(std::uint32_t addr, std::uint32_t v) {
    set_u16(addr, static_cast<std::uint16_t>(v >> 16));
    set_u16(addr + 2, static_cast<std::uint16_t>(v));
}

void UcodeDataImage::set_resample_entry(std::uint32_t index, std::int16_t c0, std::int16_t c1, std::int16_t c2,
                                        std::int16_t c3) {
    // Entries take 8 bytes each, so index 63 starts at 0x2A8 and the table ends at 0x2AF.
    const std::uint32_t base = 0xB0 + 8 * index;
    set_s16(base, c0);
    set_s16(base + 2, c1);
    set_s16(base + 4, c2);
    set_s16(base + 6, c3);
}

void UcodeDataImage::fill(std::uint32_t addr, std::uint32_t len, std::uint8_t v) {
    for (std::uint32_t i = 0; i < len; ++i) {
        bytes_[addr + i] = v;
    }
}

void write_image(std::uint8_t* rdram, std::uint32_t addr, const UcodeDataImage& image) {
    if (!guestos::copy_to_guest(rdram, guestos::sign_extend_addr(addr), image.bytes().data(), image.bytes().size())) {
        // Stops at once in every build type, so no test runs on an image that was not written.
        std::abort();
    }
}

} // namespace rsp_testing
