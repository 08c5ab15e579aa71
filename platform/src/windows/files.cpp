// Crash-safe file operations on Windows.
#include "platform/files.h"

#include "../common/host_parts.h"

#include <windows.h>

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>

namespace platform {
namespace {

// The errno value nearest to a failed file call's last error.
int errno_of_last_error() {
    switch (GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_WRITE_PROTECT: return EROFS;
    default: return EIO;
    }
}

} // namespace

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

std::unique_ptr<std::filebuf> detail::create_new_file(const std::filesystem::path& path, std::ios_base::openmode mode) {
    // CREATE_NEW fails on anything at the name; the reparse-point flag keeps a link there, dangling
    // or not, from being followed.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errno_of_last_error();
        return nullptr;
    }
    const int translation = (mode & std::ios_base::binary) != 0 ? _O_BINARY : _O_TEXT;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | translation);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(path.c_str());
        errno = EMFILE;
        return nullptr;
    }
    auto file = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, mode);
    if (!file->is_open()) {
        _close(fd);
        DeleteFileW(path.c_str());
        errno = ENOMEM;
        return nullptr;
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
    // The copy goes to a file made new: whatever stood at its name (a link, a leftover) is removed
    // first, as the name it is, and the copy refuses a name that is taken again meanwhile.
    DeleteFileW(temp.c_str());
    if (CopyFileW(from.c_str(), temp.c_str(), TRUE) == 0 ||
        MoveFileExW(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        DeleteFileW(temp.c_str());
        return false;
    }
    error.clear();
    return true;
}

} // namespace platform
