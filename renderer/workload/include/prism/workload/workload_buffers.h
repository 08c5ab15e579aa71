// The GPU side of one workload ring slot: the buffers its draw-data arrays are uploaded into and
// the raster buffers that the vertex passes write. The renderer core's Workload holds only host
// arrays, so the queue keeps one WorkloadBuffers beside each slot.
#pragma once

#include "prism/gpu/buffer_uploader.h"
#include "prism/hle/workload.h"

#include "facet/render_interface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Prism {

class RenderWorker;

// A GPU buffer written by a vertex pass; only grows.
struct RasterBuffer {
    std::unique_ptr<facet::RenderBuffer> buffer;
    uint64_t capacity = 0; // bytes
    uint64_t offset = 0;   // write position of the vertex passes; zeroed before each use
};

// The indices of `WorkloadBuffers::drawBuffers` the uploads fill.
namespace DrawBufferPair {
enum : uint32_t {
    PosFloats = 0,
    VelFloats = 1,
    TcFloats = 2,
    TcVelFloats = 3,
    NormColBytes = 4,
    ViewProjIndices = 5,
    WorldIndices = 6,
    FogIndices = 7,
    LightIndices = 8,
    LightCounts = 9,
    LookAtIndices = 10,
    FaceIndices = 11,
    ModifyPosUints = 12,
    RdpParams = 13,
    RenderParams = 16,
    RdpTiles = 17,
    GpuTiles = 18,
    RspViewports = 19,
    RspFog = 20,
    RspLights = 21,
    RspLookAt = 22,
    WorldTransforms = 23,
    ViewProjTransforms = 24,
    TriPosFloats = 27,
    TriTcFloats = 28,
    TriColFloats = 29,
    Count = 30
};
}

// Raster buffer indices.
namespace RasterBufferIndex {
enum : uint32_t {
    ScreenPos = 0,
    ScreenTc = 1,
    ScreenCol = 2,
    WorldPos = 3,
    WorldNorm = 4,
    WorldVel = 5,
    TestZIndices = 6,
    Count = 7
};
}

// The capacity a raster buffer needs, the size it is recreated with and its buffer flags.
struct RasterBufferSize {
    uint64_t need = 0;
    uint64_t newSize = 0;
    uint32_t flags = 0;
};
RasterBufferSize rasterBufferSize(uint32_t index, uint32_t vertexCount, uint32_t testZIndexCount, bool rayTracing);

struct WorkloadBuffers {
    std::array<BufferPair, DrawBufferPair::Count> drawBuffers;
    std::array<RasterBuffer, RasterBufferIndex::Count> rasterBuffers;

    // Zeroes the offsets of raster buffers 0 to 5 (raster buffer 6 keeps its own).
    void resetOffsets();
    // Zeroes the offsets the vertex processor writes from (raster buffers 0, 1, 2).
    void clearProcessedOffsets();
    // Zeroes the offsets the world vertex pass writes from (raster buffers 3, 4, 5).
    void clearWorldOffsets();
    // Creates every raster buffer that is smaller than its need for this workload, at one and a
    // half times the need rounded up to 256 bytes; a recreated buffer's offset is 0. `device` is
    // not owned. A failed creation leaves the buffer missing with a capacity of 0.
    void resizeRasterBuffers(const Workload& workload, facet::RenderDevice* device);
};

// The workload's own uploads: the element ranges not uploaded yet of the 23 arrays it uploads
// itself (the transforms and the GPU tiles go through other uploaders). Pointers into the
// workload and the buffers stay valid while both live unchanged.
std::vector<BufferUpload> drawDataUploads(const Workload& workload, WorkloadBuffers& buffers, bool rayTracing);
// Submits drawDataUploads on `uploader` with the worker's device capabilities.
void uploadDrawData(const Workload& workload, WorkloadBuffers& buffers, RenderWorker* worker, BufferUploader& uploader);
// The two transform uploads the producer's second uploader carries (pairs 24 and 23).
std::vector<BufferUpload> transformUploads(const Workload& workload, WorkloadBuffers& buffers);
// The upload of the workload's GPU tiles [begin, end) (cut to the array) into pair 18, which the
// raster shaders read as a storage buffer. Both the frame's pass and the render-to-RAM runs use it.
BufferUpload gpuTileUpload(const Workload& workload, uint64_t begin, uint64_t end, WorkloadBuffers& buffers);

} // namespace Prism
