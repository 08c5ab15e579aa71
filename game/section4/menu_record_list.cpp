// Sub-overlay B: the record list of screen 9. Nodes 0-7 list the records of the RecordTable that
// are in use (then one node for a new record while there is room), nodes 8 and 9 the two options,
// node 10 the open record. The routines give a record's mark, build the list, enter it (reloading
// the table from the save unless only the nodes are rebuilt) and delete the current record, which
// no record number below 0 names.
#include "menu_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t list_screen = 9u;
constexpr std::uint32_t listed_records = 8u;
constexpr std::uint32_t record_in_use = 0x78u;  // u8, 0 = free
constexpr std::uint32_t record_pairs = 0x8Du;   // u8, 1 = stored in the pairs format
constexpr std::uint32_t record_flags = 0x92u;   // u16
constexpr std::uint32_t all_record_bytes = 0x940u; // the sixteen records of the table
constexpr std::uint32_t option_table = 0x801705BCu; // two {u16 kind, u16 value}
constexpr std::uint32_t option_node = 8u;
constexpr std::uint32_t open_node = 10u;
constexpr std::uint16_t record_kind = 0x7800u;
constexpr std::uint16_t new_record_kind = 0x78FFu;
constexpr std::uint16_t no_kind = 0xFFFFu;
constexpr std::uint16_t marked = 0x0004u;
constexpr std::uint32_t slot_rows = 0x800B5D20u;
constexpr std::uint32_t write_records = 0x800F8144u; // the records into the save, written
constexpr std::uint32_t open_slot_byte = 0x800A4AB4u; // s8

std::uint32_t record(std::uint32_t k) {
    return user_records + user_record_bytes * k;
}
std::uint32_t n9(const std::uint8_t* rdram, std::uint32_t k) {
    return node_at(rdram, list_screen, s32(k));
}

// Nodes 8 and 9 from a table of two {kind, value} entries; kind 0 hides the node.
void option_nodes(std::uint8_t* rdram, std::uint32_t table) {
    for (std::uint32_t j = 0; j < 2; ++j) {
        const std::uint32_t n = n9(rdram, option_node + j);
        const std::uint16_t kind = lhu(rdram, table + 4u * j);
        if (kind == 0) {
            set_node_flags(rdram, n, node::off, 0);
            continue;
        }
        set_node_flags(rdram, n, 0, node::skip_mask);
        set_node_u16(rdram, n, node::kind, kind);
        set_node_u16(rdram, n, node::prompt, lhu(rdram, table + 4u * j + 2));
    }
}

} // namespace

// v0 = the mark of record a0 (0 none): its state flags, in mode kind 11 its use by a slot row,
// and with a1 = 0 bit 1 when its format differs from the set-up's.
void func_801593C4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const bool plain = reg32(ctx->r5) == 0;
    const std::uint32_t rec = record(k);
    const std::uint16_t f = lhu(rdram, rec + record_flags);
    const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    std::uint32_t mark = 0;
    if ((f & 0x80u) != 0) {
        mark = u32(static_cast<std::int16_t>(f));
    } else if (!plain && (f & 6u) != 0) {
        mark = f;
    } else if (kind != 5 && f == 2) {
        mark = f;
    } else if (kind != 4 && f == 4) {
        mark = f;
    } else if (kind == 11) {
        for (std::uint32_t r = 0; r < u32(commands::slot_row_count); ++r) {
            const std::uint32_t row = slot_rows + commands::slot_row_bytes * r;
            if (lhu(rdram, row + commands::slot_row_present) == 0) {
                break;
            }
            if (lbu(rdram, row) == 0xFF && lbu(rdram, row + 1) == k) {
                mark = u32((static_cast<std::int8_t>(lbu(rdram, open_slot_byte)) | 8) << 4);
                break;
            }
        }
    }
    if (plain) {
        const bool pairs_set_up = (lhu(rdram, setup::mode_half) & 0x20u) != 0;
        if ((lbu(rdram, rec + record_pairs) != 0) != pairs_set_up) {
            mark |= 1;
        }
    }
    set_result32(ctx, mark);
}

