// TMEM loads: the command-time bookkeeping (tile fields, framebuffer checks, load operations and
// warnings) and the replay that copies RDRAM into the swizzled TMEM image at full sync.
#include "prism/hle/rdp.h"

#include "prism/hle/state.h"

#include <xxhash.h>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Prism {

namespace {

bool traceEnabled() {
    static const bool enabled = platform::switch_set(HleSwitches::trace);
    return enabled;
}

// Words a TMEM row can hold before it wraps over itself.
constexpr uint32_t maxRowWords = 512;

// What a load derives from its tile descriptor and the texture image.
struct LoadQuantities {
    uint32_t rowBytes = 0; // R
    uint32_t source = 0;   // S
    uint32_t words = 0;    // W (palette entries for a TLUT)
    uint32_t rows = 0;     // N
    uint32_t end = 0;      // E
    bool split = false;
    uint32_t tmemWords = 0; // M
    uint32_t mask = 0x1FF;
};

enum class LoadKind { Tile, Block, TLUT };

LoadQuantities quantities(LoadKind kind, const LoadTile& t, const ImageDescription& image) {
    LoadQuantities q;
    const bool block = kind == LoadKind::Block;
    const uint32_t s0 = block ? t.uls : (t.uls >> 2u);
    const uint32_t t0 = block ? t.ult : (t.ult >> 2u);
    q.rowBytes = (static_cast<uint32_t>(image.width) << image.siz) >> 1u;
    q.source = image.address + t0 * q.rowBytes + ((s0 << image.siz) >> 1u);
    const uint32_t sizShift = 4u - std::min<uint32_t>(t.siz, 3u);
    switch (kind) {
    case LoadKind::Tile:
        q.words = ((static_cast<uint32_t>(t.lrs >> 2u) - s0) >> sizShift) + 1u;
        q.rows = static_cast<uint32_t>(t.lrt >> 2u) - t0 + 1u;
        break;
    case LoadKind::Block:
        q.words = ((static_cast<uint32_t>(t.lrs) - s0) >> sizShift) + 1u;
        q.rows = 1;
        break;
    case LoadKind::TLUT:
        q.words = static_cast<uint32_t>(t.lrs >> 2u) - s0 + 1u;
        q.rows = static_cast<uint32_t>(t.lrt >> 2u) - t0 + 1u;
        break;
    }
    q.split = t.fmt == 0 && t.siz == 3;
    q.mask = q.split ? 0xFFu : 0x1FFu;
    if (block) {
        q.end = q.source + 8u * q.words;
        q.tmemWords = (q.words << (q.split ? 2u : 3u)) >> 3u;
    } else if (kind == LoadKind::Tile) {
        q.end = q.source + (q.rows - 1u) * q.rowBytes + 8u * q.words;
        q.tmemWords = ((q.rows - 1u) * 8u * t.line + (q.words << (q.split ? 2u : 3u))) >> 3u;
    } else {
        q.end = q.source + (q.rows - 1u) * q.rowBytes + 8u * q.words;
        q.tmemWords = ((q.rows - 1u) * 32u * t.line + (q.words << (q.split ? 0u : 1u))) >> 3u;
    }
    return q;
}

// `rows` rows of `count` 64-bit words each, `fromPitch` bytes apart in RDRAM's host form (each
// 32-bit word in host order) and `toStride` bytes apart in TMEM, to TMEM's guest byte order: the
// big-endian guest bytes of a 32-bit word are its host bytes reversed, and on odd rows the two
// halves of each 64-bit word change places (`swapHalves` tells the first row's parity).
// Reversing all 8 bytes puts the second guest word first; reversing each 4 keeps them in order.
using SwapRows = void (*)(const uint8_t* from, uint32_t fromPitch, uint8_t* to, uint32_t toStride, uint32_t count,
                          uint32_t rows, bool swapHalves);

void swapWordsScalar(const uint8_t* from, uint8_t* to, uint32_t count, bool swapHalves) {
    for (uint32_t i = 0; i < count; i++) {
        uint64_t w;
        std::memcpy(&w, from + 8u * i, 8);
        w = __builtin_bswap64(w);
        if (!swapHalves) {
            w = (w << 32) | (w >> 32);
        }
        std::memcpy(to + 8u * i, &w, 8);
    }
}

void swapRowsPortable(const uint8_t* from, uint32_t fromPitch, uint8_t* to, uint32_t toStride, uint32_t count,
                      uint32_t rows, bool swapHalves) {
    for (uint32_t r = 0; r < rows; r++, from += fromPitch, to += toStride, swapHalves = !swapHalves) {
        uint32_t i = 0;
#if defined(__SSE2__)
        // Two words at a time: 16-bit units reversed inside each 32-bit word (even rows) or each
        // half (odd rows), then the bytes of each unit swapped.
        for (; i + 2 <= count; i += 2) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8u * i));
            if (!swapHalves) {
                v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
            } else {
                v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
            }
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8u * i), v);
        }
#endif
        swapWordsScalar(from + 8u * i, to + 8u * i, count - i, swapHalves);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four words at a time, one byte shuffle each.
