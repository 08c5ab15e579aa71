// Sub-overlay B: screen 26's command steps. A category entry (nodes 11-13, commands 0x429-0x42B)
// opens up to eight property entries (nodes 0-7); a property entry (0x42C) opens the item list
// (node 9) with the colour picker (node 10) beside it; taking an item (0x42D) hands over to the
// picker when the property has colours, and confirming (0x42E) keeps item and colours. The back
// step runs each with the negated code (or its own argument) to close the level again.
//
// Node values and list ids are guest data: choices, colour index bytes and entries are reached
// only inside their 26, 48 and 20, and a node a screen does not have is neither read nor written.
#include "menu_appearance_internal.h"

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

constexpr std::int32_t first_category = 0x429;
constexpr std::int32_t last_category = 0x42B;
constexpr float raised_y = -48.0f;

// The first property and the number of properties of a category, and its node.
struct Category {
    std::uint32_t first;
    std::uint32_t count;
    std::int32_t node;
};
Category category_of(const std::uint8_t* rdram, std::int32_t code) {
    switch (code) {
    case 0x429:
        return node_u8(rdram, node26(rdram, s32(mode_node)), node::edited) == 1 ? Category{20, 5, 11}
                                                                                : Category{13, 7, 11};
    case 0x42A: return {0, 6, 12};
    default: return {6, 7, 13};
    }
}

// Nodes 14 and 15 placed together half-way between their homes.
void centre_entries(std::uint8_t* rdram, std::uint32_t n14, std::uint32_t n15) {
    const auto middle = static_cast<float>((home_x(rdram, n14) + home_x(rdram, n15)) / 2);
    set_x(rdram, n14, middle);
    set_x(rdram, n15, middle);
}

// The list box, its owner (the property node whose index it holds) and the list's property.
struct ListNodes {
    std::uint32_t list;
    std::uint32_t owner;
    std::uint32_t p;
};
ListNodes list_nodes(const std::uint8_t* rdram, bool low_byte) {
    const std::uint32_t n9 = node26(rdram, s32(list_node));
    const std::uint16_t index = node_u16(rdram, n9, node::state);
    return {n9, node26(rdram, low_byte ? index & 0xFFu : index), node_u16(rdram, n9, node::kind) & 0xFFu};
}

void put_on_model(std::uint8_t* rdram, std::uint32_t p, std::uint32_t item) {
    set_entry_byte(rdram, list_entry(rdram, slot0_entries(rdram), p), 0, item);
}

} // namespace

