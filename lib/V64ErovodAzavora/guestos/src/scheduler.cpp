// The scheduler: choosing the next thread (with the starvation valve), switching by semaphore
// hand-over, yielding to higher priorities, and the ownership check on waking.
#include "thread_internal.h"

#include "guestos/guest_clock.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "platform/clock.h"
#include "platform/switches.h"
#include "switches.h"

#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace guestos {
namespace {

// Only the thread that runs guest code writes the entry times, and the hand-off orders one such
// thread after the next; so that thread finds, reads and renews entries without the mutex, which
// keeps it off every switch. Adding an entry, clearing, and reads from other threads take it.
//
// That thread also keeps a small direct-mapped memo of the entries it found: a map lookup
// divides by the bucket count, and a switch looks up two entries. The entries are map nodes,
// whose addresses stand until the map is cleared, which clears the memo too.
struct EntryTimes {
    struct Memo {
        std::uint32_t t = 0;
        std::atomic<std::int64_t>* time = nullptr;
    };
    static constexpr std::size_t memo_size = 8;

    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::atomic<std::int64_t>> times;
    std::array<Memo, memo_size> memo{};
};

EntryTimes& entry_times() {
    static EntryTimes* e = new EntryTimes();
    return *e;
}

EntryTimes::Memo& memo_slot(EntryTimes& e, std::uint32_t t) {
    return e.memo[(t * 0x9E3779B1u) >> 29];
}

// t's entry time cell, or null when t never entered the run queue. Running thread only.
std::atomic<std::int64_t>* find_entry_time(EntryTimes& e, std::uint32_t t) {
    EntryTimes::Memo& m = memo_slot(e, t);
    if (m.time != nullptr && m.t == t) {
        return m.time;
    }
    auto it = e.times.find(t);
    if (it == e.times.end()) {
        return nullptr;
    }
    m = EntryTimes::Memo{t, &it->second};
    return m.time;
}

// The boosted thread and its deadline; touched only by the running game thread.
std::uint32_t boosted_thread = 0;
std::int64_t boost_deadline_ms = 0;
unsigned valve_fires = 0;
unsigned sched_log_calls = 0;

thread_local std::uint32_t wake_hint = 0;

void prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    static_cast<void>(p);
#endif
}

void prefetch_guest(const std::uint8_t* rdram, std::uint32_t addr) {
    if (addr != 0) {
        prefetch(rdram + host_offset(sign_extend_addr(addr)));
    }
}

// The thread that ran before this one wrote this thread's record and the run queue head (taking
// it out of a queue and the run queue), and usually the message queue this one waited on. From
// another core those lines would come over one after another as the code reaches each; asked
// for together, their transfers overlap.
// The thread that resumed this one is asked for too: waking the next waiter of a queue, or
// putting it back in the run queue, writes its record.
void prefetch_after_wake(const std::uint8_t* rdram, const UltraThreadContext* context) {
    prefetch_guest(rdram, this_thread());
    prefetch(detail::run_queue_head_location());
    prefetch_guest(rdram, wake_hint);
    prefetch_guest(rdram, context->handed_by.load(std::memory_order_relaxed));
    wake_hint = 0;
}

// Posts `target`'s resume semaphore, noting the calling guest thread as the one that resumed it.
void hand_over(UltraThreadContext* target) {
    target->handed_by.store(this_thread(), std::memory_order_relaxed);
    target->resume.signal();
}

void sched_log(const std::uint8_t* rdram) {
    static const bool enabled = platform::switch_set(switches::scheduler_log);
    if (!enabled) {
        return;
    }
    const unsigned call = sched_log_calls++;
    if (call % 512 != 0) {
        return;
    }
    std::fprintf(stderr, "[jtn2k][sched] self=0x%08X queue:", this_thread());
    std::uint32_t t = run_queue_head();
    for (int i = 0; i < 16 && thread_record_valid(t); ++i) {
        std::fprintf(stderr, " id=%d pri=%d @0x%08X", thread_id(rdram, t), thread_priority(rdram, t), t);
        t = thread_next(rdram, t);
    }
    std::fprintf(stderr, "\n");
}

