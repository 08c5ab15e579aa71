// The full sync's diagnostics: the submit log's rows and its retried open, and the pair trace's
// one line per distinct address pair in the process. File tests run in a temporary folder.
#include "prism/application/state_gpu_sync.h"

#include "quorix_testing/fake_clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs the test in a fresh working folder and goes back afterwards.
class TemporaryFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        folder = fs::temp_directory_path() / ("prism_sync_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    static std::string readFile(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path previous;
    fs::path folder;
};

Prism::Workload threePairs() {
    Prism::Workload w;
    const uint32_t addresses[3] = {0x100000, 0x200000, 0x100000};
    for (uint32_t a : addresses) {
        w.addFramebufferPair(a, 0, 2, 320, 0);
        w.fbPairs[w.fbPairCount - 1].drawCallCount = 1; // keep the pair from being reused
    }
    return w;
}

using SubmitLogTest = TemporaryFolderTest;

TEST_F(SubmitLogTest, OneRowPerPairWithOneTime) {
    quorix_testing::FakeClock clock(1'234'567'890);
    Prism::SubmitLog log(true, &clock);
    const Prism::Workload w = threePairs();
    ASSERT_EQ(w.fbPairCount, 3u);
    log.write(w);
    EXPECT_EQ(readFile("jtn_submit_log.csv"), "1234.6,0x100000,0\n1234.6,0x200000,1\n1234.6,0x100000,2\n");
}

TEST_F(SubmitLogTest, NotAskedForWritesNothing) {
    Prism::SubmitLog log(false);
    log.write(threePairs());
    EXPECT_FALSE(fs::exists("jtn_submit_log.csv"));
}

TEST_F(SubmitLogTest, AFailedOpenIsRetriedAtTheNextWrite) {
    quorix_testing::FakeClock clock(2'000'000);
    Prism::SubmitLog log(true, &clock);
    fs::create_directory("jtn_submit_log.csv"); // cannot be opened as a file
    log.write(threePairs());
    EXPECT_FALSE(log.isOpen());
    fs::remove("jtn_submit_log.csv");
    log.write(threePairs());
    EXPECT_TRUE(log.isOpen());
    EXPECT_EQ(readFile("jtn_submit_log.csv").substr(0, 16), "2.0,0x100000,0\n2");
}

TEST(FramebufferPairTraceTest, OneLinePerDistinctPairInTheProcess) {
    // Two traces stand for two syncs (or two renderers) of one process: they share what was seen.
    Prism::FramebufferPairTrace first(true);
    Prism::FramebufferPairTrace second(true);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(first.write(0x7A0000, 2, 320, 240, 0x7B0000, 320));
    EXPECT_FALSE(first.write(0x7A0000, 2, 320, 240, 0x7B0000, 320));
    EXPECT_FALSE(second.write(0x7A0000, 2, 160, 120, 0x7B0000, 0)); // same key, other values
    EXPECT_TRUE(second.write(0x7A0000, 2, 320, 240, 0x7C0000, 0));  // another depth image
    const std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "[jtn][fbpair] color=0x007A0000 siz=2 w=320 h=240 depth=0x007B0000 dW=320\n"
                   "[jtn][fbpair] color=0x007A0000 siz=2 w=320 h=240 depth=0x007C0000 dW=0\n");

    Prism::FramebufferPairTrace off(false);
    EXPECT_FALSE(off.write(0x7D0000, 2, 320, 240, 0, 0));
}

} // namespace
