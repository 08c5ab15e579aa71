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

#include <cstring>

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
            {SDL_MOUSEMOTION, true, false, true},      {SDL_MOUSEMOTION, false, true, false},
            {SDL_MOUSEBUTTONDOWN, true, false, true},  {SDL_MOUSEBUTTONDOWN, false, true, false},
            {SDL_MOUSEBUTTONUP, true, false, true},    {SDL_MOUSEBUTTONUP, false, false, false},
            {SDL_MOUSEWHEEL, true, false, true},       {SDL_MOUSEWHEEL, false, true, false},
            {SDL_KEYDOWN, false, true, true},          {SDL_KEYDOWN, true, false, false},
            {SDL_KEYUP, false, true, true},            {SDL_KEYUP, true, false, false},
            {SDL_TEXTINPUT, true, true, false},        {SDL_WINDOWEVENT, true, true, false},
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

} // namespace
