// Sub-overlay B: the menu system's three entries (init, frame step, exit) that the front-end
// shell calls through the function lookup. The init restores the saved records, allocates the
// four work buffers and builds the screen records; the frame step runs the pulse, the half swap,
// the screen logic, every drawn screen's visibility, slide, node poses and node lists, the exit
// countdown and fade, and turns the exit code into the next game mode; the exit frees the buffers.
//
// A failed allocation ends the program naming the buffer, so that no record is built at guest
// address 0. Before each node's list the frame step checks that both halves have room for a node
// and the frame's closing lists; a node that does not fit stays undrawn with its slot hidden.
#include "../menu_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/mode_loop.h"
#include "tvn2/play/match_words.h"
#include "tvn2/scene.h"

#include "guestos/errors.h"

#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

namespace sn = scene_node;

constexpr std::uint32_t pose_offset = 0x28u; // the NodePose in the frame step's guest frame

void allocate(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bytes, std::uint32_t word, const char* what) {
    const std::uint32_t block = call(rdram, ctx, func_80000898, bytes);
    if (block == 0) {
        std::fprintf(stderr, "[jtn] menu: the game heap has no block of %u bytes for the %s\n", bytes, what);
        GUESTOS_FATAL_EXIT(1);
    }
    sw(rdram, word, block);
}

void pulse(std::uint8_t* rdram) {
    std::uint8_t c = lbu(rdram, pulse_counter);
    c = static_cast<std::uint8_t>(c - ((c & 0x80u) != 0 ? 16u : 4u));
    sb(rdram, pulse_counter, c);
    const std::uint32_t level = (c & 0x80u) != 0 ? 2u * (127u - (c & 0x7Fu)) : 2u * (c & 0x7Fu);
    sb(rdram, pulse_level, static_cast<std::uint8_t>(level));
}

void swap_halves(std::uint8_t* rdram) {
    const std::uint32_t t = lw(rdram, half_in_use) ^ 1u;
    sw(rdram, half_in_use, t);
    const std::uint32_t dl = lw(rdram, dl_block_word) + dl_half_bytes * t;
    const std::uint32_t vtx = lw(rdram, vertex_block_word) + vertex_half_bytes * t;
    sw(rdram, dl, end_list);
    sw(rdram, dl + 4, 0);
    sw(rdram, dl_cursor, dl + 8);
    sw(rdram, vtx_cursor, vtx);
}

// The node flags of node j of screen record r, drawn with the screen's flags.
std::uint32_t node_flags(const std::uint8_t* rdram, std::uint32_t r, std::uint32_t n, std::uint32_t j,
                         std::uint32_t screen_flags) {
    std::uint32_t f = screen_flags;
    const std::int32_t selected = lh(rdram, r + screen::selected);
    if (static_cast<std::int32_t>(j) == selected) {
        f |= draw_flag::selected;
    }
    const std::uint32_t e = lw(rdram, n + node::descriptor);
    if (readable(e, descriptor_bytes) && selected == lh(rdram, e + descriptor::linked)) {
        f |= draw_flag::linked;
    }
    const std::uint16_t kind = lhu(rdram, n + node::kind);
    if ((kind & 0xFF00u) == 0x1300u) {
        const std::int32_t member = kind & 0x3F;
        if (member == lh(rdram, tvn2::frontend::shell::pair_second) ||
            member == lh(rdram, tvn2::frontend::shell::pair_first)) {
            f |= draw_flag::selected;
        }
    }
    return f;
}

// A node whose list does not fit: its slot is left undrawn.
void leave_undrawn(std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t s = lw(rdram, n + node::slot);
    if (s != 0 && slot_ok(rdram, s)) {
        sb(rdram, s + sn::kind, static_cast<std::uint8_t>(lbu(rdram, s + sn::kind) | sn::never_drawn));
        sw(rdram, s + sn::display_list, undrawn_model);
    }
}

// The frame's display-list half: its first byte and its end.
std::uint32_t half_start(const std::uint8_t* rdram) {
    return lw(rdram, dl_block_word) + dl_half_bytes * (lw(rdram, half_in_use) & 1u);
}