// Rebuilds record nodes 0-7 of screen 9: one per record in use, then the new-record node while
// fewer than eight are, the rest hidden. No result.
void func_80159550(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < listed_records; ++k) {
        if (lbu(rdram, record(k) + record_in_use) == 0) {
            continue;
        }
        const std::uint32_t nd = n9(rdram, n++);
        set_node_flags(rdram, nd, 0, node::skip_mask);
        set_node_u16(rdram, nd, node::state, 0);
        set_node_u16(rdram, nd, node::kind, static_cast<std::uint16_t>(record_kind + k));
        const bool is_marked = call(rdram, ctx, func_801593C4, k, 0) != 0;
        set_node_flags(rdram, nd, is_marked ? marked : 0, is_marked ? 0x0008 : 0x000C);
    }
    if (n < listed_records) {
        const std::uint32_t nd = n9(rdram, n++);
        set_node_u16(rdram, nd, node::kind, new_record_kind);
        set_node_u16(rdram, nd, node::state, 0);
        set_node_flags(rdram, nd, 0, node::skip_mask);
    }
    for (; n < listed_records; ++n) {
        const std::uint32_t nd = n9(rdram, n);
        set_node_u16(rdram, nd, node::kind, no_kind);
        set_node_flags(rdram, nd, node::off, 0);
    }
}

// Enters the record list: the table reloaded from the save (a0 < 0 or without bit 0x80), the
// nodes rebuilt and placed, the focus on the first option or on record a0's node. v0 = 9.
void func_80159678(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    if (a0 < 0 || (a0 & 0x80) == 0) {
        guestos::fill_guest(rdram, guestos::sign_extend_addr(user_records), 0, all_record_bytes);
        call_vram(rdram, ctx, later::restore_records_block);
    }
    call(rdram, ctx, func_80159550);
    option_nodes(rdram, option_table);
    const std::uint32_t n10 = n9(rdram, open_node);
    set_node_u16(rdram, n10, node::state, 0);
    set_node_flags(rdram, n10, node::off, 0);
    for (std::uint32_t k = 0; k < listed_records; ++k) {
        const std::uint32_t nd = n9(rdram, k);
        const std::uint32_t d = nd != 0 ? lw(rdram, nd + node::descriptor) : 0u;
        if (nd != 0 && readable(d, 4)) {
            swf(rdram, nd + node::x, static_cast<float>(lh(rdram, d + descriptor::x)));
            swf(rdram, nd + node::y, static_cast<float>(lh(rdram, d + descriptor::y)));
        }
    }
    const std::uint32_t focus = screen_record(list_screen) + screen::selected;
    sh(rdram, focus, static_cast<std::uint16_t>(option_node));
    if (a0 >= 0) {
        for (std::uint32_t j = 0; j < listed_records; ++j) {
            if (node_u16(rdram, n9(rdram, j), node::kind) == record_kind + (u32(a0) & 0x7Fu)) {
                sh(rdram, focus, static_cast<std::uint16_t>(j));
                break;
            }
        }
    }
    set_result32(ctx, list_screen);
}

// Deletes the current record (none while the number is negative), returns to the list, saves
// the table and pops one history entry. v0 = the history count after.
void func_801597F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t current = s32(lw(rdram, user_record_index));
    if (current >= 0 && u32(current) < listed_records * 2) {
        guestos::fill_guest(rdram, guestos::sign_extend_addr(record(u32(current))), 0, user_record_bytes);
    }
    call_vram(rdram, ctx, step::list_screens, 0xD);
    call(rdram, ctx, func_80159550);
    call_vram(rdram, ctx, write_records);
    sh(rdram, screen_record(list_screen) + screen::selected, static_cast<std::uint16_t>(option_node));
    std::int16_t count = lh(rdram, history_count);
    if (count > 0) {
        sh(rdram, history_count, static_cast<std::uint16_t>(--count));
    }
    set_result32(ctx, u32(static_cast<std::int32_t>(count)));
}
