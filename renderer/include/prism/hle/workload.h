// The workload: everything one frame of display-list processing produces for the GPU pipeline.
// Contents:
//   LightAccumulator, Projection  - draw calls grouped by projection
//   FramebufferPair               - a run of draws into one colour and one depth image
//   WorkloadWarning, S2DCommand   - game-editor diagnostics and the draws of S2D commands
//   DrawData                      - the vertex, transform and record arrays
//   Workload                      - one ring slot of the workload queue
// The display-list thread fills a workload without locks; the queue hands it to the GPU side.
#pragma once

#include "prism/fixed_rect.h"
#include "prism/hle/draw_call.h"
#include "prism/hle/framebuffer.h"
#include "prism/hle/rdp_types.h"
#include "prism/hle/rsp_records.h"
#include "prism/inspector/debugger_state.h"
#include "prism/math_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Prism {

class State;

// One extra light: 20 words, the record of a lights preset, of a workload's and a projection's
// light lists and of the light estimation. Field order and size are fixed.
struct LightDescription {
    float3 position;
    float3 direction{0.0f, -10.0f, 0.0f};
    float3 diffuseColor{1.0f, 1.0f, 1.0f};
    float attenuationRadius = 500.0f;
    float pointRadius = 5.0f;
    float spotFalloffCosine = 1.0f;
    float spotMaxCosine = 1.0f;
    float3 specularColor{0.5f, 0.5f, 0.5f};
    float shadowOffset = 5.0f;
    float attenuationExponent = 1.0f;
    float flickerIntensity = 0.0f;
    uint32_t groupBits = 1;
};

static_assert(sizeof(LightDescription) == 20 * 4);
static_assert(offsetof(LightDescription, attenuationRadius) == 9 * 4);
static_assert(offsetof(LightDescription, specularColor) == 13 * 4);
static_assert(offsetof(LightDescription, groupBits) == 19 * 4);

// Sums the RSP lights seen by the draw calls of one projection: directional lights merged by
// equal direction, weighted by their squared intensity, and the ambient colours. Filled and read
// on the display-list thread only.
struct LightAccumulator {
    struct DirectionalLightSum {
        float4 direction;     // the light's direction bytes / 127, fourth lane 0
        float4 weightedColor; // sum of colour x weight, fourth lane 0
        float weight = 0.0f;  // sum of the squared colour lengths
    };

    // Where the estimate sits without a usable light, and its colour.
    static constexpr float3 fallbackDirection{0.5f, 1.0f, 0.0f};
    static constexpr float3 fallbackColor{0.8f, 0.7f, 0.6f};

    std::vector<DirectionalLightSum> directionalLights;
    std::vector<DirectionalLightSum> pointLights; // emptied by reset, otherwise unused
    float4 ambientSum;
    uint32_t ambientCount = 0;

    void reset();
    // Slot indices outside the RSP's light table are ignored.
    void addDirectional(const State& state, uint32_t lightIndex, bool skipPositional);
    void addAmbient(const State& state, uint32_t lightIndex);
    // One strong light `distance` units along the heaviest direction, coloured by its mean
    // colour times `intensity`. Without a light of weight above 0, or when the heaviest one has a
    // zero direction, the fallback direction is used (with the fallback colour only in the
    // first case). Leaves the accumulator unchanged.
    void estimate(LightDescription& light, float intensity, float distance) const;
};

// One projection of a framebuffer pair: the draw calls drawn through it, the union of their
// rectangles and the lights estimated for it. Reused from frame to frame through `reset`.
struct Projection {
    enum Type : int32_t { None = 0, Perspective = 1, Orthographic = 2, Rectangle = 3, Triangle = 4 };

    int32_t type = None;
    int32_t transformIndex = 0; // into the per-projection-transform lists for types 1 and 2
    FixedRect scissor;
    std::vector<DrawCall> drawCalls; // exactly drawCallCount entries; the storage is kept
    uint32_t drawCallCount = 0;
    LightAccumulator lightManager;
    std::vector<LightDescription> lights; // only the first lightCount entries are current
    uint32_t lightCount = 0;
    FixedRect boundsRect; // union of the draw calls' scissor rectangles; null without any
    uint8_t flag = 0;

    Projection() { reset(); }
    // Type and index 0, no draw calls, no lights, null rectangles; the vectors keep their storage.
    void reset();
    bool isTransformed() const { return type == Perspective || type == Orthographic; }
    // Appends a copy and merges its scissor rectangle into `boundsRect` unless that is null.
    void addDrawCall(const DrawCall& call);
    void addLight(const LightDescription& light);
};

enum class FlushReason : uint32_t {
    None = 0,
    SamplingFromColorImage = 1,
    SamplingFromDepthImage = 2,
    ColorImageChanged = 3,
    DepthImageChanged = 4,
    ProcessDisplayListsEnd = 5,
};

// The game editor's text for a flush reason.
const char* flushReasonText(uint32_t reason);

