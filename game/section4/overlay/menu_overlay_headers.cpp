// Sub-overlay B: the header nodes of screen 31, the layer drawn over every screen. When a command
// runs, a header node (nodes 0-15) takes over the picture of the item that ran it and moves from
// the item's place to its header place (its own home, or a place the command names), and the item
// is held; backing out fades the header node again and lets the item on the screen it came from
// be drawn and updated as before. Node 16 is the cursor.
//
// Absent nodes are skipped: a screen with fewer nodes, a focus that names no node and a negative
// user record (word 0x800A4AB0) leave what they would name as it is.
#include "../menu_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_edit_character.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t header_style = 5u; // MotionStyleTable entry of a launch
constexpr std::uint32_t header_count = 16u;
constexpr std::uint32_t record_header_y = 0xC279999Au; // -62.4 as float bits

// Launch options: keep the header's kind, keep the item unheld, keep the destination set here.
constexpr std::uint32_t keep_kind = 1u, keep_item = 2u, keep_place = 4u;

std::uint32_t header(const std::uint8_t* rdram, std::uint32_t k) {
    return node_at(rdram, overlay_screen, s32(k));
}
std::uint32_t focused_of(const std::uint8_t* rdram, std::uint32_t screen_id) {
    return selected_of(rdram, screen_record(screen_id));
}
// Node (user record) of screen 9, 0 when the record is negative or names no node.
std::uint32_t record_node(const std::uint8_t* rdram) {
    return node_at(rdram, shared_screen::saved_records, s32(lw(rdram, frontend::shell::user_record_index)));
}
// The s16 at `off` of node n's resource record, 0 when the record is not in guest memory.
std::uint16_t resource_u16(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t off) {
    const std::uint32_t d = lw(rdram, n + node::descriptor);
    return readable(d + off, 2) ? lhu(rdram, d + off) : std::uint16_t{0};
}
void set_place(std::uint8_t* rdram, std::uint32_t n, std::int16_t x, std::int16_t y) {
    set_node_u16(rdram, n, node::home_x, static_cast<std::uint16_t>(x));
    set_node_u16(rdram, n, node::home_y, static_cast<std::uint16_t>(y));
}
std::uint16_t panel_kind(const std::uint8_t* rdram, std::uint16_t kind) {
    return lhu(rdram, drawers::value_cell::panels + 2u * (kind & 0x7Fu));
}
// The motion of a launch: speed and step of the header style, flags (& 0xFF0F) | 0x50.
void start_motion(std::uint8_t* rdram, std::uint32_t t) {
    if (t == 0) {
        return;
    }
    set_motion_style(rdram, t, header_style);
    sh(rdram, t + node::flags, static_cast<std::uint16_t>((lhu(rdram, t + node::flags) & 0xFF0Fu) | 0x50u));
}
// Header t shown; with an item s it takes the item's place, moves from there toward its
// destination and (unless kept) the item's picture, and holds the item.
void launch(std::uint8_t* rdram, std::uint32_t t, std::uint32_t s, std::uint32_t options) {
    if (t == 0) {
        return;
    }
    if (s != 0) {
        if ((options & keep_kind) == 0) {
            sh(rdram, t + node::kind, lhu(rdram, s + node::kind));
        }
        if ((options & keep_place) == 0) {
            set_place(rdram, t, static_cast<std::int16_t>(resource_u16(rdram, t, descriptor::x)),
                      static_cast<std::int16_t>(resource_u16(rdram, t, descriptor::y)));
        }
        sw(rdram, t + node::x, lw(rdram, s + node::x));
        sw(rdram, t + node::y, lw(rdram, s + node::y));
        sh(rdram, t + node::scale_base, resource_u16(rdram, s, descriptor::scale_base));
        start_motion(rdram, t);
        if ((options & keep_item) == 0) {
            set_node_flags(rdram, s, node::off, 0);
        }
    }
    sb(rdram, t + node::alpha, 0xFF);
    set_node_flags(rdram, t, 0, node::skip_mask);
}
// The headers of the set-up in force, launched from item s (or only shown when s is 0).
void header_set(std::uint8_t* rdram, std::uint32_t s) {
    constexpr std::uint32_t shown = keep_kind | keep_item;
    const std::uint32_t mode = menu_mode_kind(rdram);
    const std::uint16_t bits = lhu(rdram, tvn2::frontend::shell::mode_half);
    const std::uint32_t o0 = header(rdram, 0), o1 = header(rdram, 1);
    set_node_u16(rdram, o1, node::kind, 0);
    if (s == 0) {
        std::uint16_t k = 0x600;
        switch (mode) {
        case 1: k = 0x602; break;
        case 3: k = 0x60C; break;
        case 4: k = 0x604; break;
        case 5: k = 0x603; break;
        case 6: set_node_u16(rdram, o1, node::kind, 0x60D); break;
        case 7: k = 0x605; break;
        case 11: k = 0x606; break;
        default: break;
        }
        set_node_u16(rdram, o0, node::kind, k);
        launch(rdram, o0, 0, shown);
        if (mode == 1 || mode == 11) {
            return;
        }
    }
    const std::int32_t record = s32(lw(rdram, frontend::shell::user_record_index));
    if ((bits & 0x40u) != 0) {
        const std::uint32_t o3 = header(rdram, 3);
        set_node_u16(rdram, o3, node::kind, (bits & 0x100u) != 0 ? 0x620 : 0x621);
        launch(rdram, o3, s, shown);
        if (o3 != 0 && record >= 0) {
            sw(rdram, o3 + node::x, 0);
            sw(rdram, o3 + node::y, record_header_y);
        }
    }
    if (node_u16(rdram, o1, node::kind) == 0) {
        set_node_u16(rdram, o1, node::kind,
                     (bits & 0x40u) != 0   ? 0x60C
                     : (bits & 0x20u) != 0 ? 0x60B
                     : (bits & 0x80u) != 0 ? 0x60E
                                           : 0x60A);
        launch(rdram, o1, s, shown);
    }
    const std::uint32_t o2 = header(rdram, 2);
    set_node_u16(rdram, o2, node::kind, static_cast<std::uint16_t>(0x6580u + lbu(rdram, option_cursor)));
    launch(rdram, o2, s, shown);
    if (record >= 0) {
        const std::uint32_t o12 = header(rdram, 12);
        set_node_u16(rdram, o12, node::kind, static_cast<std::uint16_t>(0x8300u | u32(record)));
        set_node_flags(rdram, o12, 0, node::fade_out);
        launch(rdram, o12, s, shown);
    }
}

