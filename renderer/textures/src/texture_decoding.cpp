// DDS headers and format tables, upload layouts, and the low-mip cache reader.
#include "prism/textures/texture_decoding.h"

#include "facet/render_format.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace Prism {
namespace {

// Puts a little-endian value together byte by byte, so it works at unaligned offsets and on hosts
// of either byte order. The caller must make sure that offset + 3 lies inside the buffer.
uint32_t readU32(const uint8_t* bytes, size_t offset) {
    return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) | (uint32_t(bytes[offset + 2]) << 16) |
           (uint32_t(bytes[offset + 3]) << 24);
}

// The first character lands in the low byte, the same order readU32 uses, so a code read from a
// file compares directly: D, X, T, 1 gives 0x31545844. The uint8_t casts keep a negative char from
// spreading its sign into the upper bytes.
constexpr uint32_t fourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

// The four bytes "DDS " read as a little-endian number.
constexpr uint32_t DDSMagic = 0x20534444;
constexpr uint32_t DDPF_ALPHA = 0x2;
constexpr uint32_t DDPF_FOURCC = 0x4;
constexpr uint32_t DDPF_RGB = 0x40;
constexpr uint32_t DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDPF_BUMPDUDV = 0x80000;
constexpr uint32_t DDSD_DEPTH = 0x800000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200;
// One bit for each of the six cube faces, 0x400 up to 0x8000.
constexpr uint32_t DDSCAPS2_ALLFACES = 0xFC00;
constexpr uint32_t DDSCAPS2_VOLUME = 0x200000;

// Turns the format code of a legacy header into a DXGI format number, with 0 for an unknown code.
// Codes that differ just in premultiplied alpha share a result, as DXT2 and DXT3 do with 74.
uint32_t formatFromFourCC(uint32_t code) {
    switch (code) {
    case fourCC('D', 'X', 'T', '1'): return 71;
    case fourCC('D', 'X', 'T', '2'):
    case fourCC('D', 'X', 'T', '3'): return 74;
    case fourCC('D', 'X', 'T', '4'):
    case fourCC('D', 'X', 'T', '5'): return 77;
    case fourCC('A', 'T', 'I', '1'):
    case fourCC('B', 'C', '4', 'U'): return 80;
    case fourCC('B', 'C', '4', 'S'): return 81;
    case fourCC('A', 'T', 'I', '2'):
    case fourCC('B', 'C', '5', 'U'): return 83;
    case fourCC('B', 'C', '5', 'S'): return 84;
    case fourCC('R', 'G', 'B', 'G'): return 68;
    case fourCC('G', 'R', 'G', 'B'): return 69;
    case fourCC('Y', 'U', 'Y', '2'): return 107;
    // From here on the field holds a plain Direct3D 9 format number instead of four letters; 113,
    // the half-float RGBA format, becomes DXGI format 10.
    case 23: return 85;
    case 25: return 86;
    case 26: return 115;
    case 28: return 61;
    case 31: return 24;
    case 36: return 11;
    case 110: return 13;
    case 111: return 54;
    case 112: return 34;
    case 113: return 10;
    case 114: return 41;
    case 115: return 16;
    case 116: return 2;
    default: return 0;
    }
}

// One legacy pixel layout and the DXGI format it stands for. The flag and bit count must be equal,
// then the masks decide; anyAlpha leaves the alpha mask out of the comparison, and anyMask leaves
// out all four.
struct MaskRow {
    uint32_t flag;
    uint32_t bits;
    uint32_t r, g, b, a;
    bool anyAlpha;
    bool anyMask;
    uint32_t format;
};

