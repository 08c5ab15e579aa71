// Offscreen drawing on the software driver: clears, a push-constant triangle read back through a
// texture-to-buffer copy, and where render passes begin and end.
#include "facet_testing/gpu_fixture.h"

#include "vulkan_commands.h"

#include "color_frag.h"
#include "triangle_vert.h"

#include <cstring>

using namespace facet;
using facet_testing::GpuTest;

namespace {

constexpr std::uint32_t Size = 16;

class DrawingTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        target = device()->createTexture(
            texture2D(Size, Size, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
        ASSERT_TRUE(target->isValid());
        const RenderTexture* colors[] = {target.get()};
        RenderFramebufferDesc fbDesc;
        fbDesc.colorAttachments = colors;
        fbDesc.colorAttachmentsCount = 1;
        framebuffer = device()->createFramebuffer(fbDesc);
        ASSERT_TRUE(framebuffer->isValid());
        readback = device()->createBuffer(bufferDesc(Size * Size * 4, RenderHeapType::READBACK));
        ASSERT_TRUE(readback->isValid());

        vertexShader = device()->createShader(triangle_vert_spirv, sizeof(triangle_vert_spirv), "main",
                                              RenderShaderFormat::SPIRV);
        pixelShader = device()->createShader(color_frag_spirv, sizeof(color_frag_spirv), "main",
                                             RenderShaderFormat::SPIRV);
        RenderPipelineLayoutBuilder layoutBuilder;
        layoutBuilder.begin();
        layoutBuilder.addPushConstant(0, 0, 16, RenderShaderStageFlag::PIXEL);
        layoutBuilder.end();
        layout = layoutBuilder.create(device());
        ASSERT_TRUE(layout->isValid());

        RenderGraphicsPipelineDesc desc;
        desc.pipelineLayout = layout.get();
        desc.vertexShader = vertexShader.get();
        desc.pixelShader = pixelShader.get();
        desc.depthClipEnabled = true;
        desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_LIST;
        desc.cullMode = RenderCullMode::NONE;
        desc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
        desc.renderTargetBlend[0] = {false,           RenderBlend::ONE, RenderBlend::ZERO, RenderBlendOperation::ADD,
                                     RenderBlend::ONE, RenderBlend::ZERO, RenderBlendOperation::ADD,
                                     RenderColorWriteEnable::ALL};
        desc.renderTargetCount = 1;
        pipeline = device()->createGraphicsPipeline(desc);
        ASSERT_TRUE(pipeline->isValid());
    }

    void beginDrawing(RenderCommandList& list) {
        RenderTextureBarrier barrier{target.get(), RenderTextureLayout::COLOR_WRITE};
        list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
        list.setFramebuffer(framebuffer.get());
        const RenderViewport viewport{0, 0, float(Size), float(Size), 0, 1};
        const RenderRect scissor{0, 0, Size, Size};
        list.setViewports(&viewport, 1);
        list.setScissors(&scissor, 1);
        list.setPipeline(pipeline.get());
        list.setGraphicsPipelineLayout(layout.get());
    }

    void copyToReadback(RenderCommandList& list) {
        RenderTextureBarrier barrier{target.get(), RenderTextureLayout::COPY_SOURCE};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
        list.copyTextureRegion(
            RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM, Size, Size, 1, Size),
            RenderTextureCopyLocation::Subresource(target.get()));
    }

    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) {
        const auto* bytes = static_cast<const std::uint8_t*>(readback->map());
        std::uint32_t value;
        std::memcpy(&value, bytes + (y * Size + x) * 4, 4);
        readback->unmap();
        return value;
    }

    std::unique_ptr<RenderTexture> target;
    std::unique_ptr<RenderFramebuffer> framebuffer;
    std::unique_ptr<RenderBuffer> readback;
    std::unique_ptr<RenderShader> vertexShader;
    std::unique_ptr<RenderShader> pixelShader;
    std::unique_ptr<RenderPipelineLayout> layout;
    std::unique_ptr<RenderPipeline> pipeline;
};

constexpr std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return r | (g << 8) | (b << 16) | (std::uint32_t(a) << 24);
}

