// MixEnvelope: the main buffer times a left and a right volume ramp, weighted by the dry and
// wet gains, added into the four accumulation buffers. The ramps continue between tasks through
// an 80-byte state record in RDRAM, held at data memory 0xFA0..0xFEF while the command runs.
#include "audio_commands.h"
#include "vector_kernels.h"

#include <array>
#include <cstring>
#include <utility>

namespace tvn2_audio {

namespace {

constexpr std::uint32_t state_bytes = 80;

// One side's ramp.
struct Ramp : RampLanes {
    void start(std::int16_t volume) {
        for (std::uint32_t e = 0; e < 8; ++e) {
            const std::int64_t ones = vector_lane(vector_ones_addr, e);
            const std::int64_t fraction = rsp::dmem_load_u16(ramp_fraction_addr + 2 * e);
            const std::int64_t x = volume * ones * 65536 + ((fraction * rate) >> 16);
            high[e] = clamp16(x >> 16);
            if (x > INT32_MAX) {
                low[e] = 0xFFFF;
            } else if (x < INT32_MIN) {
                low[e] = 0;
            } else {
                low[e] = static_cast<std::uint16_t>(x);
            }
        }
    }

    // Exchanges the lanes of each pair: data memory holds a buffer's samples in that order.
    void swap_lane_pairs() {
        for (std::uint32_t e = 0; e < 8; e += 2) {
            std::swap(high[e], high[e + 1]);
            std::swap(low[e], low[e + 1]);
        }
    }

    // The ramp words at `addr` in the state layout (eight high halves, then eight low halves)
    // as data memory holds them: with the lanes of each pair exchanged, as the mix takes them.
    void load_exchanged(std::uint32_t addr) {
        std::memcpy(high, &dmem[addr], sizeof high);
        std::memcpy(low, &dmem[addr + 16], sizeof low);
    }
    void store_exchanged(std::uint32_t addr) const {
        std::memcpy(&dmem[addr], high, sizeof high);
        std::memcpy(&dmem[addr + 16], low, sizeof low);
    }
};

} // namespace

void mix_envelope(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    const bool initialise = (w0 & 0x10000u) != 0;
    const std::uint32_t state_addr = w1 & 0xFFFFFF;
    constexpr std::uint32_t params = work_area + 64; // the same bytes as the set-volume parameters
    if (!initialise) {
        rsp::dmem_load_from_rdram(rdram, state_addr, work_area, state_bytes);
    }

    Ramp left{};
    Ramp right{};
    left.target = rsp::dmem_load_s16(params + 0x0);
    left.rate = static_cast<std::int32_t>(rsp::dmem_load_u32(params + 0x2));
    right.target = rsp::dmem_load_s16(params + 0x6);
    right.rate = static_cast<std::int32_t>(rsp::dmem_load_u32(params + 0x8));
    const std::int16_t dry = rsp::dmem_load_s16(params + 0xC);
    const std::int16_t wet = rsp::dmem_load_s16(params + 0xE);
    // Every step is lane by lane, so the buffers are taken as data memory holds them, the two
    // samples of each word exchanged, with the ramps' lanes exchanged alike. The ramp words lie
    // at 0xFA0..0xFDF, aligned and clear of the wrap, and are read and written in that order.
    static_assert(work_area % 16 == 0 && work_area + 64 <= dmem_size);
    if (initialise) {
        left.start(rsp::dmem_load_s16(left_start_volume_addr));
        right.start(static_cast<std::int16_t>(w0));
        left.swap_lane_pairs();
        right.swap_lane_pairs();
    } else {
        left.load_exchanged(work_area);
        right.load_exchanged(work_area + 32);
    }

    // Each accumulator becomes clamp16((2 * acc * K + 2 * vmulf(volume, gain) * x + 0x8000) >> 16).
    static_assert(main_buffer % 16 == 0 && dry_left_buffer % 16 == 0 && dry_right_buffer % 16 == 0 &&
                  wet_left_buffer % 16 == 0 && wet_right_buffer % 16 == 0 &&
                  wet_right_buffer + 2 * samples_per_buffer <= dmem_size);
    const std::int16_t weight = vector_lane(vector_50_addr, 5);
#ifdef TVN2_AUDIO_HAVE_SSE2
    // The vector kernels reach memory only through vector loads and stores, which may read and
    // write data memory's bytes in place.
    const auto buffer = [](std::uint32_t addr) { return reinterpret_cast<std::int16_t*>(&dmem[addr]); };
    const MixBuffers buffers{buffer(main_buffer),     buffer(dry_left_buffer),  buffer(dry_right_buffer),
                             buffer(wet_left_buffer), buffer(wet_right_buffer), blocks_per_buffer};
#ifdef TVN2_AUDIO_HAVE_AVX512
    if (have_avx512()) {
        avx512::envelope_mix(left, right, dry, wet, weight, initialise, buffers);
    } else
#endif
#ifdef TVN2_AUDIO_HAVE_AVX2
        if (have_avx2()) {
        avx2::envelope_mix(left, right, dry, wet, weight, initialise, buffers);
    } else
#endif
    {
        kernels::envelope_mix(left, right, dry, wet, weight, initialise, buffers);
    }
#else
    constexpr std::size_t buffer_bytes = 2 * samples_per_buffer;
    std::array<std::int16_t, samples_per_buffer> in;
    std::array<std::array<std::int16_t, samples_per_buffer>, 4> acc;
    constexpr std::uint32_t acc_addr[4] = {dry_left_buffer, dry_right_buffer, wet_left_buffer, wet_right_buffer};
    std::memcpy(in.data(), &dmem[main_buffer], buffer_bytes);
    for (std::size_t i = 0; i < 4; ++i) {
        std::memcpy(acc[i].data(), &dmem[acc_addr[i]], buffer_bytes);
    }
    kernels::envelope_mix(
        left, right, dry, wet, weight, initialise,
        MixBuffers{in.data(), acc[0].data(), acc[1].data(), acc[2].data(), acc[3].data(), blocks_per_buffer});
    for (std::size_t i = 0; i < 4; ++i) {
        std::memcpy(&dmem[acc_addr[i]], acc[i].data(), buffer_bytes);
    }
#endif

    // The state: the ramps after the last block and the parameters in use.
    left.store_exchanged(work_area);
    right.store_exchanged(work_area + 32);
    rsp::dmem_store_u16(params + 0x0, static_cast<std::uint16_t>(left.target));
    rsp::dmem_store_u32(params + 0x2, static_cast<std::uint32_t>(left.rate));
    rsp::dmem_store_u16(params + 0x6, static_cast<std::uint16_t>(right.target));
    rsp::dmem_store_u32(params + 0x8, static_cast<std::uint32_t>(right.rate));
    rsp::dmem_store_u16(params + 0xC, static_cast<std::uint16_t>(dry));
    rsp::dmem_store_u16(params + 0xE, static_cast<std::uint16_t>(wet));
    rsp::dmem_store_to_rdram(rdram, state_addr, work_area, state_bytes);
}

} // namespace tvn2_audio
