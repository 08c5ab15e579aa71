// Sub-overlay B: the larger element kinds of the display groups. The character card (a tinted
// panel with the character's name, two attributes and two profile messages), the match card (a
// bar with the names of both sides, the bracket pair and either the centre image with the side
// marks or the rule texts and the title), the caption block, the save bar and the icon; also the
// built-in bracket texture and its bracket pair, and the cell record of a rule code.
//
// Match records, caption rows, name indexes and the other tables are guest data: reads of them
// outside guest memory give 0, so an absurd index draws an empty text instead of faulting. A
// caption's text slot is keyed on both of its message ids, and the texts of new slots are cut at
// the slot's 80 bytes.
#include "menu_groups_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_commands.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;
using tvn2::frontend::DlCursor;
using tvn2::frontend::mul_s32;
using tvn2::frontend::quad_w0;
using tvn2::frontend::quad_w1;

namespace {

namespace g = groups;

constexpr std::uint32_t bar_image = 53;
constexpr std::uint32_t side_mark_image = 96;
constexpr std::uint32_t icon_image = 94;
constexpr std::uint32_t caption_file = 7;
constexpr std::uint32_t caption_slot_key = 29;
constexpr std::uint32_t save_slot_key = 17;
constexpr std::uint32_t perspective_off_w0 = 0xE3000C00u;
constexpr std::uint32_t texture_step_w1 = 0x04000400u; // dsdx = dtdy = 1.0

std::uint32_t image_load(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t key) {
    std::uint32_t image = 0;
    dl.nested([&](std::uint32_t c) { image = call(rdram, ctx, func_800F1F30, c, key); });
    return image;
}

void palette(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl) {
    dl.nested([&](std::uint32_t c) { call(rdram, ctx, func_80009628, c); });
}

// A 12-bit quarter-pixel field of a texture rectangle.
std::uint32_t q(std::int32_t v) {
    return u32(mul_s32(v, 4)) & 0xFFCu;
}

// G_TEXRECT of tile 0 from (x0, y0) to (x1, y1) with texture start and steps.
void texture_rectangle(DlCursor& dl, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::uint32_t st, std::uint32_t steps) {
    dl.append(0xE4000000u | q(x1) << 12 | q(y1), q(x0) << 12 | q(y0));
    dl.append(0xE1000000u, st);
    dl.append(0xF1000000u, steps);
}

// G_MODIFYVTX of vertex v: its screen position, then its texture coordinate.
void vertex_position(DlCursor& dl, std::uint32_t v, std::int32_t x, std::int32_t y) {
    dl.append(0x02180000u + 2u * v, u32(mul_s32(x, 4)) << 16 | (u32(mul_s32(y, 4)) & 0xFFFFu));
}
void vertex_texture(DlCursor& dl, std::uint32_t v, std::int32_t s, std::int32_t t) {
    dl.append(0x02140000u + 2u * v, u32(mul_s32(s, 32)) << 16 | (u32(mul_s32(t, 32)) & 0xFFFFu));
}

// The text of a name row n (24-byte rows of the set-up block).
std::uint32_t name_row(std::int32_t n) {
    return fesave::roster_members + u32(mul_s32(static_cast<std::int32_t>(g::name_row_bytes), n));
}

void draw_text_at(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t text, std::int32_t x,
                  std::int32_t y, std::int32_t max_width, std::uint32_t flags) {
    dl.nested([&](std::uint32_t c) { draw_text(rdram, ctx, c, text, x, y, max_width, flags); });
}

// The four names and the side indexes of a match card.
struct Sides {
    std::uint32_t names[4] = {0, 0, 0, 0}; // left pair, right pair
    std::int32_t i0 = -1, i1 = -1;
    std::int32_t rule = 0;
    std::uint32_t mode = 0;
    std::uint32_t title = 0;
    std::uint32_t numbers[3] = {0, 0, 0};
};

Sides match_sides(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n) {
    Sides s;
    s.mode = lhu(rdram, tvn2::frontend::shell::mode_half) & 0xF0u;
    if (n == 255) {
        const std::int32_t a = lh(rdram, tvn2::frontend::shell::pair_first),
                           b = lh(rdram, tvn2::frontend::shell::pair_second);
        if (a >= 0) {
            s.names[0] = name_row(a);
        }
        if (b >= 0) {
            s.names[2] = name_row(b);
        }
        s.mode = 0x10u;
    } else if (n < 128) {
        const std::uint32_t r = tvn2::frontend::shell::pairing_table + 8u * n;
        s.rule = static_cast<std::int8_t>(lbu(rdram, r + 3));
        s.title = lhu(rdram, r + 4);
        for (std::uint32_t i = 0; i < 3; ++i) {
            s.numbers[i] = lbu(rdram, r + i);
        }
        const std::int32_t e6 = static_cast<std::int8_t>(lbu(rdram, r + 6));
        const std::int32_t e7 = static_cast<std::int8_t>(lbu(rdram, r + 7));
        const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
        if (kind == 7) {
            s.names[0] = name_row(byte_or_0(rdram, tvn2::fesave::member_index_map + u32(e6)));
            s.names[2] = name_row(byte_or_0(rdram, tvn2::fesave::member_index_map + u32(e7)));
            s.mode = 0x10u;
        } else {
            s.i0 = s32(call(rdram, ctx, func_8011DA70_s4, u32(e6)));
            s.i1 = s32(call(rdram, ctx, func_8011DA70_s4, u32(e7)));
            if (kind == 6 && s.i1 != 0) {
                s.i1 = 1;
            }
            if ((s.mode & 0x10u) == 0) {
                s.names[0] = call(rdram, ctx, func_8011D9DC, u32(2 * e6));
                s.names[1] = call(rdram, ctx, func_8011D9DC, u32(2 * e6 + 1));
                s.names[2] = call(rdram, ctx, func_8011D9DC, u32(2 * e7));
                s.names[3] = call(rdram, ctx, func_8011D9DC, u32(2 * e7 + 1));
                s.i0 += 2;
                s.i1 += 2;
            } else {
                s.names[0] = call(rdram, ctx, func_8011D9DC, u32(e6));
                s.names[2] = call(rdram, ctx, func_8011D9DC, u32(e7));
            }
        }
    } else {
        s.rule = s32(lw(rdram, tvn2::menu::music_slot_selector));
        const std::int32_t index = lh(rdram, tvn2::play::match::result_entry_count);
        const std::uint32_t row = tvn2::menu::pair_source_table + u32(mul_s32(12, index));
        for (std::uint32_t i = 0; i < 3; ++i) {
            s.numbers[i] = u32(signed_half_or_0(rdram, row + 2 * i));
        }
        s.title = call(rdram, ctx, func_800FDF20, u32(signed_half_or_0(rdram, row + 6)));
        if (s.title == 0) {
            s.title = lw(rdram, tvn2::menu::last_outcome_code) + 240u;
        }
        auto custom_name = [&](std::uint32_t i) {
            return call(rdram, ctx, func_80009A7C, lhu(rdram, g::custom_codes + 2 * i),
                        lbu(rdram, g::custom_variants + i));
        };
        s.names[0] = custom_name(0);
        if ((s.mode & 0x10u) != 0) {
            s.names[2] = custom_name(1);
        } else {
            s.names[1] = custom_name(1);
            s.names[2] = custom_name(2);
            s.names[3] = custom_name(3);
        }
    }
    return s;
}

// The name of save slot j: the mode-kind-11 name record, else the slot's name unpacked to `buffer`.
std::uint32_t save_name(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t j, std::uint32_t buffer) {
    if (call(rdram, ctx, func_8011BB50_s4) == 11) {
        return tvn2::menu::commands::slot_summaries + tvn2::menu::commands::slot_summary_bytes * j;
    }
    call(rdram, ctx, func_800F94F8, j, buffer);
    return buffer;
}

} // namespace

