// Main segment: the participant record table copy-out, the packing of a 62-byte ParticipantRecord
// into 21 bytes and back, and the LSB-first bit stream both use.
//
// Bits are numbered from bit 0 of byte 0 upward; a field's lowest bit goes to the current bit
// position. Writes refuse a field that would run past the buffer; reads are not bounded by the
// stream, but every byte goes through the guest accessors.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/participants.h"

#include <array>
#include <cstdint>

using namespace tvn2;

namespace {

namespace bs = bit_stream;

struct Field {
    std::uint8_t byte;
    std::uint8_t bits;
};

// The common part: 32 fields, 132 bits. Bytes 2 and 40 have no bits and unpack as 0.
constexpr std::array<Field, 32> common_fields{{
    {0, 4},  {1, 2},  {2, 0},  {3, 7},  {4, 5},  {5, 5},  {6, 6},  {7, 5},  {8, 5},  {30, 3}, {31, 5},
    {32, 5}, {33, 2}, {34, 5}, {36, 2}, {37, 5}, {39, 4}, {40, 0}, {42, 4}, {43, 5}, {45, 4}, {46, 5},
    {48, 4}, {49, 5}, {51, 6}, {52, 5}, {53, 5}, {54, 5}, {55, 5}, {56, 5}, {10, 3}, {11, 1},
}};

// The tail with byte 11 set: the combined value 5 x byte 9 + byte 18 (4 bits), then these.
constexpr std::uint32_t combined_bits = 4;
constexpr std::array<Field, 7> tail_set{{{15, 2}, {12, 5}, {21, 5}, {19, 5}, {20, 5}, {22, 5}, {23, 5}}};
// The tail with byte 11 clear: 36 bits.
constexpr std::array<Field, 7> tail_clear{{{9, 3}, {15, 4}, {12, 7}, {18, 7}, {21, 5}, {24, 5}, {27, 5}}};

void open(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t stream, std::uint32_t buffer, std::uint32_t size) {
    call(rdram, ctx, func_80022EF0, stream, buffer, size);
}
void put(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t stream, std::uint32_t value, std::uint32_t bits) {
    call(rdram, ctx, func_80022F04, stream, value, bits);
}
std::uint32_t get(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t stream, std::uint32_t bits) {
    return call(rdram, ctx, func_80022FB8, stream, bits);
}

} // namespace

// Record table copy-out (a0 slot, signed 16-bit; a1 destination, any alignment): the 64 bytes of
// table slot a0.
void func_8001C37C(std::uint8_t* rdram, GuestContext* ctx) {
    const auto slot = static_cast<std::int16_t>(reg32(ctx->r4));
    const std::uint32_t src = participant_table + static_cast<std::uint32_t>(slot * 64);
    const std::uint32_t dst = reg32(ctx->r5);
    for (std::uint32_t i = 0; i < participant_table_slot; ++i) {
        sb(rdram, dst + i, lbu(rdram, src + i));
    }
}

// Pack (a0 ParticipantRecord, a1 21-byte output): clears the output and writes the common fields
// and the tail that byte 11 selects. Values wider than their field are written as they are.
void func_8001C42C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r4);
    const std::uint32_t packed = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t stream = frame.at(0x18);
    open(rdram, ctx, stream, packed, packed_participant_size);
    for (std::uint32_t i = 0; i < packed_participant_size; ++i) {
        sb(rdram, packed + i, 0);
    }
    for (const Field& f : common_fields) {
        put(rdram, ctx, stream, lbu(rdram, record + f.byte), f.bits);
    }
    if (lbu(rdram, record + 11) != 0) {
        put(rdram, ctx, stream, 5u * lbu(rdram, record + 9) + lbu(rdram, record + 18), combined_bits);
        for (const Field& f : tail_set) {
            put(rdram, ctx, stream, lbu(rdram, record + f.byte), f.bits);
        }
    } else {
        for (const Field& f : tail_clear) {
            put(rdram, ctx, stream, lbu(rdram, record + f.byte), f.bits);
        }
    }
}

