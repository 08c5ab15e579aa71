// The AI routines: DAC rounding, buffer queueing and the queued length the game reads back.
#include "event_test_support.h"

#include "guestos/audio_interface.h"
#include "guestos/callbacks.h"
#include "guestos/os_device_routines.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_call.h"

#include <gtest/gtest.h>

namespace {

using namespace event_tests;
using quorix_testing::callback_log;

// The device side is faked: the table set in SetUp records what the runtime sends in callback_log,
// and `call` runs the routines the way the game would, so a test can compare the answer in v0 with
// what reached the output.
class AudioTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        const AudioCallbackTable audio = quorix_testing::fake_audio_callbacks();
        // The table is a local that is gone once SetUp returns, so the tests rely on the runtime
        // copying it.
        guestos::install_audio_callbacks(&audio);
    }
    quorix_testing::GuestCall call{quorix_testing::test_rdram()};
};

TEST_F(AudioTest, SetFrequencyRoundsToTheDacAndTellsTheOutput) {
    guestos::set_dac_rounding(true);
    struct Case {
        // The divider is a whole number, so the real rate is the DAC clock divided by it: 1521 *
        // 32006, 1690 * 28805 and 1014 * 48009 each come to about 48.68 million. Asking for 32000
        // therefore gives 32006.
        std::uint32_t hz, rate, divider;
    } cases[] = {{32000, 32006, 1521}, {28800, 28805, 1690}, {48000, 48009, 1014}};
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(call.call(osAiSetFrequency, {c.hz}).v0, c.rate);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("[jtn][ai] osAiSetFrequency(" + std::to_string(c.hz) + ") -> " + std::to_string(c.rate) +
                           " (dacRate " + std::to_string(c.divider) + ")\n"),
                  std::string::npos)
            << err;
        EXPECT_EQ(guestos::audio_sample_rate(), c.rate);
    }
    // The output is told the rounded rates, not the ones asked for, so host playback keeps the
    // pace the game was told.
    EXPECT_EQ(callback_log().requested_rates, (std::vector<std::uint32_t>{32006, 28805, 48009}));
}

TEST_F(AudioTest, WithoutTheDacSwitchTheRateIsTakenAsItIsAndZeroChangesNothing) {
    EXPECT_EQ(call.call(osAiSetFrequency, {22050}).v0, 22050);
    EXPECT_EQ(call.call(osAiSetFrequency, {0}).v0, 22050);
    guestos::set_dac_rounding(true);
    // A request far above the DAC clock would round to a divider of 0; the answer is the clock
    // itself, as with a divider of 1.
    EXPECT_EQ(call.call(osAiSetFrequency, {0xFFFFFFFFu}).v0, static_cast<std::int64_t>(guestos::dac_clock_hz));
    // Two entries for three calls: the request for 0 returned the current rate without reaching
    // the output.
    EXPECT_EQ(callback_log().requested_rates, (std::vector<std::uint32_t>{22050, guestos::dac_clock_hz}));
}

TEST_F(AudioTest, BuffersAreQueuedFromGuestMemoryAndBadRangesAreRefused) {
    write_words(0x80300000u, {0x11112222u, 0x33334444u});
    // One byte is less than a 4-byte stereo frame, so the call succeeds but queues nothing.
    EXPECT_EQ(call.call(osAiSetNextBuffer, {0x80300000u, 1}).v0, 0);
    EXPECT_TRUE(callback_log().queued_buffers.empty());
    call.call(osAiSetNextBuffer, {0x80300000u, 8});
    ASSERT_EQ(callback_log().queued_buffers.size(), 1u);
    // Host-order words: each frame reads as (right, left).
    EXPECT_EQ(callback_log().queued_buffers[0], (std::vector<std::int16_t>{0x2222, 0x1111, 0x4444, 0x3333}));

    testing::internal::CaptureStderr();
    // The three refusals: a range running past 0xA0000000, a length whose end wraps in 32 bits to
    // 0x802FFFF0, below its start, and an address outside the 0x80000000 segment.
    EXPECT_FALSE(guestos::submit_audio_buffer(rdram, 0x9FFFFFF0u, 0x20));
    EXPECT_FALSE(guestos::submit_audio_buffer(rdram, 0x80300000u, 0xFFFFFFF0u));
    EXPECT_FALSE(guestos::submit_audio_buffer(rdram, 0x40000000u, 0x20));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(callback_log().queued_buffers.size(), 1u);
}

