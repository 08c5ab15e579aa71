// The upload thread on the software driver: TMEM textures and their names, replacements from a
// folder pack (loaded at once, streamed behind a low-mip stand-in, layered), the memory limit,
// and pack reloads while uploads are queued.
#include "texture_cache_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>

using namespace Prism;
using prism_textures_testing::appendLowMipRecord;
using prism_textures_testing::makePNG;
using prism_textures_testing::RecordingFileSystem;
using prism_textures_testing::TempFolder;
using prism_textures_testing::TextureCacheTest;

namespace {

constexpr uint64_t StallHash = 0xA1;
constexpr uint64_t StreamHash = 0xA2;

// A pack with one entry per (hash, path, operation); each path gets a PNG of the given size.
struct PackEntry {
    uint64_t hash;
    const char* path; // without extension
    const char* operation;
    int width, height;
};

void writePack(const TempFolder& pack, const std::vector<PackEntry>& entries, uint32_t hashVersion = 5,
               const char* defaultShift = "none") {
    std::string json = "{\"configuration\": {\"hashVersion\": " + std::to_string(hashVersion) +
                       ", \"defaultShift\": \"" + defaultShift + "\"}, \"textures\": [";
    for (size_t i = 0; i < entries.size(); i++) {
        char entry[256];
        std::snprintf(entry, sizeof(entry),
                      "%s{\"path\": \"%s\", \"hashes\": {\"prism\": \"%016llx\"}, \"operation\": \"%s\"}",
                      i == 0 ? "" : ", ", entries[i].path, static_cast<unsigned long long>(entries[i].hash),
                      entries[i].operation);
        json += entry;
        pack.write(std::string(entries[i].path) + ".png", makePNG(entries[i].width, entries[i].height));
    }
    pack.write("prism.json", json + "]}");
}

uint64_t nameNumber(const std::string& name, const char* prefix) {
    EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
    return name.size() > std::strlen(prefix) ? std::stoull(name.substr(std::strlen(prefix))) : ~0ull;
}

// This is the first test of the binary, so its first run makes the first TMEM texture of the process.
TEST_F(TextureCacheTest, EmptyUploadGetsAnUnwrittenTMEMTextureNamedFromTheProcessCounter) {
    static bool firstRun = true;
    upload(0x10, 8, 4);
    const TextureMap::UseResult result = use(0x10);
    EXPECT_FALSE(result.replaced);
    EXPECT_FLOAT_EQ(result.dimensions.x, 8.0f);
    Texture* texture = cache->getTexture(result.index);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->tmem, nullptr); // width 1: a texture of width 0 would fail validation
    if (firstRun) {
        EXPECT_EQ(texture->tmemName, "Texture Cache TMEM #0");
    }
    firstRun = false;
    const uint64_t first = nameNumber(texture->tmemName, "Texture Cache TMEM #");
    EXPECT_TRUE(texture->bytesTMEM.empty());
    EXPECT_EQ(texture->texture, nullptr); // not decoded
    EXPECT_EQ(texture->format, uint32_t(facet::RenderFormat::R8_UINT));

    // The counters run on across textures and caches.
    const std::vector<uint8_t> tmem(TMEMSize, 0x11);
    upload(0x11, 4, 4, tmem, LoadTile{}, 0, true);
    Texture* decoded = cache->getTexture(use(0x11).index);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(nameNumber(decoded->tmemName, "Texture Cache TMEM #"), first + 1);
    nameNumber(decoded->textureName, "Texture Cache RGBA32 #");
    EXPECT_EQ(decoded->bytesTMEM, tmem);
    cache.reset();
    cache = std::make_unique<TextureCache>(directWorker.get(), copyWorker.get(), 1, library.get());
    upload(0x12, 4, 4);
    EXPECT_EQ(nameNumber(cache->getTexture(use(0x12).index)->tmemName, "Texture Cache TMEM #"), first + 2);
}

