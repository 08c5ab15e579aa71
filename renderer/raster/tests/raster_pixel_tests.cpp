// Raster pixels on the software driver: each case is drawn with the ubershader and with the
// specialised pipeline of its key; both must agree within 1/255 and give the expected pixels.
#include "raster_harness.h"

#include "facet_testing/gpu_fixture.h"
#include "prism/hle/render_flags.h"

#include <cstdlib>
#include <random>
#include <set>

using namespace Prism;
using facet_testing::GpuTest;
using raster_testing::Draw;
using raster_testing::Harness;

namespace {

constexpr uint32_t W = 16, H = 4;
constexpr uint32_t Perspective = 1u << 19, CopyMode = 2u << 20;
constexpr uint32_t ForceBlend = 1u << 14;
constexpr uint32_t BaseFlags = RenderFlag::SmoothShade | RenderFlag::NoN | RenderFlag::Upscale;

// Both combiner cycles set to (A - B) x C + D for colour and alpha.
void setCombiner(RenderParams& p, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t aa, uint32_t ab, uint32_t ac,
                 uint32_t ad) {
    p.ccL = (a << 20) | (c << 15) | (aa << 12) | (ac << 9) | (a << 5) | c;
    p.ccH = (b << 28) | (b << 24) | (aa << 21) | (ac << 18) | (d << 15) | (ab << 12) | (ad << 9) | (d << 6) |
            (ab << 3) | ad;
}

// Colour selectors: 1 texel 0, 3 primitive, 4 shade, 5 environment; A/B 8 zero, C 16 zero, D 7 zero.
constexpr uint32_t ZeroA = 8, ZeroC = 16, ZeroD = 7, AlphaZero = 7;

uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}
uint32_t channel(uint32_t px, int c) {
    return (px >> (8 * c)) & 0xFF;
}

// 4 x 4 texels: red 10 + 60 x, green 10 + 60 y, blue 0, alpha 255.
std::vector<uint32_t> gradient() {
    std::vector<uint32_t> t;
    for (uint32_t y = 0; y < 4; y++)
        for (uint32_t x = 0; x < 4; x++)
            t.push_back(rgba(10 + 60 * x, 10 + 60 * y, 0, 255));
    return t;
}

class RasterPixelTest : public GpuTest {
protected:
    // One harness for the suite: the ubershader's pipelines take long to build on the software driver.
    static void SetUpTestSuite() {
        if (device() != nullptr) {
            harness = std::make_unique<Harness>(renderInterface(), device(), queue(), W, H, gradient());
        }
    }
    static void TearDownTestSuite() { harness.reset(); }
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(harness && harness->valid());
    }

    Draw shadeDraw(const float color[4]) {
        Draw d;
        d.params.omH = Perspective;
        d.params.flags = BaseFlags;
        setCombiner(d.params, ZeroA, ZeroA, ZeroC, 4, AlphaZero, AlphaZero, AlphaZero, 4);
        d.vertices = raster_testing::quad(0, 0, W, H, color);
        return d;
    }

    // One texel-0 draw over row 0 whose pixel i samples texel column i - 1.
    Draw textureDraw(uint32_t cms, int32_t masks) {
        const float white[4] = {1, 1, 1, 1};
        Draw d;
        d.params.omH = Perspective;
        d.params.flags = BaseFlags | RenderFlag::UsesTexel0 | (cms << 9) | (2u << 11);
        setCombiner(d.params, ZeroA, ZeroA, ZeroC, 1, AlphaZero, AlphaZero, AlphaZero, 1);
        d.vertices = raster_testing::quad(0, 0, W, H, white, -1.0f, 0.5f, W - 1.0f, 0.5f);
        RDPTile t;
        t.shifts = t.shiftt = 1.0f;
        t.lrs = t.lrt = 12.0f;
        t.masks = uint32_t(masks);
        d.tiles = {t};
        GPUTileFields g;
        g.textureDimensions[0] = g.textureDimensions[1] = 4.0f;
        d.gpuTiles = {g};
        return d;
    }

    // Draws with both pipelines, checks that they agree within 1/255 and returns the ubershader's.
    std::vector<uint32_t> both(const Draw& d, uint32_t clear = 0) {
        const auto uber = harness->render(d, false, clear);
        const auto special = harness->render(d, true, clear);
        EXPECT_EQ(uber.size(), size_t(W) * H);
        EXPECT_EQ(special.size(), size_t(W) * H);
        if (uber.size() != special.size())
            return {};
        for (size_t i = 0; i < uber.size(); i++) {
            for (int c = 0; c < 4; c++) {
                EXPECT_LE(std::abs(int(channel(uber[i], c)) - int(channel(special[i], c))), 1)
                    << "pixel " << i << " channel " << c;
            }
        }
        return uber;
    }

    static std::unique_ptr<Harness> harness;
};

