// Sub-overlay B: the record list of screen 9. Nodes 0-7 list the records of the RecordTable that
// are in use (then one node for a new record while there is room), nodes 8 and 9 the two options,
// node 10 the open record. The routines give a record's mark, build the list, enter it (reloading
// the table from the save unless only the nodes are rebuilt) and delete the current record, which
// no record number below 0 names.
#include "../menu_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/menu_records.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t listed_records = 8u;
constexpr std::uint32_t option_node = 8u;
constexpr std::uint32_t open_node = 10u;
constexpr std::uint16_t record_kind = 0x7800u;
constexpr std::uint16_t new_record_kind = 0x78FFu;
constexpr std::uint16_t marked = 0x0004u;

std::uint32_t record(std::uint32_t k) {
    return fesave::group_table + user_record_bytes * k;
}
std::uint32_t n9(const std::uint8_t* rdram, std::uint32_t k) {
    return node_at(rdram, shared_screen::saved_records, s32(k));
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
    const std::uint16_t f = lhu(rdram, rec + saved_record::flags);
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
            const std::uint32_t row = fesave::entry_records + commands::slot_row_bytes * r;
            if (lhu(rdram, row + commands::slot_row_present) == 0) {
                break;
            }
            if (lbu(rdram, row) == 0xFF && lbu(rdram, row + 1) == k) {
                mark = u32((static_cast<std::int8_t>(lbu(rdram, fesave::selected_slot)) | 8) << 4);
                break;
            }
        }
    }
    if (plain) {
        const bool pairs_set_up = (lhu(rdram, frontend::shell::mode_half) & 0x20u) != 0;
        if ((lbu(rdram, rec + saved_record::plate) != 0) != pairs_set_up) {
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
        if (lbu(rdram, record(k) + saved_record::name) == 0) {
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
        set_node_u16(rdram, nd, node::kind, shared_kind::none);
        set_node_flags(rdram, nd, node::off, 0);
    }
}

// Enters the record list: the table reloaded from the save (a0 < 0 or without bit 0x80), the
// nodes rebuilt and placed, the focus on the first option or on record a0's node. v0 = 9.
void func_80159678(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    if (a0 < 0 || (a0 & 0x80) == 0) {
        guestos::fill_guest(rdram, guestos::sign_extend_addr(fesave::group_table), 0, saved_record::all_bytes);
        call_vram(rdram, ctx, fesave::routine::records_restore);
    }
    call(rdram, ctx, func_80159550);
    option_nodes(rdram, records::option_table_b);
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
    const std::uint32_t focus = screen_record(shared_screen::saved_records) + screen::selected;
    sh(rdram, focus, static_cast<std::uint16_t>(option_node));
    if (a0 >= 0) {
        for (std::uint32_t j = 0; j < listed_records; ++j) {
            if (node_u16(rdram, n9(rdram, j), node::kind) == record_kind + (u32(a0) & 0x7Fu)) {
                sh(rdram, focus, static_cast<std::uint16_t>(j));
                break;
            }
        }
    }
    set_result32(ctx, shared_screen::saved_records);
}

// Deletes the current record (none while the number is negative), returns to the list, saves
// the table and pops one history entry. v0 = the history count after.
void func_801597F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t current = s32(lw(rdram, frontend::shell::user_record_index));
    if (current >= 0 && u32(current) < listed_records * 2) {
        guestos::fill_guest(rdram, guestos::sign_extend_addr(record(u32(current))), 0, user_record_bytes);
    }
    call(rdram, ctx, func_80159874, 0xD);
    call(rdram, ctx, func_80159550);
    call_vram(rdram, ctx, fesave::routine::records_write);
    sh(rdram, screen_record(shared_screen::saved_records) + screen::selected, static_cast<std::uint16_t>(option_node));
    std::int16_t count = lh(rdram, frontend::shell::history_count);
    if (count > 0) {
        sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(--count));
    }
    set_result32(ctx, u32(static_cast<std::int32_t>(count)));
}

