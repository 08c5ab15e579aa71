// Sub-overlay B: the menu cursor, node 16 of screen 31. It takes the focused node's alpha and,
// while that node is at least half visible, its position and a look chosen by the current screen
// and the node's kind (0x81xx, or 0xFFFF for none).
#include "../menu_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint16_t plain = 0x8100u, none = 0xFFFFu, moving = 0x8109u;

// What the cursor will show. The caller fills in the plain look at the focused node's own position
// and highlight, and by_kind then changes only the members in which a kind differs.
struct Look {
    std::uint16_t kind;
    std::int32_t x, y;
    std::int16_t s;
};

// The look by the focused node's kind, with the positions of the list kinds that place the cursor
// on their current row.
void by_kind(const std::uint8_t* rdram, std::uint32_t n, Look& look) {
    const std::uint16_t k = lhu(rdram, n + node::kind);
    // The shape is stored as an address, so this turns it back into an index: an address of
    // node_shape_table + 7 * node_shape_bytes gives 7.
    const std::uint32_t e = (lw(rdram, n + node::shape) - node_shape_table) / node_shape_bytes;
    const std::int32_t r = static_cast<std::int8_t>(lbu(rdram, n + node::edited));
    const std::uint32_t h = lw(rdram, n + node::descriptor);
    // Puts the cursor on row r of a list: the descriptor's signed x and y, plus step for each row.
    // With step 16 and r = 2 it lands 32 below the descriptor's y. If the descriptor can't be
    // read, the focused node's own position stays in the look.
    const auto on_row = [&](std::int32_t step) {
        if (readable(h, 4)) {
            look.x = lh(rdram, h);
            look.y = lh(rdram, h + 2) + step * r;
        }
    };
    const std::int16_t speed = lh(rdram, n + node::bounce);
    const std::uint16_t value = lhu(rdram, n + node::state);
    // The high byte of the kind selects the family, so 0x623A is handled under 0x62. The low byte
    // matters only in the cases that test k again.
    switch (k >> 8) {
    case 0x06:
        look.kind = e == 7    ? 0x8102
                    : e == 8  ? 0x810B
                    : e == 45 ? 0x8114
                    : e == 46 ? 0x811D
                    : e == 56 ? 0x810D
                    : e == 61 ? 0x8111
                              : plain;
        break;
    case 0x07: look.kind = 0x8107; break;
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x21:
    case 0x57:
    case 0xFF: look.kind = none; break;
    case 0x30: look.kind = 0x8108; break;
    // Either of bits 0x40 and 0x80 hides the cursor: 0x3205 gets 0x810B, while 0x3245 and 0x3285
    // get none.
    case 0x32: look.kind = (k & 0xC0u) != 0 ? none : 0x810B; break;
    case 0x51: look.kind = value == 0 ? 0x810E : moving; break;
    case 0x54:
        // The cursor sits on the current row only while the node's bounce is 0. Otherwise it takes
        // the moving look at the node's own position.
        if (speed == 0) {
            look.kind = 0x8113;
            on_row(16);
        } else {
            look.kind = moving;
        }
        break;
    case 0x55: look.kind = 0x8111; break;
    case 0x58: look.kind = 0x8115; break;
    case 0x59:
        look.kind = 0x8116;
        on_row(19);
        break;
    case 0x5A:
        look.kind = 0x8117;
        on_row(25);
        break;
    case 0x5B:
        look.kind = 0x8118;
        on_row(13);
        break;
    case 0x5C:
        look.kind = 0x810B;
        on_row(13);
        break;
    case 0x62:
        // Kind 0x623A is tested first, so it keeps its look whatever the node's state is. For the
        // rest of the family a state other than 0 gives the moving look, and with state 0 the
        // kinds 0x6236 to 0x6239 get 0x8104.
        if (k == 0x623A) {
            look.kind = 0x8105;
        } else if (value == 0) {
            look.kind = k >= 0x6236 && k < 0x623A ? 0x8104 : 0x8103;
        } else {
            look.kind = moving;
        }
        break;
    case 0x65: look.kind = 0x8106; break;
    case 0x66: look.kind = 0x811F; break;
    case 0x67: look.kind = e == 53 || (k & 0x10u) != 0 ? 0x8120 : 0x8121; break;
    case 0x68: look.kind = 0x8122; break;
    case 0x6A: look.kind = 0x8125; break;
    case 0x6B: look.kind = 0x8124; break;
    case 0x78: look.kind = 0x811C; break;
    case 0x7A: look.kind = moving; break;
    case 0x7B: look.kind = 0x811E; break;
    case 0x7C:
        look.kind = 0x8110;
        // The one kind that doesn't pass the focused node's highlight on to the cursor.
        look.s = 0;
        break;
    case 0xF0:
    case 0xF1:
    case 0xF2:
    case 0xF3: look.kind = 0x8101; break;
    default: look.kind = plain; break;
    }
}

} // namespace

// Makes the cursor follow focused node a0 (0 = none). No result.
void func_801671FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t c = node_at(rdram, overlay_screen, s32(overlay_cursor_node));
    if (n == 0) {
        return;
    }
    const std::uint8_t alpha = lbu(rdram, n + node::alpha);
    // Copied ahead of the half-visible test below, so the cursor goes on fading with the node
    // after its position and look have stopped following.
    set_node_u8(rdram, c, node::alpha, alpha);
    Look look{plain, trunc_s32(lwf(rdram, n + node::x)), trunc_s32(lwf(rdram, n + node::y)),
              lh(rdram, n + node::highlight)};
    switch (current_id(rdram)) {
    case 0:
        look.kind = moving;
        // These two writes take effect even when the alpha test below returns early. At alpha 128
        // or more the final stores replace them.
        set_node_u16(rdram, c, node::state, none);
        set_node_u16(rdram, c, node::kind, moving);
        break;
    case 16:
    case 32:
    case 33: look.kind = moving; break;
    // On this screen the focused node's home_x serves as a switch: any value other than 0 hides
    // the cursor.
    case 7: look.kind = lh(rdram, n + node::home_x) != 0 ? none : 0x810A; break;
    default: by_kind(rdram, n, look); break;
    }
    // Holds when bit 0x10 is set, bit 0x80 is clear and the bounce isn't 0: flags 0x50 pass, 0xD0
    // don't. It comes after the choice by screen and kind, so it overrides even a look of none,
    // but a row position found by then is kept.
    if ((lhu(rdram, n + node::flags) & 0x0090u) == 0x0010u && lh(rdram, n + node::bounce) != 0) {
        look.kind = moving;
        set_node_u16(rdram, c, node::kind, moving);
    }
    // An alpha of 127 stops here and 128 goes on. Below the limit the cursor keeps its last
    // position and highlight.
    if (alpha < 128 || c == 0) {
        return;
    }
    swf(rdram, c + node::x, static_cast<float>(look.x));
    swf(rdram, c + node::y, static_cast<float>(look.y));
    sb(rdram, c + node::edited, look.kind == moving ? 1 : 0);
    sh(rdram, c + node::state, lhu(rdram, n + node::kind));
    sh(rdram, c + node::kind, look.kind);
    sh(rdram, c + node::highlight, static_cast<std::uint16_t>(look.s));
}
