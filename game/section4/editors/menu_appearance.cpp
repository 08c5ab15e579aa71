// Sub-overlay B: screen 26, the appearance editor. Entering it loads the source record into the
// editor and the model and sets up the category nodes; each frame, with the item list open, L, R,
// left and right change the list's group and the cursor scrolls the list, the item under it put
// on the model after seven frames at rest; with the colour picker focused the cursor picks a
// colour of a palette of four, eight or twelve columns in three rows, shown on the model at once.
// The list scroll serves screen 27 too; the colour fill puts a property's colours on a node.
//
// Node bytes are guest data: a colour cursor outside the picker's six colour bytes edits nothing,
// a group change tries each of the list's groups once, and the colour tables behind the slot
// set-up's pointer words are read only where they lie in guest memory.
#include "menu_appearance_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_appearance.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::appearance;
using namespace tvn2::menu::appearance::detail;

namespace {

constexpr std::uint16_t group_buttons = button::d_left | button::d_right | button::l | button::r;
constexpr std::uint16_t group_back = button::d_left | button::l;
constexpr std::uint32_t picker_colours = 6u;

// The pointer word of property p's colour table (u16 5-5-5-1 colours), 0 when it has none.
std::uint32_t colour_table_word(std::uint32_t p) {
    switch (p) {
    case 1:
    case 25: return colour_table_words + 0x00;
    case 2: return colour_table_words + 0x14;
    case 3: return colour_table_words + 0x04;
    case 4: return colour_table_words + 0x30;
    case 6: return colour_table_words + 0x08;
    case 7: return colour_table_words + 0x18;
    case 8: return colour_table_words + 0x0C;
    case 9: return colour_table_words + 0x10;
    case 10: return colour_table_words + 0x1C;
    case 11: return colour_table_words + 0x20;
    case 12: return colour_table_words + 0x24;
    case 21:
    case 23:
    case 24: return colour_table_words + 0x28;
    default: return 0;
    }
}

// Colour s of property p for display: its 5-5-5-1 colour (red in bits 11-15, green 6-10, blue
// 1-5) as 5-5-5 with red in bits 0-4; 0 when p has no colour table.
std::uint16_t display_colour(const std::uint8_t* rdram, std::uint32_t p, std::uint32_t s) {
    const std::uint32_t word = colour_table_word(p);
    const std::uint32_t at = word != 0 ? lw(rdram, word) + 2 * s : 0u;
    if (word == 0 || !readable(at, 2)) {
        return 0;
    }
    const std::uint32_t c = lhu(rdram, at);
    return static_cast<std::uint16_t>(((c >> 11) & 0x1Fu) | ((c >> 6) & 0x1Fu) << 5 | ((c >> 1) & 0x1Fu) << 10);
}

std::uint32_t colour_count(std::uint16_t state) {
    std::uint32_t n = 0;
    for (std::uint32_t s = 0; s < picker_colours; ++s) {
        n += (state >> s) & 1u;
    }
    return n;
}

// The list step with the item list focused (node n): the group change or the scroll, the colour
// display rebuilt once the model is done, and the preview of the item the cursor rests on.
std::int32_t list_step(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    const std::uint32_t p = node_u8(rdram, n, node::variant);
    const std::int32_t groups = list_of(rdram, p).groups;
    const std::uint16_t held = lhu(rdram, pad_repeat);
    if (groups >= 2 && (held & group_buttons) != 0) {
        const std::int32_t before = s16_of(rdram, n, field::group);
        std::int32_t group = before;
        std::uint32_t v = 0;
        // Each group is tried once: when every other group is empty the search ends where it began.
        for (std::int32_t tries = 0; tries < groups; ++tries) {
            if ((held & group_back) != 0) {
                group = group - 1 < 0 ? groups - 1 : group - 1;
            } else {
                group = group + 1 >= groups ? 0 : group + 1;
            }
            v = call(rdram, ctx, func_800FD8F4, p, u32(~group));
            if ((v & 0xFFu) != 0) {
                break;
            }
        }
        if (group != before) {
            request_sound(rdram, sound::member_step);
            const std::int32_t count = s32(v & 0xFFu);
            set_s16(rdram, n, field::count, count);
            set_s16(rdram, n, field::group, group);
            place_window(rdram, n, s32((v >> 16) & 0xFFu), count);
            set_s16(rdram, node26(rdram, node_u16(rdram, n, node::state)), field::group, group);
        }
    } else if (call(rdram, ctx, func_80162AC4, n, list_rows) != 0) {
        sw(rdram, preview_frames, 0);
        request_sound(rdram, sound::value);
    }
    if (s32(lw(rdram, preview_frames)) < 0 &&
        (slot0(rdram).address() == 0 || call(rdram, ctx, func_800FD238, 0) == 0)) {
        call(rdram, ctx, func_80162318, node26(rdram, s32(picker_node)));
        sw(rdram, preview_frames, 0);
    }
    const std::int32_t key =
        s16_of(rdram, n, field::group) * 256 + s16_of(rdram, n, field::top) + s8_of(rdram, n, node::edited);
    if (u32(key) != lw(rdram, preview_key)) {
        const std::int32_t frames = s32(lw(rdram, preview_frames)) + 1;
        sw(rdram, preview_frames, u32(frames));
        if (frames < preview_delay) {
            return -1;
        }
        sw(rdram, preview_key, u32(key));
        const std::uint32_t list = node_u16(rdram, node26(rdram, s32(list_node)), node::kind) & 0xFFu;
        set_entry_byte(rdram, list_entry(rdram, slot0_entries(rdram), list), 0, item_under(rdram, n));
        sw(rdram, preview_frames, 0xFFFFFFFFu);
    }
    return -1;
}

// The picker step (node n at rest): up and down choose which colour, left, right and the C
// buttons move that colour's cell over the palette's columns and three rows.
void picker_step(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    const std::uint16_t state = node_u16(rdram, n, node::state);
    const std::int32_t count = s32(colour_count(state));
    const std::int32_t r = s8_of(rdram, n, node::edited);
    const std::uint16_t held = lhu(rdram, pad_repeat);
    if (count != 0 && (held & (button::d_up | button::d_down)) != 0) {
        std::int32_t next = r;
        if ((held & button::d_up) != 0) {
            next = r - 1 < 0 ? count - 1 : r - 1;
        } else {
            next = r + 1 >= count ? 0 : r + 1;
        }
        set_node_u8(rdram, n, node::edited, static_cast<std::uint8_t>(next));
        request_sound(rdram, sound::cursor);
        return;
    }
    if (r < 0 || u32(r) >= picker_colours) {
        return;
    }
    const std::uint32_t at = n + field::colours + u32(r);
    const std::int32_t c = lbu(rdram, at);
    const std::int32_t limit = (state & mask_four) != 0 ? 3 : (state & mask_eight) != 0 ? 7 : 11;
    const std::int32_t column = c & 0xF;
    std::int32_t next = c;
    if ((held & button::d_left) != 0) {
        next = column > 0 ? c - 1 : (c & 0xF0) | limit;
    } else if ((held & button::d_right) != 0) {
        next = column < limit ? c + 1 : c & 0xF0;
    } else if ((state & (mask_four | mask_eight)) == 0) {
        const std::uint16_t pressed = lhu(rdram, frontend::pad_pressed);
        if ((pressed & button::c_up) != 0) {
            next = c - 0x10 < 0 ? c + 0x20 : c - 0x10;
        } else if ((pressed & button::c_down) != 0) {
            next = c >= 0x20 ? c - 0x20 : c + 0x10;
        }
    }
    if (next != c) {
        sb(rdram, at, static_cast<std::uint8_t>(next));
        call(rdram, ctx, func_801610C8, node_u8(rdram, n, node::variant), state, n + field::colours);
        request_sound(rdram, sound::value);
    }
}

} // namespace

