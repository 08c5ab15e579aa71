// Front end: save blocks 5 and 6, the two packed forms of the RosterRecord (a named list of
// sixteen members with codes and values), with the members' set-up values, a selection and
// sixteen pair records. Both forms load into the same guest records; block 6 keeps two more
// fields per member than block 5.
//
// Loading takes a block as it stands: names, member values and fields come back masked to their
// widths, and the selection fields are the ones the stored kind's descriptor lists.
#include "../save_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

using namespace tvn2;
using namespace tvn2::fesave;
namespace rb = tvn2::fesave::roster_block;
namespace rm = tvn2::fesave::roster_member;
namespace pm = tvn2::fesave::packed_member;

namespace {

// Where the two forms keep their parts (offsets in the block).
struct RosterForm {
    std::uint32_t offset, bytes;
    std::uint32_t member_bytes; // 15 or 16
    std::uint32_t selection, pairs;
    bool wide; // block 6: second code and second 2-bit value
};
constexpr RosterForm form5{roster5, roster5_bytes, rb::member5_bytes, rb::selection5, rb::pairs5, false};
constexpr RosterForm form6{roster6, roster6_bytes, rb::member6_bytes, rb::selection6, rb::pairs6, true};

// MemberValueA as loaded: 11, 12 and 13 become 14.
std::uint8_t loaded_value_a(std::uint32_t v) {
    return static_cast<std::uint8_t>(v >= 11 && v <= 13 ? 14 : v);
}

void store_form(std::uint8_t* rdram, GuestContext* ctx, const RosterForm& f) {
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    const std::uint32_t block = img + f.offset;
    StackFrame frame(ctx, 0x20);
    clear(rdram, block, f.bytes);
    sb(rdram, block + rb::stage, static_cast<std::uint8_t>(lw(rdram, stage_word)));
    call(rdram, ctx, func_8000721C, block + rb::name, roster, 24);
    const std::uint32_t kind = f.wide ? 2u : lbu(rdram, selection_record) & 3u;
    Bits bits(rdram, ctx, frame.at(0x18), block + f.selection);
    bits.write(kind, 2);
    write_selection_fields(rdram, bits, selection_record, kind);
    call(rdram, ctx, func_800F6220, block + f.pairs, 16);
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t m = roster_members + roster_member_bytes * i;
        const std::uint32_t p = block + rb::members + f.member_bytes * i;
        call(rdram, ctx, func_8000721C, p + pm::name, m + rm::name, 12);
        sb(rdram, p + pm::glyph, static_cast<std::uint8_t>(glyph_of(rdram, ctx, lhu(rdram, m + rm::code))));
        std::uint32_t at = p + pm::rest;
        if (f.wide) {
            sb(rdram, at++, static_cast<std::uint8_t>(glyph_of(rdram, ctx, lhu(rdram, m + rm::second_code))));
            sb(rdram, at++,
               static_cast<std::uint8_t>((lbu(rdram, m + rm::second_value) & 3u) << 2 |
                                         (lbu(rdram, m + rm::value) & 3u)));
        } else {
            sb(rdram, at++, lbu(rdram, m + rm::value));
        }
        sb(rdram, at++,
           static_cast<std::uint8_t>((lbu(rdram, member_index_map + i) & 0xFu) << 4 |
                                     (lbu(rdram, member_stage_bytes + i) & 0xFu)));
        copy(rdram, at, m + rm::values, 3);
    }
}

