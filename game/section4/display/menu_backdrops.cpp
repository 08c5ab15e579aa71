// Sub-overlay B: the full-screen backdrops and their cross-fade. A backdrop is 40 tiles of
// 64 x 30 four-bit texels, asset files first .. first + 39 (tile 0's file starts with the 16-colour
// palette), drawn 96 x 30 pixels each over the 480 x 240 frame with a per-tile delay, so that a
// rising level wipes it on from the top left and a falling one wipes it off. A change of the
// presentation kind runs a 16-frame cross-fade with a step that grows by one each frame.
//
// The asset table and the state words are overlay data: a backdrop whose table entry lies outside
// guest memory, or whose palette tile cannot be loaded, draws nothing, and a backdrop that would
// not fit in what is left of the frame's display-list half is dropped (reported once).
#include "menu_display_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu_display.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::display;
using tvn2::frontend::div_s32;
using tvn2::frontend::DlCursor;
using tvn2::frontend::mul_s32;

namespace {

constexpr std::uint32_t header_commands = 8u;
constexpr std::uint32_t tile_commands = 14u;
constexpr std::uint32_t backdrop_bytes = 8u * (header_commands + tile_commands * backdrop_tiles);
constexpr std::uint32_t rows = backdrop_tiles / tile_columns;
// Room kept after a backdrop for the layer's closing commands.
constexpr std::uint32_t backdrop_tail_room = 0x40u;

// The backdrop of presentation kind k (0 = none).
std::uint32_t backdrop_of(std::int32_t k) {
    switch (k) {
    case -21:
    case 20: return 4;
    case -19:
    case 18: return 2;
    case -17:
    case -10:
    case 1:
    case 7:
    case 9: return 3;
    case -16:
    case 8:
    case 15: return 5;
    case -6:
    case 3:
    case 5: return 6;
    case 2: return 1;
    case 11:
    case 12: return 7;
    case 14: return 8;
    default: return 0;
    }
}

std::int32_t negated(std::int32_t k) {
    return s32(0u - u32(k));
}

void draw_backdrop(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t b, std::int32_t level,
                   std::uint32_t direction) {
    call(rdram, ctx, func_8012AE40, c, b, u32(level), direction);
}

// The two layers' own commands: open, close and the second layer's colour.
constexpr std::uint32_t layer_pair_bytes = 8u * 12u;

} // namespace

namespace tvn2::menu::detail {

std::uint32_t backdrop_layers_room(const std::uint8_t* rdram) {
    // The backdrops that the cross-fade step and the second layer draw, as they choose them.
    const std::int32_t k = s32(lw(rdram, requested_kind));
    const std::int32_t current = s32(lw(rdram, current_kind));
    const std::uint32_t n = backdrop_of(k);
    std::uint32_t second = backdrop_of(negated(k));
    std::uint32_t o = 0;
    if (k != current) {
        o = backdrop_of(current);
        if (second == 0) {
            second = backdrop_of(negated(current));
        }
    }
    const std::uint32_t drawn = (n != 0 ? 1u : 0u) + (o != 0 && o != n ? 1u : 0u) + (second != 0 ? 1u : 0u);
    return layer_pair_bytes + drawn * (backdrop_bytes + backdrop_tail_room);
}

} // namespace tvn2::menu::detail

