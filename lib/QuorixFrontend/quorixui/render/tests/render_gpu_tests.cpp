// The render interface on the software driver into an offscreen BGRA8 target, read back; the
// validation layer must stay silent (checked by the fixture after each test).
#include "quorixui/render/render_interface_prism.h"

#include "facet_testing/gpu_fixture.h"

#include <cstring>

namespace {

using namespace facet;

// Side of the square target in pixels. It is also the row length of the read-back copy, so rows
// lie back to back, 128 bytes each.
constexpr std::uint32_t Size = 32;

// Owns the offscreen target, its read-back buffer and the interface under test. A test records one
// frame with frame() and then looks at single pixels with pixel().
class UiGpuTest : public facet_testing::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A skip in the base's SetUp only returns from that function, so without this check the
        // lines below would go on to use the device.
        if (IsSkipped())
            return;
        target = device()->createTexture(
            texture2D(Size, Size, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlag::RENDER_TARGET));
        ASSERT_TRUE(target->isValid());
        const RenderTexture* colors[] = {target.get()};
        RenderFramebufferDesc desc;
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
        framebuffer = device()->createFramebuffer(desc);
        readback = device()->createBuffer(bufferDesc(Size * Size * 4, RenderHeapType::READBACK));
        ui = std::make_unique<quorixui::RmlRenderInterface_Prism_impl>(renderInterface(), device());
    }
    void TearDown() override {
        // The interface works on the base fixture's device, so it is destroyed before the base
        // tears down.
        ui.reset();
        GpuTest::TearDown();
    }

    // Clears the target to `clear`, runs `draw` between frame begin and end, and reads it back.
    void frame(RenderColor clear, const std::function<void()>& draw) {
        runOnce([&](RenderCommandList& list) {
            // The target has to be in the colour-write layout before it is bound and cleared.
            RenderTextureBarrier barrier{target.get(), RenderTextureLayout::COLOR_WRITE};
            list.barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
            list.setFramebuffer(framebuffer.get());
            list.clearColor(0, clear);
            ui->start(&list, Size, Size);
            draw();
            ui->end(&list, framebuffer.get());
            // Only after the interface has ended its frame, which may still write to the target.
            barrier = {target.get(), RenderTextureLayout::COPY_SOURCE};
            list.barriers(RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
            // The destination comes first, then the source.
            list.copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(
                                       readback.get(), RenderFormat::B8G8R8A8_UNORM, Size, Size, 1, Size),
                                   RenderTextureCopyLocation::Subresource(target.get()));
        });
    }

    // The read-back pixel as (r, g, b, a).
    std::array<int, 4> pixel(std::uint32_t x, std::uint32_t y) {
        const auto* bytes = static_cast<const std::uint8_t*>(readback->map());
        // Pixel (8, 4) starts at byte (4 * 32 + 8) * 4 = 544.
        const std::uint8_t* p = bytes + (y * Size + x) * 4;
        // The target stores blue first, so red is byte 2 and blue byte 0. The values are copied
        // out before the buffer is unmapped.
        std::array<int, 4> rgba{p[2], p[1], p[0], p[3]};
        readback->unmap();
        return rgba;
    }

    // The arrays end with this call, while the recorded list runs later, so the interface must
    // have taken the data by the time it returns.
    void quad(float x, float y, float w, float h, trellis::Colourb colour, trellis::TextureHandle texture) {
        trellis::Vertex v[4] = {{{x, y}, colour, {0, 0}},
                                {{x + w, y}, colour, {1, 0}},
                                {{x + w, y + h}, colour, {1, 1}},
                                {{x, y + h}, colour, {0, 1}}};
        int indices[6] = {0, 1, 2, 0, 2, 3};
        ui->RenderGeometry(v, 4, indices, 6, texture, {});
    }

    // Declared before the framebuffer that refers to it, so it is destroyed after it.
    std::unique_ptr<RenderTexture> target;
    std::unique_ptr<RenderFramebuffer> framebuffer;
    std::unique_ptr<RenderBuffer> readback;
    std::unique_ptr<quorixui::RmlRenderInterface_Prism_impl> ui;
};

void expect_near(std::array<int, 4> actual, std::array<int, 4> expected, const char* where) {
    // One step of tolerance per channel, since a blend by 128 / 255 may round either way.
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(actual[i], expected[i], 1) << where << " channel " << i;
    }
}

