// Draw recording and execution into a recording command list: the bound-state cache, the
// read-only depth attachment of decals, post-blend noise, fills turned into clears, anchored
// rectangles, the texture array's growth, the GPU tiles' tile copies and cached textures, and the
// vertex passes' dispatches.
#include "facet_testing/gpu_fixture.h"
#include "facet_testing/recording_device.h"

#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/workload/framebuffer_renderer.h"
#include "prism/workload/vertex_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

using facet_testing::GpuTest;
using facet_testing::RecordingCommandList;
using facet_testing::RecordingFramebuffer;
using facet_testing::RecordingPipeline;
using Prism::DrawCall;
using Prism::FixedRect;
using Prism::FramebufferRenderer;
using Prism::Projection;

// The first three masks go into the low mode word, which `addDraw` takes first. The decal mode
// fills a two-bit field, bits 10 and 11.
constexpr uint32_t ZModeDecal = 3u << 10;
constexpr uint32_t ZCompare = 1u << 4;
constexpr uint32_t ZUpdate = 1u << 5;
// This mask and the next go into the high mode word, the second argument of `addDraw`. The fill
// cycle sets both bits of its field, 20 and 21.
constexpr uint32_t CycleFill = 3u << 20;
constexpr uint32_t NoiseDither = 2u << 6;

// Hands out pipelines that serve only as addresses: a test compares the objects logged by
// `setPipeline` with the members here to learn which pipeline a draw took.
class FakePipelineSource final : public Prism::RasterPipelineSource {
public:
    const facet::RenderPipeline* specializedPipeline(const Prism::RenderParams&) override { return specialized; }
    // One object answers for all depth and coverage combinations, so a change of those flags alone
    // never gives another pipeline address.
    const facet::RenderPipeline* uberPipeline(bool, bool, bool) override { return &uber; }
    const facet::RenderPipeline* postBlendPipeline(uint32_t i) override { return &postBlend[i]; }
    const facet::RenderPipelineLayout* pipelineLayout() override { return nullptr; }

    // Stays null unless a test sets it, and with null the draws take `uber`, as the noise test's
    // pipeline list shows.
    const facet::RenderPipeline* specialized = nullptr;
    RecordingPipeline uber;
    RecordingPipeline postBlend[3];
};

class DrawRecordingTest : public GpuTest {
protected:
    // Builds a renderer over a real device but with a recording command list, plus one 320 x 240
    // framebuffer pair without projections. A test then adds a projection, adds draws to it and
    // records.
    void SetUp() override {
        GpuTest::SetUp();
        worker = std::make_unique<Prism::RenderWorker>(device(), "Recording", facet::RenderCommandListType::DIRECT);
        // Replaces the worker's own list before the renderer gets the worker, so the commands
        // recorded through it land in `log`.
        worker->commandList = std::make_unique<RecordingCommandList>(log);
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
        // Only 4 x 4 although the target says 320 x 240: the commands are logged and not executed,
        // so the texture is never drawn into.
        depthTarget->texture = device()->createTexture(
            texture2D(4, 4, facet::RenderFormat::D32_FLOAT, facet::RenderTextureFlag::DEPTH_TARGET));
        storage.colorTarget = colorTarget.get();
        storage.depthTarget = depthTarget.get();
        // Two separate objects, so that the decal test can tell by address which of them was
        // bound.
        storage.framebuffer = std::make_unique<RecordingFramebuffer>();
        storage.framebufferDepthReadOnly = std::make_unique<RecordingFramebuffer>();

        workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        // Rectangles are in quarter pixels, hence the factor 4: 320 x 240 pixels are stored as
        // 1280 x 960.
        pair().scissorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
        // A full-screen viewport for transform 0.
        workload.drawData.rspViewports[0] = {{160, 120, 511}, {160, 120, 511}};
        renderer->resetFramebuffers(worker.get(), false, 1.0f, Prism::Multisampling());
    }

    // Looked up again on each use, so it names the current pair after a test calls
    // `workload.begin` and adds a new one.
    Prism::FramebufferPair& pair() { return workload.fbPairs[0]; }

