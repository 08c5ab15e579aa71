// Sub-overlay B: screen 27, the browser of the edited record's 172-entry table. Six category
// nodes (0-5) open a list of sub-lists (node 6), a sub-list opens its groups (node 7) and a group
// its entries (node 8); nodes 9 and 10 confirm. The browser works on a copy of the table that only
// the commit (0x434) writes back. In pick mode (ScreenRecord 27 +0x0A non-zero) only the group
// list of list 32 is shown, and accepting a group hands it to screen 29.
//
// Both tables are reached through pointer words and copied only while they lie in guest memory;
// an entry is read for a group only inside the 172 entries, and list bytes only where readable.
#include "../menu_internal.h"
#include "menu_value_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_edit_character.h"
#include "tvn2/menu_value_screens.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace mv = tvn2::menu::values;

namespace {

constexpr std::uint32_t browser = 27u;
constexpr std::uint32_t value_screen = 29u;
constexpr std::uint32_t pick_list = 32u;
constexpr std::uint16_t pick_leave = 0x8000u; // pick-mode word: back out at once
constexpr std::uint16_t list_open = 0x8000u;  // a list node's +0x62 while the next level is open
constexpr std::uint16_t group_list_kind = 0x5A00u;
constexpr std::uint16_t sublist_kind = 0x5900u;
constexpr std::uint16_t cursor_list_kind = 0x8109u;
constexpr std::uint16_t mark_sound = 0x408u;

std::uint32_t n27(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, browser, k);
}
std::uint32_t rec27() {
    return screen_record(browser);
}
std::uint16_t pick_word(const std::uint8_t* rdram) {
    return lhu(rdram, rec27() + screen::state);
}
std::int16_t s16_of(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t field) {
    return static_cast<std::int16_t>(node_u16(rdram, n, field));
}
std::int8_t row_of(const std::uint8_t* rdram, std::uint32_t n) {
    return static_cast<std::int8_t>(node_u8(rdram, n, node::edited));
}
void set_focus(std::uint8_t* rdram, std::uint32_t k) {
    sh(rdram, rec27() + screen::selected, static_cast<std::uint16_t>(k));
}

// Byte i of the list at the pointer word `word`, 0 where it is not readable.
std::uint8_t list_byte(const std::uint8_t* rdram, std::uint32_t word, std::int32_t i) {
    const std::uint32_t a = lw(rdram, word) + u32(i);
    return readable(a, 1) ? lbu(rdram, a) : std::uint8_t{0};
}
// The highlighted group of node 7's list.
std::uint8_t highlighted_group(const std::uint8_t* rdram) {
    const std::uint32_t n7 = n27(rdram, 7);
    return list_byte(rdram, mv::group_list_word, s16_of(rdram, n7, node::first) + row_of(rdram, n7));
}
// The working table's entry of group g (its current position in the low 12 bits), 0 outside.
std::uint16_t working_entry(const std::uint8_t* rdram, std::uint32_t g) {
    const std::uint32_t a = lw(rdram, frontend::shell::lists::group_values_word) + 2 * g;
    return g < mv::entry_count && readable(a, 2) ? lhu(rdram, a) : std::uint16_t{0};
}

// Shows position i of a list of `count` positions in a window of `shown` rows: the node's row
// and first visible position.
void window(std::uint8_t* rdram, std::uint32_t n, std::int32_t i, std::int32_t count, std::int32_t shown) {
    std::int32_t row = 0;
    std::int32_t first = i;
    if (i < shown) {
        row = i;
        first = 0;
    } else if (count - shown < i) {
        first = count - shown;
        row = i - (count & 0xFF) + shown;
    }
    set_node_u8(rdram, n, node::edited, static_cast<std::uint8_t>(row));
    set_node_u16(rdram, n, node::first, static_cast<std::uint16_t>(first));
}

// Scrolls list node n over `rows` visible rows, with the value sound when it moved.
void scroll(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, std::uint32_t rows) {
    if (call(rdram, ctx, func_80162AC4, n, rows) != 0) {
        request_sound(rdram, sound::value);
    }
}
void force_pad(std::uint8_t* rdram, bool a) {
    const std::uint16_t p = lhu(rdram, frontend::pad_pressed);
    sh(rdram, frontend::pad_pressed,
       a ? static_cast<std::uint16_t>((p & 0x6FFFu) | button::a)
         : static_cast<std::uint16_t>((p & 0x2FFFu) | button::b));
}

