// Sub-overlay B: the picture mesh (kind 0x0B). Picture 21, 320 x 240 palette indexes, drawn as
// 5 x 10 quads over 11 rows of six vertices, each quad loading its own tile of the picture with a
// one-texel margin, so no load passes the texture memory.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t picture = 21u;
constexpr std::int32_t width = 320, height = 240;
constexpr std::uint32_t row_vertices = 6u;

// G_QUAD of triangles (a, b, c) and (d, e, f), slot numbers doubled.
DlCursor& quad(DlCursor& dl, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t e,
               std::uint32_t f) {
    dl.append(0x07000000u | (2u * a) << 16 | (2u * b) << 8 | 2u * c, (2u * d) << 16 | (2u * e) << 8 | 2u * f);
    return dl;
}

} // namespace

// Picture mesh (kind 0x0B; a0 cursor word): picture 21 over the mesh scaled by the section's
// constant, then the end of the list (the end alone without the picture).
// @size 0x4AC
void func_80142848(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    StackFrame frame(ctx, 0x48);
    const std::uint32_t pixels_word = frame.at(0x38), palette_word = frame.at(0x3C);
    DlCursor dl(rdram, word);
    if (call(rdram, ctx, func_800F1ED8, picture, pixels_word, palette_word) != 0 &&
        pool_room(rdram, 11u * row_vertices)) {
        const std::uint32_t pixels = lw(rdram, pixels_word);
        dl.append(combine_texture_w0, combine_texture_w1);
        dl.append(0xE2001E01u, 0);
        dl.append(0xFD100000u, lw(rdram, palette_word) ^ 0x80000000u);
        dl.tile_sync();
        dl.append(0xF5000100u, 0x07000000u);
        dl.load_sync();
        dl.append(0xF0000000u, 0x073FC000u);
        dl.pipe_sync();
        const double s = ldf(rdram, drawers::list_layout::mesh_scale);
        for (std::int32_t r = 0; r <= 10; ++r) {
            const bool even = r % 2 == 0;
            const std::uint32_t v = take_vertices(rdram, row_vertices);
            dl.append(even ? vtx_command(6, 0) : vtx_command(6, 6), physical_of(rdram, ctx, v));
            for (std::int32_t k = 0; k < 6; ++k) {
                put_vertex(rdram, v + vertex_bytes * u32(k), trunc_s32(static_cast<double>(-160 + 64 * k) * s),
                           trunc_s32(static_cast<double>(24 * r - 104) * s), k * 2048, r * 768);
            }
            if (r == 0) {
                continue;
            }
            for (std::uint32_t c = 0; c < 5; ++c) {
                const std::int32_t s0 = std::max(64 * s32(c) - 1, 0), t0 = std::max(24 * r - 25, 0);
                const std::int32_t s1 = std::min(64 * s32(c) + 65, width - 1), t1 = std::min(24 * r + 1, height - 1);
                dl.nested([&](std::uint32_t w) {
                    StackFrame out(ctx, 0x28);
                    for (const auto& [i, value] : {std::pair{4, height}, {5, s0}, {6, t0}, {7, s1}, {8, t1}}) {
                        set_stack_arg(rdram, ctx, i, u32(value));
                    }
                    call(rdram, ctx, func_800F2C58, w, pixels, 1, u32(width));
                });
                if (even) {
                    quad(dl, 6 + c, 7 + c, 1 + c, 6 + c, 1 + c, c);
                } else {
                    quad(dl, c, 1 + c, 7 + c, c, 7 + c, 6 + c);
                }
            }
        }
    }
    dl.append(end_list, 0);
    dl.store();
}
