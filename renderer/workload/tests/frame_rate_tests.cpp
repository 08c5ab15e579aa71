// Frame counts, frame intervals and the per-workload configuration.
#include "prism/workload/frame_rate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Prism::RateConverter;

// The part of the step between the previous workload and this one that a frame covers, as
// fractions: 0 is the previous workload's state, 1 this one's.
struct Interval {
    float first;
    float second;
};

// Runs one workload's frames through the converter as the workload thread does.
std::vector<Interval> runWorkload(RateConverter& converter, uint32_t source, uint32_t target) {
    const Prism::FramePlan plan = converter.plan(source, target, true);
    std::vector<Interval> frames;
    for (uint32_t k = 0; k < plan.frames; k++) {
        if (!plan.interpolating) {
            // A frame that is not interpolated covers the whole step, and the converter is not
            // advanced for it.
            frames.push_back({0.0f, 1.0f});
            continue;
        }
        const Prism::FrameWeights w = converter.interpolatedWeights();
        frames.push_back({w.first, w.second});
        converter.consume(w.nextConsumed);
    }
    return frames;
}

// A target that is zero, equal to the source or below it gives one full frame, as does a source of
// zero. Above it, 20 to 60 gives three frames that each cover 20/60 of the step.
TEST(FrameRateTest, IntervalsOfOneWorkload) {
    struct Case {
        uint32_t source;
        uint32_t target;
        std::vector<Interval> expected;
    };
    const Case cases[] = {
        {60, 0, {{0.0f, 1.0f}}},
        {60, 60, {{0.0f, 1.0f}}},
        {60, 30, {{0.0f, 1.0f}}},
        {0, 60, {{0.0f, 1.0f}}},
        {30, 60, {{0.0f, 0.5f}, {0.5f, 1.0f}}},
        {20, 60, {{0.0f, 1.0f / 3.0f}, {1.0f / 3.0f, 2.0f / 3.0f}, {2.0f / 3.0f, 1.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
        // A new converter for each case, so nothing is carried over from the rates before it.
        RateConverter converter;
        const std::vector<Interval> frames = runWorkload(converter, c.source, c.target);
        // Stops the test on a wrong count, as the loop below indexes both lists by the same i.
        ASSERT_EQ(frames.size(), c.expected.size());
        for (size_t i = 0; i < frames.size(); i++) {
            EXPECT_NEAR(frames[i].first, c.expected[i].first, 1e-6);
            EXPECT_NEAR(frames[i].second, c.expected[i].second, 1e-6);
        }
    }
}

// Each frame advances 60/144 of a workload. The first workload has room for ends at 60 and 120 of
// 144; the next end, 180, falls in the second workload as 180 - 144 = 36.
TEST(FrameRateTest, SixtyToOneFortyFourAlternatesFrameCounts) {
    RateConverter converter;
    const std::vector<Interval> a = runWorkload(converter, 60, 144);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_NEAR(a[0].second, 60.0f / 144.0f, 1e-6);
    EXPECT_NEAR(a[1].second, 120.0f / 144.0f, 1e-6);
    const std::vector<Interval> b = runWorkload(converter, 60, 144);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].first, 0.0f); // clamped: the interval began in the previous workload
    EXPECT_NEAR(b[0].second, 36.0f / 144.0f, 1e-6);
    // The second workload's frames end at 36 and 96, so the third's end at 12, 72 and 132 of 144:
    // three fit.
    EXPECT_EQ(runWorkload(converter, 60, 144).size(), 3u);
}

TEST(FrameRateTest, RateChangeOrNoInterpolationRestarts) {
    RateConverter converter;
    runWorkload(converter, 60, 144);
    // Two frames do not use up the workload at these rates, so there is a remainder for the next
    // steps to clear.
    EXPECT_NE(converter.accumulated, 0u);
    // A workload that cannot be interpolated gives one frame and resets the converter.
    const Prism::FramePlan paused = converter.plan(60, 144, false);
    EXPECT_EQ(paused.frames, 1u);
    EXPECT_FALSE(paused.interpolating);
    EXPECT_EQ(converter.accumulated, 0u);
    // A new pair of rates starts from zero.
    runWorkload(converter, 60, 144);
    const std::vector<Interval> frames = runWorkload(converter, 30, 60);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].first, 0.0f);
    // The start is clamped to 0 even with a remainder, so it is this end value that shows the
    // restart.
    EXPECT_NEAR(frames[0].second, 0.5f, 1e-6);
}