TEST_F(TextureCacheTest, UploadsQueuedTogetherAreAllVisibleAfterTheWait) {
    std::vector<uint8_t> tmem(TMEMSize, 0);
    for (uint64_t hash = 1; hash <= 20; hash++) {
        cache->queueGPUUploadTMEM(hash, 7, tmem.data(), tmem.size(), 4, 4, 0, LoadTile{}, hash % 2 == 0);
    }
    cache->queueGPUUploadTMEM(1, 7, nullptr, 0, 4, 4, 0, LoadTile{}, false); // a second upload of hash 1
    cache->waitForUploads();
    for (uint64_t hash = 1; hash <= 20; hash++) {
        Texture* texture = cache->getTexture(use(hash).index);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->creationFrame, 7u);
        EXPECT_EQ(texture->texture != nullptr, hash % 2 == 0);
    }
    EXPECT_EQ(cache->getTexture(use(1).index)->bytesTMEM.size(), TMEMSize); // the first upload stays

    // Damaged sizes and oversized byte counts are kept inside the cache's limits.
    std::vector<uint8_t> tooMany(TMEMSize + 100, 0x22);
    cache->queueGPUUploadTMEM(0x21, 0, tooMany.data(), tooMany.size(), 0, 4, 0, LoadTile{}, true);
    cache->queueGPUUploadTMEM(0x22, 0, tmem.data(), tmem.size(), 100000, 2, 0, LoadTile{}, true);
    cache->waitForUploads();
    for (uint64_t hash : {0x21, 0x22}) {
        Texture* texture = cache->getTexture(use(hash).index);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->texture, nullptr);
        EXPECT_EQ(texture->bytesTMEM.size(), TMEMSize);
    }
    TextureMap::UseResult missing;
    EXPECT_FALSE(cache->useTexture(0x999, 0, missing));
    EXPECT_EQ(cache->getTexture(100000), nullptr);
}

