// Private to the audio microcode: the eight-lane arithmetic of its hot loops, written once in
// plain C++ (namespace scalar) and once with SSE2 where the target has it (namespace sse2).
// Both give the same results bit for bit; the commands call the `kernels` alias. The heaviest
// two, the envelope mix and the interpolation, also have AVX2 forms (namespace avx2), compiled
// for that extension alone and taken only when `have_avx2()` finds the processor has it; the
// interpolation, the frame decode and the envelope mix have AVX-512 forms too (namespace
// avx512), taken only when `have_avx512()` finds the processor has its parts in use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TVN2_AUDIO_HAVE_SSE2 1
#endif

#if defined(TVN2_AUDIO_HAVE_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define TVN2_AUDIO_HAVE_AVX2 1
#define TVN2_AUDIO_AVX2 __attribute__((target("avx2")))
#define TVN2_AUDIO_HAVE_AVX512 1
#define TVN2_AUDIO_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq,avx512vnni")))
#endif

namespace tvn2_audio {

// The matrix of one ADPCM group: output r = sum over k of M[r][k] * v[k] (mod 2^32), with
// v = {p2, p1, x0..x7}. Stored as five column pairs: pairs[q][r] = {M[r][2q], M[r][2q + 1]}.
struct PredictorMatrix {
    alignas(16) std::int16_t pairs[5][8][2];
};

// One side's volume ramp of the envelope mixer: a 32-bit volume per lane, the high half in
// use, the low half a fraction, stepping by `rate` towards `target`.
struct RampLanes {
    std::int16_t high[8];
    std::uint16_t low[8];
    std::int32_t rate;
    std::int16_t target;
};

// The buffers of an envelope mix: the input and the four accumulators, `blocks` blocks of eight
// lanes each.
struct MixBuffers {
    const std::int16_t* in;
    std::int16_t* dry_left;
    std::int16_t* dry_right;
    std::int16_t* wet_left;
    std::int16_t* wet_right;
    std::size_t blocks;
};

namespace scalar {

inline std::int16_t sat16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

// out[e] = clamp16((a[e] * b + 0x4000) >> 15).
inline void vmulf8(const std::int16_t* a, std::int16_t b, std::int16_t* out) {
    for (int e = 0; e < 8; ++e) {
        out[e] = sat16((std::int32_t{a[e]} * b + 0x4000) >> 15);
    }
}

// dst[e] = clamp16((dst[e] * weight + v[e] * x[e] + 0x4000) >> 15); v[e] is never -32768.
inline void mix8(std::int16_t* dst, std::int16_t weight, const std::int16_t* v, const std::int16_t* x) {
    for (int e = 0; e < 8; ++e) {
        dst[e] = sat16((std::int32_t{dst[e]} * weight + std::int32_t{v[e]} * x[e] + 0x4000) >> 15);
    }
}

// Eight four-tap interpolations: out[n] = clamp16(clamp16(p0 + p1) + clamp16(p2 + p3)) with
// p_k = clamp16((x[n][k] * c[n][k] + 0x4000) >> 15).
inline void interpolate8(const std::int16_t* const* x, const std::int16_t* const* c, std::int16_t* out) {
    for (int n = 0; n < 8; ++n) {
        std::int32_t p[4];
        for (int k = 0; k < 4; ++k) {
            p[k] = sat16((std::int32_t{x[n][k]} * c[n][k] + 0x4000) >> 15);
        }
        out[n] = sat16(std::int32_t{sat16(p[0] + p[1])} + sat16(p[2] + p[3]));
    }
}

// The eight wrapped sums of a predictor group.
inline void predict8(const PredictorMatrix& m, const std::int16_t* v, std::int32_t* out) {
    for (int r = 0; r < 8; ++r) {
        std::uint32_t a = 0;
        for (int q = 0; q < 5; ++q) {
            a += static_cast<std::uint32_t>(std::int32_t{m.pairs[q][r][0]} * v[2 * q]);
            a += static_cast<std::uint32_t>(std::int32_t{m.pairs[q][r][1]} * v[2 * q + 1]);
        }
        out[r] = static_cast<std::int32_t>(a);
    }
}

// One block of a volume ramp: unless `first`, add the 32-bit rate to each lane's
// {high, low} (the low half wrapping into the high half, the high half saturating); then limit
// the high halves to the target, from above for a rate of zero or more, from below otherwise.
inline void ramp8(std::int16_t* high, std::uint16_t* low, std::int32_t rate, std::int16_t target, bool first) {
    if (!first) {
        const auto rate_high = static_cast<std::int16_t>(static_cast<std::uint32_t>(rate) >> 16);
        const auto rate_low = static_cast<std::uint16_t>(rate);
        for (int e = 0; e < 8; ++e) {
            const std::uint32_t sum = std::uint32_t{low[e]} + rate_low;
            low[e] = static_cast<std::uint16_t>(sum);
            high[e] = sat16(std::int32_t{high[e]} + rate_high + static_cast<std::int32_t>(sum >> 16));
        }
    }
    for (int e = 0; e < 8; ++e) {
        high[e] = rate >= 0 ? std::min(high[e], target) : std::max(high[e], target);
    }
}

// The sixteen ADPCM inputs of a frame from its eight data bytes: nibble n of halfword q is
// (h_q & masks[n]) * mults[n] kept to 16 bits, then shifted right arithmetically by `shift`.
inline void unpack_nibbles16(const std::uint8_t* data, const std::uint16_t* masks, const std::int16_t* mults,
                             std::uint32_t shift, std::int16_t* out) {
    for (int q = 0; q < 4; ++q) {
        const std::int32_t h = (data[2 * q] << 8) | data[2 * q + 1];
        for (int n = 0; n < 4; ++n) {
            const std::int32_t t = static_cast<std::int16_t>((h & masks[n]) * mults[n]);
            out[4 * q + n] = static_cast<std::int16_t>(t >> shift);
        }
    }
}

// The group matrix of a predictor with coefficients c1[0..7] and c2[0..7] (`book`) and input
// weight `weight`: sample i of a group is
//   x[i] * weight + c1[i] * p2 + c2[i] * p1 + sum over j < i of c2[i - 1 - j] * x[j].
inline void build_predictor(const std::int16_t* book, std::int16_t weight, PredictorMatrix& m) {
    const std::int16_t* c1 = book;
    const std::int16_t* c2 = book + 8;
    for (int i = 0; i < 8; ++i) {
        std::int16_t row[10] = {c1[i], c2[i]};
        for (int j = 0; j < 8; ++j) {
            row[2 + j] = j < i ? c2[i - 1 - j] : (j == i ? weight : std::int16_t{0});
        }
        for (int q = 0; q < 5; ++q) {
            m.pairs[q][i][0] = row[2 * q];
            m.pairs[q][i][1] = row[2 * q + 1];
        }
    }
}

// out[i] = clamp16((sums[i] * scale) >> 16) for eight 32-bit sums.
inline void scale8(const std::int32_t* sums, std::int16_t scale, std::int16_t* out) {
    for (int i = 0; i < 8; ++i) {
        out[i] =
            static_cast<std::int16_t>(std::clamp<std::int64_t>((std::int64_t{sums[i]} * scale) >> 16, -32768, 32767));
    }
}

// The sixteen samples of an ADPCM frame: its two groups in turn, each predicted from the last
// two samples before it (p2, p1 for the first) and its eight inputs, then scaled.
inline void decode_groups16(const PredictorMatrix& m, std::int16_t p2, std::int16_t p1, const std::int16_t* inputs,
                            std::int16_t scale, std::int16_t* out) {
    for (int g = 0; g < 2; ++g) {
        std::int16_t v[10] = {p2, p1};
        std::memcpy(&v[2], inputs + 8 * g, 16);
        std::int32_t sums[8];
        predict8(m, v, sums);
        scale8(sums, scale, out + 8 * g);
        p2 = out[8 * g + 6];
        p1 = out[8 * g + 7];
    }
}

// The frames of one decode in turn: the nibble masks and multipliers and the output scale stay
// the same for all of them, and each frame's history is the last two samples before it.
class FrameDecoder {
public:
    FrameDecoder(const std::uint16_t* masks, const std::int16_t* mults, std::int16_t scale) : scale_(scale) {
        std::memcpy(masks_, masks, sizeof masks_);
        std::memcpy(mults_, mults, sizeof mults_);
    }
    void set_history(std::int16_t p2, std::int16_t p1) {
        p2_ = p2;
        p1_ = p1;
    }
    // The 16 samples of the frame with data bytes `data` (eight), nibble shift `shift` and
    // matrix `m`; they become the history of the next.
    void frame(const PredictorMatrix& m, const std::uint8_t* data, std::uint32_t shift, std::int16_t* out) {
        std::int16_t inputs[16];
        unpack_nibbles16(data, masks_, mults_, shift, inputs);
        decode_groups16(m, p2_, p1_, inputs, scale_, out);
        p2_ = out[14];
        p1_ = out[15];
    }

private:
    std::uint16_t masks_[4];
    std::int16_t mults_[4];
    std::int16_t scale_;
    std::int16_t p2_ = 0;
    std::int16_t p1_ = 0;
};

// The blocks of an envelope mix. Per block both ramps step (the rate step skipped in the first
// block when `fresh`), then every accumulator lane mixes in the input lane times the lane's
// volume times its gain (dry or wet).
inline void envelope_mix(RampLanes& left, RampLanes& right, std::int16_t dry, std::int16_t wet, std::int16_t weight,
                         bool fresh, const MixBuffers& buffers) {
    for (std::size_t b = 0; b < buffers.blocks; ++b) {
        const bool first = b == 0 && fresh;
        ramp8(left.high, left.low, left.rate, left.target, first);
        ramp8(right.high, right.low, right.rate, right.target, first);
        std::int16_t left_dry[8];
        std::int16_t right_dry[8];
        std::int16_t left_wet[8];
        std::int16_t right_wet[8];
        vmulf8(left.high, dry, left_dry);
        vmulf8(right.high, dry, right_dry);
        vmulf8(left.high, wet, left_wet);
        vmulf8(right.high, wet, right_wet);
        const std::int16_t* x = buffers.in + 8 * b;
        mix8(buffers.dry_left + 8 * b, weight, left_dry, x);
        mix8(buffers.dry_right + 8 * b, weight, right_dry, x);
        mix8(buffers.wet_left + 8 * b, weight, left_wet, x);
        mix8(buffers.wet_right + 8 * b, weight, right_wet, x);
    }
}

} // namespace scalar

#ifdef TVN2_AUDIO_HAVE_SSE2
namespace sse2 {

// (lo/hi products of a * b + 0x4000) >> 15 as eight saturated halfwords.
inline __m128i mulf(__m128i a, __m128i b) {
    const __m128i lo = _mm_mullo_epi16(a, b);
    const __m128i hi = _mm_mulhi_epi16(a, b);
    const __m128i round = _mm_set1_epi32(0x4000);
    const __m128i p0 = _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi16(lo, hi), round), 15);
    const __m128i p1 = _mm_srai_epi32(_mm_add_epi32(_mm_unpackhi_epi16(lo, hi), round), 15);
    return _mm_packs_epi32(p0, p1);
}

