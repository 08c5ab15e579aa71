// The VI blit drawn offscreen on the software driver: bars, crop edges, gamma, the filter modes
// and the texels beyond the picture, and when the descriptor sets are rebuilt.
#include "facet_testing/gpu_fixture.h"
#include "facet_testing/offscreen_swap_chain.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/vi_renderer.h"

#include <cstring>
#include <vector>

using namespace Prism;
using facet_testing::GpuTest;

namespace {

constexpr uint32_t TargetW = 64, TargetH = 32;                                  // wider than 4:3
constexpr uint32_t TexW = 40, TexH = 30;                                        // larger than the 32 x 24 picture
// Grey and white read the same in R8G8B8A8 and B8G8R8A8, so the upload needs no channel swap. Blue
// does depend on the order, and is written as the target's B8G8R8A8 words read back.
constexpr uint32_t Grey = 0xFF808080u, White = 0xFFFFFFFFu, Blue = 0xFF0000FFu; // A R G B

VI picture(bool gamma) {
    VI vi;
    // The two values differ in bit 3 alone, so gamma is the one thing that changes between the
    // pictures.
    vi.status = gamma ? 0x301E : 0x3016;
    vi.width = 320;
    vi.hStart = 0x006C02EC;
    // The halves are start and end in half lines: 0x1FF - 0x25 = 474, which makes 237 lines.
    vi.vStart = 0x002501FF; // 237 lines, shown as 240
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

// SetUp leaves a filled source texture and an empty target. Tests then record a render inside a
// RenderWorkerExecution, either through blit(), which also reads the pixels back, or directly when
// only the descriptor set count matters.
class VIBlitTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // A skip in the base SetUp returns from that function only, so without this check the code
        // below would go on without a usable device. TearDown still runs after a skip, and
        // resetting the empty pointers does nothing.
        if (IsSkipped())
            return;
        worker = std::make_unique<RenderWorker>(device(), "VI", facet::RenderCommandListType::DIRECT);
        // Only the swap chain's size is read by the blit.
        swapChain = std::make_unique<facet_testing::OffscreenSwapChain>(device(), queue(), TargetW, TargetH);
        library = std::make_unique<ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonShaders(renderInterface(), device()));
        const auto format = facet::RenderFormat::R8G8B8A8_UNORM;
        source = device()->createTexture(texture2D(TexW, TexH, format));
        // The VI pipelines draw into the swap chain's format.
        target = device()->createTexture(
            texture2D(TargetW, TargetH, facet::RenderFormat::B8G8R8A8_UNORM, facet::RenderTextureFlag::RENDER_TARGET));
        const facet::RenderTexture* colors[] = {target.get()};
        facet::RenderFramebufferDesc fbDesc;
        fbDesc.colorAttachments = colors;
        fbDesc.colorAttachmentsCount = 1;
        framebuffer = device()->createFramebuffer(fbDesc);
        // The picture's 32 x 24 texels are grey; the rest of the texture is white.
        std::vector<uint32_t> texels(TexW * TexH, White);
        // White around the grey shows up any sample taken beyond the picture: an even mix of the
        // two at an edge would give about 0xC0 in place of 0x80, far outside the tolerance of the
        // checks.
        for (uint32_t y = 0; y < 24; y++)
            for (uint32_t x = 0; x < 32; x++)
                texels[y * TexW + x] = Grey;
        auto staging = device()->createBuffer(bufferDesc(texels.size() * 4, facet::RenderHeapType::UPLOAD));
        std::memcpy(staging->map(), texels.data(), texels.size() * 4);
        staging->unmap();
        // Declared after the staging buffer, this is destroyed before it, so the buffer still
        // exists when the execution scope ends.
        RenderWorkerExecution execution(worker.get());
        facet::RenderTextureBarrier toCopy{source.get(), facet::RenderTextureLayout::COPY_DEST};
        worker->commandList->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
        worker->commandList->copyTextureRegion(
            facet::RenderTextureCopyLocation::Subresource(source.get()),
            facet::RenderTextureCopyLocation::PlacedFootprint(staging.get(), format, TexW, TexH, 1, TexW));
    }
    void TearDown() override {
        // The framebuffer goes before the target it was made from, and everything goes before the
        // base TearDown. Left to the destructor, these members would be released only after the
        // base had been torn down.
        framebuffer.reset();
        target.reset();
        source.reset();
        library.reset();
        swapChain.reset();
        worker.reset();
        GpuTest::TearDown();
    }

    // The result holds raw pointers, including the address of vi, so the caller's VI must outlive
    // the render call.
    VIRenderer::BlitParams params(const VI& vi, int32_t filtering) {
        VIRenderer::BlitParams p;
        p.device = device();
        p.commandList = worker->commandList.get();
        p.texture = source.get();
        p.swapChain = swapChain.get();
        p.shaderLibrary = library.get();
        // 320 x 240 scaled by 0.1 is 32 x 24, exactly the grey part of the 40 x 30 texture.
        p.resolutionScale = {0.1f, 0.1f};
        p.textureWidth = TexW;
        p.textureHeight = TexH;
        p.filtering = filtering;
        p.vi = &vi;
        return p;
    }

    // Clears the target to blue, blits and reads the target back.
    std::vector<uint32_t> blit(VIRenderer& renderer, const VI& vi, int32_t filtering, bool& drawn) {
        const auto format = facet::RenderFormat::B8G8R8A8_UNORM;
        auto readback = device()->createBuffer(bufferDesc(TargetW * TargetH * 4, facet::RenderHeapType::READBACK));
        {
            // The block ends the execution before the readback buffer is mapped; reading inside it
            // would come before the copy is done.
            RenderWorkerExecution execution(worker.get());
            auto* list = worker->commandList.get();
            const facet::RenderTextureBarrier draw[] = {{source.get(), facet::RenderTextureLayout::SHADER_READ},
                                                        {target.get(), facet::RenderTextureLayout::COLOR_WRITE}};
            list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, draw, 2);
            list->setFramebuffer(framebuffer.get());
            // Blue occurs neither in the source nor in a black border, so each pixel the blit
            // leaves alone can be told from one it drew.
            list->clearColor(0, facet::RenderColor{0.0f, 0.0f, 1.0f, 1.0f});
            // The copy below is recorded even when render returns false, so a test can check that
            // a refused blit left the target untouched.
            drawn = renderer.render(params(vi, filtering));
            facet::RenderTextureBarrier toRead{target.get(), facet::RenderTextureLayout::COPY_SOURCE};
            list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toRead, 1);
            list->copyTextureRegion(
                facet::RenderTextureCopyLocation::PlacedFootprint(readback.get(), format, TargetW, TargetH, 1, TargetW),
                facet::RenderTextureCopyLocation::Subresource(target.get()));
        }
        std::vector<uint32_t> pixels(TargetW * TargetH);
        std::memcpy(pixels.data(), readback->map(), pixels.size() * 4);
        readback->unmap();
        return pixels;
    }

    std::unique_ptr<facet_testing::OffscreenSwapChain> swapChain;
    std::unique_ptr<RenderWorker> worker;
    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<facet::RenderTexture> source, target;
    std::unique_ptr<facet::RenderFramebuffer> framebuffer;
};