// The member headers of command 0x417, by the use of the member screens.
void member_headers(std::uint8_t* rdram, std::uint32_t f) {
    const std::uint16_t fk = node_u16(rdram, f, node::kind);
    const std::uint16_t fv = node_u16(rdram, f, node::state);
    const std::uint32_t o10 = header(rdram, 10);
    switch (lw(rdram, frontend::shell::menu_mode_word)) {
    case 1:
        set_node_u16(rdram, o10, node::kind, static_cast<std::uint16_t>((fk & 3u) | 0x8400u));
        set_node_u16(rdram, o10, node::state, fv);
        launch(rdram, o10, f, keep_kind | keep_item);
        break;
    case 2: {
        set_place(rdram, o10, 65, -23);
        start_motion(rdram, o10);
        const std::uint32_t o11 = header(rdram, 11);
        set_node_u16(rdram, o11, node::state, fv);
        set_place(rdram, o11, -65, -23);
        set_node_u16(rdram, o11, node::kind, static_cast<std::uint16_t>((fk & 3u) | 0x8410u));
        launch(rdram, o11, f, keep_kind | keep_item | keep_place);
        break;
    }
    case 4:
        set_node_u16(rdram, o10, node::kind, 0x8400);
        set_place(rdram, o10, -78, -62);
        set_node_u16(rdram, o10, node::state,
                     static_cast<std::uint16_t>(entry_id(rdram, lhu(rdram, frontend::shell::menu_member_half))));
        launch(rdram, o10, f, keep_kind | keep_item | keep_place);
        break;
    case 0x81:
        set_node_u16(rdram, o10, node::state, fv);
        set_place(rdram, o10, 26, -75);
        set_node_u16(rdram, o10, node::kind, static_cast<std::uint16_t>((fk & 3u) | 0x8414u));
        launch(rdram, o10, f, keep_kind | keep_item | keep_place);
        break;
    default: break;
    }
}

