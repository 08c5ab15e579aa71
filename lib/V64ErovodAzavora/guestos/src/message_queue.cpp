// Guest message queues: create, send, jam and receive on the rings in guest memory.
#include "guestos/message_queue.h"

#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/threads.h"
#include "platform/switches.h"
#include "switches.h"
#include "thread_internal.h"

#include <atomic>
#include <cstdio>

namespace guestos {
namespace {

struct Ring {
    std::int32_t valid = 0;
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::uint32_t buffer = 0;
};

std::int64_t at(std::uint32_t mq, std::uint32_t offset) {
    return sign_extend_addr(mq + offset);
}

bool record_usable(std::uint32_t mq) {
    return mq != 0 && (mq & 3u) == 0 && guest_range_ok(sign_extend_addr(mq), mq_record_size);
}

// Reads the ring fields; false when the record or its ring cannot be used.
bool read_ring(const std::uint8_t* rdram, std::uint32_t mq, Ring& ring) {
    if (!record_usable(mq)) {
        return false;
    }
    ring.valid = load_s32(rdram, at(mq, mq_valid_offset));
    ring.first = load_s32(rdram, at(mq, mq_first_offset));
    ring.count = load_s32(rdram, at(mq, mq_count_offset));
    ring.buffer = load_u32(rdram, at(mq, mq_buffer_offset));
    return ring.count > 0 && (ring.buffer & 3u) == 0 &&
           guest_range_ok(sign_extend_addr(ring.buffer), 4ull * static_cast<std::uint64_t>(ring.count));
}

// A ring index in [0, count) for any stored value. The indices of a sound ring are at most one
// turn past the end, which needs no division (a division would be a good part of a send).
std::int32_t wrap(std::int64_t index, std::int32_t count) {
    if (index >= 0 && index < count) {
        return static_cast<std::int32_t>(index);
    }
    if (index >= count && index - count < count) {
        return static_cast<std::int32_t>(index - count);
    }
    const std::int64_t r = index % count;
    return static_cast<std::int32_t>(r < 0 ? r + count : r);
}

std::int64_t slot(const Ring& ring, std::int32_t index) {
    return sign_extend_addr(ring.buffer + 4u * static_cast<std::uint32_t>(index));
}

bool trace_enabled() {
    static const bool enabled = platform::switch_set(switches::trace);
    return enabled;
}

bool block_log_enabled() {
    static const bool enabled = platform::switch_set(switches::block_log);
    return enabled;
}

bool in_range(std::uint32_t a, std::uint32_t lo, std::uint32_t hi) {
    return a >= lo && a <= hi;
}

// Waits in the list `wait_list` until woken; false when the caller has no guest thread.
bool block_in(std::uint8_t* rdram, std::uint32_t wait_list, std::uint32_t mq, const char* what) {
    const std::uint32_t self = this_thread();
    if (!thread_record_valid(self)) {
        return false;
    }
    if (block_log_enabled()) {
        std::fprintf(stderr, "[jtn2k][block] id=%d self=0x%08X %s mq=0x%08X\n", thread_id(rdram, self), self, what, mq);
    }
    thread_queue_insert(rdram, wait_list, self);
    detail::set_wake_hint(mq);
    yield_self(rdram);
    return true;
}

void wake_first(std::uint8_t* rdram, std::uint32_t wait_list) {
    if (!thread_queue_empty(rdram, wait_list)) {
        const std::uint32_t t = thread_queue_pop(rdram, wait_list);
        if (t != 0) {
            enqueue_runnable_thread(rdram, t);
        }
    }
}

std::atomic<int> frame_traces{0};
std::atomic<int> recv_traces{0};

std::int32_t send_common(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t message, std::uint32_t flag, bool jam) {
    if (!is_game_side_thread()) {
        return enqueue_external_message(mq, message, jam, false) ? 0 : -1;
    }
    deliver_external_messages(rdram);
    if (!jam && trace_enabled() && mq == 0x80040FC0u) {
        const int n = frame_traces.fetch_add(1) + 1;
        if (n <= 80) {
            std::fprintf(stderr, "[jtn][frame#%d] presentptr=0x%08X\n", n,
                         load_u32(rdram, sign_extend_addr(0x80040FFCu)));
        }
    }
    const bool sent = do_send(rdram, mq, message, jam, flag == mesg_block);
    yield_to_higher_priority(rdram);
    return sent ? 0 : -1;
}

} // namespace

void create_message_queue(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t buffer, std::int32_t count) {
    if (!record_usable(mq)) {
        std::fprintf(stderr, "[jtn2k][mq] osCreateMesgQueue: 0x%08X is not a usable queue record — ignored\n", mq);
        return;
    }
    if (trace_enabled() && in_range(buffer, 0x80080000u, 0x80083FFFu)) {
        std::fprintf(stderr,
                     "[jtn2k][mq] osCreateMesgQueue mq=0x%08X BUFFER=0x%08X count=%d (in thread-6 TCB/stack region!)\n",
                     mq, buffer, count);
    }
    store_u32(rdram, at(mq, mq_recv_wait_offset), 0);
    store_u32(rdram, at(mq, mq_send_wait_offset), 0);
    store_u32(rdram, at(mq, mq_valid_offset), 0);
    store_u32(rdram, at(mq, mq_first_offset), 0);
    store_u32(rdram, at(mq, mq_count_offset), static_cast<std::uint32_t>(count));
    store_u32(rdram, at(mq, mq_buffer_offset), buffer);
}

bool do_send(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t message, bool jam, bool block) {
    Ring ring;
    for (;;) {
        if (!read_ring(rdram, mq, ring)) {
            count_watched_send(mq, false);
            return false;
        }
        if (ring.valid < ring.count) {
            break;
        }
        if (!block || !block_in(rdram, mq + mq_send_wait_offset, mq, "SEND")) {
            count_watched_send(mq, false);
            return false;
        }
    }
    count_watched_send(mq, true);
    const std::int32_t valid = ring.valid < 0 ? 0 : ring.valid;
    if (jam) {
        const std::int32_t first = wrap(static_cast<std::int64_t>(ring.first) + ring.count - 1, ring.count);
        store_u32(rdram, at(mq, mq_first_offset), static_cast<std::uint32_t>(first));
        store_u32(rdram, slot(ring, first), message);
    } else {
        store_u32(rdram, slot(ring, wrap(static_cast<std::int64_t>(ring.first) + valid, ring.count)), message);
    }
    store_u32(rdram, at(mq, mq_valid_offset), static_cast<std::uint32_t>(valid + 1));
    wake_first(rdram, mq + mq_recv_wait_offset);
    return true;
}

bool do_recv(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t address, bool block) {
    Ring ring;
    for (;;) {
        if (!read_ring(rdram, mq, ring)) {
            return false;
        }
        if (ring.valid > 0) {
            break;
        }
        if (!block || !block_in(rdram, mq + mq_recv_wait_offset, mq, "RECV")) {
            return false;
        }
    }
    const std::int32_t first = wrap(ring.first, ring.count);
    if (address != 0) {
        const std::int64_t dst = sign_extend_addr(address);
        if ((address & 3u) == 0 && guest_range_ok(dst, 4)) {
            store_u32(rdram, dst, load_u32(rdram, slot(ring, first)));
        }
    }
    store_u32(rdram, at(mq, mq_first_offset), static_cast<std::uint32_t>(wrap(first + 1, ring.count)));
    store_u32(rdram, at(mq, mq_valid_offset), static_cast<std::uint32_t>(ring.valid - 1));
    wake_first(rdram, mq + mq_send_wait_offset);
    return true;
}

std::int32_t send_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t message, std::uint32_t flag) {
    if (trace_enabled() &&
        (in_range(mq, 0x80083800u, 0x800839FFu) ||
         (record_usable(mq) && in_range(load_u32(rdram, at(mq, mq_buffer_offset)), 0x80083800u, 0x800839FFu)))) {
        const bool game = is_game_side_thread();
        // A host thread only reads the record for this trace; it never writes it.
        std::fprintf(stderr, "[jtn2k][send] mq=0x%08X buf=0x%08X valid=%d msg=0x%08X sender=0x%08X game=%d\n", mq,
                     record_usable(mq) ? load_u32(rdram, at(mq, mq_buffer_offset)) : 0,
                     record_usable(mq) ? load_s32(rdram, at(mq, mq_valid_offset)) : 0, message,
                     game ? this_thread() : 0, game ? 1 : 0);
    }
    return send_common(rdram, mq, message, flag, false);
}

std::int32_t jam_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t message, std::uint32_t flag) {
    return send_common(rdram, mq, message, flag, true);
}

std::int32_t recv_message(std::uint8_t* rdram, std::uint32_t mq, std::uint32_t address, std::uint32_t flag) {
    deliver_external_messages(rdram);
    const bool trace = trace_enabled();
    const int n = trace ? recv_traces.fetch_add(1) : 0;
    if (trace && n < 80) {
        Ring ring;
        const bool ok = read_ring(rdram, mq, ring);
        std::fprintf(stderr, "[jtn][recv#%d] mq=0x%X block=%d validCount=%d\n", n, mq, flag == mesg_block ? 1 : 0,
                     ok ? ring.valid : 0);
    }
    const bool got = do_recv(rdram, mq, address, flag == mesg_block);
    yield_to_higher_priority(rdram);
    if (trace && n < 80) {
        std::fprintf(stderr, "[jtn][recv#%d] -> %s\n", n, got ? "got msg" : "empty");
    }
    return got ? 0 : -1;
}

} // namespace guestos