    // Copies the pair's scissor as it is now, so a test that builds its own pair sets
    // `scissorRect` before calling this.
    void addProjection(int32_t type) {
        const uint32_t j = pair().addProjection(0, type);
        pair().projections[j].scissor = pair().scissorRect;
    }

    // Appends to the pair's last projection, so `addProjection` has to come first. The returned
    // reference points into that projection's list and is meant to be used before another draw is
    // added, which may move the elements.
    DrawCall& addDraw(uint32_t omL, uint32_t omH = 0, FixedRect rect = FixedRect()) {
        DrawCall call;
        call.triangleCount = 2;
        // The mode words are stored both in the call and in its render parameters, and the two
        // copies are kept equal here.
        call.omL = call.renderParams.omL = omL;
        call.omH = call.renderParams.omH = omH;
        call.scissor = pair().scissorRect;
        call.rect = rect;
        pair().addDrawCall(call);
        Projection& p = pair().projections[pair().projectionCount - 1];
        return p.drawCalls.back();
    }

    // Points at the fixture's own members, so the result is good only while the fixture lives. The
    // framebuffer size stays native while the target size scales: a scale of 2 gives 640 x 480 for
    // a 320 x 240 framebuffer.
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

    // Works in two stages: `recordFramebuffer` turns the pair into instructions, then
    // `recordDraws` writes them to the command list. The log is cleared in between, so that it
    // holds only what `recordDraws` wrote.
    void record(const FramebufferRenderer::RecordParams& p) {
        renderer->recordFramebuffer(p);
        log.clear_commands();
        renderer->recordDraws(worker.get(), 0);
    }

    // Finds the first call of that name at or after `from`. When there is none it returns the size
    // of the log, which is not a valid index, so callers compare the result with the size before
    // using it.
    size_t indexOf(const std::string& name, size_t from = 0) const {
        for (size_t i = from; i < log.calls.size(); i++) {
            if (log.calls[i].name == name)
                return i;
        }
        return log.calls.size();
    }

    facet_testing::RecordingLog log; // what the worker's command list recorded; outlives the worker
    // Members are destroyed in reverse order, so the renderer goes before the library and the
    // worker whose pointers it was given.
    std::unique_ptr<Prism::RenderWorker> worker;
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
    ASSERT_LT(first, log.calls.size());
    // Looks at what follows the first draw. Pipeline, scissor and the rest are already bound, so
    // two entries remain for the second draw.
    EXPECT_EQ(log.names_from(first + 1),
              (std::vector<std::string>{"setGraphicsPushConstants", "drawIndexedInstanced"}));
    EXPECT_EQ(log.count_calls("setPipeline"), 1u);
    EXPECT_EQ(log.count_calls("setScissors"), 1u);
    EXPECT_EQ(log.calls[first].values[0], 6u); // 3 x 2 triangles
    // The push constants name the draw's render index.
    const size_t second = log.calls.size() - 2;
    // The second draw's push constants are the last entry but one, as the name check above shows.
    // Render indices start at 0, so the second draw has 1.
    EXPECT_EQ(log.calls[second].values[0], 1u);
}

// The three draws write depth, only test it as a decal, then write it again. The decal reads the
// depth texture through a descriptor set while it is attached, which calls for the attachment that
// is not written.
TEST_F(DrawRecordingTest, DecalSwitchesToReadOnlyDepthAndADepthWriteSwitchesBack) {
    addProjection(Projection::Perspective);
    addDraw(ZCompare | ZUpdate);
    addDraw(ZCompare | ZModeDecal);
    addDraw(ZCompare | ZUpdate);
    record(params());
    std::vector<const void*> framebuffers;
    for (const auto& c : log.calls) {
        if (c.name == "setFramebuffer")
            framebuffers.push_back(c.object);
    }
    EXPECT_EQ(framebuffers, (std::vector<const void*>{storage.framebuffer.get(), storage.framebufferDepthReadOnly.get(),
                                                      storage.framebuffer.get()}));
    // The inner search finds the first binding and the outer one starts just past it, so this is
    // the switch made for the decal. Its neighbours in the log are checked next, because the order
    // matters as much as the presence.
    const size_t readOnly = indexOf("setFramebuffer", indexOf("setFramebuffer") + 1);
    // The depth target moved to depth read before, and the depth set bound at 3 after.
    EXPECT_EQ(log.calls[readOnly - 1].name, "barriers");
    EXPECT_EQ(log.calls[readOnly - 1].values[2], uint32_t(facet::RenderTextureLayout::DEPTH_READ));
    EXPECT_EQ(log.calls[readOnly + 1].name, "setGraphicsDescriptorSet");
    EXPECT_EQ(log.calls[readOnly + 1].index, 3u);
    EXPECT_EQ(log.count_calls("drawIndexedInstanced"), 3u);
}

