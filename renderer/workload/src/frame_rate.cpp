// Frame counts, frame intervals and the per-workload configuration.
#include "prism/workload/frame_rate.h"

#include <algorithm>

namespace Prism {

// Works as a running balance: each call adds `target` to `accumulated`, and each displayed frame
// costs `source`. With 30 to 50 the first call adds 50 and yields 1 frame, leaving 20; the second
// has 70 and yields 2, leaving 10; the third has 60 and yields 2. That is 5 frames for 3
// workloads.
FramePlan RateConverter::plan(uint32_t source, uint32_t target, bool canInterpolate) {
    FramePlan result;
    result.delta = source != 0 ? 1.0f / static_cast<float>(source) : 1.0f / 30.0f;
    sourceRate = source;
    targetRate = target;
    // A target of 0 returns before the balance is touched, so the accumulated remainder survives
    // until the next call with a target.
    if (target == 0) {
        return result;
    }
    if (!canInterpolate || source == 0 || target <= source) {
        lastSourceRate = source;
        lastTargetRate = target;
        accumulated = 0;
        consumed = 0;
        return result;
    }
    // A remainder counted in the old rates means nothing in the new ones, so the balance starts
    // again from zero.
    if (source != lastSourceRate || target != lastTargetRate) {
        accumulated = 0;
        consumed = 0;
        lastSourceRate = source;
        lastTargetRate = target;
    }
    accumulated += target;
    // consumed never passes accumulated: each frame consumes at most what the workload added.
    const uint64_t pending = accumulated > consumed ? accumulated - consumed : 0;
    // At least 1 here, because this call alone added `target`, which is greater than `source`.
    result.frames = static_cast<uint32_t>(pending / source);
    result.delta = 1.0f / static_cast<float>(target);
    result.interpolating = true;
    // Drops the first frame of the interval by paying its share without showing it. At 20 to 60
    // the 3 frames become 2 and the weights start at 1/3 instead of 0. With a single frame nothing
    // is dropped and the flag stays set for a later call.
    if (result.frames >= 2 && waitedForPresent) {
        consumed += source;
        result.frames -= 1;
        waitedForPresent = false;
    }
    return result;
}

// The current workload spans `accumulated - targetRate` (weight 0) to `accumulated` (weight 1). At
// 30 to 50 with 100 accumulated and 30 consumed, the frame runs from -0.4, clamped to 0, to 0.2.
// It needs a preceding plan with a non-zero target, and the weights move on only once `consumed`
// has taken `nextConsumed`.
FrameWeights RateConverter::interpolatedWeights() const {
    // Signed, because `con - acc` is normally negative and would wrap around in unsigned
    // arithmetic.
    const int64_t acc = static_cast<int64_t>(accumulated);
    const int64_t con = static_cast<int64_t>(consumed);
    const int64_t tr = targetRate;
    const float divisor = static_cast<float>(targetRate);
    FrameWeights w;
    w.first = std::clamp(static_cast<float>(con - acc + tr) / divisor, 0.0f, 1.0f);
    w.second = std::clamp(static_cast<float>(con + static_cast<int64_t>(sourceRate) - acc + tr) / divisor, 0.0f, 1.0f);
    w.nextConsumed = consumed + sourceRate;
    return w;
}

void computeWorkloadConfiguration(const ConfigurationInputs& in, WorkloadConfiguration& config) {
    const UserConfiguration& user = *in.user;
    constexpr float fourThirds = 4.0f / 3.0f;
    const uint32_t baseHeight = in.viHeight == 0 ? 240 : std::max(in.viHeight, 60u);
    const bool haveSize = in.swapChainWidth != 0 && in.swapChainHeight != 0;

    config.baseAspect = fourThirds;
    switch (user.aspectRatio) {
    case UserConfiguration::AspectRatio::Manual: config.targetAspect = static_cast<float>(user.aspectTarget); break;
    case UserConfiguration::AspectRatio::Expand:
        config.targetAspect =
            haveSize
                ? std::max(fourThirds, static_cast<float>(in.swapChainWidth) / static_cast<float>(in.swapChainHeight))
                : fourThirds;
        break;
    default: config.targetAspect = fourThirds; break;
    }

    switch (user.extAspectRatio) {
    case UserConfiguration::AspectRatio::Expand: config.extAspectPercentage = 1.0f; break;
    // The share of the widening beyond 4:3 that the extended aspect takes: 16:9 inside a 21:9
    // target gives 0.444 / 1.0 = 0.444. It is 0 when either aspect is no wider than 4:3, which
    // also keeps the division away from zero.
    case UserConfiguration::AspectRatio::Manual: {
        config.extAspectPercentage = 0.0f;
        if (haveSize) {
            const float e = static_cast<float>(user.extAspectTarget) - fourThirds;
            const float a = config.targetAspect - fourThirds;
            if (e > 0.0f && a > 0.0f) {
                config.extAspectPercentage = std::min(1.0f, e / a);
            }
        }
        break;
    }
    default: config.extAspectPercentage = 0.0f; break;
    }

    float scale = 1.0f;
    switch (user.resolution) {
    case UserConfiguration::Resolution::Manual:
        // A multiplier of 0 (or a negative or unreadable one) draws at the game's own size.
        scale = user.resolutionMultiplier > 0.0 ? static_cast<float>(user.resolutionMultiplier) : 1.0f;
        break;
    // Rounds up to a whole multiple: a height of 1080 over 240 is 4.5 and gives 5.
    case UserConfiguration::Resolution::WindowIntegerScale:
        if (in.swapChainHeight != 0) {
            scale = std::max(1.0f, static_cast<float>((in.swapChainHeight + baseHeight - 1) / baseHeight));
        }
        break;
    default: break;
    }

    config.aspectScale = config.targetAspect / config.baseAspect;
    // Only the horizontal scale carries the widening: 16:9 at scale 3 gives 4 across and 3 down.
    config.resolutionScale[0] = config.aspectScale * scale;
    config.resolutionScale[1] = scale;
    config.resolutionScale[2] = 0.0f;
    config.resolutionScale[3] = 0.0f;
    config.downsampleMultiplier = static_cast<uint32_t>(std::max(user.downsampleMultiplier, 1));

    switch (user.refreshRate) {
    case UserConfiguration::RefreshRate::Manual: {
        // Negative settings become 0 before the cast, which would otherwise make them huge. A
        // display rate of 0 counts as unknown and sets no cap.
        uint32_t rate = static_cast<uint32_t>(std::max(user.refreshRateTarget, 0));
        if (in.displayRefreshRate != 0) {
            rate = std::min(rate, in.displayRefreshRate);
        }
        config.targetRate = rate;
        break;
    }
    case UserConfiguration::RefreshRate::Display: config.targetRate = in.displayRefreshRate; break;
    default: config.targetRate = 0; break;
    }

    // Without an emulator configuration both noise fields keep the values `config` came in with.
    if (in.emulator != nullptr) {
        config.postBlendNoise = in.emulator->postBlendNoise;
        config.postBlendNoiseNegative = in.emulator->postBlendNoiseNegative;
    }
}

} // namespace Prism
