// Front end: the character records of save block 0 and the settings of block 1 (selections by
// kind, option bits and records, the 16-bit value, unlock flags, short names, strings and the
// NameItemTable).
//
// Every unpack reads a packed field back masked to its width, so a damaged image can give odd
// values but never a write outside the records named here; descriptor lists are walked at most
// as far as a packed selection can hold.
#include "../save_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

using namespace tvn2;
using namespace tvn2::fesave;

namespace {

// The data record's head fields in packing order: offset and whether it is a halfword.
struct HeadField {
    std::uint32_t offset;
    bool half;
};
constexpr HeadField head_fields[10] = {{0, true},   {2, true},  {4, false}, {5, false}, {10, false},
                                       {11, false}, {6, false}, {7, false}, {8, false}, {9, false}};

void pack_head(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t dst, std::uint32_t data_record) {
    StackFrame frame(ctx, 0x20);
    clear(rdram, dst, head_bytes);
    Bits bits(rdram, ctx, frame.at(0x18), dst);
    for (std::uint32_t f = 0; f < 10; ++f) {
        const HeadField& h = head_fields[f];
        const std::uint32_t v = h.half ? lhu(rdram, data_record + h.offset) : lbu(rdram, data_record + h.offset);
        bits.write(v, lbu(rdram, head_widths + f));
    }
}

void unpack_head(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t src, std::uint32_t data_record) {
    StackFrame frame(ctx, 0x20);
    Bits bits(rdram, ctx, frame.at(0x18), src);
    for (std::uint32_t f = 0; f < 10; ++f) {
        const HeadField& h = head_fields[f];
        const std::uint32_t v = bits.read(lbu(rdram, head_widths + f));
        if (h.half) {
            sh(rdram, data_record + h.offset, static_cast<std::uint16_t>(v));
        } else {
            sb(rdram, data_record + h.offset, static_cast<std::uint8_t>(v));
        }
    }
}

// The settings of block 1 other than names: the power-on byte, the flags and the option bits.
void store_settings(std::uint8_t* rdram, std::uint32_t img) {
    sb(rdram, img + power_on_copy, lbu(rdram, power_on_count));
    copy(rdram, img + unlock_copy, unlock_flags, unlock_flag_bytes);
    pack_option_bits(rdram, img);
}

void load_settings(std::uint8_t* rdram, std::uint32_t img) {
    sb(rdram, power_on_count, lbu(rdram, img + power_on_copy));
    copy(rdram, unlock_flags, img + unlock_copy, unlock_flag_bytes);
    const std::uint32_t bits = lbu(rdram, img + option_bits) | lbu(rdram, img + option_bits + 1) << 8 |
                               static_cast<std::uint32_t>(lbu(rdram, img + option_bits + 2)) << 16;
    const auto put = [&](std::uint32_t n, std::uint32_t shift, std::uint32_t mask) {
        sb(rdram, option_bytes + n, static_cast<std::uint8_t>((bits >> shift) & mask));
    };
    put(0, 0, 7);
    put(2, 3, 3);
    put(1, 5, 1);
    put(3, 6, 1);
    put(4, 7, 1);
    put(6, 8, 7);
    put(5, 11, 1);
    put(7, 12, 3);
    put(8, 14, 7);
    put(9, 17, 1);
}

std::uint32_t write_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t i) {
    StackFrame frame(ctx, 0x18);
    return call(rdram, ctx, func_800F5CF4, i);
}

bool flag_in_range(std::int32_t n) {
    return n >= 0 && n <= static_cast<std::int32_t>(last_unlock_flag);
}

void selection_into(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t number, std::uint32_t dst) {
    if (number < builtin_selection_count) {
        copy(rdram, dst, builtin_selections + selection_bytes * number, selection_bytes);
        return;
    }
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    const std::uint32_t slot = (number - builtin_selection_count) & 3u;
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F76E4, img + user_selections + 4 * slot, dst);
    sb(rdram, dst, static_cast<std::uint8_t>(slot));
}

