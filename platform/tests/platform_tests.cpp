#include "platform/clock.h"
#include "platform/code_patch.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/loaded_modules.h"
#include "platform/paths.h"
#include "platform/shared_library.h"
#include "platform/switches.h"
#include "platform/thread.h"
#include "platform/virtual_memory.h"

#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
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

// A working folder that was removed can hold no "portable.txt": the data stay in the user's folder.
TEST_F(WorkingDirectory, ARemovedWorkingFolderMeansTheUserFolder) {
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    const fs::path gone = dir / "gone";
    fs::create_directories(gone);
    fs::current_path(gone);
    fs::remove(gone);
    EXPECT_EQ(platform::data_folder("Tvn2Quorixiled"), fs::path("/srv/data/Tvn2Quorixiled"));
    fs::current_path(dir);
}

// One that cannot be searched might hold it, so the error names that folder (a user other than root
// is refused the search).
TEST_F(WorkingDirectory, AWorkingFolderThatCannotBeSearchedIsNamed) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may search any folder";
    }
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    const fs::path closed = dir / "closed";
    fs::create_directories(closed);
    fs::current_path(closed);
    fs::permissions(closed, fs::perms::none);
    try {
        platform::data_folder("Tvn2Quorixiled");
        ADD_FAILURE() << "a folder that cannot be searched gave a data folder";
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(e.path1().parent_path(), closed);
        EXPECT_EQ(e.code(), std::errc::permission_denied);
    }
    fs::permissions(closed, fs::perms::owner_all);
    fs::current_path(dir);
}

// Without HOME (or with a relative one) and without XDG_DATA_HOME the home folder comes from the
// user database; a user the database does not know gets a refusal that says what to set, never
// the working folder.
TEST_F(WorkingDirectory, WithoutHomeTheUserDatabaseGivesTheHomeOrTheDataFolderIsRefused) {
    const quorix_testing::ChildResult r = quorix_testing::run_in_child([] {
        unsetenv("XDG_DATA_HOME");
        for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
            if (home == nullptr) {
                unsetenv("HOME");
            } else {
                setenv("HOME", home, 1);
            }
            const passwd* entry = getpwuid(getuid());
            const fs::path expected = entry != nullptr && entry->pw_dir[0] == '/'
                                          ? fs::path(entry->pw_dir) / ".local/share/Tvn2Quorixiled"
                                          : fs::path();
            try {
                const fs::path found = platform::data_folder("Tvn2Quorixiled");
                std::printf("%s: %s\n", found == expected && !expected.empty() ? "home" : "wrong", found.c_str());
            } catch (const platform::NoDataFolder& e) {
                std::printf("this user refused: %s\n", e.what());
            }
        }
        // A user the database does not know (only root can become one here).
        if (geteuid() == 0 && setuid(54321) == 0 && getpwuid(54321) == nullptr) {
            unsetenv("HOME");
            try {
                std::printf("a stranger: %s\n", platform::data_folder("Tvn2Quorixiled").c_str());
            } catch (const platform::NoDataFolder& e) {
                std::printf("a stranger refused: %s\n", e.what());
            }
        }
        std::fflush(stdout);
    });
    ASSERT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.out.find("wrong"), std::string::npos) << r.out;
    if (getpwuid(getuid()) != nullptr) {
        EXPECT_EQ(r.out.find("this user refused: "), std::string::npos) << r.out;
    }
    if (geteuid() == 0) {
        EXPECT_NE(r.out.find("a stranger refused: no folder is known for the program's data: neither "
                             "XDG_DATA_HOME nor HOME is set to a full path, and the user database gives the user "
                             "no home folder; set HOME (or XDG_DATA_HOME)"),
                  std::string::npos)
            << r.out;
    }
}

// A HOME (or an XDG_DATA_HOME) that cannot be a folder is refused in one sentence naming the
// variable, before anything is made in it; so is a HOME that is not there, which the program would
// otherwise make. An XDG_DATA_HOME that is not there yet is made later, as a data folder is.
TEST_F(WorkingDirectory, AHomeOrDataHomeThatIsNotAFolderIsRefusedNamingTheVariable) {
    const fs::path file = dir / "home-file";
    std::ofstream(file) << "the player's notes";
    const fs::path pipe = dir / "home-pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string home_remedy =
        "; set HOME to your home folder (or XDG_DATA_HOME to a folder for the program's data) and start the "
        "program again";
    const struct {
        const char* label;
        const char* variable;
        fs::path value;
        std::string refusal; // empty: the data folder is under the value
    } cases[] = {
        {"a file", "HOME", file,
         "HOME is set to \"" + file.string() + "\", which is not a folder (a file is there)" + home_remedy},
        {"a file, with a slash", "HOME", file.string() + "/",
         "HOME is set to \"" + file.string() + "/\", which is not a folder (a file is there)" + home_remedy},
        {"a pipe", "HOME", pipe,
         "HOME is set to \"" + pipe.string() + "\", which is not a folder (a named pipe is there)" + home_remedy},
        {"under a file", "HOME", file / "me",
         "HOME is set to \"" + (file / "me").string() + "\", which cannot be a folder: \"" + file.string() +
             "\" in its path is a file" + home_remedy},
        {"missing", "HOME", dir / "gone" / "me",
         "HOME is set to \"" + (dir / "gone" / "me").string() + "\", which does not exist" + home_remedy},
        {"a folder", "HOME", dir, ""},
        {"data home a file", "XDG_DATA_HOME", file,
         "XDG_DATA_HOME is set to \"" + file.string() +
             "\", which is not a folder (a file is there); set XDG_DATA_HOME to a folder (or unset it) and start "
             "the program again"},
        {"data home missing", "XDG_DATA_HOME", dir / "new-data", ""},
    };
    for (const auto& c : cases) {
        const quorix_testing::ChildResult r = quorix_testing::run_in_child([&] {
            unsetenv("XDG_DATA_HOME");
            setenv(c.variable, c.value.c_str(), 1);
            try {
                std::printf("folder: %s\n", platform::data_folder("Tvn2Quorixiled").c_str());
            } catch (const platform::NoDataFolder& e) {
                std::printf("refused: %s\n", e.what());
            }
            std::fflush(stdout);
        });
        ASSERT_TRUE(r.exited) << c.label << "\n" << r.err;
        const fs::path base = std::string(c.variable) == "HOME" ? c.value / ".local/share" : c.value;
        EXPECT_EQ(r.out, c.refusal.empty() ? "folder: " + (base / "Tvn2Quorixiled").string() + "\n"
                                           : "refused: " + c.refusal + "\n")
            << c.label;
    }
    // Nothing was made, and the file that HOME named is as it was.
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_FALSE(fs::exists(dir / "new-data"));
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the player's notes");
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

// What a standard descriptor points at, for the redirection test's child: "log", "null", "kept"
// (where it pointed before), "closed" or "other".
std::string descriptor_target(int fd, const fs::path& log, const fs::path& kept) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        return "closed";
    }
    struct stat other {};
    const auto same = [&](const fs::path& p) {
        return ::stat(p.c_str(), &other) == 0 && other.st_dev == status.st_dev && other.st_ino == status.st_ino;
    };
    if (same(log)) {
        return "log";
    }
    if (same(kept)) {
        return "kept";
    }
    if (S_ISCHR(status.st_mode) && ::stat("/dev/null", &other) == 0 && other.st_rdev == status.st_rdev) {
        return "null";
    }
    return "other";
}

