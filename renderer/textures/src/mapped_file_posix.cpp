// Read-only mapping of a whole file with mmap.
#include "prism/textures/file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Prism {

// Owns a file descriptor and a read-only view of the whole file, both held until close, which the
// destructor, move assignment and each new open call. A failed open ends with nothing held, and an
// empty file opens successfully with a null view and size 0.
MappedFile::~MappedFile() { close(); }

MappedFile::MappedFile(MappedFile&& other) noexcept
    : fileHandle(std::exchange(other.fileHandle, -1)), view(std::exchange(other.view, nullptr)),
      fileSize(std::exchange(other.fileSize, 0)) {}

// The self test matters because close would otherwise release the very mapping being moved.
MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        close();
        fileHandle = std::exchange(other.fileHandle, -1);
        view = std::exchange(other.view, nullptr);
        fileSize = std::exchange(other.fileSize, 0);
    }
    return *this;
}

bool MappedFile::open(const std::filesystem::path& path) {
    close();
    fileHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fileHandle < 0) {
        std::fprintf(stderr, "open for %s failed with error %d.\n", path.string().c_str(), errno);
        return false;
    }
    struct stat info {};
    if (fstat(fileHandle, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "fstat failed with error %d.\n", errno);
        close();
        return false;
    }
    fileSize = info.st_size;
    if (fileSize == 0) {
        // Nothing to map; an empty file is not an archive.
        return true;
    }
    // mmap reports failure with MAP_FAILED, not null, so view is set only after the test; close
    // would otherwise unmap a bad address.
    void* mapped = mmap(nullptr, static_cast<size_t>(fileSize), PROT_READ, MAP_PRIVATE, fileHandle, 0);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "mmap failed with error %d.\n", errno);
        close();
        return false;
    }
    view = static_cast<const uint8_t*>(mapped);
    return true;
}

// Can be called repeatedly. The size is cleared last because munmap needs it.
void MappedFile::close() {
    if (view != nullptr) {
        munmap(const_cast<uint8_t*>(view), static_cast<size_t>(fileSize));
        view = nullptr;
    }
    if (fileHandle >= 0) {
        ::close(fileHandle);
        fileHandle = -1;
    }
    fileSize = 0;
}

} // namespace Prism
