// Sub-overlay A's overlay items of the scene sequence: the per-frame update of the four overlay
// item nodes from the current overlay set and the overlay time (the staggered captions of set 1,
// the counters of the animated sets), the set's loader, and the entry at the vram that
// sub-overlay B uses for a routine the shell calls through the lookup.
#include "subovl_a_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"
#include "tvn2/subovl_a.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

// The alpha of staggered caption k at overlay time t (from 60 on).
std::int32_t caption_alpha(std::int32_t t, std::uint32_t k) {
    const std::int32_t x = t - (60 + 96 * static_cast<std::int32_t>(k)) + 64;
    if (x < 0) {
        return 0;
    }
    if (x < 32) {
        return 8 * x;
    }
    if (x < 96) {
        return 255;
    }
    if (x < 128) {
        return 1016 - 8 * x;
    }
    return 0;
}

constexpr std::uint32_t picture_pointer_offset = 0x38u; // func_800F1ED8's answers in the frame
constexpr std::uint32_t palette_pointer_offset = 0x3Cu;

void emit(std::uint8_t* rdram, std::uint32_t c, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t at = lw(rdram, c);
    sw(rdram, at, w0);
    sw(rdram, at + 4, w1);
    sw(rdram, c, at + 8);
}

// The record a node shows; 0 when it does not lie in guest memory.
std::uint32_t record_of(const std::uint8_t* rdram, std::uint32_t node) {
    const std::uint32_t r = lw(rdram, node + overlay_node::record);
    return readable_aligned(r, item::size, 2) ? r : 0u;
}

void fill(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::int32_t x0, std::int32_t y0, std::int32_t x1,
          std::int32_t y1) {
    set_stack_arg(rdram, ctx, 4, u32(y1));
    call_vram(rdram, ctx, later::fill_rectangle, c, u32(x0), u32(y0), u32(x1));
}

void window_mask(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t node, std::uint32_t r) {
    emit(rdram, c, 0xFA000000u, 0xFFFFFF00u | (lhu(rdram, node + overlay_node::value) & 0xFFu));
    emit(rdram, c, 0xFCFFFFFFu, 0xFFFDF6FBu);
    const std::int32_t w = lhu(rdram, r + item::drawn_width);
    const std::int32_t h = lhu(rdram, r + item::height);
    const std::int32_t y0 = lhu(rdram, r + item::y);
    const std::int32_t x0 = (480 - w) / 2;
    const std::int32_t y1 = y0 > 0 ? y0 : 0;
    const std::int32_t y2 = y1 + h < 239 ? y1 + h : 239;
    if (y0 > 0) {
        fill(rdram, ctx, c, 0, 0, 479, y0);
    }
    if (y1 + h < 239) {
        fill(rdram, ctx, c, 0, y1 + h, 479, 239);
    }
    if (x0 > 0) {
        fill(rdram, ctx, c, 0, y1, x0, y2);
    }
    if (x0 + w < 479) {
        fill(rdram, ctx, c, x0 + w, y1, 479, y2);
    }
}

// The 64 x 64 4-bit picture at `picture` over the whole screen, texture points (s, t) given.
void full_screen_picture(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t c, std::uint32_t picture,
                         const std::uint32_t (&st)[4][2]) {
    emit(rdram, c, 0xDE000000u, tvn2::frontend::image_setup_list);
    emit(rdram, c, 0xDE000000u, tvn2::frontend::quad_setup_list);
    call_vram(rdram, ctx, later::open_static_list, c);
    emit(rdram, c, 0xDE000000u, picture_setup_list);
    emit(rdram, c, 0xFD500000u, picture - 0x80000000u);
    emit(rdram, c, 0xF5500000u, 0x07000000u);
    emit(rdram, c, 0xE6000000u, 0);
    emit(rdram, c, 0xF3000000u, 0x073FF200u);
    emit(rdram, c, 0xE7000000u, 0);
    emit(rdram, c, 0xF5400800u, 0);
    emit(rdram, c, 0xF2000000u, 0x000FC0FCu);
    const std::uint32_t screen[4] = {0x00000000u, 0x07800000u, 0x000003C0u, 0x078003C0u};
    for (std::uint32_t i = 0; i < 4; ++i) {
        emit(rdram, c, 0x02180000u + 2 * i, screen[i]);
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        emit(rdram, c, 0x02140000u + 2 * i, (st[i][0] << 21) | (st[i][1] << 5));
    }
    emit(rdram, c, 0x07000206u, 0x00000604u);
    call_vram(rdram, ctx, later::close_static_list, c);
}

} // namespace

