// Front-end overlay: the stage, the 3D set behind the menus. Its start builds the node tree (root,
// stage node, 64 pool nodes, frame nodes and sparkles) and takes its heap blocks; the frame step
// switches scenes (growing in and shrinking out), rebuilds the placement lists, poses the tree,
// steps the sparkles, draws the frame nodes with the tint flash, advances the picture sequence
// and computes the tint excess; after the depth sort the layering gives every node its draw pass;
// the sprites are billboarded to the camera.
//
// Placements and the picture sequence are guest data: walks stop at 64 placements and at data
// outside guest memory, and nothing is written through a heap block the start did not get.
#include "stage_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::stage;
using detail::Overflow;
using detail::readable;
using detail::report_overflow;

namespace {

namespace sn = tvn2::scene_node;
namespace pl = tvn2::frontend::stage::placement;
namespace el = tvn2::frontend::stage::element;

// The tint flash fills 60 bands; with its fill set-up, the call and the end it needs this much.
constexpr std::uint32_t frame_node_list_bound = 8u * (4u + 3u * 60u + 1u + 2u);

std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

std::uint32_t pool_node(const std::uint8_t* rdram, std::uint32_t k) {
    return lw(rdram, first_pool_node_word) + sn::size * k;
}

// Placements of the current scene before the end marker, at most 64.
std::uint32_t placement_count(const std::uint8_t* rdram) {
    const std::uint32_t list = lw(rdram, current_placements);
    std::uint32_t n = 0;
    while (n < pool_nodes && readable(list + placement_bytes * n, placement_bytes) &&
           lbu(rdram, list + placement_bytes * n + pl::count) != 0) {
        ++n;
    }
    return n;
}

void set_kind(std::uint8_t* rdram, std::uint32_t node, std::uint8_t kind) {
    sb(rdram, node + sn::kind, kind);
}
void hide(std::uint8_t* rdram, std::uint32_t node) {
    sb(rdram, node + sn::kind, static_cast<std::uint8_t>(lbu(rdram, node + sn::kind) | sn::never_drawn));
}

// Node's view depth (truncated) below the threshold; a node without a draw record is far.
bool near_view(const std::uint8_t* rdram, std::uint32_t node, std::int32_t threshold) {
    const std::uint32_t record = lw(rdram, node + sn::first_record);
    if (!readable(record, draw_record::size)) {
        return false;
    }
    return trunc_s32(lwf(rdram, record + draw_record::depth)) < threshold;
}

// Matrix m from three angles (float bits), a scale and a position (float bits).
void position_matrix(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, std::uint32_t roll, std::uint32_t pitch,
                     std::uint32_t heading, float scale, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    set_stack_arg(rdram, ctx, 4, bits_of(scale));
    set_stack_arg(rdram, ctx, 5, x);
    set_stack_arg(rdram, ctx, 6, y);
    set_stack_arg(rdram, ctx, 7, z);
    call(rdram, ctx, func_80031C90, m, roll, pitch, heading);
}

void free_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t word) {
    const std::uint32_t block = lw(rdram, word);
    if (block != 0) {
        call(rdram, ctx, func_80000A00, block);
    }
    sw(rdram, word, 0);
}

// The scene bundles freed and the scene's lists forgotten, before a scene loads.
void unload(std::uint8_t* rdram, GuestContext* ctx) {
    detail::reset_sparkles(rdram);
    for (std::uint32_t k = 0; k < texture_bundle_count; ++k) {
        free_block(rdram, ctx, texture_bundle_slots + 4 * k);
    }
    free_block(rdram, ctx, scene_bundle);
    sw(rdram, element_count, 0);
    sw(rdram, sequence_index, 0);
    sw(rdram, sequence_counter, 0);
}

