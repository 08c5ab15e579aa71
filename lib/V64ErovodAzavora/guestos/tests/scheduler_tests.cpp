// Scheduling steps on records with host records but no host threads: the choice of the next
// thread, the starvation valve, yielding, priority changes and the registry's repair.
#include "thread_test_support.h"

#include "guestos/guest_clock.h"
#include "guestos/os_thread_routines.h"
#include "quorix_testing/fake_clock.h"
#include "quorix_testing/guest_call.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

using namespace thread_tests;
using guestos::run_queue;
using testing::HasSubstr;

class SchedulerTest : public ThreadTest {
protected:
    quorix_testing::FakeClock clock{10'000'000'000};
    quorix_testing::ScopedClock scope{clock};

    void advance_ms(std::int64_t ms) { clock.advance(ms * 1'000'000); }
};

TEST_F(SchedulerTest, RunsTheHighestPriorityFirst) {
    const std::uint32_t low = thread_addr(1), high = thread_addr(2);
    make_thread(low, 10, 1);
    make_thread(high, 20, 2);
    guestos::enqueue_runnable_thread(rdram, low);
    guestos::enqueue_runnable_thread(rdram, high);
    EXPECT_EQ(read_u16(low + 0x10), 1);

    guestos::run_next_thread(rdram);
    EXPECT_TRUE(was_resumed(high));
    EXPECT_FALSE(was_resumed(low));
    EXPECT_EQ(run_queue_order(), std::vector<std::uint32_t>{low});
}

TEST_F(SchedulerTest, ValveRunsAThreadQueuedBehindForMoreThan50Ms) {
    const std::uint32_t starved = thread_addr(1), busy = thread_addr(2);
    make_thread(starved, 10, 1);
    make_thread(busy, 20, 2);
    guestos::enqueue_runnable_thread(rdram, starved);

    // At 50 ms exactly the valve holds back.
    advance_ms(50);
    guestos::enqueue_runnable_thread(rdram, busy);
    guestos::run_next_thread(rdram);
    EXPECT_TRUE(was_resumed(busy));
    EXPECT_FALSE(guestos::is_thread_boosted(starved));

    // At 51 ms the starved thread goes ahead of the higher one and keeps the processor 20 ms.
    advance_ms(1);
    guestos::enqueue_runnable_thread(rdram, busy);
    testing::internal::CaptureStderr();
    guestos::run_next_thread(rdram);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("STARVATION valve (fire 1)"));
    EXPECT_TRUE(was_resumed(starved));
    EXPECT_EQ(run_queue_order(), std::vector<std::uint32_t>{busy});
    EXPECT_EQ(read_u32(starved + 8), 0u);
    EXPECT_TRUE(guestos::is_thread_boosted(starved));
    advance_ms(19);
    EXPECT_TRUE(guestos::is_thread_boosted(starved));
    advance_ms(1);
    EXPECT_FALSE(guestos::is_thread_boosted(starved));
}