// A closed standard output or error goes to the log; when the log cannot be made (a pipe or a
// folder in its place, a folder that refuses it) it goes to the null device, never left free for
// the next file opened to take its number. An open one is left where it points.
TEST_F(WorkingDirectory, ClosedStandardStreamsGoToTheLogOrTheNullDeviceButNeverStayFree) {
    ASSERT_EQ(mkfifo((dir / "pipe.log").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.log");
    fs::create_directories(dir / "read-only");
    fs::permissions(dir / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char* log;
        bool close_out, close_err;
        const char* expected;
        bool unprivileged = false; // root passes every permission check: the folder is met as nobody
    } cases[] = {
        {"out.log", true, true, "ok 1 () out log err log"},
        {"pipe.log", true, true, "ok 0 (a named pipe is in its place, not a file) out null err null"},
        {"folder.log", true, true, "ok 0 (a folder is in its place, not a file) out null err null"},
        {"read-only/out.log", true, true, "ok 0 (Permission denied) out null err null", true},
        {"pipe.log", false, true, "ok 0 (a named pipe is in its place, not a file) out kept err null"},
        {"out.log", true, false, "ok 1 () out log err kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.log) + (c.close_out ? " out" : "") + (c.close_err ? " err" : ""));
        fs::remove(dir / "out.log");
        const fs::path log = dir / c.log;
        const fs::path kept = dir / "kept.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            const int report = open((dir / "report.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const int keep = open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(keep, STDOUT_FILENO);
            dup2(keep, STDERR_FILENO);
            close(keep);
            if (c.close_out) {
                close(STDOUT_FILENO);
            }
            if (c.close_err) {
                close(STDERR_FILENO);
            }
            if (c.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                _exit(3);
            }
            std::string problem;
            const bool ok = platform::redirect_closed_std_streams(log, &problem);
            const int next = open("/dev/null", O_RDONLY);
            const std::string line = "ok " + std::to_string(ok) + " (" + problem + ") out " +
                                     descriptor_target(STDOUT_FILENO, log, kept) + " err " +
                                     descriptor_target(STDERR_FILENO, log, kept) +
                                     (next == STDOUT_FILENO || next == STDERR_FILENO ? " next open took one" : "");
            _exit(write(report, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        std::ifstream in(dir / "report.txt");
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, c.expected);
    }
    EXPECT_EQ(fs::status(dir / "pipe.log").type(), fs::file_type::fifo);
    fs::permissions(dir / "read-only", fs::perms::owner_all);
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

// Set in a child that then ends its process: the function below reads the clock the way a thread
// nobody joins does, after every static object of the program has been destroyed (functions of
// the program's destructor list run after those).
std::atomic<bool> read_clock_at_the_end{false};

__attribute__((destructor)) void read_the_clock_after_the_static_objects() {
    if (read_clock_at_the_end.load()) {
        _exit(platform::current_clock().now_ns() > 0 && platform::steady_clock().now_coarse_ns() > 0 ? 0 : 3);
    }
}

TEST(Clock, TheSteadyClockCanStillBeReadAfterTheStaticObjectsAreGone) {
    EXPECT_EXIT(
        {
            read_clock_at_the_end = true;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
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
    auto* code =
        static_cast<std::uint8_t*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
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

TEST(Switches, AnUnsetSwitchIsOffAndAnySetValueIsOnAsGiven) {
    constexpr platform::Switch which{"QUORIX_PLATFORM_TEST_SWITCH", "a switch of this test", "both"};
    unsetenv(which.name);
    EXPECT_EQ(platform::switch_value(which), nullptr);
    EXPECT_FALSE(platform::switch_set(which));
    setenv(which.name, "", 1);
    ASSERT_NE(platform::switch_value(which), nullptr);
    EXPECT_STREQ(platform::switch_value(which), "");
    EXPECT_TRUE(platform::switch_set(which));
    setenv(which.name, "0x80001000", 1);
    EXPECT_STREQ(platform::switch_value(which), "0x80001000");
    unsetenv(which.name);
}