// --- The command step of screen 9 ---------------------------------------------------------------

namespace {

constexpr std::uint32_t held_value = 0x800u; // node 10 +0x62 after a value was taken
constexpr std::uint32_t kept = 9u;

// The current record's address, or 0 when no record (a negative number) or one past the table
// is current.
std::uint32_t current_record(const std::uint8_t* rdram) {
    const std::int32_t k = s32(lw(rdram, frontend::shell::user_record_index));
    return k >= 0 && u32(k) < listed_records * 2 ? record(u32(k)) : 0u;
}

// The s16 y of node n's resource record as a float, 0 when it has none.
float home_y_of(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t d = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(d, 4) ? static_cast<float>(lh(rdram, d + descriptor::y)) : 0.0f;
}

void pop_history(std::uint8_t* rdram) {
    const std::int16_t count = lh(rdram, frontend::shell::history_count);
    if (count > 0) {
        sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(count - 1));
    }
}

// Copies the text at guest address src into the name buffer: at most 12 characters and the NUL.
void copy_name(std::uint8_t* rdram, std::uint32_t src) {
    for (std::uint32_t i = 0; i + 1 < value_editor::new_part_name_bytes && readable(src + i, 1); ++i) {
        const std::uint8_t c = lbu(rdram, src + i);
        if (c == 0) {
            break;
        }
        sb(rdram, value_editor::part_text + i, c);
    }
}

// Action 0xC: stages a new part of the open record from the set-up's first slot (or pair) and
// names it. v0-style result: what the part editor returns.
std::uint32_t prepare_part(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec) {
    const std::uint16_t parts = lhu(rdram, rec + saved_record::lines);
    const std::uint32_t part = call(rdram, ctx, func_800F79D0, rec, parts);
    sw(rdram, value_editor::part_number, u32(parts) + 1u);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(value_editor::new_part), 0, value_editor::part_bytes);
    const std::uint32_t w = lw(rdram, outcome_slot);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    std::int32_t n = -1;
    if ((mode & 0x40u) == 0) {
        sb(rdram, value_editor::new_part + 2,
           static_cast<std::uint8_t>(call(rdram, ctx, func_8000A2B0, lw(rdram, tvn2::play::slot_codes + 4 * w))));
        sb(rdram, value_editor::new_part + 4, static_cast<std::uint8_t>(lw(rdram, play::slot_variants + 4 * w)));
        if ((mode & 0x20u) != 0) {
            sb(rdram, value_editor::new_part + 3,
               static_cast<std::uint8_t>(
                   call(rdram, ctx, func_8000A2B0, lw(rdram, tvn2::play::slot_codes + 4 * (w + 1)))));
            sb(rdram, value_editor::new_part + 5,
               static_cast<std::uint8_t>(lw(rdram, play::slot_variants + 4 * (w + 1))));
        }
        if (lw(rdram, tvn2::play::slot_controllers + 4 * w) == 0) {
            n = lh(rdram, play::slot_levels + 2 * w);
        }
    } else {
        const std::uint32_t q = lw(rdram, participant_records + tvn2::play::match::slot_stats_size * w + 0x18);
        sb(rdram, value_editor::new_part + 2,
           static_cast<std::uint8_t>(call(rdram, ctx, func_8000A2B0, lhu(rdram, active_ids + 2 * q))));
        sb(rdram, value_editor::new_part + 4, lbu(rdram, active_variants + q));
        if (lbu(rdram, tvn2::play::match::slot_stats + tvn2::play::match::slot_stats_size * w) == 0) {
            n = lbu(rdram, play::glyph_levels + q);
        }
    }
    guestos::fill_guest(rdram, guestos::sign_extend_addr(value_editor::part_text), 0,
                        value_editor::new_part_name_bytes);
    if (n >= 0) {
        copy_name(rdram, call(rdram, ctx, func_800E9EE8, 0xF109u + u32(n)));
    } else if (s32(lw(rdram, value_editor::part_number)) >= 2) {
        copy_name(rdram, part + 7);
    }
    return call(rdram, ctx, func_80160C94, 0x5114);
}

