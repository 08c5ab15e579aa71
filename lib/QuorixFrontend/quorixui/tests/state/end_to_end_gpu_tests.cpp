// The whole UI on the software driver: init_ui with the real device and a window on SDL's dummy driver, a
// context of three buttons in a column, D-pad presses queued from another thread, draw_ui into an offscreen
// BGRA8 framebuffer, and the read-back showing the focused button in its focus colour.
#include "quorixui/basic_elements.h"
#include "quorixui/menu_input.h"
#include "quorixui/theme.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"
#include "quorixui/ui_tasks.h"

#include "facet_testing/gpu_fixture.h"
#include "trellis/trellis.h"

#include <SDL.h>

#include <array>
#include <thread>

namespace {

using namespace facet;

// Runs the UI from queued input to finished pixels on a real render device. The fixture sets up a
// hidden window, the UI and an offscreen target; each frame call draws the UI into that target and
// copies it to a buffer the CPU can read. The test moves focus with a D-pad press queued on a
// second thread, then compares button backgrounds from the last copy. The target's size also fixes
// the row length of the read-back, so both constants serve drawing and pixel lookup.
constexpr std::uint32_t Width = 400;
constexpr std::uint32_t Height = 540;

class UiEndToEndTest : public facet_testing::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before the device is used.
        if (IsSkipped())
            return;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window = SDL_CreateWindow("ui", 0, 0, static_cast<int>(Width), static_cast<int>(Height), SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        // The window, hooks and font are handed over before init_ui, which starts the UI with them
        // in place.
        quorixui::set_ui_window(window);
        quorixui::set_frontend_hooks({});
        quorixui::register_primary_font("InterVariable.ttf", "Inter Variable");
        quorixui::init_ui(renderInterface(), device());

        target = device()->createTexture(
            texture2D(Width, Height, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
        ASSERT_TRUE(target->isValid());
        const RenderTexture* colors[] = {target.get()};
        RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        framebuffer = device()->createFramebuffer(desc);
        // Four bytes per pixel with no row padding: 400 * 540 * 4 = 864000 bytes.
        readback = device()->createBuffer(bufferDesc(Width * Height * 4, RenderHeapType::READBACK));
    }
    void TearDown() override {
        // The UI goes first, while its window and device still exist; the framebuffer is then
        // released before the texture it refers to.
        quorixui::shutdown_ui();
        quorixui::set_ui_window(nullptr);
        readback.reset();
        framebuffer.reset();
        target.reset();
        // GoogleTest runs TearDown even when SetUp skipped or stopped early, so the window may
        // still be null.
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GpuTest::TearDown();
    }

    void frame() {
        runOnce([&](RenderCommandList& list) {
            // The texture must be in the colour-write layout for the clear and the drawing, and is
            // moved to copy-source before it is read.
            RenderTextureBarrier barrier{target.get(), RenderTextureLayout::COLOR_WRITE};
            list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
            list.setFramebuffer(framebuffer.get());
            list.clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
            quorixui::draw_ui(&list, framebuffer.get());
            barrier = {target.get(), RenderTextureLayout::COPY_SOURCE};
            list.barriers(RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
            list.copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(
                                       readback.get(), RenderFormat::B8G8R8A8_UNORM, Width, Height, 1, Width),
                                   RenderTextureCopyLocation::Subresource(target.get()));
        });
    }

    // The read-back pixel as (r, g, b, a).
    std::array<int, 4> pixel(int x, int y) {
        const auto* bytes = static_cast<const std::uint8_t*>(readback->map());
        // Rows are Width pixels long, so pixel (10, 2) starts at byte (2 * 400 + 10) * 4 = 3240.
        const std::uint8_t* p = bytes + (static_cast<std::size_t>(y) * Width + x) * 4;
        // The texture stores blue first, so bytes 2 and 0 trade places to give red, green, blue.
        std::array<int, 4> rgba{p[2], p[1], p[0], p[3]};
        readback->unmap();
        return rgba;
    }

    // A pixel of the button's background, left of its centred label.
    std::array<int, 4> background_of(quorixui::Element* button) {
        const trellis::Element* base = button->get_base();
        const trellis::Vector2f at = base->GetAbsoluteOffset();
        // Five pixels in from the left edge and halfway down.
        return pixel(static_cast<int>(at.x + 5), static_cast<int>(at.y + base->GetOffsetHeight() / 2));
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<RenderTexture> target;
    std::unique_ptr<RenderFramebuffer> framebuffer;
    std::unique_ptr<RenderBuffer> readback;
};

TEST_F(UiEndToEndTest, DpadFromAnotherThreadFocusesTheSecondButton) {
    using namespace quorixui;
    ContextId context = create_context();
    context.open();
    auto* list =
        context.create_element<Container>(context.get_root_element(), FlexDirection::Column, JustifyContent::FlexStart);
    list->set_gap(16);
    list->set_padding(16);
    Button* buttons[3];
    for (int i = 0; i < 3; ++i)
        buttons[i] = context.create_element<Button>(list, "Button " + std::to_string(i + 1));
    context.close();
    show_context(context);
    frame(); // lays the buttons out
    // The task captures the test's locals by reference, so it has to run before they go; the frame
    // call right after takes care of that.
    queue_ui_task([&] {
        context.open();
        buttons[0]->focus();
        context.close();
    });
    frame();
    ASSERT_EQ(trellis::GetContext("main")->GetFocusElement(), buttons[0]->get_base());

    std::thread input([] {
        SDL_Event e{};
        e.type = SDL_CONTROLLERBUTTONDOWN;
        e.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
        quorixui::queue_event(e);
        // Only the type changes; the event still names the D-pad's down button, so this releases
        // what was pressed.
        e.type = SDL_CONTROLLERBUTTONUP;
        quorixui::queue_event(e);
    });
    // Joining first makes sure that both events are queued before the next frame is drawn.
    input.join();
    frame();
    frame();
    EXPECT_EQ(trellis::GetContext("main")->GetFocusElement(), buttons[1]->get_base());

    const auto first = background_of(buttons[0]);
    const auto second = background_of(buttons[1]);
    const auto third = background_of(buttons[2]);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(first[c], third[c], 1) << "unfocused buttons look alike, channel " << c;
    int difference = 0;
    for (int c = 0; c < 3; ++c)
        difference += std::abs(second[c] - first[c]);
    // Matching buttons may differ by 1 in each of three channels, 3 in total, so a sum above 6
    // can't be rounding alone.
    EXPECT_GT(difference, 6) << "the focused button shows its focus colour";
    EXPECT_NE(first, (std::array<int, 4>{0, 0, 0, 255})) << "the buttons were drawn";
}

} // namespace
