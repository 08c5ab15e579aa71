// The data folder's lock on POSIX hosts: flock on a file opened without following a link and
// closed on exec, so that no helper program keeps it after the program ends.
#include "platform/folder_lock.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The file opened for the lock, or -1. Non-blocking: a pipe at the name must not wait for a reader.
int open_lock_file(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

long read_owner(int fd) {
    char text[32] = {};
    const ssize_t n = pread(fd, text, sizeof(text) - 1, 0);
    return n > 0 ? std::strtol(text, nullptr, 10) : 0;
}

} // namespace

FolderLock lock_data_folder(const std::filesystem::path& folder, const std::string& name) {
    const std::filesystem::path path = folder / name;
    FolderLock result;
    int fd = open_lock_file(path);
    if (fd < 0 && errno != EACCES && errno != EROFS && errno != ENOENT) {
        // Something other than a file in its place: kept, renamed aside, and the lock made anew.
        const MovedAside moved = move_obstacle_aside(path);
        if (!moved.aside.empty()) {
            std::fprintf(stderr,
                         "[jtn] %s was in the place of the data folder's lock \"%s\"; it was renamed to \"%s\"\n",
                         moved.kind.c_str(), path_text(path).c_str(), path_text(moved.aside).c_str());
        }
        fd = open_lock_file(path);
    }
    if (fd < 0) {
        result.problem = std::strerror(errno);
        return result;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK || error == EAGAIN) {
            result.state = FolderLockState::in_use;
            result.owner = read_owner(fd);
        } else {
            result.problem = std::strerror(error);
        }
        close(fd);
        return result;
    }
    const std::string pid = std::to_string(static_cast<long>(getpid())) + "\n";
    if (ftruncate(fd, 0) == 0) {
        (void)!pwrite(fd, pid.data(), pid.size(), 0);
    }
    // The descriptor stays open, and the lock held, until the process ends.
    result.state = FolderLockState::held;
    return result;
}

} // namespace platform
