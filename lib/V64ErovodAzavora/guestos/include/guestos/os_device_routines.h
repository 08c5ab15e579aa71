// Replacement routines of the guest operating system for events, RSP tasks, the VI, the AI,
// the SI and the routines that do nothing here. Each reads its arguments from the guest
// registers, forwards to its service and writes its result to v0. The section table
// registers them at their vrams; they run on the calling game thread.
#pragma once

#include "guestos/guest_context.h"

#include <cstdint>

// Routines that do nothing (and leave every register as it was).
void func_8002B020(std::uint8_t* rdram, GuestContext* ctx);
void func_8002B090(std::uint8_t* rdram, GuestContext* ctx);
void func_8002B0B0(std::uint8_t* rdram, GuestContext* ctx);
void func_8002B150(std::uint8_t* rdram, GuestContext* ctx); // the game's PI manager start
void func_80032A90(std::uint8_t* rdram, GuestContext* ctx);
void func_80032CD0(std::uint8_t* rdram, GuestContext* ctx);
void func_80033960(std::uint8_t* rdram, GuestContext* ctx); // the game's VI manager start
void func_80037278(std::uint8_t* rdram, GuestContext* ctx); // the game's library initialisation
void vi_scale_shim(std::uint8_t* rdram, GuestContext* ctx); // f12 scale, ignored
// 0x80032CF0: v0 = 0.
void func_80032CF0(std::uint8_t* rdram, GuestContext* ctx);

// 0x8002C650: v0 bytes still queued.
void osAiGetLength(std::uint8_t* rdram, GuestContext* ctx);
// 0x8002C660: v0 0xC0000000 when the output is full, else 0.
void osAiGetStatus(std::uint8_t* rdram, GuestContext* ctx);
// 0x8002C670: a0 rate in Hz -> v0 the rate set.
void osAiSetFrequency(std::uint8_t* rdram, GuestContext* ctx);
// 0x8002C790: a0 buffer vram, a1 length in bytes -> v0 0.
void osAiSetNextBuffer(std::uint8_t* rdram, GuestContext* ctx);

// 0x800306B0: a0 queue (unused), a1 pattern byte vram, a2 status records vram -> v0 0.
void controller_init_shim(std::uint8_t* rdram, GuestContext* ctx);
// Called directly by the game's SI routines: a0 direction, a1 block vram -> v0 0.
void pif_ram_dma(std::uint8_t* rdram, GuestContext* ctx);

// 0x80030A20: a0 address -> v0 physical address (zero-extended).
void virtual_to_physical_shim(std::uint8_t* rdram, GuestContext* ctx);

// 0x800329E0: a0 event, a1 queue, a2 message.
void osSetEventMesg(std::uint8_t* rdram, GuestContext* ctx);
// 0x80032C9C: a0 OSTask vram; counts and submits the task.
void sp_task_start_shim(std::uint8_t* rdram, GuestContext* ctx);

// 0x800338E0 and 0x80033920: v0 the current and the next framebuffer.
void vi_get_framebuffer_shim(std::uint8_t* rdram, GuestContext* ctx);
void vi_get_next_framebuffer_shim(std::uint8_t* rdram, GuestContext* ctx);
// 0x80033CA0: a0 queue, a1 message, a2 retrace count.
void osViSetEvent(std::uint8_t* rdram, GuestContext* ctx);
// 0x80033D00: a0 VI mode record.
void vi_set_mode_shim(std::uint8_t* rdram, GuestContext* ctx);
// 0x80033D50: a0 feature bits.
void vi_set_special_features_shim(std::uint8_t* rdram, GuestContext* ctx);
// 0x80033F10: a0 framebuffer vram.
void vi_swap_buffer_shim(std::uint8_t* rdram, GuestContext* ctx);
// 0x80034270: a0 byte, non-zero = black.
void vi_black_shim(std::uint8_t* rdram, GuestContext* ctx);

// Called directly by the game's PI word routines as their busy test: v0 = 0.
void return_zero_shim(std::uint8_t* rdram, GuestContext* ctx);