TEST_F(DrawingTest, ClearsDrawsATriangleAndReadsItBack) {
    runOnce([&](RenderCommandList& list) {
        beginDrawing(list);
        list.clearColor(0, {0.0f, 0.0f, 1.0f, 1.0f});
        const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        list.setGraphicsPushConstants(0, red);
        list.drawInstanced(3, 1, 0, 0);
        copyToReadback(list);
    });
    EXPECT_EQ(pixel(Size / 2, Size / 2), rgba(255, 0, 0, 255)) << "inside the triangle";
    EXPECT_EQ(pixel(0, 0), rgba(0, 0, 255, 255)) << "outside it the clear colour stays";
    EXPECT_EQ(pixel(Size - 1, 1), rgba(0, 0, 255, 255));
}

TEST_F(DrawingTest, ClearsOnlyTheGivenRectangles) {
    runOnce([&](RenderCommandList& list) {
        beginDrawing(list);
        list.clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
        const RenderRect rects[] = {{0, 0, 4, 4}, {12, 12, 16, 16}};
        list.clearColor(0, {1.0f, 1.0f, 1.0f, 1.0f}, rects, 2);
        copyToReadback(list);
    });
    EXPECT_EQ(pixel(1, 1), rgba(255, 255, 255, 255));
    EXPECT_EQ(pixel(13, 14), rgba(255, 255, 255, 255));
    EXPECT_EQ(pixel(8, 8), rgba(0, 0, 0, 255));
}

TEST_F(DrawingTest, DrawsShareARenderPassUntilACopySplitsIt) {
    auto scratchA = device()->createBuffer(bufferDesc(64, RenderHeapType::DEFAULT));
    auto scratchB = device()->createBuffer(bufferDesc(64, RenderHeapType::DEFAULT));
    auto list = queue()->createCommandList();
    auto* vulkanList = static_cast<VulkanCommandList*>(list.get());
    auto fence = device()->createCommandFence();
    const float red[4] = {1, 0, 0, 1};
    const float green[4] = {0, 1, 0, 1};
    list->begin();
    beginDrawing(*list);
    list->clearColor(0, {0, 0, 0, 1});
    list->setGraphicsPushConstants(0, red);
    list->drawInstanced(3, 1, 0, 0);
    list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, nullptr, 0);
    list->setGraphicsPushConstants(0, green);
    list->drawInstanced(3, 1, 0, 0);
    EXPECT_EQ(vulkanList->renderPassBeginCount, 1u) << "state changes and an empty barrier keep the pass open";
    list->copyBuffer(scratchA.get(), scratchB.get());
    EXPECT_EQ(vulkanList->activeRenderPass, VkRenderPass(VK_NULL_HANDLE));
    list->drawInstanced(3, 1, 0, 0);
    EXPECT_EQ(vulkanList->renderPassBeginCount, 2u) << "the copy ended the pass, the next draw began another";
    list->setFramebuffer(framebuffer.get());
    list->drawInstanced(3, 1, 0, 0);
    EXPECT_EQ(vulkanList->renderPassBeginCount, 3u) << "setting the same framebuffer still ends the pass";
    copyToReadback(*list);
    list->end();
    const RenderCommandList* lists[] = {list.get()};
    queue()->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    ASSERT_TRUE(queue()->waitForCommandFence(fence.get()));
    EXPECT_EQ(pixel(Size / 2, Size / 2), rgba(0, 255, 0, 255));
}

TEST_F(DrawingTest, SubmissionWithOnlyASignalSemaphoreSignals) {
    auto semaphore = device()->createCommandSemaphore();
    auto fence = device()->createCommandFence();
    RenderCommandSemaphore* signals[] = {semaphore.get()};
    queue()->executeCommandLists(nullptr, 0, nullptr, 0, signals, 1, fence.get());
    ASSERT_TRUE(queue()->waitForCommandFence(fence.get()));
    // The semaphore is now signalled; a submission that waits on it completes.
    queue()->executeCommandLists(nullptr, 0, signals, 1, nullptr, 0, fence.get());
    EXPECT_TRUE(queue()->waitForCommandFence(fence.get()));
}

TEST_F(DrawingTest, TextureToBufferCopyRefusesAFootprintPastTheBuffer) {
    testing::internal::CaptureStderr();
    runOnce([&](RenderCommandList& list) {
        RenderTextureBarrier barrier{target.get(), RenderTextureLayout::COPY_SOURCE};
        list.barriers(RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
        list.copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), RenderFormat::R8G8B8A8_UNORM,
                                                                          Size, Size, 1, Size, 64),
                               RenderTextureCopyLocation::Subresource(target.get()));
    });
    EXPECT_NE(testing::internal::GetCapturedStderr().find("does not fit its buffer"), std::string::npos);
}

} // namespace
