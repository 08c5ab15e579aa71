// The present ring: skipping stale entries, the full ring, repeats, interpolated sets, pacing, and
// the target lock left free while a swap-chain image is acquired.
#include "fake_backends.h"

#include "quorix_testing/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using prism_workload_testing::FakePresentBackend;

class PresentQueueTest : public ::testing::Test {
protected:
    // Fills the entry at the write cursor and hands it over.
    void write(uint64_t presentId) {
        Prism::Present& p = queue.writeEntry();
        p.presentId = presentId;
        p.repeat = false;
        queue.advanceToNextPresent();
    }
    // Returns when the entry with this id was handled and the thread is between entries.
    void settle(uint64_t presentId) {
        queue.waitForPresentId(presentId);
        queue.waitForPresentLock();
    }

    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scopedClock{clock};
    Prism::SharedResources shared;
    FakePresentBackend backend;
    Prism::PresentQueue queue;
};

TEST_F(PresentQueueTest, StaleEntryIsSkippedButReleased) {
    shared.presentCounters[0].count = 1;
    write(1);
    write(2);
    queue.setup(&backend, &shared, nullptr);
    settle(2);
    EXPECT_EQ(queue.readCursorValue(), 2u);
    const auto drawn = backend.drawnFrames();
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].presentId, 2u);
    std::lock_guard lock(shared.countersMutex);
    EXPECT_EQ(shared.presentCounters[0].presented, 1u);
}

// The present thread reads the chosen target under the target lock, but waits for the
// swap-chain image without it, so the workload thread is never held by the display.
TEST_F(PresentQueueTest, SwapChainImageIsAcquiredWithoutTheTargetLock) {
    Prism::RenderTarget target(0x100000, Prism::RenderTarget::Color, Prism::Multisampling(), false);
    backend.chosen.kind = Prism::ChosenImage::Shown;
    backend.chosen.target = &target;
    backend.lockProbe = &shared;
    shared.presentCounters[0].count = 1;
    queue.setup(&backend, &shared, nullptr);
    write(1);
    settle(1);
    ASSERT_EQ(backend.drawnFrames().size(), 1u);
    EXPECT_EQ(backend.acquiresUnderTargetLock.load(), 0);
    EXPECT_EQ(backend.drawsUnderTargetLock.load(), 1);
}

TEST_F(PresentQueueTest, FourthAdvanceWaitsForARelease) {
    backend.gate.close();
    queue.setup(&backend, &shared, nullptr);
    write(1);
    backend.gate.waitForArrivals(1); // the thread holds slot 0
    write(2);
    write(3);
    std::thread producer([&] { write(4); });
    while (queue.fullRingWaits.load() == 0) {
        std::this_thread::yield();
    }
    EXPECT_EQ(queue.readCursorValue(), 0u);
    backend.gate.release();
    producer.join();
    // It slept through the wait: one wait, not one for each turn it would take spinning.
    EXPECT_EQ(queue.fullRingWaits.load(), 1u);
    settle(4);
    EXPECT_EQ(queue.readCursorValue(), 0u);
}

TEST_F(PresentQueueTest, RepeatShowsTheLastSlotAgainWithoutReleasingIt) {
    queue.setup(&backend, &shared, nullptr);
    for (uint64_t id = 1; id <= 3; id++) {
        write(id);
        settle(id);
    }
    EXPECT_EQ(queue.readCursorValue(), 3u);
    Prism::Present& last = queue.entry(queue.currentPresentSlot());
    EXPECT_EQ(queue.currentPresentSlot(), 2u);
    last.presentId = 4;
    last.repeat = true;
    queue.markPresentReady();
    settle(4);
    EXPECT_EQ(queue.readCursorValue(), 3u);
    const auto drawn = backend.drawnFrames();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[3].presentId, 4u);
}

