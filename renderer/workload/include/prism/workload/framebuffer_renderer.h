// The framebuffer renderer: turns the draw calls of a workload's framebuffer pairs into GPU work.
// `recordFramebuffer` converts one pair's draws into instructions (pipeline, scissor, screen
// transform; fills become clears); `uploadFrameData` and `recordSetup` bind the frame's sets and
// record the uploads and vertex passes; `recordDraws` replays one pair's instructions with
// redundant state changes removed. One instance per thread.
//
// Frame cycle: resetFramebuffers, setTextureTables, recordFramebuffer per drawn pair,
// updateGPUTiles, uploadFrameData, recordSetup, recordDraws per drawn pair (same order), waitForUploaders,
// advanceFrame.
#pragma once

#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/descriptor_sets.h"
#include "prism/gpu/multisampling.h"
#include "prism/gpu/render_target_manager.h"
#include "prism/hle/workload.h"
#include "prism/workload/workload_buffers.h"

#include "facet/render_interface.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace Prism {

class RenderWorker;
class ShaderLibrary;
class VertexProcessor;
class WorldVertexPass;
struct WorldVertexBuffers;

// Where draws get their pipelines: the specialised raster shaders when built, else the
// ubershader. The production source wraps the raster shader cache.
class RasterPipelineSource {
public:
    virtual ~RasterPipelineSource() = default;
    // The specialised pipeline of these parameters, or null while it is not built.
    virtual const facet::RenderPipeline* specializedPipeline(const RenderParams& params) = 0;
    virtual const facet::RenderPipeline* uberPipeline(bool depthTest, bool depthWrite, bool coverageAdd) = 0;
    // Post-blend noise pipelines 0 (normal), 1 (add), 2 (subtract).
    virtual const facet::RenderPipeline* postBlendPipeline(uint32_t index) = 0;
    virtual const facet::RenderPipelineLayout* pipelineLayout() = 0;
    // Whether the specialised shader of these parameters is built (with or without a pipeline:
    // a failed build counts, it will not come later). A source that builds none has nothing to
    // wait for.
    virtual bool specializedBuilt(const RenderParams&) { return true; }

    // Called before a workload's draws are recorded, by the frame pass and by the full sync alike.
    // Drivers that compile a pipeline's code at its first submission take many seconds over the
    // ubershader's first draw, far longer than the first frames' small specialised shaders take
    // together; so until a workload has drawn with the ubershader, each one waits up to
    // `firstFramesBudget` for its specialised shaders. A workload that misses the budget (or
    // asks for the ubershader) draws with it, and later ones no longer wait. Only the first
    // `firstFrameWorkloads` workloads are looked at: past them the look over every draw would be
    // per-frame work that the picture no longer needs.
    void waitForFirstFrameShaders(const Workload& w, bool ubershadersOnly);
    bool ubershaderInUse() const { return ubershaderUsed.load(); }

    struct WaitClock {
        std::function<std::chrono::steady_clock::time_point()> now;
        std::function<void()> pause;
    };
    std::chrono::milliseconds firstFramesBudget{15000};
    static constexpr int firstFrameWorkloads = 600; // about ten seconds of frames
    WaitClock waitClock{[] { return std::chrono::steady_clock::now(); },
                        [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }};

private:
    std::atomic<bool> ubershaderUsed{false};
    std::atomic<int> workloadsLooked{0};
};

// Waits, up to `budget` on `clock`, until every draw of `w` that was submitted for a specialised
// shader (all but fill draws) has it built, calling `clock.pause` between looks. True when all
// were built in time.
bool waitForSpecializedShaders(const Workload& w, RasterPipelineSource& source, std::chrono::milliseconds budget,
                               const RasterPipelineSource::WaitClock& clock);

// Laid out as the vertex depth test's push constants.
struct RSPVertexTestZCB {
    float resolutionScale[2] = {1.0f, 1.0f};
    uint32_t vertexIndex = 0;
    uint32_t srcIndexStart = 0;
    uint32_t dstIndexStart = 0;
    uint32_t indexCount = 0;
};
static_assert(sizeof(RSPVertexTestZCB) == 24);

