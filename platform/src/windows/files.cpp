// Crash-safe file operations on Windows.
#include "platform/files.h"

#include "../common/host_parts.h"

#include <windows.h>

#include <cerrno>

namespace platform {

bool sync_file(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool ok = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return ok;
}

bool replace_file_atomically(const std::filesystem::path& from, const std::filesystem::path& to) {
    // One rename on the volume; write-through returns only once it is on disk.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::FILE* open_diagnostic_file(const std::filesystem::path& path, FileMode mode, std::string* problem) {
    // The host keeps named pipes out of the file system, so what stands at a path is told by its
    // kind before the open; a folder or a device there is left alone.
    if (const std::string kind = obstacle_kind(path); !kind.empty()) {
        if (problem != nullptr) {
            *problem = kind + " is in its place, not a file";
        }
        return nullptr;
    }
    std::FILE* file = _wfopen(path.c_str(), mode == FileMode::binary ? L"wbN" : L"wN");
    if (file == nullptr && problem != nullptr) {
        *problem = std::generic_category().message(errno);
    }
    return file;
}

// The library's own copy over an existing file takes the two files for one (the host gives no
// file serial numbers to tell them apart) and refuses; the host's copy is used. It writes beside
// `to` and the result is moved over it only once whole, so a copy that fails part-way (a full
// disk) leaves the old `to` as it was.
bool detail::copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::error_code& error) {
    if (!obstacle_kind(to).empty()) {
        std::error_code ec;
        error = std::make_error_code(std::filesystem::is_directory(to, ec) ? std::errc::is_a_directory
                                                                           : std::errc::invalid_argument);
        return false; // never replaced
    }
    std::filesystem::path temp = to;
    temp += L".temp";
    if (CopyFileW(from.c_str(), temp.c_str(), FALSE) == 0 ||
        MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        DeleteFileW(temp.c_str());
        return false;
    }
    error.clear();
    return true;
}

} // namespace platform
