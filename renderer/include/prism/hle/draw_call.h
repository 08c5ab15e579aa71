// The draw call record the State collects, its draw attributes and the GPU-visible records that
// travel with each draw call (RDP parameters, tiles, shader key, material).
#pragma once

#include "prism/fixed_rect.h"
#include "prism/hle/rdp_types.h"
#include "prism/math_types.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Prism {

// Bit numbers of DrawStatus: which parts of the draw state changed since the last capture.
enum class DrawAttribute : uint32_t {
    Zero = 0,
    UID = 1,
    Tris = 2,
    Scissor = 5,
    Combine = 7,
    Texture = 8,
    OtherMode = 9,
    GeometryMode = 11,
    PrimColor = 12,
    EnvColor = 13,
    FogColor = 14,
    FillColor = 15,
    BlendColor = 16,
    Lights = 18,
    FramebufferPair = 21,
    PrimDepth = 22,
    Convert = 23,
    Key = 24,
    ObjRenderMode = 25,
    Extended = 26,
    ExtendedFlags = 27,
};

// The set of draw attributes changed since the last draw call: bit n is attribute n.
struct DrawStatus {
    // Bits 0 to 27: everything must be captured once.
    static constexpr uint32_t allAttributes = 0x0FFFFFFF;

    uint32_t changed = 0;

    DrawStatus() = default;
    // A saved status, as a draw call keeps it.
    explicit DrawStatus(uint32_t bits) : changed(bits) {}

    DrawStatus& setChanged(DrawAttribute a) { return setChanged(static_cast<uint32_t>(a)); }
    // Ids from 32 up name no attribute and change nothing.
    DrawStatus& setChanged(uint32_t bit) {
        if (bit < 32) {
            changed |= 1u << bit;
        }
        return *this;
    }
    bool isChanged(DrawAttribute a) const { return isChanged(static_cast<uint32_t>(a)); }
    // The id is taken modulo 32.
    bool isChanged(uint32_t bit) const { return ((changed >> (bit & 31u)) & 1u) != 0; }
    bool isAnyChanged() const { return changed != 0; }
    void reset() { changed = 0; }
    void clearChanges() { changed = 0; }
};

// Constant colours and coefficients of one draw call, uploaded to the GPU unchanged.
struct RDPParams {
    float4 primColor;
    float2 primLOD;   // LOD fraction, minimum level
    float2 primDepth; // z, delta z
    float4 envColor;
    float4 fogColor;
    float4 blendColor;
    float3 keyCenter;
    float3 keyScale;
    int32_t convertK[6] = {};
};

static_assert(sizeof(RDPParams) == 128);

// The raster shader key of a draw call.
struct RenderParams {
    uint32_t ccL = 0;
    uint32_t ccH = 0;
    uint32_t omL = 0;
    uint32_t omH = 0;
    uint32_t flags = 0; // RenderFlags
};

static_assert(sizeof(RenderParams) == 20);

// The material of one draw call: 27 words, the record a material preset overrides and the one
// the workload keeps per call. Field order and size are fixed.
struct MaterialDescription {
    // Bits of `enabledAttributes`, one per field that a material preset may replace.
    enum Attribute : uint32_t {
        IgnoreNormalFactor = 0,
        UvDetailScale = 1,
        ReflectionFactor = 2,
        ReflectionFresnelFactor = 3,
        RoughnessFactor = 4,
        RefractionFactor = 5,
        ShadowCatcherFactor = 6,
        SpecularColor = 7,
        SpecularExponent = 8,
        SolidAlphaMultiplier = 9,
        ShadowAlphaMultiplier = 10,
        DepthOrderBias = 11,
        ShadowRayBias = 13,
        SelfLight = 14,
        LightGroupMaskBits = 15,
        DiffuseColorMix = 16,
        RspLightDiffuseMix = 17,
        DepthDecalBias = 18,
    };

    float rspLightDiffuseMix = 0.0f;
    uint32_t reserved = 0;
    float ignoreNormalFactor = 0.0f;
    float uvDetailScale = 1.0f;
    float reflectionFactor = 0.0f;
    float reflectionFresnelFactor = 1.0f;
    float roughnessFactor = 0.0f;
    float refractionFactor = 0.0f;
    float shadowCatcherFactor = 0.0f;
    float3 specularColor{0.5f, 0.5f, 0.5f};
    float specularExponent = 5.0f;
    float solidAlphaMultiplier = 1.0f;
    float shadowAlphaMultiplier = 1.0f;
    float depthOrderBias = 0.0f;
    float depthDecalBias = 0.0f;
    float shadowRayBias = 1.0f;
    float3 selfLight;
    uint32_t lightGroupMaskBits = 0xFFFFFFFF;
    float4 diffuseColorMix;
    uint32_t enabledAttributes = 0; // bit per field above (see Attribute); 12 and 19-31 select nothing

    // Copies every field of `preset` whose bit is set in the preset's enabledAttributes.
    void applyEnabled(const MaterialDescription& preset);
};

static_assert(sizeof(MaterialDescription) == 27 * 4);
static_assert(offsetof(MaterialDescription, specularColor) == 9 * 4);
static_assert(offsetof(MaterialDescription, lightGroupMaskBits) == 21 * 4);
static_assert(offsetof(MaterialDescription, enabledAttributes) == 26 * 4);

