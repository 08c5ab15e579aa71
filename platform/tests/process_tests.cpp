// The process's id and its quit signals, each run in a forked child that the signals are sent to;
// helper programs started without a shell.
#include "platform/process.h"

#include "platform/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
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

// A folder of its own for one test, removed at its end.
class HelperFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorix_helper_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static std::string contents(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir;
};

using StartProcess = HelperFolder;

// No shell sees the arguments: one that a shell would split, expand or run reaches the helper as
// one argument, byte for byte, and the helper's exit status comes back.
TEST_F(StartProcess, ArgumentsArriveUnchangedAndTheExitStatusComesBack) {
    const std::filesystem::path out = dir / "args.txt";
    const std::string tricky = "mods folder; touch " + (dir / "pwned").string() + " $(id) `id` 'q\"\\ *";
    // The helper writes its first argument to the file named by its second and ends with 7.
    platform::ChildProcess child =
        platform::start_process({"sh", "-c", "printf '%s' \"$1\" > \"$2\"; exit 7", "sh", tricky, out.string()});
    ASSERT_TRUE(child);
    EXPECT_GT(child.id(), 0u);
    EXPECT_NE(child.id(), platform::current_process_id());
    EXPECT_EQ(child.wait(), 7);
    EXPECT_FALSE(child) << "a waited-for helper is no longer held";
    EXPECT_EQ(child.wait(), std::nullopt);
    EXPECT_EQ(contents(out), tricky);
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

    platform::ChildProcess ended = platform::start_process({"sh", "-c", "kill -KILL $$"});
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended.wait(), std::nullopt) << "ended by a signal, not by an exit";
}

TEST_F(StartProcess, WhatCannotBeStartedHoldsNoHelper) {
    for (const std::vector<std::string>& argv :
         std::vector<std::vector<std::string>>{{},
                                               {""},
                                               {"/nonexistent/quorix-helper"},
                                               {"quorix-helper-on-no-path"},
                                               {"sh", "-c", std::string("exit 0\0 rest", 12)}}) {
        platform::ChildProcess child = platform::start_process(argv);
        EXPECT_FALSE(child) << (argv.empty() ? "(no arguments)" : argv[0]);
        EXPECT_EQ(child.id(), 0u);
    }
}

// A helper let go (or whose object ends) runs on: the test sees it write into a named pipe after
// its object has gone. Moving an object moves the helper with it.
TEST_F(StartProcess, AHelperLetGoRunsOnAndAMoveCarriesIt) {
    const std::filesystem::path fifo = dir / "ran";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        platform::ChildProcess first = platform::start_process({"sh", "-c", "echo ran > \"$1\"", "sh", fifo.string()});
        ASSERT_TRUE(first);
        const std::uint32_t id = first.id();
        platform::ChildProcess second = std::move(first);
        EXPECT_FALSE(first);
        EXPECT_EQ(second.id(), id);
        platform::ChildProcess third;
        third = std::move(second);
        EXPECT_EQ(third.id(), id);
    }                       // let go here
    std::ifstream in(fifo); // waits for the helper to open its end
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "ran");

    platform::ChildProcess child = platform::start_process({"true"});
    ASSERT_TRUE(child);
    child.let_go();
    EXPECT_FALSE(child);
    EXPECT_EQ(child.wait(), std::nullopt);
}

// The program blocks Ctrl+C and the termination signal in every thread (its signal thread takes
// them); a helper started from one of its threads would inherit that, and a file manager left
// running could then not be ended by either. The helper starts with nothing blocked or ignored.
TEST_F(StartProcess, TheHelperStartsWithNoSignalBlockedOrIgnored) {
    const std::filesystem::path out = dir / "status.txt";
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGINT);
    sigaddset(&quit, SIGTERM);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &quit, &before), 0);
    void (*previous_term)(int) = std::signal(SIGTERM, SIG_IGN);
    // The helper copies its own status (its blocked and ignored signals, as masks in hexadecimal);
    // no shell, which would clear its mask itself.
    platform::ChildProcess child =
        platform::start_process({"dd", "if=/proc/self/status", "of=" + out.string(), "status=none"});
    std::signal(SIGTERM, previous_term);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(child);
    ASSERT_EQ(child.wait(), 0);
    std::istringstream status(contents(out));
    std::string line;
    std::string blocked, ignored;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key, value;
        fields >> key >> value;
        if (key == "SigBlk:") {
            blocked = value;
        } else if (key == "SigIgn:") {
            ignored = value;
        }
    }
    EXPECT_EQ(blocked, "0000000000000000");
    ASSERT_FALSE(ignored.empty());
    const unsigned long long ignored_mask = std::stoull(ignored, nullptr, 16);
    EXPECT_EQ(ignored_mask & (1ull << (SIGTERM - 1)), 0u) << ignored;
    EXPECT_EQ(ignored_mask & (1ull << (SIGINT - 1)), 0u) << ignored;
}

} // namespace