// Category command a0 = 0x429-0x42B opens that category: its properties' nodes (0 .. count-1)
// take the property kinds, choices and groups and slide in under the category node, the other
// property nodes go, the category node rises and the other two fade; a0 = -0x429 .. -0x42B closes
// it again. Any other a0 does nothing. 0x429 first switches the model to node 11's mode.
void func_80161B88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    const std::int32_t code = a0 < 0 ? -a0 : a0;
    if (code < first_category || code > last_category) {
        return;
    }
    const std::uint32_t n11 = node26(rdram, s32(mode_node));
    if (a0 == first_category) {
        call(rdram, ctx, func_80161264, node_u8(rdram, n11, node::edited) == 1 ? 1u : 0u);
    }
    const Category c = category_of(rdram, code);
    const std::uint32_t k_node = node26(rdram, c.node);
    const bool w = view_only(rdram);
    const std::uint32_t n14 = node26(rdram, s32(second_entry_node));
    const std::uint32_t n15 = node26(rdram, s32(third_entry_node));
    if (a0 > 0) {
        set_node_u16(rdram, n14, node::state, 1);
        for (std::uint32_t k = 0; k < c.count; ++k) {
            const std::uint32_t n = node26(rdram, s32(k));
            if (n == 0) {
                continue;
            }
            const std::uint32_t p = c.first + k;
            const std::int32_t chosen = choice(rdram, p);
            style(rdram, n, 3, 5);
            set_node_u16(rdram, n, node::kind, static_cast<std::uint16_t>(property_kind + p));
            set_y(rdram, n, static_cast<float>(home_y(rdram, k_node)));
            set_s16(rdram, n, node::state, chosen);
            set_s16(rdram, n, field::group, s32((call(rdram, ctx, func_800FD8F4, p, u32(chosen)) >> 8) & 0xFFu));
            set_node_u8(rdram, n, node::alpha, 0xFF);
            keep_flags(rdram, n, 0xFFF0u);
            set_depth(rdram, ctx, n, 0);
            const std::uint16_t flags = node_u16(rdram, n, node::flags);
            set_node_u16(rdram, n, node::flags, static_cast<std::uint16_t>(w ? flags | 0x8u : flags & ~0x8u));
        }
        for (std::uint32_t k = c.count; k < property_nodes; ++k) {
            const std::uint32_t n = node26(rdram, s32(k));
            set_node_u16(rdram, n, node::kind, no_kind);
            add_flags(rdram, n, node::off);
        }
        for (std::int32_t k = 11; k <= 13; ++k) {
            const std::uint32_t n = node26(rdram, k);
            if (k == c.node) {
                set_y(rdram, n, raised_y);
                style(rdram, n, 0, 1);
                set_depth(rdram, ctx, n, -4);
                add_flags(rdram, n, 0x8u);
            } else {
                add_flags(rdram, n, node::fade_out);
            }
        }
        if (w) {
            set_focus(rdram, s32(second_entry_node));
        } else {
            set_node_u16(rdram, n14, node::kind, view_kind);
            style(rdram, n14, 0, 1);
            style(rdram, n15, 0, 1);
            add_flags(rdram, n15, node::fade_out);
            centre_entries(rdram, n14, n15);
            set_focus(rdram, 0);
        }
        return;
    }
    set_node_u16(rdram, n14, node::state, 0);
    for (std::int32_t k = 11; k <= 13; ++k) {
        const std::uint32_t n = node26(rdram, k);
        if (k == c.node) {
            style(rdram, n, 3, 5, 0xFF07u);
            set_focus(rdram, k);
        } else {
            keep_flags(rdram, n, 0xFFFDu);
        }
    }
    for (std::uint32_t k = 0; k < c.count; ++k) {
        const std::uint32_t n = node26(rdram, s32(k));
        style(rdram, n, 0, 3);
        set_y(rdram, n, static_cast<float>(home_y(rdram, k_node)));
        set_depth(rdram, ctx, n, 0);
    }
    if (!w) {
        set_node_u16(rdram, n14, node::kind, leave_kind);
        style(rdram, n14, 3, 5);
        style(rdram, n15, 3, 5, 0xFF0Du);
    }
}

