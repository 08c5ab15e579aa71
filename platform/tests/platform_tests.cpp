#include "platform/clock.h"
#include "platform/code_patch.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/loaded_modules.h"
#include "platform/paths.h"
#include "platform/shared_library.h"
#include "platform/thread.h"
#include "platform/virtual_memory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(ThreadNames, AreCutToFifteenBytesWithoutSplittingACharacter) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Timer Thread", "Timer Thread"},
        {"Game Start Thread", "Game Start Thre"},
        {"123456789012345", "123456789012345"},
        {"12345678901234\xC3\xA9", "12345678901234"}, // a two-byte character across the limit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::truncate_thread_name(c.in), c.out);
    }
    std::thread t([] {
        EXPECT_TRUE(platform::set_current_thread_name("Game Start Thread"));
        EXPECT_EQ(platform::current_thread_name(), "Game Start Thre");
    });
    t.join();
}

TEST(ThreadSignalStack, EveryThreadThatAsksGetsItsOwnOnce) {
    stack_t before{}, first{}, second{};
    bool installed = false, again = false;
    std::thread t([&] {
        sigaltstack(nullptr, &before);
        installed = platform::install_thread_signal_stack();
        sigaltstack(nullptr, &first);
        again = platform::install_thread_signal_stack();
        sigaltstack(nullptr, &second);
    });
    t.join();
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer gives every thread a small alternate signal stack of its own before the
    // thread's code runs, so here the thread has one already and the call keeps it.
    EXPECT_EQ(before.ss_flags & SS_DISABLE, 0);
    EXPECT_EQ(first.ss_sp, before.ss_sp);
#else
    EXPECT_NE(before.ss_flags & SS_DISABLE, 0); // a new thread has none
    EXPECT_GE(first.ss_size, 64u * 1024u);
#endif
    ASSERT_TRUE(installed);
    EXPECT_EQ(first.ss_flags & SS_DISABLE, 0);
    EXPECT_TRUE(again);
    EXPECT_EQ(second.ss_sp, first.ss_sp);
}

TEST(ThreadPriority, LoweringAThreadNeedsNoPrivilegeAndOutOfRangeLevelsAreClamped) {
    std::thread t([] {
        EXPECT_TRUE(platform::set_current_thread_priority(-1));
        EXPECT_TRUE(platform::set_current_thread_priority(-10)); // clamped to idle
    });
    t.join();
}

TEST(VirtualMemory, OpensAndDiscardsPartsOfAReservation) {
    const std::size_t size = 64 * platform::page_size();
    auto* p = static_cast<unsigned char*>(platform::reserve_no_access(size));
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(platform::make_read_write(p, 4 * platform::page_size()));
    EXPECT_EQ(p[0], 0);
    p[100] = 42;
    ASSERT_TRUE(platform::discard_pages(p, 4 * platform::page_size()));
    EXPECT_EQ(p[100], 0);
    EXPECT_TRUE(platform::release_memory(p, size));
}

class WorkingDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("quorix-platform-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(dir);
        unsetenv("XDG_DATA_HOME");
    }
    fs::path old, dir;
};

TEST_F(WorkingDirectory, TheDataFolderIsHereWhenPortableElseUnderTheUserDataHome) {
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(platform::data_folder("Tvn2Quorixiled"), fs::path("/srv/data/Tvn2Quorixiled"));
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    const char* home = std::getenv("HOME");
    if (home != nullptr) {
        EXPECT_EQ(platform::data_folder("Tvn2Quorixiled"), fs::path(home) / ".local/share/Tvn2Quorixiled");
    }
    std::ofstream(dir / "portable.txt") << "";
    EXPECT_EQ(platform::data_folder("Tvn2Quorixiled"), fs::current_path());
}

TEST_F(WorkingDirectory, ReplacingAFileIsOneStep) {
    std::ofstream(dir / "a.temp") << "new";
    std::ofstream(dir / "a") << "old";
    EXPECT_TRUE(platform::sync_file(dir / "a.temp"));
    EXPECT_TRUE(platform::replace_file_atomically(dir / "a.temp", dir / "a"));
    std::ifstream in(dir / "a");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(fs::exists(dir / "a.temp"));
    EXPECT_FALSE(platform::replace_file_atomically(dir / "missing", dir / "a"));
}

