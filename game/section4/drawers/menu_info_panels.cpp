// Sub-overlay B: the information panels (kinds 0x6D and 0x6B). A backdrop panel that grows with
// the node's opening level and on it rows of message images, numbers and glyphs read from the
// match information records: for kind 0x6D a table of figures (0x6D00), three rows of characters
// (0x6D01), two paragraphs (0x6D03) or the panel alone; for kind 0x6B the description of one item.
// The rows of a 0x6D panel slide apart as it opens.
//
// An image key is an address (a text or a glyph-cache entry) when negative, a message id when its
// bits 12-15 are all set and a number otherwise. The item number is a byte of the records: one
// past the 44 items of the attribute table counts as no item.
#include "menu_drawer_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/progress_record.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
namespace dr = tvn2::menu::drawers;

namespace {

// Placement bits of an image in a box: none, or the text boxes' own.
constexpr std::uint32_t none = 0u;
namespace tb = dr::text_box;

// Match information shown (main segment).
// Section data.
constexpr std::uint32_t item_count = 44u;

constexpr std::uint32_t info_panel_key = 51u;
constexpr std::uint32_t item_panel_key = 28u;

inline bool message_key(std::uint32_t key) {
    return s32(key) >= 0 && (key & 0xF000u) == 0xF000u;
}

// Image in a box: the image of `key` (load flags f | 0x30) over layout point k to k + 1 (reference
// width the s of point k + 1) and the pair at ys, placed by `placement`.
void box_image(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word, std::uint32_t key, std::uint32_t f,
               const Layout& p, std::uint32_t k, std::uint32_t ys, std::uint32_t placement) {
    StackFrame out(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, ys);
    set_stack_arg(rdram, ctx, 5, placement);
    call(rdram, ctx, func_80141A3C, word, key, f, p.address() + 8u * k);
}

// One item of a panel's rows: key, load flags, box point, placement, step.
struct Item {
    std::uint32_t key, flags, point, placement;
    std::int32_t step;
};

// The rows' pair for step k at level v: L[2].y and L[3].y moved down by k x v / 127.
void row_pair(std::uint8_t* rdram, const Layout& p, std::uint32_t ys, std::uint32_t top, std::uint32_t bottom,
              std::int32_t k, std::int32_t v) {
    const std::int32_t off = dr::mul_s32(k, v) / 127;
    put_pair(rdram, ys, dr::add_s32(p.y(top), off), dr::add_s32(p.y(bottom), off));
}

void draw_items(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word, const Layout& p, std::uint32_t ys,
                std::int32_t v, const Item* items, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        row_pair(rdram, p, ys, 2, 3, items[i].step, v);
        box_image(rdram, ctx, word, items[i].key, items[i].flags, p, items[i].point, ys, items[i].placement);
    }
}

// The glyph-cache entry of character code c with the variant of the stored code it matches (0 for neither).
std::uint32_t glyph_key(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c) {
    const std::uint32_t variant = c == lhu(rdram, progress::character)       ? lbu(rdram, progress::character_byte)
                                  : c == lhu(rdram, progress::character + 2) ? lbu(rdram, progress::character_byte + 1)
                                                                             : 0u;
    return call(rdram, ctx, func_80009A7C, c, variant);
}

} // namespace

// Panel (a0 cursor word, a1 node, a2 extra height h, a3 image key): the grey-tinted image quad
// over layout points 0 and 1 (h added below), shifted by the node's direction, then the text state.
// @size 0x144
void func_801418F8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t h = s32(reg32(ctx->r6));
    const std::uint32_t key = reg32(ctx->r7);
    const Layout p = Layout::of(rdram, n);
    const std::uint32_t alpha = lbu(rdram, n + node::alpha);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t xs = frame.at(0x20), ys = frame.at(0x28);
    DlCursor dl(rdram, word);
    dl.pipe_sync();
    dl.append(combine_texture_w0, combine_texture_w1);
    dl.append(set_prim, grey_prim(lbu(rdram, n + node::grey), alpha));
    put_pair(rdram, xs, p.x(0), p.x(1));
    put_pair(rdram, ys, p.y(0), dr::add_s32(p.y(1), h));
    shift_pairs(rdram, ctx, u32(lh(rdram, n + node::direction)), xs, ys);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8013509C, w, key, xs, ys); });
    dl.append(set_prim, alpha);
    detail::text_palette(rdram, ctx, dl);
    dl.store();
}

