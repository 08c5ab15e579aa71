// Front end: the group records of save block 2 (eight 148-byte records in RAM, 108-byte packed
// records in the image and in the Controller Pak file), their accessors, and the look-up that
// tells where the other save areas name a group.
//
// Unpacking reads every field back masked to its width, so a damaged area gives odd values but
// writes nothing beyond the 1184 bytes of the table it fills. Group numbers outside 0-7 are
// refused by the routines that would address a record with them.
#include "../save_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

using namespace tvn2;
using namespace tvn2::fesave;
namespace es = tvn2::fesave::entry_set_slot;

namespace {

// The byte fields of a part in packing order, one width byte each (W0-W4).
constexpr std::uint32_t part_fields[5] = {2, 4, 3, 5, 6};

bool group_ok(std::int32_t g) {
    return g >= 0 && g < static_cast<std::int32_t>(group_count);
}

std::uint32_t group_record(std::int32_t g) {
    return group_table + group_bytes * static_cast<std::uint32_t>(g);
}

std::uint32_t where_used(const std::uint8_t* rdram, std::int32_t g) {
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return 0;
    }
    const auto names = [&](std::uint32_t area) {
        return lbu(rdram, img + area) != 0 && static_cast<std::int32_t>(lbu(rdram, img + area + 1)) - 1 == g;
    };
    if (names(second_setup)) {
        return 2;
    }
    if (names(first_setup)) {
        return 4;
    }
    for (std::uint32_t s = 0; s < 3; ++s) {
        const std::uint32_t slot = img + entry_sets + entry_set_bytes * s;
        if (lhu(rdram, slot + es::head) == 0x8000) {
            continue;
        }
        for (std::uint32_t i = 0; i < set_entries; ++i) {
            const std::uint32_t e = slot + es::entries + set_entry_bytes * i;
            if (lbu(rdram, e) == entry_record::no_name && lbu(rdram, e + 1) == 0 &&
                static_cast<std::int32_t>(lbu(rdram, e + 2)) == g) {
                return 0x80 + 16 * s + i;
            }
        }
    }
    return 0;
}

// The part chosen by the group's selector (1-6: that part, 7 and above: part 5), 0 for none.
std::uint32_t selected_part(const std::uint8_t* rdram, std::uint32_t rec) {
    const std::uint32_t sel = lhu(rdram, rec + group::selector);
    if (sel == 0) {
        return 0;
    }
    return rec + group::part_bytes * (sel <= 6 ? sel - 1 : 5);
}

void unpack_group(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t packed, std::uint32_t r,
                  bool with_use) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80007238, rec + group::name, packed + packed_group::name, 16);
    const std::uint8_t fs = lbu(rdram, packed + packed_group::flag_selector);
    sh(rdram, rec + group::selector, fs & 0x7Fu);
    sb(rdram, rec + group::flag, fs >> 7);
    sb(rdram, rec + group::value, lbu(rdram, packed + packed_group::value));
    sh(rdram, rec + group::where_used,
       static_cast<std::uint16_t>(with_use ? where_used(rdram, static_cast<std::int32_t>(r)) : 0));
    copy(rdram, rec + group::selection, packed + packed_group::selection, 3);
    Bits bits(rdram, ctx, frame.at(0x18), packed);
    for (std::uint32_t j = 0; j < 6; ++j) {
        const std::uint32_t part = rec + group::part_bytes * j;
        const std::uint32_t p = packed + packed_group::part_bytes * j;
        call(rdram, ctx, func_80007238, part + 7, p, 12);
        sh(rdram, part, static_cast<std::uint16_t>(lbu(rdram, p + 13) | lbu(rdram, p + 14) << 8));
        bits.restart(p + 9);
        for (std::uint32_t f = 0; f < 5; ++f) {
            sb(rdram, part + part_fields[f], static_cast<std::uint8_t>(bits.read(lbu(rdram, group_field_widths + f))));
        }
    }
}

void pack_group(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t packed) {
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_8000721C, packed + packed_group::name, rec + group::name, 16);
    const std::uint32_t fs =
        (lhu(rdram, rec + group::selector) & 0x7Fu) | (lbu(rdram, rec + group::flag) != 0 ? 0x80u : 0u);
    sb(rdram, packed + packed_group::flag_selector, static_cast<std::uint8_t>(fs));
    sb(rdram, packed + packed_group::value, lbu(rdram, rec + group::value));
    copy(rdram, packed + packed_group::selection, rec + group::selection, 3);
    Bits bits(rdram, ctx, frame.at(0x18), packed);
    for (std::uint32_t j = 0; j < 6; ++j) {
        const std::uint32_t part = rec + group::part_bytes * j;
        const std::uint32_t p = packed + packed_group::part_bytes * j;
        call(rdram, ctx, func_8000721C, p, part + 7, 12);
        const std::uint16_t v = lhu(rdram, part);
        sb(rdram, p + 13, static_cast<std::uint8_t>(v));
        sb(rdram, p + 14, static_cast<std::uint8_t>(v >> 8));
        bits.restart(p + 9);
        for (std::uint32_t f = 0; f < 5; ++f) {
            bits.write(lbu(rdram, part + part_fields[f]), lbu(rdram, group_field_widths + f));
        }
    }
}

} // namespace

