// Sub-overlay B: the member group screens 19 and 20. Nodes 0-7 show the available members of the
// current group (empty places too while members are exchanged), node 8 the group with the list of
// the other groups it opens, nodes 9-11 fixed nodes. The routines fill the member nodes, build
// the screen on entry, move the list cursor, open the list or apply its choice, step the
// screens' use and exchange two members between groups. A group holds 8 items, so a count
// restored from the save is taken up to 8, and an exchange whose entries, group or item cannot be
// found changes nothing.
#include "../menu_internal.h"
#include "menu_member_groups_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_value_editor.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t member_nodes = 8u; // nodes 0-7
constexpr std::uint32_t group_node = 8u;
constexpr std::uint32_t option_node = 11u;
constexpr std::uint32_t entries_in_use = edit_index; // word 0x800B62E8
constexpr std::uint16_t member_kind = 0x3000u;
constexpr std::uint16_t group_kind = 0x3200u;
constexpr std::uint16_t list_open = 0x0080u;
constexpr std::uint16_t unplaceable = 0x0004u;
constexpr std::uint16_t read_only = 0x0008u;
constexpr std::int32_t fixed_mode = 0x80, single_mode = 1, pick_mode = 0x81;

std::int32_t mode_of(const std::uint8_t* rdram) {
    return s32(lw(rdram, frontend::shell::menu_mode_word));
}
std::uint32_t n_of(const std::uint8_t* rdram, std::uint32_t id, std::int32_t k) {
    return node_at(rdram, id, k);
}
bool selectable(const std::uint8_t* rdram, std::uint32_t id, std::int32_t k) {
    const std::uint32_t n = n_of(rdram, id, k);
    return n != 0 && (lhu(rdram, n + node::flags) & node::skip_mask) == 0;
}
// The nearest selectable member node from i (i itself first, then i - d before i + d), or the
// fallback when none is.
std::int32_t nearest(const std::uint8_t* rdram, std::uint32_t id, std::int32_t i, std::int32_t fallback) {
    if (selectable(rdram, id, i)) {
        return i;
    }
    const std::int32_t last = s32(member_nodes) - 1;
    for (std::int32_t d = 1; i - d >= 0 || i + d <= last; ++d) {
        if (i - d >= 0 && selectable(rdram, id, i - d)) {
            return i - d;
        }
        if (i + d <= last && selectable(rdram, id, i + d)) {
            return i + d;
        }
    }
    return fallback;
}
std::uint32_t focus_word(std::uint32_t id) {
    return screen_record(id) + screen::selected;
}
void set_focus(std::uint8_t* rdram, std::uint32_t id, std::int32_t k) {
    sh(rdram, focus_word(id), static_cast<std::uint16_t>(k));
}
std::int32_t focus(const std::uint8_t* rdram, std::uint32_t id) {
    return lh(rdram, focus_word(id));
}
// Applies MotionStyleTable entry k to node n, starting its motion.
void motion_style(std::uint8_t* rdram, std::uint32_t n, std::uint32_t k) {
    if (n == 0) {
        return;
    }
    set_motion_style(rdram, n, k);
    sh(rdram, n + node::flags, static_cast<std::uint16_t>((lhu(rdram, n + node::flags) & 0xFF0Fu) | 0x10u));
}
// Fades the member and fixed nodes out (or back in).
void fade_others(std::uint8_t* rdram, std::uint32_t id, bool out) {
    for (std::int32_t k = 0; k < 12; ++k) {
        if (k != s32(group_node)) {
            set_node_flags(rdram, n_of(rdram, id, k), out ? node::fade_out : 0, out ? 0 : node::fade_out);
        }
    }
}
std::uint32_t current_group(const std::uint8_t* rdram) {
    return lhu(rdram, page_index);
}
// The tail of the change step: the focus on the nearest member (else the group node), the group
// node's kind and value, and the focused member's slot group.
void change_tail(std::uint8_t* rdram, std::uint32_t id) {
    set_focus(rdram, id, nearest(rdram, id, focus(rdram, id), s32(group_node)));
    const std::uint32_t n8 = n_of(rdram, id, s32(group_node));
    set_node_u16(rdram, n8, node::kind, static_cast<std::uint16_t>(group_kind + current_group(rdram)));
    const std::uint32_t f = selected_of(rdram, screen_record(id));
    set_node_u16(rdram, n8, node::state, node_u16(rdram, f, node::state));
    const std::uint16_t kind = node_u16(rdram, f, node::kind);
    if (f != 0 && (kind >> 8) == (member_kind >> 8)) {
        sh(rdram, slot_under_cursor, kind & 3u);
    }
}
// The group screen of a ScreenRecord address: 20 for screen 20's record, else 19.
std::uint32_t screen_of(std::uint32_t rec) {
    return rec == screen_record(20) ? 20u : 19u;
}

} // namespace