// Node update (a0 overlay time t): each node shows its record of the current set, in front of
// or behind the scene by its threshold, scrolled up by t, with the set's own alpha or counter.
// @size 0x184
void func_80119F14(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t t = s32(reg32(ctx->r4));
    const std::uint32_t index = lw(rdram, overlay_set);
    const std::uint32_t set = overlay_set_table + overlay_set_bytes * index;
    for (std::uint32_t k = 0; k < overlay_node_count; ++k) {
        const std::uint32_t node = overlay_nodes + overlay_node_bytes * k;
        sh(rdram, node + overlay_node::flags, static_cast<std::uint16_t>(lhu(rdram, node + overlay_node::flags) & ~3u));
        const std::uint32_t record = lw(rdram, set + 4 * k);
        if (record == 0) {
            sh(rdram, node + overlay_node::flags, 0);
            continue;
        }
        sw(rdram, node + overlay_node::record, record);
        const bool in_front =
            static_cast<std::int32_t>(lhu(rdram, set + 0x10 + 2 * k)) > s32(lw(rdram, overlay_threshold));
        sh(rdram, node + overlay_node::flags,
           static_cast<std::uint16_t>(lhu(rdram, node + overlay_node::flags) | (in_front ? 2u : 1u)));
        sh(rdram, node + overlay_node::x, 0);
        sh(rdram, node + overlay_node::y, static_cast<std::uint16_t>(-t));
        sh(rdram, node + overlay_node::scale, 0x100);
        sh(rdram, node + overlay_node::value, static_cast<std::uint16_t>(t));
        switch (index) {
        case 1:
            sh(rdram, node + overlay_node::y, 0);
            if (t < 60) {
                sh(rdram, node + overlay_node::value, k == 0 ? 255 : 0);
            } else {
                sw(rdram, leave_allowed, 1);
                sh(rdram, node + overlay_node::value, static_cast<std::uint16_t>(caption_alpha(t, k)));
            }
            break;
        case 2:
        case 3:
        case 6:
            sh(rdram, node + overlay_node::counter,
               static_cast<std::uint16_t>(lhu(rdram, node + overlay_node::counter) + 1));
            break;
        case 7: sh(rdram, node + overlay_node::counter, static_cast<std::uint16_t>(t < 46 ? t : 46)); break;
        default: break;
        }
    }
}

// Set loader (a0 time): the set's bundle into the resource word, the time clamped to 0 .. the
// set's limit, the node update and the set marked applied; v0 = the clamped time.
// @size 0xA4
void func_8011A508(std::uint8_t* rdram, GuestContext* ctx) {
    std::int32_t t = s32(reg32(ctx->r4));
    StackFrame frame(ctx, 0x18);
    const std::uint32_t set = overlay_set_table + overlay_set_bytes * lw(rdram, overlay_set);
    const std::uint16_t key = lhu(rdram, set + overlay_set_field::resource);
    sw(rdram, overlay_resource, key != 0 ? call(rdram, ctx, func_800F0C80, key, 0) : 0u);
    if (t < 0) {
        t = 0;
    }
    const std::uint16_t limit = lhu(rdram, set + overlay_set_field::time_limit);
    if (limit != 0 && t > limit) {
        t = limit;
    }
    call(rdram, ctx, func_80119F14, u32(t));
    sw(rdram, overlay_set_applied, lw(rdram, overlay_set));
    set_result32(ctx, u32(t));
}

// Kind part (a0 cursor address, a1 node, a2 = 1): the window mask, the animated full-screen
// picture of kinds 2 and 3, the picture sequence of kind 4 or the screen shade of kind 9.
// @size 0x6EC
void func_8011B880(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const std::uint32_t node = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t r = record_of(rdram, node);
    if (r == 0) {
        return;
    }
    const std::uint32_t kind = lhu(rdram, r + item::flags) & item_flag::kind;
    switch (kind) {
    case 1: window_mask(rdram, ctx, c, node, r); break;
    case 2:
    case 3: {
        const std::uint32_t f = u32(s32(lw(rdram, frontend::shell_frame_counter)) % 20);
        const std::uint32_t f_positive = s32(f) < 0 ? f + 20 : f;
        const std::uint32_t picture = call(rdram, ctx, func_800F0C80, 235 + f_positive, 0);
        if (picture != 0) {
            const std::uint32_t a = kind == 2 ? 8 : 18, b = kind == 2 ? 20 : 10, cc = kind == 2 ? 56 : 46;
            const std::uint32_t st[4][2] = {{a, b}, {cc, b}, {a, 42}, {cc, 42}};
            full_screen_picture(rdram, ctx, c, picture, st);
        }
        call(rdram, ctx, func_800F0C80, 235 + (f_positive + 1) % 20, 0);
        break;
    }
    case 4: {
        const std::uint32_t first = lhu(rdram, r + item::picture);
        const std::uint32_t counter = lhu(rdram, node + overlay_node::counter);
        const std::uint32_t picture = call(rdram, ctx, func_800F0C80, first + counter, 0);
        if (picture != 0) {
            const std::uint32_t st[4][2] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
            full_screen_picture(rdram, ctx, c, picture, st);
        }
        if (counter < 46) {
            call(rdram, ctx, func_800F0C80, first + counter + 1, 0);
        }
        break;
    }
    case 9:
        emit(rdram, c, 0xDE000000u, tvn2::frontend::end_2d_list);
        call_vram(rdram, ctx, later::shade_fill, c, 0x2FF);
        break;
    default: break;
    }
}

