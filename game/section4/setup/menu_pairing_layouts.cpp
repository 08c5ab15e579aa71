// Sub-overlay B: the layouts of the pairing screen (screen 8). The all-pairs list, the bracket's two
// columns, the two groups with their markers, and the re-layout when the screen is entered again.
// Node 0 is the title, nodes 1-16 the members, 17-19 markers, 20-22 the button row; a layout only
// writes node fields (nodes that the screen does not have are skipped).
#include "../menu_internal.h"
#include "menu_setup_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace st = tvn2::menu::setup::state;

namespace {

constexpr std::uint32_t constant(std::uint32_t k) {
    return setup::pairing_layout + 8u * k; // PairingLayoutConstants from 0x801752F8
}

std::uint32_t screen8_node(const std::uint8_t* rdram, std::int32_t k) {
    return node_at(rdram, pairing_screen, k);
}
void set_xy(std::uint8_t* rdram, std::uint32_t n, float x, float y) {
    if (n != 0) {
        swf(rdram, n + node::x, x);
        swf(rdram, n + node::y, y);
    }
}
void blank(std::uint8_t* rdram, std::uint32_t n) {
    set_node_u16(rdram, n, node::kind, 0);
    set_node_flags(rdram, n, node::off, 0);
}
std::int32_t descriptor_x(const std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t e = n != 0 ? lw(rdram, n + node::descriptor) : 0u;
    return readable(e, descriptor_bytes) ? lh(rdram, e + descriptor::x) : 0;
}
void set_scroll(std::uint8_t* rdram, std::uint32_t field, std::int32_t v) {
    sh(rdram, setup::pairing_scroll + field, static_cast<std::uint16_t>(v));
}

} // namespace

// All-pairs layout: the member list at the left with the pair grid beside it, moved down for fewer
// than eight members; the scroll marker (node 19) for more than eight.
// @size 0x2C4
void func_801454AC(std::uint8_t* rdram, GuestContext* ctx) {
    (void)ctx;
    const std::int32_t n = lh(rdram, frontend::shell::member_count);
    const std::uint32_t n17 = screen8_node(rdram, 17), n18 = screen8_node(rdram, 18);
    set_node_flags(rdram, n17, 0, node::skip_mask);
    set_node_flags(rdram, n18, 0, node::skip_mask);
    std::int32_t g = 0;
    if (n > 7) {
        set_x(rdram, n17, 82.0f);
    } else {
        set_x(rdram, n17, static_cast<float>(ldf(rdram, constant(2)) + static_cast<double>(14 * n)));
        g = 7 * (8 - n);
    }
    const std::uint32_t n0 = screen8_node(rdram, 0);
    set_node_u16(rdram, n0, node::kind, 0x1000);
    set_node_u16(rdram, n0, node::state, 0);
    set_xy(rdram, n0, 26.0f, static_cast<float>(static_cast<double>(g) + ldf(rdram, constant(3))));
    set_node_u16(rdram, n18, node::state, 0);
    set_xy(rdram, n18, -30.0f, static_cast<float>(static_cast<double>(g) + ldf(rdram, constant(4))));
    set_node_u16(rdram, n17, node::state, 0);
    set_y(rdram, n17, static_cast<float>(static_cast<double>(g) + ldf(rdram, constant(4))));
    const std::uint32_t n19 = screen8_node(rdram, 19);
    if (n < 9) {
        set_node_flags(rdram, n19, node::off, 0);
    } else {
        set_node_u16(rdram, n19, node::kind, 0x0C00);
        set_node_flags(rdram, n19, 0, node::skip_mask);
        const float x17 = n17 != 0 ? lwf(rdram, n17 + node::x) : 0.0f;
        set_x(rdram, n19, static_cast<float>(static_cast<double>(x17) + ldf(rdram, constant(5))));
        set_node_u16(rdram, n19, node::state, static_cast<std::uint16_t>(n * 256 + 8));
    }
    const std::uint8_t option = (lhu(rdram, frontend::shell::mode_half) & pair_mode) != 0 ? 2 : 0;
    const std::int32_t shown = std::clamp<std::int32_t>(n, 0, 16);
    for (std::int32_t k = 0; k < shown; ++k) {
        const std::uint32_t nd = screen8_node(rdram, k + 1);
        set_node_u16(rdram, nd, node::kind, static_cast<std::uint16_t>(0x1360 + k));
        set_node_u16(rdram, nd, node::prompt, 0xF47B);
        set_xy(rdram, nd, -78.0f, static_cast<float>(static_cast<double>(g + 14 * k) + ldf(rdram, constant(6))));
        set_node_flags(rdram, nd, 0, node::skip_mask);
        set_node_u8(rdram, nd, node::edited, option);
        set_node_u16(rdram, nd, node::state, k > 7 ? 1 : 0);
    }
    for (std::int32_t k = shown + 1; k <= 16; ++k) {
        blank(rdram, screen8_node(rdram, k));
    }
    set_scroll(rdram, setup::scroll::x, 0);
    set_scroll(rdram, setup::scroll::second, 0);
    set_scroll(rdram, setup::scroll::second_speed, 0);
}

