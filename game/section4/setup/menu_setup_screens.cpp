// Sub-overlay B: the first set-up screens. The node look, the start screen's reset (entry step of
// screen 1), the mode menu of screen 4, the option gate of screens 3 and 18, the option list of
// screen 3 with its tail entries, the layout of screen 6, the unit distribution of screen 6 and
// the two-controller count choice of screen 7.
//
// Node lists from the section-4 byte lists stop at the screen's fixed node count. The reset's name
// search tries each of the 17 NameTable entries once and keeps the index when none is acceptable.
#include "../menu_internal.h"
#include "menu_setup_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::int32_t screen3_nodes = 6, screen4_nodes = 5;

std::int8_t sbyte_at(const std::uint8_t* rdram, std::uint32_t a) {
    return readable(a, 1) ? static_cast<std::int8_t>(lbu(rdram, a)) : std::int8_t{-1};
}
std::int32_t descriptor_field(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t field) {
    const std::uint32_t e = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(e, descriptor_bytes) ? lh(rdram, e + field) : 0;
}
std::int32_t unit_count(const std::uint8_t* rdram, std::uint32_t n) {
    return static_cast<std::int8_t>(node_u8(rdram, n, node::edited));
}

} // namespace

namespace tvn2::menu::detail {

void option_gate(std::uint8_t* rdram, std::uint32_t n) {
    const std::uint16_t kind = node_u16(rdram, n, node::kind);
    if (n == 0 || kind == 0xFFFF) {
        return;
    }
    const std::uint32_t least =
        lbu(rdram, setup::option_gate_table + setup::option_gate_bytes * (kind & 0xFFu) + setup::option_gate::least);
    const bool closed = s32(lw(rdram, frontend::shell_pad_count)) < s32(least);
    set_node_flags(rdram, n, closed ? 0x0008u : 0u, closed ? 0u : 0x0008u);
}

void repair_cursor(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s, std::uint32_t direction) {
    const std::uint32_t n = selected_of(rdram, screen_record(s));
    if (n != 0 && (node_u16(rdram, n, node::flags) & node::skip_mask) != 0) {
        set_cursor(rdram, s, s32(call(rdram, ctx, func_8011F1A8, screen_record(s), direction)));
    }
}

} // namespace tvn2::menu::detail

// Node look (a0 node, a1 NodeLookTable row, a2 flags to set, a3 flags to clear).
// @size 0x4C
void func_80142BF0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t row = motion_style_table + 2u * reg32(ctx->r5);
    if (!node_ok(rdram, n)) {
        return;
    }
    sh(rdram, n + node::bounce, static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, row))));
    sh(rdram, n + node::flags,
       static_cast<std::uint16_t>((lhu(rdram, n + node::flags) | reg32(ctx->r6)) & ~reg32(ctx->r7)));
    sb(rdram, n + node::bounce_step, lbu(rdram, row + 1));
}

// Reset of the front end's selection state (entry step of screen 1): counts, pair and words
// cleared, the name index moved to an acceptable NameTable entry, screen 1's nodes shown.
// @size 0x10C
void func_80142C3C(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_8011AFF4);
    sh(rdram, setup::slot_count, 0);
    sh(rdram, slot_under_cursor, 0);
    std::int32_t index = lh(rdram, page_index);
    for (std::int32_t tries = 0; tries < s32(setup::name_entries); ++tries) {
        const std::int32_t at = (index + tries) % s32(setup::name_entries);
        if (call(rdram, ctx, func_8014D0E0, u32(at < 0 ? at + s32(setup::name_entries) : at)) != 0) {
            index = at < 0 ? at + s32(setup::name_entries) : at;
            break;
        }
    }
    sh(rdram, page_index, static_cast<std::uint16_t>(index));
    sh(rdram, frontend::shell::pair_second, 0);
    sh(rdram, frontend::shell::pair_first, 0);
    for (const std::uint32_t w :
         {edit_index, setup_side_word, frontend::shell::menu_mode_word, play::match_rule_word}) {
        sw(rdram, w, 0);
    }
    sh(rdram, setup::count_screen_half, 0);
    sw(rdram, setup::member_record, character_group_table + setup::name_bytes * u32(index));
    for (const std::uint32_t s : {19u, 20u}) {
        set_node_u16(rdram, node_at(rdram, s, 8), node::state, 0);
        sh(rdram, screen_record(s) + screen::entered, 0);
    }
    for (std::int32_t k = 0; k < 8; ++k) {
        set_node_flags(rdram, node_at(rdram, screen1, k), 0, node::skip_mask);
    }
    call(rdram, ctx, func_80166C34, 0xFFFFFFFFu);
}

