// Hardware write breakpoints for diagnostics: a write by an armed thread to one watched 4-byte
// word is reported on that thread right after the write. Hosts and machines without usable debug
// registers refuse them, and some (virtual machines) accept them and never report a write, so a
// caller that depends on hits checks once with a word of its own.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// One reported write.
struct WriteWatchHit {
    const volatile void* word; // the watched word that was written
    std::uintptr_t resume_at;  // the writer's instruction address after the write
};

// Runs on the writing thread inside a signal handler (POSIX) or an exception handler (Windows):
// it may do only what such a handler may, capture_stack among it. The watch stays armed.
using WriteWatchHandler = void (*)(const WriteWatchHit& hit);

// Sets the handler every watch of the process reports to; null drops hits. Call it before the
// first watch is armed and not while a watched word may be written.
void set_write_watch_handler(WriteWatchHandler handler);

enum class WriteWatchStatus {
    Armed,
    TryLater, // this thread, this time: it ended, or the host was short of a resource
    Refused,  // the host refuses breakpoints: no later attempt will do better
};

// One thread's breakpoint on one word, disarmed when closed or destroyed. Move-only. Any thread.
class WriteWatch {
public:
    WriteWatch() = default;
    ~WriteWatch();
    WriteWatch(WriteWatch&& other) noexcept;
    WriteWatch& operator=(WriteWatch&& other) noexcept;
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // Arms a breakpoint on the 4-byte aligned word at `word` for thread `thread_id` of this
    // process (an id of process_thread_ids; the caller's own allowed), closing any earlier one of
    // this object first. When it does not arm, `reason` gets the host's words for why.
    WriteWatchStatus arm(const volatile void* word, std::uint32_t thread_id, std::string& reason);
    void close();
    bool armed() const { return handle_ >= 0; }

private:
    std::intptr_t handle_ = -1;   // the perf event's descriptor (POSIX), the debug register used (Windows)
    std::uint32_t thread_id_ = 0; // the armed thread
};

} // namespace platform
