// The vertex shaders on the software driver against a CPU reference of the console's vertex
// transformation, and the vertex processor's constants and dispatches.
#include "facet_testing/gpu_fixture.h"
#include "test_vertices.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/workload/vertex_processor.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

using facet_testing::GpuTest;
using Prism::DrawData;
using Prism::float4x4;
namespace Raster = Prism::RasterBufferIndex;

// One vertex as the three raster buffers hold it. The CPU reference and the GPU readback both fill
// this type, so expectNear can compare them field by field; run copies 16, 8 and 16 bytes into the
// members, so their sizes must match the shader's output.
struct Vertex {
    std::array<float, 4> pos;
    std::array<float, 2> tc;
    std::array<float, 4> col;
};

// --- CPU reference ----------------------------------------------------------------------------

std::array<float, 4> rowTimes(const std::array<float, 4>& v, const float4x4& m) {
    // Multiplies a row vector by the matrix, so a translation sits in row 3: with m[3][0] = 10 and
    // v[3] = 1, x grows by 10.
    std::array<float, 4> r{};
    for (int c = 0; c < 4; c++) {
        for (int k = 0; k < 4; k++) {
            r[c] += v[k] * m[k][c];
        }
    }
    return r;
}

// Multiplies by the rows of the upper 3 x 3 part, the transpose of what rowTimes does. This
// carries a world direction back into the vertex's own space, so the normal can be used
// untransformed in dot3. The result has unit length.
std::array<float, 3> through(const float4x4& w, const std::array<float, 3>& d) {
    std::array<float, 3> r{};
    for (int row = 0; row < 3; row++) {
        r[row] = w[row][0] * d[0] + w[row][1] * d[1] + w[row][2] * d[2];
    }
    const float len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // A zero vector stays zero; dividing by its length would give NaN.
    if (len > 0.0f) {
        for (float& x : r)
            x /= len;
    }
    return r;
}