inline __m128i load8(const std::int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store8(std::int16_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i load4x2(const std::int16_t* a, const std::int16_t* b) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
}

inline void vmulf8(const std::int16_t* a, std::int16_t b, std::int16_t* out) {
    store8(out, mulf(load8(a), _mm_set1_epi16(b)));
}

// mix8 on registers, the weight and the input already paired ({K, x} per lane): {d, v} . {K, x}
// per sample is d * K + v * x in one multiply-add.
inline __m128i mix_pairs(__m128i d, __m128i v, __m128i kx_lo, __m128i kx_hi) {
    const __m128i round = _mm_set1_epi32(0x4000);
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(d, v), kx_lo);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(d, v), kx_hi);
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, round), 15), _mm_srai_epi32(_mm_add_epi32(hi, round), 15));
}

inline void mix8(std::int16_t* dst, std::int16_t weight, const std::int16_t* v, const std::int16_t* x) {
    const __m128i k = _mm_set1_epi16(weight);
    const __m128i xx = load8(x);
    store8(dst, mix_pairs(load8(dst), load8(v), _mm_unpacklo_epi16(k, xx), _mm_unpackhi_epi16(k, xx)));
}

inline void interpolate8(const std::int16_t* const* x, const std::int16_t* const* c, std::int16_t* out) {
    // Products of output pairs, then a transpose so that P_k holds tap k of all eight outputs.
    const __m128i r0 = mulf(load4x2(x[0], x[1]), load4x2(c[0], c[1]));
    const __m128i r1 = mulf(load4x2(x[2], x[3]), load4x2(c[2], c[3]));
    const __m128i r2 = mulf(load4x2(x[4], x[5]), load4x2(c[4], c[5]));
    const __m128i r3 = mulf(load4x2(x[6], x[7]), load4x2(c[6], c[7]));
    const __m128i t0 = _mm_unpacklo_epi16(r0, r1);
    const __m128i t1 = _mm_unpackhi_epi16(r0, r1);
    const __m128i t2 = _mm_unpacklo_epi16(r2, r3);
    const __m128i t3 = _mm_unpackhi_epi16(r2, r3);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1);
    const __m128i u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3);
    const __m128i u3 = _mm_unpackhi_epi16(t2, t3);
    const __m128i p0 = _mm_unpacklo_epi64(u0, u2);
    const __m128i p1 = _mm_unpackhi_epi64(u0, u2);
    const __m128i p2 = _mm_unpacklo_epi64(u1, u3);
    const __m128i p3 = _mm_unpackhi_epi64(u1, u3);
    store8(out, _mm_adds_epi16(_mm_adds_epi16(p0, p1), _mm_adds_epi16(p2, p3)));
}

inline void predict8(const PredictorMatrix& m, const std::int16_t* v, std::int32_t* out) {
    __m128i lo = _mm_setzero_si128();
    __m128i hi = _mm_setzero_si128();
    for (int q = 0; q < 5; ++q) {
        const auto pair =
            static_cast<std::int32_t>(static_cast<std::uint16_t>(v[2 * q]) |
                                      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(v[2 * q + 1])) << 16));
        const __m128i vv = _mm_set1_epi32(pair);
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(m.pairs[q][0])), vv));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(m.pairs[q][4])), vv));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), hi);
}

inline __m128i widen_lo(__m128i v) {
    return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
}
inline __m128i widen_hi(__m128i v) {
    return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
}

// A ramp's rate and target as lane constants.
struct RampConstants {
    __m128i rate_low;  // eight halfwords
    __m128i rate_high; // four words, sign-extended
    __m128i target;
    bool rising;

    RampConstants(std::int32_t rate, std::int16_t target)
        : rate_low(_mm_set1_epi16(static_cast<std::int16_t>(rate))), rate_high(_mm_set1_epi32(rate >> 16)),
          target(_mm_set1_epi16(target)), rising(rate >= 0) {}
};

// ramp8 on registers.
inline void ramp_step(__m128i& hi, __m128i& lo, const RampConstants& k, bool first) {
    if (!first) {
        const __m128i sum = _mm_add_epi16(lo, k.rate_low);
        // Unsigned overflow of the low half: compared with the sign bits flipped.
        const __m128i bias = _mm_set1_epi16(static_cast<std::int16_t>(0x8000));
        const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(lo, bias), _mm_xor_si128(sum, bias)); // -1 or 0
        const __m128i h0 = _mm_sub_epi32(_mm_add_epi32(widen_lo(hi), k.rate_high), widen_lo(carry));
        const __m128i h1 = _mm_sub_epi32(_mm_add_epi32(widen_hi(hi), k.rate_high), widen_hi(carry));
        hi = _mm_packs_epi32(h0, h1);
        lo = sum;
    }
    hi = k.rising ? _mm_min_epi16(hi, k.target) : _mm_max_epi16(hi, k.target);
}

inline void ramp8(std::int16_t* high, std::uint16_t* low, std::int32_t rate, std::int16_t target, bool first) {
    __m128i hi = load8(high);
    __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    ramp_step(hi, lo, RampConstants(rate, target), first);
    store8(high, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), lo);
}

// mulf of the volumes in `pairs` ({volume, 1} per lane, from unpack_volumes) by the gain in
// `gain` ({gain, 0x4000} per word): volume * gain + 0x4000 in one multiply-add.
inline __m128i mulf_pairs(__m128i pairs_lo, __m128i pairs_hi, __m128i gain) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(pairs_lo, gain), 15),
                           _mm_srai_epi32(_mm_madd_epi16(pairs_hi, gain), 15));
}

inline __m128i gain_pair(std::int16_t gain) {
    return _mm_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint16_t>(gain) | (0x4000u << 16)));
}

// The four volumes of a block, each ramp volume times the dry and the wet gain
// (`dry_gain` and `wet_gain` from gain_pair): each volume paired once for both of its gains.
struct BlockVolumes {
    __m128i dry_left, dry_right, wet_left, wet_right;
};

inline BlockVolumes block_volumes(__m128i left_hi, __m128i right_hi, __m128i dry_gain, __m128i wet_gain) {
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i left_lo_pairs = _mm_unpacklo_epi16(left_hi, ones);
    const __m128i left_hi_pairs = _mm_unpackhi_epi16(left_hi, ones);
    const __m128i right_lo_pairs = _mm_unpacklo_epi16(right_hi, ones);
    const __m128i right_hi_pairs = _mm_unpackhi_epi16(right_hi, ones);
    return {mulf_pairs(left_lo_pairs, left_hi_pairs, dry_gain), mulf_pairs(right_lo_pairs, right_hi_pairs, dry_gain),
            mulf_pairs(left_lo_pairs, left_hi_pairs, wet_gain), mulf_pairs(right_lo_pairs, right_hi_pairs, wet_gain)};
}

