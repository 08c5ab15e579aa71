// Sub-overlay B: screen 28, the value screen of the edited record. Nodes 0-17 show values of a
// working copy of the record (EditRecordCopy), edited in place; the set nodes 18-20 open the
// value-set editor (node 23) on one of three sets of five values; nodes 21 and 22 confirm. Sets 0
// and 1 hold points 1-5 with at most 15 in all; set 2 holds members, and accepting one of its rows
// hands the set-up over to screen 19 to pick a member (0x435), the set-up being kept in
// SetupBackup until the pick is backed out of.
//
// The record's halfwords are read and written only inside its 50 (a value kind naming another is
// dropped), the node-kind array only where it lies in guest memory, and set-up entries only inside
// the 50 entries; the member walk stops at the 8 items a group holds.
#include "../menu_internal.h"
#include "menu_value_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_value_screens.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace mv = tvn2::menu::values;

namespace {

constexpr std::uint32_t value_screen = 28u;
constexpr std::uint32_t value_nodes = 18u;
constexpr std::uint32_t set_editor = 23u;
constexpr std::uint32_t confirm_node = 21u;
constexpr std::uint32_t first_set_code = 0x437u;
constexpr std::uint32_t member_set = 2u;
constexpr std::uint16_t points_in_all = 15u;
constexpr std::uint16_t highest_point = 5u;
constexpr std::uint32_t group_items = 8u;
constexpr std::uint32_t member_screen = 19u;
constexpr std::uint32_t pick_variant = 0x80u;

std::uint32_t n28(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, value_screen, k);
}
std::uint32_t rec28() {
    return screen_record(value_screen);
}
void set_focus(std::uint8_t* rdram, std::uint32_t k) {
    sh(rdram, rec28() + screen::selected, static_cast<std::uint16_t>(k));
}
std::uint16_t node_kind(const std::uint8_t* rdram, std::uint32_t k) {
    return kind_entry(rdram, mv::kinds_28_word, value_nodes, k);
}
std::uint16_t rows_sum(const std::uint8_t* rdram) {
    std::uint16_t sum = 0;
    for (std::uint32_t r = 0; r < 5; ++r) {
        sum = static_cast<std::uint16_t>(sum + row_value(rdram, r));
    }
    return sum;
}

// True when member value u may be picked: it is listed and needs no unlock flag, or its flag is set.
bool available(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t u) {
    if (call(rdram, ctx, func_8000A2B0, u) == 0) {
        return false;
    }
    const std::uint32_t cls = call(rdram, ctx, func_8000A3AC, u);
    return cls == 0 || call(rdram, ctx, func_800F4668, cls - 1) != 0;
}

// The set editor's frame on a points set (0 or 1): left and right change the row's value within
// 1-5 and the points left, up and down move the row. v = the new row.
std::int32_t edit_points(std::uint8_t* rdram, std::uint16_t pad, std::int32_t row) {
    const std::uint16_t left = static_cast<std::uint16_t>(points_in_all - rows_sum(rdram));
    const std::uint32_t r = u32(row);
    const std::uint16_t v = row_value(rdram, r);
    if ((pad & button::d_left) != 0 && v >= 2) {
        set_row_value(rdram, r, static_cast<std::uint16_t>(v - 1));
        request_sound(rdram, sound::value);
    } else if ((pad & button::d_right) != 0 && v<highest_point&& static_cast<std::int16_t>(left)> 0) {
        set_row_value(rdram, r, static_cast<std::uint16_t>(v + 1));
        request_sound(rdram, sound::value);
    } else if ((pad & button::d_up) != 0) {
        --row;
        request_sound(rdram, sound::cursor);
    } else if ((pad & button::d_down) != 0) {
        ++row;
        request_sound(rdram, sound::cursor);
    }
    sh(rdram, mv::points_left, static_cast<std::uint16_t>(points_in_all - rows_sum(rdram)));
    return row;
}

// The set editor's frame on the member set: up and down pass over row 3.
std::int32_t edit_members(std::uint8_t* rdram, std::uint16_t pad, std::int32_t row) {
    if ((pad & button::d_up) != 0) {
        row = row == 4 ? 2 : row - 1;
        request_sound(rdram, sound::cursor);
    } else if ((pad & button::d_down) != 0) {
        row = row == 2 ? 4 : row + 1;
        request_sound(rdram, sound::cursor);
    }
    return row;
}

