// Sub-overlay B: the ten-row list (kind 0x64). A gradient backdrop, the list's header band, the
// cursor bar on the marked row and each row's texts by its row code; a list the shell does not
// count as available is a darkened gradient only.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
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

// Builds one display list through a single DlCursor, back to front: shaded quad, backdrop texture,
// header band, bar, then the row texts. The list index picks the backdrop key, the header band
// argument and the block of row codes, while the node supplies the marked row, alpha and layout.
// Two coordinate pairs in the stack frame are shared scratch: each draw refills them, and
// shift_pairs alters them in place, so no draw may count on the previous values.
constexpr std::uint32_t band_image = 25u;
constexpr std::uint32_t bar_image = 90u;
constexpr std::int32_t row_pitch = 12;

} // namespace

// Ten-row list (kind 0x64; a0 cursor word, a1 node, a2 variant: list W = variant & 3).
// @size 0x8B0
void func_801344E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t w = reg32(ctx->r6) & 3u;
    // Masking leaves 0 to 15 but there are ten rows: for 10 to 15 the bar is still placed, at 12 *
    // k, and no row matches it in the loop.
    const std::int32_t k = lhu(rdram, n + node::parameter) & 0x0F;
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    // The pairs live in guest memory because func_8012CEB4 takes their addresses and reads two
    // words from each.
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    const std::uint32_t d = pulse_direction(rdram);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    if (!vertex_room(rdram, 4)) {
        // This exit skips dl.store(), unlike the other two.
        return;
    }
    const std::uint32_t v = take_vertices(rdram, 4);
    dl.append(vtx_command(4, 4), physical_of(rdram, ctx, v));
    // Vertex texture coordinates carry five fraction bits, hence the shift from whole texels.
    const std::int32_t s1 = p.s(7) << 5, t1 = p.t(7) << 5;
    put_vertex(rdram, v, p.x(4), p.y(4), 0, 0);
    put_vertex(rdram, v + 16, p.x(7), p.y(4), s1, 0);
    put_vertex(rdram, v + 32, p.x(4), p.y(7), 0, t1);
    put_vertex(rdram, v + 48, p.x(7), p.y(7), s1, t1);
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Corners 0 and 3 are white, 1 and 2 black, all opaque; the fade comes from the primitive
        // alpha set below.
        put_colour(rdram, v + 16 * i, i == 0 || i == 3 ? 0xFFFFFFFFu : 0x000000FFu);
    }
    // With a count of 2, lists 2 and 3 end here at a quarter of the node's alpha, 255 giving 63.
    if (s32(w) >= s32(lw(rdram, frontend::shell_pad_count))) {
        dl.append(combine_shade_w0, combine_shade_w1);
        dl.pipe_sync();
        dl.append(set_prim, alpha / 4);
        dl.append(upper_quad_w0, upper_quad_w1);
        dl.store();
        return;
    }
    dl.append(combine_texture_w0, combine_texture_w1);
    // When no texture loads, the backdrop quad is left out and the rest is still drawn.
    if (load_texture(rdram, ctx, dl, lhu(rdram, dr::slot_backdrop_keys + 2u * w)) != 0) {
        dl.pipe_sync();
        dl.append(set_prim, alpha / 2);
        dl.append(upper_quad_w0, upper_quad_w1);
    }
    dl.pipe_sync();
    dl.append(set_prim, alpha);
    dl.nested([&](std::uint32_t cw) { call(rdram, ctx, func_800F2298, cw, 16u * (w + 1u), 16, band_image); });
    pool_quad(rdram, ctx, dl, p.x(0), p.x(3), p.y(0), p.y(3), 0, p.s(3) << 5, 0, p.t(3) << 5);
    load_texture(rdram, ctx, dl, bar_image);
    put_pair(rdram, xs, p.x(8), p.x(13));
    put_pair(rdram, ys, p.y(8) + row_pitch * k, p.y(13) + row_pitch * k);
    shift_pairs(rdram, ctx, d, xs, ys);
    pool_quad_over(rdram, ctx, dl, xs, ys, 0, 0xC00, 0, 0x200);
    detail::text_palette(rdram, ctx, dl);
    for (std::int32_t i = 0; i < 10; ++i) {
        // Each list owns 32 bytes, of which ten halfwords are read: list 1, row 3 is at offset 38.
        const std::uint32_t e = lhu(rdram, row_halves + 32u * w + 2u * u32(i));
        const std::uint32_t h = e >> 4, l = e & 0x0Fu;
        const std::int32_t dy = row_pitch * i;
        // Code 0x25 (37) gives h = 2 and l = 5, so two texts; 0x1F (31) gives h = 1 and one text
        // across the full width, with l unused.
        if (e > 31) {
            const std::uint32_t main = call(rdram, ctx, func_800E9EB8, lhu(rdram, dr::ten_row::main_messages + 2u * h),
                                            lhu(rdram, dr::ten_row::main_flags + 2u * l) | 0x8030u);
            if (main != 0) {
                put_pair(rdram, xs, p.x(8), p.x(12));
                put_pair(rdram, ys, p.y(8) + dy, p.y(12) + dy);
                // Texts wider than 96 are squeezed into the box; narrower ones keep their scale.
                dl.nested([&](std::uint32_t cw) { call6(rdram, ctx, func_8012CEB4, cw, main, xs, ys, 0, 96); });
            }
            const std::uint32_t side =
                call(rdram, ctx, func_800E9EB8, lhu(rdram, dr::ten_row::side_messages + 2u * l), 0x0030);
            if (side != 0) {
                put_pair(rdram, xs, p.x(9), p.x(13));
                put_pair(rdram, ys, p.y(9) + dy, p.y(13) + dy);
                // Only the side text follows the bar's shift here; the main text stays put even on
                // the marked row.
                if (i == k) {
                    shift_pairs(rdram, ctx, d, xs, ys);
                }
                dl.nested([&](std::uint32_t cw) { call6(rdram, ctx, func_8012CEB4, cw, side, xs, ys, 0, 16); });
            }
        } else {
            const std::uint32_t text =
                call(rdram, ctx, func_800E9EB8, lhu(rdram, dr::ten_row::main_messages + 2u * h), 0x8020);
            if (text != 0) {
                put_pair(rdram, xs, p.x(8), p.x(13));
                put_pair(rdram, ys, p.y(8) + dy, p.y(13) + dy);
                if (i == k) {
                    shift_pairs(rdram, ctx, d, xs, ys);
                }
                text_in_box(rdram, ctx, dl, text, xs, ys, 120);
            }
        }
    }
    dl.store();
}
