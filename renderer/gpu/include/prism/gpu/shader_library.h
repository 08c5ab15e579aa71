// The shader library: every fixed pipeline of the renderer with its layout, and the two sampler
// sets shared by all shaders. Filled on the renderer's set-up thread, then read-only (but for the
// hardware-resolve flag, which the game editor may change) and read
// from any thread without a lock. A record whose module this program does not hold stays empty.
#pragma once

#include "facet/render_interface.h"

#include <atomic>
#include <memory>

namespace Prism {

// Ten samplers; the first word names the address mode along U, the second along V.
struct SamplerSet {
    std::unique_ptr<facet::RenderSampler> wrapWrap, wrapMirror, wrapClamp, mirrorWrap, mirrorMirror, mirrorClamp,
        clampWrap, clampMirror, clampClamp, borderBorder;

    void create(facet::RenderDevice* device, bool linear);
    void release();
};

// A pipeline and its layout, both owned.
struct ShaderRecord {
    std::unique_ptr<facet::RenderPipeline> pipeline;
    std::unique_ptr<facet::RenderPipelineLayout> pipelineLayout;

    bool isEmpty() const { return pipeline == nullptr; }
};

class ShaderLibrary {
public:
    ShaderLibrary(bool usesHDR, bool hardwareResolve);
    // Releases every record, then the nearest and the linear sampler set.
    ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // Creates the sampler sets and the common records. Returns false, after one line on the
    // standard error, when the device lacks what the layouts need (descriptor indexing for the
    // boundless texture arrays) or the program holds no modules of the interface's format.
    bool setupCommonShaders(facet::RenderInterface* renderInterface, facet::RenderDevice* device);
    // Creates the records that depend on the sample count, replacing older ones. Only counts of
    // 2, 4 and 8 have multisample variants; any other count leaves those records untouched.
    void setupMultisamplingShaders(facet::RenderInterface* renderInterface, facet::RenderDevice* device,
                                   const facet::RenderMultisampling& multisampling);

    // R16G16B16A16_UNORM with HDR colour, else R8G8B8A8_UNORM: the colour format of every target.
    facet::RenderFormat colorFormat() const;

    SamplerSet linearSamplers;
    SamplerSet nearestSamplers;
    bool usesHDR;
    // Written by the game editor on the display-list thread while the workload thread reads it.
    std::atomic<bool> hardwareResolve;

    // Common records.
    ShaderRecord bicubic, boxFilter, compose, idle, rdramToTextureResetCount, rdramToTextureDiff, rdramToTexture,
        fbReinterpret, textureToRDRAMColor, textureToRDRAMDepth, textureToRDRAMDepthMS, textureFilter, histogramAverage,
        histogramClear, histogramSet, luminanceHistogram, rspModify, rspProcess, rspSmoothNormal, rspWorld, textureCopy,
        textureDecode, videoInterfaceNearest, videoInterfaceLinear, videoInterfacePixelScaling;
    // Multisampling records.
    ShaderRecord fbChangesDrawColor, fbChangesDrawDepth, colorFromDepthCopy, colorFromDepthCopyMS, depthFromColorCopy,
        depthFromColorCopyMS, postProcess, visualization, rspVertexTestZ, rspVertexTestZMS, textureResolve;

private:
    bool setupDone = false;
};

} // namespace Prism
