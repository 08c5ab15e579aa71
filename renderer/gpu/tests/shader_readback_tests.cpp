// Shaders checked by read-back: the full-screen texture copy, the RDRAM round trip of 16-bit
// colour words through rdramToTexture and textureToRDRAMColor with each dither pattern, the changed-pixel decode of
// rdramToTextureDiff, the 8- and 4-bit colour decodes, and depth through the colour copies.
#include "facet_testing/gpu_fixture.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/texture_pool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

using namespace Prism;
using facet_testing::GpuTest;

namespace {

// Runs shaders on the GPU with small known inputs, reads the results back and compares them with
// values computed on the CPU. Input goes through an upload buffer into a device buffer or texture,
// a pass is recorded inside a RenderWorkerExecution block, and the output is copied to a readback
// buffer that is mapped after the block. Barriers between the passes order the work and bring
// textures into the layouts named by the descriptors. Images are 4 x 4, so one 8 x 8 compute group
// covers them.
constexpr uint32_t Size = 4;

// The push-constant block of the framebuffer compute shaders.
struct FbCommon {
    // Copied byte for byte as push constants, so the order and the 32-bit size of the fields must
    // match the shaders. The initialisers below rely on that order too: {{0, 0}, {4, 4}, 0, 2, 3,
    // 0, 0} means format 0, size code 2, dither pattern 3, seed 0 and no HDR.
    uint32_t offset[2], resolution[2], fmt, siz, ditherPattern, ditherRandomSeed, usesHDR;
};

// A 5-bit channel widened to the 8-bit value the decoders store in an 8-bit target.
uint8_t widen5(uint32_t x) {
    // Repeating the top bits at the bottom maps the ends exactly: 0 stays 0 and 31 becomes 248 | 7
    // = 255. In between, 16 becomes 128 | 4 = 132.
    return uint8_t((x << 3) | (x >> 2));
}

// The 16-bit depth word of a depth and the depth it decodes to, computed independently of the
// shaders: 18-bit value, exponent = leading ones from bit 17 (at most 7), 11-bit mantissa.
uint16_t depthWord(float d) {
    // Expects a depth from 0 to 1, giving 0 to 262143. For 0.5 the product is 131071.5, which the
    // default rounding mode takes to the even 131072. Only bit 17 is then set, so the exponent is
    // 1, the mantissa is 0 and the word is 0x2000.
    const uint32_t v = uint32_t(std::nearbyint(d * 262143.0f));
    uint32_t e = 0;
    while (e < 7 && ((v >> (17 - e)) & 1) != 0)
        e++;
    // Exponents 6 and 7 both use shift 0; without the cap, 7 would make the unsigned subtraction
    // wrap.
    const uint32_t shift = 6 - std::min(e, 6u);
    // The mantissa sits in bits 2 to 12, so the two lowest bits are always 0. The mask removes the
    // leading ones, which the exponent already records.
    return uint16_t((e << 13) | (((v >> shift) & 0x7FF) << 2));
}
float depthOfWord(uint16_t w) {
    // Each exponent has its own starting value, 262144 - (262144 >> e): 0 for 0, 131072 for 1 and
    // 260096 for 7. The word 0xFFFC has exponent 7 and mantissa 2047, which gives 260096 + 2047 =
    // 262143, a depth of exactly 1.
    const uint32_t e = w >> 13, shift = 6 - std::min(e, 6u);
    return float((((w >> 2) & 0x7FFu) << shift) + 262144u - (262144u >> e)) / 262143.0f;
}

class ShaderReadbackTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // The base SetUp may have skipped the test, but control still comes back here, where there
        // may be no device to use.
        if (IsSkipped())
            return;
        worker = std::make_unique<RenderWorker>(device(), "Readback", facet::RenderCommandListType::DIRECT);
        library = std::make_unique<ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonShaders(renderInterface(), device()));
    }
    void TearDown() override {
        // Released in the reverse order of creation, and both before the base class lets go of the
        // device.
        library.reset();
        worker.reset();
        GpuTest::TearDown();
    }

    // Returns a device-local buffer filled with `data`. The CPU writes to a temporary upload
    // buffer and the GPU copies from there. The inner block closes before the function returns, so
    // the upload buffer outlives the copy that reads it.
    std::unique_ptr<facet::RenderBuffer> uploadBuffer(const void* data, uint64_t size, uint32_t flags) {
        auto upload = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::UPLOAD));
        std::memcpy(upload->map(), data, size);
        upload->unmap();
        auto buffer = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::DEFAULT, flags));
        {
            RenderWorkerExecution execution(worker.get());
            worker->commandList->copyBufferRegion({buffer.get(), 0}, {upload.get(), 0}, size);
        }
        return buffer;
    }

    // The counterpart of uploadBuffer. The copy has its own execution block, which must be closed
    // before mapping: no other wait stands between the copy and the CPU's read. A caller whose
    // shader wrote the buffer has to record the barrier to READ first.
    std::vector<uint8_t> readBuffer(facet::RenderBuffer* buffer, uint64_t size) {
        auto readback = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::READBACK));
        {
            RenderWorkerExecution execution(worker.get());
            worker->commandList->copyBufferRegion({readback.get(), 0}, {buffer, 0}, size);
        }
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), readback->map(), size);
        readback->unmap();
        return bytes;
    }

    std::vector<uint16_t> roundTrip(const std::vector<uint16_t>& words, uint32_t ditherPattern, uint32_t seed);

    // Fills the whole first level of `texture` (width x height texels of `bytesPerTexel`) from `data`.
    void fillTexture(facet::RenderTexture* texture, facet::RenderFormat format, uint32_t width, uint32_t height,
                     const void* data, uint32_t bytesPerTexel) {
        // Widened before multiplying, so the product is formed in 64 bits.
        const uint64_t size = uint64_t(width) * height * bytesPerTexel;
        auto staging = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::UPLOAD));
        std::memcpy(staging->map(), data, size);
        staging->unmap();
        // Lives until the function ends. The staging buffer was declared earlier and is therefore
        // destroyed later, after the copy is done with it.
        RenderWorkerExecution execution(worker.get());
        facet::RenderTextureBarrier toCopy{texture, facet::RenderTextureLayout::COPY_DEST};
        worker->commandList->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
        // The row length equals the width, so `data` must be tightly packed. The texture is left
        // in COPY_DEST, and whoever uses it next has to move it to another layout.
        worker->commandList->copyTextureRegion(
            facet::RenderTextureCopyLocation::Subresource(texture),
            facet::RenderTextureCopyLocation::PlacedFootprint(staging.get(), format, width, height, 1, width));
    }

    // Returns tightly packed rows: texel (x, y) starts at byte (y * width + x) * bytesPerTexel.
    // The texture is left in COPY_SOURCE, so a later pass needs its own barrier.
    std::vector<uint8_t> readTexture(facet::RenderTexture* texture, facet::RenderFormat format, uint32_t width,
                                     uint32_t height, uint32_t bytesPerTexel) {
        const uint64_t size = uint64_t(width) * height * bytesPerTexel;
        auto readback = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::READBACK));
        {
            RenderWorkerExecution execution(worker.get());
            facet::RenderTextureBarrier toCopy{texture, facet::RenderTextureLayout::COPY_SOURCE};
            worker->commandList->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
            worker->commandList->copyTextureRegion(
                facet::RenderTextureCopyLocation::PlacedFootprint(readback.get(), format, width, height, 1, width),
                facet::RenderTextureCopyLocation::Subresource(texture));
        }
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), readback->map(), size);
        readback->unmap();
        return bytes;
    }

    // Sets every colour texel of a pooled colour texture to `color` and every change flag to `flag`.
    void fillPooled(PooledTexture* pooled, uint32_t color, uint8_t flag) {
        // Covers the pool's rounded size, not just the image: a 4 x 4 request is backed by 32 x 32
        // texels. Writes outside the decoded region can then be seen too.
        const std::vector<uint32_t> colors(pooled->width * pooled->height, color);
        const std::vector<uint8_t> flags(pooled->width * pooled->height, flag);
        fillTexture(pooled->texture.get(), facet::RenderFormat::R8G8B8A8_UNORM, pooled->width, pooled->height,
                    colors.data(), 4);
        fillTexture(pooled->auxTexture.get(), facet::RenderFormat::R8_UINT, pooled->width, pooled->height, flags.data(),
                    1);
    }

    // Records one decode pass of `record` into `pooled`'s change textures.
    void recordDecode(const ShaderRecord& record, facet::RenderDescriptorSet* input, PooledTexture* pooled,
                      const FbCommon& constants) {
        // Only records, so the caller must hold an open RenderWorkerExecution; the fill and read
        // helpers open their own and belong outside it.
        auto* list = worker->commandList.get();
        // The shader writes both the colour and the change flags as storage textures, which
        // requires the GENERAL layout. The barrier also makes the dispatch wait for the copy that
        // filled them.
        const facet::RenderTextureBarrier general[] = {{pooled->texture.get(), facet::RenderTextureLayout::GENERAL},
                                                       {pooled->auxTexture.get(), facet::RenderTextureLayout::GENERAL}};
        list->barriers(facet::RenderBarrierStage::COMPUTE, nullptr, 0, general, 2);
        list->setPipeline(record.pipeline.get());
        list->setComputePipelineLayout(record.pipelineLayout.get());
        list->setComputePushConstants(0, &constants, 0, sizeof(constants));
        list->setComputeDescriptorSet(input, 0);
        list->setComputeDescriptorSet(pooled->writeDescriptorSet->get(), 1);
        // Rounds up to whole groups of 8 x 8 pixels: 4 gives (4 + 7) / 8 = 1 group, and 9 would
        // give 2. Rounding down would dispatch nothing for an image this small.
        list->dispatch((constants.resolution[0] + 7) / 8, (constants.resolution[1] + 7) / 8, 1);
    }

    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<ShaderLibrary> library;
};

