// Event bindings, completion messages, the action and SP task queues, task routing and the
// pending-event list.
#include "events_internal.h"

#include "guestos/external_messages.h"
#include "guestos/guest_clock.h"
#include "guestos/guest_memory.h"
#include "guestos/runtime_exit.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/switches.h"
#include "switches.h"
#include "thread_internal.h"

#include <concurrentqueue/blockingconcurrentqueue.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace guestos {
namespace {

struct QueueTraits : moodycamel::ConcurrentQueueDefaultTraits {
    // A consumer that finds its queue empty spins at most this many times before it blocks, which
    // limits the processor time an idle event thread uses.
    static const int MAX_SEMA_SPINS = 100;
};

// The initial reservation, not a limit: enqueue allocates further blocks when more items wait, so
// posting neither blocks nor drops at 192.
constexpr std::size_t queue_capacity = 192;

struct EventsState {
    // Guards the four bindings below; dp_completions is atomic and is read without it.
    std::mutex mutex;
    EventBinding sp, si, ai, dp;
    std::atomic<std::uint32_t> dp_completions{0};
    moodycamel::BlockingConcurrentQueue<Action, QueueTraits> actions{queue_capacity};
    moodycamel::BlockingConcurrentQueue<OSTask*, QueueTraits> sp_tasks{queue_capacity};
    // Lock-step mode: graphics tasks posted and run so far, for the submitting thread's wait.
    std::mutex graphics_mutex;
    std::condition_variable graphics_done;
    // Both counts change only under graphics_mutex. A submitter takes its value of graphics_posted
    // as a ticket and waits for graphics_run to reach it.
    std::uint64_t graphics_posted = 0;
    std::uint64_t graphics_run = 0;

    std::mutex pending_mutex;
    struct PendingEvent {
        std::int32_t queue, message;
        std::uint32_t key;
        std::int32_t kind;
    };
    std::vector<PendingEvent> pending;

    std::atomic<bool (*)()> game_started_query{nullptr};
};

// Never destroyed: the event threads may outlive static destruction at exit.
EventsState& state() {
    static EventsState* s = new EventsState();
    return *s;
}

// The pointer leads into shared state, so the caller must hold s.mutex for as long as it uses it.
// Null means that the layer keeps no binding for the event.
EventBinding* slot_for(EventsState& s, std::uint32_t event) {
    switch (event) {
    case event_sp: return &s.sp;
    case event_si: return &s.si;
    case event_ai: return &s.ai;
    case event_dp: return &s.dp;
    default: return nullptr;
    }
}

// The empty lock is needed: a waiter holds the mutex from its test of the exit request until it
// sleeps, so taking the mutex first keeps the notification from falling into that gap and being
// missed.
void wake_graphics_wait() {
    EventsState& s = state();
    { std::lock_guard lock(s.graphics_mutex); }
    s.graphics_done.notify_all();
}

// Lock-step mode: posts a graphics task and waits until the gfx thread has run it (or the runtime
// exits), so that the renderer reads guest memory while no game thread changes it.
void run_graphics_task_in_lockstep(const OSTask& task) {
    // The static initialiser registers the waker once, at the first lock-step task, however many
    // tasks follow.
    static const bool waker_added = [] {
        add_exit_waker(&wake_graphics_wait);
        return true;
    }();
    (void)waker_added;
    EventsState& s = state();
    std::unique_lock lock(s.graphics_mutex);
    // With 3 tasks posted and 3 run, this one becomes number 4 and its wait ends once graphics_run
    // reaches 4.
    const std::uint64_t number = ++s.graphics_posted;
    post_action(SpTaskAction{task});
    // The wait releases the mutex, which note_graphics_task_run needs in order to count the task.
    s.graphics_done.wait(lock, [&] { return s.graphics_run >= number || exit_requested(); });
}

// Queue 0 stands for "not bound" and posts nothing. The message asks to be requeued, so a full
// guest ring delays it instead of losing it at once.
void post_bound(const EventBinding& b) {
    if (b.queue != 0) {
        enqueue_external_message(b.queue, b.message, false, true);
    }
}

} // namespace

// Counted before it is enqueued: in the other order runtime_settled could find both totals equal
// while an action still waits.
void post_action(const Action& action) {
    note_work_queued();
    state().actions.enqueue(action);
}

void post_update_config_action() {
    post_action(UpdateConfigAction{});
}

// For callers that combine os_event_binding_locked with other steps. The mutex is not recursive,
// so its holder must not call the functions here that lock it themselves, such as os_event_binding
// or send_dp_message.
std::mutex& events_mutex() {
    return state().mutex;
}

void set_os_event_message(std::uint32_t event, std::uint32_t queue, std::uint32_t message) {
    EventsState& s = state();
    std::lock_guard lock(s.mutex);
    std::fprintf(stderr, "[jtn][osSetEventMesg] event=%d mq=0x%X msg=0x%X\n", static_cast<int>(event), queue, message);
    // A second call for the same event replaces its binding; an event without a slot is logged and
    // otherwise ignored.
    if (EventBinding* b = slot_for(s, event)) {
        *b = EventBinding{queue, message};
    }
}

// The caller must hold events_mutex. The result is a copy, so it stays valid after the unlock.
EventBinding os_event_binding_locked(std::uint32_t event) {
    const EventBinding* b = slot_for(state(), event);
    return b != nullptr ? *b : EventBinding{};
}

EventBinding os_event_binding(std::uint32_t event) {
    std::lock_guard lock(state().mutex);
    return os_event_binding_locked(event);
}

void send_sp_message() {
    EventsState& s = state();
    std::lock_guard lock(s.mutex);
    post_bound(s.sp);
}

