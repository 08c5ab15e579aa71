// A framebuffer as the framebuffer manager keeps it: the display-list state's record (its RDRAM
// range, pixel size, what last wrote it and when) plus the range's end, the workload's largest
// height, the native target that moves its bytes to and from the GPU, and the staging copy of
// its rows in console byte order. Owned by one manager and used on that manager's thread.
#pragma once

#include "prism/framebuffers/native_target.h"
#include "prism/hle/framebuffer.h"

#include <cstdint>
#include <vector>

namespace Prism {

class RenderTarget;
class RenderWorker;
class ShaderLibrary;
class TexturePool;
struct PooledTexture;

// Index of the largest of four dither-pattern counters, the first on ties; 0 when all are 0.
uint32_t dominantDitherPattern(const uint32_t counts[4]);

struct TrackedFramebuffer : Framebuffer {
    uint32_t addressEnd = 0; // addressStart + rowBytes(width) x height, at most UINT32_MAX
    uint32_t maxHeight = 0;  // largest height asked for in the current workload
    uint32_t heldEnd = 0;    // addressStart + rowBytes(width) x heldHeight, at most UINT32_MAX
    NativeTarget nativeTarget;
    std::vector<uint8_t> ramBytes; // staging rows in console order; only grows

    // (width << siz) >> 1 in 32-bit arithmetic: 4-bit rows hold two pixels a byte.
    uint32_t rowBytes(uint32_t w) const { return (w << siz) >> 1; }
    bool overlaps(uint32_t start, uint32_t end) const { return start < addressEnd && addressStart < end; }
    bool holds(uint32_t start, uint32_t end) const { return start < heldEnd && addressStart < end; }
    void letGoOfHeldRows() {
        heldHeight = height;
        heldEnd = addressEnd;
    }
    void clearChangeFlags() { widthChanged = sizeChanged = overwritten = 0; }
    void addCounters(const uint32_t counts[4]);
    uint32_t dominantDitherPattern() const { return Prism::dominantDitherPattern(ditherPatternCounts); }

    // Uploads `rows` rows of host RDRAM bytes (`host` holds guest offsets [hostStart, hostStart +
    // hostSize)) starting at addressStart into a fresh pool texture, without comparison. Null when
    // the image is empty. usage 2 asks for a depth texture.
    PooledTexture* copyRAMToTexture(RenderWorker* worker, TexturePool& pool, uint32_t usage, uint8_t fmt,
                                    const uint8_t* host, uint64_t hostStart, uint64_t hostSize, uint32_t rows,
                                    const ShaderLibrary* shaderLibrary);
    // The same from the chunk stored under `pairIndex` for row `rowStart`; only the rows the chunk
    // holds are taken. Null when there is no such chunk.
    PooledTexture* copyStoredRAMToTexture(RenderWorker* worker, const RAMChangeStore& store, TexturePool& pool,
                                          uint32_t usage, uint8_t fmt, uint32_t pairIndex, uint32_t rowStart,
                                          uint32_t rowCount, const ShaderLibrary* shaderLibrary);
    // Uploads `rows` rows of RDRAM into `texture`, comparing with the previous upload; returns the
    // pixels that changed (width x rows when there was nothing to compare with). Without a worker
    // only the staging copy is made and width x rows is returned.
    uint32_t copyRAMToTextureAndCount(RenderWorker* worker, PooledTexture* texture, const uint8_t* rdram,
                                      uint64_t rdramSize, uint32_t rows, uint8_t fmt,
                                      const ShaderLibrary* shaderLibrary);
    // Records the encoding of rows [rowStart, rowEnd) of `target` into a read-back slot.
    void copyTextureToRAM(RenderWorker* worker, RenderTarget* target, uint32_t w, uint32_t rowStart, uint32_t rowEnd,
                          uint8_t fmt, uint32_t ditherRandomSeed, const ShaderLibrary* shaderLibrary);
    // After the GPU work completed: writes those rows from the next read-back slot into host
    // RDRAM (`rdramSize` bytes) at this framebuffer's address. Bytes outside RDRAM are dropped.
    // False when no slot was pending.
    bool copyNativeRowsToRAM(uint8_t* rdram, uint64_t rdramSize, uint32_t w, uint32_t rowStart, uint32_t rowEnd);

private:
    // Converts `rows` rows of host bytes from guest offset `address` on into `ramBytes`; returns
    // the byte count.
    uint32_t stageRows(const uint8_t* host, uint64_t hostStart, uint64_t hostSize, uint64_t address, uint32_t rows);
    PooledTexture* uploadRows(RenderWorker* worker, TexturePool& pool, uint32_t usage, uint8_t fmt, const uint8_t* host,
                              uint64_t hostStart, uint64_t hostSize, uint64_t address, uint32_t rows,
                              const ShaderLibrary* shaderLibrary);
};

} // namespace Prism