// Action 0xD: the list back in front of the open record, the focus on the record it showed.
void back_to_list(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t focus = lhu(rdram, screen_record(shared_screen::saved_records) + screen::selected);
    for (std::uint32_t i = 0; i < listed_records; ++i) {
        const std::uint32_t n = n9(rdram, i);
        if (i == focus) {
            set_node_u16(rdram, n, node::kind, static_cast<std::uint16_t>(node_u16(rdram, n, node::kind) & 0xFF7Fu));
            set_node_flags(rdram, n, 0, 0x0008);
        } else if (node_u16(rdram, n, node::kind) != shared_kind::none) {
            if (call(rdram, ctx, func_801593C4, node_u16(rdram, n, node::kind) & 0xFFu, 0) != 0) {
                set_node_flags(rdram, n, marked, 0);
            }
            set_node_flags(rdram, n, 0, 0x000A);
        }
        set_motion_style(rdram, n, 3);
        set_node_flags(rdram, n, 0x50, 0xA0);
    }
    set_node_u16(rdram, n9(rdram, option_node), node::kind, 0x622);
    set_node_u16(rdram, n9(rdram, option_node + 1), node::kind, 0x624);
    const std::uint32_t n10 = n9(rdram, open_node);
    set_motion_style(rdram, n10, 0);
    set_node_flags(rdram, n10, 0x30, 0xC0);
    const std::uint16_t shown = node_u16(rdram, n10, node::state);
    if (n10 != 0) {
        swf(rdram, n10 + node::y, home_y_of(rdram, n9(rdram, shown)));
    }
    sh(rdram, screen_record(shared_screen::saved_records) + screen::selected, shown);
    set_node_u16(rdram, n10, node::state, 0);
}

} // namespace

// The command step of screen 9 (a0 = the action: a record number, 0x7F new, 0xC new part, 0xD
// back to the list, 0xE store the variant, or an option node's kind). s0 keeps the result, 9
// unless the action gives another; v0 = it.
void func_80159874(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a0 = reg32(ctx->r4);
    const auto caller_s0 = ctx->r16;
    ctx->r16 = kept;
    switch (a0) {
    case 0x7F:
        for (std::uint32_t k = 0; k < listed_records; ++k) {
            if (lbu(rdram, record(k) + saved_record::name) == 0) {
                sw(rdram, frontend::shell::user_record_index, k);
                sh(rdram, record(k) + saved_record::lines, 0);
                ctx->r16 = call(rdram, ctx, func_80160C94, 0x5113);
                break;
            }
        }
        break;
    case 0xC:
        if (const std::uint32_t rec = current_record(rdram); rec != 0) {
            ctx->r16 = prepare_part(rdram, ctx, rec);
        }
        break;
    case 0xD: back_to_list(rdram, ctx); break;
    case 0xE: {
        if (const std::uint32_t rec = current_record(rdram); rec != 0) {
            const std::uint32_t chosen = selected_of(rdram, screen_record(shared_screen::builtin_records));
            sb(rdram, rec + saved_record::cells, static_cast<std::uint8_t>(node_u16(rdram, chosen, node::kind)));
            sb(rdram, rec + saved_record::plate, (lhu(rdram, frontend::shell::mode_half) & 0x20u) != 0 ? 1 : 0);
            call_vram(rdram, ctx, fesave::routine::records_write);
        }
        // The list was two screens back: the built-in list and the record's own.
        std::int16_t count = lh(rdram, frontend::shell::history_count);
        if (count > 0 && --count > 0) {
            --count;
        }
        sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(count));
        ctx->r16 = 0x200;
        break;
    }
    case 0xB:
    case 0x623:
    case 0x637: {
        const std::uint32_t n10 = n9(rdram, open_node);
        if (node_u16(rdram, n10, node::state) == held_value) {
            call_vram(rdram, ctx, fesave::routine::records_write);
            call_vram(rdram, ctx, value_editor::via::save_date, lw(rdram, records::close_word));
            set_node_u16(rdram, n10, node::state, 0);
            sh(rdram, records::screen22_state, 0);
            set_node_flags(rdram, node_at(rdram, overlay_screen, 12), node::fade_out, 0);
            const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
            ctx->r16 = kind == 4 || kind == 5 ? 1u : 0x458u;
        } else {
            call(rdram, ctx, func_80166498, u32(-0x44A));
            ctx->r16 = call(rdram, ctx, func_801434A8);
            pop_history(rdram);
        }
        request_sound(rdram, sound::confirm);
        break;
    }
    case 0x622:
        sw(rdram, value_editor::part_number, 0xFFFFFFFFu);
        sw(rdram, frontend::shell::user_record_index, 0xFFFFFFFFu);
        ctx->r16 = call(rdram, ctx, func_801434A8);
        request_sound(rdram, sound::confirm);
        break;
    case 0x624:
        call(rdram, ctx, func_80166498, u32(-0x44B));
        ctx->r16 = call(rdram, ctx, func_8015A3D8, 0);
        request_sound(rdram, sound::confirm);
        break;
    case 0x628: call_vram(rdram, ctx, commands::open_message, 0x409, 0); break;
    default:
        func_80159F88(rdram, ctx);
        ctx->r16 = caller_s0;
        return;
    }
    func_8015A120(rdram, ctx);
    ctx->r16 = caller_s0;
}

