// Sub-overlay B: the texts of a listed record's fields (ListRecordTable, 34-byte records: +0 its
// text, +0x1A number, +0x1C date, +0x1E eighths, +0x1F index of a short record, above 4 none), for
// the value cells of kind 0x51 and the panels of kind 0x68.
//
// A record outside guest memory reads as zeros.
#include "../menu_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu_drawers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

std::uint32_t record_of(std::uint32_t i) {
    return tvn2::menu::commands::slot_summaries + dr::list_record::bytes * i;
}
std::uint32_t field_u8(const std::uint8_t* rdram, std::uint32_t r, std::uint32_t off) {
    return readable(r, dr::list_record::bytes) ? lbu(rdram, r + off) : 0u;
}
std::uint32_t field_u16(const std::uint8_t* rdram, std::uint32_t r, std::uint32_t off) {
    return readable(r, dr::list_record::bytes) ? lhu(rdram, r + off) : 0u;
}
void eighths_text(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t i) {
    set_result32(ctx, call(rdram, ctx, func_800EA4A4, field_u8(rdram, record_of(i), dr::list_record::eighths), 0));
}

} // namespace

// Field text (a0 code 0x510D-0x5111, any other as 0x510F; a1 record i): v0 = the record's own
// text (0x510D), its date (0x510E), its short record or the fixed text when it has none (0x5110),
// its number (0x5111) or its eighths (0x510F).
// @size 0x10C
void func_80139290(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t code = reg32(ctx->r4);
    const std::uint32_t i = reg32(ctx->r5);
    const std::uint32_t r = record_of(i);
    StackFrame frame(ctx, 0x18);
    switch (code) {
    case 0x510Du: set_result32(ctx, r); return;
    case 0x510Eu:
        set_result32(ctx, call(rdram, ctx, func_800EA304, field_u16(rdram, r, dr::list_record::date), 0));
        return;
    case 0x5110u: {
        const std::uint32_t k = field_u8(rdram, r, dr::list_record::short_record);
        set_result32(ctx, k <= 4 ? call(rdram, ctx, func_800F6ADC, k) : dr::no_short_record_text);
        return;
    }
    case 0x5111u:
        set_result32(ctx, call(rdram, ctx, func_800EA744, field_u16(rdram, r, dr::list_record::number), 0));
        return;
    default: eighths_text(rdram, ctx, i); return;
    }
}

// Second entry of func_80139290, its eighths case: v0 = 17 x i, in the owner's frame.
void func_8013937C(std::uint8_t* rdram, GuestContext* ctx) {
    eighths_text(rdram, ctx, reg32(ctx->r2) / 17u);
}

// Second entry of func_80139290, its return: v0 as the case left it.
void func_80139394(std::uint8_t*, GuestContext*) {}
