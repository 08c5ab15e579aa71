/*
 * Checks how errors reach the user: the message box and its stderr copy, the renaming of folders
 * that block a file path, and the fatal exits. Tests that end the process or leave a thread stuck
 * run their body in a child process, and the parent compares the exit status and the captured
 * output. The other tests register a fake callback table, which logs each text it is given, and
 * take it out again with nullptr so that later tests start without it.
 */
#include "guestos/errors.h"

#include "guestos/callbacks.h"
#include "guestos/runtime_exit.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/fake_callbacks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes free of newline translation. A file that can't be opened gives an
// empty string, not an error.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The stream closes when the function returns, so a read_all straight
// after sees the whole text.
void write_all(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Gives each test a folder of its own, named after the process id and the test, so that test
// processes running at the same time don't touch each other's files. The target path is only named
// here; the test decides whether a folder, a file or nothing is there.
class FileObstacles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quorix-obstacle-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can come round again, so a folder left by a run that was cut short is
        // cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "x.bin";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path target;
};

#ifdef __linux__
TEST_F(FileObstacles, AnObstacleIsRenamedAsideUntouchedWithAMessage) {
    quorix_testing::reset_callback_log();
    const ErrorCallbackTable table = quorix_testing::fake_error_callbacks();
    guestos::set_error_callbacks(&table);
    // The target becomes a folder with something in it, so the check on "inside" further down
    // shows that the content moved along with the rename.
    fs::create_directories(target / "inside");
    fs::create_directories(dir / "x.bin.old"); // taken: the next free name is used
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(guestos::move_aside_if_not_a_file(target, "save file", "a new save file can be written", "retry"));
    ::testing::internal::GetCapturedStderr();
    // Returning true means the path can now be written: the folder is gone from it. As x.bin.old
    // was taken, the content must be under x.bin.old1.
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_directory(dir / "x.bin.old1" / "inside"));
    // The box is shown on a thread of its own.
    ASSERT_EQ(quorix_testing::error_texts_when(1).size(), 1u);
    EXPECT_EQ(quorix_testing::error_texts_when(1)[0],
              "The save file \"" + target.string() +
                  "\" is not a file (a folder is in its place). It has been renamed to \"" +
                  (dir / "x.bin.old1").string() + "\" so that a new save file can be written.");
    // A regular file or nothing at all is left alone, without a word.
    write_all(target, "bytes");
    EXPECT_TRUE(guestos::move_aside_if_not_a_file(target, "save file", "", ""));
    EXPECT_TRUE(guestos::move_aside_if_not_a_file(dir / "missing", "save file", "", ""));
    EXPECT_EQ(read_all(target), "bytes");
    // Still the one text from the folder case, so neither the regular file nor the missing path
    // led to a message.
    EXPECT_EQ(quorix_testing::error_texts_when(1).size(), 1u);
    guestos::set_error_callbacks(nullptr);
}
#endif

namespace {
// Set on the thread that shows the box and polled from another one, hence atomic.
std::atomic<bool> box_shown{false};
// Stands in for a box left open for good: it reports that it is up, then never returns. The flag
// must be set before the loop, as nothing after the loop is reached.
void box_nobody_answers(const char*) {
    box_shown = true;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}
} // namespace

// A box open when the program is asked to quit (Ctrl+C, a closed window) no longer holds its
// caller, such as the save thread that the shutdown joins; once quitting, no box is shown.
TEST(ErrorMessages, AnOpenBoxReleasesItsCallerOnTheExitRequest) {
    // A child process is needed because the exit request holds for the whole process and the
    // callback's thread never ends.
    const auto r = quorix_testing::run_in_child([] {
        ErrorCallbackTable table{};
        table.show_error_message_box = &box_nobody_answers;
        guestos::set_error_callbacks(&table);
        // Asks for the exit only after the box is up. An earlier request would keep the box from
        // being shown at all, and the release of a waiting caller would go untested.
        std::thread([] {
            while (!box_shown) {
                std::this_thread::yield();
            }
            guestos::request_exit();
        }).detach();
        guestos::error_message_box("Failed to write");
        std::fputs("returned\n", stdout);
        // Cleared so that the flag can only be true below if the second call ran the callback
        // again.
        box_shown = false;
        guestos::error_message_box("After the request");
        std::fputs(box_shown ? "shown\n" : "not shown\n", stdout);
    });
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "returned\nnot shown\n") << r.err;
}

