// Helpers shared by the audio subjects of the main segment: heap allocation with the fatal end
// of an exhausted audio heap, physical addresses, calls by vram and the bounded writer of audio
// command lists. Audio thread (and the audio start before it exists) only.
#pragma once

#include "tvn2/audio.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include "quorix/sections.h"

#include <cstdint>

namespace tvn2::audio::detail {

// count x size bytes from the heap record `heap` through the library allocator; 0 when they
// do not fit.
inline std::uint32_t heap_alloc(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t heap, std::uint32_t count,
                                std::uint32_t size) {
    StackFrame frame(ctx, 24);
    set_stack_arg(rdram, ctx, 4, size);
    return call(rdram, ctx, func_8002FAD0, 0, 0, heap, count);
}

// Ends the program with a message naming the request: the audio side cannot run without its
// records, and no caller of the game checks for a failed allocation.
[[noreturn]] void heap_exhausted(std::uint8_t* rdram, std::uint32_t heap, std::uint64_t bytes);

// As heap_alloc, but an exhausted heap is fatal.
inline std::uint32_t heap_take(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t heap, std::uint32_t count,
                               std::uint32_t size) {
    const std::uint32_t block = heap_alloc(rdram, ctx, heap, count, size);
    if (block == 0 && static_cast<std::uint64_t>(count) * size != 0) {
        heap_exhausted(rdram, heap, static_cast<std::uint64_t>(count) * size);
    }
    return block;
}

// The physical address the audio commands carry (virtual_to_physical_shim's rule).
inline std::uint32_t physical(std::uint32_t a) {
    return (a >= 0x80000000u && a < 0xC0000000u) ? (a & 0x1FFFFFFFu) : a;
}

// Calls the routine registered at `vram` with a0-a3 and returns v0.
inline std::uint32_t call_vram(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t vram, std::uint32_t a0 = 0,
                               std::uint32_t a1 = 0, std::uint32_t a2 = 0, std::uint32_t a3 = 0) {
    return call(rdram, ctx, get_function(vram), a0, a1, a2, a3);
}

inline std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}
inline std::uint32_t u32(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// Appends 8-byte commands at `p` up to `limit`; a command that does not fit is dropped and
// marks the list as overflowed.
struct CommandWriter {
    std::uint8_t* rdram;
    std::uint32_t p;
    std::uint32_t limit;
    bool overflow = false;

    std::uint32_t room() const { return p < limit ? (limit - p) / 8u : 0u; }
    void put(std::uint32_t w0, std::uint32_t w1) {
        if (room() == 0) {
            overflow = true;
            return;
        }
        sw(rdram, p, w0);
        sw(rdram, p + 4, w1);
        p += 8;
    }
    // A command whose second word is left as the buffer held it.
    void put_stale(std::uint32_t w0) {
        if (room() == 0) {
            overflow = true;
            return;
        }
        sw(rdram, p, w0);
        p += 8;
    }
};

// The limit for a list written at `p` by a routine entered from outside the frame builder:
// the current frame's end when `p` lies in the current list, else no limit of our own.
std::uint32_t limit_for(std::uint32_t p);
// Records that a frame left commands out, printing it the first time.
void note_overflow();

} // namespace tvn2::audio::detail

namespace tvn2::audio::detail {

// Gain of the equal-power table for a pan or effect amount, the index kept within 0..127.
std::int16_t equal_power(const std::uint8_t* rdram, std::int32_t index);
// Applies the pending update `u` to the physical voice `v` (after the frame builder rendered
// what was due before it). No result; the record stays linked.
void apply_update(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v, std::uint32_t u);

} // namespace tvn2::audio::detail
