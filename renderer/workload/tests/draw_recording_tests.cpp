// Draw recording and execution into a recording command list: the bound-state cache, the
// read-only depth attachment of decals, post-blend noise, fills turned into clears, anchored
// rectangles, the texture array's growth and the vertex passes' dispatches.
#include "facet_testing/gpu_fixture.h"
#include "recording_command_list.h"

#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/workload/framebuffer_renderer.h"
#include "prism/workload/vertex_processor.h"

#include <algorithm>

namespace {

using facet_testing::GpuTest;
using Prism::DrawCall;
using Prism::FixedRect;
using Prism::FramebufferRenderer;
using Prism::Projection;
using prism_workload_testing::FakeFramebuffer;
using prism_workload_testing::FakePipeline;
using prism_workload_testing::RecordingCommandList;

constexpr uint32_t ZModeDecal = 3u << 10;
constexpr uint32_t ZCompare = 1u << 4;
constexpr uint32_t ZUpdate = 1u << 5;
constexpr uint32_t CycleFill = 3u << 20;
constexpr uint32_t NoiseDither = 2u << 6;

class FakePipelineSource final : public Prism::RasterPipelineSource {
public:
    const facet::RenderPipeline* specializedPipeline(const Prism::RenderParams&) override { return specialized; }
    const facet::RenderPipeline* uberPipeline(bool, bool, bool) override { return &uber; }
    const facet::RenderPipeline* postBlendPipeline(uint32_t i) override { return &postBlend[i]; }
    const facet::RenderPipelineLayout* pipelineLayout() override { return nullptr; }

    const facet::RenderPipeline* specialized = nullptr;
    FakePipeline uber;
    FakePipeline postBlend[3];
};

class DrawRecordingTest : public GpuTest {
protected:
    void SetUp() override {
        GpuTest::SetUp();
        worker = std::make_unique<Prism::RenderWorker>(device(), "Recording", facet::RenderCommandListType::DIRECT);
        list = new RecordingCommandList();
        worker->commandList.reset(list);
        library = std::make_unique<Prism::ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonShaders(renderInterface(), device()));
        Prism::installVertexShaders(*library, renderInterface(), device());
        renderer = std::make_unique<FramebufferRenderer>(worker.get(), library.get());

        colorTarget = std::make_unique<Prism::RenderTarget>(0x100000, 1, Prism::Multisampling(), false);
        colorTarget->width = 320;
        colorTarget->height = 240;
        depthTarget = std::make_unique<Prism::RenderTarget>(0x200000, 2, Prism::Multisampling(), false);
        depthTarget->width = 320;
        depthTarget->height = 240;
        depthTarget->texture = device()->createTexture(
            texture2D(4, 4, facet::RenderFormat::D32_FLOAT, facet::RenderTextureFlag::DEPTH_TARGET));
        storage.colorTarget = colorTarget.get();
        storage.depthTarget = depthTarget.get();
        storage.framebuffer = std::make_unique<FakeFramebuffer>();
        storage.framebufferDepthReadOnly = std::make_unique<FakeFramebuffer>();

        workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        pair().scissorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
        // A full-screen viewport for transform 0.
        workload.drawData.rspViewports[0] = {{160, 120, 511}, {160, 120, 511}};
        renderer->resetFramebuffers(worker.get(), false, 1.0f, Prism::Multisampling());
    }

    Prism::FramebufferPair& pair() { return workload.fbPairs[0]; }

    void addProjection(int32_t type) {
        const uint32_t j = pair().addProjection(0, type);
        pair().projections[j].scissor = pair().scissorRect;
    }

    DrawCall& addDraw(uint32_t omL, uint32_t omH = 0, FixedRect rect = FixedRect()) {
        DrawCall call;
        call.triangleCount = 2;
        call.omL = call.renderParams.omL = omL;
        call.omH = call.renderParams.omH = omH;
        call.scissor = pair().scissorRect;
        call.rect = rect;
        pair().addDrawCall(call);
        Projection& p = pair().projections[pair().projectionCount - 1];
        return p.drawCalls.back();
    }

