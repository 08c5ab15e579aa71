// The present queue: a four-slot ring of screen updates from the display-list thread to the
// "Prism Present" thread, which shows the newest ready entry (skipping stale ones), repeats the
// last one on request, and paces interpolated frames to the target present rate. Drawing onto the
// swap chain goes through a PresentBackend.
//
// Cursors: the producer fills `writeCursor`; `readyCursor` is the next slot to show; `readCursor`
// the oldest slot not yet released. The producer never advances onto `readCursor`.
#pragma once

#include "prism/gpu/vi.h"
#include "prism/hle/framebuffer.h"
#include "prism/timers.h"
#include "prism/workload/inspector_slot.h"
#include "prism/workload/present_diagnostics.h"
#include "prism/workload/shared_resources.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Prism {

class WorkloadQueue;

// One screen update.
struct Present {
    VI vi;
    std::vector<uint8_t> rdramCopy;                 // the shown framebuffer's RDRAM bytes
    std::vector<FramebufferOperation> fbOperations; // at most one RAM upload from the RAM pool
    // Set by the game editor's debugger: show the render target at `viewAddress` in place of the
    // VI's framebuffer when one exists there.
    uint32_t viewAddress = 0;
    bool viewFramebuffer = false;
    bool repeat = false; // the entry repeats a slot already consumed
    uint64_t presentId = 0;
    uint64_t workloadId = 0; // the last workload handed over before it
};

// What the present of one entry chose to show.
struct ChosenImage {
    enum Kind : uint32_t { NotVisible = 0, Shown = 1, EmptyTarget = 2, RebuiltFromRAM = 3 };

    uint32_t kind = NotVisible;
    bool marked = false;            // the framebuffer bears the displayed mark: show the whole set
    RenderTarget* target = nullptr; // the framebuffer's own target, or null for a black frame
    uint32_t shownAddress = 0;
};

// What the present thread asks of the application window: the refresh rate of the display that
// shows it and whether it moved (onto another display, perhaps). Every call comes from the present
// thread; an implementation guards whatever its window thread shares with it.
class PresentWindow {
public:
    virtual ~PresentWindow() = default;
    // Re-reads the refresh rate of the display that shows the window; keeps the old rate when
    // that cannot be read.
    virtual void detectRefreshRate() = 0;
    // The rate read by the last detectRefreshRate, in Hz; 0 when none was read yet.
    virtual uint32_t getRefreshRate() = 0;
    // True when the window's top-left corner moved since the previous call.
    virtual bool detectWindowMoved() = 0;
};

// The swap-chain side of presenting. Every call comes from the present thread.
class PresentBackend {
public:
    virtual ~PresentBackend() = default;
    // Once, before the first entry (semaphores, capabilities).
    virtual void threadStarted() {}
    // Resizes the swap chain when needed and detects the refresh rate; updates `swapChainValid`.
    virtual void maintainSwapChain(bool& swapChainValid) = 0;
    virtual bool swapChainEmpty() = 0;
    // Runs the entry's framebuffer operations and chooses the image to show. Called with the
    // framebuffer-list and the render-target mutexes held.
    virtual ChosenImage chooseImage(Present& entry) = 0;
    // Acquires a swap-chain image; false when that failed.
    virtual bool acquire(uint32_t& imageIndex) = 0;
    // Records and submits the frame into the image: VI image of `source` (black without one),
    // the UI hook and the inspector.
    virtual void drawFrame(uint32_t imageIndex, RenderTarget* source, const Present& entry) = 0;
    // Waits for the previous present when the device can.
    virtual void waitForPresent() {}
    // The render target manager's sample count.
    virtual uint32_t sampleCount() { return 1; }
    // Queues the image for presentation; false when that failed.
    virtual bool presentImage(uint32_t imageIndex) = 0;
    // Gives the pool texture of an entry's RAM upload back.
    virtual void releaseOperationTexture(const FramebufferOperation&) {}
    // Once, after the last entry (consumes a pending acquisition).
    virtual void threadEnding() {}
};