// Scene switching: the scene on show grows in, a changed request shrinks it out (at once with a
// growth mode), then the empty stage loads the request.
void switch_scenes(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t q = s32(lw(rdram, scene_request));
    std::int32_t c = s32(lw(rdram, scene_index));
    const std::int32_t mode = s32(lw(rdram, growth_mode));
    const auto growth_now = [&] { return lwf(rdram, growth); };
    if (q == c) {
        if (c >= 0 && mode == 0) {
            float g = static_cast<float>(static_cast<double>(growth_now()) + ldf(rdram, growth_step));
            if (static_cast<double>(g) > ldf(rdram, growth_limit)) {
                g = 1.0f;
            }
            swf(rdram, growth, g);
        }
        return;
    }
    if (mode != 0) {
        swf(rdram, growth, 0.0f);
        if (c >= 0) {
            c = -2;
        }
    } else if (c >= 0) {
        sw(rdram, scene_index, 0xFFFFFFFEu);
        return;
    }
    if (c != -1) {
        float g = static_cast<float>(static_cast<double>(growth_now()) - ldf(rdram, shrink_step));
        if (g < 0.0f) {
            g = 0.0f;
            c = -1;
        }
        swf(rdram, growth, g);
        sw(rdram, scene_index, static_cast<std::uint32_t>(c));
        return;
    }
    unload(rdram, ctx);
    if (q < 0) {
        sw(rdram, scene_shown, static_cast<std::uint32_t>(q));
        return;
    }
    if (call(rdram, ctx, func_800EE63C, static_cast<std::uint32_t>(q)) == 0) {
        return; // tried again next frame
    }
    sw(rdram, scene_shown, static_cast<std::uint32_t>(q));
    sw(rdram, scene_index, static_cast<std::uint32_t>(q));
    if (lw(rdram, sparkle_mode) != 0) {
        for (std::uint32_t i = 0; i < 300; ++i) {
            call(rdram, ctx, func_800EF774, i);
            call(rdram, ctx, func_800EBB5C, 0, 0, 1);
        }
    }
    if (mode < 0) {
        swf(rdram, growth, 1.0f);
    } else if (mode > 0) {
        swf(rdram, growth, static_cast<float>(ldf(rdram, size_per_mode) * static_cast<double>(mode)));
    }
}

// The picture sequence's frame counter and pair index, a jump pair followed at once.
void advance_sequence(std::uint8_t* rdram) {
    const std::uint32_t sequence = lw(rdram, sequence_pointer);
    if (sequence == 0) {
        return;
    }
    const std::int32_t counter = add_s32(s32(lw(rdram, sequence_counter)), 1);
    sw(rdram, sequence_counter, static_cast<std::uint32_t>(counter));
    const std::int32_t index = s32(lw(rdram, sequence_index));
    const std::uint32_t pair = sequence + 2u * static_cast<std::uint32_t>(index);
    if (!readable(pair, 4) || (lh(rdram, pair + 2) & 0xFFF) > counter) {
        return;
    }
    std::int32_t next = index + 2;
    sw(rdram, sequence_counter, 0);
    const std::uint32_t next_pair = sequence + 2u * static_cast<std::uint32_t>(next);
    if (readable(next_pair, 4) && lh(rdram, next_pair) < 0) {
        next = 2 * lh(rdram, next_pair + 2);
    }
    sw(rdram, sequence_index, static_cast<std::uint32_t>(next));
}

} // namespace

// a0 cursor: a call of the static list 0x801060B0.
void func_800ED2F8(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    dl.call_list(sub_overlay_list);
    dl.store();
}

// a0 cursor: a call of the static list 0x80106078.
void func_800ED320(std::uint8_t* rdram, GuestContext* ctx) {
    DlCursor dl(rdram, reg32(ctx->r4));
    dl.call_list(sprite_end_list);
    dl.store();
}

