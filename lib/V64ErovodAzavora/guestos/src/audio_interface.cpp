// The runtime side of the audio interface.
#include "guestos/audio_interface.h"

#include "guestos/callbacks.h"
#include "guestos/guest_clock.h"
#include "guestos/guest_memory.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace guestos {
namespace {

std::atomic<bool> dac_switch{false};
std::atomic<std::uint32_t> sample_rate{initial_audio_rate};
constexpr float buffer_offset_frames = 6.0f;

// Lock-step mode: the frames still queued as a DAC playing at the sample rate in guest time would
// have them, so that the game's pacing by the queued length follows the VI ticks and not the
// host's audio device.
struct GuestDac {
    std::mutex mutex;
    std::uint64_t frames = 0; // queued at `at_tick`
    std::uint64_t at_tick = 0;
};

GuestDac& guest_dac() {
    static GuestDac* d = new GuestDac();
    return *d;
}

// The guest DAC's queued frames now, after adding `added`.
std::uint64_t guest_dac_frames(std::uint64_t added) {
    GuestDac& d = guest_dac();
    std::lock_guard lock(d.mutex);
    const std::uint64_t ticks = lockstep_ticks();
    if (ticks > d.at_tick) {
        const std::uint64_t rate = sample_rate.load();
        const std::uint64_t played = ticks * rate / 60 - d.at_tick * rate / 60;
        d.frames = d.frames > played ? d.frames - played : 0;
    }
    d.at_tick = ticks;
    d.frames += added;
    return d.frames;
}

// Frames queued at the output: the guest DAC's in lock-step mode, else the callback's; -1 without
// the callback.
std::int64_t frames_remaining() {
    if (lockstep_mode()) {
        return static_cast<std::int64_t>(guest_dac_frames(0));
    }
    if (audio_callbacks().get_frames_remaining == nullptr) {
        return -1;
    }
    return static_cast<std::int64_t>(audio_callbacks().get_frames_remaining());
}

} // namespace

void set_dac_rounding(bool on) {
    dac_switch = on;
}

bool dac_rounding() {
    return dac_switch;
}

DacRate dac_rounded_rate(std::uint32_t hz) {
    const float exact =
        hz == 0 ? static_cast<float>(dac_clock_hz) : static_cast<float>(dac_clock_hz) / static_cast<float>(hz);
    // Truncation of the rounded quotient; a rate above twice the DAC clock still divides by 1.
    std::uint32_t divider = static_cast<std::uint32_t>(exact + 0.5f);
    if (divider == 0) {
        divider = 1;
    }
    return {dac_clock_hz / divider, divider};
}

void start_audio() {
    change_audio_rate(initial_audio_rate);
}

void change_audio_rate(std::uint32_t rate) {
    if (audio_callbacks().set_frequency != nullptr) {
        audio_callbacks().set_frequency(rate);
    }
    sample_rate = rate;
}

std::uint32_t audio_sample_rate() {
    return sample_rate;
}

bool submit_audio_buffer(std::uint8_t* rdram, std::uint32_t vram, std::uint32_t bytes) {
    if (bytes <= 1 || audio_callbacks().queue_samples == nullptr) {
        return true;
    }
    const std::int64_t addr = sign_extend_addr(vram);
    if ((vram & 1) != 0 || !guest_range_ok(addr, bytes)) {
        std::fprintf(stderr, "[jtn][ai] refusing audio buffer 0x%08X len=0x%X outside guest memory\n", vram, bytes);
        return false;
    }
    audio_callbacks().queue_samples(reinterpret_cast<std::int16_t*>(rdram + host_offset(addr)), bytes / 2);
    if (lockstep_mode()) {
        guest_dac_frames(bytes / 4);
    }
    return true;
}

bool audio_queue_full() {
    const std::int64_t frames = frames_remaining();
    return frames >= 0 && frames > static_cast<std::int64_t>((sample_rate / 60) * 8);
}

std::uint32_t audio_bytes_pending() {
    const std::int64_t frames = frames_remaining();
    const std::int64_t queued = frames >= 0 ? frames * 4 : 100;
    const auto offset = static_cast<std::int64_t>(static_cast<float>(sample_rate / 60) * (buffer_offset_frames * 2.0f));
    const std::int64_t pending = queued - offset;
    return pending < 0 ? 0 : static_cast<std::uint32_t>(pending);
}

void swap_stereo_pairs(const std::int16_t* samples, std::size_t count, std::vector<std::int16_t>& out) {
    out.resize(count);
    std::size_t i = 0;
    for (; i + 1 < count; i += 2) {
        out[i] = samples[i + 1];
        out[i + 1] = samples[i];
    }
    if (i < count) {
        out[i] = 0; // a trailing odd sample is not copied
    }
}

void reset_audio_state() {
    dac_switch = false;
    sample_rate = initial_audio_rate;
    GuestDac& d = guest_dac();
    std::lock_guard lock(d.mutex);
    d.frames = 0;
    d.at_tick = 0;
}

} // namespace guestos