std::unique_ptr<Harness> RasterPixelTest::harness;

TEST_F(RasterPixelTest, ShadeAndPrimitiveCombiners) {
    const float shade[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    const auto s = both(shadeDraw(shade));
    ASSERT_FALSE(s.empty());
    for (uint32_t px : s) {
        EXPECT_NEAR(int(channel(px, 0)), 51, 1);
        EXPECT_NEAR(int(channel(px, 1)), 102, 1);
        EXPECT_NEAR(int(channel(px, 2)), 153, 1);
        EXPECT_EQ(channel(px, 3), 7u); // coverage clamped to 7 / 255
    }
    Draw prim = shadeDraw(shade);
    setCombiner(prim.params, ZeroA, ZeroA, ZeroC, 3, AlphaZero, AlphaZero, AlphaZero, 3);
    prim.rdp.primColor = {1.0f, 0.0f, 0.5f, 1.0f};
    const auto p = both(prim);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[5] & 0xFFFFFF, rgba(255, 0, 128, 0) & 0xFFFFFF);
}

TEST_F(RasterPixelTest, TexelZeroUnderClampAndMirror) {
    // Clamp: columns -1 .. 14 read 0, 0, 1, 2, 3, 3, ...
    const auto clamp = both(textureDraw(2, 0));
    ASSERT_FALSE(clamp.empty());
    for (uint32_t i = 0; i < W; i++) {
        const int x = std::clamp(int(i) - 1, 0, 3);
        EXPECT_EQ(channel(clamp[i], 0), uint32_t(10 + 60 * x)) << i;
        EXPECT_EQ(channel(clamp[i], 1), 10u) << i;
    }
    // Mirror with mask 4: x = -1 reads 0, then 0, 1, 2, 3, 3, 2, 1, 0.
    const auto mirror = both(textureDraw(1, 4));
    ASSERT_FALSE(mirror.empty());
    const int expected[9] = {0, 0, 1, 2, 3, 3, 2, 1, 0};
    for (uint32_t i = 0; i < 9; i++) {
        EXPECT_EQ(channel(mirror[i], 0), uint32_t(10 + 60 * expected[i])) << "x = " << int(i) - 1;
    }
}

TEST_F(RasterPixelTest, CopyModeOutputsTexelZero) {
    Draw d = textureDraw(2, 0);
    d.params.omH |= CopyMode;
    setCombiner(d.params, ZeroA, ZeroA, ZeroC, 4, AlphaZero, AlphaZero, AlphaZero, 4); // ignored in copy mode
    const auto px = both(d);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(channel(px[3], 0), 10u + 60 * 2);
}

TEST_F(RasterPixelTest, ForceBlendAlphaBlendsOverMemory) {
    const float red[4] = {1.0f, 0.0f, 0.0f, 0.25f};
    Draw d = shadeDraw(red);
    // P0 = combined, A0 = combined alpha, M0 = memory, B0 = 1 - A.
    d.params.omL = ForceBlend | (1u << 22);
    const auto px = both(d, rgba(0, 0, 255, 255));
    ASSERT_FALSE(px.empty());
    EXPECT_NEAR(int(channel(px[0], 0)), 64, 1);
    EXPECT_EQ(channel(px[0], 1), 0u);
    EXPECT_NEAR(int(channel(px[0], 2)), 191, 1);
}

TEST_F(RasterPixelTest, CoverageDestinationAndAlphaCompare) {
    const float shade[4] = {0.5f, 0.5f, 0.5f, 0.2f};
    Draw full = shadeDraw(shade);
    full.params.omL = 2u << 8;
    const auto f = both(full, rgba(0, 0, 0, 100));
    ASSERT_FALSE(f.empty());
    EXPECT_EQ(channel(f[0], 3), 7u);
    Draw save = shadeDraw(shade);
    save.params.omL = 3u << 8; // alpha added to the target's: 0 + 0
    const auto s = both(save, rgba(0, 0, 0, 0));
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(channel(s[0], 3), 0u);
    // Mode 1 discards alpha 0.2 below the blend colour's 0.5: the clear colour stays.
    Draw compare = shadeDraw(shade);
    compare.params.omL = 1u;
    compare.rdp.blendColor = {0.0f, 0.0f, 0.0f, 0.5f};
    const auto c = both(compare, rgba(9, 8, 7, 6));
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0], rgba(9, 8, 7, 6));
}

