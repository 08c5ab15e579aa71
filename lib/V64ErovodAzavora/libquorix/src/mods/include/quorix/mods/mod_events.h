// Mod events: the process's table of event callbacks, one list per global event index, and the
// trigger that mod code calls.
//
// Mod loading fills the table on the game start thread, under the mod-context mutex, before any
// game thread runs (resize, add, then sort once loading succeeded; reset when mods are
// unloaded). Game threads only read it, without a lock.
#pragma once

#include "guestos/guest_context.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorix::mods {

class ModContext;

// One registered callback of an event or a hook slot.
struct CallbackEntry {
    std::uint64_t mod_index = 0; // the owning mod in the context's opened mods
    NativeFunction function = nullptr;
};

// Makes the table hold exactly `count` events: lists past the count go, new ones are empty.
void resize_event_callbacks(std::size_t count);
// Appends a callback to event `event_index`, which must be below the count.
void add_event_callback(std::size_t event_index, std::size_t mod_index, NativeFunction function);
// Orders each event's callbacks by their mods' order positions, ascending (no position: last).
void sort_event_callbacks(const ModContext& context);
// Empties the table (count 0).
void reset_event_callbacks();

std::size_t num_event_callback_lists();
// The callbacks of one event, in run order; the event must be below the count.
const std::vector<CallbackEntry>& event_callbacks(std::size_t event_index);

} // namespace quorix::mods

// Runs the callbacks of global event `event_index`, each from the caller's context as it was
// at the call, which is restored afterwards (stores to RDRAM remain). An index at or past the
// count prints "Event %u triggered, but only %zu events have been registered!\n", shows
// "Encountered an error with loaded mods: event index out of bounds" and ends the program.
// Game threads.
void quorix_trigger_event(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t event_index);
