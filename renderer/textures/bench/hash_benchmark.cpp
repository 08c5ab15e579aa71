// Times the version-5 hash of a 64 x 64 CI4 tile with a TLUT against one XXH3-64 of all of TMEM,
// and the replay of a 4 KiB load tile into TMEM against a memcpy of 4 KiB (target: at most 10x).
#include "prism/hle/state.h"
#include "prism/textures/texture_hash.h"

#include <xxhash.h>

#include <chrono>
#include <cstdio>
#include <cstring>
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

    // A 64 x 32 RGBA16 image loaded whole: 32 rows of 16 words, 4 KiB of TMEM.
    std::vector<uint8_t> rdram(1u << 20);
    for (size_t i = 0; i < rdram.size(); i++) {
        rdram[i] = uint8_t(i * 13 + 1);
    }
    Prism::State state(rdram.data(), uint32_t(rdram.size()), nullptr, nullptr);
    Prism::ImageDescription image;
    image.address = 0x1000;
    image.width = 64;
    image.siz = 2;
    Prism::LoadTile load;
    load.siz = 2;
    load.line = 16;
    load.lrs = 63 << 2;
    load.lrt = 31 << 2;
    const double loadNs = time([&] {
        state.rdp->executeLoadTile(load, image, false);
        return uint64_t(state.rdp->tmemData[100]);
    });
    std::vector<uint8_t> copy(4096);
    const double copyNs = time([&] {
        std::memcpy(copy.data(), rdram.data() + 0x1000 + (sink & 8), copy.size());
        return uint64_t(copy[100]);
    });
    const double ratio = loadNs / copyNs;
    std::printf("load-tile replay of 4096 bytes: %.1f ns, memcpy of 4096 bytes: %.1f ns, ratio %.2f (at most 10): %s\n",
                loadNs, copyNs, ratio, ratio <= 10.0 ? "met" : "missed");
    return 0;
}
