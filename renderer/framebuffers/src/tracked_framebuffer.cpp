// Framebuffer records: dither counters, staging of RDRAM rows and the round trips through the
// native target.
#include "prism/framebuffers/tracked_framebuffer.h"

#include "prism/framebuffers/byte_order.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/texture_pool.h"

#include <algorithm>

namespace Prism {

// Adds to the running totals, so the dominant pattern reflects every call so far and not just the
// latest counts.
void TrackedFramebuffer::addCounters(const uint32_t counts[4]) {
    for (int i = 0; i < 4; i++) {
        ditherPatternCounts[i] += counts[i];
    }
}

uint32_t dominantDitherPattern(const uint32_t counts[4]) {
    uint32_t best = 0;
    for (uint32_t i = 1; i < 4; i++) {
        // The strict comparison lets the lowest index win a tie: {0, 5, 5, 1} gives 1, and all
        // zeros give 0.
        if (counts[i] > counts[best]) {
            best = i;
        }
    }
    return best;
}

// Fills ramBytes with rows in console byte order and returns the byte count, capped to fit 32
// bits. The buffer only grows, so bytes past the returned count may be left from an earlier use.
// Addresses outside the host span read as 0.
uint32_t TrackedFramebuffer::stageRows(const uint8_t* host, uint64_t hostStart, uint64_t hostSize, uint64_t address,
                                       uint32_t rows) {
    const uint64_t n = std::min<uint64_t>(uint64_t(rows) * rowBytes(width), UINT32_MAX);
    if (ramBytes.size() < n) {
        ramBytes.resize(n, 0);
    }
    readConsoleBytes(host, hostStart, hostSize, address, n, ramBytes.data());
    return uint32_t(n);
}

PooledTexture* TrackedFramebuffer::copyRAMToTexture(RenderWorker* worker, TexturePool& pool, uint32_t usage,
                                                    uint8_t fmt, const uint8_t* host, uint64_t hostStart,
                                                    uint64_t hostSize, uint32_t rows,
                                                    const ShaderLibrary* shaderLibrary) {
    return uploadRows(worker, pool, usage, fmt, host, hostStart, hostSize, addressStart, rows, shaderLibrary);
}

PooledTexture* TrackedFramebuffer::uploadRows(RenderWorker* worker, TexturePool& pool, uint32_t usage, uint8_t fmt,
                                              const uint8_t* host, uint64_t hostStart, uint64_t hostSize,
                                              uint64_t address, uint32_t rows, const ShaderLibrary* shaderLibrary) {
    // Checked before the pool is asked for a texture, so these early exits have nothing to give
    // back.
    if (worker == nullptr || width == 0 || rows == 0 || rowBytes(width) == 0) {
        return nullptr;
    }
    PooledTexture* texture = pool.acquire(worker, usage == UsageDepth, width, rows, shaderLibrary->usesHDR);
    stageRows(host, hostStart, hostSize, address, rows);
    const uint32_t pixels =
        nativeTarget.copyRAMToTexture(worker, texture, width, rows, siz, fmt, ramBytes.data(), true, shaderLibrary);
    // Zero pixels means the upload failed, and the texture goes back to the pool because the
    // caller gets no pointer to release it with.
    if (pixels == 0) {
        pool.release(texture->id);
        return nullptr;
    }
    return texture;
}

// Uploads rows from a stored RAM change instead of live RDRAM. The chunk is looked up by pair
// index and by the guest address of the first row, and null comes back when there is none.
PooledTexture* TrackedFramebuffer::copyStoredRAMToTexture(RenderWorker* worker, const RAMChangeStore& store,
                                                          TexturePool& pool, uint32_t usage, uint8_t fmt,
                                                          uint32_t pairIndex, uint32_t rowStart, uint32_t rowCount,
                                                          const ShaderLibrary* shaderLibrary) {
    const uint32_t r = rowBytes(width);
    const uint64_t address = uint64_t(addressStart) + uint64_t(rowStart) * r;
    // The store is searched with a 32-bit address, so a larger one is refused rather than cut down
    // to a wrong match.
    if (r == 0 || address > UINT32_MAX) {
        return nullptr;
    }
    const RAMChangeStore::Entry* entry = store.find(pairIndex, uint32_t(address));
    if (entry == nullptr) {
        return nullptr;
    }
    // A chunk can be shorter than the rows asked for: take the rows it holds, the last one padded.
    const uint32_t held = uint32_t((uint64_t(entry->size) + r - 1) / r);
    const uint32_t rows = std::min(rowCount, held);
    return uploadRows(worker, pool, usage, fmt, store.data(*entry), entry->address, entry->size, address, rows,
                      shaderLibrary);
}

uint32_t TrackedFramebuffer::copyRAMToTextureAndCount(RenderWorker* worker, PooledTexture* texture,
                                                      const uint8_t* rdram, uint64_t rdramSize, uint32_t rows,
                                                      uint8_t fmt, const ShaderLibrary* shaderLibrary) {
    // Staging comes before the worker check, so ramBytes is filled even without a GPU; the count
    // returned then is simply the full pixel count. The host span starts at 0 because rdram begins
    // at guest address 0.
    stageRows(rdram, 0, rdramSize, addressStart, rows);
    if (worker == nullptr || texture == nullptr) {
        return width * rows;
    }
    return nativeTarget.copyRAMToTexture(worker, texture, width, rows, siz, fmt, ramBytes.data(), false, shaderLibrary);
}

// Hands the rows to the native target and writes nothing to RDRAM itself; copyNativeRowsToRAM does
// that from what the native target can read back.
void TrackedFramebuffer::copyTextureToRAM(RenderWorker* worker, RenderTarget* target, uint32_t w, uint32_t rowStart,
                                          uint32_t rowEnd, uint8_t fmt, uint32_t ditherRandomSeed,
                                          const ShaderLibrary* shaderLibrary) {
    nativeTarget.copyTextureToRAM(worker, target, w, rowStart, rowEnd, siz, fmt, dominantDitherPattern(),
                                  ditherRandomSeed, shaderLibrary);
}

// Writes native rows back to guest memory. When readRows fails, it returns false and leaves RDRAM
// untouched.
bool TrackedFramebuffer::copyNativeRowsToRAM(uint8_t* rdram, uint64_t rdramSize, uint32_t w, uint32_t rowStart,
                                             uint32_t rowEnd) {
    // The row size comes from w, not from the record's own width, so w also sets where rowStart
    // lands: at 320 pixels and siz 2, row 10 begins 6400 bytes after addressStart.
    const uint64_t r = (uint64_t(w) << siz) >> 1;
    const uint64_t n = rowEnd > rowStart ? uint64_t(rowEnd - rowStart) * r : 0;
    // The upload path stages into this same buffer, so rows staged earlier don't survive this
    // call.
    std::vector<uint8_t>& scratch = ramBytes;
    if (scratch.size() < n) {
        scratch.resize(n, 0);
    }
    if (!nativeTarget.readRows(rowStart, rowEnd, w, siz, scratch.data())) {
        return false;
    }
    writeConsoleBytes(rdram, rdramSize, uint64_t(addressStart) + uint64_t(rowStart) * r, scratch.data(), n);
    return true;
}

} // namespace Prism
