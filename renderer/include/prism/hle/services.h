// The narrow interfaces through which the display-list state reaches the workload queue, the
// texture cache and the framebuffer manager. Their implementations live with the GPU pipeline
// and the texture subsystem; tests substitute small fakes.
#pragma once

#include "prism/hle/framebuffer.h"

#include <cstdint>
#include <vector>

namespace Prism {

struct Workload;

// The producer side of the workload ring. Called only on the display-list thread.
class WorkloadQueueInterface {
public:
    virtual ~WorkloadQueueInterface() = default;
    // The workload at the write cursor, owned by the display-list thread until it is advanced.
    virtual Workload& currentWorkloadSlot() = 0;
    // Marks a slot ready for the workload thread.
    virtual void markWorkloadReady(Workload& workload) = 0;
    // Waits while the next slot is in use by the workload thread, then moves the write cursor.
    virtual void advanceToNextWorkload() = 0;
    // Returns once the workload with this id was processed or the queue stopped.
    virtual void waitForWorkloadId(uint64_t workloadId) = 0;
};

// What the display-list state asks of the texture cache.
class TextureCacheInterface {
public:
    virtual ~TextureCacheInterface() = default;
    virtual bool hasReplacement(uint64_t textureHash) = 0;
    // Removes textures unused since a number of frames; lists their hashes.
    virtual bool evictUnusedTextures(uint64_t frameNumber, std::vector<uint64_t>& evictedHashes) = 0;
    virtual void waitForUploads() = 0;
    // Defers texture deletion while GPU work may still sample them.
    virtual void incrementLock() = 0;
    virtual void decrementLock() = 0;
};

// What the display-list state asks of its framebuffer manager.
class FramebufferManagerInterface {
public:
    virtual ~FramebufferManagerInterface() = default;
    // The framebuffer at exactly this address, or null.
    virtual Framebuffer* find(uint32_t address) = 0;
    // Finds or creates the framebuffer of this address and updates its size; never null.
    virtual Framebuffer& get(uint32_t address, uint8_t siz, uint16_t width, uint32_t height) = 0;
    // Flags every other framebuffer overlapping [start, end) as overwritten.
    virtual void markOverlapping(const Framebuffer& framebuffer, uint32_t start, uint32_t end) = 0;
    virtual uint64_t nextModificationStamp() = 0;
    virtual uint64_t getGeneration() = 0;
    // Copies the RDRAM of every tracked framebuffer into the workload's RAM store.
    virtual void storeRAM(Workload& workload, const uint8_t* rdram, uint32_t pairIndex) = 0;
    // Lists tracked framebuffers whose RDRAM hash changed; with update, stores the new hash.
    virtual void findModifiedRAM(const uint8_t* rdram, std::vector<Framebuffer*>& modified, bool update) = 0;
    // Uploads the RDRAM of the framebuffers into pool textures of the workload, appending one
    // RAM-upload operation each; with discard the framebuffers' addresses are listed as well.
    virtual void uploadRAM(Workload& workload, const std::vector<Framebuffer*>& framebuffers, const uint8_t* rdram,
                           bool discard, std::vector<FramebufferOperation>& operations,
                           std::vector<uint32_t>& discards) = 0;
    // Drops the GPU-side contents of each address's framebuffer.
    virtual void discardByAddress(const std::vector<uint32_t>& addresses) = 0;
};

} // namespace Prism