    FramebufferRenderer::RecordParams params(float scale = 1.0f) {
        FramebufferRenderer::RecordParams p;
        p.worker = worker.get();
        p.storage = &storage;
        p.workload = &workload;
        p.buffers = &buffers;
        p.fbWidth = 320;
        p.fbHeight = 240;
        p.targetWidth = uint32_t(320 * scale);
        p.targetHeight = uint32_t(240 * scale);
        p.pipelines = &pipelines;
        p.resolutionScale[0] = scale;
        p.resolutionScale[1] = scale;
        return p;
    }

    void record(const FramebufferRenderer::RecordParams& p) {
        renderer->recordFramebuffer(p);
        list->clear();
        renderer->recordDraws(worker.get(), 0);
    }

    size_t indexOf(const std::string& name, size_t from = 0) const {
        for (size_t i = from; i < list->calls.size(); i++) {
            if (list->calls[i].name == name) return i;
        }
        return list->calls.size();
    }

    std::unique_ptr<Prism::RenderWorker> worker;
    RecordingCommandList* list = nullptr; // owned by the worker
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<FramebufferRenderer> renderer;
    std::unique_ptr<Prism::RenderTarget> colorTarget;
    std::unique_ptr<Prism::RenderTarget> depthTarget;
    Prism::FramebufferStorage storage;
    Prism::Workload workload;
    Prism::WorkloadBuffers buffers;
    FakePipelineSource pipelines;
};

TEST_F(DrawRecordingTest, SecondSameStateDrawRecordsOnlyPushConstantsAndTheDraw) {
    addProjection(Projection::Perspective);
    addDraw(ZCompare | ZUpdate);
    addDraw(ZCompare | ZUpdate);
    record(params());
    const size_t first = indexOf("drawIndexedInstanced");
    ASSERT_LT(first, list->calls.size());
    EXPECT_EQ(list->namesFrom(first + 1),
              (std::vector<std::string>{"setGraphicsPushConstants", "drawIndexedInstanced"}));
    EXPECT_EQ(list->count("setPipeline"), 1u);
    EXPECT_EQ(list->count("setScissors"), 1u);
    EXPECT_EQ(list->calls[first].values[0], 6u); // 3 x 2 triangles
    // The push constants name the draw's render index.
    const size_t second = list->calls.size() - 2;
    EXPECT_EQ(list->calls[second].values[0], 1u);
}

TEST_F(DrawRecordingTest, DecalSwitchesToReadOnlyDepthAndADepthWriteSwitchesBack) {
    addProjection(Projection::Perspective);
    addDraw(ZCompare | ZUpdate);
    addDraw(ZCompare | ZModeDecal);
    addDraw(ZCompare | ZUpdate);
    record(params());
    std::vector<const void*> framebuffers;
    for (const auto& c : list->calls) {
        if (c.name == "setFramebuffer") framebuffers.push_back(c.object);
    }
    EXPECT_EQ(framebuffers, (std::vector<const void*>{storage.framebuffer.get(), storage.framebufferDepthReadOnly.get(),
                                                      storage.framebuffer.get()}));
    const size_t readOnly = indexOf("setFramebuffer", indexOf("setFramebuffer") + 1);
    // The depth target moved to depth read before, and the depth set bound at 3 after.
    EXPECT_EQ(list->calls[readOnly - 1].name, "barriers");
    EXPECT_EQ(list->calls[readOnly - 1].values[2], uint32_t(facet::RenderTextureLayout::DEPTH_READ));
    EXPECT_EQ(list->calls[readOnly + 1].name, "setGraphicsDescriptorSet");
    EXPECT_EQ(list->calls[readOnly + 1].index, 3u);
    EXPECT_EQ(list->count("drawIndexedInstanced"), 3u);
}

TEST_F(DrawRecordingTest, PostBlendNoiseDrawsThreeTimesOrTwiceWhenNegative) {
    for (bool negative : {false, true}) {
        SCOPED_TRACE(negative ? "negative" : "normal");
        workload.begin(0);
        workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        pair().scissorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
        renderer->resetFramebuffers(worker.get(), false, 1.0f, Prism::Multisampling());
        addProjection(Projection::Rectangle);
        addDraw(0, NoiseDither, FixedRect(0, 0, 40, 40));
        FramebufferRenderer::RecordParams p = params();
        p.postBlendNoise = true;
        p.postBlendNoiseNegative = negative;
        record(p);
        EXPECT_EQ(list->count("drawInstanced"), negative ? 2u : 3u);
        std::vector<const void*> used;
        for (const auto& c : list->calls) {
            if (c.name == "setPipeline") used.push_back(c.object);
        }
        if (negative) {
            EXPECT_EQ(used, (std::vector<const void*>{&pipelines.uber, &pipelines.postBlend[2]}));
        } else {
            EXPECT_EQ(used, (std::vector<const void*>{&pipelines.uber, &pipelines.postBlend[0], &pipelines.postBlend[1]}));
        }
    }
}

