// The texture map's indices, versions and eviction, and the replacement map's references and
// memory limit.
#include "prism/textures/texture_map.h"

#include <gtest/gtest.h>

namespace Prism {
namespace {

std::unique_ptr<Texture> makeTexture(uint32_t width, uint32_t height, uint64_t memorySize = 0) {
    auto texture = std::make_unique<Texture>();
    texture->width = width;
    texture->height = height;
    texture->memorySize = memorySize;
    texture->mipmaps = 1;
    return texture;
}

TEST(TextureMap, GracePeriodFollowsTheAgeAtLastUse) {
    struct Case {
        uint64_t created, lastUse, evictFrame;
        bool evicted;
    };
    const Case cases[] = {
        {100, 100, 107, false}, {100, 100, 108, true}, {0, 300, 427, false},
        {0, 300, 428, true},    {10, 30, 49, false},   {10, 30, 50, true},
    };
    for (const auto& c : cases) {
        TextureMap map;
        map.add(1, c.created, makeTexture(8, 8));
        TextureMap::UseResult result;
        ASSERT_TRUE(map.use(1, c.lastUse, result));
        std::vector<uint64_t> evicted;
        EXPECT_EQ(map.evict(c.evictFrame, evicted), c.evicted) << c.created << " " << c.lastUse << " " << c.evictFrame;
        EXPECT_EQ(map.hashMap.contains(1), !c.evicted);
        EXPECT_EQ(map.evictedTextures.size(), c.evicted ? 1u : 0u);
    }
}

// Textures are created with the number of the workload being built, which runs ahead of the frame
// the display-list thread evicts at and of the frames uses are marked with: a texture created or
// used after the eviction frame stays, and one never used is evicted after its grace period.
TEST(TextureMap, ATextureFromAheadOfTheEvictionFrameIsNotEvictedAtOnce) {
    TextureMap map;
    map.add(1, 6, makeTexture(8, 8));
    std::vector<uint64_t> evicted;
    EXPECT_FALSE(map.evict(5, evicted));
    EXPECT_TRUE(map.hashMap.contains(1));
    TextureMap::UseResult result;
    ASSERT_TRUE(map.use(1, 4, result)); // a use marked before the creation
    EXPECT_FALSE(map.evict(6, evicted));
    EXPECT_FALSE(map.evict(11, evicted));
    EXPECT_TRUE(map.evict(12, evicted)); // 8 frames after the last use
    EXPECT_FALSE(map.hashMap.contains(1));
}

// The workload thread marks a use only when it draws a workload, while the display-list thread
// closes the next workloads and evicts at their frames. A texture created in workload 10 (frame 8),
// drawn there, and sampled again by workload 13 that is closed but not drawn yet must outlive the
// evictions until workload 13 has drawn with it, also when the thread draws it with a frame older
// than the reference; afterwards it ages from the reference as from a use.
TEST(TextureMap, ATextureAClosedWorkloadSamplesIsKeptUntilItIsDrawn) {
    TextureMap map;
    map.add(1, 10, makeTexture(8, 8));
    TextureMap::UseResult result;
    ASSERT_TRUE(map.use(1, 8, result));
    map.reference(1, 13);
    map.reference(2, 13); // a hash not in the map: nothing
    std::vector<uint64_t> evicted;
    for (uint64_t frame = 14; frame <= 20; frame++) {
        EXPECT_FALSE(map.evict(frame, evicted)) << frame; // frame 16 is 8 after the last drawn use
    }
    ASSERT_TRUE(map.use(1, 13, result));
    ASSERT_TRUE(map.use(1, 11, result)); // a redraw of an older workload takes nothing back
    EXPECT_FALSE(map.evict(20, evicted));
    EXPECT_TRUE(map.evict(21, evicted));
    EXPECT_EQ(evicted, std::vector<uint64_t>{1});
}

TEST(TextureMap, ReusedIndexCountsVersionsOn) {
    TextureMap map;
    map.add(1, 0, makeTexture(8, 8));
    EXPECT_EQ(map.versions[0], 1u);
    std::vector<uint64_t> evicted;
    ASSERT_TRUE(map.evict(100, evicted));
    EXPECT_EQ(evicted, std::vector<uint64_t>{1});
    map.add(2, 100, makeTexture(8, 8));
    EXPECT_EQ(map.hashMap.at(2), 0u);
    EXPECT_EQ(map.versions[0], 2u);

    TextureMap::UseResult result;
    EXPECT_FALSE(map.use(1, 100, result));
    EXPECT_EQ(result.index, 0u);
    EXPECT_EQ(result.scale.x, 1.0f);
    EXPECT_FALSE(result.halfShift);
}

TEST(TextureMap, ReplaceSetsScaleAndSameReplacementOnlyChangesTheShift) {
    TextureMap map;
    TextureList discarded;
    map.add(1, 0, makeTexture(32, 16));
    Texture* replacement = map.replacementMap.addLoadedTexture(makeTexture(128, 32, 100), 0, "a.dds", true, discarded);
    map.replace(1, replacement, true, true);
    TextureMap::UseResult result;
    ASSERT_TRUE(map.use(1, 1, result));
    EXPECT_TRUE(result.replaced);
    EXPECT_EQ(result.scale.x, 4.0f);
    EXPECT_EQ(result.scale.y, 2.0f);
    EXPECT_TRUE(result.halfShift);
    EXPECT_EQ(map.replacementMap.usedBytes, 100u);

    const uint32_t version = map.versions[0];
    map.replace(1, replacement, false, false);
    EXPECT_EQ(map.versions[0], version);
    EXPECT_FALSE(map.halfShifts[0]);
    EXPECT_TRUE(map.referencedReplacements[0]);
    EXPECT_EQ(map.replacementMap.loadedTextureMap.begin()->second.references, 1u);

    map.replacementMapEnabled = false;
    ASSERT_TRUE(map.use(1, 2, result));
    EXPECT_FALSE(result.replaced);
    EXPECT_EQ(result.dimensions.x, 32.0f);
}

TEST(TextureMap, ReleasedReplacementsAreEvictedAtTheMemoryLimit) {
    TextureMap map;
    TextureList discarded;
    ReplacementMap& replacements = map.replacementMap;
    replacements.requestedPaths.resize(1);
    replacements.requestedPaths[0].insert("a.dds");
    map.add(1, 0, makeTexture(8, 8));
    Texture* a = replacements.addLoadedTexture(makeTexture(16, 16, 64), 0, "a.dds", true, discarded);
    Texture* b = replacements.addLoadedTexture(makeTexture(16, 16, 32), 0, "b.dds", true, discarded);
    map.replace(1, b, false, true);
    EXPECT_EQ(replacements.cachedBytes, 96u);

    // Limit 0: the released texture goes, the referenced one stays.
    replacements.evictToMemoryLimit(map.evictedTextures);
    EXPECT_EQ(replacements.getLoadedTexture(0, "a.dds"), nullptr);
    EXPECT_EQ(replacements.getLoadedTexture(0, "b.dds"), b);
    EXPECT_FALSE(replacements.requestedPaths[0].contains("a.dds"));
    EXPECT_EQ(map.evictedTextures.size(), 1u);
    EXPECT_EQ(map.evictedTextures[0].get(), a);

    // Evicting the cached texture releases its reference.
    std::vector<uint64_t> evicted;
    ASSERT_TRUE(map.evict(100, evicted));
    EXPECT_EQ(replacements.usedBytes, 0u);
    replacements.evictToMemoryLimit(map.evictedTextures);
    EXPECT_EQ(replacements.getLoadedTexture(0, "b.dds"), nullptr);
    EXPECT_EQ(replacements.cachedBytes, 0u);
}

TEST(TextureMap, AppliedReplacementWithoutReferenceStaysAlive) {
    // A check that asks for no reference (Preload) on a texture loaded as evictable.
    TextureMap map;
    TextureList discarded;
    map.add(1, 0, makeTexture(8, 8));
    Texture* loaded = map.replacementMap.addLoadedTexture(makeTexture(16, 16, 64), 0, "p.dds", true, discarded);
    map.replace(1, loaded, false, false);
    map.replacementMap.evictToMemoryLimit(map.evictedTextures);
    EXPECT_EQ(map.replacementMap.getLoadedTexture(0, "p.dds"), loaded);
    EXPECT_TRUE(map.evictedTextures.empty());
}

TEST(TextureMap, KeyIsRegisteredOnce) {
    ReplacementMap replacements;
    TextureList discarded;
    Texture* first = replacements.addLoadedTexture(makeTexture(4, 4, 10), 0, "a.dds", true, discarded);
    Texture* second = replacements.addLoadedTexture(makeTexture(4, 4, 10), 0, "a.dds", true, discarded);
    EXPECT_EQ(first, second);
    EXPECT_EQ(discarded.size(), 1u);
    EXPECT_EQ(replacements.cachedBytes, 10u);
    EXPECT_EQ(replacements.evictionList.size(), 1u);
    // Pinned textures are not counted here and never enter the eviction list.
    replacements.addLoadedTexture(makeTexture(4, 4, 10), 1, "a.dds", false, discarded);
    EXPECT_EQ(replacements.evictionList.size(), 1u);
    EXPECT_NE(loadedTextureKey(0, "a.dds"), loadedTextureKey(1, "a.dds"));
}

} // namespace
} // namespace Prism
