// Main segment: the SDK library routines that the system layer calls: the PI handle list, the
// cache routines (empty on this system), the random generator, memory copy and clear, and the
// after-pre-reset routine.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"

#include "guestos/guest_memory.h"
#include "guestos/os_device_routines.h"

using namespace tvn2;

namespace {

constexpr std::uint32_t sp_status_register = 0xA4040010u;
constexpr std::uint32_t sp_pc_register = 0xA4080000u;
constexpr std::uint32_t sp_status_halt = 0x1u;

} // namespace

// Links the PI handle a0 at the head of the SDK's handle list, with interrupts masked: v0 = 0.
void func_8002B570(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t handle = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8002B020);
    sw(rdram, handle, lw(rdram, pi_handle_list_head));
    sw(rdram, pi_handle_list_head, handle);
    call(rdram, ctx, func_8002B090);
    set_result32(ctx, 0);
}

// Data-cache invalidate (a0 address, a1 length): nothing to do on this system.
void func_80030250(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Instruction-cache invalidate (a0 address, a1 length): nothing to do on this system.
void func_80030300(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Data-cache write-back (a0 address, a1 length): nothing to do on this system.
void func_80030380(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Data-cache write-back and invalidate (a0 address, a1 length): nothing to do on this system.
void func_80030400(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// v0 = the next pseudo-random number, 0 to 0x3FFFFFFF; advances the seed word once.
void func_80032050(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t seed = lw(rdram, random_seed);
    const std::uint32_t next = ((4u * seed + 3u) * (4u * seed + 2u)) >> 2;
    sw(rdram, random_seed, next);
    set_result32(ctx, next);
}

// Copies a2 bytes from a0 to a1 (the source comes first): v0 = a1. The result equals a byte
// copy that runs backward when the destination lies inside the source range and forward
// otherwise, so overlapping ranges copy correctly in either direction. A length of 0 or less
// copies nothing; a range outside guest memory is left alone.
void func_80032220(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t src = reg32(ctx->r4);
    const std::uint32_t dst = reg32(ctx->r5);
    const auto length = static_cast<std::int32_t>(reg32(ctx->r6));
    if (length > 0 && src != dst) {
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(dst), guestos::sign_extend_addr(src),
                                     static_cast<std::uint32_t>(length));
    }
    set_result32(ctx, dst);
}

// Zeroes a1 bytes from a0 (a length of 0 or less clears nothing). A range outside guest memory
// is left alone.
void func_80032540(std::uint8_t* rdram, GuestContext* ctx) {
    const auto length = static_cast<std::int32_t>(reg32(ctx->r5));
    if (length > 0) {
        guestos::fill_guest(rdram, guestos::sign_extend_addr(reg32(ctx->r4)), 0, static_cast<std::uint32_t>(length));
    }
}

// After-pre-reset: resets the signal processor's program counter.
void func_800371A0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80038510, 0);
}

// Writes a0 to the signal processor's program counter when it is halted: v0 = 0, else -1.
// This system maps no signal-processor registers, so the processor never reads as halted and
// nothing is written.
void func_80038510(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t value = reg32(ctx->r4);
    if (word_ok(sp_status_register) && (lw(rdram, sp_status_register) & sp_status_halt) != 0 &&
        word_ok(sp_pc_register)) {
        sw(rdram, sp_pc_register, value);
        set_result32(ctx, 0);
        return;
    }
    set_result32(ctx, 0xFFFFFFFFu);
}
