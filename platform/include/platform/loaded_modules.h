// The modules (the program and the shared libraries) already loaded into this process: which
// one holds an address, and the symbols of a library that something else loaded.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// The address at which the module that holds `address` is loaded; 0 when no module holds it.
// Any thread.
std::uintptr_t module_base(const void* address);

// The address of `symbol` in the library named `name` without the host's prefix and suffix
// ("renderdoc" is librenderdoc.so or renderdoc.dll), when the process has loaded that library
// already; null when it has not or the library lacks the symbol. Never loads a library; keeps a
// found one loaded for the rest of the process. Any thread.
void* find_symbol_in_loaded_library(std::string_view name, const char* symbol);

} // namespace platform
