// Free space of one memory block.
#include "block_space.h"

#include <cassert>
#include <iterator>

namespace facet {

namespace {

// Rounds up by division, so the alignment need not be a power of two: 13 with 8 gives 20 / 8 = 2,
// then 16. Alignments 0 and 1 change nothing.
std::uint64_t alignUp(std::uint64_t value, std::uint64_t alignment) {
    return alignment > 1 ? (value + alignment - 1) / alignment * alignment : value;
}

} // namespace

BlockSpace::BlockSpace(std::uint64_t size, bool linear) : totalSize(size), linear(linear), freeTotal(size) {
    // Linear mode works from linearTop alone and leaves the map empty.
    if (!linear && size > 0) {
        freeRanges.emplace(0, size);
    }
}

std::optional<std::uint64_t> BlockSpace::allocate(std::uint64_t size, std::uint64_t alignment) {
    if (size == 0) {
        return std::nullopt;
    }
    if (linear) {
        const std::uint64_t offset = alignUp(linearTop, alignment);
        // Subtracting after the first test keeps a huge size from overflowing the sum.
        if (offset > totalSize || totalSize - offset < size) {
            return std::nullopt;
        }
        linearTop = offset + size;
        freeTotal = totalSize - linearTop;
        live++;
        return offset;
    }
    for (auto it = freeRanges.begin(); it != freeRanges.end(); ++it) {
        const std::uint64_t rangeStart = it->first;
        const std::uint64_t rangeEnd = it->first + it->second;
        const std::uint64_t offset = alignUp(rangeStart, alignment);
        if (offset >= rangeEnd || rangeEnd - offset < size) {
            continue;
        }
        // The unused ends become ranges again: 20 bytes aligned to 16 out of 10..100 land at 16
        // and leave 10..16 and 36..100.
        freeRanges.erase(it);
        if (offset > rangeStart) {
            freeRanges.emplace(rangeStart, offset - rangeStart);
        }
        if (offset + size < rangeEnd) {
            freeRanges.emplace(offset + size, rangeEnd - (offset + size));
        }
        freeTotal -= size;
        live++;
        return offset;
    }
    return std::nullopt;
}

// No record of allocations is kept, so the caller must pass back the offset and size it allocated
// with.
void BlockSpace::free(std::uint64_t offset, std::uint64_t size) {
    assert(live > 0);
    live--;
    if (linear) {
        if (live == 0) {
            linearTop = 0;
            freeTotal = totalSize;
        }
        return;
    }
    auto next = freeRanges.lower_bound(offset);
    std::uint64_t start = offset;
    std::uint64_t end = offset + size;
    // Touching neighbours on both sides are absorbed, so two free ranges never lie end to end.
    // Freeing 16..36 between 10..16 and 36..100 restores 10..100.
    if (next != freeRanges.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            start = prev->first;
            freeRanges.erase(prev);
        }
    }
    if (next != freeRanges.end() && next->first == end) {
        end = next->first + next->second;
        freeRanges.erase(next);
    }
    freeRanges.emplace(start, end - start);
    freeTotal += size;
}

} // namespace facet
