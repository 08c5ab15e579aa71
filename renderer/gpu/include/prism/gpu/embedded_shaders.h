// The shader modules compiled into the program. Each module has a SPIR-V form and a DXIL form;
// only SPIR-V is built on this platform, so every DXIL form is empty.
#pragma once

#include "facet/render_types.h"

#include <cstddef>
#include <cstdint>

namespace Prism {

struct EmbeddedModule {
    const void* spirv = nullptr;
    std::size_t spirvSize = 0; // bytes
    const void* dxil = nullptr;
    std::size_t dxilSize = 0;

    // The form of `format`; null (size 0) when this program holds no such form.
    const void* code(facet::RenderShaderFormat format, std::size_t& size) const;
};

namespace EmbeddedShaders {

extern const EmbeddedModule fullscreenVS;
extern const EmbeddedModule bicubicCS, boxFilterCS, composePS, idleCS, rdramToTextureResetCountCS, rdramToTextureDiffCS,
    rdramToTextureCS, fbReinterpretCS, textureToRDRAMColorCS, textureToRDRAMDepthCS, textureToRDRAMDepthMSCS,
    textureFilterCS, histogramAverageCS, histogramClearCS, histogramSetCS, luminanceHistogramCS, rspWorldCS,
    textureCopyPS, videoInterfacePS, videoInterfacePixelScalingPS;
extern const EmbeddedModule fbChangesDrawColorPS, fbChangesDrawDepthPS, colorFromDepthCopyPS, depthFromColorCopyPS,
    postProcessPS, visualizationPS;

// The multisample modules built for 2, 4 or 8 samples; null for any other count.
struct MultisampleModules {
    const EmbeddedModule* colorFromDepthCopy;
    const EmbeddedModule* depthFromColorCopy;
    const EmbeddedModule* textureResolve;
};
const MultisampleModules* multisampleModules(std::uint32_t sampleCount);

} // namespace EmbeddedShaders

} // namespace Prism
