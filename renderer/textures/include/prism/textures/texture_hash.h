// The versioned TMEM texture hash (versions 0 to 5) that keys the texture cache and texture-pack
// databases, and the raw hash of a TMEM byte range. Pure functions, callable from any thread.
#pragma once

#include "prism/hle/rdp_types.h"

#include <cstdint>

namespace Prism {

constexpr uint32_t TMEMSize = 4096;
constexpr uint32_t CurrentTextureHashVersion = 5;

// XXH3-64 of the texels (and palette entries) the tile covers in `tmem` (4096 bytes), followed by
// the size, TLUT and tile fields. Every read stays inside the 4096 bytes; positions past the end
// hash as zero bytes. `tlut` is 0, 0x8000 (RGBA16) or 0xC000 (IA16); any non-zero value counts
// as a palette.
uint64_t hashTMEMTexture(const uint8_t* tmem, const LoadTile& tile, uint16_t width, uint16_t height, uint32_t tlut,
                         uint32_t version);

// XXH3-64 of tmem[offset, offset + size) followed by offset and size as little-endian u16. The
// range is clamped to the 4096 bytes first; the clamped values are the ones hashed.
uint64_t hashTMEMRange(const uint8_t* tmem, uint32_t offset, uint32_t size);

} // namespace Prism
