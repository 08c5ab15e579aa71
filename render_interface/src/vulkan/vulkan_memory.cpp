// The back end's device-memory allocator.
#include "vulkan_memory.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace facet {

// Required flags rule a memory type out, preferred flags only rank the types that remain. DEFAULT
// requires nothing, so it still finds memory where no device-local type fits the resource;
// GPU_UPLOAD requires both flags and fails where no type has them together. A heap type not listed
// here gets an empty request, which any type satisfies.
MemoryRequest memoryRequestForHeap(RenderHeapType heapType) {
    MemoryRequest request;
    switch (heapType) {
    case RenderHeapType::DEFAULT: request.preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case RenderHeapType::UPLOAD:
        request.required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        request.preferred = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        break;
    case RenderHeapType::READBACK:
        request.required = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        request.preferred = VK_MEMORY_PROPERTY_HOST_CACHED_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        break;
    case RenderHeapType::GPU_UPLOAD:
        request.required = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        break;
    default: break;
    }
    return request;
}

VulkanMemoryAllocator::VulkanMemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device, bool bufferDeviceAddress)
    : physicalDevice(physicalDevice), device(device), bufferDeviceAddress(bufferDeviceAddress) {
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &properties);
    VkPhysicalDeviceProperties deviceProperties{};
    vkGetPhysicalDeviceProperties(physicalDevice, &deviceProperties);
    // Both limits are kept at 1 or more, because they serve as alignments and an alignment of 0
    // has no meaning.
    granularity = std::max<std::uint64_t>(1, deviceProperties.limits.bufferImageGranularity);
    nonCoherentAtomSize = std::max<std::uint64_t>(1, deviceProperties.limits.nonCoherentAtomSize);
    // One list of shared blocks for each memory type, indexed by the memory type index.
    defaultBlocks.resize(properties.memoryTypeCount);
}

// MemoryBlock has no destructor that frees its memory, so each block is released explicitly.
// Dedicated allocations are in neither list; their holders must pass them to free() before the
// allocator goes away.
VulkanMemoryAllocator::~VulkanMemoryAllocator() {
    for (auto& pool : pools) {
        for (auto& block : pool->blocks) {
            releaseDeviceMemory(block->memory, block->mapped != nullptr);
        }
    }
    for (auto& blocks : defaultBlocks) {
        for (auto& block : blocks) {
            releaseDeviceMemory(block->memory, block->mapped != nullptr);
        }
    }
}

int VulkanMemoryAllocator::findMemoryTypeIndex(std::uint32_t typeBits, const MemoryRequest& request) const {
    int best = -1;
    int bestScore = -1;
    int bestExtra = 0;
    for (std::uint32_t i = 0; i < properties.memoryTypeCount; i++) {
        // Bit i of typeBits says whether the resource may live in memory type i.
        if ((typeBits & (1u << i)) == 0) {
            continue;
        }
        const VkMemoryPropertyFlags flags = properties.memoryTypes[i].propertyFlags;
        if ((flags & request.required) != request.required) {
            continue;
        }
        // More preferred flags win; on a tie, fewer flags that nobody asked for win; on a full tie
        // the lower index stays. For UPLOAD, a host-visible, coherent type scores 1 with 0 extra
        // and beats one that is also device-local, which scores 1 with 1 extra. This keeps scarce
        // special memory free for requests that name it.
        const int score = std::popcount(flags & request.preferred);
        const int extra = std::popcount(flags & ~(request.required | request.preferred));
        // bestScore starts at -1, so the first type with all required flags is accepted even with
        // a score of 0.
        if (score > bestScore || (score == bestScore && extra < bestExtra)) {
            best = static_cast<int>(i);
            bestScore = score;
            bestExtra = extra;
        }
    }
    return best;
}

bool VulkanMemoryAllocator::isCoherent(std::uint32_t index) const {
    return (properties.memoryTypes[index].propertyFlags & VK_MEMORY_PROPERTY_HOST_COHERENT_BIT) != 0;
}

bool VulkanMemoryAllocator::isHostVisible(std::uint32_t index) const {
    return (properties.memoryTypes[index].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) != 0;
}

