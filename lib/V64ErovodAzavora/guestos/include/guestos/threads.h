// Guest threads on host threads, scheduled by guest priority: exactly one game host thread
// runs translated code at a time. A thread that is not running waits on its resume semaphore;
// a switch posts the next thread's semaphore and then waits on one's own (or ends).
//
// Sections: host records and the registry; thread operations; scheduling; the cleanup thread;
// host thread names and levels; seams to the runtime start.
//
// Unless stated otherwise an operation runs on the running game thread (or, before any game
// thread runs, on the thread that starts the runtime). Guest thread records are guest memory
// owned by the game; t = 0 names the calling thread where stated.
#pragma once

#include "guestos/thread_queue.h"

// The semaphore header relies on the queue header for its macros and assert.
#include <cassert>
#include <concurrentqueue/concurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace guestos {

// --- Host records and the registry -------------------------------------------------------

// Spin count of a thread's semaphores before they block in the OS.
inline constexpr int thread_semaphore_spins = 10000;

// The host side of one created guest thread. Created by create_thread, freed by the cleanup
// thread once its host thread has ended. Not copyable or movable (threads hold its address).
// Aligned to a cache line, with `handed_by` beside the resume count, so that the word comes
// over to the woken thread's core with the post that wakes it.
struct alignas(64) UltraThreadContext {
    UltraThreadContext() = default;
    UltraThreadContext(const UltraThreadContext&) = delete;
    UltraThreadContext& operator=(const UltraThreadContext&) = delete;

    // The guest thread that last resumed this one (0 for none); written before the post, read
    // by the woken thread only to ask early for that thread's record, which it usually touches.
    // Atomic because a wake for the exit may read it while a switch writes it.
    std::atomic<std::uint32_t> handed_by{0};
    moodycamel::LightweightSemaphore resume{0, thread_semaphore_spins};  // posted to let it run
    moodycamel::LightweightSemaphore started{0, thread_semaphore_spins}; // posted once when set up
    std::mutex host_mutex; // held while `host` is assigned; the cleanup takes it before joining
    std::thread host;
};

// Thrown inside a game thread to unwind its translated code to the thread's entry routine,
// which then ends the thread.
struct thread_terminated : std::exception {};

// The authoritative copy of the record fields the game's memory may corrupt.
struct ThreadRegistryEntry {
    UltraThreadContext* context = nullptr;
    std::int32_t priority = 0;
    std::int32_t id = 0;
};

// Registry access under its mutex. Any thread.
void registry_set(std::uint32_t t, const ThreadRegistryEntry& entry);
std::optional<ThreadRegistryEntry> registry_find(std::uint32_t t);
// Removes t's entry when it holds `context`; true when removed.
bool registry_remove_if(std::uint32_t t, UltraThreadContext* context);
// Updates the priority of t's entry when there is one.
void registry_set_priority(std::uint32_t t, std::int32_t priority);

// The registered context of `t`, after restoring the record's context, priority and id from
// the registry when they differ (printing the repair message). Null when `t` has no entry:
// the record's own context field is never trusted. Any thread.
UltraThreadContext* lookup_thread_context(std::uint8_t* rdram, std::uint32_t t);

// The memory-watch check tagged "sched", then lookup_thread_context.
UltraThreadContext* check_thread_record(std::uint8_t* rdram, std::uint32_t t);

// --- Thread operations -------------------------------------------------------------------

// Creates guest thread `t` and its host thread, and returns once that host thread is set up.
// The thread runs only once started. A record that is not usable guest memory is refused
// with a message.
void create_thread(std::uint8_t* rdram, std::uint32_t t, std::int32_t id, std::uint32_t entry, std::uint32_t argument,
                   std::uint32_t stack_top, std::int32_t priority);

// Makes `t` runnable. From a game thread it joins the run queue and runs at once only if it
// outranks the caller; from any other host thread it is resumed directly.
void start_thread(std::uint8_t* rdram, std::uint32_t t);

// Ends `t` (0 = the caller; then it does not return but throws thread_terminated).
void destroy_thread(std::uint8_t* rdram, std::uint32_t t);

// Sets t's priority (0 = the caller), reorders its queue and yields to a higher thread.
// The same priority again changes nothing and does not yield.
void set_thread_priority(std::uint8_t* rdram, std::uint32_t t, std::int32_t priority);

// The priority word of t's record (0 = the caller).
std::int32_t get_thread_priority(std::uint8_t* rdram, std::uint32_t t);