__attribute__((target("avx2"))) void swapRowsAvx2(const uint8_t* from, uint32_t fromPitch, uint8_t* to,
                                                  uint32_t toStride, uint32_t count, uint32_t rows, bool swapHalves) {
    const __m256i orders[2] = {
        _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15,
                         14, 13, 12),
        _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12,
                         11, 10, 9, 8),
    };
    for (uint32_t r = 0; r < rows; r++, from += fromPitch, to += toStride, swapHalves = !swapHalves) {
        const __m256i order = orders[swapHalves ? 1 : 0];
        uint32_t i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 8u * i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 8u * i), _mm256_shuffle_epi8(v, order));
        }
        swapWordsScalar(from + 8u * i, to + 8u * i, count - i, swapHalves);
    }
}
#endif

// The widest copy the processor runs, chosen once (before main: the processor's features are
// read here first).
const SwapRows swapRows = [] {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        return &swapRowsAvx2;
    }
#endif
    return &swapRowsPortable;
}();

// Writes the swizzled TMEM image. Guest bytes outside RDRAM read as 0.
class TmemWriter {
public:
    TmemWriter(RDP& rdp, const State& state, bool split)
        : tmem(rdp.tmemData), state(state), split(split), mask(split ? 0x7FFu : 0xFFFu) {}

    uint8_t* tmem;
    const State& state;
    bool split;
    uint32_t mask;

    uint8_t guest(uint32_t address) const { return state.guestByte(address); }

    void put(uint32_t address, uint32_t x, uint8_t value) const { tmem[((address & mask) ^ x) & 0xFFFu] = value; }

    // `count` 64-bit source words from `source` to TMEM from byte address `d` on, `step` TMEM
    // bytes apart (8, or 4 when split), wrapping inside TMEM. Whole host words are moved with
    // their byte swaps, from RDRAM itself or from a staged copy (see stage); only a TMEM address
    // that is not a multiple of the step goes byte by byte.
    void words(uint32_t source, uint32_t d, uint32_t x, uint32_t count) const {
        // The common row: whole words from aligned RDRAM to TMEM that does not wrap.
        if (!split && ((source | d) & 3u) == 0 && (d & 7u) == 0 && uint64_t(source) + 8ull * count <= state.rdramSize &&
            (d & mask) + 8ull * count <= 0x1000u) {
            swapRows(state.RDRAM + source, 0, tmem + (d & mask), 0, count, 1, x != 0);
            return;
        }
        anyWords(source, d, x, count);
    }

    // Any row: unaligned sources are staged, TMEM wraps, split words go to both halves.
    __attribute__((noinline)) void anyWords(uint32_t source, uint32_t d, uint32_t x, uint32_t count) const {
        const uint32_t step = split ? 4u : 8u;
        if ((d & (step - 1u)) != 0) {
            for (uint32_t i = 0; i < count; i++) {
                word(source + 8u * i, (d + step * i) & mask, x);
            }
            return;
        }
        d &= mask;
        const uint32_t stepShift = split ? 2u : 3u;
        uint32_t staged[2 * stageWords];
        while (count > 0) {
            const uint32_t chunk = std::min(count, stageWords);
            const uint8_t* from = stage(source, chunk, staged);
            for (uint32_t left = chunk; left > 0;) {
                // Up to the end of TMEM (or of its lower half when split), then on from its start.
                const uint32_t run = std::min(left, (mask + 1u - d) >> stepShift);
                if (split) {
                    splitRun(from, d, x, run);
                } else {
                    swapRows(from, 0, tmem + d, 0, run, 1, x != 0);
                }
                from += 8u * run;
                d = (d + step * run) & mask;
                left -= run;
            }
            source += 8u * chunk;
            count -= chunk;
        }
    }

    // 64-bit words staged at a time.
    static constexpr uint32_t stageWords = 256;

    // The guest bytes [source, source + 8 * count) in RDRAM's host form (each 32-bit word in
    // host order), count <= stageWords: RDRAM itself for an aligned range inside it, zeros past
    // its end, else a copy in `staged`. An unaligned source joins each pair of neighbouring
    // host words; only a range that crosses the end of RDRAM or wraps at 4 GiB goes byte by byte.
    const uint8_t* stage(uint32_t source, uint32_t count, uint32_t* staged) const {
        static constexpr uint8_t zeros[8 * stageWords] = {};
        const uint64_t end = uint64_t(source) + 8ull * count;
        const uint32_t shift = 8u * (source & 3u);
        if (end <= state.rdramSize && (shift == 0 || end + 4u <= state.rdramSize)) {
            if (shift == 0) {
                return state.RDRAM + source;
            }
            const uint8_t* base = state.RDRAM + (source & ~3u);
            uint32_t next;
            std::memcpy(&next, base, 4);
            for (uint32_t k = 0; k < 2 * count; k++) {
                const uint32_t current = next;
                std::memcpy(&next, base + 4u * (k + 1u), 4);
                staged[k] = (current << shift) | (next >> (32u - shift));
            }
            return reinterpret_cast<const uint8_t*>(staged);
        }
        if (source >= state.rdramSize && end <= (uint64_t{1} << 32)) {
            return zeros;
        }
        auto* bytes = reinterpret_cast<uint8_t*>(staged);
        for (uint32_t i = 0; i < 8u * count; i++) {
            bytes[i ^ 3u] = guest(source + i);
        }
        return bytes;
    }