TEST_F(WorkingDirectory, StandardStreamsAreUsableUntilClosedAndCanBeRedirected) {
    const pid_t pid = fork();
    if (pid == 0) {
        const bool before = platform::stdout_usable() && platform::stderr_usable();
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        const bool closed = !platform::stdout_usable() && !platform::stderr_usable();
        const bool redirected = platform::redirect_std_streams("out.log");
        std::fputs("to the log\n", stdout);
        std::fflush(stdout);
        _exit(before && closed && redirected && platform::stdout_usable() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(dir / "out.log");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "to the log");

    // A named pipe at the log's path is refused at once, not waited on for a reader.
    ASSERT_EQ(mkfifo((dir / "pipe.log").c_str(), 0600), 0);
    EXPECT_FALSE(platform::redirect_std_streams(dir / "pipe.log"));
    EXPECT_FALSE(platform::redirect_std_streams(dir)); // a folder
}

TEST(LoadedModules, ALibraryIsFoundByItsBareNameOnlyOnceSomethingLoadedIt) {
    const char* symbol = "quorix_platform_probe_value";
    EXPECT_EQ(platform::find_symbol_in_loaded_library("quorix_platform_probe", symbol), nullptr);
    EXPECT_EQ(platform::find_symbol_in_loaded_library("quorix_platform_probe", symbol), nullptr)
        << "the first look-up loaded the library";
    std::string error;
    platform::SharedLibraryHandle library = platform::open_shared_library(PLATFORM_PROBE_LIBRARY, error);
    ASSERT_NE(library, nullptr) << error;
    std::size_t size = 0;
    void* expected = platform::find_own_symbol(library, symbol, size);
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(platform::find_symbol_in_loaded_library("quorix_platform_probe", symbol), expected);
    EXPECT_EQ(platform::find_symbol_in_loaded_library("quorix_platform_probe", "missing_symbol"), nullptr);
    const std::uintptr_t program = platform::module_base(reinterpret_cast<const void*>(&platform::current_clock));
    EXPECT_NE(platform::module_base(expected), 0u);
    EXPECT_NE(platform::module_base(expected), program);
    platform::close_shared_library(library);
}

TEST(Clock, TheSteadyClockMovesForwardAndCanBeReplaced) {
    struct Fixed final : platform::Clock {
        std::int64_t now_ns() override { return 5; }
        void sleep_ns(std::int64_t) override {}
    } fixed;
    const std::int64_t a = platform::current_clock().now_ns();
    platform::current_clock().sleep_ns(100000);
    EXPECT_GT(platform::current_clock().now_ns(), a);
    platform::set_current_clock(&fixed);
    EXPECT_EQ(platform::current_clock().now_ns(), 5);
    EXPECT_EQ(platform::current_clock().now_coarse_ns(), 5); // a clock without a coarse reading
    platform::set_current_clock(nullptr);
    EXPECT_GT(platform::current_clock().now_ns(), a);
}

TEST(Clock, TheTimeSinceTheStartFollowsTheCurrentClockAndRestartsOnIt) {
    struct Settable final : platform::Clock {
        std::int64_t now = 7'000'000'000;
        std::int64_t now_ns() override { return now; }
        void sleep_ns(std::int64_t) override {}
    } settable;
    const std::int64_t steady_start = platform::clock_start();
    EXPECT_GE(platform::time_since_start(), 0); // the program started before the test
    platform::set_current_clock(&settable);
    platform::restart_clock();
    EXPECT_EQ(platform::clock_start(), 7'000'000'000);
    EXPECT_EQ(platform::time_since_start(), 0);
    settable.now += 1'500'000'000;
    EXPECT_EQ(platform::time_since_start(), 1'500'000'000);
    EXPECT_EQ(platform::clock_start(), 7'000'000'000); // moving time leaves the start where it was
    platform::set_current_clock(nullptr);
    platform::restart_clock();
    EXPECT_GE(platform::clock_start(), steady_start);
    EXPECT_GE(platform::time_since_start(), 0);
}

// The coarse reading is the steady clock's own scale, behind it by at most a timer tick: never
// ahead of a full reading taken after it, and never far behind one taken before it.
TEST(Clock, TheCoarseReadingSharesTheSteadyScaleAndLagsByLessThanATick) {
    platform::Clock& steady = platform::steady_clock();
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t before = steady.now_ns();
        const std::int64_t coarse = steady.now_coarse_ns();
        const std::int64_t after = steady.now_ns();
        ASSERT_LE(coarse, after);
        ASSERT_LT(before - coarse, 100'000'000) << "more than 100 ms behind";
    }
}

} // namespace

namespace {
int returns_two() {
    return 2;
}
} // namespace

TEST(CodePatch, AJumpAcrossAPageBoundaryRedirectsAndLeavesBothPagesExecutableOnly) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    auto* code = static_cast<std::uint8_t*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(code, MAP_FAILED);
    std::uint8_t* function = code + page - 8; // its 16 patch bytes straddle the two pages
    const std::uint8_t returns_one[] = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3}; // mov eax, 1; ret
    std::memcpy(function, returns_one, sizeof(returns_one));
    ASSERT_EQ(mprotect(code, 2 * page, PROT_READ | PROT_EXEC), 0);
    using Fn = int (*)();
    EXPECT_EQ(reinterpret_cast<Fn>(function)(), 1);

    std::uint8_t saved[platform::code_patch_bytes];
    std::memcpy(saved, function, sizeof(saved));
    const auto jump = platform::absolute_jump(reinterpret_cast<const void*>(&returns_two));
    EXPECT_EQ(jump[0], 0x48);
    EXPECT_EQ(jump[1], 0xB8);
    EXPECT_EQ(jump[10], 0xFF);
    EXPECT_EQ(jump[11], 0xE0);
    ASSERT_TRUE(platform::write_code(function, jump.data(), jump.size()));
    EXPECT_EQ(reinterpret_cast<Fn>(function)(), 2);
    // Neither page stays writable.
    for (std::uint8_t* at : {function, code + page}) {
        const pid_t child = fork();
        if (child == 0) {
            // The fault must end the child by its signal; a handler (a sanitizer's) would report it
            // and exit instead.
            std::signal(SIGSEGV, SIG_DFL);
            *static_cast<volatile std::uint8_t*>(at) = 0;
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV);
    }
    ASSERT_TRUE(platform::write_code(function, saved, sizeof(saved)));
    EXPECT_EQ(reinterpret_cast<Fn>(function)(), 1);
    munmap(code, 2 * page);
}
