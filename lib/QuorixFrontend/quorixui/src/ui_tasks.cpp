// The UI task queue.
#include "quorixui/ui_tasks.h"

#include <concurrentqueue/concurrentqueue.h>

#include <cstdio>
#include <exception>

namespace quorixui {
namespace {
// Pending closures sit in one concurrent queue, built on first use; empty ones are refused on
// entry, and a drain runs the rest on the calling thread.
moodycamel::ConcurrentQueue<std::function<void()>>& tasks() {
    static moodycamel::ConcurrentQueue<std::function<void()>> q;
    return q;
}
} // namespace

void queue_ui_task(std::function<void()> task) {
    if (task)
        tasks().enqueue(std::move(task));
}

std::size_t run_ui_tasks() {
    std::size_t ran = 0;
    std::function<void()> task;
    // A task queued by a running task joins this same drain.
    while (tasks().try_dequeue(task)) {
        try {
            task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[jtn][ui] UI task failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "[jtn][ui] UI task failed\n");
        }
        // Tasks that threw count too.
        ++ran;
        // Frees what the task captured before the next dequeue.
        task = nullptr;
    }
    return ran;
}

} // namespace quorixui