// Searched from the top, and the first match wins. Some rows differ by the alpha mask alone: 32
// bits with red at 0xFF0000 is 87 with alpha 0xFF000000 and 88 with alpha 0.
constexpr MaskRow maskTable[] = {
    {DDPF_RGB, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, false, false, 86},
    {DDPF_RGB, 16, 0xF800, 0x7E0, 0x1F, 0, false, false, 85},
    {DDPF_RGB, 16, 0xF00, 0xF0, 0xF, 0xF000, false, false, 115},
    {DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0, true, false, 88},
    {DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, false, 28},
    {DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false, false, 87},
    {DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0, false, false, 88},
    {DDPF_RGB, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, false, false, 24},
    {DDPF_RGB, 32, 0xFFFF, 0xFFFF0000, 0, 0, false, false, 35},
    {DDPF_RGB, 32, 0xFFFFFFFF, 0, 0, 0, false, false, 41},
    {DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0, false, false, 61},
    {DDPF_LUMINANCE, 8, 0xFF, 0, 0, 0xFF00, false, false, 49},
    {DDPF_LUMINANCE, 16, 0xFFFF, 0, 0, 0, false, false, 56},
    {DDPF_LUMINANCE, 16, 0xFF, 0, 0, 0xFF00, false, false, 49},
    {DDPF_ALPHA, 8, 0, 0, 0, 0, false, true, 65},
    {DDPF_BUMPDUDV, 16, 0xFF, 0xFF00, 0, 0, false, false, 51},
    {DDPF_BUMPDUDV, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false, false, 31},
    {DDPF_BUMPDUDV, 32, 0xFFFF, 0xFFFF0000, 0, 0, false, false, 37},
};

// Returns 0 when no row fits. toRenderFormat passes that 0 on, and computeDDSUploadLayout then
// refuses the texture.
uint32_t formatFromMasks(uint32_t flag, uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    for (const MaskRow& row : maskTable) {
        if (row.flag != flag || row.bits != bits) {
            continue;
        }
        if (row.anyMask || (row.r == r && row.g == g && row.b == b && (row.anyAlpha || row.a == a))) {
            return row.format;
        }
    }
    return 0;
}

// Rounds up so that a partly filled block still counts: 5 texels in blocks of 4 need 2 blocks. The
// sum is formed in 32 bits, so the value must stay clear of the top of that range, and the divisor
// must not be 0.
uint32_t ceilDivide(uint32_t value, uint32_t divisor) {
    return (value + divisor - 1) / divisor;
}
// The multiple need not be a power of two. With 512, the value 1 becomes 512, while 0 and 512 stay
// as they are.
uint64_t roundUp(uint64_t value, uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Counts the halvings of the longer side down to 1, plus the top level: 256 by 64 gives 9.
uint32_t maxLevels(uint32_t width, uint32_t height) {
    uint32_t side = std::max(width, height);
    uint32_t levels = 1;
    while (side > 1) {
        side >>= 1;
        levels++;
    }
    return levels;
}

} // namespace

// For the formats given 4 here, getDXGIBitsPerPixel counts the bits of a whole 4 by 4 block
// instead of a texel. Row sizes multiply the two results, so the lists have to change together.
void getDDSBlockExtent(uint32_t format, uint32_t& blockWidth, uint32_t& blockHeight) {
    const bool block = (format >= 70 && format <= 81) || format == 83 || format == 84 || format == 95 || format == 96 ||
                       format == 98 || format == 99;
    blockWidth = block ? 4 : 1;
    blockHeight = block ? 4 : 1;
}

// Renumbers a DXGI format as a facet::RenderFormat, one run of consecutive numbers at a time: 28
// becomes 20 and 71 becomes 55. A number outside the runs, such as 29, gives 0, which callers take
// as having no counterpart. The shifts depend on the order of both enumerations.
uint32_t toRenderFormat(uint32_t format) {
    if (format >= 1 && format <= 18)
        return format;
    if (format == 27 || format == 28)
        return format - 8;
    if (format >= 30 && format <= 32)
        return format - 9;
    if (format >= 33 && format <= 40)
        return format - 8;
    if (format >= 41 && format <= 43)
        return format - 7;
    if (format >= 48 && format <= 64)
        return format - 11;
    if (format >= 70 && format <= 84)
        return format - 16;
    if (format == 87)
        return 24;
    if (format >= 94 && format <= 99)
        return format - 25;
    return 0;
}

bool isDXGIFormatSRGB(uint32_t format) {
    switch (format) {
    case 29:
    case 72:
    case 75:
    case 78:
    case 91:
    case 93:
    case 99: return true;
    // From 135 to 187 the sRGB variants come every fourth number: 135, 139, 143 and so on.
    default: return format >= 135 && format <= 187 && (format - 135) % 4 == 0;
    }
}

