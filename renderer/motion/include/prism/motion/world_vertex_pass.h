// The world vertex pass: a compute pass that moves a workload's vertices with the interpolated
// world transforms, writing world-space positions, normals and per-vertex motion. `bind` fills
// the constants and the descriptor set for one workload; `record` records the dispatch. Only the
// workload thread uses it.
#pragma once

#include "prism/gpu/descriptor_sets.h"

#include <cstdint>

namespace Prism {

struct BufferPair;
struct InterpolatedLists;
struct Workload;
class RenderWorker;
class ShaderLibrary;

// One workload's GPU buffers read and written by the pass; none is owned.
struct WorldVertexBuffers {
    // Inputs; each is bound with its first formatted view, the normals with view `normalsView`
    // (none when the buffer has no such view).
    BufferPair* positions = nullptr;  // posFloats
    BufferPair* velocities = nullptr; // velFloats
    BufferPair* normals = nullptr;    // normColBytes
    BufferPair* indices = nullptr;    // worldIndices
    // Outputs, 16 bytes per vertex, and the byte position reached in each.
    facet::RenderBuffer* dstPos = nullptr;
    facet::RenderBuffer* dstNorm = nullptr;
    facet::RenderBuffer* dstVel = nullptr;
    uint64_t dstPosOffset = 0, dstNormOffset = 0, dstVelOffset = 0;
    // The view of `normals` that reads its bytes as signed: the workload's normal and colour
    // buffer keeps its unsigned colour view first.
    uint32_t normalsView = 0;
};

class WorldVertexPass {
public:
    // Laid out as the shader's push constants.
    struct Constants {
        uint32_t vertexStart = 0;
        uint32_t vertexCount = 0;
        float prevFrameWeight = 0.0f;
        float curFrameWeight = 0.0f;
    };

    explicit WorldVertexPass(facet::RenderDevice* device);

    // Vertices from the byte position of `buffers.dstPosOffset` / 16 to the workload's vertex
    // count (none when the position is past it); advances the three output positions by 16 bytes
    // per vertex and binds the buffers and the lists' world matrices into the set.
    void bind(const Workload& workload, const InterpolatedLists& lists, WorldVertexBuffers& buffers,
              float prevFrameWeight, float curFrameWeight);
    // Records nothing for 0 vertices, an empty library record or a missing output buffer;
    // otherwise the write barriers, the dispatch of (count + 63) >> 6 groups and the read
    // barriers on the worker's list.
    void record(RenderWorker* worker, const ShaderLibrary& library, const WorldVertexBuffers& buffers);

    const Constants& constants() const { return pushConstants; }
    // The groups `record` dispatches for `vertexCount` vertices.
    static uint32_t groupCount(uint32_t vertexCount) { return (vertexCount + 63u) >> 6; }

private:
    Constants pushConstants;
    RSPWorldDescriptorSet descriptorSet;
};

} // namespace Prism