// Character card (a0 cursor word, a1 character code, a2 colour variant 0-3, a3 and sp+16 not read,
// sp+20 level l): the panel tinted by the variant's colour row at half the level, then the name,
// the two attributes and the two profile messages at their fixed places.
// @size 0x24C
void func_801283D4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t ch = reg32(ctx->r5);
    const std::uint32_t variant = reg32(ctx->r6);
    const std::int32_t level = s32(arg(rdram, ctx, 5));
    StackFrame frame(ctx, 0x38);
    const std::uint32_t row = g::panel_colours + 3u * variant;
    const std::uint32_t tint = static_cast<std::uint32_t>(byte_or_0(rdram, row)) << 24 |
                               static_cast<std::uint32_t>(byte_or_0(rdram, row + 1)) << 16 |
                               static_cast<std::uint32_t>(byte_or_0(rdram, row + 2)) << 8 | (u32(level / 2) & 0xFFu);
    DlCursor dl(rdram, word);
    dl.call_list(frontend::image_setup_list);
    dl.call_list(frontend::quad_setup_list);
    dl.append(0xFB000000u, 0xFFFFFF00u);
    dl.append(0xFA000000u, tint);
    dl.call_list(g::card_list);
    dl.call_list(frontend::end_2d_list);
    dl.append(0xFA000000u, u32(level) & 0xFFu);
    const std::uint32_t images[5] = {
        call(rdram, ctx, func_80009B10, ch, variant),
        call(rdram, ctx, func_80009C74, ch),
        call(rdram, ctx, func_80009E6C, ch),
        message(rdram, ctx, call(rdram, ctx, func_8000A014, ch, 2) + 0xF638u),
        message(rdram, ctx, call(rdram, ctx, func_8000A014, ch, 0) + 0xF63Bu),
    };
    struct Place {
        std::int32_t x, y;
        std::uint32_t load, align;
    };
    constexpr Place places[5] = {
        {338, 159, 0x30u, 0x800u}, {330, 173, 0x830u, 0x100u}, {346, 173, 0x870u, 0},
        {328, 187, 0x30u, 0x100u}, {332, 187, 0x30u, 0},
    };
    for (std::uint32_t i = 0; i < 5; ++i) {
        dl.nested([&](std::uint32_t c) {
            call_stack(rdram, ctx, func_800E8E9C, c, images[i], u32(places[i].x), u32(places[i].y),
                       {u32(level), places[i].load, places[i].align});
        });
    }
    dl.store();
}

