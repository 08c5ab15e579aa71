// Main segment: the arena scene builder, its release and its oscillation. The builder picks the
// variant from the arena code (selector above 5: variant 0), sets up the variant nodes and dresses
// them from the per-variant tables exactly as the rebuild does, then builds the fixed nodes and
// the glare; the release undoes it in reverse order. A kick starts a damped up-and-down swing of
// the arena root, stepped once a frame.
#include "arena_internal.h"

#include "tvn2/arena.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::arena_detail;
namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;
namespace mp = tvn2::model_part;
namespace at = tvn2::arena_table;

namespace {

std::uint32_t word_of(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t v) {
    return lw(rdram, table + 4u * v);
}
std::uint32_t half_of(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, table + 2u * v)));
}

std::uint32_t corner_node(std::uint32_t j) {
    return arena_corner_nodes + 220u * j;
}
std::uint32_t corner_object(std::uint32_t j) {
    return arena_corner_objects + mp::size * j;
}

// The variant nodes with their display objects, in the order they are set up.
struct NodeObject {
    std::uint32_t node, object;
};
constexpr NodeObject head_nodes[] = {{tvn2::arena_variant_nodes, arena_objects},
                                     {arena_node_1, arena_objects + 52u},
                                     {arena_middle_node, arena_objects + 104u}};

void bind_list(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, std::uint32_t list, std::uint32_t result) {
    call(rdram, ctx, func_80010670, node, list, lw(rdram, result), 0);
    call(rdram, ctx, func_8000186C, node);
}

// A node whose part list went away draws nothing: no list, no vertices in its record.
void empty_node(std::uint8_t* rdram, std::uint32_t node) {
    sw(rdram, node + sn::display_list, 0);
    if (const std::uint32_t r = lw(rdram, node + sn::first_record); r != 0) {
        sw(rdram, r + dr::vertices, 0);
        sw(rdram, r + dr::display_list, 0);
        sh(rdram, r + dr::vertex_count, 0);
        sh(rdram, r + dr::vertex_slot, 0);
    }
}

} // namespace

