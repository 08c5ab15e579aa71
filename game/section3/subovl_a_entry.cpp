// Sub-overlay A: the three entries the front-end shell calls through the function lookup (init,
// frame step, exit), the scene nodes every later list is drawn into, and the hand-over of the
// next game mode.
//
// The init takes a 64 KiB block for the frame's two display-list halves. When the game heap has
// none the failure is reported once and the frame step builds no lists (the block word stays 0,
// so nothing is written at guest address 0); the logic runs all the same. The variant-4 search
// for the first entry of type 129 stays inside section 3's data and falls back to entry 0.
#include "subovl_a_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/mode_loop.h"
#include "tvn2/play/match_words.h"
#include "tvn2/scene.h"
#include "tvn2/subovl_a.h"

#include "guestos/errors.h"

#include <cstdint>
#include <cstdio>

using namespace tvn2;
using namespace tvn2::subovl_a;
using namespace tvn2::subovl_a::detail;

namespace {

namespace sn = scene_node;

constexpr std::uint32_t matrix_offset = 0x20u; // the identity matrix in the node builder's frame

// Node set-up with kind `kind` at the origin, its first record and its DrawTable entry.
void set_up_node(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, std::uint32_t kind, std::uint32_t vertices,
                 std::uint32_t model) {
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, node, kind, 0, 0);
    sw(rdram, node + sn::vertices, vertices);
    sw(rdram, node + sn::display_list, model);
    call(rdram, ctx, func_800018D4, node, 1);
    call(rdram, ctx, func_8000186C, node);
}

void set_depth_bias(std::uint8_t* rdram, std::uint32_t node, std::uint32_t bits) {
    const std::uint32_t record = lw(rdram, node + sn::first_record);
    if (record != 0) {
        sw(rdram, record + draw_record::depth_bias, bits);
    }
}

// The first entry of type 129 inside section 3's data; -1 when there is none.
std::int32_t variant_4_start(const std::uint8_t* rdram) {
    for (std::int32_t i = 0; script_entry(i) + script_entry_bytes <= data_end; ++i) {
        if (lbu(rdram, script_entry(i) + script::type) == variant_4_start_type) {
            return i;
        }
    }
    return -1;
}

void start_sequencer(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t mode) {
    sw(rdram, frontend::shell::scene_mode, 1);
    sw(rdram, leave_allowed, 1);
    sw(rdram, started_entry, 0xFFFFFFFFu);
    sw(rdram, play::match_rule_word, 0);
    for (const std::uint32_t w :
         {requested_entry, event_fired, overlay_time, due_entry, start_clock, end_clock, scene_clock}) {
        sw(rdram, w, 0);
    }
    if ((mode & mode_variant_4) != 0) {
        // Without an entry of type 129 the sequence starts (really, as a new request) at entry 0.
        const std::int32_t found = variant_4_start(rdram);
        const std::int32_t i = found < 0 ? 0 : found;
        sw(rdram, requested_entry, u32(i));
        sw(rdram, due_entry, u32(i));
        sw(rdram, current_entry, script_entry(i));
        sw(rdram, started_entry, found < 0 ? 0xFFFFFFFFu : 0u);
        sw(rdram, scene_fade, 255);
    } else {
        sw(rdram, current_entry, script_table);
        sw(rdram, scene_fade, 0);
    }
    sw(rdram, overlay_set, 0);
    sw(rdram, frontend::stage::scene_request, 0xFFFFFFFFu);
    call_vram(rdram, ctx, frontend::stage::camera_path_move, 128, 128);
    sw(rdram, frontend::stage::growth_mode, 1);
    sw(rdram, stage_effect_state, 0);
    sw(rdram, stage_variant, 0xFFFFFFFFu);
    sw(rdram, overlay_threshold, 0);
    sw(rdram, music_flag, 0);
    sw(rdram, fade_step, 32);
}

void swap_halves(std::uint8_t* rdram) {
    const std::uint32_t h = lw(rdram, half_in_use) ^ 1u;
    sw(rdram, half_in_use, h);
    const std::uint32_t block = lw(rdram, dl_block_word);
    if (block == 0) {
        return;
    }
    const std::uint32_t half = block + dl_half_bytes * h;
    sw(rdram, half, end_list);
    sw(rdram, half + 4, 0);
    sw(rdram, dl_cursor, half + 8);
}