// Change step of screen 26: the editor loaded from the source record; the category nodes 11-15
// made selectable and the property, list and picker nodes held; node 11 shows the mode; nodes 14
// and 15 by GroupScreenMode (4: the view-only entry between them, focused; otherwise the leave
// entry, with the focus on node 11). No result.
void func_8016179C(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_80161564);
    for (std::int32_t k = 11; k <= 15; ++k) {
        keep_flags(rdram, node26(rdram, k), 0xFFF0u);
    }
    add_flags(rdram, node26(rdram, s32(list_node)), node::off);
    add_flags(rdram, node26(rdram, s32(picker_node)), node::off);
    const std::uint32_t n14 = node26(rdram, s32(second_entry_node));
    const std::uint32_t n15 = node26(rdram, s32(third_entry_node));
    set_node_u16(rdram, n14, node::state, 0);
    for (std::int32_t k = 0; k < s32(property_nodes); ++k) {
        add_flags(rdram, node26(rdram, k), node::off);
    }
    const std::uint32_t n11 = node26(rdram, s32(mode_node));
    if (n11 != 0) {
        const std::uint8_t m = node_u8(rdram, n11, node::edited);
        set_node_u8(rdram, n11, node::shown, m);
        set_node_u8(rdram, n11, node::committed, m);
        set_node_u16(
            rdram, n11, node::roll,
            static_cast<std::uint16_t>(call(rdram, ctx, func_8011A32C, n11, u32(static_cast<std::int8_t>(m)))));
    }
    if (!view_only(rdram)) {
        set_node_u16(rdram, n14, node::kind, leave_kind);
        keep_flags(rdram, n15, 0xFFF0u);
        set_x(rdram, n14, static_cast<float>(home_x(rdram, n14)));
        set_x(rdram, n15, static_cast<float>(home_x(rdram, n15)));
        set_focus(rdram, s32(mode_node));
    } else {
        set_node_u16(rdram, n14, node::kind, view_kind);
        add_flags(rdram, n15, node::off);
        const auto middle = static_cast<float>((home_x(rdram, n14) + home_x(rdram, n15)) / 2);
        set_x(rdram, n14, middle);
        set_x(rdram, n15, middle);
        set_focus(rdram, s32(second_entry_node));
    }
}

