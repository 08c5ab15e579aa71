// Standard handles on POSIX hosts.
#include "platform/console.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool descriptor_open(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

} // namespace

bool stdout_usable() {
    return descriptor_open(STDOUT_FILENO);
}

bool stderr_usable() {
    return descriptor_open(STDERR_FILENO);
}

bool redirect_std_streams(const std::filesystem::path& log_file) {
    // Without O_NONBLOCK, a named pipe at the log's path would hold the start until a reader came;
    // only a regular file is taken.
    int fd = open(log_file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(fd, 0) != 0 ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return false;
    }
    // With the standard descriptors closed, the file itself gets number 1 or 2; move it
    // above them so that closing the spare does not close a standard stream.
    if (fd <= STDERR_FILENO) {
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        if (moved < 0) {
            return false;
        }
        fd = moved;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const bool ok = dup2(fd, STDERR_FILENO) >= 0 && dup2(fd, STDOUT_FILENO) >= 0;
    close(fd);
    return ok;
}

bool open_console() {
    // A POSIX process cannot make itself a terminal; its output already goes to whatever
    // started it.
    return stdout_usable() || stderr_usable();
}

} // namespace platform
