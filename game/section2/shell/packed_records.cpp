// Front-end shell: the bit-packed group block (172 values with three flag bits each) and field
// block (50 fields) of a character record, their single-value readers, the copy of a list kind's
// groups between two group blocks, the import and export of a record's editable form, the entry
// selection and marks of the working group value table, and the set-up of a display slot from
// its character record.
//
// Packed blocks and the editable forms are outside input: every value is read and written with
// its table width, the ROM lists are walked to their end byte within a bound, record indexes that
// lie past a record block or a slot's value table are skipped, and failed allocations skip the
// work that would write through them.
#include "../shell_internal.h"
#include "frontend_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using namespace tvn2::frontend::shell::detail;
namespace ls = tvn2::frontend::shell::lists;
namespace pk = tvn2::frontend::shell::packed;

namespace {

constexpr std::uint32_t list_walk_limit = 512;
constexpr std::uint32_t link_depth_limit = ls::groups;

std::uint32_t width_of(const std::uint8_t* rdram, std::uint32_t g) {
    return lbu(rdram, ls::default_groups + 5 * g + 4);
}

// A bit stream: the main segment's writer and reader on a position word in the caller's frame.
class BitStream {
public:
    BitStream(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t buffer, std::uint32_t position_word)
        : rdram_(rdram), ctx_(ctx), buffer_(buffer), position_(position_word) {
        sw(rdram, position_, 0);
    }
    void put(std::uint32_t value, std::uint32_t bits) {
        call(rdram_, ctx_, func_80006F5C, value, bits, buffer_, position_);
    }
    std::uint32_t get(std::uint32_t bits) { return call(rdram_, ctx_, func_80007004, bits, buffer_, position_); }
    void skip(std::uint32_t bits) { sw(rdram_, position_, lw(rdram_, position_) + bits); }

private:
    std::uint8_t* rdram_;
    GuestContext* ctx_;
    std::uint32_t buffer_;
    std::uint32_t position_;
};

// Calls `fn(g)` for the groups of list kind `kind`: its list 0x8010A294 for kinds 0-2 (to the
// zero byte), groups 1-171 otherwise.
template <typename Fn> void for_kind_groups(const std::uint8_t* rdram, std::uint32_t kind, Fn fn) {
    if (kind >= 3) {
        for (std::uint32_t g = 1; g < ls::groups; ++g) {
            fn(g);
        }
        return;
    }
    const std::uint32_t list = lw(rdram, ls::kind_group_lists + 4 * kind);
    for (std::uint32_t k = 0; k < list_walk_limit; ++k) {
        if (!guestos::guest_range_ok(guestos::sign_extend_addr(list + k), 1)) {
            return;
        }
        const std::uint32_t g = lbu(rdram, list + k);
        if (g == 0 || g >= ls::groups) {
            return;
        }
        fn(g);
    }
}

bool listed_in(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t g, std::uint8_t end) {
    for (std::uint32_t k = 0; k < list_walk_limit; ++k) {
        const std::uint8_t b = lbu(rdram, list + k);
        if (b == end) {
            return false;
        }
        if (b == g) {
            return true;
        }
    }
    return false;
}

std::uint32_t values_table(const std::uint8_t* rdram) {
    return lw(rdram, ls::group_values_word);
}

// The sub-list file's view of group g of the current group block: its entries in order.
struct GroupEntries {
    const std::uint8_t* rdram;
    std::uint32_t file;
    std::uint32_t record;
    std::uint32_t count(std::uint32_t b) const { return lhu(rdram, file + 2 + 4 * b + 2); }
    std::uint32_t entry(std::uint32_t b, std::uint32_t j) const {
        const std::uint32_t n = lhu(rdram, file);
        return lhu(rdram, file + 2 + 4 * n + 2 * (lhu(rdram, file + 2 + 4 * b) + j));
    }
    // The entry at position p, 0 past the end.
    std::uint32_t at(std::uint32_t p) const {
        for (std::uint32_t s = 0; s < 4; ++s) {
            const std::uint32_t b = lbu(rdram, record + s);
            if (p < count(b)) {
                return entry(b, p);
            }
            p -= count(b);
        }
        return 0;
    }
    // The first position of entry id e, 0 when absent.
    std::uint32_t position_of(std::uint32_t e) const {
        std::uint32_t p = 0;
        for (std::uint32_t s = 0; s < 4; ++s) {
            const std::uint32_t b = lbu(rdram, record + s);
            for (std::uint32_t j = 0; j < count(b); ++j, ++p) {
                if (entry(b, j) == e) {
                    return p;
                }
            }
        }
        return 0;
    }
};

GroupEntries group_entries(const std::uint8_t* rdram, std::uint32_t g) {
    return {rdram, lw(rdram, ls::sublist_file_word), lw(rdram, ls::group_block_word) + 4 * g};
}
bool lists_loaded(const std::uint8_t* rdram) {
    return lw(rdram, ls::sublist_file_word) != 0 && lw(rdram, ls::group_block_word) != 0;
}

std::uint32_t record_index_of(const std::uint8_t* rdram, std::uint32_t g) {
    return lhu(rdram, ls::record_index + 2 * g);
}

std::uint32_t compact_word4(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t g, std::uint32_t position) {
    const std::uint32_t r = call(rdram, ctx, func_800FFCD0, g, position);
    return r == 0 ? 0 : lw(rdram, r + 4);
}

std::uint32_t selection_mark(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t g) {
    if (call(rdram, ctx, func_800FF9F8, g, 0xFFFFFFFFu) == 0 || listed_in(rdram, pk::unmarked_groups, g, 0)) {
        return 0;
    }
    return 0x6000;
}

// Entry selection without the recount: group g takes entry i of the current entry lists, then the
// group linked to g (bounded, so a cycle of links ends).
void select_entry(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t g, std::uint32_t i, std::uint32_t depth) {
    const std::uint32_t table = values_table(rdram);
    const std::uint32_t entries = lw(rdram, ls::entries_word);
    const std::uint32_t positions = lw(rdram, ls::positions_word);
    if (table == 0 || entries == 0 || positions == 0 || depth > link_depth_limit) {
        return;
    }
    const std::uint32_t r = call(rdram, ctx, func_800FFCD0, 0xFFFFFFFFu, lhu(rdram, entries + 2 * i));
    const std::uint32_t slot = table + 2 * g;
    std::uint16_t v =
        static_cast<std::uint16_t>((lhu(rdram, slot) & 0x8000u) | (lhu(rdram, positions + 2 * i) & 0xFFFu));
    if (r != 0 && (lw(rdram, r + 4) & 0x1E80u) == 0) {
        if (lbu(rdram, r + 2) != 0) {
            v |= 0x2000u;
        }
        if (lbu(rdram, r + 1) != 0) {
            v |= 0x4000u;
        }
    }
    v |= 0x1000u;
    sh(rdram, slot, v);
    for (std::uint32_t k = 0; k < list_walk_limit; ++k) {
        const std::uint32_t first = lbu(rdram, pk::linked_groups + 2 * k);
        if (first == 0) {
            return;
        }
        if (first == g) {
            const std::uint32_t linked = lbu(rdram, pk::linked_groups + 2 * k + 1);
            if (linked < ls::groups) {
                select_entry(rdram, ctx, linked, i, depth + 1);
            }
            return;
        }
    }
}

} // namespace

