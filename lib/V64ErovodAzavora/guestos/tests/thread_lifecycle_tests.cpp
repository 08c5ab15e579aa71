// Real game threads: start, names, destroying oneself and a blocked thread, and three threads
// passing 10,000 messages with at most one running, woken at the end by a host thread.
#include "thread_test_support.h"

#include "guestos/callbacks.h"
#include "guestos/external_messages.h"
#include "guestos/message_queue.h"
#include "guestos/os_thread_routines.h"
#include "guestos/runtime_exit.h"
#include "platform/thread.h"
#include "quorix_testing/fake_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using namespace thread_tests;

// No guest code sits at these addresses. They are keys into the table filled by
// set_guest_function(), which the entry runner searches when a game thread starts.
constexpr std::uint32_t idle_entry = 0x80001000u;
constexpr std::uint32_t worker_entry = 0x80002000u;
constexpr std::uint32_t stack_top(int i) {
    return 0x80600000u + 0x1000u * static_cast<std::uint32_t>(i);
}

class ThreadLifecycleTest : public ThreadTest {
protected:
    void SetUp() override {
        ThreadTest::SetUp();
        RunningGuard::reset();
        start_thread_runtime();
    }
    void TearDown() override {
        // The runtime has to stop before the base TearDown, because game threads use the guest
        // memory and scheduler state released there. The count then shows that no thread stayed
        // behind.
        stop_thread_runtime();
        EXPECT_EQ(guestos::live_thread_count(), 0);
        ThreadTest::TearDown();
    }
    // Creates and starts the first game thread from this (non-game) thread.
    void boot(std::uint32_t t, std::int32_t id, std::uint32_t entry, std::int32_t priority) {
        // The stack is picked by id, so id 1 gets the top 0x80601000. Threads created directly in
        // a test must use other stack indexes.
        guestos::create_thread(rdram, t, id, entry, 0, stack_top(id), priority);
        guestos::start_thread(rdram, t);
    }
    // Spins (without sleeping) until only `n` host records are left.
    static bool wait_live_count(int n) {
        // The limit counts iterations and not time, so a thread that never ends makes this return
        // false instead of hanging the test.
        for (long i = 0; i < 50'000'000; ++i) {
            if (guestos::live_thread_count() == n) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    // The clock is declared before the scope that installs it, so it is built first and destroyed
    // last.
    quorix_testing::FakeClock clock; // frozen time: the starvation valve never fires here
    quorix_testing::ScopedClock scope{clock};
    moodycamel::LightweightSemaphore done;
};

// Idle threads end up here so that a runnable thread of the lowest priority always remains. The
// shim must not return, since returning from a noreturn function is undefined behaviour.
[[noreturn]] void park_in_idle_loop(std::uint8_t* rdram) {
    GuestContext ctx;
    init_guest_context(&ctx);
    idle_loop_shim(rdram, &ctx);
}

TEST_F(ThreadLifecycleTest, GameThreadsAreNamedByCallbackOrId) {
    std::string names[2];
    set_guest_function(idle_entry, [&](std::uint8_t* rd, std::uint32_t arg) {
        names[arg] = platform::current_thread_name();
        done.signal();
        park_in_idle_loop(rd);
    });
    guestos::create_thread(rdram, thread_addr(1), 6, idle_entry, 0, stack_top(1), 1);
    // The saved stack pointer starts 16 bytes below the given top, 0x80601000 - 16 = 0x80600FF0,
    // and the state halfword at 0x10 is still 0 before the start.
    EXPECT_EQ(read_u32(thread_addr(1) + 0x28), stack_top(1) - 16);
    EXPECT_EQ(read_u16(thread_addr(1) + 0x10), 0);
    guestos::start_thread(rdram, thread_addr(1));
    // The wait also orders the memory accesses: names is a plain array, written by the game thread
    // before its signal and read here only afterwards.
    done.wait();
    EXPECT_EQ(names[0], "Game Thread 6");

    ThreadCallbackTable table;
    table.get_game_thread_name = [](std::uint32_t) { return std::string("game"); };
    guestos::set_thread_callbacks(&table);
    // Started from a game thread's point of view it would queue; from here it runs at once.
    guestos::create_thread(rdram, thread_addr(2), 7, idle_entry, 1, stack_top(2), 1);
    // The first thread is still inside the old function for this entry. Replacing it does not
    // destroy that function under the thread, because the runner calls a copy it took.
    set_guest_function(idle_entry, [&](std::uint8_t* rd, std::uint32_t arg) {
        names[arg] = platform::current_thread_name();
        done.signal();
        guestos::wait_for_exit();
    });
    guestos::start_thread(rdram, thread_addr(2));
    done.wait();
    EXPECT_EQ(names[1], "game");
}

TEST_F(ThreadLifecycleTest, DestroyingOneselfAndABlockedThread) {
    const std::uint32_t idle = thread_addr(1), self_ender = thread_addr(2), blocked = thread_addr(3);
    const std::uint32_t mq = queue_addr(0);
    std::atomic<bool> ran_past_destroy{false};
    std::atomic<bool> blocked_woke{false};
    // These can be plain bools because they are written before done.signal() and read after
    // done.wait(). The two atomics guard against code that must not run at all and so has no such
    // ordering.
    bool self_record_cleared = false, self_unregistered = false, list_emptied = false;

    set_guest_function(worker_entry, [&](std::uint8_t* rd, std::uint32_t arg) {
        if (arg == 0) {
            // Thread address 0 means the calling thread. The call must not return, which
            // ran_past_destroy would reveal.
            guestos::destroy_thread(rd, 0);
            ran_past_destroy = true;
        } else {
            guestos::recv_message(rd, mq, 0, guestos::mesg_block);
            blocked_woke = true;
        }
    });
    set_guest_function(idle_entry, [&](std::uint8_t* rd, std::uint32_t) {
        guestos::create_message_queue(rd, mq, ring_addr(0), 1);
        guestos::create_thread(rd, self_ender, 2, worker_entry, 0, stack_top(2), 10);
        // Priority 10 beats the idle thread's 1, so control comes back here only once the new
        // thread has ended. That is why the next two checks need no wait.
        guestos::start_thread(rd, self_ender); // runs at once and ends itself
        self_record_cleared = guestos::thread_context_field(rd, self_ender) == 0;
        self_unregistered = !guestos::registry_find(self_ender).has_value();

        guestos::create_thread(rd, blocked, 3, worker_entry, 1, stack_top(3), 10);
        guestos::start_thread(rd, blocked); // runs until it blocks in its receive
        guestos::destroy_thread(rd, blocked);
        // The queue record's first word heads the list of blocked receivers, so mq itself serves
        // as the list address. A destroyed thread left on it would later be woken through a dead
        // record.
        list_emptied = guestos::thread_queue_empty(rd, mq);
        done.signal();
        park_in_idle_loop(rd);
    });
    boot(idle, 1, idle_entry, 1);
    done.wait();
    EXPECT_FALSE(ran_past_destroy);
    EXPECT_TRUE(self_record_cleared);
    EXPECT_TRUE(self_unregistered);
    EXPECT_TRUE(list_emptied);
    // Both ended threads are joined and freed while the idle thread goes on alone.
    EXPECT_TRUE(wait_live_count(1));
    // This is checked after the live count has dropped to 1, when the blocked thread's host thread
    // is gone and can no longer set the flag.
    EXPECT_FALSE(blocked_woke);
    EXPECT_TRUE(guestos::thread_queue_empty(rdram, guestos::run_queue));
}

TEST_F(ThreadLifecycleTest, ThreeThreadsPassTenThousandMessagesOneAtATime) {
    constexpr std::uint32_t limit = 10'000;
    const std::uint32_t final_queue = queue_addr(3);
    std::atomic<std::uint32_t> received{0};
    std::atomic<int> woken_by_host{0};
    moodycamel::LightweightSemaphore in_idle_loop;

    set_guest_function(worker_entry, [&](std::uint8_t* rd, std::uint32_t i) {
        const std::uint32_t out = 0x80300000u + 0x10u * i;
        for (;;) {
            guestos::recv_message(rd, queue_addr(static_cast<int>(i)), out, guestos::mesg_block);
            std::uint32_t n;
            {
                // The guard covers only work between blocking calls. If it spanned the receive or
                // the send, a blocked worker would still count as running and the maximum would
                // pass 1 without any fault in the scheduler.
                RunningGuard guard;
                n = guestos::load_u32(rd, guestos::sign_extend_addr(out));
                received.fetch_add(1);
            }
            // Value n goes to worker n % 3. The values 10000, 10001 and 10002 reach three
            // different workers, and each leaves its loop after handling its own; the last sends
            // nothing, so no message is left over.
            if (n < limit + 2) {
                guestos::send_message(rd, queue_addr(static_cast<int>((i + 1) % 3)), n + 1, guestos::mesg_block);
            }
            if (n >= limit) {
                break;
            }
        }
        // All three workers end up blocked here, and a single message releases just one of them.
        // The other two stay until the exit is requested in TearDown.
        guestos::recv_message(rd, final_queue, 0, guestos::mesg_block);
        {
            RunningGuard guard;
            woken_by_host.fetch_add(1);
        }
        done.signal();
        guestos::wait_for_exit();
    });
    set_guest_function(idle_entry, [&](std::uint8_t* rd, std::uint32_t) {
        for (int i = 0; i < 4; ++i) {
            guestos::create_message_queue(rd, queue_addr(i), ring_addr(i), 1);
        }
        for (int i = 0; i < 3; ++i) {
            guestos::create_thread(rd, thread_addr(2 + i), 10 + i, worker_entry, static_cast<std::uint32_t>(i),
                                   stack_top(2 + i), 10);
            // Each worker outranks the idle thread, so it runs at once and blocks on its empty
            // queue. All the queues therefore have to exist before the first start.
            guestos::start_thread(rd, thread_addr(2 + i));
        }
        { RunningGuard guard; }
        // This sets the ring going. The idle thread gets control back for the signal below only
        // when no worker can run, so the signal means that all three wait on the final queue.
        guestos::send_message(rd, queue_addr(0), 0, guestos::mesg_block);
        in_idle_loop.signal();
        park_in_idle_loop(rd);
    });
    boot(thread_addr(1), 1, idle_entry, 1);
    in_idle_loop.wait();
    // The idle thread is the only runnable thread once all three wait on the final queue; a
    // message from this host thread wakes it.
    ASSERT_TRUE(guestos::enqueue_external_message(final_queue, 1, false, false));
    done.wait();

    EXPECT_EQ(RunningGuard::max_seen(), 1);
    // The values 0 to limit + 2 are each received once, which makes 10,003 messages.
    EXPECT_EQ(received.load(), limit + 3);
    EXPECT_EQ(woken_by_host.load(), 1);
}

} // namespace
