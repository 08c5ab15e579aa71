// What the node drawers of the menu's second part share: the node's layout points, the coordinate
// pairs they pass by address, the textured quad from the vertex pool (and one of four freely
// placed pool vertices), the text image fitted into a box, the selection frame, the bits of the
// member plates' state and the calls that take words on the stack.
//
// Layout points outside guest memory read as 0; a quad the vertex pool has no room for is left
// out, so a drawer never writes past the pool.
#pragma once

#include "../menu_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu_drawers.h"

#include <array>
#include <cstdint>

namespace tvn2::menu::detail {

using tvn2::frontend::DlCursor;

inline constexpr std::uint32_t textured_quad_w0 = tvn2::frontend::quad_w0;
inline constexpr std::uint32_t textured_quad_w1 = tvn2::frontend::quad_w1;
inline constexpr std::uint32_t upper_quad_w0 = 0x07080A0Eu; // slots 4-7
inline constexpr std::uint32_t upper_quad_w1 = 0x00080E0Cu;
inline constexpr std::uint32_t set_prim = 0xFA000000u;
inline constexpr std::uint32_t half_bright = 0x80808000u;
// The image key of the template plate, the tile plates' middle piece.
inline constexpr std::uint32_t template_plate = 0x32u;
// The side of a cell of the member strip and the pair grid.
inline constexpr std::int32_t cell_pitch = 14;
inline constexpr std::uint32_t perspective_w0 = 0xE3000C00u;
inline constexpr std::uint32_t perspective_w1 = 0x00080000u;

// The layout of node n (word +4 of its NodeDisplayRecord), or one given by address.
class Layout {
public:
    Layout(const std::uint8_t* rdram, std::uint32_t n, bool of_node);
    static Layout of(const std::uint8_t* rdram, std::uint32_t n) { return Layout(rdram, n, true); }
    static Layout at(const std::uint8_t* rdram, std::uint32_t address) { return Layout(rdram, address, false); }

    std::uint32_t address() const { return address_; }
    std::int32_t x(std::uint32_t k) const { return field(k, layout_point::x); }
    std::int32_t y(std::uint32_t k) const { return field(k, layout_point::y); }
    std::int32_t s(std::uint32_t k) const { return field(k, layout_point::s); }
    std::int32_t t(std::uint32_t k) const { return field(k, layout_point::t); }

private:
    std::int32_t field(std::uint32_t k, std::uint32_t off) const;
    const std::uint8_t* rdram_;
    std::uint32_t address_ = 0;
};

// The primitive colour (g, g, g, a).
inline constexpr std::uint32_t grey_prim(std::uint32_t g, std::uint32_t a) {
    return (g & 0xFFu) << 24 | (g & 0xFFu) << 16 | (g & 0xFFu) << 8 | (a & 0xFFu);
}

// A pair of words {a, b} in a drawer's frame.
inline void put_pair(std::uint8_t* rdram, std::uint32_t at, std::int32_t a, std::int32_t b) {
    sw(rdram, at, u32(a));
    sw(rdram, at + 4, u32(b));
}
inline std::int32_t pair_a(const std::uint8_t* rdram, std::uint32_t at) {
    return s32(lw(rdram, at));
}
inline std::int32_t pair_b(const std::uint8_t* rdram, std::uint32_t at) {
    return s32(lw(rdram, at + 4));
}

// The quad from the pool: G_VTX of four vertices (x0, y0), (x1, y0), (x0, y1), (x1, y1) with S
// s0..s1 and T t0..t1, then G_QUAD. Nothing when the pool has no room.
void pool_quad(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::int32_t x0, std::int32_t x1, std::int32_t y0,
               std::int32_t y1, std::int32_t s0, std::int32_t s1, std::int32_t t0, std::int32_t t1);
// The same over the pairs at xs and ys.
void pool_quad_over(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t xs, std::uint32_t ys,
                    std::int32_t s0, std::int32_t s1, std::int32_t t0, std::int32_t t1);

// A quad of four coloured vertices (x0, y0), (x1, y0), (x0, y1), (x1, y1) from the pool, in that
// order of `rgba`, texture coordinates untouched; nothing when the pool has no room.
void colour_quad(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::int32_t x0, std::int32_t x1,
                 std::int32_t y0, std::int32_t y1, const std::uint32_t (&rgba)[4]);

// Calls with stack words 5 and 6 (sp+16, sp+20).
std::uint32_t call6(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, std::uint32_t a0, std::uint32_t a1,
                    std::uint32_t a2, std::uint32_t a3, std::uint32_t a4, std::uint32_t a5);

// The direction of this frame's pulse offsets (OffsetDirectionHalf, counted up every frame).
inline std::uint32_t pulse_direction(const std::uint8_t* rdram) {
    return u32(lh(rdram, frontend::offset_direction));
}

// The texture load of image `key` at the cursor: the image record or 0.
std::uint32_t load_texture(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t key);
// The text palette and 2D state; refused, with nothing appended, where the display-list bound in
// force leaves no room for it.
void text_palette(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl);
// Shifts the pairs at xs and ys by direction d.
void shift_pairs(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t d, std::uint32_t xs, std::uint32_t ys);

// A text image fitted into the box of the pairs at xs and ys with the limit m (centred, or kept
// to the right end), drawn from vertex slot `slot`; nothing for a missing image. The pairs keep
// the fitted box.
void text_in_box(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t image, std::uint32_t xs,
                 std::uint32_t ys, std::int32_t m, std::uint32_t slot = 0, bool right = false);

// The selection frame around {top, bottom, left, right} with direction d, drawn through the
// frame's own cursor word `temp` and four words at `box` (both in the drawer's frame): nothing
// when the frame's texture is missing or the vertex pool has no room for its 16 vertices.
void selection_frame(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t temp, std::uint32_t box,
                     std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right, std::uint32_t d);

// The wide-image cells of entries first .. first + n - 1 over the box, each showing the middle
// 2h texels of its image and its mirror.
void wide_cells(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word, std::uint32_t xs, std::uint32_t ys,
                std::uint32_t first, std::uint32_t n, std::int32_t h);

// The plate state word of the member plate routine.
namespace plate {
inline constexpr std::uint32_t member_mask = 0x000Fu;
inline constexpr std::uint32_t no_pictures = 0x0010u;
inline constexpr std::uint32_t second_picture = 0x0040u;
inline constexpr std::uint32_t second_column = 0x0080u;
inline constexpr std::uint32_t highlighted = 0x0100u;
inline constexpr std::uint32_t greyed = 0x0200u;
inline constexpr std::uint32_t dimmed = 0x0400u;
// The plates hidden (a bracket's state set): the member plate at a point draws nothing, the
// member plate its backdrop alone.
inline constexpr std::uint32_t hidden = 0x0800u;
} // namespace plate

// One vertex of a pool quad: position and texture coordinates (S10.5).
struct QuadVertex {
    std::int32_t x, y, s, t;
};
// G_VTX of the four vertices in slots 0-3 and G_QUAD over them; nothing when the pool has no room.
void pool_vertices_quad(std::uint8_t* rdram, GuestContext* ctx, frontend::DlCursor& dl,
                        const std::array<QuadVertex, 4>& v);

} // namespace tvn2::menu::detail