// Picks and unlinks the next thread to run; 0 when the run queue is empty.
std::uint32_t choose_next(std::uint8_t* rdram) {
    const std::uint32_t head = run_queue_head();
    if (!thread_record_valid(head)) {
        set_run_queue_head(0);
        return 0;
    }
    const std::int64_t now = host_time_ms();
    EntryTimes& times = entry_times();

    const std::int32_t head_priority = thread_priority(rdram, head);
    const std::atomic<std::int64_t>* head_found = find_entry_time(times, head);
    const std::int64_t head_time = head_found != nullptr ? head_found->load(std::memory_order_relaxed) : 0;
    if (head_priority != 0 && head_found != nullptr && now - head_time > starvation_limit_ms) {
        thread_queue_pop(rdram, run_queue);
        boosted_thread = head;
        boost_deadline_ms = now + starvation_boost_ms;
        std::fprintf(stderr,
                     "[jtn2k][sched] STARVATION valve (HEAD): thread id=%d pri=%d @0x%08X queued %lld ms unpopped; "
                     "boosting %lld ms\n",
                     thread_id(rdram, head), head_priority, head, static_cast<long long>(now - head_time),
                     static_cast<long long>(starvation_boost_ms));
        return head;
    }

    std::uint32_t prev = head;
    std::uint32_t cur = thread_next(rdram, head);
    for (int steps = 0; thread_record_valid(cur) && steps < max_thread_queue_length; ++steps) {
        const std::int32_t priority = thread_priority(rdram, cur);
        const std::atomic<std::int64_t>* found = find_entry_time(times, cur);
        const std::int64_t time = found != nullptr ? found->load(std::memory_order_relaxed) : 0;
        if (priority > 0 && found != nullptr && time < now - starvation_limit_ms) {
            const std::uint32_t next = thread_next(rdram, cur);
            set_thread_next(rdram, prev, thread_record_valid(next) ? next : 0);
            set_thread_queue_word(rdram, cur, 0);
            boosted_thread = cur;
            boost_deadline_ms = now + starvation_boost_ms;
            const unsigned old = valve_fires++;
            if (old % 32 == 0) {
                std::fprintf(stderr,
                             "[jtn2k][sched] STARVATION valve (fire %u): running thread id=%d pri=%d @0x%08X (queued "
                             "%lld ms behind higher-priority loop; boosting %lld ms)\n",
                             valve_fires, thread_id(rdram, cur), priority, cur, static_cast<long long>(now - time),
                             static_cast<long long>(starvation_boost_ms));
            }
            return cur;
        }
        prev = cur;
        cur = thread_next(rdram, cur);
    }
    return thread_queue_pop(rdram, run_queue);
}

} // namespace

std::int64_t host_time_ms() {
    if (lockstep_mode()) {
        // The guest's time: the starvation valve and the requeue limit count VI ticks, so that
        // a slow host (a renderer's first frame, say) does not change which thread runs.
        return static_cast<std::int64_t>(lockstep_ticks() * 1000 / 60);
    }
    // Whole milliseconds against a 50 ms valve: the coarse reading's lag of a timer tick does
    // not matter, and it keeps the clock's cost off the switch.
    return platform::current_clock().now_coarse_ns() / 1'000'000;
}

void note_run_queue_entry(std::uint32_t t, std::int64_t ms) {
    EntryTimes& e = entry_times();
    if (std::atomic<std::int64_t>* time = find_entry_time(e, t)) {
        time->store(ms, std::memory_order_relaxed);
        return;
    }
    std::lock_guard lock(e.mutex);
    e.times.try_emplace(t, ms);
}

std::optional<std::int64_t> run_queue_entry_time(std::uint32_t t) {
    EntryTimes& e = entry_times();
    std::lock_guard lock(e.mutex);
    auto it = e.times.find(t);
    if (it == e.times.end()) {
        return std::nullopt;
    }
    return it->second.load(std::memory_order_relaxed);
}

bool is_thread_boosted(std::uint32_t t) {
    return t != 0 && t == boosted_thread && host_time_ms() < boost_deadline_ms;
}

namespace {

// is_thread_boosted for the running game thread, which also forgets a boost that has run out,
// so that the thread does not read the clock on every later yield.
bool running_thread_boosted(std::uint32_t self) {
    if (self == 0 || self != boosted_thread) {
        return false;
    }
    if (host_time_ms() < boost_deadline_ms) {
        return true;
    }
    boosted_thread = 0;
    return false;
}

} // namespace