// Makes one VkDeviceMemory and, if its type is host-visible, maps all of it for its whole life.
// Vulkan allows only one mapping of a memory object at a time, so allocations sharing a block use
// offsets into this one pointer. The caller must hold the mutex, since liveMemoryCount changes
// here.
VkResult VulkanMemoryAllocator::allocateDeviceMemory(std::uint64_t size, std::uint32_t memoryTypeIndex,
                                                     VkBuffer dedicatedBuffer, VkImage dedicatedImage,
                                                     VkDeviceMemory& memory, std::uint8_t*& mapped) {
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = size;
    info.memoryTypeIndex = memoryTypeIndex;
    VkMemoryAllocateFlagsInfo flagsInfo{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO};
    VkMemoryDedicatedAllocateInfo dedicatedInfo{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO};
    // Points at the pNext field to fill next, so either extra structure can be linked with or
    // without the other.
    const void** chain = &info.pNext;
    // A shared block may hold buffers whose address is taken, so it needs the flag too. Only
    // memory dedicated to an image goes without it.
    if (bufferDeviceAddress && dedicatedImage == VK_NULL_HANDLE) {
        flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
        *chain = &flagsInfo;
        chain = &flagsInfo.pNext;
    }
    if (dedicatedBuffer != VK_NULL_HANDLE || dedicatedImage != VK_NULL_HANDLE) {
        dedicatedInfo.buffer = dedicatedBuffer;
        dedicatedInfo.image = dedicatedImage;
        *chain = &dedicatedInfo;
    }
    VkResult result = vkAllocateMemory(device, &info, nullptr, &memory);
    if (result < 0) {
        memory = VK_NULL_HANDLE;
        return result;
    }
    // Counted before mapping, because releaseDeviceMemory takes the count down again if the
    // mapping fails.
    liveMemoryCount++;
    mapped = nullptr;
    if (isHostVisible(memoryTypeIndex)) {
        void* pointer = nullptr;
        result = vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &pointer);
        if (result < 0) {
            releaseDeviceMemory(memory, false);
            memory = VK_NULL_HANDLE;
            return result;
        }
        mapped = static_cast<std::uint8_t*>(pointer);
    }
    return VK_SUCCESS;
}

// The null check keeps the live count right when no memory was ever allocated. The caller holds
// the mutex, or is the destructor.
void VulkanMemoryAllocator::releaseDeviceMemory(VkDeviceMemory memory, bool mapped) {
    if (memory == VK_NULL_HANDLE) {
        return;
    }
    if (mapped) {
        vkUnmapMemory(device, memory);
    }
    vkFreeMemory(device, memory, nullptr);
    liveMemoryCount--;
}

// Tries the existing blocks in order and adds a new one only when none has room. The mutex must
// already be held. On false, neither the list nor the allocation has changed.
bool VulkanMemoryAllocator::allocateFromBlocks(std::vector<std::unique_ptr<MemoryBlock>>& blocks,
                                               std::uint32_t maxBlocks, bool linear, std::uint32_t memoryTypeIndex,
                                               const VkMemoryRequirements& requirements, MemoryAllocation& allocation) {
    // Aligning to the buffer-image granularity keeps buffers and optimally tiled images in one
    // block from sharing a granularity page, which Vulkan would treat as aliasing.
    std::uint64_t alignment = std::max<std::uint64_t>(requirements.alignment, granularity);
    // Flush and invalidate ranges must start and end on multiples of the atom size. Without this,
    // flushing one allocation could touch its neighbour.
    if (isHostVisible(memoryTypeIndex) && !isCoherent(memoryTypeIndex)) {
        alignment = std::max(alignment, nonCoherentAtomSize);
    }
    // The end is rounded as well as the start: 5000 bytes at an alignment of 1024 take 5120. The
    // rounded size is stored in the allocation, and free() must hand back the same number.
    const std::uint64_t size = alignUp(requirements.size, alignment);
    for (auto& block : blocks) {
        if (auto offset = block->space.allocate(size, alignment)) {
            allocation = {block->memory,   *offset,     size,   block->mapped ? block->mapped + *offset : nullptr,
                          memoryTypeIndex, block.get(), nullptr};
            return true;
        }
    }
    // A limit of 0 means the list may grow without bound, as the default blocks do.
    if (maxBlocks != 0 && blocks.size() >= maxBlocks) {
        return false;
    }
    const VkDeviceSize heapSize = properties.memoryHeaps[properties.memoryTypes[memoryTypeIndex].heapIndex].size;
    // Takes an eighth of the heap, at most 32 MiB, so that one block cannot use up a small heap. A
    // 128 MiB heap gets 16 MiB blocks; from 256 MiB on they are 32 MiB.
    std::uint64_t blockSize = std::min<std::uint64_t>(DefaultBlockSize, std::max<std::uint64_t>(heapSize / 8, 1));
    // A request larger than the usual block gets a block of its own size, so the allocation from
    // the new block below has room.
    blockSize = std::max(blockSize, size);
    auto block = std::make_unique<MemoryBlock>(blockSize, linear);
    block->memoryTypeIndex = memoryTypeIndex;
    if (allocateDeviceMemory(blockSize, memoryTypeIndex, VK_NULL_HANDLE, VK_NULL_HANDLE, block->memory, block->mapped) <
        0) {
        return false;
    }
    const auto offset = block->space.allocate(size, alignment);
    assert(offset.has_value());
    allocation = {block->memory,   *offset,     size,   block->mapped ? block->mapped + *offset : nullptr,
                  memoryTypeIndex, block.get(), nullptr};
    // Added to the list only once its memory exists. The list holds owning pointers, so the raw
    // block pointer in the allocation stays valid when the list grows.
    blocks.push_back(std::move(block));
    return true;
}

