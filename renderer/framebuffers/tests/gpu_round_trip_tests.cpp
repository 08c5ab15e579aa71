// RDRAM rows through a pool texture and a render target back into RDRAM, change counting, and
// single-byte read-backs.
#include "gpu_fixture.h"

using namespace Prism;

namespace {

// Sends known RDRAM bytes through the GPU upload and checks what arrives on the CPU side. The
// first two tests go full circle, from RDRAM to a pool texture, a render target and back into a
// second byte array; the third stops at the pool texture and looks at how much was staged. GPU
// steps run inside an inner block that owns a RenderWorkerExecution, and the results are checked
// after that block has closed. Bytes are addressed as a ^ 3 because each 32-bit RDRAM word is held
// with its bytes reversed.
class RoundTripTest : public FramebufferGpuTest {};

// Three rows of 8 pixels take 48 bytes, all whole words. Three rows of 5 take 30, so the image
// ends halfway through a word and the read-back may write only half of it.
TEST_F(RoundTripTest, Rgba5551ImagesComeBackEqualForEvenAndOddWidths) {
    constexpr uint32_t Address = 0x1000, Rows = 3;
    for (const uint32_t width : {8u, 5u}) {
        SCOPED_TRACE(width);
        const uint32_t bytes = width * Rows * 2;
        for (uint32_t i = 0; i < width * Rows; i++) {
            // An odd i makes the sum odd and the XOR clears that bit again, so every pixel has its
            // lowest bit clear: pixel 0 is 0x0842, pixel 1 is 0x1B99 ^ 1 = 0x1B98.
            store16(rdram, Address + 2 * i, uint16_t((i * 0x1357u + 0x0842u) ^ (i & 1)));
        }
        TrackedFramebuffer& fb = manager->get(Address, 2, uint16_t(width), Rows);
        fb.format = 0;
        fb.ditherPatternCounts[3] = 1; // no dither: the encode is exact
        fb.nativeTarget.resetBufferHistory();
        RenderTarget target(Address, RenderTarget::Color, {}, false);
        {
            RenderWorkerExecution execution(worker.get());
            target.resize(worker.get(), width, Rows);
            PooledTexture* texture = fb.copyRAMToTexture(worker.get(), pool, RenderTarget::Color, 0, rdram.data(), 0,
                                                         RdramSize, Rows, library.get());
            ASSERT_NE(texture, nullptr);
            target.copyFromRAMTexture(worker.get(), texture, width, Rows, 0, library.get());
            fb.copyTextureToRAM(worker.get(), &target, width, 0, Rows, 0, 0, library.get());
        }
        // A marker value instead of zeros, so that a write outside the image shows.
        std::vector<uint8_t> back(RdramSize, 0xCD);
        ASSERT_TRUE(fb.copyNativeRowsToRAM(back.data(), RdramSize, width, 0, Rows));
        for (uint32_t a = Address; a < Address + bytes; a++)
            EXPECT_EQ(back[a ^ 3], rdram[a ^ 3]) << "byte " << a;
        // The bytes after the image, in its last word too, are left alone.
        for (uint32_t a = Address + bytes; a < Address + bytes + 4; a++)
            EXPECT_EQ(back[a ^ 3], 0xCD) << a;
        EXPECT_FALSE(fb.copyNativeRowsToRAM(back.data(), RdramSize, width, 0, Rows)); // slot consumed

        // A second upload compares with what the read-back left and counts the changed pixels.
        store16(rdram, Address + 2, 0xFFFF);
        // The pattern never sets the lowest bit, so both stores are certain to change their pixel.
        // The count is in pixels: 2, although four bytes were stored.
        store16(rdram, Address + bytes - 2, 0x0001);
        uint32_t changed = 0;
        {
            RenderWorkerExecution execution(worker.get());
            PooledTexture* texture = pool.acquire(worker.get(), false, width, Rows, false);
            changed =
                fb.copyRAMToTextureAndCount(worker.get(), texture, rdram.data(), RdramSize, Rows, 0, library.get());
        }
        EXPECT_EQ(changed, 2u);
        // Without this, get would hand the next width the same tracked framebuffer, with its state
        // from this round.
        manager->discardByAddress({Address});
        pool.releaseAll();
    }
}

TEST_F(RoundTripTest, AOnePixelEightBitReadBackChangesOnlyHostByteThree) {
    constexpr uint32_t Address = 0x2000;
    rdram[Address ^ 3] = 0x9C;
    TrackedFramebuffer& fb = manager->get(Address, 1, 1, 1);
    fb.format = 4;
    RenderTarget target(Address, RenderTarget::Color, {}, false);
    {
        RenderWorkerExecution execution(worker.get());
        target.resize(worker.get(), 1, 1);
        PooledTexture* texture = fb.copyRAMToTexture(worker.get(), pool, RenderTarget::Color, 4, rdram.data(), 0,
                                                     RdramSize, 1, library.get());
        ASSERT_NE(texture, nullptr);
        target.copyFromRAMTexture(worker.get(), texture, 1, 1, 0, library.get());
        fb.copyTextureToRAM(worker.get(), &target, 1, 0, 1, 4, 0, library.get());
    }
    std::vector<uint8_t> back(RdramSize, 0);
    // Three different neighbours in the same word, so that an overwritten byte and a misplaced one
    // both show.
    back[Address + 0] = 0x11;
    back[Address + 1] = 0x22;
    back[Address + 2] = 0x33;
    ASSERT_TRUE(fb.copyNativeRowsToRAM(back.data(), RdramSize, 1, 0, 1));
    EXPECT_EQ(back[Address + 0], 0x11);
    EXPECT_EQ(back[Address + 1], 0x22);
    EXPECT_EQ(back[Address + 2], 0x33);
    EXPECT_EQ(back[Address + 3], 0x9C);
}

TEST_F(RoundTripTest, StoredChunksShorterThanTheImageUploadOnlyWhatTheyHold) {
    constexpr uint32_t Address = 0x3000, Width = 4, Rows = 4;
    // The lowest bit is the alpha of a 5551 pixel and is set here, so row 0 (0x8001, 0x8003,
    // 0x8005, 0x8007) must decode to alpha 255.
    for (uint32_t i = 0; i < Width * Rows; i++)
        store16(rdram, Address + 2 * i, uint16_t(0x8000 | (i << 1) | 1));
    TrackedFramebuffer& fb = manager->get(Address, 2, Width, Rows);
    fb.format = 0;
    RAMChangeStore store;
    // The bytes are passed in host order, without ^ 3. That keeps the pixels intact because
    // Address is a multiple of 4 and the 8 bytes are two whole words.
    store.add(0, Address, rdram.data() + Address, 2 * Width); // one row of four
    RenderTarget target(Address, RenderTarget::Color, {}, false);
    PooledTexture* texture = nullptr;
    {
        RenderWorkerExecution execution(worker.get());
        target.resize(worker.get(), Width, Rows);
        EXPECT_EQ(
            fb.copyStoredRAMToTexture(worker.get(), store, pool, RenderTarget::Color, 0, 1, 1, Rows, library.get()),
            nullptr); // no chunk for row 1
        texture =
            fb.copyStoredRAMToTexture(worker.get(), store, pool, RenderTarget::Color, 0, 0, 0, Rows, library.get());
    }
    ASSERT_NE(texture, nullptr);
    // Read at the texture's own size, which need not be the image's. The check below stays in row
    // 0 and so needs no row stride.
    const std::vector<uint8_t> texels =
        readTexture(texture->texture.get(), facet::RenderFormat::R8G8B8A8_UNORM, texture->width, texture->height, 4);
    // Row 0 came from the chunk: opaque, with the blue channel of the pattern.
    for (uint32_t x = 0; x < Width; x++)
        EXPECT_EQ(texels[4 * x + 3], 255) << x;
    // Only the chunk's one row was staged, not the four asked for.
    EXPECT_EQ(fb.ramBytes.size(), size_t(2 * Width));
}

} // namespace