TEST_F(ShaderReadbackTest, TextureCopyThroughTheFullScreenTriangleIsExact) {
    const auto format = facet::RenderFormat::R8G8B8A8_UNORM;
    auto source = device()->createTexture(texture2D(Size, Size, format));
    auto target = device()->createTexture(texture2D(Size, Size, format, facet::RenderTextureFlag::RENDER_TARGET));
    uint32_t pattern[Size * Size];
    // The multiplication comes before the exclusive or, so texel 0 is 0x01020304 ^ 0xFF000000 =
    // 0xFE020304. Up to a factor of 16 no byte carries into the next, so every channel differs
    // from texel to texel, and a shifted, flipped or channel-swapped copy would show.
    for (uint32_t i = 0; i < Size * Size; i++)
        pattern[i] = 0x01020304u * (i + 1) ^ 0xFF000000u;
    auto staging = device()->createBuffer(bufferDesc(sizeof(pattern), facet::RenderHeapType::UPLOAD));
    std::memcpy(staging->map(), pattern, sizeof(pattern));
    staging->unmap();
    auto readback = device()->createBuffer(bufferDesc(sizeof(pattern), facet::RenderHeapType::READBACK));
    const facet::RenderTexture* colors[] = {target.get()};
    facet::RenderFramebufferDesc fbDesc;
    fbDesc.colorAttachments = colors;
    fbDesc.colorAttachmentsCount = 1;
    auto framebuffer = device()->createFramebuffer(fbDesc);
    TextureCopyDescriptorSet set(device());
    // The descriptor names the layout the texture will have when it is drawn, not the one it has
    // now; the barrier before the draw brings it there.
    set.get()->setTexture(set.gInput, source.get(), facet::RenderTextureLayout::SHADER_READ);
    {
        RenderWorkerExecution execution(worker.get());
        auto* list = worker->commandList.get();
        facet::RenderTextureBarrier toCopy{source.get(), facet::RenderTextureLayout::COPY_DEST};
        list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
        list->copyTextureRegion(
            facet::RenderTextureCopyLocation::Subresource(source.get()),
            facet::RenderTextureCopyLocation::PlacedFootprint(staging.get(), format, Size, Size, 1, Size));
        // The source goes from copy destination to shader input, which makes the draw wait for the
        // upload, and the target becomes writable as an attachment.
        const facet::RenderTextureBarrier draw[] = {{source.get(), facet::RenderTextureLayout::SHADER_READ},
                                                    {target.get(), facet::RenderTextureLayout::COLOR_WRITE}};
        list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, draw, 2);
        list->setFramebuffer(framebuffer.get());
        const facet::RenderViewport viewport{0, 0, float(Size), float(Size), 0, 1};
        const facet::RenderRect scissor{0, 0, int32_t(Size), int32_t(Size)};
        list->setViewports(&viewport, 1);
        list->setScissors(&scissor, 1);
        list->setPipeline(library->textureCopy.pipeline.get());
        list->setGraphicsPipelineLayout(library->textureCopy.pipelineLayout.get());
        list->setGraphicsDescriptorSet(set.get(), 0);
        const float constants[4] = {0.0f, 0.0f, float(Size), float(Size)};
        list->setGraphicsPushConstants(0, constants, 0, sizeof(constants));
        // Three vertices with no vertex buffer bound: the vertex shader has to place them itself.
        // The viewport and scissor keep the result to the 4 x 4 target.
        list->drawInstanced(3, 1, 0, 0);
        // The attachment has to leave COLOR_WRITE before it can be copied, and the copy has to
        // wait for the draw.
        facet::RenderTextureBarrier toRead{target.get(), facet::RenderTextureLayout::COPY_SOURCE};
        list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toRead, 1);
        list->copyTextureRegion(
            facet::RenderTextureCopyLocation::PlacedFootprint(readback.get(), format, Size, Size, 1, Size),
            facet::RenderTextureCopyLocation::Subresource(target.get()));
    }
    uint32_t result[Size * Size];
    std::memcpy(result, readback->map(), sizeof(result));
    readback->unmap();
    for (uint32_t i = 0; i < Size * Size; i++)
        EXPECT_EQ(result[i], pattern[i]) << "texel " << i;
}