// Draws node n inside the limit `end`: a node whose drawing does not fit is left out whole (both
// cursors back where they were, its slot undrawn), so no list of it is left half-written.
void draw_node(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t n, std::uint32_t pose_buffer, std::uint32_t i,
               std::uint32_t f, std::uint32_t end) {
    const std::uint32_t dl = lw(rdram, dl_cursor);
    const std::uint32_t vtx = lw(rdram, vtx_cursor);
    const std::uint32_t start = half_start(rdram);
    bool refused = false;
    {
        frontend::DlLimitScope limit(start, end, start + dl_half_bytes);
        call(rdram, ctx, func_8011A084, n, pose_buffer, i, f);
        refused = limit.refused();
    }
    const std::uint32_t at = lw(rdram, dl_cursor);
    if (refused || at < dl || at > end) {
        sw(rdram, dl_cursor, dl);
        sw(rdram, vtx_cursor, vtx);
        leave_undrawn(rdram, n);
        report_drop(Drop::display_list);
    }
}

void draw_screens(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t pose_buffer) {
    const std::uint32_t current = lhu(rdram, frontend::shell::current_screen);
    const std::uint32_t scale_bits = lw(rdram, node_scale);
    // The nodes leave room for the overlay layer and for the backdrops that the layers draw.
    const std::uint32_t keep = overlay_dl_room + backdrop_layers_room(rdram);
    const std::uint32_t start = half_start(rdram);
    const std::uint32_t end = keep < dl_half_bytes ? start + dl_half_bytes - keep : start;
    for (std::uint32_t i = 0; i < screen_count; ++i) {
        const std::uint32_t r = screen_record(i);
        std::uint32_t flags = i == current ? draw_flag::current : 0u;
        if (i == overlay_screen) {
            flags |= draw_flag::overlay;
        }
        if ((i == 19 || i == 20) && lhu(rdram, r + screen::state) != 0) {
            flags |= draw_flag::forced;
        }
        const std::uint32_t shown = call(rdram, ctx, func_8011B39C, r, flags);
        if (shown == 0 && flags == 0) {
            sw(rdram, r + screen::scene_child, 0);
            continue;
        }
        const std::uint32_t count = screen_node_count(rdram, r);
        const std::uint32_t nodes = lw(rdram, r + screen::nodes);
        for (std::uint32_t j = 0; j < count; ++j) {
            const std::uint32_t n = nodes + node_bytes * j;
            const std::uint32_t f = node_flags(rdram, r, n, j, flags);
            set_stack_arg(rdram, ctx, 4, r);
            set_stack_arg(rdram, ctx, 5, 2u * i + j);
            call(rdram, ctx, func_8011A378, n, f, pose_buffer, scale_bits);
            if (!node_fits(rdram)) {
                leave_undrawn(rdram, n);
                continue;
            }
            draw_node(rdram, ctx, n, pose_buffer, i, f, end);
        }
    }
}

// The overlay and backdrop layers, bounded by the half: the overlay leaves the backdrops' room.
void draw_layers(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t start = half_start(rdram);
    const std::uint32_t half_end = start + dl_half_bytes;
    const std::uint32_t keep = backdrop_layers_room(rdram);
    {
        frontend::DlLimitScope limit(start, keep < dl_half_bytes ? half_end - keep : start, half_end);
        call(rdram, ctx, func_8012AB68, dl_cursor, lw(rdram, frontend::shell::fade_level));
    }
    // Each of the two backdrop layers ends with one end-of-list command past the bound.
    frontend::DlLimitScope limit(start, half_end - 16u, half_end);
    call(rdram, ctx, func_8012B514, dl_cursor);
}

void exit_countdown(std::uint8_t* rdram) {
    std::int32_t w = s32(lw(rdram, frontend::shell::exit_code_word));
    std::int32_t fade = s32(lw(rdram, frontend::shell::fade_level));
    if (w >= 1 && w < exit_countdown_end) {
        w = w + 32 > exit_countdown_end ? exit_countdown_end : w + 32;
        sw(rdram, frontend::shell::exit_code_word, u32(w));
        if (fade >= 0) {
            sw(rdram, frontend::shell::fade_level, u32(w >= exit_fade_start ? w - exit_fade_start : 0));
        }
    } else if (w == 0 && lw(rdram, frontend::shell::state_word) == 0) {
        if (fade < 0) {
            fade = fade >= -15 ? 0 : fade + 16;
        } else if (fade > 0) {
            fade = fade < 32 ? 0 : fade - 32;
        }
        sw(rdram, frontend::shell::fade_level, u32(fade));
    }
}

