// Event bindings, completion messages, task routing, the SP task thread and pending events.
#include "event_test_support.h"

#include "guestos/callbacks.h"
#include "guestos/external_messages.h"
#include "guestos/guest_clock.h"
#include "guestos/runtime_exit.h"
#include "quorix_testing/child_process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using namespace event_tests;

class EventsTest : public EventTest {
protected:
    // Fills the 16 words of a task record with values that differ, so a field copied from the
    // wrong place shows up. Word 4 of a type 1 record holds 0x104, for instance. The type (word 0)
    // and the data pointer (offset 0x30, word 12) are then set to real values. A record takes 0x40
    // bytes, so records in one test must lie at least that far apart.
    void write_task(std::uint32_t at, std::uint32_t type, std::uint32_t data_ptr = 0) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            write_u32(at + 4 * i, 0x100 * type + i);
        }
        write_u32(at, type);
        write_u32(at + 0x30, data_ptr);
    }
};

TEST_F(EventsTest, OnlyEvents4569AreBoundAndEveryBindingIsTraced) {
    testing::internal::CaptureStderr();
    // Event 14 gets its trace line like any other, yet the binding is not kept: its queue reads
    // back as 0, which stands for unbound.
    guestos::set_os_event_message(14, 0x80201000u, 0x77);
    guestos::set_os_event_message(5, 0x80201000u, 0x55);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[jtn][osSetEventMesg] event=14 mq=0x80201000 msg=0x77\n"), std::string::npos) << err;
    EXPECT_EQ(guestos::os_event_binding(14).queue, 0u);
    // These three could be bound too, but binding event 5 must not touch them.
    for (std::uint32_t e : {4u, 6u, 9u}) {
        EXPECT_EQ(guestos::os_event_binding(e).queue, 0u) << e;
    }
    EXPECT_EQ(guestos::os_event_binding(5).queue, 0x80201000u);
    EXPECT_EQ(guestos::os_event_binding(5).message, 0x55u);
}

TEST_F(EventsTest, CompletionsReachTheBoundQueueAndSkipUnboundEvents) {
    const std::uint32_t q = make_queue(0);
    guestos::send_sp_message(); // unbound: nothing posted
    guestos::send_dp_message();
    EXPECT_TRUE(take_messages(0).empty());
    // Event 4 answers to the SP message, 9 to the DP message and 5 to the SI message; the values
    // 0x44, 0x99 and 0x55 show which one arrived.
    guestos::set_os_event_message(4, q, 0x44);
    guestos::set_os_event_message(9, q, 0x99);
    guestos::set_os_event_message(5, q, 0x55);
    guestos::send_sp_message();
    guestos::send_dp_message();
    guestos::send_si_message();
    EXPECT_EQ(take_messages(0), (std::vector<std::uint32_t>{0x44, 0x99, 0x55}));
    // Two, not one: the DP completion sent while nothing was bound is counted as well.
    EXPECT_EQ(guestos::dp_completion_count(), 2u);
}

TEST_F(EventsTest, GraphicsTasksBecomeActionsAndOthersGoToTheSpTaskQueue) {
    write_task(0x80300000u, 1, 0x80400000u);
    write_task(0x80300040u, 2);
    write_task(0x80300080u, 7);
    for (std::uint32_t t : {0x80300000u, 0x80300040u, 0x80300080u}) {
        guestos::submit_rsp_task(rdram, t);
    }
    write_u32(0x80300000u + 0x30, 0xDEAD); // the action holds a copy taken at submission
    const auto actions = take_actions();
    ASSERT_EQ(actions.size(), 1u);
    const auto& task = std::get<guestos::SpTaskAction>(actions[0]).task;
    EXPECT_EQ(task.type, 1u);
    EXPECT_EQ(task.data_ptr, 0x80400000u);
    // Word 4 of the record, 0x100 * 1 + 4, so the copy covers more than the fields set by hand.
    EXPECT_EQ(task.ucode, 0x104u);

    std::vector<std::uint32_t> types;
    OSTask* t = nullptr;
    while (guestos::detail::try_take_sp_task(t)) {
        types.push_back(t->type);
    }
    // Types 2 and 7 come out in the order of submission, and the graphics task is not among them.
    EXPECT_EQ(types, (std::vector<std::uint32_t>{2, 7}));
}

