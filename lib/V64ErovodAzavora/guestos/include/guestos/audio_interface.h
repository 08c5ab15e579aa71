// The audio interface: the sample rate (with the console DAC's rounding), the queueing of
// finished buffers through the audio callbacks, and the queued length the game paces itself by.
// Game threads (the audio thread), one at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace guestos {

inline constexpr std::uint32_t dac_clock_hz = 48681812;
inline constexpr std::uint32_t initial_audio_rate = 48000;

// The DAC switch: while on, osAiSetFrequency rounds to a rate the DAC can produce.
void set_dac_rounding(bool on);
bool dac_rounding();

struct DacRate {
    std::uint32_t rate = 0;    // the rate the DAC produces
    std::uint32_t divider = 0; // the DAC clock divider
};
// The DAC's nearest rate to `hz` (hz 0 gives the slowest rate).
DacRate dac_rounded_rate(std::uint32_t hz);

// Sets the output to 48000 Hz (runtime start).
void start_audio();
// Tells the output the new rate and makes it the sample rate.
void change_audio_rate(std::uint32_t rate);
std::uint32_t audio_sample_rate();

// Queues `bytes` of 16-bit stereo samples at guest `vram`: nothing for 1 byte or less, without
// the callback, or (false, with a message) when the range leaves guest memory or is odd.
bool submit_audio_buffer(std::uint8_t* rdram, std::uint32_t vram, std::uint32_t bytes);

// More than eight video frames of audio queued (false without the callback).
bool audio_queue_full();
// Bytes still queued beyond the six-frame buffer offset; 100 - offset without the callback.
std::uint32_t audio_bytes_pending();
// In lock-step mode both answers count the frames queued as a DAC would that plays the submitted
// buffers at the sample rate in guest time (the VI ticks), whatever the host's device has played.

// Copies `count` samples pair by pair with the two of each pair exchanged (a trailing odd
// sample is dropped): guest words read as (right, left); the output gets (left, right).
void swap_stereo_pairs(const std::int16_t* samples, std::size_t count, std::vector<std::int16_t>& out);

// Back to the start state: 48000 Hz, DAC switch off, trace counters 0 (tests).
void reset_audio_state();

} // namespace guestos