    // RGBA32 split: the red-green halves of each texel to the lower half of TMEM, the blue-alpha
    // halves to the upper half, four bytes of each per 64-bit source word.
    void splitRun(const uint8_t* from, uint32_t d, uint32_t x, uint32_t run) const {
        for (uint32_t i = 0; i < run; i++) {
            uint32_t w[2];
            std::memcpy(w, from + 8u * i, 8);
            const uint32_t a = w[0];
            const uint32_t b = w[1];
            const uint8_t low[4] = {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(b >> 24), uint8_t(b >> 16)};
            const uint8_t high[4] = {uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 8), uint8_t(b)};
            const uint32_t at = (d + 4u * i) ^ x;
            std::memcpy(tmem + at, low, 4);
            std::memcpy(tmem + (at | 0x800u), high, 4);
        }
    }

    // One 64-bit source word at `source` to TMEM byte address `d`.
    void word(uint32_t source, uint32_t d, uint32_t x) const {
        if (!split) {
            for (uint32_t k = 0; k < 8; k++) {
                put(d + k, x, guest(source + k));
            }
            return;
        }
        static constexpr uint32_t low[4] = {0, 1, 4, 5};
        static constexpr uint32_t high[4] = {2, 3, 6, 7};
        for (uint32_t k = 0; k < 4; k++) {
            put(d + k, x, guest(source + low[k]));
            tmem[(((d + k) & mask) ^ x) | 0x800u] = guest(source + high[k]);
        }
    }

    // One 16-bit palette entry filling a whole TMEM word.
    void paletteEntry(uint32_t source, uint32_t d, uint32_t x) const {
        const uint8_t hi = guest(source);
        const uint8_t lo = guest(source + 1);
        if (!split) {
            for (uint32_t c = 0; c < 4; c++) {
                put(d + 2 * c, x, hi);
                put(d + 2 * c + 1, x, lo);
            }
            return;
        }
        for (uint32_t c = 0; c < 2; c++) {
            put(d + 2 * c, x, hi);
            put(d + 2 * c + 1, x, lo);
            tmem[(((d + 2 * c) & mask) ^ x) | 0x800u] = hi;
            tmem[(((d + 2 * c + 1) & mask) ^ x) | 0x800u] = lo;
        }
    }
};

// The TMEM-copy trace: one counter per copy kind and split.
void traceCopy(int slot, const State& state, uint32_t source, uint32_t words, uint32_t rows) {
    if (!traceEnabled()) {
        return;
    }
    static int counters[6] = {};
    const int n = ++counters[slot];
    if ((n - 1) % 500 != 0) {
        return;
    }
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 256; i++) {
        sum += state.guestByte(source + i);
    }
    std::fprintf(stderr, "[jtn][tmemload#%d] src=0x%X words=%u rows=%u first256sum=0x%X\n", n, source, words, rows,
                 sum);
}

// Copies rows of a tile or palette load; `rowBytes` is the TMEM bytes one row writes and
// `stride` the TMEM row stride in bytes. Rows that later rows overwrite are skipped.
// Rows of a tile or palette load at the front that later rows overwrite whole, so the replay
// need not copy them; `rowBytes` is the TMEM bytes one row writes and `stride` the TMEM row
// stride in bytes.
uint32_t overwrittenRows(const LoadTile& t, uint32_t rows, uint32_t stride, uint32_t rowBytes, bool split) {
    const uint32_t size = split ? 2048u : 4096u;
    if (t.line != 0 && rowBytes <= stride) {
        const uint32_t keep = (stride + size - 1u) / stride;
        return rows > keep ? rows - keep : 0;
    }
    if (t.line == 0) {
        // Every row lands on the same words; only the parity of the row decides the swizzle.
        return rows > 2 ? (rows - 2) & ~1u : 0;
    }
    // Rows longer than their stride overlap: once the last rows together span all of TMEM
    // (each writes whole words), every earlier row is overwritten.
    const uint32_t keep = rowBytes >= size ? 1u : (size - rowBytes + stride - 1u) / stride + 1u;
    return rows > keep ? rows - keep : 0;
}

// The rows of a tile or palette load that survive (see overwrittenRows): the first one's TMEM
// address, source address and swizzle, and their count.
struct SurvivingRows {
    uint32_t d = 0;
    uint32_t source = 0;
    uint32_t x = 0;
    uint32_t count = 0;
};

SurvivingRows survivingRows(const LoadTile& t, const LoadQuantities& q, uint32_t stride, uint32_t rowBytes,
                            bool split) {
    const uint32_t mask = split ? 0x7FFu : 0xFFFu;
    SurvivingRows rows;
    rows.d = (8u * t.tmem) & (split ? 0x7F8u : 0xFF8u);
    rows.source = q.source;
    rows.count = q.rows;
    const uint32_t skipped = overwrittenRows(t, q.rows, stride, rowBytes, split);
    if (skipped > 0) {
        rows.source += skipped * q.rowBytes;
        rows.x = (skipped & 1u) ? 4u : 0u;
        rows.d = (8u * t.tmem + skipped * stride) & mask;
        rows.count -= skipped;
    }
    return rows;
}