TEST_F(PresentQueueTest, InterpolatedSetStopsWhenTheWorkloadFinishesEarly) {
    Prism::RenderTarget own(0x100000, 1, Prism::Multisampling(), false);
    shared.interpolationTargets.push_back(std::make_unique<Prism::RenderTarget>(1, 1, Prism::Multisampling(), false));
    shared.interpolationTargets.push_back(std::make_unique<Prism::RenderTarget>(1, 1, Prism::Multisampling(), false));
    Prism::PresentCounters& c = shared.presentCounters[0];
    c.count = 3;
    c.available = 1;
    c.finished = 1;
    backend.chosen.kind = Prism::ChosenImage::Shown;
    backend.chosen.marked = true;
    backend.chosen.target = &own;
    queue.setup(&backend, &shared, nullptr);
    write(1);
    settle(1);
    const auto drawn = backend.drawnFrames();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].source, &own);
    EXPECT_EQ(drawn[1].source, shared.interpolationTargets[0].get());
    std::lock_guard lock(shared.countersMutex);
    EXPECT_EQ(c.presented, 3u);
}

TEST_F(PresentQueueTest, PacingSleepsOnlyAboveTheGameRate) {
    std::vector<int64_t> deadlines;
    queue.sleepUntil = [&](int64_t deadline) {
        deadlines.push_back(deadline);
        clock.set(deadline);
    };
    shared.workloadRate = 60;
    shared.targetRate = 120;
    queue.setup(&backend, &shared, nullptr);
    const int64_t first = clock.now_ns();
    write(1);
    settle(1);
    clock.advance(1000);
    write(2);
    settle(2);
    ASSERT_EQ(deadlines.size(), 1u);
    EXPECT_EQ(deadlines[0], first + 8333333);

    {
        std::lock_guard lock(shared.configurationMutex);
        shared.targetRate = 60;
    }
    write(3);
    settle(3);
    EXPECT_EQ(deadlines.size(), 1u);
    EXPECT_EQ(backend.presents.load(), 3);
}

// Wake-ups that land late do not slow the rate: each deadline is one period after the last, and
// only a frame that comes after its deadline starts the count again from itself.
TEST_F(PresentQueueTest, PacingMakesUpForLateWakeUps) {
    constexpr int64_t period = 16666666; // 60 presents a second
    std::vector<int64_t> deadlines;
    int64_t lateness = 1000000;
    queue.sleepUntil = [&](int64_t deadline) {
        deadlines.push_back(deadline);
        clock.set(deadline + lateness);
    };
    shared.workloadRate = 0;
    shared.targetRate = 60;
    queue.setup(&backend, &shared, nullptr);
    const int64_t first = clock.now_ns();
    for (uint64_t id = 1; id <= 4; id++) {
        write(id);
        settle(id);
    }
    ASSERT_EQ(deadlines.size(), 3u);
    EXPECT_EQ(deadlines[0], first + period);
    EXPECT_EQ(deadlines[1], first + 2 * period);
    EXPECT_EQ(deadlines[2], first + 3 * period);

    // Two periods late: no wait, and the next deadline counts from that frame.
    lateness = 0;
    clock.advance(2 * period);
    const int64_t late = clock.now_ns();
    write(5);
    settle(5);
    write(6);
    settle(6);
    ASSERT_EQ(deadlines.size(), 5u);
    EXPECT_EQ(deadlines[3], late);
    EXPECT_EQ(deadlines[4], late + period);
}

} // namespace