void pack_name_items(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t img) {
    StackFrame frame(ctx, 0x18);
    clear(rdram, img + name_items, 391);
    for (std::uint32_t e = 0; e < 17; ++e) {
        const std::uint32_t entry_at = character_group_table + 56 * e;
        const std::uint32_t packed = img + name_items + 23 * e;
        call(rdram, ctx, func_8000721C, packed, entry_at + 0x22, 20);
        for (std::uint32_t i = 0; i < 8; ++i) {
            sb(rdram, packed + 15 + i, lbu(rdram, entry_at + 4 * i + 3));
        }
    }
}

void pack_short_names(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t img) {
    StackFrame frame(ctx, 0x18);
    clear(rdram, img + short_names, 60);
    for (std::uint32_t k = 0; k < 5; ++k) {
        call(rdram, ctx, func_8000721C, img + short_names + 12 * k, short_name_slots + 17 * k, 16);
    }
}

void pack_strings(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t img, std::uint32_t buffer) {
    StackFrame frame(ctx, 0x18);
    for (std::uint32_t s = 0; s < 16; ++s) {
        call(rdram, ctx, func_8000721C, img + strings + 24 * s, buffer + 33 * s, 32);
    }
}

void unpack_pair(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t img, std::uint32_t dst, std::uint32_t p) {
    StackFrame frame(ctx, 0x18);
    clear(rdram, dst, 66);
    call(rdram, ctx, func_80007238, dst, img + strings + 24 * (2 * p), 32);
    call(rdram, ctx, func_80007238, dst + 33, img + strings + 24 * (2 * p + 1), 32);
}

} // namespace

namespace tvn2::fesave {

void pack_option_bits(std::uint8_t* rdram, std::uint32_t img) {
    const auto o = [&](std::uint32_t n, std::uint32_t mask) { return lbu(rdram, option_bytes + n) & mask; };
    const std::uint32_t bits = o(0, 7) | o(2, 3) << 3 | o(1, 1) << 5 | o(3, 1) << 6 | o(4, 1) << 7 | o(6, 7) << 8 |
                               o(5, 1) << 11 | o(7, 3) << 12 | o(8, 7) << 14 | o(9, 1) << 17;
    sb(rdram, img + option_bits, static_cast<std::uint8_t>(bits));
    sb(rdram, img + option_bits + 1, static_cast<std::uint8_t>(bits >> 8));
    sb(rdram, img + option_bits + 2, static_cast<std::uint8_t>(bits >> 16));
}

void pack_cell_part(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cell, std::uint32_t part) {
    StackFrame frame(ctx, 0x18);
    copy(rdram, part, cell + 41, 21);
    call(rdram, ctx, func_8000721C, part + 21, cell, 24);
    call(rdram, ctx, func_8000721C, part + 39, cell + 25, 14);
    sb(rdram, part + 50, lbu(rdram, cell + 40));
}

void unpack_cell_part(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t part, std::uint32_t cell) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80007238, cell, part + 21, 24);
    call(rdram, ctx, func_80007238, cell + 25, part + 39, 14);
    copy(rdram, cell + 41, part, 21);
    sb(rdram, cell + 40, lbu(rdram, part + 50));
}

void build_character_record(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t data_record,
                            std::uint32_t record) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t j = 0; j < 4; ++j) {
        pack_cell_part(rdram, ctx, call(rdram, ctx, func_8000AC4C, c, j), record + head_bytes + part_bytes * j);
    }
    pack_head(rdram, ctx, record, data_record);
    store_be32(rdram, record + record_checked_bytes, checksum(rdram, record, record_checked_bytes));
}

void build_tail_record(std::uint8_t* rdram, std::uint32_t data_record, std::uint32_t tail) {
    copy(rdram, tail, data_record + 12, tail_checked_bytes);
    store_be32(rdram, tail + tail_checked_bytes, checksum(rdram, tail, tail_checked_bytes));
}

} // namespace tvn2::fesave

// Unpacks the 7-byte head a0 into the 192-byte data record a1.
void func_800F40F0(std::uint8_t* rdram, GuestContext* ctx) {
    unpack_head(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5));
}

// Packs the head of the 192-byte data record a1 into the 7 bytes at a0.
void func_800F4210(std::uint8_t* rdram, GuestContext* ctx) {
    pack_head(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5));
}

