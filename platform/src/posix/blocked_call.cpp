// What a thread waits in, from the host's record of it under /proc/self/task (its call and the
// call's arguments), the path read out of the thread's memory or the descriptor's link.
#include "platform/thread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

// The NUL-terminated text at `address` in this process, copied a page at a time through the
// host's checked copy; nullopt when a part of it cannot be read or it is longer than a path.
std::optional<std::string> text_at(std::uintptr_t address) {
    constexpr std::size_t limit = 4096;
    const long page_size = sysconf(_SC_PAGESIZE);
    const std::size_t page = page_size > 0 ? static_cast<std::size_t>(page_size) : 4096;
    std::string text;
    while (text.size() < limit) {
        const std::size_t chunk = page - address % page;
        std::string buffer(chunk, '\0');
        iovec local{buffer.data(), chunk};
        iovec remote{reinterpret_cast<void*>(address), chunk};
        const ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
        if (got <= 0) {
            return std::nullopt;
        }
        const std::size_t end = buffer.find('\0');
        if (end < static_cast<std::size_t>(got)) {
            return text.append(buffer, 0, end);
        }
        text.append(buffer, 0, static_cast<std::size_t>(got));
        address += static_cast<std::uintptr_t>(got);
    }
    return std::nullopt;
}

std::string link_target(const std::string& link) {
    char buffer[4096];
    const ssize_t length = readlink(link.c_str(), buffer, sizeof(buffer));
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// What a file of `mode` is, when it is one whose open or read may wait for ever; null otherwise.
const char* waiting_kind(mode_t mode, bool named) {
    if (S_ISFIFO(mode)) {
        return named ? "a named pipe" : "a pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return nullptr;
}

enum class CallKind { none, open, open_at, descriptor };

struct CallShape {
    CallKind kind = CallKind::none;
    const char* action = "";
};

CallShape shape_of(long number) {
    switch (number) {
#ifdef SYS_open
    case SYS_open: return {CallKind::open, "opening"};
#endif
    case SYS_openat:
#ifdef SYS_openat2
    case SYS_openat2:
#endif
        return {CallKind::open_at, "opening"};
    case SYS_read:
    case SYS_readv:
    case SYS_pread64:
    case SYS_preadv:
#ifdef SYS_preadv2
    case SYS_preadv2:
#endif
        return {CallKind::descriptor, "reading"};
    case SYS_write:
    case SYS_writev:
    case SYS_pwrite64:
    case SYS_pwritev:
#ifdef SYS_pwritev2
    case SYS_pwritev2:
#endif
        return {CallKind::descriptor, "writing"};
    default: return {};
    }
}

} // namespace

std::optional<BlockedFileCall> blocked_file_call(std::uint32_t thread_id) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread_id) + "/syscall");
    std::string record;
    if (!std::getline(in, record)) {
        return std::nullopt;
    }
    // "<number> <six arguments> <stack> <code>" in hexadecimal but the number; "running" or "-1
    // ..." when the thread is in no call.
    std::istringstream fields(record);
    long number = -1;
    std::uint64_t arguments[2] = {};
    if (!(fields >> number) || !(fields >> std::hex >> arguments[0] >> arguments[1])) {
        return std::nullopt;
    }
    const CallShape shape = shape_of(number);
    BlockedFileCall call;
    call.record = record;
    call.action = shape.action;
    struct stat status {};
    if (shape.kind == CallKind::descriptor) {
        const std::string descriptor = "/proc/self/fd/" + std::to_string(static_cast<int>(arguments[0]));
        if (stat(descriptor.c_str(), &status) != 0) {
            return std::nullopt;
        }
        const std::string target = link_target(descriptor);
        const bool named = !target.empty() && target[0] == '/';
        if (named) {
            call.file = target;
        }
        const char* kind = waiting_kind(status.st_mode, named);
        if (kind == nullptr) {
            return std::nullopt;
        }
        call.kind = kind;
        return call;
    }
    if (shape.kind == CallKind::none) {
        return std::nullopt;
    }
    const int folder =
        shape.kind == CallKind::open ? AT_FDCWD : static_cast<int>(static_cast<std::uint32_t>(arguments[0]));
    const std::optional<std::string> path = text_at(shape.kind == CallKind::open ? arguments[0] : arguments[1]);
    if (!path || path->empty()) {
        return std::nullopt;
    }
    call.file = *path;
    if (call.file[0] != '/') {
        const std::string base =
            link_target(folder == AT_FDCWD ? std::string("/proc/self/cwd") : "/proc/self/fd/" + std::to_string(folder));
        if (base.empty()) {
            return std::nullopt;
        }
        call.file = base + "/" + call.file;
    }
    // stat follows links, as the open does, and never waits on a pipe.
    if (stat(call.file.c_str(), &status) != 0) {
        return std::nullopt;
    }
    const char* kind = waiting_kind(status.st_mode, true);
    if (kind == nullptr) {
        return std::nullopt;
    }
    call.kind = kind;
    return call;
}

} // namespace platform
