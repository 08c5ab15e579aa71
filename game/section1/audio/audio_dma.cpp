// Main segment: the sample DMA cache. Compressed sample data stays in ROM; each request of the
// synthesizer is answered with the physical address of a RAM copy kept in one of N small
// buffers, which live on an address-ordered in-use list for two audio passes after their last
// use and then return to the free list.
//
// The lists live in guest memory: every walk is bounded by the buffer count and checks each
// link, and the I/O message index never leaves its array. When no buffer is free the one used
// longest ago (fewest frames left to live, the first in address order among equals) is read
// into again, so the address handed back always holds the requested sample bytes.
#include "audio_internal.h"

#include "tvn2/sdk.h"

#include "guestos/os_thread_routines.h"
#include "quorix/pi.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::audio;
using namespace tvn2::audio::detail;

namespace {

namespace db = dma_buffer;

bool record_ok(std::uint32_t r) {
    return r != 0 && word_ok(r) && word_ok(r + db::size - 4);
}

constexpr std::uint32_t queue_slot_count = 0x10u; // OSMesgQueue: number of message slots (2N)
constexpr std::uint32_t max_buffers = 65536u;

// Message records in the I/O array: 2N, read back from the completion queue's slot count.
std::uint32_t message_slots(const std::uint8_t* rdram) {
    const std::uint32_t slots = lw(rdram, dma_queue + queue_slot_count);
    return slots == 0 ? 1u : (slots > 2 * max_buffers ? 2 * max_buffers : slots);
}

// The most records a walk may visit: the N records of the array.
std::uint32_t walk_bound(const std::uint8_t* rdram) {
    return message_slots(rdram) / 2u + 1u;
}

bool is_tagged(std::uint32_t addr) {
    return (addr >> 24) == 0xFFu;
}
std::uint32_t untag(std::uint32_t addr) {
    return (addr & 0xFFFFFFu) + tagged_rom_base;
}

// Walks the in-use list for [addr, end): returns the record that holds it, or 0 with `after` set
// to the record a new one goes behind (0 = at the head).
std::uint32_t find_place(const std::uint8_t* rdram, std::uint32_t addr, std::uint64_t end, std::uint32_t s,
                         std::uint32_t& after) {
    after = 0;
    std::uint32_t r = lw(rdram, dma_in_use_head);
    for (std::uint32_t steps = 0; record_ok(r) && steps < walk_bound(rdram); ++steps) {
        const std::uint32_t start = lw(rdram, r + db::start);
        if (addr < start) {
            break;
        }
        if (end <= static_cast<std::uint64_t>(start) + s) {
            return r;
        }
        after = r;
        r = lw(rdram, r + db::next);
    }
    return 0;
}

// Moves the in-use record used longest ago to the free list; false when there is none.
bool free_least_recent(std::uint8_t* rdram) {
    std::uint32_t victim = 0;
    std::int32_t fewest = 0;
    std::uint32_t r = lw(rdram, dma_in_use_head);
    for (std::uint32_t steps = 0; record_ok(r) && steps < walk_bound(rdram); ++steps) {
        const std::int32_t frames = s32(lw(rdram, r + db::frames));
        if (victim == 0 || frames < fewest) {
            victim = r;
            fewest = frames;
        }
        r = lw(rdram, r + db::next);
    }
    if (victim == 0) {
        return false;
    }
    const std::uint32_t prev = lw(rdram, victim + db::prev);
    const std::uint32_t next = lw(rdram, victim + db::next);
    if (record_ok(prev)) {
        sw(rdram, prev + db::next, next);
    } else {
        sw(rdram, dma_in_use_head, next);
    }
    if (record_ok(next)) {
        sw(rdram, next + db::prev, prev);
    }
    sw(rdram, victim + db::prev, 0);
    sw(rdram, victim + db::next, 0);
    sw(rdram, victim + db::frames, 0);
    sw(rdram, dma_free_head, victim);
    return true;
}

} // namespace

// Cache set-up (a0 buffer count N, a1 buffer size S): v0 = the DMA-new routine 0x800277E4.
void func_800275A0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t s = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    sw(rdram, dma_cart_handle, call(rdram, ctx, cart_rom_init_shim));
    const std::uint32_t messages = heap_take(rdram, ctx, audio_heap, n, 2 * io_message::size);
    sw(rdram, dma_messages, messages);
    const std::uint32_t buffer = heap_take(rdram, ctx, audio_heap, n, 8);
    sw(rdram, dma_message_buffer, buffer);
    const std::uint32_t records = heap_take(rdram, ctx, audio_heap, n, db::size);
    sw(rdram, dma_records, records);
    call(rdram, ctx, func_80027F10, records, 0, n * db::size);
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        const std::uint32_t r = records + i * db::size;
        const std::uint32_t next = r + db::size;
        sw(rdram, r + db::next, next);
        sw(rdram, next + db::prev, r);
        sw(rdram, r + db::start, 0xFFFFFFFFu);
        sw(rdram, r + db::buffer, heap_take(rdram, ctx, audio_heap, 1, s));
    }
    if (n != 0) {
        const std::uint32_t last = records + (n - 1) * db::size;
        sw(rdram, last + db::buffer, heap_take(rdram, ctx, audio_heap, 1, s));
        sw(rdram, last + db::start, 0xFFFFFFFFu);
    }
    sw(rdram, dma_buffer_size, s);
    sw(rdram, dma_read_count, 0);
    sw(rdram, dma_in_use_head, 0);
    sw(rdram, dma_free_head, n != 0 ? records : 0);
    call(rdram, ctx, osCreateMesgQueue, dma_queue, buffer, 2 * n);
    set_result32(ctx, dma_new_routine);
}