namespace tvn2::menu::detail {

// The rows of a list visit around cursor row c over N visible rows, with loop length L: each row
// inside 0 .. N - 1, the cursor row last.
template <typename Fn> void visit_rows(std::int32_t n_rows, std::int32_t c, std::int32_t length, Fn&& fn) {
    for (std::int32_t n = length; n >= 1; --n) {
        const std::int32_t row = drawers::visited_row(c, n);
        if (row >= 0 && row < n_rows) {
            fn(row);
        }
    }
}

// The bar of a row-bar list's row at offset y: image `key` stretched over P[2]..P[3] moved down by
// y through the pairs at xs and ys; the cursor row moved by the node's direction at the colour in
// force, any other row at half brightness with the node's alpha restored after it; then the text
// palette for the row's content.
void row_bar_image(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t n, const Layout& p,
                   std::uint32_t xs, std::uint32_t ys, std::int32_t y, std::uint32_t key, bool cursor_row);

// The choice entry of variant v (its title message and count) and the address of its choice record
// on page `page`; a variant past the 26 entries has an all-zero entry.
struct Choice {
    std::uint32_t title, record;
    std::int32_t count;
};
Choice choice_of(const std::uint8_t* rdram, std::uint32_t v, std::int32_t page);

// The first of the `count` 6-byte choice items at `items` whose id is `id`, else the first item;
// the search stops at the end of guest memory.
std::uint32_t choice_item(const std::uint8_t* rdram, std::uint32_t items, std::uint32_t count, std::uint32_t id);

// The stack frame of the list and value-cell drawers: the cursor frame's own cursor word and its
// box, then the x and y pairs of the rows.
namespace list_frame {
inline constexpr std::uint32_t temp_at = 0x20u;
inline constexpr std::uint32_t box_at = 0x28u;
inline constexpr std::uint32_t xs_at = 0x38u;
inline constexpr std::uint32_t ys_at = 0x40u;
inline constexpr std::uint32_t frame_bytes = 0x48u;
} // namespace list_frame

// The cursor frame of a list row at offset y, its box from the four s16 at `table`.
void list_cursor_frame(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t temp, std::uint32_t box,
                       std::uint32_t table, std::int32_t y, std::uint32_t n);

} // namespace tvn2::menu::detail

namespace tvn2::menu::detail {

// The name text of NameTable entry e (its 17 entries), 0 for an entry past the table.
std::uint32_t name_table_text(std::uint32_t e);

} // namespace tvn2::menu::detail
