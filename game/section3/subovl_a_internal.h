// Helpers that sub-overlay A's subject files share: calls through the function lookup, signed
// views of guest words, the range check of guest addresses taken from ROM tables, and the end of
// the program for entries that stand in the middle of a routine.
#pragma once

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/match_words.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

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

// --- Shared by the presentation, the screen states and the introduction cycles ------------------

// Word `k` of a four-word array (set-up members, display slots).
inline std::uint32_t at4(std::uint32_t base, std::uint32_t k) {
    return base + 4u * k;
}

// The display slots' light: func_800FC94C(-1, 0, a2, 0, 255, alpha).
inline void light_slots(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t a2, std::uint32_t alpha) {
    set_stack_arg(rdram, ctx, 4, 255);
    set_stack_arg(rdram, ctx, 5, alpha);
    call_vram(rdram, ctx, later::slot_lighting, 0xFFFFFFFFu, 0, a2, 0);
}

// The CycleEntryTable byte of position n by the set-up kind (bits 0x10, 0x20, 0x80 tested in
// that order).
inline std::int32_t cycle_entry(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    std::uint32_t table = cycle_entries;
    if ((mode & 0x10u) != 0) {
        table = cycle_entries_10;
    } else if ((mode & 0x20u) != 0) {
        table = cycle_entries_20;
    } else if ((mode & 0x80u) != 0) {
        table = cycle_entries_80;
    }
    return lbu(rdram, table + n);
}

// Bits 0-1 of the costume word of set-up entry i.
inline std::uint32_t costume(const std::uint8_t* rdram, std::uint32_t i) {
    return lw(rdram, at4(tvn2::play::slot_variants, i)) & 3u;
}

// The flash decay: a non-zero ScreenFlashAlpha loses the step, the step grows by 2, and an alpha
// of 0 or less becomes 0.
inline void flash_decay(std::uint8_t* rdram) {
    const std::int32_t a = s32(lw(rdram, frontend::stage::flash_alpha));
    if (a == 0) {
        return;
    }
    const std::int32_t step = s32(lw(rdram, flash_step));
    const std::int32_t next = s32(u32(a) - u32(step));
    sw(rdram, flash_step, u32(step) + 2u);
    sw(rdram, frontend::stage::flash_alpha, next <= 0 ? 0u : u32(next));
}

// Layout code c in SceneLayoutCode and the four slot participant words.
inline void layout_code(std::uint8_t* rdram, std::int32_t c) {
    sw(rdram, frontend::shell::scene_layout, u32(c));
    for (std::uint32_t k = 0; k < slot_count; ++k) {
        sw(rdram, at4(frontend::scene_participants, k), u32(c));
    }
}

// The record show of edit record v: its texts unpacked into the record buffer, the camera
// restarted on (37, 19), camera and shade full, slot 0 at position 24, a demo clock of v - 1 and
// the first camera cycle.
inline void start_record_show(std::uint8_t* rdram, GuestContext* ctx, std::int32_t v) {
    call_vram(rdram, ctx, later::record_unpack, record_buffer, u32(v));
    call_vram(rdram, ctx, later::camera_restart, 37, 19);
    sw(rdram, frontend::stage::camera_look_blend, 256);
    sw(rdram, frontend::stage::letterbox_word, 255);
    sw(rdram, slot_positions, 24);
    sw(rdram, frontend::shell::time_limit, u32(v - 1));
    sw(rdram, camera_cycle, 0);
}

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
