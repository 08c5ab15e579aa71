// A swap chain over an SDL window on an X display (Xvfb in the test runs): a few frames are
// cleared and presented, and the window's pixels show the clear colour. Skips without a display.
#include "facet_testing/gpu_fixture.h"
#include "facet_testing/x11_window.h"

#include "facet/vulkan_interface.h"
#include "vulkan_device.h"
#include "vulkan_presentation.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that clash with other headers.
#include <X11/Xlib.h>

using namespace facet;
using facet_testing::GpuTest;

namespace {

class SwapChainTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const std::string why = facet_testing::startX11Video();
        if (!why.empty()) {
            GTEST_SKIP() << why;
        }
        videoStarted = true;
        window = facet_testing::createReadableWindow("facet swap chain", 64, 48, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
        if (window == nullptr) {
            GTEST_SKIP() << "SDL window: " << SDL_GetError();
        }
    }
    void TearDown() override {
        if (window != nullptr) {
            SDL_DestroyWindow(window);
        }
        if (videoStarted) {
            facet_testing::stopX11Video();
        }
        GpuTest::TearDown();
    }

    std::uint32_t windowPixel(int x, int y) { return facet_testing::windowPixel(window, x, y); }

    SDL_Window* window = nullptr;
    bool videoStarted = false;
};

TEST_F(SwapChainTest, PresentsFramesThatShowTheClearColour) {
    RenderSwapChainDesc desc;
    desc.renderWindow = {window};
    desc.format = RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    auto swapChain = queue()->createSwapChain(desc);
    ASSERT_TRUE(swapChain->isValid());
    EXPECT_TRUE(swapChain->isEmpty()) << "no images before the first resize";
    EXPECT_TRUE(swapChain->needsResize());
    ASSERT_TRUE(swapChain->resize());
    EXPECT_FALSE(swapChain->isEmpty());
    EXPECT_FALSE(swapChain->needsResize());
    EXPECT_TRUE(swapChain->isVsyncEnabled());
    EXPECT_EQ(swapChain->getWidth(), 64u);
    EXPECT_EQ(swapChain->getHeight(), 48u);
    ASSERT_GE(swapChain->getTextureCount(), 2u);

    std::vector<std::unique_ptr<RenderFramebuffer>> framebuffers;
    std::vector<std::unique_ptr<RenderCommandSemaphore>> releases;
    for (std::uint32_t i = 0; i < swapChain->getTextureCount(); i++) {
        const RenderTexture* colors[] = {swapChain->getTexture(i)};
        RenderFramebufferDesc fbDesc;
        fbDesc.colorAttachments = colors;
        fbDesc.colorAttachmentsCount = 1;
        framebuffers.push_back(device()->createFramebuffer(fbDesc));
        ASSERT_TRUE(framebuffers.back()->isValid());
        EXPECT_EQ(framebuffers.back()->getColorAttachment(0), swapChain->getTexture(i)) << "names its image";
        releases.push_back(device()->createCommandSemaphore());
    }
    auto acquired = device()->createCommandSemaphore();
    auto fence = device()->createCommandFence();
    auto list = queue()->createCommandList();

    std::uint32_t pixel = 0;
    for (int frame = 0; frame < 12; frame++) {
        std::uint32_t index = 0;
        ASSERT_TRUE(swapChain->acquireTexture(acquired.get(), &index));
        RenderTexture* texture = swapChain->getTexture(index);
        list->begin();
        RenderTextureBarrier toColor{texture, RenderTextureLayout::COLOR_WRITE};
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &toColor, 1);
        list->setFramebuffer(framebuffers[index].get());
        list->clearColor(0, {0.0f, 1.0f, 0.0f, 1.0f});
        RenderTextureBarrier toPresent{texture, RenderTextureLayout::PRESENT};
        list->barriers(RenderBarrierStage::NONE, nullptr, 0, &toPresent, 1);
        list->end();
        const RenderCommandList* lists[] = {list.get()};
        RenderCommandSemaphore* waits[] = {acquired.get()};
        RenderCommandSemaphore* signals[] = {releases[index].get()};
        queue()->executeCommandLists(lists, 1, waits, 1, signals, 1, fence.get());
        ASSERT_TRUE(queue()->waitForCommandFence(fence.get()));
        ASSERT_TRUE(swapChain->present(index, signals, 1));
        // Presentation reaches the X server asynchronously; a few frames in, the picture is there.
        if (frame >= 2 && (pixel = windowPixel(32, 24)) == 0x00FF00) {
            break;
        }
    }
    if (pixel != 0x00FF00u) {
        pixel = facet_testing::windowPixelWhen(window, 32, 24, [](std::uint32_t v) { return v == 0x00FF00u; });
    }
    EXPECT_EQ(pixel, 0x00FF00u) << "the window shows the clear colour (the pixel as seen last)";
    // Presents hold their semaphores until the queue drains; nothing else here tracks them.
    vkDeviceWaitIdle(static_cast<VulkanDevice*>(device())->vk);
}

int ignore_x_errors(Display*, XErrorEvent*) {
    return 0;
}

// Another client destroys the window (as `xdotool windowclose` does): the swap chain cannot be made
// for it any more. The surface is made once more, and then the loss is final: later resizes fail
// at once, without a call that can only fail again and a line for each.
TEST_F(SwapChainTest, AWindowDestroyedFromOutsideLosesTheSurfaceForGood) {
    RenderSwapChainDesc desc;
    desc.renderWindow = {window};
    desc.format = RenderFormat::B8G8R8A8_UNORM;
    desc.textureCount = 2;
    auto swapChain = queue()->createSwapChain(desc);
    ASSERT_TRUE(swapChain->resize());
    EXPECT_FALSE(swapChain->isSurfaceLost());

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    // SDL's own later requests on the window fail; Xlib's default handler would end the test.
    const XErrorHandler previous = XSetErrorHandler(&ignore_x_errors);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);

    EXPECT_FALSE(swapChain->resize());
    EXPECT_TRUE(swapChain->isSurfaceLost());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(swapChain->resize());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(swapChain->isSurfaceLost());
    swapChain.reset();
    SDL_DestroyWindow(window);
    window = nullptr;
    XSync(info.info.x11.display, False);
    XSetErrorHandler(previous);
}

} // namespace

// SDL's dummy video driver has no Vulkan: the interface must start without asking SDL for its
// window extensions (the query has no implementation there).
TEST(VulkanInterfaceWithoutWindowSystem, StartsUnderTheDummyVideoDriver) {
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    std::unique_ptr<RenderInterface> renderInterface = CreateVulkanInterface();
    ASSERT_NE(renderInterface, nullptr);
    EXPECT_TRUE(renderInterface->isValid());
    renderInterface.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (previous != nullptr) {
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
}
