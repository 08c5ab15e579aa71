// The GPU-side records of a workload without a device: raster buffer sizes, the upload table and
// what a reset leaves.
#include "prism/workload/workload_buffers.h"

#include <gtest/gtest.h>

namespace {

using Prism::rasterBufferSize;
namespace Raster = Prism::RasterBufferIndex;

TEST(WorkloadRecordsTest, RasterBufferSizes) {
    struct Case {
        uint32_t index;
        uint32_t vertices;
        uint32_t testZ;
        uint64_t need;
        uint64_t newSize;
        uint32_t flags;
    };
    const Case cases[] = {
        {Raster::ScreenPos, 100, 0, 1600, 2560, 0x205}, {Raster::ScreenPos, 160, 0, 2560, 3840, 0x205},
        {Raster::ScreenPos, 161, 0, 2576, 4096, 0x205}, {Raster::ScreenTc, 100, 0, 800, 1280, 0x205},
        {Raster::ScreenCol, 100, 0, 1600, 2560, 0x205}, {Raster::WorldPos, 100, 0, 1600, 2560, 0x204},
        {Raster::WorldNorm, 100, 0, 1600, 2560, 0x204}, {Raster::WorldVel, 100, 0, 1600, 2560, 0x204},
        {Raster::TestZIndices, 100, 0, 0, 0, 0x206},    {Raster::TestZIndices, 100, 30, 120, 256, 0x206},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "buffer " << c.index << ", " << c.vertices << " vertices");
        const Prism::RasterBufferSize s = rasterBufferSize(c.index, c.vertices, c.testZ, false);
        EXPECT_EQ(s.need, c.need);
        EXPECT_EQ(s.newSize, c.newSize);
        EXPECT_EQ(s.flags, c.flags);
    }
    EXPECT_EQ(rasterBufferSize(Raster::WorldPos, 1, 0, true).flags, 0x244u);
}

TEST(WorkloadRecordsTest, UploadTableCarriesOnlyTheNewRange) {
    Prism::Workload w;
    Prism::WorkloadBuffers buffers;
    w.drawData.posFloats = {1, 2, 3, 4, 5, 6};
    w.drawData.normColBytes = {1, 2, 3, 4};
    w.drawData.faceIndices = {0, 1, 2};
    w.updateCounts();
    auto uploads = Prism::drawDataUploads(w, buffers, true);
    ASSERT_EQ(uploads.size(), 23u);
    EXPECT_EQ(uploads[0].target, &buffers.drawBuffers[Prism::DrawBufferPair::PosFloats]);
    EXPECT_EQ(uploads[0].end, 6u);
    EXPECT_EQ(uploads[4].formats.size(), 2u);  // colour and normal views of the same bytes
    EXPECT_EQ(uploads[11].bufferFlags, 0x46u); // face indices with ray tracing
    EXPECT_EQ(uploads[11].target, &buffers.drawBuffers[Prism::DrawBufferPair::FaceIndices]);

    w.markDrawDataUploaded();
    w.drawData.posFloats.insert(w.drawData.posFloats.end(), {7, 8, 9});
    w.updateCounts();
    uploads = Prism::drawDataUploads(w, buffers, false);
    EXPECT_EQ(uploads[0].begin, 6u);
    EXPECT_EQ(uploads[0].end, 9u);
    EXPECT_EQ(uploads[11].begin, uploads[11].end);
    EXPECT_EQ(uploads[11].bufferFlags, 0x6u);

    // A range past the array (a shrunk array) is cut to it.
    w.drawData.posFloats.resize(2);
    uploads = Prism::drawDataUploads(w, buffers, false);
    EXPECT_EQ(uploads[0].end, 2u);
    EXPECT_EQ(uploads[0].begin, 2u);
}

// The raster shaders read the GPU tiles as a storage buffer, in the frame's pass and in the
// render-to-RAM runs alike: a buffer made for one of them without storage use would be bound to a
// storage binding by the other.
TEST(WorkloadRecordsTest, TheGpuTileUploadIsAStorageBufferOverTheAskedRange) {
    Prism::Workload w;
    Prism::WorkloadBuffers buffers;
    w.drawData.gpuTiles.resize(3);
    Prism::BufferUpload u = Prism::gpuTileUpload(w, 1, 3, buffers);
    EXPECT_EQ(u.target, &buffers.drawBuffers[Prism::DrawBufferPair::GpuTiles]);
    EXPECT_EQ(u.bufferFlags, facet::RenderBufferFlag::STORAGE);
    EXPECT_EQ(u.stride, sizeof(Prism::GPUTile));
    EXPECT_EQ(u.data, w.drawData.gpuTiles.data());
    EXPECT_EQ(u.begin, 1u);
    EXPECT_EQ(u.end, 3u);
    u = Prism::gpuTileUpload(w, 2, 9, buffers);
    EXPECT_EQ(u.end, 3u);
}

TEST(WorkloadRecordsTest, ResetKeepsOnePairAndTheDefaults) {
    Prism::Workload w;
    for (int i = 0; i < 3; i++) {
        w.addFramebufferPair(0x1000 * i, 0, 2, 320, 0);
        w.fbPairs.back().drawCallCount = 1;
    }
    w.drawData.posFloats = {1, 2, 3};
    w.begin(7);
    EXPECT_EQ(w.frameCounter, 7u);
    EXPECT_EQ(w.fbPairCount, 0u);
    EXPECT_TRUE(w.fbPairs[0].isEmpty());
    EXPECT_TRUE(w.drawData.posFloats.empty());
    EXPECT_EQ(w.drawData.viewProjTransforms.size(), 1u);
    EXPECT_EQ(w.drawData.worldTransforms.size(), 1u);
    EXPECT_EQ(w.drawData.rspViewports.size(), 1u);

    Prism::WorkloadBuffers buffers;
    for (auto& r : buffers.rasterBuffers) {
        r.offset = 64;
    }
    buffers.resetOffsets();
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(buffers.rasterBuffers[i].offset, 0u);
    }
    EXPECT_EQ(buffers.rasterBuffers[Raster::TestZIndices].offset, 64u);
}

} // namespace
