// The versioned TMEM texture hash and the raw TMEM range hash.
#include "prism/textures/texture_hash.h"

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <bitset>

namespace Prism {
namespace {

// Feeds TMEM bytes to a streaming XXH3 hash and, when asked, notes which palette entries those
// bytes refer to. It keeps just a pointer to TMEM, which must stay unchanged until the digest is
// taken.
class TMEMHasher {
public:
    TMEMHasher(const uint8_t* tmem, bool markPalette, bool nibbles)
        : tmem(tmem), markPalette(markPalette), nibbles(nibbles) {
        XXH3_64bits_reset(&state);
    }

    // Appends n TMEM bytes starting at byte position `position`; bytes at 4096 and beyond are
    // hashed as zero.
    void append(uint64_t position, uint64_t n) {
        if (n == 0) {
            return;
        }
        // Splits the request at the end of TMEM: 10 bytes from 4090 are 6 real bytes and 4 zeros.
        const uint64_t inside = position < TMEMSize ? std::min<uint64_t>(n, TMEMSize - position) : 0;
        if (inside > 0) {
            XXH3_64bits_update(&state, tmem + position, inside);
            mark(tmem + position, inside);
        }
        static constexpr std::array<uint8_t, 8> zeros{};
        for (uint64_t rest = n - inside; rest > 0;) {
            const uint64_t chunk = std::min<uint64_t>(rest, zeros.size());
            XXH3_64bits_update(&state, zeros.data(), chunk);
            // The zeros count as texels as well, so they mark palette entry 0.
            mark(zeros.data(), chunk);
            rest -= chunk;
        }
    }

    // Skips the palette marking, since these values are not texels.
    void appendValue(const void* data, size_t size) { XXH3_64bits_update(&state, data, size); }

    uint64_t digest() { return XXH3_64bits_digest(&state); }

    const std::bitset<256>& paletteIndices() const { return indices; }

private:
    void mark(const uint8_t* bytes, uint64_t n) {
        if (!markPalette) {
            return;
        }
        for (uint64_t i = 0; i < n; i++) {
            const uint8_t b = bytes[i];
            // A byte holds two 4-bit texels: 0x3A marks entries 10 and 3.
            if (nibbles) {
                indices.set(b & 15u);
                indices.set(b >> 4);
            } else {
                indices.set(b);
            }
        }
    }

    XXH3_state_t state;
    const uint8_t* tmem;
    bool markPalette;
    bool nibbles;
    std::bitset<256> indices;
};

struct SpanContext {
    TMEMHasher& hasher;
    uint32_t regionSize;
    uint32_t version;
};

// Appends `length` bytes of a region starting at `address` (below the region size), wrapping once
// to the region's start. `offset` is 0 or 2048 and is or-ed into every position.
void appendSpan(SpanContext& context, uint64_t address, uint64_t offset, uint64_t length, bool odd) {
    auto appendAt = [&](uint64_t p, uint64_t n) { context.hasher.append(offset | p, n); };
    if (address + length > context.regionSize) {
        const uint64_t head = context.regionSize - address;
        appendAt(address, head);
        // The wrapped part ends at the original start, so no byte is taken twice. In a region of
        // 4096, a length of 5000 from 4000 gives 96 bytes, then min(4904, 4000) = 4000.
        length = std::min(length - head, address);
        address = 0;
    }
    // Odd rows lie in TMEM with the two 32-bit words of each 8-byte group swapped. Whole groups
    // cover the same bytes either way, so just the tail of up to 7 bytes needs care.
    if (odd && context.version >= 4) {
        if (length >= 8) {
            appendAt(address, length & ~uint64_t(7));
            address += length & ~uint64_t(7);
            length &= 7;
        }
        // In a tail of 6 the first four bytes lie at +4 to +7 and the last two at +0 and +1; a
        // tail of 3 lies wholly at +4 to +6.
        if (length >= 5) {
            appendAt(address, length - 4);
            appendAt(address + 4, 4);
        } else if (length >= 1) {
            appendAt(address + 4, length);
        }
    } else {
        appendAt(address, length);
    }
}

// Fixes the byte order, so the hash does not depend on the host.
template <typename T> void appendLittleEndian(TMEMHasher& hasher, T value) {
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); i++) {
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
    hasher.appendValue(bytes, sizeof(T));
}

} // namespace

