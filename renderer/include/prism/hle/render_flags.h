// The combiner's texel-use test and each draw call's shader key: its RenderParams with the
// RenderFlags word and the blender fast-path test. Pure functions over the workload records.
#pragma once

#include "prism/hle/draw_call.h"
#include "prism/hle/workload.h"

#include <cstdint>
#include <vector>

namespace Prism {

// Normalised alpha-combiner input of a slot (0 A, 1 B, 2 C, 3 D) of one cycle: 0 combined,
// 1 texel 0, 2 texel 1, 3 primitive, 4 shade, 5 environment, 6 LOD fraction, 7 primitive LOD
// fraction, 8 one, 9 zero. Any other slot gives 9.
uint32_t alphaCombinerInput(uint32_t ccL, uint32_t ccH, uint32_t slot, bool secondCycle);

// Whether the combiner reads texel 0 or 1 (`texel`) under the other-mode words
// `om` = omL | omH << 32.
bool combinerUsesTexel(uint32_t ccL, uint32_t ccH, uint64_t om, uint32_t texel, bool oneCycleAsShader);

// RenderFlags bits.
namespace RenderFlag {
constexpr uint32_t Rectangle = 1u << 0;
constexpr uint32_t NoN = 1u << 1;
constexpr uint32_t Culling = 1u << 2;
constexpr uint32_t SmoothShade = 1u << 3;
constexpr uint32_t LinearFiltering = 1u << 4;
constexpr uint32_t BlenderAlphaBlend = 1u << 5;
constexpr uint32_t BlenderMemoryBlend = 1u << 6;
constexpr uint32_t DynamicTiles = 1u << 7;
constexpr uint32_t RawTMEM = 1u << 8;
constexpr uint32_t UsesTexel0 = 1u << 17;
constexpr uint32_t UsesTexel1 = 1u << 18;
constexpr uint32_t Upscale = 1u << 27;
constexpr uint32_t ScaleLOD = 1u << 28;
constexpr uint32_t HDR = 1u << 29;
} // namespace RenderFlag

// Values decided once per full sync.
struct RenderFlagSettings {
    bool threePointFiltering = true;
    bool developerMode = false;
    uint32_t upscale2D = 1; // 0 Original, 1 ScaledOnly, 2 All
    bool scaleLOD = false;
    bool hdr = false;
    uint32_t sampleCountShift = 0;
};

// Where a draw call sits in the workload, for its warning.
struct DrawCallPosition {
    uint32_t pairIndex = 0;
    uint32_t projectionIndex = 0;
    uint32_t callIndex = 0;
};

// Writes the call's RenderParams; may append a blender warning and set the pair's flush-before
// flag when a tile's TMEM data came from framebuffer RAM without a GPU copy.
void computeRenderParams(DrawCall& call, const Projection& projection, FramebufferPair& pair,
                         const std::vector<RDPTile>& rdpTiles, const std::vector<DrawCallTile>& callTiles,
                         const RenderFlagSettings& settings, const DrawCallPosition& position,
                         std::vector<WorkloadWarning>& warnings);

} // namespace Prism
