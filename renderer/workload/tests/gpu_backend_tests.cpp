// Workload processing and the presented image's choice on the software driver: a fill across the
// pair becomes the colour of the framebuffer's render target, which the chooser then shows; an
// unknown framebuffer address rebuilds the picture from the entry's RDRAM copy, even a short one;
// a VI that shows nothing gives a black frame.
#include "facet_testing/gpu_fixture.h"
#include "offscreen_swap_chain.h"

#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/workload/gpu_workload_backend.h"
#include "prism/workload/swap_chain_presenter.h"
#include "prism/workload/vi_image_chooser.h"

#include <atomic>
#include <cstring>
#include <thread>

#if defined(__SANITIZE_THREAD__)
// The validation layer keeps unsynchronised statistics of its own.
extern "C" const char* __tsan_default_suppressions() { return "race:libVkLayer_khronos_validation.so\n"; }
#endif

namespace {

using Prism::DrawCall;
using Prism::FixedRect;
using Prism::Projection;

constexpr uint32_t CycleFill = 3u << 20;
constexpr uint32_t FbAddress = 0x100000;
constexpr uint32_t Width = 64;
constexpr uint32_t Height = 48;

// No pipeline is needed: the only draws are fills, recorded as clears.
class NoPipelines final : public Prism::RasterPipelineSource {
public:
    const facet::RenderPipeline* specializedPipeline(const Prism::RenderParams&) override { return nullptr; }
    const facet::RenderPipeline* uberPipeline(bool, bool, bool) override { return nullptr; }
    const facet::RenderPipeline* postBlendPipeline(uint32_t) override { return nullptr; }
    const facet::RenderPipelineLayout* pipelineLayout() override { return nullptr; }
};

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
    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped()) return;
        worker = std::make_unique<Prism::RenderWorker>(device(), "Workload", facet::RenderCommandListType::DIRECT);
        presentWorker = std::make_unique<Prism::RenderWorker>(device(), "Present", facet::RenderCommandListType::DIRECT);
        library = std::make_unique<Prism::ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonShaders(renderInterface(), device()));
        library->setupMultisamplingShaders(renderInterface(), device(), facet::RenderMultisampling{});
        Prism::installVertexShaders(*library, renderInterface(), device());
        manager = std::make_unique<Prism::FramebufferManager>(0x400000);
        storage = std::make_unique<Prism::FramebufferStorageCache>(device());

        Prism::GpuWorkloadResources r;
        r.worker = worker.get();
        r.shaderLibrary = library.get();
        r.framebufferManager = manager.get();
        r.renderTargets = &targets;
        r.storageCache = storage.get();
        r.pipelines = &pipelines;
        r.shared = &shared;
        backend = std::make_unique<Prism::GpuWorkloadBackend>(r);

        Prism::VIImageChooserResources c;
        c.presentWorker = presentWorker.get();
        c.shaderLibrary = library.get();
        c.framebufferManager = manager.get();
        c.renderTargets = &targets;
        c.shared = &shared;
        c.marks = &backend->displayedMarks();
        chooser = std::make_unique<Prism::VIImageChooser>(c);
    }

    void TearDown() override {
        chooser.reset();
        backend.reset();
        storage.reset();
        targets.destroyAll();
        manager.reset();
        library.reset();
        presentWorker.reset();
        worker.reset();
        GpuTest::TearDown();
    }

    // Fills a workload in place (the slot at the write cursor).
    static void fillInto(Prism::Workload& w, uint64_t id, uint16_t color) {
        w.begin(id);
        w.viSize[0] = Width;
        w.viSize[1] = Height;
        w.addFramebufferPair(FbAddress, 0, 2, Width, 0);
        Prism::FramebufferPair& pair = w.fbPairs[0];
        pair.scissorRect = FixedRect(0, 0, Width * 4, Height * 4);
        const uint32_t j = pair.addProjection(0, Projection::Rectangle);
        pair.projections[j].scissor = pair.scissorRect;
        DrawCall call;
        call.triangleCount = 2;
        call.omH = call.renderParams.omH = CycleFill;
        call.scissor = pair.scissorRect;
        call.rect = FixedRect(0, 0, Width * 4, Height * 4);
        call.fillColor = color;
        pair.addDrawCall(call);
        pair.drawColorRect = pair.scissorRect;
        w.drawCallCount = pair.drawCallCount;
        w.rate = 60;
        w.workloadId = id;
        w.updateCounts();
    }

    // One pair at FbAddress filled with an RGBA 5551 colour over the whole framebuffer.
    void fillWorkload(uint16_t color) {
        fillInto(workload, 1, color);
    }

    void process(float scale) {
        config.resolutionScale[0] = config.resolutionScale[1] = scale;
        Prism::FrameRequest request;
        request.workload = &workload;
        request.configuration = &config;
        backend->processWorkload(request);
        std::lock_guard lock(shared.framebufferListMutex);
        shared.drawnFramebuffers = {FbAddress};
    }

    std::vector<uint8_t> readTexture(facet::RenderTexture* texture, uint32_t width, uint32_t height,
                                     facet::RenderFormat format = facet::RenderFormat::R8G8B8A8_UNORM) {
        return GpuTest::readTexture(texture, format, width, height, 4);
    }

    Prism::ChosenImage choose(Prism::Present& entry) {
        std::lock_guard listLock(shared.framebufferListMutex);
        std::lock_guard targetLock(shared.renderTargetMutex);
        return (*chooser)(entry);
    }

    std::unique_ptr<Prism::RenderWorker> worker;
    std::unique_ptr<Prism::RenderWorker> presentWorker;
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<Prism::FramebufferManager> manager;
    Prism::RenderTargetManager targets;
    std::unique_ptr<Prism::FramebufferStorageCache> storage;
    NoPipelines pipelines;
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
    EXPECT_EQ(pixels[0], 255);                       // a copied row
    EXPECT_EQ(pixels[(20 * Width) * 4], 0);          // past the copy: cleared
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

