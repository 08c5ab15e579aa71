// The raster shader cache's submitted keys, request queue and thread counts, without a device.
#include "prism/raster/raster_shader_cache.h"

#include <gtest/gtest.h>

using namespace Prism;

namespace {
RenderParams key(uint32_t omL) {
    RenderParams p;
    p.omL = omL;
    return p;
}
} // namespace

TEST(RasterShaderCache, AKeyIsQueuedOnceUntilReset) {
    RasterShaderCache cache(0, 1); // no compiler thread: the queue only fills
    cache.submit(key(1));
    cache.submit(key(1));
    EXPECT_EQ(cache.queuedCount(), 1u);
    cache.submit(key(2));
    EXPECT_EQ(cache.queuedCount(), 2u);
    cache.resetShaders();
    EXPECT_EQ(cache.shaderCount(), 0u);
    cache.submit(key(1));
    EXPECT_EQ(cache.queuedCount(), 3u);
    EXPECT_EQ(cache.getGPUShader(key(1)), nullptr);
    // Dropped keys stay submitted.
    cache.discardPendingAndWait();
    EXPECT_EQ(cache.queuedCount(), 0u);
    cache.submit(key(1));
    EXPECT_EQ(cache.queuedCount(), 0u);
}

TEST(RasterShaderCache, ThreadCountsFollowTheHardware) {
    EXPECT_EQ(RasterShaderCache::compilerThreadsFor(0), 1u);
    EXPECT_EQ(RasterShaderCache::compilerThreadsFor(1), 1u);
    EXPECT_EQ(RasterShaderCache::compilerThreadsFor(8), 4u);
    EXPECT_EQ(RasterShaderUber::creationThreadsFor(1), 1u);
    EXPECT_EQ(RasterShaderUber::creationThreadsFor(8), 6u);
    RasterShaderCache one(RasterShaderCache::compilerThreadsFor(1), RasterShaderUber::creationThreadsFor(1));
    EXPECT_EQ(one.compilerThreadCount(), 1u);
    EXPECT_EQ(one.uberThreadCount(), 1u);
    RasterShaderCache eight(RasterShaderCache::compilerThreadsFor(8), RasterShaderUber::creationThreadsFor(8));
    EXPECT_EQ(eight.compilerThreadCount(), 4u);
    EXPECT_EQ(eight.uberThreadCount(), 6u);
    // Idle threads and an empty queue: returns at once.
    eight.discardPendingAndWait();
}

TEST(RasterShaderCache, CompilerThreadStoresAShaderEvenWithoutADevice) {
    RasterShaderCache cache(1, 1);
    cache.submit(key(7));
    // The thread takes the request and stores a shader whose pipeline is missing.
    while (cache.shaderCount() == 0) {
        std::this_thread::yield();
    }
    const RasterShader* shader = cache.getGPUShader(key(7));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getPipeline(), nullptr);
    EXPECT_EQ(shader->renderParams.omL, 7u);
    cache.submit(key(7));
    EXPECT_EQ(cache.shaderCount(), 1u);
}
