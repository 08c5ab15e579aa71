// The crash-safe writer and the obstacle checks, with real files in a folder of the test's own.
#include "file_contents.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using platform_testing::read_all;
using platform_testing::write_all;

class BackupFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir = fs::temp_directory_path() / ("quorix-backup-" + std::to_string(stamp) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "x.bin";
    }
    void TearDown() override { fs::remove_all(dir); }

    void write_new(const std::string& text) {
        platform::OutputFile out = platform::open_output_file_with_backup(target, std::ios::binary);
        ASSERT_TRUE(out.good());
        out << text;
    }

    fs::path dir;
    fs::path target;
};

TEST_F(BackupFiles, NamesAppendToTheWholeFileName) {
    EXPECT_EQ(platform::temp_file_path(target).filename(), "x.bin.temp");
    EXPECT_EQ(platform::backup_file_path(target).filename(), "x.bin.bak");
    EXPECT_EQ(platform::damaged_file_path(target).filename(), "x.bin.bad");
}

TEST_F(BackupFiles, AFirstWriteCreatesTheTargetWithoutABackup) {
    write_new("first");
    EXPECT_FALSE(fs::exists(target)); // only the temporary file is written
    EXPECT_TRUE(platform::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), "first");
    EXPECT_FALSE(fs::exists(platform::backup_file_path(target)));
    EXPECT_FALSE(fs::exists(platform::temp_file_path(target)));
}

TEST_F(BackupFiles, ALaterWriteKeepsThePreviousContentsAsBackup) {
    write_all(target, "old");
    write_new("new");
    EXPECT_TRUE(platform::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), "new");
    EXPECT_EQ(read_all(platform::backup_file_path(target)), "old");
    EXPECT_FALSE(fs::exists(platform::temp_file_path(target)));
}

TEST_F(BackupFiles, AMissingTemporaryFileFailsAfterRefreshingTheBackup) {
    write_all(target, "current");
    write_all(platform::backup_file_path(target), "stale");
    EXPECT_FALSE(platform::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), "current");
    EXPECT_EQ(read_all(platform::backup_file_path(target)), "current");
}

TEST_F(BackupFiles, AnUnwritableBackupFailsChangesNothingAndLeavesNoTemporaryFile) {
    write_all(target, "current");
    fs::create_directories(platform::backup_file_path(target)); // a folder where the backup goes
    write_new("new");
    EXPECT_FALSE(platform::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), "current");
    EXPECT_TRUE(fs::is_directory(platform::backup_file_path(target)));
    EXPECT_FALSE(fs::exists(platform::temp_file_path(target)));
}

TEST_F(BackupFiles, ReadingFallsBackToTheBackup) {
    write_all(platform::backup_file_path(target), "saved");
    {
        std::ifstream in = platform::open_input_file_with_backup(target, std::ios::binary);
        ASSERT_TRUE(in.good());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved");
    }
    fs::remove(platform::backup_file_path(target));
    EXPECT_FALSE(platform::open_input_file_with_backup(target, std::ios::binary).good());
    write_all(target, "main");
    std::ifstream in = platform::open_input_file_with_backup(target, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "main");
}

// A folder, a pipe or a device in a kept file's place is renamed to the first free ".old" name,
// untouched; a regular file or nothing at all is left as it is.
TEST_F(BackupFiles, AnObstacleIsRenamedToTheFirstFreeOldName) {
    fs::create_directories(target / "inside");
    fs::create_directories(dir / "x.bin.old"); // taken
    const platform::MovedAside moved = platform::move_obstacle_aside(target);
    EXPECT_EQ(moved.kind, "a folder");
    EXPECT_EQ(moved.aside, dir / "x.bin.old1");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_directory(dir / "x.bin.old1" / "inside"));

    write_all(target, "bytes");
    for (const fs::path& p : {target, dir / "missing"}) {
        const platform::MovedAside none = platform::move_obstacle_aside(p);
        EXPECT_TRUE(none.kind.empty());
        EXPECT_TRUE(none.aside.empty());
    }
    EXPECT_EQ(read_all(target), "bytes");
}

