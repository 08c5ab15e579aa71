// Replacement routines of the guest operating system for threads, message queues, the idle
// loop and the clock. Each reads its arguments from the guest registers (a0-a3, sp+16 and
// sp+20), forwards to the thread, queue or clock layer, and writes its result to v0 (v1).
// The section table registers them at their vrams; translated code calls them like any other
// function. They run on the calling game thread.
#pragma once

#include "guestos/guest_context.h"

#include <cstdint>

// 0x80032FD0: a0 record, a1 id, a2 entry vram, a3 argument, sp+16 stack top, sp+20 priority.
void osCreateThread(std::uint8_t* rdram, GuestContext* ctx);
// 0x80033190: a0 record.
void start_thread_shim(std::uint8_t* rdram, GuestContext* ctx);
// 0x800330A0: a0 record (0 = caller) -> v0 priority.
void get_thread_priority_shim(std::uint8_t* rdram, GuestContext* ctx);
// 0x800330C0: a0 record (0 = caller), a1 priority.
void set_thread_priority_shim(std::uint8_t* rdram, GuestContext* ctx);
// 0x80038670: a0 record (0 = caller; then it does not return).
void destroy_thread_shim(std::uint8_t* rdram, GuestContext* ctx);

// 0x80032610: a0 queue record, a1 ring buffer, a2 message count.
void osCreateMesgQueue(std::uint8_t* rdram, GuestContext* ctx);
// 0x800328B0: a0 queue, a1 message, a2 1 = block -> v0 0 sent, -1 full.
void send_message_shim(std::uint8_t* rdram, GuestContext* ctx);
// 0x80032640: as send_message_shim, to the front of the ring.
void jam_message_shim(std::uint8_t* rdram, GuestContext* ctx);
// 0x80032780: a0 queue, a1 address for the message (0: discard), a2 1 = block -> v0 0 or -1.
void receive_message_shim(std::uint8_t* rdram, GuestContext* ctx);

// 0x80038470: v0 the low 32 bits of the count register, zero-extended.
void get_count_shim(std::uint8_t* rdram, GuestContext* ctx);
// 0x80033340: v0 high and v1 low word of the 64-bit guest time, each sign-extended.
void get_time_shim(std::uint8_t* rdram, GuestContext* ctx);

// Called by the game's idle routine: delivers host-thread messages and yields, forever. The
// idle thread ends only when the runtime exits.
[[noreturn]] void idle_loop_shim(std::uint8_t* rdram, GuestContext* ctx);
