// Workload processing and the presented image on the software driver: a fill across the pair
// becomes the colour of the framebuffer's render target, which the chooser then shows; an unknown
// framebuffer address rebuilds the picture from the entry's RDRAM copy, even a short one; a VI
// that shows nothing gives a black frame; a wide picture narrows the perspective through the
// projection processor; fills past the image clipped to it; an object that moves between two
// workloads is drawn halfway in the frame between them; the GPU vertex check; the render log and
// the GPU timer; and a fill, a shaded triangle and a HUD rectangle drawn through the ubershader
// and the real queues, presented as their VI view.
#include "facet_testing/gpu_fixture.h"
#include "facet_testing/offscreen_swap_chain.h"
#include "facet_testing/scoped_working_folder.h"
#include "prism_workload_testing/uber_suite.h"
#include "test_vertices.h"

#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/vi_renderer.h"
#include "prism/hle/render_flags.h"
#include "prism/raster/raster_shader_uber.h"
#include "prism/workload/frame_rate.h"
#include "prism/workload/gpu_workload_backend.h"
#include "prism/workload/swap_chain_presenter.h"
#include "prism/workload/vi_image_chooser.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string>
#include <thread>

namespace {

using Prism::DrawCall;
using Prism::FixedRect;
using Prism::Projection;

constexpr uint32_t CycleFill = 3u << 20;
constexpr uint32_t FbAddress = 0x100000;
constexpr uint32_t Width = 64;
constexpr uint32_t Height = 48;

// A VI showing a 16-bit framebuffer of Width x Height at FbAddress, one line per half-line pair.
Prism::VI visibleVI(uint32_t address) {
    Prism::VI vi;
    vi.status = 2;
    vi.origin = address + Width * 2;
    vi.width = Width;
    vi.hStart = (108u << 16) | (108u + Width);
    vi.vStart = (37u << 16) | (37u + Height * 2);
    vi.xScale = 1024;
    vi.yScale = 1024;
    return vi;
}

class GpuBackendTest : public facet_testing::GpuTest {
protected:
    static void SetUpTestSuite() { prism_testing::UberSuite::setUp(renderInterface(), device()); }
    static void TearDownTestSuite() { prism_testing::UberSuite::tearDown(); }

    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(library, nullptr);
        worker = std::make_unique<Prism::RenderWorker>(device(), "Workload", facet::RenderCommandListType::DIRECT);
        presentWorker =
            std::make_unique<Prism::RenderWorker>(device(), "Present", facet::RenderCommandListType::DIRECT);
        pipelines.uber = uber.get();
        manager = std::make_unique<Prism::FramebufferManager>(0x400000);
        storage = std::make_unique<Prism::FramebufferStorageCache>(device());

        makeBackend(0);

        Prism::VIImageChooserResources c;
        c.presentWorker = presentWorker.get();
        c.shaderLibrary = library.get();
        c.framebufferManager = manager.get();
        c.renderTargets = &targets;
        c.shared = &shared;
        c.marks = &backend->displayedMarks();
        chooser = std::make_unique<Prism::VIImageChooser>(c);
    }

    // `maxTargetSize`: the largest target side the backend draws into (0: the device's).
    void makeBackend(uint64_t maxTargetSize) {
        Prism::GpuWorkloadResources r;
        r.worker = worker.get();
        r.shaderLibrary = library.get();
        r.framebufferManager = manager.get();
        r.renderTargets = &targets;
        r.storageCache = storage.get();
        r.pipelines = &pipelines;
        r.shared = &shared;
        r.maxTargetSize = maxTargetSize;
        backend = std::make_unique<Prism::GpuWorkloadBackend>(r);
    }

    void TearDown() override {
        chooser.reset();
        backend.reset();
        storage.reset();
        targets.destroyAll();
        manager.reset();
        presentWorker.reset();
        worker.reset();
        GpuTest::TearDown();
    }

    // Opens a projection of `type` (transform 0) clipped to the pair's scissor, and adds `call`
    // to it under the same scissor.
    static void addClippedProjection(Prism::FramebufferPair& pair, Projection::Type type, DrawCall call) {
        const uint32_t j = pair.addProjection(0, type);
        pair.projections[j].scissor = pair.scissorRect;
        call.scissor = pair.scissorRect;
        pair.addDrawCall(call);
    }

    // Fills a workload in place (the slot at the write cursor): one pair at `address`.
    static void fillInto(Prism::Workload& w, uint64_t id, uint16_t color, uint32_t address = FbAddress) {
        w.begin(id);
        w.viSize[0] = Width;
        w.viSize[1] = Height;
        w.addFramebufferPair(address, 0, 2, Width, 0);
        Prism::FramebufferPair& pair = w.fbPairs[0];
        pair.scissorRect = FixedRect(0, 0, Width * 4, Height * 4);
        DrawCall call;
        call.triangleCount = 2;
        call.omH = call.renderParams.omH = CycleFill;
        call.rect = FixedRect(0, 0, Width * 4, Height * 4);
        call.fillColor = color;
        addClippedProjection(pair, Projection::Rectangle, call);
        pair.drawColorRect = pair.scissorRect;
        w.drawCallCount = pair.drawCallCount;
        w.rate = 60;
        w.workloadId = id;
        w.updateCounts();
    }