TEST_F(SchedulerTest, AResetForgetsEntryTimesAndTheNextEntryIsNotedAfresh) {
    const std::uint32_t t = thread_addr(1);
    make_thread(t, 10, 1);
    guestos::enqueue_runnable_thread(rdram, t);
    guestos::run_next_thread(rdram); // the choice looks the entry up
    EXPECT_TRUE(was_resumed(t));
    EXPECT_EQ(guestos::run_queue_entry_time(t), 10'000);

    guestos::reset_scheduler_state();
    EXPECT_EQ(guestos::run_queue_entry_time(t), std::nullopt);
    make_thread(t, 10, 1);
    advance_ms(70);
    guestos::enqueue_runnable_thread(rdram, t);
    EXPECT_EQ(guestos::run_queue_entry_time(t), 10'070);
}

TEST_F(SchedulerTest, InLockstepTheValveCountsViTicksNotTheHostsTime) {
    guestos::set_lockstep_mode_for_testing(1);
    guestos::set_lockstep_ticks(10);
    const std::uint32_t starved = thread_addr(1), busy = thread_addr(2);
    make_thread(starved, 10, 1);
    make_thread(busy, 20, 2);
    guestos::enqueue_runnable_thread(rdram, starved);
    // A second of the host (a slow renderer frame) moves nothing.
    advance_ms(1000);
    guestos::enqueue_runnable_thread(rdram, busy);
    guestos::run_next_thread(rdram);
    EXPECT_TRUE(was_resumed(busy));
    EXPECT_EQ(run_queue_order(), std::vector<std::uint32_t>{starved});
    // Four ticks (66 ms of the guest) do.
    guestos::set_lockstep_ticks(14);
    guestos::enqueue_runnable_thread(rdram, busy);
    testing::internal::CaptureStderr();
    guestos::run_next_thread(rdram);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(was_resumed(starved));
    guestos::set_lockstep_ticks(0);
    guestos::set_lockstep_mode_for_testing(-1);
}

TEST_F(SchedulerTest, HeadValveBoostsButNeverAtPriorityZero) {
    const std::uint32_t head = thread_addr(1);
    make_thread(head, 5, 1);
    guestos::enqueue_runnable_thread(rdram, head);
    advance_ms(51);
    testing::internal::CaptureStderr();
    guestos::run_next_thread(rdram);
    EXPECT_THAT(
        testing::internal::GetCapturedStderr(),
        HasSubstr("STARVATION valve (HEAD): thread id=1 pri=5 @0x80100100 queued 51 ms unpopped; boosting 20 ms"));
    EXPECT_TRUE(guestos::is_thread_boosted(head));

    const std::uint32_t idle = thread_addr(2), zero_behind = thread_addr(3), top = thread_addr(4);
    make_thread(idle, 0, 2);
    make_thread(zero_behind, 0, 3);
    make_thread(top, 7, 4);
    guestos::enqueue_runnable_thread(rdram, idle);
    advance_ms(100);
    guestos::run_next_thread(rdram);
    EXPECT_TRUE(was_resumed(idle));
    EXPECT_FALSE(guestos::is_thread_boosted(idle));

    // A priority-0 thread behind the first is never picked by the scan.
    guestos::enqueue_runnable_thread(rdram, zero_behind);
    advance_ms(100);
    guestos::enqueue_runnable_thread(rdram, top);
    guestos::run_next_thread(rdram);
    EXPECT_TRUE(was_resumed(top));
}

TEST_F(SchedulerTest, DropsQueuedThreadsWithoutHostRecordAndFailsWhenNoneIsLeft) {
    const std::uint32_t orphan = thread_addr(1), real = thread_addr(2);
    write_u32(orphan + 4, 30);
    // A stale pointer in the record's context words is never used without a registry entry.
    write_u32(orphan + 0x20, 0xDEADBEEF);
    write_u32(orphan + 0x24, 0x00007F00);
    EXPECT_EQ(guestos::lookup_thread_context(rdram, orphan), nullptr);
    make_thread(real, 10, 2);
    guestos::enqueue_runnable_thread(rdram, orphan);
    guestos::enqueue_runnable_thread(rdram, real);
    testing::internal::CaptureStderr();
    guestos::run_next_thread(rdram);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("queued thread id=0 (0x80100100) has NULL context and no host record — dropping"));
    EXPECT_TRUE(was_resumed(real));

    try {
        guestos::run_next_thread(rdram);
        FAIL() << "an empty run queue must throw";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No threads left to run!\n");
    }
}

TEST_F(SchedulerTest, YieldsOnlyToAHigherUnboostedThread) {
    const std::uint32_t self = thread_addr(1), higher = thread_addr(2);
    guestos::UltraThreadContext* own = make_thread(self, 10, 1);
    make_thread(higher, 20, 2);
    guestos::bind_host_thread(self);

    guestos::yield_to_higher_priority(rdram); // empty run queue: nothing happens
    guestos::enqueue_runnable_thread(rdram, higher);

    // The caller's own resume is posted ahead so that its wait returns at once.
    own->resume.signal();
    guestos::yield_to_higher_priority(rdram);
    EXPECT_TRUE(was_resumed(higher));
    EXPECT_EQ(run_queue_order(), std::vector<std::uint32_t>{self});
    EXPECT_EQ(read_u16(self + 0x10), 1);
}

TEST_F(SchedulerTest, BoostedThreadKeepsRunningUntilItsBoostRunsOut) {
    const std::uint32_t self = thread_addr(1), higher = thread_addr(2);
    guestos::UltraThreadContext* own = make_thread(self, 10, 1);
    make_thread(higher, 20, 2);
    guestos::enqueue_runnable_thread(rdram, self);
    advance_ms(51);
    guestos::run_next_thread(rdram); // the head valve boosts self
    ASSERT_TRUE(was_resumed(self));
    guestos::bind_host_thread(self);
    guestos::enqueue_runnable_thread(rdram, higher);
    guestos::yield_to_higher_priority(rdram);
    EXPECT_FALSE(was_resumed(higher));

    // Once the boost has run out the next yield goes to the higher thread.
    advance_ms(20);
    own->resume.signal(); // so that the caller's wait returns at once
    guestos::yield_to_higher_priority(rdram);
    EXPECT_TRUE(was_resumed(higher));
    EXPECT_FALSE(guestos::is_thread_boosted(self));
}

TEST_F(SchedulerTest, SamePriorityDoesNotYieldAndOthersAreReordered) {
    const std::uint32_t self = thread_addr(1), higher = thread_addr(2), a = thread_addr(3), b = thread_addr(4);
    guestos::UltraThreadContext* own = make_thread(self, 10, 1);
    make_thread(higher, 20, 2);
    guestos::bind_host_thread(self);

    // Another thread's new priority moves it within its wait list.
    const std::uint32_t list = queue_addr(0);
    make_thread(a, 5, 3);
    make_thread(b, 4, 4);
    for (std::uint32_t t : {a, b}) {
        guestos::thread_queue_insert(rdram, list, t);
        guestos::set_thread_state(rdram, t, 1);
    }
    guestos::set_thread_priority(rdram, b, 6);
    EXPECT_EQ(queue_order(list), (std::vector<std::uint32_t>{b, a}));
    EXPECT_EQ(guestos::registry_find(b)->priority, 6);

    guestos::enqueue_runnable_thread(rdram, higher);
    guestos::set_thread_priority(rdram, 0, 10);
    EXPECT_FALSE(was_resumed(higher));

    // Any change yields to a higher runnable thread.
    own->resume.signal();
    guestos::set_thread_priority(rdram, 0, 3);
    EXPECT_TRUE(was_resumed(higher));
    EXPECT_EQ(guestos::get_thread_priority(rdram, 0), 3);
    EXPECT_EQ(guestos::registry_find(self)->priority, 3);
}

TEST_F(SchedulerTest, RegistryRepairsARecordTheGameOverwrote) {
    const std::uint32_t t = thread_addr(1);
    guestos::UltraThreadContext* context = make_thread(t, 20, 6);
    write_u32(t + 4, 99);
    write_u32(t + 0x14, 1234);
    testing::internal::CaptureStderr();
    EXPECT_EQ(guestos::check_thread_record(rdram, t), context);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err,
                HasSubstr("[jtn2k][thread] repaired clobbered TCB for struct 0x80100100 (read id=1234 pri=99 ctx="));
    EXPECT_THAT(err, HasSubstr("; restoring id=6 pri=20)\n"));
    EXPECT_EQ(read_u32(t + 4), 20u);
    EXPECT_EQ(read_u32(t + 0x14), 6u);
    EXPECT_EQ(guestos::thread_context_field(rdram, t), reinterpret_cast<std::uintptr_t>(context));
}

