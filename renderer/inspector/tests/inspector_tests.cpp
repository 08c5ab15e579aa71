// The inspector over the software driver with the validation layer: a GUI window drawn over a
// cleared offscreen swap-chain image, nothing drawn before the first frame, the Vulkan result
// report, and which SDL events it consumes.
#include "prism/inspector/inspector.h"

#include "facet_testing/gpu_fixture.h"
#include "facet_testing/offscreen_swap_chain.h"
#include "facet_testing/scoped_working_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using facet_testing::OffscreenSwapChain;
using facet_testing::ScopedWorkingFolder;

class InspectorGpuTest : public facet_testing::GpuTest {
protected:
    // Clears swap-chain image 0 to blue, lets the inspector draw over it and reads it back.
    std::vector<uint8_t> drawOverClear(Prism::Inspector& inspector, OffscreenSwapChain& swapChain) {
        facet::RenderTexture* texture = swapChain.getTexture(0);
        const facet::RenderTexture* attachments[] = {texture};
        facet::RenderFramebufferDesc desc;
        desc.colorAttachments = attachments;
        desc.colorAttachmentsCount = 1;
        std::unique_ptr<facet::RenderFramebuffer> framebuffer = device()->createFramebuffer(desc);
        runOnce([&](facet::RenderCommandList& list) {
            const facet::RenderTextureBarrier toWrite{texture, facet::RenderTextureLayout::COLOR_WRITE};
            list.barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &toWrite, 1);
            list.setFramebuffer(framebuffer.get());
            list.clearColor(0, {0.0f, 0.0f, 1.0f, 1.0f});
            inspector.draw(&list);
        });
        return readTexture(texture, facet::RenderFormat::B8G8R8A8_UNORM, 64, 48, 4);
    }

    static uint32_t pixel(const std::vector<uint8_t>& image, int x, int y) {
        uint32_t p = 0;
        std::memcpy(&p, image.data() + (y * 64 + x) * 4, 4);
        return p;
    }
};