// The 16-bit words of one RDRAM round trip: `words` decoded by rdramToTexture into an 8-bit
// target and encoded back by textureToRDRAMColor with the given dither pattern and seed.
std::vector<uint16_t> ShaderReadbackTest::roundTrip(const std::vector<uint16_t>& words, uint32_t ditherPattern,
                                                    uint32_t seed) {
    // Both passes cover 4 x 4 pixels with one word each, so `words` must hold 16 entries, 32 bytes
    // in all.
    const uint32_t bytes = uint32_t(words.size() * 2);
    const uint32_t flags = facet::RenderBufferFlag::FORMATTED | facet::RenderBufferFlag::STORAGE;
    auto input = uploadBuffer(words.data(), bytes, flags);
    auto inputView = input->createBufferFormattedView(facet::RenderFormat::R16_UINT);
    // Starting from zeros gives the output known contents, so a word the encoder fails to write
    // reads as 0 and not as leftover memory.
    const std::vector<uint16_t> zeros(words.size(), 0);
    auto output = uploadBuffer(zeros.data(), bytes, flags);
    auto outputView = output->createBufferFormattedView(facet::RenderFormat::R16_UINT);

    TexturePool pool;
    PooledTexture* pooled = pool.acquire(worker.get(), false, Size, Size, false);
    RDRAMToTextureInputDescriptorSet decodeInput(device());
    // One buffer serves as both the new and the current input. That works because this shader
    // decodes every pixel without comparing the two, unlike rdramToTextureDiff.
    decodeInput.get()->setBuffer(decodeInput.gNewInput, input.get(), bytes, nullptr, inputView.get());
    decodeInput.get()->setBuffer(decodeInput.gCurInput, input.get(), bytes, nullptr, inputView.get());
    TextureToRDRAMOutputDescriptorSet encodeOutput(device());
    encodeOutput.get()->setBuffer(encodeOutput.gOutput, output.get(), bytes, nullptr, outputView.get());
    TextureToRDRAMInputDescriptorSet encodeInput(device());
    encodeInput.get()->setTexture(encodeInput.gInput, pooled->texture.get(), facet::RenderTextureLayout::SHADER_READ);
    // Size code 2 selects 16-bit words. The two blocks differ only in dither pattern and seed, and
    // the decode uses pattern 3, the one without dither.
    const FbCommon decode{{0, 0}, {Size, Size}, 0, 2, 3, 0, 0};
    const FbCommon encode{{0, 0}, {Size, Size}, 0, 2, ditherPattern, seed, 0};
    {
        RenderWorkerExecution execution(worker.get());
        auto* list = worker->commandList.get();
        const facet::RenderTextureBarrier general[] = {{pooled->texture.get(), facet::RenderTextureLayout::GENERAL},
                                                       {pooled->auxTexture.get(), facet::RenderTextureLayout::GENERAL}};
        list->barriers(facet::RenderBarrierStage::COMPUTE, nullptr, 0, general, 2);
        list->setPipeline(library->rdramToTexture.pipeline.get());
        list->setComputePipelineLayout(library->rdramToTexture.pipelineLayout.get());
        list->setComputePushConstants(0, &decode, 0, sizeof(decode));
        list->setComputeDescriptorSet(decodeInput.get(), 0);
        list->setComputeDescriptorSet(pooled->writeDescriptorSet->get(), 1);
        list->dispatch(1, 1, 1);
        // Makes the encode wait for the decode's writes and moves the texture to the layout its
        // input descriptor names. Without it the second dispatch could read texels that are not
        // yet written.
        const facet::RenderTextureBarrier read{pooled->texture.get(), facet::RenderTextureLayout::SHADER_READ};
        list->barriers(facet::RenderBarrierStage::COMPUTE, nullptr, 0, &read, 1);
        list->setPipeline(library->textureToRDRAMColor.pipeline.get());
        list->setComputePipelineLayout(library->textureToRDRAMColor.pipelineLayout.get());
        // The second pass has its own layout and constants, so the block is pushed again with the
        // dither settings.
        list->setComputePushConstants(0, &encode, 0, sizeof(encode));
        list->setComputeDescriptorSet(encodeOutput.get(), 0);
        list->setComputeDescriptorSet(encodeInput.get(), 1);
        list->dispatch(1, 1, 1);
        // Makes the encoder's writes visible to the copy in readBuffer.
        const facet::RenderBufferBarrier done{output.get(), facet::RenderBufferAccess::READ};
        list->barriers(facet::RenderBarrierStage::COPY, &done, 1, nullptr, 0);
    }
    const auto result = readBuffer(output.get(), bytes);
    std::vector<uint16_t> encoded(words.size());
    std::memcpy(encoded.data(), result.data(), bytes);
    return encoded;
}

