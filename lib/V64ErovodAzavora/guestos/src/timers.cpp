// Guest timers: the active-timer schedule and the "Timer Thread" that serves it.
#include "guestos/timers.h"

#include "guestos/external_messages.h"
#include "guestos/guest_clock.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "platform/clock.h"
#include "platform/thread.h"

#include <concurrentqueue/blockingconcurrentqueue.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace guestos {
namespace {

// A record address of 0 in an action only wakes the timer thread to look at its stop flag.
using TimerQueue = moodycamel::BlockingConcurrentQueue<TimerAction>;

void wake_timer_thread();

TimerQueue& timer_queue() {
    static TimerQueue* q = [] {
        add_exit_waker(&wake_timer_thread);
        return new TimerQueue(192);
    }();
    return *q;
}

std::atomic<bool> stop_requested{false};
std::mutex timer_thread_mutex;
// Never destroyed: an exit() while it runs (Xlib's exit when the display is lost) would otherwise
// destroy a joinable thread, which ends the process through std::terminate.
std::thread& timer_thread = *new std::thread();

void wake_timer_thread() {
    timer_queue().enqueue(TimerAction{});
}

bool timer_usable(std::uint32_t t) {
    return t != 0 && (t & 3u) == 0 && guest_range_ok(sign_extend_addr(t), timer_record_size);
}

bool should_stop() {
    return stop_requested.load() || exit_requested();
}

// Lock-step mode: the guest's time moves only at VI ticks, so timers expire only there. Adds and
// removes are applied as they come; a tick action fires every timer due at the tick's count and is
// counted handled only then, so that the runtime does not settle before their messages are out.
void lockstep_timer_loop(TimerQueue& q, TimerSchedule& schedule) {
    TimerAction action;
    while (!should_stop()) {
        q.wait_dequeue(action);
        if (action.kind != TimerActionKind::Tick) {
            schedule.apply(action);
            continue;
        }
        const std::int64_t now = get_clock_start() + ns_from_count(lockstep_ticks() * count_per_vi_tick);
        while (schedule.fire_first_if_due(now)) {
        }
        note_work_handled();
    }
}

void timer_loop(std::uint8_t* rdram) {
    set_native_thread_name("Timer Thread");
    platform::install_thread_signal_stack();
    set_native_thread_priority(3);
    TimerQueue& q = timer_queue();
    TimerSchedule schedule(rdram);
    if (lockstep_mode()) {
        lockstep_timer_loop(q, schedule);
        return;
    }
    TimerAction action;
    while (!should_stop()) {
        while (q.try_dequeue(action)) {
            schedule.apply(action);
        }
        if (should_stop()) {
            break;
        }
        if (schedule.empty()) {
            q.wait_dequeue(action);
            schedule.apply(action);
            continue;
        }
        const std::int64_t remaining_ns = schedule.first_expiry_ns() - platform::current_clock().now_ns();
        if (remaining_ns >= 1000) {
            // Whole milliseconds, truncated, as the wait's timeout (at most an hour per wait).
            const std::int64_t timeout_ms = std::min<std::int64_t>(remaining_ns / 1'000'000, 3'600'000);
            if (q.wait_dequeue_timed(action, timeout_ms * 1000)) {
                schedule.apply(action);
                continue;
            }
        }
        schedule.fire_first_if_due(platform::current_clock().now_ns());
    }
}

} // namespace

void TimerSchedule::apply(const TimerAction& action) {
    if (!timer_usable(action.timer)) {
        return;
    }
    const std::uint64_t value = load_u64(rdram_, sign_extend_addr(action.timer + timer_value_offset));
    if (action.kind == TimerActionKind::Add) {
        active_.emplace(value, action.timer);
        return;
    }
    for (auto it = active_.begin(); it != active_.end(); ++it) {
        if (it->second == action.timer) {
            active_.erase(it);
            return;
        }
    }
}

std::int64_t TimerSchedule::first_expiry_ns() const {
    // Values beyond about six years from the start never come; they must not overflow.
    constexpr std::uint64_t far_future = 1ull << 53;
    const std::uint64_t value = active_.begin()->first;
    if (value >= far_future) {
        return INT64_MAX;
    }
    return get_clock_start() + ns_from_count(value);
}

bool TimerSchedule::fire_first_if_due(std::int64_t now_ns) {
    if (active_.empty() || first_expiry_ns() > now_ns) {
        return false;
    }
    const std::uint32_t t = active_.begin()->second;
    active_.erase(active_.begin());
    const std::uint32_t mq = load_u32(rdram_, sign_extend_addr(t + timer_queue_offset));
    const std::uint32_t message = load_u32(rdram_, sign_extend_addr(t + timer_message_offset));
    const std::uint64_t interval = load_u64(rdram_, sign_extend_addr(t + timer_interval_offset));
    // A periodic timer re-arms from the time it is sent, not from its old expiry; the record is
    // written before the message goes out so that its receiver sees the new value.
    if (interval != 0) {
        // (In lock-step mode the tick's count, without a read's step: only game threads step it.)
        const std::uint64_t now = lockstep_mode() ? lockstep_ticks() * count_per_vi_tick : guest_count();
        const std::uint64_t value = now + interval;
        store_u64(rdram_, sign_extend_addr(t + timer_value_offset), value);
        active_.emplace(value, t);
    }
    enqueue_external_message(mq, message, false, true);
    return true;
}

bool post_timer_action(const TimerAction& action) {
    return timer_queue().enqueue(action);
}

void post_lockstep_timer_tick() {
    std::lock_guard lock(timer_thread_mutex);
    if (!timer_thread.joinable()) {
        return;
    }
    note_work_queued();
    if (!timer_queue().enqueue(TimerAction{0, TimerActionKind::Tick})) {
        note_work_handled();
    }
}

void start_timer_thread(std::uint8_t* rdram) {
    std::lock_guard lock(timer_thread_mutex);
    if (timer_thread.joinable()) {
        return;
    }
    stop_requested.store(false);
    timer_queue();
    timer_thread = std::thread(timer_loop, rdram);
}

void stop_timer_thread() {
    std::lock_guard lock(timer_thread_mutex);
    if (!timer_thread.joinable()) {
        return;
    }
    stop_requested.store(true);
    wake_timer_thread();
    timer_thread.join();
}

} // namespace guestos
