// Free space of one memory block, shared by the back ends' memory allocators: first fit over
// offset-ordered free ranges that merge when freed, or a linear mode.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace facet {

// Free space of one block: first fit over offset-ordered free ranges that merge when freed, or
// a bump pointer in linear mode that returns to 0 when the block's last allocation is freed.
class BlockSpace {
public:
    BlockSpace(std::uint64_t size, bool linear);
    // Offset of a new range of `size` bytes aligned to `alignment`, or nothing when it does not fit.
    std::optional<std::uint64_t> allocate(std::uint64_t size, std::uint64_t alignment);
    void free(std::uint64_t offset, std::uint64_t size);
    std::uint64_t size() const { return totalSize; }
    std::uint64_t freeBytes() const { return freeTotal; }
    std::uint32_t liveCount() const { return live; }

private:
    std::uint64_t totalSize;
    bool linear;
    std::map<std::uint64_t, std::uint64_t> freeRanges; // offset -> size
    std::uint64_t linearTop = 0;
    std::uint64_t freeTotal;
    std::uint32_t live = 0;
};

} // namespace facet