// Sets the 9-byte option record a0 to its default: the eight default bytes, then 10.
void func_800F44E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    copy(rdram, rec, option_record_default, 8);
    sb(rdram, rec + 8, 10);
}

// Copies selection a0 (0-22 built-in, 23-26 user slots 0-3) into the 20 bytes at a1.
void func_800F4520(std::uint8_t* rdram, GuestContext* ctx) {
    selection_into(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5));
}

// Makes selection a0 current: copies it into the SelectionRecord.
void func_800F459C(std::uint8_t* rdram, GuestContext* ctx) {
    selection_into(rdram, ctx, reg32(ctx->r4), selection_record);
}

// Sets option record a0 (0-3) to its default.
void func_800F461C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4) & 3u;
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F44E8, tvn2::fesave::control_layout_records + 9 * r);
}

// v0 = unlock flag a0's bit in place (0 when clear or outside 0-62).
void func_800F4668(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = static_cast<std::int32_t>(reg32(ctx->r4));
    set_result32(ctx, 0);
    if (flag_in_range(n)) {
        const std::uint32_t u = static_cast<std::uint32_t>(n);
        set_result32(ctx, lbu(rdram, unlock_flags + (u >> 3)) & (1u << (u & 7u)));
    }
}

// Sets unlock flag a0; v0 = its bit before. Numbers outside 0-62 change nothing and give 0.
void func_800F46A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = static_cast<std::int32_t>(reg32(ctx->r4));
    set_result32(ctx, 0);
    if (flag_in_range(n)) {
        const std::uint32_t u = static_cast<std::uint32_t>(n);
        const std::uint32_t at = unlock_flags + (u >> 3);
        const std::uint8_t before = lbu(rdram, at);
        sb(rdram, at, static_cast<std::uint8_t>(before | (1u << (u & 7u))));
        set_result32(ctx, before & (1u << (u & 7u)));
    }
}

// v0 = the 16-bit value of block 1.
void func_800F6760(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    set_result32(ctx, img == 0 ? 0
                               : static_cast<std::uint32_t>(lbu(rdram, img + value16_high)) << 8 |
                                     lbu(rdram, img + value16_low));
}

// Stores the 16-bit value a0 and writes block 1. v0 = 0.
void func_800F677C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = reg32(ctx->r4);
    set_result32(ctx, 0);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    sb(rdram, img + value16_low, static_cast<std::uint8_t>(v));
    sb(rdram, img + value16_high, static_cast<std::uint8_t>(v >> 8));
    write_block(rdram, ctx, 1);
    set_result32(ctx, 0);
}

// The settings save: the power-on byte, the flags and the option bits into block 1, which is
// written. v0 = 0.
void func_800F67F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    set_result32(ctx, 0);
    if (img == 0) {
        return;
    }
    store_settings(rdram, img);
    write_block(rdram, ctx, 1);
    set_result32(ctx, 0);
}

// The settings load: power-on byte, flags, option bits, option records, short names and the
// NameItemTable from block 1. v0 = 0.
void func_800F6970(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    set_result32(ctx, 0);
    if (img == 0) {
        return;
    }
    load_settings(rdram, img);
    StackFrame frame(ctx, 0x18);
    for (std::uint32_t k = 0; k < 4; ++k) {
        call(rdram, ctx, func_800F8F38, tvn2::fesave::control_layout_records + 9 * k, k);
    }
    call(rdram, ctx, func_800F6C44);
    call(rdram, ctx, func_800F7080);
    set_result32(ctx, 0);
}

// v0 = the address of short name slot a0; numbers above 4 give slot 1.
void func_800F6ADC(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    std::int32_t slot = static_cast<std::int32_t>(reg32(ctx->r4));
    if (slot > 4) {
        slot = 1;
    }
    set_result32(ctx, short_name_slots + 17u * static_cast<std::uint32_t>(slot));
}

// Packs the five short names into block 1 (no write).
void func_800F6B00(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        pack_short_names(rdram, ctx, img);
    }
}

// Packs the five short names and writes block 1. v0 = 0.
void func_800F6B7C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        pack_short_names(rdram, ctx, img);
        write_block(rdram, ctx, 1);
    }
    set_result32(ctx, 0);
}