// Start (a0 stage node S, a1 root R): the node tree with the 64 hidden pool nodes under S, the
// four heap blocks, the neutral tint, no scene, then the frame nodes and sparkles. v0 = the
// address after the pool.
void func_800EED7C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t r = reg32(ctx->r5);
    StackFrame frame(ctx, 0x28);
    reset_overflow_reports();
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, r, 6, 0, 0);
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, s, 6, 0, 0);
    sw(rdram, r + sn::first_child, s);
    sw(rdram, s + sn::parent, r);
    const std::uint32_t first = s + sn::size;
    sw(rdram, first_pool_node_word, first);
    sw(rdram, s + sn::first_child, first);
    for (std::uint32_t k = 0; k < pool_nodes; ++k) {
        const std::uint32_t node = first + sn::size * k;
        set_stack_arg(rdram, ctx, 4, 0);
        call(rdram, ctx, func_80001800, node, 6, 0, 0);
        sw(rdram, node + sn::vertices, vertex_template);
        sw(rdram, node + sn::display_list, nothing_list);
        call(rdram, ctx, func_800018D4, node, 1);
        call(rdram, ctx, func_8000186C, node);
        hide(rdram, node);
        sw(rdram, node + sn::parent, s);
        sw(rdram, node + sn::next_sibling, node + sn::size);
    }
    sw(rdram, vertex_pool_base, call(rdram, ctx, func_80000898, vertex_pool_bytes));
    sw(rdram, list_pool_base, call(rdram, ctx, func_80000898, list_pool_bytes));
    sw(rdram, dl_block, call(rdram, ctx, func_80000898, dl_block_bytes));
    sw(rdram, sparkle_table_word, call(rdram, ctx, func_80000898, sparkle_table_bytes));
    const std::uint32_t index = lw(rdram, scene_index);
    sw(rdram, current_scene, scene_table + scene_bytes * (index < scene_count ? index : 0));
    sw(rdram, parity, 0);
    for (std::uint32_t i = 0; i < 4; ++i) {
        sh(rdram, tint + 2 * i, 0x80);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        swf(rdram, pose_position + 4 * i, 0.0f);
        swf(rdram, pose_angles + 4 * i, 0.0f);
    }
    swf(rdram, growth, 0.0f);
    sw(rdram, command_word, 0);
    sw(rdram, swing_phase, 0);
    sw(rdram, scene_shown, 0xFFFFFFFFu);
    sw(rdram, scene_request, 0xFFFFFFFFu);
    sw(rdram, scene_index, 0xFFFFFFFFu);
    sw(rdram, growth_mode, 0);
    for (std::uint32_t k = 0; k < texture_bundle_count; ++k) {
        sw(rdram, texture_bundle_slots + 4 * k, 0);
    }
    sw(rdram, scene_bundle, 0);
    sw(rdram, sequence_index, 0);
    sw(rdram, sequence_after_index, 0);
    sw(rdram, sequence_counter, 0);
    sw(rdram, sequence_pointer, 0);
    call(rdram, ctx, func_800EB510, s);
    set_result32(ctx, s + sn::size * 65);
}

// Release: the four heap blocks, the texture bundles and the scene bundle freed; no elements.
void func_800EF040(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    for (const std::uint32_t word : {vertex_pool_base, list_pool_base, dl_block, sparkle_table_word}) {
        call(rdram, ctx, func_80000A00, lw(rdram, word));
    }
    for (std::uint32_t k = 0; k < texture_bundle_count; ++k) {
        free_block(rdram, ctx, texture_bundle_slots + 4 * k);
    }
    free_block(rdram, ctx, scene_bundle);
    sw(rdram, element_count, 0);
}