// Laid out as the raster pipelines' push constants.
struct RasterPushConstants {
    uint32_t renderIndex = 0;
    uint32_t padding[3] = {};
    float screenScale[2] = {1.0f, 1.0f};
    float screenOffset[2] = {0.0f, 0.0f};
};
static_assert(sizeof(RasterPushConstants) == 32);

// One entry of the per-draw list the raster shaders index.
struct RenderIndexRecord {
    uint32_t instanceIndex = 0;
    uint32_t faceIndicesStart = 0;
    uint32_t rdpTileIndex = 0;
    uint32_t rdpTileCount = 0;
    uint32_t highlightColor = 0;
};
static_assert(sizeof(RenderIndexRecord) == 20);

struct FrameParamsRecord {
    uint32_t frameCount = 0;
    uint32_t viewUbershaders = 0;
    float ditherNoiseStrength = 1.0f;
};
static_assert(sizeof(FrameParamsRecord) == 12);

// A copy of the texture cache's tables for one frame; the textures are not owned.
struct TextureTables {
    std::vector<uint32_t> versions;
    std::vector<uint32_t> freeSpaces;                      // free indices of the texture map, the next one last
    std::vector<const facet::RenderTexture*> textures;     // null where there is none
    std::vector<const facet::RenderTexture*> replacements; // null where there is none
    uint32_t textureCount = 0;
    uint32_t globalVersion = 0;
    bool replacementMapEnabled = false;
};

// A tile copy as a GPU tile samples it: the framebuffer manager's record, nothing owned.
struct TileCopySource {
    facet::RenderTexture* texture = nullptr;
    uint32_t width = 0; // the copied rectangle
    uint32_t height = 0;
    uint32_t textureWidth = 0; // the texture's allocated size
    uint32_t textureHeight = 0;
    bool scaleHorizontally = true;
    bool scaleVertically = true;
    int32_t coordinateOffset[2] = {0, 0};
    int32_t coordinateMask[2] = {-1, -1};
};

// A cached texture as a GPU tile samples it.
struct TileTextureUse {
    uint32_t index = 0;
    float scale[2] = {1.0f, 1.0f};
    float dimensions[3] = {0.0f, 0.0f, 1.0f};
    bool replaced = false;
    bool hasMipmaps = false;
    bool halfShift = false;
};

// Where updateGPUTiles finds what a tile shows: the framebuffer manager's tile copies and the
// texture cache. Called on the renderer's thread only.
class GpuTileSources {
public:
    virtual ~GpuTileSources() = default;
    // False when no copy has this id (any more) or it has no texture yet.
    virtual bool findTileCopy(uint64_t id, TileCopySource& out) = 0;
    // False when the hash is not cached.
    virtual bool useTexture(uint64_t hash, uint64_t frame, TileTextureUse& out) = 0;
};

class FramebufferRenderer {
public:
    enum InstructionType : uint32_t {
        EndTestZ = 0,
        IndexedTriangles = 2,
        RawTriangles = 3,
        Rectangles = 4,
        Clear = 5,
        VertexTestZ = 6
    };
    enum InstructionFlags : uint8_t { UseTestZIndices = 1, PostBlendNoise = 2, PostBlendNegativeOnly = 4 };

    struct Instruction {
        uint32_t type = EndTestZ;
        RenderParams renderParams;
        const facet::RenderPipeline* pipeline = nullptr; // not owned
        int32_t clearRect[4] = {};                       // left, top, right, bottom in target pixels
        float clearValue[4] = {};                        // a depth clear uses the first component
        RSPVertexTestZCB testZ;
        float screenScale[2] = {1.0f, 1.0f};
        float screenOffset[2] = {0.0f, 0.0f};
        int32_t scissor[4] = {};
        uint32_t start = 0;
        uint32_t faceCount = 0;
        uint8_t flags = 0;
    };

    struct PairData {
        std::unique_ptr<facet::RenderBuffer> fbParamsBuffer;
        std::unique_ptr<RasterFramebufferDescriptorSet> depthSet;
        std::unique_ptr<RasterFramebufferDescriptorSet> noDepthSet;
        FramebufferStorage* storage = nullptr; // not owned
        std::vector<std::vector<uint32_t>> runs;
        std::vector<uint32_t> runOrder;
        facet::RenderViewport viewport;
    };

