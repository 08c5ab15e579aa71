// Render target lookup by key, overrides, and the framebuffer storage cache.
#include "prism/gpu/render_target_manager.h"

#include <xxhash.h>

#include <cstdio>

namespace Prism {

namespace {

int staleCounter = 0; // shared by every cache of the process

} // namespace

// Hashes the raw bytes of the key, so every field and any padding takes part. Two keys count as
// equal only when their whole storage matches byte for byte, a rule that new fields must keep.
uint64_t RenderTargetKey::hash() const {
    return XXH3_64bits(this, sizeof(*this));
}

uint64_t FramebufferStorageKey::hash() const {
    return XXH3_64bits(this, sizeof(*this));
}

// An override wins over the manager's own target unless skipOverride is set. Otherwise the target
// is made on first request, with the multisampling and usesHDR values held at that moment. The
// manager keeps ownership of what it makes.
RenderTarget* RenderTargetManager::get(const RenderTargetKey& key, bool skipOverride) {
    const uint64_t h = key.hash();
    if (!skipOverride) {
        const auto it = overrides.find(h);
        if (it != overrides.end()) {
            return it->second;
        }
    }
    std::unique_ptr<RenderTarget>& target = targets[h];
    if (!target) {
        target = std::make_unique<RenderTarget>(key.address, key.usage, multisampling, usesHDR);
    }
    return target.get();
}

// Stores the bare pointer without taking ownership, so the target has to outlive its entry. A null
// override still counts: get() tests for presence and would return null.
void RenderTargetManager::setOverride(const RenderTargetKey& key, RenderTarget* target) {
    overrides[key.hash()] = target;
}

void RenderTargetManager::removeOverride(const RenderTargetKey& key) {
    overrides.erase(key.hash());
}

int FramebufferStorageCache::staleRebuildCount() {
    return staleCounter;
}

FramebufferStorage& FramebufferStorageCache::get(const FramebufferStorageKey& key, RenderTarget* colorTarget,
                                                 RenderTarget* depthTarget) {
    FramebufferStorage& storage = storages[key.hash()];
    if (storage.colorTarget != nullptr || storage.depthTarget != nullptr) {
        // The same pointer is not enough for a hit. If the entry recorded color generation 3 and
        // the target is now at 4, the framebuffers are rebuilt.
        const bool stale = storage.colorTarget != colorTarget || storage.depthTarget != depthTarget ||
                           (colorTarget != nullptr && colorTarget->generation != storage.colorGeneration) ||
                           (depthTarget != nullptr && depthTarget->generation != storage.depthGeneration);
        if (!stale) {
            return storage;
        }
        const int previous = staleCounter++;
        // Limits the log to the first 20 rebuilds, while the counter keeps counting.
        if (previous < 20) {
            std::fprintf(stderr, "[jtn][fbcache] STALE framebuffer storage detected - rebuilding (hit #%d)\n",
                         staleCounter);
        }
    }
    storage.key = key;
    storage.colorTarget = colorTarget;
    storage.depthTarget = depthTarget;
    storage.colorGeneration = colorTarget != nullptr ? colorTarget->generation : 0;
    storage.depthGeneration = depthTarget != nullptr ? depthTarget->generation : 0;
    storage.framebuffer.reset();
    storage.framebufferDepthReadOnly.reset();

    // The descriptor points at this local array, so it has to stay in scope for both
    // createFramebuffer calls.
    const facet::RenderTexture* colors[1] = {};
    facet::RenderFramebufferDesc desc;
    if (colorTarget != nullptr && colorTarget->texture) {
        colors[0] = colorTarget->texture.get();
        desc.colorAttachments = colors;
        desc.colorAttachmentsCount = 1;
    }
    const facet::RenderTexture* depthTexture =
        depthTarget != nullptr && depthTarget->texture ? depthTarget->texture.get() : nullptr;
    desc.depthAttachment = depthTexture;
    // Without a color or depth texture both framebuffers stay null, and callers get the entry in
    // that state.
    if (desc.colorAttachmentsCount > 0 || depthTexture != nullptr) {
        storage.framebuffer = device->createFramebuffer(desc);
        if (depthTexture != nullptr) {
            desc.depthAttachmentReadOnly = true;
            storage.framebufferDepthReadOnly = device->createFramebuffer(desc);
        }
    }
    return storage;
}

// Compares addresses only and never dereferences the target. Passing null would drop each entry
// that lacks a color or depth target.
void FramebufferStorageCache::removeTarget(const RenderTarget* target) {
    for (auto it = storages.begin(); it != storages.end();) {
        if (it->second.colorTarget == target || it->second.depthTarget == target) {
            it = storages.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace Prism