// Mode menu of screen 4 (entry step): the rows of the mode kind's list in nodes 0-4.
// @size 0x148
void func_80142D48(std::uint8_t* rdram, GuestContext* ctx) {
    sh(rdram, frontend::shell::mode_half, static_cast<std::uint16_t>(lhu(rdram, frontend::shell::mode_half) & 0xF80Fu));
    const std::uint32_t m = call(rdram, ctx, func_8011BB50_s4);
    const std::uint32_t list = m == 2    ? setup::mode_menu_lists[0]
                               : m == 7  ? setup::mode_menu_lists[1]
                               : m == 11 ? setup::mode_menu_lists[2]
                                         : setup::mode_menu_lists[3];
    std::int32_t n = 0;
    for (; n < screen4_nodes; ++n) {
        const std::int8_t b = sbyte_at(rdram, list + u32(n));
        if (b < 0) {
            break;
        }
        const std::uint32_t nd = node_at(rdram, screen4, n);
        const std::uint32_t row = setup::mode_menu_row_table + 4u * u32(b);
        set_node_u16(rdram, nd, node::kind, lhu(rdram, row));
        set_node_flags(rdram, nd, 0, node::skip_mask);
        set_node_u16(rdram, nd, node::prompt, lhu(rdram, row + 2));
    }
    if (n <= cursor_of(rdram, screen4)) {
        set_cursor(rdram, screen4, 0);
    }
    for (std::int32_t k = n; k < screen4_nodes; ++k) {
        set_node_flags(rdram, node_at(rdram, screen4, k), node::off, 0);
    }
}

// Option gate of screen 3 or 18 (a0 screen id), every frame: the options the shell's count does
// not reach greyed, the cursor moved off a node it cannot stay on.
// @size 0x108
void func_80143158(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const bool three = s == screen3;
    const std::uint32_t shown = three ? screen3 : 18u;
    for (std::int32_t k = three ? 0 : 1; k <= (three ? 5 : 8); ++k) {
        option_gate(rdram, node_at(rdram, shown, k));
    }
    repair_cursor(rdram, ctx, shown, three ? 0x0400u : 0x0100u);
}

// Option list of screen 3: the list chosen by the set-up variant bits, then its tail. v0 = 3.
// @size 0x84
void func_80143260(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t bits = lhu(rdram, frontend::shell::mode_half) & 0xF0u;
    if (bits != 0x40u && bits != 0x20u && bits != 0x80u) {
        func_801432E4(rdram, ctx);
        return;
    }
    ctx->r3 = sign_extend32(bits == 0x40u   ? setup::option_list_table[3]
                            : bits == 0x20u ? setup::option_list_table[2]
                                            : setup::option_list_table[1]);
    ctx->r4 = sign_extend32(lw(rdram, screen_record(screen3) + screen::nodes));
    ctx->r11 = sign_extend32(screen_record(screen3));
    func_801432EC(rdram, ctx);
}

// Second entry of func_80143260, its default list: goes on in the tail with that list.
// @size 0x8
void func_801432E4(std::uint8_t* rdram, GuestContext* ctx) {
    ctx->r3 = sign_extend32(setup::option_list_table[0]);
    ctx->r4 = sign_extend32(lw(rdram, screen_record(screen3) + screen::nodes));
    ctx->r11 = sign_extend32(screen_record(screen3));
    func_801432EC(rdram, ctx);
}