namespace {

// A waiter whose owner stopped it and interrupted the waits before it began to wait is let go by
// its own stop flag: the interrupt it came too late for cannot hold it (the workload thread's wait
// when its queue stops, which the thread's join would otherwise wait on for ever).
TEST_F(PresentQueueTest, AWaiterStoppedBeforeItWaitsIsLetGoByItsOwnFlag) {
    queue.setup(&backend, &shared, nullptr);
    const std::atomic<bool> waiterRunning{false};
    queue.interruptWaits();
    queue.waitForPresentId(1000, &waiterRunning); // never presented: only the flag ends the wait
    SUCCEED();
}

TEST(QueuePairTest, WorkloadAndPresentThreadsWaitForEachOtherAndStopInEitherOrder) {
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scopedClock{clock};
    for (bool presentFirst : {false, true}) {
        SCOPED_TRACE(presentFirst ? "present queue destroyed first" : "workload queue destroyed first");
        Prism::SharedResources shared;
        prism_workload_testing::FakeWorkloadBackend workloadBackend;
        workloadBackend.shared = &shared;
        prism_workload_testing::FakePresentBackend presentBackend;
        auto workloads = std::make_unique<Prism::WorkloadQueue>();
        auto presents = std::make_unique<Prism::PresentQueue>();
        workloads->setup(&workloadBackend, &shared, presents.get());
        presents->setup(&presentBackend, &shared, workloads.get());

        // Workload 1 waits for present 0 (none yet: id 0 is reached); present 1 shows workload 1.
        Prism::Workload& w = workloads->producer().currentWorkloadSlot();
        w.workloadId = 1;
        w.presentId = 0;
        workloads->advanceToNextWorkload();
        Prism::Present& p = presents->writeEntry();
        p.presentId = 1;
        p.workloadId = 1;
        presents->advanceToNextPresent();
        presents->waitForPresentId(1);
        EXPECT_EQ(workloads->processedWorkloadIdValue(), 1u);

        // A workload that waits for a present that never comes, and a present that waits for a
        // workload that never comes: destruction must end both waits.
        Prism::Workload& late = workloads->producer().currentWorkloadSlot();
        late.workloadId = 2;
        late.presentId = 5;
        workloads->advanceToNextWorkload();
        Prism::Present& early = presents->writeEntry();
        early.presentId = 2;
        early.workloadId = 9;
        presents->advanceToNextPresent();
        if (presentFirst) {
            presents.reset();
            workloads.reset();
        } else {
            workloads.reset();
            presents.reset();
        }
    }
}

// Of stale entries whose newer ones still wait for their workloads, no two in a row are skipped:
// skipped, every entry would be while the workload thread lags the screen updates, and the window
// would keep its old picture. Each workload is held until the present before its own was handled,
// as the workload thread holds a workload until the present it follows.
TEST(QueuePairTest, NoTwoStaleEntriesInARowAreSkippedWhileTheNewerPicturesAreStillToCome) {
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scopedClock{clock};
    Prism::SharedResources shared;
    shared.presentCounters[0].count = 1;
    prism_workload_testing::FakeWorkloadBackend workloadBackend;
    workloadBackend.shared = &shared;
    prism_workload_testing::FakePresentBackend presentBackend;
    Prism::WorkloadQueue workloads;
    Prism::PresentQueue presents;
    workloads.setup(&workloadBackend, &shared, &presents);
    for (uint64_t id = 1; id <= 3; id++) {
        Prism::Workload& w = workloads.producer().currentWorkloadSlot();
        w.workloadId = id;
        w.presentId = id - 1;
        workloads.advanceToNextWorkload();
        Prism::Present& p = presents.writeEntry();
        p.presentId = id;
        p.workloadId = id;
        p.repeat = false;
        presents.advanceToNextPresent();
    }
    presents.setup(&presentBackend, &shared, &workloads);
    presents.waitForPresentId(3);
    presents.waitForPresentLock();
    const auto drawn = presentBackend.drawnFrames();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].presentId, 2u); // 1 skipped, 2 drawn though 3 waits
    EXPECT_EQ(drawn[1].presentId, 3u);
}

} // namespace

// The image choice walks every stored VI entry by ring slot, oldest or newest alike.
TEST(VIHistoryTest, StoredEntriesAreReachableBySlot) {
    Prism::VIHistory history;
    for (uint32_t origin : {0x100u, 0x200u, 0x300u, 0x400u}) {
        Prism::VI vi;
        vi.origin = origin;
        history.pushVI(vi, origin / 0x100);
        history.pushFrameInterval(origin / 0x100);
    }
    // Four pushes into three slots starting after slot 0: 0x400 overwrote 0x100 in slot 1.
    EXPECT_EQ(history.currentIndex(), 1u);
    EXPECT_EQ(history.entry(0).vi.origin, 0x300u);
    EXPECT_EQ(history.entry(1).vi.origin, 0x400u);
    EXPECT_EQ(history.entry(2).vi.origin, 0x200u);
    EXPECT_EQ(history.entry(2).extra, 2u);
    EXPECT_EQ(history.entry(4).vi.origin, history.entry(1).vi.origin); // taken mod 3
    EXPECT_EQ(history.frameInterval(1), 4u);
    EXPECT_EQ(&history.entry(history.currentIndex()), &history.current());
}