// Without dither the words come back exact; each pattern adds its value to the widened red, green
// and blue of every pixel: the magic square's by position, the noise pattern's from its random
// value (16 TEA cycles over the seed and the pixel's index), worked out here apart from the
// shaders.
TEST_F(ShaderReadbackTest, Rgba5551WordsComeBackWithEachDitherPattern) {
    // Words as stored in RDRAM (console byte order), one per pixel, both alpha values.
    std::vector<uint16_t> words(Size * Size);
    for (uint32_t i = 0; i < words.size(); i++) {
        const uint16_t host = uint16_t((i * 0x1357u + 0x0842u) ^ (i & 1));
        words[i] = uint16_t((host >> 8) | (host << 8));
    }
    // Swapping is its own inverse, so the same function turns stored words into host words and
    // expected results back into stored form.
    const auto swap = [](uint16_t w) { return uint16_t((w >> 8) | (w << 8)); };
    // The additions are meant to wrap at 32 bits. Keeping the low three bits gives 0 to 7, the
    // same range as the magic square. The index counts pixels row by row, y * 4 + x.
    const auto noise = [](uint32_t seed, uint32_t index) {
        uint32_t v0 = seed, v1 = index, s0 = 0;
        for (int n = 0; n < 16; n++) {
            s0 += 0x9E3779B9u;
            v0 += ((v1 << 4) + 0xA341316Cu) ^ (v1 + s0) ^ ((v1 >> 5) + 0xC8013EA4u);
            v1 += ((v0 << 4) + 0xAD90777Du) ^ (v0 + s0) ^ ((v0 >> 5) + 0x7E95761Eu);
        }
        return v0 & 7u;
    };
    // Looked up as row * 4 + column and repeated every 4 pixels: pixel 5 lies at x = 1, y = 1 and
    // gets 2.
    constexpr uint32_t magicSquare[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    constexpr uint32_t seed = 0x5EEDu;
    struct Case {
        const char* name;
        uint32_t pattern;
    };
    for (const Case& c : {Case{"no dither", 3}, Case{"magic square", 0}, Case{"noise", 2}}) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> result = roundTrip(words, c.pattern, seed);
        uint32_t changed = 0;
        for (uint32_t i = 0; i < words.size(); i++) {
            const uint32_t x = i % Size, y = i / Size;
            const uint32_t dither = c.pattern == 3   ? 0
                                    : c.pattern == 0 ? magicSquare[(y & 3) * 4 + (x & 3)]
                                                     : noise(seed, i);
            const uint16_t host = swap(words[i]);
            // Adding before the cut to 5 bits lets the dither carry a channel up by one step: 4
            // widens to 33, and 33 + 7 = 40 gives 5, while 1 widens to 8, and 8 + 7 = 15 still
            // gives 1. Without the cap at 255, a channel of 31 would spill over. With dither 0 the
            // value comes back unchanged.
            const auto channel = [&](uint32_t shift) {
                return std::min<uint32_t>(widen5((host >> shift) & 31u) + dither, 255u) >> 3;
            };
            // Only the three colour channels are dithered; the alpha bit passes straight through.
            const uint16_t expected =
                swap(uint16_t((channel(11) << 11) | (channel(6) << 6) | (channel(1) << 1) | (host & 1u)));
            EXPECT_EQ(result[i], expected) << "pixel " << i;
            changed += result[i] != words[i] ? 1 : 0;
        }
        // Shows that these words make the dither visible. Otherwise an encoder that ignored the
        // pattern could still match every expected value.
        if (c.pattern != 3) {
            EXPECT_GT(changed, 0u);
        }
    }
}

