// How many frames one workload yields and which interval of it each frame shows, when a target
// present rate above the game's frame rate asks for interpolated frames; and the per-workload
// configuration derived from the posted settings. Pure computations, used by the workload thread.
#pragma once

#include "prism/user_configuration.h"
#include "prism/workload/shared_resources.h"

#include <cstdint>

namespace Prism {

// The plan of one workload's frames.
struct FramePlan {
    uint32_t frames = 1;
    bool interpolating = false;
    float delta = 1.0f / 30.0f; // seconds per displayed frame
};

// The interval of the workload that one frame shows.
struct FrameWeights {
    float first = 0.0f;
    float second = 1.0f;
    uint64_t nextConsumed = 0;
};

// Converts a source rate into a target rate. Time is counted in units of 1/(source x target)
// seconds: a workload lasts `target` units, a displayed frame `source` units.
class RateConverter {
public:
    // The frames of one workload. `canInterpolate` is false when the workload is paused, has no
    // displayed pair, or interpolation is switched off. Advances `accumulated`.
    FramePlan plan(uint32_t sourceRate, uint32_t targetRate, bool canInterpolate);
    // The weights of the next interpolated frame; call `consume` with `nextConsumed` after it.
    FrameWeights interpolatedWeights() const;
    void consume(uint64_t nextConsumed) { consumed = nextConsumed; }
    // A frame given up (dropped, or abandoned for a newer workload) still uses its time.
    void drop(uint32_t frames) { consumed += static_cast<uint64_t>(frames) * sourceRate; }

    uint32_t lastSourceRate = 0;
    uint32_t lastTargetRate = 0;
    uint64_t accumulated = 0;
    uint64_t consumed = 0;
    bool waitedForPresent = false; // the previous workload had to wait for the present thread

private:
    uint32_t sourceRate = 0;
    uint32_t targetRate = 0;
};

// The swap-chain and settings inputs of the per-workload configuration.
struct ConfigurationInputs {
    const UserConfiguration* user = nullptr;
    const EmulatorConfiguration* emulator = nullptr;
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    uint32_t displayRefreshRate = 0;
    uint32_t viHeight = 0; // height of the framebuffer the VI shows; 0 unknown
};

// Fills everything of `config` from the inputs.
void computeWorkloadConfiguration(const ConfigurationInputs& inputs, WorkloadConfiguration& config);

} // namespace Prism