// Copies the rows of a tile or palette load that survive.
template <typename WriteRow>
void copyRows(const LoadTile& t, LoadQuantities q, uint32_t stride, uint32_t rowBytes, bool split,
              WriteRow&& writeRow) {
    const uint32_t mask = split ? 0x7FFu : 0xFFFu;
    SurvivingRows rows = survivingRows(t, q, stride, rowBytes, split);
    for (uint32_t r = 0; r < rows.count; r++) {
        const uint32_t rowStart = rows.d;
        writeRow(rows.source, rows.d, rows.x);
        rows.d = (rowStart + stride) & mask;
        rows.source += q.rowBytes;
        rows.x ^= 4u;
    }
}

// A row longer than TMEM wraps over itself: only its last 512 words survive.
uint32_t skippedWords(uint32_t words) {
    return words > maxRowWords ? words - maxRowWords : 0;
}

// TMEM bytes the replay of a load writes.
uint64_t replayBytes(LoadKind kind, const LoadTile& t, const LoadQuantities& q) {
    const uint32_t words = q.words - skippedWords(q.words);
    switch (kind) {
    case LoadKind::Tile: {
        const uint32_t rowBytes = (q.split ? 4u : 8u) * words;
        return uint64_t(q.rows - overwrittenRows(t, q.rows, 8u * t.line, rowBytes, q.split)) * rowBytes;
    }
    case LoadKind::Block: return 8ull * std::min<uint32_t>(q.words, 2048);
    case LoadKind::TLUT: {
        const uint32_t rowBytes = 8u * words / (q.split ? 2u : 1u);
        return uint64_t(q.rows - overwrittenRows(t, q.rows, 32u * t.line, rowBytes, q.split)) * rowBytes;
    }
    }
    return 0;
}

// TMEM as 512 words of 8 bytes, one bit each.
struct TmemWords {
    uint64_t bits[8] = {};

    void set(uint32_t first, uint32_t last) {
        while (first < last) {
            const uint32_t low = first & 63u;
            const uint32_t count = std::min(last - first, 64u - low);
            bits[first >> 6] |= (count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1u) << low;
            first += count;
        }
    }
    // The bytes [start, start + bytes) of the TMEM space [base, base + size), wrapping inside it:
    // with `whole` only the words they fill, else every word they touch.
    void add(uint32_t base, uint32_t size, uint32_t start, uint64_t bytes, bool whole) {
        if (bytes >= size) {
            set(base / 8u, (base + size) / 8u);
            return;
        }
        const auto segment = [&](uint32_t a, uint32_t b) {
            const uint32_t first = whole ? (a + 7u) / 8u : a / 8u;
            const uint32_t last = whole ? b / 8u : (b + 7u) / 8u;
            if (first < last) {
                set((base / 8u) + first, (base / 8u) + last);
            }
        };
        const uint64_t end = uint64_t(start) + bytes;
        if (end <= size) {
            segment(start, uint32_t(end));
        } else {
            segment(start, size);
            segment(0, uint32_t(end - size));
        }
    }
    bool contains(const TmemWords& other) const {
        for (int i = 0; i < 8; i++) {
            if ((other.bits[i] & ~bits[i]) != 0) {
                return false;
            }
        }
        return true;
    }
    bool full() const {
        for (uint64_t b : bits) {
            if (b != ~uint64_t{0}) {
                return false;
            }
        }
        return true;
    }
    void merge(const TmemWords& other) {
        for (int i = 0; i < 8; i++) {
            bits[i] |= other.bits[i];
        }
    }
};

