// Replacement decoding, stream threads, pack loading, editing and saving, on the software driver.
#include "prism/textures/texture_cache.h"

#include "facet_testing/gpu_fixture.h"
#include "texture_fixtures.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

using namespace Prism;
using prism_textures_testing::TempFolder;

namespace {

std::vector<uint8_t> makePNG(int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0x7F);
    std::vector<uint8_t> file;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &file, width, height, 4, pixels.data(), width * 4);
    return file;
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A pack whose reads are recorded; a read of "R0" blocks until released.
class RecordingFileSystem final : public FileSystem {
public:
    FileSystemIterator begin() const override { return FileSystemIterator(nullptr); }
    FileSystemIterator end() const override { return FileSystemIterator(nullptr); }
    bool load(const std::string&, uint8_t*, size_t) const override { return false; }
    size_t getSize(const std::string& path) const override {
        std::unique_lock<std::mutex> lock(mutex);
        reads.push_back(path);
        changed.notify_all();
        if (path == "R0") {
            changed.wait(lock, [&] { return released; });
        }
        return 0;
    }
    bool exists(const std::string&) const override { return false; }
    std::string makeCanonical(const std::string&) const override { return {}; }

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::vector<std::string> reads;
    bool released = false;
};

class TextureCacheTest : public facet_testing::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        directWorker = std::make_unique<RenderWorker>(device(), "Texture Direct", facet::RenderCommandListType::DIRECT);
        copyWorker = std::make_unique<RenderWorker>(device(), "Texture Copy", facet::RenderCommandListType::COPY);
        cache = std::make_unique<TextureCache>(directWorker.get(), copyWorker.get(), 1);
    }
    void TearDown() override {
        cache.reset();
        copyWorker.reset();
        directWorker.reset();
        GpuTest::TearDown();
    }

    std::unique_ptr<RenderWorker> directWorker;
    std::unique_ptr<RenderWorker> copyWorker;
    std::unique_ptr<TextureCache> cache;
};

const char* PackDatabase = R"({"configuration": {"hashVersion": %u},
    "textures": [{"path": "%s", "hashes": {"prism": "0000000000001234"}, "operation": "%s"}]})";

void writePack(const TempFolder& pack, uint32_t hashVersion, const char* path, const char* operation) {
    char text[512];
    std::snprintf(text, sizeof(text), PackDatabase, hashVersion, path, operation);
    pack.write("prism.json", std::string(text));
    pack.write(std::string(path) + ".png", makePNG(4, 2));
}

ReplacementResolvedPath checkHash(TextureCache& cache, uint64_t hash) {
    std::vector<ReplacementResolvedPath> checks;
    std::lock_guard<std::mutex> lock(cache.textureMapMutex);
    cache.checkTextureReplacement(hash, 8, 8, 0, LoadTile{}, {}, false, checks, 0);
    return checks.empty() ? ReplacementResolvedPath{} : checks.front();
}

