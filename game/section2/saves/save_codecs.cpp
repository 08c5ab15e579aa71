// Front end: the set-up areas of save blocks 7 and 8 with their pair-record codecs and the pair
// index, the 64-byte block 10, the attribute block of an EntryRecord, the option triples of
// block 1 and the reset of block 8.
//
// Restores read member counts, member bytes and widths back masked to their fields, so a
// damaged area gives odd but bounded set-ups: at most sixteen members and 8-bit indices.
#include "../save_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

using namespace tvn2;
using namespace tvn2::fesave;
namespace er = tvn2::fesave::entry_record;

namespace {

constexpr std::uint16_t paired_bit = 0x20;
constexpr std::uint16_t other_bit = 0x10;
constexpr std::uint16_t restore_keep = 0xF80F;

struct Area {
    std::uint32_t offset; // image offset
    std::uint32_t bytes;
    std::uint32_t members; // 12 or 16
    std::uint32_t block;
};
constexpr Area first_area{first_setup, first_setup_bytes, 12, 7};
constexpr Area second_area{second_setup, second_setup_bytes, 16, 8};

// Setup entries A and B of member m.
void member_entries(const std::uint8_t* rdram, std::uint32_t m, std::uint32_t& a, std::uint32_t& b) {
    if ((lhu(rdram, frontend::shell::mode_half) & paired_bit) != 0) {
        a = frontend::shell::setup_entry_table + 24 * m;
        b = a + 12;
    } else {
        a = frontend::shell::setup_entry_table + 12 * m;
        b = a;
    }
}

std::uint32_t code_index(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    return call(rdram, ctx, func_8000A2B0, code);
}
std::uint32_t index_code(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t index) {
    return call(rdram, ctx, func_8000A270, index);
}

void store_area(std::uint8_t* rdram, GuestContext* ctx, const Area& area) {
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t at = img + area.offset;
    clear(rdram, at, area.bytes);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    std::uint32_t h = (mode & paired_bit) != 0 ? 1 : 0;
    h |= (lbu(rdram, option_bytes + 8) * 2u) & 0x0Eu;
    h |= (lbu(rdram, frontend::shell::member_count + 1) * 16u - 16u) & 0xFFu;
    sb(rdram, at, static_cast<std::uint8_t>(h));
    sb(rdram, at + 1, static_cast<std::uint8_t>(lbu(rdram, frontend::shell::user_record_index + 3) + 1));
    const std::uint32_t kind = (mode & paired_bit) != 0 ? 2u : lbu(rdram, selection_record);
    call(rdram, ctx, func_800F7648, at + 2, selection_record, kind);
    for (std::uint32_t m = 0; m < area.members; ++m) {
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        member_entries(rdram, m, a, b);
        const std::uint32_t t = at + 6 + 3 * m;
        sb(rdram, t, static_cast<std::uint8_t>(code_index(rdram, ctx, lhu(rdram, a))));
        sb(rdram, t + 1, static_cast<std::uint8_t>(code_index(rdram, ctx, lhu(rdram, b))));
        sb(rdram, t + 2,
           static_cast<std::uint8_t>((lbu(rdram, a + 2) & 3u) | (lbu(rdram, b + 2) & 3u) << 2 |
                                     (lbu(rdram, a + 3) & 3u) << 4));
    }
    if (area.members == 12) {
        call(rdram, ctx, func_800F64B8, at + 0x2A, 12);
    } else {
        call(rdram, ctx, func_800F6220, at + 0x36, 16);
    }
    call(rdram, ctx, func_800F5CF4, area.block);
}

// The set-up values; false (nothing changed) when the area holds no set-up.
bool restore_values(std::uint8_t* rdram, const Area& area) {
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return false;
    }
    const std::uint32_t at = img + area.offset;
    const std::uint8_t h = lbu(rdram, at);
    if (h == 0) {
        return false;
    }
    const std::uint16_t keep = lhu(rdram, frontend::shell::mode_half) & restore_keep;
    sh(rdram, frontend::shell::mode_half, static_cast<std::uint16_t>(keep | ((h & 1u) != 0 ? paired_bit : other_bit)));
    sb(rdram, option_bytes + 8, static_cast<std::uint8_t>((h >> 1) & 7u));
    sh(rdram, frontend::shell::member_count, static_cast<std::uint16_t>((h >> 4) + 1));
    sw(rdram, frontend::shell::user_record_index,
       static_cast<std::uint32_t>(static_cast<std::int32_t>(lbu(rdram, at + 1)) - 1));
    return true;
}