// A producer thread hands over workloads and their screen updates as the display-list thread
// does; the workload thread draws them, the present thread shows each through the chooser into
// the offscreen swap chain.
TEST_F(GpuBackendTest, HandedOverWorkloadsArePresentedThroughTheQueues) {
    prism_workload_testing::OffscreenSwapChain swapChain(device(), presentWorker->commandQueue.get());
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
    {
        Prism::SwapChainPresenter presenter(ext);
        Prism::WorkloadQueue workloads;
        Prism::PresentQueue presents;
        workloads.setup(backend.get(), &shared, &presents);
        presents.setup(&presenter, &shared, &workloads);
        std::thread producer([&] {
            for (uint64_t id = 1; id <= Count; id++) {
                Prism::Workload& w = workloads.producer().currentWorkloadSlot();
                // The last fill is red, the ones before it blue.
                fillInto(w, id, id == Count ? 0xF801 : 0x003F);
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
        presents.waitForPresentId(Count);
        presents.waitForPresentLock();
        EXPECT_EQ(presents.presentedIdValue(), Count);
        EXPECT_EQ(presenter.blackFrames(), 0u);
    }
    EXPECT_GE(hookCalls.load(), 1);
    EXPECT_GE(swapChain.presents.load(), 1);
    EXPECT_EQ(chooser->rebuilds(), 0u);
    // The centre of the picture shows the last fill.
    const std::vector<uint8_t> pixels =
        readTexture(swapChain.getTexture(swapChain.lastPresented), 64, 48, facet::RenderFormat::B8G8R8A8_UNORM);
    const size_t centre = (24 * 64 + 32) * 4;
    EXPECT_EQ(pixels[centre + 2], 255); // red
    EXPECT_EQ(pixels[centre + 0], 0);   // blue
}

} // namespace
