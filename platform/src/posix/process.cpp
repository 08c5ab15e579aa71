// Processes on POSIX hosts. Quit signals are blocked in every thread and taken by one thread with
// sigwait, so that whatever the other threads are doing (holding a lock, waiting on the GPU) the
// handler runs as ordinary code. Helpers are started with posix_spawnp, which resets the signal
// mask and dispositions the child would otherwise inherit.
#include "platform/process.h"

#include "platform/thread.h"

#include "spawn.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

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

std::optional<ProcessLimit> open_file_limit_reached() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    // The root folder is always there to be opened: only the limit can refuse it.
    const int probe = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe >= 0) {
        close(probe);
        return std::nullopt;
    }
    if (errno != EMFILE) {
        return std::nullopt;
    }
    return ProcessLimit{static_cast<std::uint64_t>(limit.rlim_cur), "ulimit -n"};
}

std::optional<ProcessLimit> address_space_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    return ProcessLimit{static_cast<std::uint64_t>(limit.rlim_cur), "ulimit -v"};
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

pid_t detail::spawn_helper(char* const argv[], int output, int& error) {
    // The caller's signal mask (the quit signals blocked for the signal thread) and any signal it
    // ignores would pass to the helper: it starts with none blocked and every one at its default.
    posix_spawnattr_t attributes;
    if ((error = posix_spawnattr_init(&attributes)) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    if ((error = posix_spawn_file_actions_init(&actions)) != 0) {
        posix_spawnattr_destroy(&attributes);
        return -1;
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t every;
    sigfillset(&every);
    pid_t pid = -1;
    if ((error = posix_spawnattr_setsigmask(&attributes, &none)) == 0 &&
        (error = posix_spawnattr_setsigdefault(&attributes, &every)) == 0 &&
        (error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) == 0 &&
        (output < 0 || ((error = posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO)) == 0 &&
                        (error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1)) == 0))) {
        error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv, environ);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

ChildProcess start_process(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return {};
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        if (arg.find('\0') != std::string::npos) {
            return {}; // it would reach the helper cut short
        }
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    int error = 0;
    const pid_t pid = detail::spawn_helper(args.data(), -1, error);
    ChildProcess child;
    if (pid > 0) {
        child.handle_ = static_cast<std::uintptr_t>(pid);
        child.id_ = static_cast<std::uint32_t>(pid);
    }
    return child;
}

std::optional<int> ChildProcess::wait() {
    if (id_ == 0) {
        return std::nullopt;
    }
    const auto pid = static_cast<pid_t>(std::exchange(id_, 0));
    handle_ = 0;
    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid || !WIFEXITED(status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

void ChildProcess::let_go() {
    if (id_ == 0) {
        return;
    }
    const auto pid = static_cast<pid_t>(std::exchange(id_, 0));
    handle_ = 0;
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to wait on it: collected now if it has ended, else left to the end of the process.
        int status = 0;
        waitpid(pid, &status, WNOHANG);
    }
}

} // namespace platform
