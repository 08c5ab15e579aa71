// Quit signals on POSIX hosts: blocked in every thread and taken by one thread with sigwait, so
// that whatever the other threads are doing (holding a lock, waiting on the GPU) the handler runs
// as ordinary code.
#include "platform/process.h"

#include "platform/thread.h"

#include <csignal>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

sigset_t quit_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

std::uint32_t current_process_id() {
    return static_cast<std::uint32_t>(getpid());
}

int quit_signal_exit_status(QuitSignal signal) {
    return 128 + (signal == QuitSignal::interrupt ? SIGINT : SIGTERM);
}

void handle_quit_signals(const char* thread_name, void (*on_quit)(QuitSignal signal)) {
    const sigset_t set = quit_signal_set();
    // Before any other thread starts: every later thread inherits the blocked set, so only the
    // thread below receives the signals.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([name = std::string(thread_name), on_quit] {
        set_current_thread_name(name);
        const sigset_t quit = quit_signal_set();
        for (;;) {
            int sig = 0;
            if (sigwait(&quit, &sig) != 0) {
                continue;
            }
            on_quit(sig == SIGINT ? QuitSignal::interrupt : QuitSignal::termination);
        }
    }).detach();
}

} // namespace platform
