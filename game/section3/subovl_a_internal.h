// Helpers that sub-overlay A's subject files share: calls through the function lookup, signed
// views of guest words, the range check of guest addresses taken from ROM tables, and the end of
// the program for entries that stand in the middle of a routine.
#pragma once

#include "tvn2/guest_abi.h"
#include "tvn2/subovl_a.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <cstdint>

namespace tvn2::subovl_a::detail {

using tvn2::call_vram;

inline std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}
inline std::uint32_t u32(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// True when `len` bytes from guest address `addr` lie in readable guest memory.
inline bool readable(std::uint32_t addr, std::uint32_t len) {
    return guestos::guest_range_ok(guestos::sign_extend_addr(addr), len);
}

// True when `len` bytes from `addr` lie in readable guest memory and `addr` is a multiple of
// `align` (records read by halfword or word; the console faults on a misaligned load).
inline bool readable_aligned(std::uint32_t addr, std::uint32_t len, std::uint32_t align) {
    return (addr & (align - 1u)) == 0 && readable(addr, len);
}

// The SceneScriptTable entry `i`.
inline std::uint32_t script_entry(std::int32_t i) {
    return script_table + script_entry_bytes * u32(i);
}

// Ends the program: `name` is an entry inside a routine that is never entered on its own, so it
// has no defined inputs. Never returns.
[[noreturn]] void entered_mid_routine(const char* name);

} // namespace tvn2::subovl_a::detail

// --- Panels, item panel and display slots ---------------------------------------------------------
namespace tvn2::subovl_a::detail {

// Requests the image of `key` (message id, image id or text address) at (x, y) with the flags
// word and style code, through the texture-slot table.
void draw_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t key, std::int32_t x, std::int32_t y,
               std::uint32_t flags, std::uint32_t style);

// Draws message `id` line by line, `height` apart and centred on the screen's height; line k
// appears once `offset` is at least 16 k. At most panels::line_block_limit lines.
void line_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id, std::int32_t height, std::int32_t offset,
                std::uint32_t style);

// The word at `addr`, or 0 when it is not an aligned word of readable guest memory.
inline std::uint32_t word_or_0(const std::uint8_t* rdram, std::uint32_t addr) {
    return word_ok(addr) ? lw(rdram, addr) : 0u;
}
// The byte at `addr`, or 0 outside readable guest memory.
inline std::uint32_t byte_or_0(const std::uint8_t* rdram, std::uint32_t addr) {
    return readable(addr, 1) ? lbu(rdram, addr) : 0u;
}
// The halfword at `addr`, or 0 when it is not an aligned halfword of readable guest memory.
inline std::uint32_t half_or_0(const std::uint8_t* rdram, std::uint32_t addr) {
    return readable_aligned(addr, 2, 2) ? lhu(rdram, addr) : 0u;
}

} // namespace tvn2::subovl_a::detail
