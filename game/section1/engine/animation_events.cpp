// Main segment: the body measurements of a model slot (centre, extremes and second reference point
// of each of the 19 body parts), the slot's scale and body shape, the animation events of
// AnimationInfo, and the slot effects they place on the shared placement table.
//
// Vertex counts are bytes, so every walk over a part's vertices is bounded by 255. The effect side
// handed to the effect spawn is taken modulo 4 into 0..3, so a negative sector never selects a
// side outside the spawn's four.
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"

#include <cstdint>

using namespace tvn2;

namespace {

std::uint32_t slot_of(const GuestContext* ctx) {
    return reg32(ctx->r4) & 0xFFFFu;
}

std::int8_t s8_at(const std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::int8_t>(lbu(rdram, addr));
}

// The quarter-plane of (x, z) cut by the diagonals x = z and x = -z: 0..3.
std::uint32_t side_of(float x, float z) {
    const std::uint32_t t = x < -z ? 1u : 0u;
    return z <= x ? t + 1u : 3u * t;
}

} // namespace

// Body shape (a0 slot, a1 shape selector, signed byte): the slot's body shape index is the byte of
// the shape table at the selector.
void func_80011164(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    const auto selector = static_cast<std::int8_t>(reg32(ctx->r5));
    sb(rdram, body_shapes + slot, lbu(rdram, body_shape_table + static_cast<std::uint32_t>(selector)));
}

// Measures one body part (a0 node, a1 centre, a2 largest, a3 smallest; 3 floats each). A part
// without vertices writes nothing.
void func_80011190(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t node = reg32(ctx->r4);
    const std::uint32_t count = lbu(rdram, node + scene_node::vertex_count);
    if (count == 0) {
        return;
    }
    const std::uint32_t vertices = lw(rdram, node + scene_node::vertices);
    std::int64_t sum[3] = {0, 0, 0};
    std::int64_t hi[3], lo[3];
    for (std::uint32_t a = 0; a < 3; ++a) {
        hi[a] = lo[a] = lh(rdram, vertices + 2 * a);
    }
    for (std::uint32_t v = 0; v < count; ++v) {
        for (std::uint32_t a = 0; a < 3; ++a) {
            const std::int64_t c = lh(rdram, vertices + 16 * v + 2 * a);
            sum[a] += c;
            if (c > hi[a]) {
                hi[a] = c;
            }
            if (c < lo[a]) {
                lo[a] = c;
            }
        }
    }
    const float q = static_cast<float>(ldf(rdram, body_measure_unit) / static_cast<double>(count));
    for (std::uint32_t a = 0; a < 3; ++a) {
        swf(rdram, reg32(ctx->r5) + 4 * a, static_cast<float>(sum[a]) * q);
        swf(rdram, reg32(ctx->r6) + 4 * a, static_cast<float>(hi[a]));
        swf(rdram, reg32(ctx->r7) + 4 * a, static_cast<float>(lo[a]));
    }
}

// Measures the 19 body parts of the slot's model into its bone records and sets each second
// reference point to (centre x, largest y, centre z).
void func_80011B84(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        const std::uint32_t r = bone_state(slot, k);
        call(rdram, ctx, func_80011190, actor_node(slot, k), r + bone::centre, r + bone::largest, r + bone::smallest);
        sw(rdram, r + bone::second_point + 0, lw(rdram, r + bone::centre + 0));
        sw(rdram, r + bone::second_point + 4, lw(rdram, r + bone::largest + 4));
        sw(rdram, r + bone::second_point + 8, lw(rdram, r + bone::centre + 8));
    }
}

// Rebuilds the slot's scale matrix (k, k, k) from its scale value.
void func_80011CA8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    ctx->r4 = static_cast<std::int64_t>(slot);
    func_80014040(rdram, ctx);
    const std::uint32_t k = bits_of(fpr_f32(ctx, 0));
    call(rdram, ctx, func_800344C0, animation_stream(slot) + anim_stream::scale_matrix, k, k, k);
}