#ifndef _WIN32
// The notice that a file was set aside does not hold its caller (the game start thread) until a
// box that nobody answers, or one that never comes back, is closed.
TEST(ErrorMessages, AFileSetAsideDoesNotWaitForItsBox) {
    const auto r = quorix_testing::run_in_child([] {
        ErrorCallbackTable table{};
        table.show_error_message_box = &box_nobody_answers;
        guestos::set_error_callbacks(&table);
        const fs::path folder = fs::temp_directory_path() / ("quorix-notice-" + std::to_string(::getpid()));
        // Puts a folder where the save file belongs, which is the case that triggers the rename
        // and its notice.
        fs::create_directories(folder / "save.bin");
        const bool free =
            guestos::move_aside_if_not_a_file(folder / "save.bin", "save file", "a new one can be written", "");
        // Reached only if the call above returned while the box stays open. The wait makes sure
        // that the callback has really started, so the result can't come from a box that was never
        // shown.
        while (!box_shown) {
            std::this_thread::yield();
        }
        std::fputs(free && fs::is_directory(folder / "save.bin.old") ? "returned, set aside\n" : "not set aside\n",
                   stdout);
        fs::remove_all(folder);
    });
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "returned, set aside\n") << r.err;
    // The notice goes to stderr as well as to the box. Only the fixed middle part is compared,
    // because the paths around it contain the process id.
    EXPECT_NE(r.err.find("is not a file (a folder is in its place). It has been renamed to"), std::string::npos)
        << r.err;
}
#endif

TEST(ErrorMessages, TheBoxPrintsAndCallsTheRegisteredCallback) {
    quorix_testing::reset_callback_log();
    const ErrorCallbackTable table = quorix_testing::fake_error_callbacks();
    guestos::set_error_callbacks(&table);
    ::testing::internal::CaptureStderr();
    guestos::error_message_box("Something broke");
    // The stderr copy gets a newline at its end; the callback receives the text without one.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Something broke\n");
    ASSERT_EQ(quorix_testing::callback_log().error_texts.size(), 1u);
    EXPECT_EQ(quorix_testing::callback_log().error_texts[0], "Something broke");
    guestos::set_error_callbacks(nullptr);
    ::testing::internal::CaptureStderr();
    guestos::error_message_box("Only stderr");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Only stderr\n");
    // The count stays at 1: without a table the text goes to stderr and nowhere else.
    EXPECT_EQ(quorix_testing::callback_log().error_texts.size(), 1u);
}

TEST(FatalPaths, EachPrintsItsTextAndExitsWithItsStatus) {
    // Both streams are compared in full, so a text on the wrong one fails the case. fatal_exit
    // writes to stderr and ends with the status it was given, while switch_error and do_break
    // write to stdout and end with 1.
    struct Case {
        std::function<void()> body;
        int status;
        std::string out;
        std::string err;
    } cases[] = {
        {[] { guestos::fatal_exit("src/pi.cpp", 349, "do_dma", 3); }, 3, "",
         "Exiting with exit status '3'. Function do_dma, at file src/pi.cpp:349\n"},
        {[] { switch_error("func_80001234", 0x80001250u, 0x8004A000u); }, 1,
         "Switch-case out of bounds in func_80001234 at 0x80001250 for jump table at 0x8004A000\n", ""},
        {[] { do_break(0x800ABCDEu); }, 1, "Encountered break at original vram 0x800ABCDE\n", ""},
    };
    for (const Case& c : cases) {
        auto r = quorix_testing::run_in_child(c.body);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// An ordinary exit() would destroy the static object and print its line; the missing line shows
// that the fatal exit leaves without running such destructors.
TEST(FatalPaths, FatalExitSkipsStaticDestructors) {
    auto r = quorix_testing::run_in_child([] {
        struct Loud {
            ~Loud() { std::fputs("destructor ran\n", stderr); }
        };
        // It has to be static: exit() doesn't destroy automatic objects either, so with one of
        // those the test would pass for any kind of exit.
        static Loud loud;
        GUESTOS_FATAL_EXIT(2);
    });
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err.find("destructor ran"), std::string::npos);
    // The macro reports the function it is used in, and inside a lambda that is the call operator.
    EXPECT_NE(r.err.find("Exiting with exit status '2'. Function operator()"), std::string::npos);
}

} // namespace
