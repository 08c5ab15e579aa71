/*
 * Queues batches of guest audio on an SDL device and reports how many frames still wait, using a
 * count that drains with time while device_ is 0. A reset chooses between the two modes, and
 * enqueueing and level queries then branch on device_. Each enqueue also feeds windowed
 * statistics, printed when the audio log switch is on. The free functions at the end forward to
 * one shared AudioOutput.
 */
#include "audio_output.h"

#include "guestos/audio_interface.h"
#include "platform/switches.h"
#include "switches.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::uint64_t sdl_ticks() {
    return SDL_GetTicks64();
}

// The switch is read once, on the first call; later changes to it have no effect.
bool audio_log_enabled() {
    static const bool on = platform::switch_set(entry_switches::audio_log);
    return on;
}

} // namespace

AudioOutput::AudioOutput(TickSource ticks) : ticks_(ticks != nullptr ? ticks : &sdl_ticks) {}

AudioOutput::~AudioOutput() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
    }
}

// Turns the time since the last update into frames and takes them off the count, stopping at zero:
// 10 ms at 48000 Hz drains 480. The count stays a double so that fractions from short intervals
// carry over; only the returned value is truncated.
std::uint32_t AudioOutput::drained_simulated_frames() {
    const std::uint64_t now = ticks_();
    const double drained = static_cast<double>(now - simulated_updated_ms_) * frequency_ / 1000.0;
    simulated_updated_ms_ = now;
    simulated_frames_ = simulated_frames_ > drained ? simulated_frames_ - drained : 0.0;
    return static_cast<std::uint32_t>(simulated_frames_);
}

std::uint32_t AudioOutput::queued_frames() {
    if (device_ != 0) {
        // A frame is two 16-bit samples, so 4 bytes.
        return SDL_GetQueuedAudioSize(device_) / 4;
    }
    return drained_simulated_frames();
}

void AudioOutput::enqueue_stereo_samples(const std::int16_t* samples, std::size_t count) {
    guestos::swap_stereo_pairs(samples, count, converted_);
    // Read before this batch is added, so that 0 means the queue had run dry. In simulation the
    // read also drains the elapsed time first.
    const std::uint32_t level = queued_frames();
    if (device_ != 0) {
        SDL_QueueAudio(device_, converted_.data(), static_cast<std::uint32_t>(converted_.size() * 2));
    } else {
        simulated_frames_ += static_cast<double>(count / 2);
    }
    update_statistics(level, converted_);
}

void AudioOutput::update_statistics(std::uint32_t level, const std::vector<std::int16_t>& samples) {
    const std::uint64_t now = ticks_();
    // The first batch of a window records no gap, as batches_ is still 0.
    if (batches_ > 0 && now - last_call_ms_ > max_gap_ms_) {
        max_gap_ms_ = now - last_call_ms_;
    }
    last_call_ms_ = now;
    if (level == 0) {
        ++underruns_;
    }
    if (level < min_level_) {
        min_level_ = level;
    }
    ++batches_;
    int batch_peak = 0;
    for (std::int16_t s : samples) {
        // Held as an int because the magnitude of -32768 does not fit in 16 bits.
        const int magnitude = s < 0 ? -static_cast<int>(s) : s;
        if (magnitude > batch_peak) {
            batch_peak = magnitude;
        }
    }
    if (batch_peak > 0) {
        sound_batches_.fetch_add(1, std::memory_order_relaxed);
    }
    if (batch_peak > peak_) {
        peak_ = batch_peak;
    }
    if (now - window_start_ms_ >= 1000) {
        if (audio_log_enabled()) {
            std::fprintf(stderr, "[audio] t=%llus batches=%u minlvl=%u underruns=%u maxgap=%llums peak=%d rate=%u\n",
                         static_cast<unsigned long long>(now / 1000), batches_, min_level_, underruns_,
                         static_cast<unsigned long long>(max_gap_ms_), peak_, frequency_);
        }
        window_start_ms_ = now;
        batches_ = 0;
        min_level_ = 0xFFFFFFFFu;
        underruns_ = 0;
        max_gap_ms_ = 0;
        peak_ = 0;
    }
}

void AudioOutput::request_rate(std::uint32_t rate) {
    // Without a device, every request tries to open one again, even at an unchanged rate.
    if (device_ == 0 || rate != requested_rate_) {
        requested_rate_ = rate;
        reset(rate);
    }
}

void AudioOutput::reset(std::uint32_t rate) {
    const char* driver = SDL_GetCurrentAudioDriver();
    std::fprintf(stderr, "[audio] reset_audio #%d freq=%u driver=%s (had_device=%d)\n", reset_calls_++, rate,
                 driver != nullptr ? driver : "none", device_ != 0 ? 1 : 0);
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 512;
    // A null callback selects SDL's queue mode, which SDL_QueueAudio needs.
    want.callback = nullptr;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    // Keeps the next simulated drain from charging time before this reset at the new rate.
    simulated_updated_ms_ = ticks_();
    if (device_ != 0) {
        frequency_ = static_cast<std::uint32_t>(have.freq);
        simulated_frames_ = 0.0;
        std::fprintf(stderr, "[audio] device opened id=%u have.freq=%d have.samples=%u\n", device_, have.freq,
                     static_cast<unsigned>(have.samples));
        // SDL opens devices paused; the queue would not drain without this.
        SDL_PauseAudioDevice(device_, 0);
    } else {
        std::fprintf(stderr, "SDL_OpenAudioDevice failed: %s\n", SDL_GetError());
        frequency_ = rate;
    }
}

AudioOutput& audio_output() {
    static AudioOutput output;
    return output;
}

void enqueue_stereo_samples(std::int16_t* samples, std::size_t count) {
    audio_output().enqueue_stereo_samples(samples, count);
}

std::uint32_t queued_audio_frames() {
    return audio_output().queued_frames();
}

void request_audio_rate(std::uint32_t rate) {
    audio_output().request_rate(rate);
}

void reset_audio(std::uint32_t rate) {
    audio_output().reset(rate);
}
