// Native shared libraries loaded at run time: open one by absolute path, find the symbols it
// defines itself, close it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

// An opened library; null when none. Owned by the caller, closed with close_shared_library.
using SharedLibraryHandle = void*;

// Opens the library at `path` (absolute) with every symbol bound now and none added to the
// global scope. The library's initialisers run during the call. Returns null on failure and
// puts the loader's message in `error`. Any thread.
SharedLibraryHandle open_shared_library(const std::filesystem::path& path, std::string& error);

// The address of `name` when the library itself defines it. A name the loader finds only in
// another object (a dependency, or the program) gives null, as does a missing one. `size`
// receives the symbol's size in bytes as the library records it (0 when unknown).
void* find_own_symbol(SharedLibraryHandle library, const char* name, std::size_t& size);

// Closes a library opened by open_shared_library; null does nothing.
void close_shared_library(SharedLibraryHandle library);

} // namespace platform
