// The few helpers every translated game function uses: 32-bit guest memory access, argument
// registers and stack words, calls with the guest calling convention, and stack frames.
//
// Guest addresses are handled as std::uint32_t and wrap modulo 2^32, as on the console. The
// accessors below place every such address inside the RDRAM reservation (guestos/guest_memory.h),
// so an address computed from a failed allocation (0 plus an offset) lands in the no-access
// part of the reservation and faults there; it never reaches other host memory.
#pragma once

#include "guestos/guest_context.h"
#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <concepts>
#include <cstdint>

namespace tvn2 {

// --- Guest memory -----------------------------------------------------------------------------

inline std::uint32_t lw(const std::uint8_t* rdram, std::uint32_t addr) {
    return guestos::load_u32(rdram, guestos::sign_extend_addr(addr));
}
inline void sw(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}
inline std::uint16_t lhu(const std::uint8_t* rdram, std::uint32_t addr) {
    return guestos::load_u16(rdram, guestos::sign_extend_addr(addr));
}
inline std::int16_t lh(const std::uint8_t* rdram, std::uint32_t addr) {
    return guestos::load_s16(rdram, guestos::sign_extend_addr(addr));
}
inline void sh(std::uint8_t* rdram, std::uint32_t addr, std::uint16_t v) {
    guestos::store_u16(rdram, guestos::sign_extend_addr(addr), v);
}
inline std::uint8_t lbu(const std::uint8_t* rdram, std::uint32_t addr) {
    return guestos::load_u8(rdram, guestos::sign_extend_addr(addr));
}
inline void sb(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t v) {
    guestos::store_u8(rdram, guestos::sign_extend_addr(addr), v);
}

// True when the word at `addr` is aligned and lies in readable guest memory.
inline bool word_ok(std::uint32_t addr) {
    return (addr & 3u) == 0 && guestos::guest_range_ok(guestos::sign_extend_addr(addr), 4);
}

// --- Registers ----------------------------------------------------------------------------------

// The low 32 bits of a register, as guest code sees a word.
inline std::uint32_t reg32(std::int64_t r) {
    return static_cast<std::uint32_t>(r);
}

// Argument word `i` (0-based; 4 and up are on the stack at sp+16, sp+20, ...).
inline std::uint32_t arg(const std::uint8_t* rdram, const GuestContext* ctx, int i) {
    if (i < 4) {
        return reg32(ctx->r[4 + i]);
    }
    return lw(rdram, reg32(ctx->r29) + 16u + 4u * static_cast<std::uint32_t>(i - 4));
}

// A word passed to a guest routine: a number, or the guest address of a typed record view or of
// one of its fields (anything with `address()`), which the callee gets as a plain pointer word.
struct ArgWord {
    std::uint32_t value;
    constexpr ArgWord(std::uint32_t v) : value(v) {}
    template <class View>
    requires requires(const View& v) {
        { v.address() } -> std::same_as<std::uint32_t>;
    }
    constexpr ArgWord(const View& v) : value(v.address()) {}
};

// Stores an outgoing stack argument `i` (4 and up) into the current frame.
inline void set_stack_arg(std::uint8_t* rdram, const GuestContext* ctx, int i, ArgWord v) {
    sw(rdram, reg32(ctx->r29) + 16u + 4u * static_cast<std::uint32_t>(i - 4), v.value);
}

// --- Calls --------------------------------------------------------------------------------------

// Calls `fn` with a0-a3 (sign-extended) and returns the low word of v0. Stack arguments must be
// stored with set_stack_arg first.
inline std::uint32_t call(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, ArgWord a0 = 0u, ArgWord a1 = 0u,
                          ArgWord a2 = 0u, ArgWord a3 = 0u) {
    ctx->r4 = sign_extend32(a0.value);
    ctx->r5 = sign_extend32(a1.value);
    ctx->r6 = sign_extend32(a2.value);
    ctx->r7 = sign_extend32(a3.value);
    fn(rdram, ctx);
    return reg32(ctx->r2);
}

// Calls the routine mapped at `vram` (the function lookup) with a0-a3 and returns the low word
// of v0: calls into another section, or into routines reached by address.
inline std::uint32_t call_vram(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t vram, ArgWord a0 = 0u,
                               ArgWord a1 = 0u, ArgWord a2 = 0u, ArgWord a3 = 0u) {
    return call(rdram, ctx, get_function(vram), a0, a1, a2, a3);
}

// A routine's stack frame: lowers sp by `size` bytes for the scope and restores it on exit
// (also when a thread_terminated unwinds through it).
class StackFrame {
public:
    StackFrame(GuestContext* ctx, std::uint32_t size) : ctx_(ctx), saved_sp_(ctx->r29) {
        ctx_->r29 = sign_extend32(reg32(saved_sp_) - size);
    }
    ~StackFrame() { ctx_->r29 = saved_sp_; }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    // Guest address of byte `offset` of the frame.
    std::uint32_t at(std::uint32_t offset) const { return reg32(ctx_->r29) + offset; }

private:
    GuestContext* ctx_;
    std::int64_t saved_sp_;
};

} // namespace tvn2
