// Messages for guest queues from host threads. Host threads that are not game threads (VI,
// gfx, SP task, timer, save) never touch guest queues: they post a QueuedMessage here, and the
// game threads deliver the waiting messages into the guest rings at the start of every send,
// jam and receive, while the idle thread blocks in wait_for_external_message.
//
// Sections: the record and posting; delivery; activity; statistics and the health report.
#pragma once

#include <cstdint>

namespace guestos {

// --- Posting -------------------------------------------------------------------------------

struct QueuedMessage {
    std::int32_t queue = 0; // guest address of the target message-queue record
    std::int32_t message = 0;
    bool jam = false;      // deliver to the front of the ring
    bool requeue = false;  // a full ring keeps the message for later instead of losing it
    std::int64_t time = 0; // host milliseconds when posted (the platform clock)
};

// How long a requeued message is retried: one posted this many ms ago or longer is dropped.
inline constexpr std::int64_t requeue_limit_ms = 1001;

// Stamps the time and posts a message for guest queue `mq`. Any thread; never blocks. Returns
// false when the host could not queue it (out of memory): the message is then lost.
//   VI retrace, event 6:                      jam false, requeue false
//   SP/DP completion, SI, PI, timer, events:  jam false, requeue true
bool enqueue_external_message(std::uint32_t mq, std::uint32_t message, bool jam, bool requeue);

// --- Delivery (game threads only) -----------------------------------------------------------

// Delivers every waiting message without blocking. Cheap when nothing waits.
void deliver_external_messages(std::uint8_t* rdram);

// Blocks until at least one message waits, then delivers as above. Ends the calling game
// thread (thread_terminated) when the runtime exits.
void wait_for_external_message(std::uint8_t* rdram);

// In lock-step mode, when the idle wait delivered nothing and could only keep messages (their
// rings full), it keeps them aside instead of retrying at once: no game thread can empty those
// rings before the next VI tick, and the runtime counts as settled meanwhile. The lock-step VI
// thread posts them again before each tick (they still expire after requeue_limit_ms of guest
// time). Any thread.
void release_parked_messages();

// --- Activity ------------------------------------------------------------------------------

// Work the runtime's host threads hand each other (external messages, gfx actions, SP tasks)
// is counted once when queued and once when handled; an item counts as handled only after
// whatever its handling queued in turn. Any thread.
void note_work_queued();
void note_work_handled(std::uint64_t items = 1);

// True when the idle thread waits for an external message and every item of work queued so
// far has been handled: no game thread runs or can run until something new is posted (a VI
// tick, a timer, a host thread). A test that drives the VI clock steps from one such point to
// the next. Any thread.
bool runtime_settled();

// Blocks until runtime_settled() holds, the runtime exits, or `timeout_ms` of the host's steady
// clock have passed. Without lock-step mode nothing wakes it before the time-out but the exit
// request: only the lock-step VI thread uses it. Any host thread that is not a game thread.
enum class SettleWait { Settled, Exit, TimedOut };
SettleWait wait_until_settled(std::int64_t timeout_ms);
// How often wait_until_settled has gone to sleep so far (tests: a waiter that has been counted
// sleeps or is about to). Any thread.
std::uint64_t settle_wait_sleeps();

// Forgets work that was queued and never handled (queues emptied by a reset). Only while no
// runtime thread runs.
void forget_unhandled_work();

// --- Statistics -----------------------------------------------------------------------------

struct DeliveryCounters {
    std::uint64_t delivered = 0; // reached their ring (non-blocking drain)
    std::uint64_t requeued = 0;  // kept for a later delivery
    std::uint64_t dropped = 0;   // lost: refused without requeue, or requeued too long
};

// The counters now; take_ also resets them (the health report does). Any thread.
DeliveryCounters delivery_counters();
DeliveryCounters take_delivery_counters();

// Queues the VI thread watches: it notes each post, and every send into a watched queue is
// counted (successes, refusals for a full ring, and the largest post-to-send delay).
enum class WatchedQueue : int { ViRetrace = 0, Event6 = 1 };

struct WatchedQueueStats {
    std::uint32_t sends = 0;
    std::uint32_t refusals = 0;
    std::int64_t max_delay_ms = 0;
};

// Notes that the VI thread is about to post to `mq` at `time_ms`. Any thread.
void watch_queue_post(WatchedQueue which, std::uint32_t mq, std::int64_t time_ms);
// Takes and resets one watched queue's counters. Any thread.
WatchedQueueStats take_watched_queue_stats(WatchedQueue which);
// Counts a send (or refusal) into `mq` when it is watched; the send core calls this.
void count_watched_send(std::uint32_t mq, bool sent);

// Counts one buffer swap (the VI swap routine), reported by the health line.
void note_buffer_swap();

// With JTN_HEALTH_LOG set: once a second prints the delivery statistics line and resets the
// counters. Called by the VI thread on every tick.
void report_health();

// Empties the external queue and resets every statistic (tests; a second start).
void reset_external_messages();

} // namespace guestos
