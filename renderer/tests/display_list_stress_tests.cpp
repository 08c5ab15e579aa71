// Deterministic random display lists and RDRAM through the interpreter: every family, bounded
// runs, no crash or hang. The libFuzzer target explores the same harness further.
#include "../fuzz/display_list_harness.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(DisplayListStressTest, RandomListsOfEveryFamily) {
    std::mt19937 random(20240611);
    std::vector<uint8_t> input;
    for (int i = 0; i < 300; i++) {
        input.resize(16 + random() % 4096);
        for (uint8_t& b : input) {
            b = static_cast<uint8_t>(random());
        }
        input[0] = static_cast<uint8_t>(i);
        // Bias the opcode bytes toward the families' command ranges.
        for (size_t w = 2; w + 8 <= input.size(); w += 8) {
            if (random() % 2) {
                input[w + 3] = static_cast<uint8_t>(0xB0 + random() % 0x50);
            }
        }
        prism_fuzz::runDisplayListInput(input.data(), input.size());
    }
    SUCCEED();
}