// Second entry of func_80143260, the tail: v1 the option list, a0 screen 3's node array, t3 its
// record. Fills nodes 0-5 from the list (39 merges a node into the one before), gates them and
// puts the cursor on the first that can be chosen. v0 = 3.
// @size 0x1C4
void func_801432EC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t list = reg32(ctx->r3);
    std::int32_t i = 0;
    for (; i < screen3_nodes; ++i) {
        const std::int8_t b = sbyte_at(rdram, list + u32(i));
        if (b < 0) {
            break;
        }
        const std::uint32_t nd = node_at(rdram, screen3, i);
        if (nd == 0) {
            continue;
        }
        if (b == 39) {
            set_node_u16(rdram, nd, node::kind, 0xFFFF);
            set_node_flags(rdram, nd, node::off, 0);
            const std::uint32_t prev = node_at(rdram, screen3, i - 1);
            if (prev != 0) {
                const std::int32_t x =
                    (descriptor_field(rdram, prev, descriptor::x) + descriptor_field(rdram, nd, descriptor::x)) / 2;
                swf(rdram, prev + node::x, static_cast<float>(x));
            }
        } else {
            set_node_flags(rdram, nd, 0, node::skip_mask);
            sh(rdram, nd + node::kind, static_cast<std::uint16_t>(0x0700 + b));
            swf(rdram, nd + node::x, static_cast<float>(descriptor_field(rdram, nd, descriptor::x)));
        }
    }
    for (; i < screen3_nodes; ++i) {
        const std::uint32_t nd = node_at(rdram, screen3, i);
        set_node_u16(rdram, nd, node::kind, 0xFFFF);
        set_node_flags(rdram, nd, node::off, 0);
    }
    set_cursor(rdram, screen3, 0);
    for (std::int32_t k = 0; k < screen3_nodes; ++k) {
        option_gate(rdram, node_at(rdram, screen3, k));
    }
    repair_cursor(rdram, ctx, screen3, 0x0400);
    set_result32(ctx, screen3);
}

// Layout of screen 6 (a0: 0 the plain layout, else the stacked one): the four groups of units,
// the pool of units not given and the confirm node. v0 = 6.
// @size 0x1DC
void func_80143748(std::uint8_t* rdram, GuestContext* ctx) {
    const bool stacked = reg32(ctx->r4) != 0;
    const std::int32_t roster = lh(rdram, fesave::roster_member_count);
    std::int32_t sum = 0, y = 0;
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::uint32_t nd = node_at(rdram, screen6, i);
        const std::uint8_t count = lbu(rdram, tvn2::play::match::group_sizes + u32(i));
        set_node_u8(rdram, nd, node::edited, count);
        if (nd != 0) {
            if (!stacked) {
                sh(rdram, nd + node::kind, static_cast<std::uint16_t>(0x6A81 + i));
                set_node_flags(rdram, nd, 0, 0x0008);
                swf(rdram, nd + node::y, static_cast<float>(descriptor_field(rdram, nd, descriptor::y)));
            } else {
                sh(rdram, nd + node::kind, static_cast<std::uint16_t>(0x6A01 + i));
                swf(rdram, nd + node::y, static_cast<float>(y - 42));
                set_node_flags(rdram, nd, 0x0008, 0);
            }
            sh(rdram, nd + node::state, static_cast<std::uint16_t>(roster * 256 + 0xFD00 + sum));
        }
        if (stacked) {
            y += 12 * ((count + 4) / 5) + 6;
        }
        sum += count;
    }
    const std::uint32_t n4 = node_at(rdram, screen6, 4), n5 = node_at(rdram, screen6, 5);
    set_node_flags(rdram, n5, 0, 0x0004);
    if (!stacked) {
        set_node_u16(rdram, n4, node::kind, 0x6A80);
        set_node_u8(rdram, n4, node::edited, 0);
        set_node_flags(rdram, n4, 0, node::skip_mask);
        set_node_u16(rdram, n4, node::state, static_cast<std::uint16_t>(roster * 256 - 0x400));
        if (n5 != 0) {
            swf(rdram, n5 + node::x, static_cast<float>(descriptor_field(rdram, n5, descriptor::x)));
        }
        sh(rdram, screen_record(screen6) + screen::state, 0);
        set_cursor(rdram, screen6, 0);
    } else {
        set_node_flags(rdram, n4, node::off, 0);
        if (n5 != 0) {
            swf(rdram, n5 + node::x, static_cast<float>(-descriptor_field(rdram, n5, descriptor::x)));
        }
        sh(rdram, screen_record(screen6) + screen::state, 1);
        set_cursor(rdram, screen6, 5);
        const std::uint32_t status = status_node(rdram);
        set_node_u16(rdram, status, node::state, 1);
        set_node_u16(rdram, status, node::kind, 0x82FF);
    }
    set_result32(ctx, screen6);
}