// Header k launched from item f toward (x, y) outside mode kind 9; in mode kind 9 toward its home.
void launch_placed(std::uint8_t* rdram, std::uint32_t k, std::uint32_t f, std::int16_t x, std::int16_t y) {
    const std::uint32_t t = header(rdram, k);
    if (menu_mode_kind(rdram) != 9) {
        set_place(rdram, t, x, y);
        launch(rdram, t, f, keep_place);
    } else {
        launch(rdram, t, f, 0);
    }
}

void fade(std::uint8_t* rdram, std::uint32_t k) {
    set_node_flags(rdram, header(rdram, k), node::fade_out, 0);
}
void hold(std::uint8_t* rdram, std::uint32_t k) {
    set_node_flags(rdram, header(rdram, k), node::off, 0);
}
// The focused node of screen `screen_id` drawn and updated normally again.
void restore(std::uint8_t* rdram, std::uint32_t screen_id) {
    set_node_flags(rdram, focused_of(rdram, screen_id), 0, node::skip_mask);
}

} // namespace

// Resets the header layer at the sub-overlay's entry: every header fading out, the cursor
// invisible. No result.
void func_80165EF0(std::uint8_t* rdram, GuestContext*) {
    set_node_u8(rdram, header(rdram, overlay_cursor_node), node::alpha, 0);
    for (std::uint32_t k = 0; k < header_count; ++k) {
        fade(rdram, k);
    }
}

// Shows the header set of the mode in force; launched from item a0 when it is non-zero. No result.
void func_801660A4(std::uint8_t* rdram, GuestContext* ctx) {
    header_set(rdram, reg32(ctx->r4));
}

