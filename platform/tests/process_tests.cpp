// The process's id and its quit signals, each run in a forked child that the signals are sent to.
#include "platform/process.h"

#include "platform/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::mutex quit_mutex;
std::condition_variable quit_seen;
std::vector<platform::QuitSignal> quits; // guarded by quit_mutex
std::vector<std::string> quit_threads;   // guarded by quit_mutex

void note_quit(platform::QuitSignal signal) {
    std::lock_guard lock(quit_mutex);
    quits.push_back(signal);
    quit_threads.push_back(platform::current_thread_name());
    quit_seen.notify_all();
}

// In the child: sends `sig` to the whole process and waits (bounded, so that a lost signal fails
// the test instead of holding it) until the handler has seen `count` signals.
bool send_and_wait(int sig, std::size_t count) {
    kill(getpid(), sig);
    std::unique_lock lock(quit_mutex);
    return quit_seen.wait_for(lock, std::chrono::seconds(30), [&] { return quits.size() >= count; });
}

enum ChildResult { handled = 0, not_blocked = 1, lost = 2, wrong_kind = 3, wrong_thread = 4, wrong_id = 5 };

// The signals reach the handler one after another on its own named thread, never the default
// action, and every thread started afterwards has them blocked, so that none of them is ended or
// interrupted by one.
TEST(QuitSignals, EachReachesTheHandlerOnItsThreadInOrderAndLaterThreadsHaveThemBlocked) {
    EXPECT_EQ(platform::quit_signal_exit_status(platform::QuitSignal::interrupt), 130);
    EXPECT_EQ(platform::quit_signal_exit_status(platform::QuitSignal::termination), 143);
    const std::uint32_t parent_id = platform::current_process_id();
    EXPECT_EQ(parent_id, static_cast<std::uint32_t>(getpid()));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (platform::current_process_id() == parent_id) {
            _exit(wrong_id);
        }
        platform::handle_quit_signals("Quit Test", &note_quit);
        bool blocked = false;
        std::thread([&] {
            sigset_t mask;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            blocked = sigismember(&mask, SIGINT) == 1 && sigismember(&mask, SIGTERM) == 1;
        }).join();
        if (!blocked) {
            _exit(not_blocked);
        }
        if (!send_and_wait(SIGTERM, 1) || !send_and_wait(SIGINT, 2) || !send_and_wait(SIGINT, 3)) {
            _exit(lost);
        }
        std::lock_guard lock(quit_mutex);
        if (quits != std::vector{platform::QuitSignal::termination, platform::QuitSignal::interrupt,
                                 platform::QuitSignal::interrupt}) {
            _exit(wrong_kind);
        }
        for (const std::string& name : quit_threads) {
            if (name != "Quit Test") {
                _exit(wrong_thread);
            }
        }
        _exit(handled);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), handled);
}

} // namespace
