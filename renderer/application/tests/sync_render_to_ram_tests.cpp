// Render to RAM over the real managers on the software driver: fills drawn by the display-list
// state come back into RDRAM; without GPU copies every pair is its own submission, with them an
// unmarked workload is one; a one-line draw area writes only the pixels it covers.
#include "prism/application/state_gpu_sync.h"

#include "facet_testing/gpu_fixture.h"
#include "prism_workload_testing/uber_suite.h"

#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/texture_pool.h"
#include "prism/raster/raster_shader_uber.h"
#include "prism/workload/framebuffer_renderer.h"
#include "prism/workload/gpu_workload_backend.h"
#include "prism/workload/vertex_processor.h"
#include "prism/workload/workload_queue.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t RdramSize = 0x400000;
constexpr uint32_t Width = 320;
constexpr uint32_t Height = 240;
constexpr uint32_t FillCycle = 3u << 20;
constexpr uint16_t Red = 0xF801;
constexpr uint16_t Green = 0x07C1;
constexpr uint16_t Blue = 0x003F;
constexpr uint16_t Sentinel = 0x1234;

class RenderToRAMTest : public facet_testing::GpuTest {
protected:
    static void SetUpTestSuite() { prism_testing::UberSuite::setUp(renderInterface(), device()); }
    static void TearDownTestSuite() { prism_testing::UberSuite::tearDown(); }

    void SetUp() override {
        GpuTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_NE(library, nullptr);
        rdram.assign(RdramSize, 0);
        fbWorker = std::make_unique<Prism::RenderWorker>(device(), "Framebuffer Graphics",
                                                         facet::RenderCommandListType::DIRECT);
        workloadWorker =
            std::make_unique<Prism::RenderWorker>(device(), "Workload Graphics", facet::RenderCommandListType::DIRECT);
        pipelines.uber = uber.get();
        sharedManager = std::make_unique<Prism::FramebufferManager>(RdramSize);
        sharedStorage = std::make_unique<Prism::FramebufferStorageCache>(device());
        Prism::GpuWorkloadResources r;
        r.worker = workloadWorker.get();
        r.shaderLibrary = library.get();
        r.framebufferManager = sharedManager.get();
        r.renderTargets = &sharedTargets;
        r.storageCache = sharedStorage.get();
        r.pipelines = &pipelines;
        r.shared = &shared;
        backend = std::make_unique<Prism::GpuWorkloadBackend>(r);

        state = std::make_unique<Prism::State>(rdram.data(), RdramSize, &miIntr, nullptr);
        auto manager = std::make_unique<Prism::FramebufferManager>(RdramSize);
        stateManager = manager.get();
        // As the application has it: RDRAM uploads go into the workload's pool on the
        // framebuffer worker, and the pairs the state runs itself find them there.
        Prism::FramebufferUploadContext upload;
        upload.worker = fbWorker.get();
        upload.shaderLibrary = library.get();
        upload.workloadTexturePool = [this](Prism::Workload&) { return &workloadPool; };
        manager->setUploadContext(upload);
        state->setFramebufferManager(std::move(manager));
        Prism::State::External ext;
        ext.workloadQueue = &queue.producer();
        ext.emulatorConfig = &emulator;
        state->setup(ext);

        storage = std::make_unique<Prism::FramebufferStorageCache>(device());
        vertexProcessor = std::make_unique<Prism::VertexProcessor>(device());
        renderer = std::make_unique<Prism::FramebufferRenderer>(fbWorker.get(), library.get());
        for (auto& u : uploaders) {
            u = std::make_unique<Prism::BufferUploader>(device());
        }

        Prism::StateGpuSync::Resources s;
        s.state = state.get();
        s.workloadQueue = &queue;
        s.workloadBackend = backend.get();
        s.framebufferManager = stateManager;
        s.pipelines = &pipelines;
        s.vertexProcessor = vertexProcessor.get();
        s.framebufferRenderer = renderer.get();
        s.drawDataUploader = uploaders[0].get();
        s.transformUploader = uploaders[1].get();
        s.tileUploader = uploaders[2].get();
        s.framebufferWorker = fbWorker.get();
        s.shaderLibrary = library.get();
        s.renderTargets = &targets;
        s.storageCache = storage.get();
        s.texturePool = &pool;
        s.workloadTexturePool = [this](Prism::Workload&) { return &workloadPool; };
        sync = std::make_unique<Prism::StateGpuSync>(s);
    }

    void TearDown() override {
        sync.reset();
        for (auto& u : uploaders) {
            u.reset();
        }
        renderer.reset();
        vertexProcessor.reset();
        storage.reset();
        targets.destroyAll();
        state.reset();
        backend.reset();
        sharedStorage.reset();
        sharedTargets.destroyAll();
        sharedManager.reset();
        workloadWorker.reset();
        fbWorker.reset();
        GpuTest::TearDown();
    }

