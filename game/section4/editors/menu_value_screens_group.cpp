// Sub-overlay B: screen 29, the value screen with a group pick. Nodes 0-11 show values of the
// record copy; a node of kind 0x623A shows a group instead, picked through screen 27 in pick
// mode, which writes it to halfword 40 or 43 of the copy. Nodes 12 and 13 confirm; nodes 14 and 15
// move with the value nodes 1-2 and 3-4 while those are edited. The commit (0x43D) writes the
// values and the group into the edited record and packs it.
//
// The record's halfwords are read and written only inside its 50 and the node-kind array only
// where it lies in guest memory.
#include "../menu_internal.h"
#include "menu_value_internal.h"

#include "tvn2/characters.h"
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

constexpr std::uint32_t group_screen = 29u;
constexpr std::uint32_t browser_screen = 27u;
constexpr std::uint32_t shown_values = 12u;
constexpr std::uint32_t group_confirm_node = 12u;
constexpr std::uint16_t edit_scale = 0x500u;

std::uint32_t n29(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, group_screen, k);
}
std::uint32_t rec29() {
    return screen_record(group_screen);
}
std::uint16_t node_kind29(const std::uint8_t* rdram, std::uint32_t k) {
    return kind_entry(rdram, mv::kinds_29_word, shown_values, k);
}
// The partner node that moves with value node s while it is edited, 0 for none.
std::uint32_t partner_of(const std::uint8_t* rdram, std::int32_t s) {
    if (s == 1 || s == 2) {
        return n29(rdram, 14);
    }
    if (s == 3 || s == 4) {
        return n29(rdram, 15);
    }
    return 0;
}
// The picked group into halfword 40 of the record at `rec` when it has no entry of its own in the
// record table, else into halfword 43; the other cleared.
void store_group(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint16_t g) {
    const bool indexed = call(rdram, ctx, func_800FFEA0, g) != 0;
    set_record_half(rdram, rec, mv::group_half, indexed ? 0 : g);
    set_record_half(rdram, rec, mv::group_half_other, indexed ? g : 0);
}

} // namespace

// Fills value nodes 0-11 of screen 29 from the kind array and the record copy; the group node
// shows halfword 40, or halfword 43 when 40 is 0. v0 = -1 when the set-up variant edits nothing,
// else 0 (editable) or 1.
void func_8016569C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t r = edit_lock(rdram, ctx);
    for (std::uint32_t k = 0; k < shown_values; ++k) {
        const std::uint32_t n = n29(rdram, s32(k));
        if (n == 0) {
            continue;
        }
        const std::uint16_t c = node_kind29(rdram, k);
        const std::uint32_t e = value_kind_of(c);
        set_node_u16(rdram, n, node::kind, c);
        set_flags_to(rdram, n, static_cast<std::uint16_t>((lhu(rdram, e + mv::value_kind::count) - 1u) << 8));
        set_node_u16(rdram, n, node::state, 0);
        set_node_u16(rdram, n, node::prompt, lhu(rdram, e + mv::value_kind::prompt));
        const std::uint8_t v = static_cast<std::uint8_t>(copy_half(rdram, lhu(rdram, e + mv::value_kind::half)));
        set_node_u8(rdram, n, node::committed, v);
        if (c == mv::group_kind) {
            const std::uint16_t g = copy_half(rdram, mv::group_half);
            set_node_u16(rdram, n, node::state, g != 0 ? g : copy_half(rdram, mv::group_half_other));
            set_node_u16(rdram, n, node::roll, 0);
            set_node_u8(rdram, n, node::committed, 0);
            set_node_u8(rdram, n, node::shown, 0);
            set_node_u8(rdram, n, node::edited, 0);
        } else if (c == mv::no_value) {
            set_node_flags(rdram, n, node::off, 0);
        } else {
            set_node_u8(rdram, n, node::shown, v);
            set_node_u8(rdram, n, node::edited, v);
            set_node_u16(rdram, n, node::roll,
                         static_cast<std::uint16_t>(
                             call(rdram, ctx, func_8011A32C, n, u32(std::int32_t{static_cast<std::int8_t>(v)}))));
        }
        set_node_flags(rdram, n, r != 0 ? 0x0008 : 0, r != 0 ? 0 : 0x0008);
    }
    set_result32(ctx, u32(r));
}

// The screen-change step of screen 29: the record and the entry table copied into their working
// copies, the record's lists prepared, the nodes filled and the confirm nodes set by the editable
// test, the focus on node 12. No result.
void func_80165838(std::uint8_t* rdram, GuestContext* ctx) {
    copy_halves(rdram, edit_record(rdram), mv::edit_record_copy, mv::record_halves);
    copy_halves(rdram, lw(rdram, edit::entries_word), lw(rdram, frontend::shell::lists::group_values_word),
                mv::entry_count);
    prepare_record_lists(rdram, ctx);
    sh(rdram, rec29() + screen::state, 0);
    const std::uint32_t n12 = n29(rdram, 12);
    const std::uint32_t n13 = n29(rdram, 13);
    if (call(rdram, ctx, func_8016569C) == 0) {
        set_node_u16(rdram, n12, node::kind, 0x637);
        set_node_flags(rdram, n13, 0, node::skip_mask);
    } else {
        set_node_u16(rdram, n12, node::kind, 0x634);
        set_node_flags(rdram, n13, node::off, 0);
    }
    sh(rdram, rec29() + screen::selected, static_cast<std::uint16_t>(group_confirm_node));
}