// 20 to 60 normally plans three frames. With the flag set, plan() counts one frame's step of 20 as
// already consumed, leaving two, and clears the flag so that the next plan is not shortened too.
TEST(FrameRateTest, WaitingForThePresentGivesUpOneFrame) {
    RateConverter converter;
    converter.waitedForPresent = true;
    const Prism::FramePlan plan = converter.plan(20, 60, true);
    EXPECT_EQ(plan.frames, 2u);
    EXPECT_FALSE(converter.waitedForPresent);
    EXPECT_EQ(converter.consumed, 20u);
}

TEST(FrameRateTest, ConfigurationFromSettings) {
    Prism::UserConfiguration user;
    Prism::EmulatorConfiguration emulator;
    emulator.postBlendNoise = true;
    emulator.postBlendNoiseNegative = true;
    Prism::ConfigurationInputs in;
    // The inputs hold pointers, so later changes to user and emulator are seen by the next
    // computation without setting them again.
    in.user = &user;
    in.emulator = &emulator;
    in.swapChainWidth = 1920;
    in.swapChainHeight = 1080;
    in.displayRefreshRate = 144;
    in.viHeight = 240;

    user.aspectRatio = Prism::UserConfiguration::AspectRatio::Expand;
    user.extAspectRatio = Prism::UserConfiguration::AspectRatio::Manual;
    // The same ratio as the swap chain's, which makes the extended percentage below exactly 1.
    user.extAspectTarget = 1920.0 / 1080.0;
    user.resolution = Prism::UserConfiguration::Resolution::WindowIntegerScale;
    user.refreshRate = Prism::UserConfiguration::RefreshRate::Manual;
    user.refreshRateTarget = 240;
    Prism::WorkloadConfiguration config;
    Prism::computeWorkloadConfiguration(in, config);
    EXPECT_FLOAT_EQ(config.baseAspect, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(config.targetAspect, 1920.0f / 1080.0f);
    EXPECT_FLOAT_EQ(config.extAspectPercentage, 1.0f);
    EXPECT_FLOAT_EQ(config.resolutionScale[1], 5.0f); // ceil(1080 / 240)
    EXPECT_FLOAT_EQ(config.resolutionScale[0], config.aspectScale * 5.0f);
    EXPECT_EQ(config.targetRate, 144u); // limited to the display
    EXPECT_TRUE(config.postBlendNoise);
    EXPECT_TRUE(config.postBlendNoiseNegative);

    // Original everything, no swap chain yet.
    user = Prism::UserConfiguration();
    user.resolution = Prism::UserConfiguration::Resolution::Original;
    // With a zero size there is no window ratio or height to divide by; the results fall back to
    // 4:3 and scale 1.
    in.swapChainWidth = in.swapChainHeight = 0;
    Prism::computeWorkloadConfiguration(in, config);
    EXPECT_FLOAT_EQ(config.targetAspect, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(config.extAspectPercentage, 0.0f);
    EXPECT_FLOAT_EQ(config.resolutionScale[0], 1.0f);
    // As a target for the converter, 0 means one frame per workload without interpolation.
    EXPECT_EQ(config.targetRate, 0u);

    // A manual multiplier of 0 (or below) draws at the game's size, never at no size.
    user.resolution = Prism::UserConfiguration::Resolution::Manual;
    for (double multiplier : {0.0, -2.0}) {
        user.resolutionMultiplier = multiplier;
        Prism::computeWorkloadConfiguration(in, config);
        EXPECT_FLOAT_EQ(config.resolutionScale[0], 1.0f) << multiplier;
        EXPECT_FLOAT_EQ(config.resolutionScale[1], 1.0f) << multiplier;
    }
}

} // namespace