// The game mode of a negative exit code.
void leave_with_code(std::uint8_t* rdram, GuestContext* ctx, std::int32_t w) {
    std::uint32_t mode = 18;
    switch (w) {
    case -1: mode = 3; break;
    case -3: mode = 6; break;
    case -4: mode = 34; break;
    case -5:
        mode = 1;
        sw(rdram, play::match_rule_word, lw(rdram, play::match_rule_word) | 0x80000u);
        break;
    case -6:
        mode = 1;
        sw(rdram, play::match_rule_word, lw(rdram, play::match_rule_word) | 0x8000u);
        break;
    default: // -2 and every code below -6
        call(rdram, ctx, func_800F81BC);
        break;
    }
    sw(rdram, tvn2::game_mode_word, mode);
}

} // namespace

// Init entry.
// @size 0x1C
void func_80119450_s4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8011B558);
}

// Frame-step entry: v0 = that of the frame step (0 running, -1 finished).
// @size 0x1C
void func_8011946C_s4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, call(rdram, ctx, func_8011B648));
}

// Exit entry.
// @size 0x1C
void func_80119488_s4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8011B600);
}

// Init: the saved records restored, the camera path started, the four work buffers allocated
// (a failure is fatal, naming the buffer), the screen records built and the menus started.
// @size 0xA8
void func_8011B558(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F8110);
    call(rdram, ctx, func_800F6C44);
    call(rdram, ctx, func_800F7080);
    call(rdram, ctx, func_800F2F80, camera_path);
    sw(rdram, frontend::shell::exit_code_word, 0);
    sw(rdram, half_in_use, 0);
    swf(rdram, node_scale, 1.0f);
    allocate(rdram, ctx, dl_block_bytes, dl_block_word, "menu display-list block");
    allocate(rdram, ctx, vertex_block_bytes, vertex_block_word, "menu vertex block");
    allocate(rdram, ctx, node_pool_bytes, node_pool_word, "menu node pool");
    allocate(rdram, ctx, slot_block_bytes, slot_block_word, "menu display-slot block");
    call(rdram, ctx, func_8011B018);
    call(rdram, ctx, func_8011CFFC);
}

// Exit: frees the four work buffers.
// @size 0x48
void func_8011B600(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    for (const std::uint32_t word : {vertex_block_word, dl_block_word, node_pool_word, slot_block_word}) {
        call(rdram, ctx, func_80000A00, lw(rdram, word));
    }
}

// Frame step: v0 = 0 while the menus run, -1 on the frame they finish (GameModeWord then says
// what the game thread loads next).
// @size 0x508
void func_8011B648(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x48);
    pulse(rdram);
    swap_halves(rdram);
    call(rdram, ctx, func_80124810);

    const std::uint32_t s = lhu(rdram, frontend::shell::current_screen);
    const std::uint32_t record = screen_record(s);
    sw(rdram, current_screen_record, record);
    sw(rdram, selected_node_ptr,
       lw(rdram, record + screen::nodes) + node_bytes * u32(lh(rdram, record + screen::selected)));
    draw_screens(rdram, ctx, frame.at(pose_offset));

    exit_countdown(rdram);
    draw_layers(rdram, ctx);

    const std::int32_t w = s32(lw(rdram, frontend::shell::exit_code_word));
    bool finish = false;
    if (w < 0) {
        leave_with_code(rdram, ctx, w);
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    if (w == exit_now) {
        finish = true;
    } else if (w >= exit_countdown_end) {
        if (lhu(rdram, frontend::shell::current_screen) == camera_screen) {
            finish = call(rdram, ctx, func_800F3594, 0xFFFFFFFFu, 0xFFFFFFFFu) != 0;
        } else {
            finish = w == exit_countdown_end;
        }
    }
    if (!finish) {
        call(rdram, ctx, func_800F0FC8);
        set_result32(ctx, 0);
        return;
    }
    const std::int32_t idle = s32(lw(rdram, idle_frame_counter));
    if (idle == -2) {
        sw(rdram, tvn2::game_mode_word, 0);
    } else if (idle < 0) {
        sw(rdram, tvn2::game_mode_word, 2);
    }
    set_result32(ctx, 0xFFFFFFFFu);
}
