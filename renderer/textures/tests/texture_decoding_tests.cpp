// DDS headers and upload layouts, the RGBA8 layout, and the low-mip cache reader.
#include "prism/textures/texture_decoding.h"
#include "texture_fixtures.h"

#include <gtest/gtest.h>

namespace Prism {
namespace {

using prism_textures_testing::appendLowMipRecord;
using prism_textures_testing::DDSHeader;
using prism_textures_testing::fourCC;
using prism_textures_testing::makeDDS;

// The first argument counts rows and the second is bytes per row. 300 texels take 1200 bytes,
// rounded up to 1280, so the buffer is 1280 x 200 = 256000 bytes and a row is 1280 / 4 = 320
// texels wide. A pitch of 1024 is already a multiple of 256 and must not grow.
TEST(TextureDecoding, RGBA8RowsAreAlignedTo256) {
    const RGBA8UploadLayout layout = computeRGBA8UploadLayout(200, 300 * 4);
    EXPECT_EQ(layout.alignedPitch, 1280u);
    EXPECT_EQ(layout.bufferSize, 256000u);
    EXPECT_EQ(layout.rowWidth, 320u);
    EXPECT_EQ(computeRGBA8UploadLayout(4, 1024).alignedPitch, 1024u);
}

TEST(TextureDecoding, BC1LevelsAreAlignedInTheUploadBuffer) {
    DDSHeader header{.width = 100, .height = 60, .mipCount = 7, .fourCC = fourCC("DXT1")};
    header.dataBytes = 1 << 16;
    const auto bytes = makeDDS(header);
    DDSUploadLayout layout;
    ASSERT_TRUE(computeDDSUploadLayout(bytes.data(), bytes.size(), layout));
    EXPECT_EQ(layout.width, 100u);
    EXPECT_EQ(layout.height, 60u);
    ASSERT_EQ(layout.levels.size(), 7u);
    // 100 x 60 texels are 25 x 15 blocks of 8 bytes, hence 200 bytes a row. Rows are padded to 256
    // only in the upload buffer; in the file, level 1 follows level 0 directly at 128 + 3000.
    EXPECT_EQ(layout.levels[0].rowBytes, 200u);
    EXPECT_EQ(layout.levels[0].alignedRow, 256u);
    EXPECT_EQ(layout.levels[0].rows, 15u);
    EXPECT_EQ(layout.levels[0].sourceOffset, 128u);
    EXPECT_EQ(layout.levels[1].sourceOffset, 128u + 200u * 15u);
    for (const auto& level : layout.levels) {
        EXPECT_EQ(level.offset % 512, 0u);
    }

    // Without its level data the file is refused.
    header.dataBytes = 200 * 15 + 100;
    // The 3100 bytes hold level 0 (3000) but not level 1, whose 13 x 8 blocks need 832.
    const auto truncated = makeDDS(header);
    EXPECT_FALSE(computeDDSUploadLayout(truncated.data(), truncated.size(), layout));
}

TEST(TextureDecoding, HeaderFormatsAndRefusals) {
    DDSTextureInfo info;
    // `decodeDDSHeader` returns true on failure, so the lambda negates it. `info` is shared, and
    // the checks after each call read what that call stored.
    auto decode = [&](const DDSHeader& header) {
        const auto bytes = makeDDS(header);
        return !decodeDDSHeader(bytes.data(), bytes.size(), info);
    };
    ASSERT_TRUE(decode({.fourCC = fourCC("DXT5")}));
    EXPECT_EQ(info.format, 77u);
    // The source format and the render format are numbered differently: 77 maps to 61.
    EXPECT_EQ(toRenderFormat(info.format), 61u);
    EXPECT_EQ(info.bitsPerPixelOrBlock, 128u);

    // The bit count says 8 although the masks span 16 bits; this pair must still be accepted.
    ASSERT_TRUE(decode({.pixelFlags = 0x20000, .bits = 8, .masks = {0xFF, 0, 0, 0xFF00}}));
    EXPECT_EQ(info.format, 49u);
    ASSERT_TRUE(decode({.pixelFlags = 0x40, .bits = 32, .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000}}));
    EXPECT_EQ(info.format, 87u);

    // A legacy cube with five faces fails; with six it decodes but cannot be uploaded.
    EXPECT_FALSE(decode({.fourCC = fourCC("DXT1"), .caps2 = 0x200 | 0x7C00}));
    ASSERT_TRUE(decode({.fourCC = fourCC("DXT1"), .caps2 = 0x200 | 0xFC00}));
    EXPECT_EQ(info.type, DDSTextureInfo::Cube);

