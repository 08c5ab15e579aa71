// The external-message queue: posting from any host thread, delivery into guest rings by the
// running game thread, and the delivery statistics with the health report.
#include "guestos/external_messages.h"

#include "guestos/guest_clock.h"
#include "guestos/message_queue.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "platform/switches.h"
#include "switches.h"
#include "thread_internal.h"

#include <concurrentqueue/blockingconcurrentqueue.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace guestos {
namespace {

// The queue's semaphore spins 100 times before it blocks.
struct ExternalQueueTraits : moodycamel::ConcurrentQueueDefaultTraits {
    static const int MAX_SEMA_SPINS = 100;
};

using ExternalQueue = moodycamel::BlockingConcurrentQueue<QueuedMessage, ExternalQueueTraits>;

// Declared early because external_queue registers it as a waker, while its body needs
// external_queue.
void wake_idle_wait();

// Never destroyed: host threads may post while the process ends.
ExternalQueue& external_queue() {
    static ExternalQueue* q = [] {
        add_exit_waker(&wake_idle_wait);
        return new ExternalQueue(192);
    }();
    return *q;
}

// A message for queue 0 is never delivered: it only wakes a waiting idle thread.
void wake_idle_wait() {
    // Counted like a real message, because the receiving side includes queue 0 entries in the
    // number it reports as handled.
    note_work_queued();
    external_queue().enqueue(QueuedMessage{});
}

struct Activity {
    // Running totals that only grow; work is outstanding while handled lags behind queued.
    // forget_unhandled_work evens them out after a reset.
    std::atomic<std::uint64_t> queued{0};
    std::atomic<std::uint64_t> handled{0};
    std::atomic<bool> idle_waiting{false};
    // Moves after every change that may settle the runtime (lock-step mode only), so that
    // wait_until_settled sleeps instead of polling.
    std::mutex settle_mutex;
    std::condition_variable settle_changed;
    // Changes only under settle_mutex; a waiter compares it with the value it saw to tell a real
    // change from a spurious wake-up.
    std::uint64_t settle_epoch = 0;
    std::atomic<std::uint64_t> settle_sleeps{0};
};

Activity& activity() {
    static Activity* a = new Activity();
    return *a;
}

void wake_settle_wait() {
    Activity& a = activity();
    {
        std::lock_guard lock(a.settle_mutex);
        ++a.settle_epoch;
    }
    a.settle_changed.notify_all();
}

// Outside lock-step mode the mutex and the notification are skipped, which keeps normal delivery
// cheap.
void note_settle_change() {
    if (lockstep_mode()) {
        wake_settle_wait();
    }
}

// Key 0 marks a free slot. Once claimed, a slot keeps its key until reset_external_messages;
// reports clear only the count.
struct KeySlot {
    std::atomic<std::uint64_t> key{0};
    std::atomic<std::uint32_t> count{0};
};

// Counts without a lock: the first slot that holds the key, or the first free one, takes it. When
// all slots hold other keys, the new key is not counted, so the tables cover only the first few
// distinct messages.
template <std::size_t N> void count_key(std::array<KeySlot, N>& table, std::uint64_t key) {
    for (KeySlot& slot : table) {
        std::uint64_t held = slot.key.load();
        if (held == 0) {
            // A failed exchange loads the winner's key into held. If another thread has just
            // claimed the slot for the same key, the count belongs here too; if for a different
            // key, the search moves on.
            if (slot.key.compare_exchange_strong(held, key) || held == key) {
                slot.count.fetch_add(1);
                return;
            }
            continue;
        }
        if (held == key) {
            slot.count.fetch_add(1);
            return;
        }
    }
}

struct Stats {
    std::atomic<std::uint64_t> delivered{0};
    std::atomic<std::uint64_t> requeued{0};
    std::atomic<std::uint64_t> dropped{0};
    std::array<KeySlot, 4> requeue_table;
    std::array<KeySlot, 8> delivery_table;
    std::atomic<std::uint32_t> buffer_swaps{0};
};

Stats& stats() {
    static Stats* s = new Stats();
    return *s;
}

// One watched guest queue; mq 0 means that the slot watches nothing.
struct Watched {
    std::atomic<std::uint32_t> mq{0};
    std::atomic<std::int64_t> post_ms{0};
    std::atomic<std::uint32_t> sends{0};
    std::atomic<std::uint32_t> refusals{0};
    std::atomic<std::int64_t> max_delay_ms{0};
};

std::array<Watched, 2>& watched() {
    static auto* w = new std::array<Watched, 2>();
    return *w;
}

std::uint64_t key_of(const QueuedMessage& m) {
    // Queue in the upper half, message in the lower: queue 0x80001000 with message 5 gives
    // 0x8000100000000005. The unsigned casts stop a negative value's sign bits from spilling into
    // the other half.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m.queue)) << 32) |
           static_cast<std::uint32_t>(m.message);
}

std::int64_t now_ms() {
    return host_time_ms();
}

bool deliver_one(std::uint8_t* rdram, const QueuedMessage& m) {
    return do_send(rdram, static_cast<std::uint32_t>(m.queue), static_cast<std::uint32_t>(m.message), m.jam, false);
}

// Posts kept messages again, behind everything posted meanwhile.
void repost(std::vector<QueuedMessage>& kept) {
    stats().requeued.fetch_add(kept.size());
    for (const QueuedMessage& m : kept) {
        // Each kept message is counted as new work, so callers must repost before they report
        // their taken items as handled. With 3 taken and 1 kept, queued goes from 3 to 4 and
        // handled to 3, and the runtime does not look settled in between.
        note_work_queued();
        // The message keeps its first posting time, so its age grows across retries and it cannot
        // circulate for ever.
        external_queue().enqueue(m);
    }
    kept.clear();
}

// One refused message: kept for later while young enough and requeued, else lost.
void refused(const QueuedMessage& m, std::int64_t threshold, std::vector<QueuedMessage>& kept) {
    Stats& s = stats();
    // With a threshold of 850, a message from 900 is kept; one from exactly 850, or one that did
    // not ask for requeueing, is counted as dropped.
    if (m.requeue && m.time > threshold) {
        kept.push_back(m);
        count_key(s.requeue_table, key_of(m));
    } else {
        s.dropped.fetch_add(1);
    }
}

// Scratch space per thread: its capacity is reused between calls, and no lock is needed.
thread_local std::vector<QueuedMessage> kept_messages;

// Lock-step mode: messages the idle thread could only keep (their rings full while no game thread
// can run) wait here for the next VI tick, so that they do not keep the runtime from settling.
struct Parked {
    std::mutex mutex;
    std::vector<QueuedMessage> messages;
};

Parked& parked() {
    static Parked* p = new Parked();
    return *p;
}

} // namespace

