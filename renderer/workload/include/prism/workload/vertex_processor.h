// The vertex processor: the compute passes that transform a workload's vertices into screen
// positions, texture coordinates and colours (raster buffers 0, 1, 2), then apply the game's
// per-vertex modifications. `bindWorkload` fills the constants and the descriptor sets;
// `recordPasses` records the dispatches. Each instance is used by one thread only.
#pragma once

#include "prism/gpu/descriptor_sets.h"
#include "prism/workload/workload_buffers.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Prism {

class RenderWorker;
class ShaderLibrary;

// Laid out as the shaders' push constants.
struct RSPProcessCB {
    uint32_t vertexStart = 0;
    uint32_t vertexCount = 0;
    float prevFrameWeight = 0.0f;
    float curFrameWeight = 0.0f;
};
static_assert(sizeof(RSPProcessCB) == 16);

struct RSPModifyCB {
    uint32_t modifyCount = 0;
};
static_assert(sizeof(RSPModifyCB) == 4);

// What bindWorkload works on; nothing is owned.
struct VertexProcessorBinding {
    RenderWorker* worker = nullptr;
    const DrawData* drawData = nullptr;
    std::array<BufferPair, DrawBufferPair::Count>* drawBuffers = nullptr;
    std::array<RasterBuffer, RasterBufferIndex::Count>* rasterBuffers = nullptr;
    float prevFrameWeight = 0.0f;
    float curFrameWeight = 1.0f;
    // The interpolated lists of this frame in place of the workload's own; null: the own.
    const BufferPair* viewProjTransforms = nullptr;
    const BufferPair* worldTransforms = nullptr;
    const BufferPair* lookAts = nullptr;
};

class VertexProcessor {
public:
    // Creates both descriptor sets on `device` (not owned), the processing set first.
    explicit VertexProcessor(facet::RenderDevice* device);
    ~VertexProcessor();
    VertexProcessor(const VertexProcessor&) = delete;
    VertexProcessor& operator=(const VertexProcessor&) = delete;

    // Processes the vertices from the first one not yet written into raster buffer 0 to the
    // workload's vertex count, advances the three raster offsets and binds every input and output.
    void bindWorkload(const VertexProcessorBinding& binding);
    // Records the processing and the modification pass on the worker's list; a count of 0 or an
    // empty library record skips its pass.
    void recordPasses(RenderWorker* worker, const ShaderLibrary& library,
                      std::array<RasterBuffer, RasterBufferIndex::Count>& rasterBuffers);

    // The groups of 64 threads a pass dispatches for `count` items.
    static uint32_t groupCount(uint32_t count) { return (count + 63u) / 64u; }

    RSPProcessCB processConstants;
    RSPModifyCB modifyConstants;

private:
    std::unique_ptr<RSPProcessDescriptorSet> processSet;
    std::unique_ptr<RSPModifyDescriptorSet> modifySet;
};

// Creates the library's rspProcess, rspModify, rspSmoothNormal, rspVertexTestZ and
// rspVertexTestZMS records from this library's modules, replacing older ones. A format this
// program holds no modules of leaves them empty.
void installVertexShaders(ShaderLibrary& library, facet::RenderInterface* renderInterface, facet::RenderDevice* device);

} // namespace Prism