float dot3(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::array<float, 3> vec(const Prism::float3& v) {
    return {v.x, v.y, v.z};
}

// Computes what the shader should write for vertex i at weight cur. Velocity is subtracted by the
// share 1 - cur: at cur 1 the stored position stands, and at 0.75 the vertex is moved back by a
// quarter of its velocity.
Vertex reference(const DrawData& d, uint32_t i, float cur) {
    const float k = 1.0f - cur;
    const float4x4& W = d.worldTransforms[d.worldIndices[i]];
    const float4x4& VP = d.viewProjTransforms[d.viewProjIndices[i]];
    std::array<float, 4> p{d.posFloats[3 * i], d.posFloats[3 * i + 1], d.posFloats[3 * i + 2], 1.0f};
    std::array<float, 4> moved = p;
    for (int c = 0; c < 3; c++)
        moved[c] -= d.velFloats[3 * i + c] * k;
    const std::array<float, 4> clip = rowTimes(rowTimes(moved, W), VP);
    // Keeps the divisions below finite. The substitute is also what goes into pos[3], so a test
    // can see it.
    const float w = clip[3] == 0.0f ? 0.000001f : clip[3];
    // The same bytes serve two readings: signed over 127 as a normal here, unsigned over 255 as a
    // colour below. Byte 127 gives exactly 1.0 as a normal component.
    const std::array<float, 3> n{int8_t(d.normColBytes[4 * i]) / 127.0f, int8_t(d.normColBytes[4 * i + 1]) / 127.0f,
                                 int8_t(d.normColBytes[4 * i + 2]) / 127.0f};
    Vertex out;
    float alpha = d.normColBytes[4 * i + 3] / 255.0f;
    // Fog indices are one-based, so 0 means no fog and the vertex keeps its own alpha. A negative
    // clip z counts as 0 before the division.
    if (const uint16_t f = d.fogIndices[i]; f > 0) {
        const Prism::RSPFog& fog = d.rspFog[f - 1];
        alpha = std::clamp((std::max(clip[2], 0.0f) / w * fog.mul + fog.offset) / 255.0f, 0.0f, 1.0f);
    }
    // Bit 0 turns texture generation on, bit 1 picks the arc cosine form, and the remaining bits
    // index rspLookAt. For example, 3 is the arc cosine form with entry 0, and 5 is the plain form
    // with entry 1.
    const uint16_t a = d.lookAtIndices[i];
    out.tc = {d.tcFloats[2 * i] - d.tcVelFloats[2 * i] * k, d.tcFloats[2 * i + 1] - d.tcVelFloats[2 * i + 1] * k};
    if (a & 1) {
        const Prism::RSPLookAt& l = d.rspLookAt[a >> 2];
        // The clamp keeps rounding from pushing a dot product outside the domain of acos.
        const float dd[2] = {std::clamp(dot3(n, through(W, vec(l.x))), -1.0f, 1.0f),
                             std::clamp(dot3(n, through(W, vec(l.y))), -1.0f, 1.0f)};
        for (int c = 0; c < 2; c++) {
            // Both forms map -1..1 onto 0..1024, since 325.94931 times pi is 1024. They agree at
            // the ends and in the middle (512) and differ in between.
            const float g = (a & 2) ? std::acos(-dd[c]) * 325.94931f : (dd[c] + 1.0f) * 512.0f;
            // The stored coordinate acts as a scale here and replaces the moved one computed
            // above, so the texture velocity has no effect on a generated coordinate.
            out.tc[c] = d.tcFloats[2 * i + c] * g / 65536.0f;
        }
    }
    std::array<float, 3> rgb{d.normColBytes[4 * i] / 255.0f, d.normColBytes[4 * i + 1] / 255.0f,
                             d.normColBytes[4 * i + 2] / 255.0f};
    // The count includes the ambient light, which is the last of the vertex's run of lights and
    // supplies the starting colour. A count of 1 is therefore ambient alone, and a count of 0
    // leaves the vertex's own colour.
    if (const uint8_t m = d.lightCounts[i]; m > 0) {
        const uint16_t s = d.lightIndices[i];
        rgb = vec(d.rspLights[s + m - 1].col);
        // Lighting uses the unmoved position p, so the weight changes where a vertex is drawn but
        // not how a point light reaches it.
        const std::array<float, 4> q = rowTimes(p, W);
        for (uint32_t j = s; j + 1 < s + m; j++) {
            const Prism::RSPLight& L = d.rspLights[j];
            float amount;
            // A kc of 0 marks a directional light, whose posDir is a direction; with another kc,
            // posDir is a position.
            if (L.kc == 0) {
                amount = std::max(dot3(n, through(W, vec(L.posDir))), 0.0f);
            } else {
                std::array<float, 3> e{L.posDir.x - q[0], L.posDir.y - q[1], L.posDir.z - q[2]};
                // The z difference counts twice in this length. For a light 10 units away along z,
                // r is sqrt(200), about 14.14. Dividing e by r does not shift its direction, and
                // through brings it back to unit length, so the doubled z matters to the distance
                // terms alone.
                const float r = std::sqrt(e[0] * e[0] + e[1] * e[1] + 2.0f * e[2] * e[2]);
                if (r != 0.0f) {
                    for (float& x : e)
                        x /= r;
                }
                // With kl and kq at 0, kc 2 gives 1 / 0.625 = 1.6 and kc 8 gives 1 / 1 = 1.
                const float term = 1.0f / (0.5f + L.kc / 16.0f + L.kl * r / 32768.0f + L.kq * r * r / 524288.0f);
                // The factor 4 saturates the angle term once the cosine reaches 0.25. The fmod
                // divisor lies just above 1, so a term of exactly 1 survives while a larger one
                // wraps: 1.6 becomes about 0.6.
                amount = std::clamp(4.0f * dot3(n, through(W, e)), 0.0f, 1.0f) * std::fmod(term, 1.0000009536743164f);
            }
            for (int c = 0; c < 3; c++)
                rgb[c] += vec(L.col)[c] * amount;
        }
        // The cap comes after all lights are summed; capping inside the loop would give the same
        // upper limit but hide which sum the shader has to match.
        for (float& x : rgb)
            x = std::min(x, 1.0f);
    }
    // The viewport is chosen by the view-projection index, so the two arrays must be filled in
    // parallel.
    const Prism::RSPViewport& v = d.rspViewports[d.viewProjIndices[i]];
    // y is negated because clip space points up and screen rows run down.
    const float ndc[3] = {clip[0] / w, -clip[1] / w, clip[2] / w};
    out.pos = {ndc[0] * v.scale.x + v.translate.x, ndc[1] * v.scale.y + v.translate.y,
               ndc[2] * v.scale.z + v.translate.z, w};
    out.col = {rgb[0], rgb[1], rgb[2], alpha};
    return out;
}

// --- Fixture ----------------------------------------------------------------------------------

class VertexShaderTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        // The worker and the library are created anew for each test. A failed assertion here also
        // keeps the test body from running, so the tests can use the shader records without
        // checking them again.
        worker = std::make_unique<Prism::RenderWorker>(device(), "Vertex", facet::RenderCommandListType::DIRECT);
        library = std::make_unique<Prism::ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonShaders(renderInterface(), device()));
        Prism::installVertexShaders(*library, renderInterface(), device());
        ASSERT_FALSE(library->rspProcess.isEmpty());
        ASSERT_FALSE(library->rspModify.isEmpty());
        ASSERT_FALSE(library->rspVertexTestZ.isEmpty());
        ASSERT_FALSE(library->rspVertexTestZMS.isEmpty());
        ASSERT_FALSE(library->rspSmoothNormal.isEmpty());
    }

    // Appends a vertex at `p` with colour bytes `c`, no lights, no fog, no texgen, transforms 0.
    // It moves by (0.5, 0.25, 0) and has texture coordinates (5, 6) moving by (1, 2).
    uint32_t addVertex(DrawData& d, std::array<float, 3> p, std::array<uint8_t, 4> c) {
        return prism_testing::appendVertex(d, p, c, {0.5f, 0.25f, 0.0f}, {5.0f, 6.0f}, {1.0f, 2.0f});
    }

    // Uploads the workload, processes its vertices with the weights and reads the outputs back.
    std::vector<Vertex> run(Prism::Workload& w, float prev, float cur) {
        // Works on the caller's own workload: the filler elements below stay in it after the call.
        // They are added to empty arrays alone, so no index set by a test shifts.
        DrawData& d = w.drawData;
        // Every bound array holds an element, so every descriptor is valid.
        if (d.rspFog.empty())
            d.rspFog.push_back({});
        if (d.rspLights.empty())
            d.rspLights.push_back({});
        if (d.rspLookAt.empty())
            d.rspLookAt.push_back({});
        // A modification of a vertex past the buffer, which the shader must ignore.
        if (d.modifyPosUints.empty())
            d.modifyPosUints = {0xFFFFFFFE, 0};
        // Comes after the fillers, so that the counts cover them as well.
        w.updateCounts();
        const uint32_t n = d.vertexCount();
        for (uint32_t b = 0; b < 3; b++) {
            Prism::RasterBuffer& r = buffers.rasterBuffers[b];
            // Raster buffer 1 holds texture coordinates, two floats per vertex; the other two hold
            // four floats each.
            r.capacity = (b == 1 ? 8ull : 16ull) * n;
            // The upload heap lets the CPU map these buffers, so the results are read below
            // without a copy to another buffer.
            r.buffer = device()->createBuffer(bufferDesc(r.capacity, facet::RenderHeapType::UPLOAD,
                                                         facet::RenderBufferFlag::STORAGE |
                                                             facet::RenderBufferFlag::UNORDERED_ACCESS |
                                                             facet::RenderBufferFlag::VERTEX));
            // Processing starts at the vertex this offset points to. Binding moves it to the end
            // of the processed vertices, so it must be 0 for a full run.
            r.offset = 0;
        }
        Prism::BufferUploader uploader(device());
        std::vector<Prism::BufferUpload> uploads = Prism::drawDataUploads(w, buffers, false);
        for (Prism::BufferUpload& u : Prism::transformUploads(w, buffers))
            uploads.push_back(u);
        uploader.submit(worker.get(), uploads);
        // Binding sets the constants that recordPasses uses, so it has to come first.
        processor.bindWorkload({worker.get(), &d, &buffers.drawBuffers, &buffers.rasterBuffers, prev, cur});
        worker->commandList->begin();
        // The copies and their barriers are recorded ahead of the passes, which read the copied
        // arrays.
        uploader.commandListBeforeBarriers(worker.get());
        uploader.commandListCopyResources(worker.get());
        uploader.commandListAfterBarriers(worker.get());
        processor.recordPasses(worker.get(), *library, buffers.rasterBuffers);
        worker->commandList->end();
        // Recording needs no finished upload, but execution does: the recorded copies run at
        // execute, after this wait has returned.
        uploader.wait();
        worker->execute();
        // The buffers may be mapped and read once the GPU has finished the list.
        EXPECT_TRUE(worker->wait());
        std::vector<Vertex> out(n);
        const float* pos = static_cast<const float*>(buffers.rasterBuffers[0].buffer->map());
        const float* tc = static_cast<const float*>(buffers.rasterBuffers[1].buffer->map());
        const float* col = static_cast<const float*>(buffers.rasterBuffers[2].buffer->map());
        for (uint32_t i = 0; i < n; i++) {
            std::memcpy(out[i].pos.data(), pos + 4 * i, 16);
            std::memcpy(out[i].tc.data(), tc + 2 * i, 8);
            std::memcpy(out[i].col.data(), col + 4 * i, 16);
        }
        for (uint32_t b = 0; b < 3; b++)
            buffers.rasterBuffers[b].buffer->unmap();
        return out;
    }

    // Positions and texture coordinates get a tolerance that grows with their size. The vertex
    // with w 0 needs it: x -0.125 over 0.000001 is -125000, where a relative 2e-5 allows 2.5.
    // Colours lie in 0..1 and keep an absolute limit.
    static void expectNear(const Vertex& gpu, const Vertex& cpu, float relative = 1e-5f) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(gpu.pos[c], cpu.pos[c], std::max(1e-5f, std::fabs(cpu.pos[c]) * relative)) << "pos " << c;
            EXPECT_NEAR(gpu.col[c], cpu.col[c], 1e-5f) << "col " << c;
        }
        for (int c = 0; c < 2; c++) {
            EXPECT_NEAR(gpu.tc[c], cpu.tc[c], std::max(1e-4f, std::fabs(cpu.tc[c]) * relative)) << "tc " << c;
        }
    }

    std::unique_ptr<Prism::RenderWorker> worker;
    std::unique_ptr<Prism::ShaderLibrary> library;
    Prism::VertexProcessor processor{device()};
    Prism::WorkloadBuffers buffers;
};

