// The audio output on SDL's dummy driver, and its simulated queue when no device opens.
#include "audio_output.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// The clock handed to AudioOutput as a plain function pointer, which is why it lives at namespace
// scope. Time stands still until a test writes it, so drained amounts are exact.
std::uint64_t fake_ms = 0;
std::uint64_t fake_ticks() {
    return fake_ms;
}

TEST(AudioOutput, OpensTheDefaultDeviceAndReopensOnlyWhenTheRateChanges) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    AudioOutput out(&fake_ticks);
    testing::internal::CaptureStderr();
    // The repeated 32006 must not reopen the device: the log has resets #0 and #1 but no #2.
    out.request_rate(32006);
    out.request_rate(32006);
    out.request_rate(48009);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(out.has_device()) << log;
    EXPECT_NE(log.find("[audio] reset_audio #0 freq=32006 driver=dummy (had_device=0)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("[audio] reset_audio #1 freq=48009 driver=dummy (had_device=1)\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("reset_audio #2"), std::string::npos) << log;
    EXPECT_NE(log.find("[audio] device opened id="), std::string::npos);
    std::int16_t samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    out.enqueue_stereo_samples(samples, 8);
    // Eight samples make four stereo frames; this is an upper bound because the opened device may
    // already have taken some.
    EXPECT_LE(out.queued_frames(), 4u);
    // The next test needs the audio subsystem down when both run in one process.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TEST(AudioOutput, WithoutADeviceTheQueueIsSimulatedAndDrainsAtTheRate) {
    // No audio subsystem: the device cannot open.
    AudioOutput out(&fake_ticks);
    fake_ms = 1000;
    testing::internal::CaptureStderr();
    out.reset(32000);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(out.has_device());
    EXPECT_NE(log.find("SDL_OpenAudioDevice failed: "), std::string::npos) << log;
    EXPECT_EQ(out.frequency(), 32000u);
    std::vector<std::int16_t> samples(2001, 1); // 1000 frames; the odd sample is dropped
    out.enqueue_stereo_samples(samples.data(), samples.size());
    EXPECT_EQ(out.queued_frames(), 1000u);
    // 32000 frames a second for 0.016 s is 512, so 1000 falls to 488; the next 16 ms would take
    // more than remain.
    fake_ms += 16; // 512 frames drain
    EXPECT_EQ(out.queued_frames(), 488u);
    fake_ms += 16;
    EXPECT_EQ(out.queued_frames(), 0u); // never below zero
}

} // namespace
