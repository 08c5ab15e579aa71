// Replacement decoding, stream threads, pack loading, editing and saving, on the software driver.
#include "texture_cache_fixture.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Prism;
using prism_textures_testing::makePNG;
using prism_textures_testing::RecordingFileSystem;
using prism_textures_testing::TempFolder;
using prism_textures_testing::TextureCacheTest;

namespace prism_textures_testing {

// Runs the texture cache end to end on real packs and a GPU device. The helpers write small PNG
// files and one-entry databases to temporary folders, and the tests load those packs, upload
// textures and inspect what the cache holds. Streaming happens on another thread and finished
// results are taken by an upload batch, so tests call settle before they look at streamed
// textures. Cache state shared with the workers is mostly read under the mutex that guards it, and
// those locks are released before calls that need them again.
std::vector<uint8_t> makePNG(int width, int height, uint8_t fill) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4, fill);
    std::vector<uint8_t> file;
    // The encoded bytes belong to stb and are valid only during the callback, so they are copied
    // to the end of the vector passed as context.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &file, width, height, 4, pixels.data(), width * 4);
    return file;
}

} // namespace prism_textures_testing

namespace {

std::string readText(const std::filesystem::path& path) {
    // Binary mode keeps line endings as stored, which the byte comparisons of saved databases rely
    // on. A file that cannot be opened reads as an empty string.
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The placeholders take the hash version, the path and the operation, in that order, and must
// match the arguments in writePack. The hash is fixed, so packs written this way all compete for
// 0x1234.
const char* PackDatabase = R"({"configuration": {"hashVersion": %u},
    "textures": [{"path": "%s", "hashes": {"prism": "0000000000001234"}, "operation": "%s"}]})";

// The path is given without extension and goes into the JSON unescaped, so it must not contain
// quotes or backslashes. The matching image is 4 x 2 texels.
void writePack(const TempFolder& pack, uint32_t hashVersion, const char* path, const char* operation) {
    char text[512];
    std::snprintf(text, sizeof(text), PackDatabase, hashVersion, path, operation);
    pack.write("prism.json", std::string(text));
    pack.write(std::string(path) + ".png", makePNG(4, 2));
}

// Returns the first replacement the cache would check for the hash, or a default value when there
// is none. It takes textureMapMutex itself, so the caller must not already hold it.
ReplacementResolvedPath checkHash(TextureCache& cache, uint64_t hash) {
    std::vector<ReplacementResolvedPath> checks;
    std::lock_guard<std::mutex> lock(cache.textureMapMutex);
    cache.checkTextureReplacement(hash, 8, 8, 0, LoadTile{}, {}, false, checks, 0);
    return checks.empty() ? ReplacementResolvedPath{} : checks.front();
}

TEST_F(TextureCacheTest, LoadTextureFromBytesDecodesPNGAndRefusesOtherBlocks) {
    const std::vector<uint8_t> png = makePNG(3, 2);
    std::vector<uint8_t> badPNG = png;
    // Twenty bytes keep the 8-byte PNG signature, the 8-byte chunk header and the width, but cut
    // off before the height. The block is therefore recognised as a PNG and must fail while being
    // read.
    badPNG.resize(20);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool decodes;
    } cases[] = {
        {"png", png, true},
        {"truncated png", badPNG, false},
        {"three bytes", {0x89, 'P', 'N'}, false},
        {"dds magic only", {'D', 'D', 'S', ' ', 0, 0, 0, 0}, false},
        {"unknown", {'G', 'I', 'F', '8', '9', 'a'}, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Texture> texture;
        // The upload buffer is declared outside the lambda because the recorded copy reads from it
        // after the lambda has returned.
        std::unique_ptr<facet::RenderBuffer> upload;
        runOnce([&](facet::RenderCommandList& list) {
            texture =
                TextureCache::loadTextureFromBytes(device(), &list, c.bytes.data(), c.bytes.size(), upload, c.name);
        });
        EXPECT_EQ(texture != nullptr, c.decodes) << c.name;
        if (texture != nullptr) {
            EXPECT_EQ(texture->width, 3u);
            EXPECT_EQ(texture->height, 2u);
            EXPECT_EQ(texture->memorySize, 512u); // two rows of 12 bytes aligned to 256
            EXPECT_NE(texture->texture, nullptr);
        }
    }
}

