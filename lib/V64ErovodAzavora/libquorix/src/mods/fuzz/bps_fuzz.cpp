// Fuzz target: the BPS applier. The first byte is the source length, the source follows, and the
// rest is the patch.
#include "fuzz_target.h"

#include "bps_encoder.h"
#include "quorix/mods/bps.h"

#include <algorithm>

// Splits each input into a source and a patch and runs the applier on them. The outcome is
// ignored, since a refused patch is a normal result and only a crash or a sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The length byte is clamped to what follows it: five bytes starting with 200 give a source of
    // 4 bytes and an empty patch.
    const std::size_t source_size = std::min<std::size_t>(data[0], size - 1);
    const std::uint8_t* source = data + 1;
    const std::uint8_t* patch = source + source_size;
    std::vector<std::uint8_t> output;
    quorix::mods::apply_bps_patch(source, source_size, patch, size - 1 - source_size, output, 1u << 20);
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    using quorix::mods::testing::BpsBuilder;
    const std::vector<std::uint8_t> source{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    const std::vector<std::uint8_t> target{'a', 'b', 'X', 'f', 'g', 'X', 'X', 'X'};
    std::vector<std::uint8_t> seed{static_cast<std::uint8_t>(source.size())};
    seed.insert(seed.end(), source.begin(), source.end());
    // The first three actions take "ab" from the source, add a literal X and copy "fg" from source
    // offset 5.
    const std::vector<std::uint8_t> patch = BpsBuilder(8, 8, "m")
                                                .source_read(2)
                                                .target_read({'X'})
                                                .source_copy(5, 2)
                                                .target_copy(2, 1)
                                                .target_copy(-1, 2)
                                                .finish(source, target);
    seed.insert(seed.end(), patch.begin(), patch.end());
    return {seed};
}
