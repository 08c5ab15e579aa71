// File operations that must survive a crash part-way.
#pragma once

#include <filesystem>

namespace platform {

// Flushes the contents of the file at `path` to stable storage. Returns false on failure.
bool sync_file(const std::filesystem::path& path);

// Moves `from` over `to` in one step: afterwards `to` is either its old whole contents or
// the whole of `from`, even when the process dies during the call. Returns false on failure,
// leaving both files as they were.
bool replace_file_atomically(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace platform
