// Stacks through glibc's backtrace. Another thread is sampled by a real-time signal sent to it
// alone: its handler records the thread's own backtrace, which the sampler waits for. How many
// frames the walk holds above the wanted one varies (a sanitizer's interceptor of backtrace adds
// its own), so each list is cut at an address known to start it: the caller's return address, or
// the interrupted instruction.
#include "platform/stack_trace.h"

#include "platform/thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <execinfo.h>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>

namespace platform {
namespace {

// Frames of the handler and the signal's return path above the interrupted code, and the most
// that a walk's own code adds above those (an interceptor of backtrace, say).
constexpr int handler_frames = 2;
constexpr int extra_frames = 4;

const int sample_signal = SIGRTMIN + 3;

// One sample in flight at a time (guarded by `sampling`). The handler writes only while `wanted`
// is set; storage is static so that a thread answering after the time-out writes nowhere
// harmful.
std::mutex sampling;
std::atomic<bool> wanted{false};
std::atomic<int> wanted_frames{0};
std::atomic<int> answered{-1};
std::atomic<void*> interrupted_at{nullptr};
void* sample_frames[max_sampled_frames + handler_frames + extra_frames];

void sample_handler(int, siginfo_t*, void* raw_context) {
    if (wanted.exchange(false)) {
        void* at = nullptr;
#if defined(__x86_64__)
        at = reinterpret_cast<void*>(static_cast<ucontext_t*>(raw_context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
        at = reinterpret_cast<void*>(static_cast<ucontext_t*>(raw_context)->uc_mcontext.pc);
#else
        (void)raw_context;
#endif
        interrupted_at.store(at);
        answered.store(backtrace(sample_frames, wanted_frames.load()));
    }
}

// The index of `start` among the first `count` of `raw`, or `otherwise` when it is not there (or
// not known: null).
int first_frame(void* const* raw, int count, const void* start, int otherwise) {
    for (int i = 0; i < count; ++i) {
        if (raw[i] == start) {
            return i;
        }
    }
    return std::min(otherwise, count);
}

void install_sample_handler() {
    // The first backtrace loads the unwinder, which must not happen inside a handler.
    void* warm[1];
    backtrace(warm, 1);
    struct sigaction action {};
    action.sa_sigaction = sample_handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(sample_signal, &action, nullptr);
}

} // namespace

[[gnu::noinline]] int capture_stack(std::uintptr_t* frames, int max) {
    if (max <= 0) {
        return 0;
    }
    // The walk starts at the return into the caller; the frames before it (this function's own,
    // and any the walk adds) are dropped.
    void* raw[max_sampled_frames + 1 + extra_frames];
    const int limit = std::min(max, max_sampled_frames);
    const int count = backtrace(raw, limit + 1 + extra_frames);
    const int first = first_frame(raw, count, __builtin_return_address(0), 1);
    const int written = std::min(count - first, limit);
    for (int i = 0; i < written; ++i) {
        frames[i] = reinterpret_cast<std::uintptr_t>(raw[first + i]);
    }
    return written;
}

int sample_thread_stack(std::uint32_t thread_id, std::uintptr_t* frames, int max) {
    if (thread_id == current_thread_id() || max <= 0) {
        return -1;
    }
    std::lock_guard lock(sampling);
    static std::once_flag installed;
    std::call_once(installed, install_sample_handler);
    answered.store(-1);
    interrupted_at.store(nullptr);
    const int wanted_count = std::min(max, max_sampled_frames);
    wanted_frames.store(wanted_count + handler_frames + extra_frames);
    wanted.store(true);
    if (syscall(SYS_tgkill, getpid(), static_cast<pid_t>(thread_id), sample_signal) != 0) {
        wanted.store(false);
        return -1; // the thread ended
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (answered.load() < 0 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    wanted.store(false);
    const int count = answered.load();
    if (count < 0) {
        return -1;
    }
    const int first = first_frame(sample_frames, count, interrupted_at.load(), handler_frames);
    const int written = std::min(count - first, wanted_count);
    for (int i = 0; i < written; ++i) {
        frames[i] = reinterpret_cast<std::uintptr_t>(sample_frames[first + i]);
    }
    return written;
}

} // namespace platform
