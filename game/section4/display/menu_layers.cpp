// Sub-overlay B: the three full-screen layer nodes of the menus and the display lists rebuilt into
// them every frame. The overlay layer draws the fade band of FadeLevel under the display groups
// when the level is negative and over them when it is positive (or below -255), the shade fill,
// the 96 DisplayGroupTable entries (counting each down by its speed code, forcing an unshown
// group of flag bit 3 to 0, releasing a group on the sixth build after it reached 0), the
// information panel and the effect layer; the two backdrop layers draw the cross-fade and the
// second backdrop.
//
// The group table is section-2 data: a table that does not lie in guest memory is skipped. A group
// is drawn only while the frame's display-list half has room for a node's drawing and the layer's
// closing commands; it is still counted down and released without (the drop reported once).
#include "menu_display_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/menu_display.h"
#include "tvn2/scene.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::display;
using tvn2::frontend::DlCursor;
namespace sn = tvn2::scene_node;

namespace {

// Room kept for what the overlay layer appends after its groups (bands, panel, effect, end).
constexpr std::uint32_t overlay_tail_room = 0x600u;
constexpr std::uint32_t cursor_copy = 0x20u; // the local cursor in the builders' frames

// Node set-up and registration of one layer node.
void make_layer(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, std::uint32_t kind, std::uint32_t parent,
                std::uint32_t next, std::uint32_t depth) {
    call_args(rdram, ctx, func_80001800, node, kind, 0, 0, {0});
    sw(rdram, node + sn::next_sibling, next);
    sw(rdram, node + sn::parent, parent);
    sw(rdram, node + sn::vertices, frontend::layer_vertices);
    sw(rdram, node + sn::display_list, frontend::layer_open_list);
    call(rdram, ctx, func_800018D4, node, 1);
    call(rdram, ctx, func_8000186C, node);
    const std::uint32_t record = lw(rdram, node + sn::first_record);
    if (record != 0) { // 0 when the record pool is full
        sw(rdram, record + draw_record::depth_bias, depth);
    }
}

// Points layer `node`'s list at the cursor and puts its matrix at the camera-path point.
void open_layer(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::uint32_t node) {
    sw(rdram, node + sn::display_list, dl.at());
    call(rdram, ctx, func_800F38E8, node + sn::local_matrix);
}

void band(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl, std::int32_t level) {
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_800EAD58, w, u32(level)); });
}

void draw_groups(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl) {
    const std::uint32_t table = lw(rdram, frontend::group_table_word);
    if (!readable(table, group_count * group_bytes) || (table & 3u) != 0) {
        return;
    }
    for (std::uint32_t i = 0; i < group_count; ++i) {
        const std::uint32_t e = table + group_bytes * i;
        if (lw(rdram, e + group::list) == 0) {
            continue;
        }
        const std::int32_t n = lh(rdram, e + group::countdown);
        if (n > 0) {
            if (lw(rdram, e + group::shown) == 0 && (lhu(rdram, e + group::flags) & 8u) != 0) {
                sh(rdram, e + group::countdown, 0);
            }
            dl.store();
            if (dl_room(rdram, dl.word()) >= node_dl_room + overlay_tail_room) {
                dl.nested([&](std::uint32_t w) {
                    call(rdram, ctx, func_8012A734, w, lw(rdram, e + group::list), u32(lh(rdram, e + group::countdown)),
                         lhu(rdram, e + group::flags));
                });
            } else {
                report_drop(Drop::display_list);
            }
            const std::uint32_t d = call(rdram, ctx, func_800E9950, lhu(rdram, e + group::flags), 16);
            const auto left = static_cast<std::uint16_t>(u32(lh(rdram, e + group::countdown)) - d);
            sh(rdram, e + group::countdown, (left & 0x8000u) != 0 ? std::uint16_t{0} : left);
        } else {
            if (n < group_release_below) {
                call(rdram, ctx, func_800E9B10, e);
            }
            sh(rdram, e + group::countdown, static_cast<std::uint16_t>(lh(rdram, e + group::countdown) - 1));
        }
        sw(rdram, e + group::shown, 0);
    }
}

