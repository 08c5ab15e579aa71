// The workload queue: a four-slot ring of workloads between the display-list thread (the
// producer) and the "Prism Workload" thread, which turns each handed-over workload into one or
// more displayed frames; and the "Prism Idle" thread, which keeps the GPU clocked up between
// frames while the user asks for it. The GPU work itself goes through a WorkloadBackend.
//
// Cursors: the producer fills `writeCursor` and hands it over by advancing; the workload thread
// takes `readCursor`; `processedCursor` is the slot processed last. The producer may run up to
// three slots ahead.
#pragma once

#include "prism/gpu/render_target_manager.h"
#include "prism/hle/services.h"
#include "prism/hle/workload.h"
#include "prism/motion/motion_frame.h"
#include "prism/timers.h"
#include "prism/workload/frame_rate.h"
#include "prism/workload/shared_resources.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

namespace Prism {

class PresentQueue;

// Which per-frame uploads and processors the frame matching asks for.
struct MatchFlags {
    bool uploaded = false;
    bool tilesChanged = false;
    bool lookAtChanged = false;
};

// One displayed frame of a workload, as handed to the backend's processWorkload.
struct FrameRequest {
    uint32_t slot = 0;
    Workload* workload = nullptr;
    std::span<Workload> ring; // the queue's four workloads, which the histories list
    MotionFrame* current = nullptr;
    MotionFrame* previous = nullptr;
    const WorkloadConfiguration* configuration = nullptr;
    float second = 1.0f;        // end of the frame's interval: the interpolation weight
    float first = 0.0f;         // start of the interval
    float delta = 1.0f / 30.0f; // seconds per displayed frame
    RenderTargetKey interpolationKey;
    int32_t interpolationPairIndex = -1;
    RenderTarget* target = nullptr; // the interpolation target, or null for the pair's own
    uint32_t targetNumber = 0;      // 0 = the pair's own target
    MatchFlags flags;
    bool ubershadersOnly = false; // draw with the ubershader even where a specialised pipeline exists
};

// The GPU side of processing. Every call comes from the workload thread, except idleDispatch,
// which comes from the idle thread with the submit mutex held.
class WorkloadBackend {
public:
    virtual ~WorkloadBackend() = default;
    // Frame matching of `current` against `previous`; fills the flags.
    virtual void matchFrames(std::span<Workload> ring, MotionFrame& current, MotionFrame& previous,
                             MatchFlags& flags) = 0;
    // True when the framebuffer at this colour address bears the displayed mark.
    virtual bool isDisplayedFramebuffer(uint32_t colorAddress) = 0;
    // The render target manager's sample count.
    virtual uint32_t sampleCount() = 0;
    // Grows the shared interpolation targets to `needed` entries named after the key's address.
    virtual void growInterpolationTargets(uint32_t needed, const RenderTargetKey& key) = 0;
    // Records, submits and waits for one frame; called with the submit mutex held.
    virtual void processWorkload(const FrameRequest& request) = 0;
    // Drops every render target, framebuffer storage and tile copy. Called with the
    // framebuffer-list and the render-target mutexes held.
    virtual void discardTargets() = 0;
    // One empty compute dispatch on the workload worker, submitted and waited for.
    virtual void idleDispatch() = 0;
};

class WorkloadQueue {
public:
    WorkloadQueue();
    // Stops and joins both threads.
    ~WorkloadQueue();
    WorkloadQueue(const WorkloadQueue&) = delete;
    WorkloadQueue& operator=(const WorkloadQueue&) = delete;

    // Starts the workload and idle threads. None of the pointers is owned; the backend and the
    // shared resources must outlive the queue. `presentQueue` may be null (then no present is
    // waited for); the two queues detach from each other when either stops. Throws
    // std::system_error when a thread cannot be started.
    void setup(WorkloadBackend* backend, SharedResources* shared, PresentQueue* presentQueue);

