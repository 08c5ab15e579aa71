// Resample: four-tap interpolation of a buffer into the 184 samples of the main buffer at a
// given pitch, with four history samples and the position fraction carried between tasks in a
// 16-byte state record in RDRAM.
//
// The position, address and lane-routing arithmetic uses the game's fixed constants (lane step
// multipliers 2..16, two bytes per sample, eight bytes per table entry, routing of pair k to
// lanes k and k + 4); with them each output lane simply receives its own output sample.
#include "audio_commands.h"
#include "vector_kernels.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tvn2_audio {

namespace {

constexpr std::uint32_t state_bytes = 16;
constexpr std::uint32_t history_samples = 4;
constexpr std::uint32_t fraction_addr = work_area + 8;

constexpr std::uint32_t table_entries = 64;

// Source samples the outputs read: their taps, copied out of data memory once and kept up to
// date when an output block lands on them. The fast path covers an even source address, where
// every output sample either replaces one source sample or none.
class Source {
public:
    Source(std::uint32_t addr, std::uint32_t count) : addr_(addr & dmem_mask), count_(count) {
        rsp::dmem_read_samples(addr_, samples_.data(), count_);
        // Block interpolations may read a window of 32 samples from their first tap.
        std::fill(samples_.begin() + count_, samples_.begin() + count_ + 32, std::int16_t{0});
        const std::uint32_t end = addr_ + 2 * count_;
        cover(addr_, end);
        if (end > dmem_size) {
            cover(0, end - dmem_size);
        }
    }
    const std::int16_t* taps(std::uint32_t i) const { return &samples_[i]; }
    // Called with each output block b of eight samples, stored at main_buffer + 16 * b.
    void stored(std::uint32_t b, const std::int16_t* block) {
        if (b < first_block_ || b >= end_block_) {
            return;
        }
        const std::uint32_t dmem_addr = main_buffer + 16 * b;
        for (std::uint32_t e = 0; e < 8; ++e) {
            const std::uint32_t j = ((dmem_addr + 2 * e - addr_) & dmem_mask) >> 1;
            if (j < count_) {
                samples_[j] = block[e];
            }
        }
    }

private:
    // Widens the range of output blocks that may land on the source by those that share a byte
    // with data memory [lo, hi). A wider range costs only time: each sample is checked.
    void cover(std::uint32_t lo, std::uint32_t hi) {
        constexpr std::uint32_t out_end = main_buffer + 2 * samples_per_buffer;
        lo = std::max(lo, main_buffer);
        hi = std::min(hi, out_end);
        if (lo < hi) {
            first_block_ = std::min(first_block_, (lo - main_buffer) / 16);
            end_block_ = std::max(end_block_, (hi - 1 - main_buffer) / 16 + 1);
        }
    }