// Fills member nodes 0-7 of screen a0 from the current group: its available members (marked
// when the set-up cannot take them), empty places in the exchange mode, blank nodes after.
void func_8014D2C8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    const std::uint32_t g = current_group(rdram);
    const std::uint8_t alpha = node_u8(rdram, n_of(rdram, id, 0), node::alpha);
    std::uint32_t p = 0;
    for (std::uint32_t k = 0; k < member_nodes; ++k) {
        const std::uint32_t n = n_of(rdram, id, s32(p));
        const std::uint32_t c = call(rdram, ctx, func_8000A2FC, g, k) & 0xFFFFu;
        set_node_u16(rdram, n, node::kind, static_cast<std::uint16_t>(member_kind | ((k & 15u) << 4)));
        if (c == 0 || call(rdram, ctx, func_8014D030, c) == 0) {
            continue;
        }
        set_node_flags(rdram, n, 0, node::skip_mask);
        const std::int32_t s = s32(call(rdram, ctx, func_8011D4E0, c));
        std::uint32_t slot_group = 0;
        if (s >= 0) {
            set_node_flags(rdram, n, 0, unplaceable);
            slot_group = u32(s);
        } else {
            set_node_flags(rdram, n, unplaceable, 0);
            for (const std::int32_t e : {3, 2, 1, 0}) {
                if (u32(entry_id(rdram, e)) == c) {
                    slot_group = lbu(rdram, setup_entry(e) + entry::variant);
                    break;
                }
            }
        }
        set_node_u16(rdram, n, node::kind, static_cast<std::uint16_t>(node_u16(rdram, n, node::kind) | slot_group));
        set_node_u16(rdram, n, node::member_mark, 0x00FF);
        set_node_u16(rdram, n, node::state, static_cast<std::uint16_t>(c));
        ++p;
    }
    if (mode_of(rdram) == exchange_mode) {
        const std::uint32_t record = lw(rdram, tvn2::menu::setup::member_record);
        const std::uint32_t m =
            readable(record + group_count_field, 2)
                ? std::min<std::uint32_t>(lhu(rdram, record + group_count_field), member_group_items)
                : 0u;
        const std::uint32_t end = std::min<std::uint32_t>(p - m + member_nodes, member_nodes);
        for (; p < end; ++p) {
            const std::uint32_t n = n_of(rdram, id, s32(p));
            set_node_u16(rdram, n, node::kind, member_kind);
            set_node_u16(rdram, n, node::state, static_cast<std::uint16_t>(0x1000u + p));
            set_node_u8(rdram, n, node::alpha, alpha);
            set_node_flags(rdram, n, 0, node::skip_mask);
        }
    }
    for (; p < member_nodes; ++p) {
        const std::uint32_t n = n_of(rdram, id, s32(p));
        set_node_u16(rdram, n, node::kind, member_kind);
        set_node_u16(rdram, n, node::state, 0);
        set_node_u16(rdram, n, node::flags,
                     static_cast<std::uint16_t>((node_u16(rdram, n, node::flags) & 0xFFFAu) | 1u));
    }
}

// v0 = the nearest selectable member node from node a0 of ScreenRecord a1, -1 when none is.
void func_8014D530(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t i = s32(reg32(ctx->r4));
    set_result32(ctx, u32(nearest(rdram, screen_of(reg32(ctx->r5)), i, -1)));
}

// Change step of screen a0 (19 or 20): the kept focus, the member nodes, the group and fixed
// nodes by the screens' use, then the common tail. No result.
void func_8014D5E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    sh(rdram, slot_under_cursor, 0);
    const std::int32_t kept = lh(rdram, name_cursor);
    if (kept < 0 && mode_of(rdram) == fixed_mode) {
        set_focus(rdram, id, s32(option_node));
        sh(rdram, name_cursor, 0);
    } else {
        set_focus(rdram, id, kept);
    }
    call(rdram, ctx, func_8014D2C8, id);
    const std::uint32_t n8 = n_of(rdram, id, s32(group_node)), n11 = n_of(rdram, id, s32(option_node));
    switch (mode_of(rdram)) {
    case fixed_mode:
        set_node_flags(rdram, n8, read_only, 0);
        set_node_flags(rdram, n11, 0, node::skip_mask);
        set_node_u16(rdram, n11, node::state, 0x8000);
        set_node_u16(rdram, n11, node::home_x, 0);
        break;
    case single_mode:
        set_node_u16(rdram, n11, node::state, 0x4000);
        set_node_u16(rdram, n11, node::home_x, 0);
        set_node_flags(rdram, n8, 0, read_only);
        set_node_flags(rdram, n11, 0, node::skip_mask);
        break;
    default:
        ctx->r16 = screen_record(id);
        func_8014D6EC(rdram, ctx);
        return;
    }
    ctx->r16 = screen_record(id);
    func_8014D704(rdram, ctx);
}