TEST_F(EventsTest, InLockstepATaskHasRunWhenItsSubmissionReturns) {
    guestos::set_lockstep_mode_for_testing(1);
    // Static because the callback is a plain function pointer: its lambda can't capture, so it can
    // reach only objects with static storage.
    static std::thread::id ran_on;
    static const RspRuntimeCallbacks rsp{nullptr, [](std::uint8_t*, const OSTask*) {
                                             ran_on = std::this_thread::get_id();
                                             return true;
                                         }};
    set_rsp_runtime_callbacks(&rsp);
    write_task(0x80300040u, 2);
    guestos::submit_rsp_task(rdram, 0x80300040u); // no SP task thread: it runs here
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    OSTask* queued = nullptr;
    EXPECT_FALSE(guestos::detail::try_take_sp_task(queued));

    // A graphics task: the submitting thread waits until the gfx thread has run it.
    write_task(0x80300000u, 1, 0x80400000u);
    std::atomic<bool> returned{false};
    // The submission blocks in lock-step, so it needs a thread of its own while the test thread
    // plays the gfx thread.
    std::thread guest([&] {
        guestos::submit_rsp_task(rdram, 0x80300000u);
        returned = true;
    });
    std::vector<guestos::Action> actions;
    // The action may not be there yet on the first tries; the loop ends with the first batch that
    // holds something.
    while (actions.empty()) {
        actions = take_actions();
        std::this_thread::yield();
    }
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(std::get<guestos::SpTaskAction>(actions[0]).task.data_ptr, 0x80400000u);
    EXPECT_FALSE(returned.load()); // still waiting: the task has not run
    // This report is what releases the submitting thread. If it didn't, the join below would hang.
    guestos::detail::note_graphics_task_run();
    guest.join();
    EXPECT_TRUE(returned.load());

    // The exit request ends such a wait too.
    std::thread stuck([&] { guestos::submit_rsp_task(rdram, 0x80300000u); });
    // The action is taken but never reported as run, so only the exit request can end this wait.
    while (take_actions().empty()) {
        std::this_thread::yield();
    }
    guestos::request_exit();
    stuck.join();
    // The request is process-wide; left set, it would cut short the waits of the tests that
    // follow.
    guestos::clear_exit_request();
    set_rsp_runtime_callbacks(nullptr);
    guestos::set_lockstep_mode_for_testing(-1);
}

TEST_F(EventsTest, ATaskRecordOutsideGuestMemoryIsRefused) {
    testing::internal::CaptureStderr();
    guestos::submit_rsp_task(rdram, 0xA0000000u);
    // The start address lies 0x10 bytes below 0xA0000000, but the record is 0x40 bytes long and
    // runs past it. Checking the start alone would let it through.
    guestos::submit_rsp_task(rdram, 0x9FFFFFF0u);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("outside guest memory"), std::string::npos);
    OSTask* t = nullptr;
    EXPECT_FALSE(guestos::detail::try_take_sp_task(t));
    EXPECT_TRUE(take_actions().empty());
}

// At file scope because the callback can't capture. The SP task thread writes the list and the
// test thread reads it, so both take the mutex.
std::mutex run_mutex;
std::vector<std::uint32_t> run_types;

TEST_F(EventsTest, TheSpTaskThreadRunsEachTaskAndPostsItsCompletion) {
    run_types.clear();
    RspRuntimeCallbacks rsp;
    rsp.run_task = [](std::uint8_t*, const OSTask* task) {
        std::lock_guard lock(run_mutex);
        run_types.push_back(task->type);
        return true;
    };
    set_rsp_runtime_callbacks(&rsp);
    const std::uint32_t q = make_queue(0);
    guestos::set_os_event_message(4, q, 0x44);
    write_task(0x80300040u, 2);
    write_task(0x80300080u, 7);

    guestos::detail::start_sp_task_thread(rdram);
    guestos::submit_rsp_task(rdram, 0x80300040u);
    guestos::submit_rsp_task(rdram, 0x80300080u);
    std::vector<std::uint32_t> got;
    // The two completions may arrive together or one at a time, so the loop counts messages, not
    // wake-ups.
    while (got.size() < 2) {
        guestos::wait_for_external_message(rdram);
        for (std::uint32_t m : take_messages(0)) {
            got.push_back(m);
        }
    }
    guestos::detail::join_sp_task_thread();
    // Both tasks post the same message, so this shows only that there were two; the order is
    // checked through run_types.
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0x44, 0x44}));
    std::lock_guard lock(run_mutex);
    EXPECT_EQ(run_types, (std::vector<std::uint32_t>{2, 7}));
}

TEST_F(EventsTest, ATaskTheRspLayerCannotRunEndsTheProgram) {
    write_task(0x80300000u, 7);
    const auto result = quorix_testing::run_in_child([this] {
        RspRuntimeCallbacks rsp;
        rsp.run_task = [](std::uint8_t*, const OSTask*) { return false; };
        set_rsp_runtime_callbacks(&rsp);
        // Called directly, without starting the task thread, so the failure ends the child at a
        // known point. The guest address is turned into a host pointer to the record written
        // above.
        guestos::detail::run_sp_task(
            rdram, reinterpret_cast<OSTask*>(rdram + guestos::host_offset(guestos::sign_extend_addr(0x80300000u))));
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Failed to execute task type: 7\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("task_thread_func"), std::string::npos) << result.err;
}

TEST_F(EventsTest, PendingEventsFlushByKeyAndKind) {
    // Guest addresses are passed here as signed 32-bit values, so 0x80200000 becomes a negative
    // number.
    const auto q = static_cast<std::int32_t>(make_queue(0));
    guestos::add_pending_event(q, 1, 0x1000, 0);
    guestos::add_pending_event(q, 2, 0x1000, 1);
    guestos::add_pending_event(q, 3, 0x2000, 0);
    // Posts message 1 only: message 2 has the same key but kind 1, and message 3 has kind 0 but
    // key 0x2000. Both parts have to match.
    guestos::flush_pending_events(0x1000, 0);
    EXPECT_EQ(take_messages(0), std::vector<std::uint32_t>{1});
    guestos::flush_pending_events(0x1000, 0); // removed: not posted twice
    guestos::flush_pending_events(0x1000, 1);
    // One message only: the repeated flush of kind 0 added nothing, and message 3 is still
    // pending.
    EXPECT_EQ(take_messages(0), std::vector<std::uint32_t>{2});
}

} // namespace