// Checks both the number of draws and the order of pipelines: the rectangle itself is drawn first,
// then again with the post-blend pipelines.
TEST_F(DrawRecordingTest, PostBlendNoiseDrawsThreeTimesOrTwiceWhenNegative) {
    for (bool negative : {false, true}) {
        SCOPED_TRACE(negative ? "negative" : "normal");
        // The second round must not see the first one's draws, so the workload, the pair, its
        // scissor and the renderer's framebuffers are all set up afresh.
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
        // Rectangles use the non-indexed draw. One base draw plus two noise draws makes 3, or plus
        // a single noise draw makes 2.
        EXPECT_EQ(log.count_calls("drawInstanced"), negative ? 2u : 3u);
        std::vector<const void*> used;
        for (const auto& c : log.calls) {
            if (c.name == "setPipeline")
                used.push_back(c.object);
        }
        // The negative variant uses post-blend pipeline 2 alone, the normal one uses 0 and then 1.
        if (negative) {
            EXPECT_EQ(used, (std::vector<const void*>{&pipelines.uber, &pipelines.postBlend[2]}));
        } else {
            EXPECT_EQ(used,
                      (std::vector<const void*>{&pipelines.uber, &pipelines.postBlend[0], &pipelines.postBlend[1]}));
        }
    }
}

// A fill that covers the scissor needs no geometry. It must reach the command list as a clear
// without a rectangle, whatever the aspect ratio does to other rectangles.
TEST_F(DrawRecordingTest, FillAcrossTheScissorBecomesAnUnscaledWholeClear) {
    addProjection(Projection::Rectangle);
    // RGBA 5551: red 31, green 0, blue 0, alpha 1.
    DrawCall& fill = addDraw(0, CycleFill, FixedRect(0, 0, 320 * 4, 240 * 4));
    // Red is in the top five bits and alpha in bit 0: 0xF801 is 31 << 11 plus 1. Red 31 of 31
    // becomes 1.0 in the clear colour checked below.
    fill.fillColor = 0xF801;
    FramebufferRenderer::RecordParams p = params();
    p.targetAspect = 16.0f / 9.0f; // stretching would narrow an unanchored rectangle
    record(p);
    const auto& ins = renderer->getInstructions();
    ASSERT_EQ(ins.size(), 1u);
    EXPECT_EQ(ins[0].type, FramebufferRenderer::Clear);
    // The clear rectangle is in whole pixels: the right edge of 1280 quarter pixels comes out as
    // 320, not widened or narrowed by the 16:9 target.
    EXPECT_EQ(std::vector<int32_t>(ins[0].clearRect, ins[0].clearRect + 4), (std::vector<int32_t>{0, 0, 320, 240}));
    const size_t clear = indexOf("clearColor");
    ASSERT_LT(clear, log.calls.size());
    // An empty list of rectangles means that the whole target is cleared.
    EXPECT_TRUE(log.calls[clear].rects.empty());
    EXPECT_FLOAT_EQ(log.calls[clear].color[0], 1.0f);
    EXPECT_FLOAT_EQ(log.calls[clear].color[1], 0.0f);
    EXPECT_FLOAT_EQ(log.calls[clear].color[3], 1.0f);

    // One pixel narrower passes the rectangle.
    workload.begin(0);
    // Starts again from an empty workload, so that the narrower fill is the only draw. From here
    // on `fill` refers to a call of the old workload and must not be used.
    workload.addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
    pair().scissorRect = FixedRect(0, 0, 320 * 4, 240 * 4);
    renderer->resetFramebuffers(worker.get(), false, 1.0f, Prism::Multisampling());
    addProjection(Projection::Rectangle);
    addDraw(0, CycleFill, FixedRect(0, 0, 319 * 4, 240 * 4));
    record(params());
    EXPECT_FALSE(log.calls[indexOf("clearColor")].rects.empty());
}