    ASSERT_TRUE(decode({.dx10 = true, .dxgiFormat = 29, .dataBytes = 64}));
    EXPECT_EQ(info.headerSize, 148u);
    EXPECT_TRUE(info.srgb);
    DDSUploadLayout layout;
    // 64 bytes are the complete 4 x 4 level at 4 bytes a texel, so the refusal cannot come from
    // missing data.
    const auto srgb = makeDDS({.dx10 = true, .dxgiFormat = 29, .dataBytes = 64});
    EXPECT_FALSE(computeDDSUploadLayout(srgb.data(), srgb.size(), layout));

    // Sizes and counts out of bounds, short headers.
    EXPECT_FALSE(decode({.width = 100000, .fourCC = fourCC("DXT1")}));
    // A 4 x 4 texture has three levels (4, 2, 1), so a fourth is refused.
    EXPECT_FALSE(decode({.width = 4, .height = 4, .mipCount = 4, .fourCC = fourCC("DXT1")}));
    auto shortHeader = makeDDS({.dx10 = true, .dxgiFormat = 28});
    // 140 bytes end inside the extension that runs from 128 to 148. These two calls bypass the
    // lambda, so true means refused.
    shortHeader.resize(140);
    EXPECT_TRUE(decodeDDSHeader(shortHeader.data(), shortHeader.size(), info));
    EXPECT_TRUE(decodeDDSHeader(shortHeader.data(), 3, info));
}

TEST(TextureDecoding, BC3IsRoundedToWholeBlocks) {
    // 130 texels need 33 blocks a side, and 33 x 4 = 132 is the size reported.
    const auto bytes = makeDDS({.width = 130, .height = 130, .fourCC = fourCC("DXT5"), .dataBytes = 33 * 33 * 16});
    DDSUploadLayout layout;
    ASSERT_TRUE(computeDDSUploadLayout(bytes.data(), bytes.size(), layout));
    EXPECT_EQ(layout.width, 132u);
    EXPECT_EQ(layout.height, 132u);
    EXPECT_EQ(layout.renderFormat, 61u);
}

TEST(LowMipCache, ReadsRecordsAndRefusesDamagedFiles) {
    std::vector<uint8_t> file;
    appendLowMipRecord(file, "tex\\a.dds", 8, 8, 28, {{256, 32}, {64, 16}});
    // The second record begins at byte 1088, right after the first one's data. Its 41 bytes of
    // header, tables and path end at 1129, so its level starts at 1536. Version 3 must be accepted
    // next to version 0.
    appendLowMipRecord(file, "b.dds", 8, 4, 71, {{16, 8}}, 3);
    std::vector<LowMipCacheRecord> records;
    ASSERT_TRUE(parseLowMipCache(file.data(), file.size(), records));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].path, "tex/a.dds");
    EXPECT_EQ(records[0].memorySize, 320u);
    EXPECT_EQ(records[0].levels[1].width, 4u);
    for (const auto& record : records) {
        for (const auto& level : record.levels) {
            EXPECT_EQ(level.dataOffset % 512, 0u);
        }
    }
    EXPECT_EQ(records[1].renderFormat, 55u);

    auto failing = [&](const std::vector<uint8_t>& bytes) {
        // The output starts with one element, so the check also proves that a failed parse empties
        // it.
        std::vector<LowMipCacheRecord> out(1);
        const bool ok = parseLowMipCache(bytes.data(), bytes.size(), out);
        return !ok && out.empty();
    };
    std::vector<uint8_t> badMagic;
    appendLowMipRecord(badMagic, "a.dds", 8, 8, 28, {{256, 32}});
    // The first record is valid; a bad second one must discard it too.
    appendLowMipRecord(badMagic, "b.dds", 8, 8, 28, {{256, 32}}, 0, 0x12345678);
    EXPECT_TRUE(failing(badMagic));
    std::vector<uint8_t> version4;
    appendLowMipRecord(version4, "a.dds", 8, 8, 28, {{256, 32}}, 4);
    EXPECT_TRUE(failing(version4));
    std::vector<uint8_t> truncated = file;
    truncated.pop_back();
    EXPECT_TRUE(failing(truncated));
    EXPECT_TRUE(failing({0x4C, 0x4F, 0x4D}));
    std::vector<uint8_t> tooFewBytes;
    // Eight rows of 32 bytes need 256 bytes, more than the 100 declared.
    appendLowMipRecord(tooFewBytes, "a.dds", 8, 8, 28, {{100, 32}});
    EXPECT_TRUE(failing(tooFewBytes));
    std::vector<uint8_t> hugeCounts;
    appendLowMipRecord(hugeCounts, "a.dds", 8, 8, 28, {{256, 32}});
    // Offset 20 is the level count. A count this large must be refused before tables are sized or
    // read from it.
    prism_textures_testing::putU32(hugeCounts, 20, 0xFFFFFFFF);
    EXPECT_TRUE(failing(hugeCounts));
}

} // namespace
} // namespace Prism
