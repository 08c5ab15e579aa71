// Profiling and elapsed timers, precise sleeping on an injected clock, thread priorities,
// UTF-8 conversion, the user folder and the end of the program on a fatal error.
#include "prism/fatal_error.h"
#include "prism/thread_utils.h"
#include "prism/timers.h"
#include "prism/user_paths.h"
#include "prism/utf8.h"

#include "platform/clock.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

using namespace Prism;

namespace {

// Each read moves time on by `step`; sleeps advance it by their length.
class TickingClock final : public platform::Clock {
public:
    explicit TickingClock(int64_t step) : step_(step) {}
    int64_t now_ns() override { return now_ += step_; }
    void sleep_ns(int64_t ns) override {
        now_ += ns;
        sleeps++;
    }
    int64_t peek() const { return now_; }
    int sleeps = 0;

private:
    int64_t now_ = 1'000'000'000;
    int64_t step_;
};

} // namespace

TEST(ProfilingTimer, RingWrapsAndAverages) {
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scoped(clock);
    ProfilingTimer timer(120);
    EXPECT_EQ(timer.getAverage(), 0.0);
    for (int i = 0; i < 120; i++) {
        timer.logValue(2.0);
    }
    EXPECT_EQ(timer.getIndex(), 0u);
    EXPECT_EQ(timer.getAverage(), 2.0);
    timer.logValue(122.0);
    EXPECT_EQ(timer.getIndex(), 1u);
    EXPECT_EQ(timer.getValues()[0], 122.0);
    EXPECT_EQ(timer.getAverage(), 3.0);
}