namespace tvn2::arena_detail {

void build_corner_lists(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t w) {
    const std::uint32_t models[4] = {word_of(rdram, at::corner_models_1, w), word_of(rdram, at::corner_models_2, w),
                                     word_of(rdram, at::corner_models_1, w), word_of(rdram, at::corner_models_2, w)};
    const std::uint32_t textures[4] = {
        word_of(rdram, at::corner_textures_1, w), word_of(rdram, at::corner_textures_2, w),
        word_of(rdram, at::corner_textures_34, w), word_of(rdram, at::corner_textures_34, w)};
    for (std::uint32_t i = 0; i < 4; ++i) {
        build_list(rdram, ctx, corner_lists[i].first, corner_lists[i].second, models[i], textures[i],
                   corner_list_count);
    }
}

void dress_extra_parts(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t w) {
    const std::uint32_t flag = word_of(rdram, at::extra_flags, w);
    if (flag == 0) {
        empty_node(rdram, tvn2::arena_variant_nodes);
        empty_node(rdram, arena_node_1);
        sw(rdram, tvn2::arena_variant_nodes + sn::next_sibling, arena_middle_node);
        return;
    }
    // The first extra part's count is read by the variant, as every other per-variant table is.
    build_list(rdram, ctx, extra_list_1, extra_result_1, word_of(rdram, at::extra1_models, w),
               word_of(rdram, at::extra1_textures, w), half_of(rdram, at::extra1_counts, w));
    bind_list(rdram, ctx, tvn2::arena_variant_nodes, extra_list_1, extra_result_1);
    build_list(rdram, ctx, extra_list_2, extra_result_2, word_of(rdram, at::extra2_models, w), flag,
               half_of(rdram, at::extra2_counts, w));
    bind_list(rdram, ctx, arena_node_1, extra_list_2, extra_result_2);
    sw(rdram, tvn2::arena_variant_nodes + sn::next_sibling, arena_node_1);
    sw(rdram, arena_node_1 + sn::next_sibling, arena_middle_node);
}

void dress_middle_part(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t w) {
    build_list(rdram, ctx, middle_list, middle_result, word_of(rdram, at::middle_models, w),
               word_of(rdram, at::middle_textures, w), half_of(rdram, at::middle_counts, w));
    bind_list(rdram, ctx, arena_middle_node, middle_list, middle_result);
}

void dress_corner_nodes(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t w, bool first_build) {
    (void)w;
    StackFrame frame(ctx, 0x28);
    for (std::uint32_t c = 0; c < 4; ++c) {
        const std::uint32_t args = lw(rdram, at::corner_model_args + 4u * c);
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t j = 5 * c + k;
            call(rdram, ctx, func_8000D36C, corner_node(j), corner_object(j));
            set_stack_arg(rdram, ctx, 4, 0);
            set_stack_arg(rdram, ctx, 5, 0);
            set_stack_arg(rdram, ctx, 6, corner_node(j + 1));
            call(rdram, ctx, func_8000C1AC, corner_node(j), corner_object(j), 0,
                 half_of(rdram, at::corner_bind_kinds, k));
            const std::uint32_t model = lhu(rdram, at::corner_node_models + 2u * k);
            if (model != 0) {
                call(rdram, ctx, func_8000C4F0, corner_object(j), model, lhu(rdram, args + 2u * k));
            }
        }
        const std::uint32_t fourth = corner_node(5 * c + 3), fifth = corner_node(5 * c + 4);
        const auto& l4 = corner_lists[c == 0 ? 2 : 0];
        const auto& l5 = corner_lists[c == 0 ? 3 : 1];
        call(rdram, ctx, func_80010670, fourth, l4.first, lw(rdram, l4.second), 0);
        call(rdram, ctx, func_80010670, fifth, l5.first, lw(rdram, l5.second), 0);
        if (first_build) {
            call(rdram, ctx, func_8000186C, fourth);
            call(rdram, ctx, func_8000186C, fifth);
            sw(rdram, fourth + sn::next_sibling, fifth);
            sw(rdram, fifth + sn::next_sibling, c < 3 ? corner_node(5 * c + 5) : 0u);
        }
    }
}

} // namespace tvn2::arena_detail

// Builds the arena (a0 selector, a1 row of the arena codes): the variant, the variant nodes and
// their parts, the fixed nodes and the glare sprites.
void func_8001CAD0(std::uint8_t* rdram, GuestContext* ctx) {
    const auto selector = static_cast<std::int16_t>(ctx->r4);
    const std::uint32_t row = reg32(ctx->r5) & 0xFFFFu;
    std::uint32_t v = variant_of_code(lh(rdram, at::arena_codes + 2u * row));
    if (selector > 5) {
        v = 0;
    }
    sh(rdram, arena_variant, static_cast<std::uint16_t>(v));
    StackFrame frame(ctx, 0x40);
    for (const NodeObject& n : head_nodes) {
        set_stack_arg(rdram, ctx, 4, 0);
        set_stack_arg(rdram, ctx, 5, 0);
        call(rdram, ctx, func_8000C124, n.node, n.object, 6, 0);
    }
    for (std::uint32_t j = 0; j < 20; ++j) {
        set_stack_arg(rdram, ctx, 4, 0);
        set_stack_arg(rdram, ctx, 5, 0);
        call(rdram, ctx, func_8000C124, corner_node(j), corner_object(j), 6, 0);
    }
    build_corner_lists(rdram, ctx, v);
    dress_extra_parts(rdram, ctx, v);
    dress_middle_part(rdram, ctx, v);
    sw(rdram, arena_middle_node + sn::next_sibling, corner_node(0));
    const float degrees = v == 4 ? 180.0f : 0.0f;
    turn(rdram, ctx, tvn2::arena_variant_nodes, degrees);
    turn(rdram, ctx, arena_middle_node, degrees);
    dress_corner_nodes(rdram, ctx, v, true);
    set_depth(rdram, corner_node(0), 4000.0f);
    sh(rdram, arena_node_count, static_cast<std::uint16_t>(arena_variant_node_total));
    sh(rdram, arena_state_word, 0);
    call(rdram, ctx, func_80002568, tvn2::arena_variant_nodes);
    call(rdram, ctx, func_8001DBB0);
    call(rdram, ctx, func_8001E718);
}