    std::uint32_t first_block_ = blocks_per_buffer;
    std::uint32_t end_block_ = 0;
    std::uint32_t addr_;
    std::uint32_t count_;
    // Filled up to count_ (at most 0xFFFF + 183 * 0x1FFFE >> 16 = 366 taps, plus 4), then 32
    // zeros.
    std::array<std::int16_t, 512> samples_;
};

// The interpolation table, entry by entry and tap by tap, read out of data memory again only
// when its bytes change (every task copies the same microcode data over it).
struct InterpolationTable {
    std::array<std::int16_t, 4 * table_entries> by_entry;
#ifdef TVN2_AUDIO_HAVE_AVX512
    avx512::TapTable by_tap;
#endif
};

// Used, like data memory, only by the thread that runs the audio tasks.
const InterpolationTable& interpolation_table() {
    constexpr std::size_t bytes = 8 * table_entries;
    static_assert(resample_table_addr % 4 == 0 && resample_table_addr + bytes <= dmem_size);
    static std::array<std::uint8_t, bytes> stored{};
    static InterpolationTable table{};
    static bool valid = false;
    if (!valid || std::memcmp(stored.data(), &dmem[resample_table_addr], bytes) != 0) {
        std::memcpy(stored.data(), &dmem[resample_table_addr], bytes);
        rsp::dmem_read_samples(resample_table_addr, table.by_entry.data(), table.by_entry.size());
#ifdef TVN2_AUDIO_HAVE_AVX512
        avx512::taps_by_entry_to_tap(table.by_entry.data(), table.by_tap);
#endif
        valid = true;
    }
    return table;
}

// The blocks of a resample from an even source address, with the avx2 interpolation or the
// baseline one.
template <bool Avx2> void resample_even_with(std::uint32_t source_addr, std::uint32_t fraction, std::uint32_t step) {
    const std::int16_t* table = interpolation_table().by_entry.data();
    const std::uint32_t last = fraction + static_cast<std::uint32_t>(samples_per_buffer - 1) * step;
    Source source(source_addr, (last >> 16) + 4);
    // The taps come from `source`, which follows every stored block, so data memory itself can
    // take the whole output at the end.
    std::array<std::int16_t, samples_per_buffer> out;
    for (std::uint32_t b = 0; b < blocks_per_buffer; ++b) {
        const std::int16_t* x[8];
        const std::int16_t* c[8];
        for (std::uint32_t e = 0; e < 8; ++e) {
            const std::uint32_t pos = fraction + (8 * b + e) * step;
            x[e] = source.taps(pos >> 16);
            c[e] = table + 4 * ((pos & 0xFFFF) >> 10);
        }
#ifdef TVN2_AUDIO_HAVE_AVX2
        if constexpr (Avx2) {
            avx2::interpolate8(x, c, &out[8 * b]);
        } else
#endif
        {
            kernels::interpolate8(x, c, &out[8 * b]);
        }
        source.stored(b, &out[8 * b]);
    }
    rsp::dmem_write_samples(main_buffer, out.data(), out.size());
}

#ifdef TVN2_AUDIO_HAVE_AVX2
// Compiled for avx2 as a whole, so that the interpolation inlines into the block loop.
TVN2_AUDIO_AVX2 __attribute__((flatten)) void resample_even_avx2(std::uint32_t source_addr, std::uint32_t fraction,
                                                                 std::uint32_t step) {
    resample_even_with<true>(source_addr, fraction, step);
}
#endif

#ifdef TVN2_AUDIO_HAVE_AVX512
// The blocks of a resample from an even source address with the avx512 interpolator, whose
// positions and table stay in registers from block to block.
TVN2_AUDIO_AVX512 __attribute__((flatten)) void resample_even_avx512(std::uint32_t source_addr, std::uint32_t fraction,
                                                                     std::uint32_t step) {
    const InterpolationTable& table = interpolation_table();
    const std::uint32_t last = fraction + static_cast<std::uint32_t>(samples_per_buffer - 1) * step;
    avx512::Interpolator interpolator(table.by_tap, fraction, step);
    source_addr &= dmem_mask;
    if (source_addr + 2 * (last >> 16) + 64 <= dmem_size) {
        // Every block's window lies below the top of data memory: each block reads its taps
        // there and stores its outputs there, in turn, as the microcode does.
        // Four blocks go at once where that reads what the blocks one by one would.
        static_assert(main_buffer % 16 == 0 && main_buffer + 2 * samples_per_buffer <= dmem_size);
        const std::uint32_t source = source_addr / 2;
        for (std::uint32_t b = 0; b < blocks_per_buffer;) {
            const std::uint32_t out = main_buffer + 16 * b;
            const std::uint32_t first = interpolator.position();
            const std::uint32_t base = (source + (first >> 16)) & ~1u;
            const std::uint32_t last_tap = source + ((first + 31 * step) >> 16) + 3 - base;
            const bool clear = 2 * base >= out + 48 || 2 * base + 128 <= out;
            if (b + 4 <= blocks_per_buffer && 2 * base + 128 <= dmem_size && last_tap < 64 && clear) {
                interpolator.quad_in_place(dmem, source, out);
                b += 4;
            } else {
                interpolator.block_in_place(dmem, source, out);
                ++b;
            }
        }
        return;
    }
    Source source(source_addr, (last >> 16) + 4);
    std::array<std::int16_t, samples_per_buffer> out;
    for (std::uint32_t b = 0; b < blocks_per_buffer; ++b) {
        interpolator.block(source.taps(0), &out[8 * b]);
        source.stored(b, &out[8 * b]);
    }
    rsp::dmem_write_samples(main_buffer, out.data(), out.size());
}
#endif

void resample_even(std::uint32_t source_addr, std::uint32_t fraction, std::uint32_t step) {
#ifdef TVN2_AUDIO_HAVE_AVX512
    if (have_avx512()) {
        resample_even_avx512(source_addr, fraction, step);
        return;
    }
#endif
#ifdef TVN2_AUDIO_HAVE_AVX2
    if (have_avx2()) {
        resample_even_avx2(source_addr, fraction, step);
        return;
    }
#endif
    resample_even_with<false>(source_addr, fraction, step);
}

// Any source address: every tap straight from data memory.
void resample_any(std::uint32_t source_addr, std::uint32_t fraction, std::uint32_t step) {
    for (std::uint32_t b = 0; b < blocks_per_buffer; ++b) {
        std::int16_t taps[8][4];
        std::int16_t coefficients[8][4];
        const std::int16_t* x[8];
        const std::int16_t* c[8];
        for (std::uint32_t e = 0; e < 8; ++e) {
            const std::uint32_t pos = fraction + (8 * b + e) * step;
            rsp::dmem_read_samples(source_addr + 2 * (pos >> 16), taps[e], 4);
            rsp::dmem_read_samples(resample_table_addr + 8 * ((pos & 0xFFFF) >> 10), coefficients[e], 4);
            x[e] = taps[e];
            c[e] = coefficients[e];
        }
        std::array<std::int16_t, 8> out;
        kernels::interpolate8(x, c, out.data());
        rsp::dmem_write_samples(main_buffer + 16 * b, out.data(), out.size());
    }
}

} // namespace

