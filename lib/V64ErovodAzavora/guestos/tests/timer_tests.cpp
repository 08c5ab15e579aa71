// Guest timers: the schedule's order, expiry and re-arming on a fake clock, the timer thread,
// and the clock shims.
#include "thread_test_support.h"

#include "guestos/external_messages.h"
#include "guestos/guest_clock.h"
#include "guestos/message_queue.h"
#include "guestos/os_thread_routines.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "guestos/timers.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/fake_clock.h"
#include "quorix_testing/guest_call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using namespace thread_tests;

constexpr std::uint64_t count_ms(std::uint64_t ms) {
    // The counter runs at 46,875,000 per second, so 1 ms is 46,875 counts and count_ms(10) is
    // 468,750.
    return guestos::count_from_ns(static_cast<std::int64_t>(ms) * 1'000'000);
}

class TimerTest : public ThreadTest {
protected:
    void SetUp() override {
        ThreadTest::SetUp();
        // The test thread plays the game side itself: it delivers external messages and receives
        // them from the queue.
        guestos::mark_game_side_thread();
        guestos::create_message_queue(rdram, mq, ring, 4);
    }
    void write_timer(std::uint32_t t, std::uint64_t value, std::uint64_t interval, std::uint32_t message) {
        // Timer record layout: 64-bit interval at 8, 64-bit expiry value at 16, queue address at
        // 24 and message at 28. An interval of 0 makes the timer fire once.
        write_u64(t + 8, interval);
        write_u64(t + 16, value);
        write_u32(t + 24, mq);
        write_u32(t + 28, message);
    }
    std::vector<std::uint32_t> ring_messages() {
        // A fired timer only posts to the external queue. Without this delivery the ring would
        // look empty. The receives below do not block and stop at the first non-zero result.
        guestos::deliver_external_messages(rdram);
        std::vector<std::uint32_t> got;
        const std::uint32_t out = 0x80300000u;
        while (guestos::recv_message(rdram, mq, out, 0) == 0) {
            got.push_back(read_u32(out));
        }
        return got;
    }

