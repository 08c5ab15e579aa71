// The application's screen update: decides whether the VI state of one update must be shown,
// refreshes from RDRAM a framebuffer the game wrote with the processor, copies the shown RDRAM
// and hands a present entry to the present queue. Also keeps the VI history that tells the game's
// frame rate. Runs on the thread that delivers screen updates and on the display-list thread
// (present early), which the renderer context serialises.
#pragma once

#include "prism/gpu/vi.h"
#include "prism/hle/state.h"
#include "prism/workload/present_queue.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Prism {

// What the screen update asks of the workload and present queues and of the GPU.
class ScreenQueues {
public:
    virtual ~ScreenQueues() = default;
    // The present entry that the next advance releases.
    virtual Present& writeEntry() = 0;
    virtual void advanceToNextPresent() = 0;
    // The developer toggle that shows every VI update even in Present Early mode.
    virtual bool presentDebugToggle() = 0;
    // Records an upload of the framebuffer's RDRAM for presentation, appending its operations;
    // the work is submitted and waited for before it returns.
    virtual void uploadFramebuffer(Framebuffer& framebuffer, const uint8_t* rdram,
                                   std::vector<FramebufferOperation>& operations) = 0;

    // Replay of the last frame while the editor pauses the game.
    // Returns once both queues handled these ids and neither thread is inside an entry.
    virtual void waitForIdle(uint64_t workloadId, uint64_t presentId) = 0;
    // The workload and the present entry handed over last.
    virtual Workload& lastWorkload() = 0;
    virtual Present& lastPresent() = 0;
    // Hand the last workload and present entry over once more.
    virtual void replayWorkload() = 0;
    virtual void replayPresent() = 0;
};

class ScreenUpdater {
public:
    // Nothing is owned; the state and the configuration must outlive the updater, the queues
    // (null until the renderer's queues exist) must outlive their use.
    ScreenUpdater(State& state, ScreenQueues* queues, const EnhancementConfiguration& enhancementConfig);
    void setQueues(ScreenQueues* newQueues) { queues = newQueues; }

    // One VI update. `forced` presents at once (the full sync's Present Early) without looking
    // at the VI history. Without queues nothing happens.
    void updateScreen(const VI& vi, bool forced);

    // Set by the game editor: screen updates replay the last frame instead.
    bool paused = false;
    // Set while no game runs and the VI shows the launcher's placeholder, a black fill under the
    // UI: presents show black without drawing the VI picture (the same pixels, at a fraction of
    // the cost) and take no RDRAM copy.
    bool placeholderShown = false;
    // Runs the game editor over the replayed workload during a paused replay (the editor itself
    // checks for developer mode); empty: nothing.
    std::function<void(Workload&)> runEditor;
    // The debugger's viewed framebuffer, set by the game editor and copied into every present
    // entry: with `viewFramebuffer` the present shows the target at `viewAddress` instead.
    uint32_t viewAddress = 0;
    bool viewFramebuffer = false;

    VI previousVI;
    VIHistory viHistory;
    uint32_t viCount = 0;      // VI updates since the last presented frame
    uint64_t rdramHash = 0;    // of the RDRAM last copied for presentation
    uint64_t traceCounter = 0; // screen updates seen by the present trace

private:
    void replayPaused();
    void trace(const VI& vi, bool visible, uint32_t fbAddress);

    State& state;
    ScreenQueues* queues;
    const EnhancementConfiguration& enhancementConfig;
};

} // namespace Prism
