// Front-end shell: the list tables of the characters' choices. Asset files 97 (sub-lists), 98
// (entry map) and 631 (the source of the compact records) are loaded at start-up; the group
// block of a list kind is built from the shell's defaults; the lookups answer which entries a
// group offers, the entry at a position, its compact record, value id and name text, whether it
// is available, and where a position lies in the current entry list.
//
// The asset files are outside input. A failed allocation or load leaves its word 0, is reported
// once, and the lookups then answer 0 (or the empty text for a name); the entry lists and the
// scratch list are never written past their blocks; walks over ROM lists are bounded.
#include "../shell_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/text.h"

#include "guestos/guest_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using namespace tvn2::frontend::shell::detail;
namespace ls = tvn2::frontend::shell::lists;

namespace {

constexpr std::uint32_t table_walk_limit = 4096; // records of a ROM list read at most
constexpr std::uint32_t entry_list_capacity = ls::entry_list_bytes / 2;

bool readable(std::uint32_t addr, std::uint32_t bytes) {
    return guestos::guest_range_ok(guestos::sign_extend_addr(addr), bytes);
}
std::uint16_t read_u16(const std::uint8_t* rdram, std::uint32_t addr) {
    return readable(addr, 2) ? lhu(rdram, addr) : 0;
}
std::uint8_t read_u8(const std::uint8_t* rdram, std::uint32_t addr) {
    return readable(addr, 1) ? lbu(rdram, addr) : 0;
}

// Prints one line the first time a list-table block cannot be had.
void report_missing(const char* what) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        std::fprintf(stderr, "[jtn] front end: %s could not be loaded; the list lookups answer nothing\n", what);
    }
}

// Entry id of sub-list b's entry j.
std::uint32_t sublist_entry(const std::uint8_t* rdram, std::uint32_t file, std::uint32_t b, std::uint32_t j) {
    const std::uint32_t n = read_u16(rdram, file);
    const std::uint32_t start = read_u16(rdram, file + 2 + 4 * b);
    return read_u16(rdram, file + 2 + 4 * n + 2 * (start + j));
}
std::uint32_t sublist_count(const std::uint8_t* rdram, std::uint32_t file, std::uint32_t b) {
    return read_u16(rdram, file + 2 + 4 * b + 2);
}

std::uint32_t group_record(const std::uint8_t* rdram, std::uint32_t g) {
    return lw(rdram, ls::group_block_word) + 4 * g;
}

bool tables_loaded(const std::uint8_t* rdram) {
    return lw(rdram, ls::sublist_file_word) != 0 && lw(rdram, ls::entry_map_word) != 0 &&
           lw(rdram, ls::compact_word) != 0 && lw(rdram, ls::group_block_word) != 0;
}

// The entry id at position p of group g (0 past its four sub-lists).
std::uint32_t entry_at(const std::uint8_t* rdram, std::uint32_t g, std::int32_t p) {
    const std::uint32_t file = lw(rdram, ls::sublist_file_word);
    const std::uint32_t rec = group_record(rdram, g);
    std::int64_t pos = p;
    for (std::uint32_t s = 0; s < 4; ++s) {
        const std::uint32_t b = read_u8(rdram, rec + s);
        const std::uint32_t c = sublist_count(rdram, file, b);
        if (pos < static_cast<std::int64_t>(c)) {
            return sublist_entry(rdram, file, b, static_cast<std::uint32_t>(pos));
        }
        pos -= c;
    }
    return 0;
}

std::uint32_t map_of(const std::uint8_t* rdram, std::uint32_t e) {
    return read_u16(rdram, lw(rdram, ls::entry_map_word) + 2 * e);
}
std::uint32_t value_id(const std::uint8_t* rdram, std::uint32_t m) {
    return read_u16(rdram, ls::value_ids + 2 * m);
}
bool adjusted_group(std::int32_t g) {
    return g >= 39 && g <= 43;
}

