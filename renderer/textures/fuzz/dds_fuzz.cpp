// Fuzz target: DDS file bytes through the header decoder and the upload layout, with every
// level's source range checked against the input.
#include "fuzz_target.h"
#include "prism/textures/texture_decoding.h"
#include "texture_fixtures.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Prism::DDSTextureInfo info;
    Prism::decodeDDSHeader(data, size, info);
    Prism::DDSUploadLayout layout;
    if (Prism::computeDDSUploadLayout(data, size, layout)) {
        std::vector<std::uint8_t> upload(static_cast<size_t>(layout.totalBytes));
        for (const auto& level : layout.levels) {
            for (uint32_t row = 0; row < level.rows; row++) {
                const uint64_t from = level.sourceOffset + uint64_t(row) * level.rowBytes;
                const uint64_t to = level.offset + uint64_t(row) * level.alignedRow;
                if (from + level.rowBytes > size || to + level.rowBytes > upload.size()) {
                    __builtin_trap();
                }
                std::memcpy(upload.data() + to, data + from, level.rowBytes);
            }
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> quorix_fuzz_seeds() {
    using namespace prism_textures_testing;
    return {
        makeDDS({.width = 16, .height = 8, .mipCount = 3, .fourCC = fourCC("DXT1"), .dataBytes = 128}),
        makeDDS({.width = 5,
                 .height = 3,
                 .pixelFlags = 0x40,
                 .bits = 32,
                 .masks = {0xFF, 0xFF00, 0xFF0000, 0xFF000000},
                 .dataBytes = 60}),
        makeDDS({.width = 8, .height = 8, .dx10 = true, .dxgiFormat = 98, .dataBytes = 64}),
    };
}
