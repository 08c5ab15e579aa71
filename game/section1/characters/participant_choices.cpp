// Main segment: the participant choice counts, the number of choices the game offers for each
// byte of a ParticipantRecord, which the set-up editor and the set-up expansion share; and the
// clearing of a record. Each count routine takes a0-a2 as its callers pass them and answers in v0;
// three of them depend on a per-choice record of the main segment's tables.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/participants.h"

#include <cstdint>

using namespace tvn2;

namespace {

// True when the record named by entry `k` of the pointer table at `table` has a non-zero halfword
// at one of the given offsets. An entry that points outside guest memory names no record.
bool entry_has(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t k,
               std::initializer_list<std::uint32_t> offsets) {
    const std::uint32_t at = table + 4u * k;
    const std::uint32_t record = word_ok(at) ? lw(rdram, at) : 0u;
    for (std::uint32_t o : offsets) {
        if (record != 0 && ((record + o) & 1u) == 0 && word_ok((record + o) & ~3u) && lhu(rdram, record + o) != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Clears the 62-byte ParticipantRecord at a2.
void func_8001C210(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t record = reg32(ctx->r6);
    for (std::uint32_t i = 0; i < participant_record_size; ++i) {
        sb(rdram, record + i, 0);
    }
}

// v0 = 4: the choices of byte 1.
void func_8001C230(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 4);
}

// v0 = 8: the choices of byte 10.
void func_8001C238(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 8);
}

// v0 = 9: the choices of byte 0, the first choice.
void func_8001C240(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 9);
}

// v0 = 121: the choices of byte 3.
void func_8001C248(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 121);
}

// Choices of byte 6 (a0 choice 0, a1 choice 3): 1 when the choice-3 record has a non-zero halfword
// +4 or +2, else 52.
void func_8001C250(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, entry_has(rdram, choice3_records, reg32(ctx->r5), {4, 2}) ? 1u : 52u);
}

// Choices of byte 54 (a0 byte 11, a1 choice 3): 1 as for byte 6; otherwise 29 with byte 11 set and
// 32 with it clear.
void func_8001C284(std::uint8_t* rdram, GuestContext* ctx) {
    if (entry_has(rdram, choice3_records, reg32(ctx->r5), {4, 2})) {
        set_result32(ctx, 1);
    } else {
        set_result32(ctx, reg32(ctx->r4) != 0 ? 29u : 32u);
    }
}

// v0 = 8: the choices of byte 30.
void func_8001C2C8(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 8);
}

// v0 = 4: the choices of bytes 33 and 36.
void func_8001C2D0(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 4);
}

// v0 = 14: the choices of byte 42.
void func_8001C2D8(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 14);
}

// v0 = 16: the choices of bytes 45 and 48.
void func_8001C2E0(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 16);
}

// v0 = 52: the choices of byte 51.
void func_8001C2E8(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 52);
}

// v0 = 16: the choices of byte 39.
void func_8001C2F0(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 16);
}

// v0 = 5: the choices of byte 9 with byte 11 clear.
void func_8001C2F8(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 5);
}

// v0 = 110: the choices of byte 12 with byte 11 clear.
void func_8001C300(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 110);
}

// v0 = 16: the choices of byte 15 with byte 11 clear.
void func_8001C308(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 16);
}

// Choices of byte 18 with byte 11 clear (a2 selects the record): 1 when its halfword +4 is non-zero,
// else 110.
void func_8001C310(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, entry_has(rdram, tail18_records, reg32(ctx->r6), {4}) ? 1u : 110u);
}

// v0 = 32: the choices of byte 21 with byte 11 clear.
void func_8001C33C(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 32);
}

// v0 = 32: the choices of byte 24.
void func_8001C344(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 32);
}

// v0 = 32: the choices of byte 27.
void func_8001C34C(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 32);
}

// v0 = 3: the choices of byte 9 with byte 11 set.
void func_8001C354(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 3);
}

// v0 = 22: the choices of byte 12 with byte 11 set.
void func_8001C35C(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 22);
}

// v0 = 4: the choices of byte 15 with byte 11 set.
void func_8001C364(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 4);
}

// v0 = 5: the choices of byte 18 with byte 11 set.
void func_8001C36C(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 5);
}

// v0 = 12: the choices of byte 21 with byte 11 set.
void func_8001C374(std::uint8_t*, GuestContext* ctx) {
    set_result32(ctx, 12);
}
