// Sub-overlay B: the option screens 14 and 15 and the value-edit toggle of the list screens. The
// write-back of the edited values with the settings save, the entry of screen 14 (values loaded,
// buttons laid out by the screen the player came from), the three buttons of screen 15, its grid
// step, the toggle that opens and closes the cursor node for editing, and the value step of an
// opened option node.
//
// Nodes are reached through the screens' own node counts, so a list code whose node count runs
// past a screen's nodes leaves the missing ones alone.
#include "../menu_internal.h"
#include "menu_setup_internal.h"

#include "tvn2/frontend_save.h"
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

constexpr std::uint32_t screen14 = 14, screen15 = 15;
constexpr std::int32_t screen14_options = 5, screen15_options = 3;
constexpr std::int32_t unlock_fourth_option = 59, unlock_wide_option = 58;
constexpr std::uint16_t opened_kind = 0x510Au; // list code 25's node that keeps its place

std::uint32_t node14(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, screen14, k);
}
std::uint32_t node15(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, screen15, k);
}
// The number of values of the option of variant v.
std::uint32_t value_count(const std::uint8_t* rdram, std::uint32_t v) {
    return lhu(rdram, setup::option_values + setup::option_value::bytes * v + setup::option_value::count);
}
std::int8_t s8_at(const std::uint8_t* rdram, std::uint32_t a) {
    return static_cast<std::int8_t>(lbu(rdram, a));
}
// The screen-14 and -15 option nodes in the order of the option bytes.
std::uint32_t option_node(const std::uint8_t* rdram, std::int32_t i) {
    return i < screen14_options ? node14(rdram, i) : node15(rdram, i - screen14_options);
}
// A node's look: the level (+0x48) and step byte from a two-byte row, flags look bits, depth.
void give_look(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, std::uint32_t row, std::uint16_t look) {
    sh(rdram, n + node::bounce, static_cast<std::uint16_t>(s8_at(rdram, row)));
    sh(rdram, n + node::flags, static_cast<std::uint16_t>((lhu(rdram, n + node::flags) & 0xFF0Fu) | look));
    sb(rdram, n + node::bounce_step, lbu(rdram, row + 1));
    call(rdram, ctx, func_8011A2E0, n, 0);
}

} // namespace

// Button 1588 of screen 14: the committed values of screens 14 and 15 go back into the option
// bytes, the sound switch follows the first option of screen 15, and the settings are saved.
// v0 = the save's result.
// @size 0xA0
void func_80148DC0(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::int32_t i = 0; i < screen14_options + screen15_options; ++i) {
        sb(rdram, fesave::option_bytes + u32(i), node_u8(rdram, option_node(rdram, i), node::committed));
    }
    call(rdram, ctx, func_800039D4, lbu(rdram, fesave::option_bytes + 5) == 0 ? 1u : 0u);
    set_result32(ctx, call_vram(rdram, ctx, commands::settings_store));
}

