// The mod heap: an arena in guest RAM from just past the loaded mod code to the 512 MiB mark,
// from which mod code (through "quorix_alloc" and "quorix_free") and the string exports take
// blocks.
//
// The arena opens with a 160-byte control block (32 bin heads, the non-empty-bins mask,
// capacity and counters), followed by fragments back to back. Each fragment is a multiple of
// 32 bytes with a 16-byte header; an allocated one is a power of two. Free fragments sit in 32
// bins by size class (bin = floor(log2(size / 32))) and merge at once with free neighbours.
// Every link is a 32-bit arena offset, never a host pointer, so the arena means the same at any
// RDRAM base. Allocation and release take constant time.
//
// Guest code can write over the arena: every link read from it is checked against the arena's
// bounds (kept on the host side) before it is followed or written through, so a corrupted arena
// or a bad free may spoil the heap but never makes it write outside the arena or loop.
//
// No locks: the exports run on game threads, one at a time; init_mod_heap runs before any.
#pragma once

#include "guestos/guest_context.h"

#include <cstdint>

namespace quorix {

inline constexpr std::uint32_t heap_control_bytes = 160;
inline constexpr std::uint32_t heap_header_bytes = 16;
inline constexpr std::uint32_t heap_min_arena_bytes = 192; // the control block and one fragment

// One arena: where it lies and how many bytes its fragments span. The capacity is the host's
// own copy, which bounds every access.
struct HeapArena {
    std::uint8_t* base = nullptr; // 16-byte aligned; null: no arena
    std::uint32_t capacity = 0;   // bytes available to fragments, a multiple of 32
    explicit operator bool() const { return base != nullptr; }
};

// The counters of the control block.
struct HeapStats {
    std::uint32_t capacity = 0;
    std::uint32_t in_use = 0; // bytes of allocated fragments, headers included
    std::uint32_t peak_in_use = 0;
    std::uint32_t largest_request = 0;
    std::uint64_t failed_requests = 0;
    std::uint32_t nonempty_bins = 0; // bit i: bin i holds a free fragment
};

// Sets up an arena of `size` bytes at `base`. An empty arena when the base is null or not
// 16-byte aligned, or the size is below 192.
HeapArena heap_init(void* base, std::uint32_t size);

// A block of at least `amount` bytes (16-byte aligned), or null: 0 bytes, more than the
// capacity less one header, or no free fragment large enough. Failures of non-zero requests
// are counted.
void* heap_allocate(const HeapArena& arena, std::uint32_t amount);

// Returns a block of heap_allocate to the arena; null does nothing. A pointer that is not a
// live block of the arena is ignored when its header shows it, and is otherwise not detected.
void heap_free(const HeapArena& arena, void* block);

HeapStats heap_stats(const HeapArena& arena);

// Places the mod heap at guest `start` rounded up to 16, up to the 512 MiB mark, and prints
// "Initializing quorix heap at offset 0x%08X with size 0x%08X\n". When the mod code leaves no
// room (start past 0x9FFFFF40), no arena is set up and every allocation fails. Game start
// thread, before any game thread.
void init_mod_heap(std::uint8_t* rdram, std::uint32_t start);

// The RDRAM offset of the mod heap (0 before init_mod_heap) and its arena (empty when none).
std::uint32_t mod_heap_offset();
HeapArena mod_heap_arena(std::uint8_t* rdram);

// heap_allocate and heap_free on the mod heap; a host pointer into RDRAM, or null.
void* mod_heap_alloc(std::uint8_t* rdram, std::uint32_t size);
void mod_heap_free(std::uint8_t* rdram, void* block);

// The guest address of a mod heap block, sign-extended as registers hold it; 0 for null.
std::int64_t guest_address_of(std::uint8_t* rdram, const void* block);

// Registers "quorix_alloc" and then "quorix_free". Once, from the runtime's start.
void register_heap_exports();

} // namespace quorix

// Export "quorix_alloc": a0 = bytes (low 32 bits); v0 = the block's guest address, or 0.
void quorix_alloc(std::uint8_t* rdram, GuestContext* ctx);
// Export "quorix_free": a0 = a block's guest address; 0, and addresses outside the mod heap,
// do nothing.
void quorix_free(std::uint8_t* rdram, GuestContext* ctx);
