// A swap chain on a real Win32 window: a cleared image presented, read back first, and a resize.
#include "d3d12_fixture.h"

using namespace facet;
using namespace facet_d3d12_testing;

namespace {

class D3D12Presentation : public D3D12Test {};

TEST_F(D3D12Presentation, ASwapChainPresentsAClearedImageAndFollowsTheWindowSize) {
    TestWindow window(320, 240);
    ASSERT_NE(window.handle(), nullptr);
    RenderSwapChainDesc desc;
    desc.renderWindow.window = window.handle();
    desc.format = RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    desc.maxFrameLatency = 1;
    auto swapChain = queue()->createSwapChain(desc);
    ASSERT_TRUE(swapChain->isValid());
    EXPECT_FALSE(swapChain->isEmpty());
    EXPECT_EQ(swapChain->getWidth(), 320u);
    EXPECT_EQ(swapChain->getHeight(), 240u);
    EXPECT_EQ(swapChain->getTextureCount(), 2u);
    EXPECT_FALSE(swapChain->needsResize());

    for (int frame = 0; frame < 2; frame++) {
        std::uint32_t index = 99;
        swapChain->wait();
        ASSERT_TRUE(swapChain->acquireTexture(nullptr, &index));
        ASSERT_LT(index, 2u);
        RenderTexture* image = swapChain->getTexture(index);
        const RenderTexture* attachments[] = {image};
        RenderFramebufferDesc fbDesc;
        fbDesc.colorAttachments = attachments;
        fbDesc.colorAttachmentsCount = 1;
        auto framebuffer = device()->createFramebuffer(fbDesc);
        ASSERT_TRUE(framebuffer->isValid());
        runOnce([&](RenderCommandList& list) {
            RenderTextureBarrier toTarget{image, RenderTextureLayout::COLOR_WRITE};
            list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
            list.setFramebuffer(framebuffer.get());
            list.clearColor(0, {0.0f, frame == 0 ? 1.0f : 0.0f, 1.0f, 1.0f});
            RenderTextureBarrier toCopy{image, RenderTextureLayout::COPY_SOURCE};
            list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toCopy, 1);
        });
        const auto pixels = readTexture(image, RenderFormat::B8G8R8A8_UNORM, 320, 240);
        // B8G8R8A8: blue in the low byte.
        EXPECT_EQ(pixels[240 * 160 + 100], rgba(255, frame == 0 ? 255 : 0, 0, 255)) << "frame " << frame;
        runOnce([&](RenderCommandList& list) {
            RenderTextureBarrier toPresent{image, RenderTextureLayout::PRESENT};
            list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toPresent, 1);
        });
        EXPECT_TRUE(swapChain->present(index, nullptr, 0));
    }

    window.resizeClient(400, 300);
    EXPECT_TRUE(swapChain->needsResize());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_EQ(swapChain->getWidth(), 400u);
    EXPECT_EQ(swapChain->getTextureCount(), 2u);
    EXPECT_TRUE(swapChain->getTexture(0)->isValid());
    EXPECT_EQ(static_cast<D3D12Texture*>(swapChain->getTexture(1))->desc.height, 300u);
    EXPECT_FALSE(swapChain->needsResize());
}

TEST_F(D3D12Presentation, NoWindowGivesAnEmptySwapChain) {
    RenderSwapChainDesc desc;
    desc.format = RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    auto swapChain = queue()->createSwapChain(desc);
    EXPECT_FALSE(swapChain->isValid());
    EXPECT_TRUE(swapChain->isEmpty());
    EXPECT_TRUE(swapChain->needsResize());
    EXPECT_FALSE(swapChain->resize());
    EXPECT_FALSE(swapChain->present(0, nullptr, 0));
}

} // namespace