// Fires the events of the slot's current animation that are due at frame a1, in table order.
void func_800138FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    const auto frame = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::int32_t id = lh(rdram, animation_stream(slot) + anim_stream::id);
    const std::uint32_t events =
        lw(rdram, animation_info_pointer) +
        static_cast<std::uint32_t>(static_cast<std::int32_t>(animation_info_size) * (id - first_animation_id)) +
        animation_info_events;
    const std::uint32_t body = bone_state(slot, 1);
    const std::uint32_t placement = bone_state(slot, 0);
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t when = lbu(rdram, events + 2 * i);
        const std::uint32_t c = lbu(rdram, events + 2 * i + 1);
        if (c == 0 || static_cast<std::int32_t>(when) != frame) {
            continue;
        }
        const bool sounds = lh(rdram, event_sound_switch) != 0;
        if (c < 170) {
            if (sounds) {
                call(rdram, ctx, func_8001606C, slot, c | 0x100u);
            }
        } else if (c < 190) {
            call(rdram, ctx, func_80018568, slot, c - 170);
        } else if (c < 200) {
            if (sounds) {
                const std::uint32_t v = call(rdram, ctx, func_80016478, slot, c - 190);
                call(rdram, ctx, func_8001707C,
                     static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(v))));
            }
        } else if (c < 220) {
            std::int32_t kind = s8_at(rdram, event_kinds + (c - 200));
            const float x = lwf(rdram, body + bone::world_centre + 0);
            const float z = lwf(rdram, body + bone::world_centre + 8);
            if (kind == 6 && static_cast<double>(z) >= ldf(rdram, event_height_limit)) {
                kind = 0;
            }
            if (kind == 10 && lwf(rdram, placement + bone::translation + 4) == 0.0f) {
                continue;
            }
            if (kind <= 0) {
                continue;
            }
            const std::int32_t q0 = static_cast<std::int32_t>(side_of(x, z));
            const std::int32_t h =
                trunc_s32(ldf(rdram, event_sector_factor) *
                          (ldf(rdram, event_sector_base) - static_cast<double>(lwf(rdram, placement + bone::facing))));
            std::int32_t side;
            if (kind == 9) {
                side = h + 3;
            } else if (((q0 ^ (h + 2)) & 1) == 0) {
                side = q0;
            } else if ((q0 & 1) == 0) {
                side = x < 0.0f ? 3 : 1;
            } else {
                side = z < 0.0f ? 2 : 0;
            }
            const float p = (side & 1) != 0 ? z : x;
            if (kind == 6 && static_cast<double>(z) >= 230.0) {
                kind = 12;
            }
            call(rdram, ctx, func_8001F6AC, static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(side & 3),
                 bits_of(p));
        } else if (c < 240) {
            const std::uint32_t u = c - 220;
            if (u == 0 || u == 10) {
                for (std::uint32_t e = u == 0 ? 1 : 5, n = 0; n < 3; ++e, ++n) {
                    call(rdram, ctx, func_80013F20, slot, e);
                }
                continue;
            }
            const std::uint32_t hi = c >= 230 ? 1u : 0u;
            const std::uint32_t m = c - 221 - 10 * hi;
            const std::uint32_t e = static_cast<std::uint32_t>(
                trunc_s32(ldf(rdram, effect_index_factors + 8 * hi) * static_cast<double>(m)) +
                static_cast<std::int32_t>(4 * hi + 1));
            const std::int32_t b = s8_at(rdram, effect_bones + e);
            const std::uint32_t rb = bone_state(slot, static_cast<std::uint32_t>(b));
            const std::uint32_t q =
                side_of(lwf(rdram, rb + bone::world_centre + 0), lwf(rdram, rb + bone::world_centre + 8));
            const std::uint32_t l = 2 - (m % 3);
            call(rdram, ctx, func_8001F4FC, slot, e, q, l);
            call(rdram, ctx, func_80013F20, slot, e);
            sb(rdram, effect_levels + 8 * slot + e, static_cast<std::uint8_t>(l));
            sb(rdram, effect_sides + 8 * slot + e, static_cast<std::uint8_t>(q));
        } else {
            const std::int32_t e = s8_at(rdram, effect_stop_indices + (c - 240));
            call(rdram, ctx, func_80013F20, slot, static_cast<std::uint32_t>(e));
        }
    }
}

// Removes effect a1 of slot a0: empties its placement entry and marks it not placed.
void func_80013F20(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    const std::uint32_t e = reg32(ctx->r5);
    const std::uint32_t level_at = effect_levels + 8 * slot + e;
    const std::int8_t level = s8_at(rdram, level_at);
    if (level < 0) {
        return;
    }
    call(rdram, ctx, func_8001F4FC, slot, 0, lbu(rdram, effect_sides + 8 * slot + e),
         static_cast<std::uint32_t>(static_cast<std::int32_t>(level)));
    sb(rdram, level_at, 0xFF);
}

// Removes effects 0..7 of the slot.
void func_80013F90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    for (std::uint32_t e = 0; e < 8; ++e) {
        call(rdram, ctx, func_80013F20, slot, e);
    }
}

// f0 = the slot's scale factor from its scale value.
void func_80014040(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    const double h = static_cast<double>(lh(rdram, scale_values + 2 * slot));
    const float scaled = static_cast<float>(ldf(rdram, scale_factor_k) * h);
    set_fpr_f32(ctx, 0, static_cast<float>(ldf(rdram, scale_factor_base) + static_cast<double>(scaled)));
}

// Stores the slot's scale value (128 when a1 has any of the bits 0xFF00) and rebuilds the matrix.
void func_80014088(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t slot = slot_of(ctx);
    const std::uint32_t v = reg32(ctx->r5);
    sh(rdram, scale_values + 2 * slot, static_cast<std::uint16_t>((v & 0xFF00u) != 0 ? 128u : v));
    call(rdram, ctx, func_80011CA8, slot);
}
