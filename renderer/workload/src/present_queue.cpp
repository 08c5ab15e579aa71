// The present ring, the "Prism Present" thread and the frame loop of one present.
#include "prism/workload/present_queue.h"

#include "prism/thread_utils.h"
#include "prism/workload/workload_queue.h"
#include "ring_cursor.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace Prism {

PresentQueue::PresentQueue() = default;

PresentQueue::~PresentQueue() {
    running = false;
    interruptWaits(); // a workload thread waiting here lets go of its present-queue pointer
    {
        std::lock_guard lock(ringMutex);
        ringChanged.notify_all();
    }
    if (shared != nullptr) {
        std::lock_guard lock(shared->countersMutex);
        shared->countersChanged.notify_all();
    }
    if (WorkloadQueue* queue = workloadQueue.load()) {
        queue->interruptWaits();
        queue->setPresentQueue(nullptr);
    }
    if (presentThread.joinable()) {
        presentThread.join();
    }
    std::lock_guard lock(presentedIdMutex);
    presentedIdChanged.notify_all();
}

void PresentQueue::setup(PresentBackend* backendIn, SharedResources* sharedIn, WorkloadQueue* workloadQueueIn) {
    backend = backendIn;
    shared = sharedIn;
    workloadQueue = workloadQueueIn;
    running = true;
    if (workloadQueueIn != nullptr) {
        workloadQueueIn->setPresentQueue(this);
    }
    presentThread = std::thread(&PresentQueue::threadLoop, this);
}

// ---- Producer side -----------------------------------------------------------------------------

uint32_t PresentQueue::currentPresentSlot() const {
    return (writeCursor + 3) & 3;
}

void PresentQueue::advanceToNextPresent() {
    // Full while the slot after the write cursor is the oldest one not yet released.
    advanceRingCursor(writeCursor, ringMutex, ringChanged, running, fullRingWaits, [&] { return readCursor; });
}

void PresentQueue::markPresentReady() {
    markRingSlotReady(readyCursor, writeCursor, ringMutex, ringChanged);
}

void PresentQueue::waitForPresentLock() {
    std::lock_guard lock(presentMutex);
}

void PresentQueue::waitForPresentId(uint64_t id, const std::atomic<bool>* waiterRunning) {
    std::unique_lock lock(presentedIdMutex);
    const uint64_t interrupts = interruptCount;
    presentedIdChanged.wait(lock, [&] {
        return presentedId >= id || !running || interruptCount != interrupts ||
               (waiterRunning != nullptr && !*waiterRunning);
    });
}

void PresentQueue::interruptWaits() {
    std::lock_guard lock(presentedIdMutex);
    interruptCount++;
    presentedIdChanged.notify_all();
}

void PresentQueue::setWorkloadQueue(WorkloadQueue* queue) {
    std::lock_guard lock(workloadQueueMutex);
    workloadQueue = queue;
}

uint32_t PresentQueue::readCursorValue() {
    std::lock_guard lock(ringMutex);
    return readCursor;
}

uint32_t PresentQueue::readyCursorValue() {
    std::lock_guard lock(ringMutex);
    return readyCursor;
}

uint64_t PresentQueue::presentedIdValue() {
    std::lock_guard lock(presentedIdMutex);
    return presentedId;
}

void PresentQueue::publishPresentedId(uint64_t id) {
    std::lock_guard lock(presentedIdMutex);
    presentedId = id;
    presentedIdChanged.notify_all();
}

// ---- Present thread ----------------------------------------------------------------------------

void PresentQueue::countPresent(bool black, uint32_t kind, double acquireMs) {
    statPresents++;
    statBlack += black ? 1 : 0;
    statKinds[kind & 3]++;
    statAcquireTotalMs += acquireMs;
    statAcquireMaxMs = std::max(statAcquireMaxMs, acquireMs);
    if (statPresents < 60) {
        return;
    }
    if (diagnostics.presentLog) {
        std::fprintf(stderr,
                     "[jtn][present] last %d presents: black=%u | notvis=%u ok=%u empty=%u scratch=%u | acquire "
                     "avg=%.1fms max=%.1fms | skipped=%u | at %.0fms\n",
                     60, statBlack, statKinds[0], statKinds[1], statKinds[2], statKinds[3], statAcquireTotalMs / 60.0,
                     statAcquireMaxMs, statSkipped, diagnosticMilliseconds());
    }
    statPresents = statBlack = statSkipped = 0;
    std::fill(std::begin(statKinds), std::end(statKinds), 0u);
    statAcquireTotalMs = statAcquireMaxMs = 0.0;
}