// Entry of screen 14: the option nodes of screens 14 and 15 take the option bytes, the two options
// behind unlock bits are shown or changed, and the lower buttons are laid out by the screen the
// player came from.
// @size 0x398
void func_80148E60(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::int32_t i = 0; i < screen14_options + screen15_options; ++i) {
        set_node_u8(rdram, option_node(rdram, i), node::committed, lbu(rdram, fesave::option_bytes + u32(i)));
    }
    for (std::int32_t i = 0; i < screen14_options + screen15_options; ++i) {
        const std::uint32_t n = option_node(rdram, i);
        if (n == 0) {
            continue;
        }
        const std::uint8_t v = lbu(rdram, n + node::committed);
        sb(rdram, n + node::edited, v);
        sb(rdram, n + node::shown, v);
        sh(rdram, n + node::roll,
           static_cast<std::uint16_t>(call(rdram, ctx, func_8011A32C, n, u32(static_cast<std::int8_t>(v)))));
        sh(rdram, n + node::state, 0);
        set_node_flags(rdram, n, 0, node::skip_mask);
    }
    const std::uint32_t n4 = node14(rdram, 4);
    if (call(rdram, ctx, func_800F4668, unlock_fourth_option) != 0) {
        set_node_flags(rdram, n4, 0, node::skip_mask);
    } else {
        set_node_flags(rdram, n4, node::off, 0);
    }
    const std::uint32_t n2 = node14(rdram, 2);
    if (n2 != 0) {
        const bool wide = call(rdram, ctx, func_800F4668, unlock_wide_option) != 0;
        sh(rdram, n2 + node::kind, wide ? 0x621Du : 0x621Cu);
        sh(rdram, n2 + node::prompt, wide ? 0xF4C9u : 0xF4C3u);
        sh(rdram, n2 + node::flags,
           static_cast<std::uint16_t>((value_count(rdram, lbu(rdram, n2 + node::variant)) - 1u) << 8));
    }

    std::uint32_t row = 0;
    switch (s32(call(rdram, ctx, func_8011E324, 0))) {
    case 12: row = 1; break;
    case 8: row = 2; break;
    case 13: row = 3; break;
    case 17: row = 4; break;
    default: break;
    }
    const std::uint32_t r = setup::option_button_rows + 8u * row;
    const std::uint32_t n5 = node14(rdram, 5), n6 = node14(rdram, 6), n7 = node14(rdram, 7);
    const std::uint32_t n8 = node14(rdram, 8), n9 = node14(rdram, 9);
    if (lhu(rdram, r) != 0) {
        set_y(rdram, n5, 30.0f);
        set_y(rdram, n6, 45.0f);
        set_node_u16(rdram, n7, node::kind, lhu(rdram, r));
        set_y(rdram, n7, 60.0f);
        set_node_flags(rdram, n7, 0, node::skip_mask);
        set_node_u16(rdram, n7, node::prompt, lhu(rdram, r + 2));
    } else {
        set_y(rdram, n5, 45.0f);
        set_y(rdram, n6, 60.0f);
        set_node_flags(rdram, n7, node::off, 0);
    }
    set_cursor(rdram, screen14, 9);
    const std::uint16_t lower = lhu(rdram, r + 4);
    if (lower == 1587) {
        set_node_u16(rdram, n8, node::kind, 1588);
        set_node_u16(rdram, n8, node::prompt, 0);
        set_y(rdram, n8, 97.5f);
        set_node_flags(rdram, n8, 0, node::skip_mask);
        set_node_u16(rdram, n9, node::kind, 1587);
        set_y(rdram, n9, 75.0f);
        set_node_u16(rdram, n9, node::prompt, lhu(rdram, r + 6));
        set_cursor(rdram, screen14, 8);
        return;
    }
    if (lower == 1589) {
        set_node_u16(rdram, n8, node::kind, 1589);
        set_node_u16(rdram, n8, node::prompt, lhu(rdram, r + 6));
        set_y(rdram, n8, 105.0f);
        set_node_flags(rdram, n8, 0, node::skip_mask);
    } else {
        set_node_u16(rdram, n8, node::kind, 0xFFFFu);
        set_node_flags(rdram, n8, node::off, 0);
    }
    set_node_u16(rdram, n9, node::kind, 1588);
    set_node_u16(rdram, n9, node::prompt, 0);
    set_y(rdram, n9, 90.0f);
}

// Button 1583 of screen 15: the grid closes and the three option nodes come back. v0 = 15.
// @size 0x50
void func_801491F8(std::uint8_t* rdram, GuestContext* ctx) {
    sh(rdram, screen_record(screen15) + screen::state, 0);
    for (std::int32_t k = 0; k < screen15_options; ++k) {
        set_node_flags(rdram, node15(rdram, k), 0, node::skip_mask);
    }
    set_node_flags(rdram, node15(rdram, 3), node::off, 0);
    set_cursor(rdram, screen15, 0);
    set_result32(ctx, 15);
}

// Button 1587 of screen 15: the grid opens on row 0, column 0, with nothing picked, in place of the
// three option nodes. v0 = 15.
// @size 0x98
void func_80149248(std::uint8_t* rdram, GuestContext* ctx) {
    sh(rdram, screen_record(screen15) + screen::state, 1);
    call(rdram, ctx, func_8015FAF0);
    for (std::int32_t k = 0; k < screen15_options; ++k) {
        set_node_flags(rdram, node15(rdram, k), node::off, 0);
    }
    const std::uint32_t grid = node15(rdram, 3);
    if (grid != 0) {
        sh(rdram, grid + node::state, 2);
        sh(rdram, grid + node::grid_column, 0);
        sh(rdram, grid + node::grid_row, 0);
        sh(rdram, grid + node::grid_pick_b, 0xFFFFu);
        sh(rdram, grid + node::grid_pick_a, 0xFFFFu);
        set_node_flags(rdram, grid, 0, node::skip_mask);
    }
    set_cursor(rdram, screen15, 3);
    set_result32(ctx, 15);
}

