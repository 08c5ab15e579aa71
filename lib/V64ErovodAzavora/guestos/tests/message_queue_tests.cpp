// Guest message queues on the calling (game-side) thread: ring indices, full and empty rings,
// waking of waiting threads, the shims' register contract and unusable records.
#include "thread_test_support.h"

#include "guestos/message_queue.h"
#include "guestos/os_thread_routines.h"
#include "quorix_testing/guest_call.h"

#include <gtest/gtest.h>

namespace {

using namespace thread_tests;

class MessageQueueTest : public ThreadTest {
protected:
    void SetUp() override {
        ThreadTest::SetUp();
        guestos::mark_game_side_thread();
    }
    const std::uint32_t mq = queue_addr(0);
    const std::uint32_t ring = ring_addr(0);
    const std::uint32_t out = 0x80300000u;
};

TEST_F(MessageQueueTest, SendsAndReceivesInOrderUntilFullOrEmpty) {
    write_u32(mq, 0x11111111); // stale wait list, cleared by creation
    guestos::create_message_queue(rdram, mq, ring, 3);
    EXPECT_EQ(read_u32(mq), 0u);
    EXPECT_EQ(read_u32(mq + 0x10), 3u);
    EXPECT_EQ(read_u32(mq + 0x14), ring);

    for (std::uint32_t m : {1u, 2u, 3u}) {
        EXPECT_EQ(guestos::send_message(rdram, mq, m, 0), 0);
    }
    EXPECT_EQ(guestos::send_message(rdram, mq, 4, 0), -1);
    EXPECT_EQ(guestos::send_message(rdram, mq, 4, 2), -1); // only 1 blocks
    for (std::uint32_t m : {1u, 2u, 3u}) {
        ASSERT_EQ(guestos::recv_message(rdram, mq, out, 0), 0);
        EXPECT_EQ(read_u32(out), m);
    }
    EXPECT_EQ(guestos::recv_message(rdram, mq, out, 0), -1);
}

TEST_F(MessageQueueTest, JamAndSendIndicesOnARingOfTwo) {
    guestos::create_message_queue(rdram, mq, ring, 2);
    write_u32(mq + 8, 1);  // one message
    write_u32(mq + 12, 1); // at index 1
    write_u32(ring + 4, 0xAA);
    EXPECT_EQ(guestos::jam_message(rdram, mq, 0xBB, 0), 0);
    EXPECT_EQ(read_u32(ring), 0xBBu);
    EXPECT_EQ(read_u32(mq + 12), 0u);
    EXPECT_EQ(read_u32(mq + 8), 2u);

    write_u32(mq + 8, 1);
    write_u32(mq + 12, 1);
    write_u32(ring, 0);
    EXPECT_EQ(guestos::send_message(rdram, mq, 0xCC, 0), 0);
    EXPECT_EQ(read_u32(ring), 0xCCu); // (1 + 1) mod 2
    EXPECT_EQ(read_u32(mq + 12), 1u);
}

TEST_F(MessageQueueTest, ReceiveIntoAddressZeroDiscards) {
    guestos::create_message_queue(rdram, mq, ring, 2);
    guestos::send_message(rdram, mq, 7, 0);
    guestos::send_message(rdram, mq, 8, 0);
    EXPECT_EQ(guestos::recv_message(rdram, mq, 0, 0), 0);
    EXPECT_EQ(read_u32(mq + 8), 1u);
    ASSERT_EQ(guestos::recv_message(rdram, mq, out, 0), 0);
    EXPECT_EQ(read_u32(out), 8u);
}

TEST_F(MessageQueueTest, SendWakesTheReceiverThatBlockedLast) {
    guestos::create_message_queue(rdram, mq, ring, 2);
    const std::uint32_t first = thread_addr(1), last = thread_addr(2);
    make_thread(first, 10, 1);
    make_thread(last, 10, 2);
    // As the two receivers left the list when each blocked.
    guestos::thread_queue_insert(rdram, mq, first);
    guestos::thread_queue_insert(rdram, mq, last);

    guestos::send_message(rdram, mq, 1, 0);
    EXPECT_EQ(run_queue_order(), std::vector<std::uint32_t>{last});
    EXPECT_EQ(read_u16(last + 0x10), 1);
    EXPECT_EQ(queue_order(mq), std::vector<std::uint32_t>{first});

    // A receive wakes the first blocked sender.
    const std::uint32_t sender = thread_addr(3);
    make_thread(sender, 10, 3);
    guestos::thread_queue_insert(rdram, mq + 4, sender);
    guestos::recv_message(rdram, mq, out, 0);
    EXPECT_TRUE(guestos::thread_queue_empty(rdram, mq + 4));
    EXPECT_EQ(run_queue_order(), (std::vector<std::uint32_t>{sender, last}));
}

TEST_F(MessageQueueTest, ShimsFollowTheRegisterContract) {
    quorix_testing::GuestCall call(rdram);
    call.call(osCreateMesgQueue, {mq, ring, 1});
    EXPECT_EQ(call.call(send_message_shim, {mq, 0x1234, 0}).v0, 0);
    EXPECT_EQ(call.call(jam_message_shim, {mq, 0x5678, 0}).v0, -1);
    EXPECT_EQ(call.call(receive_message_shim, {mq, out, 0}).v0, 0);
    EXPECT_EQ(read_u32(out), 0x1234u);
    EXPECT_EQ(call.call(receive_message_shim, {mq, out, 0}).v0, -1);
}

TEST_F(MessageQueueTest, UnusableRecordsAreRefusedUntouched) {
    // Capacity 0 (the ring arithmetic would divide by it).
    guestos::create_message_queue(rdram, mq, ring, 0);
    EXPECT_EQ(guestos::send_message(rdram, mq, 1, 1), -1);
    EXPECT_EQ(guestos::recv_message(rdram, mq, out, 1), -1);
    // A ring outside guest memory, a record outside guest memory.
    guestos::create_message_queue(rdram, mq, 0xC0000000u, 4);
    EXPECT_EQ(guestos::send_message(rdram, mq, 1, 0), -1);
    EXPECT_EQ(guestos::send_message(rdram, 0x00001000u, 1, 0), -1);
    EXPECT_EQ(guestos::recv_message(rdram, 0xA0000000u, out, 0), -1);
    // A first index out of range still lands inside the ring.
    guestos::create_message_queue(rdram, mq, ring, 2);
    write_u32(mq + 12, 0x7FFFFFFF);
    EXPECT_EQ(guestos::send_message(rdram, mq, 9, 0), 0);
    EXPECT_EQ(read_u32(ring + 4), 9u); // 0x7FFFFFFF mod 2 = 1
    // A blocking call from a thread with no guest thread cannot wait: it is refused.
    guestos::send_message(rdram, mq, 10, 0);
    EXPECT_EQ(guestos::send_message(rdram, mq, 11, 1), -1);
}

} // namespace