// A diagnostic file replaces what a regular file held; anything else at its path is refused at
// once, left as it is, with the reason.
TEST_F(BackupFiles, ADiagnosticFileIsOpenedOnlyOverARegularFileOrNothing) {
    struct Case {
        const char* name;
        const char* before; // the file's contents, or null for none
        bool opens;
    } cases[] = {{"new.csv", nullptr, true}, {"old.csv", "old contents that are longer", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before != nullptr) {
            write_all(dir / c.name, c.before);
        }
        std::string problem;
        std::FILE* file = platform::open_diagnostic_file(dir / c.name, platform::FileMode::binary, &problem);
        ASSERT_NE(file, nullptr) << problem;
        std::fputs("frame 1\n", file);
        std::fclose(file);
        EXPECT_EQ(read_all(dir / c.name), "frame 1\n");
    }
    fs::create_directories(dir / "dump" / "inside");
    std::string problem;
    EXPECT_EQ(platform::open_diagnostic_file(dir / "dump", platform::FileMode::text, &problem), nullptr);
    EXPECT_EQ(problem, "a folder is in its place, not a file");
    EXPECT_TRUE(fs::is_directory(dir / "dump" / "inside"));
    EXPECT_EQ(platform::open_diagnostic_file(dir / "missing" / "x.csv", platform::FileMode::text, &problem), nullptr);
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

#ifndef _WIN32
// A named pipe at a diagnostic file's path would hold the writer until a reader came (for good,
// when none does): it is refused at once, with or without a reader, and nothing is written into it.
TEST_F(BackupFiles, ADiagnosticFileNeverOpensANamedPipe) {
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    std::string problem;
    EXPECT_EQ(platform::open_diagnostic_file(target, platform::FileMode::text, &problem), nullptr);
    EXPECT_EQ(problem, "a named pipe is in its place, not a file");
    const int reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    problem.clear();
    EXPECT_EQ(platform::open_diagnostic_file(target, platform::FileMode::text, &problem), nullptr);
    EXPECT_EQ(problem, "a named pipe is in its place, not a file");
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0); // nothing arrived through it
    ::close(reader);
    EXPECT_EQ(platform::obstacle_kind(target), "a named pipe");
}

TEST_F(BackupFiles, TheTargetIsAlwaysAWholeFileWhileAWriterDies) {
    // A writer killed at any point leaves either the old or the new whole target: the old
    // one before the rename, the new one after; never a part of either.
    write_all(target, std::string(4096, 'o'));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::OutputFile out = platform::open_output_file_with_backup(target, std::ios::binary);
        out << std::string(4096, 'n');
        out.close();
        std::_Exit(9); // dies before finalising
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    EXPECT_EQ(read_all(target), std::string(4096, 'o'));
    EXPECT_TRUE(platform::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), std::string(4096, 'n'));
}

// A backup that cannot be refreshed whole (a full disk; here the file-size limit stands in for
// it) stays as it was, the target too, and nothing is left beside them.
TEST_F(BackupFiles, ABackupRefreshCutShortLeavesTheOldBackupWhole) {
    const fs::path backup = platform::backup_file_path(target);
    write_all(target, std::string(8192, 'o'));
    write_all(backup, std::string(8192, 'b'));
    write_new("new");
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit small{4096, limit.rlim_max};
    const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool finalized = platform::finalize_output_file_with_backup(target);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_handler);
    EXPECT_FALSE(finalized);
    EXPECT_EQ(read_all(backup), std::string(8192, 'b'));
    EXPECT_EQ(read_all(target), std::string(8192, 'o'));
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"x.bin", "x.bin.bak"}));

    // Without the limit the same refresh goes through, and keeps the file's permissions.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    write_new("new");
    EXPECT_TRUE(platform::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(backup), std::string(8192, 'o'));
    EXPECT_EQ(fs::status(backup).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_all(target), "new");
}