// Text k of a text bank (a u16 offset table at its start); 0 when the bank is not readable.
std::uint32_t bank_text(const std::uint8_t* rdram, std::uint32_t bank, std::uint32_t k) {
    if (bank == 0 || !readable(bank + 2 * k, 2)) {
        return 0;
    }
    return bank + lhu(rdram, bank + 2 * k);
}
// The name text of compact record m: text (m & 511) of bank (m >> 9).
std::uint32_t record_name(const std::uint8_t* rdram, std::uint32_t m) {
    const std::uint32_t bank = m >> 9;
    if (bank >= name_banks - 1) {
        return 0;
    }
    return bank_text(rdram, lw(rdram, name_bank_words + 4 * bank), m & 511u);
}

bool banks_available(std::uint8_t* rdram, GuestContext* ctx) {
    return call(rdram, ctx, func_800FDC7C) != 0;
}

// Whether value id v is offered: its first availability record's flag must be set.
bool available(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v) {
    for (std::uint32_t k = 0; k < table_walk_limit; ++k) {
        const std::uint32_t rec = ls::availability + 4 * k;
        const std::uint32_t id = lhu(rdram, rec + 2);
        if (id == 0) {
            return true;
        }
        if (id == v) {
            return call(rdram, ctx, func_800F4668, lhu(rdram, rec)) != 0;
        }
    }
    return true;
}

// Loads asset file `number` into a block of its size; 0 when the file or a block is missing.
std::uint32_t load_file(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t number, std::uint32_t info) {
    call(rdram, ctx, func_80003DC4, info, number);
    const std::uint32_t size = lw(rdram, info + asset_info_unpacked_size);
    const std::uint32_t block = size == 0 ? 0 : call(rdram, ctx, func_80000898, size);
    if (block == 0) {
        return 0;
    }
    call(rdram, ctx, func_80003E88, info, number, block);
    if (lw(rdram, info + asset_info_unpacked_size) == 0) {
        call(rdram, ctx, func_80000A00, block);
        return 0;
    }
    return block;
}

std::uint32_t allocate(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word, std::uint32_t bytes) {
    const std::uint32_t block = call(rdram, ctx, func_80000898, bytes);
    sw(rdram, word, block);
    if (block == 0) {
        report_missing("a list-table block");
    }
    return block;
}

} // namespace

// Start-up: loads asset files 97 and 98, allocates the list blocks and builds the compact records
// from asset file 631. A block or file that cannot be had leaves its word 0.
// @size 0x17C
void func_800FDD2C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const std::uint32_t info = reg32(ctx->r29) + 16;
    const std::uint32_t file97 = load_file(rdram, ctx, ls::sublist_file, info);
    sw(rdram, ls::sublist_file_word, file97);
    const std::uint32_t file98 = load_file(rdram, ctx, ls::entry_map_file, info);
    sw(rdram, ls::entry_map_word, file98);
    if (file97 == 0 || file98 == 0) {
        report_missing("asset file 97 or 98");
    }
    const std::uint32_t compact = allocate(rdram, ctx, ls::compact_word, ls::compact_bytes);
    allocate(rdram, ctx, ls::group_values_word, ls::group_values_bytes);
    allocate(rdram, ctx, ls::group_block_word, ls::group_block_bytes);
    allocate(rdram, ctx, ls::scratch_word, ls::scratch_bytes);
    allocate(rdram, ctx, ls::positions_word, ls::entry_list_bytes);
    allocate(rdram, ctx, ls::entries_word, ls::entry_list_bytes);
    if (compact == 0) {
        return;
    }
    fill(rdram, compact, 0, ls::compact_bytes);
    const std::uint32_t source = load_file(rdram, ctx, ls::compact_source_file, info);
    if (source == 0) {
        report_missing("asset file 631");
        return;
    }
    const std::uint32_t size = lw(rdram, info + asset_info_unpacked_size);
    for (std::uint32_t i = 0; i < ls::records && 32 * (i + 1) <= size; ++i) {
        const std::uint32_t from = source + 32 * i;
        const std::uint32_t to = compact + 8 * i;
        sb(rdram, to, lbu(rdram, from + 6));
        sb(rdram, to + 1, lbu(rdram, from + 9));
        sb(rdram, to + 2, lbu(rdram, from + 10));
        sw(rdram, to + 4, lw(rdram, from + 0x1C));
    }
    call(rdram, ctx, func_80000A00, source);
}

