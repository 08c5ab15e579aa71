// Main segment: the arena's fixed parts. Rebuilding the variant part of the arena for a new
// arena code, the nine fixed nodes (root, four part nodes, four corner pieces) with their build,
// release, re-dress and per-step animation (a model flip every eighth step and a corner choice
// by the camera), showing and hiding the whole arena, the per-variant value, and the twelve
// glare sprites that fade with the viewing angle.
//
// Arena codes index every per-variant table through code % 7; a negative code is brought into
// 0..6 so that no table is read before its start. Node counts from guest memory are bounded by
// the arena's own node arrays.
#include "arena_internal.h"

#include "tvn2/arena.h"
#include "tvn2/camera.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"

#include <algorithm>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::arena_detail;
namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;
namespace mp = tvn2::model_part;
namespace at = tvn2::arena_table;

namespace tvn2::arena_detail {

std::uint32_t variant_of_code(std::int32_t code) {
    const std::int32_t v = code % static_cast<std::int32_t>(arena_variants);
    return static_cast<std::uint32_t>(v < 0 ? v + static_cast<std::int32_t>(arena_variants) : v);
}

std::uint32_t current_variant(const std::uint8_t* rdram) {
    return variant_of_code(lh(rdram, arena_variant));
}

std::uint32_t build_list(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t list, std::uint32_t result,
                         std::uint32_t models, std::uint32_t textures, std::uint32_t count) {
    const std::uint32_t r = call(rdram, ctx, func_80010190, list, models, textures, count);
    sw(rdram, result, r);
    return r;
}

void release_list(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t list, std::uint32_t result,
                  std::uint32_t count) {
    call(rdram, ctx, func_800103F8, list, lw(rdram, result), count);
    sw(rdram, result, 0);
}

void turn(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t node, float degrees) {
    call(rdram, ctx, func_80010CE4, node + sn::local_matrix, bits_of(degrees));
}

void set_hidden(std::uint8_t* rdram, std::uint32_t node, bool hidden) {
    const std::uint8_t k = lbu(rdram, node + sn::kind);
    sb(rdram, node + sn::kind, hidden ? k | 0x80u : k & 0x7Fu);
}

void set_depth(std::uint8_t* rdram, std::uint32_t node, float depth) {
    if (const std::uint32_t r = lw(rdram, node + sn::first_record); r != 0) {
        swf(rdram, r + dr::depth_bias, depth);
    }
}

} // namespace tvn2::arena_detail

namespace {

std::uint32_t word_of(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t v) {
    return lw(rdram, table + 4u * v);
}
std::uint32_t half_of(const std::uint8_t* rdram, std::uint32_t table, std::uint32_t v) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(lh(rdram, table + 2u * v)));
}

std::uint32_t list_a(std::uint32_t i) {
    return part_list_a + part_list_stride * i;
}
std::uint32_t list_b(std::uint32_t i) {
    return part_list_b + part_list_stride * i;
}

// The four A and B lists of variant v.
void build_ab(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v) {
    const std::uint32_t models = word_of(rdram, at::ab_models, v);
    const std::uint32_t counts = word_of(rdram, at::ab_counts, v);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t m = lw(rdram, models + 4u * i);
        const auto n =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, counts + i))));
        build_list(rdram, ctx, list_a(i), part_result_a + 4u * i, m,
                   lw(rdram, word_of(rdram, at::a_textures, v) + 4u * i), n);
        build_list(rdram, ctx, list_b(i), part_result_b + 4u * i, m,
                   lw(rdram, word_of(rdram, at::b_textures, v) + 4u * i), n);
    }
}

void build_cd(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v) {
    build_list(rdram, ctx, part_list_c, part_result_c, corner_model_data, word_of(rdram, at::c_textures, v),
               corner_part_count);
    build_list(rdram, ctx, part_list_d, part_result_d, corner_model_data, word_of(rdram, at::d_textures, v),
               corner_part_count);
}

// Releases A, B (with the counts of variant v), C and D.
void release_fixed_lists(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t v) {
    const std::uint32_t counts = word_of(rdram, at::ab_counts, v);
    for (std::uint32_t i = 0; i < 4; ++i) {
        const auto n =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(lbu(rdram, counts + i))));
        release_list(rdram, ctx, list_a(i), part_result_a + 4u * i, n);
        release_list(rdram, ctx, list_b(i), part_result_b + 4u * i, n);
    }
    release_list(rdram, ctx, part_list_c, part_result_c, corner_part_count);
    release_list(rdram, ctx, part_list_d, part_result_d, corner_part_count);
}