    // Shade colour as the output of both cycles, no dither, no blending, no depth.
    static Prism::RenderParams shadeParams() {
        Prism::RenderParams shade;
        shade.ccL = (8u << 20) | (16u << 15) | (7u << 12) | (7u << 9) | (8u << 5) | 16u;
        shade.ccH = (8u << 28) | (8u << 24) | (7u << 21) | (7u << 18) | (4u << 15) | (7u << 12) | (4u << 9) |
                    (4u << 6) | (7u << 3) | 4u;
        shade.omH = (1u << 19) | (3u << 6) | (3u << 4);
        shade.flags = Prism::RenderFlag::SmoothShade | Prism::RenderFlag::NoN;
        return shade;
    }

    // Viewport 0 over the whole framebuffer, and one element in every bound array, so every
    // descriptor the shaders read is written.
    static void wholeFramebufferViewportAndBoundArrays(Prism::DrawData& d) {
        d.rspViewports = {{{Width / 2.0f, Height / 2.0f, 0.5f}, {Width / 2.0f, Height / 2.0f, 0.5f}}};
        d.viewportClipRatios = {{1, 1, -1, -1}};
        d.viewportOrigins = {0x800};
        d.rspFog = {Prism::RSPFog{}};
        d.rspLights = {Prism::RSPLight{}};
        d.rspLookAt = {Prism::RSPLookAt{}};
        d.modifyPosUints = {0xFFFFFFFE, 0};
        d.rdpTiles = {Prism::RDPTile{}};
        d.gpuTiles = {Prism::GPUTile{}};
        d.callTiles = {Prism::DrawCallTile{}};
    }