// v0 = where group a0 is in use: 2 named by the second set-up area, 4 by the first, 0x80 + 16s
// + i by entry i of entry-set slot s, 0 nowhere.
void func_800F78F4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, where_used(rdram, static_cast<std::int32_t>(reg32(ctx->r4))));
}

// v0 = the address of part a1 of the group record a0: a negative a1 takes the record's
// selector; 0 is the record itself, 1-6 part a1 - 1, 7 and above part 5.
void func_800F79D0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    std::int32_t p = static_cast<std::int32_t>(reg32(ctx->r5));
    if (p < 0) {
        p = lhu(rdram, rec + group::selector);
    }
    const std::uint32_t n = static_cast<std::uint32_t>(p);
    set_result32(ctx, n == 0 ? rec : rec + group::part_bytes * (n <= 6 ? n - 1 : 5));
}

// v0 = group a2's value byte when character code a0 and value a1 match the group's selected
// part (bytes +2 and +4, or +3 and +5 when the group's flag is set), else -1. -1 also for a
// selector of 0 and a group number outside 0-7.
void func_800F7A14(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t code = reg32(ctx->r4);
    const std::uint32_t value = reg32(ctx->r5);
    const std::int32_t g = static_cast<std::int32_t>(reg32(ctx->r6));
    set_result32(ctx, 0xFFFFFFFFu);
    if (!group_ok(g)) {
        return;
    }
    const std::uint32_t rec = group_record(g);
    const std::uint32_t part = selected_part(rdram, rec);
    if (part == 0) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    const std::uint32_t index = call(rdram, ctx, func_8000A2B0, code);
    const bool first = index == lbu(rdram, part + 2) && value == lbu(rdram, part + 4);
    const bool second =
        lbu(rdram, rec + group::flag) != 0 && index == lbu(rdram, part + 3) && value == lbu(rdram, part + 5);
    set_result32(ctx, first || second ? lbu(rdram, rec + group::value) : 0xFFFFFFFFu);
}

// v0 = value byte a0: for 0-7 the saved value byte of that group (-1 when its packed name is
// empty), for 8-10 the overlay's byte; -1 for other numbers.
void func_800F7B88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = static_cast<std::int32_t>(reg32(ctx->r4));
    set_result32(ctx, 0xFFFFFFFFu);
    if (group_ok(n)) {
        const std::uint32_t img = image(rdram);
        if (img == 0) {
            return;
        }
        const std::uint32_t packed = img + group_records + packed_group_bytes * static_cast<std::uint32_t>(n);
        if (lbu(rdram, packed + packed_group::name) != 0) {
            set_result32(ctx, lbu(rdram, packed + packed_group::value));
        }
    } else if (n >= 8 && n <= 10) {
        set_result32(ctx, lbu(rdram, group_extra_values + static_cast<std::uint32_t>(n)));
    }
}

// Packs the SelectionRecord into group a0's selection: kind 2 with paired members, else the
// record's own kind.
void func_800F7BF0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t g = static_cast<std::int32_t>(reg32(ctx->r4));
    if (!group_ok(g)) {
        return;
    }
    const std::uint32_t kind =
        (lhu(rdram, frontend::shell::mode_half) & mode_paired) != 0 ? 2u : lbu(rdram, selection_record);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F7648, group_record(g) + group::selection, selection_record, kind);
}

// Unpacks group a0's selection into the SelectionRecord.
void func_800F7CC8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t g = static_cast<std::int32_t>(reg32(ctx->r4));
    if (!group_ok(g)) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F76E4, group_record(g) + group::selection, selection_record);
}

// Clears the eight 148-byte records at a0 and unpacks the 108-byte records at a1 into them;
// with a2 non-zero each record gets its where-used value.
void func_800F7D80(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t table = reg32(ctx->r4);
    const std::uint32_t area = reg32(ctx->r5);
    const bool with_use = reg32(ctx->r6) != 0;
    clear(rdram, table, group_set_bytes);
    for (std::uint32_t r = 0; r < group_count; ++r) {
        unpack_group(rdram, ctx, table + group_bytes * r, area + packed_group_bytes * r, r, with_use);
    }
}

// Clears the 0x360 bytes at a1 and packs the eight 148-byte records at a0 into them.
void func_800F7F54(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t table = reg32(ctx->r4);
    const std::uint32_t area = reg32(ctx->r5);
    clear(rdram, area, packed_groups_bytes);
    for (std::uint32_t r = 0; r < group_count; ++r) {
        pack_group(rdram, ctx, table + group_bytes * r, area + packed_group_bytes * r);
    }
}

// Loads the GroupRecordTable from block 2 with where-used values. v0 = 0.
void func_800F8110(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_800F7D80, group_table, img + group_records, 1);
    }
    set_result32(ctx, 0);
}

// Packs the GroupRecordTable into block 2 and writes it. v0 = 0.
void func_800F8144(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_800F7F54, group_table, img + group_records);
        call(rdram, ctx, func_800F5CF4, 2);
    }
    set_result32(ctx, 0);
}