// Copies the groups of list kind a2 from group block a0 into group block a1 (values and flags);
// both are unpacked into two 344-byte lists in this routine's frame.
// @size 0xC0
void func_800FE0C8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t source = reg32(ctx->r4);
    const std::uint32_t target = reg32(ctx->r5);
    const std::uint32_t kind = reg32(ctx->r6);
    StackFrame frame(ctx, 0x2D8);
    const std::uint32_t from = reg32(ctx->r29) + 0x18;
    const std::uint32_t to = from + pk::list_bytes;
    call(rdram, ctx, func_800FE224_s2, from, source);
    call(rdram, ctx, func_800FE224_s2, to, target);
    for_kind_groups(rdram, kind, [&](std::uint32_t g) { sh(rdram, to + 2 * g, lhu(rdram, from + 2 * g)); });
    call(rdram, ctx, func_800FE188_s2, to, target);
}

// Packs the 172 u16 at a0 into the 161-byte group block at a1: each value in its group's width,
// then its three flag bits.
// @size 0x9C
void func_800FE188_s2(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = reg32(ctx->r4);
    const std::uint32_t block = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    fill(rdram, block, 0, pk::group_block_bytes);
    BitStream bits(rdram, ctx, block, reg32(ctx->r29) + 0x18);
    for (std::uint32_t g = 0; g < ls::groups; ++g) {
        const std::uint16_t v = lhu(rdram, list + 2 * g);
        bits.put(v, width_of(rdram, g));
        bits.put(v >> 13, 3);
    }
}

