// The program's audio output: one SDL playback device in queued mode (signed 16-bit, 2 channels,
// 512-sample buffers), or, when none can be opened, a simulated queue that drains at the current
// rate so the game's pacing keeps working without sound. Its operations fill the audio callback
// table; they run on game threads, one at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

class AudioOutput {
public:
    using TickSource = std::uint64_t (*)(); // milliseconds

    explicit AudioOutput(TickSource ticks = nullptr);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Queues `count` guest samples with each stereo pair's two samples exchanged.
    void enqueue_stereo_samples(const std::int16_t* samples, std::size_t count);
    // Frames still queued.
    std::uint32_t queued_frames();
    // Reopens the output when no device is open or the rate changed.
    void request_rate(std::uint32_t rate);
    // Closes any device and opens the default playback device at `rate`; on failure simulates.
    void reset(std::uint32_t rate);

    bool has_device() const { return device_ != 0; }
    // Batches queued so far with at least one sample that is not zero. Any thread.
    std::uint64_t sound_batches() const { return sound_batches_.load(std::memory_order_relaxed); }
    std::uint32_t frequency() const { return frequency_; }

private:
    std::uint32_t drained_simulated_frames();
    void update_statistics(std::uint32_t level, const std::vector<std::int16_t>& samples);

    TickSource ticks_;
    std::uint32_t device_ = 0;
    std::uint32_t frequency_ = 0;
    std::uint32_t requested_rate_ = 0;
    int reset_calls_ = 0;
    std::vector<std::int16_t> converted_;
    // The simulated queue.
    double simulated_frames_ = 0.0;
    std::uint64_t simulated_updated_ms_ = 0;
    // Statistics of the current one-second window.
    std::uint64_t window_start_ms_ = 0;
    std::uint64_t last_call_ms_ = 0;
    std::uint32_t batches_ = 0, min_level_ = 0xFFFFFFFFu, underruns_ = 0;
    std::uint64_t max_gap_ms_ = 0;
    int peak_ = 0;
    std::atomic<std::uint64_t> sound_batches_{0};
};

// The process's output, behind the audio callback table.
AudioOutput& audio_output();
void enqueue_stereo_samples(std::int16_t* samples, std::size_t count);
std::uint32_t queued_audio_frames();
void request_audio_rate(std::uint32_t rate);
void reset_audio(std::uint32_t rate);
