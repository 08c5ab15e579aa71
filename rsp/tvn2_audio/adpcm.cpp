// DecodeAdpcm: 9-byte frames of an order-2 predictor codec into 16 samples each, with the last
// 16 samples carried between tasks in a 32-byte state record in RDRAM.
#include "audio_commands.h"
#include "vector_kernels.h"

#include <array>
#include <cstring>

namespace tvn2_audio {

namespace {

constexpr std::uint32_t frame_bytes = 9;
constexpr std::uint32_t frame_samples = 16;
constexpr std::uint32_t state_bytes = 32;

struct AdpcmConstants {
    std::array<std::uint16_t, 4> masks;
    std::array<std::int16_t, 4> mults;
    std::int16_t output_scale;  // K1
    std::int16_t sample_weight; // K3
};

AdpcmConstants read_constants() {
    AdpcmConstants k{};
    for (std::uint32_t i = 0; i < 4; ++i) {
        k.masks[i] = rsp::dmem_load_u16(adpcm_masks_addr + 2 * i);
        k.mults[i] = rsp::dmem_load_s16(adpcm_mults_addr + 2 * i);
    }
    k.output_scale = vector_lane(vector_50_addr, 1);
    k.sample_weight = vector_lane(vector_50_addr, 3);
    return k;
}

// The group matrix of each predictor (kernels::build_predictor, with K3 as the weight), kept
// per predictor index from decode to decode (a game loads the same codebook for every voice)
// and rebuilt only when its coefficients or K3 change. The coefficients are compared as data
// memory holds them, so an unchanged book is never read out.
class PredictorCache {
public:
    // Starts a decode: each matrix is checked against its book again before its first use.
    void begin() { ++decode_; }

    // The matrix of predictor `index`. `fixed`: the book and the weight stay as they are for
    // the rest of this decode.
    const PredictorMatrix& matrix(std::uint32_t index, std::int16_t weight, bool fixed) {
        Slot& slot = slots_[index & 0xF];
        if (fixed && slot.checked == decode_) {
            return slot.matrix;
        }
        // The books lie at 0x3F0..0x5EF, in whole words that do not wrap.
        const std::uint8_t* stored = &dmem[codebook_addr + 32 * (index & 0xF)];
        if (!slot.valid || weight != slot.weight || differs(stored, slot.stored)) {
            build(slot, index & 0xF, weight);
        }
        slot.checked = decode_;
        return slot.matrix;
    }

private:
    struct Slot {
        PredictorMatrix matrix;
        std::uint8_t stored[32]; // the book's bytes in data memory
        std::int16_t weight;
        bool valid = false;
        std::uint64_t checked = 0; // the decode that last compared the book
    };

    // Whether two books' 32 bytes differ, four words at a time (inline, unlike memcmp).
    static bool differs(const std::uint8_t* a, const std::uint8_t* b) {
        std::uint64_t d = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + 8 * i, 8);
            std::memcpy(&y, b + 8 * i, 8);
            d |= x ^ y;
        }
        return d != 0;
    }

    static void build(Slot& slot, std::uint32_t index, std::int16_t weight) {
        const std::uint32_t addr = codebook_addr + 32 * index;
        std::memcpy(slot.stored, &dmem[addr], sizeof slot.stored);
        slot.weight = weight;
        slot.valid = true;
#ifdef TVN2_AUDIO_HAVE_AVX512
        if (have_avx512()) {
            build_avx512(&dmem[addr], weight, slot.matrix);
            return;
        }
#endif
        std::int16_t book[16]; // c1[0..7], then c2[0..7]
        for (std::uint32_t i = 0; i < 16; ++i) {
            book[i] = rsp::dmem_load_s16(addr + 2 * i);
        }
        kernels::build_predictor(book, weight, slot.matrix);
    }

#ifdef TVN2_AUDIO_HAVE_AVX512
    // Out of line: build is inlined into decode loops compiled for other extensions.
    TVN2_AUDIO_AVX512 [[gnu::noinline]] static void build_avx512(const std::uint8_t* stored, std::int16_t weight,
                                                                 PredictorMatrix& m) {
        avx512::build_predictor_stored(stored, weight, m);
    }
#endif

    Slot slots_[16];
    std::uint64_t decode_ = 0;
};

// The shift of a frame's inputs from its header byte: below 12, t * 2^(4 + scale) >> 16 is an
// arithmetic shift right by 12 - scale; scales 12 and above leave the value as it is.
inline std::uint32_t nibble_shift(std::uint8_t header) {
    const std::uint32_t scale = header >> 4;
    return scale < 12 ? 12 - scale : 0;
}

// Decodes a frame (its nine bytes; `fixed` when the codebook cannot change under the decode)
// after the history `decoder` holds into 16 samples. Inlined into both loops of the decode.
[[gnu::always_inline]] inline void decode_frame(const AdpcmConstants& k, PredictorCache& cache,
                                                kernels::FrameDecoder& decoder, const std::uint8_t* bytes, bool fixed,
                                                std::int16_t* out) {
    const PredictorMatrix& matrix = cache.matrix(bytes[0], k.sample_weight, fixed);
    decoder.frame(matrix, bytes + 1, nibble_shift(bytes[0]), out);
}

// The frames of a decode that writes neither its frames nor the codebook: `frames` frames of
// `input` into `run`, after the history (p2, p1). The decoder lives here, so that its lane
// constants and history stay in registers.
[[gnu::always_inline]] inline void decode_run(const AdpcmConstants& k, PredictorCache& cache, const std::uint8_t* input,
                                              std::uint32_t frames, std::int16_t p2, std::int16_t p1,
                                              std::int16_t* run) {
    kernels::FrameDecoder decoder(k.masks.data(), k.mults.data(), k.output_scale);
    decoder.set_history(p2, p1);
    for (std::uint32_t f = 0; f < frames; ++f) {
        decode_frame(k, cache, decoder, &input[frame_bytes * f], true, &run[frame_samples * f]);
    }
}

