// Committed and placed resources over our own heaps.
#include "d3d12_memory.h"

#include <algorithm>

namespace facet {

// Places resources in large heaps of `BlockSize` bytes and falls back to committed resources for
// those that do not fit this scheme. A request goes to the caller's pool or to a default pool for
// its heap type, then to the block list of its placed kind, where the first block with room takes
// it. The D3D12Allocation that comes back names block, offset and size, and `free` needs it to
// return the range. One mutex guards pools, blocks and the heap count. Blocks emptied by `free`
// stay in their pool for reuse.
D3D12MemoryAllocator::D3D12MemoryAllocator(ID3D12Device* device) : device(device) {}

// Takes no lock, so no other thread may still use the allocator. Heaps are raw pointers and have
// to be released by hand before the blocks go.
D3D12MemoryAllocator::~D3D12MemoryAllocator() {
    auto releaseBlocks = [](D3D12MemoryPool& pool) {
        for (auto& blocks : pool.blocks) {
            for (auto& block : blocks) {
                if (block->heap != nullptr) {
                    block->heap->Release();
                }
            }
        }
    };
    for (auto& [type, pool] : defaultPools) {
        releaseBlocks(*pool);
    }
    for (auto& pool : pools) {
        releaseBlocks(*pool);
    }
}

// Appends a block only once its heap exists, so a failure leaves the list unchanged. It takes no
// lock itself: callers hold the mutex, which guards both the list and `heaps`.
HRESULT D3D12MemoryAllocator::addBlock(const D3D12_HEAP_PROPERTIES& properties, d3d12::PlacedKind kind, bool linear,
                                       std::vector<std::unique_ptr<D3D12MemoryBlock>>& blocks) {
    D3D12_HEAP_DESC heapDesc{};
    heapDesc.SizeInBytes = BlockSize;
    heapDesc.Properties = properties;
    heapDesc.Alignment = D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
    heapDesc.Flags = static_cast<D3D12_HEAP_FLAGS>(d3d12::placedHeapFlags(kind));
    auto block = std::make_unique<D3D12MemoryBlock>(BlockSize, linear);
    const HRESULT result = device->CreateHeap(&heapDesc, IID_PPV_ARGS(&block->heap));
    if (SUCCEEDED(result)) {
        blocks.push_back(std::move(block));
        heaps++;
    }
    return result;
}

HRESULT D3D12MemoryAllocator::createResource(const D3D12_RESOURCE_DESC& desc, const D3D12_HEAP_PROPERTIES& properties,
                                             D3D12_RESOURCE_STATES initialState, const D3D12_CLEAR_VALUE* clearValue,
                                             bool committed, D3D12MemoryPool* pool, d3d12::PlacedKind kind,
                                             ID3D12Resource** resource, D3D12Allocation& allocation) {
    // Both outputs are emptied first and the allocation is filled only at the end, so after a
    // failure or for a committed resource its block is null and `free` ignores it.
    allocation = {};
    *resource = nullptr;
    const D3D12_HEAP_PROPERTIES& heapProperties = pool != nullptr ? pool->properties : properties;
    const D3D12_RESOURCE_ALLOCATION_INFO info = device->GetResourceAllocationInfo(0, 1, &desc);
    // Direct3D reports a size of UINT64_MAX for a description it cannot accept, and the committed
    // call then returns the error. Alignments above the default 64 KB, as multisampled textures
    // can need, also go there because the blocks are created with the default alignment.
    const bool tooLarge = info.SizeInBytes == UINT64_MAX || info.SizeInBytes > BlockSize ||
                          info.Alignment > D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT;
    if (pool != nullptr && pool->allowOnlyBuffers && kind != d3d12::PlacedKind::BUFFER) {
        return E_INVALIDARG;
    }
    // A committed resource has its own implicit heap, so this path needs neither lock nor block.
    // Of the pool it uses only the heap properties.
    if (committed || tooLarge) {
        return device->CreateCommittedResource(&heapProperties, D3D12_HEAP_FLAG_NONE, &desc, initialState, clearValue,
                                               IID_PPV_ARGS(resource));
    }

    std::lock_guard<std::mutex> lock(mutex);
    D3D12MemoryPool* target = pool;
    if (target == nullptr) {
        auto& slot = defaultPools[static_cast<std::uint32_t>(heapProperties.Type)];
        if (!slot) {
            slot = std::make_unique<D3D12MemoryPool>();
            slot->properties = heapProperties;
        }
        target = slot.get();
    }
    // Each kind has its own blocks because the heap flags chosen for a kind limit what may be
    // placed in its heap.
    auto& blocks = target->blocks[static_cast<std::uint32_t>(kind)];
    D3D12MemoryBlock* block = nullptr;
    std::uint64_t offset = 0;
    for (auto& candidate : blocks) {
        if (auto placed = candidate->space.allocate(info.SizeInBytes, info.Alignment)) {
            block = candidate.get();
            offset = *placed;
            break;
        }
    }
    if (block == nullptr) {
        // The limit is compared with this kind's list alone, and 0 means no limit.
        if (target->maxBlockCount != 0 && blocks.size() >= target->maxBlockCount) {
            return E_OUTOFMEMORY;
        }
        const HRESULT result = addBlock(heapProperties, kind, target->linear, blocks);
        if (FAILED(result)) {
            return result;
        }
        block = blocks.back().get();
        // Cannot come back empty: the new block is unused, and `tooLarge` has ruled out sizes and
        // alignments it could not serve.
        offset = *block->space.allocate(info.SizeInBytes, info.Alignment);
    }
    const HRESULT result =
        device->CreatePlacedResource(block->heap, offset, &desc, initialState, clearValue, IID_PPV_ARGS(resource));
    if (FAILED(result)) {
        // The range was reserved before the call, so it has to be given back or it would stay
        // taken.
        block->space.free(offset, info.SizeInBytes);
        return result;
    }
    allocation.block = block;
    allocation.offset = offset;
    allocation.size = info.SizeInBytes;
    return S_OK;
}

// Returns only the range; the resource itself is not released here. Resetting the allocation makes
// a second call with it do nothing.
void D3D12MemoryAllocator::free(D3D12Allocation& allocation) {
    if (allocation.block == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    allocation.block->space.free(allocation.offset, allocation.size);
    allocation = {};
}

D3D12MemoryPool* D3D12MemoryAllocator::createPool(const D3D12_HEAP_PROPERTIES& properties, bool linear,
                                                  bool allowOnlyBuffers, std::uint32_t minBlockCount,
                                                  std::uint32_t maxBlockCount, HRESULT& result) {
    auto pool = std::make_unique<D3D12MemoryPool>();
    pool->properties = properties;
    pool->linear = linear;
    pool->allowOnlyBuffers = allowOnlyBuffers;
    pool->maxBlockCount = maxBlockCount;
    // Held across the loop because addBlock changes the shared heap count.
    std::lock_guard<std::mutex> lock(mutex);
    result = S_OK;
    // The first blocks are made at once so that a pool whose heaps cannot exist fails here.
    const std::uint32_t first = std::max<std::uint32_t>(minBlockCount, 1);
    const auto kind = d3d12::PlacedKind::BUFFER; // what pools hold most
    for (std::uint32_t i = 0; i < first && SUCCEEDED(result); i++) {
        result = addBlock(properties, kind, linear, pool->blocks[static_cast<std::uint32_t>(kind)]);
    }
    if (FAILED(result)) {
        for (auto& block : pool->blocks[static_cast<std::uint32_t>(kind)]) {
            block->heap->Release();
        }
        return nullptr;
    }
    // The pool lives behind a unique_ptr, so the returned pointer stays valid while the vector
    // grows. The allocator keeps ownership until destroyPool.
    pools.push_back(std::move(pool));
    return pools.back().get();
}

// A pointer that createPool did not return, or that was already destroyed, is ignored. Allocations
// hold raw pointers to the pool's blocks, so they must be freed before this call, as `free` would
// otherwise reach into a deleted block.
void D3D12MemoryAllocator::destroyPool(D3D12MemoryPool* pool) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = std::find_if(pools.begin(), pools.end(), [&](const auto& p) { return p.get() == pool; });
    if (it == pools.end()) {
        return;
    }
    for (auto& blocks : (*it)->blocks) {
        for (auto& block : blocks) {
            block->heap->Release();
            heaps--;
        }
    }
    pools.erase(it);
}

std::uint32_t D3D12MemoryAllocator::heapCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return heaps;
}

} // namespace facet
