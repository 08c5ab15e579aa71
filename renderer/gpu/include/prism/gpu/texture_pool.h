// A pool of scratch textures that hold framebuffer contents decoded from RDRAM, recycled by
// size. No lock: one thread at a time (the owner's, or the caller's under the owner's lock).
#pragma once

#include "prism/gpu/descriptor_sets.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Prism {

class RenderWorker;

struct PooledTexture {
    uint64_t id = 0;
    uint32_t depth = 0; // 1 when `texture` holds depth values
    uint32_t width = 0; // allocated size, a multiple of 32
    uint32_t height = 0;
    std::unique_ptr<facet::RenderTexture> texture;                     // R32_FLOAT for depth, else the colour format
    std::unique_ptr<facet::RenderTexture> auxTexture;                  // R8_UINT per-pixel change mask
    std::unique_ptr<PooledTextureMSDescriptorSet> sampleDescriptorSet; // shader-read bindings
    std::unique_ptr<PooledTextureDescriptorSet> writeDescriptorSet;    // general-layout bindings
    uint8_t inUse = 0;

    ~PooledTexture();
};

class TexturePool {
public:
    // An entry of that kind and size (rounded up to multiples of 32, at least 32 x 32), reused
    // when a free one exists, else created on the worker's device. Never null.
    PooledTexture* acquire(RenderWorker* worker, bool depth, uint32_t width, uint32_t height, bool usesHDR);
    PooledTexture* find(uint64_t id);
    void release(uint64_t id);
    void releaseAll();
    std::size_t size() const { return entries.size(); }

    // The allocated side for a requested one: the next multiple of 32, and at least 32.
    static uint32_t roundedSide(uint32_t side);

private:
    std::map<uint64_t, std::unique_ptr<PooledTexture>> entries;
    uint64_t nextId = 1;
};

} // namespace Prism
