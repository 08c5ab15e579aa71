// The workload ring, the workload thread's frame loop and the idle thread.
#include "prism/workload/workload_queue.h"

#include "prism/thread_utils.h"
#include "prism/workload/present_queue.h"
#include "ring_cursor.h"
#include "switches.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Prism {

namespace {

// The switch is read once, at the first call; a later change has no effect on the running process.
bool traceEnabled() {
    static const bool enabled = platform::switch_set(WorkloadSwitches::trace);
    return enabled;
}

// Every 61st workload, the first included: its raw triangles, positions, RDP records and pairs.
void traceWorkload(const Workload& w) {
    static int counter = 0;
    // The plain static counter needs no lock, as handleWorkload calls this with workloadMutex
    // held. It is raised before it is printed, so the traced workloads carry the numbers 1, 62,
    // 123 and so on.
    if (counter++ % 61 != 0) {
        return;
    }
    const DrawData& d = w.drawData;
    // Absolute values keep positive and negative coordinates from cancelling out, so a sum of 0
    // means that the first 256 values are all zero.
    auto absSum = [](const std::vector<float>& v) {
        double sum = 0.0;
        for (size_t i = 0; i < std::min<size_t>(256, v.size()); i++)
            sum += std::fabs(v[i]);
        return sum;
    };
    // Reads past the end give 0, so a workload with fewer than two raw vertices can still be
    // printed.
    auto at = [](const std::vector<float>& v, size_t i) { return i < v.size() ? double(v[i]) : 0.0; };
    const std::vector<float>& tri = d.triPosFloats;
    std::fprintf(stderr, "[jtn][rawtris] count=%zu sum=%.1f v0=(%.1f,%.1f,%.1f,%.1f) v1=(%.1f,%.1f,%.1f,%.1f)\n",
                 tri.size() / 4, absSum(tri), at(tri, 0), at(tri, 1), at(tri, 2), at(tri, 3), at(tri, 4), at(tri, 5),
                 at(tri, 6), at(tri, 7));
    uint32_t rdpSum = 0;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(d.rdpParams.data());
    for (size_t i = 0; i < std::min<size_t>(512, d.rdpParams.size() * sizeof(RDPParams)); i++)
        rdpSum += bytes[i];
    std::fprintf(stderr, "[jtn][workload#%d] fbPairs=%d posFloats=%zu posSum=%.1f rdpParams=%zu rdpSum=0x%X\n", counter,
                 int(w.fbPairCount), d.posFloats.size(), absSum(d.posFloats), d.rdpParams.size(), rdpSum);
    for (uint32_t i = 0; i < w.fbPairCount && i < w.fbPairs.size(); i++) {
        const FramebufferPair& p = w.fbPairs[i];
        std::fprintf(stderr,
                     "[jtn]   fbPair[%u]: color=0x%X w=%d fmt=%d siz=%d depth=0x%X calls=%u projs=%u "
                     "clearDepthOnly=%d fillRectOnly=%d drawRect=(%d,%d)-(%d,%d)\n",
                     i, p.colorImage.address, int(p.colorImage.width), int(p.colorImage.fmt), int(p.colorImage.siz),
                     p.depthAddress, p.drawCallCount, p.projectionCount, int(p.clearDepthOnly), int(p.fillRectOnly),
                     p.drawColorRect.left(false), p.drawColorRect.top(false), p.drawColorRect.right(false),
                     p.drawColorRect.bottom(false));
    }
}

bool interpolationSwitchedOff() {
    static const bool off = platform::switch_set(WorkloadSwitches::noInterpolation);
    return off;
}

} // namespace

WorkloadQueue::WorkloadQueue() = default;

WorkloadQueue::~WorkloadQueue() {
    stop();
}

// The pointers and the running flag are set before the threads start: both threads use the
// backend, and a thread that found running false would leave its loop at once.
void WorkloadQueue::setup(WorkloadBackend* backendIn, SharedResources* sharedIn, PresentQueue* presentQueueIn) {
    backend = backendIn;
    shared = sharedIn;
    presentQueue = presentQueueIn;
    running = true;
    if (presentQueueIn != nullptr) {
        presentQueueIn->setWorkloadQueue(this);
    }
    workloadThread = std::thread(&WorkloadQueue::threadLoop, this);
    idleThread = std::thread(&WorkloadQueue::idleThreadLoop, this);
}