// Sprite billboards (f12, f14, a2 the camera's roll, pitch and heading): every shown sprite that
// billboards gets the camera's angles at its world origin, scaled by the stage's growth.
void func_800EF0EC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t roll = fpr_u32(ctx, 12);
    const std::uint32_t pitch = fpr_u32(ctx, 14);
    const std::uint32_t heading = reg32(ctx->r6);
    StackFrame frame(ctx, 0x40);
    const std::uint32_t point = frame.at(0x28);
    const std::uint32_t count = std::min<std::uint32_t>(lw(rdram, element_count), element_capacity);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t e = elements + element_bytes * i;
        const std::uint32_t p = lw(rdram, e + el::placement);
        const std::uint32_t node = lw(rdram, e + el::node);
        if (!readable(p, placement_bytes) || !readable(node, sn::size) || (lhu(rdram, p + pl::second) & 0x8000u) != 0 ||
            lhu(rdram, e + el::hidden) != 0) {
            continue;
        }
        set_stack_arg(rdram, ctx, 4, point);
        set_stack_arg(rdram, ctx, 5, point + 4);
        set_stack_arg(rdram, ctx, 6, point + 8);
        call(rdram, ctx, func_800345E0, node + sn::world_matrix, 0, 0, 0);
        position_matrix(rdram, ctx, node + sn::world_matrix, roll, pitch, heading, lwf(rdram, growth), lw(rdram, point),
                        lw(rdram, point + 4), lw(rdram, point + 8));
    }
}

// Swing (a0 phase p): the swinging placements of group (p >> 7) & 3 tilt by the group's
// amplitude times a triangle wave of p; the others of the swing stand still.
void func_800EFB88(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t p = s32(reg32(ctx->r4));
    std::int32_t s = p & 0x3F;
    if ((p & 0x40) != 0) {
        s = 0x40 - s;
    }
    const std::uint32_t g = static_cast<std::uint32_t>(p >> 7) & 3u;
    const std::int32_t amplitude = lh(rdram, swing_amplitudes + 2 * g);
    const std::uint32_t n = detail::pool_ready(rdram) ? placement_count(rdram) : 0;
    const std::uint32_t list = lw(rdram, current_placements);
    StackFrame frame(ctx, 0x28);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t pl_at = list + placement_bytes * k;
        const std::uint16_t flags = lhu(rdram, pl_at + pl::flags);
        if ((flags & pl::swinging) == 0) {
            continue;
        }
        const std::int32_t o = (flags & 0xFu) == g ? div_s32(mul_s32(amplitude, s), 64) : 0;
        const std::int32_t base = lh(rdram, pl_at + pl::pitch);
        const std::int32_t pitch = base != 0 ? o + base : -o;
        position_matrix(rdram, ctx, pool_node(rdram, k) + sn::local_matrix, 0, bits_of(static_cast<float>(pitch)), 0,
                        1.0f, bits_of(static_cast<float>(lh(rdram, pl_at + pl::x))),
                        bits_of(static_cast<float>(lh(rdram, pl_at + pl::x + 2))),
                        bits_of(static_cast<float>(lh(rdram, pl_at + pl::x + 4))));
    }
}