// Images wider than the device's largest texture, or that would take more than the decoded-size
// cap, are refused before they are decoded, by the name of their file.
TEST_F(TextureCacheTest, OversizedPackImagesAreRefusedByName) {
    const uint64_t limit = device()->getCapabilities().maxTextureSize;
    ASSERT_GT(limit, 0u);
    // Keeps int(limit) + 1 below from overflowing.
    ASSERT_LT(limit, uint64_t(INT32_MAX));
    // The pixels take 4096 x 4097 x 4 = 67,125,248 bytes, one row of 16,384 bytes more than 64
    // MiB.
    prism_textures_testing::DDSHeader rgba{.width = 4096, .height = 4097, .dx10 = true, .dxgiFormat = 28};
    rgba.dataBytes = size_t(4096) * 4097 * 4;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"wide.png", makePNG(int(limit) + 1, 1), "Image \"wide.png\" is "},
        {"large.dds", prism_textures_testing::makeDDS(rgba), "Image \"large.dds\" decodes to "},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Texture> texture;
        std::unique_ptr<facet::RenderBuffer> upload;
        // GoogleTest allows one stderr capture at a time, so each case ends its capture before the
        // next begins.
        testing::internal::CaptureStderr();
        runOnce([&](facet::RenderCommandList& list) {
            texture =
                TextureCache::loadTextureFromBytes(device(), &list, c.bytes.data(), c.bytes.size(), upload, c.name);
        });
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(texture, nullptr) << c.name;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
    // Just inside both limits still loads.
    std::unique_ptr<Texture> texture;
    std::unique_ptr<facet::RenderBuffer> upload;
    const std::vector<uint8_t> edge = makePNG(int(limit), 1);
    runOnce([&](facet::RenderCommandList& list) {
        texture = TextureCache::loadTextureFromBytes(device(), &list, edge.data(), edge.size(), upload, "edge.png");
    });
    EXPECT_NE(texture, nullptr);
}

TEST_F(TextureCacheTest, BusyStreamThreadServesNewestRequestFirst) {
    auto* recording = new RecordingFileSystem();
    {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        // The pack becomes file system 0, the index used in the requests below. The test keeps the
        // raw pointer only to observe and release it, and does not delete it.
        cache->textureMap.replacementMap.fileSystems.emplace_back(recording);
    }
    cache->pushStreamRequest({0, "R0", false});
    // The single stream thread must be stuck inside R0 before more requests are queued; otherwise
    // it could pick up one of them early and the recorded order would vary.
    recording->waitForFirstRead();
    for (const char* name : {"R1", "R2", "R3"}) {
        cache->pushStreamRequest({0, name, false});
    }
    recording->release();
    cache->waitForStreamThreads(false);
    {
        std::lock_guard<std::mutex> lock(recording->mutex);
        // R0 was already being served, and the three waiting requests then come out last in, first
        // out.
        EXPECT_EQ(recording->reads, (std::vector<std::string>{"R0", "R3", "R2", "R1"}));
    }
    {
        std::lock_guard<std::mutex> lock(cache->streamPerformanceMutex);
        EXPECT_EQ(cache->streamLoadCount, 4u); // missing files are timed too
    }
    std::lock_guard<std::mutex> lock(cache->uploadQueueMutex);
    // A file of size zero counts as missing, so these requests leave nothing to upload.
    EXPECT_TRUE(cache->streamResultQueue.empty());
}

TEST_F(TextureCacheTest, NewestPackWinsAndPreloadsAreStreamed) {
    TempFolder older, newer, future;
    writePack(older, 5, "old", "stall");
    writePack(newer, 5, "new", "preload");
    writePack(future, 6, "future", "stall");
    // Later packs take priority, so index 1 beats index 0. The third pack is last but its hash
    // version is not accepted, so it loads without contributing any replacement.
    ASSERT_TRUE(cache->loadReplacementDirectories({{older.path(), ""}, {newer.path(), ""}, {future.path(), ""}}));
    EXPECT_EQ(checkHash(*cache, 0x1234).relativePath, "new.png");
    EXPECT_EQ(checkHash(*cache, 0x1234).fileSystemIndex, 1u);
    EXPECT_TRUE(cache->textureMap.replacementMap.resolvedPathMaps[2].empty()); // hashVersion 6
    // With several packs loaded there is no single database to edit.
    EXPECT_FALSE(cache->textureMap.replacementMap.databaseEditable);
    settle();
    {
        // The preload of the newest pack was streamed at load time and pinned.
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        const ReplacementMap& map = cache->textureMap.replacementMap;
        const Texture* preloaded = map.getLoadedTexture(1, "new.png");
        ASSERT_NE(preloaded, nullptr);
        EXPECT_EQ(preloaded->width, 4u);
        EXPECT_FALSE(map.isEvictable(preloaded));
        // Only the preload counts towards the used bytes; the older pack's "stall" entry for the
        // same hash was not loaded.
        EXPECT_EQ(map.usedBytes, preloaded->memorySize);
        EXPECT_EQ(map.getLoadedTexture(0, "old.png"), nullptr);
    }

    ASSERT_TRUE(cache->loadReplacementDirectory({future.path(), ""}));
    // A single pack is editable even when its hash version keeps its entries from being used.
    EXPECT_TRUE(cache->textureMap.replacementMap.databaseEditable);
    EXPECT_FALSE(cache->hasReplacement(0x1234));
    EXPECT_TRUE(cache->textureMap.replacementMap.database.textures.empty()); // no previous pack's entries
    std::lock_guard<std::mutex> lock(cache->uploadQueueMutex);
    EXPECT_TRUE(cache->streamResultQueue.empty());
}

