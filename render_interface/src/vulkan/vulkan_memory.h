// The back end's device-memory allocator: memory-type choice by heap, sub-allocation of large
// blocks through a free list (so live VkDeviceMemory objects stay few), dedicated allocations,
// persistent mapping of host-visible memory, pools with block limits, a linear mode, and
// device-address memory when the device enables buffer device addresses.
#pragma once

#include "block_space.h"
#include "vulkan_common.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace facet {

// Where an allocation should live: the memory properties it needs and prefers.
struct MemoryRequest {
    VkMemoryPropertyFlags required = 0;
    VkMemoryPropertyFlags preferred = 0;
    bool dedicated = false;
};

// The request of a heap type for buffers; textures always prefer device-local memory.
MemoryRequest memoryRequestForHeap(RenderHeapType heapType);

class VulkanMemoryAllocator;
struct MemoryBlock;

struct MemoryPool {
    std::uint32_t memoryTypeIndex = 0;
    std::uint32_t minBlockCount = 0;
    std::uint32_t maxBlockCount = 0; // 0 = no bound
    bool linear = false;
    std::vector<std::unique_ptr<MemoryBlock>> blocks;
};

struct MemoryBlock {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::uint8_t* mapped = nullptr;
    std::uint32_t memoryTypeIndex = 0;
    BlockSpace space;
    MemoryBlock(std::uint64_t size, bool linear) : space(size, linear) {}
};

// One allocation. A null `memory` means none.
struct MemoryAllocation {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint8_t* mapped = nullptr; // persistent mapping of host-visible memory, else null
    std::uint32_t memoryTypeIndex = 0;
    MemoryBlock* block = nullptr; // null for dedicated allocations
    MemoryPool* pool = nullptr;
};

class VulkanMemoryAllocator {
public:
    static constexpr std::uint64_t DefaultBlockSize = 32ull << 20;

    VulkanMemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, bool bufferDeviceAddress);
    ~VulkanMemoryAllocator();
    VulkanMemoryAllocator(const VulkanMemoryAllocator&) = delete;
    VulkanMemoryAllocator& operator=(const VulkanMemoryAllocator&) = delete;

    const VkPhysicalDeviceMemoryProperties& memoryProperties() const { return properties; }
    // The memory type among `typeBits` that has every required flag and most preferred ones;
    // -1 when none has the required flags.
    int findMemoryTypeIndex(std::uint32_t typeBits, const MemoryRequest& request) const;

    // Allocates memory for a resource; prints "<callName> failed ..." and returns false on failure.
    bool allocate(const VkMemoryRequirements& requirements, const MemoryRequest& request, MemoryPool* pool,
                  VkBuffer dedicatedBuffer, VkImage dedicatedImage, MemoryAllocation& allocation);
    void free(MemoryAllocation& allocation);
    // Host pointer of the allocation (invalidated first on non-coherent memory), null when the
    // memory is not host-visible.
    void* map(const MemoryAllocation& allocation);
    // Makes host writes visible on non-coherent memory.
    void unmap(const MemoryAllocation& allocation);

    // Null after printing "vmaFindMemoryTypeIndex ..." / "vmaCreatePool ..." on failure.
    MemoryPool* createPool(std::uint32_t memoryTypeIndex, std::uint32_t minBlockCount, std::uint32_t maxBlockCount,
                           bool linear);
    void destroyPool(MemoryPool* pool);

    // Live VkDeviceMemory objects.
    std::uint32_t deviceMemoryCount() const;

private:
    VkResult allocateDeviceMemory(std::uint64_t size, std::uint32_t memoryTypeIndex, VkBuffer dedicatedBuffer,
                                  VkImage dedicatedImage, VkDeviceMemory& memory, std::uint8_t*& mapped);
    void releaseDeviceMemory(VkDeviceMemory memory, bool mapped);
    bool allocateFromBlocks(std::vector<std::unique_ptr<MemoryBlock>>& blocks, std::uint32_t maxBlocks, bool linear,
                            std::uint32_t memoryTypeIndex, const VkMemoryRequirements& requirements,
                            MemoryAllocation& allocation);
    bool isCoherent(std::uint32_t memoryTypeIndex) const;
    bool isHostVisible(std::uint32_t memoryTypeIndex) const;

    VkPhysicalDevice physicalDevice;
    VkDevice device;
    bool bufferDeviceAddress;
    VkPhysicalDeviceMemoryProperties properties{};
    std::uint64_t granularity = 1;
    std::uint64_t nonCoherentAtomSize = 1;
    mutable std::mutex mutex;
    std::vector<std::vector<std::unique_ptr<MemoryBlock>>> defaultBlocks; // per memory type
    std::vector<std::unique_ptr<MemoryPool>> pools;
    std::uint32_t liveMemoryCount = 0;
};

} // namespace facet
