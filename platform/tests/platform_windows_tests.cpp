// The Windows platform layer, run under Wine in CI: RDRAM-sized reservations, thread names,
// clock, data folder, standard streams, file replacement, UTF-8 conversion, the Wine check and the
// crash reporter.
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/crash_reporter.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/loaded_modules.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "platform/virtual_memory.h"
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <io.h>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(WindowsVirtualMemory, RdramReservationCommitsItsFirst512MiB) {
    // The cast comes before the shift because 4 << 30 does not fit a 32-bit int. The result is 4
    // GiB of address space, of which only the first 512 MiB is committed below.
    constexpr std::size_t reserved = std::size_t(4) << 30;
    constexpr std::size_t committed = std::size_t(512) << 20;
    // Volatile makes each access below a real one. Without it the compiler could answer the read
    // after the discard from the value stored earlier.
    auto* p = static_cast<volatile unsigned char*>(platform::reserve_no_access(reserved));
    ASSERT_NE(p, nullptr);
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_NE(VirtualQuery(const_cast<unsigned char*>(p), &info, sizeof info), 0u);
    EXPECT_EQ(info.Protect, 0u) << "reserved pages have no access until committed";
    ASSERT_TRUE(platform::make_read_write(const_cast<unsigned char*>(p), committed));
    p[0] = 0x5A;
    // The last committed byte, at offset 0x1FFFFFFF. The query below looks at the very next one,
    // 0x20000000, so the two together pin the commit's exact end.
    p[committed - 1] = 0xA5;
    EXPECT_EQ(p[0], 0x5A);
    EXPECT_EQ(p[committed - 1], 0xA5);
    ASSERT_NE(VirtualQuery(const_cast<unsigned char*>(p + committed), &info, sizeof info), 0u);
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_RESERVE)) << "past 512 MiB stays reserved";
    ASSERT_TRUE(platform::discard_pages(const_cast<unsigned char*>(p), platform::page_size()));
    EXPECT_EQ(p[0], 0) << "discarded pages read as zero";
    EXPECT_TRUE(platform::release_memory(const_cast<unsigned char*>(p), reserved));
}

TEST(WindowsThreads, NamesPrioritiesAndIds) {
    // A thread of its own takes the name and the priorities, so the thread that runs the tests
    // keeps its own.
    std::thread t([] {
        if (platform::set_current_thread_name("Game Start Thread")) {
            // The name has 17 characters and is expected back cut to its first 15.
            EXPECT_EQ(platform::current_thread_name(), "Game Start Thre");
        } else {
            // The skip returns from the lambda only: the priority and id checks below are left
            // out, and the join still runs.
            GTEST_SKIP() << "SetThreadDescription is missing on this system";
        }
        EXPECT_TRUE(platform::set_current_thread_priority(-1));
        EXPECT_TRUE(platform::set_current_thread_priority(9)) << "clamped to time critical";
        EXPECT_NE(platform::current_thread_id(), 0u);
        EXPECT_TRUE(platform::install_thread_signal_stack());
    });
    t.join();
}

TEST(WindowsClock, MovesForwardAndSleepsAtLeastTheTime) {
    platform::request_fine_timer_resolution();
    platform::Clock& clock = platform::steady_clock();
    const std::int64_t a = clock.now_ns();
    clock.sleep_ns(2000000);
    // Only the lower bound is checked, 2 ms in nanoseconds, because a busy host may wake the
    // thread much later.
    EXPECT_GE(clock.now_ns() - a, 2000000);
}

// Gives each test an empty working folder in the temporary directory and makes it the current one.
// The process id keeps test programs running at the same time apart. Tests within one process
// reuse the name, which works because each removes the folder at its end.
class WindowsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("quorix-platform-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        // The current folder has to change back first, since Windows does not remove a folder that
        // a process is using as its current one.
        fs::current_path(old);
        fs::remove_all(dir);
    }
    fs::path old, dir;
};