    // Everything recordFramebuffer reads; nothing is owned.
    struct RecordParams {
        RenderWorker* worker = nullptr;
        FramebufferStorage* storage = nullptr;
        const Workload* workload = nullptr;
        WorkloadBuffers* buffers = nullptr;
        uint32_t pairIndex = 0;
        uint32_t fbWidth = 0;
        uint32_t fbHeight = 0;    // 0: unknown
        uint32_t targetWidth = 0; // scaled
        uint32_t targetHeight = 0;
        RasterPipelineSource* pipelines = nullptr;
        float resolutionScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        float baseAspect = 4.0f / 3.0f;
        float targetAspect = 4.0f / 3.0f;
        float extAspectPercentage = 0.0f;
        float horizontalMisalignment = 0.0f;
        bool ubershadersOnly = false;
        bool postBlendNoise = false;
        bool postBlendNoiseNegative = false;
        uint32_t drawCallLimit = UINT32_MAX;
    };

    // Creates the uploader and the common set on the worker's device. Pointers are not owned.
    FramebufferRenderer(RenderWorker* worker, const ShaderLibrary* shaderLibrary);
    ~FramebufferRenderer();
    FramebufferRenderer(const FramebufferRenderer&) = delete;
    FramebufferRenderer& operator=(const FramebufferRenderer&) = delete;

    void resetFramebuffers(RenderWorker* worker, bool viewUbershaders, float ditherNoiseStrength,
                           const Multisampling& multisampling);
    void releaseDummyTargets();
    // Takes the frame's copy of the texture cache's tables; forgets the last frame's tile copies.
    void setTextureTables(TextureTables tables);
    // Points the first `tileCount` GPU tiles whose call tile asks for it at what they show: a
    // tile copy (given a texture slot of its own for this frame) or a cached texture. A tile
    // whose copy is gone, or whose texture is not cached, keeps its values.
    void updateGPUTiles(const std::vector<DrawCallTile>& callTiles, uint32_t tileCount, GPUTile* gpuTiles,
                        GpuTileSources& sources, uint64_t frame);
    void recordFramebuffer(const RecordParams& params);
    // `rdpTiles`: this frame's interpolated tiles in place of the workload's own, or null.
    void uploadFrameData(RenderWorker* worker, WorkloadBuffers& buffers, const BufferPair* rdpTiles = nullptr);
    // `worldPass`, when given, is recorded after the vertex passes over `worldBuffers`.
    void recordSetup(RenderWorker* worker, const std::vector<BufferUploader*>& uploaders,
                     VertexProcessor* vertexProcessor, WorkloadBuffers& buffers, WorldVertexPass* worldPass = nullptr,
                     const WorldVertexBuffers* worldBuffers = nullptr);
    void recordDraws(RenderWorker* worker, uint32_t pairIndex);
    // recordDraws, then moves the pair's colour and depth targets (either may be null) to
    // shader-read, so that later pairs and tile copies sample what it drew.
    void recordTargetBarriers(RenderWorker* worker, uint32_t pairIndex, RenderTarget* colorTarget,
                              RenderTarget* depthTarget);
    void waitForUploaders();
    void advanceFrame() { frameParams.frameCount += 1; }

    // One edge pair of a rectangle in target pixels: left, top, right, bottom.
    static std::array<int32_t, 4> targetRect(const FixedRect& rect, const float resolutionScale[2], uint32_t fbWidth,
                                             float rectScale, float extAspectPercentage, int32_t misalignment,
                                             uint16_t leftOrigin, uint16_t rightOrigin);
    // The draws of a pair to record under a draw-call limit: what is left of the limit after
    // `callsBefore` draws of earlier pairs, never below 0, at most the pair's own count.
    static uint32_t drawCallsToRecord(uint32_t pairDrawCalls, uint32_t drawLimit, uint32_t callsBefore) {
        const uint32_t left = callsBefore < drawLimit ? drawLimit - callsBefore : 0;
        return pairDrawCalls < left ? pairDrawCalls : left;
    }
    // The capacity of a texture array set that must hold `textureCount` + 1 textures, given the
    // current one (0 for none): the current one when large enough, else half again the need, at
    // most the layout's 8192 slots.
    static uint32_t textureArrayCapacity(uint32_t current, uint32_t textureCount);

