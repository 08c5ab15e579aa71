// The present thread on the software driver with a fake swap chain over offscreen textures: a
// frame whose VI shows nothing is a black frame with the UI hook drawn and its id published;
// a refresh rate of 0 from the swap chain leaves the display rate as it was; the window's display
// rate is read again after a resize or a window move, and only then; the luminance capture writes
// its CSV line and BMP snapshot into the working folder.
#include "facet_testing/gpu_fixture.h"
#include "facet_testing/offscreen_swap_chain.h"
#include "facet_testing/scoped_working_folder.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/workload/swap_chain_presenter.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace {

using facet_testing::GpuTest;

using facet_testing::OffscreenSwapChain;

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

TEST_F(SwapChainPresenterTest, LuminanceCaptureLogsTheMeanAndWritesTheChosenSnapshot) {
    facet_testing::ScopedWorkingFolder folder;
    ASSERT_TRUE(folder.valid());
    Prism::RenderWorker worker(device(), "Present Graphics", facet::RenderCommandListType::DIRECT);
    OffscreenSwapChain swapChain(device(), worker.commandQueue.get());
    Prism::ShaderLibrary library(false, false);
    ASSERT_TRUE(library.setupCommonShaders(renderInterface(), device()));
    Prism::SharedResources shared;
    Prism::PresentDiagnosticsSettings diagnostics;
    diagnostics.luminance = true;
    diagnostics.bmpStart = 241;
    diagnostics.bmpCount = 1;
    diagnostics.lumEnd = 241; // presents 240 and 241 are captured
    // The UI paints the whole image orange: B 0, G 128, R 255.
    const Prism::UiDrawHook hook = [](facet::RenderCommandList* list, facet::RenderFramebuffer*) {
        list->clearColor(0, {1.0f, 128.0f / 255.0f, 0.0f, 1.0f});
    };
    Prism::SwapChainPresenter::External ext;
    ext.device = device();
    ext.swapChain = &swapChain;
    ext.presentWorker = &worker;
    ext.shaderLibrary = &library;
    ext.shared = &shared;
    ext.uiDrawHook = [&] { return hook; };
    ext.diagnostics = &diagnostics;
    {
        Prism::SwapChainPresenter presenter(ext);
        presenter.threadStarted();
        Prism::Present entry;
        entry.vi.origin = 0x1234; // blank: its framebuffer address is the origin
        for (int i = 0; i < 242; i++) {
            uint32_t image = 0;
            ASSERT_TRUE(presenter.acquire(image));
            presenter.drawFrame(image, nullptr, entry);
            ASSERT_TRUE(presenter.presentImage(image));
        }
    }

    std::ifstream csv("jtn_present_lum.csv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string number = std::to_string(240 + i) + ",";
        EXPECT_EQ(lines[i].rfind(number, 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(",0x1234,0x0,127.67"), std::string::npos) << lines[i];
    }
    EXPECT_FALSE(std::filesystem::exists("jtn_present_0240.bmp"));
    std::ifstream bmpFile("jtn_present_0241.bmp", std::ios::binary);
    const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(bmpFile)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bmp.size(), 54u + 64 * 48 * 4);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(bmp[18], 64);                            // width
    EXPECT_EQ(bmp[22] | (bmp[23] << 8), 0x10000 - 48); // height -48: rows top-down
    EXPECT_EQ(bmp[28], 32);
    EXPECT_EQ(bmp[54 + 0], 0);   // B
    EXPECT_EQ(bmp[54 + 1], 128); // G
    EXPECT_EQ(bmp[54 + 2], 255); // R
}

// A window whose display rate and moves the test sets.
class FakeWindow final : public Prism::PresentWindow {
public:
    void detectRefreshRate() override {
        detections++;
        detected = displayRate;
    }
    uint32_t getRefreshRate() override { return detected; }
    bool detectWindowMoved() override { return std::exchange(moved, false); }

