// The SSE2 and AVX2 kernels of the audio microcode against their plain C++ definitions, on
// random and extreme operands. The AVX2 cases skip on a processor without AVX2.
#include "vector_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>

#ifdef TVN2_AUDIO_HAVE_SSE2

namespace {

using namespace tvn2_audio;

class KernelTest : public ::testing::Test {
public:
    std::mt19937 rng{1234};
    std::int16_t value() {
        static constexpr std::int16_t extremes[] = {-32768, -32767, -16384, -1, 0, 1, 16384, 32766, 32767};
        if (rng() % 3 == 0) {
            return extremes[rng() % std::size(extremes)];
        }
        return static_cast<std::int16_t>(rng());
    }
    void fill(std::int16_t* p, int n) {
        for (int i = 0; i < n; ++i) {
            p[i] = value();
        }
    }
    // A random predictor book, and its 32 bytes as data memory holds them: the two halfwords of
    // each word exchanged.
    void fill_book(std::int16_t (&book)[16], std::uint8_t (&stored)[32]) {
        fill(book, 16);
        for (int i = 0; i < 16; ++i) {
            std::memcpy(&stored[(2 * i) ^ 2], &book[i], 2);
        }
    }
    // The masks and multipliers of a frame decoder.
    void fill_nibble_lanes(std::uint16_t (&masks)[4], std::int16_t (&mults)[4]) {
        for (int n = 0; n < 4; ++n) {
            masks[n] = static_cast<std::uint16_t>(value());
            mults[n] = value();
        }
    }
};

TEST_F(KernelTest, FractionalMultiplyAndMix) {
    for (int round = 0; round < 20000; ++round) {
        std::int16_t a[8];
        fill(a, 8);
        const std::int16_t b = value();
        std::int16_t want[8];
        std::int16_t got[8];
        scalar::vmulf8(a, b, want);
        sse2::vmulf8(a, b, got);
        ASSERT_EQ(0, std::memcmp(want, got, sizeof want)) << round;

        std::int16_t x[8];
        std::int16_t d1[8];
        fill(x, 8);
        fill(d1, 8);
        std::int16_t d2[8];
        std::memcpy(d2, d1, sizeof d1);
        const std::int16_t weight = value();
        scalar::mix8(d1, weight, want, x); // want: a vmulf result, never -32768
        sse2::mix8(d2, weight, want, x);
        ASSERT_EQ(0, std::memcmp(d1, d2, sizeof d1)) << round;
    }
}

using Interpolate = void (*)(const std::int16_t* const*, const std::int16_t* const*, std::int16_t*);

void expect_interpolation_like_scalar(KernelTest& t, Interpolate interpolate) {
    for (int round = 0; round < 20000; ++round) {
        std::int16_t taps[8][4];
        std::int16_t coefficients[8][4];
        const std::int16_t* x[8];
        const std::int16_t* c[8];
        for (int n = 0; n < 8; ++n) {
            t.fill(taps[n], 4);
            t.fill(coefficients[n], 4);
            x[n] = taps[n];
            c[n] = coefficients[n];
        }
        // One output of each round has a tap of -32768 by -32768, the product that the
        // fractional multiply saturates.
        taps[round % 8][round / 8 % 4] = -32768;
        coefficients[round % 8][round / 8 % 4] = -32768;
        std::int16_t want[8];
        std::int16_t got[8];
        scalar::interpolate8(x, c, want);
        interpolate(x, c, got);
        ASSERT_EQ(0, std::memcmp(want, got, sizeof want)) << round;
    }
}

TEST_F(KernelTest, Interpolation) {
    expect_interpolation_like_scalar(*this, sse2::interpolate8);
}

#ifdef TVN2_AUDIO_HAVE_AVX2
TEST_F(KernelTest, InterpolationAvx2) {
    if (!have_avx2()) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    expect_interpolation_like_scalar(*this, avx2::interpolate8);
}
#endif

#ifdef TVN2_AUDIO_HAVE_AVX512
// Resamples of 23 blocks at positions fraction + n * step over the full range of both (the
// widest step reads the farthest taps of the window); tables with and without a coefficient
// of -32768, which meets a tap of -32768 in some rounds.
class InterpolatorTest : public KernelTest {
public:
    static constexpr int blocks = 23;
    std::int16_t table[4 * 64];
    avx512::TapTable by_tap;
    std::uint32_t fraction = 0;
    std::uint32_t step = 0;