// The item list of property a0 >= 0 opens from the focused property node (its owner): the list
// box takes the owner's place with the property's items and the window on the chosen one, the
// owner moves to the box's home, the other property nodes fade and the picker shows the colours.
// a0 = -1: the item under the cursor taken (on the model and the owner), the focus to the picker.
// a0 = -2: back from the picker to the list, the choice kept on the owner and the list's item on
// the model with the picker's colours.
void func_801624E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = s32(reg32(ctx->r4));
    const std::uint32_t n10 = node26(rdram, s32(picker_node));
    if (a0 >= 0) {
        const std::uint32_t p = u32(a0);
        const std::int32_t f = focused(rdram);
        const std::uint32_t o = node26(rdram, f);
        const std::uint32_t n9 = node26(rdram, s32(list_node));
        set_node_u16(rdram, n9, node::flags, node_u16(rdram, o, node::flags));
        set_node_u16(rdram, n9, node::kind, static_cast<std::uint16_t>(list_kind + p));
        set_node_u8(rdram, n9, node::alpha, 0xFF);
        set_s16(rdram, n9, node::state, f);
        const std::uint32_t v = call(rdram, ctx, func_800FD8F4, p, node_u16(rdram, o, node::state));
        const std::int32_t count = s32(v & 0xFFu);
        const std::int32_t group = s32((v >> 8) & 0xFFu);
        set_s16(rdram, n9, field::count, count);
        set_s16(rdram, n9, field::kept_count, count);
        set_s16(rdram, o, field::group, group);
        set_s16(rdram, n9, field::group, group);
        set_s16(rdram, n9, field::kept_group, group);
        place_window(rdram, n9, s32((v >> 16) & 0xFFu), count);
        set_x(rdram, n9, node_x(rdram, o));
        set_y(rdram, n9, node_y(rdram, o));
        style(rdram, n9, 3, 5);
        set_node_u16(rdram, o, node::state, static_cast<std::uint16_t>(node_u16(rdram, o, node::state) | list_owner));
        set_x(rdram, o, static_cast<float>(home_x(rdram, n9)));
        set_y(rdram, o, static_cast<float>(home_y(rdram, n9)));
        style(rdram, o, 0, 1);
        for (std::int32_t k = 0; k < s32(property_nodes); ++k) {
            const std::uint32_t n = node26(rdram, k);
            if (n != 0 && node_u8(rdram, n, node::variant) != p) {
                add_flags(rdram, n, node::fade_out);
                set_depth(rdram, ctx, n, 1);
            }
        }
        set_depth(rdram, ctx, cursor_of(rdram), -1);
        set_focus(rdram, s32(list_node));
        set_node_u8(rdram, n10, node::alpha, 0xFF);
        set_node_u16(rdram, n10, node::state, 0x200);
        keep_flags(rdram, n10, 0xFFF0u);
        set_node_u16(rdram, n10, node::kind, static_cast<std::uint16_t>(picker_kind + p));
        call(rdram, ctx, func_80162318, n10);
        add_flags(rdram, node26(rdram, s32(second_entry_node)), node::fade_out);
        set_y(rdram, n10, node_y(rdram, n9));
        set_x(rdram, n10, static_cast<float>(home_x(rdram, n10)));
        style(rdram, n10, 3, 5);
        request_sound(rdram, sound::start);
        return;
    }
    const ListNodes l = list_nodes(rdram, false);
    if (a0 == -1) {
        set_x(rdram, l.list, node_x(rdram, l.owner));
        set_y(rdram, l.list, node_y(rdram, l.owner));
        style(rdram, l.list, 0, 3);
        const std::uint8_t item = item_under(rdram, l.list);
        set_node_u16(rdram, l.owner, node::state, item);
        put_on_model(rdram, l.p, item);
        set_node_u8(rdram, n10, node::edited, 0);
        set_node_u16(rdram, n10, node::state, static_cast<std::uint16_t>(node_u16(rdram, n10, node::state) & 0xFCFFu));
        call(rdram, ctx, func_80162318, n10);
        style(rdram, n10, 3, 1);
        set_focus(rdram, s32(picker_node));
    } else if (a0 == -2) {
        if (l.list != 0) {
            tvn2::menu::detail::set_motion_style(rdram, l.list, 3);
            set_node_u16(rdram, l.list, node::flags,
                         static_cast<std::uint16_t>((node_u16(rdram, l.list, node::flags) & 0xFF00u) | 0x10u));
        }
        set_node_u8(rdram, l.list, node::alpha, 0xFF);
        set_node_u16(rdram, l.owner, node::state,
                     static_cast<std::uint16_t>(static_cast<std::uint16_t>(choice(rdram, l.p)) | list_owner));
        put_on_model(rdram, l.p, item_under(rdram, l.list));
        set_node_u16(rdram, n10, node::state, 0x100);
        call(rdram, ctx, func_80162318, n10);
        if (n10 != 0) {
            call(rdram, ctx, func_801610C8, node_u8(rdram, n10, node::variant), node_u16(rdram, n10, node::state),
                 n10 + field::colours);
        }
        style(rdram, n10, 0, 1);
    }
}

// Puts the item under the list's cursor on the model and the property's colours on the picker.
// v0 = func_800FD26C(0): non-zero while slot 0's entries differ from what its model was built
// from (0 when there is no slot 0).
void func_80162A24(std::uint8_t* rdram, GuestContext* ctx) {
    const ListNodes l = list_nodes(rdram, false);
    put_on_model(rdram, l.p, item_under(rdram, l.list));
    call(rdram, ctx, func_80162318, node26(rdram, s32(picker_node)));
    set_result32(ctx, slot0(rdram).address() != 0 ? call(rdram, ctx, func_800FD26C, 0) : 0u);
}

