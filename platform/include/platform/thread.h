// Host thread identity and naming.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Longest thread name the host keeps, in bytes; longer names are cut to it.
inline constexpr std::size_t max_thread_name_bytes = 15;

// Names the calling thread, cut to max_thread_name_bytes (never splitting a UTF-8 sequence).
// Returns false when the host refused the name.
bool set_current_thread_name(std::string_view name);

// The calling thread's name as the host holds it; empty when it cannot be read.
std::string current_thread_name();

// A number that identifies the calling thread while it lives.
std::uint32_t current_thread_id();

// The ids, as current_thread_id gives them, of every thread of the process at the time of the
// call (the caller's among them); empty when the host cannot list them. Any thread.
std::vector<std::uint32_t> process_thread_ids();

// A call a thread waits in on one file that may never answer: a pipe, a socket or a device.
struct BlockedFileCall {
    std::string record; // the host's record of the call and its arguments: the same while the wait lasts
    std::string action; // "opening", "reading" or "writing"
    std::string file;   // the file's path; empty when it has none (an unnamed pipe, a socket)
    std::string kind;   // "a named pipe", "a pipe", "a socket" or "a device"
};

// The call the thread `thread_id` (as current_thread_id gives it) of this process waits in, when
// it opens, reads or writes a pipe, a socket or a device. Nullopt when the thread runs, waits in
// another call, works on a regular file or a folder, has ended, or the host does not tell (no
// /proc; Windows). Any thread; the waiting thread's memory is read only through the host's
// checked copy, so a path that is gone by the time it is read fails the copy, not the process.
std::optional<BlockedFileCall> blocked_file_call(std::uint32_t thread_id);

// Relative scheduling priority of the calling thread, from -3 (idle) through 0 (normal) to 3
// (time critical); values outside are clamped. Raising it above normal may need privileges the
// process lacks: returns false when the host refused.
bool set_current_thread_priority(int level);

// Gives the calling thread an alternate signal stack of its own, so that a fault from an
// overflowed stack can still be reported on it; released when the thread ends. Does nothing when
// the thread already has one. Returns false when it could not be set up. Call it first on every
// thread that runs guest or runtime code.
bool install_thread_signal_stack();

// The name as set_current_thread_name would store it.
inline std::string truncate_thread_name(std::string_view name) {
    if (name.size() <= max_thread_name_bytes) {
        return std::string(name);
    }
    std::size_t cut = max_thread_name_bytes;
    // Step back over UTF-8 continuation bytes so the cut falls between characters.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(name.substr(0, cut));
}

} // namespace platform