// Frees the eight list blocks and clears their words.
// @size 0x78
void func_800FDEA8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    for (const std::uint32_t word : {ls::sublist_file_word, ls::entry_map_word, ls::compact_word, ls::group_values_word,
                                     ls::group_block_word, ls::scratch_word, ls::positions_word, ls::entries_word}) {
        call(rdram, ctx, func_80000A00, lw(rdram, word));
        sw(rdram, word, 0);
    }
}

// v0 = the per-record byte of entry a0 (0 for a negative a0 or without the entry map).
// @size 0x34
void func_800FDF20(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t e = s32(reg32(ctx->r4));
    if (e < 0 || lw(rdram, ls::entry_map_word) == 0) {
        set_result32(ctx, 0);
        return;
    }
    set_result32(ctx, read_u8(rdram, ls::record_bytes + map_of(rdram, u32(e))));
}

// v0 = text a0 of asset file 105, or 0 when the file is not available.
// @size 0x54
void func_800FDF54(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    const std::uint32_t bank = call(rdram, ctx, func_800F0C80, ls::group_text_file, 0);
    set_result32(ctx, bank_text(rdram, bank, k));
}

// Builds the group block for list kind a0 (0-3, any other counts as 0) and option a1: each
// listed group's default record; groups 142-145 only with option 1 or kind 2.
// @size 0x120
void func_800FDFA8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a0 = reg32(ctx->r4);
    const std::int32_t option = s32(reg32(ctx->r5));
    const std::uint32_t kind = a0 <= 3 ? a0 : 0;
    const std::uint32_t block = lw(rdram, ls::group_block_word);
    if (block == 0) {
        return;
    }
    fill(rdram, block, 0, ls::group_block_bytes);
    const std::uint32_t list = kind < 3 ? lw(rdram, ls::kind_group_lists + 4 * kind) : 0;
    std::uint32_t g = kind < 3 ? read_u8(rdram, list) : 1;
    for (std::uint32_t k = 1; g != 0 && g < ls::groups && k <= 256; ++k) {
        if (!(g >= 142 && g <= 145) || option == 1 || kind == 2) {
            for (std::uint32_t b = 0; b < 4; ++b) {
                sb(rdram, block + 4 * g + b, lbu(rdram, ls::default_groups + 5 * g + b));
            }
        }
        g = kind < 3 ? read_u8(rdram, list + k) : g + 1;
    }
}

// Collects the groups of list a0 whose group record is not empty into the scratch list; v0 = the
// number of groups the list names.
// @size 0xAC
void func_800FF0F8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = ls::list_records + 8 * reg32(ctx->r4);
    const std::uint32_t count = lhu(rdram, rec + 2);
    const std::uint32_t groups = lw(rdram, rec + 4);
    const std::uint32_t scratch = lw(rdram, ls::scratch_word);
    sw(rdram, ls::scratch_count, 0);
    if (lw(rdram, ls::group_block_word) != 0 && scratch != 0) {
        std::uint32_t found = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t g = read_u8(rdram, groups + i);
            if (lbu(rdram, group_record(rdram, g)) != 0 && found < ls::scratch_bytes) {
                sb(rdram, scratch + found++, static_cast<std::uint8_t>(g));
            }
        }
        sw(rdram, ls::scratch_count, found);
    }
    set_result32(ctx, count);
}