// The command step 0x43B of screen 29: on the group node it opens screen 27's group pick (v0 = 27);
// on a value node it enters the edit state (the node and its partner move up, the rest fade) or
// leaves it (v0 = 29).
void func_80165920(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int16_t s = lh(rdram, rec29() + screen::selected);
    const std::uint32_t f = selected_of(rdram, rec29());
    const std::uint32_t p = partner_of(rdram, s);
    if (node_u16(rdram, f, node::kind) == mv::group_kind) {
        sh(rdram, screen_record(browser_screen) + screen::state,
           static_cast<std::uint16_t>(node_u16(rdram, f, node::state) | mv::pick_group));
        set_result32(ctx, browser_screen);
        return;
    }
    if (f != 0 && node_u16(rdram, f, node::state) == 0) {
        const std::uint32_t n0 = n29(rdram, 0);
        set_node_u16(rdram, f, node::state, 1);
        set_node_u16(rdram, f, node::scale_base, edit_scale);
        const float y = static_cast<float>(home_y(rdram, n0) / 2 + 7);
        set_y(rdram, f, y);
        if (p == 0) {
            set_x(rdram, f, static_cast<float>(home_x(rdram, n0) / 2));
        } else {
            set_x(rdram, f, static_cast<float>(3 * home_x(rdram, n29(rdram, 2)) / 4));
            slide(rdram, p, 1, 0x10);
            set_y(rdram, p, y);
            set_node_u16(rdram, p, node::scale_base, edit_scale);
        }
        set_depth(rdram, ctx, f, u32(-2));
        slide(rdram, f, 1, 0x10);
        sh(rdram, mv::rows, static_cast<std::uint16_t>(static_cast<std::int8_t>(node_u8(rdram, f, node::edited))));
        for (std::int32_t k = 0; k <= 15; ++k) {
            const std::uint32_t n = n29(rdram, k);
            if (n != f && n != p) {
                set_node_flags(rdram, n, node::fade_out, 0);
                set_depth(rdram, ctx, n, 0);
            }
        }
    } else if (f != 0) {
        set_node_u16(rdram, f, node::state, 2);
        for (const std::uint32_t n : {f, p}) {
            set_motion_style(rdram, n, 4);
            set_flags_to(rdram, n, static_cast<std::uint16_t>((flags_of(rdram, n) | 0x50u) & 0xFF5Fu));
        }
        for (std::int32_t k = 0; k <= 15; ++k) {
            const std::uint32_t n = n29(rdram, k);
            if (n != f && n != p) {
                set_node_flags(rdram, n, 0, node::fade_out);
            }
        }
    }
    request_sound(rdram, sound::start);
    set_result32(ctx, group_screen);
}

// The main step of screen 29: a value node in its edit state steps its value; otherwise up and
// down on the two columns of nodes 0-13 keep which column was left and enter nodes 0 and 5 from
// the side the player came from. v0 = 29 when the focus or a value changed, else -1.
void func_80165C58(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int16_t s = lh(rdram, rec29() + screen::selected);
    const std::uint32_t f = selected_of(rdram, rec29());
    const std::uint16_t pad = lhu(rdram, pad_repeat);
    const std::uint32_t column = rec29() + screen::state;
    if (node_u16(rdram, f, node::kind) != mv::group_kind && node_u16(rdram, f, node::state) != 0) {
        set_result32(ctx, call(rdram, ctx, func_801496EC, f) != 0 ? group_screen : 0xFFFFFFFFu);
        return;
    }
    std::int32_t focus = s;
    if ((pad & button::d_up) != 0 && s < 8) {
        if (s == 0 || s == 5) {
            if (lhu(rdram, column) != 0) {
                focus = home_byte(rdram, f, descriptor::up) + 1;
                request_sound(rdram, sound::cursor);
            }
        } else if (s == 1 || s == 6) {
            sh(rdram, column, 0);
        } else if (s == 2 || s == 7) {
            sh(rdram, column, 1);
        }
    } else if ((pad & button::d_down) != 0 && s < 14) {
        if (s == 0 || s == 5) {
            if (lhu(rdram, column) != 0) {
                focus = home_byte(rdram, f, descriptor::down) + 1;
                request_sound(rdram, sound::cursor);
            }
        } else if (s == 3 || s == 12) {
            sh(rdram, column, 0);
        } else if (s == 4 || s == 13) {
            sh(rdram, column, 1);
        }
    }
    if (focus == s) {
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    sh(rdram, rec29() + screen::selected, static_cast<std::uint16_t>(focus));
    const std::uint32_t now = selected_of(rdram, rec29());
    set_motion_style(rdram, now, 6);
    set_flags_to(rdram, now, static_cast<std::uint16_t>((flags_of(rdram, now) & 0xFF0Fu) | 0x90u));
    set_result32(ctx, group_screen);
}

// The commit of screen 29 (0x43D): the value nodes and the picked group into the edited record,
// which is then packed. No result.
void func_80165DDC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = edit_record(rdram);
    for (std::uint32_t k = 0; k < shown_values; ++k) {
        const std::uint32_t n = n29(rdram, s32(k));
        const std::uint16_t kind = node_u16(rdram, n, node::kind);
        if (n == 0 || kind == mv::no_value) {
            continue;
        }
        if (kind == mv::group_kind) {
            store_group(rdram, ctx, rec, node_u16(rdram, n, node::state));
            continue;
        }
        const std::uint32_t e = value_kind_of(node_kind29(rdram, k));
        const auto v = static_cast<std::int8_t>(node_u8(rdram, n, node::committed));
        set_record_half(rdram, rec, lhu(rdram, e + mv::value_kind::half), static_cast<std::uint16_t>(v));
    }
    call_vram(rdram, ctx, frontend_pack_fields50, rec, lw(rdram, edit::character_word) + mv::packed_offset);
}
