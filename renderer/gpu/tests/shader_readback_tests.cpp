// Shaders checked by read-back: the full-screen texture copy and the RDRAM round trip of 16-bit
// colour words through rdramToTexture and textureToRDRAMColor.
#include "facet_testing/gpu_fixture.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/texture_pool.h"

#include <cstring>
#include <vector>

using namespace Prism;
using facet_testing::GpuTest;

namespace {

constexpr uint32_t Size = 4;

class ShaderReadbackTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped()) return;
        worker = std::make_unique<RenderWorker>(device(), "Readback", facet::RenderCommandListType::DIRECT);
        library = std::make_unique<ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonShaders(renderInterface(), device()));
    }
    void TearDown() override {
        library.reset();
        worker.reset();
        GpuTest::TearDown();
    }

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

    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<ShaderLibrary> library;
};

TEST_F(ShaderReadbackTest, TextureCopyThroughTheFullScreenTriangleIsExact) {
    const auto format = facet::RenderFormat::R8G8B8A8_UNORM;
    auto source = device()->createTexture(texture2D(Size, Size, format));
    auto target = device()->createTexture(texture2D(Size, Size, format, facet::RenderTextureFlag::RENDER_TARGET));
    uint32_t pattern[Size * Size];
    for (uint32_t i = 0; i < Size * Size; i++) pattern[i] = 0x01020304u * (i + 1) ^ 0xFF000000u;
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
    set.get()->setTexture(set.gInput, source.get(), facet::RenderTextureLayout::SHADER_READ);
    {
        RenderWorkerExecution execution(worker.get());
        auto* list = worker->commandList.get();
        facet::RenderTextureBarrier toCopy{source.get(), facet::RenderTextureLayout::COPY_DEST};
        list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
        list->copyTextureRegion(facet::RenderTextureCopyLocation::Subresource(source.get()),
                                facet::RenderTextureCopyLocation::PlacedFootprint(staging.get(), format, Size, Size, 1, Size));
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
        list->drawInstanced(3, 1, 0, 0);
        facet::RenderTextureBarrier toRead{target.get(), facet::RenderTextureLayout::COPY_SOURCE};
        list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toRead, 1);
        list->copyTextureRegion(facet::RenderTextureCopyLocation::PlacedFootprint(readback.get(), format, Size, Size, 1, Size),
                                facet::RenderTextureCopyLocation::Subresource(target.get()));
    }
    uint32_t result[Size * Size];
    std::memcpy(result, readback->map(), sizeof(result));
    readback->unmap();
    for (uint32_t i = 0; i < Size * Size; i++) EXPECT_EQ(result[i], pattern[i]) << "texel " << i;
}

TEST_F(ShaderReadbackTest, Rgba5551WordsSurviveDecodeAndEncodeWithoutDither) {
    // Words as stored in RDRAM (console byte order), one per pixel, both alpha values.
    std::vector<uint16_t> words(Size * Size);
    for (uint32_t i = 0; i < words.size(); i++) {
        const uint16_t host = uint16_t((i * 0x1357u + 0x0842u) ^ (i & 1));
        words[i] = uint16_t((host >> 8) | (host << 8));
    }
    const uint32_t bytes = uint32_t(words.size() * 2);
    const uint32_t flags = facet::RenderBufferFlag::FORMATTED | facet::RenderBufferFlag::STORAGE;
    auto input = uploadBuffer(words.data(), bytes, flags);
    auto inputView = input->createBufferFormattedView(facet::RenderFormat::R16_UINT);
    const std::vector<uint16_t> zeros(words.size(), 0);
    auto output = uploadBuffer(zeros.data(), bytes, flags);
    auto outputView = output->createBufferFormattedView(facet::RenderFormat::R16_UINT);

    TexturePool pool;
    PooledTexture* pooled = pool.acquire(worker.get(), false, Size, Size, false);
    RDRAMToTextureInputDescriptorSet decodeInput(device());
    decodeInput.get()->setBuffer(decodeInput.gNewInput, input.get(), bytes, nullptr, inputView.get());
    decodeInput.get()->setBuffer(decodeInput.gCurInput, input.get(), bytes, nullptr, inputView.get());
    TextureToRDRAMOutputDescriptorSet encodeOutput(device());
    encodeOutput.get()->setBuffer(encodeOutput.gOutput, output.get(), bytes, nullptr, outputView.get());
    TextureToRDRAMInputDescriptorSet encodeInput(device());
    encodeInput.get()->setTexture(encodeInput.gInput, pooled->texture.get(), facet::RenderTextureLayout::SHADER_READ);
    struct {
        uint32_t offset[2], resolution[2], fmt, siz, ditherPattern, ditherRandomSeed, usesHDR;
    } constants{{0, 0}, {Size, Size}, 0, 2, 3, 0, 0};
    {
        RenderWorkerExecution execution(worker.get());
        auto* list = worker->commandList.get();
        const facet::RenderTextureBarrier general[] = {{pooled->texture.get(), facet::RenderTextureLayout::GENERAL},
                                                       {pooled->auxTexture.get(), facet::RenderTextureLayout::GENERAL}};
        list->barriers(facet::RenderBarrierStage::COMPUTE, nullptr, 0, general, 2);
        list->setPipeline(library->rdramToTexture.pipeline.get());
        list->setComputePipelineLayout(library->rdramToTexture.pipelineLayout.get());
        list->setComputePushConstants(0, &constants, 0, sizeof(constants));
        list->setComputeDescriptorSet(decodeInput.get(), 0);
        list->setComputeDescriptorSet(pooled->writeDescriptorSet->get(), 1);
        list->dispatch(1, 1, 1);
        const facet::RenderTextureBarrier read{pooled->texture.get(), facet::RenderTextureLayout::SHADER_READ};
        list->barriers(facet::RenderBarrierStage::COMPUTE, nullptr, 0, &read, 1);
        list->setPipeline(library->textureToRDRAMColor.pipeline.get());
        list->setComputePipelineLayout(library->textureToRDRAMColor.pipelineLayout.get());
        list->setComputePushConstants(0, &constants, 0, sizeof(constants));
        list->setComputeDescriptorSet(encodeOutput.get(), 0);
        list->setComputeDescriptorSet(encodeInput.get(), 1);
        list->dispatch(1, 1, 1);
        const facet::RenderBufferBarrier done{output.get(), facet::RenderBufferAccess::READ};
        list->barriers(facet::RenderBarrierStage::COPY, &done, 1, nullptr, 0);
    }
    const auto result = readBuffer(output.get(), bytes);
    EXPECT_EQ(std::memcmp(result.data(), words.data(), bytes), 0);
}

} // namespace
