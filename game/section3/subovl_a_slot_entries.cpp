// Two entries into the body of sub-overlay A's background-slot fill of the introduction cycles
// (func_8011DE70 clears slot 0 and falls into the first with v0 = FrontEndModeHalf and v1 = -1).
// The shell looks their vrams up only while sub-overlay B is resident, so from there they are
// never entered; entered, they run the rest of the fill from their instruction with the values
// the body holds in v0 and v1.
#include "subovl_a_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/match_words.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;
namespace ds = tvn2::subovl_a::display;
namespace pn = tvn2::subovl_a::panels;

namespace {

std::uint32_t participant_of(const std::uint8_t* rdram, std::uint32_t e) {
    return lw(rdram, tvn2::play::slot_codes + 4u * e);
}
// Costume bits | appearance word of entry e, with 0xF8 when `marked`.
std::uint32_t control_of(const std::uint8_t* rdram, std::uint32_t e, bool marked) {
    const std::uint32_t v =
        (lw(rdram, tvn2::play::slot_variants + 4u * e) & 3u) | lw(rdram, tvn2::subovl_a::appearance_words + 4u * e);
    return marked ? v | 0xF8u : v;
}
void put(std::uint8_t* rdram, std::uint32_t s, std::uint32_t participant, std::uint32_t control,
         std::uint32_t position) {
    sw(rdram, ds::backgrounds + 4u * s, participant);
    sw(rdram, tvn2::subovl_a::slot_controls + 4u * s, control);
    sw(rdram, tvn2::subovl_a::slot_positions + 4u * s, position);
}

} // namespace

// Background slots from the second clearing store on: slots 1-3 take v1, then by v0 & 0xF0 (the
// set-up kind) and a0 = count n: in single-pair mode entry 1 (and its partner, entry 3) in slots 2
// and 3, in pair mode entries 2 and 3, otherwise the featured entries of the first n cycles in
// slots 3 down to 0 at their position indexes.
// @size 0x3E8
void func_8011DE94_s3(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t mode = reg32(ctx->r2);
    const std::uint32_t cleared = reg32(ctx->r3);
    const std::int32_t n = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t s = 1; s < slot_count; ++s) {
        sw(rdram, ds::backgrounds + 4u * s, cleared);
    }
    const std::uint32_t kind = mode & 0xF0u;
    if (kind == 0x10 && n > 0) {
        const std::uint32_t p1 = participant_of(rdram, 1);
        put(rdram, 2, p1, control_of(rdram, 1, true), 1);
        const std::uint32_t partner =
            call(rdram, ctx, func_8000A270, call(rdram, ctx, func_8000A014, p1, ds::partner_field));
        if (participant_of(rdram, 3) == partner) {
            put(rdram, 3, participant_of(rdram, 3), control_of(rdram, 3, false), 3);
        }
    } else if (kind == 0x20 && n > 0) {
        put(rdram, 2, participant_of(rdram, 2), control_of(rdram, 2, true), 10);
        put(rdram, 3, participant_of(rdram, 3), control_of(rdram, 3, true), 11);
    } else {
        std::uint32_t table = tvn2::subovl_a::cycle_entries;
        std::uint32_t offset = 4;
        if ((mode & 0x10u) != 0) {
            table = tvn2::subovl_a::cycle_entries_10;
            offset = 0;
        } else if ((mode & 0x20u) != 0) {
            table = tvn2::subovl_a::cycle_entries_20;
            offset = 8;
        } else if ((mode & 0x80u) != 0) {
            table = tvn2::subovl_a::cycle_entries_80;
        }
        for (std::uint32_t f = 0; s32(f) < n && f < slot_count; ++f) {
            const std::uint32_t e = lbu(rdram, table + f);
            put(rdram, 3u - f, participant_of(rdram, e), control_of(rdram, e, true), e + offset);
        }
    }
}

// The last store block of the background-slot fill: slot 3 takes participant a0 and the control
// word v0 | v1 at position index 11 (a1 bit 0x20), 3 (bit 0x10) or 7.
// @size 0x2F0
void func_8011DF8C_s3(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t m = reg32(ctx->r5);
    put(rdram, 3, reg32(ctx->r4), reg32(ctx->r2) | reg32(ctx->r3),
        (m & 0x20u) != 0 ? 11u : ((m & 0x10u) != 0 ? 3u : 7u));
}