TEST_F(AudioTest, SwappingStereoPairsGivesLeftThenRight) {
    const std::int16_t in[] = {2, 1, 4, 3, 9};
    std::vector<std::int16_t> out;
    // The count is in samples, not frames. The fifth has no partner, so its slot becomes 0 and the
    // output keeps the input's length.
    guestos::swap_stereo_pairs(in, 5, out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{1, 2, 3, 4, 0}));
}

TEST_F(AudioTest, StatusAndLengthFollowTheQueuedFramesAt32006Hz) {
    guestos::change_audio_rate(32006); // 533 frames a video frame
    // The length leaves out three video frames of sound, 3 * 533 * 4 = 6396 bytes, and stops at 0:
    // 1599 frames give 0, 1600 give 4. The queue is full only above eight video frames, 8 * 533 =
    // 4264. The full status is compared as a positive 64-bit value, without sign extension.
    struct Case {
        std::uint32_t frames;
        std::int64_t status, length;
    } cases[] = {
        {0, 0, 0}, {1599, 0, 0}, {1600, 0, 4}, {4264, 0, 4264 * 4 - 6396}, {4265, 0xC0000000LL, 4265 * 4 - 6396},
    };
    for (const Case& c : cases) {
        callback_log().frames_remaining = c.frames;
        EXPECT_EQ(call.call(osAiGetStatus).v0, c.status) << c.frames;
        EXPECT_EQ(call.call(osAiGetLength).v0, c.length) << c.frames;
    }
}

TEST_F(AudioTest, InLockstepTheQueuedLengthIsPlayedAtTheRateInGuestTime) {
    guestos::set_lockstep_mode_for_testing(1);
    guestos::set_lockstep_ticks(0);
    guestos::change_audio_rate(48000);       // 800 frames a tick; full above 6400, offset 9600 bytes
    callback_log().frames_remaining = 50000; // what the host's device holds does not count
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(guestos::submit_audio_buffer(rdram, 0x80300000u, 8000)); // 2000 frames each
    }
    struct Case {
        std::uint64_t ticks;
        std::int64_t status, length;
    } cases[] = {
        {0, 0xC0000000LL, 8000 * 4 - 9600}, // nothing played yet
        {2, 0, 6400 * 4 - 9600},            // two ticks' frames played
        {10, 0, 0},                         // all played, never below nothing
    };
    for (const Case& c : cases) {
        guestos::set_lockstep_ticks(c.ticks);
        EXPECT_EQ(call.call(osAiGetStatus).v0, c.status) << c.ticks;
        EXPECT_EQ(call.call(osAiGetLength).v0, c.length) << c.ticks;
    }
    // The clock still stands at tick 10 with the queue empty. The full 10000 frames count, so time
    // spent empty is not charged to a later buffer.
    ASSERT_TRUE(guestos::submit_audio_buffer(rdram, 0x80300000u, 40000)); // 10000 frames from empty
    EXPECT_EQ(call.call(osAiGetLength).v0, 10000 * 4 - 9600);
    // Ticks and mode outlive the test, so both are put back for those that count the device's
    // frames.
    guestos::set_lockstep_ticks(0);
    guestos::set_lockstep_mode_for_testing(-1);
}

// There is no fixture here, so the test itself clears the callbacks and the audio state, and
// resets the state again at the end.
TEST(AudioWithoutCallbacks, LengthAndStatusHaveFixedAnswers) {
    guestos::clear_callbacks();
    guestos::reset_audio_state();
    guestos::change_audio_rate(3000); // 50 frames: offset 600 bytes
    EXPECT_FALSE(guestos::audio_queue_full());
    EXPECT_EQ(guestos::audio_bytes_pending(), 0u);
    guestos::change_audio_rate(480); // 8 frames: offset 96 bytes
    // Both results fit a fixed 100 queued bytes: 100 - 600 is held at 0, and 100 - 96 leaves 4.
    EXPECT_EQ(guestos::audio_bytes_pending(), 4u);
    guestos::reset_audio_state();
}

} // namespace