// Block b of an envelope mix with the block's volumes, `k` the weight in every lane.
inline void mix_block(const BlockVolumes& v, __m128i k, const MixBuffers& buffers, std::size_t b) {
    const __m128i x = load8(buffers.in + 8 * b);
    const __m128i kx_lo = _mm_unpacklo_epi16(k, x);
    const __m128i kx_hi = _mm_unpackhi_epi16(k, x);
    const auto mix_into = [&](std::int16_t* acc, __m128i volume) {
        store8(acc + 8 * b, mix_pairs(load8(acc + 8 * b), volume, kx_lo, kx_hi));
    };
    mix_into(buffers.dry_left, v.dry_left);
    mix_into(buffers.dry_right, v.dry_right);
    mix_into(buffers.wet_left, v.wet_left);
    mix_into(buffers.wet_right, v.wet_right);
}

// Whether a ramp whose high halves are `hi` stays as it is: at its target in every lane, a
// step towards the target (the way the rate's sign points) saturates to the target again,
// whatever the carry from the low half. Only the low halves move then.
inline bool settled(__m128i hi, const RampConstants& k) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(hi, k.target)) == 0xFFFF;
}
// The low halves `steps` steps on: each step adds the rate's low half, wrapping.
inline __m128i low_after(__m128i lo, const RampConstants& k, std::size_t steps) {
    return _mm_add_epi16(lo, _mm_mullo_epi16(k.rate_low, _mm_set1_epi16(static_cast<std::int16_t>(steps))));
}

// A ramp's high and low halves in registers.
struct RampRegisters {
    __m128i hi;
    __m128i lo;
};

// The ramp of `r` moved on to the first block of a mix.
inline RampRegisters first_block_ramp(const RampLanes& r, const RampConstants& k, bool fresh) {
    RampRegisters v{load8(r.high), _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.low))};
    ramp_step(v.hi, v.lo, k, fresh);
    return v;
}

inline void store_ramp(RampLanes& r, __m128i hi, __m128i lo) {
    store8(r.high, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.low), lo);
}

// The ramps stay in registers through all blocks. When both ramps are settled after the first
// block (as they are once a voice's volume has reached its target), the volumes of every block
// are those of the first.
inline void envelope_mix(RampLanes& left, RampLanes& right, std::int16_t dry, std::int16_t wet, std::int16_t weight,
                         bool fresh, const MixBuffers& buffers) {
    if (buffers.blocks == 0) {
        return;
    }
    const RampConstants left_k(left.rate, left.target);
    const RampConstants right_k(right.rate, right.target);
    auto [left_hi, left_lo] = first_block_ramp(left, left_k, fresh);
    auto [right_hi, right_lo] = first_block_ramp(right, right_k, fresh);
    const __m128i dry_gain = gain_pair(dry);
    const __m128i wet_gain = gain_pair(wet);
    const __m128i k = _mm_set1_epi16(weight);
    if (settled(left_hi, left_k) && settled(right_hi, right_k)) {
        const BlockVolumes v = block_volumes(left_hi, right_hi, dry_gain, wet_gain);
        for (std::size_t b = 0; b < buffers.blocks; ++b) {
            mix_block(v, k, buffers, b);
        }
        left_lo = low_after(left_lo, left_k, buffers.blocks - 1);
        right_lo = low_after(right_lo, right_k, buffers.blocks - 1);
    } else {
        for (std::size_t b = 0; b < buffers.blocks; ++b) {
            if (b != 0) {
                ramp_step(left_hi, left_lo, left_k, false);
                ramp_step(right_hi, right_lo, right_k, false);
            }
            mix_block(block_volumes(left_hi, right_hi, dry_gain, wet_gain), k, buffers, b);
        }
    }
    store_ramp(left, left_hi, left_lo);
    store_ramp(right, right_hi, right_lo);
}

// build_predictor by columns: the column of input j is c2 moved up j + 1 lanes with the weight
// in lane j, and each column pair interleaves into the rows.
inline void build_predictor(const std::int16_t* book, std::int16_t weight, PredictorMatrix& m) {
    const __m128i c2 = load8(book + 8);
    const __m128i columns[10] = {
        load8(book),
        c2,
        _mm_insert_epi16(_mm_slli_si128(c2, 2), weight, 0),
        _mm_insert_epi16(_mm_slli_si128(c2, 4), weight, 1),
        _mm_insert_epi16(_mm_slli_si128(c2, 6), weight, 2),
        _mm_insert_epi16(_mm_slli_si128(c2, 8), weight, 3),
        _mm_insert_epi16(_mm_slli_si128(c2, 10), weight, 4),
        _mm_insert_epi16(_mm_slli_si128(c2, 12), weight, 5),
        _mm_insert_epi16(_mm_slli_si128(c2, 14), weight, 6),
        _mm_insert_epi16(_mm_setzero_si128(), weight, 7),
    };
    for (int q = 0; q < 5; ++q) {
        _mm_store_si128(reinterpret_cast<__m128i*>(m.pairs[q][0]),
                        _mm_unpacklo_epi16(columns[2 * q], columns[2 * q + 1]));
        _mm_store_si128(reinterpret_cast<__m128i*>(m.pairs[q][4]),
                        _mm_unpackhi_epi16(columns[2 * q], columns[2 * q + 1]));
    }
}

// clamp16((A * K) >> 16) for the eight 32-bit sums in a0 (lanes 0..3) and a1 (4..7).
inline __m128i scale8v(__m128i a0, __m128i a1, __m128i k) {
    // (A * K) >> 16 = (A >> 16) * K + floor((A & 0xFFFF) * K / 65536). The low half, read as
    // signed, makes the second term its signed high product plus K when the half is negative.
    const __m128i high = _mm_packs_epi32(_mm_srai_epi32(a0, 16), _mm_srai_epi32(a1, 16));
    const __m128i low =
        _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a0, 16), 16), _mm_srai_epi32(_mm_slli_epi32(a1, 16), 16));
    const __m128i low_term = _mm_add_epi16(_mm_mulhi_epi16(low, k), _mm_and_si128(_mm_srai_epi16(low, 15), k));
    const __m128i hl = _mm_mullo_epi16(high, k);
    const __m128i hh = _mm_mulhi_epi16(high, k);
    const __m128i lt0 = widen_lo(low_term);
    const __m128i lt1 = widen_hi(low_term);
    const __m128i r0 = _mm_add_epi32(_mm_unpacklo_epi16(hl, hh), lt0);
    const __m128i r1 = _mm_add_epi32(_mm_unpackhi_epi16(hl, hh), lt1);
    return _mm_packs_epi32(r0, r1);
}

// The output scale K as lane constants. A K that is a power of two (as a game's usually is)
// multiplies as a shift: (A * 2^s) >> 16 is A >> (16 - s), far fewer steps than the product.
class OutputScale {
public:
    explicit OutputScale(std::int16_t scale) : k_(_mm_set1_epi16(scale)), count_(_mm_setzero_si128()) {
        for (int s = 0; s < 15; ++s) {
            if (scale == (1 << s)) {
                shift_ = true;
                count_ = _mm_cvtsi32_si128(16 - s);
            }
        }
    }
    // clamp16((A * K) >> 16) for the eight 32-bit sums in a0 (lanes 0..3) and a1 (4..7).
    __m128i apply(__m128i a0, __m128i a1) const {
        if (shift_) {
            return _mm_packs_epi32(_mm_sra_epi32(a0, count_), _mm_sra_epi32(a1, count_));
        }
        return scale8v(a0, a1, k_);
    }

private:
    __m128i k_;
    __m128i count_;
    bool shift_ = false;
};

inline void scale8(const std::int32_t* sums, std::int16_t scale, std::int16_t* out) {
    const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
    const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 4));
    store8(out, OutputScale(scale).apply(a0, a1));
}

// FrameDecoder with the nibble constants and the scale as lane constants, and the history
// pair in a register from group to group and frame to frame: the next group's history is the
// top lane pair of this group's result, never read back from memory.
class FrameDecoder {
public:
    FrameDecoder(const std::uint16_t* masks, const std::int16_t* mults, std::int16_t scale)
        : masks_(_mm_set_epi16(static_cast<std::int16_t>(masks[3]), static_cast<std::int16_t>(masks[2]),
                               static_cast<std::int16_t>(masks[1]), static_cast<std::int16_t>(masks[0]),
                               static_cast<std::int16_t>(masks[3]), static_cast<std::int16_t>(masks[2]),
                               static_cast<std::int16_t>(masks[1]), static_cast<std::int16_t>(masks[0]))),
          mults_(_mm_set_epi16(mults[3], mults[2], mults[1], mults[0], mults[3], mults[2], mults[1], mults[0])),
          scale_(scale), history_(_mm_setzero_si128()) {}
    void set_history(std::int16_t p2, std::int16_t p1) {
        history_ = _mm_set1_epi32(static_cast<std::int32_t>(
            static_cast<std::uint16_t>(p2) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p1)) << 16)));
    }
    void frame(const PredictorMatrix& m, const std::uint8_t* data, std::uint32_t shift, std::int16_t* out) {
        // The four big-endian halfwords h0..h3, then h0 h0 h0 h0 h1 h1 h1 h1 and the same of
        // h2, h3: each lane masks and multiplies its nibble to the top.
        const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data));
        const __m128i h = _mm_or_si128(_mm_slli_epi16(raw, 8), _mm_srli_epi16(raw, 8));
        const __m128i doubled = _mm_unpacklo_epi16(h, h);
        const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
        const __m128i x0 =
            _mm_sra_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_unpacklo_epi32(doubled, doubled), masks_), mults_), count);
        const __m128i x1 =
            _mm_sra_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_unpackhi_epi32(doubled, doubled), masks_), mults_), count);
        group(m, x0, out);
        group(m, x1, out + 8);
    }