// Unpacks the group block at a1 into the 344 bytes at a0 (cleared first).
// @size 0xA0
void func_800FE224_s2(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = reg32(ctx->r4);
    const std::uint32_t block = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    fill(rdram, list, 0, pk::list_bytes);
    BitStream bits(rdram, ctx, block, reg32(ctx->r29) + 0x18);
    for (std::uint32_t g = 0; g < ls::groups; ++g) {
        const std::uint32_t v = bits.get(width_of(rdram, g));
        const std::uint32_t f = bits.get(3);
        sh(rdram, list + 2 * g, static_cast<std::uint16_t>(v | f << 13));
    }
}

// v0 = the value of group a1 in group block a0 (no flags); 0 for a1 >= 172.
// @size 0x78
void func_800FE2C4_s2(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t block = reg32(ctx->r4);
    const std::uint32_t i = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    if (i >= ls::groups) {
        set_result32(ctx, 0);
        return;
    }
    BitStream bits(rdram, ctx, block, reg32(ctx->r29) + 0x18);
    for (std::uint32_t j = 0; j < i; ++j) {
        bits.skip(width_of(rdram, j) + 3);
    }
    set_result32(ctx, bits.get(width_of(rdram, i)));
}

// Packs the 50 u16 fields at a0 into the 19-byte field block at a1 (cleared first).
// @size 0x78
void func_800FE33C_s2(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = reg32(ctx->r4);
    const std::uint32_t block = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    fill(rdram, block, 0, pk::field_block_bytes);
    BitStream bits(rdram, ctx, block, reg32(ctx->r29) + 0x18);
    for (std::uint32_t i = 0; i < pk::fields; ++i) {
        bits.put(lhu(rdram, list + 2 * i), lbu(rdram, pk::field_widths + i));
    }
}

// Unpacks the field block at a1 into 50 u16 at a0.
// @size 0x70
void func_800FE3B4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = reg32(ctx->r4);
    const std::uint32_t block = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    BitStream bits(rdram, ctx, block, reg32(ctx->r29) + 0x18);
    for (std::uint32_t i = 0; i < pk::fields; ++i) {
        sh(rdram, list + 2 * i, static_cast<std::uint16_t>(bits.get(lbu(rdram, pk::field_widths + i))));
    }
}

// v0 = field a1 of the field block a0; 0 for a1 >= 50.
// @size 0x6C
void func_800FE424_s2(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t block = reg32(ctx->r4);
    const std::uint32_t i = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    if (i >= pk::fields) {
        set_result32(ctx, 0);
        return;
    }
    BitStream bits(rdram, ctx, block, reg32(ctx->r29) + 0x18);
    for (std::uint32_t j = 0; j < i; ++j) {
        bits.skip(lbu(rdram, pk::field_widths + j));
    }
    set_result32(ctx, bits.get(lbu(rdram, pk::field_widths + i)));
}

