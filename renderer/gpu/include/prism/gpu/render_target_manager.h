// The render target manager, which owns every render target and finds one by a small key, and
// the framebuffer storage cache, which keeps one framebuffer per colour and depth pairing. No
// locks: callers serialise their use.
#pragma once

#include "prism/gpu/multisampling.h"
#include "prism/gpu/render_target.h"

#include "facet/render_interface.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Prism {

// 16 bytes, hashed as they lie in memory.
struct RenderTargetKey {
    uint32_t address = 0; // RDRAM address
    uint32_t width = 0;   // game pixels
    uint32_t siz = 0;     // pixel-size code
    uint32_t usage = 0;   // 1 colour, 2 depth, 0 none

    RenderTargetKey() = default;
    RenderTargetKey(uint32_t address, uint32_t width, uint32_t siz, uint32_t usage)
        : address(address), width(width), siz(siz), usage(usage) {}
    bool isEmpty() const { return usage == 0 || width == 0; }
    uint64_t hash() const;
};
static_assert(sizeof(RenderTargetKey) == 16);

class RenderTargetManager {
public:
    // The override of the key unless `skipOverride`, else the owned target, created empty on
    // first use. Never null.
    RenderTarget* get(const RenderTargetKey& key, bool skipOverride = false);
    // `target` is not owned and must outlive the override.
    void setOverride(const RenderTargetKey& key, RenderTarget* target);
    void removeOverride(const RenderTargetKey& key);
    void setMultisampling(const Multisampling& record) { multisampling = record; }
    void setUsesHDR(bool flag) { usesHDR = flag; }
    // Deletes every owned target; overrides stay.
    void destroyAll() { targets.clear(); }

    std::unordered_map<uint64_t, std::unique_ptr<RenderTarget>> targets;
    std::unordered_map<uint64_t, RenderTarget*> overrides;
    Multisampling multisampling;
    bool usesHDR = false;
};

// 36 bytes: colour key, depth key (zero when none), override tag.
struct FramebufferStorageKey {
    RenderTargetKey colorKey;
    RenderTargetKey depthKey;
    uint32_t overrideTag = 0;

    uint64_t hash() const;
};
static_assert(sizeof(FramebufferStorageKey) == 36);

struct FramebufferStorage {
    FramebufferStorageKey key;
    RenderTarget* colorTarget = nullptr; // not owned
    RenderTarget* depthTarget = nullptr; // not owned
    std::unique_ptr<facet::RenderFramebuffer> framebuffer;
    std::unique_ptr<facet::RenderFramebuffer> framebufferDepthReadOnly; // only with a depth texture
    uint64_t colorGeneration = 0;
    uint64_t depthGeneration = 0;
};

class FramebufferStorageCache {
public:
    // `device` is not owned and must outlive the cache.
    explicit FramebufferStorageCache(facet::RenderDevice* device) : device(device) {}

    // The storage of the key, rebuilt when either target differs from the recorded one or has
    // recreated its texture since. The reference stays valid until the entry is removed.
    FramebufferStorage& get(const FramebufferStorageKey& key, RenderTarget* colorTarget, RenderTarget* depthTarget);
    void reset() { storages.clear(); }
    // Erases every storage that binds `target`.
    void removeTarget(const RenderTarget* target);
    std::size_t size() const { return storages.size(); }

    // Stale rebuilds of this process; only the first 20 are reported.
    static int staleRebuildCount();

    facet::RenderDevice* device;
    std::unordered_map<uint64_t, FramebufferStorage> storages;
};

} // namespace Prism
