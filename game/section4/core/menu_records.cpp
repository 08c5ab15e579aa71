// Sub-overlay B: the screen records, the UI nodes carved from the 384-node pool and the 96
// display slots through which visible nodes are drawn; their build at the menu's start, the
// depth and value scale of a node, and the per-frame visibility and slide step that attaches and
// releases a screen's slots.
//
// The screen, descriptor and shape tables are ROM data that a mod's patch can change: the build
// stops at the pool's 384 nodes (a screen that does not fit, or whose descriptors lie outside
// guest memory, gets no nodes, reported once), a linked node outside its screen counts as none,
// and a shape's point list is read only where it lies in guest memory. A screen without nodes has
// 0 in its node word; every walk over a screen's nodes takes its count from screen_node_count.
// When a screen is entered its node data are checked: descriptors outside sub-overlay B's data
// mean a broken image, and the program stops with a line that names the screen and the fault
// instead of running the screen on whatever lies there. (Cursor links and linked nodes outside the
// screen need no stop: the walk and the build already take them for none.)
#include "../menu_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/scene.h"

#include "guestos/errors.h"
#include "guestos/guest_memory.h"
#include "guestos/os_device_routines.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

namespace sn = scene_node;

std::atomic<bool> reported[static_cast<int>(Drop::count)];

std::uint32_t pool(const std::uint8_t* rdram) {
    return lw(rdram, node_pool_word);
}
std::uint32_t slots(const std::uint8_t* rdram) {
    return lw(rdram, slot_block_word);
}

// Scene node set-up with kind `kind` and zero floats.
void scene_node_setup(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, std::uint32_t kind) {
    StackFrame frame(ctx, 0x18);
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, n, kind, 0, 0);
}

// The local matrix of a screen's scene node: heading 180 degrees, scale 1, at (0, 214, -900).
void screen_matrix(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m) {
    StackFrame frame(ctx, 0x28);
    set_stack_arg(rdram, ctx, 4, bits_of(1.0f));
    set_stack_arg(rdram, ctx, 5, bits_of(0.0f));
    set_stack_arg(rdram, ctx, 6, bits_of(214.0f));
    set_stack_arg(rdram, ctx, 7, bits_of(-900.0f));
    call(rdram, ctx, func_80031C90, m, bits_of(0.0f), bits_of(0.0f), bits_of(180.0f));
}

std::uint32_t free_slots(const std::uint8_t* rdram) {
    const std::uint32_t base = slots(rdram);
    std::uint32_t n = 0;
    for (std::uint32_t i = 0; i < slot_capacity; ++i) {
        n += lw(rdram, base + slot_bytes * i + slot::owner) == 0 ? 1u : 0u;
    }
    return n;
}

void hide_slot(std::uint8_t* rdram, std::uint32_t s) {
    sb(rdram, s + sn::kind, static_cast<std::uint8_t>(lbu(rdram, s + sn::kind) | sn::never_drawn));
}

