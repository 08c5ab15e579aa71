// The texture-cache fixture of the GPU tests: the two workers, a shader library and a cache with
// one stream thread on the software driver, plus small helpers (PNG files, texture read-back, a
// pack whose reads block on demand).
#pragma once

#include "prism/textures/texture_cache.h"
#include "prism/textures/texture_hash.h"

#include "facet_testing/gpu_fixture.h"
#include "texture_fixtures.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace prism_textures_testing {

// A PNG of `width` x `height` texels, every byte `fill`.
std::vector<uint8_t> makePNG(int width, int height, uint8_t fill = 0x7F);

// A pack whose reads are recorded; a read of "R0" blocks until released.
class RecordingFileSystem final : public Prism::FileSystem {
public:
    Prism::FileSystemIterator begin() const override { return Prism::FileSystemIterator(nullptr); }
    Prism::FileSystemIterator end() const override { return Prism::FileSystemIterator(nullptr); }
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

    void waitForFirstRead() const {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !reads.empty(); });
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::vector<std::string> reads;
    bool released = false;
};

class TextureCacheTest : public facet_testing::GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        directWorker =
            std::make_unique<Prism::RenderWorker>(device(), "Texture Direct", facet::RenderCommandListType::DIRECT);
        copyWorker =
            std::make_unique<Prism::RenderWorker>(device(), "Texture Copy", facet::RenderCommandListType::COPY);
        readbackWorker =
            std::make_unique<Prism::RenderWorker>(device(), "Readback", facet::RenderCommandListType::DIRECT);
        library = std::make_unique<Prism::ShaderLibrary>(false, false);
        cache = std::make_unique<Prism::TextureCache>(directWorker.get(), copyWorker.get(), 1, library.get());
    }
    void TearDown() override {
        cache.reset();
        library.reset();
        readbackWorker.reset();
        copyWorker.reset();
        directWorker.reset();
        GpuTest::TearDown();
    }

    // Queues one upload of `bytes` (may be empty) and waits until it is in the map.
    void upload(uint64_t hash, uint32_t width, uint32_t height, const std::vector<uint8_t>& bytes = {},
                const Prism::LoadTile& tile = {}, uint32_t tlut = 0, bool decode = false) {
        cache->queueGPUUploadTMEM(hash, 0, bytes.empty() ? nullptr : bytes.data(), bytes.size(), width, height, tlut,
                                  tile, decode);
        cache->waitForUploads();
    }

    // Returns once every check and stream result queued before the call has been handled: they
    // are taken by the batch of a new upload at the latest.
    void settle() { upload(0xFFFF000000000000ull + settleCount++, 1, 1); }

    Prism::TextureMap::UseResult use(uint64_t hash) {
        Prism::TextureMap::UseResult result;
        EXPECT_TRUE(cache->useTexture(hash, 0, result)) << std::hex << hash;
        return result;
    }

    // The RGBA8 texels of a decoded texture, row by row.
    std::vector<uint8_t> readRGBA8(facet::RenderTexture* texture, uint32_t width, uint32_t height) {
        const uint64_t size = uint64_t(width) * height * 4;
        auto readback = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::READBACK));
        {
            Prism::RenderWorkerExecution execution(readbackWorker.get());
            const facet::RenderTextureBarrier toCopy{texture, facet::RenderTextureLayout::COPY_SOURCE};
            readbackWorker->commandList->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
            readbackWorker->commandList->copyTextureRegion(
                facet::RenderTextureCopyLocation::PlacedFootprint(readback.get(), facet::RenderFormat::R8G8B8A8_UNORM,
                                                                  width, height, 1, width),
                facet::RenderTextureCopyLocation::Subresource(texture));
        }
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), readback->map(), size);
        readback->unmap();
        return bytes;
    }

    std::unique_ptr<Prism::RenderWorker> directWorker;
    std::unique_ptr<Prism::RenderWorker> copyWorker;
    std::unique_ptr<Prism::RenderWorker> readbackWorker;
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<Prism::TextureCache> cache;
    uint64_t settleCount = 0;
};

} // namespace prism_textures_testing