// A named pipe or a folder at the target (or the backup, or the temporary name) is never opened:
// a pipe would block the caller until a writer or reader came. No temporary file is made for a
// target that could not be replaced.
TEST_F(BackupFiles, OnlyRegularFilesAreOpenedAndNothingIsLeftBesideAnObstacle) {
    for (const bool pipe_at_target : {true, false}) {
        SCOPED_TRACE(pipe_at_target ? "pipe" : "folder");
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (pipe_at_target) {
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
        } else {
            fs::create_directories(target / "inside");
        }
        ASSERT_EQ(::mkfifo(platform::backup_file_path(target).c_str(), 0600), 0);
        EXPECT_FALSE(platform::open_input_file_with_backup(target, std::ios::binary).good());
        EXPECT_FALSE(platform::open_output_file_with_backup(target, std::ios::binary).good());
        EXPECT_FALSE(fs::exists(platform::temp_file_path(target)));
        EXPECT_EQ(platform::obstacle_kind(target), pipe_at_target ? "a named pipe" : "a folder");
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_all(target, "current");
    ASSERT_EQ(::mkfifo(platform::temp_file_path(target).c_str(), 0600), 0);
    EXPECT_FALSE(platform::open_output_file_with_backup(target, std::ios::binary).good());
    EXPECT_EQ(read_all(target), "current");
}

// Whatever a link at the temporary name leads to (a file, nothing, a folder), the write makes a
// file of its own there: the link's target is never written, and the target stays a file.
TEST_F(BackupFiles, ALinkAtTheTemporaryNameIsNeverWrittenThrough) {
    const fs::path outside = dir / "elsewhere";
    struct Case {
        const char* label;
        void (*make)(const fs::path& outside);
        bool (*untouched)(const fs::path& outside);
    } cases[] = {
        {"a file", [](const fs::path& o) { write_all(o, "not yours"); },
         [](const fs::path& o) { return read_all(o) == "not yours"; }},
        {"nothing", [](const fs::path&) {}, [](const fs::path& o) { return !fs::exists(fs::symlink_status(o)); }},
        {"a folder", [](const fs::path& o) { fs::create_directories(o / "inside"); },
         [](const fs::path& o) { return fs::is_directory(o / "inside"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_all(target, "old");
        c.make(outside);
        fs::create_symlink(outside, platform::temp_file_path(target));
        write_new("new");
        ASSERT_TRUE(platform::finalize_output_file_with_backup(target));
        EXPECT_EQ(read_all(target), "new");
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(target)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(platform::temp_file_path(target))));
        EXPECT_EQ(read_all(platform::backup_file_path(target)), "old");
        EXPECT_TRUE(c.untouched(outside));
    }
}

// A link put at the temporary name after the write is refused at the last step: it never takes
// the target's place.
TEST_F(BackupFiles, ALinkPutAtTheTemporaryNameIsNotMovedOverTheTarget) {
    write_all(target, "old");
    write_all(dir / "elsewhere", "not yours");
    write_new("new");
    fs::remove(platform::temp_file_path(target));
    fs::create_symlink(dir / "elsewhere", platform::temp_file_path(target));
    EXPECT_FALSE(platform::finalize_output_file_with_backup(target));
    EXPECT_EQ(read_all(target), "old");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(target)));
    EXPECT_EQ(read_all(dir / "elsewhere"), "not yours");
}
#endif

// A damaged file is kept under the first free damaged name; an older damaged copy, or anything
// else at a taken name, is never replaced.
TEST_F(BackupFiles, DamagedCopiesAreNumberedAndNoneIsReplaced) {
    write_all(target, "first damage");
    EXPECT_TRUE(platform::keep_damaged_file(target, "file", "bad", "kept"));
    write_all(target, "second damage");
    fs::create_directories(dir / "x.bin.bad1"); // a taken name is passed over
    EXPECT_TRUE(platform::keep_damaged_file(target, "file", "bad", "kept"));
    write_all(target, "third damage");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(platform::keep_damaged_file(target, "file", "bad", "kept"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_all(dir / "x.bin.bad"), "first damage");
    EXPECT_TRUE(fs::is_directory(dir / "x.bin.bad1"));
    EXPECT_EQ(read_all(dir / "x.bin.bad2"), "second damage");
    EXPECT_EQ(read_all(dir / "x.bin.bad3"), "third damage");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_NE(err.find("It was kept as " + (dir / "x.bin.bad3").string() + "; kept."), std::string::npos) << err;
}

} // namespace