TEST_F(WindowsFolder, TheDataFolderIsHereWhenPortableElseUnderLocalAppData) {
    // This lookup has to come before portable.txt is made, because the file's presence changes the
    // answer for the rest of the test.
    const fs::path data = platform::data_folder("Tvn2Quorixiled");
    EXPECT_EQ(data.filename(), fs::path("Tvn2Quorixiled"));
    const char* local = std::getenv("LOCALAPPDATA");
    if (local != nullptr) {
        // Both sides are made canonical so that two spellings of one folder compare equal.
        EXPECT_EQ(fs::weakly_canonical(data.parent_path()), fs::weakly_canonical(fs::path(local)));
    }
    // The temporary stream creates the file and closes it within this statement, so it is in place
    // for the next lookup.
    std::ofstream(dir / "portable.txt") << "";
    EXPECT_EQ(platform::data_folder("Tvn2Quorixiled"), fs::current_path());
}

TEST_F(WindowsFolder, ReplacingAFileIsOneStep) {
    std::ofstream(dir / "a.temp") << "new";
    std::ofstream(dir / "a") << "old";
    EXPECT_TRUE(platform::sync_file(dir / "a.temp"));
    EXPECT_TRUE(platform::replace_file_atomically(dir / "a.temp", dir / "a"));
    std::string text;
    std::ifstream(dir / "a") >> text;
    EXPECT_EQ(text, "new");
    // The source name must be gone, which tells a move from a copy.
    EXPECT_FALSE(fs::exists(dir / "a.temp"));
    EXPECT_FALSE(platform::replace_file_atomically(dir / "missing", dir / "a"));
}

TEST_F(WindowsFolder, AClosedStandardStreamGoesToTheLogFileAndBack) {
    EXPECT_TRUE(platform::stdout_usable());
    EXPECT_TRUE(platform::stderr_usable());
    EXPECT_TRUE(platform::redirect_closed_std_streams(dir / "untouched.log")); // nothing closed
    EXPECT_FALSE(fs::exists(dir / "untouched.log"));
    // Text still buffered from earlier output must leave before the descriptor closes, or it would
    // turn up in the log ahead of the line the test looks for.
    std::fflush(stdout);
    // The duplicate keeps the real output open under another number so that it can be put back
    // afterwards.
    const int savedOut = _dup(_fileno(stdout));
    // Closes only the descriptor. The stdout stream object stays valid and works again once
    // something is open under that number.
    _close(_fileno(stdout));
    EXPECT_FALSE(platform::stdout_usable());
    ASSERT_TRUE(platform::redirect_closed_std_streams(dir / "Tvn2Quorixiled.log"));
    std::fputs("to the log\n", stdout);
    // Without this flush the line could stay in the buffer and go to the restored output, leaving
    // the log empty.
    std::fflush(stdout);
    _dup2(savedOut, _fileno(stdout));
    _close(savedOut);
    std::string line;
    std::getline(std::ifstream(dir / "Tvn2Quorixiled.log"), line);
    EXPECT_EQ(line, "to the log");

    // A log that cannot be made leaves the closed stream on the null device, not without one.
    const int savedAgain = _dup(_fileno(stdout));
    _close(_fileno(stdout));
    std::string problem;
    EXPECT_FALSE(platform::redirect_closed_std_streams(dir / "missing" / "x.log", &problem));
    // Kept in a variable and checked only after the restore, since a failure message printed now
    // would go to the null device.
    const bool usable = platform::stdout_usable();
    _dup2(savedAgain, _fileno(stdout));
    _close(savedAgain);
    EXPECT_TRUE(usable);
    EXPECT_FALSE(problem.empty());
}

TEST(WindowsText, Utf8ConversionIsStrict) {
    EXPECT_EQ(platform::utf8_to_wide(""), L"");
    // C3 A9 is the two-byte form of U+00E9: the low five bits of C3 give 3, the low six of A9 give
    // 0x29, and 3 * 64 + 0x29 = 0xE9.
    EXPECT_EQ(platform::utf8_to_wide("Torvane \xC3\xA9"), L"Torvane \u00E9");
    try {
        // C3 announces one continuation byte, which must lie in 80 to BF. 28 does not, so the
        // conversion must throw instead of putting in a replacement character.
        platform::utf8_to_wide("\xC3\x28");
        FAIL() << "no exception";
    } catch (const platform::Utf8ConversionError& e) {
        EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence found in input string.");
        EXPECT_EQ(e.code(), static_cast<std::uint32_t>(ERROR_NO_UNICODE_TRANSLATION));
    }
}