// Unpack (a0 21-byte input, a1 ParticipantRecord): stores every carried byte; bytes the packed form
// does not carry keep their contents.
void func_8001C770(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t packed = reg32(ctx->r4);
    const std::uint32_t record = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t stream = frame.at(0x18);
    open(rdram, ctx, stream, packed, packed_participant_size);
    for (const Field& f : common_fields) {
        sb(rdram, record + f.byte, static_cast<std::uint8_t>(get(rdram, ctx, stream, f.bits)));
    }
    if (lbu(rdram, record + 11) != 0) {
        const std::uint32_t combined = get(rdram, ctx, stream, combined_bits);
        sb(rdram, record + 9, static_cast<std::uint8_t>(combined / 5u));
        sb(rdram, record + 18, static_cast<std::uint8_t>(combined % 5u));
        for (const Field& f : tail_set) {
            sb(rdram, record + f.byte, static_cast<std::uint8_t>(get(rdram, ctx, stream, f.bits)));
        }
    } else {
        for (const Field& f : tail_clear) {
            sb(rdram, record + f.byte, static_cast<std::uint8_t>(get(rdram, ctx, stream, f.bits)));
        }
    }
}

// Open (a0 stream, a1 buffer, a2 size in bytes): both positions 0.
void func_80022EF0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    sw(rdram, s + bs::buffer, reg32(ctx->r5));
    sb(rdram, s + bs::size, static_cast<std::uint8_t>(reg32(ctx->r6)));
    sb(rdram, s + bs::bit, 0);
    sh(rdram, s + bs::position, 0);
}

// Write (a0 stream, a1 value, a2 bit count): ORs the low bits of the value into the buffer at the
// position. v0 = -1 and nothing changes when the field would run past the buffer, else 0. Bits of
// the value above the count are not masked; the buffer must start cleared.
void func_80022F04(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    std::uint32_t value = reg32(ctx->r5);
    const std::uint32_t n = reg32(ctx->r6);
    set_result32(ctx, 0);
    if (n == 0) {
        return;
    }
    const std::uint32_t b = lbu(rdram, s + bs::bit);
    const std::uint32_t pos = lhu(rdram, s + bs::position);
    const std::uint64_t end = static_cast<std::uint64_t>(n) + b;
    const std::uint64_t touched = (end + 7) >> 3;
    if (lbu(rdram, s + bs::size) < pos + touched) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    const std::uint32_t buffer = lw(rdram, s + bs::buffer);
    value <<= b;
    for (std::uint32_t i = 0; i < touched; ++i) {
        const std::uint32_t at = buffer + pos + i;
        sb(rdram, at, static_cast<std::uint8_t>(lbu(rdram, at) | (value & 0xFFu)));
        value >>= 8;
    }
    sh(rdram, s + bs::position, static_cast<std::uint16_t>(pos + (end >> 3)));
    sb(rdram, s + bs::bit, static_cast<std::uint8_t>(end & 7u));
}

// Read (a0 stream, a1 bit count): v0 = the next a1 bits (0 for a count of 0, which leaves the
// stream as it is). The bytes touched are gathered into one word, byte i at bit 8 x (i mod 4), so
// a field reaches at most 32 bits.
void func_80022FB8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    set_result32(ctx, 0);
    if (n == 0) {
        return;
    }
    const std::uint32_t b = lbu(rdram, s + bs::bit);
    const std::uint32_t pos = lhu(rdram, s + bs::position);
    const std::uint32_t buffer = lw(rdram, s + bs::buffer);
    const std::uint64_t end = static_cast<std::uint64_t>(n) + b;
    const std::uint64_t touched = (end + 7) >> 3;
    std::uint32_t word = 0;
    for (std::uint32_t i = 0; i < touched; ++i) {
        word |= static_cast<std::uint32_t>(lbu(rdram, buffer + pos + i)) << (8u * (i & 3u));
    }
    const std::uint32_t mask = (1u << (n & 31u)) - 1u;
    set_result32(ctx, (word >> b) & mask);
    sh(rdram, s + bs::position, static_cast<std::uint16_t>(pos + (end >> 3)));
    sb(rdram, s + bs::bit, static_cast<std::uint8_t>(end & 7u));
}
