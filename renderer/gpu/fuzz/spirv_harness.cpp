// The SPIR-V optimizer fuzz harness.
#include "spirv_harness.h"

#include "prism/gpu/spirv_optimizer.h"

#include <vector>

namespace prism_spirv_fuzz {

void runInput(const uint8_t* data, size_t size) {
    std::vector<uint32_t> words(size / 4 + (size % 4 != 0 ? 1 : 0), 0);
    for (size_t i = 0; i < size; i++) {
        words[i / 4] |= static_cast<uint32_t>(data[i]) << (8 * (i % 4));
    }
    if (words.empty() || words[0] != 0x07230203) {
        // A header with a small id bound taken from the first byte, so instruction streams get
        // past the header checks.
        const uint32_t bound = size > 0 ? data[0] + 1u : 1u;
        words.insert(words.begin(), {0x07230203u, 0x10000u, 0u, bound, 0u});
    }
    Prism::SpirvOptimizer optimizer;
    if (!optimizer.parse(words.data(), words.size() * 4)) {
        return;
    }
    std::vector<Prism::SpirvOptimizer::SpecConstant> constants;
    for (uint32_t id = 0; id < 5; id++) {
        const uint32_t value = size > id ? data[size - 1 - id] * 0x01010101u : id;
        constants.push_back({id, {value}});
    }
    std::vector<uint8_t> output;
    optimizer.run(constants.data(), constants.size(), output, true);
    optimizer.run(constants.data(), constants.size(), output, false);
}

} // namespace prism_spirv_fuzz
