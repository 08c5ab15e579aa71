// The workload ring, its cursors and ids, and the workload thread's frames and configuration.
#include "fake_backends.h"

#include "quorix_testing/fake_clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using prism_workload_testing::FakeWorkloadBackend;

// A test thread plays the producer of a Prism::WorkloadQueue while a fake backend records what the
// queue asks it to draw. A test sets the shared configuration, calls setup, hands workloads over,
// waits for the id and then for the workload lock, and only then reads the recorded frames,
// cursors and shared results. Where the timing matters, the backend's gate holds processing at a
// known point. The ring has four slots, so write cursor 3 moves on to 0.
constexpr uint32_t kColorAddress = 0x00100000;

// Members are destroyed in reverse order, so the queue goes first, while the backend and shared
// resources whose addresses setup received still exist. Keep queue declared last.
class WorkloadQueueTest : public ::testing::Test {
protected:
    WorkloadQueueTest() { backend.shared = &shared; }

    // Fills the slot at the write cursor as the display-list state does and hands it over.
    void handOver(uint64_t id, uint32_t rate = 60, uint64_t presentId = 0) {
        Prism::Workload& w = queue.producer().currentWorkloadSlot();
        // begin resets the slot and drops its framebuffer pairs, so it has to come before the
        // fields below are filled.
        w.begin(id);
        w.addFramebufferPair(kColorAddress, 0, 2, 320, 0);
        // The rectangle is in quarter units: 240 * 4 stands for 240 lines, the height the resize
        // test divides 480 by.
        w.fbPairs[0].drawColorRect = Prism::FixedRect(0, 0, 320 * 4, 240 * 4);
        w.rate = rate;
        w.workloadId = id;
        w.presentId = presentId;
        w.paused = false;
        queue.advanceToNextWorkload();
    }

    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scopedClock{clock};
    Prism::SharedResources shared;
    FakeWorkloadBackend backend;
    Prism::WorkloadQueue queue;
};

TEST_F(WorkloadQueueTest, FullRingWaitsUntilTheOldestSlotIsProcessed) {
    queue.setup(&backend, &shared, nullptr);
    // Closed before the first hand-over, so slot 0 cannot finish and free itself before the ring
    // is full.
    backend.gate.close();
    handOver(1);
    handOver(2);
    handOver(3);
    backend.gate.waitForArrivals(1); // slot 0 is being processed
    EXPECT_EQ(queue.writeCursorValue(), 3u);

    // Ids 1 to 3 filled slots 0 to 2. Handing over slot 3 would move the write cursor onto slot 0,
    // which is still held, so this call blocks and needs a thread of its own.
    std::thread producer([&] { handOver(4); });
    // Releasing the gate before the producer is seen waiting could let the hand-over pass without
    // any wait, and the count below would be 0.
    while (queue.fullRingWaits.load() == 0) {
        std::this_thread::yield();
    }
    EXPECT_EQ(queue.writeCursorValue(), 3u);
    backend.gate.release();
    producer.join();
    // It slept through the wait: one wait, not one for each turn it would take spinning.
    EXPECT_EQ(queue.fullRingWaits.load(), 1u);
    EXPECT_EQ(queue.writeCursorValue(), 0u);
    queue.waitForWorkloadId(4);
    const auto frames = backend.recorded();
    ASSERT_EQ(frames.size(), 4u);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(frames[i].slot, i);
        EXPECT_EQ(frames[i].workloadId, i + 1);
    }
}

TEST_F(WorkloadQueueTest, MarkWorkloadReadyRequeuesTheLastHandedOverSlot) {
    {
        Prism::WorkloadQueue idle;
        idle.markWorkloadReady(); // write cursor 0: slot 3
        EXPECT_EQ(idle.readCursorValue(), 3u);
        idle.waitForWorkloadId(100); // not running: returns at once
    }
    queue.setup(&backend, &shared, nullptr);
    handOver(1);
    queue.waitForWorkloadId(1);
    queue.waitForWorkloadLock();
    EXPECT_EQ(queue.processedCursorValue(), 0u);

    // A paused re-present of slot 0 does not advance the processed cursor.
    Prism::Workload& w = queue.workload(queue.currentWorkloadSlot());
    // The slot is edited in place without begin, so it keeps its framebuffer pair. The new id 2
    // gives the wait below something to wait for, as id 1 is already done.
    w.paused = true;
    w.workloadId = 2;
    w.debuggerView.interpolationWeight = 0.25f;
    queue.markWorkloadReady();
    queue.waitForWorkloadId(2);
    queue.waitForWorkloadLock();
    EXPECT_EQ(queue.processedCursorValue(), 0u);
    const auto frames = backend.recorded();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].slot, 0u);
    // The weight of 0.25 comes out as the second value and its complement, 1 - 0.25 = 0.75, as the
    // first.
    EXPECT_FLOAT_EQ(frames[1].first, 0.75f);
    EXPECT_FLOAT_EQ(frames[1].second, 0.25f);
}

TEST_F(WorkloadQueueTest, NoTargetRateGivesOneFrameWithoutMatching) {
    // A displayed pair is set up here, so the single frame comes from the missing target rate and
    // not from the missing pair that NoDisplayedPairMeansNoInterpolation covers.
    backend.displayedAddress = kColorAddress;
    queue.setup(&backend, &shared, nullptr);
    handOver(1, 30);
    queue.waitForWorkloadId(1);
    queue.waitForWorkloadLock();
    const auto frames = backend.recorded();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 0.0f);
    EXPECT_EQ(frames[0].second, 1.0f);
    EXPECT_EQ(frames[0].target, nullptr);
    EXPECT_EQ(backend.matches.load(), 0);
    EXPECT_EQ(shared.workloadRate.load(), 30u);
    ASSERT_EQ(shared.drawnFramebuffers.size(), 1u);
    EXPECT_EQ(shared.drawnFramebuffers[0], kColorAddress);
}

