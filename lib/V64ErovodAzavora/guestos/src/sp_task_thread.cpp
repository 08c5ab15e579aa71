// The SP task thread: runs every non-graphics task through the RSP layer, one at a time, and
// posts the SP completion after each.
#include "events_internal.h"

#include "guestos/errors.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/threads.h"
#include "platform/switches.h"
#include "platform/thread.h"
#include "switches.h"
#include "thread_internal.h"

#include <cassert>
#include <concurrentqueue/concurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>

#include <array>
#include <cstdio>
#include <thread>

namespace guestos::detail {
namespace {

// Executes SP tasks on one dedicated host thread. start_sp_task_thread launches it and waits until
// it is set up; its loop then takes tasks from the queue and hands each to run_sp_task, which
// calls the RSP callback and posts the completion. A null task ends the loop, which is how
// join_sp_task_thread stops it. With the task watch on, two blocks of guest memory are compared
// before and after each task.
constexpr std::uint32_t watch_block_a = 0x800807C0u;
constexpr std::uint32_t watch_block_b = 0x80083900u;
constexpr int watch_words = 12;

std::uint32_t task_runs = 0;
// Never destroyed: an exit() while it runs (Xlib's exit when the display is lost) would otherwise
// destroy a joinable thread, which ends the process through std::terminate.
std::thread& sp_thread = *new std::thread();

void snapshot(const std::uint8_t* rdram, std::array<std::uint32_t, 2 * watch_words>& out) {
    for (int i = 0; i < watch_words; ++i) {
        out[i] = load_u32(rdram, sign_extend_addr(watch_block_a + 4u * i));
        out[watch_words + i] = load_u32(rdram, sign_extend_addr(watch_block_b + 4u * i));
    }
}

std::uint32_t watched_address(int i) {
    // Maps a snapshot index back to its guest address: index 13 is word 1 of the second block,
    // 0x80083904.
    return i < watch_words ? watch_block_a + 4u * i : watch_block_b + 4u * (i - watch_words);
}

void task_thread_func(std::uint8_t* rdram, moodycamel::LightweightSemaphore* ready) {
    set_native_thread_name("SP Task Thread");
    platform::install_thread_signal_stack();
    set_native_thread_priority(1);
    // The semaphore lives on the starter's stack and may be gone once this signal is seen, so the
    // loop below must not touch it.
    ready->signal();
    while (OSTask* task = wait_take_sp_task()) {
        run_sp_task(rdram, task);
        note_work_handled();
    }
}

} // namespace

void run_sp_task(std::uint8_t* rdram, OSTask* task) {
    static const bool task_watch = platform::switch_set(switches::task_watch);
    std::array<std::uint32_t, 2 * watch_words> before{};
    if (task_watch) {
        snapshot(rdram, before);
    }
    const std::uint32_t number = ++task_runs;
    const auto run = rsp_runtime_callbacks().run_task;
    if (run == nullptr || !run(rdram, task)) {
        // A missing callback or a failed task ends the process here, before any completion is
        // posted.
        std::fprintf(stderr, "Failed to execute task type: %u\n", task->type);
        fatal_exit(__FILE__, __LINE__, "task_thread_func", 1);
    }
    if (task_watch) {
        std::array<std::uint32_t, 2 * watch_words> after{};
        snapshot(rdram, after);
        for (int i = 0; i < 2 * watch_words; ++i) {
            if (before[i] != after[i]) {
                std::fprintf(stderr, "[jtn2k][taskwatch] task#%u type=%u CHANGED 0x%08X: %08X -> %08X\n", number,
                             task->type, watched_address(i), before[i], after[i]);
            }
        }
    }
    // Posted after the run and the second snapshot, so the game's reaction to the completion does
    // not show up as a change made by the task.
    send_sp_message();
}

void start_sp_task_thread(std::uint8_t* rdram) {
    moodycamel::LightweightSemaphore ready(0, 10000);
    sp_thread = std::thread(task_thread_func, rdram, &ready);
    // Returning earlier would destroy the semaphore while the new thread still needs it.
    ready.wait();
}

void join_sp_task_thread() {
    if (sp_thread.joinable()) {
        // The null must be queued before the join, since the thread may be blocked waiting for a
        // task.
        post_sp_task(nullptr);
        sp_thread.join();
    }
}

} // namespace guestos::detail