TEST_F(ShaderReadbackTest, RdramToTextureDiffDecodesFlagsAndCountsOnlyChangedPixels) {
    // Current and new RGBA 5551 words in console byte order; pixel 6 differs only in its alpha bit
    // (the low byte in host order), pixel 13 only in its high byte.
    std::vector<uint16_t> current(Size * Size), next(Size * Size);
    for (uint32_t i = 0; i < current.size(); i++) {
        // Neighbouring pixels are 0x1111 apart, modulo 65536, so a decode that reads the wrong
        // pixel finds a different word.
        const uint16_t host = uint16_t(0x1111u * (i + 1) + 0x0842u);
        current[i] = next[i] = uint16_t((host >> 8) | (host << 8));
    }
    const uint32_t changed[] = {0, 6, 13};
    next[0] = 0x01F8;  // host 0xF801: full red, alpha set
    next[6] ^= 0x0100; // host bit 0
    // In stored order bit 7 is host bit 15, the top bit of red. Together with pixel 6, a change in
    // either byte alone is covered, so comparing only half of the word would miss one of them.
    next[13] ^= 0x0080;
    const uint32_t bytes = uint32_t(current.size() * 2);
    const uint32_t formatted = facet::RenderBufferFlag::FORMATTED;
    auto newInput = uploadBuffer(next.data(), bytes, formatted);
    auto newView = newInput->createBufferFormattedView(facet::RenderFormat::R16_UINT);
    auto curInput = uploadBuffer(current.data(), bytes, formatted);
    auto curView = curInput->createBufferFormattedView(facet::RenderFormat::R16_UINT);
    const uint32_t stale = 1234; // the reset pass must clear it
    auto counter = uploadBuffer(&stale, sizeof(stale), facet::RenderBufferFlag::STORAGE);

    TexturePool pool;
    PooledTexture* pooled = pool.acquire(worker.get(), false, Size, Size, false);
    // Marks texels the shader must leave alone. Its top byte, the alpha, is 0x5A, which no decoded
    // pixel can have since alpha decodes to 0 or 255. The flag marker 7 likewise differs from the
    // 0 and 1 the shader writes.
    constexpr uint32_t Sentinel = 0x5A6B7C8Du;
    constexpr uint8_t FlagSentinel = 7;
    fillPooled(pooled, Sentinel, FlagSentinel);
    RDRAMToTextureInputDescriptorSet input(device());
    input.get()->setBuffer(input.gNewInput, newInput.get(), bytes, nullptr, newView.get());
    input.get()->setBuffer(input.gCurInput, curInput.get(), bytes, nullptr, curView.get());
    input.get()->setBuffer(input.gOutputCount, counter.get(), sizeof(uint32_t));
    RDRAMToTextureOutputDescriptorSet counterSet(device());
    counterSet.get()->setBuffer(counterSet.gOutputCount, counter.get(), sizeof(uint32_t));
    // The two offsets differ, so mixing up x and y would show. The region covers columns 3 to 6
    // and rows 2 to 5.
    const uint32_t offsetX = 3, offsetY = 2; // the region sits inside the 32 x 32 texture
    const FbCommon constants{{offsetX, offsetY}, {Size, Size}, 0, 2, 3, 0, 0};
    {
        RenderWorkerExecution execution(worker.get());
        auto* list = worker->commandList.get();
        const facet::RenderBufferBarrier writable{counter.get(), facet::RenderBufferAccess::WRITE};
        list->barriers(facet::RenderBarrierStage::COMPUTE, &writable, 1, nullptr, 0);
        list->setPipeline(library->rdramToTextureResetCount.pipeline.get());
        list->setComputePipelineLayout(library->rdramToTextureResetCount.pipelineLayout.get());
        list->setComputeDescriptorSet(counterSet.get(), 0);
        list->dispatch(1, 1, 1);
        // The same barrier again, now to finish the reset before the decode starts counting.
        // Without it the zero could land after some of the counts.
        list->barriers(facet::RenderBarrierStage::COMPUTE, &writable, 1, nullptr, 0);
        recordDecode(library->rdramToTextureDiff, input.get(), pooled, constants);
        // The count is written by the shader and then copied, so it needs a barrier before
        // readBuffer.
        const facet::RenderBufferBarrier done{counter.get(), facet::RenderBufferAccess::READ};
        list->barriers(facet::RenderBarrierStage::COPY, &done, 1, nullptr, 0);
    }
    uint32_t count = 0;
    std::memcpy(&count, readBuffer(counter.get(), sizeof(count)).data(), sizeof(count));
    EXPECT_EQ(count, std::size(changed));

    const uint32_t w = pooled->width, h = pooled->height;
    const auto flags = readTexture(pooled->auxTexture.get(), facet::RenderFormat::R8_UINT, w, h, 1);
    const auto colorBytes = readTexture(pooled->texture.get(), facet::RenderFormat::R8G8B8A8_UNORM, w, h, 4);
    std::vector<uint32_t> colors(w * h);
    std::memcpy(colors.data(), colorBytes.data(), colorBytes.size());
    for (uint32_t y = 0; y < h; y++) {
        for (uint32_t x = 0; x < w; x++) {
            const bool inside = x >= offsetX && x < offsetX + Size && y >= offsetY && y < offsetY + Size;
            // Turns a texel into its pixel index within the region: texel (5, 3) is (3 - 2) * 4 +
            // (5 - 3) = 6, one of the changed pixels. Outside the region the index is a
            // placeholder that is never used for the result.
            const uint32_t i = inside ? (y - offsetY) * Size + (x - offsetX) : 0;
            const bool isChanged = inside && std::find(std::begin(changed), std::end(changed), i) != std::end(changed);
            SCOPED_TRACE(testing::Message() << "texel (" << x << ", " << y << ")");
            // There are three outcomes: outside the region the marker stays, a changed pixel gets
            // 1 and an unchanged one gets 0. The flag is thus written for the whole region, while
            // the colour is written only where the pixel changed.
            EXPECT_EQ(flags[y * w + x], !inside ? FlagSentinel : isChanged ? 1 : 0);
            uint32_t expected = Sentinel;
            if (isChanged) {
                // Back to host order before the channels are taken out. Red goes to the lowest
                // byte, as RGBA bytes are read here as a little-endian integer: 0xF801 becomes
                // 0xFF0000FF.
                const uint32_t host = uint32_t((next[i] >> 8) | ((next[i] & 0xFF) << 8));
                expected = widen5((host >> 11) & 31) | uint32_t(widen5((host >> 6) & 31)) << 8 |
                           uint32_t(widen5((host >> 1) & 31)) << 16 | ((host & 1) ? 0xFF000000u : 0u);
            }
            EXPECT_EQ(colors[y * w + x], expected);
        }
    }
}

