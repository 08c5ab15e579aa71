// Shared libraries on the ELF dynamic loader.
#include "platform/shared_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace platform {

SharedLibraryHandle open_shared_library(const std::filesystem::path& path, std::string& error) {
    dlerror();
    // RTLD_NOW makes a library with unresolved functions fail here, not at a later call;
    // RTLD_LOCAL keeps its symbols from satisfying libraries loaded afterwards.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = dlerror();
        error = message != nullptr ? message : "unknown loader error";
    }
    return handle;
}

// A non-null result can still come with `size` 0, when no symbol entry starting at that address is
// found.
void* find_own_symbol(SharedLibraryHandle library, const char* name, std::size_t& size) {
    size = 0;
    if (library == nullptr) {
        return nullptr;
    }
    // dlsym searches the library's dependencies too, so the defining object is checked.
    dlerror();
    void* address = dlsym(library, name);
    if (address == nullptr) {
        return nullptr;
    }
    link_map* own_map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &own_map) != 0 || own_map == nullptr) {
        return nullptr;
    }
    Dl_info info{};
    link_map* defining_map = nullptr;
    // The loader keeps one link_map per loaded object, so comparing the pointers tells whether a
    // dependency supplied the symbol.
    if (dladdr1(address, &info, reinterpret_cast<void**>(&defining_map), RTLD_DL_LINKMAP) == 0 ||
        defining_map != own_map) {
        return nullptr;
    }
    ElfW(Sym)* symbol = nullptr;
    // dladdr1 reports the symbol that covers the address, which may start lower; its size counts
    // only on an exact start.
    if (dladdr1(address, &info, reinterpret_cast<void**>(&symbol), RTLD_DL_SYMENT) != 0 && symbol != nullptr &&
        info.dli_saddr == address) {
        size = symbol->st_size;
    }
    return address;
}

void close_shared_library(SharedLibraryHandle library) {
    if (library != nullptr) {
        dlclose(library);
    }
}

} // namespace platform
