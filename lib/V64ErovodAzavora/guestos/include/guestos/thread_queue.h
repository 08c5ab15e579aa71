// Guest thread records and thread queues: the fields of a guest thread record that the runtime
// reads and writes, and the priority-ordered lists of threads linked through those records
// (the run queue and the wait lists of message queues).
//
// All operations here run on the one game thread that is running (or before any runs), so
// they take no lock. Records and head words come from guest memory: an address that is not a
// readable, aligned guest record is treated as the end of a list and never dereferenced.
#pragma once

#include "guestos/guest_memory.h"

#include <atomic>
#include <cstdint>

namespace guestos {

// Field offsets of a guest thread record.
inline constexpr std::uint32_t thread_next_offset = 0x00;     // u32 next thread in its queue, 0 ends it
inline constexpr std::uint32_t thread_priority_offset = 0x04; // s32, larger runs first
inline constexpr std::uint32_t thread_queue_offset = 0x08;    // u32 designator of the holding queue, 0 none
inline constexpr std::uint32_t thread_state_offset = 0x10;    // u16, 0 created, 1 started or queued
inline constexpr std::uint32_t thread_id_offset = 0x14;       // s32 guest id
inline constexpr std::uint32_t thread_context_offset = 0x20;  // host pointer: low word +0x20, high +0x24
inline constexpr std::uint32_t thread_sp_offset = 0x28;       // u32 stack top - 16
inline constexpr std::uint32_t thread_record_size = 0x2C;

// Designator of the run queue; any other designator is the guest address of a head word.
inline constexpr std::uint32_t run_queue = 0xFFFFFFFFu;

// Longest list a walk follows; a longer one is taken to be corrupt (a cycle) and cut there.
inline constexpr int max_thread_queue_length = 4096;

// True when `t` is a 4-aligned guest address whose record lies in readable guest memory.
inline bool thread_record_valid(std::uint32_t t) {
    return t != 0 && (t & 3u) == 0 && guest_range_ok(sign_extend_addr(t), thread_record_size);
}

// Field access on a valid record (callers check thread_record_valid first). Inline: a thread
// switch reads and writes these fields a few dozen times.
namespace detail {
inline std::int64_t thread_field(std::uint32_t t, std::uint32_t offset) {
    return sign_extend_addr(t + offset);
}
} // namespace detail

inline std::uint32_t thread_next(const std::uint8_t* rdram, std::uint32_t t) {
    return load_u32(rdram, detail::thread_field(t, thread_next_offset));
}
inline void set_thread_next(std::uint8_t* rdram, std::uint32_t t, std::uint32_t next) {
    store_u32(rdram, detail::thread_field(t, thread_next_offset), next);
}
inline std::int32_t thread_priority(const std::uint8_t* rdram, std::uint32_t t) {
    return load_s32(rdram, detail::thread_field(t, thread_priority_offset));
}
inline void set_thread_priority_word(std::uint8_t* rdram, std::uint32_t t, std::int32_t priority) {
    store_u32(rdram, detail::thread_field(t, thread_priority_offset), static_cast<std::uint32_t>(priority));
}
inline std::uint32_t thread_queue_word(const std::uint8_t* rdram, std::uint32_t t) {
    return load_u32(rdram, detail::thread_field(t, thread_queue_offset));
}
inline void set_thread_queue_word(std::uint8_t* rdram, std::uint32_t t, std::uint32_t q) {
    store_u32(rdram, detail::thread_field(t, thread_queue_offset), q);
}
inline std::uint16_t thread_state(const std::uint8_t* rdram, std::uint32_t t) {
    return load_u16(rdram, detail::thread_field(t, thread_state_offset));
}
inline void set_thread_state(std::uint8_t* rdram, std::uint32_t t, std::uint16_t state) {
    store_u16(rdram, detail::thread_field(t, thread_state_offset), state);
}
inline std::int32_t thread_id(const std::uint8_t* rdram, std::uint32_t t) {
    return load_s32(rdram, detail::thread_field(t, thread_id_offset));
}
inline void set_thread_id(std::uint8_t* rdram, std::uint32_t t, std::int32_t id) {
    store_u32(rdram, detail::thread_field(t, thread_id_offset), static_cast<std::uint32_t>(id));
}
// The host pointer's two words are the one field that two host threads touch at once: at the
// runtime's exit every host thread ends together, and an ending thread clears its own record's
// pointer while the thread that was running may still be reading the records in its scheduler. The
// words are read and written as atomic words (a valid record's fields are 4-aligned); a reader that
// sees one word changed and not the other finds no registered context there, as the ending thread
// has left the registry first.
namespace detail {
inline std::atomic_ref<std::uint32_t> context_word(const std::uint8_t* rdram, std::uint32_t t, std::uint32_t word) {
    return std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(
        const_cast<std::uint8_t*>(rdram) + host_offset(thread_field(t, thread_context_offset + 4 * word))));
}
} // namespace detail
inline std::uint64_t thread_context_field(const std::uint8_t* rdram, std::uint32_t t) {
    const std::uint64_t low = detail::context_word(rdram, t, 0).load(std::memory_order_relaxed);
    const std::uint64_t high = detail::context_word(rdram, t, 1).load(std::memory_order_relaxed);
    return (high << 32) | low;
}
inline void set_thread_context_field(std::uint8_t* rdram, std::uint32_t t, std::uint64_t value) {
    detail::context_word(rdram, t, 0).store(static_cast<std::uint32_t>(value), std::memory_order_relaxed);
    detail::context_word(rdram, t, 1).store(static_cast<std::uint32_t>(value >> 32), std::memory_order_relaxed);
}
inline std::uint32_t thread_sp(const std::uint8_t* rdram, std::uint32_t t) {
    return load_u32(rdram, detail::thread_field(t, thread_sp_offset));
}
inline void set_thread_sp(std::uint8_t* rdram, std::uint32_t t, std::uint32_t sp) {
    store_u32(rdram, detail::thread_field(t, thread_sp_offset), sp);
}

// Inserts `t` into queue `q` by priority: in front of the first thread whose priority is less
// than or equal to t's (so among equal priorities the last inserted comes first), and sets
// t's queue word to q. For the run queue it also records the entry time. A thread already in
// `q` is left where it is; an unusable designator or record changes nothing.
void thread_queue_insert(std::uint8_t* rdram, std::uint32_t q, std::uint32_t t);

// Takes the first thread of `q` and clears its queue word. Returns 0 when `q` is empty.
std::uint32_t thread_queue_pop(std::uint8_t* rdram, std::uint32_t q);

// Unlinks `t` from `q` wherever it stands and clears its queue word. False when q is 0 or
// unusable, or t is not in it.
bool thread_queue_remove(std::uint8_t* rdram, std::uint32_t q, std::uint32_t t);

// True when the head word of `q` is 0 (or `q` is unusable).
bool thread_queue_empty(const std::uint8_t* rdram, std::uint32_t q);

// The head word of `q`: its first thread, 0 when empty.
std::uint32_t thread_queue_peek(const std::uint8_t* rdram, std::uint32_t q);

// The run queue's head word (a host word). Only the running game thread touches it.
namespace detail {
extern std::uint32_t run_queue_head_word;
} // namespace detail
inline std::uint32_t run_queue_head() {
    return detail::run_queue_head_word;
}
void set_run_queue_head(std::uint32_t t);

} // namespace guestos