// The mark that a button newly pressed on group g's row gives, when its descriptor allows it.
std::uint32_t mark_asked(const std::uint8_t* rdram, std::uint16_t marks) {
    const std::uint16_t p = lhu(rdram, frontend::pad_pressed);
    if ((p & button::c_right) != 0 && (marks & 0x80u) != 0) {
        return 0x8000u;
    }
    if ((p & button::l) != 0 && (marks & 0x20u) != 0) {
        return 0x2000u;
    }
    if ((p & button::r) != 0 && (marks & 0x40u) != 0) {
        return 0x4000u;
    }
    return 0;
}

// Node 8 placed under node 7's highlighted row.
void under_group_row(std::uint8_t* rdram, std::uint32_t n8, std::uint32_t n7) {
    set_x(rdram, n8, node_x(rdram, n7));
    set_y(rdram, n8, node_y(rdram, n7) + static_cast<float>(25 * row_of(rdram, n7)) + 12.0f);
}

} // namespace

// The screen-change step of screen 27: a fresh working copy of the entry table, the record's lists
// prepared, then the categories (normal mode) or the group list of list 32 with the group of the
// pick-mode word preselected. No result.
void func_801634F4(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::int32_t k = 6; k <= 8; ++k) {
        set_node_flags(rdram, n27(rdram, k), node::off, 0);
    }
    copy_halves(rdram, lw(rdram, edit::entries_word), lw(rdram, frontend::shell::lists::group_values_word),
                mv::entry_count);
    call(rdram, ctx, func_80100204);
    prepare_record_lists(rdram, ctx);
    const std::uint16_t pick = pick_word(rdram);
    if (pick == 0) {
        for (std::int32_t k = 0; k <= 5; ++k) {
            const std::uint32_t n = n27(rdram, k);
            set_node_flags(rdram, n, 0, 0x0003);
            go_home(rdram, n);
        }
        set_focus(rdram, 0);
        const std::uint32_t n9 = n27(rdram, 9);
        const std::uint32_t n10 = n27(rdram, 10);
        set_node_flags(rdram, n9, 0, node::skip_mask);
        if (editable(rdram, ctx)) {
            set_node_u16(rdram, n9, node::kind, 0x637);
            set_node_flags(rdram, n10, 0, node::skip_mask);
            set_x(rdram, n9, static_cast<float>(home_x(rdram, n9)));
        } else {
            set_node_u16(rdram, n9, node::kind, 0x634);
            set_node_flags(rdram, n10, node::off, 0);
            set_x(rdram, n9, static_cast<float>((home_x(rdram, n9) + home_x(rdram, n10)) / 2));
        }
        return;
    }
    for (std::int32_t k = 0; k <= 5; ++k) {
        const std::uint32_t n = n27(rdram, k);
        set_node_flags(rdram, n, node::off, 0);
        go_home(rdram, n);
    }
    set_node_flags(rdram, n27(rdram, 9), node::off, 0);
    set_node_flags(rdram, n27(rdram, 10), node::off, 0);
    const std::uint32_t n7 = n27(rdram, 7);
    set_node_u16(rdram, n7, node::kind, group_list_kind);
    set_node_u16(rdram, n7, node::state, pick_list);
    const std::int32_t count = s32(call(rdram, ctx, func_800FF0F8, pick_list));
    set_node_u16(rdram, n7, node::count, static_cast<std::uint16_t>(count));
    // The group is the word's bits 0-13 as they stand; with the bit 0x800 screen 29 sets, no
    // byte of the list matches and the pick starts on the first position.
    const std::uint32_t group = pick & 0x3FFFu;
    std::int32_t i = 0;
    while (i < count && list_byte(rdram, mv::group_list_word, i) != group) {
        ++i;
    }
    if (i >= count) {
        i = 0;
    }
    window(rdram, n7, i, count, 6);
    set_node_flags(rdram, n7, 0, 0x0023);
    go_home(rdram, n7);
    set_node_u16(rdram, n7, node::scale_base, home_scale(rdram, n7));
    set_focus(rdram, 7);
}

// The commit of screen 27 (0x434): the working table into the record's, bit 0x1000 cleared in
// every entry. No result.
void func_80163834(std::uint8_t* rdram, GuestContext* ctx) {
    (void)ctx;
    copy_halves(rdram, lw(rdram, frontend::shell::lists::group_values_word), lw(rdram, edit::entries_word),
                mv::entry_count, mv::entry_current);
}