// Record import: packs the editable record (field stream a1, record-block stream a2) into the
// field block (+173) and group block (+12) of character record a0.
// @size 0x3F4
void func_800FE490_s2(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dest = reg32(ctx->r4);
    const std::uint32_t field_stream = reg32(ctx->r5);
    const std::uint32_t record_stream = reg32(ctx->r6);
    StackFrame frame(ctx, 0x1E0);
    const std::uint32_t fields = reg32(ctx->r29) + 0x18;       // 50 u16
    const std::uint32_t work = fields + pk::field_array_bytes; // 172 u16
    const std::uint32_t field_array = call(rdram, ctx, func_80000898, pk::field_array_bytes);
    const std::uint32_t records = call(rdram, ctx, func_80000898, pk::record_block_bytes);
    if (field_array == 0 || records == 0) {
        call(rdram, ctx, func_80000A00, field_array);
        call(rdram, ctx, func_80000A00, records);
        return;
    }
    fill(rdram, field_array, 0, pk::field_array_bytes);
    fill(rdram, records, 0, pk::record_block_bytes);
    call(rdram, ctx, func_80004D0C, record_stream, records, field_stream, field_array);

    const std::uint32_t kind = lhu(rdram, field_array);
    for (std::uint32_t i = 0; i < pk::fields; ++i) {
        std::uint32_t v = lhu(rdram, field_array + 2 * i);
        if (i >= 31 && i <= 34) {
            v = call(rdram, ctx, func_8000A2B0, v);
        } else if (i == 40 || i == 43) {
            const std::uint32_t index = v;
            std::uint32_t group = 0;
            bool found = false;
            const std::uint32_t list = lw(rdram, pk::kind_record_lists + 4 * kind);
            for (std::uint32_t k = 0; k < list_walk_limit && !found; ++k) {
                if (!guestos::guest_range_ok(guestos::sign_extend_addr(list + k), 1)) {
                    break;
                }
                const std::uint32_t g = lbu(rdram, list + k);
                if (g == 0) {
                    break;
                }
                if (record_index_of(rdram, g) == index) {
                    group = g;
                    found = true;
                }
            }
            for (std::uint32_t g = 0; g < ls::groups && !found; ++g) {
                if (record_index_of(rdram, g) == index) {
                    group = g;
                    found = true;
                }
            }
            v = group;
        }
        sh(rdram, fields + 2 * i, static_cast<std::uint16_t>(v));
    }
    call(rdram, ctx, func_800FE33C_s2, fields, dest + pk::record_fields);

    call(rdram, ctx, func_800FDFA8, 3, 1);
    call(rdram, ctx, func_800FE224_s2, work, dest + pk::record_groups);
    if (lists_loaded(rdram)) {
        for_kind_groups(rdram, kind, [&](std::uint32_t g) {
            const std::uint32_t index = record_index_of(rdram, g);
            if (index >= pk::value_records) {
                return;
            }
            const std::uint32_t r = records + 6 * index;
            std::uint32_t v = group_entries(rdram, g).position_of(lhu(rdram, r));
            v |= lbu(rdram, r + 2) != 0 ? 0x2000u : 0u;
            v |= lbu(rdram, r + 3) != 0 ? 0x4000u : 0u;
            v |= lbu(rdram, r + 4) != 0 ? 0x8000u : 0u;
            sh(rdram, work + 2 * g, static_cast<std::uint16_t>(v));
        });
    }
    call(rdram, ctx, func_800FE188_s2, work, dest + pk::record_groups);
    call(rdram, ctx, func_80000A00, field_array);
    call(rdram, ctx, func_80000A00, records);
}