void resample(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t state_addr = w0 & 0xFFFFFF;
    const std::uint32_t pitch = (w1 >> 14) & 0xFFFF;
    const std::uint32_t source = buffer_base + ((w1 >> 2) & 0xFFF) - 2 * history_samples;

    if ((w1 >> 30) != 0) {
        // A fresh state: zero history and fraction; the last six bytes carry what the work
        // area already held.
        for (std::uint32_t i = 0; i < 10; ++i) {
            rsp::dmem_store_u8(work_area + i, 0);
        }
    } else {
        rsp::dmem_load_from_rdram(rdram, state_addr, work_area, state_bytes);
    }
    for (std::uint32_t i = 0; i < 2 * history_samples; ++i) {
        rsp::dmem_store_u8(source + i, rsp::dmem_load_u8(work_area + i));
    }

    const std::uint32_t fraction = rsp::dmem_load_u16(fraction_addr);
    const std::uint32_t step = 2 * pitch;
    // Each block's taps are read before the block is stored.
    if ((source & 1u) == 0) {
        resample_even(source, fraction, step);
    } else {
        resample_any(source, fraction, step);
    }

    // The taps of the final position are read after the output is stored, so an output that
    // overwrote the history shows up in the saved state.
    const std::uint32_t end = fraction + static_cast<std::uint32_t>(samples_per_buffer) * step;
    const std::uint32_t last = source + 2 * (end >> 16);
    for (std::uint32_t k = 0; k < history_samples; ++k) {
        rsp::dmem_store_u16(work_area + 2 * k, rsp::dmem_load_u16(last + 2 * k));
    }
    rsp::dmem_store_u16(fraction_addr, static_cast<std::uint16_t>(end));
    rsp::dmem_store_to_rdram(rdram, state_addr, work_area, state_bytes);
}

} // namespace tvn2_audio
