// Replay driver for compilers without libFuzzer: runs the target's seeds, then a given number of
// inputs made by seeded random mutations of them (bit flips, byte changes, insertions, deletions,
// truncations, splices). The same count always runs the same inputs.
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <random>

// Runs every seed unchanged, then builds each further input from a copy of a random seed with one
// to four mutations. All choices come from one generator with a fixed seed, so adding or removing
// a draw changes every input after it. A crash ends the process, so the closing line is printed
// only when all inputs got through.
int main(int argc, char** argv) {
    // Text that is not a number gives 0, which runs the seeds alone.
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    std::vector<std::vector<std::uint8_t>> seeds = quorix_fuzz_seeds();
    // Adds the empty input as a case and ensures that there is at least one seed to pick from
    // below.
    seeds.push_back({});
    for (const auto& seed : seeds) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    }
    std::mt19937_64 rng(0x51C0FFEEu);
    // Gives a value from 0 to n - 1, or 0 for n == 0, where the remainder would divide by zero.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng() % n); };
    for (long i = 0; i < runs; ++i) {
        std::vector<std::uint8_t> input = seeds[pick(seeds.size())];
        const int mutations = 1 + static_cast<int>(pick(4));
        for (int m = 0; m < mutations; ++m) {
            switch (pick(6)) {
            case 0:
                if (!input.empty()) {
                    input[pick(input.size())] ^= static_cast<std::uint8_t>(1u << pick(8));
                }
                break;
            case 1:
                if (!input.empty()) {
                    input[pick(input.size())] = static_cast<std::uint8_t>(rng());
                }
                break;
            case 2:
                // The + 1 allows insertion at the very end and makes the case work for an empty
                // input.
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(pick(input.size() + 1)),
                             static_cast<std::uint8_t>(rng()));
                break;
            case 3:
                if (!input.empty()) {
                    input.erase(input.begin() + static_cast<std::ptrdiff_t>(pick(input.size())));
                }
                break;
            case 4:
                input.resize(pick(input.size() + 1));
                break;
            default: {
                const auto& other = seeds[pick(seeds.size())];
                if (!other.empty()) {
                    const std::size_t from = pick(other.size());
                    // Keeps the piece inside the other seed: with size 10 and from 7, len is 1 to
                    // 3, so from + len is at most 10.
                    const std::size_t len = 1 + pick(other.size() - from);
                    input.insert(input.begin() + static_cast<std::ptrdiff_t>(pick(input.size() + 1)),
                                 other.begin() + static_cast<std::ptrdiff_t>(from),
                                 other.begin() + static_cast<std::ptrdiff_t>(from + len));
                }
                break;
            }
            }
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%ld mutated inputs and %zu seeds ran without a fault\n", runs, seeds.size());
    return 0;
}