private:
    // One group of eight: the inputs' column pairs are lanes of the input vector; only the
    // history's product waits for the group before.
    void group(const PredictorMatrix& m, __m128i x, std::int16_t* out) {
        const auto column = [&m](int q, int half) {
            return _mm_load_si128(reinterpret_cast<const __m128i*>(m.pairs[q][4 * half]));
        };
        const __m128i x01 = _mm_shuffle_epi32(x, 0x00);
        const __m128i x23 = _mm_shuffle_epi32(x, 0x55);
        const __m128i x45 = _mm_shuffle_epi32(x, 0xAA);
        const __m128i x67 = _mm_shuffle_epi32(x, 0xFF);
        __m128i lo = _mm_add_epi32(_mm_madd_epi16(column(1, 0), x01), _mm_madd_epi16(column(2, 0), x23));
        __m128i hi = _mm_add_epi32(_mm_madd_epi16(column(1, 1), x01), _mm_madd_epi16(column(2, 1), x23));
        lo = _mm_add_epi32(lo, _mm_add_epi32(_mm_madd_epi16(column(3, 0), x45), _mm_madd_epi16(column(4, 0), x67)));
        hi = _mm_add_epi32(hi, _mm_add_epi32(_mm_madd_epi16(column(3, 1), x45), _mm_madd_epi16(column(4, 1), x67)));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(column(0, 0), history_));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(column(0, 1), history_));
        const __m128i result = scale_.apply(lo, hi);
        store8(out, result);
        history_ = _mm_shuffle_epi32(result, 0xFF);
    }

    __m128i masks_;
    __m128i mults_;
    OutputScale scale_;
    __m128i history_;
};

} // namespace sse2
namespace kernels = sse2;
#ifdef TVN2_AUDIO_HAVE_AVX2
// Whether this processor runs the avx2 kernels; asked once.
inline bool have_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2") != 0;
    return yes;
}

namespace avx2 {

// Every operation below works within each 128-bit half, so a 256-bit register holds two blocks
// of eight lanes, block b in the lower half and block b + 1 in the upper, each handled exactly
// as the sse2 kernels handle one.

TVN2_AUDIO_AVX2 inline __m256i load16(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TVN2_AUDIO_AVX2 inline void store16(std::int16_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
TVN2_AUDIO_AVX2 inline __m256i widen_lo(__m256i v) {
    return _mm256_srai_epi32(_mm256_unpacklo_epi16(v, v), 16);
}
TVN2_AUDIO_AVX2 inline __m256i widen_hi(__m256i v) {
    return _mm256_srai_epi32(_mm256_unpackhi_epi16(v, v), 16);
}

// A ramp's rate and target in both halves.
struct RampConstants {
    __m256i rate_low;
    __m256i rate_high;
    __m256i target;
    bool rising;
};

TVN2_AUDIO_AVX2 inline void widen(const sse2::RampConstants& k, RampConstants& wide) {
    wide.rate_low = _mm256_broadcastsi128_si256(k.rate_low);
    wide.rate_high = _mm256_broadcastsi128_si256(k.rate_high);
    wide.target = _mm256_broadcastsi128_si256(k.target);
    wide.rising = k.rising;
}

// sse2::ramp_step for both blocks of a pair, never the first block of a fresh ramp.
TVN2_AUDIO_AVX2 inline void ramp_step(__m256i& hi, __m256i& lo, const RampConstants& k) {
    const __m256i sum = _mm256_add_epi16(lo, k.rate_low);
    const __m256i bias = _mm256_set1_epi16(static_cast<std::int16_t>(0x8000));
    const __m256i carry = _mm256_cmpgt_epi16(_mm256_xor_si256(lo, bias), _mm256_xor_si256(sum, bias));
    const __m256i h0 = _mm256_sub_epi32(_mm256_add_epi32(widen_lo(hi), k.rate_high), widen_lo(carry));
    const __m256i h1 = _mm256_sub_epi32(_mm256_add_epi32(widen_hi(hi), k.rate_high), widen_hi(carry));
    hi = _mm256_packs_epi32(h0, h1);
    hi = k.rising ? _mm256_min_epi16(hi, k.target) : _mm256_max_epi16(hi, k.target);
    lo = sum;
}

// sse2::mix_pairs and sse2::mulf_pairs on pairs of blocks.
TVN2_AUDIO_AVX2 inline __m256i mix_pairs(__m256i d, __m256i v, __m256i kx_lo, __m256i kx_hi) {
    const __m256i round = _mm256_set1_epi32(0x4000);
    const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(d, v), kx_lo);
    const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(d, v), kx_hi);
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(lo, round), 15),
                              _mm256_srai_epi32(_mm256_add_epi32(hi, round), 15));
}
TVN2_AUDIO_AVX2 inline __m256i mulf_pairs(__m256i pairs_lo, __m256i pairs_hi, __m256i gain) {
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_madd_epi16(pairs_lo, gain), 15),
                              _mm256_srai_epi32(_mm256_madd_epi16(pairs_hi, gain), 15));
}

// Blocks `at` / 8 and the next of one accumulator.
TVN2_AUDIO_AVX2 inline void mix_into(std::int16_t* acc, std::size_t at, __m256i volume, __m256i kx_lo, __m256i kx_hi) {
    store16(acc + at, mix_pairs(load16(acc + at), volume, kx_lo, kx_hi));
}

// The accumulators of blocks `at` / 8 and the next with the volumes of both blocks (block
// `at` / 8 in the lower halves).
TVN2_AUDIO_AVX2 inline void mix_pair(__m256i dry_left, __m256i dry_right, __m256i wet_left, __m256i wet_right,
                                     __m256i k, const MixBuffers& buffers, std::size_t at) {
    const __m256i x = load16(buffers.in + at);
    const __m256i kx_lo = _mm256_unpacklo_epi16(k, x);
    const __m256i kx_hi = _mm256_unpackhi_epi16(k, x);
    mix_into(buffers.dry_left, at, dry_left, kx_lo, kx_hi);
    mix_into(buffers.dry_right, at, dry_right, kx_lo, kx_hi);
    mix_into(buffers.wet_left, at, wet_left, kx_lo, kx_hi);
    mix_into(buffers.wet_right, at, wet_right, kx_lo, kx_hi);
}

TVN2_AUDIO_AVX2 inline __m256i both_halves(__m128i v) {
    return _mm256_broadcastsi128_si256(v);
}

