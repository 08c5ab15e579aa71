// Buffer, parameter and mixing commands of the audio microcode.
#include "audio_ucode_fixture.h"

#include "rsp/dmem.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rsp_testing;

namespace {

using BufferCommandTest = AudioUcodeTest;

// Buffer operands are offsets from this data-memory address, so an operand of 0x020 means 0x510.
constexpr std::uint32_t base = 0x4F0;

// The number of bytes from `addr` up to the first non-zero byte (at most `limit`).
std::uint32_t zero_run(std::uint32_t addr, std::uint32_t limit) {
    std::uint32_t n = 0;
    // The limit is tested first, so an area that is zero throughout gives `limit` and no byte past
    // it is read.
    while (n < limit && rsp::dmem_load_u8(addr + n) == 0) {
        ++n;
    }
    return n;
}

// The count is rounded up to a multiple of 16, so 17 clears 32 bytes, but 0 still clears one
// block.
TEST_F(BufferCommandTest, ClearCoversWhole16ByteBlocksAndOneForACountOfZero) {
    const struct {
        std::uint32_t count;
        std::uint32_t bytes;
    } cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {368, 368}};
    for (const auto& c : cases) {
        // The non-zero fill makes cleared bytes visible. Each run loads the image into data memory
        // again, which undoes the clearing of the case before.
        image.fill(base, 0x400, 0xFF);
        cmd(OpClearBuffer << 24 | 0x020, c.count);
        ASSERT_TRUE(run());
        // The byte just below the start must survive.
        EXPECT_EQ(rsp::dmem_load_u8(base + 0x1F), 0xFF) << c.count;
        EXPECT_EQ(zero_run(base + 0x20, 0x400), c.bytes) << c.count;
    }
}

TEST_F(BufferCommandTest, MoveCopiesWhole16ByteBlocksUpwards) {
    for (std::uint32_t i = 0; i < 64; ++i) {
        // Values start at 1, so a copied byte can't be mistaken for the zeros already at the
        // destination.
        image.set_u8(base + i, static_cast<std::uint8_t>(i + 1));
    }
    const struct {
        std::uint32_t count;
        std::uint32_t bytes;
    } cases[] = {{0, 16}, {17, 32}};
    for (const auto& c : cases) {
        // The first word carries the source offset; the second has the destination in its high
        // half and the count in its low half.
        cmd(OpMoveBuffer << 24 | 0x000, 0x200u << 16 | c.count);
        ASSERT_TRUE(run());
        for (std::uint32_t i = 0; i < 48; ++i) {
            EXPECT_EQ(rsp::dmem_load_u8(base + 0x200 + i), i < c.bytes ? i + 1 : 0) << c.count << " byte " << i;
        }
    }

    // Overlapping upwards by one block: each block is read after the previous one was written.
    cmd(OpMoveBuffer << 24 | 0x000, 0x010u << 16 | 48);
    ASSERT_TRUE(run());
    // Block 0 is copied to block 1, that copy to block 2, and so on, so all four blocks end up
    // holding 1 to 16. A move that kept the original source would leave 17 at byte 32.
    for (std::uint32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(rsp::dmem_load_u8(base + i), (i % 16) + 1) << i;
    }
}

// Unlike clear and move, these commands don't round the count: 11 bytes are moved, not 16. Only
// the guest address is rounded down.
TEST_F(BufferCommandTest, LoadAndSaveTransferExactlyTheCountFromTheNextLowerMultipleOf8) {
    write_bytes(0x80400000, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    cmd(OpLoadBuffer << 24 | 11u << 12 | 0x100, 0x00400005); // reads from 0x400000
    cmd(OpSaveBuffer << 24 | 11u << 12 | 0x100, 0x80500003); // writes to 0x500000
    cmd(OpLoadBuffer << 24 | 0u << 12 | 0x100, 0x00400008);  // count 0: nothing
    ASSERT_TRUE(run());
    // This would be 6 if the address were not rounded down, and 9 if the last load, with its count
    // of 0, still moved data.
    EXPECT_EQ(rsp::dmem_load_u8(base + 0x100), 1);
    EXPECT_EQ(rsp::dmem_load_u8(base + 0x10A), 11);
    EXPECT_EQ(rsp::dmem_load_u8(base + 0x10B), 0);
    EXPECT_EQ(read_bytes(0x80500000, 12), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}));
}