// Lists which lists of kind a0 have a non-empty group (their numbers from 0 in the byte list
// 0x80118A80); v0 = how many.
// @size 0x138
void func_800FF1A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = ls::kind_list_records + 4 * reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t first = lbu(rdram, rec);
    const std::uint32_t n = lbu(rdram, rec + 1);
    std::uint32_t listed = 0;
    for (std::uint32_t t = 0; t < n; ++t) {
        call(rdram, ctx, func_800FF0F8, first + t);
        if (lw(rdram, ls::scratch_count) != 0) {
            sb(rdram, ls::kind_lists + listed++, static_cast<std::uint8_t>(t));
        }
    }
    sw(rdram, ls::kind_list_count, listed);
    set_result32(ctx, listed);
}

// v0 = the number of availability records with flag number a0.
// @size 0x3C
void func_800FF2DC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t flag = reg32(ctx->r4);
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < table_walk_limit; ++k) {
        const std::uint32_t rec = ls::availability + 4 * k;
        if (lhu(rdram, rec + 2) == 0) {
            break;
        }
        n += lhu(rdram, rec) == flag ? 1 : 0;
    }
    set_result32(ctx, n);
}

// v0 = the name text of the a1-th value id listed under flag a0, or 0.
// @size 0xF4
void func_800FF318(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t flag = reg32(ctx->r4);
    const std::int32_t n = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x20);
    set_result32(ctx, 0);
    if (!banks_available(rdram, ctx)) {
        set_result32(ctx, 0);
        return;
    }
    std::int32_t seen = 0;
    for (std::uint32_t k = 0; k < table_walk_limit; ++k) {
        const std::uint32_t rec = ls::availability + 4 * k;
        const std::uint32_t v = lhu(rdram, rec + 2);
        if (v == 0) {
            break;
        }
        if (lhu(rdram, rec) != flag || seen++ != n) {
            continue;
        }
        for (std::uint32_t i = 0; i < ls::records; ++i) {
            if (value_id(rdram, i) == v) {
                set_result32(ctx, record_name(rdram, i));
                return;
            }
        }
        break;
    }
    set_result32(ctx, 0);
}

// Builds the entry lists of group a0: each offered entry's id (id + 2 in groups 39-43) and its
// position in the group; v0 = the count (also u16 0x801190BC).
// @size 0x21C
void func_800FF40C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t entries = lw(rdram, ls::entries_word);
    const std::uint32_t positions = lw(rdram, ls::positions_word);
    sh(rdram, ls::entry_count, 0);
    if (!tables_loaded(rdram) || entries == 0 || positions == 0) {
        set_result32(ctx, 0);
        return;
    }
    bool first_offered = false;
    for (std::uint32_t i = 0; i < ls::first_offered_count; ++i) {
        first_offered = first_offered || lbu(rdram, ls::first_offered + i) == g;
    }
    const std::uint32_t file = lw(rdram, ls::sublist_file_word);
    const std::uint32_t rec = group_record(rdram, g);
    std::uint32_t count = 0;
    std::uint32_t r = 0;
    for (std::uint32_t s = 0; s < 4; ++s) {
        const std::uint32_t b = read_u8(rdram, rec + s);
        const std::uint32_t n = sublist_count(rdram, file, b);
        for (std::uint32_t j = 0; j < n; ++j, ++r) {
            if (j == 0 && !(r == 0 && first_offered)) {
                continue;
            }
            const std::uint32_t e = sublist_entry(rdram, file, b, j);
            if (!available(rdram, ctx, value_id(rdram, map_of(rdram, e))) || count >= entry_list_capacity) {
                continue;
            }
            sh(rdram, entries + 2 * count, static_cast<std::uint16_t>(adjusted_group(s32(g)) ? e + 2 : e));
            sh(rdram, positions + 2 * count, static_cast<std::uint16_t>(r));
            ++count;
        }
    }
    sh(rdram, ls::entry_count, static_cast<std::uint16_t>(count));
    set_result32(ctx, count);
}