// The envelope mix two blocks at a time. The ramp registers hold the ramps of blocks b and
// b + 1; two steps of each half move them on to blocks b + 2 and b + 3. When both ramps are
// settled after the first block, every block has the first block's volumes.
TVN2_AUDIO_AVX2 inline void envelope_mix(RampLanes& left, RampLanes& right, std::int16_t dry, std::int16_t wet,
                                         std::int16_t weight, bool fresh, const MixBuffers& buffers) {
    if (buffers.blocks == 0) {
        return;
    }
    const sse2::RampConstants left_k(left.rate, left.target);
    const sse2::RampConstants right_k(right.rate, right.target);
    const __m128i dry_gain = sse2::gain_pair(dry);
    const __m128i wet_gain = sse2::gain_pair(wet);
    const __m256i k = _mm256_set1_epi16(weight);
    const std::size_t pairs = buffers.blocks / 2;

    const auto [first_left_hi, first_left_lo] = sse2::first_block_ramp(left, left_k, fresh);
    const auto [first_right_hi, first_right_lo] = sse2::first_block_ramp(right, right_k, fresh);
    if (sse2::settled(first_left_hi, left_k) && sse2::settled(first_right_hi, right_k)) {
        const sse2::BlockVolumes v = sse2::block_volumes(first_left_hi, first_right_hi, dry_gain, wet_gain);
        const __m256i dry_left = both_halves(v.dry_left);
        const __m256i dry_right = both_halves(v.dry_right);
        const __m256i wet_left = both_halves(v.wet_left);
        const __m256i wet_right = both_halves(v.wet_right);
        for (std::size_t p = 0; p < pairs; ++p) {
            mix_pair(dry_left, dry_right, wet_left, wet_right, k, buffers, 16 * p);
        }
        if (buffers.blocks % 2 != 0) {
            sse2::mix_block(v, _mm256_castsi256_si128(k), buffers, 2 * pairs);
        }
        sse2::store_ramp(left, first_left_hi, sse2::low_after(first_left_lo, left_k, buffers.blocks - 1));
        sse2::store_ramp(right, first_right_hi, sse2::low_after(first_right_lo, right_k, buffers.blocks - 1));
        return;
    }

    // The ramps of the first two blocks.
    __m128i second_left_hi = first_left_hi;
    __m128i second_left_lo = first_left_lo;
    __m128i second_right_hi = first_right_hi;
    __m128i second_right_lo = first_right_lo;
    sse2::ramp_step(second_left_hi, second_left_lo, left_k, false);
    sse2::ramp_step(second_right_hi, second_right_lo, right_k, false);
    __m256i left_hi = _mm256_inserti128_si256(_mm256_castsi128_si256(first_left_hi), second_left_hi, 1);
    __m256i left_lo = _mm256_inserti128_si256(_mm256_castsi128_si256(first_left_lo), second_left_lo, 1);
    __m256i right_hi = _mm256_inserti128_si256(_mm256_castsi128_si256(first_right_hi), second_right_hi, 1);
    __m256i right_lo = _mm256_inserti128_si256(_mm256_castsi128_si256(first_right_lo), second_right_lo, 1);
    RampConstants left_wide;
    RampConstants right_wide;
    widen(left_k, left_wide);
    widen(right_k, right_wide);
    const __m256i dry_gain_wide = both_halves(dry_gain);
    const __m256i wet_gain_wide = both_halves(wet_gain);
    const __m256i ones = _mm256_set1_epi16(1);
    for (std::size_t p = 0; p < pairs; ++p) {
        if (p != 0) {
            for (int i = 0; i < 2; ++i) {
                ramp_step(left_hi, left_lo, left_wide);
                ramp_step(right_hi, right_lo, right_wide);
            }
        }
        const __m256i left_lo_pairs = _mm256_unpacklo_epi16(left_hi, ones);
        const __m256i left_hi_pairs = _mm256_unpackhi_epi16(left_hi, ones);
        const __m256i right_lo_pairs = _mm256_unpacklo_epi16(right_hi, ones);
        const __m256i right_hi_pairs = _mm256_unpackhi_epi16(right_hi, ones);
        mix_pair(mulf_pairs(left_lo_pairs, left_hi_pairs, dry_gain_wide),
                 mulf_pairs(right_lo_pairs, right_hi_pairs, dry_gain_wide),
                 mulf_pairs(left_lo_pairs, left_hi_pairs, wet_gain_wide),
                 mulf_pairs(right_lo_pairs, right_hi_pairs, wet_gain_wide), k, buffers, 16 * p);
    }
    // The ramps of the last block: the upper halves after an even count; after an odd one the
    // lower halves, moved on past the last pair, with that block mixed alone.
    __m128i last_left_hi = _mm256_extracti128_si256(left_hi, 1);
    __m128i last_left_lo = _mm256_extracti128_si256(left_lo, 1);
    __m128i last_right_hi = _mm256_extracti128_si256(right_hi, 1);
    __m128i last_right_lo = _mm256_extracti128_si256(right_lo, 1);
    if (buffers.blocks % 2 != 0) {
        for (int i = 0; i < (pairs != 0 ? 2 : 0); ++i) {
            ramp_step(left_hi, left_lo, left_wide);
            ramp_step(right_hi, right_lo, right_wide);
        }
        last_left_hi = _mm256_castsi256_si128(left_hi);
        last_left_lo = _mm256_castsi256_si128(left_lo);
        last_right_hi = _mm256_castsi256_si128(right_hi);
        last_right_lo = _mm256_castsi256_si128(right_lo);
        sse2::mix_block(sse2::block_volumes(last_left_hi, last_right_hi, dry_gain, wet_gain), _mm256_castsi256_si128(k),
                        buffers, 2 * pairs);
    }
    sse2::store8(left.high, last_left_hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(left.low), last_left_lo);
    sse2::store8(right.high, last_right_hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(right.low), last_right_lo);
}

// The four halfwords at each of a, b (lower half) and d, e (upper half).
TVN2_AUDIO_AVX2 inline __m256i load4x4(const std::int16_t* a, const std::int16_t* b, const std::int16_t* d,
                                       const std::int16_t* e) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(sse2::load4x2(a, b)), sse2::load4x2(d, e), 1);
}

// The vector unit's fractional multiply, lane by lane; see interpolate8.
TVN2_AUDIO_AVX2 inline __m256i mulf_taps(__m256i a, __m256i b) {
    const __m256i min = _mm256_set1_epi16(static_cast<std::int16_t>(0x8000));
    const __m256i both_min = _mm256_and_si256(_mm256_cmpeq_epi16(a, min), _mm256_cmpeq_epi16(b, min));
    return _mm256_xor_si256(_mm256_mulhrs_epi16(a, b), both_min);
}

// Eight four-tap interpolations (as scalar::interpolate8). The products round like the vector
// unit's fractional multiply, which differs from a rounding high multiply only for
// -32768 * -32768 (32767 there, -32768 from the multiply): those lanes are flipped. Saturating
// pairwise additions then add the taps of each output as the definition does, first
// clamp16(p0 + p1) and clamp16(p2 + p3), then their saturated sum.
TVN2_AUDIO_AVX2 inline void interpolate8(const std::int16_t* const* x, const std::int16_t* const* c,
                                         std::int16_t* out) {
    // Outputs 0, 1, 4, 5 in one register and 2, 3, 6, 7 in the other: the first pairwise sum
    // then leaves outputs 0..3 in the lower half and 4..7 in the upper.
    const __m256i p0 = mulf_taps(load4x4(x[0], x[1], x[4], x[5]), load4x4(c[0], c[1], c[4], c[5]));
    const __m256i p1 = mulf_taps(load4x4(x[2], x[3], x[6], x[7]), load4x4(c[2], c[3], c[6], c[7]));
    const __m256i halves = _mm256_hadds_epi16(p0, p1);
    sse2::store8(out, _mm_hadds_epi16(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1)));
}

} // namespace avx2

#ifdef TVN2_AUDIO_HAVE_AVX512
// Whether this processor runs the avx512 kernels (the foundation, byte and word, vector-length,
// doubleword and neural-network instruction groups); asked once.
inline bool have_avx512() {
    static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx512vnni");
    return yes;
}

namespace avx512 {

// Where an intrinsic's plain form passes an undefined register through, the kernels below use
// its masked form with every lane set: the same operation, without the uninitialised-use
// warning this compiler's headers give for the plain form.

// The interpolation table by tap: tap k of entry j at by_tap[64 * k + j], so that one two-register
// permute looks up one tap of eight entries.
// `has_min`: whether any tap is -32768.
struct TapTable {
    alignas(64) std::int16_t by_tap[4 * 64];
    bool has_min;
};

inline void taps_by_entry_to_tap(const std::int16_t* by_entry, TapTable& t) {
    t.has_min = false;
    for (int j = 0; j < 64; ++j) {
        for (int k = 0; k < 4; ++k) {
            t.by_tap[64 * k + j] = by_entry[4 * j + k];
            t.has_min = t.has_min || by_entry[4 * j + k] == -32768;
        }
    }
}

// The interpolations of a resample eight outputs at a time (as scalar::interpolate8), output n
// at position fraction + n * step: taps source[(pos >> 16) + k] and table entry
// (pos & 0xFFFF) >> 10. A block's 32 products lie tap by tap (lane 8k + n: tap k of output n):
// the taps come out of a 32-sample window from the block's first tap by one permute, the
// coefficients out of the by-tap table by one two-register permute per tap.
class Interpolator {
public:
    TVN2_AUDIO_AVX512 Interpolator(const TapTable& table, std::uint32_t fraction, std::uint32_t step)
        : first_(fraction), advance_(8 * step), has_min_(table.has_min) {
        for (int i = 0; i < 8; ++i) {
            table_[i] = _mm512_load_si512(table.by_tap + 32 * i);
        }
        pos_ = _mm256_add_epi32(
            _mm256_set1_epi32(static_cast<int>(fraction)),
            _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(step)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        steps_ = _mm512_mullo_epi32(_mm512_set1_epi32(static_cast<int>(step)),
                                    _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        step_ = step;
    }

    // The position of the next output.
    std::uint32_t position() const { return first_; }

    // The next four blocks as block_in_place does them one by one, when none of the first three
    // stores bytes that a later one of the four reads, the 128 bytes from the first tap of the
    // first, rounded down to a word, lie inside `mem`, and every tap of the 32 outputs lies
    // within them. The 32 outputs' taps come tap by tap out of that window, the coefficients
    // tap by tap out of the by-tap table: each permute serves 32 outputs.
    TVN2_AUDIO_AVX512 void quad_in_place(std::uint8_t* mem, std::uint32_t source, std::uint32_t out) {
        const std::uint32_t base = (source + (first_ >> 16)) & ~1u;
        // Bits 10..25 of each position lowered by the window's start: as in block_in_place.
        const __m512i first16 =
            _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(first_ - ((base - source) << 16))), steps_);
        const __m512i second16 = _mm512_add_epi32(first16, _mm512_set1_epi32(static_cast<int>(16 * step_)));
        const __m256i first_words = _mm512_maskz_cvtepi32_epi16(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, first16, 10));
        const __m256i second_words = _mm512_maskz_cvtepi32_epi16(0xFFFF, _mm512_maskz_srli_epi32(0xFFFF, second16, 10));
        const __m512i lower = _mm512_maskz_broadcast_i64x4(0xFF, first_words);
        const __m512i words = _mm512_mask_inserti64x4(lower, 0xFF, lower, second_words, 1);
        const __m512i place = _mm512_maskz_srli_epi16(~__mmask32{0}, words, 6);
        // The window's samples in order: the two of each word exchanged back.
        const __m512i low = _mm512_maskz_rol_epi32(0xFFFF, _mm512_loadu_si512(mem + 2 * base), 16);
        const __m512i high = _mm512_maskz_rol_epi32(0xFFFF, _mm512_loadu_si512(mem + 2 * base + 64), 16);
        __m512i p[4];
        for (int k = 0; k < 4; ++k) {
            const __m512i taps = _mm512_permutex2var_epi16(
                low, _mm512_add_epi16(place, _mm512_set1_epi16(static_cast<std::int16_t>(k))), high);
            const __m512i coefficients = _mm512_permutex2var_epi16(table_[2 * k], words, table_[2 * k + 1]);
            p[k] = product(taps, coefficients);
        }
        const __m512i sums = _mm512_adds_epi16(_mm512_adds_epi16(p[0], p[1]), _mm512_adds_epi16(p[2], p[3]));
        _mm512_storeu_si512(mem + out, _mm512_maskz_rol_epi32(0xFFFF, sums, 16));
        for (int b = 0; b < 4; ++b) {
            advance();
        }
    }

