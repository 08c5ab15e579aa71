// The two records of the texture layer: a queued TMEM upload and a cached GPU texture.
#pragma once

#include "facet/render_interface.h"
#include "prism/hle/rdp_types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Prism {

struct TextureUpload {
    uint64_t hash = 0;
    uint64_t creationFrame = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    LoadTile loadTile;
    std::vector<uint8_t> bytesTMEM; // empty, or the whole 4096 bytes
    bool decodeTMEM = false;
};

// One GPU texture of the cache. Owns both GPU textures and its byte copy.
struct Texture {
    uint64_t creationFrame = 0;
    std::unique_ptr<facet::RenderTexture> texture; // decoded RGBA32 or the replacement image
    std::unique_ptr<facet::RenderTexture> tmem;    // R8_UINT copy of TMEM
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t tlut = 0;
    LoadTile loadTile;
    uint32_t mipmaps = 0;
    uint64_t memorySize = 0;
    std::vector<uint8_t> bytesTMEM;
    bool decodeTMEM = false;
};

} // namespace Prism
