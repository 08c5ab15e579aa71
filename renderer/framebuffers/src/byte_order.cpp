// Host-word RDRAM to console byte order and back.
#include "prism/framebuffers/byte_order.h"

#include <cstring>

namespace Prism {

namespace {

// Copying through memcpy keeps the access defined when `p` is not 4-byte aligned, which a caller's
// byte buffer need not be.
uint32_t loadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

void storeWord(uint8_t* p, uint32_t w) {
    std::memcpy(p, &w, 4);
}

} // namespace

void readConsoleBytes(const uint8_t* host, uint64_t hostStart, uint64_t hostSize, uint64_t address, uint64_t count,
                      uint8_t* dst) {
    uint64_t i = 0;
    // Whole words: the span is word-aligned and the word lies inside it.
    if (((address | hostStart) & 3) == 0 && address >= hostStart) {
        const uint64_t offset = address - hostStart;
        // Zero when the address lies at or past the span's end, so the unsigned subtraction cannot
        // wrap and the byte loop handles the whole range.
        const uint64_t inside = offset < hostSize ? hostSize - offset : 0;
        const uint64_t words = (count < inside ? count : inside) / 4;
        const uint8_t* src = host + offset;
        for (; i < words * 4; i += 4) {
            storeWord(dst + i, __builtin_bswap32(loadWord(src + i)));
        }
    }
    // Resumes where the word loop stopped, or at 0 for an unaligned range. Three bytes from 0x102
    // come from host offsets 0x101, 0x100 and 0x107.
    for (; i < count; i++) {
        const uint64_t a = (address + i) ^ 3;
        dst[i] = (a >= hostStart && a - hostStart < hostSize) ? host[a - hostStart] : 0;
    }
}

void writeConsoleBytes(uint8_t* rdram, uint64_t rdramSize, uint64_t address, const uint8_t* src, uint64_t count) {
    uint64_t i = 0;
    if ((address & 3) == 0) {
        const uint64_t inside = address < rdramSize ? rdramSize - address : 0;
        const uint64_t words = (count < inside ? count : inside) / 4;
        uint8_t* dst = rdram + address;
        for (; i < words * 4; i += 4) {
            storeWord(dst + i, __builtin_bswap32(loadWord(src + i)));
        }
    }
    // Writing single bytes leaves the rest of a partly covered word untouched; xor 3 is its own
    // inverse, so reads and writes share the mapping.
    for (; i < count; i++) {
        const uint64_t a = (address + i) ^ 3;
        if (a < rdramSize) {
            rdram[a] = src[i];
        }
    }
}

} // namespace Prism
