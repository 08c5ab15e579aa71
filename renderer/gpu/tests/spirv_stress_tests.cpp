// Seeded stress of the SPIR-V optimizer with the fuzz harness: mutated fixtures and random
// instruction streams must fail cleanly or specialise, never fault or hang.
#include "../fuzz/spirv_harness.h"

#include "specialise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

// No result is compared: the test passes by reaching its end, and a fault or a hang is the
// failure. The fixed seed and plain remainders give the same inputs on each run, so a failure can
// be repeated.
TEST(SpirvOptimizerStress, MutatedModulesAndRandomWords) {
    std::mt19937 rng(1234);
    const size_t words = sizeof(specialise_words) / 4;
    testing::internal::CaptureStderr();
    for (int round = 0; round < 3000; round++) {
        std::vector<uint32_t> w(specialise_words, specialise_words + words);
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; e++) {
            const size_t at = 5 + rng() % (words - 5);
            switch (rng() % 4) {
            case 0: w[at] = rng(); break;
            case 1: w[at] ^= 1u << (rng() % 32); break;
            // The high half is kept, so where this hits the start of an instruction its length
            // survives and only the opcode changes, to a value from 0 to 399.
            case 2: w[at] = (w[at] & 0xFFFF0000u) | (rng() % 400); break; // another opcode
            default: w.resize(5 + rng() % (words - 5)); break;            // truncated
            }
            if (w.size() <= 5) {
                break;
            }
        }
        std::vector<uint8_t> bytes(w.size() * 4);
        std::memcpy(bytes.data(), w.data(), bytes.size());
        prism_spirv_fuzz::runInput(bytes.data(), bytes.size());
    }
    for (int round = 0; round < 2000; round++) {
        // Lengths run from 0 to 255 bytes, so empty inputs and inputs ending in part of a word
        // occur too.
        std::vector<uint8_t> bytes(rng() % 256);
        for (uint8_t& b : bytes) {
            b = static_cast<uint8_t>(rng());
        }
        prism_spirv_fuzz::runInput(bytes.data(), bytes.size());
    }
    testing::internal::GetCapturedStderr();
    SUCCEED();
}
