// What a thread waits in, seen from another: real threads blocked opening and reading a named
// pipe, reading an unnamed one, and waiting on a condition.
#include "platform/thread.h"
#include "quorix_testing/wait_within.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The call `thread` is seen waiting in, once it waits in one `action`.
std::optional<platform::BlockedFileCall> seen_waiting(const std::atomic<std::uint32_t>& thread, const char* action) {
    std::optional<platform::BlockedFileCall> call;
    // A minute: a failing run's safety net on a loaded machine.
    quorix_testing::wait_within(std::chrono::seconds(60), [&] {
        call = thread.load() != 0 ? platform::blocked_file_call(thread.load()) : std::nullopt;
        return call && call->action == action;
    });
    return call;
}

TEST(BlockedCall, APipeBeingOpenedOrReadIsNamedWithWhatItIs) {
    const fs::path dir = fs::temp_directory_path() / ("quorix-blocked-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fifo = dir / "fonts.conf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<std::uint32_t> reader{0};
    std::thread t([&] {
        reader.store(platform::current_thread_id());
        const int fd = open(fifo.c_str(), O_RDONLY); // waits for a writer
        char byte = 0;
        (void)!read(fd, &byte, 1); // waits for a byte
        close(fd);
    });
    const std::optional<platform::BlockedFileCall> opening = seen_waiting(reader, "opening");
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->file, fifo.string());
    EXPECT_EQ(opening->kind, "a named pipe");
    EXPECT_EQ(platform::blocked_file_call(reader.load())->record, opening->record); // the same while it waits

    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::optional<platform::BlockedFileCall> reading = seen_waiting(reader, "reading");
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->file, fifo.string());
    EXPECT_EQ(reading->kind, "a named pipe");
    EXPECT_NE(reading->record, opening->record);
    ASSERT_EQ(write(writer, "x", 1), 1);
    close(writer);
    t.join();
    fs::remove_all(dir);
}

TEST(BlockedCall, AnUnnamedPipeHasNoPathAndAWaitOnAConditionIsNoFileCall) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::atomic<std::uint32_t> reader{0};
    std::thread t([&] {
        reader.store(platform::current_thread_id());
        char byte = 0;
        (void)!read(ends[0], &byte, 1);
    });
    const std::optional<platform::BlockedFileCall> reading = seen_waiting(reader, "reading");
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->file, "");
    EXPECT_EQ(reading->kind, "a pipe");
    ASSERT_EQ(write(ends[1], "x", 1), 1);
    t.join();
    close(ends[0]);
    close(ends[1]);

    std::mutex mutex;
    std::condition_variable changed;
    bool waiting = false, go = false;
    std::atomic<std::uint32_t> sleeper{0};
    std::thread s([&] {
        sleeper.store(platform::current_thread_id());
        std::unique_lock lock(mutex);
        waiting = true;
        changed.notify_all();
        changed.wait(lock, [&] { return go; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return waiting; });
    }
    EXPECT_FALSE(platform::blocked_file_call(sleeper.load()));
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    changed.notify_all();
    s.join();
    EXPECT_FALSE(platform::blocked_file_call(sleeper.load())); // a thread that has ended
}

} // namespace
