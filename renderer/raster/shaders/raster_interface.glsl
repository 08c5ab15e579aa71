// The resource interface of the raster modules: push constants, the raster common set (0), the
// texture arrays (1 decoded textures, 2 TMEM copies) and the framebuffer set (3).
#extension GL_EXT_samplerless_texture_functions : require

struct RenderParams {
    uint ccL;
    uint ccH;
    uint omL;
    uint omH;
    uint flags;
};

struct RenderIndices {
    uint instanceIndex;
    uint faceIndicesStart;
    uint rdpTileIndex;
    uint rdpTileCount;
    uint highlightColor;
};

struct RDPParams {
    vec4 primColor;
    vec2 primLOD;
    vec2 primDepth;
    vec4 envColor;
    vec4 fogColor;
    vec4 blendColor;
    float keyCenter[3];
    float keyScale[3];
    int convertK[6];
};

struct RDPTile {
    int fmt;
    int siz;
    int stride;
    int address;
    int palette;
    int masks;
    int maskt;
    float shifts;
    float shiftt;
    float uls;
    float ult;
    float lrs;
    float lrt;
    int cms;
    int cmt;
    uint nativeSampler;
};

// Scalars only, so the array stride stays 52 bytes.
struct GPUTile {
    float ulScaleX, ulScaleY;
    float tcScaleX, tcScaleY;
    uint texelShiftX, texelShiftY;
    uint texelMaskX, texelMaskY;
    uint textureIndex;
    float textureWidth, textureHeight, textureMips;
    uint flags;
};

layout(push_constant) uniform RasterParamsBlock {
    uint renderIndex;
    uint padding0, padding1, padding2;
    vec2 screenScale;
    vec2 screenOffset;
} gConstants;

layout(set = 0, binding = 1) uniform FrameParamsBlock {
    uint frameCount;
    uint viewUbershaders;
    float ditherNoiseStrength;
} FrParams;
layout(std430, set = 0, binding = 2) readonly buffer InstanceRDPParamsBuffer { RDPParams instanceRDPParams[]; };
layout(std430, set = 0, binding = 3) readonly buffer RDPTilesBuffer { RDPTile RDPTiles[]; };
layout(std430, set = 0, binding = 4) readonly buffer GPUTilesBuffer { GPUTile GPUTiles[]; };
layout(std430, set = 0, binding = 5) readonly buffer InstanceRenderIndicesBuffer { RenderIndices instanceRenderIndices[]; };
layout(std430, set = 0, binding = 6) readonly buffer DynamicRenderParamsBuffer { RenderParams DynamicRenderParams[]; };

layout(set = 0, binding = 7) uniform sampler gLinearWrapWrapSampler;
layout(set = 0, binding = 8) uniform sampler gLinearWrapMirrorSampler;
layout(set = 0, binding = 9) uniform sampler gLinearWrapClampSampler;
layout(set = 0, binding = 10) uniform sampler gLinearMirrorWrapSampler;
layout(set = 0, binding = 11) uniform sampler gLinearMirrorMirrorSampler;
layout(set = 0, binding = 12) uniform sampler gLinearMirrorClampSampler;
layout(set = 0, binding = 13) uniform sampler gLinearClampWrapSampler;
layout(set = 0, binding = 14) uniform sampler gLinearClampMirrorSampler;
layout(set = 0, binding = 15) uniform sampler gLinearClampClampSampler;
layout(set = 0, binding = 16) uniform sampler gNearestWrapWrapSampler;
layout(set = 0, binding = 17) uniform sampler gNearestWrapMirrorSampler;
layout(set = 0, binding = 18) uniform sampler gNearestWrapClampSampler;
layout(set = 0, binding = 19) uniform sampler gNearestMirrorWrapSampler;
layout(set = 0, binding = 20) uniform sampler gNearestMirrorMirrorSampler;
layout(set = 0, binding = 21) uniform sampler gNearestMirrorClampSampler;
layout(set = 0, binding = 22) uniform sampler gNearestClampWrapSampler;
layout(set = 0, binding = 23) uniform sampler gNearestClampMirrorSampler;
layout(set = 0, binding = 24) uniform sampler gNearestClampClampSampler;

layout(set = 1, binding = 0) uniform texture2D gTextures[8192];
layout(set = 2, binding = 0) uniform utexture1D gTMEM[8192];

layout(set = 3, binding = 0) uniform FramebufferParamsBlock {
    vec2 resolution;
    vec2 resolutionScale;
    float horizontalMisalignment;
} FbParams;
#ifdef MULTISAMPLED
layout(set = 3, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 3, binding = 2) uniform texture2D gBackgroundDepth;
#endif

#ifdef SPECIALIZED
// Fixed per pipeline. Copied into a RenderParams value so no constant expression is formed
// over them.
layout(constant_id = 0) const uint rpOtherModeL = 0u;
layout(constant_id = 1) const uint rpOtherModeH = 0u;
layout(constant_id = 2) const uint rpColorCombinerL = 0u;
layout(constant_id = 3) const uint rpColorCombinerH = 0u;
layout(constant_id = 4) const uint rpFlagsValue = 0u;
RenderParams getRenderParams() {
    RenderParams rp;
    rp.omL = rpOtherModeL;
    rp.omH = rpOtherModeH;
    rp.ccL = rpColorCombinerL;
    rp.ccH = rpColorCombinerH;
    rp.flags = rpFlagsValue;
    return rp;
}
#else
RenderParams getRenderParams() {
    return DynamicRenderParams[instanceRenderIndices[gConstants.renderIndex].instanceIndex];
}
#endif

RenderIndices getRenderIndices() { return instanceRenderIndices[gConstants.renderIndex]; }

// Fields of the other-mode words and render flags.
uint cycleType(RenderParams rp) { return (rp.omH >> 20) & 3u; }
bool flagSet(RenderParams rp, uint bit) { return ((rp.flags >> bit) & 1u) != 0u; }
const uint CycleOne = 0u;
const uint CycleTwo = 1u;
const uint CycleCopy = 2u;
const uint CycleFill = 3u;

// Floating-point remainder with the sign of the dividend.
float fmodTrunc(float x, float y) { return x - y * trunc(x / y); }
vec3 fmodTrunc(vec3 x, float y) { return x - y * trunc(x / y); }