// The horizontal scale is 2 x (16/9) / (4/3), about 2.667, while the vertical one is 2. An
// anchored rectangle must use the vertical scale on both axes, or the 32-pixel square would come
// out about 85 pixels wide instead of 64.
TEST_F(DrawRecordingTest, LeftAnchoredRectangleKeepsItsSizeAndFollowsTheLeftEdge) {
    addProjection(Projection::Rectangle);
    DrawCall& hud = addDraw(0, 0, FixedRect(10 * 4, 10 * 4, 42 * 4, 42 * 4));
    // An origin of 0 ties an edge to the left side of the screen. The unanchored cases of the
    // `targetRect` tests pass 0x800 instead.
    hud.rectLeftOrigin = 0;
    hud.rectRightOrigin = 0;
    FramebufferRenderer::RecordParams p = params(2.0f);
    p.baseAspect = 4.0f / 3.0f;
    p.targetAspect = 16.0f / 9.0f;
    p.extAspectPercentage = 1.0f;
    p.resolutionScale[0] = 2.0f * (16.0f / 9.0f) / (4.0f / 3.0f);
    p.targetWidth = uint32_t(320 * p.resolutionScale[0]);
    // Called directly and not through `record`, since the test reads the instructions and needs no
    // commands.
    renderer->recordFramebuffer(p);
    const auto& ins = renderer->getInstructions();
    ASSERT_EQ(ins.size(), 1u);
    // Kept as a float, about 853.33, where `targetWidth` is cut to 853. The scale and offset below
    // are turned back into pixels with this unrounded width.
    const float vw = p.resolutionScale[0] * 320.0f;
    const float vh = 480.0f;
    const float width = ins[0].screenScale[0] * vw;
    const float height = ins[0].screenScale[1] * vh;
    EXPECT_NEAR(width, 64.0f, 1e-3); // 32 game pixels at the vertical scale of 2: square
    EXPECT_NEAR(height, 64.0f, 1e-3);
    // Undoes the instruction's transform. The offset is the rectangle's centre in half screen
    // widths from the middle, with half a pixel (1 / vw) added. Removing that, scaling by half the
    // width and adding the middle gives the centre in pixels, and taking off half the rectangle's
    // width gives its left edge. Here the centre is at 52, so the edge is at 52 - 32 = 20.
    const float left = (ins[0].screenOffset[0] - 1.0f / vw) * (vw / 2.0f) + vw / 2.0f - width / 2.0f;
    EXPECT_NEAR(left, 20.0f, 1e-2); // 10 game pixels from the left edge
}

TEST_F(DrawRecordingTest, TargetRectSnapsAnchoredEdgesAndSurvivesATinyScale) {
    const float S[2] = {2.0f, 2.0f};
    // A default rectangle is the null one and gives zeros, not an inverted or huge rectangle.
    EXPECT_EQ(FramebufferRenderer::targetRect(FixedRect(), S, 320, 1.0f, 1.0f, 0, 0x800, 0x800),
              (std::array<int32_t, 4>{0, 0, 0, 0}));
    // Quarter pixels divided by 4 and multiplied by 2: 4, 8, 40, 48 become 2, 4, 20, 24.
    EXPECT_EQ(FramebufferRenderer::targetRect(FixedRect(4, 8, 40, 48), S, 320, 1.0f, 1.0f, 0, 0x800, 0x800),
              (std::array<int32_t, 4>{2, 4, 20, 24}));
    // Anchored: edges snap down to a multiple of the vertical scale, then the misalignment.
    const float wide[2] = {3.0f, 2.0f};
    // Left is 9 / 4 x 3 = 6.75, which snaps down to 6 and gets the misalignment of 1, so 7. Right
    // is 46 / 4 x 3 = 34.5, so 34 and then 35. Top and bottom only scale by 2.
    EXPECT_EQ(FramebufferRenderer::targetRect(FixedRect(9, 8, 46, 48), wide, 320, 1.0f, 1.0f, 1, 0, 0),
              (std::array<int32_t, 4>{7, 4, 35, 24}));
    // A vertical scale that rounds to 0 snaps to whole pixels instead of dividing by zero.
    const float tiny[2] = {0.25f, 0.25f};
    // 40 / 4 x 0.25 is 2.5 on both axes. The anchored left edge snaps down to 2, while the top
    // rounds to 3. The far edges are exactly 25.
    EXPECT_EQ(FramebufferRenderer::targetRect(FixedRect(40, 40, 400, 400), tiny, 320, 1.0f, 1.0f, 0, 0, 0),
              (std::array<int32_t, 4>{2, 3, 25, 25}));
}