// Builds node `i` of a screen from descriptor `e`; the screen has `count` nodes from `nodes`.
void build_node(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t nodes, std::uint32_t count, std::uint32_t i,
                std::uint32_t e) {
    namespace d = descriptor;
    const std::uint32_t n = nodes + node_bytes * i;
    sh(rdram, n + node::bounce, 0);
    sb(rdram, n + node::bounce_step, 0);
    swf(rdram, n + node::x, static_cast<float>(lh(rdram, e + d::x)));
    swf(rdram, n + node::y, static_cast<float>(lh(rdram, e + d::y)));
    sh(rdram, n + node::scale_base, lhu(rdram, e + d::scale_base));
    if ((lbu(rdram, e + d::format) & d::format_home) != 0) {
        sh(rdram, n + node::home_x, lhu(rdram, e + d::x));
        sh(rdram, n + node::home_y, lhu(rdram, e + d::y));
    }
    sh(rdram, n + node::roll_speed, 0);
    sh(rdram, n + node::roll, 0);
    sh(rdram, n + node::highlight, 0);
    sb(rdram, n + node::byte58, 0);
    sb(rdram, n + node::alpha_step, 0);
    sb(rdram, n + node::alpha, 0);
    sw(rdram, n + node::descriptor, e);
    sw(rdram, n + node::shape, node_shape_table + node_shape_bytes * lbu(rdram, e + d::shape));
    {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_8011A2E0, n, 0);
    }
    sh(rdram, n + node::state, 0);
    sh(rdram, n + node::kind, lhu(rdram, e + d::kind));
    const std::uint8_t range = lbu(rdram, e + d::range);
    const auto low = static_cast<std::uint8_t>(range >> 4);
    sb(rdram, n + node::edited, low);
    sb(rdram, n + node::shown, low);
    sb(rdram, n + node::committed, low);
    sh(rdram, n + node::prompt, lhu(rdram, e + d::prompt));
    sh(rdram, n + node::flags, static_cast<std::uint16_t>(range << 8));
    const std::int16_t linked = lh(rdram, e + d::linked);
    // A link outside the screen's own nodes counts as none.
    const bool link_ok = linked >= 0 && static_cast<std::uint32_t>(linked) < count;
    sw(rdram, n + node::linked, link_ok ? nodes + node_bytes * static_cast<std::uint32_t>(linked) : 0u);
    sw(rdram, n + node::slot, 0);
    sh(rdram, node_count, static_cast<std::uint16_t>(lhu(rdram, node_count) + 1));
}

} // namespace

namespace tvn2::menu {

void reset_menu_room_reports() {
    for (auto& r : reported) {
        r.store(false);
    }
}

namespace detail {

void report_drop(Drop what) {
    static const char* const text[] = {
        "a node's drawing does not fit the display-list half; it stays undrawn",
        "a node's drawing does not fit the vertex half; it stays undrawn",
        "the screens' nodes do not fit the 384-node pool; a screen that does not fit gets none",
        "a screen's node descriptors lie outside guest memory; the screen gets no nodes",
        "a step answered a screen id outside 0-33; the menus stay on the screen they were on",
    };
    if (!reported[static_cast<int>(what)].exchange(true)) {
        std::fprintf(stderr, "[jtn] menu: %s\n", text[static_cast<int>(what)]);
    }
}

bool node_ok(const std::uint8_t* rdram, std::uint32_t a) {
    const std::uint32_t base = pool(rdram);
    const std::uint32_t off = a - base;
    return base != 0 && a >= base && off < node_pool_bytes && off % node_bytes == 0;
}

bool slot_ok(const std::uint8_t* rdram, std::uint32_t a) {
    const std::uint32_t base = slots(rdram);
    const std::uint32_t off = a - base;
    return base != 0 && a >= base && off < slot_block_bytes && off % slot_bytes == 0;
}

std::uint32_t screen_node_count(const std::uint8_t* rdram, std::uint32_t r) {
    const std::uint32_t nodes = lw(rdram, r + screen::nodes);
    const std::uint32_t info = lw(rdram, r + screen::info);
    if (nodes == 0 || !node_ok(rdram, nodes) || !readable(info, screen_info_bytes)) {
        return 0;
    }
    const std::uint32_t n = lbu(rdram, info + screen_info::count);
    return (nodes - pool(rdram)) / node_bytes + n <= node_capacity ? n : 0u;
}

void check_screen_nodes(const std::uint8_t* rdram, std::uint32_t id) {
    const std::uint32_t info = screen_info_table + screen_info_bytes * id;
    const std::uint32_t count = lbu(rdram, info + screen_info::count);
    if (count == 0) {
        return;
    }
    const std::uint32_t e0 = lw(rdram, info + screen_info::descriptors);
    const std::uint32_t data_start = lw(rdram, menu_data_start_word);
    const std::uint32_t data_end = lw(rdram, menu_data_end_word);
    const std::uint64_t e_end = std::uint64_t{e0} + descriptor_bytes * count;
    if (e0 >= data_start && e_end <= data_end && readable(e0, descriptor_bytes * count)) {
        return;
    }
    std::fprintf(stderr,
                 "[jtn] menu screen %u: its %u node descriptors at 0x%08X lie outside the menu data (0x%08X-0x%08X)\n",
                 id, count, e0, data_start, data_end);
    GUESTOS_FATAL_EXIT(1);
}

bool node_fits(const std::uint8_t* rdram) {
    const std::uint32_t half = lw(rdram, half_in_use) & 1u;
    const std::uint32_t vtx_end = lw(rdram, vertex_block_word) + vertex_half_bytes * half + vertex_half_bytes;
    const std::uint32_t vtx = lw(rdram, vtx_cursor);
    if (vtx > vtx_end || vtx_end - vtx < node_vertex_room + closing_vertex_room) {
        report_drop(Drop::vertices);
        return false;
    }
    return true;
}

std::uint32_t physical_of(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t address) {
    return call(rdram, ctx, virtual_to_physical_shim, address);
}

} // namespace detail
} // namespace tvn2::menu

