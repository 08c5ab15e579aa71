// The dialog thread's watchdog over a dialog that never comes back, with a dialog of the test's
// own that waits until the test lets it go and says it is held up when the test says so.
#include "dialogs/file_dialog.h"

#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A failing run's safety net only: a loaded machine may keep a thread off the CPU for seconds.
constexpr auto guard = 60s;

class StuckDialog final : public dialogs::FileDialog {
public:
    std::optional<fs::path> open_file() override {
        std::unique_lock lock(mutex_);
        ++shows_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        return fs::path("/chosen/late.z64");
    }
    std::optional<std::string> held_up(std::chrono::steady_clock::duration) override {
        if (!tell_.load()) {
            return std::nullopt;
        }
        return std::string("The file dialog cannot open: held up.");
    }

    bool wait_for_shows(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, guard, [&] { return shows_ >= count; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::atomic<bool> tell_{false};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int shows_ = 0;
    bool released_ = false;
};

// What one request was answered, and on which calls.
struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> told;
    std::vector<std::optional<fs::path>> done;

    void request() {
        dialogs::request_dialog(
            {},
            [this](std::optional<fs::path> chosen) {
                std::lock_guard lock(mutex);
                done.push_back(std::move(chosen));
                changed.notify_all();
            },
            [this](const std::string& why) {
                std::lock_guard lock(mutex);
                told.push_back(why);
            });
    }
    bool wait_for_done(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, guard, [&] { return done.size() >= count; });
    }
};

// A dialog held up is answered as one that cannot open while its show still waits; later requests
// are told the same at once; when the show comes back at last its answer is dropped, and the next
// request is shown again.
TEST(DialogWatchdog, AHeldUpDialogIsAnsweredAtOnceAndItsLateAnswerIsDropped) {
    StuckDialog dialog;
    dialogs::install_dialog(&dialog);
    // However the test ends, the show is let go and the thread stopped before the dialog goes.
    struct LetGo {
        StuckDialog& dialog;
        ~LetGo() {
            dialog.release();
            dialogs::stop_dialog_thread();
            dialogs::install_dialog(nullptr);
        }
    } let_go{dialog};
    Answers first;
    first.request();
    ASSERT_TRUE(dialog.wait_for_shows(1));
    dialog.tell_.store(true);
    ASSERT_TRUE(first.wait_for_done(1));
    EXPECT_EQ(first.told, std::vector<std::string>{"The file dialog cannot open: held up."});
    EXPECT_EQ(first.done[0], std::nullopt);

    Answers second;
    second.request();
    ASSERT_EQ(second.done.size(), 1u); // answered on the caller's thread, no dialog shown
    EXPECT_EQ(second.told, std::vector<std::string>{"The file dialog cannot open: held up."});

    dialog.tell_.store(false);
    dialog.release();
    Answers third;
    // The late show must have ended for the third request to be taken: until it does, requests
    // are refused at once.
    const auto deadline = std::chrono::steady_clock::now() + guard;
    for (;;) {
        third.request();
        std::unique_lock lock(third.mutex);
        if (third.told.empty() || std::chrono::steady_clock::now() > deadline) {
            break;
        }
        third.told.clear();
        third.done.clear();
        lock.unlock();
        std::this_thread::yield();
    }
    ASSERT_TRUE(third.wait_for_done(1));
    EXPECT_TRUE(third.told.empty());
    EXPECT_EQ(third.done[0], std::optional<fs::path>("/chosen/late.z64"));
    EXPECT_EQ(first.done.size(), 1u);
}

// At the program's end a dialog thread that the watchdog found held up is left at once, with no
// grace for cancels it cannot answer.
TEST(DialogWatchdog, StoppingLeavesAHeldUpDialogThreadWithoutWaiting) {
    dialogs::stop_dialog_thread(); // the child starts from a stopped thread
    const quorix_testing::ChildResult r = quorix_testing::run_in_child([] {
        // Never destroyed: it outlives the thread that is left, which still waits in it at the exit.
        StuckDialog& dialog = *new StuckDialog;
        dialogs::install_dialog(&dialog);
        Answers answers;
        answers.request();
        if (!dialog.wait_for_shows(1)) {
            std::printf("never shown\n");
            return;
        }
        dialog.tell_.store(true);
        if (!answers.wait_for_done(1)) {
            std::printf("never answered\n");
            return;
        }
        dialogs::stop_dialog_thread();
        std::printf("stopped with the dialog still held\n");
        Answers later;
        later.request();
        std::printf("later: %s\n", later.told.empty() ? "(shown)" : later.told[0].c_str());
        std::fflush(stdout);
    });
    EXPECT_TRUE(r.exited) << r.err;
    EXPECT_NE(r.out.find("stopped with the dialog still held\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("later: The file dialog cannot open: held up.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("[jtn] the file dialog is held up; it is left to the end of the process"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("does not answer"), std::string::npos) << r.err;
}

} // namespace