TEST(WindowsLoadedModules, ALoadedLibraryIsFoundByItsBareName) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    void* expected = reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount"));
    EXPECT_EQ(platform::find_symbol_in_loaded_library("kernel32", "GetTickCount"), expected);
    EXPECT_EQ(platform::find_symbol_in_loaded_library("kernel32", "missing_symbol"), nullptr);
    // A module handle is the address the module is loaded at, so any address inside the module
    // must lead back to it.
    EXPECT_EQ(platform::module_base(expected), reinterpret_cast<std::uintptr_t>(kernel));
}

TEST(WindowsHost, TheWineCheckMatchesTheHost) {
    const char* expected = std::getenv("QUORIX_UNDER_WINE");
    if (expected == nullptr) {
        GTEST_SKIP() << "QUORIX_UNDER_WINE is not set: the host is not known";
    }
    // A value of "1" stands for Wine, and any other value that is set for a host without it.
    EXPECT_EQ(platform::running_under_wine(), std::string(expected) == "1");
}

// Matches a text that holds every one of its parts.
class HoldsAll : public ::testing::MatcherInterface<const std::string&> {
public:
    // The parts may stand in any order and may overlap, since each search starts at the beginning
    // of the text. An empty list matches every text.
    explicit HoldsAll(std::vector<std::string> parts) : parts_(std::move(parts)) {}
    bool MatchAndExplain(const std::string& text, ::testing::MatchResultListener* listener) const override {
        for (const std::string& part : parts_) {
            if (text.find(part) == std::string::npos) {
                *listener << "lacks \"" << part << "\"";
                // Stops at the first part that is absent, so the explanation names that one only.
                return false;
            }
        }
        return true;
    }
    void DescribeTo(std::ostream* os) const override {
        *os << "holds";
        for (const std::string& part : parts_) {
            *os << " \"" << part << "\"";
        }
    }

private:
    std::vector<std::string> parts_;
};

::testing::Matcher<const std::string&> holds_all(std::vector<std::string> parts) {
    // The returned matcher takes ownership of the new object, so nothing here deletes it.
    return ::testing::MakeMatcher(new HoldsAll(std::move(parts)));
}

// A fault is reported with its code, its kind and address and the thread's stack, and ends the
// process with its own code, without a debugger or an error box.
TEST(WindowsCrashReporter, AnAccessFaultNamesItsKindAndAddressAndEndsWithItsCode) {
    // In this style the child runs the test program afresh up to the death test instead of going
    // on from a copy of a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Addresses in the first 64 KiB, which the host never maps; the same in the child that the
    // death test starts, where the fault happens.
    struct Case {
        bool write;
        std::uintptr_t address;
        const char* line;
    } cases[] = {{true, 0x10, "[jtn]   access WRITE address 0x10\n"},
                 {false, 0x2A0, "[jtn]   access READ address 0x2A0\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The statement runs in the child only, so the reporter is never installed in the test
        // process by it. The matcher is given what the child wrote to standard error.
        EXPECT_EXIT(
            {
                platform::install_crash_reporter();
                auto* word = reinterpret_cast<volatile unsigned*>(c.address);
                if (c.write) {
                    *word = 7;
                } else {
                    // The volatile read has to happen even though its value is not used, or there
                    // would be no fault to report.
                    volatile unsigned v = *word;
                    (void)v;
                }
            },
            ::testing::ExitedWithCode(static_cast<int>(0xC0000005u)),
            holds_all({"==== [jtn] unhandled exception 0xC0000005 at 0x", c.line, "  # 0  ",
                       "==== [jtn] end backtrace ====\n"}));
    }
}

TEST(WindowsCrashReporter, AFaultOnANamedThreadNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::install_crash_reporter();
            std::thread t([] {
                // Named before the fault, as the report has to show the name. The main thread is
                // waiting in join meanwhile, and the fault still ends the whole process.
                platform::set_current_thread_name("Fault Thread");
                *static_cast<volatile int*>(nullptr) = 1;
            });
            t.join();
        },
        ::testing::ExitedWithCode(static_cast<int>(0xC0000005u)),
        holds_all({"==== [jtn] unhandled exception 0xC0000005 at ", "[jtn]   thread \"Fault Thread\" (id ",
                   "[jtn]   access WRITE address 0x0\n"}));
}