    // Producer side (display-list thread).
    // The slot handed over last: writeCursor - 1, 3 for 0. Reads the cursor without the lock.
    uint32_t currentWorkloadSlot() const;
    // Busy-waits while the ring is full, then hands the slot at the write cursor over.
    void advanceToNextWorkload();
    // Hands the last handed-over workload to the workload thread once more (re-present).
    void markWorkloadReady();
    // Returns when the workload thread is between workloads.
    void waitForWorkloadLock();
    // Returns when a workload with an id of at least `id` had its first frame recorded, or the
    // queue stopped, or interruptWaits was called, or `waiterRunning` (the waiting thread's own
    // stop flag, if given) is clear: a waiter whose owner clears its flag before interrupting is
    // let go even when it begins to wait after the interrupt.
    void waitForWorkloadId(uint64_t id, const std::atomic<bool>* waiterRunning = nullptr);
    // Wakes every waitForWorkloadId so the waiter can look at its own stop flag.
    void interruptWaits();
    // Replaces the present queue the workload thread waits on (null: none); returns once the
    // thread no longer uses the old one. A present queue calls it with null when it stops.
    void setPresentQueue(PresentQueue* queue);
    // The display-list state's view of this queue.
    WorkloadQueueInterface& producer() { return producerAdapter; }

    Workload& workload(uint32_t slot) { return workloads[slot & 3]; }
    std::span<Workload> ring() { return workloads; }

    // Cursor and id snapshots, under their locks.
    uint32_t readCursorValue();
    uint32_t writeCursorValue();
    uint32_t processedCursorValue();
    uint64_t processedWorkloadIdValue();
    // Whether the idle thread dispatches its empty work now, under its lock.
    bool idleWorkActiveValue();

    // The idle dispatch keeps a GPU from lowering its clocks between frames. A device that runs
    // on the processor has no such clocks: the dispatch would only take processor time from the
    // frames, so the application clears this for one and the setting then starts no idle work.
    std::atomic<bool> idleWorkUseful{true};

    // Spins of the producer's advance on a full ring (diagnostics).
    std::atomic<uint64_t> fullRingWaits{0};
    std::atomic<bool> ubershadersOnly{false};
    std::atomic<bool> ubershadersVisible{false};

    ProfilingTimer rendererCpuTimer{120};
    ProfilingTimer rendererGpuTimer{120};
    ProfilingTimer matchingTimer{120};
    ProfilingTimer workloadTimer{120};

private:
    class Producer final : public WorkloadQueueInterface {
    public:
        explicit Producer(WorkloadQueue& queue) : queue(queue) {}
        Workload& currentWorkloadSlot() override;
        // The State calls this on the workload it is about to hand over; the cursor moves in
        // advanceToNextWorkload.
        void markWorkloadReady(Workload&) override {}
        void advanceToNextWorkload() override { queue.advanceToNextWorkload(); }
        void waitForWorkloadId(uint64_t id) override { queue.waitForWorkloadId(id); }

    private:
        WorkloadQueue& queue;
    };

    void threadLoop();
    void idleThreadLoop();
    void handleWorkload(uint32_t slot);
    void updateConfiguration(const Workload& w, WorkloadConfiguration& config);
    void stop();

    std::array<Workload, 4> workloads;
    uint32_t readCursor = 0;
    uint32_t writeCursor = 0;
    uint32_t processedCursor = 3;
    std::mutex ringMutex;
    std::condition_variable ringChanged;
    uint64_t processedWorkloadId = 0;
    uint64_t interruptCount = 0;
    uint64_t lastPresentId = 0;
    std::mutex idMutex;
    std::condition_variable idChanged;
    std::thread workloadThread;
    std::thread idleThread;
    bool idleWorkActive = false;
    std::mutex idleMutex;
    std::condition_variable idleChanged;
    std::mutex submitMutex;
    std::mutex workloadMutex;
    std::atomic<bool> running{false};

    std::array<MotionFrame, 2> frameHistories;
    uint32_t previousHistoryIndex = 1;
    uint32_t currentHistoryIndex = 0;

    // Workload-thread state kept across workloads.
    WorkloadConfiguration configuration;
    RateConverter rateConverter;

    WorkloadBackend* backend = nullptr;
    SharedResources* shared = nullptr;
    std::mutex presentQueueMutex; // held while the workload thread uses presentQueue
    std::atomic<PresentQueue*> presentQueue{nullptr};
    Producer producerAdapter{*this};
};

} // namespace Prism