// Build: the 96 slots (free, hidden, each with a draw record in the DrawTable) and the 34 screen
// records with their nodes from the pool, in screen order.
// @size 0x334
void func_801194A4_s4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x48);
    const std::uint32_t slot_base = slots(rdram);
    for (std::uint32_t i = 0; i < slot_capacity; ++i) {
        const std::uint32_t s = slot_base + slot_bytes * i;
        sw(rdram, s + slot::owner, 0);
        scene_node_setup(rdram, ctx, s, 3);
        sw(rdram, s + sn::vertices, undrawn_vertices);
        sw(rdram, s + sn::display_list, undrawn_model);
        call(rdram, ctx, func_800018D4, s, 1);
        call(rdram, ctx, func_8000186C, s);
        hide_slot(rdram, s);
    }
    const std::uint32_t node_base = pool(rdram);
    for (std::uint32_t id = 0; id < screen_count; ++id) {
        const std::uint32_t r = screen_record(id);
        const std::uint32_t d = screen_info_table + screen_info_bytes * id;
        sw(rdram, r + screen::info, d);
        sh(rdram, r + screen::selected, 0);
        sh(rdram, r + screen::depth, 0);
        sh(rdram, r + screen::page_x, 0);
        sh(rdram, r + screen::slide, id == 0 ? 0 : static_cast<std::uint16_t>(screen::slide_out));
        sh(rdram, r + screen::slide_speed, id == 0 ? 0 : static_cast<std::uint16_t>(screen::slide_start_speed));
        sw(rdram, r + screen::slots, 0);
        const std::uint32_t given = lhu(rdram, node_count);
        const std::uint32_t nodes = node_base + node_bytes * given;
        sw(rdram, r + screen::nodes, nodes);
        scene_node_setup(rdram, ctx, r + screen::scene, 3);
        screen_matrix(rdram, ctx, r + screen::scene_matrix);

        const std::uint32_t count = lbu(rdram, d + screen_info::count);
        const std::uint32_t e0 = lw(rdram, d + screen_info::descriptors);
        if (count == 0) {
            continue;
        }
        if (given + count > node_capacity) {
            report_drop(Drop::pool);
            sw(rdram, r + screen::nodes, 0);
            continue;
        }
        if (!readable(e0, descriptor_bytes * count)) {
            report_drop(Drop::descriptors);
            sw(rdram, r + screen::nodes, 0);
            continue;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            build_node(rdram, ctx, nodes, count, i, e0 + descriptor_bytes * i);
        }
    }
}

// Depth (a0 node, a1 s16 adjustment): +0x5E = the shape's base depth, 3 less with descriptor
// flag 0x0400, plus a1. A node whose descriptor is not in guest memory is left alone.
// @size 0x4C
void func_8011A2E0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const auto adjust = static_cast<std::int16_t>(ctx->r5);
    const std::uint32_t e = lw(rdram, n + node::descriptor);
    if (!readable(e, descriptor_bytes)) {
        return;
    }
    const std::uint32_t shape = node_shape_table + node_shape_bytes * lbu(rdram, e + descriptor::shape);
    std::int32_t depth = lh(rdram, shape + node_shape::depth);
    if ((lhu(rdram, e + descriptor::flags) & descriptor::flag_lower) != 0) {
        depth -= 3;
    }
    sh(rdram, n + node::depth, static_cast<std::uint16_t>(depth + adjust));
}

