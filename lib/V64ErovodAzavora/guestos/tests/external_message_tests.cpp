// External messages from host threads: posting, delivery into guest rings, requeueing and
// dropping with a fake clock, the statistics, and the idle wait.
#include "thread_test_support.h"

#include "guestos/external_messages.h"
#include "guestos/guest_clock.h"
#include "guestos/message_queue.h"
#include "guestos/runtime_exit.h"
#include "quorix_testing/fake_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace thread_tests;

class ExternalMessageTest : public ThreadTest {
protected:
    void SetUp() override {
        ThreadTest::SetUp();
        guestos::mark_game_side_thread();
        guestos::create_message_queue(rdram, mq, ring, 1);
    }
    quorix_testing::FakeClock clock{20'000'000'000};
    quorix_testing::ScopedClock scope{clock};
    const std::uint32_t mq = queue_addr(0);
    const std::uint32_t ring = ring_addr(0);

    std::int32_t send_from_host_thread(std::uint32_t message) {
        std::int32_t result = 99;
        std::thread host([&] { result = guestos::send_message(rdram, mq, message, 0); });
        host.join();
        return result;
    }
    void fill_ring() { ASSERT_EQ(guestos::send_message(rdram, mq, 0xF0, 0), 0); }
    void advance_ms(std::int64_t ms) { clock.advance(ms * 1'000'000); }
    // A game-side thread in the idle wait, once the runtime counts as settled (at most 30 s of the
    // host, so that a stuck runtime fails its checks instead of hanging the test).
    std::thread idle_until_settled() {
        std::thread idle([this] {
            guestos::mark_game_side_thread();
            guestos::wait_for_external_message(rdram);
        });
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!guestos::runtime_settled() && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::yield();
        }
        return idle;
    }
};

TEST_F(ExternalMessageTest, HostThreadSendsArriveAtTheNextGameSideCall) {
    EXPECT_EQ(send_from_host_thread(0x42), 0);
    EXPECT_EQ(read_u32(mq + 8), 0u); // not touched by the host thread
    guestos::deliver_external_messages(rdram);
    EXPECT_EQ(read_u32(mq + 8), 1u);
    EXPECT_EQ(read_u32(ring), 0x42u);
    EXPECT_EQ(guestos::delivery_counters().delivered, 1u);
}

TEST_F(ExternalMessageTest, HostThreadSendToAFullRingIsCountedAsRefused) {
    fill_ring();
    EXPECT_EQ(send_from_host_thread(0x43), 0); // queued: the outcome is decided at delivery
    guestos::deliver_external_messages(rdram);
    const guestos::DeliveryCounters c = guestos::delivery_counters();
    EXPECT_EQ(c.delivered, 0u);
    EXPECT_EQ(c.dropped, 1u);
    EXPECT_EQ(read_u32(ring), 0xF0u);
}

TEST_F(ExternalMessageTest, RequeuedMessagesAreRetriedUntil1001MsOld) {
    fill_ring();
    ASSERT_TRUE(guestos::enqueue_external_message(mq, 0x77, false, true));  // a timer message
    ASSERT_TRUE(guestos::enqueue_external_message(mq, 0x66, false, false)); // a VI message
    guestos::deliver_external_messages(rdram);
    guestos::DeliveryCounters c = guestos::take_delivery_counters();
    EXPECT_EQ(c.requeued, 1u);
    EXPECT_EQ(c.dropped, 1u); // the VI message meets the full ring and is lost

    advance_ms(1000);
    guestos::deliver_external_messages(rdram);
    c = guestos::take_delivery_counters();
    EXPECT_EQ(c.requeued, 1u);
    EXPECT_EQ(c.dropped, 0u);

    advance_ms(1);
    guestos::deliver_external_messages(rdram);
    c = guestos::take_delivery_counters();
    EXPECT_EQ(c.requeued, 0u);
    EXPECT_EQ(c.dropped, 1u);
    guestos::deliver_external_messages(rdram);
    EXPECT_EQ(guestos::delivery_counters().dropped, 0u);
}

TEST_F(ExternalMessageTest, RequeuedMessageIsDeliveredOnceTheRingHasRoom) {
    fill_ring();
    guestos::enqueue_external_message(mq, 0x77, false, true);
    guestos::deliver_external_messages(rdram);
    std::uint32_t out = 0x80300000u;
    ASSERT_EQ(guestos::recv_message(rdram, mq, out, 0), 0); // the receive delivers it first
    EXPECT_EQ(read_u32(out), 0xF0u);
    ASSERT_EQ(guestos::recv_message(rdram, mq, out, 0), 0);
    EXPECT_EQ(read_u32(out), 0x77u);
}

