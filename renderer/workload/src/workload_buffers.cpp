// The upload table of the draw-data arrays and the raster buffer sizes.
#include "prism/workload/workload_buffers.h"

#include "prism/gpu/render_worker.h"

namespace Prism {

namespace {

using facet::RenderFormat;
namespace Flag = facet::RenderBufferFlag;

// Clears the low eight bits. Callers add 255 first, which turns this into rounding up to a
// multiple of 256: 2400 + 255 = 2655 becomes 2560, while 0 + 255 becomes 0.
uint64_t roundedDown256(uint64_t bytes) {
    return bytes & ~uint64_t(255);
}

// Describes one array's upload without copying it. The result points into the vector and at the
// target pair, so both must stay in place, and the vector must not be resized, until the upload is
// done. The range counts elements, the stride is in bytes.
template <typename T>
BufferUpload upload(const std::vector<T>& data, const DrawData::Range& range, uint64_t stride, uint32_t flags,
                    std::vector<RenderFormat> formats, BufferPair& target) {
    BufferUpload u;
    u.data = data.data();
    // Never past the array's end, whatever the range says.
    u.begin = range.begin;
    u.end = std::min<uint64_t>(range.end, data.size());
    // A range that starts past the clamped end becomes empty instead of reversed: 10 to 20 on an
    // array of 6 elements gives 6 to 6.
    u.begin = std::min(u.begin, u.end);
    u.stride = stride;
    u.bufferFlags = flags;
    u.formats = std::move(formats);
    u.target = &target;
    return u;
}

} // namespace

// Gives the bytes needed now and the larger size to create if the buffer is too small. The created
// size has half as much again as headroom, so slow growth does not recreate the buffer for each
// workload. For 100 vertices of 16 bytes the need is 1600 and the new size 2400 rounded up to
// 2560.
RasterBufferSize rasterBufferSize(uint32_t index, uint32_t vertexCount, uint32_t testZIndexCount, bool rayTracing) {
    // Widened first, so that 24 * n is computed in 64 bits and cannot wrap for large vertex
    // counts.
    const uint64_t n = vertexCount;
    const uint64_t wide = roundedDown256(24 * n + 255);
    RasterBufferSize s;
    switch (index) {
    case RasterBufferIndex::ScreenPos:
    case RasterBufferIndex::ScreenCol: s = {16 * n, wide, Flag::UNORDERED_ACCESS | Flag::STORAGE | Flag::VERTEX}; break;
    case RasterBufferIndex::ScreenTc:
        s = {8 * n, roundedDown256(12 * n + 255), Flag::UNORDERED_ACCESS | Flag::STORAGE | Flag::VERTEX};
        break;
    case RasterBufferIndex::WorldPos:
        s = {16 * n, wide,
             Flag::UNORDERED_ACCESS | Flag::STORAGE | (rayTracing ? Flag::ACCELERATION_STRUCTURE_INPUT : 0u)};
        break;
    case RasterBufferIndex::WorldNorm:
    case RasterBufferIndex::WorldVel: s = {16 * n, wide, Flag::UNORDERED_ACCESS | Flag::STORAGE}; break;
    case RasterBufferIndex::TestZIndices: {
        // Sized by the index count and not by the vertices, at four bytes an index: 10 indices
        // need 40 bytes and create 60 rounded up to 256.
        const uint64_t c = testZIndexCount;
        s = {4 * c, roundedDown256(6 * c + 255), Flag::UNORDERED_ACCESS | Flag::STORAGE | Flag::INDEX};
        break;
    }
    default: break;
    }
    return s;
}

// The loop stops before TestZIndices, so that buffer's offset is kept.
void WorkloadBuffers::resetOffsets() {
    for (uint32_t i = 0; i < RasterBufferIndex::TestZIndices; i++) {
        rasterBuffers[i].offset = 0;
    }
}

// Rewinds the first three buffers only, so they can be filled again while the offsets handled by
// clearWorldOffsets stay valid.
void WorkloadBuffers::clearProcessedOffsets() {
    for (uint32_t i : {0u, 1u, 2u}) {
        rasterBuffers[i].offset = 0;
    }
}

void WorkloadBuffers::clearWorldOffsets() {
    for (uint32_t i : {3u, 4u, 5u}) {
        rasterBuffers[i].offset = 0;
    }
}

// Buffers only grow here, and a buffer that is large enough keeps its contents and offset. A
// replaced one loses its contents, since nothing is copied over, so the GPU must be done with the
// old buffer before this is called.
void WorkloadBuffers::resizeRasterBuffers(const Workload& workload, facet::RenderDevice* device) {
    const bool rayTracing = device->getCapabilities().raytracing;
    const uint32_t vertexCount = workload.drawData.vertexCount();
    for (uint32_t i = 0; i < RasterBufferIndex::Count; i++) {
        RasterBuffer& r = rasterBuffers[i];
        const RasterBufferSize size = rasterBufferSize(i, vertexCount, workload.testZIndexCount, rayTracing);
        // A need of 0 is met by a missing buffer: nothing is created for it.
        if (r.capacity >= size.need) {
            continue;
        }
        facet::RenderBufferDesc desc;
        desc.size = size.newSize;
        desc.heapType = facet::RenderHeapType::DEFAULT;
        desc.flags = size.flags;
        desc.committed = false;
        // The old buffer is let go before the new one is created, so the two do not take up memory
        // at the same time.
        r.buffer.reset();
        r.buffer = device->createBuffer(desc);
        // A failed creation records capacity 0 and drops the buffer, so the next call tries again
        // instead of taking the buffer for a usable one.
        r.capacity = r.buffer != nullptr && r.buffer->isValid() ? size.newSize : 0;
        if (r.capacity == 0) {
            r.buffer.reset();
        }
        // The new buffer is empty, so filling has to start from the beginning.
        r.offset = 0;
    }
}

// Pairs the draw-data arrays with their ranges, strides, usage flags and view formats. The two
// transform arrays and the GPU tiles are not in this table; transformUploads and gpuTileUpload
// describe them, so they can be submitted separately. The entries point into the workload and the
// buffers, which must outlive the list.
std::vector<BufferUpload> drawDataUploads(const Workload& workload, WorkloadBuffers& buffers, bool rayTracing) {
    const DrawData& d = workload.drawData;
    const auto& r = workload.drawRanges;
    auto& b = buffers.drawBuffers;
    // For arrays bound both as plain storage and through a typed view.
    constexpr uint32_t viewed = Flag::STORAGE | Flag::FORMATTED;
    std::vector<BufferUpload> u;
    u.reserve(23);
    u.push_back(upload(d.posFloats, r[DrawData::PosFloats], 4, Flag::FORMATTED, {RenderFormat::R32_FLOAT},
                       b[DrawBufferPair::PosFloats]));
    u.push_back(upload(d.velFloats, r[DrawData::VelFloats], 4, Flag::FORMATTED, {RenderFormat::R32_FLOAT},
                       b[DrawBufferPair::VelFloats]));
    u.push_back(upload(d.tcFloats, r[DrawData::TcFloats], 4, Flag::FORMATTED, {RenderFormat::R32_FLOAT},
                       b[DrawBufferPair::TcFloats]));
    u.push_back(upload(d.tcVelFloats, r[DrawData::TcVelFloats], 4, Flag::FORMATTED, {RenderFormat::R32_FLOAT},
                       b[DrawBufferPair::TcVelFloats]));
    // Two views over the same bytes, because normals are signed and colours are not: the byte 0xFF
    // reads as 255 through the first and as -1 through the second.
    u.push_back(upload(d.normColBytes, r[DrawData::NormColBytes], 1, viewed,
                       {RenderFormat::R8_UINT, RenderFormat::R8_SINT}, b[DrawBufferPair::NormColBytes]));
    u.push_back(upload(d.viewProjIndices, r[DrawData::ViewProjIndices], 2, viewed, {RenderFormat::R16_UINT},
                       b[DrawBufferPair::ViewProjIndices]));
    u.push_back(upload(d.worldIndices, r[DrawData::WorldIndices], 2, viewed, {RenderFormat::R16_UINT},
                       b[DrawBufferPair::WorldIndices]));
    u.push_back(upload(d.fogIndices, r[DrawData::FogIndices], 2, viewed, {RenderFormat::R16_UINT},
                       b[DrawBufferPair::FogIndices]));
    u.push_back(upload(d.lightIndices, r[DrawData::LightIndices], 2, viewed, {RenderFormat::R16_UINT},
                       b[DrawBufferPair::LightIndices]));
    u.push_back(upload(d.lightCounts, r[DrawData::LightCounts], 1, viewed, {RenderFormat::R8_UINT},
                       b[DrawBufferPair::LightCounts]));
    u.push_back(upload(d.lookAtIndices, r[DrawData::LookAtIndices], 2, viewed, {RenderFormat::R16_UINT},
                       b[DrawBufferPair::LookAtIndices]));
    u.push_back(upload(d.faceIndices, r[DrawData::FaceIndices], 4,
                       Flag::STORAGE | Flag::INDEX | (rayTracing ? Flag::ACCELERATION_STRUCTURE_INPUT : 0u), {},
                       b[DrawBufferPair::FaceIndices]));
    u.push_back(upload(d.modifyPosUints, r[DrawData::ModifyPosUints], 4, Flag::FORMATTED, {RenderFormat::R32_UINT},
                       b[DrawBufferPair::ModifyPosUints]));
    // From here on most entries are whole records, with the size of the C++ struct as stride. A
    // changed struct therefore changes the element layout that shaders read.
    u.push_back(upload(d.rdpParams, r[DrawData::RdpParams], sizeof(RDPParams), Flag::STORAGE, {},
                       b[DrawBufferPair::RdpParams]));
    u.push_back(upload(d.renderParams, r[DrawData::RenderParamsList], sizeof(RenderParams), Flag::STORAGE, {},
                       b[DrawBufferPair::RenderParams]));
    u.push_back(
        upload(d.rdpTiles, r[DrawData::RdpTiles], sizeof(RDPTile), Flag::STORAGE, {}, b[DrawBufferPair::RdpTiles]));
    u.push_back(upload(d.rspViewports, r[DrawData::RspViewports], sizeof(RSPViewport), Flag::STORAGE, {},
                       b[DrawBufferPair::RspViewports]));
    u.push_back(upload(d.rspFog, r[DrawData::RspFog], sizeof(RSPFog), Flag::STORAGE, {}, b[DrawBufferPair::RspFog]));
    u.push_back(
        upload(d.rspLights, r[DrawData::RspLights], sizeof(RSPLight), Flag::STORAGE, {}, b[DrawBufferPair::RspLights]));
    u.push_back(upload(d.rspLookAt, r[DrawData::RspLookAt], sizeof(RSPLookAt), Flag::STORAGE, {},
                       b[DrawBufferPair::RspLookAt]));
    // The stride is that of one float, not of a vertex, because the ranges of these arrays count
    // floats.
    u.push_back(
        upload(d.triPosFloats, r[DrawData::TriPosFloats], 4, Flag::VERTEX, {}, b[DrawBufferPair::TriPosFloats]));
    u.push_back(upload(d.triTcFloats, r[DrawData::TriTcFloats], 4, Flag::VERTEX, {}, b[DrawBufferPair::TriTcFloats]));
    u.push_back(
        upload(d.triColFloats, r[DrawData::TriColFloats], 4, Flag::VERTEX, {}, b[DrawBufferPair::TriColFloats]));
    return u;
}

// The ray tracing capability is read from the worker's own device, so that the flags fit the
// device on which the buffers are made.
void uploadDrawData(const Workload& workload, WorkloadBuffers& buffers, RenderWorker* worker,
                    BufferUploader& uploader) {
    const bool rayTracing = worker->device->getCapabilities().raytracing;
    uploader.submit(worker, drawDataUploads(workload, buffers, rayTracing));
}

// The stride of 64 bytes is one matrix of sixteen 32-bit floats, so the ranges count matrices.
std::vector<BufferUpload> transformUploads(const Workload& workload, WorkloadBuffers& buffers) {
    const DrawData& d = workload.drawData;
    const auto& r = workload.drawRanges;
    std::vector<BufferUpload> u;
    u.push_back(upload(d.viewProjTransforms, r[DrawData::ViewProjTransforms], 64, Flag::STORAGE, {},
                       buffers.drawBuffers[DrawBufferPair::ViewProjTransforms]));
    u.push_back(upload(d.worldTransforms, r[DrawData::WorldTransforms], 64, Flag::STORAGE, {},
                       buffers.drawBuffers[DrawBufferPair::WorldTransforms]));
    return u;
}

// The caller gives the range instead of drawRanges, so part of the tiles can be sent. It is
// clamped like the others: tiles 4 to 12 of an array of 10 become 4 to 10.
BufferUpload gpuTileUpload(const Workload& workload, uint64_t begin, uint64_t end, WorkloadBuffers& buffers) {
    const DrawData& d = workload.drawData;
    return upload(d.gpuTiles, DrawData::Range{begin, end}, sizeof(GPUTile), Flag::STORAGE, {},
                  buffers.drawBuffers[DrawBufferPair::GpuTiles]);
}

} // namespace Prism