// Bracket layout (a0: 0 starts the list at x offset 360, else keeps the offset): two columns of
// members centred on eight rows, member m of column 1 numbered on from the first column's size.
// @size 0x220
void func_80145770(std::uint8_t* rdram, GuestContext* ctx) {
    if (reg32(ctx->r4) == 0) {
        set_scroll(rdram, setup::scroll::x, 360);
    }
    set_scroll(rdram, setup::scroll::second, 0);
    const std::int32_t x = lh(rdram, setup::pairing_scroll + setup::scroll::x);
    const std::uint32_t n0 = screen8_node(rdram, 0);
    set_node_u16(rdram, n0, node::kind, 0x1200);
    set_node_u8(rdram, n0, node::edited, 0);
    set_node_u16(rdram, n0, node::state, 1);
    set_xy(rdram, n0, static_cast<float>(x), 24.0f);
    for (const std::int32_t k : {17, 18, 19}) {
        set_node_flags(rdram, screen8_node(rdram, k), node::off, 0);
    }
    const bool seven = call(rdram, ctx, func_8011BB50_s4) == 7;
    const std::uint8_t look = static_cast<std::uint8_t>(
        ((lhu(rdram, frontend::shell::mode_half) & pair_mode) != 0 ? 2 : 0) + (seven ? 1 : 0));
    std::int32_t m = 0;
    for (std::int32_t col = 0; col < 2; ++col) {
        const std::int32_t c = s32(lw(rdram, setup::pairing_state + (col == 0 ? st::first_column : st::second_column)));
        const std::int32_t rows = std::clamp<std::int32_t>(c, 0, 8);
        for (std::int32_t r = 0; r < 8; ++r) {
            const std::uint32_t nd = screen8_node(rdram, 1 + 8 * col + r);
            if (r >= rows) {
                blank(rdram, nd);
                continue;
            }
            std::uint16_t kind = static_cast<std::uint16_t>(0x1300 + m + 0x80 * col);
            if (!seven) {
                kind |= 0x0060u;
            }
            set_node_u16(rdram, nd, node::kind, kind);
            set_node_u16(rdram, nd, node::prompt, 0xF47C);
            set_node_flags(rdram, nd, 0, node::skip_mask);
            set_node_u8(rdram, nd, node::edited, look);
            set_xy(rdram, nd, static_cast<float>(x + descriptor_x(rdram, nd)),
                   static_cast<float>(8 * (8 - c) - 32 + 16 * r));
            ++m;
        }
        m = s32(lw(rdram, setup::pairing_state + st::first_column));
    }
    sh(rdram, frontend::shell::pair_first, 0);
    sh(rdram, frontend::shell::pair_second, 0xFFFF);
}