// Clears the flag, wakes the waits the two threads can be in, then joins them. It may be called
// again, as the destructor does, because the joins are guarded by joinable().
void WorkloadQueue::stop() {
    running = false;
    {
        // The lock is taken although no guarded value changes. Without it the notification could
        // fall between a waiter's test of running and its going to sleep, and be lost.
        std::lock_guard lock(ringMutex);
        ringChanged.notify_all();
    }
    {
        std::lock_guard lock(idleMutex);
        idleChanged.notify_all();
    }
    if (shared != nullptr) {
        std::lock_guard lock(shared->countersMutex);
        shared->countersChanged.notify_all();
    }
    // Read without presentQueueMutex, because the workload thread may be holding that mutex inside
    // waitForPresentId; taking it here would block before interruptWaits could end that wait.
    PresentQueue* present = presentQueue.load();
    if (present != nullptr) {
        present->interruptWaits();
    }
    if (workloadThread.joinable()) {
        workloadThread.join();
    }
    if (idleThread.joinable()) {
        idleThread.join();
    }
    {
        std::lock_guard lock(idMutex);
        idChanged.notify_all();
    }
    // The present queue lets go of this object only once both threads have ended.
    if (present != nullptr) {
        present->setWorkloadQueue(nullptr);
    }
}

// handleWorkload holds the same mutex while it waits on the present queue, so when this returns
// the workload thread is no longer waiting on the previous queue.
void WorkloadQueue::setPresentQueue(PresentQueue* queue) {
    std::lock_guard lock(presentQueueMutex);
    presentQueue = queue;
}

// ---- Producer side -----------------------------------------------------------------------------

uint32_t WorkloadQueue::currentWorkloadSlot() const {
    // Adding 3 modulo 4 steps back one slot without going below zero: a write cursor of 0 gives
    // slot 3.
    return (writeCursor + 3) & 3;
}

// Blocks the producer while the ring is full. With processedCursor at 0 the oldest pending slot is
// 1, so the ring is full when the write cursor stands at 0. The end of handleWorkload moves
// processedCursor and notifies ringChanged, which frees a slot.
void WorkloadQueue::advanceToNextWorkload() {
    // The ring is full while the slot after the write cursor is the oldest one not processed
    // yet, the one after the slot processed last: the producer would begin it again.
    advanceRingCursor(writeCursor, ringMutex, ringChanged, running, fullRingWaits,
                      [&] { return (processedCursor + 1) & 3; });
}

void WorkloadQueue::markWorkloadReady() {
    markRingSlotReady(readCursor, writeCursor, ringMutex, ringChanged);
}

// Returns once the workload being handled is finished, since handleWorkload holds this mutex from
// start to end. The lock is dropped again at once, so the next workload may start right after.
void WorkloadQueue::waitForWorkloadLock() {
    std::lock_guard lock(workloadMutex);
}

// Returns when the id is reached, the queue stops, the waits are interrupted or the waiter's own
// flag is cleared. It does not report which, so a caller that cares must check. The id is
// published after the first frame of a workload, so later interpolated frames may still be in
// progress.
void WorkloadQueue::waitForWorkloadId(uint64_t id, const std::atomic<bool>* waiterRunning) {
    std::unique_lock lock(idMutex);
    // A count instead of a flag: an interrupt ends the waits that began before it, and nothing has
    // to be reset for later ones. A wait that began at 5 ends when the count becomes 6; one that
    // begins afterwards starts from 6.
    const uint64_t interrupts = interruptCount;
    idChanged.wait(lock, [&] {
        return processedWorkloadId >= id || !running || interruptCount != interrupts ||
               (waiterRunning != nullptr && !*waiterRunning);
    });
}

void WorkloadQueue::interruptWaits() {
    std::lock_guard lock(idMutex);
    interruptCount++;
    idChanged.notify_all();
}

// The slot at the write cursor, which the producer is filling. The queue's own method of the same
// name gives the index of the slot before it.
Workload& WorkloadQueue::Producer::currentWorkloadSlot() {
    return queue.workloads[queue.writeCursor & 3];
}

// The cursor getters lock to read a settled value, but it may be out of date as soon as they
// return.
uint32_t WorkloadQueue::readCursorValue() {
    std::lock_guard lock(ringMutex);
    return readCursor;
}