// 0x437-0x439: the value-set editor opened on set k from the focused set node.
void open_set(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    const std::uint32_t k = code - first_set_code;
    const std::uint32_t f = selected_of(rdram, rec28());
    for (std::int32_t i = 0; i <= 20; ++i) {
        set_node_flags(rdram, n28(rdram, i), 0x000A, 0);
        set_depth(rdram, ctx, n28(rdram, i), 0);
    }
    const std::uint32_t n2 = n28(rdram, 2);
    set_node_flags(rdram, f, 0, node::fade_out);
    slide(rdram, f, 1, 0x10);
    set_pos(rdram, f, node_x(rdram, n2), node_y(rdram, n2));
    set_depth(rdram, ctx, f, u32(-4));
    const std::uint32_t n23 = n28(rdram, set_editor);
    set_node_u8(rdram, n23, node::alpha, 0xFF);
    set_node_flags(rdram, n23, 0, node::skip_mask);
    slide(rdram, n23, 4, 0x50);
    set_pos(rdram, n23, static_cast<float>(home_x(rdram, f)), static_cast<float>(home_y(rdram, f)));
    set_node_u16(rdram, n23, node::kind, 0x5C00);
    set_depth(rdram, ctx, n23, u32(-2));
    set_node_u16(rdram, n23, node::state, static_cast<std::uint16_t>(k));
    if (!editable(rdram, ctx)) {
        set_node_u8(rdram, n23, node::edited, 0xFF);
        set_node_u16(rdram, n23, node::kind, 0x5C01);
        set_node_flags(rdram, n23, 0x0008, 0);
        set_focus(rdram, confirm_node);
    } else {
        set_node_u8(rdram, n23, node::edited, 0);
        set_node_flags(rdram, n23, 0, 0x0008);
        set_focus(rdram, set_editor);
    }
    const std::uint32_t n21 = n28(rdram, 21);
    const std::uint32_t n22 = n28(rdram, 22);
    set_node_u16(rdram, n21, node::state, static_cast<std::uint16_t>(code));
    set_motion_style(rdram, n21, 1);
    set_flags_to(rdram, n21, static_cast<std::uint16_t>((flags_of(rdram, n21) | 0x10u) & 0xFF1Fu));
    set_x(rdram, n21, -99.0f);
    set_motion_style(rdram, n22, 1);
    set_x(rdram, n22, -33.0f);
    set_flags_to(rdram, n22, static_cast<std::uint16_t>((flags_of(rdram, n22) | 0x10u) & 0xFF1Fu));
    for (std::uint32_t i = 0; i < 5; ++i) {
        set_row_value(rdram, i, copy_half(rdram, mv::first_set_half + 5 * k + i));
    }
    if (code == first_set_code + member_set) {
        set_row_value(rdram, 4, copy_half(rdram, mv::first_set_half + 5 * member_set + 3));
    }
    sh(rdram, mv::points_left, 0);
}

// -0x437 .. -0x439: the editor closed into its set node again.
void close_set(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t k) {
    if (k == member_set && lw(rdram, frontend::shell::menu_mode_word) != mv::read_only_variant) {
        sw(rdram, frontend::shell::menu_mode_word, 1);
    }
    const std::uint32_t x = n28(rdram, s32(18 + k));
    slide(rdram, x, 4, 0x50);
    const std::uint32_t n23 = n28(rdram, set_editor);
    slide(rdram, n23, 1, 0x30);
    set_pos(rdram, n23, static_cast<float>(home_x(rdram, x)), static_cast<float>(home_y(rdram, x)));
    const bool edit = editable(rdram, ctx);
    for (std::int32_t i = 0; i < s32(value_nodes); ++i) {
        set_node_flags(rdram, n28(rdram, i), 0, edit ? 0x000A : 0x0002);
    }
    for (std::int32_t i = 18; i <= 20; ++i) {
        set_node_flags(rdram, n28(rdram, i), 0, 0x000A);
    }
    set_node_u16(rdram, n28(rdram, 21), node::state, 0);
    for (std::int32_t i = 21; i <= 22; ++i) {
        const std::uint32_t n = n28(rdram, i);
        set_motion_style(rdram, n, 4);
        set_flags_to(rdram, n, static_cast<std::uint16_t>((flags_of(rdram, n) | 0x50u) & 0xFF5Fu));
    }
}

} // namespace

