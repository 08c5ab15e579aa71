/*
 * Provokes crashes and checks what the crash reporter writes to stderr and how the process ends.
 * The fatal cases run in a child that installs the reporter first, so the test process survives to
 * inspect the captured output, exit status or signal. Uncaught exceptions and std::terminate must
 * end in exit status 2, while faults must still end the child by their signal after the report.
 * The closing backtrace line is checked in many cases because it shows that the report ran to its
 * end.
 */
#include "platform/crash_reporter.h"
#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

using quorix_testing::run_in_child;

// An exception that leaves a thread's function calls std::terminate on that thread, so the join
// never completes and the reporter's handler sets the exit status.
TEST(CrashHandlers, AnUncaughtExceptionOnAThreadIsReportedAndExitsWithStatusTwo) {
    const auto r = run_in_child([] {
        platform::install_crash_reporter();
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
        platform::install_crash_reporter();
        // An int has no what() text, so the report can only say that the type is not a standard
        // exception.
        std::thread t([] { throw 42; });
        t.join();
    });
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("[jtn] in-flight exception: non-std type\n"), std::string::npos);
    r = run_in_child([] {
        platform::install_crash_reporter();
        // A direct call, with nothing thrown, leaves no current exception for the handler to
        // describe.
        std::terminate();
    });
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_NE(r.err.find("[jtn] no exception in flight"), std::string::npos);
}

