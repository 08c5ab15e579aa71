// What the computer-opponent fuzz programs share: the state generator seeded from an input, the
// fill of guest words with its values, and the check that a call changed no guest byte outside
// the ones it may change.
#pragma once

#include "fuzz_rdram.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tvn2_fuzz {

// A splitmix64 generator seeded with the FNV-1a hash of the input.
struct Random {
    std::uint64_t s;
    static Random of(const std::uint8_t* data, std::size_t size) {
        std::uint64_t seed = 0xCBF29CE484222325ull;
        for (std::size_t i = 0; i < size; ++i) {
            seed = (seed ^ data[i]) * 0x100000001B3ull;
        }
        return Random{seed};
    }
    std::uint64_t next() {
        s += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t word() { return static_cast<std::uint32_t>(next()); }
    std::uint32_t below(std::uint32_t n) { return word() % n; }
    float coordinate() { return static_cast<float>(static_cast<std::int32_t>(below(700)) - 350); }
};

inline void fill(std::uint8_t* rdram, Random& g, std::uint32_t at, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; i += 4) {
        put(rdram, at + i, g.word());
    }
}

// Guest memory [first, end) before a call, and the check after it: a changed byte that
// `may_change` refuses (given its guest address) ends the program naming the routine.
class WatchedMemory {
public:
    WatchedMemory(std::uint32_t first, std::uint32_t end) : first_(first), before_(end - first) {}
    void take(const std::uint8_t* rdram) { std::memcpy(before_.data(), at(rdram), before_.size()); }
    template <class MayChange>
    void check(const std::uint8_t* rdram, const char* target, const char* routine, MayChange may_change) const {
        const std::uint8_t* now = at(rdram);
        constexpr std::uint32_t chunk = 4096;
        for (std::uint32_t i = 0; i < before_.size(); ++i) {
            if (i % chunk == 0 && i + chunk <= before_.size() && std::memcmp(now + i, before_.data() + i, chunk) == 0) {
                i += chunk - 1;
                continue;
            }
            if (now[i] != before_[i] && !may_change((first_ + i) ^ 3u)) {
                std::fprintf(stderr, "%s: %s changed guest byte 0x%08X\n", target, routine, (first_ + i) ^ 3u);
                std::abort();
            }
        }
    }

private:
    const std::uint8_t* at(const std::uint8_t* rdram) const { return rdram + (first_ - guestos::rdram_base_vram); }
    std::uint32_t first_;
    std::vector<std::uint8_t> before_;
};

} // namespace tvn2_fuzz
