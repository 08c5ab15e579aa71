// The data-memory array, its sample gather and scatter, and the RDRAM transfers.
#include "rsp/dmem.h"

#include "guestos/guest_memory.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

alignas(8) std::uint8_t dmem[dmem_size] = {};

namespace rsp {

namespace {

// Whole words hold two samples, the first in the upper half, so a run of samples from a
// 4-aligned address is its words with their halves swapped, in both directions.
void swap_word_halves(const void* from, void* to, std::size_t words) {
    const auto* in = static_cast<const std::uint8_t*>(from);
    auto* out = static_cast<std::uint8_t*>(to);
    std::size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; i + 4 <= words; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), v);
    }
#endif
    for (; i < words; ++i) {
        std::uint32_t w;
        std::memcpy(&w, in + 4 * i, 4);
        w = (w >> 16) | (w << 16);
        std::memcpy(out + 4 * i, &w, 4);
    }
}

bool rdram_range_ok(std::uint32_t phys, std::uint32_t len) {
    return guestos::guest_range_ok(guestos::sign_extend_addr(phys + guestos::rdram_base_vram), len);
}

} // namespace

void dmem_read_bytes(std::uint32_t addr, std::uint8_t* out, std::size_t count) {
    addr &= dmem_mask;
    std::size_t i = 0;
    if (addr + count <= dmem_size) {
        // Whole words in the middle: each holds its four bytes in host order.
        for (; i < count && ((addr + i) & 3u) != 0; ++i) {
            out[i] = dmem_load_u8(addr + static_cast<std::uint32_t>(i));
        }
#if defined(__SSE2__) || defined(_M_X64)
        // Four words at a time: the halfwords of each word exchanged, then the bytes of each
        // halfword.
        for (; i + 16 <= count; i += 16) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&dmem[addr + i]));
            v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        }
#endif
        for (; i + 4 <= count; i += 4) {
            std::uint32_t w;
            std::memcpy(&w, &dmem[addr + i], 4);
            w = __builtin_bswap32(w);
            std::memcpy(out + i, &w, 4);
        }
    }
    for (; i < count; ++i) {
        out[i] = dmem_load_u8(addr + static_cast<std::uint32_t>(i));
    }
}

void dmem_read_samples(std::uint32_t addr, std::int16_t* out, std::size_t count) {
    addr &= dmem_mask;
    if ((addr & 1u) != 0 || addr + 2 * count > dmem_size) {
        for (std::size_t i = 0; i < count; ++i) {
            out[i] = dmem_load_s16(addr + 2 * static_cast<std::uint32_t>(i));
        }
        return;
    }
    if ((addr & 2u) != 0 && count != 0) {
        *out++ = dmem_load_s16(addr);
        addr += 2;
        --count;
    }
    swap_word_halves(&dmem[addr], out, count / 2);
    if ((count & 1u) != 0) {
        out[count - 1] = dmem_load_s16(addr + 2 * static_cast<std::uint32_t>(count - 1));
    }
}

void dmem_write_samples(std::uint32_t addr, const std::int16_t* in, std::size_t count) {
    addr &= dmem_mask;
    if ((addr & 1u) != 0 || addr + 2 * count > dmem_size) {
        for (std::size_t i = 0; i < count; ++i) {
            dmem_store_u16(addr + 2 * static_cast<std::uint32_t>(i), static_cast<std::uint16_t>(in[i]));
        }
        return;
    }
    if ((addr & 2u) != 0 && count != 0) {
        dmem_store_u16(addr, static_cast<std::uint16_t>(*in++));
        addr += 2;
        --count;
    }
    swap_word_halves(in, &dmem[addr], count / 2);
    if ((count & 1u) != 0) {
        dmem_store_u16(addr + 2 * static_cast<std::uint32_t>(count - 1), static_cast<std::uint16_t>(in[count - 1]));
    }
}

namespace {

// Copies `words` whole words between two images in host order. Most transfers are a few
// dozen bytes: those move in place 16 and 4 bytes at a time rather than through a call.
inline void copy_words(std::uint8_t* to, const std::uint8_t* from, std::uint32_t words) {
    std::uint32_t bytes = 4 * words;
    if (bytes >= 256) {
        std::memcpy(to, from, bytes);
        return;
    }
    for (; bytes >= 16; bytes -= 16, to += 16, from += 16) {
        std::memcpy(to, from, 16);
    }
    if (bytes >= 8) {
        std::memcpy(to, from, 8);
        bytes -= 8;
        to += 8;
        from += 8;
    }
    if (bytes != 0) {
        std::memcpy(to, from, 4);
    }
}

// Copies `len` bytes between two word-swapped images, from byte address `src` to `dst`, both
// taken modulo their sizes by the caller. Same-phase ranges move whole words.
inline void swapped_copy(std::uint8_t* to, std::uint32_t dst, const std::uint8_t* from, std::uint32_t src,
                         std::uint32_t len) {
    std::uint32_t i = 0;
    if (((dst ^ src) & 3u) == 0) {
        for (; i < len && ((dst + i) & 3u) != 0; ++i) {
            to[(dst + i) ^ 3u] = from[(src + i) ^ 3u];
        }
        const std::uint32_t words = (len - i) / 4;
        copy_words(&to[dst + i], &from[src + i], words);
        i += 4 * words;
    }
    for (; i < len; ++i) {
        to[(dst + i) ^ 3u] = from[(src + i) ^ 3u];
    }
}

} // namespace

void dmem_clear(std::uint32_t addr, std::uint32_t len) {
    len = std::min(len, dmem_size); // past 4096 bytes the same bytes again
    for (std::uint32_t done = 0; done < len;) {
        const std::uint32_t at = (addr + done) & dmem_mask;
        const std::uint32_t run = std::min(len - done, dmem_size - at);
        // Whole words are cleared in place; the ragged ends byte by byte.
        std::uint32_t i = 0;
        for (; i < run && ((at + i) & 3u) != 0; ++i) {
            dmem[(at + i) ^ 3u] = 0;
        }
        const std::uint32_t words = (run - i) / 4;
        std::memset(&dmem[at + i], 0, 4 * words);
        for (i += 4 * words; i < run; ++i) {
            dmem[(at + i) ^ 3u] = 0;
        }
        done += run;
    }
}

bool dmem_load_from_rdram(const std::uint8_t* rdram, std::uint32_t rdram_addr, std::uint32_t dmem_addr,
                          std::uint32_t len) {
    const std::uint32_t phys = rsp_dma_address(rdram_addr);
    if (!rdram_range_ok(phys, len)) {
        return false;
    }
    // Data memory is taken in runs that end at its top, where the address wraps.
    for (std::uint32_t done = 0; done < len;) {
        const std::uint32_t at = (dmem_addr + done) & dmem_mask;
        const std::uint32_t run = std::min(len - done, dmem_size - at);
        swapped_copy(dmem, at, rdram, phys + done, run);
        done += run;
    }
    return true;
}

bool dmem_store_to_rdram(std::uint8_t* rdram, std::uint32_t rdram_addr, std::uint32_t dmem_addr, std::uint32_t len) {
    const std::uint32_t phys = rsp_dma_address(rdram_addr);
    if (!rdram_range_ok(phys, len)) {
        return false;
    }
    for (std::uint32_t done = 0; done < len;) {
        const std::uint32_t at = (dmem_addr + done) & dmem_mask;
        const std::uint32_t run = std::min(len - done, dmem_size - at);
        swapped_copy(rdram, phys + done, dmem, at, run);
        done += run;
    }
    return true;
}

} // namespace rsp