// Each version keeps its own rules, so older hashes can still be recomputed: 2 hashes row by row,
// 3 confines paletted texels to the lower half, 4 follows the word swap of odd rows and 5 hashes
// just the palette entries in use. Changing a branch or the order of the appends changes the
// hashes.
uint64_t hashTMEMTexture(const uint8_t* tmem, const LoadTile& tile, uint16_t width, uint16_t height, uint32_t tlut,
                         uint32_t version) {
    const bool rgba32 = tile.fmt == 0 && tile.siz == 3;
    const bool hasTLUT = tlut != 0;
    const bool half = rgba32 || (hasTLUT && version >= 3);
    const uint32_t regionSize = half ? 2048 : 4096;
    const uint32_t mask = regionSize - 1;
    const uint32_t sizeShift = rgba32 ? 2 : std::min<uint32_t>(tile.siz, 3);
    // The size code 0 means 4 bits, so the shifted width is halved: 32 texels of 16 bits make 64
    // bytes. RGBA32 counts 16 bits per texel here, its share in each half.
    uint32_t rowBytes = (uint32_t(width) << sizeShift) >> 1;
    if (rowBytes == 0) {
        rowBytes = 1;
    }
    const uint32_t stride = uint32_t(tile.line) * 8;
    const uint32_t start = (uint32_t(tile.tmem) * 8) & mask;
    const bool fillPalette = version >= 5 && hasTLUT;

    TMEMHasher hasher(tmem, fillPalette, tile.siz == 0);
    SpanContext context{hasher, regionSize, version};
    // Rows without gaps can be hashed as one span. With a larger stride they are hashed one by
    // one, so leftover bytes between rows do not affect the result.
    if (version < 2 || stride <= rowBytes) {
        // The length wraps in 32 bits exactly as it always has, so old pack hashes stay valid.
        const uint32_t length = stride * (uint32_t(height) - 1) + rowBytes;
        appendSpan(context, start, 0, length, false);
        if (rgba32) {
            appendSpan(context, start, 2048, length, false);
        }
    } else {
        // An RGBA32 texel is split between the two halves of TMEM, so the same rows are hashed
        // again at 2048.
        const int halves = rgba32 ? 2 : 1;
        for (int h = 0; h < halves; h++) {
            for (uint32_t i = 0; i < height; i++) {
                appendSpan(context, (start + i * stride) & mask, h == 0 ? 0 : 2048, rowBytes, (i & 1) != 0);
            }
        }
    }

    if (hasTLUT) {
        const uint32_t palette = tile.palette & 15u;
        // Each entry takes 8 bytes, so a 16-entry palette takes 128: palette 3 starts at 2048 +
        // 384 = 2432.
        const uint32_t paletteOffset = tile.siz == 0 ? 2048 + palette * 128 : 2048;
        if (version < 5) {
            hasher.append(paletteOffset, tile.siz == 0 ? 128 : 2048);
        } else {
            const std::bitset<256> indices = hasher.paletteIndices(); // palette bytes are not texels
            const uint32_t count = tile.siz == 0 ? 16 : 256;
            for (uint32_t k = 0; k < count; k++) {
                if (indices.test(k)) {
                    hasher.append(paletteOffset + 8 * k, 8);
                }
            }
        }
    }

    // Keeps equal bytes that are read with another size or format apart. The tile's address and
    // palette number are not added.
    appendLittleEndian<uint16_t>(hasher, width);
    appendLittleEndian<uint16_t>(hasher, height);
    appendLittleEndian<uint32_t>(hasher, tlut);
    appendLittleEndian<uint16_t>(hasher, tile.line);
    appendLittleEndian<uint8_t>(hasher, tile.siz);
    appendLittleEndian<uint8_t>(hasher, tile.fmt);
    return hasher.digest();
}

uint64_t hashTMEMRange(const uint8_t* tmem, uint32_t offset, uint32_t size) {
    // An offset past the end gives an empty range. The clamped values are hashed below, and at
    // most 4096 they fit in 16 bits.
    offset = std::min(offset, TMEMSize);
    size = std::min(size, TMEMSize - offset);
    TMEMHasher hasher(tmem, false, false);
    hasher.append(offset, size);
    appendLittleEndian<uint16_t>(hasher, static_cast<uint16_t>(offset));
    appendLittleEndian<uint16_t>(hasher, static_cast<uint16_t>(size));
    return hasher.digest();
}

} // namespace Prism