// The TMEM words the replay of a load writes: with `whole` only those it writes whole (what it
// surely overwrites), else every one it writes any byte of.
TmemWords replayFootprint(const LoadOperation& op, bool whole) {
    TmemWords words;
    const LoadTile& t = op.tile;
    const bool split = t.fmt == 0 && t.siz == 3;
    const uint32_t step = split ? 4u : 8u;
    const uint32_t mask = split ? 0x7FFu : 0xFFFu;
    // A write of `bytes` from TMEM address d: when split, the same addresses in both halves.
    const auto add = [&](uint32_t d, uint64_t bytes) {
        if (split) {
            words.add(0, 0x800u, d, bytes, whole);
            words.add(0x800u, 0x800u, d, bytes, whole);
        } else {
            words.add(0, 0x1000u, d, bytes, whole);
        }
    };
    // Rows of `count` steps, `stride` bytes apart, each from `skip` steps into its row: rows that
    // meet or overlap their neighbours write one range.
    const auto addRows = [&](LoadKind kind, uint32_t stride, uint32_t rowBytes) {
        const LoadQuantities q = quantities(kind, t, op.texture);
        const uint32_t skip = skippedWords(q.words);
        const uint32_t count = q.words - skip;
        const uint64_t bytes = uint64_t(step) * count;
        const SurvivingRows rows = survivingRows(t, q, stride, rowBytes, split);
        if (rows.count == 0) {
            return;
        }
        const uint32_t first = (rows.d + step * skip) & mask;
        if (bytes >= stride) {
            add(first, uint64_t(rows.count - 1u) * stride + bytes);
            return;
        }
        for (uint32_t r = 0; r < rows.count && (whole || !words.full()); r++) {
            add((first + r * stride) & mask, bytes);
        }
    };
    switch (op.type) {
    case LoadOperation::Tile: {
        const uint32_t count = quantities(LoadKind::Tile, t, op.texture).words;
        addRows(LoadKind::Tile, 8u * t.line, step * (count - skippedWords(count)));
        break;
    }
    case LoadOperation::TLUT: {
        const uint32_t entries = quantities(LoadKind::TLUT, t, op.texture).words;
        addRows(LoadKind::TLUT, 32u * t.line, 8u * (entries - skippedWords(entries)) / (split ? 2u : 1u));
        break;
    }
    case LoadOperation::Block: {
        const LoadQuantities q = quantities(LoadKind::Block, t, op.texture);
        const uint32_t count = std::min<uint32_t>(q.words, 2048);
        const uint32_t dxt = t.lrt;
        // With a line step the words after the first run move on by a line: only the first run
        // is counted as surely written, and every word as possibly written.
        if (dxt == 0 || whole) {
            const uint32_t run = dxt == 0 ? count : std::min(count, (2048u + dxt - 1u) / dxt);
            add((8u * t.tmem) & (split ? 0x7F8u : 0xFF8u), uint64_t(step) * run);
        } else {
            words.set(0, 512);
        }
        break;
    }
    default: break;
    }
    return words;
}

// Charges a load to the workload's budgets, of replayed bytes and of loads; false (the load
// dropped, the lists stopped) past either.
bool chargeLoad(State& state, uint64_t bytes) {
    Workload& w = state.currentWorkload();
    if (w.loadBytes + bytes > Workload::maxLoadBytes) {
        if (!state.loadBudgetReported) {
            state.loadBudgetReported = true;
            std::fprintf(stderr,
                         "Display list stopped: the texture loads of one frame passed %llu MiB. The frame is closed "
                         "and the rest of its display lists is skipped.\n",
                         static_cast<unsigned long long>(Workload::maxLoadBytes >> 20));
        }
        state.listsStopped = true;
        return false;
    }
    if (w.drawData.loadOperations.size() + w.drawCallCount >= Workload::maxRecords) {
        if (!state.loadCountReported) {
            state.loadCountReported = true;
            std::fprintf(stderr,
                         "Display list stopped: one frame passed %u texture loads and draw calls together. The frame "
                         "is closed and the rest of its display lists is skipped.\n",
                         Workload::maxRecords);
        }
        state.listsStopped = true;
        return false;
    }
    w.loadBytes += bytes;
    return true;
}

std::string format(const char* fmt, uint32_t a, uint32_t b, uint32_t c = 0, uint32_t d = 0) {
    char buffer[320];
    std::snprintf(buffer, sizeof(buffer), fmt, a, b, c, d);
    return buffer;
}

void addLoadWarning(State& state, std::string text, uint32_t number) {
    WorkloadWarning w;
    w.kind = WorkloadWarning::LoadOperation;
    w.text = std::move(text);
    w.loadIndex = number;
    state.currentWorkload().warnings.push_back(std::move(w));
}

} // namespace

// --- Commands -----------------------------------------------------------------------------------

void RDP::loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    LoadTile& t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    if (lrs < uls) {
        return;
    }
    if (!chargeLoad(*state, replayBytes(LoadKind::Tile, t, quantities(LoadKind::Tile, t, texture)))) {
        return;
    }
    Workload& w = state->currentWorkload();
    const auto number = static_cast<uint32_t>(w.drawData.loadOperations.size());
    if (state->userConfig().developerMode && t.siz != texture.siz) {
        addLoadWarning(*state,
                       format("Load Operation #%u: RDP::loadTile called with texture image siz %u and tile descriptor "
                              "#%u with siz %u. Pixel size mismatch might not work correctly.",
                              number, texture.siz, tile & 7u, t.siz),
                       number);
    }
    executeLoadTile(t, texture, true);
    LoadOperation op;
    op.type = LoadOperation::Tile;
    op.tile = t;
    op.texture = texture;
    op.operation = {static_cast<uint8_t>(tile & 7), uls, ult, lrs, lrt};
    state->currentWorkload().drawData.loadOperations.push_back(op);
    mark(static_cast<uint32_t>(DrawAttribute::Texture));
}