void restore_selection(std::uint8_t* rdram, GuestContext* ctx, const Area& area) {
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    const std::uint32_t kind = call(rdram, ctx, func_800F76E4, img + area.offset + 2, selection_record);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    if ((mode & paired_bit) != 0 && kind != 2) {
        call(rdram, ctx, func_800F76E4, img + user_selections + 8, selection_record);
        sb(rdram, selection_record, 2);
    } else if ((mode & other_bit) != 0 && kind == 2) {
        call(rdram, ctx, func_800F76E4, img + user_selections, selection_record);
        sb(rdram, selection_record, 0);
    }
}

void restore_members(std::uint8_t* rdram, GuestContext* ctx, const Area& area) {
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    StackFrame frame(ctx, 0x18);
    for (std::uint32_t m = 0; m < area.members; ++m) {
        std::uint32_t a = 0;
        std::uint32_t b = 0;
        member_entries(rdram, m, a, b);
        const std::uint32_t t = img + area.offset + 6 + 3 * m;
        const std::uint8_t flags = lbu(rdram, t + 2);
        sh(rdram, a, static_cast<std::uint16_t>(index_code(rdram, ctx, lbu(rdram, t))));
        sb(rdram, a + 2, flags & 3u);
        sh(rdram, b, static_cast<std::uint16_t>(index_code(rdram, ctx, lbu(rdram, t + 1))));
        sb(rdram, b + 2, (flags >> 2) & 3u);
        sb(rdram, a + 3, (flags >> 4) & 3u);
    }
}

std::int32_t pair_index(const std::uint8_t* rdram, std::int32_t a, std::int32_t b) {
    if (a == b) {
        return -1;
    }
    const std::int32_t lo = a < b ? a : b;
    const std::int32_t hi = a < b ? b : a;
    return static_cast<std::int8_t>(lbu(rdram, pair_index_table + static_cast<std::uint32_t>(lo))) + hi;
}

std::uint32_t pair_record(const std::uint8_t* rdram, std::int32_t a, std::int32_t b) {
    return frontend::shell::pairing_table + 8u * static_cast<std::uint32_t>(pair_index(rdram, a, b));
}

// Field order of the two pair-record forms: record offset and whether it is the halfword.
struct PairField {
    std::uint32_t offset;
    bool half;
};
constexpr PairField all_pairs_fields[5] = {{0, false}, {1, false}, {2, false}, {3, false}, {4, true}};
constexpr PairField sequential_fields[7] = {{6, false}, {7, false}, {0, false}, {1, false},
                                            {2, false}, {3, false}, {4, true}};

template <std::size_t N>
void pack_pair(std::uint8_t* rdram, Bits& bits, std::uint32_t rec, const PairField (&fields)[N], std::uint32_t widths) {
    for (std::uint32_t f = 0; f < N; ++f) {
        const std::uint32_t v =
            fields[f].half ? lhu(rdram, rec + fields[f].offset) : lbu(rdram, rec + fields[f].offset);
        bits.write(v, lbu(rdram, widths + f));
    }
}

template <std::size_t N>
void unpack_pair(std::uint8_t* rdram, Bits& bits, std::uint32_t rec, const PairField (&fields)[N], std::uint32_t widths,
                 bool members) {
    for (std::uint32_t f = 0; f < N; ++f) {
        std::uint32_t v = bits.read(lbu(rdram, widths + f));
        if (fields[f].half) {
            sh(rdram, rec + fields[f].offset, static_cast<std::uint16_t>(v));
            continue;
        }
        if (members && (fields[f].offset == 6 || fields[f].offset == 7) && v == 31) {
            v = 0xFF; // no member
        }
        sb(rdram, rec + fields[f].offset, static_cast<std::uint8_t>(v));
    }
}

void write_attribute(std::uint8_t* rdram, Bits& bits, std::uint32_t n, std::uint32_t v) {
    bits.write(v, lbu(rdram, attribute_widths + n));
}

} // namespace

// Packs PairRecordTable records 0 .. a1-1 in order into 5-byte records at a0.
void func_800F6220(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::int32_t count = static_cast<std::int32_t>(reg32(ctx->r5));
    StackFrame frame(ctx, 0x20);
    Bits bits(rdram, ctx, frame.at(0x18), dst);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t u = static_cast<std::uint32_t>(i);
        bits.restart(dst + 5 * u);
        pack_pair(rdram, bits, frontend::shell::pairing_table + 8 * u, sequential_fields, sequential_widths);
    }
}