// Chooses between three routes: the given pool, memory of its own, or the shared blocks of the
// best memory type. The mutex is held throughout, because the helpers it calls do not lock.
bool VulkanMemoryAllocator::allocate(const VkMemoryRequirements& requirements, const MemoryRequest& request,
                                     MemoryPool* pool, VkBuffer dedicatedBuffer, VkImage dedicatedImage,
                                     MemoryAllocation& allocation) {
    std::lock_guard lock(mutex);
    // Cleared first, so that a failed call leaves a null memory handle, which free() ignores.
    allocation = {};
    if (pool != nullptr) {
        // A pool is tied to one memory type. If the resource cannot live there, the call fails
        // instead of moving to another type, and the request's flags are not looked at.
        if ((requirements.memoryTypeBits & (1u << pool->memoryTypeIndex)) == 0) {
            return false;
        }
        if (!allocateFromBlocks(pool->blocks, pool->maxBlockCount, pool->linear, pool->memoryTypeIndex, requirements,
                                allocation)) {
            return false;
        }
        // Recorded so that free() looks in the pool's list and respects its minimum block count.
        allocation.pool = pool;
        return true;
    }
    const int typeIndex = findMemoryTypeIndex(requirements.memoryTypeBits, request);
    if (typeIndex < 0) {
        return false;
    }
    const auto memoryTypeIndex = static_cast<std::uint32_t>(typeIndex);
    // Anything above 16 MiB gets its own memory, since it would fill more than half of a default
    // block; exactly 16 MiB still goes to a shared one. The buffer or image handle is passed on
    // only if the request asked for a dedicated allocation.
    if (request.dedicated || requirements.size > DefaultBlockSize / 2) {
        std::uint8_t* mapped = nullptr;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        if (allocateDeviceMemory(requirements.size, memoryTypeIndex,
                                 request.dedicated ? dedicatedBuffer : VK_NULL_HANDLE,
                                 request.dedicated ? dedicatedImage : VK_NULL_HANDLE, memory, mapped) < 0) {
            return false;
        }
        allocation = {memory, 0, requirements.size, mapped, memoryTypeIndex, nullptr, nullptr};
        return true;
    }
    return allocateFromBlocks(defaultBlocks[memoryTypeIndex], 0, false, memoryTypeIndex, requirements, allocation);
}

// A null block marks memory that belongs to this allocation alone and is released at once.
// Otherwise the range returns to its block. The allocation is cleared at the end, so freeing the
// same object twice does nothing, but copies of it keep the old handles.
void VulkanMemoryAllocator::free(MemoryAllocation& allocation) {
    if (allocation.memory == VK_NULL_HANDLE) {
        return;
    }
    std::lock_guard lock(mutex);
    if (allocation.block == nullptr) {
        releaseDeviceMemory(allocation.memory, allocation.mapped != nullptr);
    } else {
        MemoryBlock* block = allocation.block;
        block->space.free(allocation.offset, allocation.size);
        // Empty blocks go back to the driver, except those a pool keeps as its minimum.
        if (block->space.liveCount() == 0) {
            auto& blocks = allocation.pool ? allocation.pool->blocks : defaultBlocks[allocation.memoryTypeIndex];
            const std::uint32_t keep = allocation.pool ? allocation.pool->minBlockCount : 0;
            // With a minimum of 2, an emptied block is released while there are 3 blocks and kept
            // while there are 2.
            if (blocks.size() > keep) {
                auto it = std::find_if(blocks.begin(), blocks.end(), [&](auto& b) { return b.get() == block; });
                if (it != blocks.end()) {
                    // The memory goes first, since erasing the entry destroys the block that holds
                    // the handle.
                    releaseDeviceMemory(block->memory, block->mapped != nullptr);
                    blocks.erase(it);
                }
            }
        }
    }
    allocation = {};
}

