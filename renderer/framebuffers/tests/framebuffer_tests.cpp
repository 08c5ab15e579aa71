// Framebuffer records and the byte order between host RDRAM and the GPU's buffers.
#include "prism/framebuffers/byte_order.h"
#include "prism/framebuffers/tracked_framebuffer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Prism;

namespace {

TEST(FramebufferRecordTest, RowBytesDitherPatternAndWriters) {
    TrackedFramebuffer fb;
    fb.siz = 0;
    EXPECT_EQ(fb.imageRowBytes(5), 2u);
    EXPECT_EQ(fb.rowBytes(5), 2u);
    fb.siz = 3;
    EXPECT_EQ(fb.rowBytes(5), 20u);

    EXPECT_EQ(fb.dominantDitherPattern(), 0u);
    const uint32_t counts[4] = {0, 5, 5, 1};
    fb.addCounters(counts);
    EXPECT_EQ(fb.dominantDitherPattern(), 1u);
    fb.addCounters(counts);
    EXPECT_EQ(fb.ditherPatternCounts[3], 2u);

    EXPECT_FALSE(fb.isModifiedByOther(Framebuffer::UsageColor));
    fb.lastModifyingUsage = Framebuffer::UsageDepth;
    EXPECT_TRUE(fb.isModifiedByOther(Framebuffer::UsageColor));
    EXPECT_FALSE(fb.isModifiedByOther(Framebuffer::UsageDepth));
    fb.widthChanged = fb.sizeChanged = fb.overwritten = 1;
    fb.clearChangeFlags();
    EXPECT_FALSE(fb.widthChanged || fb.sizeChanged || fb.overwritten);
}

// Host RDRAM holding the console bytes 0x10, 0x11, ... from guest offset 0 on.
std::vector<uint8_t> hostRamOfSequence(size_t size) {
    std::vector<uint8_t> host(size);
    for (size_t a = 0; a < size; a++)
        host[a ^ 3] = uint8_t(0x10 + a);
    return host;
}

TEST(ByteOrderTest, ReadsWholeWordsAndTheTailInConsoleOrder) {
    const std::vector<uint8_t> host = hostRamOfSequence(64);
    // Three rows of a 16-bit image three pixels wide: 18 bytes, the last two inside a word.
    for (const uint64_t start : {0ull, 4ull, 2ull, 5ull}) {
        std::vector<uint8_t> out(18, 0xEE);
        readConsoleBytes(host.data(), 0, host.size(), start, out.size(), out.data());
        for (size_t i = 0; i < out.size(); i++)
            EXPECT_EQ(out[i], uint8_t(0x10 + start + i)) << start << " " << i;
    }
    // Bytes outside the span read as 0; a chunk that starts at its own address works the same.
    std::vector<uint8_t> out(8, 0xEE);
    readConsoleBytes(host.data(), 0, host.size(), 60, out.size(), out.data());
    EXPECT_EQ(out[3], 0x10 + 63);
    EXPECT_EQ(out[4], 0);
    const std::vector<uint8_t> chunk(host.begin() + 16, host.begin() + 32);
    readConsoleBytes(chunk.data(), 16, chunk.size(), 16, out.size(), out.data());
    for (size_t i = 0; i < out.size(); i++)
        EXPECT_EQ(out[i], uint8_t(0x10 + 16 + i));
}

TEST(ByteOrderTest, WritesLandWhereTheConsoleWouldPutThem) {
    std::vector<uint8_t> host(16, 0);
    const uint8_t one = 0xAB;
    writeConsoleBytes(host.data(), host.size(), 0, &one, 1);
    for (size_t i = 0; i < host.size(); i++)
        EXPECT_EQ(host[i], i == 3 ? 0xAB : 0) << i;

    const std::vector<uint8_t> expected = hostRamOfSequence(16);
    std::vector<uint8_t> console(16);
    for (size_t i = 0; i < console.size(); i++)
        console[i] = uint8_t(0x10 + i);
    for (const uint64_t start : {0ull, 1ull, 6ull}) {
        std::vector<uint8_t> ram(16, 0);
        writeConsoleBytes(ram.data(), ram.size(), start, console.data() + start, 16 - start);
        for (size_t a = start; a < 16; a++)
            EXPECT_EQ(ram[a ^ 3], expected[a ^ 3]) << start << " " << a;
        for (size_t a = 0; a < start; a++)
            EXPECT_EQ(ram[a ^ 3], 0) << start << " " << a;
    }
    // Nothing lands past the end of RDRAM.
    std::vector<uint8_t> small(12, 0);
    writeConsoleBytes(small.data(), 8, 4, console.data(), 8);
    EXPECT_EQ(small[7], 0x10);
    EXPECT_EQ(small[4], 0x13);
    for (size_t i = 8; i < small.size(); i++)
        EXPECT_EQ(small[i], 0) << i;
}

// Marks a resource by its capacity so the test can follow it through the history reset.
NativeTarget targetWithResources(uint32_t count) {
    NativeTarget target;
    target.resources.resize(count);
    for (uint32_t i = 0; i < count; i++)
        target.resources[i].capacity = 100 + i;
    return target;
}

TEST(NativeTargetTest, HistoryResetMovesTheNewestUploadToTheFront) {
    NativeTarget three = targetWithResources(3);
    three.resourceIndex = 3;
    three.newestResource = 2;
    three.readbackIndex = 2;
    three.readbackReadIndex = 1;
    three.resetBufferHistory();
    EXPECT_EQ(three.resources[0].capacity, 102u);
    EXPECT_EQ(three.resourceIndex, 1u);
    EXPECT_EQ(three.readbackIndex, 0u);
    EXPECT_EQ(three.readbackReadIndex, 0u);

    // Four resources from an earlier workload, two uploads in this one: resource 1 is the newest.
    NativeTarget four = targetWithResources(4);
    four.resourceIndex = 2;
    four.newestResource = 1;
    four.resetBufferHistory();
    EXPECT_EQ(four.resources[0].capacity, 101u);
    EXPECT_EQ(four.resources[1].capacity, 100u);
    EXPECT_EQ(four.resources[3].capacity, 103u);
    EXPECT_EQ(four.resourceIndex, 1u);

    NativeTarget unused = targetWithResources(2);
    unused.resourceIndex = 1;
    unused.newestResource = 0;
    unused.resetBufferHistory();
    EXPECT_EQ(unused.resources[0].capacity, 100u);
    EXPECT_EQ(unused.resourceIndex, 1u);
    uint8_t byte = 0x5A;
    EXPECT_FALSE(unused.readRows(0, 1, 1, 1, &byte));
    EXPECT_EQ(byte, 0x5A);
}

} // namespace