class PresentQueue {
public:
    PresentQueue();
    ~PresentQueue();
    PresentQueue(const PresentQueue&) = delete;
    PresentQueue& operator=(const PresentQueue&) = delete;

    // Starts the present thread. No pointer is owned; `workloadQueue` may be null. Throws
    // std::system_error when the thread cannot be started.
    void setup(PresentBackend* backend, SharedResources* shared, WorkloadQueue* workloadQueue);

    // Producer side.
    // The slot written last: writeCursor - 1, 3 for 0.
    uint32_t currentPresentSlot() const;
    Present& entry(uint32_t slot) { return presents[slot & 3]; }
    // The entry to fill next.
    Present& writeEntry() { return presents[writeCursor & 3]; }
    // Spins while the next slot is still being shown, then hands the written entry over.
    void advanceToNextPresent();
    // Shows the slot written last once more (after rewriting it with `repeat` set).
    void markPresentReady();
    // Returns when the present thread is between entries.
    void waitForPresentLock();
    // Returns once an entry with an id of at least `id` was handled, or the queue stopped, or
    // interruptWaits was called, or `waiterRunning` (the waiting thread's own stop flag, if given)
    // is clear: a waiter whose owner clears its flag before interrupting is let go even when it
    // begins to wait after the interrupt.
    void waitForPresentId(uint64_t id, const std::atomic<bool>* waiterRunning = nullptr);
    // Wakes every waitForPresentId so the waiter can look at its own stop flag.
    void interruptWaits();
    // Replaces the workload queue the present thread waits on (null: none); returns once the
    // thread no longer uses the old one. A workload queue calls it with null when it stops.
    void setWorkloadQueue(WorkloadQueue* queue);

    uint32_t readCursorValue();
    uint32_t readyCursorValue();
    uint64_t presentedIdValue();

    // Sleeps until an absolute time of the platform clock; tests may replace it.
    std::function<void(int64_t deadlineNs)> sleepUntil = preciseSleepUntil;

    // Spins of the producer's advance on a full ring (diagnostics).
    std::atomic<uint64_t> fullRingWaits{0};
    std::atomic<bool> showRDRAM{false};
    ProfilingTimer presentTimer{120};
    // The developer inspector, drawn over each present after the UI; toggled by the application.
    InspectorSlot inspectorSlot;
    // Diagnostic switches; set before setup (tests) or left as the environment's.
    PresentDiagnosticsSettings diagnostics = PresentDiagnosticsSettings::fromEnvironment();

private:
    void threadLoop();
    void present(Present& entry, bool& swapChainValid);
    void publishPresentedId(uint64_t id);
    void countPresent(bool black, uint32_t kind, double acquireMs);

    std::array<Present, 4> presents;
    uint32_t writeCursor = 0;
    uint32_t readyCursor = 0;
    uint32_t readCursor = 0;
    std::mutex ringMutex;
    std::condition_variable ringChanged;
    uint64_t presentedId = 0;
    uint64_t interruptCount = 0;
    std::mutex presentedIdMutex;
    std::condition_variable presentedIdChanged;
    std::thread presentThread;
    std::mutex presentMutex;
    std::atomic<bool> running{false};
    int64_t lastPresentTime = 0;
    // The deadline the last paced present slept until; 0 when the last present was not paced.
    int64_t lastPresentDeadline = 0;
    DiagnosticFile ringLog{"jtn_pring_log.csv"};
    uint32_t presentCalls = 0;
    // The statistics of the last 60 drawn presents, and of the stale entries skipped meanwhile.
    uint32_t statPresents = 0, statBlack = 0, statSkipped = 0, statKinds[4] = {};
    double statAcquireTotalMs = 0.0, statAcquireMaxMs = 0.0;

    PresentBackend* backend = nullptr;
    SharedResources* shared = nullptr;
    std::mutex workloadQueueMutex; // held while the present thread uses workloadQueue
    std::atomic<WorkloadQueue*> workloadQueue{nullptr};
};

} // namespace Prism