TEST_F(DrawRecordingTest, TargetRectRoundsHalvesAwayFromZeroOnBothSidesOfTheOrigin) {
    // Rows from -7 to 7 at scales that put them on and off halves: the edges round as lroundf.
    for (const float scale : {1.5f, 2.5f, 0.75f, 3.0f}) {
        // These scales are exact in binary, so a product that should be a half really is one. Row
        // -1 at 1.5 gives -1.5, which must round to -2, just as 1.5 rounds to 2. Adding 0.5 and
        // rounding down would give -1.
        const float S[2] = {1.0f, scale};
        for (int32_t row = -7; row <= 7; row++) {
            const auto r = FramebufferRenderer::targetRect(FixedRect(0, 4 * row, 40, 4 * row + 40), S, 320, 1.0f, 1.0f,
                                                           0, 0x800, 0x800);
            EXPECT_EQ(r[1], int32_t(std::lroundf(float(row) * scale))) << "row " << row << " scale " << scale;
            // The rectangle is 40 quarter pixels high, so its bottom is ten rows below its top. At
            // row 7 and scale 2.5 that is 42.5, which rounds to 43.
            EXPECT_EQ(r[3], int32_t(std::lroundf(float(row + 10) * scale))) << "row " << row << " scale " << scale;
        }
    }
}

// The arguments are the pair's draws, the limit and the draws of the pairs before it. A static
// function is tested, so no fixture or device is needed.
TEST(DrawLimitTest, PairsAfterTheLimitRecordNothing) {
    // Pairs of 5 draws, a limit of 3 (the debugger's draw 2): 3, then none, never a wrap.
    EXPECT_EQ(FramebufferRenderer::drawCallsToRecord(5, 3, 0), 3u);
    // Five draws are already past a limit of 3. The unsigned difference 3 - 5 would wrap to a huge
    // number and let the whole pair through, so the result has to be 0.
    EXPECT_EQ(FramebufferRenderer::drawCallsToRecord(5, 3, 5), 0u);
    EXPECT_EQ(FramebufferRenderer::drawCallsToRecord(5, 3, 3), 0u);
    // The largest limit leaves room for far more than 5 draws after the first 10, so the whole
    // pair is recorded.
    EXPECT_EQ(FramebufferRenderer::drawCallsToRecord(5, UINT32_MAX, 10), 5u);
}

// With a limit of 0 the pair is still counted, just without instructions or runs, so recording it
// does not depend on there being draws.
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
    // The arguments are the current capacity and the texture count. The results match one slot
    // more than the count, grown by half and rounded down: 11 gives 16.5, so 16, and 17 gives
    // 25.5, so 25.
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(0, 10), 16u);
    // Fifteen textures and the extra slot still fit in 16, so nothing grows. One texture more, in
    // the next check, no longer fits.
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(16, 15), 16u);
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(16, 16), 25u);
    // 9000 textures exceed the 8192 slots of the layout, so the capacity stops there, as it does
    // when the array already has that size.
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(0, 9000), 8192u);
    EXPECT_EQ(FramebufferRenderer::textureArrayCapacity(8192, 20000), 8192u);

    // The same steps through a real upload: 10 textures make an array of 16, 15 leave it alone and
    // 16 grow it to 25.
    for (uint32_t count : {10u, 15u, 16u}) {
        Prism::TextureTables tables;
        tables.textureCount = count;
        renderer->setTextureTables(tables);
        renderer->uploadFrameData(worker.get(), buffers);
        renderer->waitForUploaders();
    }
    EXPECT_EQ(renderer->textureArraySize(), 25u);
}

