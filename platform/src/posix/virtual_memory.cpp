// POSIX virtual memory: mmap with PROT_NONE for reservations, mprotect to open them.
#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void* reserve_no_access(std::size_t size) {
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool make_read_write(void* ptr, std::size_t size) {
    return mprotect(ptr, size, PROT_READ | PROT_WRITE) == 0;
}

bool discard_pages(void* ptr, std::size_t size) {
    // Private anonymous pages read as zero again after MADV_DONTNEED.
    return madvise(ptr, size, MADV_DONTNEED) == 0;
}

bool release_memory(void* ptr, std::size_t size) {
    return munmap(ptr, size) == 0;
}

std::size_t page_size() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace platform
