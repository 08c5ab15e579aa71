// The texture cache's replacement side: replacement files decoded into GPU textures, the
// "Prism Stream" threads that read and decode streamed files, layered loading and unloading of
// texture packs, finding the replacement of a cached texture, and the editing and saving of the
// database of a single folder pack.
#pragma once

#include "prism/gpu/render_worker.h"
#include "prism/textures/texture_map.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Prism {

class TextureCache {
public:
    struct StreamDescription {
        uint32_t fileSystemIndex = 0;
        std::string relativePath;
        bool pinned = false;
    };

    struct StreamResult {
        std::unique_ptr<Texture> texture;
        uint32_t fileSystemIndex = 0;
        std::string relativePath;
        bool pinned = false;
    };

    struct StreamThread {
        explicit StreamThread(TextureCache* textureCache);
        ~StreamThread();
        StreamThread(const StreamThread&) = delete;
        StreamThread& operator=(const StreamThread&) = delete;

        std::unique_ptr<RenderWorker> worker;
        TextureCache* textureCache = nullptr;
        std::thread thread;
        std::atomic<bool> running{false};
        std::unique_ptr<facet::RenderBuffer> uploadResource;
    };

    // `directWorker` and `copyWorker` are not owned and must outlive the cache; stream workers are
    // made on the direct worker's device.
    TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, uint32_t streamThreadCount);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Decodes a DDS or PNG file into a new texture whose upload is recorded on `commandList`;
    // null for anything else (blocks of fewer than 4 bytes included) or a failed decode.
    static std::unique_ptr<Texture> loadTextureFromBytes(facet::RenderDevice* device,
                                                         facet::RenderCommandList* commandList, const uint8_t* bytes,
                                                         size_t size, std::unique_ptr<facet::RenderBuffer>& uploadResource);
    // Creates the textures of a low-mip cache file, recording their uploads on `commandList`. A path
    // already in `lowMipTextures` (a newer pack's) or met earlier in the file is skipped. False,
    // with nothing recorded or added, when the file does not read.
    static bool loadLowMipCache(facet::RenderDevice* device, facet::RenderCommandList* commandList,
                                const uint8_t* bytes, size_t size, std::unique_ptr<facet::RenderBuffer>& uploadBuffer,
                                std::unordered_map<std::string, ReplacementMap::LowMipTexture>& lowMipTextures,
                                uint64_t& totalBytes);

    void pushStreamRequest(const StreamDescription& description);
    // Waits until no request is queued and every stream thread waits; drops the queue first when asked.
    void waitForStreamThreads(bool clearStack);
    uint64_t getAverageStreamLoadTime();

    // Replaces all loaded packs by `locations`, the last one on top. False when a location cannot
    // be opened; file-status errors other than not-found throw std::filesystem::filesystem_error.
    bool loadReplacementDirectories(const std::vector<ReplacementPackLocation>& locations);
    bool loadReplacementDirectory(const ReplacementPackLocation& location);
    void clearReplacementDirectories();
    bool hasReplacement(uint64_t hash);
    // Appends at most one check: from the newest pack that resolves the texture. Caller holds textureMapMutex.
    void checkTextureReplacement(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut,
                                 const LoadTile& loadTile, const std::vector<uint8_t>& bytesTMEM, bool decodeTMEM,
                                 std::vector<ReplacementResolvedPath>& checks, uint64_t filterHash);
    // Caller holds textureMapMutex.
    void recheckReplacements(bool clearPending, uint64_t filterHash);
    // Waits until the upload queue is empty and no upload batch is in progress.
    void waitForUploads();
    void setMemoryLimit(uint64_t bytes);

    // Editing of a single folder pack; each does nothing (or returns false) unless editable.
    bool addReplacement(uint64_t hash, const std::string& relativePath, ReplacementShift shift);
    void setReplacementDefaultShift(ReplacementShift shift);
    void setReplacementDefaultOperation(ReplacementOperation operation);
    void setReplacementShift(uint64_t hash, ReplacementShift shift);
    void setReplacementOperation(uint64_t hash, ReplacementOperation operation);
    // Caller holds textureMapMutex.
    void updateReplacementEntry(uint64_t hash, const ReplacementTexture& entry);
    void removeUnusedEntriesFromDatabase();
    // Writes "prism.json" into the pack folder through a temporary file, keeping the previous file
    // as its backup; false when not editable or when writing or replacing fails.
    bool saveReplacementDatabase();

    RenderWorker* directWorker = nullptr;
    RenderWorker* copyWorker = nullptr;
    std::unique_ptr<facet::RenderCommandList> loaderCommandList;
    std::unique_ptr<facet::RenderCommandFence> loaderCommandFence;

    std::mutex uploadQueueMutex;
    std::condition_variable uploadQueueChanged;
    std::condition_variable uploadQueueFinished;
    std::vector<TextureUpload> uploadQueue;
    std::vector<ReplacementResolvedPath> replacementCheckQueue;
    std::vector<StreamResult> streamResultQueue;
    bool uploadBatchActive = false; // set by the upload thread for the length of a batch

    std::deque<StreamDescription> streamDescStack;
    std::mutex streamDescStackMutex;
    std::condition_variable streamDescStackChanged;
    int32_t streamDescStackActiveCount = 0;
    std::list<std::unique_ptr<StreamThread>> streamThreads;
    std::mutex streamPerformanceMutex;
    uint64_t streamLoadTimeTotal = 0;
    uint64_t streamLoadCount = 0;

    std::mutex textureMapMutex;
    TextureMap textureMap;
    int32_t lockCounter = 0;

private:
    void clearReplacementsLocked();
    void waitForUploadBatch();
};

} // namespace Prism
