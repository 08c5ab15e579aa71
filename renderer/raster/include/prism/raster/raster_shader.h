// A specialised raster shader: the raster modules with one draw's render parameters fixed, and
// its pipeline. Built on the raster shader cache's compiler threads; immutable afterwards.
#pragma once

#include "facet/render_interface.h"
#include "prism/gpu/multisampling.h"
#include "prism/gpu/shader_compiler.h"
#include "prism/gpu/spirv_optimizer.h"
#include "prism/hle/draw_call.h"

#include <memory>
#include <string>

namespace Prism {

struct RasterShaderText {
    std::string vertexShader;
    std::string pixelShader;
};

// Names of the five specialisation constants, ids 0-4: omL, omH, ccL, ccH, flags.
extern const char* const rasterSpecConstantNames[5];

// Optimizer slots used by raster shaders (10 slots, of which 0, 1, 2, 3, 8 and 9 hold modules).
constexpr unsigned rasterOptimizerCount = 10;
// The slot of the vertex module (0 smooth, 1 flat) and of the pixel module of a key.
unsigned rasterVertexSlot(const RenderParams& params);
unsigned rasterPixelSlot(const RenderParams& params, const Multisampling& multisampling);

class RasterShader {
public:
    // Builds the shaders and the pipeline; on failure the pipeline stays null (reported on
    // stderr by the optimizer or the render interface). `device`, `pipelineLayout` and the
    // optimizers are not owned and must outlive the call; only the device outlives the object.
    RasterShader(facet::RenderDevice* device, const RenderParams& renderParams,
                 const facet::RenderPipelineLayout* pipelineLayout, facet::RenderShaderFormat shaderFormat,
                 const Multisampling& multisampling, const ShaderCompiler* shaderCompiler,
                 const SpirvOptimizer* spirvOptimizers);
    RasterShader(const RasterShader&) = delete;
    RasterShader& operator=(const RasterShader&) = delete;

    // The HLSL entry text binding a key into the raster libraries; shown by the inspector.
    static RasterShaderText generateShaderText(const RenderParams& renderParams);

    // Null when building failed.
    const facet::RenderPipeline* getPipeline() const { return pipeline.get(); }

    const RenderParams renderParams;

private:
    facet::RenderDevice* device;
    std::unique_ptr<facet::RenderPipeline> pipeline;
};

} // namespace Prism