// Unpacks a1 sequential records from a0 into PairRecordTable records 0 .. a1-1; a member that
// reads 31 becomes -1.
void func_800F6334(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t src = reg32(ctx->r4);
    const std::int32_t count = static_cast<std::int32_t>(reg32(ctx->r5));
    StackFrame frame(ctx, 0x20);
    Bits bits(rdram, ctx, frame.at(0x18), src);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t u = static_cast<std::uint32_t>(i);
        bits.restart(src + 5 * u);
        unpack_pair(rdram, bits, frontend::shell::pairing_table + 8 * u, sequential_fields, sequential_widths, true);
    }
}

// v0 = the PairRecordTable index of members a0 and a1, -1 when they are the same.
void func_800F6474(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, static_cast<std::uint32_t>(pair_index(rdram, static_cast<std::int32_t>(reg32(ctx->r4)),
                                                            static_cast<std::int32_t>(reg32(ctx->r5)))));
}

// Packs the pair records of every pair of a1 members (i < j) into 4-byte records at a0.
void func_800F64B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::int32_t n = static_cast<std::int32_t>(reg32(ctx->r5));
    StackFrame frame(ctx, 0x20);
    Bits bits(rdram, ctx, frame.at(0x18), dst);
    std::uint32_t at = dst;
    for (std::int32_t i = 0; i < n - 1; ++i) {
        for (std::int32_t j = i + 1; j < n; ++j) {
            bits.restart(at);
            pack_pair(rdram, bits, pair_record(rdram, i, j), all_pairs_fields, all_pairs_widths);
            at += 4;
        }
    }
}

// Unpacks the all-pairs records of a1 members from a0; each record gets its members i and j.
void func_800F6608(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t src = reg32(ctx->r4);
    const std::int32_t n = static_cast<std::int32_t>(reg32(ctx->r5));
    StackFrame frame(ctx, 0x20);
    Bits bits(rdram, ctx, frame.at(0x18), src);
    std::uint32_t at = src;
    for (std::int32_t i = 0; i < n - 1; ++i) {
        for (std::int32_t j = i + 1; j < n; ++j) {
            const std::uint32_t rec = pair_record(rdram, i, j);
            bits.restart(at);
            unpack_pair(rdram, bits, rec, all_pairs_fields, all_pairs_widths, false);
            sb(rdram, rec + 6, static_cast<std::uint8_t>(i));
            sb(rdram, rec + 7, static_cast<std::uint8_t>(j));
            at += 4;
        }
    }
}

// Copies block 10 to the 64 bytes at 0x800928B8. v0 = 0.
void func_800F81BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        copy(rdram, copy_block_source, img + copy_block, 64);
    }
    set_result32(ctx, 0);
}

// Copies the 64 bytes at 0x800928B8 into block 10 and writes it. v0 = 0.
void func_800F81F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        copy(rdram, img + copy_block, copy_block_source, 64);
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_800F5CF4, 10);
    }
    set_result32(ctx, 0);
}

// Restores the set-up values of the first area; v0 = 0 when it holds none, else -1.
void func_800F826C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, restore_values(rdram, first_area) ? 0xFFFFFFFFu : 0);
}

// Restores the selection of the first area. v0 = 0.
void func_800F82FC(std::uint8_t* rdram, GuestContext* ctx) {
    restore_selection(rdram, ctx, first_area);
    set_result32(ctx, 0);
}

// Restores the whole first area: values, selection, members and their pair records. v0 = 0.
void func_800F8428(std::uint8_t* rdram, GuestContext* ctx) {
    restore_values(rdram, first_area);
    restore_selection(rdram, ctx, first_area);
    restore_members(rdram, ctx, first_area);
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_800F6608, img + first_setup + 0x2A, 12);
    }
    set_result32(ctx, 0);
}

// Stores the current set-up in the first area and writes block 7. v0 = 0.
void func_800F85AC(std::uint8_t* rdram, GuestContext* ctx) {
    store_area(rdram, ctx, first_area);
    set_result32(ctx, 0);
}

// Clears the first area and writes block 7. v0 = 0.
void func_800F8808(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        clear(rdram, img + first_setup, first_setup_bytes);
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_800F5CF4, 7);
    }
    set_result32(ctx, 0);
}

// Restores the set-up values of the second area; v0 = 0 when it holds none, else -1.
void func_800F887C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, restore_values(rdram, second_area) ? 0xFFFFFFFFu : 0);
}

// Restores the selection of the second area. v0 = 0.
void func_800F890C(std::uint8_t* rdram, GuestContext* ctx) {
    restore_selection(rdram, ctx, second_area);
    set_result32(ctx, 0);
}