void send_dp_message() {
    EventsState& s = state();
    std::lock_guard lock(s.mutex);
    // Counted even when no queue is bound, and before the post, so a game thread that receives the
    // message already finds the completion counted.
    s.dp_completions.fetch_add(1);
    post_bound(s.dp);
}

// Works on a copy of the binding and posts after the mutex is released, unlike the SP and DP
// messages, which are posted under it.
void send_si_message() {
    post_bound(os_event_binding(event_si));
}

std::uint32_t dp_completion_count() {
    return state().dp_completions.load();
}

void submit_rsp_task(std::uint8_t* rdram, std::uint32_t task_vram) {
    const std::int64_t addr = sign_extend_addr(task_vram);
    // The whole record must lie in guest memory and start on a 4-byte boundary: an address ending
    // in 2 gives 2 for the mask and is refused before anything is read.
    if ((task_vram & 3) != 0 || !guest_range_ok(addr, sizeof(OSTask))) {
        std::fprintf(stderr, "[jtn][sp] ignoring task record outside guest memory at 0x%08X\n", task_vram);
        return;
    }
    auto* task = reinterpret_cast<OSTask*>(rdram + host_offset(addr));
    if (lockstep_mode()) {
        // The task runs while its game thread waits: nothing else changes guest memory meanwhile.
        if (task->type == os_task_type_graphics) {
            run_graphics_task_in_lockstep(*task);
        } else {
            detail::run_sp_task(rdram, task);
        }
        return;
    }
    if (task->type == os_task_type_graphics) {
        // The action carries a copy of the record, so the game may reuse its own at once. The
        // branch below queues only the address, so there the record must stay intact until the SP
        // task thread has read it.
        post_action(SpTaskAction{*task});
    } else {
        detail::post_sp_task(task);
    }
}

namespace detail {
void note_graphics_task_run() {
    EventsState& s = state();
    {
        std::lock_guard lock(s.graphics_mutex);
        ++s.graphics_run;
    }
    // Several game threads may wait for different tickets, so all are woken and each tests its own
    // number.
    s.graphics_done.notify_all();
}
} // namespace detail

// The event stays listed until flush_pending_events is called with the same key and kind, or until
// reset_events. The gfx thread uses a task's data_ptr as the key.
void add_pending_event(std::int32_t queue, std::int32_t message, std::uint32_t key, std::int32_t kind) {
    EventsState& s = state();
    std::lock_guard lock(s.pending_mutex);
    s.pending.push_back({queue, message, key, kind});
}

void flush_pending_events(std::uint32_t key, std::int32_t kind) {
    EventsState& s = state();
    std::lock_guard lock(s.pending_mutex);
    // The predicate posts each match and has it erased in the same pass. With (key 5, kind 0) and
    // (key 5, kind 1) listed, a flush of key 5, kind 0 posts the first and keeps the second; equal
    // entries are each posted.
    std::erase_if(s.pending, [&](const EventsState::PendingEvent& e) {
        if (e.key != key || e.kind != kind) {
            return false;
        }
        enqueue_external_message(static_cast<std::uint32_t>(e.queue), static_cast<std::uint32_t>(e.message), false,
                                 true);
        return true;
    });
}

void set_game_started_query(bool (*query)()) {
    state().game_started_query.store(query);
}

bool game_started() {
    bool (*query)() = state().game_started_query.load();
    // Without a registered query the game counts as not started.
    return query != nullptr && query();
}

void reset_events() {
    EventsState& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.sp = s.si = s.ai = s.dp = EventBinding{};
    }
    s.dp_completions = 0;
    {
        std::lock_guard lock(s.graphics_mutex);
        // Both go back together: with only graphics_posted cleared and graphics_run at 5, the next
        // ticket, 1, would count as run before its task started.
        s.graphics_posted = s.graphics_run = 0;
    }
    Action a;
    while (s.actions.try_dequeue(a)) {
    }
    OSTask* t = nullptr;
    while (s.sp_tasks.try_dequeue(t)) {
    }
    {
        std::lock_guard lock(s.pending_mutex);
        s.pending.clear();
    }
    // Comes after the draining: the discarded items were counted as queued but will never be
    // handled, and runtime_settled would otherwise stay false.
    forget_unhandled_work();
}

namespace detail {

bool try_take_action(Action& out) {
    return state().actions.try_dequeue(out);
}

bool wait_take_action(Action& out, std::int64_t timeout_us) {
    return state().actions.wait_dequeue_timed(out, timeout_us);
}

void post_sp_task(OSTask* task) {
    note_work_queued();
    state().sp_tasks.enqueue(task);
}

bool try_take_sp_task(OSTask*& out) {
    return state().sp_tasks.try_dequeue(out);
}

OSTask* wait_take_sp_task() {
    OSTask* task = nullptr;
    state().sp_tasks.wait_dequeue(task);
    return task;
}

double now_ms() {
    // Keeps the fraction: 1,500,000 ns gives 1.5.
    return static_cast<double>(platform::current_clock().now_ns()) / 1.0e6;
}

bool present_lum_enabled() {
    static const bool enabled = platform::switch_set(switches::present_luminance);
    return enabled;
}

// After one failed open each later call returns at once, so the error is printed a single time.
void CsvLog::line(const char* format, ...) {
    if (failed_) {
        return;
    }
    if (file_ == nullptr) {
        std::string problem;
        file_ = platform::open_diagnostic_file(name_, platform::FileMode::text, &problem);
        if (file_ == nullptr) {
            failed_ = true;
            std::fprintf(stderr, "[jtn] cannot open %s (%s)\n", name_, problem.c_str());
            return;
        }
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
    // Flushed per line, so the lines written so far reach the file even if the process ends
    // abruptly.
    std::fflush(file_);
}

} // namespace detail
} // namespace guestos