// Entry into the middle of the overlay kind-part drawer: no inputs of its own; ends the program.
// @size 0x41C
void func_8011BB50_s3(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    entered_mid_routine("func_8011BB50");
}

// Moving picture (a0 cursor address, a1 node, a2 picture, 0 none): a 720 x 120 quad centred on
// the record's point moved by its motion row times the node's counter.
// @size 0x470
void func_8011BF6C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const std::uint32_t node = reg32(ctx->r5);
    const std::uint32_t p = reg32(ctx->r6);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t r = record_of(rdram, node);
    if (r == 0) {
        return;
    }
    const std::uint16_t flags = lhu(rdram, r + item::flags);
    emit(rdram, c, 0xDE000000u, tvn2::frontend::image_setup_list);
    emit(rdram, c, 0xDE000000u, tvn2::frontend::quad_setup_list);
    call_vram(rdram, ctx, later::open_static_list, c);
    emit(rdram, c, 0xDE000000u, (flags & item_flag::four_bit) != 0 ? item_setup_list_four_bit : item_setup_list);
    const std::uint32_t row = motion_rows + 2u * (lhu(rdram, r + item::drawn_width) & 15u);
    const std::int32_t counter = lhu(rdram, node + overlay_node::counter);
    const std::int32_t x = lh(rdram, r + item::centre_x) + static_cast<std::int8_t>(lbu(rdram, row)) * counter;
    const std::int32_t y = lh(rdram, r + item::centre_y) + static_cast<std::int8_t>(lbu(rdram, row + 1)) * counter;
    if (p != 0) {
        const std::uint32_t w = lhu(rdram, r + item::width);
        const std::uint32_t h = lhu(rdram, r + item::height);
        emit(rdram, c, 0xFD500000u, p - 0x80000000u);
        emit(rdram, c, 0xF5500000u, 0x07000000u);
        emit(rdram, c, 0xE6000000u, 0);
        const std::uint32_t n = (w * h + 3) / 4;
        const std::uint32_t l = n > 0x800 ? 0x7FFu : n - 1;
        const std::uint32_t d = w / 16 == 0 ? 0x800u : (0x7FFu + w / 16) / (w / 16);
        emit(rdram, c, 0xF3000000u, 0x07000000u | ((l & 0xFFFu) << 12) | (d & 0xFFFu));
        emit(rdram, c, 0xE7000000u, 0);
        emit(rdram, c, 0xF5400000u | ((32 * w + 0x1C0) & 0x3FE00u), 0);
        emit(rdram, c, 0xF2000000u, ((4 * (w - 1)) & 0xFFCu) << 12 | ((4 * (h - 1)) & 0xFFCu));
        const std::int32_t corners[4][2] = {{x - 360, y - 60}, {x + 360, y - 60}, {x - 360, y + 60}, {x + 360, y + 60}};
        for (std::uint32_t i = 0; i < 4; ++i) {
            emit(rdram, c, 0x02180000u + 2 * i, (u32(corners[i][0]) << 18) + (u32(corners[i][1]) & 0x3FFFu) * 4u);
        }
        const std::uint32_t st[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        for (std::uint32_t i = 0; i < 4; ++i) {
            emit(rdram, c, 0x02140000u + 2 * i, (st[i][0] << 21) | ((st[i][1] & 0x7FFu) << 5));
        }
        emit(rdram, c, 0x07000206u, 0x00000604u);
    }
    call_vram(rdram, ctx, later::close_static_list, c);
}

