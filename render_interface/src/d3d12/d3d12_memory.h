// The Direct3D 12 back end's memory: committed resources when asked for (and for multisampled
// textures), otherwise placed resources in 64 MiB heaps kept per heap type and resource kind, whose
// free space is the shared block free list. Pools are heap lists of their own, optionally linear.
// Blocks live until their pool or the allocator goes. Any thread: one mutex guards all blocks.
#pragma once

#include "block_space.h"
#include "d3d12_rules.h"

#include <d3d12.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace facet {

struct D3D12MemoryBlock {
    ID3D12Heap* heap = nullptr;
    BlockSpace space;
    explicit D3D12MemoryBlock(std::uint64_t size, bool linear) : space(size, linear) {}
};

struct D3D12MemoryPool {
    D3D12_HEAP_PROPERTIES properties{};
    bool linear = false;
    bool allowOnlyBuffers = false;
    std::uint32_t maxBlockCount = 0;                          // per resource kind; 0 = no bound
    std::vector<std::unique_ptr<D3D12MemoryBlock>> blocks[3]; // by d3d12::PlacedKind
};

// Where a resource's memory is: a block range, or nothing for committed resources.
struct D3D12Allocation {
    D3D12MemoryBlock* block = nullptr;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

class D3D12MemoryAllocator {
public:
    static constexpr std::uint64_t BlockSize = 64ull << 20;

    explicit D3D12MemoryAllocator(ID3D12Device* device);
    ~D3D12MemoryAllocator();
    D3D12MemoryAllocator(const D3D12MemoryAllocator&) = delete;
    D3D12MemoryAllocator& operator=(const D3D12MemoryAllocator&) = delete;

    // Creates the resource in `pool`, or in the default blocks of `properties`' heap type; the
    // failing call's result on failure (nothing is printed).
    HRESULT createResource(const D3D12_RESOURCE_DESC& desc, const D3D12_HEAP_PROPERTIES& properties,
                           D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE* clearValue, bool committed,
                           D3D12MemoryPool* pool, d3d12::PlacedKind kind, ID3D12Resource** resource,
                           D3D12Allocation& allocation);
    // Returns a placed resource's range (the resource is released by its owner first).
    void free(D3D12Allocation& allocation);

    D3D12MemoryPool* createPool(const D3D12_HEAP_PROPERTIES& properties, bool linear, bool allowOnlyBuffers,
                                std::uint32_t minBlockCount, std::uint32_t maxBlockCount, HRESULT& result);
    void destroyPool(D3D12MemoryPool* pool);

    // Heaps made so far, for tests of the placement.
    std::uint32_t heapCount() const;

private:
    HRESULT addBlock(const D3D12_HEAP_PROPERTIES& properties, d3d12::PlacedKind kind, bool linear,
                     std::vector<std::unique_ptr<D3D12MemoryBlock>>& blocks);

    ID3D12Device* device;
    mutable std::mutex mutex;
    std::map<std::uint32_t, std::unique_ptr<D3D12MemoryPool>> defaultPools; // by heap type
    std::vector<std::unique_ptr<D3D12MemoryPool>> pools;
    std::uint32_t heaps = 0;
};

} // namespace facet
