// Whole-file read-only mappings with a file-mapping object. The file and mapping handles are
// closed once the view exists: the view keeps the mapping alive by itself.
#include "platform/mapped_file.h"

#include <cstdio>
#include <windows.h>

namespace platform {

bool MappedFile::open(const std::filesystem::path& path) {
    close();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const std::u8string name = path.u8string();
        std::fprintf(stderr, "CreateFileW for %s failed with error %lu.\n", reinterpret_cast<const char*>(name.c_str()),
                     GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info) == 0 || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        GetFileType(file) != FILE_TYPE_DISK) {
        std::fprintf(stderr, "GetFileInformationByHandle failed with error %lu.\n", GetLastError());
        CloseHandle(file);
        return false;
    }
    const std::uint64_t bytes = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (bytes == 0) {
        CloseHandle(file); // nothing to map; a mapping of an empty file is refused anyway
        return true;
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        std::fprintf(stderr, "CreateFileMappingW failed with error %lu.\n", GetLastError());
        CloseHandle(file);
        return false;
    }
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    const DWORD map_error = GetLastError();
    CloseHandle(mapping);
    CloseHandle(file);
    if (view == nullptr) {
        std::fprintf(stderr, "MapViewOfFile failed with error %lu.\n", map_error);
        return false;
    }
    view_ = static_cast<const std::uint8_t*>(view);
    size_ = static_cast<std::size_t>(bytes);
    return true;
}

void MappedFile::close() {
    if (view_ != nullptr) {
        UnmapViewOfFile(view_);
    }
    view_ = nullptr;
    size_ = 0;
}

} // namespace platform
