// Screen updates over fake queues: what is presented for unchanged and changed VI state, RDRAM
// and framebuffers, Present Early, and pixel size codes without an RDRAM copy.
#include "prism/application/screen_update.h"
#include "prism/framebuffers/framebuffer_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

constexpr uint32_t rdramSize = 0x100000;
constexpr uint32_t fbAddress = 0x10000;

class FakeQueues final : public Prism::ScreenQueues {
public:
    Prism::Present& writeEntry() override { return presents[written & 3]; }
    void advanceToNextPresent() override { written++; }
    bool presentDebugToggle() override { return debugToggle; }
    void uploadFramebuffer(Prism::Framebuffer& framebuffer, const uint8_t*,
                           std::vector<Prism::FramebufferOperation>& operations) override {
        uploads++;
        Prism::FramebufferOperation op;
        op.type = uploadKind;
        op.writeRAM.address = framebuffer.addressStart;
        operations.push_back(op);
    }
    void waitForIdle(uint64_t, uint64_t) override { idleWaits++; }
    Prism::Workload& lastWorkload() override { return workload; }
    Prism::Present& lastPresent() override { return presents[(written + 3) & 3]; }
    void replayWorkload() override { workloadReplays++; }
    void replayPresent() override { presentReplays++; }

    std::array<Prism::Present, 4> presents;
    Prism::Workload workload;
    uint32_t written = 0;
    bool debugToggle = false;
    uint32_t uploadKind = Prism::FramebufferOperation::WriteRAM;
    int uploads = 0;
    int workloadReplays = 0;
    int presentReplays = 0;
    int idleWaits = 0;
};

// A 320-wide 16-bit image at fbAddress as the VI scans it.
Prism::VI visibleVI(uint32_t type = 2) {
    Prism::VI vi;
    vi.status = type;
    vi.width = 320;
    vi.origin = fbAddress + 640;
    vi.hStart = (108u << 16) | 748u;
    vi.vStart = (35u << 16) | 515u;
    vi.xScale = 0x200;
    vi.yScale = 0x400;
    return vi;
}

class ScreenUpdateTest : public ::testing::Test {
protected:
    ScreenUpdateTest() : state(rdram.data(), rdramSize, nullptr, nullptr), updater(state, &queues, enhancement) {}

    std::vector<uint8_t> rdram = std::vector<uint8_t>(rdramSize, 0);
    Prism::State state;
    Prism::EnhancementConfiguration enhancement;
    FakeQueues queues;
    Prism::ScreenUpdater updater;
};

TEST_F(ScreenUpdateTest, OnlyChangesPresent) {
    const Prism::VI vi = visibleVI();
    ASSERT_TRUE(vi.visible());
    ASSERT_EQ(vi.fbAddress(), fbAddress);
    updater.updateScreen(vi, false);
    ASSERT_EQ(queues.written, 1u);
    const Prism::Present& first = queues.presents[0];
    EXPECT_EQ(first.presentId, 1u);
    EXPECT_EQ(first.rdramCopy.size(), vi.fbSize().width * vi.fbSize().height * 2u);

    // Same registers, same RDRAM: nothing.
    updater.updateScreen(vi, false);
    EXPECT_EQ(queues.written, 1u);
    EXPECT_EQ(updater.viCount, 1u);

    // The game wrote the image with the processor: the RDRAM copy changed.
    rdram[fbAddress + 100] = 0x5A;
    updater.updateScreen(vi, false);
    EXPECT_EQ(queues.written, 2u);

    // A changed origin presents even with unchanged RDRAM contents.
    Prism::VI moved = vi;
    moved.origin += 320 * 2;
    updater.updateScreen(moved, false);
    EXPECT_EQ(queues.written, 3u);
    EXPECT_EQ(queues.presents[2].vi.origin, moved.origin);
    EXPECT_EQ(state.presentId, 3u);
}

// Under the launcher's placeholder the VI is presented blank, so no VI picture is drawn and no
// RDRAM is copied; the alternating placeholder framebuffers still present on every update.
TEST_F(ScreenUpdateTest, PlaceholderIsPresentedBlankOnEveryChange) {
    updater.placeholderShown = true;
    Prism::VI vi = visibleVI();
    for (uint32_t i = 0; i < 4; i++) {
        vi.origin = fbAddress + 640 + (i % 2) * 0x25800;
        updater.updateScreen(vi, false);
        ASSERT_EQ(queues.written, i + 1);
        const Prism::Present& entry = queues.presents[i & 3];
        EXPECT_FALSE(entry.vi.visible());
        EXPECT_EQ(entry.vi.origin, vi.origin);
        EXPECT_TRUE(entry.rdramCopy.empty());
    }
    updater.placeholderShown = false;
    updater.updateScreen(vi, false);
    EXPECT_TRUE(queues.presents[4 & 3].vi.visible());
    EXPECT_FALSE(queues.presents[4 & 3].rdramCopy.empty());
}