TEST_F(InspectorGpuTest, AWindowIsDrawnOverTheClearAndNothingBeforeTheFirstFrame) {
    ScopedWorkingFolder folder;
    OffscreenSwapChain swapChain(device(), queue());
    Prism::Inspector inspector(device(), &swapChain, Prism::Inspector::Vulkan, nullptr);
    inspector.setIniPath("inspector-test.ini");
    constexpr uint32_t blue = 0xFF0000FF; // bytes B, G, R, A read as a little-endian word

    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    EXPECT_FALSE(inspector.handleSdlEvent(click)) << "no SDL window, no SDL back end";

    const std::vector<uint8_t> before = drawOverClear(inspector, swapChain);
    EXPECT_EQ(inspector.framesDrawn(), 0u);
    EXPECT_EQ(pixel(before, 20, 20), blue);

    inspector.newFrame();
    ImGui::SetNextWindowPos(ImVec2(16, 12));
    ImGui::SetNextWindowSize(ImVec2(32, 24));
    ImGui::Begin("Test window", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::End();
    inspector.endFrame();
    const std::vector<uint8_t> after = drawOverClear(inspector, swapChain);
    EXPECT_EQ(inspector.framesDrawn(), 1u);
    EXPECT_NE(pixel(after, 30, 22), blue) << "inside the window";
    EXPECT_EQ(pixel(after, 4, 4), blue);
    EXPECT_EQ(pixel(after, 60, 44), blue);
}

TEST(InspectorTest, VulkanResultsOtherThanSuccessArePrinted) {
    testing::internal::CaptureStderr();
    Prism::Inspector::reportVulkanResult(0);
    Prism::Inspector::reportVulkanResult(-3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ImGui Vulkan Backend failed with error code 0xFFFFFFFD.\n");
}

TEST(InspectorTest, MouseAndKeysAreConsumedOnlyWhileTheGuiWantsThem) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("inspector", 0, 0, 64, 48, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        ScopedWorkingFolder folder;
        Prism::Inspector inspector(nullptr, nullptr, -1, window);
        inspector.setIniPath("inspector-test.ini");
        struct Case {
            uint32_t type;
            bool wantMouse, wantKeyboard;
            bool consumed;
        };
        const Case cases[] = {
            {SDL_MOUSEMOTION, true, false, true},     {SDL_MOUSEMOTION, false, true, false},
            {SDL_MOUSEBUTTONDOWN, true, false, true}, {SDL_MOUSEBUTTONDOWN, false, true, false},
            {SDL_MOUSEBUTTONUP, true, false, true},   {SDL_MOUSEBUTTONUP, false, false, false},
            {SDL_MOUSEWHEEL, true, false, true},      {SDL_MOUSEWHEEL, false, true, false},
            {SDL_KEYDOWN, false, true, true},         {SDL_KEYDOWN, true, false, false},
            {SDL_KEYUP, false, true, true},           {SDL_KEYUP, true, false, false},
            {SDL_TEXTINPUT, true, true, false},       {SDL_WINDOWEVENT, true, true, false},
        };
        for (const Case& c : cases) {
            SDL_Event event{};
            event.type = c.type;
            if (c.type == SDL_KEYDOWN || c.type == SDL_KEYUP) {
                event.key.keysym.scancode = SDL_SCANCODE_F1;
                event.key.keysym.sym = SDLK_F1;
            } else if (c.type == SDL_MOUSEBUTTONDOWN || c.type == SDL_MOUSEBUTTONUP) {
                event.button.button = SDL_BUTTON_LEFT;
            } else if (c.type == SDL_MOUSEWHEEL) {
                event.wheel.y = 1;
            } else if (c.type == SDL_TEXTINPUT) {
                std::strcpy(event.text.text, "a");
            } else if (c.type == SDL_WINDOWEVENT) {
                event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            }
            ImGuiIO& io = ImGui::GetIO();
            io.WantCaptureMouse = c.wantMouse;
            io.WantCaptureKeyboard = c.wantKeyboard;
            EXPECT_EQ(inspector.handleSdlEvent(event), c.consumed)
                << std::hex << c.type << " mouse " << c.wantMouse << " keyboard " << c.wantKeyboard;
        }
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Runs `body` in a child process: its exit status, or -1 when it had not ended within the limit
// (blocked on a named pipe; it is then killed).
int statusInChild(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(body());
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

// One GUI frame with a window, so that the layout has something of its own; `changed` marks the
// layout changed, as moving the window by the mouse does.
void layoutFrame(Prism::Inspector& inspector, bool changed = false) {
    inspector.newFrame();
    ImGui::SetNextWindowPos(ImVec2(10, 20), ImGuiCond_FirstUseEver);
    ImGui::Begin("Kept");
    ImGui::End();
    if (changed) {
        ImGui::MarkIniSettingsDirty();
    }
    inspector.endFrame();
}

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The layout file is read before the first frame, written when the GUI asks for it (after its
// five seconds of frames) and when the inspector goes, its folder made first, the previous one
// kept as the backup. A named pipe in its place is never opened (the GUI library's own open waited
// on it for good), and a write cut short (a full disk; here the file-size limit) leaves the old
// file whole.
TEST(InspectorLayout, IsKeptThroughTheCrashSafeWriterAndNeverBlocks) {
    ScopedWorkingFolder folder;
    ASSERT_TRUE(folder.valid());
    const std::filesystem::path layout = std::filesystem::path("user") / "layout.ini";
    {
        Prism::Inspector inspector(nullptr, nullptr, -1, nullptr);
        inspector.setIniPath(layout);
        for (int frame = 0; frame < 6 * 60; ++frame) { // six seconds of frames at 1/60 s
            layoutFrame(inspector, frame == 0);
        }
        EXPECT_NE(readAll(layout).find("[Window][Kept]\nPos=10,20\n"), std::string::npos) << readAll(layout);
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path("user") / "layout.ini.bak"));
    {
        Prism::Inspector inspector(nullptr, nullptr, -1, nullptr);
        inspector.setIniPath(layout);
        inspector.newFrame();
        ImGui::Begin("Kept");
        EXPECT_EQ(ImGui::GetWindowPos().x, 10.0f) << "read back before the first frame";
        ImGui::End();
        inspector.endFrame();
    }

    const std::string good = readAll(layout) + std::string(64 * 1024, '\n');
    std::ofstream(layout, std::ios::binary | std::ios::trunc) << good;
    const int cut = statusInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        Prism::Inspector inspector(nullptr, nullptr, -1, nullptr);
        inspector.setIniPath(layout);
        layoutFrame(inspector);
        return 0;
    });
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(readAll(layout), good);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("user") / "layout.ini.temp"));

    ASSERT_EQ(mkfifo("pipe.ini", 0600), 0);
    const int piped = statusInChild([&] {
        Prism::Inspector inspector(nullptr, nullptr, -1, nullptr);
        inspector.setIniPath("pipe.ini");
        layoutFrame(inspector);
        return 0;
    });
    EXPECT_EQ(piped, 0) << "-1: blocked on the pipe";
    EXPECT_EQ(std::filesystem::status("pipe.ini").type(), std::filesystem::file_type::fifo);
}

} // namespace