TEST(WindowsCrashReporter, AnUncaughtExceptionIsReportedAndExitsWithStatusTwo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exception that leaves a thread's function calls std::terminate, so this goes through the
    // terminate handler and ends with status 2 instead of a fault code.
    EXPECT_EXIT(
        {
            platform::install_crash_reporter();
            std::thread t([] { throw std::runtime_error("boom"); });
            t.join();
        },
        ::testing::ExitedWithCode(2),
        holds_all({"==== [jtn] terminate handler called ====", "[jtn] in-flight exception: std::runtime_error: boom\n",
                   "  # 0  ", "==== [jtn] end backtrace ====\n"}));
}

std::mutex quit_mutex;
std::condition_variable quit_seen;
std::vector<platform::QuitSignal> quits; // guarded by quit_mutex
std::vector<std::uint32_t> quit_threads; // guarded by quit_mutex

// Runs on the thread that delivers the signals, while the test waits on another, hence the lock
// around both lists.
void note_quit(platform::QuitSignal signal) {
    std::lock_guard lock(quit_mutex);
    quits.push_back(signal);
    quit_threads.push_back(platform::current_thread_id());
    quit_seen.notify_all();
}

// The console's control events reach the handler one after another on its own thread instead of
// ending the process.
TEST(WindowsQuitSignals, ConsoleEventsReachTheHandlerOnItsThreadInOrder) {
    // The shell convention of 128 plus the signal number: 128 + 2 for an interrupt and 128 + 15
    // for a termination.
    EXPECT_EQ(platform::quit_signal_exit_status(platform::QuitSignal::interrupt), 130);
    EXPECT_EQ(platform::quit_signal_exit_status(platform::QuitSignal::termination), 143);
    EXPECT_EQ(platform::current_process_id(), static_cast<std::uint32_t>(GetCurrentProcessId()));
    // Has to be in place before the first event is sent, because the default handling of either
    // event ends the process.
    platform::handle_quit_signals("Quit Test", &note_quit);
    if (GetConsoleWindow() == nullptr) {
        AllocConsole(); // the events go to the processes of a console
    }
    // Stays 0 unless the sending itself fails, which tells a host that cannot send events from a
    // handler that was not reached.
    DWORD send_error = 0;
    // The count is the total seen so far, not the number of new events, so the calls below pass 1
    // and then 2.
    const auto send_and_wait = [&](DWORD event, std::size_t count) {
        // Group 0 addresses every process that shares this console, this one included.
        if (GenerateConsoleCtrlEvent(event, 0) == 0) {
            send_error = GetLastError();
            return false;
        }
        std::unique_lock lock(quit_mutex);
        // The predicate is tested before waiting, so an event handled before the lock was taken
        // still counts. The limit turns a lost event into a failure instead of a hang.
        return quit_seen.wait_for(lock, std::chrono::seconds(30), [&] { return quits.size() >= count; });
    };
    if (!send_and_wait(CTRL_BREAK_EVENT, 1) && send_error != 0) {
        GTEST_SKIP() << "GenerateConsoleCtrlEvent failed with error " << send_error
                     << ": this host sends no console control events";
    }
    // Sent only after the first event was waited for, which is what makes the order checked below
    // certain.
    ASSERT_TRUE(send_and_wait(CTRL_C_EVENT, 2));
    std::lock_guard lock(quit_mutex);
    EXPECT_EQ(quits, (std::vector{platform::QuitSignal::termination, platform::QuitSignal::interrupt}));
    // One thread of the platform's own takes them all, neither this one nor one per event.
    ASSERT_EQ(quit_threads.size(), 2u);
    EXPECT_NE(quit_threads[0], platform::current_thread_id());
    EXPECT_EQ(quit_threads[1], quit_threads[0]);
}

} // namespace
