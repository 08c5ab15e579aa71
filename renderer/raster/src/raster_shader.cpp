// Building a specialised raster shader: the prepared modules with the key's five constants fixed
// by the SPIR-V optimizer, then the pipeline of the key's state.
#include "prism/raster/raster_shader.h"

#include "prism/hle/render_flags.h"
#include "prism/raster/raster_pipeline.h"

#include <vector>

namespace Prism {

// Builds one key's pipeline from shared, already parsed modules. The key's shading flag and the
// sample count pick a vertex and a pixel slot, the optimizers in those slots write SPIR-V with the
// five key values fixed, and the results become two shader modules and a pipeline whose state
// comes from the same key. A failing step returns early and leaves the pipeline null, which is the
// one sign of failure the object gives.
const char* const rasterSpecConstantNames[5] = {"rpOtherModeL", "rpOtherModeH", "rpColorCombinerL", "rpColorCombinerH",
                                                "rpFlagsValue"};

unsigned rasterVertexSlot(const RenderParams& params) {
    return (params.flags & RenderFlag::SmoothShade) ? 0u : 1u;
}

unsigned rasterPixelSlot(const RenderParams& params, const Multisampling& multisampling) {
    const bool smooth = params.flags & RenderFlag::SmoothShade;
    const bool multisampled = multisampling.sampleCount > 1;
    // Smooth shading with 1 sample gives 2, flat shading with 4 samples gives 9; the numbers must
    // match the slots of `RasterModules::specializationModule`.
    return smooth ? (multisampled ? 3u : 2u) : (multisampled ? 9u : 8u);
}

RasterShader::RasterShader(facet::RenderDevice* device, const RenderParams& renderParams,
                           const facet::RenderPipelineLayout* pipelineLayout, facet::RenderShaderFormat shaderFormat,
                           const Multisampling& multisampling, const ShaderCompiler*,
                           const SpirvOptimizer* spirvOptimizers)
    : renderParams(renderParams), device(device) {
    if (device == nullptr || pipelineLayout == nullptr || spirvOptimizers == nullptr ||
        shaderFormat != facet::RenderShaderFormat::SPIRV) {
        // Generated text is only compiled for the other format, which this platform lacks.
        return;
    }
    // Per thread: the constant list and the two output lists keep their storage between builds.
    thread_local std::vector<SpirvOptimizer::SpecConstant> constants(5);
    // Several compiler threads build at the same time, so buffers shared between them would mix
    // their output.
    thread_local std::vector<uint8_t> vertexWords;
    thread_local std::vector<uint8_t> pixelWords;
    // The position in this list is the constant id, so reordering it would send values to the
    // wrong constants.
    const uint32_t values[5] = {renderParams.omL, renderParams.omH, renderParams.ccL, renderParams.ccH,
                                renderParams.flags};
    for (uint32_t i = 0; i < 5; i++) {
        constants[i].constantId = i;
        constants[i].values.assign(1, values[i]);
    }
    const SpirvOptimizer& vertexOptimizer = spirvOptimizers[rasterVertexSlot(renderParams)];
    const SpirvOptimizer& pixelOptimizer = spirvOptimizers[rasterPixelSlot(renderParams, multisampling)];
    if (!vertexOptimizer.run(constants.data(), constants.size(), vertexWords, true) ||
        !pixelOptimizer.run(constants.data(), constants.size(), pixelWords, true)) {
        return;
    }
    // Both shader modules are local: they must live until the pipeline has been created and are
    // released on return.
    auto vertexShader = device->createShader(vertexWords.data(), vertexWords.size(), "VSMain", shaderFormat);
    auto pixelShader = device->createShader(pixelWords.data(), pixelWords.size(), "PSMain", shaderFormat);
    if (!vertexShader || !vertexShader->isValid() || !pixelShader || !pixelShader->isValid()) {
        return;
    }
    facet::RenderGraphicsPipelineDesc desc;
    fillRasterPipelineDesc(desc, rasterPipelineState(renderParams), pipelineLayout, vertexShader.get(),
                           pixelShader.get(), multisampling);
    pipeline = device->createGraphicsPipeline(desc);
    // An invalid pipeline is dropped so that callers need to test for null alone.
    if (pipeline && !pipeline->isValid()) {
        pipeline.reset();
    }
}

} // namespace Prism