// Launches the header of code a0 (a command code, a screen id or a negated command code). No
// result.
void func_80166498(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t code = s32(reg32(ctx->r4));
    const std::uint32_t f = focused_of(rdram, current_id(rdram));
    const std::uint16_t fk = node_u16(rdram, f, node::kind);
    const std::uint32_t mode = menu_mode_kind(rdram);
    const std::uint32_t use = lw(rdram, frontend::shell::menu_mode_word);
    if (code >= 0x401 && code <= 0x40A) {
        launch(rdram, header(rdram, 0), f, 0);
        return;
    }
    switch (code) {
    case 0x40C: launch(rdram, header(rdram, mode == 11 ? 2 : 1), f, 0); break;
    case 0x40D: {
        const std::uint32_t o9 = header(rdram, 9);
        if (o9 == 0) {
            break;
        }
        sh(rdram, o9 + node::kind, 0x82FF);
        call(rdram, ctx, func_8011A2E0, o9, u32(-2));
        sh(rdram, o9 + node::state, mode == 6 ? 5 : fk < 0x704 ? 0 : fk < 0x70C ? 3 : 1);
        launch(rdram, o9, f, keep_kind);
        break;
    }
    case 0x411:
    case 0x412: {
        const std::uint32_t o3 = header(rdram, 3);
        if (s32(lw(rdram, frontend::shell::user_record_index)) >= 0) {
            set_place(rdram, o3, 0, -62);
            launch(rdram, o3, f, keep_place);
        } else {
            launch(rdram, o3, f, 0);
        }
        break;
    }
    case 0x416: {
        const std::uint32_t o2 = header(rdram, 2);
        set_node_u16(rdram, o2, node::kind, static_cast<std::uint16_t>(fk | 0x80u));
        launch(rdram, o2, f, keep_kind);
        break;
    }
    case 0x417: member_headers(rdram, f); break;
    case 0x418: {
        if (use != 1) {
            break;
        }
        const std::uint32_t o6 = header(rdram, 6);
        if ((fk & 0xFF00u) == 0x3200u) {
            if ((fk & 0xFFu) >= 0x80u) {
                break;
            }
            set_node_u16(rdram, o6, node::kind, 0x06AE);
            launch(rdram, o6, f, keep_kind | keep_item);
        } else {
            set_node_u16(rdram, o6, node::state, node_u16(rdram, f, node::state));
            launch(rdram, o6, f, 0);
        }
        break;
    }
    case 0x422:
    case 0x424:
    case 0x425: {
        const std::uint32_t o8 = header(rdram, 8);
        if (use == 4) {
            set_place(rdram, o8, 0, -62);
        } else {
            set_place(rdram, o8, 52, -75);
        }
        launch(rdram, o8, f, keep_place);
        break;
    }
    case 0x426: {
        const std::uint32_t o7 = header(rdram, 7);
        set_place(rdram, o7, 104, -75);
        set_node_u16(rdram, o7, node::kind, panel_kind(rdram, fk));
        launch(rdram, o7, f, keep_kind | keep_place);
        break;
    }
    case 0x435: {
        if (node_u16(rdram, f, node::state) != 2) {
            break;
        }
        const std::uint32_t o7 = header(rdram, 7);
        set_place(rdram, o7, 104, -75);
        const auto b = static_cast<std::int8_t>(lbu(rdram, f + node::edited));
        set_node_u16(rdram, o7, node::kind, static_cast<std::uint16_t>(b == 4 ? 0x698 : 0x695 + b));
        sh(rdram, f + node::home_x, static_cast<std::uint16_t>(b));
        launch(rdram, o7, f, keep_kind | keep_item | keep_place);
        break;
    }
    case 0x43B: {
        if (fk != 0x623A) {
            break;
        }
        const std::uint32_t o7 = header(rdram, 7);
        set_node_u16(rdram, o7, node::kind, 0x06A2);
        set_place(rdram, o7, 104, -75);
        launch(rdram, o7, f, keep_kind | keep_place);
        break;
    }
    case 0x44D: launch_placed(rdram, 5, f, -52, -62); break;
    case 0x453: {
        const std::uint32_t o6 = header(rdram, 6);
        set_node_u16(rdram, o6, node::kind, panel_kind(rdram, fk));
        launch(rdram, o6, f, keep_kind);
        break;
    }
    case 0x454: {
        const std::uint32_t o1 = header(rdram, 1);
        const auto r = static_cast<std::int8_t>(node_u8(rdram, f, node::edited));
        set_node_u16(rdram, o1, node::kind, static_cast<std::uint16_t>(fk + r + 0x80));
        launch(rdram, o1, f, keep_kind | keep_item);
        break;
    }
    case 0x455: launch_placed(rdram, 4, f, -104, -62); break;
    case 21:
    case 22: call(rdram, ctx, func_801660A4, 0); break;
    case 24: {
        const std::uint32_t o0 = header(rdram, 0);
        set_node_u16(rdram, o0, node::kind, 0x0600);
        set_node_u8(rdram, o0, node::alpha, 0);
        set_node_flags(rdram, header(rdram, 1), 0, node::skip_mask);
        set_node_flags(rdram, header(rdram, 9), 0, node::fade_out);
        break;
    }
    case -1027:
    case -1028: call(rdram, ctx, func_801660A4, focused_of(rdram, 1)); break;
    case -1030: call(rdram, ctx, func_801660A4, focused_of(rdram, 4)); break;
    case -1055: launch_placed(rdram, 6, f, -65, -75); break;
    case -1058:
        hold(rdram, 8);
        set_node_flags(rdram, f, 0, node::skip_mask);
        break;
    case -1098: {
        const std::int32_t record = s32(lw(rdram, frontend::shell::user_record_index));
        const std::uint32_t s = record_node(rdram);
        if (record < 0 || s == 0) {
            break;
        }
        const std::uint32_t o12 = header(rdram, 12);
        set_node_u16(rdram, o12, node::kind, static_cast<std::uint16_t>(0x8300u | u32(record)));
        launch(rdram, o12, s, keep_kind);
        break;
    }
    case -1099: {
        const std::uint32_t o4 = header(rdram, 4);
        set_node_u16(rdram, o4, node::kind, 0x06B2);
        set_place(rdram, o4, -104, -62);
        launch(rdram, o4, f, keep_kind | keep_item | keep_place);
        break;
    }
    default: break;
    }
}