void load_form(std::uint8_t* rdram, GuestContext* ctx, const RosterForm& f) {
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    const std::uint32_t block = img + f.offset;
    StackFrame frame(ctx, 0x20);
    clear(rdram, roster, roster_bytes);
    sw(rdram, stage_word, lbu(rdram, block + rb::stage));
    call(rdram, ctx, func_80007238, roster, block + rb::name, 24);
    Bits bits(rdram, ctx, frame.at(0x18), block + f.selection);
    const std::uint32_t kind = bits.read(2);
    sb(rdram, selection_record, static_cast<std::uint8_t>(kind));
    read_selection_fields(rdram, bits, selection_record, kind);
    std::uint16_t named = 0;
    for (std::uint32_t i = 0; i < 16; ++i) {
        const std::uint32_t m = roster_members + roster_member_bytes * i;
        const std::uint32_t p = block + rb::members + f.member_bytes * i;
        call(rdram, ctx, func_80007238, m + rm::name, p + pm::name, 12);
        sh(rdram, m + rm::code, static_cast<std::uint16_t>(code_of(rdram, ctx, lbu(rdram, p + pm::glyph))));
        std::uint32_t at = p + pm::rest;
        if (f.wide) {
            sh(rdram, m + rm::second_code, static_cast<std::uint16_t>(code_of(rdram, ctx, lbu(rdram, at++))));
            const std::uint8_t two = lbu(rdram, at++);
            sb(rdram, m + rm::value, two & 3u);
            sb(rdram, m + rm::second_value, (two >> 2) & 3u);
        } else {
            sb(rdram, m + rm::value, lbu(rdram, at++) & 3u); // the second code and value stay cleared
        }
        const std::uint8_t values = lbu(rdram, at++);
        sb(rdram, member_stage_bytes + i, loaded_value_a(values & 0xFu));
        sb(rdram, member_index_map + i, values >> 4);
        copy(rdram, m + rm::values, at, 3);
        if (lbu(rdram, m + rm::name) != 0) {
            ++named;
        }
    }
    sh(rdram, roster_member_count, named);
    call(rdram, ctx, func_800F6334, block + f.pairs, 16);
}

// Reads the selection at `at` into the SelectionRecord: its kind into byte 0, then the kind's
// fields; fields the kind does not list keep their values.
void read_selection(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t at) {
    StackFrame frame(ctx, 0x20);
    Bits bits(rdram, ctx, frame.at(0x18), at);
    const std::uint32_t kind = bits.read(2);
    sb(rdram, selection_record, static_cast<std::uint8_t>(kind));
    read_selection_fields(rdram, bits, selection_record, kind);
}

} // namespace

// Reloads only the selection: a0 = 0 from block 5 (over user selection 1 when its kind is 0,
// else over user selection 0), other a0 from block 6.
void func_800FA540(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t which = reg32(ctx->r4);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    if (which != 0) {
        read_selection(rdram, ctx, img + roster6 + form6.selection);
        return;
    }
    const std::uint32_t at = img + roster5 + form5.selection;
    const std::uint32_t kind = lbu(rdram, at) & 3u;
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F76E4, img + user_selections + (kind == 0 ? 4 : 0), selection_record);
    read_selection(rdram, ctx, at);
}

// Unpacks block 5 into the RosterRecord, the member values, the SelectionRecord and pair
// records 0-15; the member count takes the number of named members.
void func_800FA6CC(std::uint8_t* rdram, GuestContext* ctx) {
    load_form(rdram, ctx, form5);
}

// Unpacks block 6 the same way, with each member's second code and second value.
void func_800FA8F4(std::uint8_t* rdram, GuestContext* ctx) {
    load_form(rdram, ctx, form6);
}

// Loads the roster from block 5 (a0 = 0) or block 6 (other a0). v0 = 0.
void func_800FAB28(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, reg32(ctx->r4) == 0 ? func_800FA6CC : func_800FA8F4);
    set_result32(ctx, 0);
}

// Packs the roster into block 5 (no write), the selection with its own kind.
void func_800FAB5C(std::uint8_t* rdram, GuestContext* ctx) {
    store_form(rdram, ctx, form5);
}

// Packs the roster into block 6 (no write), the selection always with kind 2.
void func_800FAD30(std::uint8_t* rdram, GuestContext* ctx) {
    store_form(rdram, ctx, form6);
}

// Stores the roster into block 5 (a0 = 0) or block 6 (other a0) and writes that block. v0 = 0.
void func_800FAF14(std::uint8_t* rdram, GuestContext* ctx) {
    const bool five = reg32(ctx->r4) == 0;
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, five ? func_800FAB5C : func_800FAD30);
    if (image(rdram) != 0) {
        call(rdram, ctx, func_800F5CF4, five ? 5 : 6);
    }
    set_result32(ctx, 0);
}
