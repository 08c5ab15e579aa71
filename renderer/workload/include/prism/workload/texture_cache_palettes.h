// Palettes of reinterpretations taken from the texture cache: the TMEM copy of the texture
// cached under the palette's hash. Header-only so that only a library that links the texture
// cache (and includes this file) depends on it. Call while holding the cache's deferred-deletion
// lock, so the texture outlives the recorded work.
#pragma once

#include "prism/framebuffers/framebuffer_manager.h"
#include "prism/textures/texture_cache.h"

namespace Prism {

class TextureCachePalettes : public PaletteTextureSource {
public:
    // `cache` is not owned and must outlive this object.
    explicit TextureCachePalettes(TextureCache* cache) : cache(cache) {}

    facet::RenderTexture* usePaletteTexture(uint64_t hash, uint64_t frame) override {
        uint32_t index = 0;
        if (cache == nullptr || !cache->useTextureIndex(hash, frame, index)) {
            return nullptr;
        }
        Texture* texture = cache->getTexture(index);
        return texture != nullptr ? texture->tmem.get() : nullptr;
    }

private:
    TextureCache* cache;
};

} // namespace Prism
