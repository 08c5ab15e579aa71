// Host virtual memory: reserve address space with no access, open parts of it, release it.
#pragma once

#include <cstddef>

namespace platform {

// Reserves `size` bytes of address space with no access rights. Returns null on failure.
// Any thread may call it; the caller owns the range and frees it with release_memory.
void* reserve_no_access(std::size_t size);

// Makes [ptr, ptr+size) readable and writable. The range must lie in a reservation and be
// page-aligned. Returns false on failure.
bool make_read_write(void* ptr, std::size_t size);

// Drops the contents of [ptr, ptr+size) so that it reads as zeroes again, keeping its access
// rights. Cost follows the pages actually touched. Returns false on failure.
bool discard_pages(void* ptr, std::size_t size);

// Releases a range returned by reserve_no_access. Returns false on failure.
bool release_memory(void* ptr, std::size_t size);

// Size of one host page.
std::size_t page_size();

} // namespace platform
