// Raster pipeline state from render parameters, the shared input layout and the antialiasing
// record.
#include "prism/raster/raster_pipeline.h"

#include "prism/hle/render_flags.h"

#include <atomic>
#include <cstdio>

namespace Prism {

namespace {
// Translates a draw's packed mode words and flags into a small `RasterPipelineState`, and that
// state into a full graphics pipeline description. `rasterPipelineState` decodes the bits and asks
// `rasterMemoryBlend` whether the colour already in the target takes part;
// `fillRasterPipelineDesc` then derives formats, blending, depth and culling from the result.
// Specialised shaders and ubershader variants both go through `fillRasterPipelineDesc`, so equal
// states give them the same input layout and target formats.
constexpr uint32_t cycleCopy = 2;
constexpr uint32_t cycleFill = 3;
constexpr uint32_t cycleTwo = 1;
uint32_t field(uint32_t word, uint32_t shift) {
    return (word >> shift) & 3u;
}
} // namespace

// Selector value 1 in `p` or `m` stands for the target's colour; in the weighted tests a 3 in the
// paired `a` or `b` cancels that read. With omH 0, omL 0x40004000 has the force bit, p0 1 and a0
// 0, hence true; 0x4C004000 changes a0 to 3 and gives false.
bool rasterMemoryBlend(uint32_t omL, uint32_t omH) {
    const uint32_t c = (omH >> 20) & 3u;
    if (c == cycleCopy || c == cycleFill) {
        return false;
    }
    const bool forceBlend = (omL >> 14) & 1u;
    const uint32_t p0 = field(omL, 30), a0 = field(omL, 26), m0 = field(omL, 22), b0 = field(omL, 18);
    const uint32_t p1 = field(omL, 28), a1 = field(omL, 24), m1 = field(omL, 20), b1 = field(omL, 16);
    if (c == cycleTwo) {
        if (forceBlend ? ((p1 == 1 && a1 != 3) || (m1 == 1 && b1 != 3)) : p1 == 1) {
            return true;
        }
    }
    // The first cycle's fields decide from here on; in two-cycle mode their weights count even
    // without the force bit.
    if (forceBlend || c == cycleTwo) {
        return (p0 == 1 && a0 != 3) || (m0 == 1 && b0 != 3);
    }
    return p0 == 1;
}

RasterPipelineState rasterPipelineState(const RenderParams& params) {
    const uint32_t L = params.omL;
    const uint32_t c = (params.omH >> 20) & 3u;
    RasterPipelineState s;
    const bool zCompare = (L >> 4) & 1u;
    const bool zUpdate = (L >> 5) & 1u;
    const bool decal = ((L >> 10) & 3u) == 3u;
    // A decal draw loses the pipeline's depth test but keeps its write: omL 0xC30 outside copy
    // mode gives `depthTest` false and `depthWrite` true.
    s.depthTest = c != cycleCopy && zCompare && !decal;
    s.depthWrite = c != cycleCopy && zUpdate;
    s.memoryBlend = rasterMemoryBlend(L, params.omH);
    s.coverageDestination = (L >> 8) & 1u;
    s.culling = params.flags & RenderFlag::Culling;
    s.depthClip = !(params.flags & RenderFlag::NoN);
    s.usesHDR = params.flags & RenderFlag::HDR;
    return s;
}

facet::RenderFormat rasterColorFormat(bool usesHDR) {
    return usesHDR ? facet::RenderFormat::R16G16B16A16_UNORM : facet::RenderFormat::R8G8B8A8_UNORM;
}

facet::RenderBlendDesc rasterBlendDesc(bool memoryBlend, bool coverageDestination) {
    facet::RenderBlendDesc b;
    // Adding up coverage in alpha needs blending on even when the colour is simply replaced, hence
    // the colour factors ONE and ZERO in that case. With memory blending the weight is the alpha
    // of the pixel shader's second output: 0.25 there mixes a quarter of the new colour with three
    // quarters of the old.
    b.blendEnabled = memoryBlend || coverageDestination;
    b.srcBlend = memoryBlend ? facet::RenderBlend::SRC1_ALPHA : facet::RenderBlend::ONE;
    b.dstBlend = memoryBlend ? facet::RenderBlend::INV_SRC1_ALPHA : facet::RenderBlend::ZERO;
    b.blendOp = facet::RenderBlendOperation::ADD;
    b.srcBlendAlpha = facet::RenderBlend::ONE;
    b.dstBlendAlpha = coverageDestination ? facet::RenderBlend::ONE : facet::RenderBlend::ZERO;
    b.blendOpAlpha = facet::RenderBlendOperation::ADD;
    b.renderTargetWriteMask = 0xF;
    return b;
}

RasterInputLayout::RasterInputLayout() {
    // Tightly packed floats in one buffer per attribute: four, two and four of them.
    const uint32_t strides[slotCount] = {16, 8, 16};
    const char* names[slotCount] = {"POSITION", "TEXCOORD", "COLOR"};
    const facet::RenderFormat formats[slotCount] = {facet::RenderFormat::R32G32B32A32_FLOAT,
                                                    facet::RenderFormat::R32G32_FLOAT,
                                                    facet::RenderFormat::R32G32B32A32_FLOAT};
    for (uint32_t i = 0; i < slotCount; i++) {
        slots[i] = facet::RenderInputSlot{i, strides[i], facet::RenderInputSlotClassification::PER_VERTEX_DATA};
        elements[i] = facet::RenderInputElement{names[i], 0, i, formats[i], i, 0};
    }
}

const RasterInputLayout& rasterInputLayout() {
    static const RasterInputLayout layout;
    return layout;
}

void fillRasterPipelineDesc(facet::RenderGraphicsPipelineDesc& desc, const RasterPipelineState& state,
                            const facet::RenderPipelineLayout* layout, const facet::RenderShader* vertexShader,
                            const facet::RenderShader* pixelShader, const Multisampling& multisampling) {
    const RasterInputLayout& input = rasterInputLayout();
    // Wipes whatever the caller had set, so a caller's own changes must follow this call, as the
    // post-blend pipelines do.
    desc = facet::RenderGraphicsPipelineDesc{};
    desc.pipelineLayout = layout;
    desc.vertexShader = vertexShader;
    desc.pixelShader = pixelShader;
    // These point into the static layout, so the description stays usable after this function
    // returns.
    desc.inputSlots = input.slots;
    desc.inputSlotsCount = RasterInputLayout::slotCount;
    desc.inputElements = input.elements;
    desc.inputElementsCount = RasterInputLayout::slotCount;
    desc.primitiveTopology = facet::RenderPrimitiveTopology::TRIANGLE_LIST;
    desc.frontFace = facet::RenderFrontFace::CLOCKWISE;
    desc.alphaToCoverageEnabled = false;
    desc.multisampling = multisampling.toRender();
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = rasterColorFormat(state.usesHDR);
    desc.renderTargetBlend[0] = rasterBlendDesc(state.memoryBlend, state.coverageDestination);
    desc.depthTargetFormat = facet::RenderFormat::D32_FLOAT;
    desc.logicOpEnabled = false;
    desc.cullMode = state.culling ? facet::RenderCullMode::FRONT : facet::RenderCullMode::NONE;
    desc.depthClipEnabled = state.depthClip;
    // Depth writes need the depth stage enabled, so a draw that writes without testing turns it on
    // too and uses ALWAYS to let its pixels through.
    desc.depthEnabled = state.depthTest || state.depthWrite;
    desc.depthWriteEnabled = state.depthWrite;
    desc.depthFunction =
        state.depthTest ? facet::RenderComparisonFunction::LESS : facet::RenderComparisonFunction::ALWAYS;
    desc.stencilEnabled = false;
    const facet::RenderStencilOpDesc keep{facet::RenderStencilOp::KEEP, facet::RenderStencilOp::KEEP,
                                          facet::RenderStencilOp::KEEP, facet::RenderComparisonFunction::ALWAYS};
    desc.stencilFrontFace = keep;
    desc.stencilBackFace = keep;
}

Multisampling makeMultisampling(uint32_t sampleCount, bool) {
    static std::atomic<bool> printed{false};
    // `exchange` lets a single caller print, even when several threads arrive together.
    if (!printed.exchange(true)) {
        std::fprintf(stderr, "[jtn][msaa] requested sampleCount=%d (forcing 1; see resolve workaround)\n",
                     static_cast<int>(sampleCount));
    }
    return Multisampling{};
}

} // namespace Prism
