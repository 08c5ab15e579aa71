// Replay driver for compilers without libFuzzer: runs the target's seeds and every file of the
// corpus folders named after the run count (crash inputs kept with their fixes), then that many
// inputs made by seeded random mutations of them (bit flips, byte changes, insertions, deletions,
// truncations, splices). The same count and corpus always run the same inputs.
//   usage: <target> [runs] [corpus folder...]
#include "fuzz_target.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace {

// The files of a corpus folder in name order, so the mutations do not depend on the listing.
std::vector<std::vector<std::uint8_t>> read_corpus(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::vector<std::uint8_t>> inputs;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    std::vector<std::vector<std::uint8_t>> seeds = quorix_fuzz_seeds();
    std::size_t corpus_inputs = 0;
    for (int i = 2; i < argc; ++i) {
        for (auto& input : read_corpus(argv[i])) {
            seeds.push_back(std::move(input));
            ++corpus_inputs;
        }
    }
    seeds.push_back({});
    for (const auto& seed : seeds) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    }
    std::mt19937_64 rng(0x51C0FFEEu);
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
                input.insert(input.begin() + static_cast<std::ptrdiff_t>(pick(input.size() + 1)),
                             static_cast<std::uint8_t>(rng()));
                break;
            case 3:
                if (!input.empty()) {
                    input.erase(input.begin() + static_cast<std::ptrdiff_t>(pick(input.size())));
                }
                break;
            case 4: input.resize(pick(input.size() + 1)); break;
            default: {
                const auto& other = seeds[pick(seeds.size())];
                if (!other.empty()) {
                    const std::size_t from = pick(other.size());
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
    std::printf("%ld mutated inputs and %zu seeds (%zu from the corpus) ran without a fault\n", runs, seeds.size(),
                corpus_inputs);
    return 0;
}