// Retires the headers of code a0: fades them and lets the item they came from be drawn again. No
// result.
void func_80166C34(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t code = s32(reg32(ctx->r4));
    const std::uint32_t mode = menu_mode_kind(rdram);
    switch (code) {
    case -1:
        for (std::uint32_t k = 0; k < header_count; ++k) {
            fade(rdram, k);
        }
        break;
    case 1:
        fade(rdram, 0);
        restore(rdram, 1);
        break;
    case 2:
        fade(rdram, 2);
        restore(rdram, 2);
        break;
    case -2:
        set_node_u8(rdram, header(rdram, 2), node::alpha, 0);
        fade(rdram, 2);
        restore(rdram, 2);
        break;
    case 3:
        fade(rdram, 9);
        restore(rdram, 3);
        break;
    case 4:
        fade(rdram, mode == 11 ? 2 : 1);
        restore(rdram, 4);
        break;
    case 5:
        fade(rdram, 3);
        restore(rdram, 5);
        break;
    case 7:
        if (mode == 4 || mode == 5) {
            fade(rdram, 9);
        }
        break;
    case 9:
        fade(rdram, 4);
        fade(rdram, 12);
        set_node_flags(rdram, record_node(rdram), 0, node::skip_mask);
        break;
    case 10:
    case 0x417: fade(rdram, 10); break;
    case 12:
        fade(rdram, 6);
        fade(rdram, 1);
        restore(rdram, 12);
        break;
    case 14:
        fade(rdram, 6);
        restore(rdram, 14);
        break;
    case 19:
    case 20:
        if (lw(rdram, frontend::shell::menu_mode_word) == 1) {
            fade(rdram, 10);
        }
        fade(rdram, 6);
        break;
    case 24:
        fade(rdram, 8);
        restore(rdram, 24);
        break;
    case 25:
        fade(rdram, 7);
        restore(rdram, 25);
        break;
    case 28:
        set_node_u16(rdram, focused_of(rdram, 28), node::home_x, 0xFFFF);
        fade(rdram, 7);
        restore(rdram, 28);
        break;
    case 29:
        fade(rdram, 7);
        restore(rdram, 29);
        break;
    case 30:
        fade(rdram, 4);
        restore(rdram, 30);
        break;
    case -30:
        hold(rdram, 4);
        fade(rdram, 4);
        restore(rdram, 30);
        break;
    case 0x418: fade(rdram, 6); break;
    case 0x444:
        fade(rdram, 9);
        restore(rdram, 18);
        break;
    case 0x44D:
        fade(rdram, 5);
        restore(rdram, 10);
        break;
    case -1101:
        hold(rdram, 5);
        fade(rdram, 5);
        restore(rdram, 10);
        break;
    case -1062:
        hold(rdram, 7);
        fade(rdram, 7);
        restore(rdram, 25);
        break;
    case -1058: {
        const std::uint32_t o10 = header(rdram, 10);
        if (o10 != 0) {
            sw(rdram, o10 + node::x, 0xC1D00000u);
            sw(rdram, o10 + node::y, 0xC296CCCDu);
        }
        fade(rdram, 11);
        fade(rdram, 8);
        break;
    }
    case -1108:
        fade(rdram, 2);
        fade(rdram, 12);
        fade(rdram, 9);
        fade(rdram, 1);
        restore(rdram, 12);
        break;
    case -1030:
        fade(rdram, 2);
        fade(rdram, 12);
        break;
    case -1027:
    case -1028:
        fade(rdram, 1);
        fade(rdram, 2);
        fade(rdram, 12);
        break;
    default: break;
    }
}
