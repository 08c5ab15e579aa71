// The UI callback queue: a copy of every event of an element, once per callback entry of the element.
// Nothing here runs the callbacks; whoever drains the queue does.
#pragma once

#include "quorixui/element.h"

namespace quorixui {

struct QueuedCallback {
    ResourceId resource;
    Event event;
    std::uint64_t callback = 0;
    std::uint32_t user_data = 0;
};

// Queues one record; any thread, never blocks. Dropped when the queue cannot grow.
void queue_ui_callback(ResourceId resource, const Event& event, const UICallback& entry);
// Takes the oldest record (per producing thread); false when none.
bool take_queued_ui_callback(QueuedCallback& out);

} // namespace quorixui