// v0 = the index in the ascending position list of position a0: the lower neighbour's index
// between two entries, -1 below the first, the count above the last, 0 for an empty list.
// @size 0x54
void func_800FF7E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t p = s32(reg32(ctx->r4));
    const std::int32_t c = lhu(rdram, ls::entry_count);
    const std::uint32_t list = lw(rdram, ls::positions_word);
    if (c == 0 || list == 0) {
        set_result32(ctx, 0);
        return;
    }
    if (p < read_u16(rdram, list)) {
        set_result32(ctx, -1);
        return;
    }
    const std::int32_t last = read_u16(rdram, list + 2 * u32(c - 1));
    if (p > last) {
        set_result32(ctx, u32(c));
        return;
    }
    std::int32_t i = c - 1;
    while (i > 0 && read_u16(rdram, list + 2 * u32(i)) > p) {
        --i;
    }
    set_result32(ctx, u32(i));
}

// v0 = the address of string a1 of the block a0 of NUL-terminated strings.
// @size 0x38
void func_800FF838(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t p = reg32(ctx->r4);
    const std::int32_t n = s32(reg32(ctx->r5));
    for (std::int32_t k = 0; k < n; ++k) {
        for (std::uint32_t i = 0; i < 0x10000u && readable(p, 1); ++i) {
            if (lbu(rdram, p++) == 0) {
                break;
            }
        }
    }
    set_result32(ctx, p);
}

// v0 = byte a0 of the table at +0x200 of the sixth name bank; 0 without the banks or for a0 < 0.
// @size 0x44
void func_800FF878(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x18);
    if (!banks_available(rdram, ctx) || n < 0) {
        set_result32(ctx, 0);
        return;
    }
    set_result32(ctx, read_u8(rdram, lw(rdram, group_name_bank_word) + 0x200 + u32(n)));
}

// Name text: a1 < 0 gives group a0's name, otherwise the name of the entry at position a1 of
// group a0 (of entry id a1 for a negative a0); 0 without the banks or with both negative.
// @size 0x13C
void func_800FF8BC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t g = s32(reg32(ctx->r4));
    const std::int32_t a1 = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x20);
    if (!banks_available(rdram, ctx) || (g < 0 && a1 < 0)) {
        set_result32(ctx, 0);
        return;
    }
    if (a1 < 0) {
        set_result32(ctx, bank_text(rdram, lw(rdram, group_name_bank_word), u32(g)));
        return;
    }
    if (!tables_loaded(rdram)) {
        set_result32(ctx, empty_text);
        return;
    }
    const std::uint32_t e = g >= 0 ? entry_at(rdram, u32(g), a1) : u32(a1);
    set_result32(ctx, record_name(rdram, map_of(rdram, e)));
}

// Value id: with a1 >= 0 that of the entry at position a1 of group a0 (of entry id a1 for a
// negative a0); with a1 < 0 the raw entry id at group a0's selected position (0 past the end).
// @size 0x164
void func_800FF9F8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t g = s32(reg32(ctx->r4));
    const std::int32_t a1 = s32(reg32(ctx->r5));
    if (!tables_loaded(rdram)) {
        set_result32(ctx, 0);
        return;
    }
    if (a1 >= 0) {
        const std::uint32_t e = g >= 0 ? entry_at(rdram, u32(g), a1) : u32(a1);
        set_result32(ctx, value_id(rdram, map_of(rdram, e)));
        return;
    }
    if (g < 0 || lw(rdram, ls::group_values_word) == 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::int32_t pos = lhu(rdram, lw(rdram, ls::group_values_word) + 2 * u32(g)) & 0xFFF;
    set_result32(ctx, entry_at(rdram, u32(g), pos));
}

// v0 = the descriptor of entry a0 (rounded down to a multiple of 10) by the last of the 133
// sub-lists that holds it; 0 for entry 0 or when none does.
// @size 0xD0
void func_800FFB5C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = reg32(ctx->r4) - reg32(ctx->r4) % 10;
    const std::uint32_t file = lw(rdram, ls::sublist_file_word);
    std::uint32_t result = 0;
    if (reg32(ctx->r4) != 0 && file != 0) {
        for (std::uint32_t k = 0; k < ls::descriptor_sublists; ++k) {
            const std::uint32_t n = sublist_count(rdram, file, k);
            for (std::uint32_t j = 0; j < n; ++j) {
                if (sublist_entry(rdram, file, k, j) == e) {
                    result = lhu(rdram, ls::descriptors + 2 * lbu(rdram, ls::descriptor_index + k));
                    break;
                }
            }
        }
    }
    set_result32(ctx, result);
}

