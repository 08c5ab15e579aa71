// Fuzz target: low-mip cache file bytes through the record reader, with every level range checked
// against the input.
#include "fuzz_target.h"
#include "prism/textures/texture_decoding.h"
#include "texture_fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<Prism::LowMipCacheRecord> records;
    if (Prism::parseLowMipCache(data, size, records)) {
        for (const auto& record : records) {
            for (const auto& level : record.levels) {
                if (level.dataOffset + level.size > size) {
                    __builtin_trap();
                }
            }
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    using namespace prism_textures_testing;
    std::vector<std::uint8_t> file;
    appendLowMipRecord(file, "a.dds", 8, 8, 28, {{256, 32}, {64, 16}});
    appendLowMipRecord(file, "b\\c.dds", 8, 8, 71, {{32, 16}}, 3);
    return {file};
}