// A tile may index any slot of the texture array: a slot the cache holds no texture for (an empty
// cache, a texture not uploaded yet, a freed slot) holds a blank stand-in, never nothing (a driver
// reading an unwritten slot may fault), and a texture that arrives replaces it.
TEST_F(DrawRecordingTest, EverySlotWithoutATextureHoldsTheBlankStandIn) {
    renderer->setTextureTables(Prism::TextureTables());
    renderer->uploadFrameData(worker.get(), buffers);
    renderer->waitForUploaders();
    EXPECT_EQ(renderer->textureArraySize(), 1u);
    EXPECT_EQ(renderer->blankTextureSlots(), 1u);

    std::unique_ptr<facet::RenderTexture> texture =
        device()->createTexture(texture2D(4, 4, facet::RenderFormat::R8G8B8A8_UNORM, facet::RenderTextureFlag::NONE));
    Prism::TextureTables tables;
    tables.textureCount = 10;
    tables.versions.assign(10, 1);
    tables.textures.assign(10, nullptr);
    // One texture sits in two slots, 0 and 3. Of the 16 slots of the array the other 14 are blank,
    // including the null ones among the first 10.
    tables.textures[0] = texture.get();
    tables.textures[3] = texture.get();
    tables.globalVersion = 1;
    renderer->setTextureTables(tables);
    renderer->uploadFrameData(worker.get(), buffers);
    renderer->waitForUploaders();
    ASSERT_EQ(renderer->textureArraySize(), 16u);
    EXPECT_EQ(renderer->blankTextureSlots(), 14u);

    // The stand-in is made shader-readable before the first draws.
    log.clear_commands();
    renderer->recordSetup(worker.get(), {}, nullptr, buffers);
    renderer->waitForUploaders();
    EXPECT_GE(log.count_calls("barriers"), 1u);

    // A slot whose texture goes gets the stand-in back.
    tables.textures[3] = nullptr;
    // The change of texture comes with a higher version for the slot and a higher global version.
    // After it only slot 0 holds a texture, which leaves 15 of 16 blank.
    tables.versions[3] = 2;
    tables.globalVersion = 2;
    renderer->setTextureTables(tables);
    renderer->uploadFrameData(worker.get(), buffers);
    renderer->waitForUploaders();
    EXPECT_EQ(renderer->blankTextureSlots(), 15u);
}

// Tile copies by id and cached textures by hash, as the framebuffer manager and the cache give them.
class FakeTileSources final : public Prism::GpuTileSources {
public:
    // An unknown id returns false and leaves `out` as it was.
    bool findTileCopy(uint64_t id, Prism::TileCopySource& out) override {
        const auto it = copies.find(id);
        if (it == copies.end())
            return false;
        out = it->second;
        return true;
    }
    bool useTexture(uint64_t hash, uint64_t frame, Prism::TileTextureUse& out) override {
        // Noted before the lookup, so the frame number is recorded for hashes that are not found
        // too.
        lastFrame = frame;
        const auto it = textures.find(hash);
        if (it == textures.end())
            return false;
        out = it->second;
        return true;
    }
    std::map<uint64_t, Prism::TileCopySource> copies;
    std::map<uint64_t, Prism::TileTextureUse> textures;
    uint64_t lastFrame = 0;
};

// The GPU tile fields in the shaders' order.
struct TileFields {
    // Thirteen 32-bit words without padding. The texel shift starts at word 4, the texture index
    // is word 8 and the flags are word 12, which is why the tile test writes `words[4]` and
    // `words[12]` directly.
    float ulScale[2];
    float tcScale[2];
    int32_t texelShift[2];
    int32_t texelMask[2];
    uint32_t textureIndex;
    float textureDimensions[3];
    uint32_t flags;
};

TileFields fields(const Prism::GPUTile& t) {
    TileFields f;
    // Copies the bytes, because the words hold floats, signed and unsigned integers that cannot be
    // read through a cast pointer without breaking the aliasing rules.
    std::memcpy(&f, t.words, sizeof(f));
    return f;
}

