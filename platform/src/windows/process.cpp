// Quit requests on Windows: the console's control events. The host calls the control handler on a
// thread it makes for each event; the handler hands the event to one thread of the program's own,
// which calls the program's handler in order, and tells the host that the event is taken.
#include "platform/process.h"

#include "platform/thread.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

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

} // namespace

std::uint32_t current_process_id() {
    return static_cast<std::uint32_t>(GetCurrentProcessId());
}

int quit_signal_exit_status(QuitSignal signal) {
    return 128 + (signal == QuitSignal::interrupt ? interrupt_number : termination_number);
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

} // namespace platform