// The tests run in ascending order and each upper bound relies on the ones before it: 28 fails
// every test up to 22 and gets its 32 bits from the test against 47. A new test must be put in at
// its place in that order.
uint32_t getDXGIBitsPerPixel(uint32_t format) {
    // Has to come before the test for numbers above 115, which would answer 32 for these formats.
    if (format >= 133 && format <= 187)
        return 128;
    if (format == 0 || format > 115)
        return 32;
    if (format <= 4)
        return 128;
    if (format <= 8)
        return 96;
    if (format <= 22)
        return 64;
    if (format <= 47)
        return 32;
    if (format <= 59)
        return 16;
    if (format <= 65)
        return 8;
    if (format == 66)
        return 1;
    if (format <= 69)
        return 32;
    if (format <= 72)
        return 64;
    if (format <= 78)
        return 128;
    if (format <= 81)
        return 64;
    if (format == 82)
        return 32;
    if (format <= 84)
        return 128;
    if (format <= 86)
        return 16;
    if (format <= 93)
        return 32;
    if (format == 94 || format == 97)
        return 32;
    if (format <= 99)
        return 128;
    switch (format) {
    case 100:
    case 101:
    case 107: return 32;
    case 102:
    case 108:
    case 109: return 64;
    case 103:
    case 106:
    case 110: return 12;
    case 104:
    case 105: return 24;
    case 111:
    case 112:
    case 113: return 8;
    default: return 16; // 114 A8P8, 115 B4G4R4A4
    }
}

// Returns true on failure and false on success, the reverse of computeDDSUploadLayout and
// parseLowMipCache. The result is reset first but may be partly filled when true comes back, so it
// must not be used then.
bool decodeDDSHeader(const uint8_t* bytes, size_t size, DDSTextureInfo& info) {
    info = DDSTextureInfo{};
    // The magic and the fixed header take 128 bytes, which covers each read below up to the DX10
    // extension.
    if (size < 128 || readU32(bytes, 0) != DDSMagic) {
        return true;
    }
    const uint32_t headerFlags = readU32(bytes, 8);
    // A zero in a size field counts as 1, so the pitch and level calculations start from at least
    // one texel and one level.
    info.height = std::max(readU32(bytes, 12), 1u);
    info.width = std::max(readU32(bytes, 16), 1u);
    info.depth = std::max(readU32(bytes, 24), 1u);
    info.mipCount = std::max(readU32(bytes, 28), 1u);
    const uint32_t pixelFlags = readU32(bytes, 80);
    const uint32_t code = readU32(bytes, 84);
    const uint32_t bits = readU32(bytes, 88);
    const uint32_t caps2 = readU32(bytes, 112);
    if ((pixelFlags & DDPF_FOURCC) != 0 && code == fourCC('D', 'X', '1', '0')) {
        // The DX10 extension adds five 32-bit fields after the fixed header, so the pixel data
        // starts at 128 + 20 = 148.
        if (size < 148) {
            return true;
        }
        info.format = readU32(bytes, 128);
        const uint32_t dimension = bytes[132];
        const uint32_t misc = readU32(bytes, 136);
        info.arraySize = readU32(bytes, 140);
        info.headerSize = 148;
        // The field holds a Direct3D resource dimension: 4 is a volume, 3 is two-dimensional and 2
        // is one-dimensional. Another value leaves the type at its default.
        if (dimension == 4) {
            info.type = DDSTextureInfo::Texture3D;
            info.arraySize = 1;
        } else if (dimension == 3) {
            info.depth = 1;
            info.type = (misc & 0x2) != 0 ? DDSTextureInfo::Cube : DDSTextureInfo::Texture2D;
        } else if (dimension == 2) {
            info.depth = 1;
            info.type = DDSTextureInfo::Texture1D;
        }
    } else {
        info.headerSize = 128;
        const uint32_t r = readU32(bytes, 92), g = readU32(bytes, 96), b = readU32(bytes, 100), a = readU32(bytes, 104);
        if ((pixelFlags & DDPF_FOURCC) != 0) {
            info.format = formatFromFourCC(code);
        } else {
            // The first flag that is set decides, even when its masks match no row; the format
            // then stays 0 and the later flags are not tried.
            for (uint32_t flag : {DDPF_RGB, DDPF_LUMINANCE, DDPF_ALPHA, DDPF_BUMPDUDV}) {
                if ((pixelFlags & flag) != 0) {
                    info.format = formatFromMasks(flag, bits, r, g, b, a);
                    break;
                }
            }
        }
        if ((caps2 & DDSCAPS2_VOLUME) != 0 || (headerFlags & DDSD_DEPTH) != 0) {
            info.type = DDSTextureInfo::Texture3D;
        } else if ((caps2 & DDSCAPS2_CUBEMAP) != 0) {
            // A legacy cubemap must name all six faces; one that lacks a face is refused.
            if ((caps2 & DDSCAPS2_ALLFACES) != DDSCAPS2_ALLFACES) {
                return true;
            }
            info.type = DDSTextureInfo::Cube;
            info.arraySize = 1;
            info.depth = 1;
        } else {
            info.type = DDSTextureInfo::Texture2D;
        }
    }
    // Bounds the sizes before the pitches are derived from them. The level limit also keeps shifts
    // by a level number in range; 256 by 64 may have at most 9 levels.
    if (info.width > MaxTextureDimension || info.height > MaxTextureDimension ||
        info.mipCount > maxLevels(info.width, info.height)) {
        return true;
    }
    const uint32_t f = info.format;
    info.compressed = (f >= 71 && f <= 84) || (f >= 94 && f <= 99) || (f >= 133 && f <= 187);
    info.srgb = isDXGIFormatSRGB(f);
    info.bitsPerPixelOrBlock = getDXGIBitsPerPixel(f);
    getDDSBlockExtent(f, info.blockWidth, info.blockHeight);
    // Bits are added up over the whole row and then rounded up to bytes. A width of 10 in format
    // 71 makes 3 blocks of 64 bits, so 24 bytes.
    info.rowPitch =
        static_cast<uint32_t>((uint64_t(ceilDivide(info.width, info.blockWidth)) * info.bitsPerPixelOrBlock + 7) / 8);
    info.depthPitch = static_cast<uint32_t>(uint64_t(info.rowPitch) * info.height / info.blockHeight);
    return false;
}

