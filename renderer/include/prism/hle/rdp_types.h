// RDP-side records shared by the RDP state, the workload and the texture code: image
// descriptions, tile descriptors, alignment records and TMEM load operations.
#pragma once

#include <cstdint>
#include <limits>

namespace Prism {

// An image in RDRAM: colour, depth or texture.
struct ImageDescription {
    uint32_t address = 0; // RDRAM byte address
    uint8_t fmt = 0;      // texel format; 0 is RGBA
    uint8_t siz = 0;      // 0 = 4, 1 = 8, 2 = 16, 3 = 32 bits per texel
    uint16_t width = 0;   // texels

    uint32_t rowBytes() const { return (static_cast<uint32_t>(width) << siz) >> 1; }
    bool operator==(const ImageDescription&) const = default;
};

// One of the eight RDP tile descriptors.
struct LoadTile {
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t line = 0; // TMEM row stride in 64-bit words
    uint16_t tmem = 0; // TMEM start in 64-bit words
    uint8_t palette = 0;
    uint8_t cms = 0;
    uint8_t cmt = 0;
    uint8_t masks = 0;
    uint8_t maskt = 0;
    uint8_t shifts = 0;
    uint8_t shiftt = 0;
    uint16_t uls = 0; // tile rectangle, 10.2 fixed point
    uint16_t ult = 0;
    uint16_t lrs = 0;
    uint16_t lrt = 0;

    bool operator==(const LoadTile&) const = default;
};

// Places rectangles and scissors relative to the colour image's edges.
struct ExtendedAlignment {
    static constexpr uint16_t noOrigin = 0x800;

    uint16_t leftOrigin = noOrigin;
    uint16_t rightOrigin = noOrigin;
    int32_t ulxOffset = 0; // quarter pixels
    int32_t ulyOffset = 0;
    int32_t lrxOffset = 0;
    int32_t lryOffset = 0;
    int32_t minX = std::numeric_limits<int32_t>::min(); // bounds, quarter pixels
    int32_t minY = std::numeric_limits<int32_t>::min();
    int32_t maxX = std::numeric_limits<int32_t>::max();
    int32_t maxY = std::numeric_limits<int32_t>::max();

    bool operator==(const ExtendedAlignment&) const = default;
};

// One TMEM load command as recorded in the workload, replayed at full sync.
struct LoadOperation {
    enum Type : uint32_t { Tile = 0, Block = 1, TLUT = 2 };

    uint32_t type = Tile;
    LoadTile tile;            // the descriptor after the command stored its rectangle
    ImageDescription texture; // the texture image at the time of the command
    struct {
        uint8_t tile = 0;
        uint16_t uls = 0;
        uint16_t ult = 0;
        uint16_t lrs = 0;
        uint16_t lrt = 0; // dxt for a block load
    } operation;
};

} // namespace Prism