void PresentQueue::threadLoop() {
    setCurrentThreadName("Prism Present");
    backend->threadStarted();
    bool swapChainValid = true;
    bool skippedStale = false; // the entry before was skipped as stale
    while (running) {
        uint32_t slot;
        bool pending;
        uint64_t newerWorkloadId;
        {
            std::unique_lock lock(ringMutex);
            ringChanged.wait(lock, [&] { return writeCursor != readyCursor || !running; });
            if (!running) {
                break;
            }
            slot = readyCursor;
            readyCursor = (slot + 1) & 3;
            // A newer entry already waits: this one is stale.
            pending = writeCursor != readyCursor;
            newerWorkloadId = pending ? presents[readyCursor].workloadId : 0;
            if (diagnostics.luminance) {
                ringLog.writeLine("%.1f,proc,%d,%d,%d\n", diagnosticMilliseconds(), int(slot), int(writeCursor),
                                  int(pending));
            }
        }

        std::lock_guard presentLock(presentMutex);
        Present& entry = presents[slot];
        backend->maintainSwapChain(swapChainValid);
        // A stale entry is skipped, but not two in a row while the newer entry's workload is still
        // drawing: every entry would be stale for as long as the workload thread lags the screen
        // updates (a loaded machine drawing at a large window's size), and the window would keep
        // its old picture while the game goes on. Skipping ahead to a drawn picture costs nothing.
        bool newerDrawn = true;
        {
            std::lock_guard queueLock(workloadQueueMutex);
            if (WorkloadQueue* queue = workloadQueue.load()) {
                queue->waitForWorkloadId(entry.workloadId, &running);
                newerDrawn = queue->processedWorkloadIdValue() >= newerWorkloadId;
            }
        }
        const bool stale = pending && (newerDrawn || !skippedStale);
        skippedStale = stale;
        const bool skip = stale || backend->swapChainEmpty();
        if (!running) {
            break;
        }
        if (skip) {
            statSkipped++;
            {
                std::lock_guard lock(shared->countersMutex);
                PresentCounters& counters = shared->presentCounters[shared->presentCountersIndex];
                counters.presented = counters.count;
                shared->countersChanged.notify_all();
            }
            publishPresentedId(entry.presentId);
        } else {
            present(entry, swapChainValid);
        }
        if (!entry.repeat) {
            if (!entry.fbOperations.empty()) {
                backend->releaseOperationTexture(entry.fbOperations.front());
                entry.fbOperations.clear();
            }
            std::lock_guard lock(ringMutex);
            readCursor = (readCursor + 1) & 3;
            ringChanged.notify_all(); // a producer waiting for a free slot
        }
    }
    backend->threadEnding();
}