bool enqueue_external_message(std::uint32_t mq, std::uint32_t message, bool jam, bool requeue) {
    QueuedMessage m;
    m.queue = static_cast<std::int32_t>(mq);
    m.message = static_cast<std::int32_t>(message);
    m.jam = jam;
    m.requeue = requeue;
    m.time = now_ms();
    note_work_queued();
    // The enqueue fails only when memory runs out; the count made above is then balanced, so that
    // the runtime can still settle.
    if (!external_queue().enqueue(m)) {
        note_work_handled();
        return false;
    }
    return true;
}

void deliver_external_messages(std::uint8_t* rdram) {
    ExternalQueue& q = external_queue();
    if (q.size_approx() == 0) {
        return;
    }
    const std::int64_t threshold = now_ms() - requeue_limit_ms;
    std::vector<QueuedMessage>& kept = kept_messages;
    kept.clear();
    Stats& s = stats();
    QueuedMessage m;
    std::uint64_t taken = 0;
    // Refused messages go to a separate list, not straight back into the queue; otherwise a full
    // guest ring would keep this loop running.
    while (q.try_dequeue(m)) {
        ++taken;
        if (m.queue == 0) {
            continue;
        }
        if (deliver_one(rdram, m)) {
            s.delivered.fetch_add(1);
            count_key(s.delivery_table, key_of(m));
        } else {
            refused(m, threshold, kept);
        }
    }
    // Reposting must precede the handled count, see repost.
    repost(kept);
    note_work_handled(taken);
}