uint32_t WorkloadQueue::writeCursorValue() {
    std::lock_guard lock(ringMutex);
    return writeCursor;
}

uint32_t WorkloadQueue::processedCursorValue() {
    std::lock_guard lock(ringMutex);
    return processedCursor;
}

bool WorkloadQueue::idleWorkActiveValue() {
    std::lock_guard lock(idleMutex);
    return idleWorkActive;
}

uint64_t WorkloadQueue::processedWorkloadIdValue() {
    std::lock_guard lock(idMutex);
    return processedWorkloadId;
}

// ---- Workload thread ---------------------------------------------------------------------------

void WorkloadQueue::threadLoop() {
    setCurrentThreadName("Prism Workload");
    while (running) {
        uint32_t slot;
        {
            std::unique_lock lock(ringMutex);
            ringChanged.wait(lock, [&] { return writeCursor != readCursor || !running; });
            if (!running) {
                break;
            }
            // The read cursor moves on before the slot is handled. During handling, a write cursor
            // that differs from it therefore means that a newer workload is waiting, which the
            // frame loop tests. The slot itself stays taken until processedCursor advances.
            slot = readCursor;
            readCursor = (readCursor + 1) & 3;
        }
        handleWorkload(slot);
    }
}

void WorkloadQueue::handleWorkload(uint32_t slot) {
    // Held for the whole workload, including its waits; waitForWorkloadLock relies on this.
    std::lock_guard workloadLock(workloadMutex);
    Workload& w = workloads[slot];
    if (traceEnabled()) {
        traceWorkload(w);
    }

    // The present of the previous screen update must have been handled: the workload draws over
    // the framebuffers that present may still be reading.
    {
        std::lock_guard queueLock(presentQueueMutex);
        if (PresentQueue* present = presentQueue.load()) {
            present->waitForPresentId(w.presentId, &running);
        }
    }
    // The wait also ends on shutdown, and then the earlier present may not have been handled, so
    // nothing is drawn.
    if (!running) {
        return;
    }

    const ElapsedTimer elapsed;
    workloadTimer.start();
    // Comes before the histories, keys and targets are set up, because it may discard the render
    // targets.
    updateConfiguration(w, configuration);

    // Frame histories: a paused workload that is already the current history's keeps both.
    MotionFrame& shown = frameHistories[currentHistoryIndex];
    const bool keepHistories = w.paused && (shown.workloadIndices.empty() || shown.workloadIndices.front() == slot);
    if (!keepHistories) {
        // The two histories swap roles: with current at 0, previous becomes 0 and current becomes
        // 1, to be rebuilt below. A paused workload drawn repeatedly would otherwise overwrite the
        // real previous frame with itself.
        previousHistoryIndex = currentHistoryIndex;
        currentHistoryIndex = 1 - currentHistoryIndex;
    }
    MotionFrame& current = frameHistories[currentHistoryIndex];
    MotionFrame& previous = frameHistories[previousHistoryIndex];
    current.build(ring(), &slot, 1);
    // The game editor's free camera stands in for the frame's first perspective camera.
    const FreeCameraBlock& freeCamera = w.debuggerView.freeCamera;
    CameraOverride& cameraOverride = current.cameraOverrides[slot % MotionFrame::RingSize];
    cameraOverride.enabled = freeCamera.freeCameraEnabled ? 1 : 0;
    cameraOverride.groupIndex = 0;
    cameraOverride.view = freeCamera.cameraView;
    cameraOverride.projection = freeCamera.cameraProjection;

    // Drawn framebuffers, newest first, and the pair to interpolate: the newest drawn pair whose
    // framebuffer was shown last.
    RenderTargetKey interpolationKey;
    int32_t interpolationPairIndex = -1;
    {
        std::lock_guard lock(shared->framebufferListMutex);
        shared->drawnFramebuffers.clear();
        shared->drawnFramebufferSet.clear();
        const uint32_t pairCount = std::min<uint32_t>(w.fbPairCount, static_cast<uint32_t>(w.fbPairs.size()));
        // Counts down without an unsigned wrap: three pairs give 2, 1, 0, and no pairs give no
        // pass at all.
        for (uint32_t i = pairCount; i-- > 0;) {
            const FramebufferPair& pair = w.fbPairs[i];
            const bool ok = pair.checkBlenderModes();
            const uint32_t address = pair.colorImage.address;
            // Each address is decided by its newest drawn pair. A pair that drew nothing is passed
            // over without claiming the address, so an older pair can still stand for it.
            if (pair.drawColorRect.isEmpty() || shared->drawnFramebufferSet.count(address) != 0) {
                continue;
            }
            if (ok) {
                shared->drawnFramebuffers.push_back(address);
            }
            // Also done when the blender check failed: the address stays out of the list, and
            // older pairs on it are skipped as well.
            shared->drawnFramebufferSet.insert(address);
            if (ok && interpolationKey.isEmpty() && backend->isDisplayedFramebuffer(address)) {
                interpolationKey = RenderTargetKey(address, pair.colorImage.width, pair.colorImage.siz, 1);
                interpolationPairIndex = static_cast<int32_t>(i);
            }
        }
    }

    // Frame count.
    const uint32_t sourceRate = w.rate;
    MatchFlags flags;
    // The plan used when there is no target rate; otherwise it is replaced below, once the frames
    // are matched.
    FramePlan plan = rateConverter.plan(sourceRate, 0, false);
    if (configuration.targetRate != 0) {
        matchingTimer.clear();
        matchingTimer.start();
        backend->matchFrames(ring(), current, previous, flags);
        matchingTimer.end();
        matchingTimer.log();
        const bool canInterpolate = !w.paused && !interpolationKey.isEmpty() && !interpolationSwitchedOff();
        plan = rateConverter.plan(sourceRate, configuration.targetRate, canInterpolate);
    }
    shared->workloadRate = w.rate;
    // The code below relies on at least one frame: with 0, n - 1 would wrap around and the time
    // per frame would divide by zero.
    const uint32_t n = plan.frames;
    const uint32_t sampleCount = backend->sampleCount();

    // Present counters: a new screen update starts a new set in the other record.
    bool newSet = false;
    uint32_t oldIndex;
    uint32_t newIndex;
    {
        std::unique_lock lock(shared->countersMutex);
        oldIndex = shared->presentCountersIndex;
        newIndex = oldIndex;
        // Several workloads can belong to one screen update. The first of them switches to the
        // other of the two records, so the present thread can finish the old set while the new one
        // fills. A later one reuses the current record, and if it interpolates it first waits
        // until the frames already offered are shown or finds that none has been shown yet.
        if (w.presentId != lastPresentId) {
            newSet = true;
            newIndex = 1 - oldIndex;
            shared->presentCountersIndex = newIndex;
            lastPresentId = w.presentId;
        } else if (plan.interpolating) {
            const PresentCounters& old = shared->presentCounters[oldIndex];
            shared->countersChanged.wait(
                lock, [&] { return old.presented == 0 || old.presented >= old.available || !running; });
        }
        PresentCounters& fresh = shared->presentCounters[newIndex];
        fresh.finished = 0;
        fresh.presented = 0;
        fresh.available = 0;
        fresh.count = n;
        shared->countersChanged.notify_all();
    }
    // Without multisampling the first interpolated frame is drawn without a separate target, so
    // three frames need two; with two or more samples they need three.
    const uint32_t needed = (!plan.interpolating || sampleCount < 2) ? n - 1 : n;
    if (needed > 0 && shared->interpolationTargets.size() < needed) {
        // The present thread reads the list under the counters mutex.
        std::lock_guard lock(shared->countersMutex);
        backend->growInterpolationTargets(needed, interpolationKey);
    }

    // Frame loop.
    const int64_t frameDuration = sourceRate != 0 ? 1000000 / sourceRate : 0;
    const int64_t startTime = elapsed.elapsedMicroseconds();
    // The time spent since the timer started, waits included, is taken off the budget. At rate 20
    // with 5000 used, 45000 of 50000 remain, or 15000 for each of three frames. An overrun makes
    // the share negative, and then the frames after the first are dropped.
    const int64_t remaining = frameDuration - startTime;
    const int64_t perFrame = remaining / static_cast<int64_t>(n);
    uint32_t t = 0;
    uint32_t framesDone = 0;
    int64_t frameTimeSum = 0;
    bool dropped = false;
    bool stop = false;
    for (uint32_t k = 0; k < n; k++) {
        if (stop || !running) {
            break;
        }
        // The first frame is exempt, so the workload itself gets drawn however late it is. With
        // 15000 per frame, frame 2 is dropped if more than 30000 have passed, or if an average
        // frame would no longer fit into what remains.
        if (k > 0 && frameDuration != 0) {
            const int64_t e = elapsed.elapsedMicroseconds() - startTime;
            const int64_t average = framesDone != 0 ? frameTimeSum / framesDone : 0;
            if (e > static_cast<int64_t>(k) * perFrame || average + e > remaining) {
                // The dropped frame is reported to the rate converter, while t stays where it is,
                // so the targets in use remain consecutive.
                rateConverter.drop(1);
                dropped = true;
                continue;
            }
        }

        FrameRequest request;
        request.slot = slot;
        request.workload = &w;
        request.current = &current;
        request.previous = &previous;
        request.configuration = &configuration;
        request.delta = plan.delta;
        request.interpolationKey = interpolationKey;
        request.interpolationPairIndex = interpolationPairIndex;
        request.flags = flags;
        request.ubershadersOnly = ubershadersOnly.load();
        request.ring = ring();
        uint64_t nextConsumed = rateConverter.consumed;
        bool usedTarget = false;
        if (plan.interpolating) {
            const FrameWeights weights = rateConverter.interpolatedWeights();
            request.first = weights.first;
            request.second = weights.second;
            nextConsumed = weights.nextConsumed;
            // The same condition as in the count of needed targets and in the publishing step
            // below; the three have to agree.
            if (k != 0 || sampleCount >= 2) {
                {
                    std::lock_guard lock(shared->countersMutex);
                    if (t < shared->interpolationTargets.size()) {
                        request.target = shared->interpolationTargets[t].get();
                    }
                }
                request.targetNumber = t + 1;
                usedTarget = true;
                if (newSet) {
                    // The present thread may still be showing target t of the previous set.
                    std::unique_lock lock(shared->countersMutex);
                    const PresentCounters& old = shared->presentCounters[oldIndex];
                    if (old.available != 0 && t < old.available) {
                        // Target t is free once more than t frames of the old set are presented.
                        // With t = 1 and one frame presented it is still in use, so the thread
                        // waits for the second and tells the rate converter that it was held up.
                        if (old.presented <= t) {
                            rateConverter.waitedForPresent = true;
                        }
                        shared->countersChanged.wait(lock, [&] { return old.presented > t || !running; });
                    }
                }
            }
        } else if (w.paused) {
            // The debugger's weight blends the two histories and the parts add up to 1: a weight
            // of 0.25 gives 0.75 and 0.25.
            request.first = 1.0f - w.debuggerView.interpolationWeight;
            request.second = w.debuggerView.interpolationWeight;
        }

        const int64_t before = elapsed.elapsedMicroseconds();
        {
            // Keeps the idle thread's dispatch from running at the same time as the workload's.
            std::lock_guard submitLock(submitMutex);
            backend->processWorkload(request);
        }
        const int64_t after = elapsed.elapsedMicroseconds();

        // Published after the first frame, so a waiter in waitForWorkloadId does not have to sit
        // through the interpolated ones.
        if (k == 0) {
            std::lock_guard lock(idMutex);
            processedWorkloadId = w.workloadId;
            idChanged.notify_all();
        }
        if (plan.interpolating && (k != 0 || sampleCount >= 2)) {
            const bool more = k + 1 < n;
            bool newer;
            {
                // The ring lock is released before the counters lock is taken, so the two are not
                // nested. A workload that arrives in between is noticed at the next frame.
                std::lock_guard lock(ringMutex);
                newer = writeCursor != readCursor;
            }
            std::lock_guard lock(shared->countersMutex);
            PresentCounters& fresh = shared->presentCounters[newIndex];
            fresh.finished = more && newer;
            fresh.available += 1;
            if (more && newer) {
                // The rest of this workload's frames are given up for the newer workload.
                nextConsumed += static_cast<uint64_t>(n - k - 1) * sourceRate;
            }
            shared->countersChanged.notify_all();
            stop = more && newer;
        }
        frameTimeSum += after - before;
        framesDone += 1;
        rateConverter.consume(nextConsumed);
        if (usedTarget) {
            // Moves on only when a frame took a target, so t can lag behind k.
            t += 1;
        }
    }
    // After drops, fewer frames become available than count announced. Marking the set finished
    // tells the present thread not to expect the rest.
    if (dropped && !stop) {
        std::lock_guard lock(shared->countersMutex);
        shared->presentCounters[newIndex].finished = 1;
        shared->countersChanged.notify_all();
    }

    {
        std::lock_guard lock(shared->configurationMutex);
        if (shared->userConfigChanged) {
            shared->userConfigApplied = true;
            shared->userConfigChanged = false;
        }
    }
    // A paused workload leaves processedCursor alone, so its slot still counts as unprocessed and
    // the producer cannot reuse it.
    if (!w.paused) {
        std::lock_guard lock(ringMutex);
        processedCursor = (processedCursor + 1) & 3;
        ringChanged.notify_all();
    }
    workloadTimer.end();
    workloadTimer.log();
    workloadTimer.clear();
}