TEST_F(BufferCommandTest, BufferAddressesWrapAtTheEndOfDataMemory) {
    write_bytes(0x80400000, {0xA1, 0xA2, 0xA3, 0xA4});
    cmd(OpLoadBuffer << 24 | 4u << 12 | 0xB0E, 0x00400000); // 0x4F0 + 0xB0E = 0xFFE
    ASSERT_TRUE(run());
    EXPECT_EQ(rsp::dmem_load_u16(0xFFE), 0xA1A2);
    // The load continues at address 0 after 0xFFF, so the last two of the four bytes land there.
    EXPECT_EQ(rsp::dmem_load_u16(0x000), 0xA3A4);
}

TEST_F(BufferCommandTest, LoadCodebookFillsFrom3F0) {
    write_bytes(0x80400000, {0x12, 0x34, 0x56, 0x78, 0x9A});
    cmd(OpLoadCodebook << 24 | 4, 0x00400000);
    ASSERT_TRUE(run());
    EXPECT_EQ(rsp::dmem_load_u32(0x3F0), 0x12345678u);
    // The count of 4 is exact: the fifth source byte, 0x9A, is not copied.
    EXPECT_EQ(rsp::dmem_load_u8(0x3F4), 0);
}

// Table entries are 2 bytes wide, so entry 7 lies at 0x00E and entry 8 at 0x010, and one 32-bit
// store replaces both. The top byte of the address is dropped first.
TEST_F(BufferCommandTest, SetLoopWritesTheAddressOverTheTableEntriesOf7And8) {
    cmd(OpSetLoop << 24, 0xFF123456);
    ASSERT_TRUE(run());
    EXPECT_EQ(rsp::dmem_load_u32(0x00E), 0x00123456u);
}

TEST_F(BufferCommandTest, SetVolumeStoresTheParameterTheFlagsSelect) {
    cmd(OpSetVolume << 24 | 0x02u << 16 | 0x1111, 0xAAAA0001); // bit 1 alone: left target and rate
    cmd(OpSetVolume << 24 | 0x04u << 16 | 0x2222, 0xBBBB0002); // right target and rate
    cmd(OpSetVolume << 24 | 0x06u << 16 | 0x3333, 0x4444CCCC); // left start, dry, wet
    // This must follow the command for the right side, which stores the whole rate 0xBBBB0002;
    // only its low half is then replaced, giving 0xBBBBDDDD.
    cmd(OpLowPass << 24, 0x0000DDDD);                          // right rate, low half
    ASSERT_TRUE(run());
    const std::vector<std::int16_t> expected = {0x1111,  -0x5556, 0x0001,  0x2222, -0x4445,
                                                -0x2223, 0x4444,  -0x3334, 0x3333};
    // The nine halfwords from 0xFE0 are left target, left rate (high, low), right target, right
    // rate (high, low), dry, wet and left start.
    EXPECT_EQ(dmem_samples(0xFE0, 9), expected);
}

TEST_F(BufferCommandTest, InterleavePairsDryLeftAndRight) {
    for (std::uint32_t i = 0; i < 184; ++i) {
        image.set_s16(0x9D0 + 2 * i, static_cast<std::int16_t>(i));
        // Opposite signs show at once if the sides are swapped or a sample slips.
        image.set_s16(0xB40 + 2 * i, static_cast<std::int16_t>(-static_cast<int>(i)));
    }
    cmd(OpInterleave << 24, 0);
    ASSERT_TRUE(run());
    const std::vector<std::int16_t> out = dmem_samples(0x4F0, 368);
    for (int i = 0; i < 184; ++i) {
        ASSERT_EQ(out[2 * i], i);
        ASSERT_EQ(out[2 * i + 1], -i);
    }
    // 184 pairs take 736 bytes; the halfword after them stays untouched.
    EXPECT_EQ(rsp::dmem_load_u16(0x4F0 + 736), 0);
}

