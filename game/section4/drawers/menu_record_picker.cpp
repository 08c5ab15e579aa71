// Sub-overlay B: the record picker (kind 0x7A). A six-point backdrop with the page's title, one
// page of 8 saved-record names (16 special glyphs in two columns), the selected item dimmed and
// the highlighted one framed, shifted and drawn again on top.
#include "menu_drawer_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_records.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

// Item 0 sits one pitch below the title, so this also spaces the list from its heading.
constexpr std::int32_t item_pitch = 14;

// v picks the backdrop texture, the title message and the first item, while limit is passed on to
// text_in_box. func_801318FC fills the fields by position, so their order matters.
struct Page {
    std::uint32_t v;
    bool two_columns;
    std::int32_t n, limit;
};

// The key of item m's text: a special glyph (two columns) or a saved record's name, message
// 0xF1A6 for an empty name; 0 for a record outside guest memory.
std::uint32_t item_key(std::uint8_t* rdram, GuestContext* ctx, const Page& pg, std::int32_t m) {
    if (pg.two_columns) {
        // The codes jump after the first sixteen: m = 15 gives 0xC10, m = 16 gives 0xD01.
        return call(rdram, ctx, func_80009B10, u32(m) + (m < 16 ? 0xC01u : 0xCF1u), 0);
    }
    const std::uint32_t name = fesave::group_table + user_record_bytes * u32(m) + saved_record::name;
    // Tested before the first byte is read; the 0 makes item_text draw nothing.
    if (!readable(name, 1)) {
        return 0;
    }
    return lbu(rdram, name) != 0 ? name : call(rdram, ctx, func_800E9EE8, 0xF1A6u);
}

// Item i's box into the pairs.
void item_box(std::uint8_t* rdram, const Layout& p, const Page& pg, std::int32_t i, std::uint32_t xs,
              std::uint32_t ys) {
    // Items 8-15 restart at the top of the right column, so item 10 lands in row 2.
    const std::int32_t r = pg.two_columns ? (i & 7) : i;
    std::int32_t x0 = p.x(0), x1 = p.x(3);
    // The columns meet at x = 0: the left one starts at p.x(0), the right one ends at p.x(3).
    if (pg.two_columns) {
        if (i < 8) {
            x1 = 0;
        } else {
            x0 = 0;
        }
    }
    put_pair(rdram, xs, x0, x1);
    // Row 2 lies 14 * 3 = 42 below the title's own y range.
    const std::int32_t dy = dr::mul_s32(item_pitch, dr::add_s32(r, 1));
    put_pair(rdram, ys, dr::add_s32(p.y(0), dy), dr::add_s32(p.y(3), dy));
}

// Draws item m's text in the given box and narrows xs in place, so a caller must draw anything of
// full width first and rebuild the box for the next item.
void item_text(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, const Page& pg, std::int32_t m, std::uint32_t xs,
               std::uint32_t ys) {
    const std::uint32_t key = item_key(rdram, ctx, pg, m);
    const std::uint32_t image = key == 0 ? 0u : call(rdram, ctx, func_800F0C80, key, 0x30);
    if (image == 0) {
        return;
    }
    put_pair(rdram, xs, pair_a(rdram, xs) + 4, pair_b(rdram, xs) - 4);
    text_in_box(rdram, ctx, dl, image, xs, ys, pg.limit);
}

} // namespace