TEST_F(VIBlitTest, PictureIsFittedCroppedAndGammaCorrectedInEveryFilterMode) {
    // 64 x 32 window, picture 32 x 24 texels: k = 4/3, viewport x 10.67 .. 53.33; the scissor
    // keeps columns 11 .. 52 and rows 1 .. 30.
    VIBlitGeometry g;
    ASSERT_TRUE(VIRenderer::computeGeometry(TargetW, TargetH, picture(false), cropRectangleFor(CropRecord{}),
                                            {0.1f, 0.1f}, 1, true, g));
    // The scissor keeps only whole columns: 10.67 becomes 11 and 53.33 becomes 53. Right and
    // bottom are exclusive, which leaves 42 columns and 30 rows. Checking this first keeps an
    // error in the geometry apart from one in the drawing.
    ASSERT_EQ(g.scissor.left, 11);
    ASSERT_EQ(g.scissor.right, 53);
    ASSERT_EQ(g.scissor.top, 1);
    ASSERT_EQ(g.scissor.bottom, 31);
    // With gamma, 0x80 becomes 255 * (128 / 255)^(1 / 2.2), about 186. Filter value 7, outside the
    // 0 to 2 of the other cases, must still draw the picture.
    struct Case {
        int32_t filtering;
        bool gamma;
        uint32_t level; // expected red, green and blue of the picture
    } cases[] = {{0, false, 0x80}, {1, false, 0x80}, {2, false, 0x80}, {1, true, 186}, {7, true, 186}};
    for (const Case& c : cases) {
        VIRenderer renderer;
        bool drawn = false;
        const auto pixels = blit(renderer, picture(c.gamma), c.filtering, drawn);
        ASSERT_TRUE(drawn);
        for (uint32_t y = 0; y < TargetH; y++) {
            for (uint32_t x = 0; x < TargetW; x++) {
                const uint32_t px = pixels[y * TargetW + x];
                const bool inside = x >= 11 && x < 53 && y >= 1 && y < 31;
                if (!inside) {
                    ASSERT_EQ(px, Blue) << "bar or crop at " << x << "," << y << " filter " << c.filtering;
                    continue;
                }
                // Never a texel beyond the picture, never black inside it.
                for (int channel = 0; channel < 3; channel++) {
                    const int value = int((px >> (8 * channel)) & 0xFF);
                    // The tolerance of 2 allows for rounding in the filter and gamma steps. Pixels
                    // outside are compared exactly, since they hold the clear colour unchanged.
                    ASSERT_NEAR(value, int(c.level), 2) << x << "," << y << " filter " << c.filtering;
                }
                ASSERT_EQ(px >> 24, 0xFFu);
            }
        }
    }
}