    uint16_t guestHalf(uint32_t address) const {
        uint16_t v;
        std::memcpy(&v, &rdram[address ^ 2], 2);
        return v;
    }
    void setGuestHalves(uint32_t address, uint32_t count, uint16_t value) {
        for (uint32_t i = 0; i < count; i++) {
            std::memcpy(&rdram[(address + 2 * i) ^ 2], &value, 2);
        }
    }

    // A fill of `color` over [0, right) x [0, bottom) game pixels of a 16-bit image at `address`.
    void fill(uint32_t address, uint32_t right, uint32_t bottom, uint16_t color) {
        Prism::RDP& rdp = *state->rdp;
        rdp.setColorImage(0, 2, Width, address);
        rdp.setScissor(0, 0, 0, Width * 4, Height * 4);
        rdp.setOtherMode(FillCycle, 0);
        rdp.setFillColor((uint32_t(color) << 16) | color);
        rdp.fillRect(0, 0, static_cast<int32_t>(right - 1) * 4, static_cast<int32_t>(bottom - 1) * 4);
    }

    struct Load {
        bool fromTarget = false;       // mapped onto a framebuffer's target
        std::vector<uint16_t> colours; // columns 0, 160 and 319 of the four rows, as 16-bit colours
    };
    // A load of rows [top, top + 4) of the 16-bit image at `address` in a task of its own, drawing
    // into the image at `colorImage`, and the colours it hands its draws: the tile copy's texels
    // when the load maps onto a framebuffer (the full sync makes the copy), else RDRAM's, which
    // the texture is then taken from. No colours when a mapped copy was never made.
    Load loadFourRows(uint32_t address, uint32_t top, uint32_t colorImage) {
        state->checkFramebuffersInRAM(); // as the task starts
        Prism::RDP& rdp = *state->rdp;
        rdp.setColorImage(0, 2, Width, colorImage);
        rdp.setTextureImage(0, 2, Width, address);
        rdp.setTile(7, 0, 2, Width * 2 / 8, 0, 0, 0, 0, 0, 0, 0, 0);
        rdp.loadTile(7, 0, static_cast<uint16_t>(top << 2), (Width - 1) << 2, static_cast<uint16_t>((top + 3) << 2));
        const Prism::TileCopyLookup lookup = stateManager->findTileCopiesInTMEM(0, Width, 2, 0, 0);
        state->fullSync();
        Load load;
        load.fromTarget = lookup.width != 0;
        const Prism::TileCopy* copy = load.fromTarget ? stateManager->findTileCopy(lookup.id) : nullptr;
        std::vector<uint8_t> texels;
        if (copy != nullptr && copy->texture != nullptr) {
            texels = readTexture(copy->texture.get(), facet::RenderFormat::R8G8B8A8_UNORM, copy->textureWidth,
                                 copy->textureHeight, 4);
        }
        for (uint32_t y = 0; y < 4; y++) {
            for (const uint32_t x : {0u, Width / 2, Width - 1}) {
                if (!load.fromTarget) {
                    load.colours.push_back(guestHalf(address + 2 * ((top + y) * Width + x)));
                } else if (!texels.empty()) {
                    const uint8_t* t = &texels[4 * (y * copy->textureWidth + x)];
                    load.colours.push_back(uint16_t((t[0] >> 3) << 11 | (t[1] >> 3) << 6 | (t[2] >> 3) << 1 | 1));
                }
            }
        }
        return load;
    }

    static inline std::unique_ptr<Prism::ShaderLibrary>& library = prism_testing::UberSuite::library;
    static inline std::unique_ptr<Prism::RasterShaderUber>& uber = prism_testing::UberSuite::uber;

    std::vector<uint8_t> rdram;
    uint32_t miIntr = 0;
    prism_testing::UberPipelines pipelines;
    std::unique_ptr<Prism::RenderWorker> fbWorker;
    std::unique_ptr<Prism::RenderWorker> workloadWorker;
    Prism::SharedResources shared;
    Prism::RenderTargetManager sharedTargets;
    std::unique_ptr<Prism::FramebufferManager> sharedManager;
    std::unique_ptr<Prism::FramebufferStorageCache> sharedStorage;
    std::unique_ptr<Prism::GpuWorkloadBackend> backend;
    Prism::WorkloadQueue queue; // never set up: hand-overs only move its cursor
    Prism::EmulatorConfiguration emulator;
    std::unique_ptr<Prism::State> state;
    Prism::FramebufferManager* stateManager = nullptr;
    Prism::RenderTargetManager targets;
    std::unique_ptr<Prism::FramebufferStorageCache> storage;
    Prism::TexturePool pool;
    Prism::TexturePool workloadPool;
    std::unique_ptr<Prism::VertexProcessor> vertexProcessor;
    std::unique_ptr<Prism::FramebufferRenderer> renderer;
    std::unique_ptr<Prism::BufferUploader> uploaders[3];
    std::unique_ptr<Prism::StateGpuSync> sync;
};

