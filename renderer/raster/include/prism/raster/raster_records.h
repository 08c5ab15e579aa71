// The records the raster shaders read, laid out byte for byte as the modules declare them, and
// the render-flag fields the pipelines and shaders decode. Plain data, any thread.
#pragma once

#include "prism/hle/draw_call.h"

#include <cstdint>
#include <cstring>

namespace Prism {

// Push constants of every raster pipeline (vertex and pixel stages), 32 bytes at offset 0.
struct RasterParams {
    uint32_t renderIndex = 0; // index into instanceRenderIndices
    uint32_t padding[3] = {};
    float screenScale[2] = {1.0f, 1.0f};
    float screenOffset[2] = {0.0f, 0.0f};
};
static_assert(sizeof(RasterParams) == 32);

// One element of instanceRenderIndices.
struct RenderIndices {
    uint32_t instanceIndex = 0; // index into instanceRDPParams and DynamicRenderParams
    uint32_t faceIndicesStart = 0;
    uint32_t rdpTileIndex = 0; // first tile in RDPTiles / GPUTiles
    uint32_t rdpTileCount = 0;
    uint32_t highlightColor = 0; // 0xRRGGBBAA; 0 for none
};
static_assert(sizeof(RenderIndices) == 20);

// Constant buffer FrParams.
struct FrameParams {
    uint32_t frameCount = 0;
    uint32_t viewUbershaders = 0; // non-zero tints ubershader draws red
    float ditherNoiseStrength = 0.0f;
};
static_assert(sizeof(FrameParams) == 12);

// Constant buffer FbParams.
struct FramebufferParams {
    float resolution[2] = {0.0f, 0.0f};      // framebuffer pixels
    float resolutionScale[2] = {1.0f, 1.0f}; // output pixels per native pixel
    float horizontalMisalignment = 0.0f;
};
static_assert(sizeof(FramebufferParams) == 20);

// The fields of one GPUTile element, for code that fills GPUTiles.
struct GPUTileFields {
    float ulScale[2] = {1.0f, 1.0f};
    float tcScale[2] = {1.0f, 1.0f};
    uint32_t texelShift[2] = {0, 0};
    uint32_t texelMask[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t textureIndex = 0;                       // slot of gTextures (or gTMEM)
    float textureDimensions[3] = {0.0f, 0.0f, 1.0f}; // width, height, mip count
    uint32_t flags = 0;                              // GPUTileFlag bits

    GPUTile pack() const {
        GPUTile tile;
        std::memcpy(tile.words, this, sizeof(tile.words));
        return tile;
    }
};
static_assert(sizeof(GPUTileFields) == sizeof(GPUTile));

namespace GPUTileFlag {
constexpr uint32_t AlphaIsCoverage = 1u << 0;
constexpr uint32_t HighResolution = 1u << 1;
constexpr uint32_t RawTMEM = 1u << 3;
constexpr uint32_t HasMipmaps = 1u << 4;
constexpr uint32_t HalfTexelShift = 1u << 5;
} // namespace GPUTileFlag

// Fields of the render flags beyond the single bits of prism/hle/render_flags.h.
namespace RenderFlagField {
constexpr uint32_t cms0(uint32_t flags) {
    return (flags >> 9) & 3u;
}
constexpr uint32_t cmt0(uint32_t flags) {
    return (flags >> 11) & 3u;
}
constexpr uint32_t cms1(uint32_t flags) {
    return (flags >> 13) & 3u;
}
constexpr uint32_t cmt1(uint32_t flags) {
    return (flags >> 15) & 3u;
}
constexpr uint32_t nativeSampler0(uint32_t flags) {
    return (flags >> 19) & 15u;
}
constexpr uint32_t nativeSampler1(uint32_t flags) {
    return (flags >> 23) & 15u;
}
constexpr uint32_t sampleCountShift(uint32_t flags) {
    return flags >> 30;
}
} // namespace RenderFlagField

} // namespace Prism