    void next_round(int round) {
        fill(table, 4 * 64);
        for (auto& c : table) {
            c = round % 2 == 0 && c == -32768 ? -32767 : c;
        }
        if (round % 2 != 0) {
            table[4 * (round % 64) + round % 4] = -32768;
        }
        avx512::taps_by_entry_to_tap(table, by_tap);
        fraction = round % 5 == 0 ? 0xFFFF : rng() & 0xFFFF;
        step = round % 7 == 0 ? 0x1FFFE : 2 * (rng() & 0xFFFF);
    }
    // The table entry and the first tap of output n.
    const std::int16_t* coefficients(int n) const { return &table[4 * (((fraction + n * step) & 0xFFFF) >> 10)]; }
    std::uint32_t first_tap(int n) const { return (fraction + static_cast<std::uint32_t>(n) * step) >> 16; }
};

TEST_F(InterpolatorTest, BlocksFromSamplesInOrderAvx512) {
    if (!have_avx512()) {
        GTEST_SKIP() << "no AVX-512 on this processor";
    }
    for (int round = 0; round < 3000; ++round) {
        next_round(round);
        std::int16_t source[512] = {};
        fill(source, 371);
        source[rng() % 371] = -32768;
        avx512::Interpolator interpolator(by_tap, fraction, step);
        for (int b = 0; b < blocks; ++b) {
            const std::int16_t* x[8];
            const std::int16_t* c[8];
            for (int e = 0; e < 8; ++e) {
                x[e] = &source[first_tap(8 * b + e)];
                c[e] = coefficients(8 * b + e);
            }
            std::int16_t want[8];
            std::int16_t got[9];
            got[8] = 12345;
            scalar::interpolate8(x, c, want);
            interpolator.block(source, got);
            ASSERT_EQ(0, std::memcmp(want, got, sizeof want)) << round << " block " << b;
            ASSERT_EQ(got[8], 12345) << "wrote past the block";
        }
    }
}

// In a word-swapped image: each block reads its taps after the blocks before it are stored,
// wherever source and output lie, also across each other; four blocks at once read the same.
TEST_F(InterpolatorTest, BlocksInPlaceAvx512) {
    if (!have_avx512()) {
        GTEST_SKIP() << "no AVX-512 on this processor";
    }
    const auto sample = [](const std::uint8_t* mem, std::uint32_t halfword) {
        std::int16_t v;
        std::memcpy(&v, mem + 2 * (halfword ^ 1), 2);
        return v;
    };
    for (int round = 0; round < 3000; ++round) {
        next_round(round);
        std::int16_t image[2048];
        fill(image, 2048);
        std::uint8_t got[4096];
        std::uint8_t want[4096];
        std::memcpy(got, image, sizeof got);
        std::memcpy(want, image, sizeof want);
        // The source's last window lies below the top; every tenth round it starts under the
        // output.
        const std::uint32_t out = 16 * (rng() % ((4096 - 368) / 16));
        const std::uint32_t span = 2 * first_tap(8 * blocks - 1) + 64;
        const std::uint32_t source = round % 10 == 0 ? std::min<std::uint32_t>(out / 2 + rng() % 184, (4096 - span) / 2)
                                                     : rng() % ((4096 - span) / 2 + 1);
        // The expected image, block by block.
        const auto expect_block = [&](int b) {
            std::int16_t taps[8][4];
            const std::int16_t* x[8];
            const std::int16_t* c[8];
            for (int e = 0; e < 8; ++e) {
                for (std::uint32_t k = 0; k < 4; ++k) {
                    taps[e][k] = sample(want, source + first_tap(8 * b + e) + k);
                }
                x[e] = taps[e];
                c[e] = coefficients(8 * b + e);
            }
            std::int16_t block[8];
            scalar::interpolate8(x, c, block);
            for (std::uint32_t e = 0; e < 8; ++e) {
                std::memcpy(want + out + 16 * b + 2 * (e ^ 1), &block[e], 2);
            }
        };
        // In odd rounds four blocks at a time wherever quad_in_place may take them: its window
        // inside the image, holding every tap, and clear of the first three blocks' stores.
        avx512::Interpolator interpolator(by_tap, fraction, step);
        for (int b = 0; b < blocks;) {
            const std::uint32_t at = out + 16 * b;
            const std::uint32_t first = interpolator.position();
            const std::uint32_t base = (source + (first >> 16)) & ~1u;
            const bool quad = round % 2 != 0 && b + 4 <= blocks && 2 * base + 128 <= 4096 &&
                              source + ((first + 31 * step) >> 16) + 3 - base < 64 &&
                              (2 * base >= at + 48 || 2 * base + 128 <= at);
            const int count = quad ? 4 : 1;
            for (int i = 0; i < count; ++i) {
                expect_block(b + i);
            }
            if (quad) {
                interpolator.quad_in_place(got, source, at);
            } else {
                interpolator.block_in_place(got, source, at);
            }
            ASSERT_EQ(0, std::memcmp(want, got, sizeof got)) << round << " block " << b << (quad ? " of four" : "");
            b += count;
        }
    }
}
#endif

TEST_F(KernelTest, PredictorSumsAndFramesAlike) {
    for (int round = 0; round < 20000; ++round) {
        // The matrix of a codebook entry.
        std::int16_t book[16];
        fill(book, 16);
        const std::int16_t weight = value();
        PredictorMatrix built[2];
        scalar::build_predictor(book, weight, built[0]);
        sse2::build_predictor(book, weight, built[1]);
        ASSERT_EQ(0, std::memcmp(&built[0], &built[1], sizeof built[0])) << round;

        PredictorMatrix m;
        fill(&m.pairs[0][0][0], 80);
        std::int16_t v[10];
        fill(v, 10);
        std::int32_t want[8];
        std::int32_t got[8];
        scalar::predict8(m, v, want);
        sse2::predict8(m, v, got);
        ASSERT_EQ(0, std::memcmp(want, got, sizeof want)) << round;
    }
}

#ifdef TVN2_AUDIO_HAVE_AVX512
// The matrix built from a book's bytes as data memory holds them, the two halfwords of each
// word exchanged.
TEST_F(KernelTest, PredictorsFromStoredBooksAvx512) {
    if (!have_avx512()) {
        GTEST_SKIP() << "no AVX-512 on this processor";
    }
    for (int round = 0; round < 20000; ++round) {
        std::int16_t book[16];
        alignas(32) std::uint8_t stored[32];
        fill_book(book, stored);
        const std::int16_t weight = value();
        PredictorMatrix want;
        PredictorMatrix got;
        std::memset(&got, 0x5A, sizeof got);
        scalar::build_predictor(book, weight, want);
        avx512::build_predictor_stored(stored, weight, got);
        ASSERT_EQ(0, std::memcmp(&want, &got, sizeof want)) << round;
    }
}
#endif

// Runs of frames: each group's history is the last two samples before it, across frames too,
// and the output scale is a power of two (taken as a shift) in half the rounds.
template <class Decoder> void expect_frame_runs_like_scalar(KernelTest& t) {
    for (int round = 0; round < 20000; ++round) {
        std::uint16_t masks[4];
        std::int16_t mults[4];
        t.fill_nibble_lanes(masks, mults);
        const std::int16_t scale = round % 2 == 0 ? static_cast<std::int16_t>(1 << (round / 2 % 15)) : t.value();
        scalar::FrameDecoder want_decoder(masks, mults, scale);
        Decoder got_decoder(masks, mults, scale);
        const std::int16_t p2 = t.value();
        const std::int16_t p1 = t.value();
        want_decoder.set_history(p2, p1);
        got_decoder.set_history(p2, p1);
        for (int f = 0; f < 3; ++f) {
            PredictorMatrix m;
            t.fill(&m.pairs[0][0][0], 80);
            std::uint8_t data[8];
            for (auto& b : data) {
                b = static_cast<std::uint8_t>(t.rng());
            }
            const std::uint32_t shift = t.rng() % 13;
            std::int16_t want[16];
            std::int16_t got[16];
            want_decoder.frame(m, data, shift, want);
            got_decoder.frame(m, data, shift, got);
            ASSERT_EQ(0, std::memcmp(want, got, sizeof want)) << round << " frame " << f;
        }
    }
}

TEST_F(KernelTest, FrameRunsAlike) {
    expect_frame_runs_like_scalar<sse2::FrameDecoder>(*this);
}

#ifdef TVN2_AUDIO_HAVE_AVX512
// The AVX-512 decoder takes each frame's matrix from the book's bytes as data memory holds
// them, the two halfwords of each word exchanged.
TEST_F(KernelTest, FrameRunsAlikeAvx512) {
    if (!have_avx512()) {
        GTEST_SKIP() << "no AVX-512 on this processor";
    }
    for (int round = 0; round < 20000; ++round) {
        std::uint16_t masks[4];
        std::int16_t mults[4];
        fill_nibble_lanes(masks, mults);
        const std::int16_t scale = round % 2 == 0 ? static_cast<std::int16_t>(1 << (round / 2 % 15)) : value();
        const std::int16_t weight = value();
        scalar::FrameDecoder want_decoder(masks, mults, scale);
        avx512::FrameDecoder got_decoder(masks, mults, scale, weight);
        const std::int16_t p2 = value();
        const std::int16_t p1 = value();
        want_decoder.set_history(p2, p1);
        got_decoder.set_history(p2, p1);
        for (int f = 0; f < 3; ++f) {
            std::int16_t book[16];
            std::uint8_t stored[32];
            fill_book(book, stored);
            PredictorMatrix m;
            scalar::build_predictor(book, weight, m);
            std::uint8_t data[8];
            for (auto& b : data) {
                b = static_cast<std::uint8_t>(rng());
            }
            const std::uint32_t shift = rng() % 13;
            std::int16_t want[16];
            std::int16_t got[16];
            want_decoder.frame(m, data, shift, want);
            got_decoder.frame(stored, data, shift, got);
            ASSERT_EQ(0, std::memcmp(want, got, sizeof want)) << round << " frame " << f;
        }
    }
}
#endif

TEST_F(KernelTest, RampSteps) {
    for (int round = 0; round < 20000; ++round) {
        std::int16_t high1[8];
        fill(high1, 8);
        std::uint16_t low1[8];
        for (auto& l : low1) {
            l = static_cast<std::uint16_t>(value());
        }
        std::int16_t high2[8];
        std::uint16_t low2[8];
        std::memcpy(high2, high1, sizeof high1);
        std::memcpy(low2, low1, sizeof low1);
        const auto rate =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(value()) << 16 | static_cast<std::uint16_t>(value()));
        const std::int16_t target = value();
        const bool first = rng() % 4 == 0;
        scalar::ramp8(high1, low1, rate, target, first);
        sse2::ramp8(high2, low2, rate, target, first);
        ASSERT_EQ(0, std::memcmp(high1, high2, sizeof high1)) << round;
        ASSERT_EQ(0, std::memcmp(low1, low2, sizeof low1)) << round;
    }
}