// The level commands of screen 27 (a0 = code): 0x430 opens the sub-lists of the focused category,
// 0x431 the groups of the highlighted sub-list, 0x432 accepts the highlighted group (its entries,
// or in pick mode the group for screen 29); -0x430 .. -0x432 close those levels again. v0 = 27,
// or 0x200 (back) for the pick-mode accept.
void func_80163870(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t code = s32(reg32(ctx->r4));
    const std::int16_t s = lh(rdram, rec27() + screen::selected);
    const std::uint32_t n0 = n27(rdram, 0);
    const std::uint32_t n6 = n27(rdram, 6);
    const std::uint32_t n7 = n27(rdram, 7);
    const std::uint32_t n8 = n27(rdram, 8);
    std::uint32_t result = browser;
    switch (code) {
    case 0x430: {
        const std::uint32_t base = frontend::shell::lists::kind_list_records + 4u * u32(s);
        set_node_u16(rdram, n0, node::state, readable(base, 1) ? lbu(rdram, base) : std::uint8_t{0});
        for (std::int32_t k = 0; k <= 5; ++k) {
            set_node_flags(rdram, n27(rdram, k), node::fade_out, 0);
            set_depth(rdram, ctx, n27(rdram, k), 0);
        }
        set_node_flags(rdram, n27(rdram, 9), node::fade_out, 0);
        set_node_flags(rdram, n27(rdram, 10), node::fade_out, 0);
        const std::uint32_t chosen = n27(rdram, s);
        set_pos(rdram, chosen, 0.0f, static_cast<float>(home_y(rdram, n6)));
        slide(rdram, chosen, 0, 0x30);
        set_node_flags(rdram, chosen, 0, node::fade_out);
        set_depth(rdram, ctx, chosen, u32(-4));
        set_node_u16(rdram, n6, node::first, 0);
        set_node_u16(rdram, n6, node::kind, static_cast<std::uint16_t>(sublist_kind + s));
        set_node_u16(rdram, n6, node::count, static_cast<std::uint16_t>(call(rdram, ctx, func_800FF1A4, u32(s))));
        set_node_u16(rdram, n6, node::pending, 1);
        set_node_u8(rdram, n6, node::edited, 0);
        set_node_u16(rdram, n6, node::state, 0);
        set_node_u8(rdram, n6, node::alpha, 0xFF);
        set_node_flags(rdram, n6, 0, 0x002F);
        slide(rdram, n6, 3, 0x50);
        set_pos(rdram, n6, static_cast<float>(home_x(rdram, chosen) - 84), static_cast<float>(home_y(rdram, chosen)));
        set_depth(rdram, ctx, n6, 0);
        set_node_u16(rdram, n6, node::scale_base, home_scale(rdram, n6));
        set_focus(rdram, 6);
        break;
    }
    case 0x431: {
        slide(rdram, n6, 0, 0x30);
        set_node_u16(rdram, n6, node::scale_base, static_cast<std::uint16_t>(4u * home_scale(rdram, n6) / 3u));
        set_depth(rdram, ctx, n6, u32(-4));
        go_home(rdram, n6);
        set_node_flags(rdram, n6, node::fade_out, 0);
        set_node_u16(rdram, n6, node::state, 1);
        set_node_u16(rdram, n7, node::kind, group_list_kind);
        const std::uint32_t at = u32(s16_of(rdram, n6, node::first) + row_of(rdram, n6));
        const std::uint32_t list = frontend::shell::lists::kind_lists + at;
        set_node_u16(
            rdram, n7, node::state,
            static_cast<std::uint16_t>(node_u16(rdram, n0, node::state) + (readable(list, 1) ? lbu(rdram, list) : 0u)));
        set_node_u16(rdram, n7, node::first, 0);
        set_node_u16(rdram, n7, node::count,
                     static_cast<std::uint16_t>(call(rdram, ctx, func_800FF0F8, node_u16(rdram, n7, node::state))));
        set_node_u8(rdram, n7, node::edited, 0);
        set_node_u8(rdram, n7, node::alpha, 0xFF);
        set_node_flags(rdram, n7, 0, 0x002F);
        slide(rdram, n7, 3, 0x50);
        set_pos(rdram, n7, static_cast<float>(home_x(rdram, n6)), static_cast<float>(home_y(rdram, n6)));
        set_node_u16(rdram, n7, node::scale_base, static_cast<std::uint16_t>(3u * home_scale(rdram, n6) / 4u));
        set_focus(rdram, 7);
        set_node_u16(rdram, n8, node::pending, 0xFFFF);
        break;
    }
    case 0x432: {
        const std::uint8_t g = highlighted_group(rdram);
        if (node_u16(rdram, n7, node::state) == pick_list) {
            const std::uint32_t target = selected_of(rdram, screen_record(value_screen));
            set_node_u16(rdram, target, node::state, g);
            const bool indexed = call(rdram, ctx, func_800FFEA0, g) != 0;
            set_copy_half(rdram, mv::group_half, indexed ? 0 : g);
            set_copy_half(rdram, mv::group_half_other, indexed ? g : 0);
            pop_one(rdram);
            request_sound(rdram, sound::confirm);
            result = back_code;
            break;
        }
        if (!editable(rdram, ctx)) {
            pop_one(rdram);
            break;
        }
        set_node_u16(rdram, n7, node::state, static_cast<std::uint16_t>(node_u16(rdram, n7, node::state) | list_open));
        slide(rdram, n7, 0, 0x10);
        go_home(rdram, n7);
        set_node_u16(rdram, n7, node::scale_base, home_scale(rdram, n7));
        set_node_u16(rdram, n8, node::state, g);
        set_node_u16(rdram, n8, node::count, static_cast<std::uint16_t>(call(rdram, ctx, func_800FF40C, g)));
        const std::int32_t p = s32(call(rdram, ctx, func_800FF7E4, working_entry(rdram, g) & 0xFFFu));
        window(rdram, n8, p, s16_of(rdram, n8, node::count), 9);
        set_node_u8(rdram, n8, node::shown, 0);
        slide(rdram, n8, 3, 0x50);
        under_group_row(rdram, n8, n7);
        set_node_flags(rdram, n8, 0, 0x002F);
        set_node_u8(rdram, n8, node::alpha, 0xFF);
        set_focus(rdram, 8);
        break;
    }
    case -0x430: {
        const bool edit = editable(rdram, ctx);
        for (std::int32_t k = 0; k <= 5; ++k) {
            set_node_flags(rdram, n27(rdram, k), 0, 0x0003);
        }
        set_node_flags(rdram, n27(rdram, 9), 0, 0x0003);
        if (edit) {
            set_node_flags(rdram, n27(rdram, 10), 0, 0x0003);
        }
        const std::uint32_t back = n27(rdram, node_u8(rdram, n6, node::variant));
        set_node_u8(rdram, back, node::alpha, 0xFF);
        slide(rdram, back, 3, 0x50);
        set_pos(rdram, back, 0.0f, static_cast<float>(home_y(rdram, n6)));
        slide(rdram, n6, 0, 0x30);
        set_pos(rdram, n6, static_cast<float>(home_x(rdram, back) - 84), static_cast<float>(home_y(rdram, back)));
        set_node_u16(rdram, n6, node::state, 0);
        set_node_u16(rdram, n6, node::scale_base, home_scale(rdram, n6));
        break;
    }
    case -0x431:
        set_node_flags(rdram, n6, 0, 0x0003);
        slide(rdram, n6, 3, 0x50);
        set_pos(rdram, n6, 0.0f, -35.0f);
        slide(rdram, n7, 0, 0x30);
        set_pos(rdram, n7, static_cast<float>(home_x(rdram, n6)), static_cast<float>(home_y(rdram, n6)));
        set_node_u16(rdram, n7, node::scale_base, static_cast<std::uint16_t>(3u * home_scale(rdram, n6) / 4u));
        break;
    case -0x432:
        set_node_u16(rdram, n7, node::state, static_cast<std::uint16_t>(node_u16(rdram, n7, node::state) & ~list_open));
        slide(rdram, n7, 3, 0x10);
        set_motion_style(rdram, n8, 0);
        set_flags_to(rdram, n8, static_cast<std::uint16_t>((flags_of(rdram, n8) | 0x30u) & 0xFF3Fu));
        under_group_row(rdram, n8, n7);
        if (node_u8(rdram, n8, node::shown) == 0) {
            set_node_flags(rdram, n8, node::fade_out, 0);
        }
        break;
    default: break;
    }
    set_result32(ctx, result);
}