// v0 = the colour mask of property a0: bits 0-5 the colours it has, 0x40 a palette of four
// columns, 0x80 one of eight (properties 0 and 13: one colour of four; 15, 16 and 22: one of
// eight; 1-4, 6-12, 21, 23 and 24 from the slot set-up's mask bytes; the others none).
void func_8016224C(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t mask = 0;
    switch (reg32(ctx->r4)) {
    case 0:
    case 13: mask = 0x41u; break;
    case 15:
    case 16:
    case 22: mask = 0x81u; break;
    case 1: mask = lbu(rdram, mask_bytes + 0x0); break;
    case 2: mask = lbu(rdram, mask_bytes + 0x5); break;
    case 3: mask = lbu(rdram, mask_bytes + 0x1); break;
    case 4: mask = lbu(rdram, mask_bytes + 0xB); break;
    case 6: mask = lbu(rdram, mask_bytes + 0x2); break;
    case 7: mask = lbu(rdram, mask_bytes + 0x6); break;
    case 8: mask = lbu(rdram, mask_bytes + 0x3); break;
    case 9: mask = lbu(rdram, mask_bytes + 0x4); break;
    case 10: mask = lbu(rdram, mask_bytes + 0x7); break;
    case 11: mask = lbu(rdram, mask_bytes + 0x8); break;
    case 12: mask = lbu(rdram, mask_bytes + 0x9); break;
    case 21:
    case 23:
    case 24: mask = lbu(rdram, mask_bytes + 0xA); break;
    default: break;
    }
    set_result32(ctx, mask);
}