TEST_F(ScreenUpdateTest, PresentEarlyOnlyFeedsTheHistoryUnlessTheDebugToggleIsOn) {
    enhancement.presentationMode = Prism::EnhancementConfiguration::PresentEarly;
    Prism::VI vi = visibleVI();
    updater.updateScreen(vi, false);
    EXPECT_EQ(queues.written, 0u);
    EXPECT_FALSE(updater.viHistory.current().vi.differs(vi));
    EXPECT_EQ(updater.viHistory.current().extra, 320u);

    // The full sync's forced present goes through.
    updater.updateScreen(vi, true);
    EXPECT_EQ(queues.written, 1u);

    queues.debugToggle = true;
    vi.origin += 640;
    updater.updateScreen(vi, false);
    EXPECT_EQ(queues.written, 2u);
}

TEST_F(ScreenUpdateTest, PixelSizeCodesZeroAndOneCopyNoRDRAM) {
    for (uint32_t type : {0u, 1u}) {
        SCOPED_TRACE(type);
        Prism::VI vi = visibleVI(type);
        const uint32_t before = queues.written;
        updater.updateScreen(vi, false);
        EXPECT_EQ(queues.written, before + 1) << "a register change presents";
        EXPECT_TRUE(queues.presents[before & 3].rdramCopy.empty());
        rdram[fbAddress + 8]++;
        updater.updateScreen(vi, false);
        EXPECT_EQ(queues.written, before + 1) << "RDRAM is not looked at";
    }
}

TEST_F(ScreenUpdateTest, AFramebufferWrittenByTheProcessorIsUploadedOnce) {
    auto manager = std::make_unique<Prism::FramebufferManager>(rdramSize);
    Prism::TrackedFramebuffer& fb = manager->get(fbAddress, 2, 320, 240);
    fb.maxModifiedBytes = 320 * 240 * 2; // as drawing it would leave it
    state.setFramebufferManager(std::move(manager));

    const Prism::VI vi = visibleVI();
    updater.updateScreen(vi, false);
    EXPECT_EQ(queues.uploads, 1);
    EXPECT_EQ(queues.presents[0].fbOperations.size(), 1u);
    const uint64_t storedHash = fb.rdramHash;

    updater.updateScreen(vi, false);
    EXPECT_EQ(queues.uploads, 1) << "unchanged RDRAM is not uploaded again";

    // An upload that does not begin with a RAM write leaves the stored hash and the entry empty.
    queues.uploadKind = Prism::FramebufferOperation::TileCopy;
    rdram[fbAddress + 4] = 1;
    updater.updateScreen(vi, false);
    EXPECT_EQ(queues.uploads, 2);
    EXPECT_EQ(fb.rdramHash, storedHash);
    EXPECT_TRUE(queues.presents[1].fbOperations.empty());
}

TEST_F(ScreenUpdateTest, PausedUpdatesReplayTheLastFrame) {
    // The editor draws over the replayed workload once the queues are idle, whatever the State's
    // own configuration says (the editor checks for developer mode itself).
    Prism::Workload* edited = nullptr;
    int idleWaitsSeen = -1;
    updater.runEditor = [&](Prism::Workload& workload) {
        edited = &workload;
        idleWaitsSeen = queues.idleWaits;
    };
    updater.paused = true;
    updater.updateScreen(visibleVI(), false);
    EXPECT_EQ(edited, &queues.workload);
    EXPECT_EQ(idleWaitsSeen, 1);
    EXPECT_EQ(queues.written, 0u);
    EXPECT_EQ(queues.workloadReplays, 1);
    EXPECT_EQ(queues.presentReplays, 1);
    EXPECT_TRUE(queues.workload.paused);
    EXPECT_EQ(queues.workload.workloadId, 1u);
    EXPECT_EQ(queues.presents[3].presentId, 1u);
    EXPECT_TRUE(queues.presents[3].repeat);
}

// Every entry carries the debugger's viewed framebuffer; a paused replay carries what the editor
// chose in the frame it drew over the replay.
TEST_F(ScreenUpdateTest, EntriesCarryTheViewedFramebuffer) {
    updater.viewAddress = 0x20000;
    updater.viewFramebuffer = true;
    updater.updateScreen(visibleVI(), false);
    ASSERT_EQ(queues.written, 1u);
    EXPECT_TRUE(queues.presents[0].viewFramebuffer);
    EXPECT_EQ(queues.presents[0].viewAddress, 0x20000u);

    updater.runEditor = [&](Prism::Workload&) {
        updater.viewAddress = 0x30000;
        updater.viewFramebuffer = false;
    };
    updater.paused = true;
    updater.updateScreen(visibleVI(), false);
    EXPECT_EQ(queues.presentReplays, 1);
    EXPECT_FALSE(queues.presents[0].viewFramebuffer);
    EXPECT_EQ(queues.presents[0].viewAddress, 0x30000u);
}

TEST_F(ScreenUpdateTest, AnImageReachingPastRDRAMIsCopiedOnlyUpToTheEnd) {
    Prism::VI vi = visibleVI();
    vi.origin = rdramSize - 1000 + 640;
    updater.updateScreen(vi, false);
    ASSERT_EQ(queues.written, 1u);
    EXPECT_EQ(queues.presents[0].rdramCopy.size(), 1000u);
}

} // namespace