struct FramebufferPair {
    struct {
        uint32_t address = 0;
        uint8_t fmt = 0;
        uint8_t siz = 0;
        uint16_t width = 0;
    } colorImage;
    uint8_t colorReset = 0; // the colour image must be taken from RDRAM
    uint32_t depthAddress = 0;
    uint8_t depthReset = 0;     // the depth image must be taken from RDRAM
    uint8_t clearDepthOnly = 0; // only fills the next pair's depth image
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    std::vector<Projection> projections; // entries beyond projectionCount are kept for reuse
    uint32_t projectionCount = 0;
    uint32_t drawCallCount = 0;
    uint8_t usesDepthRead = 0;
    uint8_t usesDepthWrite = 0;
    uint8_t syncRDRAM = 0; // flush before the pair's draws
    uint8_t fillRectOnly = 1;
    std::vector<uint32_t> discardAddresses;
    std::vector<FramebufferOperation> startOperations;
    std::vector<FramebufferOperation> endOperations;
    uint32_t ditherPatternCounts[4] = {};
    FixedRect scissorRect;
    FixedRect drawColorRect;
    FixedRect drawDepthRect;
    uint32_t flushReason = 0;

    void reset();
    // Appends a projection with this view-projection transform index and type; returns its index.
    uint32_t addProjection(int32_t transformIndex, int32_t type);
    // True when the last projection has this transform index and type.
    bool findLastProjection(int32_t transformIndex, int32_t type) const;
    // Adds the call to the last projection (opening an orthographic one when there is none).
    void addDrawCall(const DrawCall& call);
    bool isEmpty() const { return drawCallCount == 0 && startOperations.empty() && endOperations.empty(); }
    // False when the pair's only draw is a rectangle that blends in a way that leaves the
    // colour image as it was.
    bool checkBlenderModes() const;
};

struct WorkloadWarning {
    enum Kind : uint32_t { LoadOperation = 0, TextureTile = 1, DrawCall = 2 };

    uint32_t kind = LoadOperation;
    std::string text;
    uint32_t loadIndex = 0;       // kind 0: the load operation's number
    uint32_t tileIndex = 0;       // kind 1
    uint32_t pairIndex = 0;       // kind 2
    uint32_t projectionIndex = 0; // kind 2
    uint32_t callIndex = 0;       // kind 2
};

// The draw calls one S2D background command drew, all in one projection, for the game editor.
struct S2DCommand {
    uint32_t pairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t callIndex = 0; // the first of the calls in that projection
    uint32_t callCount = 0;
    uint64_t textureHash = 0; // the whole image's replacement hash, whichever route drew it
};

// The draw-data arrays. The counted arrays (listed in DrawData::Counted order) are uploaded in
// element ranges; the rest stay on the processor side.
struct DrawData {
    enum Counted : uint32_t {
        PosFloats,
        VelFloats,
        TcFloats,
        TcVelFloats,
        NormColBytes,
        ViewProjIndices,
        WorldIndices,
        FogIndices,
        LightIndices,
        LightCounts,
        LookAtIndices,
        FaceIndices,
        ModifyPosUints,
        RdpParams,
        ExtraParams,
        RenderParamsList,
        ViewProjTransforms,
        WorldTransforms,
        RdpTiles,
        GpuTiles,
        CallTiles,
        RspViewports,
        RspFog,
        RspLights,
        RspLookAt,
        LoadOperations,
        TriPosFloats,
        TriTcFloats,
        TriColFloats,
        CountedArrays
    };

    std::vector<float> posFloats;      // 3 per vertex
    std::vector<float> velFloats;      // 3 per vertex
    std::vector<float> tcFloats;       // 2 per vertex
    std::vector<float> tcVelFloats;    // 2 per vertex
    std::vector<uint8_t> normColBytes; // 4 per vertex: r, g, b, a or normal x, y, z, a
    std::vector<uint16_t> viewProjIndices;
    std::vector<uint16_t> worldIndices; // its length is the workload's vertex count
    std::vector<uint16_t> fogIndices;   // list position + 1; 0 is off
    std::vector<uint16_t> lightIndices;
    std::vector<uint8_t> lightCounts;     // 0 is off
    std::vector<uint16_t> lookAtIndices;  // (position << 2) | 1, bit 1 linear; 0 is off
    std::vector<uint32_t> faceIndices;    // 3 per triangle
    std::vector<uint32_t> modifyPosUints; // pairs {2 x vertex + (1 for z), raw value}
    std::vector<RDPParams> rdpParams;
    std::vector<uint32_t> extraParams;
    std::vector<RenderParams> renderParams;
    std::vector<float4x4> viewProjTransforms;
    std::vector<float4x4> worldTransforms;
    std::vector<RDPTile> rdpTiles;
    std::vector<GPUTile> gpuTiles;
    std::vector<DrawCallTile> callTiles;
    std::vector<RSPViewport> rspViewports;
    std::vector<RSPFog> rspFog;
    std::vector<RSPLight> rspLights;
    std::vector<RSPLookAt> rspLookAt;
    std::vector<LoadOperation> loadOperations;
    std::vector<float> triPosFloats; // 4 per vertex
    std::vector<float> triTcFloats;  // 2 per vertex
    std::vector<float> triColFloats; // 4 per vertex