// The information panel: title, bracketed label, name list and frame between the panel lists.
void draw_panel(std::uint8_t* rdram, GuestContext* ctx, DlCursor& dl) {
    dl.append(0xFA000000u, 0x000000FFu);
    dl.append(0xFB000000u, 0x00000000u);
    dl.call_list(tvn2::frontend::image_setup_list);
    dl.nested([&](std::uint32_t w) {
        call(rdram, ctx, func_80009628, w);
        call(rdram, ctx, func_801288B4, w, 240, 54);
        const std::uint32_t t = call(rdram, ctx, func_801277AC);
        call_args(rdram, ctx, func_80128620, w, t, 240, 76, {344, 3});
        call(rdram, ctx, func_80128C00, w, 240, 160);
        call_args(rdram, ctx, func_800E8B6C, w, lhu(rdram, menu::groups::panel_frame_image), 240, 160, {255, 0, 0xC00});
    });
    dl.call_list(tvn2::frontend::end_2d_list);
}

} // namespace

// Layer creation (a0 parent node, a1 the node that follows the layers): the second backdrop,
// backdrop and overlay nodes, registered for drawing, backdrops deep and the overlay in front.
// v0 = the first of them (0x80118CE0).
// @size 0x1A4
void func_80128230(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t parent = reg32(ctx->r4);
    const std::uint32_t next = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    make_layer(rdram, ctx, second_backdrop_node, 0, parent, backdrop_node, backdrop_depth);
    make_layer(rdram, ctx, backdrop_node, 3, parent, overlay_node, backdrop_depth);
    make_layer(rdram, ctx, overlay_node, 5, parent, next, overlay_depth);
    set_result32(ctx, second_backdrop_node);
}

// Overlay layer (a0 cursor word, a1 fade level L): bands, shade, groups, panel and effect layer,
// closed by G_ENDDL; advances the cursor.
// @size 0x2D8
void func_8012AB68(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    std::int32_t level = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x40);
    const std::uint32_t c = frame.at(cursor_copy);
    sw(rdram, c, lw(rdram, word));
    DlCursor dl(rdram, c);
    open_layer(rdram, ctx, dl, overlay_node);
    if (level >= 256) {
        level = 255;
    }
    dl.call_list(tvn2::frontend::stage::full_screen_list);
    if (level < -255) {
        band(rdram, ctx, dl, -256);
    } else if (level < 0) {
        band(rdram, ctx, dl, level);
    }
    const std::uint32_t shade = lw(rdram, frontend::stage::letterbox_word);
    if (shade != 0) {
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_800EAB34, w, shade); });
    }
    draw_groups(rdram, ctx, dl);
    if (level > 0) {
        band(rdram, ctx, dl, level);
    } else if (level < -255) {
        band(rdram, ctx, dl, -256 - level);
    }
    if (lw(rdram, frontend::shell::panel_flag) != 0) {
        draw_panel(rdram, ctx, dl);
    }
    if (lw(rdram, frontend::stage::flash_alpha) != 0) {
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_800EADEC, w, 0); });
    }
    dl.append(0xDF000000u, 0);
    sw(rdram, word, dl.at());
    sw(rdram, frontend::packed_key_serial, 0);
}

// Backdrop layers (a0 cursor word): the cross-fade of the requested kind in the backdrop layer,
// the second backdrop fully shown in the second layer; advances the cursor.
// @size 0x17C
void func_8012B514(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t word = reg32(ctx->r4);
    StackFrame frame(ctx, 0x38);
    const std::uint32_t c = frame.at(cursor_copy);
    sw(rdram, c, lw(rdram, word));
    DlCursor dl(rdram, c);
    const auto close = [&] {
        dl.append(0xE3001201u, 0x00002000u);
        dl.call_list(frontend::stage::empty_scene_list);
        dl.append(0xDF000000u, 0);
    };
    open_layer(rdram, ctx, dl, backdrop_node);
    dl.call_list(tvn2::frontend::stage::full_screen_list);
    dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8012B1E4, w, lw(rdram, requested_kind)); });
    close();
    open_layer(rdram, ctx, dl, second_backdrop_node);
    dl.call_list(tvn2::frontend::stage::full_screen_list);
    dl.append(0xFB000000u, 0xFFFFFF00u);
    const std::uint32_t second = lw(rdram, second_backdrop);
    if (second != 0) {
        dl.nested([&](std::uint32_t w) { call(rdram, ctx, func_8012AE40, w, second, u32(full_level), 0); });
    }
    close();
    sw(rdram, word, dl.at());
}
