// Sub-overlay B: the name tiles (kind 0x32). A three-piece plate from the 128-texel strip of asset
// 0x46 with a NameTable name on it: one tile, or a grid of two columns that opens with the node's
// level and frames the selected tile at rest.
//
// NameTable has 17 entries: an entry number past them (a single tile's variant reaches 31, the
// grid's index list is outside input) shows no name. A grid whose first column is empty places
// the selected tile at the first place. Tiles stop where the vertex pool ends.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

constexpr std::uint32_t strip = 0x46u;
// What one tile may take from the pool: the plate piece and a name of up to eight stripes.
constexpr std::uint32_t tile_vertices = 4u + 18u;

double constant(const std::uint8_t* rdram, std::uint32_t k) {
    return ldf(rdram, dr::name_tile::grid_constants + 8u * k);
}

// The tile body: func_8012F264 with its stack words.
void tile(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, std::uint32_t d, std::uint32_t entry,
          std::int32_t dx, std::int32_t dy) {
    dl.nested([&](std::uint32_t w) { call6(rdram, ctx, func_8012F264, w, n, d, entry, u32(dx), u32(dy)); });
}

} // namespace

namespace tvn2::menu::detail {

// The name text of NameTable entry e, 0 for an entry past the table.
std::uint32_t name_table_text(std::uint32_t e) {
    return e < character_group_count ? character_group_table + character_group_bytes * e + group_name : 0u;
}

} // namespace tvn2::menu::detail

// Tile body (a0 cursor word, a1 node, a2 direction, a3 NameTable entry, sp+16 dx, sp+20 dy): the
// middle plate piece with the texture loaded before, then the entry's name centred on it.
// @size 0x2B8
void func_8012F264(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t d = reg32(ctx->r6);
    const std::uint32_t entry = reg32(ctx->r7);
    const std::int32_t dx = s32(arg(rdram, ctx, 4)), dy = s32(arg(rdram, ctx, 5));
    const Layout p = Layout::of(rdram, n);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    put_pair(rdram, xs, dr::add_s32(p.x(1), dx), dr::add_s32(p.x(2), dx));
    put_pair(rdram, ys, dr::add_s32(p.y(2), dy), dr::add_s32(p.y(1), dy));
    shift_pairs(rdram, ctx, d, xs, ys);
    pool_quad_over(rdram, ctx, dl, xs, ys, 0x1E0, 0xDE0, 0, 0x1E0);
    const std::uint32_t key = name_table_text(entry);
    const std::uint32_t image = key == 0 ? 0u : call(rdram, ctx, func_800F0C80, key, 0x8030);
    if (image != 0) {
        put_pair(rdram, xs, dr::add_s32(p.x(4), dx), dr::add_s32(p.x(5), dx));
        put_pair(rdram, ys, dr::add_s32(p.y(4), dy), dr::add_s32(p.y(5), dy));
        detail::text_palette(rdram, ctx, dl);
        dl.append(set_prim, lbu(rdram, n + node::alpha));
        text_in_box(rdram, ctx, dl, image, xs, ys, 0xA0, 4);
    }
    dl.store();
}

// Name tiles (kind 0x32): variant bit 7 clear, the single tile of NameTable entry (variant &
// 0x1F); set, the grid of +0x74 and +0x76 items in two columns, the others at half brightness
// and the selected item (+0x7A) last, framed at rest.
// @size 0x690
void func_8012F51C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t v = reg32(ctx->r6) & 0xFFu;
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x58);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28), temp = frame.at(0x30), box = frame.at(0x38);
    DlCursor dl(rdram, word);
    dl.append(combine_texture_w0, combine_texture_w1);
    std::uint32_t entry = 0;
    std::int32_t dx = 0, dy = 0;
    if ((v & 0x80u) == 0) {
        dl.append(set_prim, alpha);
        load_texture(rdram, ctx, dl, strip);
        const std::uint32_t d = pulse_direction(rdram);
        put_pair(rdram, xs, p.x(0), p.x(1));
        put_pair(rdram, ys, p.y(0), p.y(1));
        shift_pairs(rdram, ctx, d, xs, ys);
        pool_quad_over(rdram, ctx, dl, xs, ys, 0, 0x1E0, 0, 0x1E0);
        put_pair(rdram, xs, p.x(2), p.x(3));
        put_pair(rdram, ys, p.y(2), p.y(3));
        shift_pairs(rdram, ctx, d, xs, ys);
        pool_quad_over(rdram, ctx, dl, xs, ys, 0xDE0, 0xFE0, 0, 0x1E0);
        entry = v & 0x1Fu;
    } else {
        const std::int32_t level = lh(rdram, n + node::opening);
        const double s = dr::opening_scale(level);
        const std::int32_t count0 = lh(rdram, n + node::first);
        const std::int32_t counts[2] = {count0, lh(rdram, n + node::count)};
        const std::int32_t selected = lh(rdram, n + node::index);
        bool room = true;
        for (std::int32_t c = 0; c < 2 && room; ++c) {
            for (std::int32_t r = 0; r < counts[c]; ++r) {
                const std::int32_t m = dr::mul_s32(count0, c) + r;
                if (m == selected) {
                    continue;
                }
                if (!vertex_room(rdram, tile_vertices)) {
                    room = false;
                    break;
                }
                dl.append(set_prim, half_bright | alpha);
                load_texture(rdram, ctx, dl, strip);
                tile(rdram, ctx, dl, n, 0, lhu(rdram, row_halves + 2u * u32(m)),
                     trunc_s32(c * (constant(rdram, 1) * s) * constant(rdram, 0)),
                     trunc_s32(r * (constant(rdram, 2) * s) * constant(rdram, 0)));
            }
        }
        // An empty first column has no rows to divide the selection into: its first place.
        const std::int32_t q = count0 == 0 ? 0 : dr::trunc_div(selected, count0);
        const std::int32_t m = count0 == 0 ? 0 : selected - dr::mul_s32(q, count0);
        dx = trunc_s32(constant(rdram, 5) * (q * (constant(rdram, 3) * s)));
        dy = trunc_s32(constant(rdram, 5) * (constant(rdram, 4) * s) * m);
        entry = lhu(rdram, row_halves + 2u * u32(selected));
        if (level == 0) {
            selection_frame(rdram, ctx, dl, temp, box, dr::add_s32(p.y(2), dy), dr::add_s32(p.y(1), dy),
                            dr::add_s32(p.x(1), dx), dr::add_s32(p.x(2), dx), u32(lh(rdram, n + node::direction)));
        }
    }
    dl.append(set_prim, grey_prim(lbu(rdram, n + node::grey), alpha));
    load_texture(rdram, ctx, dl, strip);
    tile(rdram, ctx, dl, n, u32(lh(rdram, n + node::direction)), entry, dx, dy);
    dl.store();
}