void decode_run_baseline(const AdpcmConstants& k, PredictorCache& cache, const std::uint8_t* input,
                         std::uint32_t frames, std::int16_t p2, std::int16_t p1, std::int16_t* run) {
    decode_run(k, cache, input, frames, p2, p1, run);
}

#ifdef TVN2_AUDIO_HAVE_AVX2
// The same kernels compiled for avx2 as a whole: the three-operand forms spare the register
// copies of the baseline code.
TVN2_AUDIO_AVX2 __attribute__((flatten)) void decode_run_avx2(const AdpcmConstants& k, PredictorCache& cache,
                                                              const std::uint8_t* input, std::uint32_t frames,
                                                              std::int16_t p2, std::int16_t p1, std::int16_t* run) {
    decode_run(k, cache, input, frames, p2, p1, run);
}
#endif

#ifdef TVN2_AUDIO_HAVE_AVX512
// The same with the avx512 decoder, which takes each frame's matrix straight from its book in
// data memory: the books lie at 0x3F0..0x5EF, in whole words that do not wrap.
TVN2_AUDIO_AVX512 __attribute__((flatten)) void decode_run_avx512(const AdpcmConstants& k, const std::uint8_t* input,
                                                                  std::uint32_t frames, std::int16_t p2,
                                                                  std::int16_t p1, std::int16_t* run) {
    static_assert(codebook_addr % 4 == 0 && codebook_addr + 16 * 32 <= dmem_size);
    avx512::FrameDecoder decoder(k.masks.data(), k.mults.data(), k.output_scale, k.sample_weight);
    decoder.set_history(p2, p1);
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint8_t* bytes = &input[frame_bytes * f];
        decoder.frame(&dmem[codebook_addr + 32 * (bytes[0] & 0xFu)], bytes + 1, nibble_shift(bytes[0]),
                      &run[frame_samples * f]);
    }
}
#endif

// True when two wrapping data-memory ranges share a byte.
bool overlap(std::uint32_t a, std::uint32_t a_len, std::uint32_t b, std::uint32_t b_len) {
    return a_len + b_len > dmem_size || ((b - a) & dmem_mask) < a_len || ((a - b) & dmem_mask) < b_len;
}

} // namespace

void decode_adpcm(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t state_addr = w0 & 0xFFFFFF;
    const std::uint32_t count = (w1 >> 16) & 0xFFF;
    const std::uint32_t in = buffer_base + ((w1 >> 12) & 0xF);
    const std::uint32_t out = buffer_base + (w1 & 0xFFF);

    if ((w1 & (1u << 28)) != 0) {
        for (std::uint32_t i = 0; i < state_bytes; ++i) {
            rsp::dmem_store_u8(out + i, 0);
        }
    } else if ((w1 & (1u << 29)) != 0) {
        rsp::dmem_load_from_rdram(rdram, rsp::dmem_load_u32(loop_address_addr), out, state_bytes);
    } else {
        rsp::dmem_load_from_rdram(rdram, state_addr, out, state_bytes);
    }

    const AdpcmConstants k = read_constants();
    // Used, like data memory, only by the thread that runs the audio tasks.
    static PredictorCache cache;
    cache.begin();
    const std::uint32_t frames = (count + 31) / 32;
    const std::uint32_t out_bytes = state_bytes * (frames + 1);
    if (frames != 0 && !overlap(out, out_bytes, codebook_addr, 16 * 32) &&
        !overlap(out, out_bytes, in, frame_bytes * frames)) {
        // The decode writes neither its frames nor the codebook: read the frames once, decode
        // into a local run and store the run after the state at the end.
        std::array<std::uint8_t, frame_bytes * 128> input;
        rsp::dmem_read_bytes(in, input.data(), frame_bytes * frames);
        std::array<std::int16_t, frame_samples * 128> run;
        const std::int16_t p2 = rsp::dmem_load_s16(out + state_bytes - 4);
        const std::int16_t p1 = rsp::dmem_load_s16(out + state_bytes - 2);
#ifdef TVN2_AUDIO_HAVE_AVX512
        if (have_avx512()) {
            decode_run_avx512(k, input.data(), frames, p2, p1, run.data());
        } else
#endif
#ifdef TVN2_AUDIO_HAVE_AVX2
            if (have_avx2()) {
            decode_run_avx2(k, cache, input.data(), frames, p2, p1, run.data());
        } else
#endif
        {
            decode_run_baseline(k, cache, input.data(), frames, p2, p1, run.data());
        }
        rsp::dmem_write_samples(out + state_bytes, run.data(), frame_samples * frames);
    } else {
        kernels::FrameDecoder decoder(k.masks.data(), k.mults.data(), k.output_scale);
        for (std::uint32_t f = 0; f < frames; ++f) {
            const std::uint32_t frame_out = out + state_bytes * (f + 1);
            std::uint8_t bytes[frame_bytes];
            rsp::dmem_read_bytes(in + frame_bytes * f, bytes, frame_bytes);
            std::array<std::int16_t, frame_samples> samples;
            decoder.set_history(rsp::dmem_load_s16(frame_out - 4), rsp::dmem_load_s16(frame_out - 2));
            decode_frame(k, cache, decoder, bytes, false, samples.data());
            rsp::dmem_write_samples(frame_out, samples.data(), samples.size());
        }
    }

    rsp::dmem_store_to_rdram(rdram, state_addr, out + state_bytes * frames, state_bytes);
}

} // namespace tvn2_audio
