// The thread-cleanup thread: joins the host threads of ended guest threads and frees their
// contexts, so that no game thread has to join itself.
#include "thread_internal.h"

#include "guestos/errors.h"
#include "guestos/runtime_exit.h"
#include "platform/thread.h"

#include <concurrentqueue/blockingconcurrentqueue.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace guestos {
namespace {

// The cleanup queue's semaphore spins 100 times before it blocks.
struct CleanupQueueTraits : moodycamel::ConcurrentQueueDefaultTraits {
    static const int MAX_SEMA_SPINS = 100;
};

using CleanupQueue = moodycamel::BlockingConcurrentQueue<UltraThreadContext*, CleanupQueueTraits>;

void wake_cleanup();

// Never destroyed: game threads may still hand over contexts while the process ends.
CleanupQueue& cleanup_queue() {
    static CleanupQueue* q = [] {
        add_exit_waker(&wake_cleanup);
        return new CleanupQueue(192);
    }();
    return *q;
}

// A null entry only wakes the cleanup thread.
void wake_cleanup() {
    cleanup_queue().enqueue(nullptr);
}

std::mutex cleanup_mutex;
// Never destroyed: an exit() while it runs (Xlib's exit when the display is lost) would otherwise
// destroy a joinable thread, which ends the process through std::terminate.
std::thread& cleanup_thread = *new std::thread();
std::atomic<int> contexts_alive{0};

void free_context(UltraThreadContext* context) {
    if (context == nullptr) {
        return;
    }
    {
        std::lock_guard lock(context->host_mutex);
        if (context->host.joinable()) {
            context->host.join();
        }
    }
    delete context;
    detail::note_context_freed();
}

void cleanup_loop() {
    set_native_thread_name("Thread Cleanup");
    platform::install_thread_signal_stack();
    CleanupQueue& q = cleanup_queue();
    // The exit's waker queues a null entry, so the wait needs no time-out to see the exit; a
    // polling wait would wake the process a hundred times a second for nothing.
    while (!exit_requested()) {
        UltraThreadContext* context = nullptr;
        q.wait_dequeue(context);
        free_context(context);
    }
}

} // namespace

namespace detail {

void note_context_allocated() {
    contexts_alive.fetch_add(1);
}

void note_context_freed() {
    contexts_alive.fetch_sub(1);
}

// The hand-over is a game thread's last act, and the next thread the host starts often gets the
// ended thread's id: the queue's per-thread-id producer would then pass between two threads with
// nothing ordering them. A token of its own gives each hand-over a producer that the queue
// recycles with a release when the token ends.
void queue_for_cleanup(UltraThreadContext* context) {
    CleanupQueue& q = cleanup_queue();
    moodycamel::ProducerToken token(q);
    q.enqueue(token, context);
}

} // namespace detail

int live_thread_count() {
    return contexts_alive.load();
}

void init_thread_cleanup() {
    std::lock_guard lock(cleanup_mutex);
    if (cleanup_thread.joinable()) {
        std::fprintf(stderr, "[jtn2k][thread] the thread cleanup is already running\n");
        GUESTOS_FATAL_EXIT(1);
    }
    cleanup_queue();
    cleanup_thread = std::thread(cleanup_loop);
}

void join_thread_cleanup(std::chrono::microseconds grace) {
    std::lock_guard lock(cleanup_mutex);
    if (cleanup_thread.joinable()) {
        cleanup_thread.join();
    }
    // Threads woken by the exit end within moments; a thread still inside translated code is
    // left to the end of the process.
    CleanupQueue& q = cleanup_queue();
    UltraThreadContext* context = nullptr;
    while (q.try_dequeue(context)) {
        free_context(context);
    }
    while (contexts_alive.load() > 0 && q.wait_dequeue_timed(context, grace)) {
        free_context(context);
    }
}

} // namespace guestos