// Unpacks the five short names from block 1 into their slots. v0 = 0.
void func_800F6C44(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        clear(rdram, short_name_slots, 85);
        StackFrame frame(ctx, 0x18);
        for (std::uint32_t k = 0; k < 5; ++k) {
            call(rdram, ctx, func_80007238, short_name_slots + 17 * k, img + short_names + 12 * k, 16);
        }
    }
    set_result32(ctx, 0);
}

// Packs the sixteen strings of the 16 x 33-byte buffer a0 into block 1 (no write).
void func_800F6CBC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t buffer = reg32(ctx->r4);
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        pack_strings(rdram, ctx, img, buffer);
    }
}

// Packs the sixteen strings of a0 and writes block 1. v0 = 0.
void func_800F6D20(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t buffer = reg32(ctx->r4);
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        pack_strings(rdram, ctx, img, buffer);
        write_block(rdram, ctx, 1);
    }
    set_result32(ctx, 0);
}

// Unpacks strings 2a1 and 2a1 + 1 into the 66 bytes at a0.
void func_800F6DD0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t p = reg32(ctx->r5);
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        unpack_pair(rdram, ctx, img, dst, p);
    }
}

// Unpacks all sixteen strings into the 528 bytes at a0. v0 = 0.
void func_800F6E54(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        for (std::uint32_t p = 0; p < 8; ++p) {
            unpack_pair(rdram, ctx, img, dst + 66 * p, p);
        }
    }
    set_result32(ctx, 0);
}

// Packs the NameItemTable into block 1 (no write).
void func_800F6F04(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        pack_name_items(rdram, ctx, img);
    }
}

// Packs the NameItemTable and writes block 1. v0 = 0.
void func_800F6F9C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        pack_name_items(rdram, ctx, img);
        write_block(rdram, ctx, 1);
    }
    set_result32(ctx, 0);
}

// Unpacks the NameItemTable: names, and an item for every non-zero saved index. v0 = 0.
void func_800F7080(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    set_result32(ctx, 0);
    if (img == 0) {
        return;
    }
    clear(rdram, character_group_table, 952);
    StackFrame frame(ctx, 0x18);
    for (std::uint32_t e = 0; e < 17; ++e) {
        const std::uint32_t entry_at = character_group_table + 56 * e;
        const std::uint32_t packed = img + name_items + 23 * e;
        call(rdram, ctx, func_80007238, entry_at + 0x22, packed, 20);
        std::uint16_t count = 0;
        for (std::uint32_t i = 0; i < 8; ++i) {
            const std::uint8_t b = lbu(rdram, packed + 15 + i);
            if (b != 0) {
                sh(rdram, entry_at + 4 * i, static_cast<std::uint16_t>(call(rdram, ctx, func_8000A270, b)));
                sh(rdram, entry_at + 4 * i + 2, b);
                ++count;
            }
        }
        sh(rdram, entry_at + 0x20, count);
    }
    set_result32(ctx, 0);
}

// Stores the record of character code a0 (index 1-114) and, for indices 99-114, its tail, then
// writes the 32-byte-aligned ranges around them and the 64 bytes holding block 0's checksum.
// v0 = 0. Codes without an index, and the user-made codes (indices above 114, whose records
// are not in this block), store nothing.
void func_800F716C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t code = reg32(ctx->r4);
    set_result32(ctx, 0);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t c = call(rdram, ctx, func_8000A2B0, code);
    if (c == 0 || c > record_count) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t r = record_bytes * (c - 1);
    const std::uint32_t data_record = call(rdram, ctx, func_8000ADEC, code);
    build_character_record(rdram, ctx, c, data_record, img + r);
    const bool has_tail = c >= first_tail_index;
    const std::uint32_t t = has_tail ? tail_records + tail_bytes * (c - first_tail_index) : 0;
    if (has_tail) {
        build_tail_record(rdram, data_record, img + t);
    }
    call(rdram, ctx, func_800F4F38, 0xFFFFFFFFu);
    const auto write_around = [&](std::uint32_t at, std::uint32_t bytes) {
        const std::uint32_t start = at & ~31u;
        const std::uint32_t end = (at + bytes + 31u) & ~31u;
        call(rdram, ctx, func_800F5D6C, start, end - start);
    };
    write_around(r, record_bytes);
    if (has_tail) {
        write_around(t, tail_bytes);
    }
    call(rdram, ctx, func_800F5D6C, block0_checksum_range, 64);
    set_result32(ctx, 0);
}