// Plans one buffer that holds the mip levels one after another, and records where each comes from
// in the file. When it returns false, the layout may already hold some levels and must not be
// used.
bool computeDDSUploadLayout(const uint8_t* bytes, size_t size, DDSUploadLayout& layout) {
    layout = DDSUploadLayout{};
    DDSTextureInfo info;
    if (decodeDDSHeader(bytes, size, info)) {
        return false;
    }
    layout.renderFormat = toRenderFormat(info.format);
    if (layout.renderFormat == 0 || info.type != DDSTextureInfo::Texture2D) {
        return false;
    }
    const uint32_t bw = info.blockWidth, bh = info.blockHeight;
    const uint32_t W = info.width, H = info.height;
    // The texture is created in whole blocks: 10 by 6 in 4 by 4 blocks becomes 12 by 8.
    layout.width = ceilDivide(W, bw) * bw;
    layout.height = ceilDivide(H, bh) * bh;
    // The lower bound of 1 keeps the rowWidth division below from dividing by zero.
    const uint32_t elementSize =
        std::max(facet::RenderFormatSize(static_cast<facet::RenderFormat>(layout.renderFormat)), 1u);
    // Cannot wrap, because a successfully decoded header has at least headerSize bytes.
    const uint64_t available = size - info.headerSize;
    uint64_t total = 0;
    uint64_t sourceBits = 0;
    for (uint32_t m = 0; m < info.mipCount; m++) {
        TextureLevelLayout level;
        // Levels start at multiples of 512 and rows are padded to multiples of 256, the alignments
        // Direct3D 12 asks for in copies from a buffer to a texture.
        level.offset = roundUp(total, 512);
        const uint32_t blocksWide = ceilDivide(std::max(1u, W >> m), bw);
        level.rowBytes = static_cast<uint32_t>((uint64_t(blocksWide) * info.bitsPerPixelOrBlock + 7) / 8);
        level.alignedRow = static_cast<uint32_t>(roundUp(level.rowBytes, 256));
        // Buffer rows follow the padded height and source rows the real one. A height of 9 in
        // blocks of 4 is padded to 12; at level 1 that leaves 6 texels or 2 rows in the buffer,
        // while the file has 4 texels or 1 row.
        const uint32_t bufferRows = ceilDivide(std::max(1u, layout.height >> m), bh);
        level.rows = ceilDivide(std::max(1u, H >> m), bh);
        // Levels lie in the file without padding, so their position is a running total. It is kept
        // in bits, because a row need not end on a whole byte.
        level.sourceOffset = sourceBits / 8;
        if (level.sourceOffset + uint64_t(level.rows) * level.rowBytes > available) {
            return false;
        }
        sourceBits += uint64_t(blocksWide) * info.bitsPerPixelOrBlock * level.rows;
        level.width = std::max(1u, layout.width >> m);
        level.height = std::max(1u, layout.height >> m);
        // The padded row measured in texels: 256 bytes with 8-byte elements and blocks 4 wide make
        // 32 * 4 = 128.
        level.rowWidth = ceilDivide(level.alignedRow, elementSize) * bw;
        total = level.offset + uint64_t(bufferRows) * level.alignedRow;
        // Added after the size test above, since the available count leaves the header out.
        level.sourceOffset += info.headerSize;
        layout.levels.push_back(level);
    }
    layout.totalBytes = total;
    return true;
}

