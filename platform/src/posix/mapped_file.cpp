// Whole-file read-only mappings with mmap. The descriptor is closed once the mapping exists: the
// mapping keeps the file's pages reachable by itself.
#include "platform/mapped_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool MappedFile::open(const std::filesystem::path& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "open for %s failed with error %d.\n", path.c_str(), errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "fstat failed with error %d.\n", errno);
        ::close(fd);
        return false;
    }
    if (info.st_size == 0) {
        ::close(fd); // nothing to map
        return true;
    }
    const auto bytes = static_cast<std::size_t>(info.st_size);
    void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    const int map_error = errno;
    ::close(fd);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "mmap failed with error %d.\n", map_error);
        return false;
    }
    view_ = static_cast<const std::uint8_t*>(mapped);
    size_ = bytes;
    return true;
}

void MappedFile::close() {
    if (view_ != nullptr) {
        munmap(const_cast<std::uint8_t*>(view_), size_);
    }
    view_ = nullptr;
    size_ = 0;
}

} // namespace platform