TEST_F(UiGpuTest, TranslucentWhiteRectangleBlendsOverTheClearColour) {
    frame({0.0f, 0.0f, 1.0f, 1.0f}, [&] { quad(4, 4, 8, 8, {255, 255, 255, 128}, 0); });
    // 255 * 128/255 + background * (1 - 128/255); alpha 128 + 255 * (1 - 128/255).
    expect_near(pixel(8, 8), {128, 128, 255, 255}, "inside");
    expect_near(pixel(20, 20), {0, 0, 255, 255}, "outside");
}

TEST_F(UiGpuTest, GeneratedTextureShowsItsPixels) {
    // 4 x 4 texels drawn 1:1, so every pixel centre samples one texel centre.
    std::uint8_t pixels[4 * 4 * 4];
    // Red climbs by 16 per texel up to 240, so all 16 texels differ and swapped rows or columns
    // would show. Texel 1 is (16, 239, 200).
    for (int i = 0; i < 16; i++) {
        pixels[i * 4 + 0] = std::uint8_t(i * 16);
        pixels[i * 4 + 1] = std::uint8_t(255 - i * 16);
        pixels[i * 4 + 2] = std::uint8_t(i % 2 ? 200 : 30);
        pixels[i * 4 + 3] = 255;
    }
    trellis::TextureHandle handle = 0;
    ASSERT_TRUE(ui->GenerateTexture(handle, pixels, {4, 4}));
    // The first generated texture gets 2: handle 0 draws white, and 1 is not given out here.
    EXPECT_EQ(handle, 2u);
    // White vertices leave the texels' colours as they are.
    frame({0, 0, 0, 1}, [&] { quad(10, 10, 4, 4, {255, 255, 255, 255}, handle); });
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            const int i = y * 4 + x;
            expect_near(pixel(10 + x, 10 + y), {pixels[i * 4], pixels[i * 4 + 1], pixels[i * 4 + 2], 255}, "texel");
        }
    }
}

TEST_F(UiGpuTest, ScissorClipsTheDraw) {
    frame({0, 0, 0, 1}, [&] {
        // Covers x 8..17 and y 4..9; columns 18 and rows 10 are already outside.
        ui->SetScissorRegion(8, 4, 10, 6);
        ui->EnableScissorRegion(true);
        // Opaque, one colour and on whole pixels, so this takes the clear path: the test shows
        // that clears respect the scissor too.
        quad(0, 0, Size, Size, {255, 0, 0, 255}, 0);
        ui->EnableScissorRegion(false);
    });
    expect_near(pixel(8, 4), {255, 0, 0, 255}, "first inside");
    expect_near(pixel(17, 9), {255, 0, 0, 255}, "last inside");
    expect_near(pixel(7, 4), {0, 0, 0, 255}, "left of it");
    expect_near(pixel(18, 9), {0, 0, 0, 255}, "right of it");
    expect_near(pixel(8, 10), {0, 0, 0, 255}, "below it");
}

// An opaque one-colour rectangle on whole pixels is written as a clear of its pixels: it keeps its
// place among the blended draws, and a rectangle on half pixels is still drawn.
TEST_F(UiGpuTest, OpaqueRectanglesKeepTheirPlaceAmongBlendedDraws) {
    // The order shows in the pixels: at (5, 5) green hides the grey beneath it, and at (7, 7) the
    // half-transparent red mixes with that green into (128, 127, 0).
    frame({0, 0, 0, 1}, [&] {
        quad(0, 0, 16, 16, {255, 255, 255, 128}, 0);
        quad(4, 4, 8, 8, {0, 255, 0, 255}, 0);
        quad(6, 6, 4, 4, {255, 0, 0, 128}, 0);
        quad(20.5f, 20, 4, 4, {0, 0, 255, 255}, 0);
        quad(28, 28, 8, 8, {255, 255, 0, 255}, 0); // partly off the frame
    });
    expect_near(pixel(2, 2), {128, 128, 128, 255}, "under the first blend only");
    expect_near(pixel(5, 5), {0, 255, 0, 255}, "the opaque rectangle over it");
    expect_near(pixel(11, 11), {0, 255, 0, 255}, "its last pixel");
    expect_near(pixel(12, 12), {128, 128, 128, 255}, "past it");
    expect_near(pixel(7, 7), {128, 127, 0, 255}, "the blend drawn after it");
    expect_near(pixel(22, 21), {0, 0, 255, 255}, "inside the half-pixel rectangle");
    // The centre of pixel 24 lies at 24.5, exactly on the right edge, which rasterization leaves
    // out.
    expect_near(pixel(24, 21), {0, 0, 0, 255}, "past its right edge at 24.5");
    expect_near(pixel(31, 31), {255, 255, 0, 255}, "the frame's last pixel");
    expect_near(pixel(27, 27), {0, 0, 0, 255}, "before the clipped rectangle");
}