TEST_F(DrawRecordingTest, FillAcrossTheScissorBecomesAnUnscaledWholeClear) {
    addProjection(Projection::Rectangle);
    // RGBA 5551: red 31, green 0, blue 0, alpha 1.
    DrawCall& fill = addDraw(0, CycleFill, FixedRect(0, 0, 320 * 4, 240 * 4));
    fill.fillColor = 0xF801;
    FramebufferRenderer::RecordParams p = params();
    p.targetAspect = 16.0f / 9.0f; // stretching would narrow an unanchored rectangle
    record(p);
    const auto& ins = renderer->getInstructions();
    ASSERT_EQ(ins.size(), 1u);
    EXPECT_EQ(ins[0].type, FramebufferRenderer::Clear);
    EXPECT_EQ(std::vector<int32_t>(ins[0].clearRect, ins[0].clearRect + 4), (std::vector<int32_t>{0, 0, 320, 240}));
    const size_t clear = indexOf("clearColor");
    ASSERT_LT(clear, list->calls.size());
    EXPECT_FALSE(list->calls[clear].hasRect);
    EXPECT_FLOAT_EQ(list->calls[clear].color[0], 1.0f);
    EXPECT_FLOAT_EQ(list->calls[clear].color[1], 0.0f);
    EXPECT_FLOAT_EQ(list->calls[clear].color[3], 1.0f);

    // One pixel narrower passes the rectangle.
    workload.begin(0);
    workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    pair().scissorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
    renderer->resetFramebuffers(worker.get(), false, 1.0f, Prism::Multisampling());
    addProjection(Projection::Rectangle);
    addDraw(0, CycleFill, FixedRect(0, 0, 319 * 4, 240 * 4));
    record(params());
    EXPECT_TRUE(list->calls[indexOf("clearColor")].hasRect);
}

TEST_F(DrawRecordingTest, LeftAnchoredRectangleKeepsItsSizeAndFollowsTheLeftEdge) {
    addProjection(Projection::Rectangle);
    DrawCall& hud = addDraw(0, 0, FixedRect(10 * 4, 10 * 4, 42 * 4, 42 * 4));
    hud.rectLeftOrigin = 0;
    hud.rectRightOrigin = 0;
    FramebufferRenderer::RecordParams p = params(2.0f);
    p.baseAspect = 4.0f / 3.0f;
    p.targetAspect = 16.0f / 9.0f;
    p.extAspectPercentage = 1.0f;
    p.resolutionScale[0] = 2.0f * (16.0f / 9.0f) / (4.0f / 3.0f);
    p.targetWidth = uint32_t(320 * p.resolutionScale[0]);
    renderer->recordFramebuffer(p);
    const auto& ins = renderer->getInstructions();
    ASSERT_EQ(ins.size(), 1u);
    const float vw = p.resolutionScale[0] * 320.0f;
    const float vh = 480.0f;
    const float width = ins[0].screenScale[0] * vw;
    const float height = ins[0].screenScale[1] * vh;
    EXPECT_NEAR(width, 64.0f, 1e-3); // 32 game pixels at the vertical scale of 2: square
    EXPECT_NEAR(height, 64.0f, 1e-3);
    const float left = (ins[0].screenOffset[0] - 1.0f / vw) * (vw / 2.0f) + vw / 2.0f - width / 2.0f;
    EXPECT_NEAR(left, 20.0f, 1e-2); // 10 game pixels from the left edge
}

