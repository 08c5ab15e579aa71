// The descriptor-set definitions: one class per set layout of the renderer's shaders. Built
// without a device a definition gives only its description, from which the shader library makes
// pipeline layouts; built with a device it also holds a set of that layout. Each index field is
// the flat index of its range's first descriptor, which setBuffer and setTexture take.
//
// Sections: the common shape; texture and filter sets; framebuffer format sets; histogram sets;
// vertex sets; copy and VI sets; raster sets.
#pragma once

#include "facet/render_builders.h"

#include <cstdint>
#include <memory>

namespace Prism {

class ShaderLibrary;

// ---- The common shape ------------------------------------------------------------------------

class DescriptorSetDefinition {
public:
    virtual ~DescriptorSetDefinition() = default;
    DescriptorSetDefinition(const DescriptorSetDefinition&) = delete;
    DescriptorSetDefinition& operator=(const DescriptorSetDefinition&) = delete;

    // Valid as long as the definition lives.
    const facet::RenderDescriptorSetDesc& description() const { return builder.desc(); }
    // The set, or null when the definition was built without a device.
    facet::RenderDescriptorSet* get() const { return descriptorSet.get(); }
    std::uint32_t rangeCount() const { return builder.desc().descriptorRangesCount; }

protected:
    DescriptorSetDefinition() { builder.begin(); }
    // Ends the description and, with a device, creates the set.
    void finish(facet::RenderDevice* device, bool lastRangeIsBoundless = false, std::uint32_t boundlessSize = 0);