// Bracket texture load (a0 cursor word): the seven commands that load the 16 x 32 BracketTexture
// into tile 0. v0 = the advanced cursor.
// @size 0xB8
void func_80129134(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    dl.append(0xFD500000u, frontend::physical(g::bracket_texture));
    dl.append(0xF5500000u, 0x07000000u);
    dl.load_sync();
    dl.append(0xF3000000u, 0x0707F800u);
    dl.pipe_sync();
    dl.append(0xF5400200u, 0);
    dl.append(0xF2000000u, 0x0003C07Cu);
    dl.store();
    set_result32(ctx, dl.at());
}

// Bracket pair (a0 cursor word, a1 x, a2 y): the bracket texture 16 x 32 to the left of x - 48 and,
// mirrored, to the right of x + 48, centred on y.
// @size 0x18C
void func_801291EC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::int32_t x = s32(reg32(ctx->r5));
    const std::int32_t y = s32(reg32(ctx->r6));
    StackFrame frame(ctx, 0x20);
    DlCursor dl(rdram, word);
    dl.append(perspective_off_w0, 0);
    dl.nested([&](std::uint32_t c) { call(rdram, ctx, func_80129134, c); });
    texture_rectangle(dl, x - 64, y - 16, x - 48, y + 16, 0, texture_step_w1);
    texture_rectangle(dl, x + 48, y - 16, x + 64, y + 16, 0x02000000u, 0xFC000400u);
    dl.store();
}

// Cell record (a0 address of 4 words, a1 layout code L, a2 selector): the two cell indexes and the
// two rule points of L. With selector 0: {0, 1, 0, 1} for L = 1 (v0 -1), {1, 0, 0, 1} for L = 2,
// else {2, 2, 0, 1} (v0 2). Otherwise L = 15 writes only the two -1 cells (v0 1), and any other L
// gives {0, 1, point of L & 3, point of L & 0xC} with v0 the last.
// @size 0xC8
void func_80129378(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t out = reg32(ctx->r4);
    const std::uint32_t layout = reg32(ctx->r5);
    const std::uint32_t selector = reg32(ctx->r6);
    auto put = [&](std::uint32_t i, std::int32_t v) { sw(rdram, out + 4u * i, u32(v)); };
    put(0, -1);
    put(1, -1);
    if (selector == 0) {
        const std::int32_t cells[3][2] = {{0, 1}, {1, 0}, {2, 2}};
        const std::uint32_t pick = layout == 1 ? 0 : layout == 2 ? 1 : 2;
        put(0, cells[pick][0]);
        put(1, cells[pick][1]);
        put(2, 0);
        put(3, 1);
        set_result32(ctx, layout == 1 ? 0xFFFFFFFFu : 2u);
        return;
    }
    if (layout == 15) {
        set_result32(ctx, 1);
        return;
    }
    const std::uint32_t low = layout & 3u, high = layout & 0xCu;
    const std::int32_t third = low == 1 ? 2 : low == 2 ? 3 : 1;
    const std::int32_t fourth = high == 8 ? 3 : high == 4 ? 2 : 1;
    put(0, 0);
    put(1, 1);
    put(2, third);
    put(3, fourth);
    set_result32(ctx, u32(fourth));
}

