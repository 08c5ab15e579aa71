// The data folder's lock between real processes: a second one is told, and a lock whose holder
// ended (a crash, a helper program it started still running) never blocks.
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DataFolderLock : public ::testing::Test {
protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        folder = fs::temp_directory_path() / ("quorix-lock-" + std::to_string(stamp));
        fs::create_directories(folder);
    }
    void TearDown() override {
        if (helper_pid > 0) {
            kill(helper_pid, SIGKILL);
        }
        fs::remove_all(folder);
    }

    // A child that takes the lock, then (with `helper`) starts a long helper program and ends at
    // once, else waits to be killed; its id once it holds the lock.
    pid_t locking_child(bool helper) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            const platform::FolderLock lock = platform::lock_data_folder(folder, "test.lock");
            if (helper) {
                // The helper's end of this pipe closes at its exec, which then has taken place.
                int exec_seen[2];
                if (pipe2(exec_seen, O_CLOEXEC) != 0) {
                    _exit(1);
                }
                helper_pid = fork();
                if (helper_pid == 0) {
                    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
                    _exit(127);
                }
                close(exec_seen[1]);
                char none = 0;
                (void)!read(exec_seen[0], &none, 1);
            }
            const char state = lock.state == platform::FolderLockState::held ? 'h' : 'x';
            (void)!write(ready[1], &state, 1);
            (void)!write(ready[1], &helper_pid, sizeof helper_pid);
            if (helper) {
                _exit(0);
            }
            pause();
            _exit(0);
        }
        close(ready[1]);
        char state = 0;
        EXPECT_EQ(read(ready[0], &state, 1), 1);
        EXPECT_EQ(read(ready[0], &helper_pid, sizeof helper_pid), static_cast<ssize_t>(sizeof helper_pid));
        close(ready[0]);
        EXPECT_EQ(state, 'h');
        return child;
    }

    fs::path folder;
    pid_t helper_pid = 0; // the helper program a child started, which outlives it
};

TEST_F(DataFolderLock, ASecondProcessIsToldAndALockWhoseHolderDiedIsTakenAgain) {
    const pid_t holder = locking_child(false);
    const platform::FolderLock second = platform::lock_data_folder(folder, "test.lock");
    EXPECT_EQ(second.state, platform::FolderLockState::in_use);
    EXPECT_EQ(second.owner, static_cast<long>(holder));

    // A crash: the file stays, the lock goes with the process.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_TRUE(fs::exists(folder / "test.lock"));
    const platform::FolderLock after = platform::lock_data_folder(folder, "test.lock");
    EXPECT_EQ(after.state, platform::FolderLockState::held);
}

TEST_F(DataFolderLock, AHelperProgramThatOutlivesTheHolderDoesNotKeepTheLock) {
    const pid_t holder = locking_child(true);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(platform::lock_data_folder(folder, "test.lock").state, platform::FolderLockState::held);
}

TEST_F(DataFolderLock, APipeOrAFolderAtItsNameIsRenamedAsideAndAFolderThatRefusesItLocksNothing) {
    ASSERT_EQ(mkfifo((folder / "pipe.lock").c_str(), 0600), 0);
    EXPECT_EQ(platform::lock_data_folder(folder, "pipe.lock").state, platform::FolderLockState::held);
    EXPECT_EQ(fs::status(folder / "pipe.lock.old").type(), fs::file_type::fifo);
    fs::create_directories(folder / "dir.lock");
    EXPECT_EQ(platform::lock_data_folder(folder, "dir.lock").state, platform::FolderLockState::held);
    EXPECT_TRUE(fs::is_directory(folder / "dir.lock.old"));
    const platform::FolderLock missing = platform::lock_data_folder(folder / "absent", "test.lock");
    EXPECT_EQ(missing.state, platform::FolderLockState::unavailable);
    EXPECT_FALSE(missing.problem.empty());
}

} // namespace
