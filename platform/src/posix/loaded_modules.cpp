// Loaded modules through the dynamic loader: dladdr, and dlopen with RTLD_NOLOAD.
#include "platform/loaded_modules.h"

#include <dlfcn.h>

#include <string>

namespace platform {

std::uintptr_t module_base(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0) {
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(info.dli_fbase);
}

void* find_symbol_in_loaded_library(std::string_view name, const char* symbol) {
    const std::string file = "lib" + std::string(name) + ".so";
    // The reference this takes is never dropped, so the symbol stays valid.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        return nullptr;
    }
    return dlsym(library, symbol);
}

} // namespace platform
