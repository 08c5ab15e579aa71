// The process-wide queue of element events for callback receivers.
#include "quorixui/callback_queue.h"

#include <concurrentqueue/concurrentqueue.h>

namespace quorixui {
namespace {
moodycamel::ConcurrentQueue<QueuedCallback>& queue() {
    static moodycamel::ConcurrentQueue<QueuedCallback> q(1024);
    return q;
}
} // namespace

void queue_ui_callback(ResourceId resource, const Event& event, const UICallback& entry) {
    queue().enqueue(QueuedCallback{resource, event, entry.callback, entry.user_data});
}

bool take_queued_ui_callback(QueuedCallback& out) {
    return queue().try_dequeue(out);
}

} // namespace quorixui
