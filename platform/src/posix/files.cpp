// Crash-safe file operations on POSIX hosts.
#include "platform/files.h"

#include "../common/host_parts.h"

#include <ext/stdio_filebuf.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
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

std::FILE* open_diagnostic_file(const std::filesystem::path& path, FileMode, std::string* problem) {
    const auto refuse = [&](int error) -> std::FILE* {
        if (problem != nullptr) {
            const std::string kind = obstacle_kind(path);
            *problem = !kind.empty() ? kind + " is in its place, not a file" : std::generic_category().message(error);
        }
        return nullptr;
    };
    // O_NONBLOCK: a named pipe without a reader fails at once instead of waiting for one, and one
    // with a reader opens and is refused below, as is anything else but a regular file. Nothing is
    // truncated before that.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        return refuse(errno);
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = errno;
        close(fd);
        return refuse(error != 0 ? error : EINVAL);
    }
    std::FILE* file = nullptr;
    if (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        (file = fdopen(fd, "w")) == nullptr) {
        const int error = errno;
        close(fd);
        return refuse(error);
    }
    return file;
}

std::unique_ptr<std::filebuf> detail::create_new_file(const std::filesystem::path& path, std::ios_base::openmode mode) {
    // O_EXCL with O_CREAT fails on anything at the name, a link included, dangling or not.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    auto file = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, mode);
    if (!file->is_open()) {
        const int error = errno != 0 ? errno : EIO;
        close(fd);
        unlink(path.c_str());
        errno = error;
        return nullptr;
    }
    return file;
}

// The copy is written under a fresh name beside `to` and renamed over it only once it is whole
// and on disk, so a write that fails part-way (a full disk) leaves the old `to` as it was.
bool detail::copy_file_over(const std::filesystem::path& from, const std::filesystem::path& to,
                            std::error_code& error) {
    error.clear();
    const auto fail = [&](int code) {
        error = std::error_code(code != 0 ? code : EIO, std::generic_category());
        return false;
    };
    if (!obstacle_kind(to).empty()) {
        std::error_code ec;
        return fail(std::filesystem::is_directory(to, ec) ? EISDIR : EINVAL); // never replaced
    }
    // O_NONBLOCK: a pipe put at `from` meanwhile is refused below instead of waited on.
    const int in = open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0) {
        return fail(errno);
    }
    struct stat status {};
    if (fstat(in, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int code = errno != 0 ? errno : EINVAL;
        close(in);
        return fail(code);
    }
    std::string name = to.native() + ".XXXXXX";
    const int out = mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        const int code = errno;
        close(in);
        return fail(code);
    }
    int code = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            code = got < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < got && code == 0;) {
            const ssize_t put = write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR) {
                code = errno;
            } else if (put > 0) {
                done += put;
            }
        }
        if (code != 0) {
            break;
        }
    }
    close(in);
    if (code == 0 && (fchmod(out, status.st_mode & 07777) != 0 || fsync(out) != 0)) {
        code = errno;
    }
    if (close(out) != 0 && code == 0) {
        code = errno;
    }
    if (code == 0 && std::rename(name.c_str(), to.c_str()) != 0) {
        code = errno;
    }
    if (code != 0) {
        unlink(name.c_str());
        return fail(code);
    }
    return true;
}

} // namespace platform
