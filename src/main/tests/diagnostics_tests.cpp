// The hardware write watch, run in a child: a write by an armed thread reports the hit.
#include "diagnostics.h"

#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(WriteWatch, AWriteByAnArmedThreadIsReportedWithItsNewValue) {
    const auto r = quorix_testing::run_in_child([] {
        static volatile std::uint32_t word = 0;
        std::atomic<bool> armed{false};
        std::thread writer([&] {
            while (!armed.load()) {
                std::this_thread::yield();
            }
            word = 0xCAFE;
            // The hit signal reaches this thread on its way back from the kernel.
            for (int i = 0; i < 200 && write_watch_hits() == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const int count = arm_write_watch_pass(&word);
        armed = true;
        writer.join();
        std::printf("armed %d hits %llu\n", count, static_cast<unsigned long long>(write_watch_hits()));
    });
    ASSERT_TRUE(r.exited) << r.err;
    if (r.err.find("[tvn2][ww] hardware write watch not available: ") != std::string::npos) {
        EXPECT_NE(r.out.find("armed -1 hits 0"), std::string::npos) << r.out;
        GTEST_SKIP() << "the kernel refuses hardware breakpoints here";
    }
    EXPECT_NE(r.out.find("hits 1\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("value_now=0000CAFE"), std::string::npos) << r.err;
}

} // namespace