    // One pair at FbAddress: a fill of `background`, a triangle shaded red, green and blue over
    // three vertices under identity matrices, and a white HUD rectangle anchored to the left edge
    // (origin 0) at game pixels (2, 2) to (14, 10). Every draw goes through the ubershader.
    static void sceneInto(Prism::Workload& w, uint64_t id, uint16_t background) {
        fillInto(w, id, background);
        Prism::FramebufferPair& pair = w.fbPairs[0];
        Prism::DrawData& d = w.drawData;
        const Prism::RenderParams shade = shadeParams();
        d.renderParams = {w.fbPairs[0].projections[0].drawCalls[0].renderParams, shade, shade};
        d.renderParams[2].flags |= Prism::RenderFlag::Rectangle;
        d.rdpParams.resize(3);

        // The triangle: clip space is screen space through a viewport over the whole framebuffer.
        prism_testing::appendVertex(d, {-0.75f, -0.75f, 0.0f}, {255, 0, 0, 255});
        prism_testing::appendVertex(d, {0.75f, -0.75f, 0.0f}, {0, 255, 0, 255});
        prism_testing::appendVertex(d, {0.0f, 0.75f, 0.0f}, {0, 0, 255, 255});
        d.faceIndices = {0, 1, 2};
        d.viewProjTransforms = {Prism::float4x4::identity()};
        d.worldTransforms = {Prism::float4x4::identity()};
        wholeFramebufferViewportAndBoundArrays(d);

        DrawCall triangle;
        triangle.drawIndex = 1;
        triangle.triangleCount = 1;
        triangle.omH = shade.omH;
        triangle.renderParams = shade;
        addClippedProjection(pair, Projection::Perspective, triangle);

        // The HUD rectangle: a unit quad of two triangles placed by the screen transform.
        static constexpr float quad[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}, {1, 1}, {-1, -1}};
        for (const auto& q : quad) {
            d.triPosFloats.insert(d.triPosFloats.end(), {q[0], q[1], 0.0f, 1.0f});
            d.triTcFloats.insert(d.triTcFloats.end(), {0.0f, 0.0f});
            d.triColFloats.insert(d.triColFloats.end(), {1.0f, 1.0f, 1.0f, 1.0f});
        }
        DrawCall rect;
        rect.drawIndex = 2;
        rect.triangleCount = 2;
        rect.omH = shade.omH;
        rect.renderParams = d.renderParams[2];
        rect.rect = FixedRect(2 * 4, 2 * 4, 14 * 4, 10 * 4);
        rect.rectLeftOrigin = 0;
        rect.rectRightOrigin = 0;
        addClippedProjection(pair, Projection::Rectangle, rect);
        w.drawCallCount = pair.drawCallCount;
        w.updateCounts();
    }

    // One pair at FbAddress: a blue fill and a green 8 x 8 square whose corner sits at (8, 20) in
    // model space, moved by world transform 0, a translation by `x`. The view-projection maps
    // one unit to one framebuffer pixel. The world transform belongs to a matrix group of its
    // own id whose translation is always interpolated.
    static void movingObjectInto(Prism::Workload& w, uint64_t id, float x) {
        fillInto(w, id, 0x003F);
        Prism::FramebufferPair& pair = w.fbPairs[0];
        Prism::DrawData& d = w.drawData;
        const Prism::RenderParams shade = shadeParams();
        d.renderParams = {pair.projections[0].drawCalls[0].renderParams, shade};
        d.rdpParams.resize(2);
        const float corners[4][2] = {{8, 20}, {16, 20}, {8, 28}, {16, 28}};
        for (const auto& c : corners) {
            prism_testing::appendVertex(d, {c[0], c[1], 0.0f}, {0, 255, 0, 255});
        }
        d.faceIndices = {0, 1, 2, 2, 1, 3};
        Prism::float4x4 world = Prism::float4x4::identity();
        world[3][0] = x;
        d.worldTransforms = {world};
        Prism::float4x4 pixels = Prism::float4x4::identity();
        pixels[0][0] = 2.0f / Width;
        pixels[1][1] = -2.0f / Height;
        pixels[3][0] = -1.0f;
        pixels[3][1] = 1.0f;
        d.viewTransforms = {Prism::float4x4::identity()};
        d.projTransforms = {pixels};
        d.viewProjTransforms = {pixels};
        Prism::MatrixGroup moving;
        moving.matrixId = 7;
        moving.position = 1;
        moving.rotation = moving.scale = moving.skew = moving.perspective = 0;
        moving.ordering = 0;
        d.transformGroups = {Prism::MatrixGroup(), moving};
        d.viewProjGroupIndices = {0};
        d.worldGroupIndices = {1};
        wholeFramebufferViewportAndBoundArrays(d);

        DrawCall square;
        square.drawIndex = 1;
        square.triangleCount = 2;
        square.minWorldMatrix = square.maxWorldMatrix = 0;
        square.omH = shade.omH;
        square.renderParams = shade;
        addClippedProjection(pair, Projection::Perspective, square);
        w.drawCallCount = pair.drawCallCount;
        w.updateCounts();
    }

    // One pair at FbAddress filled with an RGBA 5551 colour over the whole framebuffer.
    void fillWorkload(uint16_t color) { fillInto(workload, 1, color); }

    // `current`: the frame history listing the workload as ring slot 0, or null for none.
    void process(float scale, Prism::MotionFrame* current = nullptr) {
        config.resolutionScale[0] = config.resolutionScale[1] = scale;
        Prism::FrameRequest request;
        request.workload = &workload;
        request.configuration = &config;
        if (current != nullptr) {
            request.ring = std::span<Prism::Workload>(&workload, 1);
            request.current = current;
        }
        backend->processWorkload(request);
        std::lock_guard lock(shared.framebufferListMutex);
        shared.drawnFramebuffers = {FbAddress};
    }

    std::vector<uint8_t> readTexture(facet::RenderTexture* texture, uint32_t width, uint32_t height,
                                     facet::RenderFormat format = facet::RenderFormat::R8G8B8A8_UNORM) {
        return GpuTest::readTexture(texture, format, width, height, 4);
    }

    std::vector<uint8_t> viView(Prism::RenderTarget* source, const Prism::VI& vi, int32_t filtering,
                                const facet::RenderSwapChain& swapChain);

    Prism::ChosenImage choose(Prism::Present& entry) {
        std::lock_guard listLock(shared.framebufferListMutex);
        std::lock_guard targetLock(shared.renderTargetMutex);
        return (*chooser)(entry);
    }

    std::unique_ptr<Prism::RenderWorker> worker;
    std::unique_ptr<Prism::RenderWorker> presentWorker;
    static inline std::unique_ptr<Prism::ShaderLibrary>& library = prism_testing::UberSuite::library;
    static inline std::unique_ptr<Prism::RasterShaderUber>& uber = prism_testing::UberSuite::uber;
    std::unique_ptr<Prism::FramebufferManager> manager;
    Prism::RenderTargetManager targets;
    std::unique_ptr<Prism::FramebufferStorageCache> storage;
    prism_testing::UberPipelines pipelines;
    Prism::SharedResources shared;
    Prism::WorkloadConfiguration config;
    Prism::Workload workload;
    std::unique_ptr<Prism::GpuWorkloadBackend> backend;
    std::unique_ptr<Prism::VIImageChooser> chooser;
};

