// Times the version-5 hash of a 64 x 64 CI4 tile with a TLUT against one XXH3-64 of all of TMEM.
#include "prism/textures/texture_hash.h"

#include <xxhash.h>

#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    std::vector<uint8_t> tmem(4096);
    for (size_t i = 0; i < tmem.size(); i++) {
        tmem[i] = uint8_t(i * 31 + 7);
    }
    Prism::LoadTile tile;
    tile.fmt = 2;
    tile.siz = 0;
    tile.line = 4;
    constexpr int iterations = 200000;
    uint64_t sink = 0;
    auto time = [&](auto&& body) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; i++) {
            sink ^= body();
        }
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / iterations;
    };
    const double tileNs = time([&] { return Prism::hashTMEMTexture(tmem.data(), tile, 64, 64, 0x8000, 5); });
    const double rawNs = time([&] { return XXH3_64bits(tmem.data(), tmem.size()); });
    std::printf("hashTMEMTexture v5 CI4 64x64: %.1f ns, XXH3-64 of 4096 bytes: %.1f ns, ratio %.2f (%llx)\n", tileNs,
                rawNs, tileNs / rawNs, static_cast<unsigned long long>(sink));
    return 0;
}