// The pitch is in bytes, four to a texel. A width of 100 has a pitch of 400, padded to 512, so
// rowWidth is 128, and 10 rows need 5120 bytes.
RGBA8UploadLayout computeRGBA8UploadLayout(uint32_t height, uint32_t rowPitch) {
    RGBA8UploadLayout layout;
    layout.alignedPitch = static_cast<uint32_t>(roundUp(rowPitch, 256));
    layout.bufferSize = uint64_t(layout.alignedPitch) * height;
    layout.rowWidth = layout.alignedPitch / 4;
    return layout;
}

// Reads records laid end to end until the buffer is used up. It is all or nothing: one bad record
// drops those read before it and returns false. An empty buffer gives true and no records.
bool parseLowMipCache(const uint8_t* bytes, size_t size, std::vector<LowMipCacheRecord>& records) {
    records.clear();
    uint64_t pos = 0;
    auto fail = [&]() {
        records.clear();
        return false;
    };
    while (pos < size) {
        // The fixed part of a record is seven 32-bit fields, 28 bytes.
        if (size - pos < 28) {
            return fail();
        }
        const uint8_t* header = bytes + pos;
        LowMipCacheRecord record;
        if (readU32(header, 0) != LowMipCacheMagic) {
            return fail();
        }
        record.version = readU32(header, 4);
        record.width = readU32(header, 8);
        record.height = readU32(header, 12);
        record.dxgiFormat = readU32(header, 16);
        const uint32_t mipCount = readU32(header, 20);
        const uint32_t pathLength = readU32(header, 24);
        // Checked before the tables are located, so the table size, the path length and the shifts
        // by level number below all work with bounded values.
        if (record.version > 3 || mipCount == 0 || mipCount > MaxTextureMipLevels || pathLength > MaxLowMipPathLength ||
            record.width == 0 || record.height == 0 || record.width > MaxTextureDimension ||
            record.height > MaxTextureDimension) {
            return fail();
        }
        // Two tables of 32-bit values follow the fixed part, first the level sizes and then the
        // row pitches, which makes 8 bytes per level. With 3 levels they end at pos + 52, where
        // the path starts.
        const uint64_t tablesEnd = pos + 28 + 8ull * mipCount;
        if (tablesEnd + pathLength > size) {
            return fail();
        }
        // A format without a counterpart gives 0 here and the record is still kept.
        record.renderFormat = toRenderFormat(record.dxgiFormat);
        record.path.assign(reinterpret_cast<const char*>(bytes + tablesEnd), pathLength);
        std::replace(record.path.begin(), record.path.end(), '\\', '/');
        pos = tablesEnd + pathLength;
        for (uint32_t j = 0; j < mipCount; j++) {
            LowMipCacheLevel level;
            level.size = readU32(header, 28 + 4 * j);
            level.rowPitch = readU32(header, 28 + 4 * mipCount + 4 * j);
            level.width = std::max(1u, record.width >> j);
            level.height = std::max(1u, record.height >> j);
            // Aligned from the start of the buffer, not of the record: data that could begin at
            // 700 begins at 1024.
            level.dataOffset = roundUp(pos, 512);
            // The first test keeps the subtraction in the second from wrapping.
            if (level.dataOffset > size || level.size > size - level.dataOffset) {
                return fail();
            }
            // The GPU copy reads whole rows of texels or blocks at the stored pitch.
            uint32_t blockWidth = 1, blockHeight = 1;
            getDDSBlockExtent(record.dxgiFormat, blockWidth, blockHeight);
            if (uint64_t(level.rowPitch) * ceilDivide(level.height, blockHeight) > level.size) {
                return fail();
            }
            // The next level is aligned from here, but a following record begins right at this
            // byte, without padding.
            pos = level.dataOffset + level.size;
            record.memorySize += level.size;
            record.levels.push_back(level);
        }
        records.push_back(std::move(record));
    }
    return true;
}

} // namespace Prism
