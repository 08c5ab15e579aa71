// Guest thread record fields and the priority-ordered thread queues.
#include "guestos/thread_queue.h"

#include "guestos/guest_memory.h"
#include "guestos/threads.h"
#include "thread_internal.h"

namespace guestos {

using detail::run_queue_head_word;

namespace {

// A guest head word is usable when it is an aligned readable word.
bool head_word_valid(std::uint32_t q) {
    return q != 0 && (q & 3u) == 0 && guest_range_ok(sign_extend_addr(q), 4);
}

bool designator_valid(std::uint32_t q) {
    // run_queue is a marker for the host-side head word, not a guest address to load from, so it
    // is tested before the address checks.
    return q == run_queue || head_word_valid(q);
}

std::uint32_t read_head(const std::uint8_t* rdram, std::uint32_t q) {
    if (q == run_queue) {
        return run_queue_head_word;
    }
    // An unusable queue address reads as an empty queue instead of touching guest memory.
    return head_word_valid(q) ? load_u32(rdram, sign_extend_addr(q)) : 0;
}

void write_head(std::uint8_t* rdram, std::uint32_t q, std::uint32_t t) {
    if (q == run_queue) {
        run_queue_head_word = t;
    } else if (head_word_valid(q)) {
        store_u32(rdram, sign_extend_addr(q), t);
    }
}

// The next thread after `t`, or 0 when t's link leaves guest memory.
std::uint32_t follow(const std::uint8_t* rdram, std::uint32_t t) {
    const std::uint32_t next = thread_next(rdram, t);
    return thread_record_valid(next) ? next : 0;
}

bool contains(const std::uint8_t* rdram, std::uint32_t q, std::uint32_t t) {
    std::uint32_t cur = read_head(rdram, q);
    // Links live in guest memory, where the game can overwrite them; the step limit ends the walk
    // if they form a loop.
    for (int steps = 0; thread_record_valid(cur) && steps < max_thread_queue_length; ++steps) {
        if (cur == t) {
            return true;
        }
        cur = follow(rdram, cur);
    }
    return false;
}

} // namespace

void thread_queue_insert(std::uint8_t* rdram, std::uint32_t q, std::uint32_t t) {
    // Linking a thread that is already queued a second time could make the list point back into
    // itself, so a duplicate insert changes nothing.
    if (!designator_valid(q) || !thread_record_valid(t) || contains(rdram, q, t)) {
        return;
    }
    const std::int32_t priority = thread_priority(rdram, t);
    std::uint32_t prev = 0;
    std::uint32_t cur = read_head(rdram, q);
    for (int steps = 0; thread_record_valid(cur) && steps < max_thread_queue_length; ++steps) {
        // Stops at the first thread of equal or lower priority, so t goes ahead of its equals:
        // inserting 10 into 20, 10, 5 gives 20, t, 10, 5.
        if (thread_priority(rdram, cur) <= priority) {
            break;
        }
        prev = cur;
        cur = follow(rdram, cur);
    }
    // t gets its own link before anything points to it. An invalid rest of the list is cut off
    // with 0.
    set_thread_next(rdram, t, thread_record_valid(cur) ? cur : 0);
    if (prev != 0) {
        set_thread_next(rdram, prev, t);
    } else {
        write_head(rdram, q, t);
    }
    // Records which queue holds t; pop and remove set it back to 0.
    set_thread_queue_word(rdram, t, q);
    if (q == run_queue) {
        note_run_queue_entry(t, host_time_ms());
    }
}

std::uint32_t thread_queue_pop(std::uint8_t* rdram, std::uint32_t q) {
    const std::uint32_t t = read_head(rdram, q);
    if (!thread_record_valid(t)) {
        // A head that is no valid record is cleared, so a damaged queue becomes empty and does not
        // fail again on the next pop.
        write_head(rdram, q, 0);
        return 0;
    }
    // t's link is read to find the new head but is not cleared; the next insert overwrites it.
    write_head(rdram, q, follow(rdram, t));
    set_thread_queue_word(rdram, t, 0);
    return t;
}

bool thread_queue_remove(std::uint8_t* rdram, std::uint32_t q, std::uint32_t t) {
    // 0 is the queue word of a thread that is in no queue, so passing it on is harmless and
    // reports false.
    if (q == 0 || !designator_valid(q) || !thread_record_valid(t)) {
        return false;
    }
    std::uint32_t prev = 0;
    std::uint32_t cur = read_head(rdram, q);
    for (int steps = 0; thread_record_valid(cur) && steps < max_thread_queue_length; ++steps) {
        if (cur == t) {
            const std::uint32_t next = follow(rdram, t);
            if (prev != 0) {
                set_thread_next(rdram, prev, next);
            } else {
                // No predecessor means t was the head, so the head word itself has to move on.
                write_head(rdram, q, next);
            }
            set_thread_queue_word(rdram, t, 0);
            return true;
        }
        prev = cur;
        cur = follow(rdram, cur);
    }
    return false;
}

bool thread_queue_empty(const std::uint8_t* rdram, std::uint32_t q) {
    // Looks at the head word alone and walks no links, so the cost does not depend on the queue's
    // length.
    return read_head(rdram, q) == 0;
}

std::uint32_t thread_queue_peek(const std::uint8_t* rdram, std::uint32_t q) {
    return read_head(rdram, q);
}

// On a line of its own: the thread woken by a switch asks for it at once (see the scheduler).
alignas(64) std::uint32_t detail::run_queue_head_word = 0;

void set_run_queue_head(std::uint32_t t) {
    // Replaces the head word only; thread links and queue words stay as they are, so the caller
    // must keep them consistent.
    run_queue_head_word = t;
}

const void* detail::run_queue_head_location() {
    return &run_queue_head_word;
}

} // namespace guestos