TEST_F(GpuBackendTest, FilledPairIsShownFromItsOwnTargetAtEachScale) {
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        fillWorkload(0xF801); // red
        process(scale);
        Prism::Present entry;
        entry.vi = visibleVI(FbAddress);
        const Prism::ChosenImage chosen = choose(entry);
        ASSERT_EQ(chosen.kind, Prism::ChosenImage::Shown);
        EXPECT_TRUE(chosen.marked);
        EXPECT_EQ(chosen.shownAddress, FbAddress);
        ASSERT_NE(chosen.target, nullptr);
        EXPECT_GE(chosen.target->width, uint32_t(Width * scale));
        const std::vector<uint8_t> pixels = readTexture(chosen.target->texture.get(), Width, Height);
        for (uint32_t i : {0u, (Height / 2 * Width + Width / 2) * 4, (Width * Height - 1) * 4}) {
            EXPECT_EQ(pixels[i + 0], 255);
            EXPECT_EQ(pixels[i + 1], 0);
            EXPECT_EQ(pixels[i + 2], 0);
        }
    }
    EXPECT_EQ(backend->submissions(), 2u);
    EXPECT_TRUE(backend->isDisplayedFramebuffer(FbAddress));
}

// Fills that reach past the image are clipped to it, and one wholly outside records nothing: the
// validation layer sees no clear rectangle outside the render area.
TEST_F(GpuBackendTest, FillLargerThanItsImageClearsExactlyTheImageAtEachScale) {
    for (uint32_t scale : {1u, 2u}) {
        SCOPED_TRACE(scale);
        fillWorkload(0x003F); // blue
        Prism::FramebufferPair& pair = workload.fbPairs[0];
        for (const FixedRect& rect : {FixedRect(8 * 4, 8 * 4, (Width + 40) * 4, (Height + 40) * 4),
                                      FixedRect((Width + 8) * 4, 0, (Width + 40) * 4, Height * 4)}) {
            DrawCall call;
            call.triangleCount = 2;
            call.omH = call.renderParams.omH = CycleFill;
            call.scissor = pair.scissorRect;
            call.rect = rect;
            call.fillColor = 0xF801; // red
            pair.addDrawCall(call);
        }
        workload.drawCallCount = pair.drawCallCount;
        workload.updateCounts();
        process(float(scale));
        Prism::RenderTarget* target = targets.get(Prism::RenderTargetKey(FbAddress, Width, 2, 1), true);
        ASSERT_FALSE(target->isEmpty());
        ASSERT_EQ(target->width, Width * scale);
        ASSERT_EQ(target->height, Height * scale);
        const std::vector<uint8_t> fb = readTexture(target->texture.get(), target->width, target->height);
        const auto red = [&](uint32_t x, uint32_t y) {
            const size_t i = (size_t(y) * target->width + x) * 4;
            return fb[i] == 255 && fb[i + 2] == 0;
        };
        const uint32_t edge = 8 * scale;
        EXPECT_FALSE(red(edge - 1, edge - 1));
        EXPECT_TRUE(red(edge, edge));
        EXPECT_TRUE(red(Width * scale - 1, edge));
        EXPECT_TRUE(red(edge, Height * scale - 1));
        EXPECT_TRUE(red(Width * scale - 1, Height * scale - 1));
    }
}

// A scale that would make the target larger than the largest side is lowered, the same on both
// axes, with one line however many frames ask for it; the fill still covers the whole target.
TEST_F(GpuBackendTest, TargetsStayWithinTheLargestSideWithOneLogLine) {
    makeBackend(96); // the 64 x 48 image at scale 2 would be 128 x 96
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; frame++) {
        fillWorkload(0xF801);
        process(2.0f);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    Prism::RenderTarget* target = targets.get(Prism::RenderTargetKey(FbAddress, Width, 2, 1), true);
    ASSERT_FALSE(target->isEmpty());
    EXPECT_EQ(target->width, 96u);
    EXPECT_EQ(target->height, 72u);
    EXPECT_FLOAT_EQ(target->resolutionScale[1], 1.5f);
    size_t lines = 0;
    for (size_t at = err.find("largest render target"); at != std::string::npos;
         at = err.find("largest render target", at + 1)) {
        lines++;
    }
    EXPECT_EQ(lines, 1u) << err;
    const std::vector<uint8_t> fb = readTexture(target->texture.get(), target->width, target->height);
    EXPECT_EQ(fb[(size_t(71) * 96 + 95) * 4], 255); // the last pixel is red
}

TEST_F(GpuBackendTest, ViewedPairLimitsThePairsAndADepthOnlyFillUsesItsColourAddressAsDepth) {
    constexpr uint32_t Second = 0x180000;
    fillWorkload(0xF801);
    workload.addFramebufferPair(Second, 0, 2, Width, 0);
    workload.fbPairs[1].drawColorRect = FixedRect(0, 0, Width * 4, Height * 4);
    workload.fbPairs[1].clearDepthOnly = 1;
    workload.debuggerView.viewFramebufferIndex = 0;
    process(1.0f);
    EXPECT_NE(manager->find(FbAddress), nullptr);
    EXPECT_EQ(manager->find(Second), nullptr); // past the viewed pair: never touched

    workload.debuggerView.viewFramebufferIndex = -1;
    process(1.0f);
    Prism::TrackedFramebuffer* depthOnly = manager->find(Second);
    ASSERT_NE(depthOnly, nullptr);
    EXPECT_EQ(depthOnly->isDepth, 1);
    EXPECT_EQ(depthOnly->siz, 2);
    EXPECT_EQ(depthOnly->lastModifyingUsage, Prism::Framebuffer::UsageDepth);
    EXPECT_TRUE(targets.get(Prism::RenderTargetKey(Second, Width, 2, 1), true)->isEmpty());
}