// A host thread keeps the entries it looked up; every change of the registry, from whatever
// thread, must still show in its next lookup.
TEST_F(SchedulerTest, LookupsSeeEveryRegistryChange) {
    const std::uint32_t t = thread_addr(1), other = thread_addr(2);
    guestos::UltraThreadContext* first = make_thread(t, 20, 6);
    make_thread(other, 10, 7);
    ASSERT_EQ(guestos::lookup_thread_context(rdram, t), first);
    ASSERT_NE(guestos::lookup_thread_context(rdram, other), nullptr);

    // A priority change made on another host thread: the record is repaired to the new value.
    std::thread([t] { guestos::registry_set_priority(t, 30); }).join();
    EXPECT_EQ(guestos::lookup_thread_context(rdram, t), first);
    EXPECT_EQ(read_u32(t + 4), 30u);

    // Removed, then registered again with another host record.
    std::thread([t, first] { guestos::registry_remove_if(t, first); }).join();
    EXPECT_EQ(guestos::lookup_thread_context(rdram, t), nullptr);
    guestos::UltraThreadContext second;
    guestos::set_thread_context_field(rdram, t, reinterpret_cast<std::uintptr_t>(&second));
    std::thread([t, &second] { guestos::registry_set(t, guestos::ThreadRegistryEntry{&second, 30, 6}); }).join();
    EXPECT_EQ(guestos::lookup_thread_context(rdram, t), &second);
    guestos::registry_remove_if(t, &second);
}

TEST_F(SchedulerTest, PriorityShimsAndHostLevels) {
    const std::uint32_t self = thread_addr(1), other = thread_addr(2);
    make_thread(self, 8, 1);
    make_thread(other, 0x70, 2);
    guestos::bind_host_thread(self);
    quorix_testing::GuestCall call(rdram);
    EXPECT_EQ(call.call(get_thread_priority_shim, {0}).v0, 8);
    EXPECT_EQ(call.call(get_thread_priority_shim, {other}).v0, 0x70);
    call.call(set_thread_priority_shim, {0, 4});
    EXPECT_EQ(read_u32(self + 4), 4u);

    EXPECT_NO_THROW(guestos::set_native_thread_priority(4));
    try {
        guestos::set_native_thread_priority(5);
        FAIL() << "level 5 must be refused";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid thread priority!");
    }
}

} // namespace
