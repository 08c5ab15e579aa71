// The image a present entry shows: the render target of the framebuffer the VI points at (or the
// one the game asked to display), marked when it shows a whole interpolated set, or, when no
// framebuffer is known at that address, a picture rebuilt from the entry's copy of RDRAM. A VI
// that shows nothing gives a black frame. Used as the SwapChainPresenter's ImageChooser.
#pragma once

#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/gpu/render_target_manager.h"
#include "prism/gpu/texture_pool.h"
#include "prism/gpu/vi.h"
#include "prism/workload/gpu_workload_backend.h"
#include "prism/workload/present_queue.h"

#include <array>
#include <atomic>
#include <mutex>

namespace Prism {

// What the chooser works on; nothing is owned, everything must outlive the chooser.
struct VIImageChooserResources {
    RenderWorker* presentWorker = nullptr;
    const ShaderLibrary* shaderLibrary = nullptr;
    FramebufferManager* framebufferManager = nullptr; // the shared one
    RenderTargetManager* renderTargets = nullptr;     // the shared one
    SharedResources* shared = nullptr;
    DisplayedMarks* marks = nullptr;              // the workload backend's
    const std::atomic<bool>* showRDRAM = nullptr; // may be null: never forced
    // Where the entries' RAM uploads keep their textures, and its lock; null: operations skipped.
    TexturePool* ramPool = nullptr;
    std::mutex* ramPoolMutex = nullptr;
};

class VIImageChooser {
public:
    explicit VIImageChooser(VIImageChooserResources resources);

    // Called on the present thread with the framebuffer-list and render-target locks held.
    ChosenImage operator()(Present& entry);

    // The last three VI register sets shown, with the framebuffer width of each; newest at `newest`.
    struct HistoryEntry {
        VI vi;
        uint32_t width = 0;
    };
    const HistoryEntry& newestHistory() const { return history[newest]; }
    // Rebuilds from RDRAM so far (diagnostics and tests).
    uint32_t rebuilds() const { return rebuildCount; }

private:
    ChosenImage rebuildFromRAM(Present& entry);
    void pushHistory(const VI& vi, uint32_t width);

    VIImageChooserResources res;
    TrackedFramebuffer scratchFramebuffer;
    TexturePool scratchPool;
    std::array<HistoryEntry, 3> history{};
    uint32_t newest = 0;
    uint32_t rebuildCount = 0;
};

} // namespace Prism