TEST_F(GpuBackendTest, UnknownAddressRebuildsFromAShortRDRAMCopy) {
    Prism::Present entry;
    entry.vi = visibleVI(0x200000);
    // Ten rows of white pixels; the frame has 48 rows.
    entry.rdramCopy.assign(Width * 2 * 10, 0xFF);
    const Prism::ChosenImage chosen = choose(entry);
    EXPECT_EQ(chosen.kind, Prism::ChosenImage::RebuiltFromRAM);
    EXPECT_EQ(chosen.shownAddress, 0u);
    ASSERT_NE(chosen.target, nullptr);
    ASSERT_FALSE(chosen.target->isEmpty());
    EXPECT_EQ(chosen.target->width, Width);
    const std::vector<uint8_t> pixels = readTexture(chosen.target->texture.get(), Width, Height);
    EXPECT_EQ(pixels[0], 255);              // a copied row
    EXPECT_EQ(pixels[(20 * Width) * 4], 0); // past the copy: cleared
    EXPECT_EQ(chooser->rebuilds(), 1u);
}

TEST_F(GpuBackendTest, InvisibleVIGivesABlackFrame) {
    fillWorkload(0xF801);
    process(1.0f);
    Prism::Present entry;
    entry.vi = visibleVI(FbAddress);
    entry.vi.status = 0; // blank
    const Prism::ChosenImage chosen = choose(entry);
    EXPECT_EQ(chosen.kind, Prism::ChosenImage::NotVisible);
    EXPECT_EQ(chosen.target, nullptr);
    EXPECT_EQ(chooser->rebuilds(), 0u);
}