void leave_checks(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t w = lw(rdram, tvn2::game_mode_word);
    const std::uint32_t state = lw(rdram, frontend::shell::state_word);
    if (w == mode_records) {
        if (state == 0) {
            sw(rdram, frontend::shell::exit_code_word, 0xFFFFFFFFu);
        }
        return;
    }
    if ((w & (mode_variant_10 | mode_variant_20)) != 0 || (state != 0 && state != 71 && state != 88)) {
        return;
    }
    if ((w & mode_variant_4) != 0) {
        call(rdram, ctx, func_8011B4D0);
        sw(rdram, leave_allowed, 1);
    }
    call(rdram, ctx, func_8011AB64, state);
    if (lw(rdram, frontend::shell::state_word) == 0 && lw(rdram, leave_allowed) != 0 &&
        (lbu(rdram, frontend::pad_pressed) & leave_buttons) != 0) {
        sw(rdram, frontend::shell::exit_code_word, 1);
    }
}

void fade(std::uint8_t* rdram, GuestContext* ctx) {
    std::int32_t s = s32(lw(rdram, frontend::shell::exit_code_word));
    std::int32_t level = s32(lw(rdram, frontend::shell::fade_level));
    if (s > 0) {
        if (level >= 0) {
            const std::int32_t before = level;
            level += 16;
            if (level >= 255) {
                level = 255;
                sw(rdram, frontend::stage::flash_alpha, 0);
                if (before >= 255) {
                    s = -1;
                }
            }
        } else {
            level -= 16;
            if (level < -254) {
                level = -255;
                sw(rdram, frontend::stage::flash_alpha, 0);
                s = -1;
            }
        }
        sw(rdram, frontend::shell::fade_level, u32(level));
        sw(rdram, frontend::shell::exit_code_word, u32(s));
        if (s < 0) {
            call(rdram, ctx, func_800164FC, 0, 1, 80);
        }
        return;
    }
    if (lw(rdram, scene_fade) != 0 || lw(rdram, frontend::shell::state_word) != 0) {
        return;
    }
    if (level > 0) {
        level = level < 32 ? 0 : level - 32;
    } else if (level < -15) {
        level += 16;
    } else {
        level = 0;
    }
    sw(rdram, frontend::shell::fade_level, u32(level));
}

std::uint32_t next_mode(std::uint32_t w, std::int32_t s) {
    if ((w & mode_variant_20) != 0) {
        return s == -4 ? 42u : s == -3 ? 14u : 0u;
    }
    if ((w & mode_variant_10) != 0) {
        return w == mode_records ? 0u : mode_records;
    }
    return (w & mode_variant_4) != 0 ? 10u : 0u;
}

} // namespace

void tvn2::subovl_a::detail::entered_mid_routine(const char* name) {
    std::fprintf(stderr,
                 "[jtn] front end: %s was entered; it stands inside a routine of sub-overlay A and has no "
                 "inputs of its own\n",
                 name);
    GUESTOS_FATAL_EXIT(1);
}

// Init entry.
// @size 0x1C
void func_80119450_s3(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8011AD88);
}

// Frame-step entry: v0 = that of the frame step (0 running, -1 finished).
// @size 0x1C
void func_8011946C_s3(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    set_result32(ctx, call(rdram, ctx, func_8011B1F8));
}

// Exit entry.
// @size 0x1C
void func_80119488_s3(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8011AFD4);
}

// Overlay item nodes (a0 parent, a1 the last node's sibling link): four nodes of kind 0 with an
// identity local matrix, depth bias 8192, no item shown; the overlay set words cleared.
// @size 0x198
void func_8011A370(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t parent = reg32(ctx->r4);
    const std::uint32_t link = reg32(ctx->r5);
    StackFrame frame(ctx, 0x68);
    const std::uint32_t matrix = frame.at(matrix_offset);
    set_stack_arg(rdram, ctx, 4, bits_of(1.0f));
    set_stack_arg(rdram, ctx, 5, 0);
    set_stack_arg(rdram, ctx, 6, 0);
    set_stack_arg(rdram, ctx, 7, 0);
    call(rdram, ctx, func_80031C90, matrix, 0, 0, 0);
    sw(rdram, overlay_resource, 0);
    for (std::uint32_t n = 0; n < overlay_node_count; ++n) {
        const std::uint32_t node = overlay_nodes + overlay_node_bytes * n;
        sh(rdram, node + overlay_node::flags, 0);
        sh(rdram, node + overlay_node::value, 0);
        sh(rdram, node + overlay_node::counter, 0);
        sh(rdram, node + overlay_node::scale, 0x100);
        set_up_node(rdram, ctx, node, 0, overlay_vertices, overlay_model);
        sw(rdram, node + sn::parent, parent);
        sw(rdram, node + sn::next_sibling, n + 1 < overlay_node_count ? node + overlay_node_bytes : link);
        guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(node + sn::local_matrix),
                                     guestos::sign_extend_addr(matrix), 64);
        set_depth_bias(rdram, node, bits_of(overlay_depth_bias));
    }
    sw(rdram, overlay_set_applied, 0);
    sw(rdram, overlay_set, 0);
}