// Image in a box (a0 cursor word, a1 key, a2 load flags, a3 box point P[k]; sp+16 y pair, sp+20
// placement: 1 centred, 2 right-aligned): the image over P[k].x .. P[k+1].x with the reference
// width P[k+1].s; nothing without an image.
// @size 0x1C8
void func_80141A3C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t key = reg32(ctx->r5);
    const std::uint32_t f = reg32(ctx->r6) | 0x30u;
    const Layout p = Layout::at(rdram, reg32(ctx->r7));
    const std::uint32_t ys = arg(rdram, ctx, 4);
    const std::uint32_t placement = arg(rdram, ctx, 5);
    const std::uint32_t image = s32(key) < 0       ? call(rdram, ctx, func_800F0C80, key, f)
                                : message_key(key) ? call(rdram, ctx, func_800E9EB8, key, f)
                                                   : call(rdram, ctx, func_800F0E44, key, f);
    if (image == 0) {
        return;
    }
    const std::int32_t x0 = p.x(0), x1 = p.x(1), m = p.s(1);
    const std::int32_t w = readable(image, 0x12) ? lh(rdram, image + text_image::width) : 0;
    dr::Fit fit{x0, x1, m};
    if ((placement & tb::right) != 0) {
        fit = dr::fit_right(x0, x1, w, m);
    } else if ((placement & tb::centred) != 0) {
        fit = dr::fit_centred(x0, x1, w, m);
    }
    StackFrame frame(ctx, 0x30);
    const std::uint32_t xs = frame.at(0x20);
    put_pair(rdram, xs, fit.x0, fit.x1);
    DlCursor dl(rdram, word);
    dl.nested([&](std::uint32_t cw) { call6(rdram, ctx, func_8012CEB4, cw, image, xs, ys, 0, u32(fit.width)); });
    dl.store();
}

// Figures (a0 cursor word, a1 node, a2 level v): the counts, the two records, three pairs of
// values and three changes, in rows that slide apart with v.
// @size 0x4C8
void func_80141C04(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const Layout p = Layout::of(rdram, reg32(ctx->r5));
    const std::int32_t v = s32(reg32(ctx->r6));
    StackFrame frame(ctx, 0x30);
    const std::uint32_t ys = frame.at(0x20);
    const Item head[] = {
        {0xF63E, 0, 11, none, 3},
        {lbu(rdram, tvn2::progress_record::own_total), 0, 12, tb::right, 3},
        {0xF1AC, 0, 13, none, 3},
        {lbu(rdram, tvn2::progress_record::own_total + 1), 0, 14, tb::right, 3},
        {0xF1AD, 0, 15, none, 3},
        {lbu(rdram, tvn2::progress_record::own_total + 2), 0, 16, tb::right, 3},
        {0xF1AE, 0, 17, none, 3},
        {0xF63F, 0, 22, tb::right, 3},
        {lhu(rdram, dr::info_panel::figure_half_c), 0x80, 23, tb::right, 3},
        {0xF640, 0, 19, tb::right, 17},
        {lhu(rdram, dr::info_panel::figure_half_a), 0x80, 20, tb::right, 17},
        {0xF641, 0, 22, tb::right, 17},
        {lhu(rdram, progress::counter), 0x80, 23, tb::right, 17},
    };
    draw_items(rdram, ctx, word, p, ys, v, head, sizeof head / sizeof head[0]);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::int32_t step = 31 + 14 * s32(i);
        const Item pair[] = {
            {call(rdram, ctx, func_80127258, 0x20u | i), 0, 2, none, step},
            {lbu(rdram, progress::nibbles + 2 * i), 0, 3, tb::right, step},
            {0xF642, 0, 5, none, step},
            {lbu(rdram, progress::nibbles + 2 * i + 1), 0, 6, tb::right, step},
        };
        draw_items(rdram, ctx, word, p, ys, v, pair, 4);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::int32_t step = 73 + 14 * s32(i);
        const Item change[] = {
            {lhu(rdram, dr::info_panel::row_keys + 2 * i), 0, 8, none, step},
            {0xF643u + lbu(rdram, progress::results + i), 0, 9, none, step},
        };
        draw_items(rdram, ctx, word, p, ys, v, change, 2);
    }
}

// Characters (a0 cursor word, a1 node, a2 level v): three rows of a label and a glyph, rows 1
// and 2 with a second glyph below that takes the first one's load flags.
// @size 0x240
void func_801420CC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const Layout p = Layout::of(rdram, reg32(ctx->r5));
    const std::int32_t v = s32(reg32(ctx->r6));
    StackFrame frame(ctx, 0x30);
    const std::uint32_t ys = frame.at(0x20);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::int32_t step = 32 * s32(i);
        const std::uint32_t c = call(rdram, ctx, func_8000A270, lbu(rdram, progress::opponents + i)) & 0xFFFFu;
        const std::uint32_t flags = c == lhu(rdram, progress::character) ? 0x8430u : 0x8000u;
        const Item row[] = {
            {call(rdram, ctx, func_80127258, 0x10u | i), 0, 2, none, step},
            {glyph_key(rdram, ctx, c), flags, 4, none, step},
        };
        draw_items(rdram, ctx, word, p, ys, v, row, 2);
        if (i != 0) {
            const std::uint32_t c2 = call(rdram, ctx, func_8000A270, lbu(rdram, progress::opponents + 2 + i)) & 0xFFFFu;
            const Item second{glyph_key(rdram, ctx, c2), flags, 4, none, step + 14};
            draw_items(rdram, ctx, word, p, ys, v, &second, 1);
        }
    }
}

