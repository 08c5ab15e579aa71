// Standard handles on POSIX hosts.
#include "platform/console.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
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

bool redirect_closed_std_streams(const std::filesystem::path& log_file, std::string* problem) {
    const bool out_closed = !descriptor_open(STDOUT_FILENO);
    const bool err_closed = !descriptor_open(STDERR_FILENO);
    if (!out_closed && !err_closed) {
        return true;
    }
    // The null device fills the closed numbers first: whatever happens to the log, no later open
    // can take them (a settings file's temporary file would receive the program's output), and
    // the log's own descriptor cannot be one of them.
    const int opened = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int null_fd =
        opened >= 0 && opened <= STDERR_FILENO ? fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1) : opened;
    if (null_fd != opened) {
        close(opened);
    }
    if (null_fd >= 0) {
        for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            if (!descriptor_open(fd)) {
                dup2(null_fd, fd);
            }
        }
        close(null_fd);
    }
    std::FILE* log = open_diagnostic_file(log_file, FileMode::text, problem);
    if (log == nullptr) {
        return false;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const int fd = fileno(log);
    bool ok = true;
    if (err_closed) {
        ok = dup2(fd, STDERR_FILENO) >= 0 && ok;
    }
    if (out_closed) {
        ok = dup2(fd, STDOUT_FILENO) >= 0 && ok;
    }
    if (!ok && problem != nullptr) {
        *problem = std::generic_category().message(errno);
    }
    std::fclose(log);
    return ok;
}

bool open_console() {
    // A POSIX process cannot make itself a terminal; its output already goes to whatever
    // started it.
    return stdout_usable() || stderr_usable();
}

} // namespace platform