void PresentQueue::present(Present& entry, bool& swapChainValid) {
    uint32_t targetRate;
    {
        std::lock_guard lock(shared->configurationMutex);
        targetRate = shared->targetRate;
    }
    const uint32_t sampleCount = backend->sampleCount();
    PresentCounters* counters;
    {
        std::lock_guard lock(shared->countersMutex);
        counters = &shared->presentCounters[shared->presentCountersIndex];
    }

    // The framebuffer operations and the walk over the drawn framebuffers change what the
    // workload thread reads: both run under the list and target locks, in that order.
    std::unique_lock targetLock(shared->renderTargetMutex, std::defer_lock);
    ChosenImage chosen;
    {
        std::lock_guard listLock(shared->framebufferListMutex);
        targetLock.lock();
        chosen = backend->chooseImage(entry);
    }
    uint32_t framesToPresent = 1;
    if (chosen.kind == ChosenImage::Shown && chosen.marked) {
        std::lock_guard lock(shared->countersMutex);
        framesToPresent = counters->count;
    }
    const bool readsOwnTarget = chosen.target != nullptr && !(sampleCount >= 2 && framesToPresent > 1);
    if (!readsOwnTarget) {
        targetLock.unlock();
    }
    if (framesToPresent < 1) {
        // Nothing to show, but the entry was handled: waiters on its id may go on.
        publishPresentedId(entry.presentId);
        return;
    }

    if (diagnostics.presentLog && presentCalls++ % 60 == 0) {
        std::lock_guard lock(shared->countersMutex);
        std::fprintf(stderr,
                     "[jtn][present-loop#%u] framesToPresent=%u counters.count=%u avail=%u target=%p swapValid=%d\n",
                     presentCalls, framesToPresent, counters->count, counters->available,
                     static_cast<void*>(chosen.target), int(swapChainValid));
    }
    const int32_t offset = sampleCount >= 2 ? 0 : -1;
    for (uint32_t i = 0; i < framesToPresent; i++) {
        uint32_t newPresented = 0;
        RenderTarget* target = i == 0 ? chosen.target : nullptr;
        if (framesToPresent >= 2 && (sampleCount >= 2 || i > 0)) {
            const uint32_t idx = static_cast<uint32_t>(static_cast<int32_t>(i) + offset);
            std::unique_lock lock(shared->countersMutex);
            shared->countersChanged.wait(lock, [&] {
                return counters->available > idx || (counters->available == idx && counters->finished) || !running;
            });
            if (counters->available > idx) {
                newPresented = counters->presented + 1;
            } else {
                // No more frames will come.
                framesToPresent = std::min(i + 1, idx);
                newPresented = counters->count;
            }
            target = nullptr;
            if (i < framesToPresent && idx < shared->interpolationTargets.size()) {
                target = shared->interpolationTargets[idx].get();
            }
        } else if (framesToPresent == 1) {
            std::lock_guard lock(shared->countersMutex);
            newPresented = counters->count;
        }

        bool drawn = false;
        uint32_t imageIndex = 0;
        if (i < framesToPresent && swapChainValid) {
            // The acquire may block for a display interval: the workload thread must not wait
            // for the target lock meanwhile. The lock is taken again before the target is read.
            const bool relock = targetLock.owns_lock();
            if (relock) {
                targetLock.unlock();
            }
            const int64_t acquireStart = monotonicNanoseconds();
            swapChainValid = backend->acquire(imageIndex);
            const double acquireMs = nanosecondsToMilliseconds(monotonicNanoseconds() - acquireStart);
            if (relock) {
                targetLock.lock();
            }
            if (swapChainValid) {
                backend->drawFrame(imageIndex, target, entry);
                drawn = true;
                countPresent(target == nullptr, chosen.kind, acquireMs);
            }
        }
        if (targetLock.owns_lock()) {
            targetLock.unlock();
        }
        if (newPresented != 0) {
            std::lock_guard lock(shared->countersMutex);
            counters->presented = newPresented;
            shared->countersChanged.notify_all();
        }
        if (i == 0) {
            publishPresentedId(entry.presentId);
        }
        if (drawn && swapChainValid) {
            const uint32_t gameRate = shared->workloadRate;
            if (lastPresentTime != 0 && targetRate != 0 && targetRate > gameRate) {
                // Each deadline is one period after the last one, so a present that woke late
                // is made up by a shorter wait and the rate stays the target's; counting from
                // the late present instead would lose its lateness every time. A frame that
                // comes after its deadline starts the count again from itself.
                const auto period = static_cast<int64_t>(1000000000u / targetRate);
                int64_t deadline = (lastPresentDeadline != 0 ? lastPresentDeadline : lastPresentTime) + period;
                deadline = std::max(deadline, monotonicNanoseconds());
                sleepUntil(deadline);
                lastPresentDeadline = deadline;
            } else {
                lastPresentDeadline = 0;
            }
            backend->waitForPresent();
            lastPresentTime = monotonicNanoseconds();
            swapChainValid = backend->presentImage(imageIndex);
            presentTimer.logAndRestart();
        }
        if (!running) {
            break;
        }
    }
}

} // namespace Prism