// A UI whose first draw covers the frame opaquely is kept from its second identical frame on and
// copied onto later identical frames; any change draws it anew, and a UI that leaves the frame's
// own pixels showing is always drawn over them.
TEST_F(UiGpuTest, AnUnchangedUiLandsOnEveryFrameAndAChangedOneIsDrawnAnew) {
    if (ui->is_multisampled()) {
        GTEST_SKIP() << "the multisampled UI composites its own target; the recording device's tests see that path";
    }
    // The same backdrop each time, with only the blended quad's place depending on x, so a new x
    // makes a changed UI.
    const auto covered = [&](float x) {
        quad(0, 0, Size, Size, {0, 0, 255, 255}, 0);
        quad(x, 4, 8, 8, {255, 255, 255, 128}, 0);
    };
    const RenderColor red{1.0f, 0.0f, 0.0f, 1.0f}, green{0.0f, 1.0f, 0.0f, 1.0f};
    // The first frame is drawn, the second is drawn into the layer and the third is only copied,
    // hence one reuse. The clear colour alternates, so leftovers of the frame's own pixels would
    // be seen.
    for (int i = 0; i < 3; i++) {
        frame(i % 2 ? red : green, [&] { covered(4); });
        expect_near(pixel(8, 8), {128, 128, 255, 255}, "the UI's blend");
        expect_near(pixel(20, 8), {0, 0, 255, 255}, "the UI's backdrop, not the frame's");
    }
    EXPECT_EQ(ui->reused_frame_count(), 1u);
    // The quad now spans 16..23, so pixel 20 is inside it and pixel 8 shows the backdrop. A stale
    // layer would have them the other way round.
    frame(red, [&] { covered(16); });
    EXPECT_EQ(ui->reused_frame_count(), 1u);
    expect_near(pixel(8, 8), {0, 0, 255, 255}, "where the blend was");
    expect_near(pixel(20, 8), {128, 128, 255, 255}, "where it went");

    // Without the backdrop, three equal frames in a row must still be drawn, as each lies over a
    // different clear colour.
    for (int i = 0; i < 3; i++) {
        frame(i % 2 ? red : green, [&] { quad(4, 4, 8, 8, {255, 255, 255, 128}, 0); });
        expect_near(pixel(20, 8), i % 2 ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 255, 0, 255},
                    "the frame's own pixels beside an uncovering UI");
    }
    EXPECT_EQ(ui->reused_frame_count(), 1u);
}

TEST_F(UiGpuTest, GrownBuffersAndReleasedTexturesSurviveTheirFrame) {
    std::uint8_t red[4] = {255, 0, 0, 255};
    trellis::TextureHandle handle = 0;
    ASSERT_TRUE(ui->GenerateTexture(handle, red, {1, 1}));
    frame({0, 0, 0, 1}, [&] {
        // At 80 bytes a quad, 128 of them fill the first 10240 bytes and the next one needs a
        // larger buffer.
        for (int i = 0; i < 200; i++) { // 16000 vertex bytes: the buffer grows mid-frame
            // Textured, so each of them is really drawn; an untextured opaque quad would become a
            // clear.
            quad(float(i % Size), 0, 1, 1, {255, 255, 255, 255}, handle);
        }
        quad(0, 20, 4, 4, {255, 255, 255, 255}, handle);
        // Released while the list is still being recorded, so the texture has to stay alive until
        // the draws that use it have run.
        ui->ReleaseTexture(handle);
    });
    expect_near(pixel(5, 0), {255, 0, 0, 255}, "early draw");
    expect_near(pixel(1, 21), {255, 0, 0, 255}, "late draw");
}

} // namespace
