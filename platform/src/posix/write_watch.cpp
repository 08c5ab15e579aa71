// Write watches as Linux perf events: one hardware breakpoint per thread, whose overflow raises a
// real-time signal on the writing thread (F_SETOWN_EX). The handler finds the watch by the
// signal's descriptor, reports, and enables the event for the next write.
#include "platform/write_watch.h"

#include "platform/stack_trace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/hw_breakpoint.h>
#include <linux/perf_event.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {
namespace {

const int watch_signal = SIGRTMIN + 4;

// The armed watches, read by the signal handler without locks: a slot is taken by setting its
// descriptor to `taking`, filled, then published with the real descriptor.
constexpr int max_watches = 256;
constexpr int free_slot = -1;
constexpr int taking = -2;
struct Slot {
    std::atomic<int> fd{free_slot};
    std::atomic<const volatile void*> word{nullptr};
};
Slot slots[max_watches];

std::atomic<WriteWatchHandler> hit_handler{nullptr};
std::once_flag signal_installed;

void watch_signal_handler(int, siginfo_t* info, void* raw_context) {
    const volatile void* word = nullptr;
    for (const Slot& slot : slots) {
        if (slot.fd.load() == info->si_fd) {
            word = slot.word.load();
            break;
        }
    }
    if (word == nullptr) {
        return; // a watch closed meanwhile
    }
    std::uintptr_t resume_at = 0;
#if defined(__x86_64__)
    resume_at = static_cast<std::uintptr_t>(static_cast<ucontext_t*>(raw_context)->uc_mcontext.gregs[REG_RIP]);
#endif
    if (const WriteWatchHandler handler = hit_handler.load()) {
        handler(WriteWatchHit{word, resume_at});
    }
    ioctl(info->si_fd, PERF_EVENT_IOC_REFRESH, 1);
}

void install_signal_handler() {
    std::uintptr_t warm[1];
    capture_stack(warm, 1); // so that a handler may capture stacks
    struct sigaction action {};
    action.sa_sigaction = watch_signal_handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(watch_signal, &action, nullptr);
}

// What an errno of the perf calls means for the caller.
WriteWatchStatus failure(int error, std::string& reason) {
    reason = std::strerror(error);
    switch (error) {
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENOSYS:
    case EOPNOTSUPP:
    case EINVAL:
    case ENODEV: return WriteWatchStatus::Refused;
    default: return WriteWatchStatus::TryLater; // the thread ended meanwhile, or the host ran short
    }
}

Slot* take_slot() {
    for (Slot& slot : slots) {
        int expected = free_slot;
        if (slot.fd.compare_exchange_strong(expected, taking)) {
            return &slot;
        }
    }
    return nullptr;
}

} // namespace

void set_write_watch_handler(WriteWatchHandler handler) {
    std::call_once(signal_installed, install_signal_handler);
    hit_handler.store(handler);
}

WriteWatchStatus WriteWatch::arm(const volatile void* word, std::uint32_t thread_id, std::string& reason) {
    close();
    std::call_once(signal_installed, install_signal_handler);
    perf_event_attr attr{};
    attr.type = PERF_TYPE_BREAKPOINT;
    attr.size = sizeof(attr);
    attr.bp_type = HW_BREAKPOINT_W;
    attr.bp_addr = reinterpret_cast<std::uint64_t>(word);
    attr.bp_len = HW_BREAKPOINT_LEN_4;
    attr.sample_period = 1;
    attr.wakeup_events = 1;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    const auto tid = static_cast<pid_t>(thread_id);
    const int fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, tid, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (fd < 0) {
        return failure(errno, reason);
    }
    Slot* slot = take_slot();
    if (slot == nullptr) {
        ::close(fd);
        reason = "too many write watches";
        return WriteWatchStatus::TryLater;
    }
    slot->word.store(word);
    slot->fd.store(fd);
    f_owner_ex owner{F_OWNER_TID, tid};
    if (fcntl(fd, F_SETFL, O_ASYNC) != 0 || fcntl(fd, F_SETSIG, watch_signal) != 0 ||
        fcntl(fd, F_SETOWN_EX, &owner) != 0 || ioctl(fd, PERF_EVENT_IOC_RESET, 0) != 0 ||
        ioctl(fd, PERF_EVENT_IOC_REFRESH, 1) != 0) {
        const int error = errno;
        slot->word.store(nullptr);
        slot->fd.store(free_slot);
        ::close(fd);
        return failure(error, reason);
    }
    handle_ = fd;
    thread_id_ = thread_id;
    return WriteWatchStatus::Armed;
}

void WriteWatch::close() {
    if (handle_ < 0) {
        return;
    }
    const int fd = static_cast<int>(handle_);
    for (Slot& slot : slots) {
        if (slot.fd.load() == fd) {
            slot.word.store(nullptr);
            slot.fd.store(free_slot);
            break;
        }
    }
    ::close(fd);
    handle_ = -1;
    thread_id_ = 0;
}

} // namespace platform
