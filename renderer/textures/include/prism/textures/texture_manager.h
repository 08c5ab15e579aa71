// The display-list state's registry of texture hashes handed to the texture cache, and the
// texture dumps written while dumping is on. Display-list thread only.
#pragma once

#include "prism/hle/services.h"

#include <cstdint>
#include <filesystem>
#include <set>

namespace Prism {

// The part of the texture cache that takes TMEM uploads.
class TextureUploadQueue : public TextureCacheInterface {
public:
    // Queues a texture; `bytes` (null or `byteCount` bytes, at most 4096) are copied.
    virtual void queueGPUUploadTMEM(uint64_t hash, uint64_t creationFrame, const uint8_t* bytes, size_t byteCount,
                                    uint32_t width, uint32_t height, uint32_t tlut, const LoadTile& loadTile,
                                    bool decodeTMEM) = 0;
};

class TextureManager final : public TextureManagerInterface {
public:
    // Hashes the tile at version 5 and queues its decode when new; dumps it when dumping is on.
    uint64_t addTileTexture(State& state, const LoadTile& tile, TextureCacheInterface* cache, uint64_t frame,
                            uint16_t width, uint16_t height, uint32_t tlut);
    uint64_t addRAMTexture(State& state, const LoadTile& tile, TextureCacheInterface* cache, uint64_t frame,
                           uint16_t width, uint16_t height, uint32_t tlut) override {
        return addTileTexture(state, tile, cache, frame, width, height, tlut);
    }
    uint64_t hashTMEM(State& state, const LoadTile& tile, TextureCacheInterface* cache, uint64_t frame, uint32_t offset,
                      uint32_t size, uint16_t width, uint16_t height, uint32_t tlut) override;
    void addTMEMTexture(State& state, TextureCacheInterface* cache, uint64_t frame, uint16_t width, uint16_t height,
                        uint64_t hash) override;
    void removeHashes(const std::vector<uint64_t>& hashes);
    // Writes the dump files of a texture once per dumping session; unopenable files are skipped.
    void dumpTexture(uint64_t hash, const State& state, const LoadTile& tile, uint16_t width, uint16_t height,
                     uint32_t tlut);

    void startDumping(const std::filesystem::path& folder);
    void stopDumping() { dumpFolder.clear(); }
    bool isDumping() const { return !dumpFolder.empty(); }

    std::set<uint64_t> knownHashes;
    std::set<uint64_t> dumpedHashes;

private:
    std::filesystem::path dumpFolder;
};

} // namespace Prism