TEST(ProfilingTimer, StartEndAccumulatesInWholeMicroseconds) {
    quorix_testing::FakeClock clock(5'000'000);
    quorix_testing::ScopedClock scoped(clock);
    ProfilingTimer timer(4);
    timer.start();
    clock.advance(1'500'999); // 1500.999 us truncates to 1500 us
    EXPECT_DOUBLE_EQ(timer.end(), 1.5);
    timer.start();
    clock.advance(500'000);
    EXPECT_DOUBLE_EQ(timer.end(), 2.0);
    timer.log();
    EXPECT_EQ(timer.getValues()[0], 2.0);
    timer.clear();
    // end without start measures from the clock's origin.
    EXPECT_DOUBLE_EQ(timer.end(), static_cast<double>(clock.now_ns() / 1000) / 1000.0);
}

TEST(ProfilingTimer, LogAndRestartLogsIntervals) {
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scoped(clock);
    ProfilingTimer timer(4);
    timer.logAndRestart();
    EXPECT_EQ(timer.getValues()[0], 0.0);
    clock.advance(16'000'000);
    timer.logAndRestart();
    EXPECT_DOUBLE_EQ(timer.getValues()[1], 16.0);
}

TEST(ElapsedTimer, CountsMicroseconds) {
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scoped(clock);
    ElapsedTimer timer;
    clock.advance(2'500'700);
    EXPECT_EQ(timer.elapsedMicroseconds(), 2500);
}

TEST(PreciseSleep, PastDeadlineReturnsAtOnce) {
    TickingClock clock(1000);
    platform::set_current_clock(&clock);
    preciseSleepUntil(0);
    platform::set_current_clock(nullptr);
    EXPECT_EQ(clock.sleeps, 0);
}

TEST(PreciseSleep, SleepsInStepsThenSpinsToTheDeadline) {
    TickingClock clock(1000);
    platform::set_current_clock(&clock);
    const int64_t deadline = clock.peek() + 5'000'000; // 5 ms
    preciseSleepUntil(deadline);
    const int64_t woke = clock.peek();
    platform::set_current_clock(nullptr);
    EXPECT_GE(woke, deadline);
    EXPECT_LT(woke - deadline, 10'000);
    EXPECT_GT(clock.sleeps, 10); // ~100 us steps, not one long sleep
    EXPECT_LT(clock.sleeps, 60);
}

TEST(ThreadUtils, PriorityIndices) {
    EXPECT_EQ(threadPriorityFromIndex(0), ThreadPriority::Idle);
    EXPECT_EQ(threadPriorityFromIndex(2), ThreadPriority::BelowNormal);
    EXPECT_EQ(threadPriorityFromIndex(5), ThreadPriority::Highest);
    EXPECT_EQ(threadPriorityFromIndex(9), ThreadPriority::Normal);
}

TEST(ThreadUtils, NamesTheThreadAndRejectsBadUtf8) {
    std::atomic<bool> threw{false};
    std::thread t([&] {
        setCurrentThreadName("Prism Workload");
        try {
            setCurrentThreadName(std::string("\xC3\x28"));
        } catch (const win32::Utf8ConversionException&) {
            threw = true;
        }
    });
    t.join();
    EXPECT_TRUE(threw);
}

TEST(Utf8, ConvertsValidText) {
    EXPECT_EQ(utf8ToUtf16(""), u"");
    EXPECT_EQ(utf8ToUtf16("prism"), u"prism");
    EXPECT_EQ(utf8ToUtf16("\xC3\xA9\xE2\x82\xAC"), u"\u00E9\u20AC");
    EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string({char16_t(0xD83D), char16_t(0xDE00)}));
}

TEST(Utf8, RejectsInvalidSequences) {
    const char* cases[] = {"\xC3\x28",         "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                           "\xF4\x90\x80\x80", "\xE2\x82", "\x80",         "\xFF"};
    for (const char* c : cases) {
        try {
            utf8ToUtf16(c);
            ADD_FAILURE() << "accepted " << ::testing::PrintToString(std::string(c));
        } catch (const win32::Utf8ConversionException& e) {
            EXPECT_STREQ(e.what(), "Invalid UTF-8 sequence found in input string.");
            EXPECT_EQ(e.errorCode(), win32::errorNoUnicodeTranslation);
        }
    }
}

TEST(UserPaths, SetupAndCreate) {
    UserPaths empty;
    empty.setup({});
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_TRUE(empty.configurationPath.empty());

    const auto root = std::filesystem::temp_directory_path() / ("prism_paths_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    UserPaths paths;
    paths.setup(root / "a" / "prism");
    EXPECT_EQ(paths.configurationPath.filename(), "prism.json");
    EXPECT_EQ(paths.imguiPath.filename(), "prism-imgui.ini");
    EXPECT_EQ(paths.gamesPath.filename(), "games");
    EXPECT_EQ(paths.logPath.filename(), "prism.log");
    EXPECT_TRUE(paths.createFolder());
    EXPECT_TRUE(std::filesystem::is_directory(paths.userPath));
    EXPECT_TRUE(paths.createFolder());

    // A file in the way: no folder, said on stderr, nothing thrown.
    UserPaths blocked;
    std::ofstream(root / "file").put('x');
    blocked.setup(root / "file" / "prism");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(blocked.createFolder());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be made (Not a directory)"), std::string::npos);
    std::filesystem::remove_all(root);
}

TEST(UserPaths, FileFilterConverts) {
    const FileFilter filter("Textures", "*.dds;*.png");
    EXPECT_EQ(filter.name, u"Textures");
    EXPECT_THROW(FileFilter("\xC3\x28", "*"), win32::Utf8ConversionException);
}

// Prints what it was handed and returns, so the built-in end follows it.
void printingHandler(const std::string& message, int status, const char* file, int line, const char* function) {
    std::fprintf(stderr, "handler: %s|%d|%s:%d|%s\n", message.c_str(), status, file, line, function);
}

TEST(FatalError, TheHandlerIsToldThePlaceAndThePrintedExitEndsTheProcess) {
    struct Case {
        FatalErrorHandler handler;
        const char* printed;
    } cases[] = {
        {nullptr, "gone\n"},
        {&printingHandler, "handler: gone|3|worker.cpp:12|waitForGpu\ngone\n"},
    };
    for (const Case& c : cases) {
        const quorix_testing::ChildResult result = quorix_testing::run_in_child([&] {
            setFatalErrorHandler(c.handler);
            fatalError("gone", 3, "worker.cpp", 12, "waitForGpu");
        });
        ASSERT_TRUE(result.exited) << c.printed;
        EXPECT_EQ(result.exit_status, 3);
        EXPECT_EQ(result.err, c.printed);
    }
    setFatalErrorHandler(&printingHandler);
    EXPECT_EQ(getFatalErrorHandler(), &printingHandler);
    setFatalErrorHandler(nullptr);
    EXPECT_EQ(getFatalErrorHandler(), nullptr);
}
