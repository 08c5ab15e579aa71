// The audio microcode's buffer, parameter and mixing commands: clear, load, save, move,
// codebook and loop set-up, set-volume parameters, interleave and mix with gain.
#include "audio_commands.h"

#include <array>

namespace tvn2_audio {

using rsp::dmem_load_u8;
using rsp::dmem_store_u16;
using rsp::dmem_store_u8;

namespace {

// 16-byte blocks that cover `count` bytes; a count of 0 still covers one block.
std::uint32_t blocks_for(std::uint32_t count) {
    // Rounds up, so 16 gives 1 block and 17 gives 2. Without the special case a count of 0 would
    // give 0 blocks.
    return count == 0 ? 1 : (count + 15) / 16;
}

} // namespace

void clear_buffer(std::uint32_t w0, std::uint32_t w1) {
    // Whole blocks are cleared, so a count of 20 zeroes 32 bytes, up to 15 more than asked for.
    rsp::dmem_clear(buffer_base + (w0 & 0xFFF), 16 * blocks_for(w1 & 0xFFFF));
}

void load_buffer(const std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    // The count is passed on in bytes, not rounded to blocks here, and 0 loads nothing, whereas
    // clear_buffer still clears 16 bytes.
    const std::uint32_t count = (w0 >> 12) & 0xFFF;
    if (count != 0) {
        rsp::dmem_load_from_rdram(rdram, w1 & 0xFFFFFF, buffer_base + (w0 & 0xFFF), count);
    }
}

void save_buffer(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t count = (w0 >> 12) & 0xFFF;
    if (count != 0) {
        rsp::dmem_store_to_rdram(rdram, w1 & 0xFFFFFF, buffer_base + (w0 & 0xFFF), count);
    }
}

void load_codebook(const std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t count = w0 & 0xFFFF;
    if (count != 0) {
        // Only 256 bytes, eight 32-byte books, lie between codebook_addr and main_buffer; a larger
        // count overwrites the start of that buffer.
        rsp::dmem_load_from_rdram(rdram, w1 & 0xFFFFFF, codebook_addr, count);
    }
}

void move_buffer(std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t src = buffer_base + (w0 & 0xFFFF);
    const std::uint32_t dst = buffer_base + (w1 >> 16);
    const std::uint32_t blocks = blocks_for(w1 & 0xFFFF);
    // Blocks are copied in ascending order, each read whole before it is written. If dst is 16
    // bytes above src, block 1 reads what block 0 just wrote, so the first block repeats.
    for (std::uint32_t b = 0; b < blocks; ++b) {
        std::array<std::uint8_t, 16> block;
        for (std::uint32_t i = 0; i < 16; ++i) {
            block[i] = dmem_load_u8(src + 16 * b + i);
        }
        for (std::uint32_t i = 0; i < 16; ++i) {
            dmem_store_u8(dst + 16 * b + i, block[i]);
        }
    }
}

void set_loop(std::uint32_t, std::uint32_t w1) {
    // decode_adpcm reads this address back when bit 29 of its w1 is set and bit 28 is clear, and
    // loads its starting state from there.
    rsp::dmem_store_u32(loop_address_addr, w1 & 0xFFFFFF);
}

void set_volume(std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t flags = (w0 >> 16) & 0xFF;
    const auto value = static_cast<std::uint16_t>(w0);
    // Bit 0x04 is tested first: clear selects the left ramp whatever 0x02 holds, 0x04 alone
    // selects the right ramp, and 0x06 selects the start volume and gains.
    if ((flags & 0x04) == 0) {
        dmem_store_u16(volume_params_addr + 0x0, value);   // left target
        rsp::dmem_store_u32(volume_params_addr + 0x2, w1); // left rate
    } else if ((flags & 0x02) == 0) {
        dmem_store_u16(volume_params_addr + 0x6, value);   // right target
        rsp::dmem_store_u32(volume_params_addr + 0x8, w1); // right rate
    } else {
        // This address is also task_data_ptr_addr; tvn2_audio_ucode copies the list pointer into a
        // local before any command runs, so the list continues unaffected.
        dmem_store_u16(left_start_volume_addr, value);
        dmem_store_u16(volume_params_addr + 0xC, static_cast<std::uint16_t>(w1 >> 16)); // dry gain
        dmem_store_u16(volume_params_addr + 0xE, static_cast<std::uint16_t>(w1));       // wet gain
    }
}

void set_right_rate_low(std::uint32_t, std::uint32_t w1) {
    // Replaces the low half of the right rate that set_volume stored at offset 0x8; a later
    // right-ramp set_volume overwrites it again.
    dmem_store_u16(volume_params_addr + 0xA, static_cast<std::uint16_t>(w1));
}

void interleave(std::uint32_t, std::uint32_t) {
    std::array<std::int16_t, samples_per_buffer> left;
    std::array<std::int16_t, samples_per_buffer> right;
    rsp::dmem_read_samples(dry_left_buffer, left.data(), left.size());
    rsp::dmem_read_samples(dry_right_buffer, right.data(), right.size());
    std::array<std::int16_t, 2 * samples_per_buffer> out;
    for (std::size_t i = 0; i < samples_per_buffer; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    rsp::dmem_write_samples(main_buffer, out.data(), out.size());
}

void mix_gain(std::uint32_t w0, std::uint32_t w1) {
    const std::int64_t gain = static_cast<std::int16_t>(w0);
    const std::int64_t weight = vector_lane(vector_50_addr, 5);
    const std::uint32_t src = buffer_base + (w1 >> 16);
    const std::uint32_t dst = buffer_base + (w1 & 0xFFFF);

    // Block b + 1 is read before block b is stored, as the vector code overlaps them; this only
    // shows when the two buffers overlap.
    auto mixed_block = [&](std::size_t b, std::array<std::int16_t, 8>& out) {
        std::array<std::int16_t, 8> d;
        std::array<std::int16_t, 8> s;
        rsp::dmem_read_samples(dst + 16 * static_cast<std::uint32_t>(b), d.data(), 8);
        rsp::dmem_read_samples(src + 16 * static_cast<std::uint32_t>(b), s.data(), 8);
        for (std::size_t e = 0; e < 8; ++e) {
            // The 0x8000 rounds to nearest before the shift. With d 1000, weight 32767, s 2000 and
            // gain 16384 the sum is 131102768, which gives 2000. The 64-bit gain and weight keep
            // the doubled products from overflowing before the clamp.
            out[e] = clamp16((2 * d[e] * weight + 0x8000 + 2 * s[e] * gain) >> 16);
        }
    };
    std::array<std::int16_t, 8> current;
    std::array<std::int16_t, 8> next;
    mixed_block(0, current);
    for (std::size_t b = 0; b < blocks_per_buffer; ++b) {
        if (b + 1 < blocks_per_buffer) {
            // With dst 16 bytes above src, every source block is still read unmixed; at 32 bytes
            // above, block 2 reads the already mixed block 0.
            mixed_block(b + 1, next);
        }
        rsp::dmem_write_samples(dst + 16 * static_cast<std::uint32_t>(b), current.data(), 8);
        // After the last block this copies a stale next, which is never stored.
        current = next;
    }
}

} // namespace tvn2_audio