// Fills value nodes 0-17 of screen 28 from the kind array and the record copy; an empty slot is
// only put on hold. v0 = -1 when the set-up variant edits nothing, else 0 (editable) or 1.
void func_80164798(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t r = edit_lock(rdram, ctx);
    for (std::uint32_t k = 0; k < value_nodes; ++k) {
        const std::uint32_t n = n28(rdram, s32(k));
        const std::uint16_t c = node_kind(rdram, k);
        if (n == 0) {
            continue;
        }
        if (c == mv::no_value) {
            set_node_flags(rdram, n, node::off, 0);
            continue;
        }
        const std::uint32_t e = value_kind_of(c);
        set_node_u16(rdram, n, node::kind, c);
        set_node_u16(rdram, n, node::state, 0);
        set_node_u16(rdram, n, node::prompt, lhu(rdram, e + mv::value_kind::prompt));
        const std::uint8_t v = static_cast<std::uint8_t>(copy_half(rdram, lhu(rdram, e + mv::value_kind::half)));
        set_node_u8(rdram, n, node::committed, v);
        set_node_u8(rdram, n, node::shown, v);
        set_node_u8(rdram, n, node::edited, v);
        set_node_u16(rdram, n, node::roll,
                     static_cast<std::uint16_t>(
                         call(rdram, ctx, func_8011A32C, n, u32(std::int32_t{static_cast<std::int8_t>(v)}))));
        const std::uint16_t high = static_cast<std::uint16_t>((lhu(rdram, e + mv::value_kind::count) - 1u) << 8);
        set_flags_to(rdram, n, static_cast<std::uint16_t>(high | (r != 0 ? 0x0008u : 0u)));
    }
    set_result32(ctx, u32(r));
}

// The screen-change step of screen 28: the record copied into the working copy, the value nodes
// filled, the confirm nodes by the editable test, the set nodes home and the set editor closed,
// the focus on node 21. No result.
void func_80164914(std::uint8_t* rdram, GuestContext* ctx) {
    copy_halves(rdram, edit_record(rdram), mv::edit_record_copy, mv::record_halves);
    sh(rdram, rec28() + screen::state, 0);
    const std::int32_t r = s32(call(rdram, ctx, func_80164798));
    const std::uint32_t n21 = n28(rdram, 21);
    const std::uint32_t n22 = n28(rdram, 22);
    if (r == 0) {
        set_node_u16(rdram, n21, node::kind, 0x637);
        set_node_flags(rdram, n22, 0, node::skip_mask);
    } else {
        set_node_u16(rdram, n21, node::kind, 0x634);
        set_node_flags(rdram, n22, node::off, 0);
    }
    for (std::int32_t k = 18; k <= 20; ++k) {
        go_home(rdram, n28(rdram, k));
    }
    const std::uint32_t n23 = n28(rdram, set_editor);
    set_node_u16(rdram, n23, node::home_x, 0xFFFF);
    set_node_u16(rdram, n21, node::state, 0);
    set_node_u8(rdram, n23, node::edited, 0);
    set_focus(rdram, confirm_node);
    set_node_flags(rdram, n23, node::off, 0);
}

