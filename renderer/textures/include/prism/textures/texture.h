// The two records of the texture layer: a queued TMEM upload and a cached GPU texture.
#pragma once

#include "facet/render_interface.h"
#include "prism/hle/rdp_types.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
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
    std::string tmemName;    // debug names the cache gave `tmem` and `texture`; empty for
    std::string textureName; // replacement images

    // Create `texture`, fill a new upload buffer (put into `uploadResource`; made from `pool`
    // under `poolMutex` when a pool is given) and record a barrier to copy destination and the
    // copies on `commandList`. The caller executes the list and keeps the buffer until then.
    void setRGBA8(facet::RenderDevice* device, facet::RenderCommandList* commandList, const uint8_t* pixels,
                  uint32_t width, uint32_t height, uint32_t rowPitch,
                  std::unique_ptr<facet::RenderBuffer>& uploadResource, facet::RenderPool* pool = nullptr,
                  std::mutex* poolMutex = nullptr);
    // False when the file is not an uploadable 2D DDS texture (see computeDDSUploadLayout).
    bool setDDS(facet::RenderDevice* device, facet::RenderCommandList* commandList, const uint8_t* bytes, size_t size,
                std::unique_ptr<facet::RenderBuffer>& uploadResource, facet::RenderPool* pool = nullptr,
                std::mutex* poolMutex = nullptr);
};

} // namespace Prism