TEST_F(TextureCacheTest, LoadTextureFromBytesDecodesPNGAndRefusesOtherBlocks) {
    const std::vector<uint8_t> png = makePNG(3, 2);
    std::vector<uint8_t> badPNG = png;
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
        std::unique_ptr<facet::RenderBuffer> upload;
        runOnce([&](facet::RenderCommandList& list) {
            texture = TextureCache::loadTextureFromBytes(device(), &list, c.bytes.data(), c.bytes.size(), upload);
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

TEST_F(TextureCacheTest, BusyStreamThreadServesNewestRequestFirst) {
    auto* recording = new RecordingFileSystem();
    {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        cache->textureMap.replacementMap.fileSystems.emplace_back(recording);
    }
    cache->pushStreamRequest({0, "R0", false});
    {
        std::unique_lock<std::mutex> lock(recording->mutex);
        recording->changed.wait(lock, [&] { return !recording->reads.empty(); });
    }
    for (const char* name : {"R1", "R2", "R3"}) {
        cache->pushStreamRequest({0, name, false});
    }
    {
        std::lock_guard<std::mutex> lock(recording->mutex);
        recording->released = true;
    }
    recording->changed.notify_all();
    cache->waitForStreamThreads(false);
    EXPECT_EQ(recording->reads, (std::vector<std::string>{"R0", "R3", "R2", "R1"}));
    EXPECT_EQ(cache->streamLoadCount, 4u); // missing files are timed too
    std::lock_guard<std::mutex> lock(cache->uploadQueueMutex);
    EXPECT_TRUE(cache->streamResultQueue.empty());
}

TEST_F(TextureCacheTest, NewestPackWinsAndPreloadsAreStreamed) {
    TempFolder older, newer, future;
    writePack(older, 5, "old", "stall");
    writePack(newer, 5, "new", "preload");
    writePack(future, 6, "future", "stall");
    ASSERT_TRUE(cache->loadReplacementDirectories({{older.path(), ""}, {newer.path(), ""}, {future.path(), ""}}));
    EXPECT_EQ(checkHash(*cache, 0x1234).relativePath, "new.png");
    EXPECT_EQ(checkHash(*cache, 0x1234).fileSystemIndex, 1u);
    EXPECT_TRUE(cache->textureMap.replacementMap.resolvedPathMaps[2].empty()); // hashVersion 6
    EXPECT_FALSE(cache->textureMap.replacementMap.databaseEditable);
    {
        std::lock_guard<std::mutex> lock(cache->uploadQueueMutex);
        ASSERT_EQ(cache->streamResultQueue.size(), 1u);
        EXPECT_EQ(cache->streamResultQueue[0].relativePath, "new.png");
        EXPECT_TRUE(cache->streamResultQueue[0].pinned);
        EXPECT_EQ(cache->streamResultQueue[0].texture->width, 4u);
    }

    ASSERT_TRUE(cache->loadReplacementDirectory({future.path(), ""}));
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
    for (const auto& location : {notZip.path() / "pack.prz", pack.path() / "missing"}) {
        EXPECT_FALSE(cache->loadReplacementDirectories({{pack.path(), ""}, {location, ""}}));
        EXPECT_FALSE(cache->hasReplacement(0x1234));
        ASSERT_EQ(cache->textureMap.replacementMap.packLocations.size(), 2u);
        EXPECT_TRUE(cache->textureMap.replacementMap.fileSystems.empty());
    }
    // A malformed database costs only its own pack.
    EXPECT_TRUE(cache->loadReplacementDirectories({{pack.path(), ""}, {pack.path() / "bad", ""}}));
    EXPECT_TRUE(cache->hasReplacement(0x1234));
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
    EXPECT_FALSE(cache->addReplacement(0xB1, "../b.png", ReplacementShift::Half));
    EXPECT_FALSE(cache->addReplacement(0xB2, "prism.json", ReplacementShift::Half)); // not an image
    ASSERT_TRUE(cache->addReplacement(0xB0, "tex\\b.png", ReplacementShift::None));
    {
        std::lock_guard<std::mutex> lock(cache->textureMapMutex);
        const ReplacementMap& map = cache->textureMap.replacementMap;
        const ReplacementTexture entry = map.database.getReplacement(0xB0);
        EXPECT_EQ(entry.path, "tex/b");
        EXPECT_EQ(entry.shift, ReplacementShift::None);
        EXPECT_EQ(map.resolvedPathMaps[0].at(0xB0).relativePath, "tex/b.png");
        EXPECT_EQ(map.pendingChecks[0].count("tex/b.png"), 1u);
    }
    {
        std::lock_guard<std::mutex> lock(cache->uploadQueueMutex);
        ASSERT_EQ(cache->streamResultQueue.size(), 1u);
        EXPECT_FALSE(cache->streamResultQueue[0].pinned);
    }
    ASSERT_TRUE(cache->saveReplacementDatabase());
    const std::string saved = readText(pack.path() / "prism.json");
    EXPECT_EQ(readText(pack.path() / "prism.json.bak"), original);
    EXPECT_FALSE(std::filesystem::exists(pack.path() / "prism.json.temp"));
    const ReplacementDatabase reread =
        parseReplacementDatabase(reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
    EXPECT_EQ(reread, cache->textureMap.replacementMap.database);
    EXPECT_EQ(saved, writeReplacementDatabase(reread));

    TempFolder second; // a folder without a database: edits start from an empty one
    ASSERT_TRUE(cache->loadReplacementDirectory({second.path(), ""}));
    EXPECT_TRUE(cache->textureMap.replacementMap.databaseEditable);
    EXPECT_TRUE(cache->textureMap.replacementMap.database.textures.empty());
    ASSERT_TRUE(cache->loadReplacementDirectories({{pack.path(), ""}, {second.path(), ""}}));
    EXPECT_FALSE(cache->addReplacement(0xB3, "tex/b.png", ReplacementShift::Half));
    EXPECT_FALSE(cache->saveReplacementDatabase());
}

} // namespace
