// Times the version-5 hash of a 64 x 64 CI4 tile with a TLUT against one XXH3-64 of all of TMEM,
// and the replay of a 4 KiB load tile into TMEM against a memcpy of 4 KiB (target: at most 4x).
// Each pair is timed in alternating rounds and the fastest round of each side kept, so that a
// loaded machine moves both alike.
#include "prism/hle/state.h"
#include "prism/textures/texture_hash.h"

#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>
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
    constexpr int iterations = 2000;
    constexpr int rounds = 150;
    uint64_t sink = 0;
    auto batch = [&](auto&& body) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < iterations; i++) {
            sink ^= body();
        }
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / iterations;
    };
    // Nanoseconds of one call of each body: the fastest of the alternating rounds.
    auto time = [&](auto&& body, auto&& bare) {
        double best[2] = {1e300, 1e300};
        for (int r = 0; r < rounds; r++) {
            best[0] = std::min(best[0], batch(body));
            best[1] = std::min(best[1], batch(bare));
        }
        return std::pair<double, double>(best[0], best[1]);
    };
    const auto [tileNs, rawNs] = time([&] { return Prism::hashTMEMTexture(tmem.data(), tile, 64, 64, 0x8000, 5); },
                                      [&] { return XXH3_64bits(tmem.data(), tmem.size()); });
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
    std::vector<uint8_t> copy(4096);
    const auto [loadNs, copyNs] = time(
        [&] {
            state.rdp->executeLoadTile(load, image, false);
            return uint64_t(state.rdp->tmemData[100]);
        },
        [&] {
            std::memcpy(copy.data(), rdram.data() + 0x1000 + (sink & 8), copy.size());
            return uint64_t(copy[100]);
        });
    const double ratio = loadNs / copyNs;
    std::printf("load-tile replay of 4096 bytes: %.1f ns, memcpy of 4096 bytes: %.1f ns, ratio %.2f (at most 4): %s\n",
                loadNs, copyNs, ratio, ratio <= 4.0 ? "target met" : "missed");
    return 0;
}