// v0 = the first value listed under key a0 that exclusion list a1 does not hold, or 0.
// @size 0xA4
void func_800FFC2C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t key = s32(reg32(ctx->r4));
    const std::uint32_t exclusions = lw(rdram, ls::exclusion_lists + 4 * reg32(ctx->r5));
    for (std::uint32_t k = 0; k < table_walk_limit; ++k) {
        const std::uint32_t rec = ls::key_values + 4 * k;
        const std::int16_t rk = lh(rdram, rec);
        if (rk < 0) {
            break;
        }
        if (rk != key) {
            continue;
        }
        const std::int32_t v = lh(rdram, rec + 2);
        bool excluded = false;
        for (std::uint32_t i = 0; i < 256; ++i) {
            const std::uint32_t x = read_u8(rdram, exclusions + i);
            if (x == 0) {
                break;
            }
            excluded = excluded || static_cast<std::int32_t>(x) == v;
        }
        if (!excluded) {
            set_result32(ctx, u32(v));
            return;
        }
    }
    set_result32(ctx, 0);
}

// v0 = the compact record of the entry at position a1 of group a0 (record map + 1 in groups
// 39-43), or of entry id a1 for a negative a0; 0 without the tables.
// @size 0xDC
void func_800FFCD0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t g = s32(reg32(ctx->r4));
    const std::int32_t a1 = s32(reg32(ctx->r5));
    if (!tables_loaded(rdram)) {
        set_result32(ctx, 0);
        return;
    }
    std::uint32_t m = 0;
    if (g >= 0) {
        m = map_of(rdram, entry_at(rdram, u32(g), a1)) + (adjusted_group(g) ? 1 : 0);
    } else {
        m = map_of(rdram, u32(a1));
    }
    set_result32(ctx, lw(rdram, ls::compact_word) + 8 * m);
}

// v0 = word +4 of that compact record; 0 when a0 is negative and entry a1 has no value id.
// @size 0x74
void func_800FFDAC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    const std::uint32_t a1 = reg32(ctx->r5);
    StackFrame frame(ctx, 0x20);
    if (s32(g) < 0 && call(rdram, ctx, func_800FF9F8, 0xFFFFFFFFu, a1) == 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t rec = call(rdram, ctx, func_800FFCD0, g, a1);
    set_result32(ctx, rec == 0 || !readable(rec + 4, 4) ? 0 : lw(rdram, rec + 4));
}

// v0 = the number of entries of group a0, its sub-list counts up to the first sub-list 0; 0
// without the banks or for an empty group.
// @size 0x80
void func_800FFE20(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t g = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    if (!banks_available(rdram, ctx) || !tables_loaded(rdram)) {
        set_result32(ctx, 0);
        return;
    }
    const std::uint32_t file = lw(rdram, ls::sublist_file_word);
    std::uint32_t n = 0;
    for (std::uint32_t s = 0; s < 4; ++s) {
        const std::uint32_t b = read_u8(rdram, group_record(rdram, g) + s);
        if (b == 0) {
            break;
        }
        n += sublist_count(rdram, file, b);
    }
    set_result32(ctx, n);
}

// v0 = -1 when no group of the indexed list has record index a0; else 1 when the separator
// group 109 comes at or before the matching group, 0 otherwise.
// @size 0x70
void func_800FFEA0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t index = reg32(ctx->r4);
    const std::uint32_t n = lhu(rdram, ls::indexed_group_count);
    bool separated = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t g = lbu(rdram, ls::indexed_groups + i);
        separated = separated || g == ls::separator_group;
        if (lhu(rdram, ls::record_index + 2 * g) == index) {
            set_result32(ctx, separated ? 1 : 0);
            return;
        }
    }
    set_result32(ctx, -1);
}