using EnvelopeMix = void (*)(RampLanes&, RampLanes&, std::int16_t, std::int16_t, std::int16_t, bool, const MixBuffers&);

// Whole mixes: the ramps carried from block to block and both gains of each volume, over block
// counts that leave the pairs of the AVX2 form and the quads of the AVX-512 form full, short,
// and empty.
void expect_envelope_mix_like_scalar(KernelTest& t, EnvelopeMix mix) {
    constexpr std::size_t max_blocks = 23;
    for (const std::size_t blocks :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{5}, max_blocks}) {
        for (int round = 0; round < 4000; ++round) {
            RampLanes ramps[2][2]; // [scalar, tested][left, right]
            for (RampLanes& r : ramps[0]) {
                t.fill(r.high, 8);
                for (auto& l : r.low) {
                    l = static_cast<std::uint16_t>(t.value());
                }
                r.rate = static_cast<std::int32_t>(static_cast<std::uint32_t>(t.value()) << 16 |
                                                   static_cast<std::uint16_t>(t.value()));
                r.target = t.value();
                // A third of the rounds start at the target in every lane, where the ramp stays;
                // a third in all lanes but one, where it does not.
                if (round % 3 != 0) {
                    std::fill(std::begin(r.high), std::end(r.high), r.target);
                }
                if (round % 3 == 2) {
                    r.high[round / 3 % 8] = t.value();
                }
            }
            ramps[1][0] = ramps[0][0];
            ramps[1][1] = ramps[0][1];
            std::int16_t in[8 * max_blocks];
            t.fill(in, 8 * max_blocks);
            std::int16_t acc[2][4][8 * max_blocks];
            for (auto& a : acc[0]) {
                t.fill(a, 8 * max_blocks);
            }
            std::memcpy(acc[1], acc[0], sizeof acc[0]);
            const std::int16_t dry = t.value(), wet = t.value(), weight = t.value();
            const bool fresh = t.rng() % 2 == 0;
            const auto buffers = [&](int k) {
                return MixBuffers{in, acc[k][0], acc[k][1], acc[k][2], acc[k][3], blocks};
            };
            scalar::envelope_mix(ramps[0][0], ramps[0][1], dry, wet, weight, fresh, buffers(0));
            mix(ramps[1][0], ramps[1][1], dry, wet, weight, fresh, buffers(1));
            // Also the samples past the last block: they must stay as they were.
            ASSERT_EQ(0, std::memcmp(acc[0], acc[1], sizeof acc[0])) << blocks << " blocks, round " << round;
            for (int side = 0; side < 2; ++side) {
                ASSERT_EQ(0, std::memcmp(ramps[0][side].high, ramps[1][side].high, 16)) << blocks << ", " << round;
                ASSERT_EQ(0, std::memcmp(ramps[0][side].low, ramps[1][side].low, 16)) << blocks << ", " << round;
            }
        }
    }
}

