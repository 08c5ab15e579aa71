// The world vertex pass on the software driver: the constants of `bind`, the dispatch over every
// vertex of a workload and none for a workload without new vertices.
#include "facet_testing/gpu_fixture.h"

#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/motion/interpolation.h"
#include "prism/motion/world_vertex_pass.h"

#include <array>
#include <cstring>

using namespace Prism;
using facet_testing::GpuTest;

namespace {

constexpr uint32_t VertexCount = 65; // one vertex beyond the first group of 64
// No vertex in these tests produces this value, so finding it means that the shader did not write
// there.
constexpr float Sentinel = -7.0f;

// Shared setup for the pass: `SetUp` fills workload 0 and the output buffers, `run` uploads and
// executes one pass, and `output` reads a single vertex back.
class WorldVertexPassTest : public GpuTest {
protected:
    std::array<Workload, 4> ring;
    std::array<InterpolatedLists, 4> lists;
    MotionFrame frame;
    BufferPair positions, velocities, normals, indices;
    // In order: positions, normals, velocities. The first argument of `output` indexes this array.
    std::unique_ptr<facet::RenderBuffer> outputs[3];
    // Holds raw pointers to the buffers above and the destination offsets that `bind` advances. It
    // lives across calls of `run`, which is how a second run finds nothing new.
    WorldVertexBuffers buffers;

    // Vertex i at (i, 0, 0) with delta (1, 0, 0) and normal (0, 0, 2 or 0), moved by transform
    // i % 2: a translation by 100 in x, or a scale of 2 in y.
    void SetUp() override {
        GpuTest::SetUp();
        DrawData& d = ring[0].drawData;
        // Any existing entries have to go, or the index pushed for vertex i would not land at
        // position i.
        d.worldIndices.clear();
        for (uint32_t i = 0; i < VertexCount; i++) {
            d.posFloats.insert(d.posFloats.end(), {float(i), 0.0f, 0.0f});
            d.velFloats.insert(d.velFloats.end(), {1.0f, 0.0f, 0.0f});
            // Length 2 shows whether the shader normalises; the zero normal of vertex 1 covers the
            // case where it cannot.
            d.normColBytes.insert(d.normColBytes.end(), {0, 0, uint8_t(i == 1 ? 0 : 2), 0});
            d.worldIndices.push_back(uint16_t(i % 2));
        }
        float4x4 shift = float4x4::identity();
        shift[3][0] = 100.0f;
        float4x4 stretch = float4x4::identity();
        stretch[1][1] = 2.0f;
        // Order matters: even vertices use index 0, the shift, and odd ones index 1, the stretch.
        d.worldTransforms = {shift, stretch};
        frame.workloadIndices = {0};
        // Four floats per vertex, 1040 bytes for 65 vertices.
        const size_t size = 16ull * VertexCount;
        for (auto& output : outputs) {
            // The upload heap lets the CPU map the buffer, both to fill in the sentinel and to
            // read the results.
            output = device()->createBuffer(
                bufferDesc(size, facet::RenderHeapType::UPLOAD,
                           facet::RenderBufferFlag::STORAGE | facet::RenderBufferFlag::UNORDERED_ACCESS));
            float* words = static_cast<float*>(output->map());
            std::fill(words, words + 4 * VertexCount, Sentinel);
            output->unmap();
        }
        buffers = {&positions, &velocities, &normals, &indices, outputs[0].get(), outputs[1].get(), outputs[2].get()};
    }

    // Uploads the inputs and the world lists, then binds and records the pass over slot 0.
    void run(RenderWorker& worker, ShaderLibrary& library, WorldVertexPass& pass, float cur, float prev) {
        const DrawData& d = ring[0].drawData;
        const uint32_t formatted = facet::RenderBufferFlag::FORMATTED;
        BufferUploader uploader(device());
        // Counts are in elements, not vertices: 195 floats for positions and for velocities, 260
        // normal and colour bytes, 65 indices.
        uploader.submit(
            &worker,
            {{d.posFloats.data(), 0, d.posFloats.size(), 4, formatted, {facet::RenderFormat::R32_FLOAT}, &positions},
             {d.velFloats.data(), 0, d.velFloats.size(), 4, formatted, {facet::RenderFormat::R32_FLOAT}, &velocities},
             {d.normColBytes.data(), 0, d.normColBytes.size(), 1, formatted, {facet::RenderFormat::R8_SINT}, &normals},
             {d.worldIndices.data(),
              0,
              d.worldIndices.size(),
              2,
              formatted,
              {facet::RenderFormat::R16_UINT},
              &indices}});
        WorldTransformInterpolator world;
        world.setup(&worker);
        // The same frame serves as current and previous, so the transforms stay constant and only
        // the vertex deltas produce motion. The context takes `cur` before `prev`; `bind` below
        // takes them the other way round.
        const InterpolationContext context{&worker, ring, &frame, &frame, cur, prev, 1.0f, lists};
        world.process(context);
        world.upload(context);
        pass.bind(ring[0], lists[0], buffers, prev, cur);
        worker.commandList->begin();
        // The copies of both uploaders are recorded ahead of the pass, because its shader reads
        // the buffers they fill.
        for (BufferUploader* u : {&uploader, world.uploader()}) {
            u->commandListBeforeBarriers(&worker);
            u->commandListCopyResources(&worker);
            u->commandListAfterBarriers(&worker);
        }
        pass.record(&worker, library, buffers);
        worker.commandList->end();
        // Both uploads must have finished on the CPU side before the list that copies their data
        // is executed.
        uploader.wait();
        world.uploader()->wait();
        worker.execute();
        ASSERT_TRUE(worker.wait());
    }