    uint32_t displayRate = 0; // what the next detection reads
    uint32_t detected = 0;
    bool moved = false;
    int detections = 0;
};

TEST_F(SwapChainPresenterTest, WindowRateIsReadAfterAResizeOrAMoveOnly) {
    Prism::RenderWorker worker(device(), "Present Graphics", facet::RenderCommandListType::DIRECT);
    OffscreenSwapChain swapChain(device(), worker.commandQueue.get());
    Prism::ShaderLibrary library(false, false);
    Prism::SharedResources shared;
    shared.displayRefreshRate = 75;
    FakeWindow window;
    Prism::SwapChainPresenter::External ext;
    ext.device = device();
    ext.swapChain = &swapChain;
    ext.presentWorker = &worker;
    ext.shaderLibrary = &library;
    ext.shared = &shared;
    ext.window = &window;
    Prism::SwapChainPresenter presenter(ext);
    presenter.threadStarted();
    const auto displayRate = [&] {
        std::lock_guard lock(shared.configurationMutex);
        return shared.displayRefreshRate;
    };

    // The swap chain reports no rate (0): the window's rate is the display rate.
    bool valid = true;
    window.displayRate = 144;
    swapChain.resizeNeeded = true;
    presenter.maintainSwapChain(valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(window.detections, 1);
    EXPECT_EQ(displayRate(), 144u);
    {
        std::lock_guard lock(shared.configurationMutex);
        EXPECT_EQ(shared.swapChainWidth, 64u);
        EXPECT_TRUE(shared.swapChainSizeChanged);
    }

    // Neither resized nor moved: the display is not asked again.
    window.displayRate = 60;
    presenter.maintainSwapChain(valid);
    EXPECT_EQ(window.detections, 1);
    EXPECT_EQ(displayRate(), 144u);

    // Moved onto a 60 Hz display.
    window.moved = true;
    presenter.maintainSwapChain(valid);
    EXPECT_EQ(window.detections, 2);
    EXPECT_EQ(displayRate(), 60u);

    // A display whose rate cannot be read (0) leaves the rate as it was.
    window.detected = 0;
    window.displayRate = 0;
    window.moved = true;
    presenter.maintainSwapChain(valid);
    EXPECT_EQ(displayRate(), 60u);

    // A failed present marks the swap chain invalid: the next entry resizes and detects again.
    valid = false;
    window.displayRate = 120;
    presenter.maintainSwapChain(valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(window.detections, 4);
    EXPECT_EQ(displayRate(), 120u);
}

std::atomic<int> surfaceLossCalls{0};

// A swap chain whose surface is lost for good: the program is told once, however many frames
// try to resize it again.
TEST_F(SwapChainPresenterTest, ASurfaceLostForGoodIsToldOnce) {
    Prism::RenderWorker worker(device(), "Present Graphics", facet::RenderCommandListType::DIRECT);
    OffscreenSwapChain swapChain(device(), worker.commandQueue.get());
    Prism::ShaderLibrary library(false, false);
    Prism::SharedResources shared;
    Prism::SwapChainPresenter::External ext;
    ext.device = device();
    ext.swapChain = &swapChain;
    ext.presentWorker = &worker;
    ext.shaderLibrary = &library;
    ext.shared = &shared;
    Prism::SwapChainPresenter presenter(ext);
    presenter.threadStarted();
    surfaceLossCalls = 0;
    Prism::setSurfaceLostHandler([] { surfaceLossCalls++; });

    bool valid = true;
    swapChain.resizeNeeded = true;
    presenter.maintainSwapChain(valid);
    EXPECT_TRUE(valid);
    swapChain.surfaceLost = true;
    for (int frame = 0; frame < 5; frame++) {
        valid = false;
        presenter.maintainSwapChain(valid);
        EXPECT_FALSE(valid);
    }
    Prism::setSurfaceLostHandler(nullptr);
    EXPECT_EQ(surfaceLossCalls.load(), 1);
    EXPECT_EQ(swapChain.resizes.load(), 6);
}

} // namespace