namespace detail {
// The calling host thread's guest thread and game-side flag. Constant-initialised, so that
// reading them from another source file is a plain thread-local load with no initialisation
// check: a thread switch asks for them several times.
extern constinit thread_local std::uint32_t current_guest_thread;
extern constinit thread_local bool game_side;
} // namespace detail

// The guest thread the calling host thread runs; 0 on host threads that run none. Any thread.
inline std::uint32_t this_thread() {
    return detail::current_guest_thread;
}

// Makes the calling host thread the host of guest thread `t` (the thread entry routine does
// this; tests use it to act as a game thread).
void bind_host_thread(std::uint32_t t);

// The game-side flag of the calling host thread: set on game threads and on the thread that
// starts the runtime; a send from a thread without it goes through the external queue.
void mark_game_side_thread();
inline bool is_game_side_thread() {
    return detail::game_side;
}
// Clears the calling host thread's game-side flag and guest thread (for tests).
void unmark_game_side_thread();

// --- Scheduling --------------------------------------------------------------------------

// Chooses the next thread (starvation valve, then priority), takes it out of the run queue and
// posts its resume semaphore; the caller must then wait or end. Throws std::runtime_error
// "No threads left to run!\n" when the run queue is empty, unless the runtime is exiting.
void run_next_thread(std::uint8_t* rdram);

// Runs the next thread and waits until the caller is resumed.
void yield_self(std::uint8_t* rdram);

// Posts t's resume semaphore and waits until the caller is resumed.
void resume_thread_and_wait(std::uint8_t* rdram, std::uint32_t t);

// Waits on `context`'s resume semaphore; when woken for a thread that was destroyed or whose
// record was reused, or when the runtime exits, ends the calling thread (thread_terminated).
void wait_for_resumed(std::uint8_t* rdram, UltraThreadContext* context);

// Once the exit is requested, ends the calling game-side thread (throws thread_terminated), so
// that a thread which polls instead of blocking also stops; elsewhere it does nothing. Every
// yield and the function lookup call it. Any thread.
void end_thread_if_exiting();

// Inserts `t` into the run queue and marks it started (state 1).
void enqueue_runnable_thread(std::uint8_t* rdram, std::uint32_t t);

// Lets the first runnable thread run when it outranks the caller, unless the caller is in its
// starvation boost; the caller goes back to the run queue and waits for its turn.
void yield_to_higher_priority(std::uint8_t* rdram);

// True while `t` is the boosted thread and its boost deadline lies ahead.
bool is_thread_boosted(std::uint32_t t);

// Milliseconds a runnable thread may wait behind higher ones before the valve runs it, and
// how long it then keeps the processor.
inline constexpr std::int64_t starvation_limit_ms = 50;
inline constexpr std::int64_t starvation_boost_ms = 20;

// The current platform clock in whole milliseconds (the scheduler's time base, and the time
// stamp of external messages); in lock-step mode the VI ticks posted so far x 1000 / 60.
std::int64_t host_time_ms();

// Run-queue entry times. Noting one is for the thread that runs guest code (the run queue is
// its alone); reading one is for any thread.
void note_run_queue_entry(std::uint32_t t, std::int64_t ms);
std::optional<std::int64_t> run_queue_entry_time(std::uint32_t t);

// Resets the run queue, entry times, boost and registry (tests; a second start). Only while
// no game thread runs.
void reset_scheduler_state();

// --- The cleanup thread ------------------------------------------------------------------

// Starts the thread that joins ended game threads and frees their contexts. Starting it while
// it runs ends the process.
void init_thread_cleanup();

// Joins the cleanup thread (it ends once the exit is requested). Contexts still queued are
// freed; game threads woken by the exit get up to `grace` to end first, and the wait ends as
// soon as the last one has. Call after request_exit.
void join_thread_cleanup(std::chrono::microseconds grace = std::chrono::seconds(1));

// Host records of guest threads not yet freed. Any thread.
int live_thread_count();

// --- Host thread names and levels ---------------------------------------------------------

// Names the calling host thread.
void set_native_thread_name(const char* name);

// Checks a host priority level: 5 or more throws std::runtime_error "Invalid thread
// priority!"; 0-4 leave the OS priority as it is.
void set_native_thread_priority(unsigned level);

// --- Seams to the runtime start -----------------------------------------------------------

// Runs a game thread's guest function: (rdram, entry vram, initial sp, argument). The runtime
// start installs its runner before any thread is created.
using ThreadEntryRunner = void (*)(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t sp, std::uint32_t argument);
void set_thread_entry_runner(ThreadEntryRunner runner);

} // namespace guestos
