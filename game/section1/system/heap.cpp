// Main segment: the game heap, a first-use-formatted arena with an address-ordered circular
// free list, best-fit allocation cut from the end of a free block, and coalescing frees.
//
// The list lives in guest memory, which game code may overwrite, so every walk is bounded and
// every block address is checked against the arena before it is read: a broken list makes an
// allocation fail with 0 and a free do nothing, never a host fault or an endless loop.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;

namespace {

namespace hb = heap_block;

// A walk visits at most one block per unit of the arena.
constexpr std::uint32_t max_walk = heap_arena_units + 1;

bool in_arena(std::uint32_t block) {
    return (block & 15u) == 0 && block >= heap_arena && block < heap_arena_end;
}

std::uint32_t link_of(const std::uint8_t* rdram, std::uint32_t b) {
    return lw(rdram, b + hb::link);
}
std::uint32_t size_of(const std::uint8_t* rdram, std::uint32_t b) {
    return lw(rdram, b + hb::size);
}

// The block just above `b`; 0 when its size runs it past the arena.
std::uint32_t end_of(const std::uint8_t* rdram, std::uint32_t b) {
    const std::uint64_t end = b + static_cast<std::uint64_t>(size_of(rdram, b)) * 16u;
    return end <= heap_arena_end ? static_cast<std::uint32_t>(end) : 0;
}

void absorb_header(std::uint8_t* rdram, std::uint32_t b) {
    sw(rdram, b + hb::link, 0);
    sw(rdram, b + hb::size, 0);
    sw(rdram, b + hb::lock, 0);
    sw(rdram, b + hb::magic, hb::magic_absorbed);
}

void format_arena(std::uint8_t* rdram) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(heap_arena), 0, heap_arena_units * 16u);
    sw(rdram, heap_arena + hb::link, heap_arena);
    sw(rdram, heap_arena + hb::size, heap_arena_units);
    sw(rdram, heap_arena + hb::lock, 0);
    sw(rdram, heap_arena + hb::magic, hb::magic_free);
    sw(rdram, heap_rover, heap_arena);
    sw(rdram, heap_live_count, 0);
}

} // namespace

// Allocate (a0 bytes): v0 = the usable address of a new block, or 0 when no free block is large
// enough (nothing changes then).
void func_80000898(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t bytes = reg32(ctx->r4);
    set_result32(ctx, 0);
    std::uint32_t rover = lw(rdram, heap_rover);
    if (rover == 0) {
        format_arena(rdram);
        rover = heap_arena;
    }
    if (!in_arena(rover)) {
        return; // the empty list, or a rover the game overwrote
    }
    // Worked in 64 bits so that a request near 4 GiB cannot wrap to a small one.
    const std::uint64_t units = (static_cast<std::uint64_t>(bytes) + 15u) >> 4;
    const std::uint64_t need = units + 1;

    std::uint32_t prev = rover;
    std::uint32_t cur = link_of(rdram, rover);
    std::uint32_t best = 0;
    std::uint32_t best_prev = 0;
    for (std::uint32_t steps = 0; steps < max_walk && in_arena(cur); ++steps) {
        const std::uint32_t size = size_of(rdram, cur);
        if (size > units && (best == 0 || size < size_of(rdram, best))) {
            best = cur;
            best_prev = prev;
        }
        if (cur == rover) {
            break;
        }
        prev = cur;
        cur = link_of(rdram, cur);
    }
    if (best == 0) {
        return;
    }

    std::uint32_t block = best;
    const std::uint32_t best_size = size_of(rdram, best);
    if (best_size == need) {
        if (best_prev == best) {
            // The last free block: the list becomes empty until the next free.
            sw(rdram, heap_rover, heap_rover_empty);
        } else {
            sw(rdram, best_prev + hb::link, link_of(rdram, best));
            sw(rdram, heap_rover, best_prev);
        }
        sw(rdram, best + hb::link, 0);
    } else {
        const std::uint32_t remaining = best_size - static_cast<std::uint32_t>(need);
        sw(rdram, best + hb::size, remaining);
        block = best + remaining * 16u;
        sw(rdram, block + hb::size, static_cast<std::uint32_t>(need));
        sw(rdram, block + hb::link, link_of(rdram, best_prev));
        sw(rdram, heap_rover, best_prev);
    }
    sw(rdram, block + hb::lock, 0);
    sw(rdram, block + hb::magic, hb::magic_allocated);
    sw(rdram, heap_live_count, lw(rdram, heap_live_count) + 1);
    set_result32(ctx, block + 16u);
}

// Free (a0 address from the allocator, or 0). 0, a locked block, an address outside the arena
// and a block without the allocated magic (already freed, merged, foreign) are ignored.
void func_80000A00(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t p = reg32(ctx->r4);
    const std::uint32_t h = p - 16u;
    if (p == 0 || !in_arena(h)) {
        return;
    }
    if (lw(rdram, h + hb::lock) != 0 || lw(rdram, h + hb::magic) != hb::magic_allocated) {
        return;
    }
    const std::uint32_t h_end = end_of(rdram, h);
    if (h_end == 0 || size_of(rdram, h) == 0) {
        return;
    }
    const std::uint32_t rover = lw(rdram, heap_rover);
    if (rover == heap_rover_empty) {
        // Every block was taken: the freed block alone makes the list again.
        sw(rdram, h + hb::link, h);
        sw(rdram, h + hb::lock, 0);
        sw(rdram, h + hb::magic, hb::magic_free);
        sw(rdram, heap_rover, h);
        sw(rdram, heap_live_count, lw(rdram, heap_live_count) - 1);
        return;
    }
    if (!in_arena(rover)) {
        return;
    }

    // The free block q after which h goes, in ascending address order.
    std::uint32_t q = rover;
    bool found = false;
    for (std::uint32_t steps = 0; steps < max_walk; ++steps) {
        const std::uint32_t next = link_of(rdram, q);
        if (!in_arena(next)) {
            return;
        }
        if ((q < h && h < next) || (q >= next && (h > q || h < next))) {
            found = true;
            break;
        }
        q = next;
    }
    if (!found) {
        return;
    }

    const std::uint32_t upper = link_of(rdram, q);
    if (h_end == upper) {
        sw(rdram, h + hb::size, size_of(rdram, h) + size_of(rdram, upper));
        if (upper == q) {
            // q was the only free block and lies directly above: h takes its place in the list.
            absorb_header(rdram, q);
            sw(rdram, h + hb::link, h);
            sw(rdram, h + hb::lock, 0);
            sw(rdram, h + hb::magic, hb::magic_free);
            sw(rdram, heap_rover, h);
            sw(rdram, heap_live_count, lw(rdram, heap_live_count) - 1);
            return;
        }
        sw(rdram, h + hb::link, link_of(rdram, upper));
        absorb_header(rdram, upper);
    } else {
        sw(rdram, h + hb::link, upper);
    }

    if (end_of(rdram, q) == h) {
        sw(rdram, q + hb::size, size_of(rdram, q) + size_of(rdram, h));
        sw(rdram, q + hb::link, link_of(rdram, h));
        absorb_header(rdram, h);
    } else {
        sw(rdram, q + hb::link, h);
        sw(rdram, h + hb::lock, 0);
        sw(rdram, h + hb::magic, hb::magic_free);
    }
    sw(rdram, heap_rover, q);
    sw(rdram, heap_live_count, lw(rdram, heap_live_count) - 1);
}