// The step's default path: opens record a0, moving the list aside and node 10 in. v0 = 9.
void func_80159F88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a0 = reg32(ctx->r4);
    sw(rdram, frontend::shell::user_record_index, a0);
    const std::uint32_t focus = lhu(rdram, screen_record(shared_screen::saved_records) + screen::selected);
    for (std::uint32_t i = 0; i < listed_records; ++i) {
        const std::uint32_t n = n9(rdram, i);
        if (n == 0) {
            continue;
        }
        if (i == focus) {
            set_node_flags(rdram, n, 0x0008, 0);
            set_node_u16(rdram, n, node::kind, static_cast<std::uint16_t>(node_u16(rdram, n, node::kind) | 0x80u));
            call(rdram, ctx, func_8011A2E0, n, 0xFFFFFFFFu);
        } else {
            set_node_flags(rdram, n, 0x000A, 0);
            call(rdram, ctx, func_8011A2E0, n, 0);
        }
        set_motion_style(rdram, n, 0);
        set_node_flags(rdram, n, 0x10, 0xE0);
        swf(rdram, n + node::y, -32.0f);
    }
    option_nodes(rdram, records::option_table_a);
    const std::uint32_t n10 = n9(rdram, open_node);
    set_node_u16(rdram, n10, node::kind, static_cast<std::uint16_t>(a0 | 0x7900u));
    set_node_u16(rdram, n10, node::state, static_cast<std::uint16_t>(focus));
    set_node_u8(rdram, n10, node::alpha, 0xFF);
    set_node_flags(rdram, n10, 0x50, 0xAF);
    set_motion_style(rdram, n10, 3);
    if (n10 != 0) {
        swf(rdram, n10 + node::y, home_y_of(rdram, n9(rdram, focus)));
    }
    sh(rdram, screen_record(shared_screen::saved_records) + screen::selected, static_cast<std::uint16_t>(option_node));
    ctx->r16 = kept;
    func_8015A120(rdram, ctx);
}

// The step's return with its kept result (s0).
void func_8015A120(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, reg32(ctx->r16));
    func_8015A124(rdram, ctx);
}

// The step's return with the result already in v0.
void func_8015A124(std::uint8_t*, GuestContext*) {}