    // The next eight outputs from the samples in order at `source`, which holds at least 32
    // samples from the block's first tap, (position of its first output) >> 16; taps past the
    // block's last are read, never used.
    TVN2_AUDIO_AVX512 void block(const std::int16_t* source, std::int16_t* out) {
        const std::uint32_t first = first_ >> 16;
        const __m512i window = _mm512_loadu_si512(source + first);
        _mm512_mask_storeu_epi16(out, 0xFF, interpolate(window, tap_lanes(first), entries()));
        advance();
    }

    // The next eight outputs from the samples of a word-swapped memory image `mem` (as data
    // memory is held: sample j of a source at halfword address a lies at halfword (a + j) ^ 1),
    // the source at halfword address `source`; the outputs go to the 16 bytes at byte address
    // `out` (a multiple of 16) in the same layout. The 64 bytes from the block's first tap,
    // rounded down to a word, lie inside `mem`.
    TVN2_AUDIO_AVX512 void block_in_place(std::uint8_t* mem, std::uint32_t source, std::uint32_t out) {
        // The window starts at the word holding the first tap: with each output's position
        // lowered by the window's start (in whole samples, a multiple of 65536), bits 10..25
        // of a position give its table entry (bits 10..15, all that the table permutes read)
        // and its first tap's place in the window (bits 16..25), lane p ^ 1 for place p.
        const std::uint32_t base = (source + (first_ >> 16)) & ~1u;
        const __m512i words = _mm512_maskz_broadcast_i32x4(
            0xFFFF, _mm256_cvtepi32_epi16(_mm256_srli_epi32(
                        _mm256_sub_epi32(pos_, _mm256_set1_epi32(static_cast<int>((base - source) << 16))), 10)));
        const __m512i lanes =
            _mm512_xor_si512(_mm512_add_epi16(_mm512_srli_epi16(words, 6), tap_offset()), _mm512_set1_epi16(1));
        const __m512i sums = interpolate(_mm512_loadu_si512(mem + 2 * base), lanes, words);
        _mm_store_si128(reinterpret_cast<__m128i*>(mem + out),
                        _mm_rol_epi32(_mm512_maskz_extracti32x4_epi32(0xF, sums, 0), 16));
        advance();
    }

private:
    // Lane 8k + n: k.
    TVN2_AUDIO_AVX512 static __m512i tap_offset() {
        return _mm512_set_epi64(0x0003000300030003, 0x0003000300030003, 0x0002000200020002, 0x0002000200020002,
                                0x0001000100010001, 0x0001000100010001, 0, 0);
    }

    // Lane 8k + n: the window lane of tap k of output n, for a window from sample `first`.
    TVN2_AUDIO_AVX512 __m512i tap_lanes(std::uint32_t first) const {
        const __m128i rel = _mm256_cvtepi32_epi16(
            _mm256_sub_epi32(_mm256_srli_epi32(pos_, 16), _mm256_set1_epi32(static_cast<int>(first))));
        return _mm512_add_epi16(_mm512_maskz_broadcast_i32x4(0xFFFF, rel), tap_offset());
    }

    // Lanes n, 8 + n, 16 + n and 24 + n: the table entry of output n (in the low six bits).
    TVN2_AUDIO_AVX512 __m512i entries() const {
        return _mm512_maskz_broadcast_i32x4(0xFFFF, _mm256_cvtepi32_epi16(_mm256_srli_epi32(pos_, 10)));
    }

    // The block's eight outputs in the lowest eight lanes, its taps picked out of `window` by
    // `lanes` (lane 8k + n: tap k of output n), its coefficients by the entries `e`.
    TVN2_AUDIO_AVX512 __m512i interpolate(__m512i window, __m512i lanes, __m512i e) const {
        const __m512i taps = _mm512_permutexvar_epi16(lanes, window);
        const __m512i c01 = _mm512_mask_blend_epi16(0x0000FF00u, _mm512_permutex2var_epi16(table_[0], e, table_[1]),
                                                    _mm512_permutex2var_epi16(table_[2], e, table_[3]));
        const __m512i c23 = _mm512_mask_blend_epi16(0xFF000000u, _mm512_permutex2var_epi16(table_[4], e, table_[5]),
                                                    _mm512_permutex2var_epi16(table_[6], e, table_[7]));
        const __m512i coefficients = _mm512_mask_blend_epi16(0xFFFF0000u, c01, c23);
        const __m512i p = product(taps, coefficients);
        // clamp16(p0 + p1) in the lowest quarter and clamp16(p2 + p3) in the third, then their
        // saturated sum in the lowest.
        const __m512i pairs = _mm512_adds_epi16(p, _mm512_maskz_shuffle_i64x2(0xFF, p, p, 0xB1));
        return _mm512_adds_epi16(pairs, _mm512_maskz_shuffle_i64x2(0xFF, pairs, pairs, 0x4E));
    }

    // The vector unit's fractional multiply: a rounding high multiply, but 32767 for
    // -32768 * -32768, where the multiply gives -32768 (one below, wrapping). Only a table with
    // a coefficient of -32768 can give that product.
    TVN2_AUDIO_AVX512 __m512i product(__m512i taps, __m512i coefficients) const {
        __m512i p = _mm512_mulhrs_epi16(taps, coefficients);
        if (has_min_) {
            const __m512i min = _mm512_set1_epi16(static_cast<std::int16_t>(0x8000));
            const __mmask32 both_min =
                _mm512_mask_cmpeq_epi16_mask(_mm512_cmpeq_epi16_mask(taps, min), coefficients, min);
            p = _mm512_mask_sub_epi16(p, both_min, p, _mm512_set1_epi16(1));
        }
        return p;
    }

    TVN2_AUDIO_AVX512 void advance() {
        first_ += advance_;
        pos_ = _mm256_add_epi32(pos_, _mm256_set1_epi32(static_cast<int>(advance_)));
    }

    __m512i table_[8];
    __m512i steps_; // n * step for n = 0..15
    __m256i pos_;
    std::uint32_t step_;
    std::uint32_t first_;
    std::uint32_t advance_;
    bool has_min_;
};

// The lane of {book as data memory holds it, weight, 0} that each halfword of a group matrix
// takes (build_predictor): the book's halfwords c1[0..7], c2[0..7] lie with the two of each
// word exchanged, so sample i at lane i ^ 1; the weight at lane 16, zero at lane 17.
struct PredictorLanes {
    alignas(64) std::int16_t lane[96];
    constexpr PredictorLanes() : lane{} {
        constexpr int weight = 16;
        constexpr int zero = 17;
        for (int i = 0; i < 96; ++i) {
            lane[i] = zero;
        }
        for (int q = 0; q < 5; ++q) {
            for (int r = 0; r < 8; ++r) {
                for (int t = 0; t < 2; ++t) {
                    const int column = 2 * q + t;
                    const int j = column - 2;
                    std::int16_t from = zero;
                    if (column == 0) {
                        from = static_cast<std::int16_t>(r ^ 1);
                    } else if (column == 1 || j < r) {
                        from = static_cast<std::int16_t>(8 + ((column == 1 ? r : r - 1 - j) ^ 1));
                    } else if (j == r) {
                        from = weight;
                    }
                    lane[16 * q + 2 * r + t] = from;
                }
            }
        }
    }
};
inline constexpr PredictorLanes predictor_lanes{};