// Record export: unpacks field block a0 and group block a1 into the editable form and writes it
// (record-block stream to a2 + 4, field stream to a2 + 204).
// @size 0x3A8
void func_800FE884_s2(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t field_block = reg32(ctx->r4);
    const std::uint32_t group_block = reg32(ctx->r5);
    const std::uint32_t dest = reg32(ctx->r6);
    StackFrame frame(ctx, 0x1E0);
    const std::uint32_t work = reg32(ctx->r29) + 0x18; // 172 u16
    const std::uint32_t field_array = call(rdram, ctx, func_80000898, pk::field_array_bytes);
    const std::uint32_t records = call(rdram, ctx, func_80000898, pk::record_block_bytes);
    if (field_array == 0 || records == 0) {
        call(rdram, ctx, func_80000A00, field_array);
        call(rdram, ctx, func_80000A00, records);
        return;
    }
    call(rdram, ctx, func_800FE3B4, field_array, field_block);
    for (std::uint32_t i = 0; i < pk::fields; ++i) {
        const std::uint32_t v = lhu(rdram, field_array + 2 * i);
        if (i >= 31 && i <= 34) {
            sh(rdram, field_array + 2 * i, static_cast<std::uint16_t>(call(rdram, ctx, func_8000A270, v)));
        } else if (i == 40 || i == 43) {
            sh(rdram, field_array + 2 * i, static_cast<std::uint16_t>(v < ls::groups ? record_index_of(rdram, v) : 0));
        }
    }
    const std::uint32_t kind = lhu(rdram, field_array);
    call(rdram, ctx, func_800FDFA8, kind, lhu(rdram, field_array + 12));
    call(rdram, ctx, func_800FE224_s2, work, group_block);
    fill(rdram, records, 0, pk::record_block_bytes);
    if (lists_loaded(rdram)) {
        for_kind_groups(rdram, kind, [&](std::uint32_t g) {
            const std::uint32_t index = record_index_of(rdram, g);
            if (index >= pk::value_records) {
                return;
            }
            const std::uint32_t r = records + 6 * index;
            const std::uint16_t v = lhu(rdram, work + 2 * g);
            sh(rdram, r, static_cast<std::uint16_t>(group_entries(rdram, g).at(v & 0xFFFu)));
            sb(rdram, r + 2, (v & 0x2000u) != 0 ? 1 : 0);
            sb(rdram, r + 3, (v & 0x4000u) != 0 ? 1 : 0);
            sb(rdram, r + 4, (v & 0x8000u) != 0 ? 1 : 0);
        });
    }
    // The 200-byte record stream first and the 40-byte field stream behind it: together they fill
    // +4..+243 of the destination, which is a 305-byte active character slot whose card bytes start
    // at +244; the record stream at +204 would run 160 bytes into them and 99 past the slot.
    call(rdram, ctx, func_80004CD0, records, dest + 4, field_array, dest + 204);
    call(rdram, ctx, func_80000A00, field_array);
    call(rdram, ctx, func_80000A00, records);
}

// Slot set-up from the character record of slot record a0's participant (+0x264): the flag word,
// the group halfwords +0x24C-+0x252 and the value table at +4. Its later parts are the entries
// below, with the slot record in s0, the 344-byte work list in s1, the 688-byte saved group
// block in s2, the character record in s3 and the address of its 50 unpacked fields in s4.
// @size 0xD8
void func_800FEC2C(std::uint8_t* rdram, GuestContext* ctx) {
    const RecordAt<DisplaySlot> slot_rec{reg32(ctx->r4)};
    StackFrame frame(ctx, 0x98);
    frontend::detail::SavedRegisters saved(ctx);
    const std::uint32_t fields = reg32(ctx->r29) + 0x18;
    const std::uint32_t work = call(rdram, ctx, func_80000898, pk::list_bytes);
    const std::uint32_t saved_block = call(rdram, ctx, func_80000898, ls::group_block_bytes);
    sw(rdram, slot_rec + pk::slot_flags, 0);
    if (work == 0 || saved_block == 0) {
        call(rdram, ctx, func_80000A00, work);
        call(rdram, ctx, func_80000A00, saved_block);
        return;
    }
    const std::uint32_t record = call(rdram, ctx, func_8000ADEC, lhu(rdram, slot_rec + slot::shown));
    call(rdram, ctx, func_800FE3B4, fields, record + pk::record_fields);
    const std::uint32_t f0 = lhu(rdram, fields);
    const std::uint32_t f1 = lhu(rdram, fields + 2);
    const std::uint32_t f2 = lhu(rdram, fields + 4);
    const std::uint32_t f8 = lhu(rdram, fields + 16);
    std::uint32_t flags = f0 == 1 ? 0x2u : f0 == 2 ? 0x4u : 0x1u;
    static constexpr std::uint32_t field1_bits[] = {0, 0x20, 0x10, 0x80, 0x200};
    static constexpr std::uint32_t field8_bits[] = {0, 0x8000, 0x10000, 0x20000, 0x40000, 0x80000};
    flags |= f1 <= 4 ? field1_bits[f1] : 0u;
    flags |= 0x8u;
    flags |= f2 != 0 ? 0x800u : 0x400u;
    flags |= f8 <= 5 ? field8_bits[f8] : 0u;
    sw(rdram, slot_rec + pk::slot_flags, flags);
    ctx->r16 = sign_extend32(slot_rec.address());
    ctx->r17 = sign_extend32(work);
    ctx->r18 = sign_extend32(saved_block);
    ctx->r19 = sign_extend32(record);
    ctx->r20 = sign_extend32(fields);
    func_800FED04(rdram, ctx);
}

