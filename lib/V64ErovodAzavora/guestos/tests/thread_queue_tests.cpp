// Thread queues: priority order, removal, and lists the game's memory has corrupted.
#include "thread_test_support.h"

#include "quorix_testing/fake_clock.h"

#include <gtest/gtest.h>

namespace {

using namespace thread_tests;
using guestos::run_queue;

class ThreadQueueTest : public ThreadTest {};

TEST_F(ThreadQueueTest, EqualPrioritiesGoInFrontOfEachOther) {
    // 5,000,000,000 ns, which the entry time below reports in milliseconds as 5000.
    quorix_testing::FakeClock clock(5'000'000'000);
    quorix_testing::ScopedClock scope(clock);
    const std::uint32_t p10 = thread_addr(1), first20 = thread_addr(2), second20 = thread_addr(3);
    // In a thread record, offset 0 holds the next link, 4 the priority and 8 the address of the
    // list the thread is on.
    write_u32(p10 + 4, 10);
    write_u32(first20 + 4, 20);
    write_u32(second20 + 4, 20);
    for (std::uint32_t t : {p10, first20, second20}) {
        guestos::thread_queue_insert(rdram, run_queue, t);
    }
    // Among equals the latest insertion comes first, so second20 stands ahead of first20 although
    // it was queued after it.
    EXPECT_EQ(run_queue_order(), (std::vector<std::uint32_t>{second20, first20, p10}));
    EXPECT_EQ(read_u32(p10 + 8), run_queue);
    EXPECT_EQ(guestos::run_queue_entry_time(second20), 5000);

    // A guest wait list (head word in guest memory) has the same order and sets no entry time.
    const std::uint32_t list = queue_addr(0);
    const std::uint32_t other = thread_addr(4);
    write_u32(other + 4, 20);
    guestos::thread_queue_insert(rdram, list, other);
    // For a wait list the head is the guest word at the list address itself, so it reads back as
    // the only thread on it.
    EXPECT_EQ(read_u32(list), other);
    EXPECT_EQ(read_u32(other + 8), list);
    EXPECT_FALSE(guestos::run_queue_entry_time(other).has_value());
}

TEST_F(ThreadQueueTest, PopRemoveAndPeek) {
    const std::uint32_t a = thread_addr(1), b = thread_addr(2), c = thread_addr(3);
    write_u32(a + 4, 30);
    write_u32(b + 4, 20);
    write_u32(c + 4, 10);
    for (std::uint32_t t : {a, b, c}) {
        guestos::thread_queue_insert(rdram, run_queue, t);
    }
    EXPECT_TRUE(guestos::thread_queue_remove(rdram, run_queue, b));
    // Removal clears the thread's list field, so the record no longer claims to be queued. Popping
    // does the same below.
    EXPECT_EQ(read_u32(b + 8), 0u);
    EXPECT_EQ(run_queue_order(), (std::vector<std::uint32_t>{a, c}));
    // A thread that is not on the list, or a list address of 0, gives false and changes nothing.
    EXPECT_FALSE(guestos::thread_queue_remove(rdram, run_queue, b));
    EXPECT_FALSE(guestos::thread_queue_remove(rdram, 0, a));

    EXPECT_EQ(guestos::thread_queue_peek(rdram, run_queue), a);
    EXPECT_EQ(guestos::thread_queue_pop(rdram, run_queue), a);
    EXPECT_EQ(read_u32(a + 8), 0u);
    EXPECT_EQ(guestos::thread_queue_pop(rdram, run_queue), c);
    EXPECT_TRUE(guestos::thread_queue_empty(rdram, run_queue));
    // An empty queue pops 0, which is never a valid record address, so callers can test for it.
    EXPECT_EQ(guestos::thread_queue_pop(rdram, run_queue), 0u);
}

TEST_F(ThreadQueueTest, InsertingAQueuedThreadAgainLeavesTheListIntact) {
    const std::uint32_t a = thread_addr(1), b = thread_addr(2);
    write_u32(a + 4, 5);
    write_u32(b + 4, 5);
    guestos::thread_queue_insert(rdram, run_queue, a);
    guestos::thread_queue_insert(rdram, run_queue, b);
    // Linking a in front a second time would make a -> b -> a, a cycle. The thread keeps its old
    // place behind b instead of moving to the front.
    guestos::thread_queue_insert(rdram, run_queue, a);
    EXPECT_EQ(run_queue_order(), (std::vector<std::uint32_t>{b, a}));
}

TEST_F(ThreadQueueTest, CorruptListsNeitherHangNorLeaveGuestMemory) {
    const std::uint32_t list = queue_addr(0);
    const std::uint32_t a = thread_addr(1), b = thread_addr(2);
    // a -> b -> a: a cycle the game wrote.
    write_u32(list, a);
    write_u32(a, b);
    write_u32(b, a);
    write_u32(a + 4, 50);
    write_u32(b + 4, 40);
    const std::uint32_t c = thread_addr(3);
    // Priority 1 is below both 50 and 40, so the search for c's place finds no stopping point
    // inside the cycle and has to rely on the length limit.
    write_u32(c + 4, 1);
    guestos::thread_queue_insert(rdram, list, c); // walks at most the length limit, then links c
    EXPECT_FALSE(guestos::thread_queue_remove(rdram, list, thread_addr(9)));

    // A link into unmapped memory ends the list.
    const std::uint32_t list2 = queue_addr(1);
    write_u32(list2, a);
    write_u32(a, 0xC0001000u);
    write_u32(a + 4, 50);
    // b, with priority 40, goes behind a, with priority 50. The bad link is replaced by b and not
    // carried over, so b ends the list with 0.
    guestos::thread_queue_insert(rdram, list2, b);
    EXPECT_EQ(read_u32(a), b);
    EXPECT_EQ(read_u32(b), 0u);

    // Records and head words outside guest memory are not used.
    guestos::thread_queue_insert(rdram, 0xA0000000u, a);
    guestos::thread_queue_insert(rdram, list, 0x00000010u);
    EXPECT_TRUE(guestos::thread_queue_empty(rdram, 0xA0000000u));
    EXPECT_FALSE(guestos::thread_record_valid(0));
    // The address is inside guest memory but not aligned to a word.
    EXPECT_FALSE(guestos::thread_record_valid(0x80100002u));
    // Only 16 bytes remain below 0xA0000000, while a thread record has fields beyond that, such as
    // the one at 0x28.
    EXPECT_FALSE(guestos::thread_record_valid(0x9FFFFFF0u));
}

} // namespace