void wait_for_external_message(std::uint8_t* rdram) {
    ExternalQueue& q = external_queue();
    std::vector<QueuedMessage>& kept = kept_messages;
    kept.clear();
    QueuedMessage m;
    if (!exit_requested()) {
        Activity& a = activity();
        // Raised before the wait, since runtime_settled needs it; the settle wait is notified so
        // that it tests again.
        a.idle_waiting.store(true);
        note_settle_change();
        q.wait_dequeue(m);
        a.idle_waiting.store(false);
    }
    // Tested again after the wait, because the exit's waker ends it with an empty message. The
    // throw leaves before anything is delivered.
    if (exit_requested()) {
        throw thread_terminated();
    }
    const std::int64_t threshold = now_ms() - requeue_limit_ms;
    Stats& s = stats();
    bool delivered = false;
    std::uint64_t taken = 0;
    // The first message is already in hand, so the body runs before the first dequeue. A
    // "continue" here jumps to the loop condition, which fetches the next message.
    do {
        ++taken;
        if (m.queue == 0) {
            continue;
        }
        if (deliver_one(rdram, m)) {
            count_key(s.delivery_table, key_of(m));
            delivered = true;
        } else {
            refused(m, threshold, kept);
        }
    } while (q.try_dequeue(m));
    const bool any_kept = !kept.empty();
    // Reposting in this case would wake the idle thread again at once with the same full rings.
    // Parked messages are reported as handled without being queued anew, so the totals can meet.
    if (!delivered && any_kept && lockstep_mode()) {
        stats().requeued.fetch_add(kept.size());
        {
            Parked& p = parked();
            std::lock_guard lock(p.mutex);
            p.messages.insert(p.messages.end(), kept.begin(), kept.end());
        }
        kept.clear();
        note_work_handled(taken);
        return;
    }
    repost(kept);
    note_work_handled(taken);
    if (!delivered && any_kept) {
        // Only refused messages went round, so a short pause keeps this thread from spinning on
        // them until a ring has room.
        sleep_ms(1);
    }
}

void release_parked_messages() {
    std::vector<QueuedMessage> messages;
    {
        Parked& p = parked();
        std::lock_guard lock(p.mutex);
        // Swapped out under the lock and posted after it, so the mutex is held only briefly and
        // messages parked meanwhile wait for the next release.
        messages.swap(p.messages);
    }
    for (const QueuedMessage& m : messages) {
        note_work_queued();
        external_queue().enqueue(m);
    }
}

void note_work_queued() {
    activity().queued.fetch_add(1);
}

// Call it only when the work is finished, as the totals may then meet and release
// wait_until_settled.
void note_work_handled(std::uint64_t items) {
    activity().handled.fetch_add(items);
    note_settle_change();
}

bool runtime_settled() {
    // Handled first: a count that catches up with the queued one after this read only makes
    // the answer false, never wrongly true. The idle thread clears its flag before it delivers.
    Activity& a = activity();
    const std::uint64_t handled = a.handled.load();
    const bool waiting = a.idle_waiting.load();
    // With 7 queued and 6 handled the answer is false even while the idle thread waits.
    return waiting && handled == a.queued.load();
}

SettleWait wait_until_settled(std::int64_t timeout_ms) {
    static const bool waker_added = [] {
        add_exit_waker(&wake_settle_wait);
        return true;
    }();
    (void)waker_added;
    Activity& a = activity();
    // Fixed once, so repeated wake-ups do not extend the time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock lock(a.settle_mutex);
    for (;;) {
        // Tested first, so an exit takes precedence over a settled runtime.
        if (exit_requested()) {
            return SettleWait::Exit;
        }
        if (runtime_settled()) {
            return SettleWait::Settled;
        }
        const std::uint64_t seen = a.settle_epoch;
        a.settle_sleeps.fetch_add(1);
        // The mutex is held from the test above until the sleep. A change reported in between must
        // wait for it, then moves the epoch past "seen" and ends the sleep.
        if (!a.settle_changed.wait_until(lock, deadline, [&] { return a.settle_epoch != seen; })) {
            return SettleWait::TimedOut;
        }
    }
}

std::uint64_t settle_wait_sleeps() {
    return activity().settle_sleeps.load();
}

// Treats all counted work as done: 12 queued and 9 handled becomes 12 and 12. The queues should be
// drained first, or items still waiting would go unnoticed by runtime_settled.
void forget_unhandled_work() {
    Activity& a = activity();
    a.handled.store(a.queued.load());
    a.idle_waiting.store(false);
}

DeliveryCounters delivery_counters() {
    Stats& s = stats();
    return DeliveryCounters{s.delivered.load(), s.requeued.load(), s.dropped.load()};
}

DeliveryCounters take_delivery_counters() {
    Stats& s = stats();
    // Each exchange reads and clears in one step, so no increment is lost between reports; the
    // three together are not one snapshot.
    return DeliveryCounters{s.delivered.exchange(0), s.requeued.exchange(0), s.dropped.exchange(0)};
}

void watch_queue_post(WatchedQueue which, std::uint32_t mq, std::int64_t time_ms) {
    // The enumerator's value is the index, so it must be 0 or 1.
    Watched& w = watched()[static_cast<int>(which)];
    w.mq.store(mq);
    w.post_ms.store(time_ms);
}

