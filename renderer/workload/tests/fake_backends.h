// Recording fakes of the workload and present backends, with gates that hold a thread inside a
// call until the test lets it go.
#pragma once

#include "prism/gpu/render_target.h"
#include "prism/workload/present_queue.h"
#include "prism/workload/workload_queue.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace prism_workload_testing {

// A gate that holds callers while closed and counts the calls that reached it.
class Gate {
public:
    // Holds only the calls that reach `pass` from now on. Calls that already went through are not
    // affected.
    void close() {
        std::lock_guard lock(mutex);
        open = false;
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex);
        // Counted before the wait, so that `waitForArrivals` can return while this caller is still
        // held. The waiters of both kinds share one condition variable, which is why everyone is
        // notified.
        arrived++;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    // Returns once `count` calls reached the gate.
    void waitForArrivals(int count) {
        // The count starts with the gate's construction and is never reset, and it includes calls
        // that passed while the gate was open.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return arrived >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int arrived = 0;
};

struct RecordedFrame {
    uint32_t slot;
    uint64_t workloadId;
    float first;
    float second;
    uint32_t targetNumber;
    Prism::RenderTarget* target;
};

class FakeWorkloadBackend final : public Prism::WorkloadBackend {
public:
    // Counts the call and leaves the frames and flags untouched.
    void matchFrames(std::span<Prism::Workload>, Prism::MotionFrame&, Prism::MotionFrame&,
                     Prism::MatchFlags&) override {
        matches++;
    }
    bool isDisplayedFramebuffer(uint32_t address) override { return address == displayedAddress; }
    uint32_t sampleCount() override { return 1; }
    void growInterpolationTargets(uint32_t needed, const Prism::RenderTargetKey& key) override {
        // Only adds targets: those already there stay, and a smaller `needed` changes nothing.
        // `shared` has to be set before this is called.
        while (shared->interpolationTargets.size() < needed) {
            shared->interpolationTargets.push_back(
                std::make_unique<Prism::RenderTarget>(key.address, 1, Prism::Multisampling(), false));
        }
    }
    void processWorkload(const Prism::FrameRequest& r) override {
        {
            // The frame is noted before the gate, so a test can inspect it while the call is held.
            // The lock ends with this block, otherwise `recorded` would block until the gate
            // opens.
            std::lock_guard lock(mutex);
            frames.push_back({r.slot, r.workload->workloadId, r.first, r.second, r.targetNumber, r.target});
        }
        gate.pass();
    }
    void discardTargets() override { discards++; }
    void idleDispatch() override { idleDispatches++; }

    std::vector<RecordedFrame> recorded() {
        // Returns a copy made under the lock, so the caller can read it while more frames arrive.
        std::lock_guard lock(mutex);
        return frames;
    }

    Prism::SharedResources* shared = nullptr;
    uint32_t displayedAddress = 0;
    Gate gate;
    // Atomic, so a test can read the counters while another thread is raising them.
    std::atomic<int> matches{0};
    std::atomic<int> discards{0};
    std::atomic<int> idleDispatches{0};

private:
    std::mutex mutex;
    std::vector<RecordedFrame> frames;
};

struct DrawnFrame {
    uint64_t presentId;
    Prism::RenderTarget* source;
};

class FakePresentBackend final : public Prism::PresentBackend {
public:
    // A closed gate holds the presenting thread here, at the swap chain check.
    void maintainSwapChain(bool&) override { gate.pass(); }
    bool swapChainEmpty() override { return false; }
    Prism::ChosenImage chooseImage(Prism::Present&) override { return chosen; }
    bool acquire(uint32_t& index) override {
        index = 0;
        // Without a probe the lock is not examined and the counters stay at 0.
        if (lockProbe != nullptr) {
            acquiresUnderTargetLock += targetLockHeld() ? 1 : 0;
        }
        return true;
    }
    void drawFrame(uint32_t, Prism::RenderTarget* source, const Prism::Present& entry) override {
        if (lockProbe != nullptr) {
            drawsUnderTargetLock += targetLockHeld() ? 1 : 0;
        }
        std::lock_guard lock(mutex);
        drawn.push_back({entry.presentId, source});
    }
    bool presentImage(uint32_t) override {
        presents++;
        return true;
    }

    std::vector<DrawnFrame> drawnFrames() {
        std::lock_guard lock(mutex);
        return drawn;
    }

    Prism::ChosenImage chosen;
    Gate gate;
    // When set, acquire and drawFrame count the calls made while the render-target lock is held.
    Prism::SharedResources* lockProbe = nullptr;
    std::atomic<int> acquiresUnderTargetLock{0};
    std::atomic<int> drawsUnderTargetLock{0};
    std::atomic<int> presents{0};

private:
    // Asked from another thread: a mutex may not be tried by the thread that may hold it.
    bool targetLockHeld() {
        // Written by the probe thread and read only after `join`, so the two accesses cannot
        // overlap. When the probe gets the lock it gives it back itself, since a mutex must be
        // unlocked by the thread that locked it.
        bool held = false;
        std::thread probe([&] {
            held = !lockProbe->renderTargetMutex.try_lock();
            if (!held)
                lockProbe->renderTargetMutex.unlock();
        });
        probe.join();
        return held;
    }

    std::mutex mutex;
    std::vector<DrawnFrame> drawn;
};

} // namespace prism_workload_testing