TEST_F(ShaderReadbackTest, EightBitColourFillsAllChannelsAndFourBitDecodesToZero) {
    // One byte per pixel, 0 and 255 included.
    std::vector<uint8_t> values(Size * Size);
    for (uint32_t i = 0; i < values.size(); i++)
        values[i] = uint8_t(i * 17);
    // Multiples of 17 have two equal hex digits, such as 0x55 here, which would hide a decoder
    // that swapped or repeated half a byte. 0x80 does not.
    values[5] = 0x80;
    const uint32_t bytes = uint32_t(values.size());
    auto buffer = uploadBuffer(values.data(), bytes, facet::RenderBufferFlag::FORMATTED);
    auto view = buffer->createBufferFormattedView(facet::RenderFormat::R8_UINT);
    RDRAMToTextureInputDescriptorSet input(device());
    input.get()->setBuffer(input.gNewInput, buffer.get(), bytes, nullptr, view.get());
    input.get()->setBuffer(input.gCurInput, buffer.get(), bytes, nullptr, view.get());
    TexturePool pool;
    PooledTexture* pooled = pool.acquire(worker.get(), false, Size, Size, false);

    const struct { uint32_t fmt, siz; } cases[] = {{0, 1}, {2, 1}, {3, 1}, {4, 1}, {0, 0}, {2, 0}, {4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fmt " << c.fmt << ", siz " << c.siz);
        // Refilled for every case so that the result of the previous one cannot pass for the new
        // one. None of the four colour bytes, nor the flag 9, equals a value expected below.
        fillPooled(pooled, 0xA5C3E1F0u, 9);
        {
            RenderWorkerExecution execution(worker.get());
            recordDecode(library->rdramToTexture, input.get(), pooled, {{0, 0}, {Size, Size}, c.fmt, c.siz, 3, 0, 0});
        }
        const uint32_t w = pooled->width, h = pooled->height;
        const auto colors = readTexture(pooled->texture.get(), facet::RenderFormat::R8G8B8A8_UNORM, w, h, 4);
        const auto flags = readTexture(pooled->auxTexture.get(), facet::RenderFormat::R8_UINT, w, h, 1);
        for (uint32_t i = 0; i < values.size(); i++) {
            // Rows in the read-back data are as wide as the pooled texture, not the image: with a
            // width of 32, pixel 6 is texel 1 * 32 + 2 = 34.
            const uint32_t texel = (i / Size) * w + i % Size;
            const uint8_t expected = c.siz == 1 ? values[i] : 0;
            for (uint32_t channel = 0; channel < 4; channel++) {
                EXPECT_EQ(colors[texel * 4 + channel], expected) << "pixel " << i << ", channel " << channel;
            }
            // The flag is 1 even though the new and current inputs are the same buffer, as this
            // shader marks every pixel it decodes.
            EXPECT_EQ(flags[texel], 1) << "pixel " << i;
        }
    }
}

TEST_F(ShaderReadbackTest, DepthThroughTheColourCopiesComesBackAsItsDepthWord) {
    // SetUp prepares only the common shaders. The asserts that follow make sure both copy records
    // exist before their pipelines are used.
    library->setupMultisamplingShaders(renderInterface(), device(), {});
    ASSERT_FALSE(library->colorFromDepthCopy.isEmpty());
    ASSERT_FALSE(library->depthFromColorCopy.isEmpty());
    // Both ends, every exponent from 0 to 7, and values between the steps of the word.
    const float depths[Size * Size] = {0.0f, 1.0f,  0.001f, 0.1f,  0.3333f, 0.5f,   0.6f,     0.8f,
                                       0.9f, 0.95f, 0.97f,  0.98f, 0.99f,   0.995f, 0.99987f, 0.9999f};
    const auto depthFormat = facet::RenderFormat::D32_FLOAT;
    const auto colorFormat = library->colorFormat();
    auto source = device()->createTexture(texture2D(Size, Size, depthFormat, facet::RenderTextureFlag::DEPTH_TARGET));
    auto color = device()->createTexture(texture2D(Size, Size, colorFormat, facet::RenderTextureFlag::RENDER_TARGET));
    auto depth = device()->createTexture(texture2D(Size, Size, depthFormat, facet::RenderTextureFlag::DEPTH_TARGET));
    // Fills the colour slot of the framebuffer for the depth pass; its contents are never looked
    // at.
    auto unused = device()->createTexture(texture2D(Size, Size, colorFormat, facet::RenderTextureFlag::RENDER_TARGET));
    fillTexture(source.get(), depthFormat, Size, Size, depths, 4);

    const facet::RenderTexture* colorAttachment[] = {color.get()};
    facet::RenderFramebufferDesc toColorDesc;
    toColorDesc.colorAttachments = colorAttachment;
    toColorDesc.colorAttachmentsCount = 1;
    auto toColor = device()->createFramebuffer(toColorDesc);
    const facet::RenderTexture* unusedAttachment[] = {unused.get()};
    facet::RenderFramebufferDesc toDepthDesc;
    toDepthDesc.colorAttachments = unusedAttachment;
    toDepthDesc.colorAttachmentsCount = 1;
    toDepthDesc.depthAttachment = depth.get();
    auto toDepth = device()->createFramebuffer(toDepthDesc);
    RenderTargetCopyDescriptorSet fromDepth(device()), fromColor(device());
    fromDepth.get()->setTexture(fromDepth.gInput, source.get(), facet::RenderTextureLayout::SHADER_READ);
    // Names the layout this texture reaches only between the two draws, after the first has
    // written it.
    fromColor.get()->setTexture(fromColor.gInput, color.get(), facet::RenderTextureLayout::SHADER_READ);
    {
        RenderWorkerExecution execution(worker.get());
        auto* list = worker->commandList.get();
        const facet::RenderViewport viewport{0, 0, float(Size), float(Size), 0, 1};
        const facet::RenderRect scissor{0, 0, int32_t(Size), int32_t(Size)};
        // fillTexture left the source as a copy destination, so it has to become readable before
        // the first draw samples it.
        const facet::RenderTextureBarrier first[] = {{source.get(), facet::RenderTextureLayout::SHADER_READ},
                                                     {color.get(), facet::RenderTextureLayout::COLOR_WRITE}};
        list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, first, 2);
        list->setFramebuffer(toColor.get());
        list->setViewports(&viewport, 1);
        list->setScissors(&scissor, 1);
        list->setPipeline(library->colorFromDepthCopy.pipeline.get());
        list->setGraphicsPipelineLayout(library->colorFromDepthCopy.pipelineLayout.get());
        list->setGraphicsDescriptorSet(fromDepth.get(), 0);
        list->drawInstanced(3, 1, 0, 0);
        // Separates the two draws: the colour image written by the first becomes the input of the
        // second, which must not start reading before the writes are finished.
        const facet::RenderTextureBarrier second[] = {{color.get(), facet::RenderTextureLayout::SHADER_READ},
                                                      {unused.get(), facet::RenderTextureLayout::COLOR_WRITE},
                                                      {depth.get(), facet::RenderTextureLayout::DEPTH_WRITE}};
        list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, second, 3);
        list->setFramebuffer(toDepth.get());
        list->setViewports(&viewport, 1);
        list->setScissors(&scissor, 1);
        list->setPipeline(library->depthFromColorCopy.pipeline.get());
        list->setGraphicsPipelineLayout(library->depthFromColorCopy.pipelineLayout.get());
        list->setGraphicsDescriptorSet(fromColor.get(), 0);
        // Must agree with the library, which was created without HDR and so gives an 8-bit colour
        // target.
        const uint32_t usesHDR = 0;
        list->setGraphicsPushConstants(0, &usesHDR, 0, sizeof(usesHDR));
        list->drawInstanced(3, 1, 0, 0);
    }
    const auto colorBytes = readTexture(color.get(), colorFormat, Size, Size, 4);
    const auto depthBytes = readTexture(depth.get(), depthFormat, Size, Size, 4);
    float result[Size * Size];
    std::memcpy(result, depthBytes.data(), sizeof(result));
    for (uint32_t i = 0; i < Size * Size; i++) {
        SCOPED_TRACE(testing::Message() << "depth " << depths[i]);
        // The intermediate colour is the word read as RGBA 5551; its alpha bit is the word's bit 0.
        const uint16_t word = depthWord(depths[i]);
        // For depth 1 the word is 0xFFFC: red and green are 31 and become 255, while blue is 30
        // and becomes 247, because the word's two lowest bits are 0. That also explains the
        // constant alpha of 0.
        const uint8_t expectedColor[4] = {widen5(word >> 11), widen5((word >> 6) & 31), widen5((word >> 1) & 31), 0};
        for (uint32_t channel = 0; channel < 4; channel++) {
            EXPECT_EQ(colorBytes[i * 4 + channel], expectedColor[channel]) << "channel " << channel;
        }
        // One step of the word is at least 1 / 262143, far above the tolerance.
        EXPECT_NEAR(result[i], depthOfWord(word), 1e-7);
    }
    // The ends must be exact, which the tolerance above would not guarantee.
    EXPECT_EQ(result[0], 0.0f);
    EXPECT_EQ(result[1], 1.0f);
}

} // namespace