// The change step's branch for the other uses (s0 = the ScreenRecord): the group node read-only,
// node 11 held, then the tail.
void func_8014D6EC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = screen_of(reg32(ctx->r16));
    set_node_flags(rdram, n_of(rdram, id, s32(group_node)), read_only, 0);
    set_node_flags(rdram, n_of(rdram, id, s32(option_node)), 0x0009, 0);
    func_8014D704(rdram, ctx);
}

// The change step's tail (s0 = the ScreenRecord).
void func_8014D704(std::uint8_t* rdram, GuestContext* ctx) {
    change_tail(rdram, screen_of(reg32(ctx->r16)));
}

// Opens the list of the groups that still offer a member (a0 = screen), or applies the group
// chosen in it. No result.
void func_8014D830(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    const std::uint32_t n8 = n_of(rdram, id, s32(group_node));
    const std::uint16_t kind = node_u16(rdram, n8, node::kind);
    const bool single = mode_of(rdram) == single_mode;
    if ((kind & list_open) == 0) {
        if (!single) {
            set_node_flags(rdram, n8, 0, read_only);
        }
        set_node_u16(rdram, n8, node::kind, static_cast<std::uint16_t>(kind | list_open));
        motion_style(rdram, n8, 3);
        std::uint32_t listed = 0;
        std::int32_t start = 0;
        for (std::uint32_t h = 0; h < member_groups; ++h) {
            if (h == (kind & 0x1Fu)) {
                start = s32(listed);
            }
            if (call(rdram, ctx, func_8014D0E0, h) != 0) {
                sh(rdram, row_halves + 2 * listed, static_cast<std::uint16_t>(h));
                ++listed;
            }
        }
        set_node_u16(rdram, n8, node::first_column, static_cast<std::uint16_t>(listed - listed / 2));
        set_node_u16(rdram, n8, node::second_column, static_cast<std::uint16_t>(listed / 2));
        set_node_u16(rdram, n8, node::list_cursor, static_cast<std::uint16_t>(start));
        set_node_u16(rdram, n8, node::opened_cursor, static_cast<std::uint16_t>(start));
        set_node_u16(rdram, n8, node::kept_focus, static_cast<std::uint16_t>(focus(rdram, id)));
        set_focus(rdram, id, s32(group_node));
        fade_others(rdram, id, true);
        request_sound(rdram, sound::start);
        return;
    }
    const std::int32_t cursor = static_cast<std::int16_t>(node_u16(rdram, n8, node::list_cursor));
    const std::uint32_t g = lhu(rdram, row_halves + 2 * u32(std::clamp(cursor, 0, s32(member_groups) - 1)));
    sh(rdram, page_index, static_cast<std::uint16_t>(g));
    sw(rdram, tvn2::menu::setup::member_record, tvn2::character_group_table + name_record_bytes * g);
    if (!single) {
        set_node_flags(rdram, n8, read_only, 0);
    }
    set_node_u16(rdram, n8, node::kind, static_cast<std::uint16_t>(0x32C0u + g));
    motion_style(rdram, n8, 0);
    set_focus(rdram, id, static_cast<std::int16_t>(node_u16(rdram, n8, node::kept_focus)));
    call(rdram, ctx, func_8014D2C8, id);
    fade_others(rdram, id, false);
    set_focus(rdram, id, nearest(rdram, id, focus(rdram, id), -1));
    request_sound(rdram, sound::member_step);
}