TEST_F(TextureCacheTest, FailedLocationsLoadNothing) {
    TempFolder pack, notZip;
    writePack(pack, 5, "a", "stall");
    notZip.write("pack.prz", std::string("not a zip"));
    pack.write("bad/prism.json", std::string("{"));
    // One bad location fails the whole call even though a good pack precedes it. No file system
    // stays open, yet the two requested locations are remembered.
    for (const auto& location : {notZip.path() / "pack.prz", pack.path() / "missing"}) {
        EXPECT_FALSE(cache->loadReplacementDirectories({{pack.path(), ""}, {location, ""}}));
        EXPECT_FALSE(cache->hasReplacement(0x1234));
        ASSERT_EQ(cache->textureMap.replacementMap.packLocations.size(), 2u);
        EXPECT_TRUE(cache->textureMap.replacementMap.fileSystems.empty());
    }
    // A malformed database costs only its own pack.
    EXPECT_TRUE(cache->loadReplacementDirectories({{pack.path(), ""}, {pack.path() / "bad", ""}}));
    EXPECT_TRUE(cache->hasReplacement(0x1234));
    // An empty list is a valid request that unloads everything.
    EXPECT_TRUE(cache->loadReplacementDirectories({}));
    EXPECT_FALSE(cache->hasReplacement(0x1234));
}

TEST_F(TextureCacheTest, EditedDatabaseIsSavedWithItsBackup) {
    TempFolder pack;
    writePack(pack, 5, "a", "stall");
    pack.write("tex/b.png", makePNG(2, 2));
    const std::string original = readText(pack.path() / "prism.json");
    EXPECT_FALSE(cache->addReplacement(0xB0, "tex/b.png", ReplacementShift::Half)); // nothing loaded
    ASSERT_TRUE(cache->loadReplacementDirectory({pack.path(), ""}));
    // The original has to be in the cache first, so that the later steps show a replacement taking
    // over a texture already in use.
    upload(0xB0, 8, 8);
    EXPECT_FALSE(use(0xB0).replaced);
    EXPECT_FALSE(cache->addReplacement(0xB1, "../b.png", ReplacementShift::Half));
    EXPECT_FALSE(cache->addReplacement(0xB2, "prism.json", ReplacementShift::Half)); // not an image
    ASSERT_TRUE(cache->addReplacement(0xB0, "tex\\b.png", ReplacementShift::None));
    {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        const ReplacementMap& map = cache->textureMap.replacementMap;
        const ReplacementTexture entry = map.database.getReplacement(0xB0);
        // The database stores the path with forward slashes and without its extension, while the
        // resolved map holds the actual file name.
        EXPECT_EQ(entry.path, "tex/b");
        EXPECT_EQ(entry.shift, ReplacementShift::None);
        EXPECT_EQ(map.resolvedPathMaps[0].at(0xB0).relativePath, "tex/b.png");
    }
    // The added file replaces the cached texture in the next batch.
    settle();
    const TextureMap::UseResult added = use(0xB0);
    EXPECT_TRUE(added.replaced);
    // The scale is replacement width over original width: 2 / 8 = 0.25.
    EXPECT_FLOAT_EQ(added.scale.x, 0.25f);
    EXPECT_FALSE(added.halfShift);
    {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        const ReplacementMap& map = cache->textureMap.replacementMap;
        // Unlike a preloaded texture, one loaded on demand is not pinned and may be evicted, and
        // its pending check is gone once it has been applied.
        EXPECT_TRUE(map.isEvictable(map.getLoadedTexture(0, "tex/b.png")));
        EXPECT_TRUE(map.pendingChecks[0].empty());
    }
    ASSERT_TRUE(cache->saveReplacementDatabase());
    const std::string saved = readText(pack.path() / "prism.json");
    // The backup holds the bytes from before the edit, and no temporary file remains after a
    // successful save.
    EXPECT_EQ(readText(pack.path() / "prism.json.bak"), original);
    EXPECT_FALSE(std::filesystem::exists(pack.path() / "prism.json.temp"));
    const ReplacementDatabase reread =
        parseReplacementDatabase(reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
    {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        EXPECT_EQ(reread, cache->textureMap.replacementMap.database);
    }
    // Writing the reread database gives the same bytes, so saving again without edits would not
    // change the file.
    EXPECT_EQ(saved, writeReplacementDatabase(reread));

    TempFolder second; // a folder without a database: edits start from an empty one
    ASSERT_TRUE(cache->loadReplacementDirectory({second.path(), ""}));
    EXPECT_TRUE(cache->textureMap.replacementMap.databaseEditable);
    EXPECT_TRUE(cache->textureMap.replacementMap.database.textures.empty());
    ASSERT_TRUE(cache->loadReplacementDirectories({{pack.path(), ""}, {second.path(), ""}}));
    // The image does exist in the first pack, so the refusal comes from having two packs loaded,
    // not from a missing file.
    EXPECT_FALSE(cache->addReplacement(0xB3, "tex/b.png", ReplacementShift::Half));
    EXPECT_FALSE(cache->saveReplacementDatabase());
}

} // namespace