// Kick (a0 index 0..5; pairs share an entry): amplitude from the kick table, offset and step from
// it.
void func_8001D280(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4) & 0xFFFFu;
    const float a = lwf(rdram, kick_table + 4u * (k >> 1));
    const float b = static_cast<float>(ldf(rdram, kick_offset_factor) * static_cast<double>(a));
    const float v = static_cast<float>(ldf(rdram, kick_step_factor) * static_cast<double>(a - b));
    swf(rdram, oscillation_amplitude, a);
    swf(rdram, oscillation_offset, b);
    swf(rdram, oscillation_step, v);
}

// Unused.
void func_8001D2E8(std::uint8_t*, GuestContext*) {}

// One oscillation step: the offset moves towards the amplitude, which then swings back smaller
// until it falls below the threshold; the root takes the offset as its height.
void func_8001D2F0(std::uint8_t* rdram, GuestContext* ctx) {
    float a = lwf(rdram, oscillation_amplitude);
    float b = lwf(rdram, oscillation_offset);
    float v = lwf(rdram, oscillation_step);
    const double threshold = ldf(rdram, oscillation_threshold);
    const float gap = a - b;
    if (static_cast<double>(gap >= 0.0f ? gap : -gap) > threshold) {
        b = b + v;
    } else {
        a = static_cast<float>(-ldf(rdram, oscillation_rebound) * static_cast<double>(a));
        if (static_cast<double>(a >= 0.0f ? a : -a) < threshold) {
            a = 0.0f;
            b = 0.0f;
            v = 0.0f;
        } else {
            v = static_cast<float>(ldf(rdram, oscillation_pull) * static_cast<double>(a - b));
        }
    }
    swf(rdram, oscillation_amplitude, a);
    swf(rdram, oscillation_offset, b);
    swf(rdram, oscillation_step, v);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80010CD4, tvn2::arena_variant_nodes + sn::local_matrix, bits_of(0.0f), bits_of(b),
         bits_of(0.0f));
    call(rdram, ctx, func_80002568, tvn2::arena_variant_nodes);
    call(rdram, ctx, func_8001DF48);
}

// Releases the arena in the reverse order of its build: glare, fixed nodes, corner nodes, the
// variant part lists and the head nodes' objects.
void func_8001D408(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = current_variant(rdram);
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_8001EBA4);
    call(rdram, ctx, func_8001E180);
    for (std::uint32_t j = 20; j-- > 0;) {
        call(rdram, ctx, func_8000D36C, corner_node(j), corner_object(j));
    }
    for (std::uint32_t i = 4; i-- > 0;) {
        release_list(rdram, ctx, corner_lists[i].first, corner_lists[i].second, corner_list_count);
    }
    release_list(rdram, ctx, middle_list, middle_result, half_of(rdram, at::middle_counts, v));
    if (word_of(rdram, at::extra_flags, v) != 0) {
        release_list(rdram, ctx, extra_list_2, extra_result_2, half_of(rdram, at::extra2_counts, v));
        release_list(rdram, ctx, extra_list_1, extra_result_1, half_of(rdram, at::extra1_counts, v));
    }
    for (std::uint32_t i = 3; i-- > 0;) {
        call(rdram, ctx, func_8000D36C, head_nodes[i].node, head_nodes[i].object);
    }
}