WatchedQueueStats take_watched_queue_stats(WatchedQueue which) {
    Watched& w = watched()[static_cast<int>(which)];
    // Clears the figures only; the slot goes on watching the same queue.
    return WatchedQueueStats{w.sends.exchange(0), w.refusals.exchange(0), w.max_delay_ms.exchange(0)};
}

void count_watched_send(std::uint32_t mq, bool sent) {
    if (mq == 0) {
        return;
    }
    for (Watched& w : watched()) {
        if (w.mq.load(std::memory_order_relaxed) != mq) {
            // The search goes on after a match too, since both slots may watch the same queue.
            continue;
        }
        if (!sent) {
            w.refusals.fetch_add(1);
            continue;
        }
        w.sends.fetch_add(1);
        const std::int64_t delay = now_ms() - w.post_ms.load();
        std::int64_t best = w.max_delay_ms.load();
        // Raises the maximum without a lock. A failed exchange reloads best: with a delay of 12
        // and a best of 8, another thread's 15 ends the loop and stays.
        while (delay > best && !w.max_delay_ms.compare_exchange_weak(best, delay)) {
        }
    }
}

void note_buffer_swap() {
    stats().buffer_swaps.fetch_add(1);
}

void report_health() {
    static const bool enabled = platform::switch_set(switches::health_log);
    if (!enabled) {
        return;
    }
    static std::atomic<std::int64_t> last_ms{-1};
    const std::int64_t now = now_ms();
    std::int64_t last = last_ms.load();
    // The first call only starts the interval and prints nothing.
    if (last < 0) {
        last_ms.store(now);
        return;
    }
    // Several threads may arrive together after the second has passed; the exchange lets one of
    // them report and sends the others back.
    if (now - last < 1000 || !last_ms.compare_exchange_strong(last, now)) {
        return;
    }
    Stats& s = stats();
    std::string suffix;
    // Large enough for the longest entry, which is 40 characters with two 8-digit addresses and a
    // 10-digit count.
    char part[96];
    for (KeySlot& slot : s.requeue_table) {
        const std::uint64_t key = slot.key.load();
        if (key != 0) {
            const std::uint32_t count = slot.count.exchange(0);
            if (count != 0) {
                std::snprintf(part, sizeof(part), " mq=0x%X/msg=0x%X:%u", static_cast<std::uint32_t>(key >> 32),
                              static_cast<std::uint32_t>(key), count);
                suffix += part;
            }
        }
    }
    for (KeySlot& slot : s.delivery_table) {
        const std::uint64_t key = slot.key.load();
        if (key != 0) {
            std::snprintf(part, sizeof(part), " del[0x%X/0x%X]:%u", static_cast<std::uint32_t>(key >> 32),
                          static_cast<std::uint32_t>(key), slot.count.exchange(0));
            suffix += part;
        }
    }
    if (suffix.size() > 255) {
        // Limits the line's length; the last entry may be cut in the middle.
        suffix.resize(255);
    }
    const DeliveryCounters c = take_delivery_counters();
    const std::uint32_t swaps = s.buffer_swaps.exchange(0);
    const std::size_t waiting = external_queue().size_approx();
    std::fprintf(stderr, "[jtn][health] vis/s=%d ext=%zu rq/s=%d del/s=%d drop/s=%d%s\n", static_cast<int>(swaps),
                 waiting, static_cast<int>(c.requeued), static_cast<int>(c.delivered), static_cast<int>(c.dropped),
                 suffix.c_str());
}

void reset_external_messages() {
    ExternalQueue& q = external_queue();
    QueuedMessage m;
    while (q.try_dequeue(m)) {
    }
    {
        Parked& p = parked();
        std::lock_guard lock(p.mutex);
        p.messages.clear();
    }
    // Follows the draining of the queue and the parked list, whose messages will not be handled
    // any more.
    forget_unhandled_work();
    Stats& s = stats();
    // Called for its clearing effect; the returned values are not needed.
    take_delivery_counters();
    for (KeySlot& slot : s.requeue_table) {
        slot.key.store(0);
        slot.count.store(0);
    }
    for (KeySlot& slot : s.delivery_table) {
        slot.key.store(0);
        slot.count.store(0);
    }
    s.buffer_swaps.store(0);
    for (Watched& w : watched()) {
        w.mq.store(0);
        w.sends.store(0);
        w.refusals.store(0);
        w.max_delay_ms.store(0);
    }
}

} // namespace guestos