void set_all_glare(std::uint8_t* rdram, std::uint8_t kind) {
    for (std::uint32_t k = 0; k < glare_count; ++k) {
        sb(rdram, glare_nodes + 220u * k + sn::kind, kind);
    }
}

} // namespace

// Rebuilds the variant part of the arena for row a0: the turns, the corner lists, the fixed
// nodes' dress, the extra parts, the middle part and the twenty corner nodes of the new variant.
void func_8001D5A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t row = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t w = variant_of_code(lh(rdram, at::arena_codes + 2u * row));
    const std::uint32_t old = current_variant(rdram);
    StackFrame frame(ctx, 0x40);
    const float degrees = w == 4 ? 180.0f : 0.0f;
    turn(rdram, ctx, tvn2::arena_variant_nodes, degrees);
    turn(rdram, ctx, arena_middle_node, degrees);
    call(rdram, ctx, func_80002568, tvn2::arena_variant_nodes);
    for (const auto& [list, result] : corner_lists) {
        release_list(rdram, ctx, list, result, corner_list_count);
    }
    call(rdram, ctx, func_8001E2A4, w);
    build_corner_lists(rdram, ctx, w);
    if (lw(rdram, at::extra_flags + 4u * old) != 0) {
        release_list(rdram, ctx, extra_list_1, extra_result_1, half_of(rdram, at::extra1_counts, old));
        release_list(rdram, ctx, extra_list_2, extra_result_2, half_of(rdram, at::extra2_counts, old));
    }
    dress_extra_parts(rdram, ctx, w);
    release_list(rdram, ctx, middle_list, middle_result, half_of(rdram, at::middle_counts, old));
    dress_middle_part(rdram, ctx, w);
    dress_corner_nodes(rdram, ctx, w, false);
    sh(rdram, arena_node_count, static_cast<std::uint16_t>(arena_variant_node_total));
    sh(rdram, arena_state_word, 0);
    sh(rdram, arena_variant, static_cast<std::uint16_t>(w));
}

// Builds the nine fixed nodes for the current variant: the A, B, C and D lists, the root (turned
// for variant 4), the four part nodes under it and the four corner pieces, each turned.
void func_8001DBB0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t v = current_variant(rdram);
    StackFrame frame(ctx, 0x40);
    build_ab(rdram, ctx, v);
    build_cd(rdram, ctx, v);
    set_stack_arg(rdram, ctx, 4, 0);
    call(rdram, ctx, func_80001800, fixed_node(0), 0, 0, 0);
    sw(rdram, fixed_node(0) + sn::first_child, fixed_node(1));
    if (v == 4) {
        turn(rdram, ctx, fixed_node(0), 180.0f);
    }
    for (std::uint32_t i = 1; i <= 8; ++i) {
        const std::uint32_t n = fixed_node(i);
        const bool part = i <= 4;
        set_stack_arg(rdram, ctx, 4, 0);
        call(rdram, ctx, func_80001800, n, part ? 0u : 5u, 0, 0);
        if (part) {
            call(rdram, ctx, func_80010670, n, list_a(i - 1), lw(rdram, part_result_a + 4u * (i - 1)), 0);
        } else {
            call(rdram, ctx, func_80010670, n, part_list_c, lw(rdram, part_result_c), 0);
        }
        call(rdram, ctx, func_8000186C, n);
        if (part) {
            set_depth(rdram, n, 3000.0f);
        }
        sw(rdram, n + sn::parent, fixed_node(0));
        sw(rdram, n + sn::next_sibling, i < 8 ? fixed_node(i + 1) : 0u);
        if (!part) {
            const double a =
                static_cast<double>(i & 3u) * ldf(rdram, at::corner_turn_step) + ldf(rdram, at::corner_turn_base);
            turn(rdram, ctx, n, static_cast<float>(a));
        }
    }
    call(rdram, ctx, func_80002568, fixed_node(0));
}

