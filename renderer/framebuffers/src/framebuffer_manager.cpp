// Framebuffer manager: the registry of framebuffers, RDRAM change detection and RDRAM uploads.
#include "prism/framebuffers/framebuffer_manager.h"

#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/hle/workload.h"

#include <xxhash.h>

#include <algorithm>

namespace Prism {

FramebufferManager::FramebufferManager(uint64_t rdramSize) : rdramSize(rdramSize) {}

FramebufferManager::~FramebufferManager() {
    // Descriptor sets refer to tile-copy textures and framebuffers: release them first.
    reinterpretDescriptorSets.clear();
    tileCopies.clear();
    framebuffers.clear();
}

// ---- Registry ------------------------------------------------------------------------------------

TrackedFramebuffer* FramebufferManager::find(uint32_t address) {
    const auto it = framebuffers.find(address);
    return it == framebuffers.end() ? nullptr : it->second.get();
}

TrackedFramebuffer& FramebufferManager::get(uint32_t address, uint8_t siz, uint16_t width, uint32_t height) {
    std::unique_ptr<TrackedFramebuffer>& slot = framebuffers[address];
    if (slot == nullptr) {
        slot = std::make_unique<TrackedFramebuffer>();
    }
    TrackedFramebuffer& fb = *slot;
    fb.widthChanged = width != fb.width ? 1 : 0;
    fb.sizeChanged = siz != fb.siz ? 1 : 0;
    if (fb.widthChanged || fb.sizeChanged) {
        fb.maxHeight = height;
        fb.heldHeight = height;
        fb.loadedRows = 0;
    } else {
        fb.maxHeight = std::max(fb.maxHeight, height);
        // An image drawn over this one resets its target: it is cleared and refilled from RDRAM
        // down to this workload's height only, so the rows below are no longer held.
        fb.heldHeight = fb.overwritten ? fb.maxHeight : std::max(fb.heldHeight, height);
    }
    fb.height = fb.maxHeight;
    fb.siz = siz;
    fb.width = width;
    fb.addressStart = address;
    const uint64_t end = uint64_t(address) + uint64_t(fb.rowBytes(width)) * fb.height;
    fb.addressEnd = uint32_t(std::min<uint64_t>(end, UINT32_MAX));
    const uint64_t held = uint64_t(address) + uint64_t(fb.rowBytes(width)) * fb.heldHeight;
    fb.heldEnd = uint32_t(std::min<uint64_t>(held, UINT32_MAX));
    return fb;
}

TrackedFramebuffer* FramebufferManager::findMostRecentContaining(uint32_t start, uint32_t end) {
    // A range read from one framebuffer may run a few bytes on into the next one in RDRAM (a
    // tile load's last row is read whole words at a time): the framebuffers that hold the range's
    // first byte come first, whatever the others' stamps, and only when none does is the range
    // taken from the most recent one it overlaps. A framebuffer spans the rows its target holds,
    // those an earlier workload of the frame drew below the last one's included.
    TrackedFramebuffer* best = nullptr;
    bool bestHoldsStart = false;
    for (auto& [address, fb] : framebuffers) {
        if (!fb->holds(start, end)) {
            continue;
        }
        const bool holdsStart = fb->addressStart <= start;
        if (best == nullptr || (holdsStart && !bestHoldsStart) ||
            (holdsStart == bestHoldsStart && fb->modifiedStamp >= best->modifiedStamp)) {
            best = fb.get();
            bestHoldsStart = holdsStart;
        }
    }
    return best;
}

void FramebufferManager::markOverlapping(const Framebuffer& framebuffer, uint32_t start, uint32_t end) {
    for (auto& [address, fb] : framebuffers) {
        if (fb.get() == &framebuffer) {
            continue;
        }
        if (fb->overlaps(start, end)) {
            fb->overwritten = 1;
        } else if (fb->holds(start, end)) {
            // Drawn over only the rows held below the last workload's: those rows are now the other
            // image's, and this one would still be taken for them once it is drawn again.
            fb->letGoOfHeldRows();
        }
    }
}

void FramebufferManager::resetFramebufferFlags() {
    for (auto& [address, fb] : framebuffers) {
        fb->maxHeight = 0;
        std::fill(std::begin(fb->ditherPatternCounts), std::end(fb->ditherPatternCounts), 0u);
    }
}

void FramebufferManager::discardByAddress(const std::vector<uint32_t>& addresses) {
    for (const uint32_t address : addresses) {
        framebuffers.erase(address);
    }
}

void FramebufferManager::resetTracking() {
    texturePool.releaseAll();
    reinterpretations.clear();
    generation++;
}

TileCopy* FramebufferManager::findTileCopy(uint64_t id) {
    const auto it = tileCopies.find(id);
    return it == tileCopies.end() ? nullptr : &it->second;
}

void TileCopy::releaseTexture() {
    framebuffer.reset();
    texture.reset();
}

// ---- RDRAM change detection ------------------------------------------------------------------------

uint64_t FramebufferManager::hashRAM(const TrackedFramebuffer& fb, const uint8_t* rdram) const {
    const uint64_t start = std::min<uint64_t>(fb.addressStart, rdramSize);
    const uint64_t end = std::min<uint64_t>(start + fb.maxModifiedBytes, rdramSize);
    return XXH3_64bits(rdram + start, end - start);
}

void FramebufferManager::storeRAM(Workload& workload, const uint8_t* rdram, uint32_t pairIndex) {
    storeRAM(workload.ramChangeStore, rdram, pairIndex);
}

void FramebufferManager::storeRAM(RAMChangeStore& store, const uint8_t* rdram, uint32_t pairIndex) {
    for (auto& [address, fb] : framebuffers) {
        const uint64_t start = std::min<uint64_t>(fb->addressStart, rdramSize);
        const uint64_t end = std::min<uint64_t>(start + fb->maxModifiedBytes, rdramSize);
        store.add(pairIndex, fb->addressStart, rdram + start, uint32_t(end - start));
    }
}

void FramebufferManager::findModifiedRAM(const uint8_t* rdram, std::vector<Framebuffer*>& modified, bool update) {
    modified.clear();
    for (auto& [address, fb] : framebuffers) {
        const uint64_t hash = hashRAM(*fb, rdram);
        if (hash != fb->rdramHash) {
            modified.push_back(fb.get());
            if (update) {
                fb->rdramHash = hash;
            }
        }
    }
}

void FramebufferManager::hashTrackedRAM(const uint8_t* rdram) {
    for (auto& [address, fb] : framebuffers) {
        if (fb->maxHeight != 0 && fb->maxModifiedBytes != 0) {
            fb->rdramHash = hashRAM(*fb, rdram);
        }
    }
}

void FramebufferManager::uploadRAM(Workload& workload, const std::vector<Framebuffer*>& list, const uint8_t* rdram,
                                   bool discard, std::vector<FramebufferOperation>& operations,
                                   std::vector<uint32_t>& discards) {
    RenderWorker* worker = uploadContext.worker;
    TexturePool* pool = uploadContext.workloadTexturePool ? uploadContext.workloadTexturePool(workload) : nullptr;
    if (worker == nullptr || pool == nullptr || uploadContext.shaderLibrary == nullptr) {
        uploadRAM(nullptr, list, nullptr, rdram, discard, operations, discards, nullptr);
        return;
    }
    RenderWorkerExecution execution(worker);
    uploadRAM(worker, list, pool, rdram, discard, operations, discards, uploadContext.shaderLibrary);
}

void FramebufferManager::uploadRAM(RenderWorker* worker, const std::vector<Framebuffer*>& list, TexturePool* pool,
                                   const uint8_t* rdram, bool discard, std::vector<FramebufferOperation>& operations,
                                   std::vector<uint32_t>& discards, const ShaderLibrary* shaderLibrary) {
    // Appends: the caller's list may already hold operations of its pending pair.
    const bool gpu = worker != nullptr && pool != nullptr && shaderLibrary != nullptr;
    for (Framebuffer* base : list) {
        auto* fb = static_cast<TrackedFramebuffer*>(base);
        // Every row a load may be served from, those an earlier workload drew below the last
        // one's included: the processor's writes there reach the target, or give it up, as they
        // do in the last workload's rows.
        const uint32_t rows = fb->heldHeight;
        PooledTexture* texture = nullptr;
        if (gpu) {
            texture =
                pool->acquire(worker, fb->format == Framebuffer::depthFormat, fb->width, rows, shaderLibrary->usesHDR);
        }
        const uint32_t changed = fb->copyRAMToTextureAndCount(gpu ? worker : nullptr, texture, rdram, rdramSize, rows,
                                                              fb->format, shaderLibrary);
        const uint64_t bytes = uint64_t(fb->readBytes) + ((uint64_t(changed) << fb->siz) >> 1);
        fb->readBytes = uint32_t(std::min<uint64_t>(bytes, UINT32_MAX));
        if (discard && fb->readBytes >= (fb->maxModifiedBytes >> 2)) {
            // The CPU has rewritten at least a quarter of what the GPU drew there: give it up.
            discards.push_back(fb->addressStart);
            if (texture != nullptr) {
                pool->release(texture->id);
            }
            continue;
        }
        FramebufferOperation op;
        op.type = FramebufferOperation::WriteRAM;
        op.writeRAM.address = fb->addressStart;
        op.writeRAM.poolTextureId = texture != nullptr ? texture->id : 0;
        op.writeRAM.width = fb->width;
        op.writeRAM.rowStart = 0;
        op.writeRAM.rowCount = rows;
        operations.push_back(op);
    }
}

} // namespace Prism
