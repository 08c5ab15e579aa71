// VI blit arithmetic: fit, centring, crop, video size and push constants, and the blit trace.
#include "prism/gpu/vi_renderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace Prism;

namespace {

// 320 pixels wide, `halfLines` half-lines high, 16-bit, scale 1 vertically.
VI picture(uint32_t halfLines, uint32_t status = 0x3016) {
    // Each test gets a fresh copy from here, so changing one register in a test cannot leak into
    // another.
    VI vi;
    vi.status = status;
    vi.width = 320;
    // The horizontal span is 0x2EC - 0x6C = 748 - 108 = 640, and an xScale of 0x200 is half of 1.0
    // (0x400), which gives the 320 pixels.
    vi.hStart = 0x006C02EC;
    // The start stays at 37 and only the end moves. 474 half-lines are 237 lines, which fbSize()
    // reports as 240; 948 half-lines are 474 lines, reported as 476.
    vi.vStart = (37u << 16) | (37u + halfLines);
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

const VI::Rect defaultCrop = cropRectangleFor(CropRecord{});

// The first case traced: 1080 lines at 4:3 are 1440 wide, leaving (1920 - 1440) / 2 = 240 on each
// side. The crop is a fraction of the viewport, not of the window: left 240 + 0.0125 * 1440 = 258,
// right 258 + 0.975 * 1440 = 1662, top 1080 / 60 = 18, bottom 18 + 0.95 * 1080 = 1044.
TEST(VIRendererTest, ViewportAndScissorFitTheWindow) {
    struct Case {
        uint32_t width, height;
        float scale;
        uint32_t downsample;
        facet::RenderViewport viewport;
        facet::RenderRect scissor;
    } cases[] = {
        // 16:9: bars left and right.
        {1920, 1080, 1.0f, 1, {240, 0, 1440, 1080, 0, 1}, {258, 18, 1662, 1044}},
        // Exactly 4:3: no bars, the crop alone.
        {640, 480, 1.0f, 1, {0, 0, 640, 480, 0, 1}, {8, 8, 632, 464}},
        // Narrower than 4:3: bars above and below.
        {640, 960, 1.0f, 1, {0, 240, 640, 480, 0, 1}, {8, 248, 632, 704}},
        // A scaled and downsampled target gives the same fit.
        {1920, 1080, 4.0f, 2, {240, 0, 1440, 1080, 0, 1}, {258, 18, 1662, 1044}},
    };
    for (const Case& c : cases) {
        VIBlitGeometry g;
        ASSERT_TRUE(VIRenderer::computeGeometry(c.width, c.height, picture(474), defaultCrop, {c.scale, c.scale},
                                                c.downsample, true, g));
        const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height);
        EXPECT_NEAR(g.viewport.x, c.viewport.x, 1e-3) << at;
        EXPECT_NEAR(g.viewport.y, c.viewport.y, 1e-3) << at;
        EXPECT_NEAR(g.viewport.width, c.viewport.width, 1e-3) << at;
        EXPECT_NEAR(g.viewport.height, c.viewport.height, 1e-3) << at;
        EXPECT_EQ(g.viewport.minDepth, 0.0f);
        EXPECT_EQ(g.viewport.maxDepth, 1.0f);
        // The scissor gets no tolerance, so a crop edge that rounds to the neighbouring pixel
        // fails.
        EXPECT_EQ(g.scissor.left, c.scissor.left) << at;
        EXPECT_EQ(g.scissor.top, c.scissor.top) << at;
        EXPECT_EQ(g.scissor.right, c.scissor.right) << at;
        EXPECT_EQ(g.scissor.bottom, c.scissor.bottom) << at;
    }
}

TEST(VIRendererTest, VideoSizeFollowsTheVIHeightOnlyWithoutBlackBorders) {
    VIBlitGeometry g;
    ASSERT_TRUE(VIRenderer::computeGeometry(1920, 1080, picture(474), defaultCrop, {1, 1}, 1, true, g));
    EXPECT_EQ(picture(474).fbSize(), (VI::Size{320, 240}));
    EXPECT_NEAR(g.videoSize.x, 320.0f, 1e-3);
    EXPECT_EQ(g.videoSize.y, 240.0f);

    ASSERT_TRUE(VIRenderer::computeGeometry(1920, 1080, picture(948), defaultCrop, {1, 1}, 1, true, g));
    EXPECT_EQ(picture(948).fbSize().height, 476u);
    // The width is derived from the height to keep 4:3: 476 * 4 / 3 = 634.6667, although the VI
    // itself is 320 wide.
    EXPECT_NEAR(g.videoSize.x, 634.6667f, 1e-3);
    EXPECT_EQ(g.videoSize.y, 476.0f);
    // The push constants carry the VI size whatever the borders setting.
    EXPECT_EQ(g.constants.videoResolution.x, 320.0f);
    EXPECT_EQ(g.constants.videoResolution.y, 476.0f);

    // With the flag false the video size stays 320x240 however tall the VI picture is. Scale 2
    // over downsample 4 is a factor of 0.5, so scaledSize.x is 160 and the push constants hold 320
    // * 0.5 = 160 and 476 * 0.5 = 238.
    ASSERT_TRUE(VIRenderer::computeGeometry(1920, 1080, picture(948), defaultCrop, {2, 2}, 4, false, g));
    EXPECT_EQ(g.videoSize.x, 320.0f);
    EXPECT_EQ(g.videoSize.y, 240.0f);
    EXPECT_EQ(g.scaledSize.x, 160.0f);
    EXPECT_EQ(g.constants.videoResolution.x, 160.0f);
    EXPECT_EQ(g.constants.videoResolution.y, 238.0f);
}

TEST(VIRendererTest, GammaBitGivesTheExactExponent) {
    VIBlitGeometry g;
    ASSERT_TRUE(VIRenderer::computeGeometry(64, 48, picture(474), defaultCrop, {1, 1}, 1, true, g));
    EXPECT_EQ(g.constants.gamma, 1.0f);
    ASSERT_TRUE(VIRenderer::computeGeometry(64, 48, picture(474, 0x301E), defaultCrop, {1, 1}, 1, true, g));
    // The float's bits are compared because EXPECT_FLOAT_EQ accepts values up to four steps away,
    // which would hide a change in how the exponent is computed.
    uint32_t bits = 0;
    std::memcpy(&bits, &g.constants.gamma, 4);
    EXPECT_EQ(bits, 0x3EE8BA2Eu);
}

TEST(VIRendererTest, NothingToDrawIsRefusedInsteadOfDividingByZero) {
    VIBlitGeometry g;
    VI blank = picture(474);
    // A zero width makes fbSize() 0x0, so a video size taken from the VI has no height to divide
    // by.
    blank.width = 0;
    EXPECT_FALSE(VIRenderer::computeGeometry(1920, 1080, blank, defaultCrop, {1, 1}, 1, true, g));
    // The same blank VI is accepted here because the video size is then the fixed 320x240.
    EXPECT_TRUE(VIRenderer::computeGeometry(1920, 1080, blank, defaultCrop, {1, 1}, 1, false, g));
    EXPECT_FALSE(VIRenderer::computeGeometry(0, 1080, picture(474), defaultCrop, {1, 1}, 1, true, g));
    // One zero scale component is enough for a refusal, even when the other is valid.
    EXPECT_FALSE(VIRenderer::computeGeometry(1920, 1080, picture(474), defaultCrop, {0, 1}, 1, true, g));
    // A downsample of 0 counts as 1.
    ASSERT_TRUE(VIRenderer::computeGeometry(1920, 1080, picture(474), defaultCrop, {1, 1}, 0, true, g));
    EXPECT_EQ(g.scaledSize.y, 240.0f);
    facet::RenderViewport viewport;
    facet::RenderRect scissor;
    EXPECT_FALSE(VIRenderer::computeViewportAndScissor(nullptr, picture(474), {1, 1}, 1, true, viewport, scissor));
}

TEST(VIRendererTest, TraceWritesTheFirstAndEveryHundredTwentiethBlit) {
    VIBlitTrace trace;
    trace.enabled = true;
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    VIPushConstants c;
    c.videoResolution = {320, 240};
    c.textureResolution = {640, 480};
    c.gamma = 0.45454544f;
    // 241 is the smallest count that reaches a third line: blits 1, 121 and 241 are written.
    for (int i = 0; i < 241; i++)
        trace.record(out, {320, 240}, c);
    // The stream was last written to, and C requires a reposition before it may be read.
    std::rewind(out);
    char line[256];
    std::string text;
    while (std::fgets(line, sizeof(line), out))
        text += line;
    std::fclose(out);
    // Gamma is printed without decimals, so 0.45454544 shows as 0.
    EXPECT_EQ(text, "[jtn][viblit#1] vi.fbSize=320x240 videoRes=(320,240) texRes=(640,480) gamma=0\n"
                    "[jtn][viblit#121] vi.fbSize=320x240 videoRes=(320,240) texRes=(640,480) gamma=0\n"
                    "[jtn][viblit#241] vi.fbSize=320x240 videoRes=(320,240) texRes=(640,480) gamma=0\n");

    // A trace starts disabled. It must then return before using the stream, which is null here,
    // and before counting the blit.
    VIBlitTrace off;
    off.record(nullptr, {320, 240}, c);
    EXPECT_EQ(off.count, 0u);
}

} // namespace
