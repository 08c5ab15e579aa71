// Deterministic random display lists and RDRAM through the interpreter: every family, bounded
// runs, no crash or hang. The libFuzzer target explores the same harness further.
#include "../fuzz/display_list_harness.h"

#include <gtest/gtest.h>

#include <cstring>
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

// Loads of a 1024-texel image with a row stride of one word, each followed by a texture
// rectangle that replays it: the replay copies only the rows that survive, so this ends at once.
TEST(DisplayListStressTest, LoadsWithOverlappingRowsEnd) {
    const uint32_t words[][2] = {
        {0xFD000000u | (2u << 19) | 1023u, 0u},              // 16-bit image, 1024 wide
        {0xF5000000u | (2u << 19) | (1u << 9), 0x07000000u}, // tile 7, a row stride of one word
        {0xF4000000u, 0x07FFCFFCu},                          // load 1024 x 1024 texels
        {0xFF000000u | (2u << 19) | 319u, 0x80000u},         // colour image
        {0xE4000000u | (100u << 12) | 100u, 0x07000000u},    // texture rectangle
        {0xE1000000u, 0u},
        {0xF1000000u, 0x04000400u},
    };
    std::vector<uint8_t> input = {5, 0}; // F3DEX2, no flags
    input.resize(2 + sizeof(words));
    std::memcpy(input.data() + 2, words, sizeof(words));
    prism_fuzz::runDisplayListInput(input.data(), input.size());
    SUCCEED();
}
