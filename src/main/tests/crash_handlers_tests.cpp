#include "crash_handlers.h"

#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>

namespace {

using quorix_testing::run_in_child;

TEST(CrashHandlers, AnUncaughtExceptionOnAThreadIsReportedAndExitsWithStatusTwo) {
    const auto r = run_in_child([] {
        install_crash_handlers();
        std::thread t([] { throw std::runtime_error("boom"); });
        t.join();
    });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("==== [jtn] terminate handler called ===="), std::string::npos);
    EXPECT_NE(r.err.find("[jtn] in-flight exception: std::runtime_error: boom\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  # 0  "), std::string::npos);
    EXPECT_NE(r.err.find("==== [jtn] end backtrace ====\n"), std::string::npos);
}

TEST(CrashHandlers, ANonStandardExceptionAndNoExceptionAreNamed) {
    auto r = run_in_child([] {
        install_crash_handlers();
        std::thread t([] { throw 42; });
        t.join();
    });
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("[jtn] in-flight exception: non-std type\n"), std::string::npos);
    r = run_in_child([] {
        install_crash_handlers();
        std::terminate();
    });
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("[jtn] no exception in flight"), std::string::npos);
}

void* no_access_page() {
    return mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

TEST(CrashHandlers, AccessFaultsNameTheirKindAndAddressAndEndTheProcess) {
    struct Case {
        bool write;
        const char* word;
    } cases[] = {{true, "WRITE"}, {false, "READ"}};
    for (const Case& c : cases) {
        auto* page = static_cast<volatile unsigned*>(no_access_page());
        const auto r = run_in_child([&] {
            install_crash_handlers();
            if (c.write) {
                page[1] = 7;
            } else {
                volatile unsigned v = page[1];
                (void)v;
            }
        });
        EXPECT_FALSE(r.exited);
        EXPECT_EQ(r.signal, SIGSEGV);
        EXPECT_NE(r.err.find("==== [jtn] unhandled exception 0xC0000005 at "), std::string::npos) << r.err;
        char line[96];
        std::snprintf(line, sizeof(line), "[jtn]   access %s address 0x%llX\n", c.word,
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(page + 1)));
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("==== [jtn] end backtrace ====\n"), std::string::npos);
        munmap(const_cast<unsigned*>(page), 4096);
    }
}

TEST(CrashHandlers, FramesWithoutASymbolShowTheirModuleOffset) {
    testing::internal::CaptureStderr();
    print_stack_frame(3, 0x10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "  # 3  ?                     +0x10  (0x10)\n");
}

} // namespace

#include "guestos/guest_memory.h"

namespace {

TEST(CrashHandlers, AGuestWriteOutsideTheReadableRegionIsReportedAsAWrite) {
    guestos::RdramRegion rdram = guestos::RdramRegion::reserve();
    ASSERT_TRUE(rdram.valid());
    std::uint8_t* base = rdram.base();
    const auto r = quorix_testing::run_in_child([&] {
        install_crash_handlers();
        guestos::store_u32(base, static_cast<std::int32_t>(0xA0000000u), 1);
    });
    EXPECT_EQ(r.signal, SIGSEGV);
    char line[96];
    std::snprintf(line, sizeof(line), "[jtn]   access WRITE address 0x%llX\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(base + 0x20000000u)));
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
}

} // namespace