// Moves the group list's cursor of screen a0 by the pad: up and down through both columns,
// left and right across. v0 = a0 when it moved, else -1.
void func_8014DC70(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    const std::uint32_t n8 = n_of(rdram, id, s32(group_node));
    const std::uint16_t pad = lhu(rdram, pad_repeat);
    const std::int32_t v = static_cast<std::int16_t>(node_u16(rdram, n8, node::list_cursor));
    const std::int32_t c1 = static_cast<std::int16_t>(node_u16(rdram, n8, node::first_column));
    const std::int32_t c2 = static_cast<std::int16_t>(node_u16(rdram, n8, node::second_column));
    const std::int32_t total = c1 + c2;
    std::int32_t w = v;
    if ((pad & button::d_up) != 0) {
        w = v - 1 < 0 ? total - 1 : v - 1;
        request_sound(rdram, sound::value);
    } else if ((pad & button::d_down) != 0) {
        w = v + 1 >= total ? 0 : v + 1;
        request_sound(rdram, sound::value);
    } else if ((pad & (button::d_left | button::d_right)) != 0) {
        w = v < c1 ? (v < c2 ? v + c1 : total - 1) : v - c1;
        request_sound(rdram, sound::value);
    }
    if (w != v) {
        set_node_u16(rdram, n8, node::list_cursor, static_cast<std::uint16_t>(w));
        set_result32(ctx, id);
        return;
    }
    set_result32(ctx, all_ones);
}

// Exchanges the members of the last two set-up entries: the second takes the first's place in
// its group, the first goes to the second's place in the current group; the table is saved and
// both entries cleared. No result.
void func_8014DD64(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t n = s32(lw(rdram, entries_in_use));
    if (n < 2 || n > s32(setup_entry_count)) {
        return;
    }
    const std::uint32_t a = u32(entry_id(rdram, n - 2)) & 0xFFFFu;
    const std::uint32_t b = u32(entry_id(rdram, n - 1)) & 0xFFFFu;
    const std::uint32_t pa = call(rdram, ctx, func_80009910, a) & 0xFFu;
    const std::uint32_t ga = call(rdram, ctx, func_8000A178, a);
    const std::uint32_t g = current_group(rdram);
    std::uint32_t pb = member_group_items - 1;
    std::uint32_t moved = 0;
    if (b <= 0xFFFu) {
        pb = call(rdram, ctx, func_80009910, b) & 0xFFu;
        moved = b;
    }
    if (pa >= member_group_items || pb >= member_group_items || ga >= member_groups || g >= member_groups) {
        return;
    }
    call(rdram, ctx, func_8000A69C, ga, pa, moved);
    call(rdram, ctx, func_8000A69C, g, pb, a);
    call(rdram, ctx, func_8000A710, ga);
    call(rdram, ctx, func_8000A710, g);
    call_vram(rdram, ctx, value_editor::via::save_groups);
    for (std::int32_t i = n - 1; i >= n - 2; --i) {
        sw(rdram, entries_in_use, u32(i));
        call(rdram, ctx, func_8011D958, u32(i), all_ones, all_ones);
    }
}

// Steps the screens' use on screen a0 (single pick, pick, exchange) and refreshes the members,
// the focus on the nearest one. No result.
void func_8014DE8C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    const std::uint32_t n8 = n_of(rdram, id, s32(group_node)), n11 = n_of(rdram, id, s32(option_node));
    switch (mode_of(rdram)) {
    case single_mode:
        set_node_flags(rdram, n8, read_only, 0);
        set_node_flags(rdram, n11, read_only | node::off, 0);
        sw(rdram, frontend::shell::menu_mode_word, u32(pick_mode));
        set_focus(rdram, id, 0);
        break;
    case -pick_mode:
        set_node_u8(rdram, n11, node::alpha, 255);
        set_node_u16(rdram, n11, node::state, 0x4000);
        set_node_u16(rdram, n11, node::home_x, 0);
        set_node_flags(rdram, n8, 0, read_only);
        set_node_flags(rdram, n11, 0, node::skip_mask);
        set_focus(rdram, id, s32(option_node));
        call(rdram, ctx, func_80166C34, 0x418);
        sw(rdram, frontend::shell::menu_mode_word, u32(single_mode));
        break;
    case -exchange_mode:
        sw(rdram, frontend::shell::menu_mode_word, u32(pick_mode));
        call(rdram, ctx, func_80166C34, 0x417);
        break;
    case pick_mode: sw(rdram, frontend::shell::menu_mode_word, u32(exchange_mode)); break;
    case exchange_mode: {
        call(rdram, ctx, func_8014DD64);
        call(rdram, ctx, func_80166C34, 0x417);
        const std::int16_t count = lh(rdram, frontend::shell::history_count);
        if (count >= 2) {
            sh(rdram, frontend::shell::history_count, static_cast<std::uint16_t>(count - 2));
        } else if (count == 1) {
            sh(rdram, frontend::shell::history_count, 0);
        }
        sw(rdram, frontend::shell::menu_mode_word, u32(pick_mode));
        break;
    }
    default: break;
    }
    call(rdram, ctx, func_8014D2C8, id);
    set_focus(rdram, id, nearest(rdram, id, focus(rdram, id), -1));
}
