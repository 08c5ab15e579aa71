// Processes on Windows. Quit requests are the console's control events: the host calls the
// control handler on a thread it makes for each event; the handler hands the event to one thread of
// the program's own, which calls the program's handler in order, and tells the host that the event
// is taken. Helpers are started with CreateProcessW from one command line, quoted so that the C
// runtime's parser gives each argument back unchanged.
#include "platform/process.h"

#include "platform/thread.h"
#include "platform/wide_text.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace platform {
namespace {

// The signal numbers of the C library, which the exit statuses follow on every host.
constexpr int interrupt_number = 2;
constexpr int termination_number = 15;

std::mutex quit_mutex;
std::condition_variable quit_arrived;
std::deque<QuitSignal> quit_queue; // guarded by quit_mutex

BOOL WINAPI on_console_event(DWORD event) {
    QuitSignal signal = QuitSignal::termination;
    switch (event) {
    case CTRL_C_EVENT: signal = QuitSignal::interrupt; break;
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: // the host ends the process a few seconds after this one however it is taken
        signal = QuitSignal::termination;
        break;
    default: return FALSE; // a log-off or a shutdown: the host's own handling
    }
    {
        std::lock_guard lock(quit_mutex);
        quit_queue.push_back(signal);
    }
    quit_arrived.notify_one();
    return TRUE;
}

// Appends one argument, in quotes when it is empty or holds a blank or a quote: a quote is escaped
// with a backslash, and the backslashes before a quote or the closing quote are doubled (the others
// stand as they are).
void append_helper_argument(std::wstring& line, std::wstring_view arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

} // namespace

std::uint32_t current_process_id() {
    return static_cast<std::uint32_t>(GetCurrentProcessId());
}

int quit_signal_exit_status(QuitSignal signal) {
    return 128 + (signal == QuitSignal::interrupt ? interrupt_number : termination_number);
}

// Windows sets no limit of open files or of address space that a player changes for one process.
std::optional<ProcessLimit> open_file_limit_reached() {
    return std::nullopt;
}

std::optional<ProcessLimit> address_space_limit() {
    return std::nullopt;
}

void handle_quit_signals(const char* thread_name, void (*on_quit)(QuitSignal signal)) {
    std::thread([name = std::string(thread_name), on_quit] {
        set_current_thread_name(name);
        for (;;) {
            QuitSignal signal;
            {
                std::unique_lock lock(quit_mutex);
                quit_arrived.wait(lock, [] { return !quit_queue.empty(); });
                signal = quit_queue.front();
                quit_queue.pop_front();
            }
            on_quit(signal);
        }
    }).detach();
    SetConsoleCtrlHandler(&on_console_event, TRUE);
}

// The one setting of the console a helper inherits is whether it ignores Ctrl+C, which a new process
// group would turn on and which the program never sets: no more needs resetting for it to be ended.
ChildProcess start_process(const std::vector<std::string>& argv) {
    // The program's name is read up to its closing quote, with no escapes: it cannot hold one.
    if (argv.empty() || argv[0].empty() || argv[0].find('"') != std::string::npos) {
        return {};
    }
    std::wstring line;
    try {
        for (std::size_t i = 0; i < argv.size(); ++i) {
            if (argv[i].find('\0') != std::string::npos) {
                return {};
            }
            const std::wstring arg = utf8_to_wide(argv[i]);
            if (i == 0) {
                line += L'"' + arg + L'"';
            } else {
                line += L' ';
                append_helper_argument(line, arg);
            }
        }
    } catch (const std::exception&) {
        return {}; // not UTF-8
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started) == 0) {
        return {};
    }
    CloseHandle(started.hThread);
    ChildProcess child;
    child.handle_ = reinterpret_cast<std::uintptr_t>(started.hProcess);
    child.id_ = static_cast<std::uint32_t>(started.dwProcessId);
    return child;
}

std::optional<int> ChildProcess::wait() {
    if (id_ == 0) {
        return std::nullopt;
    }
    id_ = 0;
    const HANDLE process = reinterpret_cast<HANDLE>(std::exchange(handle_, 0));
    DWORD code = 0;
    const bool ended =
        WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code) != 0;
    CloseHandle(process);
    if (!ended) {
        return std::nullopt;
    }
    return static_cast<int>(code);
}

// The host keeps no record of an ended process once its last handle is closed.
void ChildProcess::let_go() {
    if (id_ == 0) {
        return;
    }
    id_ = 0;
    CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, 0)));
}

} // namespace platform