TEST_F(GpuBackendTest, RenderLogListsEveryColourTargetAndTheGpuTimeIsLogged) {
    facet_testing::ScopedWorkingFolder folder;
    ASSERT_TRUE(folder.valid());
    backend->diagnostics.luminance = true;
    fillWorkload(0xF801);
    process(1.0f);
    process(1.0f);
    // Each frame looks the pair's colour target up three times (targets, draws, RDRAM pass).
    std::ifstream log("jtn_render_log.csv");
    int lines = 0;
    for (std::string line; std::getline(log, line); lines++) {
        EXPECT_NE(line.find(",0x100000,0,48"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 6);
    EXPECT_EQ(backend->rendererCpuTimer.getIndex(), 2u);
    EXPECT_EQ(backend->rendererGpuTimer.getIndex(), 2u);
}

// A wider picture than 4:3 narrows a full-width perspective projection: the projection processor
// scales its x column and the vertex pass draws with the scaled transform.
TEST_F(GpuBackendTest, WideAspectNarrowsThePerspectiveThroughTheProjectionProcessor) {
    const auto redAt = [&](uint32_t x, uint32_t y) {
        Prism::RenderTarget* target = targets.get(Prism::RenderTargetKey(FbAddress, Width, 2, 1), true);
        const std::vector<uint8_t> fb = readTexture(target->texture.get(), target->width, target->height);
        return fb[(size_t(y) * target->width + x) * 4];
    };
    for (float aspect : {1.0f, 2.0f}) {
        SCOPED_TRACE(aspect);
        sceneInto(workload, 1, 0x003F);
        workload.drawData.viewTransforms = {Prism::float4x4::identity()};
        workload.drawData.projTransforms = {Prism::float4x4::identity()};
        Prism::MotionFrame current;
        const uint32_t slot = 0;
        current.build(std::span<Prism::Workload>(&workload, 1), &slot, 1);
        config.aspectScale = aspect;
        process(1.0f, &current);
        const auto run = backend->lastProcessorsRun();
        EXPECT_EQ(run.projection, aspect != 1.0f);
        EXPECT_FALSE(run.tiles);
        EXPECT_FALSE(run.lookAts);
        if (aspect != 1.0f) {
            const Prism::InterpolatedLists& lists = backend->interpolatedLists(0);
            ASSERT_EQ(lists.interpViewProjTransforms.size(), 1u);
            EXPECT_FLOAT_EQ(lists.interpViewProjTransforms[0][0][0], 0.5f);
        }
        // Near the red corner: inside the full-width triangle, outside the narrowed one.
        EXPECT_EQ(redAt(12, 40) > 128, aspect == 1.0f);
        EXPECT_GT(redAt(30, 38), 64); // inside both
    }
    config.aspectScale = 1.0f;
}

// Presented at twice the game's rate, the frame between two workloads shows an object that moved
// 10 units halfway: the world-transform processor's matrices reach the vertex pass. The frame
// after it, drawn into an interpolation target, shows the object where the newer workload put it.
TEST_F(GpuBackendTest, ObjectMovedBetweenWorkloadsIsDrawnHalfwayInTheFrameBetweenThem) {
    std::array<Prism::Workload, 2> ring;
    movingObjectInto(ring[0], 1, 0.0f);
    movingObjectInto(ring[1], 2, 10.0f);
    const std::span<Prism::Workload> span(ring);
    const Prism::RenderTargetKey key(FbAddress, Width, 2, 1);
    backend->growInterpolationTargets(1, key);
    Prism::RenderTarget* between = shared.interpolationTargets.at(0).get();
    Prism::RateConverter rate;
    Prism::MotionFrame frames[2];

    // Each workload as the workload thread handles it: match against the frame before, then
    // one request per planned frame, the first into the pair's own target, the next into the
    // interpolation target.
    std::vector<std::vector<uint8_t>> pictures;
    for (uint32_t slot = 0; slot < 2; slot++) {
        Prism::MotionFrame& current = frames[slot];
        Prism::MotionFrame& previous = frames[1 - slot];
        current.build(span, &slot, 1);
        Prism::MatchFlags flags;
        backend->matchFrames(span, current, previous, flags);
        const Prism::FramePlan plan = rate.plan(ring[slot].rate, 2 * ring[slot].rate, true);
        ASSERT_EQ(plan.frames, 2u);
        for (uint32_t k = 0; k < plan.frames; k++) {
            const Prism::FrameWeights weights = rate.interpolatedWeights();
            Prism::FrameRequest request;
            request.slot = slot;
            request.workload = &ring[slot];
            request.current = &current;
            request.previous = &previous;
            request.configuration = &config;
            request.ring = span;
            request.flags = flags;
            request.first = weights.first;
            request.second = weights.second;
            request.interpolationKey = key;
            request.interpolationPairIndex = 0;
            if (k != 0) {
                request.target = between;
                request.targetNumber = 1;
            }
            backend->processWorkload(request);
            rate.consume(weights.nextConsumed);
            if (slot == 1) {
                EXPECT_TRUE(backend->lastProcessorsRun().world);
                EXPECT_FLOAT_EQ(weights.second, k == 0 ? 0.5f : 1.0f);
                Prism::RenderTarget* drawn = k == 0 ? targets.get(key, true) : between;
                pictures.push_back(readTexture(drawn->texture.get(), drawn->width, drawn->height));
            }
        }
    }
    ASSERT_EQ(pictures.size(), 2u);
    const auto green = [&](const std::vector<uint8_t>& picture, uint32_t x) {
        const size_t i = (size_t(24) * Width + x) * 4;
        return picture[i + 1] > 128 && picture[i + 2] < 128;
    };
    // Columns 12, 17 and 22 tell the three places apart: the older workload's square covers
    // columns 8 to 15, the halfway one 13 to 20, the newer one 18 to 25.
    EXPECT_FALSE(green(pictures[0], 12));
    EXPECT_TRUE(green(pictures[0], 17));
    EXPECT_FALSE(green(pictures[0], 22));
    EXPECT_TRUE(green(pictures[0], 14));
    EXPECT_FALSE(green(pictures[1], 17));
    EXPECT_TRUE(green(pictures[1], 22));
}

// The first three workloads with raw triangles each read the start of their uploaded triangle
// positions back and print it beside the host's; later ones print nothing.
TEST_F(GpuBackendTest, GpuVertexCheckPrintsTheUploadedTrianglesOfTheFirstThreeWorkloads) {
    testing::internal::CaptureStderr();
    for (uint64_t id = 1; id <= 4; id++) {
        sceneInto(workload, id, 0x003F);
        process(1.0f);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(backend->gpuVertexChecks(), 3u);
    const std::string first = "[jtn][gpuverts#1] GPU=(-1.00,1.00,0.00,1.00)(1.00,1.00,0.00,1.00) "
                              "CPU=(-1.00,1.00,0.00,1.00)(1.00,1.00,0.00,1.00)\n";
    EXPECT_NE(log.find(first), std::string::npos) << log;
    EXPECT_NE(log.find("[jtn][gpuverts#3]"), std::string::npos);
    EXPECT_EQ(log.find("[jtn][gpuverts#4]"), std::string::npos);
}

// The VI picture of a render target drawn into a 64 x 48 image the way the presenter draws it
// into a swap-chain image, read back as B8G8R8A8.
std::vector<uint8_t> GpuBackendTest::viView(Prism::RenderTarget* source, const Prism::VI& vi, int32_t filtering,
                                            const facet::RenderSwapChain& swapChain) {
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    desc.width = 64;
    desc.height = 48;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = facet::RenderFormat::B8G8R8A8_UNORM;
    desc.flags = facet::RenderTextureFlag::RENDER_TARGET;
    std::unique_ptr<facet::RenderTexture> image = device()->createTexture(desc);
    const facet::RenderTexture* attachment = image.get();
    facet::RenderFramebufferDesc fbDesc;
    fbDesc.colorAttachments = &attachment;
    fbDesc.colorAttachmentsCount = 1;
    std::unique_ptr<facet::RenderFramebuffer> framebuffer = device()->createFramebuffer(fbDesc);
    Prism::VIRenderer renderer;
    facet::RenderCommandList* list = presentWorker->commandList.get();
    list->begin();
    const facet::RenderTextureBarrier toWrite{image.get(), facet::RenderTextureLayout::COLOR_WRITE};
    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &toWrite, 1);
    list->setFramebuffer(framebuffer.get());
    list->clearColor(0, {0.0f, 0.0f, 0.0f, 1.0f});
    source->resolveTarget(presentWorker.get(), library.get());
    facet::RenderTexture* texture = source->getResolvedTexture();
    const facet::RenderTextureBarrier toRead{texture, facet::RenderTextureLayout::SHADER_READ};
    list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &toRead, 1);
    Prism::VIRenderer::BlitParams params;
    params.device = device();
    params.commandList = list;
    params.texture = texture;
    params.swapChain = &swapChain;
    params.shaderLibrary = library.get();
    params.resolutionScale = {source->resolutionScale[0], source->resolutionScale[1]};
    params.textureWidth = source->width;
    params.textureHeight = source->height;
    params.filtering = filtering;
    params.vi = &vi;
    EXPECT_TRUE(renderer.render(params));
    list->end();
    presentWorker->execute();
    presentWorker->wait();
    return readTexture(image.get(), 64, 48, facet::RenderFormat::B8G8R8A8_UNORM);
}

// The debugger views a framebuffer the VI does not show: with the view flag the present queue
// shows the render target at the entry's view address in place of the VI's framebuffer, and an
// address without a target leaves the VI's picture.
TEST_F(GpuBackendTest, ViewedFramebufferIsPresentedInPlaceOfTheVIOutput) {
    constexpr uint32_t Viewed = 0x180000;
    fillWorkload(0xF801); // red, the VI's framebuffer
    process(1.0f);
    fillInto(workload, 2, 0x003F, Viewed); // blue
    process(1.0f);
    Prism::RenderTarget* shownByVI = targets.get(Prism::RenderTargetKey(FbAddress, Width, 2, 1), true);
    Prism::RenderTarget* viewed = targets.get(Prism::RenderTargetKey(Viewed, Width, 2, 1), true);
    ASSERT_FALSE(shownByVI->isEmpty());
    ASSERT_FALSE(viewed->isEmpty());
    {
        // No workload thread counts frames here: an unmarked image is presented once.
        std::lock_guard lock(shared.framebufferListMutex);
        shared.drawnFramebuffers.clear();
    }

    facet_testing::OffscreenSwapChain swapChain(device(), presentWorker->commandQueue.get());
    Prism::SwapChainPresenter::External ext;
    ext.device = device();
    ext.swapChain = &swapChain;
    ext.presentWorker = presentWorker.get();
    ext.shaderLibrary = library.get();
    ext.shared = &shared;
    ext.chooser = [this](Prism::Present& entry) { return (*chooser)(entry); };
    int32_t filtering;
    {
        std::lock_guard lock(shared.configurationMutex);
        filtering = static_cast<int32_t>(shared.userConfig.filtering);
    }
    struct Case {
        uint32_t viewAddress;
        bool viewFramebuffer;
        Prism::RenderTarget* expected;
    };
    const Case cases[] = {{Viewed, true, viewed}, {0x300000, true, shownByVI}, {Viewed, false, shownByVI}};
    Prism::SwapChainPresenter presenter(ext);
    Prism::PresentQueue presents;
    presents.setup(&presenter, &shared, nullptr);
    uint64_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewAddress);
        Prism::Present& entry = presents.writeEntry();
        entry.vi = visibleVI(FbAddress);
        entry.viewAddress = c.viewAddress;
        entry.viewFramebuffer = c.viewFramebuffer;
        entry.presentId = ++id;
        entry.repeat = false;
        presents.advanceToNextPresent();
        presents.waitForPresentId(id);
        presents.waitForPresentLock();
        ASSERT_EQ(presents.presentedIdValue(), id);
        const std::vector<uint8_t> presented =
            readTexture(swapChain.getTexture(swapChain.lastPresented), 64, 48, facet::RenderFormat::B8G8R8A8_UNORM);
        EXPECT_EQ(presented, viView(c.expected, visibleVI(FbAddress), filtering, swapChain));
        // The middle pixel in B, G, R order: blue for the viewed pair, red for the VI's.
        const size_t middle = (24 * 64 + 32) * 4;
        const bool blue = presented[middle] > 200 && presented[middle + 2] < 50;
        EXPECT_EQ(blue, c.expected == viewed);
    }
    EXPECT_EQ(presenter.blackFrames(), 0u);
    EXPECT_EQ(chooser->rebuilds(), 0u);
}

