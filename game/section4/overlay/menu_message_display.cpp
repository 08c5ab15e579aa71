// Sub-overlay B: the message display framed on screen 31's nodes. Opening posts event 90 with the
// message, makes node 15 the display's frame at node 16's place and copies the focused node into
// node 13 or 14 by the message or the node's shape, recording where each starts; closing moves
// them back to the recorded places.
#include "../menu_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t message_event = 90u;
constexpr std::uint32_t open_style = 4u, close_style = 1u;
constexpr std::uint16_t frame_kind = 0x8126u;

std::uint32_t overlay(const std::uint8_t* rdram, std::uint32_t k) {
    return node_at(rdram, overlay_screen, s32(k));
}
// Keeps the node's present place as whole s16 numbers for closing() to return to. Fractions are
// cut toward zero, so a node at -62.4 is put back at -62. It has to run after x and y have been
// set.
void record_start(std::uint8_t* rdram, std::uint32_t n) {
    sh(rdram, n + node::start_x, static_cast<std::uint16_t>(trunc_s32(lwf(rdram, n + node::x))));
    sh(rdram, n + node::start_y, static_cast<std::uint16_t>(trunc_s32(lwf(rdram, n + node::y))));
}
void opening_flags(std::uint8_t* rdram, std::uint32_t n) {
    // Keeps the high byte of the flags and replaces the whole low byte: 0x1234 becomes 0x1250.
    sh(rdram, n + node::flags, static_cast<std::uint16_t>((lhu(rdram, n + node::flags) & 0xFF00u) | 0x50u));
}
// Node `node` copied into overlay node k; v0 of nothing, the copy's address (0 when absent).
std::uint32_t copy_into(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, std::uint32_t k) {
    const std::uint32_t c = overlay(rdram, k);
    if (c == 0) {
        return 0;
    }
    sh(rdram, c + node::kind, lhu(rdram, node + node::kind));
    sb(rdram, c + node::alpha, 0xFF);
    opening_flags(rdram, c);
    set_motion_style(rdram, c, open_style);
    swf(rdram, c + node::x, lwf(rdram, node + node::x));
    swf(rdram, c + node::y, lwf(rdram, node + node::y));
    const std::uint32_t d = lw(rdram, node + node::descriptor);
    // The scale comes from the source node's descriptor, not from its current scale_base, and is 0
    // when that halfword can't be read.
    sh(rdram, c + node::scale_base, readable(d + 4, 2) ? lhu(rdram, d + 4) : std::uint16_t{0});
    record_start(rdram, c);
    // Saved so that closing the display can put the scale back together with the place.
    sh(rdram, c + node::start_scale, lhu(rdram, c + node::scale_base));
    call(rdram, ctx, func_8011A2E0, c, u32(-8));
    return c;
}
void closing(std::uint8_t* rdram, std::uint32_t n) {
    set_motion_style(rdram, n, close_style);
    swf(rdram, n + node::x, static_cast<float>(lh(rdram, n + node::start_x)));
    swf(rdram, n + node::y, static_cast<float>(lh(rdram, n + node::start_y)));
    // Sets bits 0x30 and clears 0xC0, leaving the others: the 0x50 set on opening becomes 0x30.
    sh(rdram, n + node::flags, static_cast<std::uint16_t>((lhu(rdram, n + node::flags) | 0x30u) & 0xFF3Fu));
}

} // namespace

