// The vertex processor's bindings and passes, and the pipelines of the vertex shaders.
#include "prism/workload/vertex_processor.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"

#include "facet/render_builders.h"

#include "rspModifyCS.h"
#include "rspProcessCS.h"
#include "rspSmoothNormalCS.h"
#include "rspVertexTestZCS.h"
#include "rspVertexTestZMSCS.h"

namespace Prism {

namespace {

// Computes screen-space vertex data on the GPU in two compute passes. bindWorkload comes first: it
// works out which vertices are new, fills the push constants and points the descriptor sets at the
// workload's buffers. recordPasses then records the process pass, which writes positions, texture
// coordinates and colours, and the modify pass, which changes positions in the same buffer.
// installVertexShaders has to have filled the library's records beforehand, as recordPasses skips
// a pass whose record is empty.
const facet::RenderBufferFormattedView* view(const BufferPair& pair, size_t index) {
    return index < pair.views.size() ? pair.views[index].get() : nullptr;
}

// Binds the whole buffer through one of its typed views. An index past the pair's views binds a
// null view instead of reading out of range.
void setFormatted(facet::RenderDescriptorSet* set, uint32_t index, const BufferPair& pair, size_t viewIndex = 0) {
    set->setBuffer(index, pair.gpuBuffer.get(), 0, nullptr, view(pair, viewIndex));
}

// The view starts at element 0, so the stride has to match the size of the element the shader
// reads.
void setStructured(facet::RenderDescriptorSet* set, uint32_t index, const facet::RenderBuffer* buffer,
                   uint32_t stride) {
    const facet::RenderBufferStructuredView structured{stride, 0};
    set->setBuffer(index, buffer, 0, &structured, nullptr);
}

// Takes up to three buffers, the size of the fixed array, which fits the position, texture
// coordinate and colour buffers passed below. Buffers not yet allocated are skipped.
void bufferBarrier(facet::RenderCommandList* list, uint32_t stage, uint32_t access,
                   std::initializer_list<RasterBuffer*> buffers) {
    facet::RenderBufferBarrier barriers[3];
    uint32_t count = 0;
    for (RasterBuffer* b : buffers) {
        if (b->buffer != nullptr && count < 3) {
            barriers[count++] = {b->buffer.get(), access};
        }
    }
    list->barriers(stage, barriers, count, nullptr, 0);
}

} // namespace

VertexProcessor::VertexProcessor(facet::RenderDevice* device)
    : processSet(std::make_unique<RSPProcessDescriptorSet>(device)),
      modifySet(std::make_unique<RSPModifyDescriptorSet>(device)) {}

VertexProcessor::~VertexProcessor() {
    modifySet.reset();
    processSet.reset();
}

// Prepares the vertices added since the last call and moves the raster offsets past them. A second
// call with the same draw data finds no new vertices, so recordPasses then skips the process pass.
void VertexProcessor::bindWorkload(const VertexProcessorBinding& b) {
    auto& raster = *b.rasterBuffers;
    auto& pairs = *b.drawBuffers;
    const uint32_t vertices = b.drawData->vertexCount();
    // The byte offset becomes a vertex index at 16 bytes per position. An offset of 1600 gives a
    // start of 100; with 250 vertices in the draw data, 150 are left to process.
    const uint32_t start = static_cast<uint32_t>(raster[RasterBufferIndex::ScreenPos].offset / 16);
    processConstants.vertexStart = start;
    // The comparison keeps the unsigned subtraction from wrapping when nothing new was added.
    processConstants.vertexCount = vertices > start ? vertices - start : 0;
    processConstants.prevFrameWeight = b.prevFrameWeight;
    processConstants.curFrameWeight = b.curFrameWeight;
    // The three offsets advance by the same vertex count and must stay in step, because the start
    // index is taken from ScreenPos alone. For 150 vertices they grow by 2400, 1200 and 2400
    // bytes.
    raster[RasterBufferIndex::ScreenPos].offset += uint64_t(processConstants.vertexCount) * 16;
    raster[RasterBufferIndex::ScreenTc].offset += uint64_t(processConstants.vertexCount) * 8;
    raster[RasterBufferIndex::ScreenCol].offset += uint64_t(processConstants.vertexCount) * 16;

    facet::RenderDescriptorSet* set = processSet->get();
    if (set != nullptr) {
        const RSPProcessDescriptorSet& s = *processSet;
        setFormatted(set, s.srcPos, pairs[DrawBufferPair::PosFloats]);
        setFormatted(set, s.srcVel, pairs[DrawBufferPair::VelFloats]);
        setFormatted(set, s.srcTc, pairs[DrawBufferPair::TcFloats]);
        setFormatted(set, s.srcTcVel, pairs[DrawBufferPair::TcVelFloats]);
        // Colour and normal share one buffer and differ only in the view they are read through:
        // view 0 for colour, view 1 for the normal.
        setFormatted(set, s.srcCol, pairs[DrawBufferPair::NormColBytes], 0);
        setFormatted(set, s.srcNorm, pairs[DrawBufferPair::NormColBytes], 1);
        setFormatted(set, s.srcViewProjIndices, pairs[DrawBufferPair::ViewProjIndices]);
        setFormatted(set, s.srcWorldIndices, pairs[DrawBufferPair::WorldIndices]);
        setFormatted(set, s.srcFogIndices, pairs[DrawBufferPair::FogIndices]);
        setFormatted(set, s.srcLightIndices, pairs[DrawBufferPair::LightIndices]);
        setFormatted(set, s.srcLightCounts, pairs[DrawBufferPair::LightCounts]);
        setFormatted(set, s.srcLookAtIndices, pairs[DrawBufferPair::LookAtIndices]);
        setStructured(set, s.rspViewportVector, pairs[DrawBufferPair::RspViewports].gpuBuffer.get(), 24);
        setStructured(set, s.rspFogVector, pairs[DrawBufferPair::RspFog].gpuBuffer.get(), 8);
        setStructured(set, s.rspLightVector, pairs[DrawBufferPair::RspLights].gpuBuffer.get(), 48);
        // The binding may supply its own look-at, view-projection and world buffers; a null
        // pointer falls back to the workload's own buffer.
        const BufferPair& lookAts = b.lookAts != nullptr ? *b.lookAts : pairs[DrawBufferPair::RspLookAt];
        const BufferPair& viewProj =
            b.viewProjTransforms != nullptr ? *b.viewProjTransforms : pairs[DrawBufferPair::ViewProjTransforms];
        setStructured(set, s.rspLookAtVector, lookAts.gpuBuffer.get(), 24);
        setStructured(set, s.viewProjTransforms, viewProj.gpuBuffer.get(), 64);
        const BufferPair& world =
            b.worldTransforms != nullptr ? *b.worldTransforms : pairs[DrawBufferPair::WorldTransforms];
        setStructured(set, s.worldTransforms, world.gpuBuffer.get(), 64);
        // The outputs are bound from their beginning, not from the offset; the first vertex to
        // process reaches the shader as vertexStart in the push constants.
        setStructured(set, s.dstPos, raster[RasterBufferIndex::ScreenPos].buffer.get(), 16);
        setStructured(set, s.dstTc, raster[RasterBufferIndex::ScreenTc].buffer.get(), 8);
        setStructured(set, s.dstCol, raster[RasterBufferIndex::ScreenCol].buffer.get(), 16);
    }

    // A modification takes 8 bytes, that is two 4-byte values, so 10 values make 5 modifications.
    modifyConstants.modifyCount = static_cast<uint32_t>(b.drawData->modifyPosUints.size() * 4 / 8);
    facet::RenderDescriptorSet* modify = modifySet->get();
    if (modify != nullptr) {
        setFormatted(modify, modifySet->srcModifyPos, pairs[DrawBufferPair::ModifyPosUints]);
        setStructured(modify, modifySet->screenPos, raster[RasterBufferIndex::ScreenPos].buffer.get(), 16);
    }
}

// Only records into the worker's list, which must already be open; submitting it is left to the
// caller. The modify pass comes second because the process pass would otherwise overwrite the
// positions it changed.
void VertexProcessor::recordPasses(RenderWorker* worker, const ShaderLibrary& library,
                                   std::array<RasterBuffer, RasterBufferIndex::Count>& raster) {
    facet::RenderCommandList* list = worker->commandList.get();
    namespace Stage = facet::RenderBarrierStage;
    namespace Access = facet::RenderBufferAccess;
    RasterBuffer* pos = &raster[RasterBufferIndex::ScreenPos];
    RasterBuffer* tc = &raster[RasterBufferIndex::ScreenTc];
    RasterBuffer* col = &raster[RasterBufferIndex::ScreenCol];
    if (processConstants.vertexCount != 0 && !library.rspProcess.isEmpty()) {
        bufferBarrier(list, Stage::COMPUTE, Access::WRITE, {pos, tc, col});
        list->setPipeline(library.rspProcess.pipeline.get());
        list->setComputePipelineLayout(library.rspProcess.pipelineLayout.get());
        list->setComputePushConstants(0, &processConstants, 0, sizeof(processConstants));
        list->setComputeDescriptorSet(processSet->get(), 0);
        list->dispatch(groupCount(processConstants.vertexCount), 1, 1);
        // Makes the written vertices visible to the draws that read them later in the list.
        bufferBarrier(list, Stage::GRAPHICS, Access::READ, {pos, tc, col});
    }
    if (modifyConstants.modifyCount != 0 && !library.rspModify.isEmpty()) {
        // Positions return to compute access, so the process pass's writes are finished before
        // this pass changes them.
        bufferBarrier(list, Stage::COMPUTE, Access::WRITE, {pos});
        list->setPipeline(library.rspModify.pipeline.get());
        list->setComputePipelineLayout(library.rspModify.pipelineLayout.get());
        list->setComputePushConstants(0, &modifyConstants, 0, sizeof(modifyConstants));
        list->setComputeDescriptorSet(modifySet->get(), 0);
        list->dispatch(groupCount(modifyConstants.modifyCount), 1, 1);
        bufferBarrier(list, Stage::GRAPHICS, Access::READ, {pos});
    }
}

namespace {

// Refers to embedded shader code without owning it. The size is in bytes, although the code is
// stored as 32-bit words.
struct Module {
    const uint32_t* words;
    size_t bytes;
};

// Taking the array by reference keeps its length, so sizeof covers the whole array: 1000 words
// give 4000 bytes. A pointer parameter would give the size of the pointer.
template <size_t N> Module module(const uint32_t (&words)[N]) {
    return {words, sizeof(words)};
}

// Replaces the record's pipeline and layout. The old ones are released first, so an early return
// leaves the record without a pipeline instead of with an outdated one.
void createCompute(ShaderRecord& record, facet::RenderDevice* device, facet::RenderShaderFormat format, Module code,
                   uint32_t pushBytes, std::initializer_list<const DescriptorSetDefinition*> sets, uint32_t groupX) {
    record.pipeline.reset();
    record.pipelineLayout.reset();
    // The embedded modules are SPIR-V, so for another shader format the record stays empty.
    if (format != facet::RenderShaderFormat::SPIRV) {
        return;
    }
    facet::RenderPipelineLayoutBuilder builder;
    builder.begin();
    builder.addPushConstant(0, 0, pushBytes, facet::RenderShaderStageFlag::COMPUTE);
    // The order of the list sets the order of the descriptor sets in the layout: with {&set,
    // &framebufferSet} the framebuffer set comes second.
    for (const DescriptorSetDefinition* set : sets) {
        builder.addDescriptorSet(set->description());
    }
    builder.end();
    record.pipelineLayout = builder.create(device);
    // The shader object is local and is released on return, once the pipeline has been created
    // from it.
    const auto shader = device->createShader(code.words, code.bytes, "CSMain", format);
    if (!shader || !record.pipelineLayout) {
        return;
    }
    facet::RenderComputePipelineDesc desc;
    desc.pipelineLayout = record.pipelineLayout.get();
    desc.computeShader = shader.get();
    desc.threadGroupSizeX = groupX;
    desc.threadGroupSizeY = 1;
    desc.threadGroupSizeZ = 1;
    record.pipeline = device->createComputePipeline(desc);
}

} // namespace

// Fills five compute records of the library, two of which recordPasses uses. The descriptor set
// objects are made without a device and serve only to describe the layouts, so they can go at the
// end of their blocks.
void installVertexShaders(ShaderLibrary& library, facet::RenderInterface* renderInterface,
                          facet::RenderDevice* device) {
    const facet::RenderShaderFormat format = renderInterface->getCapabilities().shaderFormat;
    {
        const RSPProcessDescriptorSet set;
        // The push constant size comes from the same struct that recordPasses pushes, so a change
        // to RSPProcessCB reaches both sides; the shader's own declaration has to follow it.
        createCompute(library.rspProcess, device, format, module(rspProcessCS_spirv), sizeof(RSPProcessCB), {&set}, 64);
    }
    {
        const RSPModifyDescriptorSet set;
        createCompute(library.rspModify, device, format, module(rspModifyCS_spirv), sizeof(RSPModifyCB), {&set}, 64);
    }
    {
        const RSPSmoothNormalDescriptorSet set;
        createCompute(library.rspSmoothNormal, device, format, module(rspSmoothNormalCS_spirv), 8, {&set}, 64);
    }
    {
        const RSPVertexTestZDescriptorSet set;
        const RasterFramebufferDescriptorSet framebufferSet;
        // The two vertex test pipelines share the same sets and push constant size and differ only
        // in their shader module.
        createCompute(library.rspVertexTestZ, device, format, module(rspVertexTestZCS_spirv), 24,
                      {&set, &framebufferSet}, 1);
        createCompute(library.rspVertexTestZMS, device, format, module(rspVertexTestZMSCS_spirv), 24,
                      {&set, &framebufferSet}, 1);
    }
}

} // namespace Prism
