// Texture pool: size-keyed reuse of decode targets and their two descriptor sets.
#include "prism/gpu/texture_pool.h"

#include "prism/gpu/render_worker.h"

namespace Prism {

PooledTexture::~PooledTexture() {
    // The sets refer to the textures: release them first.
    sampleDescriptorSet.reset();
    writeDescriptorSet.reset();
    auxTexture.reset();
    texture.reset();
}

// Rounds up to a multiple of 32 so that requests of nearly the same size share an entry: 1 to 32
// give 32, 33 gives 64, and 320 stays 320.
uint32_t TexturePool::roundedSide(uint32_t side) {
    // A 0 x 0 texture is not allowed: an empty request gets the smallest size.
    if (side == 0) {
        side = 1;
    }
    return ((side - 1) & ~31u) + 32;
}

// Hands out a free entry of the same kind and rounded size, or builds one. The pool keeps
// ownership, and the entry stays taken until release() or releaseAll(). A reused entry keeps its
// id, textures and descriptor sets, and nothing here clears its old pixels.
PooledTexture* TexturePool::acquire(RenderWorker* worker, bool depth, uint32_t width, uint32_t height, bool usesHDR) {
    const uint32_t w = roundedSide(width);
    const uint32_t h = roundedSide(height);
    const uint32_t depthFlag = depth ? 1 : 0;
    for (auto& [id, entry] : entries) {
        if (!entry->inUse && entry->depth == depthFlag && entry->width == w && entry->height == h) {
            entry->inUse = 1;
            return entry.get();
        }
    }
    auto entry = std::make_unique<PooledTexture>();
    entry->id = nextId++;
    entry->depth = depthFlag;
    entry->width = w;
    entry->height = h;
    entry->inUse = 1;

    facet::RenderDevice* device = worker->device;
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    desc.width = w;
    desc.height = h;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.flags = facet::RenderTextureFlag::STORAGE | facet::RenderTextureFlag::UNORDERED_ACCESS;
    // Depth is held in a plain float format because shaders write it through a storage binding.
    desc.format = depth ? facet::RenderFormat::R32_FLOAT
                        : (usesHDR ? facet::RenderFormat::R16G16B16A16_UNORM : facet::RenderFormat::R8G8B8A8_UNORM);
    entry->texture = device->createTexture(desc);
    // Only the format changes, so the auxiliary texture has the same size and flags as the main
    // one.
    desc.format = facet::RenderFormat::R8_UINT;
    entry->auxTexture = device->createTexture(desc);

    entry->sampleDescriptorSet = std::make_unique<PooledTextureMSDescriptorSet>(device);
    entry->writeDescriptorSet = std::make_unique<PooledTextureDescriptorSet>(device);
    const auto read = facet::RenderTextureLayout::SHADER_READ;
    const auto general = facet::RenderTextureLayout::GENERAL;
    // The colour and depth slots get the same texture, so one set layout serves both kinds of
    // entry.
    if (facet::RenderDescriptorSet* set = entry->sampleDescriptorSet->get()) {
        set->setTexture(entry->sampleDescriptorSet->gColor, entry->texture.get(), read);
        set->setTexture(entry->sampleDescriptorSet->gDepth, entry->texture.get(), read);
        set->setTexture(entry->sampleDescriptorSet->gBoolean, entry->auxTexture.get(), read);
    }
    // These are the same textures as above but in the GENERAL layout. No transition is recorded
    // here, so the user must move them between the two layouts.
    if (facet::RenderDescriptorSet* set = entry->writeDescriptorSet->get()) {
        set->setTexture(entry->writeDescriptorSet->gOutputChangeColor, entry->texture.get(), general);
        set->setTexture(entry->writeDescriptorSet->gOutputChangeDepth, entry->texture.get(), general);
        set->setTexture(entry->writeDescriptorSet->gOutputChangeBoolean, entry->auxTexture.get(), general);
    }
    // Taken before the move below empties `entry`.
    PooledTexture* result = entry.get();
    entries.emplace(result->id, std::move(entry));
    return result;
}

PooledTexture* TexturePool::find(uint64_t id) {
    const auto it = entries.find(id);
    return it == entries.end() ? nullptr : it->second.get();
}

// Only clears the flag: the textures live on, and the next acquire() may return them at once. An
// unknown id is ignored.
void TexturePool::release(uint64_t id) {
    if (PooledTexture* entry = find(id)) {
        entry->inUse = 0;
    }
}

void TexturePool::releaseAll() {
    for (auto& [id, entry] : entries) {
        entry->inUse = 0;
    }
}

} // namespace Prism