TEST_F(ExternalMessageTest, NothingPostedChangesNothing) {
    guestos::deliver_external_messages(rdram);
    const guestos::DeliveryCounters c = guestos::delivery_counters();
    EXPECT_EQ(c.delivered + c.requeued + c.dropped, 0u);
    EXPECT_EQ(read_u32(mq + 8), 0u);
}

TEST_F(ExternalMessageTest, WatchedQueuesCountSendsRefusalsAndDelay) {
    guestos::watch_queue_post(guestos::WatchedQueue::ViRetrace, mq, guestos::host_time_ms());
    guestos::enqueue_external_message(mq, 1, false, false);
    advance_ms(7);
    guestos::deliver_external_messages(rdram);
    guestos::enqueue_external_message(mq, 2, false, false);
    guestos::deliver_external_messages(rdram);
    const guestos::WatchedQueueStats s = guestos::take_watched_queue_stats(guestos::WatchedQueue::ViRetrace);
    EXPECT_EQ(s.sends, 1u);
    EXPECT_EQ(s.refusals, 1u);
    EXPECT_EQ(s.max_delay_ms, 7);
    EXPECT_EQ(guestos::take_watched_queue_stats(guestos::WatchedQueue::ViRetrace).sends, 0u);
}

TEST_F(ExternalMessageTest, IdleWaitBlocksUntilAHostThreadPostsAndEndsAtExit) {
    std::thread host([] { guestos::enqueue_external_message(queue_addr(0), 0x99, true, false); });
    guestos::wait_for_external_message(rdram);
    host.join();
    EXPECT_EQ(read_u32(ring), 0x99u);

    std::thread quitter([] { guestos::request_exit(); });
    EXPECT_THROW(guestos::wait_for_external_message(rdram), guestos::thread_terminated);
    quitter.join();
    guestos::clear_exit_request();
}

TEST_F(ExternalMessageTest, IdleWaitPausesWhenItCouldOnlyRequeue) {
    fill_ring();
    guestos::enqueue_external_message(mq, 0x77, false, true);
    const int sleeps = clock.sleep_count();
    guestos::wait_for_external_message(rdram);
    EXPECT_EQ(clock.sleep_count(), sleeps + 1);
    EXPECT_EQ(clock.last_sleep_ns(), 1'000'000);
}

TEST_F(ExternalMessageTest, InLockstepAMessageForAFullRingWaitsForTheNextTickWithoutKeepingTheRuntimeBusy) {
    guestos::set_lockstep_mode_for_testing(1);
    guestos::set_lockstep_ticks(1);
    fill_ring();
    guestos::enqueue_external_message(mq, 0x77, false, true);
    const int sleeps = clock.sleep_count();
    guestos::wait_for_external_message(rdram); // refused: kept aside, no retry, no pause
    EXPECT_EQ(clock.sleep_count(), sleeps);
    std::thread idle = idle_until_settled();
    EXPECT_TRUE(guestos::runtime_settled()); // the kept message does not count as work in flight
    // The ring is emptied; at the next tick the message comes again and is delivered.
    EXPECT_EQ(guestos::recv_message(rdram, mq, 0x80300000u, 0), 0);
    guestos::set_lockstep_ticks(2);
    guestos::release_parked_messages();
    idle.join();
    EXPECT_EQ(read_u32(ring), 0x77u);

    // A message kept for a second of guest time (60 ticks) or more is lost, as without lock-step.
    guestos::enqueue_external_message(mq, 0x78, false, true); // the ring is full again
    guestos::wait_for_external_message(rdram);
    const std::uint64_t dropped = guestos::delivery_counters().dropped;
    guestos::set_lockstep_ticks(2 + 61);
    guestos::release_parked_messages();
    guestos::wait_for_external_message(rdram);
    EXPECT_EQ(guestos::delivery_counters().dropped, dropped + 1);
    guestos::set_lockstep_ticks(0);
    guestos::set_lockstep_mode_for_testing(-1);
}

TEST_F(ExternalMessageTest, TheRuntimeIsSettledOnlyWhileTheIdleWaitBlocksWithNothingUnhandled) {
    EXPECT_FALSE(guestos::runtime_settled()); // nobody waits yet
    std::thread idle = idle_until_settled();
    EXPECT_TRUE(guestos::runtime_settled());
    guestos::note_work_queued(); // say an action on its way to the gfx thread
    EXPECT_FALSE(guestos::runtime_settled());
    guestos::note_work_handled();
    EXPECT_TRUE(guestos::runtime_settled());
    guestos::enqueue_external_message(mq, 0x55, false, false);
    idle.join();
    EXPECT_EQ(read_u32(ring), 0x55u);
    EXPECT_FALSE(guestos::runtime_settled()); // delivered, but the idle thread no longer waits
}

} // namespace