TEST_F(KernelTest, EnvelopeMixesAlike) {
    expect_envelope_mix_like_scalar(*this, sse2::envelope_mix);
}

#ifdef TVN2_AUDIO_HAVE_AVX2
TEST_F(KernelTest, EnvelopeMixesAlikeAvx2) {
    if (!have_avx2()) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    expect_envelope_mix_like_scalar(*this, avx2::envelope_mix);
}
#endif

#ifdef TVN2_AUDIO_HAVE_AVX512
TEST_F(KernelTest, EnvelopeMixesAlikeAvx512) {
    if (!have_avx512()) {
        GTEST_SKIP() << "no AVX-512 on this processor";
    }
    expect_envelope_mix_like_scalar(*this, avx512::envelope_mix);
}
#endif

// The output scale on extreme sums, a power of two (taken as a shift) in half the rounds.
TEST_F(KernelTest, OutputScaling) {
    for (int round = 0; round < 20000; ++round) {
        std::int32_t sums[8];
        for (auto& v : sums) {
            v = rng() % 4 == 0 ? (rng() % 2 == 0 ? INT32_MIN : INT32_MAX) : static_cast<std::int32_t>(rng());
        }
        const std::int16_t k = round % 2 == 0 ? static_cast<std::int16_t>(1 << (round / 2 % 15)) : value();
        std::int16_t want[8];
        std::int16_t got[8];
        scalar::scale8(sums, k, want);
        sse2::scale8(sums, k, got);
        ASSERT_EQ(0, std::memcmp(want, got, 16)) << round;
    }
}

} // namespace

#endif
