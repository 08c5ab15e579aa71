// The GPU side of the display-list state's full sync: uploads the closed workload's draw data,
// renders its framebuffer pairs at once and writes them back to RDRAM when rendering to RAM,
// otherwise flushes the uploads; evicts textures, reads the VI history, presents early and resets
// the managers for the next workload. Also the `JTN_FBLOG` pair trace and the `JTN_PRESENT_LUM`
// submit log. Everything runs on the display-list thread.
//
// Use: fill a Resources record from the application's set-up and construct a StateGpuSync; the
// constructor installs it into the State (State::setFullSyncGpu, and the preset library when one
// is given) and the destructor removes it again. It must be destroyed before anything it points to.
#pragma once

#include "prism/gpu/render_target_manager.h"
#include "prism/gpu/vi.h"
#include "prism/hle/services.h"
#include "prism/hle/state.h"

#include "platform/clock.h"

#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Prism {

class BufferUploader;
class FramebufferManager;
class FramebufferRenderer;
class GpuWorkloadBackend;
class PresentQueue;
class RasterPipelineSource;
class RasterShaderCache;
class RenderTarget;
class RenderWorker;
class ShaderLibrary;
class TextureCache;
class TextureManager;
class TexturePool;
class VertexProcessor;
class WorkloadQueue;
struct TrackedFramebuffer;
struct WorkloadBuffers;

// The rows of "jtn_submit_log.csv": one per framebuffer pair of each closed workload, opened in
// the working folder on the first write while asked for (never over a named pipe or a folder),
// retried at the next write when the open fails, which the first failure says on stderr, flushed
// after each workload.
class SubmitLog {
public:
    // `requested` says whether rows are written; `clock` (not owned) gives the time; null: the
    // platform's current clock.
    explicit SubmitLog(bool requested, platform::Clock* clock = nullptr);
    ~SubmitLog();
    SubmitLog(const SubmitLog&) = delete;
    SubmitLog& operator=(const SubmitLog&) = delete;

    void write(const Workload& workload);
    bool isOpen() const { return file != nullptr; }

    // Whether `JTN_PRESENT_LUM` is set; read once per process.
    static bool requestedByEnvironment();

private:
    bool requested;
    platform::Clock* clock;
    std::FILE* file = nullptr;
    bool toldFailure = false;
};

// The `JTN_FBLOG` trace: one line on standard error for each (colour, depth) address pair the
// first time this process renders it to RAM.
class FramebufferPairTrace {
public:
    explicit FramebufferPairTrace(bool requested) : requested(requested) {}
    // Writes the line unless the key was seen before in this process; true when it wrote.
    bool write(uint32_t colorAddress, uint8_t siz, uint32_t width, uint32_t height, uint32_t depthAddress,
               uint32_t depthWriteWidth);

    // Whether `JTN_FBLOG` is set; read once per process.
    static bool requestedByEnvironment();

private:
    bool requested;
};

class StateGpuSync final : public FullSyncGpuInterface {
public:
    // Nothing is owned. Pointers marked optional may be null; the rest must be set.
    struct Resources {
        State* state = nullptr;
        WorkloadQueue* workloadQueue = nullptr;             // its current slot is the workload closed
        GpuWorkloadBackend* workloadBackend = nullptr;      // its slot buffers receive the uploads
        FramebufferManager* framebufferManager = nullptr;   // the State's own manager
        TextureCache* textureCache = nullptr;               // optional
        TextureManager* textureManager = nullptr;           // optional
        RasterShaderCache* rasterShaderCache = nullptr;     // optional: no specialised shaders queued
        RasterPipelineSource* pipelines = nullptr;          // what the recorded draws take pipelines from
        VertexProcessor* vertexProcessor = nullptr;         // the display-list thread's own
        FramebufferRenderer* framebufferRenderer = nullptr; // the display-list thread's own
        BufferUploader* drawDataUploader = nullptr;         // first uploader: the draw data
        BufferUploader* transformUploader = nullptr;        // second: view-projection and world transforms
        BufferUploader* tileUploader = nullptr;             // third: the GPU tiles
        RenderWorker* framebufferWorker = nullptr;          // "Framebuffer Graphics"
        const ShaderLibrary* shaderLibrary = nullptr;
        RenderTargetManager* renderTargets = nullptr;    // the State's own manager
        FramebufferStorageCache* storageCache = nullptr; // the State's own cache
        TexturePool* texturePool = nullptr;              // the State's pool for RDRAM rows
        // The workload's pool that its RDRAM uploads live in (as the framebuffer manager's upload
        // context gives it); empty or null: the State's pool.
        std::function<TexturePool*(Workload&)> workloadTexturePool;
        const VIHistory* viHistory = nullptr;                  // optional: no rate, no early present
        PresentQueue* presentQueue = nullptr;                  // optional: its debug toggle (F3)
        const EmulatorConfiguration* emulatorConfig = nullptr; // optional: the State's
        PresetLibraryInterface* presetLibrary = nullptr;       // optional: no presets
        // The screen update with present early set, for a stored VI register set; empty: none.
        std::function<void(const VI&)> presentEarly;
        platform::Clock* clock = nullptr; // optional: the platform's current clock
    };