TEST_F(WorkloadQueueTest, InterpolatedFramesGoIntoInterpolationTargets) {
    shared.userConfig.refreshRate = Prism::UserConfiguration::RefreshRate::Manual;
    // A target of 60 over a workload rate of 30 gives 60 / 30 = 2 frames, with weights ending at
    // 0.5 and 1.0.
    shared.userConfig.refreshRateTarget = 60;
    backend.displayedAddress = kColorAddress;
    queue.setup(&backend, &shared, nullptr);
    handOver(1, 30, 1);
    queue.waitForWorkloadId(1);
    queue.waitForWorkloadLock();

    const auto frames = backend.recorded();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_FLOAT_EQ(frames[0].second, 0.5f);
    EXPECT_EQ(frames[0].targetNumber, 0u); // one sample: frame 0 into the pair's own target
    EXPECT_FLOAT_EQ(frames[1].first, 0.5f);
    EXPECT_FLOAT_EQ(frames[1].second, 1.0f);
    EXPECT_EQ(frames[1].targetNumber, 1u);
    // Two frames need just one extra target, because frame 0 uses the pair's own. Matching
    // likewise runs once for the workload, not once for each frame.
    ASSERT_EQ(shared.interpolationTargets.size(), 1u);
    EXPECT_EQ(frames[1].target, shared.interpolationTargets[0].get());
    EXPECT_EQ(backend.matches.load(), 1);
    std::lock_guard lock(shared.countersMutex);
    const Prism::PresentCounters& c = shared.presentCounters[shared.presentCountersIndex];
    EXPECT_EQ(c.count, 2u);
    EXPECT_EQ(c.available, 1u);
}

TEST_F(WorkloadQueueTest, NoDisplayedPairMeansNoInterpolation) {
    shared.userConfig.refreshRate = Prism::UserConfiguration::RefreshRate::Manual;
    shared.userConfig.refreshRateTarget = 60;
    // The rates again ask for two frames, but backend.displayedAddress keeps its default, so one
    // frame is expected.
    queue.setup(&backend, &shared, nullptr);
    handOver(1, 30, 1);
    queue.waitForWorkloadId(1);
    queue.waitForWorkloadLock();
    EXPECT_EQ(backend.recorded().size(), 1u);
}

TEST_F(WorkloadQueueTest, SwapChainResizeDiscardsTargetsAndAppliesTheConfiguration) {
    // These fields are written without the configuration mutex because setup has not yet been
    // called on the queue; the reads after it take the lock.
    shared.swapChainSizeChanged = true;
    shared.userConfigChanged = true;
    shared.swapChainWidth = 640;
    shared.swapChainHeight = 480;
    // A 1 x 1 target stands in for one made at the old window size; it has to be gone after the
    // next workload.
    shared.interpolationTargets.push_back(std::make_unique<Prism::RenderTarget>(1, 1, Prism::Multisampling(), false));
    queue.setup(&backend, &shared, nullptr);
    handOver(1);
    queue.waitForWorkloadId(1);
    queue.waitForWorkloadLock();
    EXPECT_EQ(backend.discards.load(), 1);
    EXPECT_TRUE(shared.interpolationTargets.empty());
    std::lock_guard lock(shared.configurationMutex);
    EXPECT_FALSE(shared.swapChainSizeChanged);
    EXPECT_TRUE(shared.userConfigApplied);
    EXPECT_FALSE(shared.userConfigChanged);
    EXPECT_FLOAT_EQ(shared.resolutionScale[1], 2.0f); // window integer scale: 480 / 240
}

// The "High Performance State" setting starts the idle dispatch only on a device that has GPU
// clocks to keep up; on one that runs on the processor it would only cost the frames time.
TEST_F(WorkloadQueueTest, IdleWorkRunsOnlyWhereTheDeviceHasClocksToKeepUp) {
    for (const bool useful : {true, false}) {
        SCOPED_TRACE(useful ? "GPU device" : "processor device");
        // Each pass has its own backend and queue, with the backend declared first so that it
        // outlives the queue. The fixture's handOver writes to the other queue, so the slot is
        // filled by hand below.
        FakeWorkloadBackend idleBackend;
        idleBackend.shared = &shared;
        Prism::WorkloadQueue idleQueue;
        {
            std::lock_guard lock(shared.configurationMutex);
            shared.userConfig.idleWorkActive = true;
            // Raised again in each pass, since applying a configuration clears the flag.
            shared.userConfigChanged = true;
        }
        // Set before setup, so the queue has the value before it handles its first workload.
        idleQueue.idleWorkUseful = useful;
        idleQueue.setup(&idleBackend, &shared, nullptr);
        Prism::Workload& w = idleQueue.producer().currentWorkloadSlot();
        w.begin(1);
        w.workloadId = 1;
        idleQueue.advanceToNextWorkload();
        idleQueue.waitForWorkloadId(1);
        idleQueue.waitForWorkloadLock();
        EXPECT_EQ(idleQueue.idleWorkActiveValue(), useful);
        if (useful) {
            // Idle dispatches may begin after the workload is finished, so the test waits for the
            // first instead of checking the count once.
            while (idleBackend.idleDispatches.load() == 0) {
                std::this_thread::yield();
            }
        } else {
            EXPECT_EQ(idleBackend.idleDispatches.load(), 0);
        }
    }
}

} // namespace
