// Shared helpers of the sound driver's files: checked guest access and channel look-up.
//
// Every address the driver follows comes from guest data (tables, banks, sequences and streams
// loaded from the ROM or patched by mods), so the driver reads and writes through these checked
// accessors: a read outside guest memory or misaligned gives 0 and a write there is dropped,
// where the console would have taken an address error. Fixed addresses may use the plain ones.
#pragma once

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/sound_driver.h"

#include "guestos/guest_memory.h"

#include <algorithm>
#include <cstdint>

namespace tvn2::sound::detail {

inline bool in_guest(std::uint32_t a, std::uint32_t len) {
    return guestos::guest_range_ok(guestos::sign_extend_addr(a), len);
}
inline std::uint8_t get8(const std::uint8_t* rdram, std::uint32_t a) {
    return in_guest(a, 1) ? lbu(rdram, a) : 0;
}
inline std::uint16_t get16(const std::uint8_t* rdram, std::uint32_t a) {
    return ((a & 1u) == 0 && in_guest(a, 2)) ? lhu(rdram, a) : 0;
}
inline std::int16_t gets16(const std::uint8_t* rdram, std::uint32_t a) {
    return static_cast<std::int16_t>(get16(rdram, a));
}
inline std::uint32_t get32(const std::uint8_t* rdram, std::uint32_t a) {
    return word_ok(a) ? lw(rdram, a) : 0;
}
inline std::int32_t gets32(const std::uint8_t* rdram, std::uint32_t a) {
    return static_cast<std::int32_t>(get32(rdram, a));
}
inline float getf(const std::uint8_t* rdram, std::uint32_t a) {
    return f32_from_bits(get32(rdram, a));
}
inline void put8(std::uint8_t* rdram, std::uint32_t a, std::uint32_t v) {
    if (in_guest(a, 1)) {
        sb(rdram, a, static_cast<std::uint8_t>(v));
    }
}
inline void put16(std::uint8_t* rdram, std::uint32_t a, std::uint32_t v) {
    if ((a & 1u) == 0 && in_guest(a, 2)) {
        sh(rdram, a, static_cast<std::uint16_t>(v));
    }
}
inline void put32(std::uint8_t* rdram, std::uint32_t a, std::uint32_t v) {
    if (word_ok(a)) {
        sw(rdram, a, v);
    }
}
inline void putf(std::uint8_t* rdram, std::uint32_t a, float v) {
    put32(rdram, a, bits_of(v));
}

inline std::uint32_t u32(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}
inline std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

// The channel count, bounded for the host's walks.
inline std::uint32_t channels(const std::uint8_t* rdram) {
    return std::min<std::uint32_t>(lw(rdram, channel_count), max_channels);
}
inline std::uint32_t channel_at(const std::uint8_t* rdram, std::uint32_t i) {
    return lw(rdram, channels_word) + channel_size * i;
}
// The SynthVoice of voice index w (channel w + 4).
inline std::uint32_t voice_at(const std::uint8_t* rdram, std::int32_t w) {
    return lw(rdram, voices_word) + 28u * static_cast<std::uint32_t>(w);
}
// True when the time `t` is due against `clock`: the signed difference is negative.
inline bool due(std::uint32_t t, std::uint32_t clock) {
    return s32(t - clock) < 0;
}

// Reads a variable-length number (one byte below 0x80, or 15 bits over two) at *p and moves *p on.
inline std::uint32_t read_var(const std::uint8_t* rdram, std::uint32_t& p) {
    const std::uint32_t b = get8(rdram, p++);
    if (b < 0x80u) {
        return b;
    }
    return ((b & 0x7Fu) << 8) | get8(rdram, p++);
}

// Loads a 7-byte envelope record at `e` into channel `k` with the constant `kd`.
void load_envelope(std::uint8_t* rdram, std::uint32_t k, std::uint32_t e, double kd);

} // namespace tvn2::sound::detail
