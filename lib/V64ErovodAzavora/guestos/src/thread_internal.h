// Internals shared by the thread layer's sources: live host records, the memory watch, the
// record dump and the parking of a thread that has no host record.
#pragma once

#include "guestos/threads.h"

#include <cstdint>

namespace guestos::detail {

// Live contexts (created, not yet handed to the cleanup); the exit wakes each of them.
void track_live_context(UltraThreadContext* context);
void untrack_live_context(UltraThreadContext* context);

// Forgets every registry entry (reset_scheduler_state).
void reset_registry();

// Counts contexts from allocation to freeing.
void note_context_allocated();
void note_context_freed();

// Hands an ended thread's context to the cleanup thread.
void queue_for_cleanup(UltraThreadContext* context);

// The memory-watch check (JTN2K_SPRAYWATCH) with a call-site tag; nothing without the switch.
// The switch is read once at start-up, so that the check costs a thread switch one test.
extern const bool memory_watch_enabled;
void memory_watch_compare(const std::uint8_t* rdram, const char* tag);
inline void memory_watch_check(const std::uint8_t* rdram, const char* tag) {
    if (memory_watch_enabled) {
        memory_watch_compare(rdram, tag);
    }
}

// Prints "[jtn2k][thread] struct @0x%08X:" and the record's first 16 words.
void dump_thread_record(const std::uint8_t* rdram, std::uint32_t t);

// Blocks the calling host thread until the runtime exits, then ends it (thread_terminated).
[[noreturn]] void park_forever();

// The id of a record for messages: its id word, or -1 when the record is not usable.
std::int32_t id_for_message(const std::uint8_t* rdram, std::uint32_t t);

// The guest record (a message queue) that the calling thread is about to wait on, whose line
// it asks for as soon as it is woken; 0 for none. Cleared by the wake.
void set_wake_hint(std::uint32_t record);

// Where the run queue's head word lives, for the same purpose.
const void* run_queue_head_location();

} // namespace guestos::detail
