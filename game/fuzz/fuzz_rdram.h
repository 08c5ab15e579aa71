// The guest memory a fuzz program runs the game's routines in: the RDRAM reservation, made once
// per program. Without it nothing can run, so a failure ends the program naming the target.
// Also the guest call most fuzz programs make: arguments in a0-a3 and on the stack.
#pragma once

#include "tvn2/guest_record.h"

#include "guestos/guest_context.h"
#include "guestos/guest_memory.h"
#include "guestos/threads.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tvn2_fuzz {

inline guestos::RdramRegion reserve_rdram(const char* target) {
    guestos::RdramRegion made = guestos::RdramRegion::reserve();
    if (!made.valid()) {
        std::fprintf(stderr, "%s: cannot reserve the RDRAM region\n", target);
        std::abort();
    }
    return made;
}

// The reservation of a program whose inputs run on its one thread, marked game-side as the
// game's own threads are; made on the first call.
inline guestos::RdramRegion& game_side_rdram(const char* target) {
    static guestos::RdramRegion region = [target] {
        guestos::RdramRegion made = reserve_rdram(target);
        guestos::mark_game_side_thread();
        return made;
    }();
    return region;
}

// The stack the programs' calls start from, at the top of the game's memory.
inline constexpr std::uint32_t stack_top = 0x807FFF00u;

// Calls `fn` on a fresh context with its stack at stack_top: the first four arguments in a0-a3,
// the rest in the caller's argument words from sp+16; returns the low word of v0.
inline std::uint32_t call(std::uint8_t* rdram, NativeFunction fn, const std::vector<std::uint32_t>& args) {
    GuestContext ctx;
    init_guest_context(&ctx);
    ctx.r29 = sign_extend32(stack_top);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i < 4) {
            ctx.r[4 + i] = sign_extend32(args[i]);
        } else {
            guestos::store_u32(
                rdram, guestos::sign_extend_addr(stack_top + 16u + 4u * static_cast<std::uint32_t>(i - 4)), args[i]);
        }
    }
    fn(rdram, &ctx);
    return static_cast<std::uint32_t>(ctx.r2);
}

// Stores of guest words, halfwords, bytes and floats at 32-bit guest addresses, which the fuzz
// programs use to lay out their inputs.
inline void put(std::uint8_t* rdram, std::uint32_t addr, std::uint32_t v) {
    guestos::store_u32(rdram, guestos::sign_extend_addr(addr), v);
}
inline void put16(std::uint8_t* rdram, std::uint32_t addr, std::uint16_t v) {
    guestos::store_u16(rdram, guestos::sign_extend_addr(addr), v);
}
inline void put8(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t v) {
    guestos::store_u8(rdram, guestos::sign_extend_addr(addr), v);
}
inline void putf(std::uint8_t* rdram, std::uint32_t addr, float v) {
    guestos::store_f32(rdram, guestos::sign_extend_addr(addr), v);
}
// The same stores into a field of a typed record view, each taking a field of its width only.
inline void put(std::uint8_t* rdram, tvn2::FieldAt<4> f, std::uint32_t v) {
    put(rdram, f.address(), v);
}
inline void put16(std::uint8_t* rdram, tvn2::FieldAt<2> f, std::uint16_t v) {
    put16(rdram, f.address(), v);
}
inline void put8(std::uint8_t* rdram, tvn2::FieldAt<1> f, std::uint8_t v) {
    put8(rdram, f.address(), v);
}
inline void putf(std::uint8_t* rdram, tvn2::FieldAt<4> f, float v) {
    putf(rdram, f.address(), v);
}

} // namespace tvn2_fuzz