struct DrawCall {
    uint32_t drawIndex = 0;           // workload-wide number, given when the call is closed
    uint16_t minWorldMatrix = 0xFFFF; // lowest world-transform index of its vertices
    uint16_t maxWorldMatrix = 0;      // highest
    uint32_t triangleCount = 0;
    FixedRect rect;        // rectangle draws
    uint16_t rectDsdx = 0; // s5.10
    uint16_t rectDtdy = 0;
    uint16_t rectLeftOrigin = ExtendedAlignment::noOrigin;
    uint16_t rectRightOrigin = ExtendedAlignment::noOrigin;
    FixedRect scissor;
    uint16_t scissorLeftOrigin = ExtendedAlignment::noOrigin;
    uint16_t scissorRightOrigin = ExtendedAlignment::noOrigin;
    uint32_t ccL = 0;
    uint32_t ccH = 0;
    uint32_t omL = 0;
    uint32_t omH = 0;
    RDPParams rdpParams;
    uint32_t fillColor = 0;
    uint32_t tileIndex = 0; // first entry in the workload's tile lists
    uint32_t tileCount = 0; // at most 8
    uint32_t loadIndex = 0; // first entry in the workload's load operations
    uint32_t loadCount = 0;
    uint8_t rectExtension = 0;
    uint8_t scissorMode = 0;
    uint8_t textureOn = 0;
    uint8_t textureTile = 0;
    uint8_t textureLevels = 0;
    uint8_t noN = 0; // near clipping off
    uint32_t geometryMode = 0;
    uint32_t objRenderMode = 0;
    uint32_t cullBothMask = 0;
    uint32_t shadingSmoothMask = 0;
    uint8_t vertexTestZ = 0; // 0 none, 1 begin, 2 end
    uint32_t vertexTestIndex = 0;
    uint32_t extendedFlags = 0;
    MaterialDescription material; // given at full sync: defaults, then the matched presets
    DrawStatus drawStatus;        // attributes changed when the call was closed
    RenderParams renderParams;
    uint32_t rawVertexStart = 0;
    uint32_t faceIndicesStart = 0;
    uint8_t interpolationEnabled = 1;
    uint32_t highlightColor = 0; // the inspector's tint, RGBA8 with red high; 0 none
};

// True when a rectangle's texture steps are each plus or minus 1.0 in s5.10.
inline bool isTexRectUnscaled(const DrawCall& call) {
    const auto unit = [](uint16_t v) { return v == 0x0400 || v == 0xFC00; };
    return unit(call.rectDsdx) && unit(call.rectDtdy);
}

// A tile copy's sampling flag: the texel's alpha is the top bit of the coverage its target holds,
// as the console stores it in a 16-bit colour image.
inline constexpr uint8_t tileCopyCoverageAlpha = 1;

// One tile of a draw call, as the processor side keeps it.
struct DrawCallTile {
    LoadTile tile;
    uint64_t hash = 0; // texture hash, or the tile-copy id of a framebuffer tile
    uint16_t sampleWidth = 0;
    uint16_t sampleHeight = 0;
    uint32_t lineWidth = 0; // texels per TMEM row
    uint32_t tlut = 0;      // other-mode H AND 0xC000 at capture
    int32_t minTexcoordX = std::numeric_limits<int32_t>::max();
    int32_t minTexcoordY = std::numeric_limits<int32_t>::max();
    int32_t maxTexcoordX = std::numeric_limits<int32_t>::min();
    int32_t maxTexcoordY = std::numeric_limits<int32_t>::min();
    uint8_t fromRDRAM = 0;
    uint8_t tileCopyUsed = 0;
    uint16_t tileCopyWidth = 0;
    uint16_t tileCopyHeight = 0;
    uint8_t reinterpretTile = 0;
    uint8_t reinterpretSiz = 0;
    uint8_t reinterpretFmt = 0;
    uint8_t rawTMEM = 0; // the sampled area exceeds TMEM
    uint8_t valid = 0;
    uint8_t updateGPUTile = 1;  // 1: the renderer refreshes this tile's GPU record every frame
    uint8_t tileCopyFormat = 7; // a tile copy's sampling flags, stored XOR 7 (7: none)
};

// One tile as the shaders read it.
struct RDPTile {
    uint32_t fmt = 0;
    uint32_t siz = 0;
    uint32_t stride = 0;
    uint32_t address = 0;
    uint32_t palette = 0;
    uint32_t masks = 0;
    uint32_t maskt = 0;
    float shifts = 0.0f;
    float shiftt = 0.0f;
    float uls = 0.0f;
    float ult = 0.0f;
    float lrs = 0.0f;
    float lrt = 0.0f;
    uint32_t cms = 0;
    uint32_t cmt = 0;
    uint32_t nativeSampler = 0;
};

static_assert(sizeof(RDPTile) == 64);

// Per-tile texture binding the GPU pipeline fills (texture index, sizes and scales).
struct GPUTile {
    uint32_t words[13] = {};
};

static_assert(sizeof(GPUTile) == 52);

} // namespace Prism
