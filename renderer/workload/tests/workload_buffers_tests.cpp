// Raster buffers on the software driver: created at one and a half times the need, kept while
// large enough, recreated at offset 0 when too small; never for a need of 0.
#include "facet_testing/gpu_fixture.h"

#include "prism/workload/workload_buffers.h"

namespace {

using facet_testing::GpuTest;
namespace Raster = Prism::RasterBufferIndex;

class WorkloadBuffersTest : public GpuTest {
protected:
    void setVertices(uint32_t count) {
        workload.drawData.worldIndices.assign(count, 0);
        workload.testZIndexCount = 0;
    }

    Prism::Workload workload;
    Prism::WorkloadBuffers buffers;
};

TEST_F(WorkloadBuffersTest, RasterBuffersGrowByHalfAgainOfTheNeed) {
    setVertices(100);
    buffers.resizeRasterBuffers(workload, device());
    Prism::RasterBuffer& pos = buffers.rasterBuffers[Raster::ScreenPos];
    ASSERT_NE(pos.buffer, nullptr);
    EXPECT_EQ(pos.capacity, 2560u);
    EXPECT_EQ(buffers.rasterBuffers[Raster::TestZIndices].buffer, nullptr);
    EXPECT_EQ(buffers.rasterBuffers[Raster::TestZIndices].capacity, 0u);

    const facet::RenderBuffer* first = pos.buffer.get();
    pos.offset = 320;
    setVertices(160);
    buffers.resizeRasterBuffers(workload, device());
    EXPECT_EQ(pos.buffer.get(), first);
    EXPECT_EQ(pos.offset, 320u);

    setVertices(161);
    buffers.resizeRasterBuffers(workload, device());
    EXPECT_EQ(pos.capacity, 4096u);
    EXPECT_EQ(pos.offset, 0u);

    workload.testZIndexCount = 30;
    buffers.resizeRasterBuffers(workload, device());
    EXPECT_EQ(buffers.rasterBuffers[Raster::TestZIndices].capacity, 256u);
}

} // namespace