// Restores the whole second area: values, members, the sixteen sequential records, then the
// selection. v0 = 0.
void func_800F8A38(std::uint8_t* rdram, GuestContext* ctx) {
    restore_values(rdram, second_area);
    restore_members(rdram, ctx, second_area);
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_800F6334, img + second_setup + 0x36, 16);
    }
    restore_selection(rdram, ctx, second_area);
    set_result32(ctx, 0);
}

// Stores the current set-up in the second area and writes block 8. v0 = 0.
void func_800F8BC0(std::uint8_t* rdram, GuestContext* ctx) {
    store_area(rdram, ctx, second_area);
    set_result32(ctx, 0);
}

// Clears block 8 and writes it with the locked save sequence. v0 = 0.
void func_800F8E1C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img != 0) {
        clear(rdram, img + second_setup, second_setup_bytes);
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_800F5CF4, 8);
    }
    set_result32(ctx, 0);
}

// Stores the eight 3-bit values at a0 as option triple a1 of block 1, low byte first.
void func_800F8E90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t values = reg32(ctx->r4);
    const std::uint32_t i = reg32(ctx->r5) & 3u;
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    std::uint32_t v = 0;
    for (std::uint32_t k = 0; k < 8; ++k) {
        v |= (lbu(rdram, values + k) & 7u) << (3 * k);
    }
    const std::uint32_t at = img + option_triples + 3 * i;
    sb(rdram, at, static_cast<std::uint8_t>(v));
    sb(rdram, at + 1, static_cast<std::uint8_t>(v >> 8));
    sb(rdram, at + 2, static_cast<std::uint8_t>(v >> 16));
}

// Reads option triple a1 of block 1 into the eight bytes at a0.
void func_800F8F38(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t i = reg32(ctx->r5) & 3u;
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    const std::uint32_t at = img + option_triples + 3 * i;
    const std::uint32_t v =
        lbu(rdram, at) | lbu(rdram, at + 1) << 8 | static_cast<std::uint32_t>(lbu(rdram, at + 2)) << 16;
    for (std::uint32_t k = 0; k < 8; ++k) {
        sb(rdram, dst + k, static_cast<std::uint8_t>((v >> (3 * k)) & 7u));
    }
}

// Unpacks the 9-byte attribute block a0 into the EntryRecord a1 (fields +0x12-+0x1E and
// +0x34-+0x39 only).
void func_800F8FC8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t src = reg32(ctx->r4);
    const std::uint32_t rec = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    Bits bits(rdram, ctx, frame.at(0x18), src);
    const auto read = [&](std::uint32_t n) { return bits.read(lbu(rdram, attribute_widths + n)); };
    sb(rdram, rec + er::record_class, static_cast<std::uint8_t>(read(0)));
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t glyph = read(1 + 2 * k);
        sh(rdram, rec + er::codes + 2 * k, static_cast<std::uint16_t>(call(rdram, ctx, func_8000A270, glyph)));
        sb(rdram, rec + er::values + k, static_cast<std::uint8_t>(read(2 + 2 * k)));
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        sb(rdram, rec + er::last_values + k, static_cast<std::uint8_t>(read(9 + k)));
    }
    std::uint32_t last = read(13);
    if (lbu(rdram, rec + er::record_class) == 2 && lbu(rdram, rec + er::block) != 5) {
        last = call(rdram, ctx, func_8000A270, last);
    }
    sh(rdram, rec + er::code_or_number, static_cast<std::uint16_t>(last));
}

// Clears the 9 bytes at a0 and packs the attribute block of the EntryRecord a1 into them.
void func_800F9134(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t rec = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    clear(rdram, dst, 9);
    Bits bits(rdram, ctx, frame.at(0x18), dst);
    write_attribute(rdram, bits, 0, lbu(rdram, rec + er::record_class));
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_attribute(rdram, bits, 1 + 2 * k, call(rdram, ctx, func_8000A2B0, lhu(rdram, rec + er::codes + 2 * k)));
        write_attribute(rdram, bits, 2 + 2 * k, lbu(rdram, rec + er::values + k));
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_attribute(rdram, bits, 9 + k, lbu(rdram, rec + er::last_values + k));
    }
    std::uint32_t last = lhu(rdram, rec + er::code_or_number);
    if (lbu(rdram, rec + er::record_class) == 2 && lbu(rdram, rec + er::block) != 5) {
        last = call(rdram, ctx, func_8000A2B0, last);
    }
    write_attribute(rdram, bits, 13, last);
}