// The main step of screen 28: from node 21 up or down enters an open set's editor, the editor
// moves its row and changes points (sets 0 and 1, points left counted again every frame) or
// moves over the member rows 0, 1, 2 and 4 (set 2), leaving to node 21 past its first or last
// row; a value node in its edit state steps its value. v0 = 28 when the focus changed or a value
// moved, else -1.
void func_80164A14(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int16_t s = lh(rdram, rec28() + screen::selected);
    const std::uint32_t f = selected_of(rdram, rec28());
    const std::uint16_t pad = lhu(rdram, pad_repeat);
    const std::uint32_t n23 = n28(rdram, set_editor);
    std::int32_t focus = s;
    std::uint32_t result = 0xFFFFFFFFu;
    switch (s) {
    case 21:
        if (node_u16(rdram, f, node::state) != 0 && (flags_of(rdram, n23) & node::skip_mask) == 0 &&
            (pad & (button::d_up | button::d_down)) != 0) {
            set_node_u8(rdram, n23, node::edited, (pad & button::d_up) != 0 ? 4 : 0);
            focus = set_editor;
            request_sound(rdram, sound::cursor);
        }
        break;
    case 23: {
        const std::int32_t row = static_cast<std::int8_t>(node_u8(rdram, n23, node::edited));
        const std::uint16_t set = node_u16(rdram, n23, node::state);
        const std::int32_t next = set < member_set ? edit_points(rdram, pad, row) : edit_members(rdram, pad, row);
        if (next >= 0 && next <= 4) {
            set_node_u8(rdram, n23, node::edited, static_cast<std::uint8_t>(next));
        } else {
            set_node_u8(rdram, n23, node::edited, 0xFF);
            focus = confirm_node;
        }
        break;
    }
    case 18:
    case 19:
    case 20: break;
    default:
        if (node_u16(rdram, f, node::state) != 0 && call(rdram, ctx, func_801496EC, f) != 0) {
            result = value_screen;
        }
        break;
    }
    if (focus != s) {
        set_focus(rdram, u32(focus));
        result = value_screen;
    }
    set_result32(ctx, result);
}

// The command step of screen 28 (a0 = code): 0x436 toggles the focused value node's edit state,
// 0x437-0x439 open the value-set editor on set 0-2, and -0x437 .. -0x439 close it again; -0x435
// comes back from the member pick with the set-up restored from its backup. No result.
void func_80164CCC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t code = s32(reg32(ctx->r4));
    switch (code) {
    case 0x436:
        if (editable(rdram, ctx)) {
            call(rdram, ctx, func_801494CC, value_screen, value_screen);
            request_sound(rdram, sound::start);
        }
        break;
    case 0x437:
    case 0x438:
    case 0x439: open_set(rdram, ctx, u32(code)); break;
    case -0x437:
    case -0x438:
    case -0x439: close_set(rdram, ctx, u32(-code) - first_set_code); break;
    case -0x435: {
        const std::uint32_t n23 = n28(rdram, set_editor);
        const std::uint16_t picked = node_u16(rdram, n23, node::state);
        set_node_u16(rdram, n23, node::state, member_set);
        set_node_u8(rdram, n23, node::edited, static_cast<std::uint8_t>((picked & 0xFFu) - 2u));
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(tvn2::frontend::shell::setup_entry_table),
                                     guestos::sign_extend_addr(mv::setup_backup), mv::setup_bytes);
        sw(rdram, edit_index, lhu(rdram, frontend::shell::menu_member_half) + 1u);
        break;
    }
    default: break;
    }
}

// The confirm step of screen 28 (0x43A; a0 = the open set's code, 0 when none): with a set open
// its five rows go into the record copy (set 2: rows 0-2 and 4 into halfwords 31-34); with none
// the value nodes, halfword 16 (from 15) and the three sets go into the edited record, which is
// then packed. Exits through func_80165434; sets 0 and 1 continue in func_801653F0. No result.
void func_801652C4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t code = reg32(ctx->r4);
    sw(rdram, reg32(ctx->r29) - 0x18u + 0x14u, reg32(ctx->r31));
    ctx->r29 = sign_extend32(reg32(ctx->r29) - 0x18u);
    if (code == 0) {
        const std::uint32_t rec = edit_record(rdram);
        for (std::uint32_t k = 0; k < value_nodes; ++k) {
            const std::uint16_t c = node_kind(rdram, k);
            if (c == mv::no_value) {
                continue;
            }
            const std::uint32_t n = n28(rdram, s32(k));
            const auto v = static_cast<std::int8_t>(node_u8(rdram, n, node::committed));
            set_record_half(rdram, rec, lhu(rdram, value_kind_of(c) + mv::value_kind::half),
                            static_cast<std::uint16_t>(v));
        }
        set_record_half(rdram, rec, 16, record_half(rdram, rec, 15));
        for (std::uint32_t i = mv::first_set_half; i < mv::first_set_half + 14; ++i) {
            set_record_half(rdram, rec, i, copy_half(rdram, i));
        }
        call_vram(rdram, ctx, frontend_pack_fields50, rec, lw(rdram, edit::character_word) + mv::packed_offset);
    } else if (code == first_set_code + member_set) {
        const std::uint32_t base = mv::first_set_half + 5 * member_set;
        for (std::uint32_t i = 0; i < 3; ++i) {
            set_copy_half(rdram, base + i, row_value(rdram, i));
        }
        set_copy_half(rdram, base + 3, row_value(rdram, 4));
    } else {
        set_result32(ctx, first_set_code);
        func_801653F0(rdram, ctx);
        return;
    }
    func_80165434(rdram, ctx);
}