// Slot set-up, second part (s0-s4 as func_800FEC2C sets them): the group block is saved.
void func_800FED04(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t block = lw(rdram, ls::group_block_word);
    if (block != 0) {
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(reg32(ctx->r18)),
                                     guestos::sign_extend_addr(block), ls::group_block_bytes);
    }
    func_800FED0C(rdram, ctx);
}

// Slot set-up, third part (s0-s4): the group block rebuilt for the record's kind and option, the
// record's group block unpacked into the work list.
void func_800FED0C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t fields = reg32(ctx->r20);
    call(rdram, ctx, func_800FDFA8, lhu(rdram, fields), lhu(rdram, fields + 12));
    call(rdram, ctx, func_800FE224_s2, reg32(ctx->r17), reg32(ctx->r19) + pk::record_groups);
    func_800FED8C(rdram, ctx);
}

// Slot set-up, fourth part (s0-s4): the halfwords of groups 122-124 and their flags.
void func_800FED8C(std::uint8_t* rdram, GuestContext* ctx) {
    const RecordAt<DisplaySlot> slot_rec{reg32(ctx->r16)};
    const std::uint32_t work = reg32(ctx->r17);
    std::uint32_t flags = 0;
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t g = 122 + k;
        const std::uint16_t v = lhu(rdram, work + 2 * g);
        sh(rdram, slot_rec + pk::slot_group_values[k], v);
        if (k != 1 && (compact_word4(rdram, ctx, g, v & 0xFFFu) & 0x1000000u) != 0) {
            flags |= k == 0 ? 2u : 1u;
        }
    }
    sh(rdram, slot_rec + slot::idle_flags, static_cast<std::uint16_t>(flags));
    func_800FED94(rdram, ctx);
}

// Slot set-up, last part (s0-s4): the value table at +4 filled with each group's selected value
// id, then the group block restored and the work blocks freed.
void func_800FED94(std::uint8_t* rdram, GuestContext* ctx) {
    const RecordAt<DisplaySlot> slot_rec{reg32(ctx->r16)};
    const std::uint32_t work = reg32(ctx->r17);
    const std::uint32_t saved_block = reg32(ctx->r18);
    fill(rdram, (slot_rec + pk::slot_values[0]).addr, 0, 2 * pk::value_records);
    for_kind_groups(rdram, lhu(rdram, reg32(ctx->r20)), [&](std::uint32_t g) {
        const std::uint32_t index = lhu(rdram, ls::slot_value_index + 2 * g);
        if (index >= pk::value_records) {
            return;
        }
        const std::uint32_t id = call(rdram, ctx, func_800FF9F8, g, lhu(rdram, work + 2 * g) & 0xFFFu);
        sh(rdram, slot_rec + pk::slot_values[index], static_cast<std::uint16_t>(id));
    });
    const std::uint32_t block = lw(rdram, ls::group_block_word);
    if (block != 0) {
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(block), guestos::sign_extend_addr(saved_block),
                                     ls::group_block_bytes);
    }
    call(rdram, ctx, func_80000A00, work);
    call(rdram, ctx, func_80000A00, saved_block);
}

// v0 = position a1 of group a0 minus the sub-list slot (0-3) it falls in; 0 past the group's end.
// @size 0x7C
void func_800FF628(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    const std::int32_t p = s32(reg32(ctx->r5));
    if (!lists_loaded(rdram)) {
        set_result32(ctx, 0);
        return;
    }
    const GroupEntries entries = group_entries(rdram, g);
    std::int64_t pos = p;
    for (std::uint32_t s = 0; s < 4; ++s) {
        const std::uint32_t c = entries.count(lbu(rdram, entries.record + s));
        if (pos < static_cast<std::int64_t>(c)) {
            set_result32(ctx, u32(p - static_cast<std::int32_t>(s)));
            return;
        }
        pos -= c;
    }
    set_result32(ctx, 0);
}

// Entry selection: group a0 takes entry a1 of the current entry lists (its 0x8000 mark kept, the
// 0x2000 and 0x4000 marks derived from the entry's compact record), and so does the group linked
// to it.
// @size 0x140
void func_800FF6A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    const std::uint32_t i = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    if (g < ls::groups) {
        select_entry(rdram, ctx, g, i, 0);
    }
}