// The main step of screen 27: the focused list scrolls (node 6 by 8 rows, 7 by 6, 8 by 9), a
// pending entry choice of node 8 is applied when node 7 has the focus again, marks are toggled on
// the highlighted group, and a one-position list, or the pick-mode word's bit 15, answers for
// the player with A or B. v0 = -1, or 27 while a category node still moves.
void func_80164288(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int16_t s = lh(rdram, rec27() + screen::selected);
    const std::uint32_t f = selected_of(rdram, rec27());
    const bool moving = s16_of(rdram, f, node::bounce) != 0;
    const bool leave = (pick_word(rdram) & pick_leave) != 0;
    std::uint32_t result = 0xFFFFFFFFu;
    if (f == 0) {
        set_result32(ctx, result);
        return;
    }
    switch (s) {
    case 7: {
        if (moving) {
            break;
        }
        if (leave) {
            force_pad(rdram, false);
            break;
        }
        const std::uint8_t g = highlighted_group(rdram);
        call(rdram, ctx, func_800FFCD0, g, working_entry(rdram, g) & 0xFFFu);
        const std::uint32_t n8 = n27(rdram, 8);
        if (s16_of(rdram, n8, node::pending) >= 0) {
            call(rdram, ctx, func_800FF6A4, u32(s16_of(rdram, n8, node::pending)),
                 u32(s16_of(rdram, n8, node::pending_entry)));
            call(rdram, ctx, func_80100204);
            set_node_u16(rdram, n8, node::pending, 0xFFFF);
        } else if (pick_word(rdram) != 0 || !editable(rdram, ctx)) {
            scroll(rdram, ctx, f, 6);
        } else if (const std::uint32_t mark = mark_asked(rdram, node_u16(rdram, f, node::group_marks)); mark != 0) {
            if (call(rdram, ctx, func_8010006C, g, mark) != 0) {
                request_sound(rdram, mark_sound);
            }
        } else {
            scroll(rdram, ctx, f, 6);
        }
        break;
    }
    case 6:
        if (moving || (s16_of(rdram, f, node::count) != 1 && !leave)) {
            scroll(rdram, ctx, f, 8);
        } else {
            force_pad(rdram, !(node_u16(rdram, f, node::state) == 1 || leave));
        }
        break;
    case 8:
        if (leave) {
            force_pad(rdram, false);
        } else {
            scroll(rdram, ctx, f, 9);
        }
        break;
    default:
        if (moving) {
            result = browser;
        } else {
            sh(rdram, rec27() + screen::state, static_cast<std::uint16_t>(pick_word(rdram) & ~pick_leave));
            set_depth(rdram, ctx, f, 0);
        }
        break;
    }
    set_result32(ctx, result);
}

