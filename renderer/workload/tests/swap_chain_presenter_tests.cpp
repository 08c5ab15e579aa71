// The present thread on the software driver with a fake swap chain over offscreen textures: a
// frame whose VI shows nothing is a black frame with the UI hook drawn and its id published;
// a refresh rate of 0 from the swap chain leaves the display rate as it was.
#include "facet_testing/gpu_fixture.h"
#include "offscreen_swap_chain.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/workload/swap_chain_presenter.h"

#include <atomic>

namespace {

using facet_testing::GpuTest;

using prism_workload_testing::OffscreenSwapChain;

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
