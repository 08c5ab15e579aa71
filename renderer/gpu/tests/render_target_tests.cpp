// Render targets, their sizes within the device's limit, the render target manager, the
// framebuffer storage cache and the texture pool.
#include "facet_testing/gpu_fixture.h"

#include "prism/gpu/render_target_manager.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/texture_pool.h"

using namespace Prism;
using facet_testing::GpuTest;

namespace {

// Follows render targets from sizing through the objects that hold or refer to them: the manager
// that hands them out by key, the cache of framebuffers built on them, and the pool of reusable
// textures. The fixture supplies a worker, through which textures are created and commands
// recorded. Size arithmetic is tested apart, in plain tests that need no device. Several checks
// compare pointers, ids or generations, because what matters there is whether an object was kept
// or replaced.
class RenderTargetTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // Skipping in the base SetUp does not end this function, and creating the worker needs a
        // device.
        if (IsSkipped())
            return;
        worker = std::make_unique<RenderWorker>(device(), "Targets", facet::RenderCommandListType::DIRECT);
    }
    void TearDown() override {
        // The worker was made from the device, so it must be gone before the base teardown.
        worker.reset();
        GpuTest::TearDown();
    }
    std::unique_ptr<RenderWorker> worker;
};

TEST_F(RenderTargetTest, GrowsOnlyAndKeepsItsTexturesOtherwise) {
    RenderTarget target(0x100000, RenderTarget::Color, {}, false);
    EXPECT_TRUE(target.isEmpty());
    EXPECT_TRUE(target.resize(worker.get(), 320, 240));
    // Each axis keeps its larger value: 320 x 240 followed by 640 x 120 gives 640 x 240.
    EXPECT_TRUE(target.resize(worker.get(), 640, 120));
    EXPECT_EQ(target.width, 640u);
    EXPECT_EQ(target.height, 240u);
    const auto* texture = target.texture.get();
    // The generation is compared along with the pointer, as a new texture could be allocated at
    // the old address.
    const uint64_t generation = target.generation;
    EXPECT_FALSE(target.resize(worker.get(), 320, 240));
    EXPECT_EQ(target.texture.get(), texture);
    EXPECT_EQ(target.generation, generation);
    EXPECT_EQ(target.format, facet::RenderFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(target.getResolvedTexture(), target.texture.get());

    RenderTarget hdr(0, RenderTarget::Color, {}, true);
    hdr.resize(worker.get(), 8, 8);
    EXPECT_EQ(hdr.format, facet::RenderFormat::R16G16B16A16_UNORM);
    // The HDR argument is true here as well, but a depth target keeps its one format.
    RenderTarget depth(0, RenderTarget::Depth, {}, true);
    depth.resize(worker.get(), 8, 8);
    EXPECT_EQ(depth.format, facet::RenderFormat::D32_FLOAT);
}

TEST_F(RenderTargetTest, DownsampleByThree) {
    ShaderLibrary library(false, false);
    ASSERT_TRUE(library.setupCommonShaders(renderInterface(), device()));
    RenderTarget target(0, RenderTarget::Color, {}, false);
    target.resize(worker.get(), 640, 480);
    target.downsampleMultiplier = 3;
    {
        RenderWorkerExecution execution(worker.get());
        target.clearColorTarget(worker.get());
        target.downsampleTarget(worker.get(), &library);
    }
    ASSERT_TRUE(target.downsampledTexture);
    // The multiplier asked for and the one the texture was made with are separate fields; they
    // agree once the downsample has run.
    EXPECT_EQ(target.downsampledMultiplier, 3u);
    // One sample: nothing to resolve, the flag stays set.
    EXPECT_TRUE(target.resolveDirty);
}

TEST(ScaledSizeTest, ScaledSizesAndEvenWidths) {
    const ScaledSize a = computeScaledSize(320, 240, {1.5f, 2.0f, 0, 0});
    EXPECT_EQ(a.width, 480u);
    EXPECT_EQ(a.height, 480u);
    EXPECT_EQ(a.misalignment, 0u);
    // 320 * 2.5 = 800 and 240 * 3 = 720. At the vertical scale the width would be 320 * 3 = 960,
    // so half the difference is (960 - 800) / 2 = 80. With a step of 3, 80 is one short of the
    // multiple 81, and the misalignment is 1. In the case above, 80 is a multiple of 2 and the
    // misalignment is 0.
    const ScaledSize b = computeScaledSize(320, 240, {2.5f, 3.0f, 0, 0});
    EXPECT_EQ(b.width, 800u);
    EXPECT_EQ(b.height, 720u);
    EXPECT_EQ(b.widthAtVerticalScale, 960);
    EXPECT_EQ(b.halfDifference, 80);
    EXPECT_EQ(b.verticalStep, 3);
    EXPECT_EQ(b.misalignment, 1u);
    // 320 * 1.503 is 480.96, which ends as the even width 482; the scale is then worked back from
    // it as 482 / 320.
    const auto even = evenWidthScale(320, {1.503f, 2.0f, 5.0f, 6.0f});
    EXPECT_FLOAT_EQ(even[0], 482.0f / 320.0f);
    EXPECT_FLOAT_EQ(even[0], 1.50625f);
    EXPECT_EQ(even[3], 6.0f);
}

// A 640-wide image at multiplier 32 would be 20480 wide: the scale drops on both axes to fit.
TEST(ScaledSizeTest, ScalesAreLoweredToTheLargestSide) {
    // A limit of 0, or one above MaxTargetSize, falls back to MaxTargetSize. With a side of 8192
    // the scale is 8192 / 640 = 12.8 on both axes, which makes the height 480 * 12.8 = 6144.
    for (uint64_t limit : {uint64_t(16384), uint64_t(8192), uint64_t(0), uint64_t(1) << 20}) {
        SCOPED_TRACE(limit);
        const auto scale = limitScale(640, 480, {32.0f, 32.0f, 0, 0}, limit);
        const uint64_t side = limit == 0 || limit > MaxTargetSize ? MaxTargetSize : limit;
        EXPECT_FLOAT_EQ(scale[0], float(side) / 640.0f);
        EXPECT_FLOAT_EQ(scale[1], scale[0]);
        // Making the width even comes after limiting, so it must not push the width back over the
        // side.
        const ScaledSize size = computeScaledSize(640, 480, evenWidthScale(640, scale));
        EXPECT_LE(size.width, side);
        EXPECT_LE(size.height, side);
    }
    // What fits is left alone.
    const std::array<float, 4> fits{2.5f, 2.0f, 5.0f, 6.0f};
    EXPECT_EQ(limitScale(320, 240, fits, 16384), fits);
}

// A target larger than the device can make is reported and left empty, which every user skips;
// the device is not asked for it, so the validation layer stays silent.
TEST_F(RenderTargetTest, TargetAboveTheDeviceLimitIsReportedAndLeftEmpty) {
    const uint64_t limit = device()->getCapabilities().maxTextureSize;
    // With a limit of 0 the width below would be 1, an ordinary size, and the test would prove
    // nothing.
    ASSERT_GT(limit, 0u);
    RenderTarget target(0x100000, RenderTarget::Color, {}, false);
    testing::internal::CaptureStderr();
    target.resize(worker.get(), uint32_t(limit) + 1, 8);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(target.isEmpty());
    EXPECT_NE(err.find("it is skipped"), std::string::npos) << err;
    {
        RenderWorkerExecution execution(worker.get());
        target.clearColorTarget(worker.get()); // records nothing
    }
    // Asked again at the same size it is not tried again; a usable size works.
    EXPECT_FALSE(target.resize(worker.get(), uint32_t(limit) + 1, 8));
    RenderTarget small(0x100000, RenderTarget::Color, {}, false);
    small.resize(worker.get(), 16, 8);
    EXPECT_FALSE(small.isEmpty());
}

TEST_F(RenderTargetTest, ManagerKeysAndOverrides) {
    RenderTargetManager manager;
    const RenderTargetKey key(0x100000, 320, 2, 1);
    RenderTarget* owned = manager.get(key);
    EXPECT_NE(manager.get({0x100000, 320, 3, 1}), owned);
    // The manager only borrows an override. This target is destroyed before the manager, as locals
    // die in reverse order, but the override has been removed by then.
    RenderTarget other(0, 1, {}, false);
    manager.setOverride(key, &other);
    EXPECT_EQ(manager.get(key, false), &other);
    // Passing true looks past the override to the manager's own target, which stays in place
    // underneath.
    EXPECT_EQ(manager.get(key, true), owned);
    // Destroys only what the manager owns; the override stays registered and is still returned.
    manager.destroyAll();
    EXPECT_EQ(manager.get(key), &other);
    manager.removeOverride(key);
    EXPECT_NE(manager.get(key), &other);
    // A zero in the second or the fourth part is enough to make a key empty.
    EXPECT_TRUE(RenderTargetKey(1, 0, 2, 1).isEmpty());
    EXPECT_TRUE(RenderTargetKey(1, 4, 2, 0).isEmpty());
}

TEST_F(RenderTargetTest, StorageCacheRebuildsStaleEntriesAndRemovesTargets) {
    FramebufferStorageCache cache(device());
    RenderTarget color(1, RenderTarget::Color, {}, false);
    RenderTarget depth(2, RenderTarget::Depth, {}, false);
    color.resize(worker.get(), 8, 8);
    depth.resize(worker.get(), 8, 8);
    FramebufferStorageKey colorOnly;
    colorOnly.colorKey = {1, 8, 2, 1};
    FramebufferStorage& plain = cache.get(colorOnly, &color, nullptr);
    EXPECT_TRUE(plain.framebuffer);
    EXPECT_FALSE(plain.framebufferDepthReadOnly);

    FramebufferStorageKey a = colorOnly;
    a.depthKey = {2, 8, 2, 2};
    // The tag alone tells this key from the previous one, so the cache now gets a third entry.
    FramebufferStorageKey b = a;
    b.overrideTag = 1;
    EXPECT_TRUE(cache.get(a, &color, &depth).framebufferDepthReadOnly);
    cache.get(b, &color, &depth);

    // Growth makes the storage stale; rebuilds past the 20th are silent.
    testing::internal::CaptureStderr();
    // The widths 9 to 29 each exceed the one before, so every round replaces the texture under the
    // cached framebuffer and forces a rebuild.
    for (int i = 0; i < 21; i++) {
        color.resize(worker.get(), 9 + i, 8);
        cache.get(colorOnly, &color, nullptr);
    }
    const std::string output = testing::internal::GetCapturedStderr();
    // The count belongs to the class, not to this cache, so stale hits from elsewhere in the
    // process may be included. The message for hit 20 appears in this capture only if fewer than
    // 20 came before.
    EXPECT_GE(FramebufferStorageCache::staleRebuildCount(), 21);
    EXPECT_EQ(output.find("(hit #21)"), std::string::npos);
    EXPECT_NE(output.find("[jtn][fbcache] STALE framebuffer storage detected - rebuilding (hit #20)\n"),
              std::string::npos);

    // Both entries that use the depth target go, and the colour-only entry remains.
    cache.removeTarget(&depth);
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(RenderTargetTest, PoolReusesBySizeAndNeverMakesEmptyTextures) {
    TexturePool pool;
    // Sizes are rounded up to multiples of 32: 320 stays and 240 becomes 256.
    PooledTexture* first = pool.acquire(worker.get(), false, 320, 240, false);
    PooledTexture* second = pool.acquire(worker.get(), false, 320, 240, false);
    EXPECT_EQ(first->id, 1u);
    EXPECT_EQ(second->id, 2u);
    EXPECT_EQ(first->width, 320u);
    EXPECT_EQ(first->height, 256u);
    pool.releaseAll();
    // 300 x 250 also rounds to 320 x 256, so the first released texture fits again.
    EXPECT_EQ(pool.acquire(worker.get(), false, 300, 250, false)->id, 1u);
    // Texture 2 is free and has the right size, but the differing second argument rules it out, so
    // a third is made.
    EXPECT_EQ(pool.acquire(worker.get(), true, 300, 250, false)->id, 3u);
    EXPECT_EQ(pool.acquire(worker.get(), false, 33, 1, false)->width, 64u);
    PooledTexture* empty = pool.acquire(worker.get(), false, 0, 0, false);
    EXPECT_EQ(empty->width, 32u);
    EXPECT_TRUE(empty->texture->isValid());
    EXPECT_EQ(pool.find(99), nullptr);
    // Releasing an unknown id must do nothing.
    pool.release(99);
}

} // namespace