// Paragraphs (a0 cursor word, a1 node, a2 level v): four lines of message 0xF4EB + the node's
// +0x74, the heading 0xF4E9 and three lines of message 0xF4FB + its +0x76.
// @size 0x238
void func_8014230C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const Layout p = Layout::of(rdram, n);
    const std::int32_t v = s32(reg32(ctx->r6));
    StackFrame frame(ctx, 0x30);
    const std::uint32_t ys = frame.at(0x20);
    // Lines of a text from line `first` on, each after the line feed of the one before.
    const auto paragraph = [&](std::uint32_t text, std::int32_t first, std::int32_t lines) {
        if (text == 0) {
            return;
        }
        for (std::int32_t j = 0; j < lines; ++j) {
            row_pair(rdram, p, ys, 6, 7, 14 * (first + j), v);
            box_image(rdram, ctx, word, text, 0x31, p, 7, ys, none);
            text = call(rdram, ctx, func_80006CD4, text);
        }
    };
    paragraph(call(rdram, ctx, func_800E9EE8, 0xF4EBu + u32(lh(rdram, n + node::first))), 0, 4);
    const Item heading{0xF4E9, 0x430, 6, none, 56};
    draw_items(rdram, ctx, word, p, ys, v, &heading, 1);
    paragraph(call(rdram, ctx, func_800E9EE8, 0xF4FBu + u32(lh(rdram, n + node::count))), 5, 3);
}

// Information panel (kind 0x6D; a0 cursor word, a1 node): the panel, 102 x v / 127 taller, and the
// rows of the whole kind 0x6D00, 0x6D01 or 0x6D03.
// @size 0x110
void func_80142544(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t v = dr::opening_scale(lh(rdram, n + node::opening));
    call(rdram, ctx, func_801418F8, word, n, u32(v * 102 / 127), info_panel_key);
    switch (lhu(rdram, n + node::kind)) {
    case 0x6D00u: call(rdram, ctx, func_80141C04, word, n, u32(v)); break;
    case 0x6D01u: call(rdram, ctx, func_801420CC, word, n, u32(v)); break;
    case 0x6D03u: call(rdram, ctx, func_8014230C, word, n, u32(v)); break;
    default: break;
    }
}

// Item panel (kind 0x6B; a0 cursor word, a1 node): the panel and the first stored character, and
// for an item its class, name, grade and source by its attribute word.
// @size 0x1F4
void func_80142654(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const Layout p = Layout::of(rdram, n);
    std::uint32_t item = lbu(rdram, progress::stage);
    if (item > item_count) {
        item = 0;
    }
    const std::uint32_t a = lw(rdram, progress::stage_flags + 4u * item);
    StackFrame frame(ctx, 0x30);
    const std::uint32_t ys = frame.at(0x20);
    call(rdram, ctx, func_801418F8, word, n, 0, item_panel_key);
    put_pair(rdram, ys, p.y(6), p.y(7));
    const std::uint32_t character =
        call(rdram, ctx, func_80009A7C, lhu(rdram, progress::character), lbu(rdram, progress::character_byte));
    box_image(rdram, ctx, word, character, 0x8030, p, 6, ys, tb::centred);
    if (item == 0) {
        return;
    }
    put_pair(rdram, ys, p.y(2), p.y(3));
    box_image(rdram, ctx, word, 0xF649u + (a & 0xFu), 0x8030, p, 2, ys, none);
    box_image(rdram, ctx, word, call(rdram, ctx, func_8012704C, item), 0x8030, p, 3, ys, tb::centred);
    if ((a & 0xF00u) != 0xA00u) {
        box_image(rdram, ctx, word, 0xF656u + ((a & 0xF00u) >> 8), 0x30, p, 4, ys, tb::right);
    }
    if ((a & 0xC0000u) != 0xC0000u) {
        put_pair(rdram, ys, p.y(6), p.y(7));
        const std::uint32_t text =
            (a & 0x1F00000u) == 0
                ? call(rdram, ctx, func_800F6ADC, lbu(rdram, screen12::stage_grades + ((a & 0xC0000u) >> 18)))
                : call(rdram, ctx, func_800E9EE8, 0xF675u + ((a & 0x1F00000u) >> 20));
        box_image(rdram, ctx, word, text, 0x30, p, 7, ys, tb::right);
    }
}