    std::vector<float4> posTransformed;
    std::vector<float4> posScreen;
    std::vector<float4x4> viewTransforms;
    std::vector<float4x4> projTransforms;
    std::vector<std::array<int16_t, 4>> viewportClipRatios;
    std::vector<uint16_t> viewportOrigins;
    std::vector<MatrixGroup> transformGroups;
    std::vector<uint32_t> worldGroupIndices;
    std::vector<uint32_t> viewProjGroupIndices;
    std::vector<uint32_t> worldSegmentedAddresses;
    std::vector<uint32_t> worldPhysicalAddresses;
    std::vector<uint32_t> worldVertexStarts;
    // Physical RDRAM address of a matrix -> world index or position in viewProjGroupIndices.
    std::multimap<uint32_t, uint32_t> transformAddressMap;

    struct Range {
        uint64_t begin = 0;
        uint64_t end = 0;
    };

    // Empties every array and puts back the defaults (one identity transform of each kind, one
    // viewport, one clip-ratio set, the default group and the first bookkeeping entries).
    void reset();
    // Element count of a counted array.
    uint64_t count(Counted array) const;
    uint32_t vertexCount() const { return static_cast<uint32_t>(worldIndices.size()); }
};

// The game editor's view settings carried by a workload.
struct DebuggerView {
    bool viewDepthBuffer = false;
    int32_t viewFramebufferIndex = -1; // -1: every pair
    uint32_t viewAddress = 0;
    int32_t viewDrawCall = -1;        // -1: every draw call
    float interpolationWeight = 1.0f; // weight of a paused, re-presented workload
    FreeCameraBlock freeCamera;       // drawn in place of the game's perspective cameras while enabled
};

struct Workload {
    static constexpr uint32_t loadOperationsNone = 0xFFFFFFFF;
    // TMEM bytes the loads of one workload may write at most when they are replayed. The RDP
    // loads about 500 MB a second, some 17 MiB in a 30 Hz frame, and a game writes a few MiB a
    // frame; a hostile list could ask for terabytes, and each replayed byte is copied twice
    // (when the load is recorded and at the full sync).
    static constexpr uint64_t maxLoadBytes = uint64_t{16} << 20;
    // Texture loads and draw calls one workload may hold together. A game's frame makes a few
    // thousand of each, and a background drawn in strips one load and one draw per strip,
    // thousands per command; a hostile list (a rectangle between every two state changes, strips
    // that load TMEM again and again) could make millions, each a record of some 100 (a load) or
    // 400 bytes (a draw call, with its vertices) that the full sync and the GPU side walk. One
    // count for both bounds the frame's work, whichever the list makes.
    static constexpr uint32_t maxRecords = 1u << 14;

    uint64_t frameCounter = 0;
    DrawData drawData;
    std::array<DrawData::Range, DrawData::CountedArrays> drawRanges{};
    std::vector<FramebufferPair> fbPairs; // entries beyond fbPairCount stay for reuse
    std::vector<WorkloadWarning> warnings;
    std::vector<S2DCommand> s2dCommands;
    std::vector<MaterialDescription> materials; // one per draw call, in pair, projection and call order
    std::vector<LightDescription> lights;       // the preset lights of the workload close, in order
    uint32_t fbPairCount = 0;
    uint32_t flushedPairCount = 0;
    uint32_t drawCallCount = 0;
    uint32_t lastLoadOperationCount = 0; // load operations at the last tile capture
    uint32_t uploadedLoadOperations = 0;
    uint64_t loadBytes = 0; // TMEM bytes the recorded loads' replay writes
    RAMChangeStore ramChangeStore;
    uint32_t rate = 0;
    uint32_t viSize[2] = {};
    DebuggerView debuggerView; // copied by the producer when it closes the workload
    uint64_t workloadId = 0;
    // The present entry of the previous screen update, written by the producer: the workload
    // thread waits for it before drawing over the framebuffers that present may still read.
    uint64_t presentId = 0;
    bool paused = false;
    uint32_t testZIndexCount = 0;                            // vertex-test vertices
    float ditherNoiseStrength = 1.0f;                        // the frame scalar
    float tcMatchParams[4] = {8092.0f, 8092.0f, 0.0f, 0.0f}; // the frame point, then two zeros

    Workload() { reset(); }

    void reset();
    void begin(uint64_t counter);
    // Reuses the last pair when it is empty (returns false), else opens a new one (true).
    bool addFramebufferPair(uint32_t colorAddress, uint8_t fmt, uint8_t siz, uint16_t width, uint32_t depthAddress);
    // fbPairCount - 1, or 0 without a pair.
    uint32_t currentFramebufferPairIndex() const { return fbPairCount > 0 ? fbPairCount - 1 : 0; }
    FramebufferPair& currentFramebufferPair() { return fbPairs[currentFramebufferPairIndex()]; }
    // Each counted array's range end becomes its element count.
    void updateCounts();
    // Each range's begin becomes its end.
    void markDrawDataUploaded();
    // Sets kind 1 and the tile index and moves the warning to the end of the list.
    void addTileWarning(WorkloadWarning warning, uint32_t tileIndex);
};

} // namespace Prism
