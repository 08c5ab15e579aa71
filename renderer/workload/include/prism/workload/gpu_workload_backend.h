// The GPU side of the workload thread: `processWorkload` turns one handed-over workload into one
// recorded, submitted and waited-for command list (the per-frame projection, world-transform, tile
// and look-at processors, framebuffer operations, render targets kept in step with RDRAM, the texture tables,
// the GPU tiles pointed at tile copies and cached textures, the vertex passes and the draws of
// every framebuffer pair). It works on the shared framebuffer and render target managers, which the
// present thread reads under the shared resources' framebuffer-list and render-target locks.
#pragma once

#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/gpu/render_target_manager.h"
#include "prism/gpu/texture_pool.h"
#include "prism/motion/interpolation.h"
#include "prism/motion/world_vertex_pass.h"
#include "prism/timers.h"
#include "prism/workload/framebuffer_renderer.h"
#include "prism/workload/present_diagnostics.h"
#include "prism/workload/vertex_processor.h"
#include "prism/workload/workload_buffers.h"
#include "prism/workload/workload_queue.h"

#include <array>
#include <memory>
#include <unordered_set>

namespace Prism {

class TextureCache;

// What the backend works on; nothing is owned, everything must outlive the backend.
struct GpuWorkloadResources {
    RenderWorker* worker = nullptr;               // the workload worker
    const ShaderLibrary* shaderLibrary = nullptr; // holds the vertex shaders (installVertexShaders)
    FramebufferManager* framebufferManager = nullptr;
    RenderTargetManager* renderTargets = nullptr;
    FramebufferStorageCache* storageCache = nullptr;
    TextureCache* textureCache = nullptr; // may be null: no cached textures
    RasterPipelineSource* pipelines = nullptr;
    SharedResources* shared = nullptr;
    uint64_t maxTargetSize = 0; // largest target side; 0: the device's largest texture
};

// The framebuffers the present thread showed from a whole interpolated set. Guarded by the
// shared resources' framebufferListMutex.
struct DisplayedMarks {
    std::unordered_set<uint32_t> addresses;
};

// Copies the texture cache's tables for one frame under its texture-map lock. The caller holds the
// cache's deferred-deletion lock until the GPU work that samples them has finished.
TextureTables copyTextureTables(TextureCache& cache);

class GpuWorkloadBackend final : public WorkloadBackend {
public:
    explicit GpuWorkloadBackend(GpuWorkloadResources resources);
    ~GpuWorkloadBackend() override;
    GpuWorkloadBackend(const GpuWorkloadBackend&) = delete;
    GpuWorkloadBackend& operator=(const GpuWorkloadBackend&) = delete;

    void matchFrames(std::span<Workload> ring, MotionFrame& current, MotionFrame& previous, MatchFlags& flags) override;
    bool isDisplayedFramebuffer(uint32_t colorAddress) override;
    uint32_t sampleCount() override;
    void growInterpolationTargets(uint32_t needed, const RenderTargetKey& key) override;
    void processWorkload(const FrameRequest& request) override;
    void discardTargets() override;
    void idleDispatch() override;

    // The marks the present thread's image chooser sets; see DisplayedMarks.
    DisplayedMarks& displayedMarks() { return marks; }
    WorkloadBuffers& buffers(uint32_t slot) { return slotBuffers[slot & 3]; }
    // A ring slot's pool of RDRAM uploads: the display-list thread acquires its textures while it
    // fills the slot, and this backend finds them by id when it processes the slot.
    TexturePool& slotTexturePool(uint32_t slot) { return slotPools[slot & 3]; }
    FramebufferRenderer& framebufferRenderer() { return *renderer; }
    // Submissions made so far (diagnostics and tests).
    uint64_t submissions() const { return submissionCount; }
    // This frame's interpolated lists of a ring slot.
    const InterpolatedLists& interpolatedLists(uint32_t slot) const { return interpolated[slot & 3]; }
    // Which per-frame processors the last processWorkload ran.
    struct ProcessorsRun {
        bool projection = false, world = false, tiles = false, lookAts = false;
    };
    ProcessorsRun lastProcessorsRun() const { return processorsRun; }

    // The GPU vertex checks written so far; the first three workloads with raw triangles each
    // write one line comparing the start of their uploaded triangle buffer with the host array.
    uint32_t gpuVertexChecks() const { return vertexChecks; }

    // Diagnostic switches; set before the first workload (tests) or left as the environment's.
    PresentDiagnosticsSettings diagnostics = PresentDiagnosticsSettings::fromEnvironment();
    // The CPU time of each processWorkload and the GPU time between its two timestamps (ms).
    ProfilingTimer rendererCpuTimer{120};
    ProfilingTimer rendererGpuTimer{120};

private:
    struct PairTargets {
        TrackedFramebuffer* colorFb = nullptr;
        TrackedFramebuffer* depthFb = nullptr;
        uint32_t fbWidth = 0;
        uint32_t fbHeight = 0;
        FramebufferStorageKey storageKey;
        RenderTarget* colorTarget = nullptr;
        RenderTarget* depthTarget = nullptr;
        std::array<float, 4> scale = {1.0f, 1.0f, 0.0f, 0.0f};
        uint32_t downsampleMultiplier = 1;
        ScaledSize scaled;
        uint32_t largestWidth = 0;
        uint32_t largestHeight = 0;
    };

    bool preparePairTargets(const FrameRequest& request, const Workload& w, uint32_t p, PairTargets& t);
    void syncTargetFromRAM(const Workload& w, uint32_t p, const PairTargets& t, bool depth, bool& ramDrawn);
    // Binds the world vertex pass for this frame; false when a buffer it reads or writes is missing.
    bool bindWorldVertexPass(const Workload& w, WorkloadBuffers& wb, const InterpolatedLists& lists, float prev,
                             float cur);
    void checkGpuVertices(const Workload& w, WorkloadBuffers& wb);
    bool targetsUsable(const PairTargets& t) const;

    GpuWorkloadResources res;
    std::unique_ptr<VertexProcessor> vertexProcessor;
    std::unique_ptr<FramebufferRenderer> renderer;
    std::unique_ptr<BufferUploader> dataUploader;
    std::unique_ptr<BufferUploader> tileUploader;
    ProjectionInterpolator projectionProcessor;
    WorldTransformInterpolator worldProcessor;
    TileInterpolator tileProcessor;
    LookAtInterpolator lookAtProcessor;
    std::array<InterpolatedLists, 4> interpolated;
    std::unique_ptr<WorldVertexPass> worldVertexPass;
    WorldVertexBuffers worldBuffers;
    ProcessorsRun processorsRun;
    uint32_t vertexChecks = 0;
    std::unique_ptr<facet::RenderQueryPool> timestampQueryPool;
    DiagnosticFile renderLog{"jtn_render_log.csv"};
    uint32_t colorTargetLookups = 0;
    std::array<uint32_t, 4> lastLimitedTarget{}; // (width, height, scale bits) of the last limit line
    std::unique_ptr<RenderTarget> dummyDepthTarget;
    std::array<WorkloadBuffers, 4> slotBuffers;
    std::array<TexturePool, 4> slotPools;
    TexturePool texturePool;
    DisplayedMarks marks;
    uint64_t submissionCount = 0;
};

} // namespace Prism