void RDP::loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt) {
    LoadTile& t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = dxt;
    if (lrs < uls || lrs >= 2048) {
        return;
    }
    if (!chargeLoad(*state, replayBytes(LoadKind::Block, t, quantities(LoadKind::Block, t, texture)))) {
        return;
    }
    const auto number = static_cast<uint32_t>(state->currentWorkload().drawData.loadOperations.size());
    if (state->userConfig().developerMode && t.siz != texture.siz) {
        addLoadWarning(*state,
                       format("Load Operation #%u: RDP::loadBlock called with texture image siz %u and tile descriptor "
                              "#%u with siz %u. Pixel size mismatch might not work correctly.",
                              number, texture.siz, tile & 7u, t.siz),
                       number);
    }
    executeLoadBlock(t, texture, true);
    LoadOperation op;
    op.type = LoadOperation::Block;
    op.tile = t;
    op.texture = texture;
    op.operation = {static_cast<uint8_t>(tile & 7), uls, ult, lrs, dxt};
    state->currentWorkload().drawData.loadOperations.push_back(op);
    mark(static_cast<uint32_t>(DrawAttribute::Texture));
}

void RDP::loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    if (traceEnabled()) {
        static int counter = 0;
        const int n = ++counter;
        if ((n - 1) % 200 == 0) {
            std::fprintf(stderr, "[jtn][loadtlut#%d] tile=%d uls=%d lrs=%d (tmem=0x%X)\n", n, tile & 7, uls >> 2,
                         lrs >> 2, 8u * tiles[tile & 7].tmem);
        }
    }
    LoadTile& t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    if (!chargeLoad(*state, replayBytes(LoadKind::TLUT, t, quantities(LoadKind::TLUT, t, texture)))) {
        return;
    }
    const auto number = static_cast<uint32_t>(state->currentWorkload().drawData.loadOperations.size());
    if (state->userConfig().developerMode) {
        if (texture.siz != 2) {
            addLoadWarning(*state,
                           format("Load Operation #%u: RDP::loadTLUT called with incorrect texture image siz %u. "
                                  "Loading TLUTs that don't use 16-bit formats might not work correctly.",
                                  number, texture.siz),
                           number);
        }
        if (t.siz != 0) {
            addLoadWarning(*state,
                           format("Load Operation #%u: RDP::loadTLUT called with incorrect tile descriptor #%u with "
                                  "siz %u. Loading TLUTs that don't use 4-bit formats as their tile size might not "
                                  "work correctly.",
                                  number, tile & 7u, t.siz),
                           number);
        }
    }
    executeLoadTLUT(t, texture, true);
    LoadOperation op;
    op.type = LoadOperation::TLUT;
    op.tile = t;
    op.texture = texture;
    op.operation = {static_cast<uint8_t>(tile & 7), uls, ult, lrs, lrt};
    state->currentWorkload().drawData.loadOperations.push_back(op);
    mark(static_cast<uint32_t>(DrawAttribute::Texture));
}

// --- Execution: tracking or copy ----------------------------------------------------------------

void RDP::executeLoadTile(const LoadTile& t, const ImageDescription& image, bool tracking) {
    const LoadQuantities q = quantities(LoadKind::Tile, t, image);
    if (tracking) {
        checkImageOverlap(q.source, q.end);
        if (state->framebufferManager != nullptr) {
            state->framebufferManager->clearTMEMRange(t.tmem, q.tmemWords, q.mask);
        }
        const uint32_t width = static_cast<uint32_t>(t.line)
                               << (4u + (q.split ? 1u : 0u) - std::min<uint32_t>(t.siz, 3u));
        trackFramebufferLoad(t.tmem, q.tmemWords, q.mask, q.source, q.end, width, q.rows, q.split, true);
        return;
    }
    traceCopy(q.split ? 1 : 0, *state, q.source, q.words, q.rows);
    const TmemWriter out(*this, *state, q.split);
    const uint32_t step = q.split ? 4u : 8u;
    const uint32_t skip = skippedWords(q.words);
    const uint32_t words = q.words - skip;
    const uint32_t stride = 8u * t.line;
    // The common tile: whole rows from aligned RDRAM, none wrapping TMEM, in one pass.
    const SurvivingRows rows = survivingRows(t, q, stride, step * words, q.split);
    if (!q.split && skip == 0 && rows.count > 0 && ((rows.source | q.rowBytes) & 3u) == 0 &&
        rows.source + uint64_t(rows.count - 1u) * q.rowBytes + 8ull * words <= state->rdramSize &&
        rows.d + uint64_t(rows.count - 1u) * stride + 8ull * words <= 0x1000u) {
        swapRows(state->RDRAM + rows.source, q.rowBytes, tmemData + rows.d, stride, words, rows.count, rows.x != 0);
        return;
    }
    copyRows(t, q, stride, step * words, q.split, [&](uint32_t source, uint32_t d, uint32_t x) {
        out.words(source + 8u * skip, (d + step * skip) & out.mask, x, words);
    });
}

