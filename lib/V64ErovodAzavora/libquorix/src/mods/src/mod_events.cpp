// The event callback table and the event trigger.
#include "quorix/mods/mod_events.h"

#include "guestos/errors.h"
#include "quorix/mods/mod_context.h"

#include <algorithm>
#include <cstdio>

namespace quorix::mods {
namespace {

// Keeps one list of callbacks for each event index and runs the matching list when an event is
// triggered. The table has to be sized before callbacks are added, because adding and looking up
// use the index unchecked; sorting then puts the lists into mod order. The trigger checks its own
// index and ends the program on a bad one.
std::vector<std::vector<CallbackEntry>>& event_table() {
    static std::vector<std::vector<CallbackEntry>> table;
    return table;
}

} // namespace

void resize_event_callbacks(std::size_t count) {
    event_table().resize(count);
}

void add_event_callback(std::size_t event_index, std::size_t mod_index, NativeFunction function) {
    event_table()[event_index].push_back({mod_index, function});
}

void sort_event_callbacks(const ModContext& context) {
    for (std::vector<CallbackEntry>& list : event_table()) {
        // Callbacks of one mod compare equal, and std::sort does not keep the order of equals, so
        // their order among themselves is not fixed.
        std::sort(list.begin(), list.end(), [&](const CallbackEntry& a, const CallbackEntry& b) {
            return static_cast<std::uint64_t>(context.get_mod_order_position(a.mod_index)) <
                   static_cast<std::uint64_t>(context.get_mod_order_position(b.mod_index));
        });
    }
}

void reset_event_callbacks() {
    event_table().clear();
}

std::size_t num_event_callback_lists() {
    return event_table().size();
}

const std::vector<CallbackEntry>& event_callbacks(std::size_t event_index) {
    return event_table()[event_index];
}

} // namespace quorix::mods

void quorix_trigger_event(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t event_index) {
    const std::size_t count = quorix::mods::num_event_callback_lists();
    if (event_index >= count) {
        std::printf("Event %u triggered, but only %zu events have been registered!\n", event_index, count);
        std::fflush(stdout);
        guestos::error_message_box("Encountered an error with loaded mods: event index out of bounds");
        GUESTOS_FATAL_EXIT(1);
    }
    // Each call has its own saved copy, so a callback may trigger events itself.
    GuestContext saved;
    copy_guest_context(&saved, ctx);
    // The list is walked in place, so a callback must not add to this event or resize the table.
    for (const quorix::mods::CallbackEntry& entry : quorix::mods::event_callbacks(event_index)) {
        entry.function(rdram, ctx);
        // Undoes register changes for the next callback and the caller; writes to rdram stay.
        copy_guest_context(ctx, &saved);
    }
}
