// Loaded modules through the loader's module handles, which are their load addresses.
#include "platform/loaded_modules.h"

#include "platform/wide_text.h"

#include <windows.h>

#include <string>

namespace platform {

std::uintptr_t module_base(const void* address) {
    HMODULE module = nullptr;
    if (address == nullptr ||
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &module) == 0) {
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(module);
}

void* find_symbol_in_loaded_library(std::string_view name, const char* symbol) {
    std::wstring file;
    try {
        file = utf8_to_wide(std::string(name) + ".dll");
    } catch (const std::exception&) {
        return nullptr;
    }
    // Without the unchanged-count flag the call takes a reference, which is never dropped.
    HMODULE module = nullptr;
    if (GetModuleHandleExW(0, file.c_str(), &module) == 0) {
        return nullptr;
    }
    return reinterpret_cast<void*>(GetProcAddress(module, symbol));
}

} // namespace platform