// Takes the shared settings under one lock, computes the workload's configuration from them and
// publishes the scale and target rate. What must happen afterwards is carried out of the lock in
// three local flags.
void WorkloadQueue::updateConfiguration(const Workload& w, WorkloadConfiguration& config) {
    bool discard;
    bool userChanged;
    bool idleActive;
    {
        std::lock_guard lock(shared->configurationMutex);
        const bool sizeChanged = shared->swapChainSizeChanged;
        // Read and cleared under the same lock, so a resize reported later is kept for the next
        // workload.
        shared->swapChainSizeChanged = false;
        ConfigurationInputs inputs;
        inputs.user = &shared->userConfig;
        inputs.emulator = &shared->emulatorConfig;
        inputs.swapChainWidth = shared->swapChainWidth;
        inputs.swapChainHeight = shared->swapChainHeight;
        inputs.displayRefreshRate = shared->displayRefreshRate;
        inputs.viHeight = w.viSize[1];
        computeWorkloadConfiguration(inputs, config);
        shared->resolutionScale[0] = config.resolutionScale[0];
        shared->resolutionScale[1] = config.resolutionScale[1];
        shared->targetRate = config.targetRate;
        discard = sizeChanged || shared->discardFramebuffers;
        shared->discardFramebuffers = false;
        userChanged = shared->userConfigChanged;
        idleActive = shared->userConfig.idleWorkActive && idleWorkUseful.load();
    }
    // Waits and the other locks come after the configuration lock is released: the present
    // thread takes that lock at every present.
    if (discard) {
        {
            std::unique_lock lock(shared->countersMutex);
            // The present thread may still be showing interpolated frames of the current set, so
            // their targets are destroyed only once all offered frames are presented, or on
            // shutdown.
            shared->countersChanged.wait(lock, [&] {
                const PresentCounters& c = shared->presentCounters[shared->presentCountersIndex];
                return c.presented >= c.available || !running;
            });
        }
        std::lock_guard listLock(shared->framebufferListMutex);
        std::lock_guard targetLock(shared->renderTargetMutex);
        backend->discardTargets();
        // Taken last, inside the other two locks. The wait above has already released it, so it is
        // not held while the list and target locks are acquired.
        std::lock_guard countersLock(shared->countersMutex);
        shared->interpolationTargets.clear();
    }
    if (userChanged) {
        std::lock_guard lock(idleMutex);
        // The idle thread reads this flag under the same mutex; the notification wakes it if it
        // was asleep with idle work off.
        idleWorkActive = idleActive;
        idleChanged.notify_all();
    }
}

// ---- Idle thread -------------------------------------------------------------------------------

void WorkloadQueue::idleThreadLoop() {
    setCurrentThreadName("Prism Idle");
    while (running) {
        {
            std::unique_lock lock(idleMutex);
            idleChanged.wait(lock, [&] { return idleWorkActive || !running; });
        }
        // Idle work gives way: if the workload thread is submitting, the round is skipped instead
        // of waiting. Running is tested again because the wait above also ends on shutdown.
        if (running && submitMutex.try_lock()) {
            backend->idleDispatch();
            submitMutex.unlock();
        }
        // Sleeps after skipped rounds too, so the loop does not spin while a long submission holds
        // the mutex.
        sleepMilliseconds(1);
    }
}

} // namespace Prism