// Weight and gain are fractions of 32768. With weight 0x4000, 101 becomes 50.5 and rounds up to
// 51; -32768 times -32768 would give 32768 and is held at 32767.
TEST_F(BufferCommandTest, MixGainAddsTheWeightedSourceWithRoundingAndSaturation) {
    const struct {
        std::int16_t weight;
        std::int16_t dst;
        std::int16_t src;
        std::int16_t gain;
        std::int16_t out;
    } cases[] = {
        {0, 0, 16384, 16384, 8192},
        {0, 0, -32768, -32768, 32767},
        {0x7FFF, 1000, 0, 0, 1000},
        {0x7FFF, 30000, 30000, 0x7FFF, 32767},
        {0x7FFF, -30000, -30000, 0x7FFF, -32768},
        {0x4000, 101, 0, 0, 51},
    };
    for (const auto& c : cases) {
        // The weight of the old destination value comes from this constant in the image, while the
        // command carries only the gain.
        image.set_lane(0x50, 5, c.weight);
        // One sample more than the 184 that are mixed is filled, so that the last check can see a
        // write past the end.
        for (std::uint32_t i = 0; i <= 184; ++i) {
            image.set_s16(base + 2 * i, c.src);
            image.set_s16(base + 0x200 + 2 * i, c.dst);
        }
        // Without the 16-bit cast a negative gain would be sign-extended over the opcode.
        cmd(OpMixGain << 24 | static_cast<std::uint16_t>(c.gain), 0x000u << 16 | 0x200);
        ASSERT_TRUE(run());
        EXPECT_EQ(dmem_samples(base + 0x200, 184), std::vector<std::int16_t>(184, c.out)) << c.weight << " " << c.src;
        EXPECT_EQ(rsp::dmem_load_s16(base + 0x200 + 368), c.dst);
    }
}

TEST_F(BufferCommandTest, MixGainReadsTheNextBlockBeforeStoringTheCurrentOne) {
    // A weight of 0 drops the old destination value, so the output depends only on the source as
    // it was read.
    image.set_lane(0x50, 5, 0);
    // 200 samples cover the 184 mixed ones plus the 16 by which the second destination is shifted.
    for (std::uint32_t i = 0; i < 200; ++i) {
        image.set_s16(base + 2 * i, 1000);
    }
    // Destination one block above the source: every source block is read before the block
    // below it is stored, so each output is 1000 * 0.5 from the original source.
    cmd(OpMixGain << 24 | 0x4000, 0x000u << 16 | 0x010);
    ASSERT_TRUE(run());
    EXPECT_EQ(dmem_samples(base + 0x10, 184), std::vector<std::int16_t>(184, 500));

    // Two blocks above: block b + 2 is read after block b is stored, so halves cascade.
    cmd(OpMixGain << 24 | 0x4000, 0x000u << 16 | 0x020);
    // The run reloads the image, so the source is 1000 throughout again and not the 500s of the
    // run before.
    ASSERT_TRUE(run());
    const std::vector<std::int16_t> out = dmem_samples(base + 0x20, 184);
    for (std::size_t n = 0; n < 184; ++n) {
        const std::size_t b = n / 8;
        // Blocks 0 and 1 halve the original 1000; blocks 2 and 3 read those results and give 250.
        // The -1 marks later blocks, which the loop skips.
        const std::int16_t expected = b < 2 ? 500 : (b < 4 ? 250 : -1);
        if (expected > 0) {
            ASSERT_EQ(out[n], expected) << n;
        }
    }
    // Block 4 reads the 250 stored by block 2, a third halving.
    EXPECT_EQ(out[8 * 4], 125);
}

} // namespace