// Screen-6 step: each group's controller moves units between its group and the pool, a group
// keeping at least one. v0 = 6 when a count changed, else -1.
// @size 0x1D0
void func_80143924(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n4 = node_at(rdram, screen6, 4);
    std::int32_t pool = unit_count(rdram, n4);
    std::int32_t r = -1;
    const std::int32_t cursor = cursor_of(rdram, screen6);
    for (std::int32_t i = 0; i < 4; ++i) {
        const std::uint32_t c = call(rdram, ctx, func_8011DA54, u32(i));
        std::uint32_t buttons = 0;
        if (c != 0 && !(c == 1 && cursor != 0) && c <= 4) {
            buttons = lhu(rdram, frontend::pad_repeat_masks + 2u * (c - 1u));
        }
        if (i == cursor) {
            buttons |= lhu(rdram, pad_repeat);
        }
        const std::uint32_t nd = node_at(rdram, screen6, i);
        const std::int32_t before = unit_count(rdram, nd);
        std::int32_t u = before;
        if (u > 1 && (buttons & button::d_left) != 0) {
            --u, ++pool;
        } else if ((buttons & button::d_right) != 0 && pool != 0) {
            ++u, --pool;
        }
        if (u != before) {
            set_node_u8(rdram, nd, node::edited, static_cast<std::uint8_t>(u));
            r = s32(screen6);
            request_sound(rdram, sound::value);
        }
    }
    if (pool != unit_count(rdram, n4)) {
        set_node_u8(rdram, n4, node::edited, static_cast<std::uint8_t>(pool));
        const std::uint32_t n5 = node_at(rdram, screen6, 5);
        set_node_flags(rdram, n5, pool != 0 ? 0x0004u : 0u, pool != 0 ? 0u : 0x0004u);
    }
    set_result32(ctx, u32(r));
}

// Screen-7 step: the two controllers each choose a count and confirm it; both confirmed applies
// the counts. v0 = 7, 0x200 to go back, the counts' next screen, or -1 while the choice is off.
// @size 0x2D4
void func_80143EB4(std::uint8_t* rdram, GuestContext* ctx) {
    const auto state_of = [&](std::int32_t k) { return lh(rdram, node_at(rdram, screen7, k) + node::home_x); };
    const auto set_state = [&](std::int32_t k, std::int16_t v) {
        set_node_u16(rdram, node_at(rdram, screen7, k), node::home_x, static_cast<std::uint16_t>(v));
    };
    const std::uint32_t n0 = node_at(rdram, screen7, 0);
    if (n0 == 0 || state_of(0) == 0) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    std::uint32_t r = screen7;
    for (std::int32_t i = 0; i < 2; ++i) {
        const std::uint32_t b = lhu(rdram, frontend::pad_repeat_masks + 2u * u32(i));
        const std::uint32_t nd = node_at(rdram, screen7, i);
        if ((b & button::a) != 0) {
            set_state(i, 2), set_state(i + 2, 2);
            request_sound(rdram, sound::confirm);
        } else if ((b & button::b) != 0) {
            if (state_of(i) == 1) {
                r = u32(back_code);
            } else {
                set_state(i + 2, 1), set_state(i, 1);
            }
            request_sound(rdram, sound::back);
        } else if (state_of(i) == 1 && nd != 0 && lh(rdram, nd + node::roll_speed) == 0) {
            const std::int32_t c = unit_count(rdram, nd);
            const std::int32_t next = (b & button::d_down) != 0 ? c - 1 : (b & button::d_up) != 0 ? c + 1 : c;
            if (next != c) {
                sb(rdram, nd + node::edited, static_cast<std::uint8_t>(next));
                sb(rdram, nd + node::committed, static_cast<std::uint8_t>(next < 1 ? 5 : next > 5 ? 1 : next));
                request_sound(rdram, sound::value);
            }
        }
    }
    if (state_of(0) == 2 && state_of(1) == 2) {
        call(rdram, ctx, func_8011E2BC, current_id(rdram), 0);
        r = call(rdram, ctx, func_80144020_s4);
    }
    set_result32(ctx, r);
}