using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(RenderToRAMTest, WithoutGPUCopiesEveryPairIsReadBackBeforeTheNext) {
    emulator.copyWithGPU = false;
    const uint32_t addresses[3] = {0x100000, 0x140000, 0x180000};
    const uint16_t colors[3] = {Red, Green, Blue};
    for (int i = 0; i < 3; i++) {
        fill(addresses[i], Width, Height, colors[i]);
    }
    Prism::Workload& w = state->currentWorkload();
    state->fullSync();

    EXPECT_EQ(sync->lastRuns(), (Runs{{0, 1}, {1, 2}, {2, 3}}));
    EXPECT_EQ(w.fbPairs[0].syncRDRAM, 0);
    EXPECT_EQ(w.fbPairs[1].syncRDRAM, 1);
    EXPECT_EQ(w.fbPairs[2].syncRDRAM, 1);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(guestHalf(addresses[i]), colors[i]);
        EXPECT_EQ(guestHalf(addresses[i] + (Width * Height - 1) * 2), colors[i]);
    }
    EXPECT_EQ(sync->readBackCounter(), 3u);
    EXPECT_TRUE(state->checkFramebuffersPending);
}

TEST_F(RenderToRAMTest, WithGPUCopiesOnlyMarkedPairsStartARun) {
    const auto threeFills = [this] {
        fill(0x100000, Width, Height, Red);
        fill(0x140000, Width, Height, Red);
        fill(0x180000, Width, Height, Red);
    };
    // New framebuffers are taken from RDRAM, so every pair is marked: a marked pair 0 first runs
    // an empty submission (uploads and set-up only).
    threeFills();
    state->fullSync();
    EXPECT_EQ(sync->lastRuns(), (Runs{{0, 0}, {0, 1}, {1, 2}, {2, 3}}));

    // The same frame again: no pair is marked, one submission renders them all.
    threeFills();
    const uint64_t before = sync->submissions();
    state->fullSync();
    EXPECT_EQ(sync->lastRuns(), (Runs{{0, 3}}));
    EXPECT_EQ(sync->submissions(), before + 1);
    EXPECT_EQ(guestHalf(0x180000), Red);
}

TEST_F(RenderToRAMTest, TheOverrideZeroRendersNothingToRAM) {
    fill(0x100000, Width, Height, Red);
    state->setRenderToRAM(0);
    state->fullSync();
    EXPECT_EQ(sync->submissions(), 0u);
    EXPECT_EQ(guestHalf(0x100000), 0u);
}

TEST_F(RenderToRAMTest, AOneLineDrawAreaWritesOnlyTheCoveredPixels) {
    const uint32_t address = 0x100000;
    setGuestHalves(address, Width * 2, Sentinel);
    fill(address, 40, 1, Red);
    state->flush();
    state->submitFramebufferPair(0);
    ASSERT_TRUE(sync->preparePairFramebuffers(0));
    EXPECT_EQ(sync->pairFramebuffers().height, 1u);
    EXPECT_EQ(sync->pairFramebuffers().colorWriteWidth, 40u);
    EXPECT_EQ(sync->pairFramebuffers().depthFb, nullptr);

    state->fullSync();
    EXPECT_EQ(guestHalf(address), Red);
    EXPECT_EQ(guestHalf(address + 39 * 2), Red);
    EXPECT_EQ(guestHalf(address + 40 * 2), Sentinel);
    EXPECT_EQ(guestHalf(address + Width * 2), Sentinel); // the next row

    fill(address, 40, 2, Red);
    state->flush();
    ASSERT_TRUE(sync->preparePairFramebuffers(0));
    EXPECT_EQ(sync->pairFramebuffers().colorWriteWidth, Width);
}