// Per-step animation of the fixed nodes: every eighth call the part and corner models flip
// between their two dresses; on every call the corner piece facing the camera is chosen.
void func_8001DF48(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x30);
    const std::int16_t counter = lh(rdram, flip_counter);
    if (counter % 8 == 0) {
        const bool first = lh(rdram, flip_phase) == 0;
        for (std::uint32_t i = 0; i < 4; ++i) {
            call(rdram, ctx, func_8000D364, fixed_node(i + 1),
                 lw(rdram, (first ? part_result_a : part_result_b) + 4u * i));
        }
        for (std::uint32_t i = 5; i <= 8; ++i) {
            call(rdram, ctx, func_8000D364, fixed_node(i), lw(rdram, first ? part_result_c : part_result_d));
        }
        sh(rdram, flip_phase, first ? 1u : 0u);
    }
    if ((lbu(rdram, fixed_node(0) + sn::kind) & 0x80u) == 0 && current_variant(rdram) != 4) {
        for (std::uint32_t i = 5; i <= 8; ++i) {
            set_hidden(rdram, fixed_node(i), true);
        }
        const std::uint32_t eye = frame.at(0x20);
        call(rdram, ctx, func_8000E560, eye, eye + 4, eye + 8);
        const float x = lwf(rdram, eye), z = lwf(rdram, eye + 8);
        const float ax = x >= 0.0f ? x : -x;
        const float az = z >= 0.0f ? z : -z;
        if (static_cast<double>(ax) >= ldf(rdram, at::corner_limit_x)) {
            set_hidden(rdram, fixed_node(x < 0.0f ? 5 : 7), false);
        }
        if (static_cast<double>(az) >= ldf(rdram, at::corner_limit_z)) {
            set_hidden(rdram, fixed_node(z >= 0.0f ? 6 : 8), false);
        }
    }
    sh(rdram, flip_counter, static_cast<std::uint16_t>(counter + 1));
    call(rdram, ctx, func_80002568, fixed_node(0));
}

// Releases the fixed nodes' lists A, B (counts of the current variant), C and D.
void func_8001E180(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    release_fixed_lists(rdram, ctx, current_variant(rdram));
}

// Re-dresses the fixed nodes for variant a0 (the current variant is left as it is).
void func_8001E2A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t w = variant_of_code(static_cast<std::int16_t>(ctx->r4));
    StackFrame frame(ctx, 0x20);
    release_fixed_lists(rdram, ctx, current_variant(rdram));
    build_ab(rdram, ctx, w);
    turn(rdram, ctx, fixed_node(0), w == 4 ? 180.0f : 0.0f);
    call(rdram, ctx, func_80002568, fixed_node(0));
    for (std::uint32_t i = 0; i < 4; ++i) {
        call(rdram, ctx, func_80010670, fixed_node(i + 1), list_a(i), lw(rdram, part_result_a + 4u * i), 0);
    }
    build_cd(rdram, ctx, w);
    for (std::uint32_t i = 5; i <= 8; ++i) {
        call(rdram, ctx, func_8000D364, fixed_node(i), lw(rdram, part_result_c));
    }
}

// Shows (a0 non-zero) or hides (a0 = 0) the fixed nodes, the variant nodes and the ropes.
void func_8001E5E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t show = reg32(ctx->r4) & 0xFFFFu;
    for (std::uint32_t i = 0; i < 9; ++i) {
        set_hidden(rdram, fixed_node(i), show == 0);
    }
    const std::int16_t n = lh(rdram, arena_node_count);
    const std::uint32_t count =
        n < 0 ? 0u : std::min<std::uint32_t>(static_cast<std::uint32_t>(n), arena_variant_node_total);
    for (std::uint32_t i = 0; i < count; ++i) {
        set_hidden(rdram, variant_node(i), show == 0);
    }
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_80020554, show);
}

// v0 = 1 while the arena is shown (the root of the fixed nodes), else 0.
void func_8001E6E8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, (lbu(rdram, fixed_node(0) + sn::kind) & 0x80u) == 0 ? 1u : 0u);
}

// v0 = the per-variant value of the current variant.
void func_8001E6FC(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, half_of(rdram, at::variant_values, current_variant(rdram)));
}