// Two-group layout: group 0 (the members) at nodes 1-5, group 1 (the roster, member numbers from
// 5) at nodes 6-16, each member placed in its group's column.
// @size 0x224
void func_80145990(std::uint8_t* rdram, GuestContext* ctx) {
    set_scroll(rdram, setup::scroll::second, 0);
    set_scroll(rdram, setup::scroll::x, 0);
    const std::uint32_t n0 = screen8_node(rdram, 0);
    set_node_u16(rdram, n0, node::kind, 0x1100);
    set_xy(rdram, n0, 0.0f, 0.0f);
    for (const std::int32_t k : {17, 18, 19}) {
        set_node_flags(rdram, screen8_node(rdram, k), node::off, 0);
    }
    std::int32_t p = 1;
    for (std::int32_t g = 0; g < 2; ++g) {
        const std::int32_t first = g == 0 ? 0 : 5;
        const std::int32_t end =
            g == 0 ? lh(rdram, frontend::shell::member_count) : lh(rdram, fesave::roster_member_count) + 5;
        const std::int32_t last_node = g == 0 ? 5 : 16;
        for (std::int32_t u = first; u < end && p <= last_node; ++u, ++p) {
            const std::uint32_t nd = screen8_node(rdram, p);
            if (nd == 0) {
                continue;
            }
            set_node_u16(rdram, nd, node::prompt, 0);
            sh(rdram, nd + node::scale_base, 1024);
            set_node_flags(rdram, nd, 0, node::skip_mask);
            call(rdram, ctx, func_8011A2E0, nd, 0, 1024);
            set_node_u16(rdram, nd, node::kind, static_cast<std::uint16_t>((g == 1 ? 0x13A0 : 0x1320) + u));
            const double x = (static_cast<double>(3 * g) - ldf(rdram, constant(7))) * ldf(rdram, constant(8));
            const double y = ldf(rdram, constant(10)) * (static_cast<double>(u % 5) - ldf(rdram, constant(9)));
            set_xy(rdram, nd, static_cast<float>(x), static_cast<float>(y));
        }
        for (; p <= last_node; ++p) {
            blank(rdram, screen8_node(rdram, p));
        }
    }
}

// Two-group markers: with entry 5's byte +3 clear the done markers of the two pads; otherwise the
// group-choice node (17) with both choices on the done place and both groups' markers.
// @size 0x1E4
void func_80145BB4(std::uint8_t* rdram, GuestContext* ctx) {
    (void)ctx;
    const std::uint32_t n20 = screen8_node(rdram, 20), n22 = screen8_node(rdram, 22);
    if (lbu(rdram, setup_entry(5) + entry::byte3) == 0) {
        for (const std::uint32_t nd : {n20, n22}) {
            if (nd != 0) {
                sw(rdram, nd + node::shape, marker_shape);
            }
        }
        set_xy(rdram, n20, -78.0f, 105.0f);
        set_xy(rdram, n22, 78.0f, 105.0f);
        set_node_flags(rdram, n22, 0x000C, 0);
        return;
    }
    const std::uint32_t n17 = screen8_node(rdram, 17);
    set_node_u16(rdram, n17, node::kind, 0xFFFF);
    set_node_u16(rdram, n17, node::group_choice, 5);
    set_node_u16(rdram, n17, node::group_choice + 2, 5);
    set_node_u16(rdram, n17, node::group_pick, 0xFFFF);
    set_node_u16(rdram, n17, node::group_pick + 2, 0xFFFF);
    set_node_flags(rdram, n17, 0, node::skip_mask);
    sh(rdram, frontend::shell::pair_first, 10);
    sh(rdram, frontend::shell::pair_second, 11);
    set_cursor(rdram, pairing_screen, 17);
    const std::uint32_t n15 = screen8_node(rdram, 15), n16 = screen8_node(rdram, 16);
    set_node_u16(rdram, n15, node::kind, 0x137A);
    set_xy(rdram, n15, -78.0f, 105.0f);
    set_node_flags(rdram, n15, 0, node::skip_mask);
    set_node_u16(rdram, n16, node::kind, 0x137B);
    set_xy(rdram, n16, 78.0f, 105.0f);
    set_node_flags(rdram, n16, 0, node::skip_mask);
    set_node_flags(rdram, n20, node::off, 0);
    set_node_flags(rdram, n22, node::off, 0);
}

// Re-layout of screen 8 when it is entered again, by the pairing kind; the pair and the button row
// from the current entry. v0 = 8.
// @size 0x1C8
void func_80146910(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t kind = pairing_kind(rdram);
    const std::int32_t cur = current_pairing(rdram);
    if (kind == 1) {
        call(rdram, ctx, func_801454AC);
        call(rdram, ctx, func_80168110);
    } else if (kind == 2) {
        call(rdram, ctx, func_80145990);
    } else {
        call(rdram, ctx, func_80145770, 0);
        const std::uint32_t n0 = screen8_node(rdram, 0);
        set_node_u8(rdram, n0, node::edited, lbu(rdram, bracket_row(rdram, cur) + 3));
        set_node_u16(rdram, n0, node::state, 0);
    }
    member_nodes_start_look(rdram, kind);
    if (cur >= 0 && u32(cur) < setup::pairing_entries) {
        take_pair_of(rdram, cur);
    }
    set_cursor(rdram, pairing_screen, 20);
    call(rdram, ctx, func_80146208);
    set_result32(ctx, pairing_screen);
}
