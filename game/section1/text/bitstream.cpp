// Main segment: the two bit-stream families. The MSB-first writer and reader keep their place in
// fixed guest halfwords (one packing or unpacking pass at a time, from its mode-0 reset to its
// last field); the LSB-first writer and reader keep it in a word the caller names.
//
// The routines only OR into the caller's buffer and trust its size, as the game's record code
// sizes its buffers. Shift counts come from guest arguments, so every shift here is defined for
// any count: a field wider than the 64-bit value shifts in zero bits.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;

namespace {

std::uint64_t shl64(std::uint64_t v, std::int64_t s) {
    return s >= 64 || s < 0 ? 0 : v << s;
}
std::uint64_t shr64(std::uint64_t v, std::int64_t s) {
    return s >= 64 || s < 0 ? 0 : v >> s;
}
std::uint64_t low_bits64(std::int64_t n) {
    return n >= 64 ? ~0ull : n <= 0 ? 0 : (1ull << n) - 1;
}
// The mask of the low n bits as the LSB routines form it: ~(0xFFFFFFFF << (n & 31)).
std::uint32_t low_bits32(std::uint32_t n) {
    return ~(0xFFFFFFFFu << (n & 31u));
}

} // namespace

// MSB-first writer: a0 buffer, a2:a3 the 64-bit value (a2 high), sp+16 bit count n, sp+20 mode.
// Mode 0 resets the position and returns 0; otherwise ORs the low n bits of the value in, most
// significant first. v0 = bytes used so far (the byte being filled counts once a bit is in it).
void func_80004D60(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t buffer = reg32(ctx->r4);
    std::uint64_t value = (static_cast<std::uint64_t>(reg32(ctx->r6)) << 32) | reg32(ctx->r7);
    std::int32_t n = static_cast<std::int32_t>(arg(rdram, ctx, 4));
    const std::uint32_t mode = arg(rdram, ctx, 5);
    if (mode == 0) {
        sh(rdram, msb_writer_byte, 0);
        sh(rdram, msb_writer_bit, 0);
        set_result32(ctx, 0);
        return;
    }
    std::int16_t b = lh(rdram, msb_writer_byte);
    std::int16_t p = lh(rdram, msb_writer_bit);
    while (n > 0) {
        const std::int32_t free = 8 - p;
        const std::uint32_t at = buffer + static_cast<std::uint32_t>(static_cast<std::int32_t>(b));
        if (p + n > 8) {
            sb(rdram, at,
               static_cast<std::uint8_t>(lbu(rdram, at) | static_cast<std::uint8_t>(shr64(value, n - free))));
            value &= low_bits64(n - free);
            n -= free;
            p = static_cast<std::int16_t>(p + free);
        } else {
            sb(rdram, at,
               static_cast<std::uint8_t>(lbu(rdram, at) | static_cast<std::uint8_t>(shl64(value, free - n))));
            p = static_cast<std::int16_t>(p + n);
            n = 0;
        }
        if (p > 7) {
            p = static_cast<std::int16_t>(p - 8);
            b = static_cast<std::int16_t>(b + 1);
        }
    }
    sh(rdram, msb_writer_byte, static_cast<std::uint16_t>(b));
    sh(rdram, msb_writer_bit, static_cast<std::uint16_t>(p));
    set_result32(ctx, static_cast<std::uint32_t>(b + (p != 0 ? 1 : 0)));
}

// MSB-first reader: a0 buffer, a1 bit count n, a2 mode. Mode 0 resets the position and returns
// 0; otherwise v0:v1 = the next n bits, most significant first. The buffer is only read.
void func_80004F64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t buffer = reg32(ctx->r4);
    std::int32_t n = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t mode = reg32(ctx->r6);
    if (mode == 0) {
        sh(rdram, msb_reader_byte, 0);
        sh(rdram, msb_reader_bit, 0);
        set_result64(ctx, 0);
        return;
    }
    std::int16_t b = lh(rdram, msb_reader_byte);
    std::int16_t p = lh(rdram, msb_reader_bit);
    std::uint64_t acc = 0;
    while (n > 0) {
        const std::int32_t free = 8 - p;
        const std::uint8_t byte = lbu(rdram, buffer + static_cast<std::uint32_t>(static_cast<std::int32_t>(b)));
        if (p + n > 8) {
            acc = shl64(acc, free) | (byte & low_bits64(free));
            n -= free;
            p = 8;
        } else {
            acc = shl64(acc, n) | (shr64(byte, free - n) & low_bits64(n));
            p = static_cast<std::int16_t>(p + n);
            n = 0;
        }
        if (p > 7) {
            p = static_cast<std::int16_t>(p - 8);
            b = static_cast<std::int16_t>(b + 1);
        }
    }
    sh(rdram, msb_reader_byte, static_cast<std::uint16_t>(b));
    sh(rdram, msb_reader_bit, static_cast<std::uint16_t>(p));
    set_result64(ctx, acc);
}

// LSB-first writer: a0 value, a1 bit count n, a2 buffer, a3 address of the bit-position word.
// ORs the low n bits (exact up to 25) in at the position, lowest bit first; adds n to it.
void func_80006F5C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t value = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t buffer = reg32(ctx->r6);
    const std::uint32_t position_word = reg32(ctx->r7);
    const std::uint32_t pos = lw(rdram, position_word);
    const std::uint32_t bits = (value & low_bits32(n)) << (pos & 7u);
    const std::uint32_t at = buffer + (pos >> 3);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint8_t part = static_cast<std::uint8_t>(bits >> (8 * i));
        if (part != 0) {
            sb(rdram, at + i, static_cast<std::uint8_t>(lbu(rdram, at + i) | part));
        }
    }
    sw(rdram, position_word, pos + n);
}

// LSB-first reader: a0 bit count n, a1 buffer, a2 address of the bit-position word. v0 = the n
// bits (exact up to 25) at the position, lowest bit first; adds n to the position.
void func_80007004(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t buffer = reg32(ctx->r5);
    const std::uint32_t position_word = reg32(ctx->r6);
    const std::uint32_t pos = lw(rdram, position_word);
    const std::uint32_t at = buffer + (pos >> 3);
    const std::uint32_t w = lbu(rdram, at) | (lbu(rdram, at + 1) << 8) | (lbu(rdram, at + 2) << 16) |
                            (static_cast<std::uint32_t>(lbu(rdram, at + 3)) << 24);
    sw(rdram, position_word, pos + n);
    set_result32(ctx, (w >> (pos & 7u)) & low_bits32(n));
}