// Value scale (a0 node, a1 value): v0 = a1 x 128 for formats 1 and 5, a1 for 2 and 6, a1 x 64
// otherwise (the low nibble of the descriptor's format byte).
// @size 0x4C
void func_8011A32C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::int32_t v = s32(reg32(ctx->r5));
    const std::uint32_t e = lw(rdram, n + node::descriptor);
    const std::uint32_t fmt = readable(e, descriptor_bytes) ? lbu(rdram, e + descriptor::format) & 0xFu : 0u;
    const std::uint32_t scaled = fmt == 1 || fmt == 5 ? u32(v) * 128u : fmt == 2 || fmt == 6 ? u32(v) : u32(v) * 64u;
    set_result32(ctx, scaled);
}

// Clears +0x06 of all 34 screen records.
// @size 0x24
void func_8011AFF4(std::uint8_t* rdram, GuestContext* /*ctx*/) {
    for (std::uint32_t id = 0; id < screen_count; ++id) {
        sh(rdram, screen_record(id) + screen::entered, 0);
    }
}

// Set-up of all screen records: the build, the root scene node and its layer child, the screen
// nodes as the root's children in screen order.
// @size 0xD0
void func_8011B018(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sh(rdram, node_count, 0);
    call(rdram, ctx, func_801194A4_s4);
    scene_node_setup(rdram, ctx, frontend::second_tree, 0);
    const std::uint32_t child =
        call(rdram, ctx, func_80128230, frontend::second_tree, screen_record(0) + screen::scene);
    sw(rdram, frontend::second_tree + sn::first_child, child);
    for (std::uint32_t id = 0; id < screen_count; ++id) {
        const std::uint32_t r = screen_record(id);
        sw(rdram, r + screen::scene_parent, frontend::second_tree);
        if (id + 1 < screen_count) {
            sw(rdram, r + screen::scene_sibling, screen_record(id + 1) + screen::scene);
        }
    }
    call(rdram, ctx, func_8011AFF4);
}

// Shape quad (a0 node, a1 slot): the bounding rectangle of the shape's points as the slot's
// four vertices (min/min, max/min, min/max, max/max), the rest of the vertices cleared. Points
// outside guest memory count as none.
// @size 0x104
void func_8011B0E8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r4);
    const std::uint32_t s = reg32(ctx->r5);
    const std::uint32_t shape = lw(rdram, n + node::shape);
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (readable(shape, node_shape_bytes)) {
        const std::uint32_t points = lw(rdram, shape + node_shape::points);
        const std::uint32_t count = lhu(rdram, shape + node_shape::point_count);
        if (count != 0 && readable(points, layout_point::bytes * count)) {
            x0 = x1 = lh(rdram, points);
            y0 = y1 = lh(rdram, points + layout_point::y);
            for (std::uint32_t i = 1; i < count; ++i) {
                const std::int32_t x = lh(rdram, points + layout_point::x_of(i)),
                                   y = lh(rdram, points + layout_point::y_of(i));
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    const std::uint32_t v = s + slot::vertices;
    {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_80032540, v, 4 * vertex_bytes);
    }
    const std::int32_t corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        sh(rdram, v + vertex_bytes * i, static_cast<std::uint16_t>(corners[i][0]));
        sh(rdram, v + vertex_bytes * i + 2, static_cast<std::uint16_t>(corners[i][1]));
    }
}

