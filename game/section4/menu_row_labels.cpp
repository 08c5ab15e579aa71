// Sub-overlay B: the row labels (kind 0x74). Ten shaded bars 12 apart with the labels of messages
// 0xF138-0xF141 on them, beside the rows of the slot cards.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

// Row labels (kind 0x74; a0 cursor word, a1 node).
// @size 0x2F8
void func_801308E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    // The bars are drawn at 96/256 of the node's alpha, in whole numbers: 255 gives 95 and 128
    // gives 48. The labels later use the unscaled alpha.
    dl.append(set_prim, alpha * 96u / 256u);
    dl.append(combine_shade_w0, combine_shade_w1);
    for (std::int32_t r = 0; r < 10; ++r) {
        // Room is checked before the four vertices are taken. When the pool is short, the
        // remaining bars are dropped and reported, but the label loop below still runs for all ten
        // rows.
        if (!pool_room(rdram, 4)) {
            report_drop(Drop::vertices);
            break;
        }
        // Both edges move by the same 12 per row, so a bar's height comes from the layout alone.
        // Row 0 lies 60 above the layout's own position and row 9 lies 48 below it (-60 + 108).
        const std::int32_t y0 = p.y(0) - 60 + 12 * r, y1 = p.y(2) - 60 + 12 * r;
        const std::uint32_t v = take_vertices(rdram, 4);
        dl.append(vtx_command(4, 0), physical_of(rdram, ctx, v));
        const std::int32_t corners[4][2] = {{p.x(0), y0}, {p.x(2), y0}, {p.x(0), y1}, {p.x(2), y1}};
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::uint32_t at = v + vertex_bytes * i;
            sh(rdram, at, static_cast<std::uint16_t>(corners[i][0]));
            sh(rdram, at + 2, static_cast<std::uint16_t>(corners[i][1]));
            sh(rdram, at + 4, 0);
            // Corners 0 and 3 are diagonal to each other, so the shade runs across the bar between
            // 0xFFFFFFFF and 0x000000FF.
            put_colour(rdram, at, i == 0 || i == 3 ? 0xFFFFFFFFu : 0x000000FFu);
        }
        dl.append(textured_quad_w0, textured_quad_w1);
    }
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    dl.append(set_prim, alpha);
    for (std::int32_t r = 0; r < 10; ++r) {
        std::uint32_t image = 0;
        dl.nested([&](std::uint32_t w) { image = call(rdram, ctx, func_800E9E64, w, 0xF138u + u32(r), 0x30); });
        // A row without an image is left blank. The others keep their places, because y follows
        // from r and not from a count of drawn labels.
        if (image == 0) {
            continue;
        }
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(0) - 60 + 12 * r, p.y(1) - 60 + 12 * r);
        dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012CEB4, w, image, xs, ys, 4, 80); });
    }
    dl.store();
}
