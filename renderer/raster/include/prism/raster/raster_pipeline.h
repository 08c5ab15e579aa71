// The fixed-function state of raster pipelines derived from a draw's render parameters, the
// input layout all raster pipelines share, and the antialiasing record raster shaders are made
// for. Pure functions, any thread.
#pragma once

#include "facet/render_types.h"
#include "prism/gpu/multisampling.h"
#include "prism/hle/draw_call.h"

#include <cstdint>

namespace Prism {

// What a draw's key asks of the pipeline.
struct RasterPipelineState {
    bool depthTest = false;
    bool depthWrite = false;
    bool memoryBlend = false;         // dual-source blend with the framebuffer colour
    bool coverageDestination = false; // omL bit 8: alpha accumulates (destination factor one)
    bool culling = false;             // front faces culled
    bool depthClip = true;
    bool usesHDR = false;
};

// Whether the blender reads the framebuffer colour, from the cycle type, FORCE_BL and the
// blender inputs of `omL`; false in copy and fill modes.
bool rasterMemoryBlend(uint32_t omL, uint32_t omH);

RasterPipelineState rasterPipelineState(const RenderParams& params);

// Colour target format of a draw: R16G16B16A16_UNORM with HDR colour, else R8G8B8A8_UNORM.
facet::RenderFormat rasterColorFormat(bool usesHDR);

// The blend description of target 0 for the three blend-relevant states.
facet::RenderBlendDesc rasterBlendDesc(bool memoryBlend, bool coverageDestination);

// Three vertex slots (position 16 bytes, texture coordinates 8, colour 16), one element each.
struct RasterInputLayout {
    static constexpr uint32_t slotCount = 3;
    facet::RenderInputSlot slots[slotCount];
    facet::RenderInputElement elements[slotCount];
    RasterInputLayout();
};
const RasterInputLayout& rasterInputLayout();

// Fills `desc` from a pipeline state: shaders, layout, input layout, targets, blend, depth.
// The pointers in `desc` refer to the arguments and to the shared input layout.
void fillRasterPipelineDesc(facet::RenderGraphicsPipelineDesc& desc, const RasterPipelineState& state,
                            const facet::RenderPipelineLayout* layout, const facet::RenderShader* vertexShader,
                            const facet::RenderShader* pixelShader, const Multisampling& multisampling);

// The antialiasing record for a requested sample count. Multisampling is always off: the first
// call in the process prints the request once; every call gives one sample without locations.
Multisampling makeMultisampling(uint32_t sampleCount, bool sampleLocationsSupported);

} // namespace Prism
