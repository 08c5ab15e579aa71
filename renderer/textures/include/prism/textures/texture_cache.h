// The texture cache: TMEM uploads turned into GPU textures in batches by the "Prism Texture"
// upload thread (copy, `textureDecode` dispatch, replacement checks), the locked lookups the
// renderer uses, replacement files decoded into GPU textures, the "Prism Stream" threads that read
// and decode streamed files, layered loading and unloading of texture packs, and the editing and
// saving of the database of a single folder pack.
//
// Sections: set-up and teardown; uploads and lookups; streaming; packs and replacement checks;
// editing; members by lock.
#pragma once

#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/textures/texture_manager.h"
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

// Fills `library.textureDecode` (pipeline and layout: push constants `TextureDecodeCB`, set 0 a
// CachedTextureDescriptorSet) from the module of `format`; false when this program holds no such
// module. Set-up thread only, before the library is shared.
bool setupTextureDecodeShader(ShaderLibrary& library, facet::RenderDevice* device, facet::RenderShaderFormat format);

// The push constants of `textureDecode`, in the shader's order.
struct TextureDecodeCB {
    uint32_t Resolution[2]; // width, height in texels
    uint32_t fmt;
    uint32_t siz;
    uint32_t address; // TMEM byte of the first texel
    uint32_t stride;  // bytes per row
    uint32_t tlut;    // 0, or the TLUT mode (32768 RGBA 5551, 49152 IA 88)
    uint32_t palette;
};

class TextureCache final : public TextureUploadQueue {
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

    struct MemoryStatistics {
        uint64_t usedBytes = 0;
        uint64_t cachedBytes = 0;
        uint64_t memoryLimit = 0;
    };

    // ---- Set-up and teardown ----
    // `directWorker`, `copyWorker` and `shaderLibrary` are not owned and must outlive the cache;
    // stream workers are made on the direct worker's device. An empty `textureDecode` record of
    // the library is filled here (SPIR-V). Throws std::system_error when a thread cannot start,
    // with everything made so far released.
    TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, uint32_t streamThreadCount,
                 ShaderLibrary* shaderLibrary);
    // Stops the stream threads, then the upload thread after the batch it is in.
    ~TextureCache() override;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // ---- Uploads and lookups (any thread) ----
    // Queues one upload; `bytes` (null, or `byteCount` bytes, at most 4096 kept) are copied.
    void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, size_t byteCount,
                            uint32_t width, uint32_t height, uint32_t tlut, const LoadTile& loadTile,
                            bool decodeTMEM) override;
    // Waits until every upload queued before the call is in the texture map.
    void waitForUploads() override;
    // False (index 0) when the hash is not cached; marks it used in `frame`.
    bool useTexture(uint64_t hash, uint64_t frame, TextureMap::UseResult& result);
    bool useTextureIndex(uint64_t hash, uint64_t frame, uint32_t& textureIndex);
    // The texture at a map index, or null for a free or unknown index. Valid while the caller
    // holds the deferred-deletion lock (incrementLock).
    Texture* getTexture(uint32_t textureIndex);
    bool evictUnusedTextures(uint64_t frame, std::vector<uint64_t>& evictedHashes) override;
    // Counts the texture as used in `frame` for eviction (TextureMap::reference); nothing for a
    // hash not in the map.
    void noteTextureUse(uint64_t hash, uint64_t frame) override;
    // The deferred-deletion lock: textures evicted or unloaded while it is held are destroyed when
    // the last holder releases it.
    void incrementLock() override;
    void decrementLock() override;
    void setMemoryLimit(uint64_t bytes);
    MemoryStatistics getMemoryStatistics();

    // Decodes a DDS or PNG file into a new texture whose upload is recorded on `commandList`;
    // null for anything else (blocks of fewer than 4 bytes included) or a failed decode. An
    // image wider or taller than the device's largest texture, or that decodes to more than
    // MaxDecodedTextureBytes, is refused with a line on stderr naming `name`, its file.
    static std::unique_ptr<Texture>
    loadTextureFromBytes(facet::RenderDevice* device, facet::RenderCommandList* commandList, const uint8_t* bytes,
                         size_t size, std::unique_ptr<facet::RenderBuffer>& uploadResource, const std::string& name);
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
    bool hasReplacement(uint64_t hash) override;
    // Appends at most one check: from the newest pack that resolves the texture. Caller holds textureMapMutex.
    void checkTextureReplacement(uint64_t hash, uint32_t width, uint32_t height, uint32_t tlut,
                                 const LoadTile& loadTile, const std::vector<uint8_t>& bytesTMEM, bool decodeTMEM,
                                 std::vector<ReplacementResolvedPath>& checks, uint64_t filterHash);
    // Caller holds textureMapMutex.
    void recheckReplacements(bool clearPending, uint64_t filterHash);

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

    // ---- Members by lock ----
    // Set by the constructor, released by the destructor.
    ShaderLibrary* shaderLibrary = nullptr;
    RenderWorker* directWorker = nullptr;
    RenderWorker* copyWorker = nullptr;
    std::unique_ptr<facet::RenderCommandList> loaderCommandList;
    std::unique_ptr<facet::RenderCommandFence> loaderCommandFence;
    std::unique_ptr<facet::RenderCommandSemaphore> uploadSemaphore; // copy submission -> direct submission
    std::unique_ptr<facet::RenderPool> uploadResourcePool;

    std::mutex uploadQueueMutex;
    std::condition_variable uploadQueueChanged;
    std::condition_variable uploadQueueFinished;
    std::vector<TextureUpload> uploadQueue;
    std::vector<ReplacementResolvedPath> replacementCheckQueue;
    std::vector<StreamResult> streamResultQueue;
    bool uploadBatchActive = false; // set by the upload thread for the length of a batch
    bool uploadsPaused = false;     // no batch starts while packs are being replaced

    std::mutex uploadResourcePoolMutex;
    std::vector<std::unique_ptr<facet::RenderBuffer>> tmemUploadResources; // 4096 bytes each, one per upload slot

    // Upload thread only.
    std::vector<std::unique_ptr<facet::RenderBuffer>> replacementUploadResources;
    std::vector<std::unique_ptr<CachedTextureDescriptorSet>> descriptorSets; // one per upload slot
    std::thread uploadThread;
    std::atomic<bool> uploadThreadRunning{false};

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
    class PackChange;
    void uploadThreadLoop();
    void stopUploadThread();
    void clearReplacementsLocked();
    // Stops new batches, waits for the one in progress and for the stream threads, and drops
    // queued stream results and checks; endPackChange lets batches run again.
    void beginPackChange();
    void endPackChange();
};

} // namespace Prism