    const std::vector<Instruction>& getInstructions() const { return instructions; }
    const std::vector<RenderIndexRecord>& getRenderIndices() const { return renderIndices; }
    const PairData& pairDataAt(uint32_t index) const { return pairData[index]; }
    uint32_t getPairCount() const { return pairCount; }
    uint32_t textureArraySize() const { return textureSetCapacity; }
    // The texture array's slots that hold the blank stand-in (no texture of the cache there).
    uint32_t blankTextureSlots() const;
    const FrameParamsRecord& getFrameParams() const { return frameParams; }
    uint32_t textureCount() const { return tables.textureCount; }
    // The tile copies of this frame and the texture slots they take.
    struct TextureOverride {
        facet::RenderTexture* texture = nullptr;
        uint32_t index = 0;
    };
    const std::vector<TextureOverride>& getTextureOverrides() const { return textureOverrides; }

    // Process-wide diagnostics.
    static int nullPipelines();
    static int uberFallbacks();
    static int executedDraws();
    static int emptyScissorSkips();

private:
    void executeRun(RenderWorker* worker, PairData& d, const std::vector<uint32_t>& run, bool& depthReadOnly);
    void bindGraphicsState(facet::RenderCommandList* list, PairData& d, bool depthReadOnly);

    TextureTables tables;
    std::vector<TextureOverride> textureOverrides;
    std::vector<facet::RenderTextureBarrier> tileCopyBarriers;
    std::vector<uint32_t> boundVersions;
    uint32_t boundGlobalVersion = 0;
    bool boundReplacementMode = false;
    bool textureLimitReported = false;

    std::vector<Instruction> instructions;
    std::vector<RenderIndexRecord> renderIndices;
    std::unique_ptr<BufferUploader> uploader;
    std::array<facet::RenderInputSlot, 3> inputSlots;
    std::array<facet::RenderVertexBufferView, 3> transformedViews;
    std::array<facet::RenderVertexBufferView, 3> rawViews;
    facet::RenderIndexBufferView faceIndexView;
    facet::RenderBuffer* testZBuffer = nullptr;
    facet::RenderIndexBufferView testZIndexView;
    BufferPair renderIndicesBuffer;
    BufferPair frameParamsBuffer;
    const facet::RenderPipelineLayout* uberPipelineLayout = nullptr;
    const facet::RenderPipeline* postBlendPipelines[3] = {};
    std::unique_ptr<RasterCommonDescriptorSet> commonSet;
    std::unique_ptr<TextureArrayDescriptorSet> textureSet;
    uint32_t textureSetCapacity = 0;
    // Zeroed stand-in for a raster buffer a frame did not fill (a frame without texture tiles has
    // no tile buffer): every binding the ubershader reads must hold a buffer.
    std::unique_ptr<facet::RenderBuffer> dummyStorageBuffer;
    // Blank stand-in for a texture slot the cache holds no texture for (a texture not uploaded yet,
    // a freed slot, an empty cache): every slot a tile may index must hold a texture.
    std::unique_ptr<facet::RenderTexture> blankTexture;
    bool blankTextureBarrierDone = false;
    std::vector<uint8_t> blankSlots; // per slot of the texture array: 1 while it holds the stand-in
    std::unique_ptr<facet::RenderTexture> dummyColorTexture;
    std::unique_ptr<facet::RenderTexture> dummyDepthTexture;
    std::unique_ptr<facet::RenderTextureView> dummyColorView;
    std::unique_ptr<facet::RenderTextureView> dummyDepthView;
    bool dummyColorBarrierDone = false;
    bool dummyDepthBarrierDone = false;
    std::unique_ptr<RSPVertexTestZDescriptorSet> testZSet;
    FrameParamsRecord frameParams;
    const ShaderLibrary* shaderLibrary;
    facet::RenderDevice* device;
    std::vector<PairData> pairData;
    uint32_t pairCount = 0;
    std::vector<BufferUploader*> extraUploaders;
};

} // namespace Prism