// v0 = 0x6000 when group a0 has a selection and may carry the marks, else 0.
// @size 0x68
void func_800FFF10(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, selection_mark(rdram, ctx, g));
}

// v0 = the marks group a0 may carry: 0x6000 as func_800FFF10 (withdrawn when its selected
// entry's record has any of the bits 0x1E80), 0x8000 when it belongs to a set.
// @size 0xF4
void func_800FFF78(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    std::uint32_t m = selection_mark(rdram, ctx, g);
    if (listed_in(rdram, pk::group_sets, g, 0xFF)) {
        m |= 0x8000u;
    }
    const std::uint32_t table = values_table(rdram);
    if ((m & 0x6000u) != 0 && table != 0 &&
        (compact_word4(rdram, ctx, g, lhu(rdram, table + 2 * g) & 0xFFFu) & 0x1E80u) != 0) {
        m &= ~0x6000u;
    }
    set_result32(ctx, m);
}

// Mark toggle: a1 = 0x8000 moves the exclusive mark of group a0's set to a0 (or clears it);
// 0x2000 and 0x4000 toggle a mark that at most five groups carry. v0 = -1 when the value changed.
// @size 0x198
void func_8010006C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    const std::uint32_t request = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    const std::uint32_t table = values_table(rdram);
    bool changed = false;
    if (table != 0 && g < ls::groups) {
        const std::uint32_t slot = table + 2 * g;
        const std::uint16_t v = lhu(rdram, slot);
        if (request == 0x8000u) {
            // The run of the set list that holds g, or the last run when g is not listed.
            std::uint32_t run = 0;
            std::uint32_t start = 0;
            bool found = false;
            for (std::uint32_t k = 0; k < list_walk_limit; ++k) {
                const std::uint8_t b = lbu(rdram, pk::group_sets + k);
                if (b == 0xFF) {
                    break;
                }
                if (b == 0) {
                    start = k + 1;
                } else if (b == g && !found) {
                    run = start;
                    found = true;
                }
                if (!found) {
                    run = start;
                }
            }
            if (lbu(rdram, pk::group_sets + run) != 0xFF) {
                if ((v & 0x8000u) != 0) {
                    sh(rdram, slot, v & 0x7FFFu);
                } else {
                    for (std::uint32_t k = run; k < run + list_walk_limit; ++k) {
                        const std::uint8_t b = lbu(rdram, pk::group_sets + k);
                        if (b == 0 || b == 0xFF) {
                            break;
                        }
                        if (b < ls::groups) {
                            sh(rdram, table + 2 * b, lhu(rdram, table + 2 * b) & 0x7FFFu);
                        }
                    }
                    sh(rdram, slot, lhu(rdram, slot) | 0x8000u);
                }
                changed = true;
            }
        } else if (request == 0x2000u || request == 0x4000u) {
            const std::uint32_t count = lbu(rdram, request == 0x2000u ? pk::mark_2000_count : pk::mark_4000_count);
            if ((v & request) != 0) {
                sh(rdram, slot, static_cast<std::uint16_t>(v & ~request));
                changed = true;
            } else if (count < pk::max_marks) {
                sh(rdram, slot, static_cast<std::uint16_t>(v | request));
                changed = true;
            }
        }
    }
    call(rdram, ctx, func_80100204);
    set_result32(ctx, changed ? 0xFFFFFFFFu : 0u);
}

// Counts the groups 1-171 carrying mark 0x2000 and mark 0x4000 into the bytes 0x80119114 and
// 0x80119115.
// @size 0x78
void func_80100204(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t table = values_table(rdram);
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    if (table != 0) {
        for (std::uint32_t g = 1; g < ls::groups; ++g) {
            const std::uint16_t v = lhu(rdram, table + 2 * g);
            a += (v & 0x2000u) != 0 ? 1 : 0;
            b += (v & 0x4000u) != 0 ? 1 : 0;
        }
    }
    sb(rdram, pk::mark_2000_count, static_cast<std::uint8_t>(a));
    sb(rdram, pk::mark_4000_count, static_cast<std::uint8_t>(b));
}