// Fills node a0 with the colours of its property (byte +0x61): the property's mask into +0x62
// (its bits 0x0300 kept) and, for a list with colours, each colour the mask names, in order, into
// the node's colour bytes, the picker's shown bytes and, as a display colour, the shown words.
void func_80162318(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    if (n == 0) {
        return;
    }
    const std::uint32_t p = node_u8(rdram, n, node::variant);
    const std::uint32_t mask = call(rdram, ctx, func_8016224C, p) & 0xFFu;
    set_node_u16(rdram, n, node::state, static_cast<std::uint16_t>(mask | (node_u16(rdram, n, node::state) & 0x300u)));
    const ListRecord r = list_of(rdram, p);
    if (r.colours == 0) {
        return;
    }
    std::uint32_t j = 0;
    for (std::uint32_t s = 0; s < picker_colours; ++s) {
        if ((mask >> s & 1u) == 0) {
            continue;
        }
        const auto c = static_cast<std::uint8_t>(colour(rdram, r.colour_offset + s32(s)));
        set_node_u8(rdram, n, field::colours + j, c);
        sb(rdram, shown_colour_bytes + j, c);
        sh(rdram, shown_colour_words + 2 * j, display_colour(rdram, p, s));
        ++j;
    }
}

// The list scroll (a0 list node, a1 rows shown W): up and down move the cursor one row (down not
// past the last item), C-up and C-down a page; the window top follows and stays within the list.
// v0 = -1 when the position (top + row) changed, else 0.
void func_80162AC4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::int32_t w = s32(reg32(ctx->r5));
    if (n == 0) {
        set_result32(ctx, 0);
        return;
    }
    const std::int32_t row = s8_of(rdram, n, node::edited);
    const std::int32_t top = s16_of(rdram, n, field::top);
    const std::int32_t count = s16_of(rdram, n, field::count);
    const std::int32_t max_row = (w < count ? w : count) - 1;
    const std::uint16_t held = lhu(rdram, pad_repeat);
    std::int32_t next = row;
    if ((held & button::d_up) != 0) {
        next = row - 1;
    } else if ((held & button::d_down) != 0) {
        next = row + 1 < count - 1 ? row + 1 : count - 1;
    } else if ((held & button::c_up) != 0) {
        next = row - w;
    } else if ((held & button::c_down) != 0) {
        next = row + w;
    }
    std::int32_t new_top = top;
    if (next < 0) {
        new_top += next;
        next = 0;
    } else if (next > max_row) {
        new_top += next - max_row;
        next = max_row;
    }
    if (new_top < 0) {
        new_top = 0;
    } else if (new_top >= count - w) {
        new_top = count - w > 0 ? count - w : 0;
    }
    if (next != row) {
        set_node_u8(rdram, n, node::edited, static_cast<std::uint8_t>(next));
    }
    if (new_top != top) {
        set_s16(rdram, n, field::top, new_top);
    }
    set_result32(ctx, top + row != new_top + next ? 0xFFFFFFFFu : 0u);
}

// Main step of screen 26: the list step while the item list (node 9) is focused, the picker step
// while the colour picker (node 10) is at rest, and while the picker moves its colours filled
// and the screen kept. v0 = the request (-1 none, the current screen to stay).
void func_80162BD0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t f = focused(rdram);
    const std::uint32_t n = node26(rdram, f);
    std::int32_t r = -1;
    if (n != 0 && u32(f) == list_node) {
        r = list_step(rdram, ctx, n);
    } else if (n != 0 && u32(f) == picker_node) {
        if (s16_of(rdram, n, node::bounce) == 0) {
            picker_step(rdram, ctx, n);
        } else {
            call(rdram, ctx, func_80162318, n);
            r = lh(rdram, frontend::shell::current_screen);
        }
    }
    set_result32(ctx, u32(r));
}
