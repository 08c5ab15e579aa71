// Sub-overlay B: the member plate (a backdrop, the member's cell picture from a strip of 16-texel
// cells, an optional second picture and the member's name) and the member plate node (kind 0x13),
// which highlights the current pairing's members, frames the selected one and, in all-pairs
// pairing, clips the plates to the list's band of the screen.
//
// A plate whose pictures or highlight the vertex pool has no room for leaves them out; the name is
// still drawn.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

// Read only when the plate state has its second-picture bit. The member's own cell comes from the
// strip the caller passes.
constexpr std::uint32_t second_picture_strip = 96u;
constexpr std::uint32_t name_flags = 0x0030u;
// Differs from name_flags only in bit 0x0400.
constexpr std::uint32_t marked_name_flags = 0x0430u;
constexpr std::uint32_t overflow_name_message = 0xF149u;
constexpr std::int32_t name_limit = 96;

} // namespace

// Member plate (a0 cursor word, a1 node, a2 layout P, a3 plate state, sp+16 backdrop key or 0,
// sp+20 cell-strip key, sp+24 dx, sp+28 dy, sp+32 non-zero: the backdrop over rows P[2]..P[3]).
// @size 0x60C
void func_80135F34(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const Layout p = Layout::at(rdram, reg32(ctx->r6));
    const std::uint32_t state = reg32(ctx->r7);
    const std::uint32_t backdrop = arg(rdram, ctx, 4);
    const std::uint32_t strip = arg(rdram, ctx, 5);
    const std::int32_t dx = s32(arg(rdram, ctx, 6));
    const std::int32_t dy = s32(arg(rdram, ctx, 7));
    const bool lower_rows = arg(rdram, ctx, 8) != 0;
    // The state word packs the member number with the flag bits tested below, so m must be masked
    // out before it serves as an index.
    const std::uint32_t m = state & plate::member_mask;
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    const std::uint32_t d = pulse_direction(rdram);
    StackFrame frame(ctx, 0x48);
    // Both pairs live in guest stack memory because the called drawers take their addresses. They
    // are rewritten for each part of the plate, so each step relies on the last put_pair before
    // it.
    const std::uint32_t xs = frame.at(0x30), ys = frame.at(0x38);
    DlCursor dl(rdram, word);

    put_pair(rdram, xs, p.x(0) + dx, p.x(3) + dx);
    if (lower_rows) {
        put_pair(rdram, ys, p.y(2) + dy, p.y(3) + dy);
    } else {
        put_pair(rdram, ys, p.y(0) + dy, p.y(1) + dy);
    }
    // Moves both pairs in place, so the backdrop and the highlight below follow the pulse
    // together.
    if ((state & plate::highlighted) != 0) {
        shift_pairs(rdram, ctx, d, xs, ys);
    }
    if (backdrop != 0) {
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, backdrop, xs, ys); });
    }
    // A hidden plate keeps its backdrop. The store is needed before leaving, as the cursor word
    // must move past the commands already written.
    if ((state & plate::hidden) != 0) {
        dl.store();
        return;
    }
    if ((state & plate::highlighted) != 0) {
        if (pool_room(rdram, 4)) {
            dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012D6D8, w, n, xs, ys, 0, 1); });
        } else {
            report_drop(Drop::vertices);
        }
    }
    // Red, green and blue become 0x40 and the low byte stays the node's alpha: alpha 0xFF gives
    // 0x404040FF.
    if ((state & plate::dimmed) != 0) {
        dl.append(set_prim, 0x40404000u | alpha);
    }
    // Drops the pulse shift and the lower-row choice: pictures and name sit on rows P[0]..P[1]
    // even when the backdrop covered P[2]..P[3].
    put_pair(rdram, ys, p.y(0) + dy, p.y(1) + dy);
    if ((state & plate::no_pictures) == 0) {
        std::uint32_t cells = 0;
        // Member 3 starts at texel 48 of the strip. A zero result skips the quad, but the second
        // picture and the name are still tried.
        dl.nested([&](std::uint32_t w) { cells = call(rdram, ctx, func_800F2298, w, 16u * m, 16, strip); });
        if (cells != 0) {
            const bool right = (state & plate::second_column) != 0;
            // Taken from the layout, not from xs, which may still hold the shifted backdrop
            // columns.
            const std::int32_t x0 = (right ? p.x(2) : p.x(0)) + dx, x1 = (right ? p.x(3) : p.x(1)) + dx;
            const std::int32_t y0 = pair_a(rdram, ys), y1 = pair_b(rdram, ys);
            // The strip's cells stand on their side: S runs down the plate and T across it.
            pool_vertices_quad(rdram, ctx, dl,
                               {{{x0, y0, 0x1E0, 0}, {x1, y0, 0x1E0, 0x1E0}, {x0, y1, 0, 0}, {x1, y1, 0, 0x1E0}}});
        }
        if ((state & plate::second_picture) != 0) {
            // The byte is signed. Value 3 asks for offset 48, in steps of 16 like the member
            // cells, but with 32 as the size, which fits the 0x3E0 (31 texel) extent of the quad
            // below.
            const std::int32_t v = static_cast<std::int8_t>(lbu(rdram, n + node::edited));
            std::uint32_t picture = 0;
            dl.nested([&](std::uint32_t w) {
                picture = call(rdram, ctx, func_800F2298, w, u32(16 * v), 32, second_picture_strip);
            });
            if (picture != 0) {
                // Bit 0x80 of the node's kind selects which pair of layout columns holds the
                // second picture.
                if ((lhu(rdram, n + node::kind) & 0x80u) != 0) {
                    put_pair(rdram, xs, p.x(4) + dx, p.x(1) + dx);
                } else {
                    put_pair(rdram, xs, p.x(2) + dx, p.x(5) + dx);
                }
                if ((state & plate::highlighted) != 0) {
                    shift_pairs(rdram, ctx, d, xs, ys);
                }
                pool_quad_over(rdram, ctx, dl, xs, ys, 0, 0x3E0, 0, 0x1E0);
                // The highlight shift moved ys as well; the name must start from the unshifted
                // rows.
                put_pair(rdram, ys, p.y(0) + dy, p.y(1) + dy);
            }
        }
    }
    // The name takes the columns the pictures leave free. This tests the state bits, not what was
    // drawn, so the box stays the same when a picture is missing.
    if ((state & plate::second_picture) != 0) {
        put_pair(rdram, xs, p.x(1) + dx, p.x(2) + dx);
    } else if ((state & plate::second_column) != 0) {
        put_pair(rdram, xs, p.x(0) + dx, p.x(2) + dx);
    } else {
        put_pair(rdram, xs, p.x(1) + dx, p.x(3) + dx);
    }
    // Comes after the pictures so that they keep their own colour; it replaces the dimmed colour
    // if both bits are set.
    if ((state & plate::greyed) != 0) {
        dl.append(set_prim, half_bright | alpha);
    }
    std::uint32_t key = 0, flags = name_flags;
    // The mode decides where the name comes from: saved rows through the index map, one fixed
    // message for members from 10 up, or the lookup by member. Only the last can select the marked
    // flags.
    const std::uint32_t mode = call(rdram, ctx, func_8011BB50_s4);
    if (mode == 7) {
        key = fesave::roster_members + groups::name_row_bytes * lbu(rdram, fesave::member_index_map + m);
    } else if (mode == 6 && m >= 10) {
        key = call(rdram, ctx, func_800E9EE8, overflow_name_message);
    } else {
        key = call(rdram, ctx, func_8011DAA8_s4, m);
        // In pair mode the flag entries are two per member, so member 3 reads entry 6.
        const std::uint32_t e = (lhu(rdram, frontend::shell::mode_half) & pair_mode) != 0 ? 2u * m : m;
        if ((call(rdram, ctx, func_8011DB90, e) & 0x10u) != 0) {
            flags = marked_name_flags;
        }
    }
    const std::uint32_t image = call(rdram, ctx, func_800F0C80, key, flags);
    if (image != 0) {
        detail::text_palette(rdram, ctx, dl);
        text_in_box(rdram, ctx, dl, image, xs, ys, name_limit, 4);
    }
    dl.store();
}

