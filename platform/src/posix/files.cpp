// Crash-safe file operations on POSIX hosts.
#include "platform/files.h"

#include "../common/host_parts.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

bool sync_descriptor_of(const std::filesystem::path& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

} // namespace

bool sync_file(const std::filesystem::path& path) {
    return sync_descriptor_of(path, O_RDONLY);
}

bool replace_file_atomically(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    // Make the new directory entry durable too; a failure here does not undo the rename.
    std::filesystem::path dir = to.parent_path();
    if (dir.empty()) {
        dir = ".";
    }
    sync_descriptor_of(dir, O_RDONLY | O_DIRECTORY);
    return true;
}

bool detail::copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::error_code& error) {
    error.clear();
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error) && !error;
}

} // namespace platform