// Seven tiles go through one update, each taking another path. Later checks add a tile that finds
// no free slot and look at the barriers for the copies.
TEST_F(DrawRecordingTest, GpuTilesTakeTileCopiesIntoFreeSlotsAndCachedTextures) {
    std::unique_ptr<facet::RenderTexture> copyTexture =
        device()->createTexture(texture2D(64, 32, facet::RenderFormat::R8G8B8A8_UNORM, 0));
    FakeTileSources sources;
    Prism::TileCopySource copy;
    copy.texture = copyTexture.get();
    copy.width = 40; // drawn at scale 2 from a 20 x 10 tile
    copy.height = 20;
    copy.textureWidth = 64;
    copy.textureHeight = 32;
    copy.scaleVertically = false;
    copy.coordinateOffset[0] = 3;
    copy.coordinateMask[1] = 15;
    sources.copies[0xC0] = copy;
    Prism::TileTextureUse cached;
    cached.index = 2;
    cached.scale[0] = cached.scale[1] = 0.5f;
    cached.dimensions[0] = 8;
    cached.dimensions[1] = 4;
    cached.hasMipmaps = true;
    // The map keeps its own copy, so the changes to `cached` that follow reach only the second
    // entry, the replaced texture.
    sources.textures[0xAA] = cached;
    cached.replaced = true;
    cached.halfShift = true;
    sources.textures[0xBB] = cached;

    // Tiles: two copies, a copy that is gone, a plain texture (raw TMEM), a replaced texture (raw
    // TMEM does not apply), an uncached texture, and a tile not marked for update.
    std::vector<Prism::DrawCallTile> callTiles(7);
    for (uint32_t i : {0u, 1u, 2u}) {
        callTiles[i].tileCopyUsed = 1;
        // The first two tiles share one copy yet get a slot each. The third asks for an id that
        // `sources` does not hold.
        callTiles[i].hash = i == 2 ? 0xDEAD : 0xC0;
        callTiles[i].tileCopyWidth = 20;
        callTiles[i].tileCopyHeight = 10;
        callTiles[i].tileCopyFormat = 5; // flags 2
    }
    callTiles[3].hash = 0xAA;
    callTiles[3].rawTMEM = 1;
    callTiles[4].hash = 0xBB;
    callTiles[4].rawTMEM = 1;
    callTiles[5].hash = 0xEE;
    callTiles[6].hash = 0xAA;
    callTiles[6].updateGPUTile = 0;
    std::vector<Prism::GPUTile> tiles(7);
    for (Prism::GPUTile& t : tiles) {
        t.words[4] = 77;             // texel shift x, overwritten when updated
        // Makes 0xDF. The low bits are stale on purpose: an updated tile has to lose them and keep
        // 0xC0, so a tile copy ends up with 0xC2.
        t.words[12] = 0xC0u | 0x1Fu; // flags: bits 6 and up are kept
    }

    Prism::TextureTables tables;
    tables.textureCount = 5;
    tables.freeSpaces = {1, 3}; // slot 3 is handed out first
    // Comes before the tile update, since the update takes free slots from these tables and
    // setting tables drops the slots given to copies.
    renderer->setTextureTables(tables);
    renderer->updateGPUTiles(callTiles, static_cast<uint32_t>(tiles.size()), tiles.data(), sources, 42);
    EXPECT_EQ(sources.lastFrame, 42u);

    const TileFields first = fields(tiles[0]);
    // The drawn size over the tile's size: 40 / 20 and 20 / 10, both 2.
    EXPECT_FLOAT_EQ(first.tcScale[0], 2.0f);
    EXPECT_FLOAT_EQ(first.tcScale[1], 2.0f);
    EXPECT_FLOAT_EQ(first.ulScale[0], 2.0f);
    EXPECT_FLOAT_EQ(first.ulScale[1], 1.0f); // not scaled vertically
    EXPECT_EQ(first.texelShift[0], 3);
    // The copy sets a mask for y only. For x the default of -1 keeps all bits of the coordinate.
    EXPECT_EQ(first.texelMask[0], -1);
    EXPECT_EQ(first.texelMask[1], 15);
    EXPECT_EQ(first.textureIndex, 3u);
    // This is the width of the whole texture, 64, and not the 40 pixels that were drawn into it.
    EXPECT_FLOAT_EQ(first.textureDimensions[0], 64.0f);
    EXPECT_FLOAT_EQ(first.textureDimensions[2], 1.0f);
    EXPECT_EQ(first.flags, 0xC0u | 2u);
    EXPECT_EQ(fields(tiles[1]).textureIndex, 1u);                            // the other free slot
    EXPECT_EQ(renderer->textureCount(), 5u);                                 // no slot past the end was needed
    // A copy that is gone and a texture that is not cached both leave the tile as it came. The two
    // tiles started out equal, so they still compare equal.
    EXPECT_EQ(std::memcmp(&tiles[2], &tiles[5], sizeof(Prism::GPUTile)), 0); // both untouched
    EXPECT_EQ(tiles[2].words[4], 77u);

    const TileFields plain = fields(tiles[3]);
    EXPECT_EQ(plain.textureIndex, 2u);
    EXPECT_FLOAT_EQ(plain.tcScale[0], 0.5f);
    EXPECT_FLOAT_EQ(plain.ulScale[1], 0.5f);
    EXPECT_EQ(plain.texelMask[0], -1);
    EXPECT_EQ(plain.flags, 0xC0u | (1u << 3) | (1u << 4));                        // raw TMEM, mipmaps
    EXPECT_EQ(fields(tiles[4]).flags, 0xC0u | (1u << 1) | (1u << 4) | (1u << 5)); // replaced: no raw TMEM
    EXPECT_EQ(tiles[6].words[4], 77u);

    // A third copy with no free slot left takes the slot past the cache's textures.
    std::vector<Prism::GPUTile> more(1);
    renderer->updateGPUTiles({callTiles[0]}, 1, more.data(), sources, 43);
    // Slots 3 and 1 went to the first update, so the new copy takes index 5, the old texture
    // count, and the count becomes 6.
    EXPECT_EQ(fields(more[0]).textureIndex, 5u);
    EXPECT_EQ(renderer->textureCount(), 6u);
    // One override for each copy placed since the tables were set, in slots 3, 1 and 5.
    ASSERT_EQ(renderer->getTextureOverrides().size(), 3u);

    // The copies are made shader-readable before the draws; the next frame's tables forget them.
    renderer->uploadFrameData(worker.get(), buffers);
    log.clear_commands();
    renderer->recordSetup(worker.get(), {}, nullptr, buffers);
    renderer->waitForUploaders();
    bool copyBarrier = false;
    for (const auto& c : log.calls) {
        if (c.name == "barriers" && c.object == copyTexture.get() && c.values[1] == 3u)
            copyBarrier = true;
    }
    EXPECT_TRUE(copyBarrier);
    renderer->setTextureTables(tables);
    EXPECT_TRUE(renderer->getTextureOverrides().empty());
}

