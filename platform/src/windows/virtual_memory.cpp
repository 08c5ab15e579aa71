// Windows virtual memory: reservations with no access, committed read-write on demand.
#include "platform/virtual_memory.h"

#include <windows.h>

namespace platform {

void* reserve_no_access(std::size_t size) {
    return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
}

bool make_read_write(void* ptr, std::size_t size) {
    return VirtualAlloc(ptr, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

bool discard_pages(void* ptr, std::size_t size) {
    // Decommitting drops the contents; committing again gives zero pages with the same rights.
    return VirtualFree(ptr, size, MEM_DECOMMIT) != 0 && VirtualAlloc(ptr, size, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

bool release_memory(void* ptr, std::size_t) {
    return VirtualFree(ptr, 0, MEM_RELEASE) != 0;
}

std::size_t page_size() {
    static const std::size_t size = [] {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

} // namespace platform
