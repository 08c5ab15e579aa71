// The state that the display-list side, the workload thread and the present thread share: the
// posted configuration, the swap-chain size, the list of drawn framebuffers, the interpolation
// targets and the present counters that hand interpolated frames from one thread to the other.
// Lock order wherever several are held: framebufferListMutex, then renderTargetMutex, then
// countersMutex. The configuration mutex is only ever taken alone.
#pragma once

#include "prism/gpu/render_target.h"
#include "prism/user_configuration.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace Prism {

// One set of frames shown for one screen update.
struct PresentCounters {
    uint32_t presented = 0; // frames of the set shown so far (written by the present thread)
    uint32_t available = 0; // interpolated frames finished (written by the workload thread)
    uint32_t count = 0;     // frames the set holds
    uint8_t finished = 0;   // no further frame of the set will come
};

// What the workload thread derives from the posted configuration for one workload.
struct WorkloadConfiguration {
    float resolutionScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    uint32_t downsampleMultiplier = 1;
    float baseAspect = 1.0f;
    float targetAspect = 1.0f;
    float aspectScale = 1.0f;
    float extAspectPercentage = 1.0f;
    uint32_t targetRate = 0; // Hz; 0 = no target
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
};

struct SharedResources {
    // Guarded by configurationMutex.
    std::mutex configurationMutex;
    UserConfiguration userConfig;
    EmulatorConfiguration emulatorConfig;
    EnhancementConfiguration enhancementConfig;
    bool userConfigChanged = false;
    bool discardFramebuffers = false;
    bool userConfigApplied = false;
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    bool swapChainSizeChanged = false;
    uint32_t displayRefreshRate = 0;
    float resolutionScale[2] = {1.0f, 1.0f}; // posted by the workload thread
    uint32_t targetRate = 0;                 // posted by the workload thread

    // Guarded by framebufferListMutex: the colour addresses of the last workload's drawn pairs,
    // newest first, each once.
    std::mutex framebufferListMutex;
    std::vector<uint32_t> drawnFramebuffers;
    std::unordered_set<uint32_t> drawnFramebufferSet;

    // The frame rate of the workload being shown, 0 when it has none.
    std::atomic<uint32_t> workloadRate{0};

    // Grown and cleared by the workload thread, read by the present thread, both under
    // countersMutex; entries are deleted only once every frame of the set was shown.
    std::vector<std::unique_ptr<RenderTarget>> interpolationTargets;

    // Guarded by countersMutex; every change is followed by a notify-all on countersChanged.
    std::mutex countersMutex;
    std::condition_variable countersChanged;
    PresentCounters presentCounters[2];
    uint32_t presentCountersIndex = 0;

    // Held while render targets are written (workload thread) or a framebuffer's own target is read
    // (present thread).
    std::mutex renderTargetMutex;
};

} // namespace Prism