// Init: camera path, leave protocol and fade, the display-list block (a failure reported, no
// lists built), the scene nodes under the shell's root, the settings (not in mode 24), then
// either the screen states (mode bits 0x30) or the scene sequencer.
// @size 0x24C
void func_8011AD88(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    call_vram(rdram, ctx, frontend::stage::camera_path_start, camera_path);
    sw(rdram, frontend::shell::exit_code_word, 0);
    sw(rdram, frontend::shell::fade_level, 255);
    sw(rdram, half_in_use, 0);
    const std::uint32_t block = call(rdram, ctx, func_80000898, dl_block_bytes);
    sw(rdram, dl_block_word, block);
    if (block == 0) {
        std::fprintf(stderr,
                     "[jtn] front end: the game heap has no block of %u bytes for the display lists; "
                     "no lists are drawn\n",
                     dl_block_bytes);
    }
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, frontend::second_tree, 0, 0, 0);
    sw(rdram, frontend::second_tree + sn::first_child, call(rdram, ctx, func_8011B5D0, frontend::second_tree, 0));
    const std::uint32_t w = lw(rdram, tvn2::game_mode_word);
    if (w != mode_records) {
        call(rdram, ctx, func_800F6970);
    }
    if ((w & (mode_variant_10 | mode_variant_20)) != 0) {
        sw(rdram, frontend::shell::scene_mode, 3);
        if (w == mode_records && (lw(rdram, play::match_rule_word) & 0x80000u) == 0) {
            sw(rdram, frontend::shell::state_word, call(rdram, ctx, func_8011DDFC));
        }
        return;
    }
    start_sequencer(rdram, ctx, w);
}

// Exit: frees the display-list block.
// @size 0x24
void func_8011AFD4(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80000A00, lw(rdram, dl_block_word));
}

// Frame step: the half swap, the main logic, the leave checks, the fade, the frame's lists;
// v0 = 0 while running, -1 on the frame it finishes (GameModeWord then names the next mode; the
// resource cache is not aged on that frame).
// @size 0x2D8
void func_8011B1F8(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    swap_halves(rdram);
    call(rdram, ctx, func_8011AFF8);
    leave_checks(rdram, ctx);
    fade(rdram, ctx);
    if (lw(rdram, dl_block_word) != 0) {
        call(rdram, ctx, func_8011CE98, dl_cursor, lw(rdram, frontend::shell::fade_level));
        call(rdram, ctx, func_8011D080, dl_cursor);
    }
    const std::int32_t s = s32(lw(rdram, frontend::shell::exit_code_word));
    if (s >= 0) {
        call(rdram, ctx, func_800F0FC8);
        set_result32(ctx, 0);
        return;
    }
    sw(rdram, frontend::stage::flash_alpha, 0);
    sw(rdram, tvn2::game_mode_word, next_mode(lw(rdram, tvn2::game_mode_word), s));
    set_result32(ctx, 0xFFFFFFFFu);
}

// Layer nodes (a0 parent, a1 the last overlay node's sibling link): the two back layers and the
// front layer, then the overlay item nodes; v0 = the first layer node.
// @size 0x1BC
void func_8011B5D0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t parent = reg32(ctx->r4);
    const std::uint32_t link = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t node = layer_nodes[i];
        set_up_node(rdram, ctx, node, layer_kinds[i], frontend::layer_vertices, frontend::layer_open_list);
        sw(rdram, node + sn::next_sibling, i + 1 < 3 ? layer_nodes[i + 1] : overlay_nodes);
        sw(rdram, node + sn::parent, parent);
        set_depth_bias(rdram, node, layer_depth_bias[i]);
    }
    call(rdram, ctx, func_8011A370, parent, link);
    set_result32(ctx, layer_nodes[0]);
}