// A mapped page without access rights: reads and writes both fault, at an address the test knows
// beforehand.
void* no_access_page() {
    return mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

TEST(CrashHandlers, AccessFaultsNameTheirKindAndAddressAndEndTheProcess) {
    struct Case {
        bool write;
        const char* word;
    } cases[] = {{true, "WRITE"}, {false, "READ"}};
    for (const Case& c : cases) {
        // Mapped before the child starts, so that the parent can build the expected address from
        // the same pointer.
        auto* page = static_cast<volatile unsigned*>(no_access_page());
        const auto r = run_in_child([&] {
            platform::install_crash_reporter();
            if (c.write) {
                // Element 1 lies four bytes into the page, so the report has to give the exact
                // address and not just the page's start.
                page[1] = 7;
            } else {
                // The volatile access keeps the otherwise unused read from being optimised away.
                volatile unsigned v = page[1];
                (void)v;
            }
        });
        // Death by signal, not a normal exit: the reporter must not turn a fault into an exit
        // status.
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

// A fault signal that another process sends names the sender, not an address: no instruction
// faulted, and the address field of its information holds the sender's pid.
TEST(CrashHandlers, AFaultSignalSentByAnotherProcessNamesTheSender) {
    for (const int sig : {SIGSEGV, SIGBUS}) {
        SCOPED_TRACE(sig);
        const auto r = run_in_child([sig] {
            platform::install_crash_reporter();
            const pid_t target = getpid();
            // The pipe orders the two processes: the sender blocks in read until the target has
            // printed the sender's pid. Without it the signal could end the target before that
            // line was written.
            int go[2];
            if (pipe(go) != 0) {
                _exit(3);
            }
            const pid_t sender = fork();
            if (sender == 0) {
                char byte = 0;
                if (read(go[0], &byte, 1) == 1) { // once the target has named it
                    kill(target, sig);
                }
                // _exit ends the forked copy without running exit handlers or flushing the stdio
                // buffers it inherited.
                _exit(0);
            }
            // The pid is known only inside the child, so stderr carries it back for the expected
            // line to be built.
            std::fprintf(stderr, "sender %d\n", static_cast<int>(sender));
            std::fflush(stderr);
            if (write(go[1], "x", 1) != 1) {
                _exit(3);
            }
            for (;;) {
                pause(); // until the signal's report ends the process
            }
        });
        EXPECT_EQ(r.signal, sig);
        const std::size_t named = r.err.find("sender ");
        ASSERT_NE(named, std::string::npos) << r.err;
        // Skips the seven characters of "sender " to reach the digits; atoi stops at the newline.
        const int sender = std::atoi(r.err.c_str() + named + 7);
        EXPECT_NE(r.err.find("==== [jtn] unhandled exception 0xC0000005 at "), std::string::npos) << r.err;
        const std::string line = "[jtn]   signal " + std::to_string(sig) + " sent by process " +
                                 std::to_string(sender) + " (user " + std::to_string(getuid()) + ")\n";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        // A sent signal must not be described as a memory access.
        EXPECT_EQ(r.err.find("address 0x"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("==== [jtn] end backtrace ====\n"), std::string::npos);
    }
}

TEST(CrashHandlers, FramesWithoutASymbolShowTheirModuleOffset) {
    testing::internal::CaptureStderr();
    // Address 0x10 belongs to no module, so the name is "?" and the offset is the whole address.
    platform::print_stack_frame(3, 0x10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "  # 3  ?                     +0x10  (0x10)\n");
}

} // namespace

#include "guestos/guest_memory.h"
#include "platform/thread.h"
#include "quorix/game_registry.h"
#include "quorix/game_start.h"
#include "quorix/sections.h"

namespace {

// A guest function that recurses until the thread's stack runs out.
[[gnu::noinline]] void overflow_the_stack(std::uint8_t* rdram, GuestContext* ctx) {
    // The volatile array makes every call use at least 512 bytes of stack; 8 MiB, for instance,
    // would be gone within 16384 calls.
    volatile char frame[512];
    frame[0] = static_cast<char>(ctx->r4);
    overflow_the_stack(rdram, ctx);
    frame[1] = frame[0]; // work after the call keeps it a real call
}

// A handler cannot run on the stack that has just run out, so a complete report also shows that
// the reporter has another stack to use on this thread, which did not install it.
TEST(CrashHandlers, AStackOverflowOnAGameThreadIsReportedNamingTheThread) {
    const auto r = quorix_testing::run_in_child([] {
        platform::install_crash_reporter();
        quorix::GameEntry game;
        game.game_id = "test.overflow";
        game.display_name = "Overflow";
        quorix::register_game(game);
        quorix::start_game(game.game_id, "");
        quorix::clear_loaded_sections();
        // Registered under the same guest address that run_thread_entry is given below; that is
        // how the thread reaches the recursion.
        quorix::add_loaded_function(0x80001000u, &overflow_the_stack);
        // Started the way the thread layer starts every game thread: named, then the entry runner.
        std::thread game_thread([] {
            // Set on the thread itself and before the overflow, since the report must quote this
            // name.
            platform::set_current_thread_name("Game Thread 6");
            quorix::run_thread_entry(nullptr, 0x80001000u, 0x80300000u, 0);
        });
        game_thread.join();
    });
    EXPECT_EQ(r.signal, SIGSEGV);
    EXPECT_NE(r.err.find("==== [jtn] unhandled exception 0xC0000005 at "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("[jtn]   thread \"Game Thread 6\" (id "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  # 0  "), std::string::npos);
    EXPECT_NE(r.err.find("==== [jtn] end backtrace ====\n"), std::string::npos);
}

// Guest address 0xA0000000 lies 0x20000000 above 0x80000000, the address that base stands for, so
// the host address expected in the report is base + 0x20000000. The region is reserved in the
// parent to make base known to both sides.
TEST(CrashHandlers, AGuestWriteOutsideTheReadableRegionIsReportedAsAWrite) {
    guestos::RdramRegion rdram = guestos::RdramRegion::reserve();
    ASSERT_TRUE(rdram.valid());
    std::uint8_t* base = rdram.base();
    const auto r = quorix_testing::run_in_child([&] {
        platform::install_crash_reporter();
        guestos::store_u32(base, static_cast<std::int32_t>(0xA0000000u), 1);
    });
    EXPECT_EQ(r.signal, SIGSEGV);
    char line[96];
    std::snprintf(line, sizeof(line), "[jtn]   access WRITE address 0x%llX\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(base + 0x20000000u)));
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
}

} // namespace