// Closes the item list: a0 = 0 cancels (the model shows the choice again, the owner keeps the
// count and group the list opened with), any other a0 confirms (the item under the cursor is the
// choice; choices that are now out of range are reset and the appearance applied again). The
// list and picker slide back, the picker's colours go into the colour index bytes, the other
// nodes come back, and colours two properties share are made equal.
void func_8016309C(std::uint8_t* rdram, GuestContext* ctx) {
    const bool confirm = reg32(ctx->r4) != 0;
    const ListNodes l = list_nodes(rdram, true);
    const std::uint32_t n9 = l.list;
    const std::uint32_t o = l.owner;
    const std::uint32_t p = l.p;
    const std::uint32_t n10 = node26(rdram, s32(picker_node));
    set_node_u16(rdram, o, node::state, static_cast<std::uint16_t>(node_u16(rdram, o, node::state) & 0x00FFu));
    bool reapply = false;
    if (!confirm) {
        add_flags(rdram, n9, node::fade_out);
        put_on_model(rdram, p, u32(choice(rdram, p)));
        set_s16(rdram, o, field::count, s16_of(rdram, n9, field::kept_count));
        set_s16(rdram, o, field::group, s16_of(rdram, n9, field::kept_group));
    } else {
        const std::uint8_t item = item_under(rdram, n9);
        set_node_u16(rdram, o, node::state, item);
        set_choice(rdram, p, item);
        set_s16(rdram, n9, field::kept_count, s16_of(rdram, n9, field::count));
        set_s16(rdram, n9, field::kept_group, s16_of(rdram, n9, field::group));
        reapply = reset_out_of_range(rdram, ctx);
    }
    set_x(rdram, n9, static_cast<float>(home_x(rdram, o)));
    set_y(rdram, n9, static_cast<float>(home_y(rdram, o)));
    style(rdram, n9, 0, 3);
    style(rdram, o, 3, 5);
    const std::uint32_t q = node_u8(rdram, n10, node::variant);
    const ListRecord r = list_of(rdram, q);
    const std::uint16_t shown = node_u16(rdram, n10, node::state);
    if (n10 != 0 && r.colours != 0) {
        std::uint32_t j = 0;
        for (std::uint32_t s = 0; s < 6; ++s) {
            if ((shown >> s & 1u) != 0) {
                set_colour(rdram, r.colour_offset + s32(s), node_u8(rdram, n10, field::colours + j));
                ++j;
            }
        }
    }
    if ((shown & 0x300u) == 0x100u) {
        set_node_u16(rdram, n10, node::state, static_cast<std::uint16_t>((shown & 0xFCFFu) | 0x200u));
    }
    set_x(rdram, n10, static_cast<float>(home_x(rdram, n10)));
    set_y(rdram, n10, static_cast<float>(home_y(rdram, o)));
    style(rdram, n10, 0, 3);
    for (std::int32_t k = 0; k < s32(property_nodes); ++k) {
        const std::uint32_t n = node26(rdram, k);
        if (n != 0 && n != o) {
            keep_flags(rdram, n, 0xFFFDu);
            set_depth(rdram, ctx, n, 0);
        }
    }
    keep_flags(rdram, node26(rdram, s32(second_entry_node)), 0xFFFDu);
    set_depth(rdram, ctx, cursor_of(rdram), 0);
    switch (p) {
    case 13: set_colour(rdram, 0, u32(colour(rdram, 26))); break;
    case 0: set_colour(rdram, 26, u32(colour(rdram, 0))); break;
    case 15: set_colour(rdram, 32, u32(colour(rdram, 30))); break;
    case 16: set_colour(rdram, 30, u32(colour(rdram, 32))); break;
    default: break;
    }
    if (reapply) {
        call(rdram, ctx, func_80161464);
    }
}