// Creates the twelve glare sprites (none for variant 2): each a flat model stood upright, drawn
// through the glare list, hidden until the per-frame step shows it.
void func_8001E718(std::uint8_t* rdram, GuestContext* ctx) {
    if (current_variant(rdram) == 2) {
        sw(rdram, glare_exists, 0);
        return;
    }
    sw(rdram, glare_exists, 1);
    StackFrame frame(ctx, 0x30);
    for (std::uint32_t k = 0; k < glare_count; ++k) {
        const std::uint32_t g = glare_nodes + 220u * k;
        const std::uint32_t m = glare_objects + mp::size * k;
        set_stack_arg(rdram, ctx, 4, 0);
        set_stack_arg(rdram, ctx, 5, 0);
        call(rdram, ctx, func_8000C124, g, m, 5, 0);
        set_stack_arg(rdram, ctx, 4, 0);
        set_stack_arg(rdram, ctx, 5, 0);
        set_stack_arg(rdram, ctx, 6, 0);
        call(rdram, ctx, func_8000C1AC, g, m, 0, 1564 + k);
        const std::uint32_t t = half_of(rdram, glare_models, k);
        call(rdram, ctx, func_8000C4F0, m, t + 1, t);
        if (const std::uint32_t list = lw(rdram, m + mp::setup_list); list != 0) {
            const std::uint32_t words[6] = {0xE200001Cu, 0x00504240u, 0xE3000A01u,
                                            0,           0xDE000000u, glare_list & 0x1FFFFFFFu};
            for (std::uint32_t i = 0; i < 6; ++i) {
                sw(rdram, list + 4u * i, words[i]);
            }
        }
        if (const std::uint32_t r = lw(rdram, g + sn::first_record); r != 0) {
            sw(rdram, r + dr::kind, 0);
            swf(rdram, r + dr::depth_bias, -3000.0f);
        }
        const std::uint32_t vertices = lw(rdram, m + mp::vertices);
        swf(rdram, glare_heights + 4u * k, static_cast<float>(lh(rdram, vertices + 2)));
        const std::int32_t count = static_cast<std::int8_t>(lbu(rdram, m + mp::vertex_count));
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t vx = vertices + 16u * static_cast<std::uint32_t>(i);
            sh(rdram, vx + 2, lhu(rdram, vx + 4));
            sh(rdram, vx + 4, 0);
        }
        set_hidden(rdram, g, true);
    }
    for (std::uint32_t k = 0; k < glare_count; ++k) {
        if (const std::uint32_t r = lw(rdram, glare_nodes + 220u * k + sn::first_record); r != 0) {
            for (std::uint32_t off = dr::centroid; off < dr::centroid + 12u; off += 4) {
                sw(rdram, r + off, 0);
            }
        }
    }
    call(rdram, ctx, func_80002568, glare_nodes);
}

// Per-frame glare: hidden for variant 2, with the target at or below the eye, or outside the
// angle window; otherwise shown facing the eye with an alpha that grows towards the window's
// centre.
void func_8001E93C(std::uint8_t* rdram, GuestContext* ctx) {
    if (current_variant(rdram) == 2) {
        if (lw(rdram, glare_exists) != 0) {
            set_all_glare(rdram, 0x80);
        }
        return;
    }
    StackFrame frame(ctx, 0x48);
    const std::uint32_t eye = frame.at(0x20), target = frame.at(0x2C);
    call(rdram, ctx, func_8000E560, eye, eye + 4, eye + 8);
    call(rdram, ctx, func_8000E588, target, target + 4, target + 8);
    const float px = lwf(rdram, eye), py = lwf(rdram, eye + 4), pz = lwf(rdram, eye + 8);
    const float qy = lwf(rdram, target + 4);
    if (qy <= py) {
        set_all_glare(rdram, 0x80);
        return;
    }
    auto heading = [&](float f12, float f14) {
        set_fpr_f32(ctx, 12, f12);
        set_fpr_f32(ctx, 14, f14);
        func_80004228(rdram, ctx);
        return fpr_f32(ctx, 0);
    };
    const float a = heading(px - lwf(rdram, target), pz - lwf(rdram, target + 8));
    const float b = heading(px, pz);
    set_fpr_f32(ctx, 12, a - b);
    func_80004494(rdram, ctx);
    const float d = fpr_f32(ctx, 0);
    const double v = ldf(rdram, glare_angle_window) - static_cast<double>(d);
    if (v < f64_from_bits(0xB690000000000000ull)) {
        set_all_glare(rdram, 0x80);
        return;
    }
    const float s = static_cast<float>(ldf(rdram, glare_scale) * v);
    const float w = s * s;
    const std::uint32_t alpha =
        trunc_u32_biased(ldf(rdram, glare_alpha_scale) * static_cast<double>(w), ldf(rdram, glare_unsigned_bound));
    if (!(w > 0.0f)) {
        set_all_glare(rdram, 0x80);
        return;
    }
    sw(rdram, glare_list, 0xFA000000u);
    sw(rdram, glare_list + 4, alpha & 0xFFu);
    for (std::uint32_t k = 0; k < glare_count; ++k) {
        const std::uint32_t g = glare_nodes + 220u * k;
        const float h = lwf(rdram, glare_heights + 4u * k);
        sb(rdram, g + sn::kind, 5);
        set_stack_arg(rdram, ctx, 4, bits_of(-pz));
        call(rdram, ctx, func_80030A90, g + sn::local_matrix, bits_of(0.0f), bits_of(-px), bits_of(h - py));
        call(rdram, ctx, func_80010CD4, g + sn::local_matrix, bits_of(0.0f), bits_of(h), bits_of(0.0f));
        call(rdram, ctx, func_80002568, g);
    }
}

// Releases the twelve glare sprites while they exist.
void func_8001EBA4(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, glare_exists) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t k = 0; k < glare_count; ++k) {
        call(rdram, ctx, func_8000D36C, glare_nodes + 220u * k, glare_objects + mp::size * k);
    }
}
