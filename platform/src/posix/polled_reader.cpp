// Polled reading on POSIX hosts: the descriptor is non-blocking, so that opening a named pipe does
// not wait for a writer and a read returns at once with what the file or pipe holds.
#include "platform/polled_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

PolledReader PolledReader::open(const std::filesystem::path& path, std::string* problem) {
    PolledReader reader;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (problem != nullptr) {
            *problem = std::strerror(errno);
        }
        return reader;
    }
    reader.handle_ = fd;
    return reader;
}

std::string PolledReader::read_available(std::size_t max_bytes) {
    std::string bytes;
    if (!is_open()) {
        return bytes;
    }
    const int fd = static_cast<int>(handle_);
    char buffer[4096];
    while (bytes.size() < max_bytes) {
        const std::size_t want = std::min(sizeof buffer, max_bytes - bytes.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break; // the end for now (a file's end, a pipe without writer or without data), or an error
        }
    }
    return bytes;
}

void PolledReader::close() {
    if (is_open()) {
        ::close(static_cast<int>(handle_));
        handle_ = closed;
    }
}

} // namespace platform