// Screen step of screen 15 while its grid is open: up and down move over the grid's 8 rows (past
// either end the cursor leaves for node 4), left and right change its column, and up or down
// elsewhere enters the grid at its last or first row. v0 = 15 when something moved, else -1.
// @size 0x100
void func_801492E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint16_t pad = lhu(rdram, pad_repeat);
    const std::uint32_t grid = node15(rdram, 3);
    std::int32_t r = -1;
    if (grid != 0 && cursor_of(rdram, screen15) == 3) {
        std::int16_t row = lh(rdram, grid + node::grid_row);
        if ((pad & button::d_up) != 0) {
            --row;
            r = 15;
        } else if ((pad & button::d_down) != 0) {
            ++row;
            r = 15;
        } else if ((pad & (button::d_left | button::d_right)) != 0) {
            sh(rdram, grid + node::grid_column, lh(rdram, grid + node::grid_column) == 0 ? 1 : 0);
            r = 15;
        }
        if (static_cast<std::uint16_t>(row) > 7u) {
            row = -1;
            set_cursor(rdram, screen15, 4);
        }
        sh(rdram, grid + node::grid_row, static_cast<std::uint16_t>(row));
    } else if (grid != 0 && (pad & (button::d_up | button::d_down)) != 0) {
        sh(rdram, grid + node::grid_row, (pad & button::d_up) != 0 ? 7 : 0);
        set_cursor(rdram, screen15, 3);
        r = 15;
    }
    if (r == 15) {
        request_sound(rdram, sound::value);
    }
    set_result32(ctx, u32(r));
}

// Value-edit toggle (a0 screen id, a1 list code): opens the cursor node of the screen for editing,
// with the rest of its list faded, or closes it again (state 2) and brings the list back. The list
// code gives the list's node count; any other code does nothing.
// @size 0x220
void func_801494CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::int32_t code = s32(reg32(ctx->r5));
    const std::uint32_t n = s < screen_count ? selected_of(rdram, screen_record(s)) : 0u;
    const bool kept_in_place = code == 25 && node_u16(rdram, n, node::kind) == opened_kind;
    std::int32_t g = 0;
    switch (code) {
    case 14: g = 10; break;
    case 15: g = 5; break;
    case 17: g = 14; break;
    case 25: g = kept_in_place ? 9 : 11; break;
    case 28: g = 23; break;
    default: return;
    }
    if (n == 0) {
        return;
    }
    if (lhu(rdram, n + node::state) != 0) {
        sh(rdram, n + node::state, 2);
        give_look(rdram, ctx, n, motion_style(4), 0x0050u);
        for (std::int32_t k = 0; k < g; ++k) {
            set_node_flags(rdram, node_at(rdram, s, k), 0, node::fade_out);
        }
        return;
    }
    sh(rdram, copied_value, static_cast<std::uint16_t>(s8_at(rdram, n + node::edited)));
    sh(rdram, n + node::state, 1);
    swf(rdram, n + node::y, -36.0f);
    if (!kept_in_place) {
        swf(rdram, n + node::x, -48.0f);
        sh(rdram, n + node::scale_base, 1280);
    }
    give_look(rdram, ctx, n, motion_style(1), 0x0010u);
    for (std::int32_t k = 0; k < g; ++k) {
        const std::uint32_t other = node_at(rdram, s, k);
        if (other != 0 && other != n) {
            set_node_flags(rdram, other, node::fade_out, 0);
            call(rdram, ctx, func_8011A2E0, other, 0);
        }
    }
}

// Value step of an opened option node (a0 node): up, L or C-up lower the value and down, R or
// C-down raise it, wrapping over the option's values; with more than 8 values left and right move
// between the two columns of 8. v0 = -1 when the value changed, 0 otherwise (also for a node
// whose level is not 0).
// @size 0x140
void func_801496EC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    set_result32(ctx, 0);
    if (!node_ok(rdram, n) || lh(rdram, n + node::bounce) != 0) {
        return;
    }
    const std::int32_t c = value_count(rdram, lbu(rdram, n + node::variant));
    const std::uint16_t pad = lhu(rdram, pad_repeat);
    std::int32_t v = s8_at(rdram, n + node::edited);
    if ((pad & 0x0828u) != 0) {
        if (--v < 0) {
            v = (c & 0xFF) - 1;
        }
    } else if ((pad & 0x0414u) != 0) {
        if (++v >= c) {
            v = 0;
        }
    } else if (c > 8) {
        if ((pad & button::d_left) != 0 && v >= 8) {
            v -= 8;
        } else if ((pad & button::d_right) != 0 && v <= 7) {
            v += 8;
            if (v > c - 1) {
                v = c - 1;
            }
        }
    }
    sb(rdram, n + node::edited, static_cast<std::uint8_t>(v));
    if (lbu(rdram, n + node::committed) != lbu(rdram, n + node::edited)) {
        sb(rdram, n + node::committed, lbu(rdram, n + node::edited));
        request_sound(rdram, sound::value);
        set_result32(ctx, 0xFFFFFFFFu);
    }
}