// Second entry of func_801652C4, inside its frame: a0 = the set's code, v0 = 0x437. Rows 0-4 into
// halfwords 21-25 (code 0x437) or 26-30 of the record copy, then the routine's exit.
void func_801653F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t base = reg32(ctx->r4) == reg32(ctx->r2) ? mv::first_set_half : mv::first_set_half + 5;
    for (std::uint32_t i = 0; i < 5; ++i) {
        set_copy_half(rdram, base + i, row_value(rdram, i));
    }
    func_80165434(rdram, ctx);
}

// The exit of func_801652C4, inside its frame: ra from sp+0x14, the 0x18-byte frame released.
void func_80165434(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t sp = reg32(ctx->r29);
    ctx->r31 = sign_extend32(lw(rdram, sp + 0x14u));
    ctx->r29 = sign_extend32(sp + 0x18u);
}

// The member pick of value set 2 (0x435; a0 = the accepted row 0-4): the set-up kept in
// SetupBackup, a temporary set-up of the edited entry and the set's other members, the pick
// pointed at the row's member in its group (none when it is not available). v0 = 19.
void func_80165440(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint16_t u = row_value(rdram, r);
    const std::uint32_t m = available(rdram, ctx, u) ? call(rdram, ctx, func_8000A270, u) : 0u;
    call(rdram, ctx, func_80032220, tvn2::frontend::shell::setup_entry_table, mv::setup_backup, mv::setup_bytes);
    const std::uint32_t edited = lhu(rdram, frontend::shell::menu_member_half);
    if (edited < setup_entry_count) {
        sh(rdram, setup_entry(0) + entry::id, lhu(rdram, setup_entry(s32(edited)) + entry::id));
        sb(rdram, setup_entry(0) + entry::variant, lbu(rdram, setup_entry(s32(edited)) + entry::variant));
    }
    sw(rdram, edit_index, 1);
    for (std::uint32_t i = 0; i < 5; ++i) {
        const std::uint16_t w = row_value(rdram, i);
        const std::uint32_t n = lw(rdram, edit_index);
        if (i == r || w == 0 || n >= setup_entry_count) {
            continue;
        }
        sb(rdram, setup_entry(s32(n)) + entry::variant, 0);
        sh(rdram, setup_entry(s32(n)) + entry::id, static_cast<std::uint16_t>(call(rdram, ctx, func_8000A270, w)));
        sw(rdram, edit_index, n + 1);
    }
    if (m == 0) {
        sh(rdram, page_index, static_cast<std::uint16_t>(call(rdram, ctx, func_8000A178, u32(entry_id(rdram, 0)))));
        sh(rdram, name_cursor, 0xFFFF);
    } else {
        const std::uint32_t g = call(rdram, ctx, func_8000A178, m);
        sh(rdram, page_index, static_cast<std::uint16_t>(g));
        std::uint32_t count = g < setup::name_entries
                                  ? lhu(rdram, tvn2::character_group_table + name_record_bytes * g + group_count_field)
                                  : 0u;
        count = count < group_items ? count : group_items;
        std::uint32_t p = 0;
        bool found = false;
        for (std::uint32_t i = 0; i < count && !found; ++i) {
            const std::uint32_t c = call(rdram, ctx, func_8000A2FC, g, i);
            if (!available(rdram, ctx, c)) {
                continue;
            }
            if (c == m) {
                found = true;
            } else {
                ++p;
            }
        }
        sh(rdram, name_cursor, static_cast<std::uint16_t>(found ? p : 0u));
    }
    sw(rdram, frontend::shell::menu_mode_word, pick_variant);
    set_result32(ctx, member_screen);
}