    // Copies the four floats out before unmapping, so no pointer into the mapping survives the
    // call.
    std::array<float, 4> output(int buffer, uint32_t vertex) {
        std::array<float, 4> v;
        const float* words = static_cast<const float*>(outputs[buffer]->map());
        std::memcpy(v.data(), words + 4 * vertex, 16);
        outputs[buffer]->unmap();
        return v;
    }
};

TEST_F(WorldVertexPassTest, MovesEveryVertexWithItsInterpolatedTransform) {
    RenderWorker worker(device(), "World", facet::RenderCommandListType::DIRECT);
    ShaderLibrary library(false, false);
    ASSERT_TRUE(library.setupCommonShaders(renderInterface(), device()));
    WorldVertexPass pass(device());
    run(worker, library, pass, 0.5f, 0.25f);
    EXPECT_EQ(pass.constants().vertexStart, 0u);
    EXPECT_EQ(pass.constants().vertexCount, VertexCount);
    // `bind` moved the offset from 0 to the end of the 65 vertices, 1040 bytes.
    EXPECT_EQ(buffers.dstPosOffset, 16ull * VertexCount);
    EXPECT_EQ(buffers.dstVelOffset, 16ull * VertexCount);

    // Vertex 64, the only one of the second group: (64 - 0.5) + 100.
    const auto last = output(0, 64);
    // Weight 0.5 takes back half of the delta of 1, and the even index selects the shift by 100.
    EXPECT_FLOAT_EQ(last[0], 163.5f);
    EXPECT_FLOAT_EQ(last[3], 1.0f);
    // Its velocity: the position at 0.5 minus the one at 0.25.
    EXPECT_FLOAT_EQ(output(2, 64)[0], 0.25f);
    const auto normal = output(1, 64);
    // The input length of 2 has become 1.
    EXPECT_FLOAT_EQ(normal[2], 1.0f);
    EXPECT_FLOAT_EQ(normal[3], 1.0f);
    // Vertex 1 goes through the stretch and has no normal.
    EXPECT_FLOAT_EQ(output(0, 1)[0], 0.5f);
    // A zero normal stays zero; dividing by its length would give NaN.
    const auto none = output(1, 1);
    EXPECT_FLOAT_EQ(none[2], 0.0f);
    EXPECT_FLOAT_EQ(none[3], 1.0f);

    // The same workload again: every vertex is written, nothing is dispatched.
    for (int b = 0; b < 3; b++) {
        // Without this refill, results of the first run could not be told from new writes.
        float* words = static_cast<float*>(outputs[b]->map());
        std::fill(words, words + 4 * VertexCount, Sentinel);
        outputs[b]->unmap();
    }
    // The offsets still stand at the end of the vertices, so `bind` computes a count of 0.
    // Vertices 64 and 0 then stand for the second and the first group.
    run(worker, library, pass, 1.0f, 1.0f);
    EXPECT_EQ(pass.constants().vertexCount, 0u);
    EXPECT_FLOAT_EQ(output(0, 64)[0], Sentinel);
    EXPECT_FLOAT_EQ(output(0, 0)[0], Sentinel);
}

TEST_F(WorldVertexPassTest, PositionPastTheVertexCountBindsNone) {
    WorldVertexPass pass(device());
    // An offset of 70 vertices when only 65 exist. The start is clamped to 65 and the count is 0,
    // where an unsigned 65 - 70 would wrap to a huge dispatch. The offset itself is not pulled
    // back.
    buffers.dstPosOffset = 16ull * (VertexCount + 5);
    pass.bind(ring[0], lists[0], buffers, 0.0f, 1.0f);
    EXPECT_EQ(pass.constants().vertexStart, VertexCount);
    EXPECT_EQ(pass.constants().vertexCount, 0u);
    EXPECT_EQ(buffers.dstPosOffset, 16ull * (VertexCount + 5));
}

} // namespace