// Match card (a0 cursor word, a1 match n: below 128 a match record, 255 the current set-up, else the
// selected custom row; a2 y; a3 not read): the bar, the names of both sides, the bracket pair, then
// for a match without a rule code the centre image and the side marks, else the rule texts, the
// numbers and the title (one or two lines).
// @size 0xA94
void func_80129440(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t n = reg32(ctx->r5);
    const std::int32_t y = s32(reg32(ctx->r6));
    StackFrame frame(ctx, 0x70);
    const std::uint32_t cells = frame.at(0x50);
    DlCursor dl(rdram, word);
    dl.call_list(frontend::image_setup_list);
    dl.call_list(frontend::quad_setup_list);
    if (image_load(rdram, ctx, dl, bar_image) != 0) {
        dl.nested([&](std::uint32_t c) {
            call_stack(rdram, ctx, func_800E7B60, c, 0, 32, u32(y - 18), {448, u32(y + 18), 0, 0, 128, 16});
        });
    }
    palette(rdram, ctx, dl);
    const Sides s = match_sides(rdram, ctx, n);
    if ((s.mode & 0x10u) == 0) {
        draw_text_at(rdram, ctx, dl, s.names[0], 176, y - 8, 120, 0x10);
        draw_text_at(rdram, ctx, dl, s.names[1], 176, y + 8, 120, 0x10);
    } else {
        draw_text_at(rdram, ctx, dl, s.names[0], 176, y, 120, 0x10);
    }
    if ((s.mode & 0x90u) == 0) {
        draw_text_at(rdram, ctx, dl, s.names[2], 304, y - 8, 120, 0x20);
        draw_text_at(rdram, ctx, dl, s.names[3], 304, y + 8, 120, 0x20);
    } else {
        draw_text_at(rdram, ctx, dl, s.names[2], 304, y, 120, 0x20);
    }
    dl.nested([&](std::uint32_t c) { call(rdram, ctx, func_801291EC, c, 240, u32(y)); });
    if (s.rule == 0) {
        dl.append(perspective_off_w0, 0);
        if (image_load(rdram, ctx, dl, lhu(rdram, g::panel_frame_image)) != 0) {
            texture_rectangle(dl, 224, y - 16, 256, y + 16, 0, texture_step_w1);
        }
        if (s.i0 >= 0) {
            const std::int32_t sides[2][2] = {{s.i0, 176}, {s.i1, 272}};
            for (const auto& side : sides) {
                const std::int32_t index = side[0], x = side[1];
                std::uint32_t rows = 0;
                dl.nested([&](std::uint32_t c) {
                    rows = call(rdram, ctx, func_800F2298, c, u32(mul_s32(16, index)), 32, side_mark_image);
                });
                if (rows != 0) {
                    texture_rectangle(dl, x, y - 8, x + 31, y + 7, 0, texture_step_w1);
                }
            }
        }
    } else {
        call(rdram, ctx, func_80129378, cells, u32(s.rule), s.mode & 0x80u);
        if (lbu(rdram, g::rule_mark) == 0) {
            sb(rdram, g::rule_mark, 1);
        }
        auto rule_text = [&](std::uint32_t id, std::int32_t point) {
            const std::uint32_t p = g::rule_points + u32(mul_s32(4, point));
            draw_text_at(rdram, ctx, dl, message(rdram, ctx, id), signed_half_or_0(rdram, p),
                         y + signed_half_or_0(rdram, p + 2), 24, 0);
        };
        const std::int32_t o[4] = {s32(lw(rdram, cells)), s32(lw(rdram, cells + 4)), s32(lw(rdram, cells + 8)),
                                   s32(lw(rdram, cells + 12))};
        if (o[0] < 0) {
            for (const std::int32_t point : {2, 3, 1}) {
                rule_text(0xF1D6u, point);
            }
        } else {
            rule_text(0xF1D4u + u32(o[0]), o[2]);
            rule_text(0xF1D4u + u32(o[1]), o[3]);
        }
        const std::uint32_t t =
            s.title < 240u ? call(rdram, ctx, func_800FDF54, s.title) : message(rdram, ctx, s.title + 0xF0C0u);
        if (t != 0) {
            const std::uint32_t p = call(rdram, ctx, func_80006CD4, t);
            const bool two = byte_or_0(rdram, p) != 0;
            const std::uint32_t numbers = call(rdram, ctx, func_800EA11C, s.numbers[0], s.numbers[1], s.numbers[2]);
            draw_text_at(rdram, ctx, dl, numbers, 240, two ? y - 12 : y - 8, 112, 0);
            draw_text_at(rdram, ctx, dl, t, 240, two ? y : y + 8, 112, 0x40);
            if (two) {
                draw_text_at(rdram, ctx, dl, p, 240, y + 12, 112, 0x40);
            }
        }
    }
    dl.call_list(frontend::end_2d_list);
    dl.store();
}

