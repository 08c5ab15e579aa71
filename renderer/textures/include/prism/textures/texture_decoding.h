// Decoding of replacement image files and low-mip cache files into upload layouts: the DDS
// header with its format tables, the RGBA8 upload layout, and the records of
// "prism-low-mip-cache.bin". Every size is checked against the file's bytes; pure functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Prism {

// Limits on what a pack file may ask for.
constexpr uint32_t MaxTextureDimension = 16384;
// Bytes a texture-pack image may take once decoded; larger ones are refused.
constexpr uint64_t MaxDecodedTextureBytes = 64ull << 20;
constexpr uint32_t MaxTextureMipLevels = 15; // a 16384-texel side has 15 levels

struct DDSTextureInfo {
    enum Type : uint8_t { Texture1D = 0, Texture2D = 1, Texture3D = 2, Cube = 3 };

    uint32_t format = 0; // DXGI format number
    uint8_t type = Texture2D;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t mipCount = 1;
    uint32_t arraySize = 1;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
    uint32_t bitsPerPixelOrBlock = 0;
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    bool compressed = false;
    bool srgb = false;
    uint32_t headerSize = 128;
};

// Decodes the header; returns true when decoding FAILED (no magic, a short header, a legacy cube
// without all six faces, dimensions or a level count out of bounds).
bool decodeDDSHeader(const uint8_t* bytes, size_t size, DDSTextureInfo& info);
void getDDSBlockExtent(uint32_t dxgiFormat, uint32_t& blockWidth, uint32_t& blockHeight);
uint32_t toRenderFormat(uint32_t dxgiFormat); // 0 when there is none
bool isDXGIFormatSRGB(uint32_t dxgiFormat);
uint32_t getDXGIBitsPerPixel(uint32_t dxgiFormat);

// One level of an upload buffer and where its bytes come from.
struct TextureLevelLayout {
    uint64_t offset = 0;       // in the upload buffer, a multiple of 512
    uint32_t rowBytes = 0;     // bytes of one row of texels or blocks
    uint32_t alignedRow = 0;   // rowBytes rounded up to 256
    uint32_t rows = 0;         // rows copied from the file
    uint64_t sourceOffset = 0; // in the file
    uint32_t width = 0;        // of the GPU copy region
    uint32_t height = 0;
    uint32_t rowWidth = 0; // footprint row width in texels
};

struct DDSUploadLayout {
    uint32_t renderFormat = 0;
    uint32_t width = 0; // rounded up to whole blocks
    uint32_t height = 0;
    std::vector<TextureLevelLayout> levels;
    uint64_t totalBytes = 0;
};

// The upload layout of a DDS file; false when the header fails, the format has no render format,
// the texture is not 2D (volumes, cubes and 1D textures are refused), or a level reaches past
// the end of the file.
bool computeDDSUploadLayout(const uint8_t* bytes, size_t size, DDSUploadLayout& layout);

struct RGBA8UploadLayout {
    uint32_t alignedPitch = 0;
    uint64_t bufferSize = 0;
    uint32_t rowWidth = 0; // texels
};

RGBA8UploadLayout computeRGBA8UploadLayout(uint32_t height, uint32_t rowPitch);

struct LowMipCacheLevel {
    uint64_t dataOffset = 0; // in the file, a multiple of 512
    uint32_t size = 0;
    uint32_t rowPitch = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct LowMipCacheRecord {
    uint32_t version = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t dxgiFormat = 0;
    uint32_t renderFormat = 0;
    std::string path; // "/" separators
    std::vector<LowMipCacheLevel> levels;
    uint64_t memorySize = 0;
};

constexpr uint32_t LowMipCacheMagic = 0x434D4F4C; // "LOMC"
constexpr uint32_t MaxLowMipPathLength = 4096;

// Reads every record of a low-mip cache file. False when any record has a bad magic or a version
// above 3, or reaches past the end of the file; `records` is then empty.
bool parseLowMipCache(const uint8_t* bytes, size_t size, std::vector<LowMipCacheRecord>& records);

} // namespace Prism
