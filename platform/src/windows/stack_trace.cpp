// Stacks through the x86-64 unwind tables. Another thread is suspended, its context read and its
// frames unwound from there, then it is resumed.
#include "platform/stack_trace.h"

#include "../common/windows_unwind.h"

#include <windows.h>

#include <algorithm>
#include <mutex>

namespace platform {
namespace {

std::mutex sampling;

} // namespace

int capture_stack(std::uintptr_t* frames, int max) {
    if (max <= 0) {
        return 0;
    }
    void* raw[max_sampled_frames];
    // The first frame skipped is this function's own.
    const int count = RtlCaptureStackBackTrace(1, static_cast<DWORD>(std::min(max, max_sampled_frames)), raw, nullptr);
    for (int i = 0; i < count; ++i) {
        frames[i] = reinterpret_cast<std::uintptr_t>(raw[i]);
    }
    return count;
}

int sample_thread_stack(std::uint32_t thread_id, std::uintptr_t* frames, int max) {
    if (thread_id == GetCurrentThreadId() || max <= 0) {
        return -1;
    }
    std::lock_guard lock(sampling);
    HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SUSPEND_RESUME | THREAD_QUERY_INFORMATION, FALSE, thread_id);
    if (thread == nullptr) {
        return -1;
    }
    int written = -1;
    if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
        CONTEXT context{};
        context.ContextFlags = CONTEXT_FULL;
        if (GetThreadContext(thread, &context) != 0) {
            written = detail::unwind_stack(context, frames, std::min(max, max_sampled_frames));
        }
        ResumeThread(thread);
    }
    CloseHandle(thread);
    return written;
}

} // namespace platform