// Loads every record of block 0 into the character data. v0 = 0.
void func_800F7504(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    set_result32(ctx, 0);
    if (img == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t c = 1; c <= record_count; ++c) {
        const std::uint32_t r = img + record_bytes * (c - 1);
        for (std::uint32_t j = 0; j < 4; ++j) {
            unpack_cell_part(rdram, ctx, r + head_bytes + part_bytes * j, call(rdram, ctx, func_8000AC4C, c, j));
        }
        const std::uint32_t data_record = call(rdram, ctx, func_8000AD80, c);
        unpack_head(rdram, ctx, r, data_record);
        if (c >= first_tail_index) {
            copy(rdram, data_record + 12, img + tail_records + tail_bytes * (c - first_tail_index), tail_checked_bytes);
        }
    }
    set_result32(ctx, 0);
}

// Packs the 20-byte selection a1 with kind a2 into the 4 bytes at a0: the kind in 2 bits, then
// the fields the kind's descriptor lists.
void func_800F7648(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t rec = reg32(ctx->r5);
    const std::uint32_t kind = reg32(ctx->r6) & 3u;
    StackFrame frame(ctx, 0x20);
    clear(rdram, dst, 4);
    Bits bits(rdram, ctx, frame.at(0x18), dst);
    bits.write(kind, 2);
    const std::uint32_t d = lw(rdram, selection_descriptors + 4 * kind);
    for (std::uint32_t f = 0; f < max_descriptor_fields; ++f) {
        const std::uint32_t width = lbu(rdram, d + 2 * f + 1);
        if (width == 0) {
            break;
        }
        bits.write(lbu(rdram, rec + lbu(rdram, d + 2 * f)), width);
    }
}

// Unpacks the 4 bytes at a0 into the selection a1: the kind into byte 0, then its fields. v0 =
// the kind.
void func_800F76E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t src = reg32(ctx->r4);
    const std::uint32_t rec = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    Bits bits(rdram, ctx, frame.at(0x18), src);
    const std::uint32_t kind = bits.read(2);
    sb(rdram, rec, static_cast<std::uint8_t>(kind));
    const std::uint32_t d = lw(rdram, selection_descriptors + 4 * kind);
    for (std::uint32_t f = 0; f < max_descriptor_fields; ++f) {
        const std::uint32_t width = lbu(rdram, d + 2 * f + 1);
        if (width == 0) {
            break;
        }
        const std::uint32_t offset = lbu(rdram, d + 2 * f);
        sb(rdram, rec + offset, static_cast<std::uint8_t>(bits.read(width)));
    }
    set_result32(ctx, kind);
}

// Unpacks user selection slot a0 into the SelectionRecord. v0 = 0.
void func_800F7784(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 3u;
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_800F76E4, img + user_selections + 4 * slot, selection_record);
    }
    set_result32(ctx, 0);
}

// Packs the SelectionRecord with kind a0 into user slot a0, then saves the settings. v0 = 0.
void func_800F7834(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = reg32(ctx->r4) & 3u;
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_800F7648, img + user_selections + 4 * slot, selection_record, slot);
        call(rdram, ctx, func_800F67F0);
    }
    set_result32(ctx, 0);
}

// v0 = the availability mask of the built-in selections (bit i: selection i is available).
void func_800F7B0C(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t mask = 0;
    for (std::uint32_t i = 0; i < builtin_selection_count; ++i) {
        const std::int8_t when = static_cast<std::int8_t>(lbu(rdram, frontend::shell::builtin_records + 4 * i + 3));
        bool available = when < 0;
        if (!available && flag_in_range(when)) {
            const std::uint32_t u = static_cast<std::uint32_t>(when);
            available = (lbu(rdram, unlock_flags + (u >> 3)) & (1u << (u & 7u))) != 0;
        }
        if (available) {
            mask |= 1u << i;
        }
    }
    set_result32(ctx, mask);
}