TEST_F(TextureCacheTest, FolderPackReplacesTexturesWithTheirScale) {
    TempFolder pack;
    writePack(pack, {{StallHash, "tex/stall", "stall", 16, 8}}, 5, "half");
    ASSERT_TRUE(cache->loadReplacementDirectory({pack.path(), ""}));
    upload(StallHash, 8, 2);
    const TextureMap::UseResult result = use(StallHash);
    ASSERT_TRUE(result.replaced);
    EXPECT_FLOAT_EQ(result.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(result.scale.y, 4.0f);
    EXPECT_FLOAT_EQ(result.dimensions.x, 16.0f);
    EXPECT_FLOAT_EQ(result.dimensions.y, 8.0f);
    EXPECT_TRUE(result.halfShift);

    // A texture cached before its pack was loaded is replaced by the recheck of the load.
    upload(0xB1, 4, 4);
    TempFolder second;
    writePack(second, {{0xB1, "late", "stall", 8, 8}});
    ASSERT_TRUE(cache->loadReplacementDirectory({second.path(), ""}));
    settle();
    EXPECT_TRUE(use(0xB1).replaced);
    EXPECT_FALSE(use(0xB1).halfShift);
    EXPECT_FALSE(use(StallHash).replaced); // the first pack is gone

    cache->clearReplacementDirectories();
    EXPECT_FALSE(use(0xB1).replaced);
    EXPECT_EQ(cache->getMemoryStatistics().cachedBytes, 0u);
}

TEST_F(TextureCacheTest, StreamEntryShowsItsLowMipTextureThenTheFullOne) {
    TempFolder pack;
    writePack(pack, {{StreamHash, "tex/s", "stream", 8, 8}, {0xC1, "tex/s", "stream", 8, 8}});
    std::vector<uint8_t> lowMip;
    appendLowMipRecord(lowMip, "tex/s.png", 2, 2, 28, {{16, 8}}); // RGBA8, one 2 x 2 level
    pack.write("prism-low-mip-cache.bin", lowMip);
    ASSERT_TRUE(cache->loadReplacementDirectory({pack.path(), ""}));

    // Keep the only stream thread busy so that the low-mip stand-in can be seen.
    auto* blocking = new RecordingFileSystem();
    {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        cache->textureMap.replacementMap.fileSystems.emplace_back(blocking);
    }
    cache->pushStreamRequest({1, "R0", false});
    blocking->waitForFirstRead();

    upload(StreamHash, 4, 4);
    TextureMap::UseResult result = use(StreamHash);
    ASSERT_TRUE(result.replaced);
    EXPECT_FLOAT_EQ(result.dimensions.x, 2.0f);
    EXPECT_FLOAT_EQ(result.scale.x, 0.5f);
    upload(0xC1, 8, 8); // a second texture waiting on the same file
    EXPECT_FLOAT_EQ(use(0xC1).dimensions.x, 2.0f);

    blocking->release();
    cache->waitForStreamThreads(false);
    settle();
    result = use(StreamHash);
    ASSERT_TRUE(result.replaced);
    EXPECT_FLOAT_EQ(result.dimensions.x, 8.0f);
    EXPECT_FLOAT_EQ(result.scale.x, 2.0f);
    EXPECT_FLOAT_EQ(use(0xC1).scale.x, 1.0f);
    std::lock_guard<std::mutex> lock(cache->textureMapMutex);
    const ReplacementMap& map = cache->textureMap.replacementMap;
    EXPECT_TRUE(map.pendingChecks[0].empty());
    EXPECT_EQ(map.requestedPaths[0].count("tex/s.png"), 1u); // streamed once
}

TEST_F(TextureCacheTest, NewerPackWinsAndAFutureHashVersionReplacesNothing) {
    TempFolder older, newer, future;
    writePack(older, {{StallHash, "a", "stall", 8, 8}});
    writePack(newer, {{StallHash, "b", "stall", 32, 32}});
    writePack(future, {{StallHash, "c", "stall", 16, 16}}, 6);
    ASSERT_TRUE(cache->loadReplacementDirectories({{older.path(), ""}, {newer.path(), ""}}));
    upload(StallHash, 4, 4);
    EXPECT_FLOAT_EQ(use(StallHash).scale.x, 8.0f);

    ASSERT_TRUE(cache->loadReplacementDirectories({{future.path(), ""}}));
    upload(0xB2, 4, 4);
    EXPECT_FALSE(use(StallHash).replaced);
    EXPECT_FALSE(use(0xB2).replaced);
}

TEST_F(TextureCacheTest, ReleasedReplacementIsEvictedUnderAZeroMemoryLimit) {
    TempFolder pack;
    writePack(pack, {{StallHash, "a", "stall", 8, 8}});
    ASSERT_TRUE(cache->loadReplacementDirectory({pack.path(), ""}));
    cache->setMemoryLimit(0);
    upload(StallHash, 4, 4, {}, LoadTile{}, 0, false);
    ASSERT_TRUE(use(StallHash).replaced); // held by the texture that shows it
    TextureCache::MemoryStatistics statistics = cache->getMemoryStatistics();
    EXPECT_EQ(statistics.memoryLimit, 0u);
    EXPECT_GT(statistics.usedBytes, 0u);
    EXPECT_EQ(statistics.cachedBytes, statistics.usedBytes);

    cache->incrementLock();
    std::vector<uint64_t> evicted;
    EXPECT_TRUE(cache->evictUnusedTextures(1000, evicted)); // releases the replacement
    settle();                                               // the batch's end evicts it
    statistics = cache->getMemoryStatistics();
    EXPECT_EQ(statistics.usedBytes, 0u);
    EXPECT_EQ(statistics.cachedBytes, 0u);
    {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        EXPECT_EQ(cache->textureMap.replacementMap.getLoadedTexture(0, "a.png"), nullptr);
        EXPECT_FALSE(cache->textureMap.evictedTextures.empty()); // kept while the lock is held
    }
    cache->decrementLock();
    std::lock_guard<std::mutex> lock(cache->textureMapMutex);
    EXPECT_TRUE(cache->textureMap.evictedTextures.empty());
}

TEST_F(TextureCacheTest, PacksReloadWhileUploadsAreQueued) {
    TempFolder pack;
    writePack(pack, {{StallHash, "a", "stall", 8, 8}, {StreamHash, "s", "stream", 8, 8}});
    ASSERT_TRUE(cache->loadReplacementDirectory({pack.path(), ""}));
    std::thread uploader([&] {
        for (uint64_t hash = 1; hash <= 40; hash++) {
            cache->queueGPUUploadTMEM(hash % 3 == 0 ? StallHash + hash * 0x100 : hash, 0, nullptr, 0, 4, 4, 0,
                                      LoadTile{}, false);
        }
        cache->queueGPUUploadTMEM(StallHash, 0, nullptr, 0, 4, 4, 0, LoadTile{}, false);
        cache->queueGPUUploadTMEM(StreamHash, 0, nullptr, 0, 4, 4, 0, LoadTile{}, false);
    });
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(cache->loadReplacementDirectory({pack.path(), ""}));
    }
    uploader.join();
    settle(); // the uploads and the checks of the last load
    cache->waitForStreamThreads(false);
    settle(); // the streamed file

    EXPECT_TRUE(use(StallHash).replaced);
    EXPECT_TRUE(use(StreamHash).replaced);
}

} // namespace