// Each vertex below takes one path through the shader; all are compared with the reference, then
// single results are checked against values worked out by hand, so that an error shared by shader
// and reference would still show.
TEST_F(VertexShaderTest, ProcessMatchesTheReference) {
    Prism::Workload w;
    DrawData& d = w.drawData;
    // appendVertex adds one entry per vertex to each array, so this one must start empty for entry
    // i to belong to vertex i.
    d.worldIndices.clear();
    float4x4 world = float4x4::identity();
    world[3][0] = 10.0f; // a translation in x
    float4x4 flat = float4x4::identity();
    flat[3][3] = 0.0f; // clip w of 0 for a vertex at the origin
    float4x4 project = float4x4::identity();
    project[0][0] = 2.0f;
    project[2][3] = 1.0f; // w = z + 1
    d.worldTransforms = {world, flat};
    d.viewProjTransforms = {float4x4::identity(), project};
    // Viewport 0 leaves x and z as they are after the division. Viewport 1 maps -1..1 onto 0..320
    // in x and 0..240 in y.
    d.rspViewports = {{{1, 1, 1}, {0, 0, 0}}, {{160, 120, 511}, {160, 120, 511}}};
    d.rspFog = {{100.0f, 50.0f}};
    d.rspLookAt = {{{1, 0, 0}, {0, 1, 0}}};
    // The lights come in pairs, a light followed by its ambient one, so a vertex selects a pair
    // with an even start index and a count of 2.
    d.rspLights = {
        {{0, 0, 10}, {0.5f, 0.25f, 0.125f}, {}, 2, 0, 0}, // point light, term 1.6: wraps
        {{0, 0, 0}, {0.1f, 0.1f, 0.1f}, {}, 0, 0, 0},     // ambient
        {{0, 0, 10}, {0.5f, 0.5f, 0.5f}, {}, 8, 0, 0},    // point light, term 1: kept
        {{0, 0, 0}, {0.2f, 0.2f, 0.2f}, {}, 0, 0, 0},     // ambient
        {{0, 0, 1}, {0.25f, 0.5f, 0.75f}, {}, 0, 0, 0},   // directional along the normal
        {{0, 0, 0}, {0.9f, 0.9f, 0.9f}, {}, 0, 0, 0},     // ambient: the sum caps at 1
        {{3, 4, 0}, {0.5f, 0.5f, 0.5f}, {}, 1, 64, 512},  // point light with distance terms
        {{0, 0, 0}, {0.0f, 0.0f, 0.0f}, {}, 0, 0, 0},
    };

    const uint32_t plain = addVertex(d, {1, 2, 3}, {10, 20, 30, 40});
    const uint32_t zeroW = addVertex(d, {0, 0, 0}, {0, 0, 0, 255});
    d.worldIndices[zeroW] = 1;
    const uint32_t fogged = addVertex(d, {0.25f, 0.5f, 0.5f}, {1, 2, 3, 4});
    d.fogIndices[fogged] = 1;
    d.viewProjIndices[fogged] = 1;
    // At x -10 the world translation puts the vertex at the origin, straight below the light at z
    // 10, so the angle term is 1 and the attenuation can be read from the colour.
    const uint32_t wrapped = addVertex(d, {-10, 0, 0}, {0, 0, 127, 0});
    d.lightIndices[wrapped] = 0;
    d.lightCounts[wrapped] = 2;
    const uint32_t kept = addVertex(d, {-10, 0, 0}, {0, 0, 127, 0});
    d.lightIndices[kept] = 2;
    d.lightCounts[kept] = 2;
    // The light sums are 0.9 plus 0.25, 0.5 and 0.75, so all three channels pass 1 and are capped.
    const uint32_t capped = addVertex(d, {0, 0, 0}, {0, 0, 127, 0});
    d.lightIndices[capped] = 4;
    d.lightCounts[capped] = 2;
    // The light at (3, 4, 0) is at distance 5, so the divisor is 0.5 + 0.0625 + 0.009766 +
    // 0.024414 = 0.59668. The term 1.67594 wraps to about 0.67594, and half of that, 0.338, is the
    // colour.
    const uint32_t distant = addVertex(d, {-10, 0, 0}, {0, 127, 0, 0});
    d.lightIndices[distant] = 6;
    d.lightCounts[distant] = 2;
    const uint32_t texgen = addVertex(d, {0, 0, 0}, {127, 0, 0, 0});
    d.tcFloats[2 * texgen] = 2048.0f;
    d.tcFloats[2 * texgen + 1] = 4096.0f;
    d.lookAtIndices[texgen] = 1;
    // Both normal components are 90 / 127, about 0.709, so the arc cosine form gives about 768.7
    // on each axis. The plain form would give about 874.8, well outside the tolerance once scaled.
    const uint32_t texgenLinear = addVertex(d, {0, 0, 0}, {90, 90, 0, 0});
    d.lookAtIndices[texgenLinear] = 3;

    // The reference below must use the same current weight, 0.75.
    const std::vector<Vertex> out = run(w, 0.0f, 0.75f);
    ASSERT_EQ(out.size(), d.vertexCount());
    for (uint32_t i = 0; i < out.size(); i++) {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        expectNear(out[i], reference(d, i, 0.75f), 2e-5f);
    }
    // The cases by name: w 0 becomes 0.000001, which is written out.
    EXPECT_FLOAT_EQ(out[zeroW].pos[3], 0.000001f);
    // No lights: the vertex's own colour.
    EXPECT_FLOAT_EQ(out[plain].col[0], 10.0f / 255.0f);
    EXPECT_FLOAT_EQ(out[plain].col[3], 40.0f / 255.0f);
    // The fog factor replaces alpha: z 0.5 over w 1.5, times 100 plus 50.
    EXPECT_NEAR(out[fogged].col[3], (0.5f / 1.5f * 100.0f + 50.0f) / 255.0f, 1e-6);
    // A term of 1.6 attenuates by 1.6 - 1.0000009536743164; a term of 1 by 1.
    EXPECT_NEAR(out[wrapped].col[0], 0.1f + 0.5f * (1.6f - 1.0000009536743164f), 1e-6);
    EXPECT_NEAR(out[kept].col[0], 0.2f + 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(out[capped].col[2], 1.0f);
    // Texture generation from the normal (1, 0, 0): 2048 x 1024 / 65536 and 4096 x 512 / 65536.
    EXPECT_FLOAT_EQ(out[texgen].tc[0], 32.0f);
    EXPECT_FLOAT_EQ(out[texgen].tc[1], 32.0f);
    // The moved position: x - 0.5 x 0.25, then the translation.
    EXPECT_FLOAT_EQ(out[plain].pos[0], 1.0f - 0.125f + 10.0f);
}

// 65 vertices are one more than a group of 64 covers, so the last vertex is written by a second
// group.
TEST_F(VertexShaderTest, ProcessingIsIncrementalAndModificationsApply) {
    Prism::Workload w;
    DrawData& d = w.drawData;
    d.worldIndices.clear();
    for (int i = 0; i < 65; i++) {
        addVertex(d, {float(i), 0, 0}, {0, 0, 0, 0});
    }
    // Each modification is a pair: vertex index times 2 plus a flag, then the value. Flag 1 sets
    // the depth in 16.16 fixed point; flag 0 sets x in the high half and y in the low half as
    // signed quarter pixels, so 0xFFFC is -4. Vertex 200 does not exist: its entry is counted but
    // must change nothing.
    d.modifyPosUints = {0 * 2 + 1, 0x00018000u, 1 * 2 + 0, (8u << 16) | 0xFFFCu, 200 * 2 + 1, 5};
    // With a current weight of 1 the velocity drops out, so vertex i stays at x = i.
    const std::vector<Vertex> out = run(w, 0.0f, 1.0f);
    EXPECT_EQ(processor.processConstants.vertexStart, 0u);
    EXPECT_EQ(processor.processConstants.vertexCount, 65u);
    EXPECT_EQ(Prism::VertexProcessor::groupCount(65), 2u);
    EXPECT_EQ(Prism::VertexProcessor::groupCount(64), 1u);
    // The offset is in bytes: 65 positions of 16 bytes each, the point where the next bind goes
    // on.
    EXPECT_EQ(buffers.rasterBuffers[Raster::ScreenPos].offset, 65u * 16);
    EXPECT_EQ(processor.modifyConstants.modifyCount, 3u);
    EXPECT_FLOAT_EQ(out[0].pos[2], 1.5f);  // depth 0x18000 / 65536
    EXPECT_FLOAT_EQ(out[1].pos[0], 2.0f);  // 8 quarter pixels
    EXPECT_FLOAT_EQ(out[1].pos[1], -1.0f); // -4 quarter pixels
    EXPECT_FLOAT_EQ(out[64].pos[0], 64.0f);

    // A second bind without clearing the offsets processes nothing new.
    processor.bindWorkload({worker.get(), &d, &buffers.drawBuffers, &buffers.rasterBuffers, 0.0f, 1.0f});
    EXPECT_EQ(processor.processConstants.vertexStart, 65u);
    EXPECT_EQ(processor.processConstants.vertexCount, 0u);
}

// Runs the depth test shader directly, one dispatch per block of three indices. A hidden block
// gets three equal indices, a triangle without area, so the draw's index count need not change.
TEST_F(VertexShaderTest, VertexDepthTestDegeneratesHiddenBlocks) {
    // Screen positions of two vertices; a 4 x 4 depth image of 0.5 everywhere.
    auto screen =
        device()->createBuffer(bufferDesc(32, facet::RenderHeapType::UPLOAD, facet::RenderBufferFlag::STORAGE));
    // Four floats per vertex: x, y, depth and w. The depths 0.5 and 0.25 are equal to and nearer
    // than the depth image.
    const float positions[8] = {1.0f, 1.0f, 0.5f, 1.0f, 2.0f, 2.0f, 0.25f, 1.0f};
    std::memcpy(screen->map(), positions, sizeof(positions));
    screen->unmap();
    auto source =
        device()->createBuffer(bufferDesc(24, facet::RenderHeapType::UPLOAD, facet::RenderBufferFlag::STORAGE));
    // None of the indices is 0, so a 0 in the result can be told from a copied index.
    const uint32_t faces[6] = {10, 11, 12, 13, 14, 15};
    std::memcpy(source->map(), faces, sizeof(faces));
    source->unmap();
    auto destination = device()->createBuffer(
        bufferDesc(48, facet::RenderHeapType::UPLOAD,
                   facet::RenderBufferFlag::STORAGE | facet::RenderBufferFlag::UNORDERED_ACCESS));
    auto depthData = device()->createBuffer(bufferDesc(1024, facet::RenderHeapType::UPLOAD));
    float* texels = static_cast<float*>(depthData->map());
    std::fill(texels, texels + 16, 0.5f);
    depthData->unmap();
    auto depth = device()->createTexture(texture2D(4, 4, facet::RenderFormat::R32_FLOAT));

    Prism::RSPVertexTestZDescriptorSet testSet(device());
    Prism::RasterFramebufferDescriptorSet framebufferSet(device());
    // The strides are those of the elements: a position of four floats, and a 32-bit index.
    const facet::RenderBufferStructuredView vec4View{16, 0};
    const facet::RenderBufferStructuredView uintView{4, 0};
    testSet.get()->setBuffer(testSet.screenPos, screen.get(), 0, &vec4View);
    testSet.get()->setBuffer(testSet.srcFaceIndices, source.get(), 0, &uintView);
    testSet.get()->setBuffer(testSet.dstFaceIndices, destination.get(), 0, &uintView);
    framebufferSet.get()->setTexture(framebufferSet.gBackgroundDepth, depth.get(),
                                     facet::RenderTextureLayout::SHADER_READ);

    // The push constants of one dispatch, 24 bytes without padding; their order has to match the
    // shader's. Block 0 tests vertex 0 and covers indices 0 to 2, block 1 tests vertex 1 and
    // covers 3 to 5.
    struct {
        float scale[2];
        uint32_t vertexIndex, srcIndexStart, dstIndexStart, indexCount;
    } blocks[2] = {{{1.0f, 1.0f}, 0, 0, 0, 3}, {{1.0f, 1.0f}, 1, 3, 3, 3}};
    const Prism::ShaderRecord& record = library->rspVertexTestZ;
    runOnce([&](facet::RenderCommandList& list) {
        // The texture must be in the copy layout to be filled, then in the read layout that its
        // descriptor names.
        const facet::RenderTextureBarrier toCopy{depth.get(), facet::RenderTextureLayout::COPY_DEST};
        list.barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
        list.copyTextureRegion(facet::RenderTextureCopyLocation::Subresource(depth.get()),
                               facet::RenderTextureCopyLocation::PlacedFootprint(
                                   depthData.get(), facet::RenderFormat::R32_FLOAT, 4, 4, 1, 4));
        const facet::RenderTextureBarrier toRead{depth.get(), facet::RenderTextureLayout::SHADER_READ};
        list.barriers(facet::RenderBarrierStage::COMPUTE, nullptr, 0, &toRead, 1);
        list.setPipeline(record.pipeline.get());
        list.setComputePipelineLayout(record.pipelineLayout.get());
        list.setComputeDescriptorSet(testSet.get(), 0);
        list.setComputeDescriptorSet(framebufferSet.get(), 1);
        for (const auto& block : blocks) {
            list.setComputePushConstants(0, &block, 0, sizeof(block));
            list.dispatch(1, 1, 1);
            // Orders the writes of one dispatch before the next one, which writes to the same
            // buffer.
            const facet::RenderBufferBarrier written{destination.get(), facet::RenderBufferAccess::WRITE};
            list.barriers(facet::RenderBarrierStage::COMPUTE, &written, 1, nullptr, 0);
        }
    });
    const uint32_t* result = static_cast<const uint32_t*>(destination->map());
    // Vertex 0 lies at the depth of the buffer: its block draws nothing.
    EXPECT_EQ(result[0], 0u);
    EXPECT_EQ(result[1], 0u);
    EXPECT_EQ(result[2], 0u);
    // Vertex 1 is nearer: the block keeps its indices.
    EXPECT_EQ(result[3], 13u);
    EXPECT_EQ(result[4], 14u);
    EXPECT_EQ(result[5], 15u);
    destination->unmap();
}

} // namespace