// Frame step (a0 stage node S, a1 root R, a2 the shell's frame counter).
void func_800EFCE8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4);
    const std::uint32_t r = reg32(ctx->r5);
    const std::int32_t counter = s32(reg32(ctx->r6));
    StackFrame frame(ctx, 0x30);
    sw(rdram, dl_cursor, lw(rdram, dl_block) + (lw(rdram, parity) & 1u) * dl_half_bytes);
    if (s32(lw(rdram, scene_index)) >= 0) {
        call(rdram, ctx, func_800EFB88, lw(rdram, swing_phase));
    }
    const std::int32_t drift = s32(lw(rdram, scene_shown)) < 5 ? counter : 0;
    switch_scenes(rdram, ctx);
    if (s32(lw(rdram, scene_index)) >= 0) {
        call(rdram, ctx, func_800EF234, 0, static_cast<std::uint32_t>(counter));
    }
    const std::int32_t shown = s32(lw(rdram, scene_shown));
    if (shown >= 0) {
        if (shown < 5) {
            position_matrix(rdram, ctx, s + sn::local_matrix, bits_of(-7.5f), 0, 0, 0.3f, bits_of(-260.4f),
                            bits_of(-169.5f), bits_of(924.3f));
        } else {
            position_matrix(rdram, ctx, s + sn::local_matrix, 0, 0, 0, 0.3f, 0, 0, 0);
        }
        const std::uint32_t sc = lw(rdram, current_scene);
        const float scale = lwf(rdram, growth) *
                            static_cast<float>(readable(sc, scene_bytes) ? lhu(rdram, sc + scene::scale) : 0) / 2048.0f;
        const float pitch =
            static_cast<float>(static_cast<double>(lwf(rdram, pose_angles + 4)) + ldf(rdram, pitch_drift) * drift);
        position_matrix(rdram, ctx, r + sn::local_matrix, lw(rdram, pose_angles), bits_of(pitch),
                        lw(rdram, pose_angles + 8), scale, lw(rdram, pose_position), lw(rdram, pose_position + 4),
                        lw(rdram, pose_position + 8));
        if (lw(rdram, sparkle_mode) != 0) {
            call(rdram, ctx, func_800EF774, static_cast<std::uint32_t>(counter));
        }
    }
    call(rdram, ctx, func_800EBB5C, lw(rdram, parity), 0, 0);

    const std::uint32_t list = s32(lw(rdram, scene_index)) == -1 ? empty_scene_list : nothing_list;
    if (detail::dl_room(rdram) < frame_node_list_bound) {
        report_overflow(Overflow::display_lists);
        sw(rdram, frame_nodes[0] + sn::display_list, list);
    } else {
        sw(rdram, frame_nodes[0] + sn::display_list, lw(rdram, dl_cursor));
        call(rdram, ctx, func_800EB030, dl_cursor, 0xFF, tint);
        DlCursor dl(rdram, dl_cursor);
        dl.call_list(list);
        dl.append(0xDF000000u, 0);
        dl.store();
    }
    sw(rdram, frame_nodes[1] + sn::display_list, list);
    sw(rdram, frame_nodes[2] + sn::display_list, list);

    advance_sequence(rdram);
    std::int32_t excess = 0;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::int32_t c = lh(rdram, tint + 2 * i);
        if (c > 0x80) {
            excess += c - 0x80;
        }
    }
    if (excess != 0) {
        excess = 2 * excess / 3;
    }
    sh(rdram, tint_excess, static_cast<std::uint16_t>(excess));
    sw(rdram, parity, lw(rdram, parity) ^ 1u);
}

// Layering (a0 depth threshold t, after the depth sort): each placement node's draw pass by its
// view depth against t (scene 7: passes 4 and 3 and the switch groups; no scene: all hidden),
// then the shown sparkles'.
void func_800F0548(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t t = s32(reg32(ctx->r4));
    const std::int32_t index = s32(lw(rdram, scene_index));
    if (index == -1) {
        for (std::uint32_t k = 0; k < pool_nodes && detail::pool_ready(rdram); ++k) {
            const std::uint32_t node = pool_node(rdram, k);
            sw(rdram, node + sn::display_list, nothing_list);
            hide(rdram, node);
        }
    } else {
        const std::uint32_t list = lw(rdram, current_placements);
        const std::uint32_t n = detail::pool_ready(rdram) ? placement_count(rdram) : 0;
        const std::int32_t phase = s32(lw(rdram, swing_phase));
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t node = pool_node(rdram, k);
            const std::uint16_t flags = lhu(rdram, list + placement_bytes * k + pl::flags);
            const bool near = near_view(rdram, node, t);
            if (index == 7) {
                set_kind(rdram, node, near ? 4 : 3);
                if ((flags & pl::switch_member) != 0 && static_cast<std::int32_t>(flags & 0xFu) != phase) {
                    hide(rdram, node);
                }
            } else if (t < 0) {
                set_kind(rdram, node, (flags & pl::bias_front) != 0 ? 0 : 6);
            } else {
                set_kind(rdram, node, near ? 6 : 0);
            }
        }
    }
    const std::uint32_t table = detail::sparkle_table(rdram);
    for (std::uint32_t i = 0; table != 0 && i < sparkle_count; ++i) {
        const std::uint32_t s = table + sparkle_bytes * i;
        if ((lbu(rdram, s + sn::kind) & sn::never_drawn) != 0) {
            continue;
        }
        set_kind(rdram, s, near_view(rdram, s, t) ? (index < 7 ? 6 : 5) : 0);
    }
}