    facet::RenderDescriptorSetBuilder builder;
    std::unique_ptr<facet::RenderDescriptorSet> descriptorSet;
};

// ---- Texture and filter sets -----------------------------------------------------------------

struct CachedTextureDescriptorSet : DescriptorSetDefinition {
    explicit CachedTextureDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t TMEM, RGBA32;
};

struct BicubicDescriptorSet : DescriptorSetDefinition {
    BicubicDescriptorSet(const ShaderLibrary* library, facet::RenderDevice* device = nullptr);
    std::uint32_t gInput, gOutput, gSampler;
};

struct BoxFilterDescriptorSet : DescriptorSetDefinition {
    explicit BoxFilterDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t gInput, gOutput;
};

struct ComposeDescriptorSet : DescriptorSetDefinition {
    ComposeDescriptorSet(const ShaderLibrary* library, facet::RenderDevice* device = nullptr);
    std::uint32_t gSampler, texture1, gDiffuse, gDirectLight, gIndirectLight, gReflection, gRefraction, gTransparent;
};

struct TextureFilterDescriptorSet : DescriptorSetDefinition {
    TextureFilterDescriptorSet(const ShaderLibrary* library, facet::RenderDevice* device = nullptr);
    std::uint32_t gInput, gOutput, gSampler;
};

struct PostProcessDescriptorSet : DescriptorSetDefinition {
    PostProcessDescriptorSet(const ShaderLibrary* library, facet::RenderDevice* device = nullptr);
    std::uint32_t RtParams, gInput, gFlow, gLumaAvg, gSampler;
};

// ---- Framebuffer format sets -----------------------------------------------------------------

struct RDRAMToTextureOutputDescriptorSet : DescriptorSetDefinition {
    explicit RDRAMToTextureOutputDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t gOutputCount;
};

struct RDRAMToTextureInputDescriptorSet : DescriptorSetDefinition {
    explicit RDRAMToTextureInputDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t gNewInput, gCurInput, gOutputCount;
};

struct PooledTextureDescriptorSet : DescriptorSetDefinition {
    explicit PooledTextureDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t gOutputChangeColor, gOutputChangeDepth, gOutputChangeBoolean;
};

struct PooledTextureMSDescriptorSet : DescriptorSetDefinition {
    explicit PooledTextureMSDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t gColor, gDepth, gBoolean;
};

struct FramebufferChangeDescriptorSet : DescriptorSetDefinition {
    explicit FramebufferChangeDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t gInputColor, gInputTLUT, gOutput;
};

struct TextureToRDRAMOutputDescriptorSet : DescriptorSetDefinition {
    explicit TextureToRDRAMOutputDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t gOutput;
};

struct TextureToRDRAMInputDescriptorSet : DescriptorSetDefinition {
    explicit TextureToRDRAMInputDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t gInput;
};

// ---- Histogram sets --------------------------------------------------------------------------

struct HistogramAverageDescriptorSet : DescriptorSetDefinition {
    explicit HistogramAverageDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t LuminanceHistogram, LuminanceOutput;
};

struct HistogramClearDescriptorSet : DescriptorSetDefinition {
    explicit HistogramClearDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t LuminanceHistogram;
};

struct HistogramSetDescriptorSet : DescriptorSetDefinition {
    explicit HistogramSetDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t LuminanceOutput;
};

struct LuminanceHistogramDescriptorSet : DescriptorSetDefinition {
    explicit LuminanceHistogramDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t HDRTexture, LuminanceHistogram;
};

// ---- Vertex sets -----------------------------------------------------------------------------

struct RSPModifyDescriptorSet : DescriptorSetDefinition {
    explicit RSPModifyDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t srcModifyPos, screenPos;
};

struct RSPProcessDescriptorSet : DescriptorSetDefinition {
    explicit RSPProcessDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t srcPos, srcVel, srcTc, srcTcVel, srcCol, srcNorm, srcViewProjIndices, srcWorldIndices, srcFogIndices,
        srcLightIndices, srcLightCounts, srcLookAtIndices;
    std::uint32_t rspViewportVector, rspFogVector, rspLightVector, rspLookAtVector, viewProjTransforms, worldTransforms;
    std::uint32_t dstPos, dstTc, dstCol;
};

struct RSPSmoothNormalDescriptorSet : DescriptorSetDefinition {
    explicit RSPSmoothNormalDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t srcWorldPos, srcCol, srcFaceIndices, dstWorldNorm;
};

struct RSPWorldDescriptorSet : DescriptorSetDefinition {
    explicit RSPWorldDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t srcPos, srcVel, srcNorm, srcIndices, worldMats, invTWorldMats, prevWorldMats, dstPos, dstNorm, dstVel;
};

struct RSPVertexTestZDescriptorSet : DescriptorSetDefinition {
    explicit RSPVertexTestZDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t screenPos, srcFaceIndices, dstFaceIndices;
};

// ---- Copy and VI sets ------------------------------------------------------------------------

struct TextureCopyDescriptorSet : DescriptorSetDefinition {
    explicit TextureCopyDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t gInput;
};

struct RenderTargetCopyDescriptorSet : DescriptorSetDefinition {
    explicit RenderTargetCopyDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t gInput;
};

struct VideoInterfaceDescriptorSet : DescriptorSetDefinition {
    // `sampler` is baked into the layout; not owned, must outlive every layout made from it.
    VideoInterfaceDescriptorSet(const facet::RenderSampler* sampler, facet::RenderDevice* device = nullptr);
    std::uint32_t gInput, gSampler;
};

// ---- Raster sets -----------------------------------------------------------------------------

// Set 0 of every raster shader. Binding 26 (the acceleration structure) exists only with ray
// tracing; the bindings after it keep their numbers either way.
struct RasterCommonDescriptorSet : DescriptorSetDefinition {
    RasterCommonDescriptorSet(const ShaderLibrary* library, bool raytracing, facet::RenderDevice* device = nullptr);
    std::uint32_t FrParams, instanceRDPParams, RDPTiles, GPUTiles, instanceRenderIndices, DynamicRenderParams;
    std::uint32_t linearSamplers[9];  // bindings 7-15: wrap-wrap .. clamp-clamp
    std::uint32_t nearestSamplers[9]; // bindings 16-24
    std::uint32_t RtParams;
    std::uint32_t accelerationStructure = UINT32_MAX; // binding 26; UINT32_MAX without ray tracing
    std::uint32_t byteAddressBuffers[9];              // bindings 27-35
    std::uint32_t structuredBuffers[5];               // bindings 36-40
    std::uint32_t rwFormattedBuffers[4];              // bindings 41-44
    std::uint32_t rwTextures[22];                     // bindings 45-66
    std::uint32_t texture67;
    // The named images among the RW textures.
    std::uint32_t gShadingPosition, gShadingNormal, gShadingSpecular, gDiffuse, gInstanceId, gDirectLightAccum,
        gIndirectLightAccum, gReflection, gRefraction, gTransparent, gFlow, gReactiveMask, gLockMask, gDepth,
        gFilteredDirectLight, gFilteredIndirectLight;
};

// One boundless texture range: room for 8192, `textureCount` slots allocated.
struct TextureArrayDescriptorSet : DescriptorSetDefinition {
    static constexpr std::uint32_t MaxTextures = 8192;
    explicit TextureArrayDescriptorSet(std::uint32_t textureCount, facet::RenderDevice* device = nullptr);
    std::uint32_t gTextures;
};

struct RasterFramebufferDescriptorSet : DescriptorSetDefinition {
    explicit RasterFramebufferDescriptorSet(facet::RenderDevice* device = nullptr);
    std::uint32_t FbParams, texture1, gBackgroundDepth;
};

} // namespace Prism
