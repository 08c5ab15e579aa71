// Inspecting the process's own threads on the host's calls: the thread list, stacks captured and
// sampled, module bases and hardware write watches.
#include "platform/loaded_modules.h"
#include "platform/stack_trace.h"
#include "platform/thread.h"
#include "platform/write_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

// Code addresses within this many bytes after a small function's entry count as inside it.
constexpr std::uintptr_t small_function_bytes = 512;

bool inside(std::uintptr_t address, const void* function) {
    const auto entry = reinterpret_cast<std::uintptr_t>(function);
    return address >= entry && address - entry < small_function_bytes;
}

// Waits on the host's steady clock for `done`, up to `limit_ms`: a failing run's safety net, long
// enough that a loaded machine which keeps a thread off the CPU for seconds still passes.
bool wait_until(const std::function<bool()>& done, int limit_ms = 60'000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

std::atomic<bool> spinning{false};
std::atomic<bool> stop_spinning{false};

[[gnu::noinline]] void spin() {
    spinning.store(true);
    while (!stop_spinning.load(std::memory_order_relaxed)) {
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
}

[[gnu::noinline]] int capture_here(std::uintptr_t* frames, int max) {
    const int count = platform::capture_stack(frames, max);
    std::atomic_signal_fence(std::memory_order_seq_cst); // keeps the call from becoming a jump
    return count;
}

TEST(ThreadInspection, TheListHoldsEveryRunningThreadAndAStackSampleFindsWhereOneRuns) {
    std::atomic<std::uint32_t> spinner_id{0};
    stop_spinning.store(false);
    std::thread spinner([&] {
        spinner_id.store(platform::current_thread_id());
        spin();
    });
    ASSERT_TRUE(wait_until([] { return spinning.load(); }));
    const std::vector<std::uint32_t> ids = platform::process_thread_ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), platform::current_thread_id()), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), spinner_id.load()), ids.end());

    std::uintptr_t frames[platform::max_sampled_frames];
    const int count = platform::sample_thread_stack(spinner_id.load(), frames, platform::max_sampled_frames);
    ASSERT_GT(count, 0);
    // The loop calls nothing, so the interrupted instruction is in it.
    EXPECT_TRUE(inside(frames[0], reinterpret_cast<const void*>(&spin))) << "the first frame is not where it runs";
    EXPECT_LE(platform::sample_thread_stack(spinner_id.load(), frames, 2), 2);
    stop_spinning.store(true);
    spinner.join();

    EXPECT_EQ(platform::sample_thread_stack(platform::current_thread_id(), frames, 4), -1); // not its own
}

TEST(ThreadInspection, TheCallersStackStartsInTheCallerAndModulesHoldTheirCode) {
    std::uintptr_t frames[8];
    const int count = capture_here(frames, 8);
    ASSERT_GT(count, 1);
    EXPECT_TRUE(inside(frames[0], reinterpret_cast<const void*>(&capture_here)));
    EXPECT_EQ(capture_here(frames, 0), 0);

    const std::uintptr_t base = platform::module_base(reinterpret_cast<const void*>(&capture_here));
    EXPECT_NE(base, 0u);
    EXPECT_LE(base, reinterpret_cast<std::uintptr_t>(&capture_here));
    EXPECT_EQ(platform::module_base(reinterpret_cast<const void*>(frames[0])), base); // inside the function
    EXPECT_EQ(platform::module_base(nullptr), 0u);
    EXPECT_EQ(platform::find_symbol_in_loaded_library("quorix_not_a_library", "anything"), nullptr);
}

std::atomic<int> hits{0};
std::atomic<const volatile void*> hit_word{nullptr};
std::atomic<std::uintptr_t> hit_resume_at{0};

void record_hit(const platform::WriteWatchHit& hit) {
    hit_word.store(hit.word);
    hit_resume_at.store(hit.resume_at);
    hits.fetch_add(1);
}

TEST(WriteWatch, AWriteByTheArmedThreadIsReportedUntilTheWatchCloses) {
    static volatile std::uint32_t probe = 0;
    static volatile std::uint32_t word = 0;
    platform::set_write_watch_handler(record_hit);
    hits.store(0);
    std::string reason;
    {
        // The calling thread first: machines that accept breakpoints and never fire them skip.
        platform::WriteWatch self;
        const platform::WriteWatchStatus status = self.arm(&probe, platform::current_thread_id(), reason);
        if (status == platform::WriteWatchStatus::Refused) {
            GTEST_SKIP() << "the host refuses hardware breakpoints: " << reason;
        }
        ASSERT_EQ(status, platform::WriteWatchStatus::Armed);
        probe = probe + 1;
        if (!wait_until([] { return hits.load() > 0; }, 200)) {
            GTEST_SKIP() << "hardware breakpoints do not fire here";
        }
        EXPECT_EQ(hit_word.load(), &probe);
    }
    hits.store(0);

    std::atomic<std::uint32_t> writer_id{0};
    std::atomic<int> step{0};
    std::thread writer([&] {
        writer_id.store(platform::current_thread_id());
        wait_until([&] { return step.load() == 1; });
        word = 0xCAFE;
        step.store(2);
        wait_until([&] { return step.load() == 3; });
        word = 0xBEEF;
        step.store(4);
    });
    ASSERT_TRUE(wait_until([&] { return writer_id.load() != 0; }));
    platform::WriteWatch first;
    ASSERT_EQ(first.arm(&word, writer_id.load(), reason), platform::WriteWatchStatus::Armed) << reason;
    platform::WriteWatch watch(std::move(first));
    EXPECT_FALSE(first.armed());
    EXPECT_TRUE(watch.armed());
    word = 1; // the test's own thread is not armed
    step.store(1);
    ASSERT_TRUE(wait_until([&] { return step.load() == 2; }));
    ASSERT_TRUE(wait_until([] { return hits.load() > 0; }));
    EXPECT_EQ(hits.load(), 1);
    EXPECT_EQ(hit_word.load(), &word);
    EXPECT_NE(hit_resume_at.load(), 0u);
    watch.close();
    step.store(3);
    ASSERT_TRUE(wait_until([&] { return step.load() == 4; }));
    writer.join();
    EXPECT_EQ(hits.load(), 1) << "a write after the watch closed was reported";
    EXPECT_EQ(word, 0xBEEFu);

    // A thread that does not exist may exist later: the caller tries again rather than giving up.
    EXPECT_EQ(watch.arm(&word, 0x7FFFFFF0u, reason), platform::WriteWatchStatus::TryLater);
    platform::set_write_watch_handler(nullptr);
}

} // namespace