// Attach (a0 screen record): gives every node of the screen the lowest free slot, in node order,
// chained under the screen's scene node. With fewer free slots than nodes nothing is attached.
// @size 0x1B0
void func_8011B1EC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t count = screen_node_count(rdram, r);
    if (count == 0 || free_slots(rdram) < count) {
        return;
    }
    StackFrame frame(ctx, 0x28);
    const std::uint32_t nodes = lw(rdram, r + screen::nodes);
    const std::uint32_t base = slots(rdram);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t n = nodes + node_bytes * i;
        std::uint32_t s = 0;
        for (std::uint32_t k = 0; k < slot_capacity && s == 0; ++k) {
            if (lw(rdram, base + slot_bytes * k + slot::owner) == 0) {
                s = base + slot_bytes * k;
            }
        }
        sw(rdram, s + slot::owner, n);
        sw(rdram, n + node::slot, s);
        call(rdram, ctx, func_8011B0E8, n, s);
        sw(rdram, s + sn::vertices, s + slot::vertices);
        sw(rdram, s + sn::display_list, undrawn_model);
        call(rdram, ctx, func_800018D4, s, 4);
        hide_slot(rdram, s);
        const std::uint32_t rec = lw(rdram, s + sn::first_record);
        const std::uint32_t e = lw(rdram, n + node::descriptor);
        if (rec != 0 && readable(e, descriptor_bytes)) {
            float key = static_cast<float>(static_cast<std::int32_t>(lh(rdram, e + descriptor::kind)) * 1024);
            if ((lhu(rdram, e + descriptor::flags) & descriptor::flag_lower) != 0) {
                key -= 3192.0f;
            }
            swf(rdram, rec + slot::depth_key, key);
        }
        sw(rdram, s + sn::parent, r + screen::scene);
        sw(rdram, s + sn::next_sibling, 0);
    }
    const std::uint32_t first = lw(rdram, nodes + node::slot);
    sw(rdram, r + screen::scene_child, first);
    sw(rdram, r + screen::slots, first);
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
        sw(rdram, lw(rdram, nodes + node_bytes * i + node::slot) + sn::next_sibling,
           lw(rdram, nodes + node_bytes * (i + 1) + node::slot));
    }
}

// Visibility and slide (a0 screen record, a1 draw flags): v0 = -1 when the screen is to be
// drawn, else 0. A screen with a node of non-zero alpha attaches its slots when enough are free
// (drawn from the next frame) and slides in while shown or out otherwise; a screen whose nodes
// are all at alpha 0 releases its slots.
// @size 0x1BC
void func_8011B39C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t r = reg32(ctx->r4);
    const std::uint32_t flags = reg32(ctx->r5);
    const std::uint32_t count = screen_node_count(rdram, r);
    const std::uint32_t nodes = lw(rdram, r + screen::nodes);
    bool visible = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t n = nodes + node_bytes * i;
        if (lbu(rdram, n + node::alpha) != 0) {
            visible = true;
            continue;
        }
        const std::uint32_t s = lw(rdram, n + node::slot);
        if (s != 0 && slot_ok(rdram, s)) {
            hide_slot(rdram, s);
        }
    }
    if (!visible) {
        if (lw(rdram, r + screen::slots) != 0) {
            sw(rdram, r + screen::slots, 0);
            sw(rdram, r + screen::scene_child, 0);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t n = nodes + node_bytes * i;
                const std::uint32_t s = lw(rdram, n + node::slot);
                if (slot_ok(rdram, s)) {
                    sw(rdram, s + slot::owner, 0);
                }
                sw(rdram, n + node::slot, 0);
            }
        }
        set_result32(ctx, 0);
        return;
    }
    const bool attached = lw(rdram, r + screen::slots) != 0;
    if (!attached && free_slots(rdram) >= count) {
        StackFrame frame(ctx, 0x18);
        call(rdram, ctx, func_8011B1EC, r);
    }
    std::int32_t slide = lh(rdram, r + screen::slide);
    std::int32_t speed = lh(rdram, r + screen::slide_speed);
    if ((flags & (draw_flag::current | draw_flag::overlay | draw_flag::forced)) != 0) {
        slide -= speed;
        speed -= 1;
        if (slide <= 0) {
            slide = speed = 0;
        }
    } else if (slide >= screen::slide_out) {
        slide = screen::slide_out;
        speed = screen::slide_start_speed;
    } else {
        speed += 1;
        slide += speed;
    }
    sh(rdram, r + screen::slide, static_cast<std::uint16_t>(slide));
    sh(rdram, r + screen::slide_speed, static_cast<std::uint16_t>(speed));
    set_result32(ctx, attached ? 0xFFFFFFFFu : 0u);
}