// Node list (a0 cursor address, a1 node): the node's matrix at the camera-path point, then,
// while the node is shown, its side of the scene, kind part and picture, and the closing call.
// A record that does not lie in guest memory draws only the closing call.
// @size 0x4D0
void func_8011C3DC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const std::uint32_t node = reg32(ctx->r5);
    StackFrame frame(ctx, 0x48);
    sw(rdram, node + scene_node::display_list, lw(rdram, c));
    call_vram(rdram, ctx, later::camera_point_matrix, node + scene_node::local_matrix);
    const std::uint16_t shown = lhu(rdram, node + overlay_node::flags);
    if ((shown & 3u) == 0) {
        sb(rdram, node + scene_node::kind, static_cast<std::uint8_t>(lbu(rdram, node + scene_node::kind) | 0x80u));
        emit(rdram, c, end_list, 0);
        return;
    }
    const std::uint32_t r = record_of(rdram, node);
    const std::uint16_t flags = r != 0 ? lhu(rdram, r + item::flags) : 0;
    std::int32_t x = 0, y = 0, alpha = 255;
    if ((flags & item_flag::centred) != 0) {
        y = lhu(rdram, r + item::y);
        alpha = lh(rdram, node + overlay_node::value);
        x = (480 - static_cast<std::int32_t>(lhu(rdram, r + item::drawn_width))) / 2;
    } else if (r != 0 && (flags & item_flag::no_picture) == 0) {
        y = lhu(rdram, r + item::y) + lh(rdram, node + overlay_node::y);
        x = lh(rdram, node + overlay_node::x);
    }
    const std::uint32_t bundle = lw(rdram, overlay_resource);
    std::uint32_t pixels = 0, palette = 0;
    bool drawn = r != 0;
    if (!drawn) {
    } else if ((flags & item_flag::no_picture) != 0) {
        drawn = (flags & item_flag::keyed) != 0 || bundle != 0;
    } else if ((flags & item_flag::keyed) == 0) {
        drawn = bundle != 0;
        if (drawn) {
            const std::uint32_t e = call(rdram, ctx, func_800F1190, bundle, lhu(rdram, r + item::picture));
            palette = e + 16;
            pixels = e + ((flags & item_flag::four_bit) != 0 ? 0x30u : 0x210u);
        }
    } else if ((flags & item_flag::moving) != 0) {
        pixels = call(rdram, ctx, func_800F0C80, lhu(rdram, r + item::picture), 0);
    } else if (alpha == 0) {
        drawn = false;
    } else {
        const std::uint32_t pix_at = frame.at(picture_pointer_offset), pal_at = frame.at(palette_pointer_offset);
        sw(rdram, pix_at, 0);
        sw(rdram, pal_at, 0);
        drawn = call(rdram, ctx, func_800F1ED8, lhu(rdram, r + item::picture), pix_at, pal_at) != 0;
        palette = lw(rdram, pal_at);
        pixels = palette + ((flags & item_flag::four_bit) != 0 ? 32u : 512u);
    }
    if (drawn) {
        const bool behind = (shown & 1u) != 0;
        sb(rdram, node + scene_node::kind, behind ? 0u : 5u);
        const std::uint32_t record = lw(rdram, node + scene_node::first_record);
        if (record != 0) {
            swf(rdram, record + draw_record::depth_bias, behind ? 30000.0f : -30000.0f);
        }
        emit(rdram, c, 0xDE000000u, tvn2::frontend::stage::full_screen_list);
        emit(rdram, c, 0xE2001E01u, 0);
        emit(rdram, c, 0xE200001Cu, 0x005041C8u);
        emit(rdram, c, 0xE3001201u, 0x00002000u);
        if ((flags & item_flag::kind) != 0) {
            call(rdram, ctx, func_8011B880, c, node, 1);
        }
        if ((flags & item_flag::moving) != 0) {
            call(rdram, ctx, func_8011BF6C, c, node, pixels);
        } else if ((flags & item_flag::no_picture) == 0) {
            const bool four = (flags & item_flag::four_bit) != 0;
            emit(rdram, c, 0xFB000000u, 0);
            emit(rdram, c, 0xFA000000u, u32(alpha));
            emit(rdram, c, 0xFD100000u, palette - 0x80000000u);
            emit(rdram, c, 0xE8000000u, 0);
            emit(rdram, c, 0xF5000100u, 0x07000000u);
            emit(rdram, c, 0xE6000000u, 0);
            emit(rdram, c, 0xF0000000u, four ? 0x0703C000u : 0x073FC000u);
            emit(rdram, c, 0xE7000000u, 0);
            emit(rdram, c, 0xDE000000u, tvn2::frontend::image_setup_list);
            const std::int32_t scale = lhu(rdram, node + overlay_node::scale);
            set_stack_arg(rdram, ctx, 4, u32(y));
            set_stack_arg(rdram, ctx, 5, lhu(rdram, r + item::width));
            set_stack_arg(rdram, ctx, 6, lhu(rdram, r + item::height));
            set_stack_arg(rdram, ctx, 7,
                          u32(static_cast<std::int32_t>(lhu(rdram, r + item::drawn_width)) * scale / 256));
            set_stack_arg(rdram, ctx, 8, u32(static_cast<std::int32_t>(lhu(rdram, r + item::height)) * scale / 256));
            set_stack_arg(rdram, ctx, 9, lhu(rdram, r + item::width));
            call(rdram, ctx, func_800E7D34, c, pixels, four ? 0u : 1u, u32(x));
        }
    }
    emit(rdram, c, 0xDE000000u, tvn2::frontend::stage::nothing_list);
    emit(rdram, c, end_list, 0);
}
