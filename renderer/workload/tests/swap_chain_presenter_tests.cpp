// The present thread on the software driver with a fake swap chain over offscreen textures: a
// frame whose VI shows nothing is a black frame with the UI hook drawn and its id published;
// a refresh rate of 0 from the swap chain leaves the display rate as it was.
#include "facet_testing/gpu_fixture.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/workload/swap_chain_presenter.h"

#include <atomic>

namespace {

using facet_testing::GpuTest;

// Acquisitions and presents go through the queue with empty submissions, so the semaphores the
// presenter hands over are signalled and waited on as a real swap chain would.
class OffscreenSwapChain final : public facet::RenderSwapChain {
public:
    OffscreenSwapChain(facet::RenderDevice* device, facet::RenderCommandQueue* queue) : queue(queue) {
        for (auto& t : textures) {
            facet::RenderTextureDesc desc;
            desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
            desc.width = 64;
            desc.height = 48;
            desc.depth = 1;
            desc.mipLevels = 1;
            desc.arraySize = 1;
            desc.format = facet::RenderFormat::B8G8R8A8_UNORM;
            desc.flags = facet::RenderTextureFlag::RENDER_TARGET;
            t = device->createTexture(desc);
        }
        list = queue->createCommandList();
        fence = device->createCommandFence();
    }

    bool present(uint32_t, facet::RenderCommandSemaphore** waits, uint32_t waitCount) override {
        list->begin();
        list->end();
        const facet::RenderCommandList* lists[] = {list.get()};
        queue->executeCommandLists(lists, 1, waits, waitCount, nullptr, 0, fence.get());
        queue->waitForCommandFence(fence.get());
        presents++;
        return true;
    }
    void wait() override {}
    bool resize() override { return true; }
    bool needsResize() const override { return false; }
    void setVsyncEnabled(bool) override {}
    bool isVsyncEnabled() const override { return false; }
    uint32_t getWidth() const override { return 64; }
    uint32_t getHeight() const override { return 48; }
    facet::RenderTexture* getTexture(uint32_t i) override { return textures[i % 2].get(); }
    uint32_t getTextureCount() const override { return 2; }
    bool acquireTexture(facet::RenderCommandSemaphore* signal, uint32_t* index) override {
        list->begin();
        list->end();
        const facet::RenderCommandList* lists[] = {list.get()};
        queue->executeCommandLists(lists, 1, nullptr, 0, &signal, 1, fence.get());
        queue->waitForCommandFence(fence.get());
        *index = next;
        next = (next + 1) % 2;
        acquisitions++;
        return true;
    }
    facet::RenderWindow getWindow() const override { return {}; }
    bool isEmpty() const override { return false; }
    uint32_t getRefreshRate() const override { return 0; }
    bool isValid() const override { return true; }

    std::atomic<int> presents{0};
    std::atomic<int> acquisitions{0};

private:
    facet::RenderCommandQueue* queue;
    std::unique_ptr<facet::RenderTexture> textures[2];
    std::unique_ptr<facet::RenderCommandList> list;
    std::unique_ptr<facet::RenderCommandFence> fence;
    uint32_t next = 0;
};

class SwapChainPresenterTest : public GpuTest {};

TEST_F(SwapChainPresenterTest, InvisibleViGivesABlackFrameWithTheHookAndPublishesTheId) {
    Prism::RenderWorker worker(device(), "Present Graphics", facet::RenderCommandListType::DIRECT);
    OffscreenSwapChain swapChain(device(), worker.commandQueue.get());
    Prism::ShaderLibrary library(false, false);
    ASSERT_TRUE(library.setupCommonShaders(renderInterface(), device()));
    Prism::SharedResources shared;
    shared.displayRefreshRate = 75;
    shared.presentCounters[0].count = 1;

    std::atomic<int> hookCalls{0};
    const Prism::UiDrawHook hook = [&](facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer) {
        EXPECT_NE(list, nullptr);
        EXPECT_NE(framebuffer, nullptr);
        hookCalls++;
    };
    {
        Prism::SwapChainPresenter::External ext;
        ext.device = device();
        ext.swapChain = &swapChain;
        ext.presentWorker = &worker;
        ext.shaderLibrary = &library;
        ext.shared = &shared;
        ext.uiDrawHook = [&] { return hook; };
        Prism::SwapChainPresenter presenter(ext);
        Prism::PresentQueue queue;
        queue.setup(&presenter, &shared, nullptr);
        Prism::Present& entry = queue.writeEntry();
        entry.presentId = 7; // the VI registers are all zero: nothing is visible
        queue.advanceToNextPresent();
        queue.waitForPresentId(7);
        queue.waitForPresentLock();
        EXPECT_EQ(queue.presentedIdValue(), 7u);
        EXPECT_EQ(presenter.blackFrames(), 1u);
        EXPECT_EQ(swapChain.presents.load(), 1);
    }
    EXPECT_EQ(hookCalls.load(), 1);
    // The last acquisition is consumed when the thread ends.
    EXPECT_EQ(swapChain.acquisitions.load(), 2);
    std::lock_guard lock(shared.configurationMutex);
    EXPECT_EQ(shared.displayRefreshRate, 75u);
}

} // namespace