// build_predictor from the book's 32 bytes as data memory holds them: three permutes of one
// register.
TVN2_AUDIO_AVX512 inline void build_predictor_stored(const std::uint8_t* stored, std::int16_t weight,
                                                     PredictorMatrix& m) {
    const __m512i source = _mm512_mask_set1_epi16(_mm512_maskz_loadu_epi16(0xFFFF, stored), 1u << 16, weight);
    auto* out = reinterpret_cast<std::int16_t*>(m.pairs);
    for (int i = 0; i < 2; ++i) {
        _mm512_storeu_si512(out + 32 * i,
                            _mm512_permutexvar_epi16(_mm512_load_si512(predictor_lanes.lane + 32 * i), source));
    }
    _mm512_mask_storeu_epi16(out + 64, 0xFFFF,
                             _mm512_permutexvar_epi16(_mm512_load_si512(predictor_lanes.lane + 64), source));
}

// The matrix lanes the avx512 FrameDecoder permutes out of {book, weight, 0}: each column pair
// q = 1..4 (rows 0..7) in both halves, and the history's column pair as rows 0..3, rows 4..7
// and rows 6, 7, 6, 7.
struct DecoderLanes {
    alignas(64) std::int16_t columns[4][32];
    alignas(64) std::int16_t history[32];
    constexpr DecoderLanes() : columns{}, history{} {
        for (int q = 1; q < 5; ++q) {
            for (int i = 0; i < 32; ++i) {
                columns[q - 1][i] = predictor_lanes.lane[16 * q + i % 16];
            }
        }
        for (int i = 0; i < 32; ++i) {
            history[i] = i < 16 ? predictor_lanes.lane[i] : i < 24 ? predictor_lanes.lane[12 + i % 4] : 17;
        }
    }
};
inline constexpr DecoderLanes decoder_lanes{};

// FrameDecoder with both groups' input sums in one register: a frame's sixteen inputs and
// every product but the history's come from a handful of 512-bit steps that do not wait for
// the group before, so that only the history's products, the scale and the history's move
// remain on the chain from group to group. The group matrix comes straight from the
// predictor's book as data memory holds it, by permutes in registers, so a book that changes
// from decode to decode costs nothing more.
class FrameDecoder {
public:
    TVN2_AUDIO_AVX512 FrameDecoder(const std::uint16_t* masks, const std::int16_t* mults, std::int16_t scale,
                                   std::int16_t weight)
        : masks_(_mm512_set1_epi64(static_cast<long long>(lanes4(masks)))),
          mults_(_mm512_set1_epi64(static_cast<long long>(lanes4(reinterpret_cast<const std::uint16_t*>(mults))))),
          scale_(scale), history_(_mm_setzero_si128()), weight_(weight) {
        for (int q = 0; q < 4; ++q) {
            columns_[q] = _mm512_load_si512(decoder_lanes.columns[q]);
        }
        history_lanes_ = _mm512_load_si512(decoder_lanes.history);
    }
    TVN2_AUDIO_AVX512 void set_history(std::int16_t p2, std::int16_t p1) {
        history_ = _mm_set1_epi32(static_cast<std::int32_t>(
            static_cast<std::uint16_t>(p2) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p1)) << 16)));
    }
    // The 16 samples of the frame with data bytes `data` (eight) and nibble shift `shift`,
    // predicted with the matrix of the book at `book` (its 32 bytes as data memory holds them,
    // the two halfwords of each word exchanged) and the decoder's weight.
    TVN2_AUDIO_AVX512 void frame(const std::uint8_t* book, const std::uint8_t* data, std::uint32_t shift,
                                 std::int16_t* out) {
        const __m512i source = _mm512_mask_set1_epi16(_mm512_maskz_loadu_epi16(0xFFFF, book), 1u << 16, weight_);
        // Each quarter holds four copies of one big-endian halfword and four of the next:
        // h0 h1 in the two lower quarters (the rows 0..3 and 4..7 of group 0), h2 h3 in the two
        // upper (group 1). Each lane masks and multiplies its nibble to the top.
        std::uint64_t raw;
        std::memcpy(&raw, data, 8);
        const __m512i order =
            _mm512_set_epi64(0x0607060706070607, 0x0405040504050405, 0x0607060706070607, 0x0405040504050405,
                             0x0203020302030203, 0x0001000100010001, 0x0203020302030203, 0x0001000100010001);
        const __m512i h = _mm512_shuffle_epi8(_mm512_set1_epi64(static_cast<long long>(raw)), order);
        const __m512i x = _mm512_sra_epi16(_mm512_mullo_epi16(_mm512_and_si512(h, masks_), mults_),
                                           _mm_cvtsi32_si128(static_cast<int>(shift)));
        // Column pair q (inputs 2q - 2, 2q - 1) times those inputs, rows 0..7 of both groups.
        __m512i sums = _mm512_madd_epi16(column(source, 0), _mm512_maskz_shuffle_epi32(0xFFFF, x, _MM_PERM_AAAA));
        sums = _mm512_dpwssd_epi32(sums, column(source, 1), _mm512_maskz_shuffle_epi32(0xFFFF, x, _MM_PERM_BBBB));
        sums = _mm512_dpwssd_epi32(sums, column(source, 2), _mm512_maskz_shuffle_epi32(0xFFFF, x, _MM_PERM_CCCC));
        sums = _mm512_dpwssd_epi32(sums, column(source, 3), _mm512_maskz_shuffle_epi32(0xFFFF, x, _MM_PERM_DDDD));
        const __m512i history = _mm512_permutexvar_epi16(history_lanes_, source);
        const __m128i history_lo = _mm512_maskz_extracti32x4_epi32(0xF, history, 0);
        const __m128i history_hi = _mm512_maskz_extracti32x4_epi32(0xF, history, 1);
        const __m128i history_67 = _mm512_maskz_extracti32x4_epi32(0xF, history, 2);
        const __m256i first = _mm512_maskz_extracti64x4_epi64(0xFF, sums, 0);
        const __m256i second = _mm512_maskz_extracti64x4_epi64(0xFF, sums, 1);
        group(_mm256_castsi256_si128(first), _mm256_extracti128_si256(first, 1), history_lo, history_hi, history_67,
              out);
        group(_mm256_castsi256_si128(second), _mm256_extracti128_si256(second, 1), history_lo, history_hi, history_67,
              out + 8);
    }

private:
    // One group from its input sums of rows 0..3 and 4..7: the history's products added and
    // scaled. Rows 6 and 7, the next group's history, are also summed and scaled on their own,
    // twice over in one register, so that the scale's pack leaves them as the history pair in
    // every word pair: no move of the result waits on the chain.
    TVN2_AUDIO_AVX512 void group(__m128i lo, __m128i hi, __m128i history_lo, __m128i history_hi, __m128i history_67,
                                 std::int16_t* out) {
        const __m128i rows_67 = _mm_dpwssd_epi32(_mm_shuffle_epi32(hi, 0xEE), history_67, history_);
        const __m128i result =
            scale_.apply(_mm_dpwssd_epi32(lo, history_lo, history_), _mm_dpwssd_epi32(hi, history_hi, history_));
        sse2::store8(out, result);
        history_ = scale_.apply(rows_67, rows_67);
    }
    // Column pair q + 1 of the matrix, all eight rows, in both halves.
    TVN2_AUDIO_AVX512 __m512i column(__m512i source, int q) const {
        return _mm512_permutexvar_epi16(columns_[q], source);
    }
    static std::uint64_t lanes4(const std::uint16_t* v) {
        return std::uint64_t{v[0]} | std::uint64_t{v[1]} << 16 | std::uint64_t{v[2]} << 32 | std::uint64_t{v[3]} << 48;
    }

    __m512i masks_;
    __m512i mults_;
    __m512i columns_[4];
    __m512i history_lanes_;
    sse2::OutputScale scale_;
    __m128i history_;
    std::int16_t weight_;
};

// One accumulator's lanes at..at + 31 (those in `mask`) mixed with the volumes `volume`, the
// weight and input already paired: as sse2::mix_pairs, the rounding constant the start of the
// multiply-adds.
template <bool Full>
TVN2_AUDIO_AVX512 inline void mix_lanes(std::int16_t* acc, __mmask32 mask, __m512i volume, __m512i kx_lo,
                                        __m512i kx_hi) {
    const __m512i round = _mm512_set1_epi32(0x4000);
    const __m512i d = Full ? _mm512_loadu_si512(acc) : _mm512_maskz_loadu_epi16(mask, acc);
    const __m512i lo = _mm512_dpwssd_epi32(round, _mm512_unpacklo_epi16(d, volume), kx_lo);
    const __m512i hi = _mm512_dpwssd_epi32(round, _mm512_unpackhi_epi16(d, volume), kx_hi);
    const __m512i mixed =
        _mm512_packs_epi32(_mm512_maskz_srai_epi32(0xFFFF, lo, 15), _mm512_maskz_srai_epi32(0xFFFF, hi, 15));
    if (Full) {
        _mm512_storeu_si512(acc, mixed);
    } else {
        _mm512_mask_storeu_epi16(acc, mask, mixed);
    }
}