TEST_F(RenderToRAMTest, ALoadBelowTheLastWorkloadsRowsMapsOntoWhatAnEarlierOneDrew) {
    // A frame drawn in two workloads: the first fills the whole image, the second stops at row
    // 100. The next frame loads four rows further down, as a picture of the last frame drawn back
    // over the next one does: the target still holds those rows, so the load maps onto it and
    // its tile is copied from there, not taken from RAM.
    const uint32_t address = 0x100000;
    fill(address, Width, Height, Red);
    state->fullSync();
    fill(address, Width, 100, Red);
    state->fullSync();
    Prism::RDP& rdp = *state->rdp;
    rdp.setColorImage(0, 2, Width, 0x140000);
    rdp.setTextureImage(0, 2, Width, address);
    rdp.setTile(7, 0, 2, Width * 2 / 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp.loadTile(7, 0, 200 << 2, (Width - 1) << 2, 203 << 2);
    const Prism::TileCopyLookup lookup = stateManager->findTileCopiesInTMEM(0, Width, 2, 0, 0);
    EXPECT_TRUE(lookup.fromFramebuffer);
    EXPECT_EQ(lookup.width, Width);
    EXPECT_EQ(lookup.height, 4u);
    EXPECT_NE(lookup.id, 0u);
}

TEST_F(RenderToRAMTest, ALoadOfRowsTheCpuWroteBelowAShorterImageReadsTheCpusData) {
    // A 320x240 image, then a shorter one at the same address and width (its target still holds
    // the first one's rows below), then the processor writing four rows of its own (a texture, say),
    // then a load of rows 200-203 in the next task: the load hands its draws what the processor
    // wrote there. Where the processor wrote only into the short image, the rows below still come
    // from the target.
    struct Case {
        uint32_t shortRows;
        uint32_t cpuRow;         // first of the four rows the processor writes
        uint16_t expected;       // colour of the loaded rows
        bool fromTargetRequired; // else RAM serves as well as the target
    };
    const Case cases[] = {
        {50, 200, Blue, false},
        {100, 200, Blue, false},
        {50, 10, Red, true},
    };
    uint32_t address = 0x100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shortRows << " rows, processor rows from " << c.cpuRow);
        fill(address, Width, Height, Red);
        state->fullSync();
        fill(address, Width, c.shortRows, Green);
        state->fullSync();
        setGuestHalves(address + Width * 2 * c.cpuRow, Width * 4, Blue);
        const Load load = loadFourRows(address, 200, address + 0x40000);
        EXPECT_EQ(load.colours, std::vector<uint16_t>(12, c.expected));
        if (c.fromTargetRequired) {
            EXPECT_TRUE(load.fromTarget);
        }
        address += 0x80000;
    }
}

TEST_F(RenderToRAMTest, ALoadOfRowsAnotherImageDrewOverAShorterImageReadsThatImage) {
    // The same two images, then another image drawn over some of their rows, then the short one
    // again (so it is the most recent) and a load of rows below it in the next task. Rows another
    // image drew over are that image's; rows of a target that was cleared and refilled only down to
    // its new height are RAM's, where the first image was read back.
    struct Case {
        const char* name;
        uint32_t otherRow; // first of the four rows of the image at the same RDRAM
        uint32_t lastRows; // rows of the short image drawn last
        uint32_t loadRow;  // first of the four rows loaded
        uint16_t expected; // colour of the loaded rows
    };
    const Case cases[] = {
        {"over the rows below", 200, 50, 200, Blue},
        {"over the short image's rows, which resets its target", 10, 30, 100, Red},
    };
    uint32_t address = 0x100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(address, Width, Height, Red);
        state->fullSync();
        fill(address, Width, 50, Green);
        state->fullSync();
        fill(address + Width * 2 * c.otherRow, Width, 4, Blue);
        state->fullSync();
        fill(address, Width, c.lastRows, Green);
        state->fullSync();
        const Load load = loadFourRows(address, c.loadRow, address + 0x40000);
        EXPECT_EQ(load.colours, std::vector<uint16_t>(12, c.expected));
        address += 0x80000;
    }
}

TEST_F(RenderToRAMTest, APairThatOnlyReadsDepthReadsBackNoDepth) {
    const uint32_t depthAddress = 0x200000;
    setGuestHalves(depthAddress, Width, Sentinel);
    fill(0x100000, Width, Height, Red);
    state->flush();
    Prism::FramebufferPair& pair = state->currentWorkload().fbPairs[0];
    pair.depthAddress = depthAddress;
    pair.usesDepthRead = 1; // nothing was drawn into the depth area
    ASSERT_TRUE(sync->preparePairTargets(0));
    EXPECT_NE(sync->pairFramebuffers().depthFb, nullptr);
    EXPECT_EQ(sync->pairFramebuffers().depthWriteWidth, 0u);
    EXPECT_NE(sync->pairTargets().depthTarget, nullptr);

    const uint32_t readBacks = sync->readBackCounter();
    state->fullSync();
    EXPECT_EQ(sync->readBackCounter(), readBacks + 1); // the colour image alone
    EXPECT_EQ(guestHalf(0x100000), Red);
    EXPECT_EQ(guestHalf(depthAddress), Sentinel);
    const Prism::TrackedFramebuffer* depth = stateManager->find(depthAddress);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->lastModifyingUsage, Prism::Framebuffer::UsageNone);
}

} // namespace