// The slide of nodes 7 and 8 around a confirmation on screen 27 (a0 = 0-3): 0 opens node 8 from
// node 7, 1 brings it back in, 2 and 3 do the same for node 7 alone. Other values do nothing.
void func_801645B8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a0 = reg32(ctx->r4);
    const std::uint32_t n7 = n27(rdram, 7);
    const std::uint32_t n8 = n27(rdram, 8);
    const std::uint32_t cursor = node_at(rdram, overlay_screen, 16);
    switch (a0) {
    case 0:
        set_node_flags(rdram, n7, node::fade_out, 0);
        set_motion_style(rdram, n8, 0);
        set_node_u16(rdram, n8, node::state, static_cast<std::uint16_t>(node_u16(rdram, n8, node::state) | list_open));
        set_pos(rdram, n8, node_x(rdram, n7), node_y(rdram, n7) - 6.0f);
        slide(rdram, n8, 0, 0x10);
        set_node_u16(rdram, cursor, node::kind, cursor_list_kind);
        break;
    case 1:
        set_node_flags(rdram, n7, 0, node::fade_out);
        set_motion_style(rdram, n8, 3);
        set_node_u16(rdram, n8, node::state, static_cast<std::uint16_t>(node_u16(rdram, n8, node::state) & ~list_open));
        set_pos(rdram, n8, node_x(rdram, n7), node_y(rdram, n7) - 6.0f);
        slide(rdram, n8, 3, 0x50);
        break;
    case 2:
        set_motion_style(rdram, n7, 0);
        set_node_u16(rdram, n7, node::state, static_cast<std::uint16_t>(node_u16(rdram, n7, node::state) | list_open));
        set_y(rdram, n7, node_y(rdram, n7) - 6.0f);
        slide(rdram, n7, 0, 0x10);
        set_node_u16(rdram, cursor, node::kind, cursor_list_kind);
        break;
    case 3:
        set_motion_style(rdram, n7, 3);
        set_node_u16(rdram, n7, node::state, static_cast<std::uint16_t>(node_u16(rdram, n7, node::state) & ~list_open));
        set_y(rdram, n7, node_y(rdram, n7) - 6.0f);
        slide(rdram, n7, 3, 0x50);
        break;
    default: break;
    }
}