// Lanes at..at + 31 (those in `mask`) of the four accumulators.
template <bool Full>
TVN2_AUDIO_AVX512 inline void mix_quad(const MixBuffers& buffers, std::size_t at, __mmask32 mask, __m512i k,
                                       const __m512i* volumes) {
    const __m512i x = Full ? _mm512_loadu_si512(buffers.in + at) : _mm512_maskz_loadu_epi16(mask, buffers.in + at);
    const __m512i kx_lo = _mm512_unpacklo_epi16(k, x);
    const __m512i kx_hi = _mm512_unpackhi_epi16(k, x);
    mix_lanes<Full>(buffers.dry_left + at, mask, volumes[0], kx_lo, kx_hi);
    mix_lanes<Full>(buffers.dry_right + at, mask, volumes[1], kx_lo, kx_hi);
    mix_lanes<Full>(buffers.wet_left + at, mask, volumes[2], kx_lo, kx_hi);
    mix_lanes<Full>(buffers.wet_right + at, mask, volumes[3], kx_lo, kx_hi);
}

// The up to four blocks of the mix from lane `at`: whole, or the lanes left before the end.
TVN2_AUDIO_AVX512 inline void mix_quad_at(const MixBuffers& buffers, std::size_t at, __m512i k,
                                          const __m512i* volumes) {
    const std::size_t lanes = 8 * buffers.blocks;
    if (at + 32 <= lanes) {
        mix_quad<true>(buffers, at, ~__mmask32{0}, k, volumes);
    } else {
        mix_quad<false>(buffers, at, (__mmask32{1} << (lanes - at)) - 1, k, volumes);
    }
}

// A ramp's volumes block by block in closed form. With W(n) = {high, low} + n * rate as one
// exact fixed-point sum (V0 + n * rate, never wrapping in 64 bits), the ramp after n steps has
// the low half W(n) mod 65536 and the high half W(n) >> 16 limited to the target: until the
// limit first applies, each step adds the rate to {high, low} exactly (the high half stays
// inside 16 bits on its way to the target), and once it applies, every later step moves the
// high half past the target again, so the limit holds it there.
class ClosedRamp {
public:
    TVN2_AUDIO_AVX512 ClosedRamp(const RampLanes& r, std::uint32_t first_steps)
        : rate_(_mm512_set1_epi64(r.rate)), target_(_mm512_set1_epi64(r.target)), rising_(r.rate >= 0) {
        const __m512i high = _mm512_maskz_cvtepi16_epi64(0xFF, sse2::load8(r.high));
        const __m512i low = _mm512_maskz_cvtepu16_epi64(0xFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.low)));
        sum_ = _mm512_add_epi64(_mm512_add_epi64(_mm512_maskz_slli_epi64(0xFF, high, 16), low),
                                _mm512_mullo_epi64(rate_, _mm512_set1_epi64(first_steps)));
    }
    // The high halves of the current block, then a step on.
    TVN2_AUDIO_AVX512 __m128i next_high() {
        const __m128i high = high_of(sum_);
        sum_ = _mm512_add_epi64(sum_, rate_);
        return high;
    }
    // The ramp of the block before the current one (after next_high).
    TVN2_AUDIO_AVX512 void store_previous(RampLanes& r) const {
        const __m512i sum = _mm512_sub_epi64(sum_, rate_);
        sse2::store_ramp(r, high_of(sum), _mm512_maskz_cvtepi64_epi16(0xFF, sum));
    }

private:
    // The high halves of the sum, limited to the target.
    TVN2_AUDIO_AVX512 __m128i high_of(__m512i sum) const {
        const __m512i high = _mm512_maskz_srai_epi64(0xFF, sum, 16);
        const __m512i limited =
            rising_ ? _mm512_maskz_min_epi64(0xFF, high, target_) : _mm512_maskz_max_epi64(0xFF, high, target_);
        return _mm512_maskz_cvtepi64_epi16(0xFF, limited);
    }

    __m512i sum_;
    __m512i rate_;
    __m512i target_;
    bool rising_;
};

// sse2::mulf_pairs on 32 lanes.
TVN2_AUDIO_AVX512 inline __m512i mulf_pairs(__m512i pairs_lo, __m512i pairs_hi, __m512i gain) {
    return _mm512_packs_epi32(_mm512_maskz_srai_epi32(0xFFFF, _mm512_madd_epi16(pairs_lo, gain), 15),
                              _mm512_maskz_srai_epi32(0xFFFF, _mm512_madd_epi16(pairs_hi, gain), 15));
}

// The dry and wet volumes of one side for 32 lanes, from its high halves: as
// sse2::block_volumes.
TVN2_AUDIO_AVX512 inline void side_volumes(__m512i high, __m512i dry_gain, __m512i wet_gain, __m512i& dry,
                                           __m512i& wet) {
    const __m512i ones = _mm512_set1_epi16(1);
    const __m512i lo_pairs = _mm512_unpacklo_epi16(high, ones);
    const __m512i hi_pairs = _mm512_unpackhi_epi16(high, ones);
    dry = mulf_pairs(lo_pairs, hi_pairs, dry_gain);
    wet = mulf_pairs(lo_pairs, hi_pairs, wet_gain);
}

// The high halves of up to four blocks of a ramp in one register, block b in quarter b; the
// quarters past `blocks` repeat the first.
TVN2_AUDIO_AVX512 inline __m512i four_blocks(ClosedRamp& ramp, std::size_t blocks) {
    __m512i v = _mm512_maskz_broadcast_i32x4(0xFFFF, ramp.next_high());
    if (blocks > 1) {
        v = _mm512_mask_inserti32x4(v, 0xFFFF, v, ramp.next_high(), 1);
    }
    if (blocks > 2) {
        v = _mm512_mask_inserti32x4(v, 0xFFFF, v, ramp.next_high(), 2);
    }
    if (blocks > 3) {
        v = _mm512_mask_inserti32x4(v, 0xFFFF, v, ramp.next_high(), 3);
    }
    return v;
}

// The envelope mix with ramps that move: the volumes of four blocks gathered from the ramps'
// closed forms, then mixed as in the settled case.
TVN2_AUDIO_AVX512 inline void envelope_mix_ramping(RampLanes& left, RampLanes& right, std::int16_t dry,
                                                   std::int16_t wet, std::int16_t weight, bool fresh,
                                                   const MixBuffers& buffers) {
    ClosedRamp left_ramp(left, fresh ? 0 : 1);
    ClosedRamp right_ramp(right, fresh ? 0 : 1);
    const __m512i dry_gain =
        _mm512_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint16_t>(dry) | (0x4000u << 16)));
    const __m512i wet_gain =
        _mm512_set1_epi32(static_cast<std::int32_t>(static_cast<std::uint16_t>(wet) | (0x4000u << 16)));
    const __m512i k = _mm512_set1_epi16(weight);
    const std::size_t lanes = 8 * buffers.blocks;
    for (std::size_t at = 0; at < lanes; at += 32) {
        const std::size_t blocks = std::min<std::size_t>(4, (lanes - at) / 8);
        __m512i volumes[4];
        side_volumes(four_blocks(left_ramp, blocks), dry_gain, wet_gain, volumes[0], volumes[2]);
        side_volumes(four_blocks(right_ramp, blocks), dry_gain, wet_gain, volumes[1], volumes[3]);
        mix_quad_at(buffers, at, k, volumes);
    }
    left_ramp.store_previous(left);
    right_ramp.store_previous(right);
}

// The envelope mix (as scalar::envelope_mix), four blocks at a time. When both ramps are
// settled after the first block, every block has the first block's volumes; otherwise each
// block's volumes come from the ramps in closed form.
TVN2_AUDIO_AVX512 inline void envelope_mix(RampLanes& left, RampLanes& right, std::int16_t dry, std::int16_t wet,
                                           std::int16_t weight, bool fresh, const MixBuffers& buffers) {
    if (buffers.blocks == 0) {
        return;
    }
    const sse2::RampConstants left_k(left.rate, left.target);
    const sse2::RampConstants right_k(right.rate, right.target);
    const auto [left_hi, left_lo] = sse2::first_block_ramp(left, left_k, fresh);
    const auto [right_hi, right_lo] = sse2::first_block_ramp(right, right_k, fresh);
    if (!sse2::settled(left_hi, left_k) || !sse2::settled(right_hi, right_k)) {
        envelope_mix_ramping(left, right, dry, wet, weight, fresh, buffers);
        return;
    }
    const sse2::BlockVolumes v = sse2::block_volumes(left_hi, right_hi, sse2::gain_pair(dry), sse2::gain_pair(wet));
    const __m512i volumes[4] = {
        _mm512_maskz_broadcast_i32x4(0xFFFF, v.dry_left), _mm512_maskz_broadcast_i32x4(0xFFFF, v.dry_right),
        _mm512_maskz_broadcast_i32x4(0xFFFF, v.wet_left), _mm512_maskz_broadcast_i32x4(0xFFFF, v.wet_right)};
    const __m512i k = _mm512_set1_epi16(weight);
    for (std::size_t at = 0; at < 8 * buffers.blocks; at += 32) {
        mix_quad_at(buffers, at, k, volumes);
    }
    sse2::store_ramp(left, left_hi, sse2::low_after(left_lo, left_k, buffers.blocks - 1));
    sse2::store_ramp(right, right_hi, sse2::low_after(right_lo, right_k, buffers.blocks - 1));
}

} // namespace avx512
#endif
#endif

#else
namespace kernels = scalar;
#endif

} // namespace tvn2_audio
