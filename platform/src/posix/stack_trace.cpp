// Stacks through glibc's backtrace. Another thread is sampled by a real-time signal sent to it
// alone: its handler records the thread's own backtrace, which the sampler waits for.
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
#include <unistd.h>

namespace platform {
namespace {

// Frames of the handler and the signal's return path above the interrupted code.
constexpr int handler_frames = 2;

const int sample_signal = SIGRTMIN + 3;

// One sample in flight at a time (guarded by `sampling`). The handler writes only while `wanted`
// is set; storage is static so that a thread answering after the time-out writes nowhere
// harmful.
std::mutex sampling;
std::atomic<bool> wanted{false};
std::atomic<int> wanted_frames{0};
std::atomic<int> answered{-1};
void* sample_frames[max_sampled_frames + handler_frames];

void sample_handler(int, siginfo_t*, void*) {
    if (wanted.exchange(false)) {
        answered.store(backtrace(sample_frames, wanted_frames.load()));
    }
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

int capture_stack(std::uintptr_t* frames, int max) {
    if (max <= 0) {
        return 0;
    }
    // One more for this function's own frame, which is dropped.
    void* raw[max_sampled_frames + 1];
    const int asked = std::min(max, max_sampled_frames) + 1;
    const int count = backtrace(raw, asked);
    int written = 0;
    for (int i = 1; i < count; ++i) {
        frames[written++] = reinterpret_cast<std::uintptr_t>(raw[i]);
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
    wanted_frames.store(std::min(max, max_sampled_frames) + handler_frames);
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
    int written = 0;
    for (int i = handler_frames; i < count; ++i) {
        frames[written++] = reinterpret_cast<std::uintptr_t>(sample_frames[i]);
    }
    return written;
}

} // namespace platform