// Member plate node (kind 0x13; a0 cursor word, a1 node, a2 variant: the member and plate state).
// @size 0x3C8
void func_80136540(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t variant = reg32(ctx->r6) & 0xFFu;
    const std::int32_t m = s32(variant & plate::member_mask);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x60);
    const std::uint32_t temp = frame.at(0x40), box = frame.at(0x48);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    dl.append(set_prim, alpha);
    dl.append(combine_texture_w0, combine_texture_w1);
    std::uint32_t state = variant;
    // The pair halves are read signed, so a negative one matches no member.
    if (m == lh(rdram, frontend::shell::pair_first) || m == lh(rdram, frontend::shell::pair_second)) {
        state |= plate::highlighted;
    }
    const std::int32_t kind = s32(lw(rdram, setup::pairing_state + setup::state::kind));
    // Default plates alternate by parity: odd members get 55, even ones 57.
    std::uint32_t strip = 94, backdrop = (m & 1) != 0 ? 55u : 57u;
    std::int32_t clip = 0;
    bool forced = false;
    // Here the backdrop goes by range: 0 to 4 use 57, 5 to 9 use 55, and from 10 up 53, which also
    // forces the frame when highlighted.
    if (kind == 2) {
        strip = 95;
        if (m > 9) {
            backdrop = 53;
            forced = true;
        } else {
            backdrop = m >= 5 ? 55u : 57u;
        }
    } else if (kind == 1) {
        // Leaves before the frame, the plate and the final store.
        if (lhu(rdram, n + node::state) != 0) {
            return;
        }
        if (lh(rdram, setup::pairing_scroll + setup::scroll::second_speed) != 0) {
            dl.pipe_sync();
            // Scissor in quarter pixels: 0x128 is row 74, 0x304 row 193 and 0x780 column 480, so
            // plates are cut to that band while the list scrolls.
            dl.append(0xED000128u, 0x00780304u);
            // The plate drawer only tests this for non-zero, so -1 and 1 both choose the lower
            // rows; the sign tells the end of this function whether to undo the scissor.
            clip = -1;
        } else {
            clip = 1;
        }
    }
    if ((state & plate::highlighted) != 0 && (forced || (variant & 0x30u) == 0x20u)) {
        // Picks a row of the frame table. Variant bits 0xE0 pass the 0x20 test and have 0x40 and
        // 0x80 set, giving 0x1A, 208 bytes into the table of 8-byte rows.
        std::uint32_t f = 0x19;
        if (!forced && (variant & 0x40u) != 0) {
            f = (variant & 0x80u) != 0 ? 0x1Au : 0x1Bu;
        }
        const std::uint32_t r = tvn2::menu::frame_box_table + 8u * f;
        selection_frame(rdram, ctx, dl, temp, box, lh(rdram, r), lh(rdram, r + 2), lh(rdram, r + 4), lh(rdram, r + 6),
                        pulse_direction(rdram));
    }
    {
        // Words 4 to 8 land at sp+16 to sp+35, inside the 0x28 bytes opened here. They must be set
        // after this frame opens, since the callee reads them relative to the current stack
        // pointer.
        StackFrame args(ctx, 0x28);
        set_stack_arg(rdram, ctx, 4, backdrop);
        set_stack_arg(rdram, ctx, 5, strip);
        set_stack_arg(rdram, ctx, 6, 0);
        set_stack_arg(rdram, ctx, 7, 0);
        set_stack_arg(rdram, ctx, 8, u32(clip));
        dl.nested(
            [&](std::uint32_t w) { call(rdram, ctx, func_80135F34, w, n, Layout::of(rdram, n).address(), state); });
    }
    // Restores 480 by 240 (0x3C0 / 4), or later drawing would stay cut to the band.
    if (clip < 0) {
        dl.pipe_sync();
        dl.append(0xED000000u, 0x007803C0u);
    }
    dl.store();
}
