// The table of embedded shader modules, from the headers compiled at build time.
#include "prism/gpu/embedded_shaders.h"

#include "bicubicCS.h"
#include "boxFilterCS.h"
#include "colorFromDepthCopyMS2PS.h"
#include "colorFromDepthCopyMS4PS.h"
#include "colorFromDepthCopyMS8PS.h"
#include "colorFromDepthCopyPS.h"
#include "composePS.h"
#include "depthFromColorCopyMS2PS.h"
#include "depthFromColorCopyMS4PS.h"
#include "depthFromColorCopyMS8PS.h"
#include "depthFromColorCopyPS.h"
#include "fbChangesDrawColorPS.h"
#include "fbChangesDrawDepthPS.h"
#include "fbReinterpretCS.h"
#include "fullscreenVS.h"
#include "histogramAverageCS.h"
#include "histogramClearCS.h"
#include "histogramSetCS.h"
#include "idleCS.h"
#include "luminanceHistogramCS.h"
#include "postProcessPS.h"
#include "rdramToTextureCS.h"
#include "rdramToTextureDiffCS.h"
#include "rdramToTextureResetCountCS.h"
#include "rspWorldCS.h"
#include "textureCopyPS.h"
#include "textureFilterCS.h"
#include "textureResolveMS2PS.h"
#include "textureResolveMS4PS.h"
#include "textureResolveMS8PS.h"
#include "textureToRDRAMColorCS.h"
#include "textureToRDRAMDepthCS.h"
#include "textureToRDRAMDepthMSCS.h"
#include "videoInterfacePS.h"
#include "videoInterfacePixelScalingPS.h"
#include "visualizationPS.h"

namespace Prism {

// Supplies shader bytecode that is built into the program. Each table entry pairs a SPIR-V array
// with its byte size and carries no DXIL, and the lookup here picks by format. A DXIL request
// therefore gets a null pointer and size 0, the same answer as an unknown format, so callers need
// to check the pointer. The table entries are constants, and the multisample groups below point
// straight at them.
const void* EmbeddedModule::code(facet::RenderShaderFormat format, std::size_t& size) const {
    if (format == facet::RenderShaderFormat::SPIRV) {
        size = spirvSize;
        return spirv;
    }
    if (format == facet::RenderShaderFormat::DXIL) {
        size = dxilSize;
        return dxil;
    }
    size = 0;
    return nullptr;
}

namespace EmbeddedShaders {

// The pasted name has to match the array in the module's header. It must be a real array there,
// because sizeof gives its length in bytes, and on a pointer it would give the pointer's size.
#define PRISM_MODULE(name) const EmbeddedModule name{name##_spirv, sizeof(name##_spirv), nullptr, 0};
// A new shader needs its header included above and a line here. Multisample variants also need an
// entry in the function below.
PRISM_MODULE(fullscreenVS)
PRISM_MODULE(bicubicCS)
PRISM_MODULE(boxFilterCS)
PRISM_MODULE(composePS)
PRISM_MODULE(idleCS)
PRISM_MODULE(rdramToTextureResetCountCS)
PRISM_MODULE(rdramToTextureDiffCS)
PRISM_MODULE(rdramToTextureCS)
PRISM_MODULE(fbReinterpretCS)
PRISM_MODULE(textureToRDRAMColorCS)
PRISM_MODULE(textureToRDRAMDepthCS)
PRISM_MODULE(textureToRDRAMDepthMSCS)
PRISM_MODULE(textureFilterCS)
PRISM_MODULE(histogramAverageCS)
PRISM_MODULE(histogramClearCS)
PRISM_MODULE(histogramSetCS)
PRISM_MODULE(luminanceHistogramCS)
PRISM_MODULE(rspWorldCS)
PRISM_MODULE(textureCopyPS)
PRISM_MODULE(videoInterfacePS)
PRISM_MODULE(videoInterfacePixelScalingPS)
PRISM_MODULE(fbChangesDrawColorPS)
PRISM_MODULE(fbChangesDrawDepthPS)
PRISM_MODULE(colorFromDepthCopyPS)
PRISM_MODULE(depthFromColorCopyPS)
PRISM_MODULE(postProcessPS)
PRISM_MODULE(visualizationPS)
PRISM_MODULE(colorFromDepthCopyMS2PS)
PRISM_MODULE(depthFromColorCopyMS2PS)
PRISM_MODULE(textureResolveMS2PS)
PRISM_MODULE(colorFromDepthCopyMS4PS)
PRISM_MODULE(depthFromColorCopyMS4PS)
PRISM_MODULE(textureResolveMS4PS)
PRISM_MODULE(colorFromDepthCopyMS8PS)
PRISM_MODULE(depthFromColorCopyMS8PS)
PRISM_MODULE(textureResolveMS8PS)
#undef PRISM_MODULE

const MultisampleModules* multisampleModules(std::uint32_t sampleCount) {
    // Static, so the returned pointers stay valid after the call. Each group lists colour from
    // depth, depth from colour and resolve, in that order.
    static const MultisampleModules two{&colorFromDepthCopyMS2PS, &depthFromColorCopyMS2PS, &textureResolveMS2PS};
    static const MultisampleModules four{&colorFromDepthCopyMS4PS, &depthFromColorCopyMS4PS, &textureResolveMS4PS};
    static const MultisampleModules eight{&colorFromDepthCopyMS8PS, &depthFromColorCopyMS8PS, &textureResolveMS8PS};
    // Only 2, 4 and 8 samples have variants. Any other count, including 1, gives null and the
    // caller has to handle it.
    switch (sampleCount) {
    case 2: return &two;
    case 4: return &four;
    case 8: return &eight;
    default: return nullptr;
    }
}

} // namespace EmbeddedShaders

} // namespace Prism