// Per-pass upkeep: drains the completions of this pass's reads and frees every buffer that
// went two passes without use.
void func_80027714(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    const std::uint32_t reads = lw(rdram, dma_read_count);
    for (std::uint32_t i = 0; i < reads && i < message_slots(rdram); ++i) {
        call(rdram, ctx, receive_message_shim, dma_queue, 0, 0);
    }
    sw(rdram, dma_read_count, 0);

    std::uint32_t r = lw(rdram, dma_in_use_head);
    for (std::uint32_t steps = 0; record_ok(r) && steps < walk_bound(rdram); ++steps) {
        const std::uint32_t next = lw(rdram, r + db::next);
        const std::int32_t frames = s32(lw(rdram, r + db::frames));
        if (frames == 1) {
            const std::uint32_t prev = lw(rdram, r + db::prev);
            if (prev != 0) {
                sw(rdram, prev + db::next, next);
            } else {
                sw(rdram, dma_in_use_head, next);
            }
            if (next != 0) {
                sw(rdram, next + db::prev, prev);
            }
            sw(rdram, r + db::frames, 0);
            const std::uint32_t free_head = lw(rdram, dma_free_head);
            sw(rdram, r + db::next, free_head);
            if (free_head != 0) {
                sw(rdram, free_head + db::prev, r);
            }
            sw(rdram, r + db::prev, 0);
            sw(rdram, dma_free_head, r);
        } else {
            sw(rdram, r + db::frames, u32(frames - 1));
        }
        r = next;
    }
}

// The DMA-new routine: v0 = the sample DMA routine every voice loader uses.
void func_800277E4(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    set_result32(ctx, sample_dma_routine);
}

// Sample DMA (a0 sample address, a1 length, a2 loader state): v0 = the physical address of the
// requested bytes, in a cache buffer or, for resident data, in place.
void func_800277F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t addr = reg32(ctx->r4);
    const std::uint32_t len = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t r = call(rdram, ctx, func_8002785C, addr, len);
    if (r == 0) {
        set_result32(ctx, physical(addr));
        return;
    }
    const std::uint32_t a = is_tagged(addr) ? untag(addr) : addr;
    set_result32(ctx, physical(lw(rdram, r + db::buffer) + a - lw(rdram, r + db::start)));
}

// Look-up and fill (a0 address, a1 length): v0 = the buffer that holds [address, address +
// length), read now when no buffer did (into the buffer used longest ago when none is free); 0 for
// resident data.
void func_8002785C(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t addr = reg32(ctx->r4);
    const std::uint32_t len = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    std::uint32_t handle;
    if (is_tagged(addr)) {
        handle = lw(rdram, tagged_handle);
        if (handle == 0) {
            handle = lw(rdram, dma_cart_handle); // the audio start leaves the tagged handle 0
        }
        addr = untag(addr);
    } else {
        if ((lw(rdram, audio_flags) & 1u) != 0) {
            set_result32(ctx, 0);
            return;
        }
        handle = lw(rdram, dma_cart_handle);
    }
    const std::uint32_t s = lw(rdram, dma_buffer_size);
    const std::uint64_t end = static_cast<std::uint64_t>(addr) + len;

    std::uint32_t after = 0;
    if (const std::uint32_t hit = find_place(rdram, addr, end, s, after); hit != 0) {
        sw(rdram, hit + db::frames, 2);
        set_result32(ctx, hit);
        return;
    }
    if (!record_ok(lw(rdram, dma_free_head)) && free_least_recent(rdram)) {
        find_place(rdram, addr, end, s, after); // the freed record may have been the place
    }

    const std::uint32_t fresh = lw(rdram, dma_free_head);
    if (!record_ok(fresh)) {
        set_result32(ctx, 0); // no record at all (the lists were overwritten): read in place
        return;
    }
    sw(rdram, dma_free_head, lw(rdram, fresh + db::next));
    const std::uint32_t next = after != 0 ? lw(rdram, after + db::next) : lw(rdram, dma_in_use_head);
    sw(rdram, fresh + db::next, next);
    sw(rdram, fresh + db::prev, after);
    if (next != 0) {
        sw(rdram, next + db::prev, fresh);
    }
    if (after != 0) {
        sw(rdram, after + db::next, fresh);
    } else {
        sw(rdram, dma_in_use_head, fresh);
    }
    sw(rdram, fresh + db::start, addr & ~1u);
    sw(rdram, fresh + db::frames, 2);

    // Each buffer count's worth of reads has two message records; the index wraps within them.
    const std::uint32_t count = lw(rdram, dma_read_count);
    sw(rdram, dma_read_count, count + 1);
    const std::uint32_t message = lw(rdram, dma_messages) + (count % message_slots(rdram)) * io_message::size;
    sb(rdram, message + io_message::priority, 0);
    sw(rdram, message + io_message::queue, dma_queue);
    sw(rdram, message + io_message::ram, lw(rdram, fresh + db::buffer));
    sw(rdram, message + io_message::rom, addr & ~1u);
    sw(rdram, message + io_message::length, s);
    call(rdram, ctx, pi_start_dma_shim, handle, message, 0);
    set_result32(ctx, fresh);
}
