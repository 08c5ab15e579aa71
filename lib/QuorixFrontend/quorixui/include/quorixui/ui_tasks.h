// The UI task queue: callables from any thread, run on the presentation thread by the frame loop.
// Every change to the element tree asked for from another thread goes through it.
#pragma once

#include <cstddef>
#include <functional>

namespace quorixui {

// Queues a task; any thread, never blocks.
void queue_ui_task(std::function<void()> task);
// Runs the queued tasks in order on the calling (presentation) thread; returns how many ran. A task that
// throws is reported on stderr and the rest still run.
std::size_t run_ui_tasks();

} // namespace quorixui