    quorix_testing::FakeClock clock{30'000'000'000};
    quorix_testing::ScopedClock scope{clock};
    const std::uint32_t mq = queue_addr(0);
    const std::uint32_t ring = ring_addr(0);
    const std::uint32_t timer_a = 0x80400000u, timer_b = 0x80400040u;
};

TEST_F(TimerTest, FiresInValueOrderThenAddressOrder) {
    guestos::TimerSchedule schedule(rdram);
    write_timer(timer_b, count_ms(10), 0, 0xB);
    write_timer(timer_a, count_ms(10), 0, 0xA);
    const std::uint32_t timer_c = 0x80400080u;
    write_timer(timer_c, count_ms(5), 0, 0xC);
    // The order of adding is scrambled on purpose, and timer_a is added twice. Expected is timer_c
    // at 5 ms, then timer_a before timer_b, which share 10 ms but differ in address.
    for (std::uint32_t t : {timer_b, timer_a, timer_c, timer_a}) {
        schedule.apply({t, guestos::TimerActionKind::Add});
    }
    EXPECT_EQ(schedule.size(), 3u); // the same value and address is held once
    EXPECT_EQ(schedule.first_expiry_ns(), guestos::get_clock_start() + guestos::ns_from_count(count_ms(5)));

    EXPECT_FALSE(schedule.fire_first_if_due(clock.now_ns()));
    // Exactly 10 ms later all three are due, which also shows that a timer fires at its expiry and
    // not just after it. Each call fires at most one, hence the loop.
    clock.advance(10'000'000);
    while (schedule.fire_first_if_due(clock.now_ns())) {
    }
    EXPECT_TRUE(schedule.empty()); // one-shot timers stay out
    EXPECT_EQ(ring_messages(), (std::vector<std::uint32_t>{0xC, 0xA, 0xB}));

    schedule.apply({timer_a, guestos::TimerActionKind::Add});
    schedule.apply({timer_a, guestos::TimerActionKind::Remove});
    schedule.apply({0x00000010u, guestos::TimerActionKind::Add}); // not guest memory: ignored
    EXPECT_TRUE(schedule.empty());
}

TEST_F(TimerTest, PeriodicTimerReArmsFromTheTimeItWasSent) {
    guestos::TimerSchedule schedule(rdram);
    write_timer(timer_a, count_ms(10), count_ms(5), 0x51);
    schedule.apply({timer_a, guestos::TimerActionKind::Add});
    clock.advance(30'000'000); // sent 20 ms late
    ASSERT_TRUE(schedule.fire_first_if_due(clock.now_ns()));
    // The next expiry is 30 + 5 = 35 ms, counted from the sending, and not 10 + 5 = 15 ms. With 15
    // the timer would be due again at once, so missed periods are not made up.
    EXPECT_EQ(read_u64(timer_a + 16), count_ms(30) + count_ms(5));
    EXPECT_EQ(schedule.size(), 1u);
    EXPECT_FALSE(schedule.fire_first_if_due(clock.now_ns()));
    EXPECT_EQ(ring_messages(), std::vector<std::uint32_t>{0x51});
}

TEST_F(TimerTest, TimerMessagesAreRequeuedWhenTheRingIsFull) {
    // A ring with a single slot, filled by the next send, leaves no room for the timer's message.
    // It must be kept for a later delivery and not dropped.
    guestos::create_message_queue(rdram, mq, ring, 1);
    guestos::send_message(rdram, mq, 0xF0, 0);
    guestos::TimerSchedule schedule(rdram);
    write_timer(timer_a, 0, 0, 0x52);
    schedule.apply({timer_a, guestos::TimerActionKind::Add});
    ASSERT_TRUE(schedule.fire_first_if_due(clock.now_ns()));
    guestos::deliver_external_messages(rdram);
    EXPECT_EQ(guestos::delivery_counters().requeued, 1u);
}

TEST_F(TimerTest, TimerThreadSendsAnExpiredTimer) {
    write_timer(timer_a, count_ms(1), 0, 0x53);
    // The clock passes the expiry before the timer is added, so the thread finds it already due
    // and the test does not wait on real time.
    clock.advance(2'000'000);
    guestos::start_timer_thread(rdram);
    ASSERT_TRUE(guestos::post_timer_action({timer_a, guestos::TimerActionKind::Add}));
    guestos::wait_for_external_message(rdram); // blocks until the timer thread has sent it
    guestos::stop_timer_thread();
    std::uint32_t out = 0x80300000u;
    ASSERT_EQ(guestos::recv_message(rdram, mq, out, 0), 0);
    EXPECT_EQ(read_u32(out), 0x53u);
}

TEST_F(TimerTest, InLockstepATimerExpiresAtTheTickOfItsCountAndNotOnTheHostsTime) {
    guestos::set_lockstep_mode_for_testing(1);
    guestos::set_lockstep_ticks(0);
    const std::uint64_t tick = guestos::count_per_vi_tick;
    write_timer(timer_a, 2 * tick, 3 * tick, 0x54); // due at tick 2, then every third tick
    guestos::start_timer_thread(rdram);
    ASSERT_TRUE(guestos::post_timer_action({timer_a, guestos::TimerActionKind::Add}));
    clock.advance(3'600'000'000'000); // an hour of the host counts for nothing
    // Stands in for the game's idle thread: it keeps waiting for external messages so that they
    // get delivered while the test thread watches. The loop has no exit of its own and ends
    // through the exception raised after request_exit().
    std::thread idle([this] {
        guestos::mark_game_side_thread();
        try {
            for (;;) {
                guestos::wait_for_external_message(rdram);
            }
        } catch (const guestos::thread_terminated&) {
        }
    });
    std::vector<std::size_t> sent;
    for (std::uint64_t n = 1; n <= 5; ++n) {
        guestos::set_lockstep_ticks(n);
        guestos::post_lockstep_timer_tick();
        // Settled only once the tick's timers have been fired and their messages delivered.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!guestos::runtime_settled()) {
            ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "tick " << n;
            std::this_thread::yield();
        }
        sent.push_back(ring_messages().size());
    }
    // The timer fires at tick 2, is re-armed for 2 + 3 = 5, fires there and is re-armed for 8.
    EXPECT_EQ(sent, (std::vector<std::size_t>{0, 1, 0, 0, 1}));
    EXPECT_EQ(read_u64(timer_a + 16), 8 * tick); // re-armed from tick 5's count
    // The request must come before the join, since nothing else ends the idle loop. The lockstep
    // mode and tick count are set outside the fixture, so the test restores them itself.
    guestos::request_exit();
    idle.join();
    guestos::stop_timer_thread();
    guestos::clear_exit_request();
    guestos::set_lockstep_ticks(0);
    guestos::set_lockstep_mode_for_testing(-1);
}

// An exit() while the runtime's threads run (Xlib's exit when the display is lost) ends with its own
// status, not through std::terminate.
TEST_F(TimerTest, AnExitWhileTheTimerAndCleanupThreadsRunEndsWithItsStatus) {
    // std::exit would end the whole test program, so it runs in a child. Destroying a std::thread
    // that is still joinable during exit would call std::terminate, and the child would then die
    // by a signal and not report 7.
    const auto r = quorix_testing::run_in_child([&] {
        guestos::start_timer_thread(rdram);
        guestos::init_thread_cleanup();
        std::exit(7);
    });
    EXPECT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_status, 7) << r.err;
}

TEST_F(TimerTest, ClockShims) {
    quorix_testing::GuestCall call(rdram);
    clock.advance(1'000'000'000);
    EXPECT_EQ(call.call(get_count_shim).v0, 46'875'000);
    // 92 s make 4,312,500,000 counts, which is 2^32 plus 17,532,704. The count shim returns only
    // the low word, while the time shim returns the high word, 1, in v0 and the low word in v1.
    clock.advance(91'000'000'000); // 92 s: the count's low word has wrapped
    const quorix_testing::CallResult r = call.call(get_count_shim);
    EXPECT_EQ(static_cast<std::uint64_t>(r.v0), guestos::guest_count() & 0xFFFFFFFFull);
    EXPECT_GE(r.v0, 0); // zero-extended
    const quorix_testing::CallResult t = call.call(get_time_shim);
    EXPECT_EQ(t.v0v1(), guestos::guest_time());
    EXPECT_EQ(t.v0, 1);
}

} // namespace