    // Installs itself into the State.
    explicit StateGpuSync(Resources resources);
    // Removes itself from the State.
    ~StateGpuSync() override;
    StateGpuSync(const StateGpuSync&) = delete;
    StateGpuSync& operator=(const StateGpuSync&) = delete;

    // ---- Full-sync steps (FullSyncGpuInterface) --------------------------------------------------
    bool usesHDR() override;
    void submitShader(const RenderParams& params) override;
    void uploadDrawData(Workload& workload) override;
    void bindVertexProcessor(Workload& workload) override;
    void waitForPipelineCreation() override;
    void renderToRAM(State& state, Workload& workload, uint32_t& loadCursor, uint32_t& tileCursor) override;
    void flushUploads() override;
    void evictTextures(uint64_t frame, std::vector<uint64_t>& evictedHashes) override;
    void finishRenderToRAM(const uint8_t* rdram) override;
    FullSyncFrameValues frameValues() override;
    int32_t workloadSlotIndex() override;
    void logSubmittedPairs(const Workload& workload) override;
    bool presentDebugToggle() override;
    bool scanout(uint32_t slot, ScanoutRecord& record) override;
    void presentEarly(uint32_t slot) override;
    void resetForNextWorkload() override;

    // ---- Render-to-RAM runs over the workload being rendered (outside a sync: the State's current
    // workload) -----------------------------------------------------------------------------------
    // What a pair draws into, worked out afresh each time.
    struct PairFramebuffers {
        uint32_t height = 0;
        uint32_t colorWriteWidth = 0;
        uint32_t depthWriteWidth = 0;
        TrackedFramebuffer* colorFb = nullptr;
        TrackedFramebuffer* depthFb = nullptr; // null when the pair uses no depth
        uint32_t colorTop = 0;
        uint32_t colorBottom = 0;
        uint32_t depthTop = 0;
        uint32_t depthBottom = 0;
    };
    struct PairTargets {
        FramebufferStorageKey storageKey;
        RenderTarget* colorTarget = nullptr;
        RenderTarget* depthTarget = nullptr; // null without a depth framebuffer
        uint32_t targetWidth = 0;
        uint32_t targetHeight = 0;
    };

    // False when the pair's colour draw area is empty; otherwise fills `fbs` and writes the trace.
    bool preparePairFramebuffers(uint32_t pairIndex);
    // False when preparePairFramebuffers is; otherwise also the keys, targets and target size.
    bool preparePairTargets(uint32_t pairIndex);
    // Grows the prepared depth targets to their colour targets when asked, then drops the cached
    // storages of every grown target.
    void applyTargetResizes(bool resizeDepth);
    // Renders and reads back the pairs from the last submitted one up to `endPairIndex`.
    void submitFramebufferPairs(uint32_t endPairIndex);

    // The values of the last prepared pair.
    const PairFramebuffers& pairFramebuffers() const { return fbs; }
    const PairTargets& pairTargets() const { return targets; }
    // Submissions of the render-to-RAM runs in this process (diagnostics and tests).
    uint64_t submissions() const { return submissionCount; }
    // Pairs rendered by each submission of the last render to RAM, in order.
    const std::vector<std::pair<uint32_t, uint32_t>>& lastRuns() const { return runs; }
    // Read-back copies recorded so far; one per copy, never reset.
    uint32_t readBackCounter() const { return readBacks; }

private:
    void openRun();
    WorkloadBuffers& slotBuffers();
    TexturePool* workloadPool(Workload& workload);
    const EmulatorConfiguration& emulatorConfig() const;
    void loadColor(uint32_t pairIndex);
    void loadDepth(uint32_t pairIndex, bool& depthTouched);

    Resources res;
    SubmitLog submitLog;
    FramebufferPairTrace trace;

    // Run state of the render to RAM in progress.
    Workload* workload = nullptr;
    uint32_t lastSubmitted = 0;
    bool firstRunDone = false;
    uint32_t barrierCounter = 0;
    uint32_t tileCursor = 0;
    uint32_t uploadedTileCursor = 0;
    PairFramebuffers fbs;
    PairTargets targets;
    std::unordered_set<RenderTarget*> resizedTargets;
    std::vector<std::pair<RenderTarget*, RenderTarget*>> targetList;
    std::vector<BufferUploader*> uploaders;
    std::unique_ptr<RenderTarget> dummyDepthTarget;
    uint32_t readBacks = 0;
    uint64_t submissionCount = 0;
    bool textureLockHeld = false; // taken before the first run, released after the read-backs
    std::vector<std::pair<uint32_t, uint32_t>> runs;
};

} // namespace Prism
