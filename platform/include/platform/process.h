// Processes: this one's id, the limits the host sets on it, and the requests from outside to end
// it (Ctrl+C and the termination signal) taken from the host's default handling, which would end
// the process at once; and helper programs started without a shell.
//
// Sections: this process; helper programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// ---- This process

// The id of the calling process. A child forked from it has another. Any thread; safe in a signal
// handler.
std::uint32_t current_process_id();

// A request from outside to end the program: Ctrl+C, or the termination signal (on Windows,
// Ctrl+Break and the closing of the console).
enum class QuitSignal { interrupt, termination };

// The status with which the host's default handling of `signal` ends a process: 128 + the
// signal's number (130 for an interrupt, 143 for the termination signal).
int quit_signal_exit_status(QuitSignal signal);

// Takes the quit signals from the host's default handling for the rest of the process: they are
// blocked for the calling thread and every thread that it or they start later, and a thread of
// its own, named `thread_name` (not owned; kept until the thread has taken it), calls `on_quit`
// for each one received, in order, for the life of the process. Call once, first in main, before
// any other thread starts.
void handle_quit_signals(const char* thread_name, void (*on_quit)(QuitSignal signal));

// A limit the host sets on what this process may use, as the player sets it.
struct ProcessLimit {
    std::uint64_t value = 0;  // the limit in force: a count of files, or bytes
    const char* setting = ""; // how the player changes it (such as "ulimit -n"); static text
};

// The limit of files the process may have open at once, when it has reached it: no other file
// can be opened now. None while one can, and where the host sets no such limit. Any thread.
std::optional<ProcessLimit> open_file_limit_reached();

// The address space the process may use, in bytes, when the host limits it; none when it is
// unlimited or the host sets no such limit. Any thread.
std::optional<ProcessLimit> address_space_limit();

// ---- Helper programs

// A helper program that start_process started, held until it is waited for or let go. Move-only:
// a move leaves the source holding none, and a move-assignment lets the held one go first. A
// helper still held when its object is destroyed is let go. One object is not shared by threads.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Whether it holds a helper.
    explicit operator bool() const { return id_ != 0; }
    // The helper's process id; 0 when it holds none.
    std::uint32_t id() const { return id_; }

    // Waits until the helper ends and returns its exit status; none when a signal ended it or it
    // holds no helper. Holds none afterwards.
    std::optional<int> wait();
    // Lets the helper run on: a thread of the platform's own collects it when it ends, so that it
    // leaves nothing behind in the process table. Holds none afterwards; nothing when it held none.
    void let_go();

private:
    friend ChildProcess start_process(const std::vector<std::string>& argv);

    std::uintptr_t handle_ = 0; // the host's handle of the process (the id itself on POSIX hosts)
    std::uint32_t id_ = 0;
};

// Starts the program argv[0] (looked up on the search path unless it names a path) with `argv` as
// its arguments, each reaching it exactly as given: no shell sees them. The helper starts with no
// signal blocked and every signal at its default action, whatever the caller blocks or ignores (the
// program blocks its quit signals in every thread, and a helper left running must still be able to
// be ended). Returns a ChildProcess holding none when `argv` is empty, an argument holds a zero
// byte, or the program cannot be started; on Windows also when the program's name holds a quote
// (the command line could not carry it) or an argument is not UTF-8. Any thread.
ChildProcess start_process(const std::vector<std::string>& argv);

} // namespace platform