// Composed caption (a0 address of a pair {u16 A, u16 B}): message A, the current character's name
// (with the partner's in separators in pair mode), a NUL, then message B; kept in the text slot
// keyed ((A << 16) | B, 29). v0 = the slot, or the empty text when no slot is free.
// @size 0x188
void func_80129ED4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t pair = reg32(ctx->r4);
    const std::uint32_t a = half_or_0(rdram, pair);
    const std::uint32_t b = half_or_0(rdram, pair + 2);
    StackFrame frame(ctx, 0x30);
    const Slot s = text_slot(rdram, ctx, a << 16 | b, caption_slot_key);
    if (s.address == 0) {
        set_result32(ctx, tvn2::menu::prompt_empty_text);
        return;
    }
    const std::uint32_t i = lw(rdram, text_player_index);
    const std::uint32_t name1 = call(rdram, ctx, func_80009B10, word_or_0(rdram, tvn2::play::slot_codes + 4u * i),
                                     word_or_0(rdram, tvn2::play::slot_variants + 4u * i));
    std::uint32_t name2 = 0;
    if ((lhu(rdram, tvn2::frontend::shell::mode_half) & pair_mode) != 0) {
        name2 = call(rdram, ctx, func_80009B10, word_or_0(rdram, tvn2::play::slot_codes + 4u * i + 4u),
                     word_or_0(rdram, tvn2::play::slot_variants + 4u * i + 4u));
    }
    if (s.fresh) {
        SlotText t(rdram, s.address);
        t.add(0);
        if (a != 0) {
            t.add(message(rdram, ctx, a));
            t.add(message(rdram, ctx, g::caption_gap_id));
        }
        t.add(name1);
        if (name2 != 0 && byte_or_0(rdram, name2) != 0) {
            t.add(g::open_separator);
            t.add(name2);
            t.add(g::close_separator);
        }
        t.next();
        if (b != 0) {
            t.add(message(rdram, ctx, b));
        }
    }
    set_result32(ctx, s.address);
}

// Caption block (a0 cursor word, a1 variant, a2 element, a3 level, sp+16 layout flags): the lines of
// the variant's caption row at the element's x, from 14 above its y, each drawn as an element with
// the element's load flags. Nothing while asset file 7 is not loaded.
// @size 0x1B8
void func_8012A05C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t variant = reg32(ctx->r5);
    const std::uint32_t e = reg32(ctx->r6);
    const std::uint32_t level = reg32(ctx->r7);
    const std::uint32_t layout = arg(rdram, ctx, 4);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t rec = g::caption_table + 8u * byte_or_0(rdram, g::caption_index + variant);
    if (call(rdram, ctx, func_800F0C80, caption_file, 0) == 0) {
        return;
    }
    const std::int32_t x = signed_half_or_0(rdram, e + g::element::x);
    const std::int32_t y = signed_half_or_0(rdram, e + g::element::y);
    const std::uint32_t load = half_or_0(rdram, e + g::element::half);
    auto line = [&](std::uint32_t text, std::int32_t at) {
        call_stack(rdram, ctx, func_800E95C8, word, text, u32(x), u32(at), {level, load, layout});
    };
    auto caption = [&](std::uint32_t pair) { return call(rdram, ctx, func_80129ED4, pair); };
    const std::uint32_t a = half_or_0(rdram, rec), b = half_or_0(rdram, rec + 2);
    const std::uint32_t last = message(rdram, ctx, half_or_0(rdram, rec + 6));
    if (a == 0 && b == 0) {
        line(last, y - 14);
    } else if (b == 0) {
        line(message(rdram, ctx, a), y - 14);
        if (half_or_0(rdram, rec + 4) != 0) {
            line(caption(rec + 2), y + 10);
            line(last, y + 34);
        } else {
            line(last, y + 10);
        }
    } else {
        line(caption(rec), y - 14);
        line(last, y + 10);
    }
}