TEST_F(DrawRecordingTest, TargetRectSnapsAnchoredEdgesAndSurvivesATinyScale) {
    const float S[2] = {2.0f, 2.0f};
    EXPECT_EQ(FramebufferRenderer::targetRect(FixedRect(), S, 320, 1.0f, 1.0f, 0, 0x800, 0x800),
              (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(FramebufferRenderer::targetRect(FixedRect(4, 8, 40, 48), S, 320, 1.0f, 1.0f, 0, 0x800, 0x800),
              (std::array<int32_t, 4>{2, 4, 20, 24}));
    // Anchored: edges snap down to a multiple of the vertical scale, then the misalignment.
    const float wide[2] = {3.0f, 2.0f};
    EXPECT_EQ(FramebufferRenderer::targetRect(FixedRect(9, 8, 46, 48), wide, 320, 1.0f, 1.0f, 1, 0, 0),
              (std::array<int32_t, 4>{7, 4, 35, 24}));
    // A vertical scale that rounds to 0 snaps to whole pixels instead of dividing by zero.
    const float tiny[2] = {0.25f, 0.25f};
    EXPECT_EQ(FramebufferRenderer::targetRect(FixedRect(40, 40, 400, 400), tiny, 320, 1.0f, 1.0f, 0, 0, 0),
              (std::array<int32_t, 4>{2, 3, 25, 25}));
}

TEST(DrawLimitTest, PairsAfterTheLimitRecordNothing) {
    // Pairs of 5 draws, a limit of 3 (the debugger's draw 2): 3, then none, never a wrap.
    EXPECT_EQ(FramebufferRenderer::drawCallsToRecord(5, 3, 0), 3u);
    EXPECT_EQ(FramebufferRenderer::drawCallsToRecord(5, 3, 5), 0u);
    EXPECT_EQ(FramebufferRenderer::drawCallsToRecord(5, 3, 3), 0u);
    EXPECT_EQ(FramebufferRenderer::drawCallsToRecord(5, UINT32_MAX, 10), 5u);
}

TEST_F(DrawRecordingTest, DrawLimitZeroRecordsNoDrawsButThePair) {
    addProjection(Projection::Perspective);
    addDraw(ZCompare);
    FramebufferRenderer::RecordParams p = params();
    p.drawCallLimit = 0;
    renderer->recordFramebuffer(p);
    EXPECT_TRUE(renderer->getInstructions().empty());
    EXPECT_EQ(renderer->getPairCount(), 1u);
    EXPECT_TRUE(renderer->pairDataAt(0).runs.empty());
}

TEST_F(DrawRecordingTest, TextureArrayGrowsByHalfAgainUpToItsLayout) {
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(0, 10), 16u);
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(16, 15), 16u);
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(16, 16), 25u);
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(0, 9000), 8192u);
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(8192, 20000), 8192u);

    for (uint32_t count : {10u, 15u, 16u}) {
        Prism::TextureTables tables;
        tables.textureCount = count;
        renderer->setTextureTables(tables);
        renderer->uploadFrameData(worker.get(), buffers);
        renderer->waitForUploaders();
    }
    EXPECT_EQ(renderer->textureArraySize(), 25u);
}

TEST_F(DrawRecordingTest, VertexPassesDispatchOneGroupPer64Vertices) {
    Prism::VertexProcessor processor(device());
    Prism::DrawData& d = workload.drawData;
    d.worldIndices.assign(65, 0);
    for (auto& r : buffers.rasterBuffers) r.offset = 0;
    processor.bindWorkload({worker.get(), &d, &buffers.drawBuffers, &buffers.rasterBuffers, 0.0f, 1.0f});
    list->clear();
    processor.recordPasses(worker.get(), *library, buffers.rasterBuffers);
    const size_t dispatch = indexOf("dispatch");
    ASSERT_LT(dispatch, list->calls.size());
    EXPECT_EQ(list->calls[dispatch].values[0], 2u);
    EXPECT_EQ(list->count("dispatch"), 1u); // no modifications: no second pass

    processor.bindWorkload({worker.get(), &d, &buffers.drawBuffers, &buffers.rasterBuffers, 0.0f, 1.0f});
    EXPECT_EQ(processor.processConstants.vertexCount, 0u);
    list->clear();
    processor.recordPasses(worker.get(), *library, buffers.rasterBuffers);
    EXPECT_EQ(list->count("dispatch"), 0u);
}

} // namespace