// Opens the message display for node a0 with message a1 and argument word a2. No result.
void func_8016777C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t node = reg32(ctx->r4);
    // Only the low half counts, so a sign-extended 0xFFFFF47B still matches the 0xF47B case below.
    const std::uint32_t id = reg32(ctx->r5) & 0xFFFFu;
    // The event and its arguments are posted before any node is looked at, so the message is
    // requested even if the frame or the focused node is absent.
    sw(rdram, frontend::shell::state_word, message_event);
    sw(rdram, frontend::shell::argument_a, id);
    sw(rdram, frontend::shell::sub_state, reg32(ctx->r6));
    sw(rdram, frontend::shell::state_frames, 0);
    const std::uint32_t f = overlay(rdram, 15), n16 = overlay(rdram, 16);
    if (f != 0) {
        sh(rdram, f + node::kind, frame_kind);
        sb(rdram, f + node::alpha, 0xFF);
        // The frame's state holds node 16's kind, which is the look the cursor had when the
        // display opened.
        sh(rdram, f + node::state, node_u16(rdram, n16, node::kind));
        set_motion_style(rdram, f, open_style);
        if (n16 != 0) {
            swf(rdram, f + node::x, lwf(rdram, n16 + node::x));
            swf(rdram, f + node::y, lwf(rdram, n16 + node::y));
        }
        opening_flags(rdram, f);
        // Needs the position copied from node 16 just above. Without node 16 it records the place
        // the frame already had.
        record_start(rdram, f);
        call(rdram, ctx, func_8011A2E0, f, u32(-4));
    }
    // Without a usable focused node only the frame opens, and nodes 13 and 14 are left as they
    // are.
    if (!node_ok(rdram, node)) {
        return;
    }
    const std::uint32_t e = (lw(rdram, node + node::shape) - node_shape_table) / node_shape_bytes;
    const std::uint16_t kind = lhu(rdram, node + node::kind);
    switch (id) {
    // These three messages decide the picture by themselves and return before the shape is
    // considered. The kind is set after the copy because copy_into first writes the source node's
    // own kind.
    case 0xF47B: set_node_u16(rdram, copy_into(rdram, ctx, node, 14), node::kind, 0x06BA); return;
    case 0xF0CF: set_node_u16(rdram, copy_into(rdram, ctx, node, 14), node::kind, 0x061D); return;
    case 0xF47C: set_node_u16(rdram, copy_into(rdram, ctx, node, 14), node::kind, 0x06BB); return;
    default: break;
    }
    switch (e) {
    // Shape 2 is the one that uses node 13. The other copies go into node 14.
    case 2: copy_into(rdram, ctx, node, 13); break;
    case 7: {
        const std::uint32_t c = copy_into(rdram, ctx, node, 14);
        std::uint16_t k = 0;
        switch (kind) {
        case 0x6236: k = 0x069E; break;
        case 0x6237: k = 0x069F; break;
        case 0x6238: k = 0x06A0; break;
        case 0x6239: k = 0x06A1; break;
        default:
            // Other kinds look their picture up in a table of ten-byte entries by the node's
            // variant: variant 3 reads the kind field 30 bytes past that of entry 0.
            k = lhu(rdram, tvn2::menu::setup::option_values + drawers::option_value::kind +
                               10u * lbu(rdram, node + node::variant));
            break;
        }
        set_node_u16(rdram, c, node::kind, k);
        break;
    }
    case 8:
    case 46: copy_into(rdram, ctx, node, 14); break;
    case 11:
        // Doubling the kind and keeping the low byte picks a u16 entry by the kind's low seven
        // bits: for 0x3285, 0x650A & 0xFF is 0x0A, which is entry 5.
        set_node_u16(rdram, copy_into(rdram, ctx, node, 14), node::kind,
                     lhu(rdram, drawers::value_cell::panels + ((2u * kind) & 0xFFu)));
        break;
    case 43: {
        const std::uint32_t c = copy_into(rdram, ctx, node, 14);
        const std::uint32_t d = lw(rdram, node + node::descriptor);
        // Moves the copy to the descriptor's place after copy_into has recorded the start, so
        // closing returns it to where the focused node was and not to this place.
        if (c != 0 && readable(d, 4)) {
            swf(rdram, c + node::x, static_cast<float>(lh(rdram, d)));
            swf(rdram, c + node::y, static_cast<float>(lh(rdram, d + 2)));
        }
        const std::uint16_t prompt = lhu(rdram, node + node::prompt);
        set_node_u16(rdram, c, node::kind, prompt == 0xF479 ? 0x06B9 : prompt == 0xF478 ? 0x06B8 : 0x06B7);
        break;
    }
    default: break;
    }
}

// Closes the message display: the frame and the copies (unless held) go back to where they
// started. No result.
void func_80167FBC(std::uint8_t* rdram, GuestContext*) {
    if (const std::uint32_t f = overlay(rdram, 15); f != 0) {
        closing(rdram, f);
    }
    for (const std::uint32_t k : {13u, 14u}) {
        const std::uint32_t c = overlay(rdram, k);
        // A copy with the off flag is skipped whole: its motion style, place, flags and scale all
        // stay unchanged.
        if (c == 0 || (lhu(rdram, c + node::flags) & node::off) != 0) {
            continue;
        }
        closing(rdram, c);
        // Only the copies had a scale saved on opening, so this is done here and not in closing(),
        // which the frame shares.
        sh(rdram, c + node::scale_base, lhu(rdram, c + node::start_scale));
    }
}