// Record picker (kind 0x7A; a0 cursor word, a1 node, a2 variant: page & 7, bit 7 two columns).
// @size 0xA0C
void func_801318FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::uint32_t variant = reg32(ctx->r6) & 0xFFu;
    const bool two = (variant & 0x80u) != 0;
    const Page pg{variant & 7u, two, two ? 16 : 8, two ? 64 : 128};
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    // A row within the page, compared with i. A nonzero grey byte gives -1, which matches no i and
    // skips the final redraw.
    const std::int32_t h = lbu(rdram, n + node::grey) == 0 ? s32(lw(rdram, transfer::row_word)) : -1;
    // Counted across pages and compared with m, so the dimmed item shows only on its own page.
    const std::int32_t selected = s32(lw(rdram, transfer::picked_word));
    const std::uint32_t d = u32(lh(rdram, n + node::direction));
    StackFrame frame(ctx, 0x58);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28), temp = frame.at(0x30), box = frame.at(0x38);
    DlCursor dl(rdram, word);
    // Nothing is appended yet, so returning without a store drops the whole panel, not part of it.
    if (!vertex_room(rdram, 6)) {
        return;
    }
    const std::uint32_t v = take_vertices(rdram, 6);
    dl.append(vtx_command(6, 0), physical_of(rdram, ctx, v));
    for (std::uint32_t k = 0; k < 6; ++k) {
        put_vertex(rdram, v + vertex_bytes * k, p.x(k), p.y(k), p.s(k) << 5, p.t(k) << 5);
        put_colour(rdram, v + vertex_bytes * k, 0x000000FFu);
    }
    dl.append(combine_texture_w0, combine_texture_w1);
    dl.append(set_prim, alpha);
    load_texture(rdram, ctx, dl, lhu(rdram, dr::tile_keys + 2u * pg.v));
    // Slot numbers are doubled: triangles 0, 1, 5 and 0, 5, 4.
    dl.append(0x0700020Au, 0x00000A08u);
    dl.append(textured_quad_w0, textured_quad_w1);
    detail::text_palette(rdram, ctx, dl);
    put_pair(rdram, xs, p.x(0), p.x(3));
    put_pair(rdram, ys, p.y(0), p.y(3));
    text_in_box(rdram, ctx, dl, call(rdram, ctx, func_800E9EB8, 0xF1A1u + pg.v, 0x8020), xs, ys, 160);
    // Page 3 starts at item 24 in one column, at 48 in two.
    const std::int32_t first = s32(pg.v) * pg.n;
    // Plates come first and texts second, so texture and palette are set up once per pass instead
    // of once per item.
    for (std::uint32_t pass = 0; pass < 2; ++pass) {
        dl.pipe_sync();
        const std::uint32_t pass_colour = pass == 0 ? half_bright | alpha : alpha;
        if (pass == 0) {
            load_texture(rdram, ctx, dl, template_plate);
        } else {
            detail::text_palette(rdram, ctx, dl);
        }
        dl.append(set_prim, pass_colour);
        for (std::int32_t i = 0; i < pg.n; ++i) {
            const std::int32_t m = first + i;
            const bool marked = m == selected || i == h;
            // Selection wins over the highlight, so an item that is both is dimmed in these
            // passes.
            if (m == selected) {
                dl.append(set_prim, alpha / 2);
            } else if (i == h) {
                dl.append(set_prim, alpha);
            }
            item_box(rdram, p, pg, i, xs, ys);
            if (pass == 0) {
                pool_quad_over(rdram, ctx, dl, xs, ys, 0, 0x800, 0, 0x200);
            } else {
                item_text(rdram, ctx, dl, pg, m, xs, ys);
            }
            // The primitive colour persists in the list; without this the dimming would spread to
            // the following items.
            if (marked) {
                dl.append(set_prim, pass_colour);
            }
        }
    }
    if (h >= 0) {
        // The pairs still hold the last item's box, possibly narrowed by item_text.
        item_box(rdram, p, pg, h, xs, ys);
        // The edges are read before shift_pairs changes the pairs, so the frame gets the unshifted
        // box.
        selection_frame(rdram, ctx, dl, temp, box, pair_a(rdram, ys), pair_b(rdram, ys), pair_a(rdram, xs),
                        pair_b(rdram, xs), d);
        shift_pairs(rdram, ctx, d, xs, ys);
        // Must precede item_text, whose narrowing of xs would shrink the plate.
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, template_plate, xs, ys); });
        detail::text_palette(rdram, ctx, dl);
        item_text(rdram, ctx, dl, pg, dr::add_s32(first, h), xs, ys);
    }
    dl.store();
}