TEST_F(DrawRecordingTest, VertexPassesDispatchOneGroupPer64Vertices) {
    Prism::VertexProcessor processor(device());
    Prism::DrawData& d = workload.drawData;
    // One more than a full group: 65 vertices at 64 to a group round up to 2 groups. Rounding down
    // would leave the last vertex out.
    d.worldIndices.assign(65, 0);
    for (auto& r : buffers.rasterBuffers)
        r.offset = 0;
    processor.bindWorkload({worker.get(), &d, &buffers.drawBuffers, &buffers.rasterBuffers, 0.0f, 1.0f});
    log.clear_commands();
    processor.recordPasses(worker.get(), *library, buffers.rasterBuffers);
    const size_t dispatch = indexOf("dispatch");
    ASSERT_LT(dispatch, log.calls.size());
    EXPECT_EQ(log.calls[dispatch].values[0], 2u);
    EXPECT_EQ(log.count_calls("dispatch"), 1u); // no modifications: no second pass

    // Nothing was added to the draw data since the first binding, so this one finds no vertices to
    // process and the passes record no dispatch.
    processor.bindWorkload({worker.get(), &d, &buffers.drawBuffers, &buffers.rasterBuffers, 0.0f, 1.0f});
    EXPECT_EQ(processor.processConstants.vertexCount, 0u);
    log.clear_commands();
    processor.recordPasses(worker.get(), *library, buffers.rasterBuffers);
    EXPECT_EQ(log.count_calls("dispatch"), 0u);
}

} // namespace