// Save bar (a0 cursor word, a1 value as a signed byte, a2 y, a3 level l): the grey bar of image 53
// from 200 to 440, then the text: for a negative value the name of save slot (value >> 4) & 3 in its
// prefix and suffix, else message 0xF0D5 (bit 1 set) or 0xF0D6.
// @size 0x358
void func_8012A214(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::int32_t value = static_cast<std::int8_t>(reg32(ctx->r5) & 0xFFu);
    const std::int32_t y = s32(reg32(ctx->r6));
    const std::uint32_t level = reg32(ctx->r7);
    StackFrame frame(ctx, 0x68);
    const std::uint32_t buffer = frame.at(0x30);
    DlCursor dl(rdram, word);
    dl.call_list(frontend::image_setup_list);
    dl.call_list(frontend::quad_setup_list);
    dl.append(0xFB000000u, 0);
    dl.append(0xFA000000u, 0x80808000u | level);
    dl.append(combine_texture_w0, combine_texture_w1);
    image_load(rdram, ctx, dl, bar_image);
    const std::int32_t corners[4][4] = {
        {200, y - 8, 0, 0}, {440, y - 8, 127, 0}, {200, y + 8, 0, 15}, {440, y + 8, 127, 15}};
    for (std::uint32_t v = 0; v < 4; ++v) {
        vertex_position(dl, v, corners[v][0], corners[v][1]);
    }
    for (std::uint32_t v = 0; v < 4; ++v) {
        vertex_texture(dl, v, corners[v][2], corners[v][3]);
    }
    dl.append(quad_w0, quad_w1);
    dl.append(0xFA000000u, level);
    dl.call_list(frontend::image_setup_list);
    palette(rdram, ctx, dl);
    std::uint32_t text = 0;
    if (value < 0) {
        const std::uint32_t j = u32(value >> 4) & 3u;
        const Slot s = text_slot(rdram, ctx, j | 0x1000u, save_slot_key);
        text = s.address != 0 ? s.address : tvn2::menu::prompt_empty_text;
        if (s.fresh) {
            const std::uint32_t name = save_name(rdram, ctx, j, buffer);
            SlotText t(rdram, s.address);
            t.add(g::save_prefix);
            t.add(name);
            t.add(g::save_suffix);
        }
    } else {
        text = message(rdram, ctx, (value & 2) != 0 ? 0xF0D5u : 0xF0D6u);
    }
    draw_text_at(rdram, ctx, dl, text, 220, y, 200, 0x20);
    dl.call_list(frontend::end_2d_list);
    dl.store();
}

// Icon (a0 cursor word, a1 icon index, a2 y, a3 not read): cell a1 & 0x7F of image 94, 16 rows of
// the image each, drawn turned by a quarter from (121, y) to (145, y + 16).
// @size 0x1C8
void func_8012A56C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::int32_t k = s32(reg32(ctx->r5) & 0x7Fu);
    const std::int32_t y = s32(reg32(ctx->r6));
    StackFrame frame(ctx, 0x28);
    DlCursor dl(rdram, word);
    dl.call_list(frontend::image_setup_list);
    dl.call_list(frontend::quad_setup_list);
    image_load(rdram, ctx, dl, icon_image);
    const std::int32_t corners[4][4] = {
        {121, y + 16, 0, 16 * k}, {121, y, 15, 16 * k}, {145, y + 16, 0, 16 * k + 15}, {145, y, 15, 16 * k + 15}};
    for (std::uint32_t v = 0; v < 4; ++v) {
        vertex_position(dl, v, corners[v][0], corners[v][1]);
    }
    for (std::uint32_t v = 0; v < 4; ++v) {
        vertex_texture(dl, v, corners[v][2], corners[v][3]);
    }
    dl.append(quad_w0, quad_w1);
    dl.call_list(frontend::end_2d_list);
    dl.store();
}