// A producer thread hands over ten workloads and their screen updates as the display-list thread
// does; the workload thread draws them through the ubershader, the present thread shows each
// through the chooser into the offscreen swap chain. The last picture presented is the VI view of
// the framebuffer drawn last, at resolution scale 1 and 2.
TEST_F(GpuBackendTest, HandedOverWorkloadsArePresentedThroughTheQueuesAtEachScale) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        {
            std::lock_guard lock(shared.configurationMutex);
            shared.userConfig.resolution = Prism::UserConfiguration::Resolution::Manual;
            shared.userConfig.resolutionMultiplier = scale;
            shared.userConfig.aspectRatio = Prism::UserConfiguration::AspectRatio::Original;
        }
        facet_testing::OffscreenSwapChain swapChain(device(), presentWorker->commandQueue.get());
        std::atomic<int> hookCalls{0};
        Prism::SwapChainPresenter::External ext;
        ext.device = device();
        ext.swapChain = &swapChain;
        ext.presentWorker = presentWorker.get();
        ext.shaderLibrary = library.get();
        ext.shared = &shared;
        ext.chooser = [this](Prism::Present& entry) { return (*chooser)(entry); };
        const Prism::UiDrawHook hook = [&](facet::RenderCommandList*, facet::RenderFramebuffer*) { hookCalls++; };
        ext.uiDrawHook = [&] { return hook; };
        constexpr uint64_t Count = 10;
        // Each run has queues of its own, whose ids start again.
        const uint64_t base = 0;
        {
            Prism::SwapChainPresenter presenter(ext);
            Prism::WorkloadQueue workloads;
            Prism::PresentQueue presents;
            workloads.setup(backend.get(), &shared, &presents);
            presents.setup(&presenter, &shared, &workloads);
            std::thread producer([&] {
                for (uint64_t id = base + 1; id <= base + Count; id++) {
                    Prism::Workload& w = workloads.producer().currentWorkloadSlot();
                    // The last background is blue, the ones before it red.
                    sceneInto(w, id, id == base + Count ? 0x003F : 0xF801);
                    w.presentId = id - 1;
                    workloads.advanceToNextWorkload();
                    Prism::Present& entry = presents.writeEntry();
                    entry.vi = visibleVI(FbAddress);
                    entry.presentId = id;
                    entry.workloadId = id;
                    entry.repeat = false;
                    presents.advanceToNextPresent();
                }
            });
            producer.join();
            presents.waitForPresentId(base + Count);
            presents.waitForPresentLock();
            EXPECT_EQ(presents.presentedIdValue(), base + Count);
            EXPECT_EQ(presenter.blackFrames(), 0u);
        }
        EXPECT_GE(hookCalls.load(), 1);
        EXPECT_GE(swapChain.presents.load(), 1);
        EXPECT_EQ(chooser->rebuilds(), 0u);

        // The framebuffer drawn last, in game pixels (the target holds scale x scale of each).
        Prism::RenderTarget* target = targets.get(Prism::RenderTargetKey(FbAddress, Width, 2, 1), true);
        ASSERT_FALSE(target->isEmpty());
        ASSERT_GE(target->width, Width * scale);
        const std::vector<uint8_t> fb = readTexture(target->texture.get(), target->width, target->height);
        const auto pixel = [&](uint32_t x, uint32_t y) {
            const size_t i = (size_t(y) * scale * target->width + size_t(x) * scale) * 4;
            return std::array<int, 3>{fb[i], fb[i + 1], fb[i + 2]};
        };
        const auto near = [](std::array<int, 3> got, std::array<int, 3> want, int tolerance) {
            for (int c = 0; c < 3; c++) {
                if (std::abs(got[c] - want[c]) > tolerance)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(near(pixel(1, 40), {0, 0, 255}, 0));     // the fill
        EXPECT_TRUE(near(pixel(8, 6), {255, 255, 255}, 0));  // the HUD rectangle
        EXPECT_TRUE(near(pixel(15, 6), {0, 0, 255}, 0));     // just right of it
        EXPECT_TRUE(near(pixel(32, 24), {63, 68, 124}, 12)); // the triangle: about half blue
        EXPECT_TRUE(near(pixel(12, 40), {226, 19, 11}, 16)); // near the red corner

        // What the swap chain got is the VI view of that framebuffer.
        int32_t filtering;
        {
            std::lock_guard lock(shared.configurationMutex);
            filtering = static_cast<int32_t>(shared.userConfig.filtering);
        }
        const std::vector<uint8_t> presented =
            readTexture(swapChain.getTexture(swapChain.lastPresented), 64, 48, facet::RenderFormat::B8G8R8A8_UNORM);
        EXPECT_EQ(presented, viView(target, visibleVI(FbAddress), filtering, swapChain));
    }
}

} // namespace