TEST_F(VIBlitTest, ZeroSizedVIWithBlackBordersRemovedDrawsNothing) {
    VIRenderer renderer;
    VI vi = picture(false);
    vi.width = 0;
    bool drawn = true;
    // With no width there is no picture to fit, so render must report false before it draws
    // anything or builds a descriptor set.
    const auto pixels = blit(renderer, vi, 1, drawn);
    EXPECT_FALSE(drawn);
    for (uint32_t px : pixels)
        ASSERT_EQ(px, Blue);
    EXPECT_EQ(renderer.descriptorSetBuilds(), 0u);
}

TEST_F(VIBlitTest, DescriptorSetIsRebuiltOnlyForAnotherSamplerAndPerFrameInFlight) {
    const VI vi = picture(false);
    VIRenderer single(1);
    // Nothing is cleared or read back here, since only the number of builds matters. Each call is
    // one execution with one render, and so stands for one frame.
    const auto record = [&](VIRenderer& r, int32_t filtering) {
        RenderWorkerExecution execution(worker.get());
        auto* list = worker->commandList.get();
        const facet::RenderTextureBarrier draw[] = {{source.get(), facet::RenderTextureLayout::SHADER_READ},
                                                    {target.get(), facet::RenderTextureLayout::COLOR_WRITE}};
        list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, draw, 2);
        list->setFramebuffer(framebuffer.get());
        EXPECT_TRUE(r.render(params(vi, filtering)));
    };
    record(single, 1);
    EXPECT_EQ(single.descriptorSetBuilds(), 1u);
    record(single, 2); // Linear to pixel scaling: same sampler
    record(single, 1);
    EXPECT_EQ(single.descriptorSetBuilds(), 1u);
    // The count is cumulative: the first of these two calls raises it from 1 to 2, and the second
    // finds its sampler already in place.
    record(single, 0); // Linear to Nearest
    record(single, 0);
    EXPECT_EQ(single.descriptorSetBuilds(), 2u);

    // Two frames in flight: each keeps its own set, rebuilt once each after a change.
    VIRenderer twoFrames(2);
    // Calls 1 and 2 build one set each, and calls 3 and 4 reuse them, giving 2. After the filter
    // change each frame's set is again rebuilt on its own turn, giving 4, because the other
    // frame's set could still be in use by the GPU.
    for (int i = 0; i < 4; i++)
        record(twoFrames, 1);
    EXPECT_EQ(twoFrames.descriptorSetBuilds(), 2u);
    for (int i = 0; i < 4; i++)
        record(twoFrames, 0);
    EXPECT_EQ(twoFrames.descriptorSetBuilds(), 4u);
}

} // namespace
