// Times matchDrawCallPresets on 100,000 keys it has already evaluated, with 16 presets, beside
// 100,000 bare XXH3-64 hashes of the same 88-byte keys, in one run; prints both and the ratio.
// A cached match costs one hash and two table lookups, so the ratio shows the lookups' share.
#include "prism/presets/preset_library.h"

#include <xxhash.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr int keyCount = 100000;
    constexpr int distinctKeys = 512; // a frame's worth of distinct draw-call states

    Prism::PresetLibrary library;
    Prism::PresetMaterial material;
    material.description.enabledAttributes = 1u << Prism::MaterialDescription::SpecularExponent;
    library.materials["material"] = material;
    for (int i = 0; i < 16; i++) {
        Prism::PresetDrawCall preset;
        preset.enabled = true;
        preset.mask.attribute = 0x80; // combine
        preset.key.combineL = static_cast<uint32_t>(i);
        preset.materialPresetName = "material";
        library.matcher.presets["preset " + std::to_string(100 + i)] = preset;
    }
    std::vector<Prism::DrawCallKey> keys(keyCount);
    for (int i = 0; i < keyCount; i++) {
        keys[i].tmemHashes[0] = 0x9E3779B97F4A7C15ull * static_cast<uint64_t>(i % distinctKeys + 1);
        keys[i].combineL = static_cast<uint32_t>(i % 32);
    }
    size_t answers = 0;
    for (int i = 0; i < distinctKeys; i++) {
        answers += Prism::matchDrawCallPresets(library.matcher, keys[i], library.materials).size();
    }

    const auto matchStart = Clock::now();
    for (const Prism::DrawCallKey& key : keys) {
        answers += Prism::matchDrawCallPresets(library.matcher, key, library.materials).size();
    }
    const double matchMs = std::chrono::duration<double, std::milli>(Clock::now() - matchStart).count();

    uint64_t sink = 0;
    const auto hashStart = Clock::now();
    for (const Prism::DrawCallKey& key : keys) {
        sink ^= XXH3_64bits(&key, sizeof(key));
    }
    const double hashMs = std::chrono::duration<double, std::milli>(Clock::now() - hashStart).count();

    std::printf("matchDrawCallPresets, %d cached keys, 16 presets: %.3f ms\n", keyCount, matchMs);
    std::printf("XXH3-64 of %d keys of 88 bytes: %.3f ms\n", keyCount, hashMs);
    std::printf("ratio: %.2f (answers %zu, hash sink %llx)\n", hashMs > 0.0 ? matchMs / hashMs : 0.0, answers,
                static_cast<unsigned long long>(sink));
    return 0;
}
