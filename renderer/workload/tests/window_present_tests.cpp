// The present thread showing frames in a real SDL window on an X display (Xvfb in the test runs):
// the swap chain is sized on the first entry and the window's pixels show what the UI drew.
// Skips without a display.
#include "facet_testing/gpu_fixture.h"
#include "facet_testing/x11_window.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/workload/swap_chain_presenter.h"

#include <SDL.h>

#include <string>

namespace {

class WindowPresentTest : public facet_testing::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped())
            return;
        const std::string why = facet_testing::startX11Video();
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        videoStarted = true;
        window = facet_testing::createReadableWindow("prism present", 64, 48, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
        if (window == nullptr) {
            GTEST_SKIP() << "SDL window: " << SDL_GetError();
        }
    }
    void TearDown() override {
        if (window != nullptr)
            SDL_DestroyWindow(window);
        if (videoStarted)
            facet_testing::stopX11Video();
        GpuTest::TearDown();
    }

    uint32_t windowPixel(int x, int y) { return facet_testing::windowPixel(window, x, y); }

    SDL_Window* window = nullptr;
    bool videoStarted = false;
};

TEST_F(WindowPresentTest, EntriesArePresentedIntoTheWindow) {
    Prism::RenderWorker worker(device(), "Present Graphics", facet::RenderCommandListType::DIRECT);
    facet::RenderSwapChainDesc desc;
    desc.renderWindow = {window};
    desc.format = facet::RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    std::unique_ptr<facet::RenderSwapChain> swapChain = worker.commandQueue->createSwapChain(desc);
    ASSERT_TRUE(swapChain->isValid());
    Prism::ShaderLibrary library(false, false);
    ASSERT_TRUE(library.setupCommonShaders(renderInterface(), device()));
    Prism::SharedResources shared;
    shared.presentCounters[0].count = 1;
    const Prism::UiDrawHook hook = [](facet::RenderCommandList* list, facet::RenderFramebuffer*) {
        list->clearColor(0, {1.0f, 0.0f, 1.0f, 1.0f}); // magenta over the black frame
    };
    Prism::SwapChainPresenter::External ext;
    ext.device = device();
    ext.swapChain = swapChain.get();
    ext.presentWorker = &worker;
    ext.shaderLibrary = &library;
    ext.shared = &shared;
    ext.uiDrawHook = [&] { return hook; };
    {
        Prism::SwapChainPresenter presenter(ext);
        Prism::PresentQueue queue;
        queue.setup(&presenter, &shared, nullptr);
        for (uint64_t id = 1; id <= 6; id++) {
            Prism::Present& entry = queue.writeEntry();
            entry.presentId = id;
            entry.repeat = false;
            queue.advanceToNextPresent();
            queue.waitForPresentId(id);
        }
        queue.waitForPresentLock();
        EXPECT_EQ(queue.presentedIdValue(), 6u);
    }
    {
        std::lock_guard lock(shared.configurationMutex);
        EXPECT_EQ(shared.swapChainWidth, 64u);
        EXPECT_EQ(shared.swapChainHeight, 48u);
    }
    EXPECT_EQ(facet_testing::windowPixelWhen(window, 32, 24, [](uint32_t v) { return v == 0xFF00FFu; }), 0xFF00FFu)
        << "the window's pixel as seen last";

    // The test programs share one X display, so another program's window can lie over this one:
    // what is read back is still this window's own picture.
    SDL_Window* cover = SDL_CreateWindow("cover", 0, 0, 64, 48, SDL_WINDOW_SHOWN);
    ASSERT_NE(cover, nullptr) << SDL_GetError();
    SDL_Surface* surface = SDL_GetWindowSurface(cover);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x20, 0x20, 0x20));
    SDL_UpdateWindowSurface(cover);
    EXPECT_EQ(windowPixel(32, 24), 0xFF00FFu) << "the covered window's pixel";
    SDL_DestroyWindow(cover);
}

} // namespace
