// The world vertex pass: constants, descriptor bindings and the recorded dispatch.
#include "prism/motion/world_vertex_pass.h"

#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/hle/workload.h"
#include "prism/motion/interpolation.h"

#include <algorithm>

namespace Prism {

namespace {

// A null pair and an index past the views both give null, so the caller needs no check of its own.
const facet::RenderBufferFormattedView* viewOf(const BufferPair* pair, size_t index = 0) {
    return pair != nullptr && index < pair->views.size() ? pair->views[index].get() : nullptr;
}

const facet::RenderBuffer* gpuBuffer(const BufferPair* pair) {
    return pair != nullptr ? pair->gpuBuffer.get() : nullptr;
}

} // namespace

WorldVertexPass::WorldVertexPass(facet::RenderDevice* device) : descriptorSet(device) {}

// Each call takes the vertices past those that earlier calls claimed in buffers. It must come
// before record, which reads the push constants set here.
void WorldVertexPass::bind(const Workload& workload, const InterpolatedLists& lists, WorldVertexBuffers& buffers,
                           float prevFrameWeight, float curFrameWeight) {
    const uint64_t start = buffers.dstPosOffset / 16;
    const uint32_t vertices = workload.drawData.vertexCount();
    // The clamp keeps the subtraction below from wrapping when the offset is already past the
    // workload's vertices; the count is then 0.
    pushConstants.vertexStart = static_cast<uint32_t>(std::min<uint64_t>(start, vertices));
    pushConstants.vertexCount = vertices - pushConstants.vertexStart;
    pushConstants.prevFrameWeight = prevFrameWeight;
    pushConstants.curFrameWeight = curFrameWeight;
    const uint64_t advance = uint64_t(pushConstants.vertexCount) * 16;
    // With dstPosOffset at 1600 and 250 vertices, the start is 100, the count 150 and the advance
    // 2400 bytes, which puts the offset at 4000. The start is taken from dstPosOffset alone, so
    // the three offsets have to move together.
    buffers.dstPosOffset += advance;
    buffers.dstNormOffset += advance;
    buffers.dstVelOffset += advance;

    facet::RenderDescriptorSet* set = descriptorSet.get();
    // The offsets have already advanced here; record tests the set again and skips the dispatch.
    if (set == nullptr)
        return;
    const auto formatted = [&](uint32_t index, const BufferPair* pair, size_t view = 0) {
        set->setBuffer(index, gpuBuffer(pair), 0, nullptr, viewOf(pair, view));
    };
    formatted(descriptorSet.srcPos, buffers.positions);
    formatted(descriptorSet.srcVel, buffers.velocities);
    formatted(descriptorSet.srcNorm, buffers.normals, buffers.normalsView);
    formatted(descriptorSet.srcIndices, buffers.indices);
    // The stride of 64 bytes is one 4 x 4 matrix of floats.
    const facet::RenderBufferStructuredView matrices{64, 0};
    set->setBuffer(descriptorSet.worldMats, gpuBuffer(&lists.worldMatsBuffer), 0, &matrices);
    set->setBuffer(descriptorSet.invTWorldMats, gpuBuffer(&lists.invTWorldMatsBuffer), 0, &matrices);
    set->setBuffer(descriptorSet.prevWorldMats, gpuBuffer(&lists.prevWorldMatsBuffer), 0, &matrices);
    const facet::RenderBufferStructuredView outputs{16, 0};
    // The outputs are bound from byte 0; where this workload begins in them travels in
    // vertexStart.
    set->setBuffer(descriptorSet.dstPos, buffers.dstPos, 0, &outputs);
    set->setBuffer(descriptorSet.dstNorm, buffers.dstNorm, 0, &outputs);
    set->setBuffer(descriptorSet.dstVel, buffers.dstVel, 0, &outputs);
}

// Leaves the command list untouched when there are no vertices or a resource is missing, so no
// barrier is recorded without its dispatch.
void WorldVertexPass::record(RenderWorker* worker, const ShaderLibrary& library, const WorldVertexBuffers& buffers) {
    if (pushConstants.vertexCount == 0 || library.rspWorld.isEmpty() || descriptorSet.get() == nullptr ||
        buffers.dstPos == nullptr || buffers.dstNorm == nullptr || buffers.dstVel == nullptr) {
        return;
    }
    facet::RenderCommandList* list = worker->commandList.get();
    facet::RenderBufferBarrier write[3] = {{buffers.dstPos, facet::RenderBufferAccess::WRITE},
                                           {buffers.dstNorm, facet::RenderBufferAccess::WRITE},
                                           {buffers.dstVel, facet::RenderBufferAccess::WRITE}};
    // Makes the outputs writable for the compute stage before the dispatch.
    list->barriers(facet::RenderBarrierStage::COMPUTE, write, 3, nullptr, 0);
    list->setPipeline(library.rspWorld.pipeline.get());
    list->setComputePipelineLayout(library.rspWorld.pipelineLayout.get());
    list->setComputePushConstants(0, &pushConstants, 0, sizeof(pushConstants));
    list->setComputeDescriptorSet(descriptorSet.get(), 0);
    list->dispatch(groupCount(pushConstants.vertexCount), 1, 1);
    facet::RenderBufferBarrier read[3] = {{buffers.dstPos, facet::RenderBufferAccess::READ},
                                          {buffers.dstNorm, facet::RenderBufferAccess::READ},
                                          {buffers.dstVel, facet::RenderBufferAccess::READ}};
    // Placed after the dispatch, so that graphics and later compute work wait for its writes
    // before reading.
    list->barriers(facet::RenderBarrierStage::GRAPHICS | facet::RenderBarrierStage::COMPUTE, read, 3, nullptr, 0);
}

} // namespace Prism
