// Guest timers and the "Timer Thread": a timer record in guest memory names an absolute expiry
// in count units, an interval for periodic timers, and the queue and message to send when it
// expires. Add and remove actions reach the timer thread on a blocking queue; expired timers
// send their message through the external-message path (requeued when the ring is full).
#pragma once

#include <cstdint>
#include <set>
#include <utility>

namespace guestos {

// Field offsets of a guest timer record.
inline constexpr std::uint32_t timer_interval_offset = 8; // u64 count units; 0 = one-shot
inline constexpr std::uint32_t timer_value_offset = 16;   // u64 absolute expiry, count units since start
inline constexpr std::uint32_t timer_queue_offset = 24;   // u32 message-queue address
inline constexpr std::uint32_t timer_message_offset = 28; // u32 message
inline constexpr std::uint32_t timer_record_size = 32;

// Tick: lock-step mode's VI tick (the lock-step VI thread alone posts it).
enum class TimerActionKind : std::uint8_t { Add = 0, Remove = 1, Tick = 2 };

struct TimerAction {
    std::uint32_t timer = 0; // guest address of the timer record
    TimerActionKind kind = TimerActionKind::Add;
};

// The active timers of the timer thread, ordered by value, then by address. The timer thread
// alone uses one; records are read from guest memory, and records that are not usable guest
// memory are ignored.
class TimerSchedule {
public:
    explicit TimerSchedule(std::uint8_t* rdram) : rdram_(rdram) {}

    // Applies one action: an add inserts the timer (once per value and address), a remove
    // erases it.
    void apply(const TimerAction& action);

    bool empty() const { return active_.empty(); }
    std::size_t size() const { return active_.size(); }

    // The host time (platform clock, ns) at which the first timer expires. Not empty().
    std::int64_t first_expiry_ns() const;

    // Sends the first timer's message when it has expired at `now_ns` and re-arms a periodic
    // timer from the guest count now; true when one fired.
    bool fire_first_if_due(std::int64_t now_ns);

private:
    std::uint8_t* rdram_;
    std::set<std::pair<std::uint64_t, std::uint32_t>> active_; // (value, record address)
};

// Posts an action to the timer thread. Any thread; never blocks. False when it could not be
// queued.
bool post_timer_action(const TimerAction& action);

// Lock-step mode: the VI thread's tick for a running timer thread, which fires the timers due at
// the tick's count (the timer thread expires timers nowhere else in that mode); counted as work
// until they are fired. Nothing when the timer thread does not run.
void post_lockstep_timer_tick();

// Starts the timer thread ("Timer Thread", level 3). It runs until the runtime exits or
// stop_timer_thread is called.
void start_timer_thread(std::uint8_t* rdram);

// Ends the timer thread and joins it (shutdown; tests). Safe when it is not running.
void stop_timer_thread();

} // namespace guestos