// Backdrop b with the wipe of a level (a0 cursor word, a1 b, a2 level 0-1023, a3 direction: 0
// shows the first tiles first, 1 keeps the last tiles longest). Nothing without tile 0's file.
// @size 0x398
void func_8012AE40(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::uint32_t b = reg32(ctx->r5);
    const std::int32_t level = s32(reg32(ctx->r6));
    const std::uint32_t direction = reg32(ctx->r7);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t entry = backdrop_assets + 2u * b;
    if (!readable(entry, 2)) {
        return;
    }
    const std::uint32_t first = lhu(rdram, entry);
    const std::uint32_t palette = call(rdram, ctx, func_800F0C80, first, 0);
    if (palette == 0) {
        return;
    }
    if (dl_room(rdram, word) < backdrop_bytes + backdrop_tail_room) {
        report_drop(Drop::display_list);
        return;
    }
    DlCursor dl(rdram, word);
    dl.call_list(tvn2::frontend::image_setup_list);
    dl.call_list(quad_vertices_list_phys);
    dl.append(0xFD100000u, palette ^ 0x80000000u);
    dl.tile_sync();
    dl.append(0xF5000100u, 0x07000000u);
    dl.load_sync();
    dl.append(0xF0000000u, 0x0703C000u);
    dl.pipe_sync();
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t col = 0; col < tile_columns; ++col) {
            const std::uint32_t i = tile_columns * r + col;
            const std::int32_t d = s32(25u * r + 13u * col);
            const std::int32_t u = direction == 0 ? s32(u32(level) - u32(d)) : s32(u32(level) + u32(d) - 768u);
            if (u <= 0) {
                continue;
            }
            const std::uint32_t alpha = u >= 256 ? 255u : u32(u);
            const std::uint32_t texels =
                i == 0 ? palette + palette_bytes : call(rdram, ctx, func_800F0C80, first + i, 0);
            if (texels == 0) {
                continue;
            }
            dl.append(0xFA000000u, alpha);
            dl.append(0xFD500000u, texels ^ 0x80000000u);
            dl.append(0xF5500000u, 0x07000000u);
            dl.load_sync();
            dl.append(0xF3000000u, 0x071DF200u);
            dl.pipe_sync();
            dl.append(0xF5400800u, 0x00000000u);
            dl.append(0xF2000000u, 0x000FC074u);
            const std::uint32_t x0 = tile_width * col, x1 = tile_width * (col + 1);
            const std::uint32_t y0 = tile_height * r, y1 = tile_height * (r + 1);
            const std::uint32_t corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
            for (std::uint32_t v = 0; v < 4; ++v) {
                dl.append(0x02180000u + 2u * v, (corners[v][0] * 4u) << 16 | (corners[v][1] * 4u));
            }
            dl.append(0x07000206u, 0x00000604u);
            dl.pipe_sync();
        }
    }
    dl.store();
}

// v0 = the cross-fade level (0 when no change runs).
// @size 0xC
void func_8012B1D8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, crossfade_level));
}

// Cross-fade step (a0 cursor word, a1 requested kind K): the second layer's backdrop follows -K;
// while K differs from the current kind the level falls from 128 by a growing step, the new
// backdrop is drawn under the old one, and the old one is wiped off; when the level would turn
// negative K becomes current.
// @size 0x330
void func_8012B1E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    const std::int32_t k = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x28);
    sw(rdram, second_backdrop, backdrop_of(negated(k)));
    const std::uint32_t n = backdrop_of(k);
    std::uint32_t o = 0;
    const std::int32_t current = s32(lw(rdram, current_kind));
    if (k != current) {
        if (lw(rdram, second_backdrop) == 0) {
            sw(rdram, second_backdrop, backdrop_of(negated(current)));
        }
        o = backdrop_of(current);
        const std::int32_t level = s32(lw(rdram, crossfade_level));
        if (level == 0) {
            sw(rdram, crossfade_level, u32(change_start_level));
            sw(rdram, crossfade_step, 1);
        } else {
            const std::int32_t step = s32(lw(rdram, crossfade_step));
            const std::int32_t next = s32(u32(level) - u32(step));
            if (next < 0) {
                sw(rdram, current_kind, u32(k));
                sw(rdram, crossfade_step, 0);
                sw(rdram, crossfade_level, 0);
            } else {
                sw(rdram, crossfade_level, u32(next));
                sw(rdram, crossfade_step, u32(step) + 1u);
            }
        }
    }
    const std::int32_t s = div_s32(mul_s32(s32(lw(rdram, crossfade_level)), full_level), change_start_level);
    if (n != 0) {
        draw_backdrop(rdram, ctx, word, n, o != 0 ? full_level : full_level - s, 0);
    }
    if (o != 0 && o != n && s != 0) {
        draw_backdrop(rdram, ctx, word, o, s, 1);
    }
    if (dl_room(rdram, word) >= 8u) {
        DlCursor dl(rdram, word);
        dl.call_list(frontend::stage::empty_scene_list);
        dl.store();
    }
}