void RDP::executeLoadBlock(const LoadTile& t, const ImageDescription& image, bool tracking) {
    const LoadQuantities q = quantities(LoadKind::Block, t, image);
    if (tracking) {
        checkImageOverlap(q.source, q.end);
        if (state->framebufferManager != nullptr) {
            state->framebufferManager->clearTMEMRange(t.tmem, q.tmemWords, q.mask);
        }
        trackFramebufferLoad(t.tmem, q.tmemWords, q.mask, q.source, q.end, 0, 0, q.split, true);
        return;
    }
    traceCopy(q.split ? 3 : 2, *state, q.source, q.words, 1);
    const TmemWriter out(*this, *state, q.split);
    const uint32_t step = q.split ? 4u : 8u;
    uint32_t d = (8u * t.tmem) & (q.split ? 0x7F8u : 0xFF8u);
    uint32_t x = 0;
    uint32_t accumulator = 0;
    uint32_t source = q.source;
    // A block holds at most 2048 texels, so its word count is small; the bound guards stored
    // fields that no command could have produced.
    const uint32_t words = std::min<uint32_t>(q.words, 2048);
    const uint32_t dxt = t.lrt;
    for (uint32_t i = 0; i < words;) {
        // The words up to the one after which the odd-line swizzle changes go as one run.
        uint32_t run = words - i;
        if (dxt != 0) {
            run = std::min(run, (2048u - accumulator + dxt - 1u) / dxt);
        }
        out.words(source, d, x, run);
        source += 8u * run;
        i += run;
        accumulator += run * dxt;
        while (accumulator >= 2048) {
            accumulator -= 2048;
            x ^= 4u;
            d += 8u * t.line;
        }
        d = (d + step * run) & out.mask;
    }
}

void RDP::executeLoadTLUT(const LoadTile& t, const ImageDescription& image, bool tracking) {
    const LoadQuantities q = quantities(LoadKind::TLUT, t, image);
    if (tracking) {
        checkImageOverlap(q.source, q.end);
        FramebufferManagerInterface* fbm = state->framebufferManager.get();
        if (fbm == nullptr) {
            return;
        }
        fbm->clearTMEMRange(t.tmem, q.tmemWords, q.mask);
        const Framebuffer* fb = fbm->findMostRecentContaining(q.source, q.end);
        if (fb != nullptr && state->emulatorConfig().copyWithGPU) {
            const uint64_t fbEnd =
                fb->addressStart +
                static_cast<uint64_t>(fb->imageRowBytes(static_cast<uint16_t>(fb->width))) * fb->heldHeight;
            const bool overlap = q.source < fbEnd && fb->addressStart < q.end;
            fbm->insertTileCopyToTMEM(fb->addressStart, t.tmem, std::min<uint32_t>(q.tmemWords, 512), q.mask, q.split,
                                      overlap, nullptr);
        }
        return;
    }
    traceCopy(q.split ? 5 : 4, *state, q.source, q.words, q.rows);
    const TmemWriter out(*this, *state, q.split);
    const uint32_t step = q.split ? 4u : 8u;
    const uint32_t skip = skippedWords(q.words);
    const uint32_t entries = q.words - skip;
    copyRows(t, q, 32u * t.line, 8u * entries / (q.split ? 2u : 1u), q.split,
             [&](uint32_t source, uint32_t d, uint32_t x) {
                 source += 2u * skip;
                 d = (d + step * skip) & out.mask;
                 for (uint32_t i = 0; i < entries; i++) {
                     out.paletteEntry(source, d, x);
                     source += 2;
                     d = (d + step) & out.mask;
                 }
             });
}

void RDP::replayLoads(const LoadOperation* loads, size_t count) {
    // From the last load back: a load is copied when it writes a word that no later copied load
    // writes whole. Once later loads fill all of TMEM, no earlier load leaves a trace.
    replayedLoads.assign(count, 0);
    TmemWords later;
    for (size_t i = count; i-- > 0 && !later.full();) {
        if (!later.contains(replayFootprint(loads[i], false))) {
            replayedLoads[i] = 1;
            later.merge(replayFootprint(loads[i], true));
        }
    }
    for (size_t i = 0; i < count; i++) {
        if (replayedLoads[i] == 0) {
            continue;
        }
        const LoadOperation& op = loads[i];
        switch (op.type) {
        case LoadOperation::Tile: executeLoadTile(op.tile, op.texture, false); break;
        case LoadOperation::Block: executeLoadBlock(op.tile, op.texture, false); break;
        case LoadOperation::TLUT: executeLoadTLUT(op.tile, op.texture, false); break;
        default: break;
        }
    }
}

// --- Framebuffer checks -------------------------------------------------------------------------

void RDP::checkImageOverlap(uint32_t start, uint32_t end) {
    Workload& w = state->currentWorkload();
    if (w.fbPairCount == 0) {
        return;
    }
    const FramebufferPair& p = w.currentFramebufferPair();
    if (p.drawColorRect.isEmpty()) {
        return;
    }
    const uint64_t rowBytes = (static_cast<uint64_t>(p.colorImage.width) << p.colorImage.siz) >> 1u;
    const int64_t top = p.drawColorRect.top(false);
    const int64_t first = p.colorImage.address + static_cast<int64_t>(rowBytes) * top;
    const int64_t last = first + static_cast<int64_t>(rowBytes) * (p.drawColorRect.bottom(true) - top);
    if (first < end && start < last) {
        colorImageChanged = true;
    } else {
        if (!p.usesDepthWrite || p.drawDepthRect.isEmpty()) {
            return;
        }
        const int64_t depthRow = 2 * static_cast<int64_t>(p.colorImage.width);
        const int64_t depthTop = p.drawDepthRect.top(false);
        const int64_t dFirst = p.depthAddress + depthRow * depthTop;
        const int64_t dLast = dFirst + depthRow * (p.drawDepthRect.bottom(true) - depthTop);
        if (!(dFirst < end && start < dLast)) {
            return;
        }
        depthImageChanged = true;
    }
    state->flush();
    state->submitFramebufferPair(2u - (colorImageChanged ? 1u : 0u));
}

