// Deterministic arbitrary and mangled preset texts through every reader: no crash, and a preset
// that failed to read is left as it was. The libFuzzer target explores the same harness further.
#include "../fuzz/preset_harness.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

TEST(PresetStressTest, MangledPresetTextsThroughEveryReader) {
    const std::string seeds[] = {
        R"({"enabled": true, "key": {"tmemHashes": [1, 2, 3], "combineL": 5}, "mask": {"attribute": 2304},
            "materialPresetName": "m"})",
        R"({"enabled": true, "filter": {"textureHashes": [], "combine": 4294967298, "enabledAttributes": -1}})",
        R"({"enabled": true, "description": {"specularColor": [1, 1, 1], "diffuseColorMix": [0, 0, 0, 1]},
            "lightScale": 2})",
        R"({"lights": [{"name": "a", "description": {"position": [1, 2, 3]}, "enabled": true}]})",
        R"({"estimateAmbientLight": false, "ambientBaseColor": [0.1, 0.2, 0.3], "tonemapExposure": 1e39})",
    };
    std::mt19937 random(64);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4000; i++) {
        std::string text = seeds[i % 5];
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); e++) {
            const size_t at = random() % text.size();
            const char pick[] = "[]{}\",:0123456789-.etrufalsn ";
            text[at] = pick[random() % (sizeof(pick) - 1)];
        }
        prism_fuzz::runPresetInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    testing::internal::GetCapturedStderr();
    SUCCEED();
}