TEST_F(RasterPixelTest, CombinedChannelsWrapBeforeClamping) {
    // (env - prim) x shade + env = 2 env - prim: red -0.6, green 1.6, blue 0.5.
    const float one[4] = {1, 1, 1, 1};
    Draw d = shadeDraw(one);
    setCombiner(d.params, 5, 3, 4, 5, AlphaZero, AlphaZero, AlphaZero, 4);
    d.rdp.envColor = {0.0f, 0.8f, 0.25f, 1.0f};
    d.rdp.primColor = {0.6f, 0.0f, 0.0f, 1.0f};
    const auto px = both(d);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(channel(px[0], 0), 255u);
    EXPECT_EQ(channel(px[0], 1), 0u);
    EXPECT_NEAR(int(channel(px[0], 2)), 128, 1);
}

TEST_F(RasterPixelTest, OpaqueHighlightIsOutputExactly) {
    const float shade[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    Draw d = shadeDraw(shade);
    d.highlightColor = 0x10E030FFu;
    const auto px = both(d);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(px[0], rgba(0x10, 0xE0, 0x30, 0xFF));
}

} // namespace

namespace {

// Noise x shade with shade one: every pixel shows its own random value, including row 0 and
// column 0 of the first frame and draw, where a product of the seed values would be 0 throughout.
TEST_F(RasterPixelTest, NoiseDiffersAlongRowZeroAndColumnZero) {
    const float one[4] = {1, 1, 1, 1};
    Draw d = shadeDraw(one);
    setCombiner(d.params, 7, ZeroA, 4, ZeroD, AlphaZero, AlphaZero, AlphaZero, 4);
    const auto px = both(d);
    ASSERT_FALSE(px.empty());
    std::set<uint32_t> row, column;
    for (uint32_t x = 0; x < W; x++)
        row.insert(px[x] & 0xFFFFFF);
    for (uint32_t y = 0; y < H; y++)
        column.insert(px[y * W] & 0xFFFFFF);
    EXPECT_GT(row.size(), W / 2);
    EXPECT_EQ(column.size(), size_t(H));
}

} // namespace

namespace {

// Random combiner, blender and texture states: the ubershader and the specialised pipeline of
// each key give the same pixels.
TEST_F(RasterPixelTest, RandomKeysAgreeBetweenUbershaderAndSpecialisedPipeline) {
    std::mt19937 rng(138);
    for (int i = 0; i < 12; i++) {
        Draw d = textureDraw(rng() & 3u, (rng() & 1u) ? 4 : 0);
        d.params.ccL = rng();
        d.params.ccH = rng();
        d.params.omL = rng() & ~(3u << 10); // no decal: the background depth is 0 here
        d.params.omH = (rng() & ~(3u << 20)) | ((rng() & 1u) << 20) | Perspective;
        const uint32_t keep = RenderFlag::Rectangle | RenderFlag::Culling | RenderFlag::DynamicTiles |
                              RenderFlag::RawTMEM | RenderFlag::HDR | (3u << 30);
        d.params.flags = (rng() & ~keep) | RenderFlag::NoN;
        for (uint32_t s : {19u, 23u}) {
            d.params.flags &= ~(15u << s);
            d.params.flags |= (rng() % 10) << s;
        }
        d.rdp.primColor = {0.3f, 0.6f, 0.9f, 0.5f};
        d.rdp.envColor = {0.8f, 0.1f, 0.4f, 0.7f};
        d.rdp.blendColor = {0.2f, 0.2f, 0.7f, 0.1f};
        d.rdp.fogColor = {0.5f, 0.9f, 0.1f, 0.6f};
        d.rdp.primLOD = {0.25f, 0.0f};
        d.rdp.convertK[4] = 40;
        d.rdp.convertK[5] = 200;
        SCOPED_TRACE(testing::Message() << "key " << i);
        both(d, rgba(30, 60, 90, 120));
    }
}

} // namespace