void RDP::trackFramebufferLoad(uint32_t word, uint32_t count, uint32_t mask, uint32_t start, uint32_t end,
                               uint32_t width, uint32_t height, bool split, bool computeRegion) {
    FramebufferManagerInterface* fbm = state->framebufferManager.get();
    if (fbm == nullptr) {
        return;
    }
    Framebuffer* fb = fbm->findMostRecentContaining(start, end);
    if (fb == nullptr || !state->emulatorConfig().copyWithGPU) {
        return;
    }
    TileCopyDescription region;
    const bool ok = computeRegion && fbm->computeTileCopyRegion(*fb, start, end, width, height, region, split);
    const uint64_t fbEnd =
        fb->addressStart + static_cast<uint64_t>(fb->imageRowBytes(static_cast<uint16_t>(fb->width))) * fb->heldHeight;
    const bool overlap = start < fbEnd && fb->addressStart < end;
    const uint32_t n = std::min<uint32_t>(count, 512);
    if (!ok) {
        fbm->insertTileCopyToTMEM(fb->addressStart, word, n, mask, split, overlap, nullptr);
        return;
    }
    fbm->insertTileCopyToTMEM(fb->addressStart, word, n, mask, split, overlap, &tileCopyEntries);
    const uint64_t generation = fbm->getGeneration();
    if (fb->tileCopiesGeneration != generation || fb->tileCopiesStamp != fb->modifiedStamp) {
        fb->tileCopies.clear();
        fb->tileCopiesGeneration = generation;
        fb->tileCopiesStamp = fb->modifiedStamp;
    }
    const uint64_t key = hashTileDescription(region);
    uint32_t id;
    const auto it = fb->tileCopies.find(key);
    if (it != fb->tileCopies.end()) {
        id = it->second;
    } else {
        id = fbm->nextTileCopyId(region.right - region.left, region.bottom - region.top);
        state->pendingFramebufferOperations.push_back(fbm->makeTileCopyOperation(id, region));
        fb->tileCopies.emplace(key, id);
    }
    for (TMEMRangeEntry* entry : tileCopyEntries) {
        if (entry != nullptr) {
            entry->description = region;
            entry->tileCopyId = id;
        }
    }
}

bool RDP::checkFramebufferTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    if (lrs < uls || !state->emulatorConfig().copyWithGPU) {
        return false;
    }
    LoadTile t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    const LoadQuantities q = quantities(LoadKind::Tile, t, texture);
    checkImageOverlap(q.source, q.end);
    FramebufferManagerInterface* fbm = state->framebufferManager.get();
    if (fbm == nullptr) {
        return false;
    }
    const Framebuffer* fb = fbm->findMostRecentContaining(q.source, q.end);
    if (fb == nullptr) {
        return false;
    }
    TileCopyDescription region;
    const uint32_t width = static_cast<uint32_t>(t.line) << (4u + (q.split ? 1u : 0u) - std::min<uint32_t>(t.siz, 3u));
    return fbm->computeTileCopyRegion(*fb, q.source, q.end, width, q.rows, region, q.split);
}

uint64_t RDP::textureRectHash(const ImageDescription& image, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs,
                              uint16_t lrt, uint8_t a, uint8_t b, uint16_t c, uint16_t d) const {
    LoadTile t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
    const LoadQuantities q = quantities(LoadKind::Tile, t, image);
    const uint64_t length = static_cast<uint64_t>(q.rows - 1u) * q.rowBytes + 8ull * q.words;
    XXH3_state_t* xs = XXH3_createState();
    XXH3_64bits_reset(xs);
    // A range that leaves RDRAM hashes only the part inside it.
    const uint64_t available = q.source < state->rdramSize ? state->rdramSize - q.source : 0;
    const uint64_t hashed = std::min(length, available);
    if (hashed > 0) {
        XXH3_64bits_update(xs, state->RDRAM + q.source, hashed);
    }
    XXH3_64bits_update(xs, &a, 1);
    XXH3_64bits_update(xs, &b, 1);
    XXH3_64bits_update(xs, &c, 2);
    XXH3_64bits_update(xs, &d, 2);
    const uint64_t hash = XXH3_64bits_digest(xs);
    XXH3_freeState(xs);
    return hash;
}

bool RDP::checkTextureReplacement(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t a,
                                  uint8_t b, uint16_t c, uint16_t d, uint64_t& hash) {
    if (lrs < uls) {
        return false;
    }
    hash = textureRectHash(texture, tile, uls, ult, lrs, lrt, a, b, c, d);
    return state->ext.textureCache != nullptr && state->ext.textureCache->hasReplacement(hash);
}

} // namespace Prism
