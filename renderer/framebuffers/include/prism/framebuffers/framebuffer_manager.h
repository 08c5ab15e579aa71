// The framebuffer manager: every colour and depth image the game has drawn into, keyed by its
// RDRAM address; the TMEM words that hold framebuffer data and the tile copies made of them;
// RDRAM change detection; the framebuffer operations and their GPU work. Two instances exist,
// the display-list state's and the shared resources' one, and they share no state: only
// operation records, tile-copy ids and addresses travel between them inside workloads. No lock:
// each instance's callers serialise their use.
//
// Sections: registry; RDRAM change detection; TMEM ranges and tile-copy ids; operations on the GPU.
#pragma once

#include "prism/framebuffers/tile_copy.h"
#include "prism/framebuffers/tracked_framebuffer.h"
#include "prism/gpu/texture_pool.h"
#include "prism/hle/services.h"

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Prism {

class RenderTarget;
class RenderTargetManager;
class RenderWorker;
class ShaderLibrary;
struct Workload;

// Where reinterpretations find their palettes: the TMEM texture (one R8_UINT texel per TMEM byte)
// the texture cache holds under a hash, marked used in `frame`. Null when the hash is absent.
class PaletteTextureSource {
public:
    virtual ~PaletteTextureSource() = default;
    virtual facet::RenderTexture* usePaletteTexture(uint64_t hash, uint64_t frame) = 0;
};

// What the display-list state's instance records its RDRAM uploads with. Without a worker the
// uploads only keep their bookkeeping (no GPU work, pool texture id 0).
struct FramebufferUploadContext {
    RenderWorker* worker = nullptr;                             // not owned
    const ShaderLibrary* shaderLibrary = nullptr;               // not owned
    std::function<TexturePool*(Workload&)> workloadTexturePool; // the workload's RDRAM pool
};

// What `findTileCopiesInTMEM` found behind a TMEM address.
struct TileCopyMatch {
    uint64_t tileCopyId = 0; // 0: no match
    uint32_t width = 0;      // copied columns in texels of the sampling tile
    uint32_t height = 0;
    uint32_t lineWidth = 0;
    uint8_t siz = 0; // framebuffer pixel size
    uint8_t fmt = 0; // framebuffer format
    uint8_t needsReinterpretation = 0;
    uint8_t overlapSeen = 0;
};

class FramebufferManager : public FramebufferManagerInterface {
public:
    static constexpr uint32_t SizeLimit = 16384;

    // `rdramSize`: bytes of host RDRAM the manager may read and write; nothing outside is touched.
    explicit FramebufferManager(uint64_t rdramSize);
    ~FramebufferManager() override;
    FramebufferManager(const FramebufferManager&) = delete;
    FramebufferManager& operator=(const FramebufferManager&) = delete;

    void setUploadContext(FramebufferUploadContext context) { uploadContext = std::move(context); }

    // ---- Registry ----------------------------------------------------------------------------
    TrackedFramebuffer* find(uint32_t address) override;
    // Finds or creates; the height only grows until `resetFramebufferFlags`, and a change of width
    // or pixel size takes the new height and forgets the synced rows. The held height grows until
    // then too, and an overwritten framebuffer holds only this workload's rows.
    TrackedFramebuffer& get(uint32_t address, uint8_t siz, uint16_t width, uint32_t height) override;
    // The framebuffer overlapping [start, end) with the largest stamp, among those that hold the
    // range's first byte when any does; on equal stamps the one met later in iteration. Null when
    // none overlaps.
    TrackedFramebuffer* findMostRecentContaining(uint32_t start, uint32_t end) override;
    // Marks every other framebuffer whose rows of this workload overlap [start, end) overwritten;
    // one overlapped only in the rows it holds below those lets go of its held rows.
    void markOverlapping(const Framebuffer& framebuffer, uint32_t start, uint32_t end) override;
    uint64_t nextModificationStamp() override { return ++modificationStamp; }
    uint64_t getGeneration() override { return generation; }
    // Zeroes every framebuffer's largest height and dither counters (once per workload).
    void resetFramebufferFlags();
    void discardByAddress(const std::vector<uint32_t>& addresses) override;
    // Releases the pool's textures, forgets the reinterpretations and starts a new generation.
    void resetTracking();

    // ---- RDRAM change detection ----------------------------------------------------------------
    void storeRAM(Workload& workload, const uint8_t* rdram, uint32_t pairIndex) override;
    void storeRAM(RAMChangeStore& store, const uint8_t* rdram, uint32_t pairIndex);
    void findModifiedRAM(const uint8_t* rdram, std::vector<Framebuffer*>& modified, bool update) override;
    void hashTrackedRAM(const uint8_t* rdram);
    // XXH3-64 of [addressStart, addressStart + maxModifiedBytes) of RDRAM, clipped to RDRAM.
    uint64_t hashRAM(const TrackedFramebuffer& framebuffer, const uint8_t* rdram) const;
    // Uploads through the upload context inside one submission of its worker.
    void uploadRAM(Workload& workload, const std::vector<Framebuffer*>& framebuffers, const uint8_t* rdram,
                   bool discard, std::vector<FramebufferOperation>& operations,
                   std::vector<uint32_t>& discards) override;
    // Records the uploads on `worker` (may be null: bookkeeping only); the caller submits. Each
    // uploads the framebuffer's held rows, the rows loads may be served from.
    void uploadRAM(RenderWorker* worker, const std::vector<Framebuffer*>& framebuffers, TexturePool* pool,
                   const uint8_t* rdram, bool discard, std::vector<FramebufferOperation>& operations,
                   std::vector<uint32_t>& discards, const ShaderLibrary* shaderLibrary);

    // ---- TMEM ranges and tile-copy ids ----------------------------------------------------------
    bool computeTileCopyRegion(const Framebuffer& framebuffer, uint32_t start, uint32_t end, uint32_t lineWidth,
                               uint32_t rows, TileCopyDescription& tile, bool split) override;
    void insertTileCopyToTMEM(uint32_t address, uint32_t tmemAddress, uint32_t count, uint32_t mask, bool split,
                              bool overlapsFramebuffer, std::vector<TMEMRangeEntry*>* newEntries) override;
    void clearTMEMRange(uint32_t tmemAddress, uint32_t count, uint32_t mask) override;
    TileCopyMatch findTileCopies(uint32_t tmemAddress, uint32_t lineWidth, uint8_t siz, uint8_t fmt) const;
    TileCopyLookup findTileCopiesInTMEM(uint32_t tmemAddress, uint32_t lineWidth, uint8_t siz, uint8_t fmt,
                                        uint16_t uls) override;
    uint32_t nextTileCopyId(uint32_t width, uint32_t height) override;

    // ---- Operations on the GPU ------------------------------------------------------------------
    // First pass: sizes every tile copy and render target the operations need, creating
    // textures; targets that grow are added to `resizedTargets`.
    void performOperations(RenderWorker* worker, const std::vector<FramebufferOperation>& operations,
                           const std::array<float, 4>& resolutionScale, RenderTargetManager& targets,
                           std::unordered_set<RenderTarget*>& resizedTargets);
    // Second pass: records the GPU work of the operations on `worker`; the caller submits.
    void performChanges(RenderWorker* worker, TexturePool* workloadTexturePool, const RAMChangeStore* ramChangeStore,
                        const ShaderLibrary* shaderLibrary, PaletteTextureSource* palettes,
                        const std::vector<FramebufferOperation>& operations, RenderTargetManager& targets,
                        const std::array<float, 4>& resolutionScale, uint32_t pairIndex, uint64_t textureCacheFrame);
    void performOperationsAndChanges(RenderWorker* worker, TexturePool* workloadTexturePool,
                                     const RAMChangeStore* ramChangeStore, const ShaderLibrary* shaderLibrary,
                                     PaletteTextureSource* palettes,
                                     const std::vector<FramebufferOperation>& operations, RenderTargetManager& targets,
                                     const std::array<float, 4>& resolutionScale, uint32_t pairIndex,
                                     uint64_t textureCacheFrame, std::unordered_set<RenderTarget*>& resizedTargets);
    void resetOperationCount() { operationCount = 0; }
    // Erases every tile copy with its texture and framebuffer.
    void resetTileCopies() { tileCopies.clear(); }
    TileCopy* findTileCopy(uint64_t id);

    std::unordered_map<uint32_t, std::unique_ptr<TrackedFramebuffer>> framebuffers;
    std::unordered_map<uint64_t, TileCopy> tileCopies;
    std::unique_ptr<facet::RenderTexture> dummyPaletteTexture;
    std::vector<std::unique_ptr<FramebufferChangeDescriptorSet>> reinterpretDescriptorSets;
    uint32_t operationCount = 0;
    // Entries: word = first TMEM word, count = words (not wrapped); in insertion order.
    std::list<TMEMRangeEntry> tmemRanges;
    TexturePool texturePool;
    uint64_t generation = 0;
    uint64_t modificationStamp = 0;

private:
    void prepareTileCopy(RenderWorker* worker, const FramebufferOperation& op,
                         const std::array<float, 4>& resolutionScale, RenderTargetManager& targets,
                         std::unordered_set<RenderTarget*>& resizedTargets);
    void prepareReinterpretation(RenderWorker* worker, const FramebufferOperation& op, bool usesHDR);
    void recordRAMUpload(RenderWorker* worker, const FramebufferOperation& op, TexturePool* pool,
                         RenderTargetManager& targets, const ShaderLibrary* shaderLibrary);
    void recordTileCopy(RenderWorker* worker, const FramebufferOperation& op, const RAMChangeStore* store,
                        RenderTargetManager& targets, const ShaderLibrary* shaderLibrary, uint32_t pairIndex);
    void recordReinterpretation(RenderWorker* worker, const FramebufferOperation& op,
                                const ShaderLibrary* shaderLibrary, PaletteTextureSource* palettes,
                                uint64_t textureCacheFrame);
    void createTileCopyTexture(RenderWorker* worker, TileCopy& copy, bool usesHDR);

    uint64_t rdramSize;
    FramebufferUploadContext uploadContext;
};

} // namespace Prism
