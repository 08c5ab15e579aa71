// `textureDecode` through the upload thread: TMEM images of each texel kind are decoded on the
// software driver and read back against texels worked out by hand.
#include "texture_cache_fixture.h"

#include <gtest/gtest.h>

#include <array>

using namespace Prism;
using prism_textures_testing::TextureCacheTest;

namespace {

using RGBA = std::array<uint8_t, 4>;

struct DecodeCase {
    const char* name;
    uint8_t fmt, siz;
    uint16_t line, tmem; // 64-bit words
    uint8_t palette;
    uint32_t tlut;
    uint32_t width, height;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> bytes; // TMEM offset, bytes
    std::vector<RGBA> expected;                                   // row by row
};

constexpr uint8_t F = 255;

// clang-format off
const DecodeCase Cases[] = {
    // 5551 words: full red, full green without alpha, full blue, and 16 in every channel. The
    // tile starts at word 2; the odd row holds its two 32-bit halves exchanged.
    {"RGBA16", 0, 2, 1, 2, 0, 0, 4, 2,
     {{16, {0xF8, 0x01, 0x07, 0xC0, 0x00, 0x3F, 0x84, 0x21}}, {24, {0x00, 0x3F, 0x84, 0x21, 0xF8, 0x01, 0x07, 0xC0}}},
     {{F, 0, 0, F}, {0, F, 0, 0}, {0, 0, F, F}, {132, 132, 132, F},
      {F, 0, 0, F}, {0, F, 0, 0}, {0, 0, F, F}, {132, 132, 132, F}}},
    // Red and green in the lower half, blue and alpha at the same offset in the upper half.
    {"RGBA32 halves", 0, 3, 1, 0, 0, 0, 2, 1,
     {{0, {10, 20, 50, 60}}, {2048, {30, 40, 70, 80}}},
     {{10, 20, 30, 40}, {50, 60, 70, 80}}},
    // Intensity from the three high bits, alpha from the low bit.
    {"IA4", 3, 0, 1, 0, 0, 0, 4, 1, {{0, {0xF1, 0x6A}}},
     {{F, F, F, F}, {0, 0, 0, F}, {109, 109, 109, 0}, {182, 182, 182, 0}}},
    {"CI4 without TLUT", 2, 0, 1, 0, 3, 0, 2, 1, {{0, {0x5C}}},
     {{0x35, 0x35, 0x35, 0x35}, {0x3C, 0x3C, 0x3C, 0x3C}}},
    // Palette 2: indices 32 and 33, entries at 2048 + 8 x index.
    {"CI4 with an RGBA16 TLUT", 2, 0, 1, 0, 2, 32768, 2, 1,
     {{0, {0x01}}, {2304, {0xF8, 0x01}}, {2312, {0x07, 0xC1}}},
     {{F, 0, 0, F}, {0, F, 0, F}}},
    {"CI8 with an IA16 TLUT", 2, 1, 1, 0, 0, 49152, 2, 1,
     {{0, {5, 200}}, {2088, {0x80, 0x40}}, {3648, {0x10, 0xFF}}},
     {{128, 128, 128, 64}, {16, 16, 16, F}}},
    {"YUV", 1, 2, 1, 0, 0, 0, 2, 1, {{0, {0x12, 0x34, 0x56, 0x78}}},
     {{0, 0, 0, F}, {0, 0, 0, F}}},
    // Row 1 reads bytes 12-15 for x 0-3 and bytes 8-11 for x 4-7.
    {"odd-row swap", 4, 1, 1, 0, 0, 0, 8, 2,
     {{0, {10, 11, 12, 13, 14, 15, 16, 17}}, {8, {20, 21, 22, 23, 24, 25, 26, 27}}},
     {{10, 10, 10, 10}, {11, 11, 11, 11}, {12, 12, 12, 12}, {13, 13, 13, 13},
      {14, 14, 14, 14}, {15, 15, 15, 15}, {16, 16, 16, 16}, {17, 17, 17, 17},
      {24, 24, 24, 24}, {25, 25, 25, 25}, {26, 26, 26, 26}, {27, 27, 27, 27},
      {20, 20, 20, 20}, {21, 21, 21, 21}, {22, 22, 22, 22}, {23, 23, 23, 23}}},
};
// clang-format on

TEST_F(TextureCacheTest, DecodeShaderMatchesHandDecodedTexels) {
    uint64_t hash = 0xDEC0DE00;
    for (const DecodeCase& c : Cases) {
        std::vector<uint8_t> tmem(TMEMSize, 0);
        for (const auto& [offset, bytes] : c.bytes) {
            std::copy(bytes.begin(), bytes.end(), tmem.begin() + offset);
        }
        LoadTile tile;
        tile.fmt = c.fmt;
        tile.siz = c.siz;
        tile.line = c.line;
        tile.tmem = c.tmem;
        tile.palette = c.palette;
        upload(++hash, c.width, c.height, tmem, tile, c.tlut, true);
        Texture* texture = cache->getTexture(use(hash).index);
        ASSERT_NE(texture, nullptr) << c.name;
        ASSERT_NE(texture->texture, nullptr) << c.name;
        EXPECT_EQ(texture->format, uint32_t(facet::RenderFormat::R8G8B8A8_UNORM)) << c.name;
        const std::vector<uint8_t> texels = readRGBA8(texture->texture.get(), c.width, c.height);
        ASSERT_EQ(texels.size(), c.expected.size() * 4);
        for (size_t i = 0; i < c.expected.size(); i++) {
            const RGBA got{texels[4 * i], texels[4 * i + 1], texels[4 * i + 2], texels[4 * i + 3]};
            EXPECT_EQ(got, c.expected[i]) << c.name << ", texel " << i;
        }
    }
}

} // namespace