void reset_scheduler_state() {
    set_run_queue_head(0);
    {
        EntryTimes& e = entry_times();
        std::lock_guard lock(e.mutex);
        e.times.clear();
        e.memo.fill(EntryTimes::Memo{});
    }
    boosted_thread = 0;
    boost_deadline_ms = 0;
    valve_fires = 0;
    sched_log_calls = 0;
    detail::reset_registry();
}

void run_next_thread(std::uint8_t* rdram) {
    detail::memory_watch_check(rdram, "pop");
    sched_log(rdram);
    for (;;) {
        const std::uint32_t next = choose_next(rdram);
        if (next == 0) {
            if (exit_requested()) {
                return;
            }
            throw std::runtime_error("No threads left to run!\n");
        }
        if (UltraThreadContext* context = lookup_thread_context(rdram, next)) {
            hand_over(context);
            return;
        }
        std::fprintf(stderr,
                     "[jtn2k][thread] queued thread id=%d (0x%08X) has NULL context and no host record — dropping\n",
                     thread_id(rdram, next), next);
    }
}

void wait_for_resumed(std::uint8_t* rdram, UltraThreadContext* context) {
    if (!exit_requested()) {
        context->resume.wait();
    }
    prefetch_after_wake(rdram, context);
    if (exit_requested()) {
        throw thread_terminated();
    }
    if (lookup_thread_context(rdram, this_thread()) != context) {
        destroy_thread(rdram, 0);
    }
}

void yield_self(std::uint8_t* rdram) {
    const std::uint32_t self = this_thread();
    UltraThreadContext* context = lookup_thread_context(rdram, self);
    if (context != nullptr) {
        run_next_thread(rdram);
        wait_for_resumed(rdram, context);
        return;
    }
    std::fprintf(stderr,
                 "[jtn2k][thread] yielding thread id=%d self=0x%08X has NULL context and no host record — parking "
                 "forever\n",
                 detail::id_for_message(rdram, self), self);
    detail::dump_thread_record(rdram, self);
    run_next_thread(rdram);
    detail::park_forever();
}

void resume_thread_and_wait(std::uint8_t* rdram, std::uint32_t t) {
    const std::uint32_t self = this_thread();
    UltraThreadContext* own = lookup_thread_context(rdram, self);
    UltraThreadContext* target = lookup_thread_context(rdram, t);
    if (target != nullptr) {
        hand_over(target);
    } else {
        std::fprintf(stderr, "[jtn2k][thread] resume of destroyed thread id=%d — skipped\n",
                     detail::id_for_message(rdram, t));
    }
    if (own == nullptr) {
        std::fprintf(stderr,
                     "[jtn2k][thread] resuming-and-waiting thread id=%d self=0x%08X has NULL context and no host "
                     "record — parking forever\n",
                     detail::id_for_message(rdram, self), self);
        detail::dump_thread_record(rdram, self);
        detail::park_forever();
    }
    wait_for_resumed(rdram, own);
}

void enqueue_runnable_thread(std::uint8_t* rdram, std::uint32_t t) {
    detail::memory_watch_check(rdram, "sched");
    if (!thread_record_valid(t)) {
        return;
    }
    thread_queue_insert(rdram, run_queue, t);
    set_thread_state(rdram, t, 1);
}

void end_thread_if_exiting() {
    if (exit_requested() && is_game_side_thread()) {
        throw thread_terminated();
    }
}

void yield_to_higher_priority(std::uint8_t* rdram) {
    // Every send, jam, receive, start and priority change passes here, polling ones included.
    end_thread_if_exiting();
    detail::memory_watch_check(rdram, "sched");
    const std::uint32_t self = this_thread();
    // Only a game thread can step aside; the runtime-starting thread has no record to queue.
    if (!thread_record_valid(self) || running_thread_boosted(self) || thread_queue_empty(rdram, run_queue)) {
        return;
    }
    const std::uint32_t first = thread_queue_peek(rdram, run_queue);
    if (!thread_record_valid(first) || thread_priority(rdram, first) <= thread_priority(rdram, self)) {
        return;
    }
    thread_queue_pop(rdram, run_queue);
    enqueue_runnable_thread(rdram, self);
    resume_thread_and_wait(rdram, first);
}

namespace detail {

void set_wake_hint(std::uint32_t record) {
    wake_hint = record;
}

void park_forever() {
    wait_for_exit();
    throw thread_terminated();
}

} // namespace detail

} // namespace guestos