// The memory is already mapped, so this only makes device writes visible to the host where the
// memory is not coherent, and returns the stored pointer.
void* VulkanMemoryAllocator::map(const MemoryAllocation& allocation) {
    if (allocation.mapped == nullptr) {
        return nullptr;
    }
    if (!isCoherent(allocation.memoryTypeIndex)) {
        VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
        range.memory = allocation.memory;
        range.offset = allocation.offset;
        // A dedicated allocation keeps its unrounded size, which may not be a multiple of the atom
        // size, so its range runs to the end of the memory instead.
        range.size = allocation.block ? allocation.size : VK_WHOLE_SIZE;
        vkInvalidateMappedMemoryRanges(device, 1, &range);
    }
    return allocation.mapped;
}

// The mapping stays in place and pointers from map() remain usable; only the flush happens here.
// On coherent memory there is nothing to do.
void VulkanMemoryAllocator::unmap(const MemoryAllocation& allocation) {
    if (allocation.mapped == nullptr || isCoherent(allocation.memoryTypeIndex)) {
        return;
    }
    VkMappedMemoryRange range{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
    range.memory = allocation.memory;
    range.offset = allocation.offset;
    range.size = allocation.block ? allocation.size : VK_WHOLE_SIZE;
    vkFlushMappedMemoryRanges(device, 1, &range);
}

// Creates the minimum number of blocks up front, so that later allocations fitting in them need no
// driver call. memoryTypeIndex must be a valid index, as it is used to look up the heap directly.
// The returned pointer stays valid until destroyPool, or until the allocator is destroyed.
MemoryPool* VulkanMemoryAllocator::createPool(std::uint32_t memoryTypeIndex, std::uint32_t minBlockCount,
                                              std::uint32_t maxBlockCount, bool linear) {
    std::lock_guard lock(mutex);
    if (maxBlockCount != 0 && minBlockCount > maxBlockCount) {
        std::fprintf(stderr, "vmaCreatePool failed with error code 0x%X.\n",
                     static_cast<unsigned>(VK_ERROR_INITIALIZATION_FAILED));
        return nullptr;
    }
    auto pool = std::make_unique<MemoryPool>();
    pool->memoryTypeIndex = memoryTypeIndex;
    pool->minBlockCount = minBlockCount;
    pool->maxBlockCount = maxBlockCount;
    pool->linear = linear;
    const VkDeviceSize heapSize = properties.memoryHeaps[properties.memoryTypes[memoryTypeIndex].heapIndex].size;
    const std::uint64_t blockSize = std::min<std::uint64_t>(DefaultBlockSize, std::max<std::uint64_t>(heapSize / 8, 1));
    for (std::uint32_t i = 0; i < minBlockCount; i++) {
        auto block = std::make_unique<MemoryBlock>(blockSize, linear);
        block->memoryTypeIndex = memoryTypeIndex;
        const VkResult result = allocateDeviceMemory(blockSize, memoryTypeIndex, VK_NULL_HANDLE, VK_NULL_HANDLE,
                                                     block->memory, block->mapped);
        if (result < 0) {
            // The pool is not in the list yet, so nothing else would release the blocks already
            // made.
            for (auto& made : pool->blocks) {
                releaseDeviceMemory(made->memory, made->mapped != nullptr);
            }
            std::fprintf(stderr, "vmaCreatePool failed with error code 0x%X.\n", static_cast<unsigned>(result));
            return nullptr;
        }
        pool->blocks.push_back(std::move(block));
    }
    pools.push_back(std::move(pool));
    return pools.back().get();
}

// Releases the blocks even if allocations still point into them, so those must be freed first and
// their resources no longer be in use.
void VulkanMemoryAllocator::destroyPool(MemoryPool* pool) {
    if (pool == nullptr) {
        return;
    }
    std::lock_guard lock(mutex);
    for (auto& block : pool->blocks) {
        releaseDeviceMemory(block->memory, block->mapped != nullptr);
    }
    pools.erase(std::remove_if(pools.begin(), pools.end(), [&](auto& p) { return p.get() == pool; }), pools.end());
}

std::uint32_t VulkanMemoryAllocator::deviceMemoryCount() const {
    std::lock_guard lock(mutex);
    return liveMemoryCount;
}

} // namespace facet
