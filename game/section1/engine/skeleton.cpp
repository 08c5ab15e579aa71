// Main segment: the skeleton pose update of a model slot: the frame record decoded into the bones
// on even frames, a blend toward the next record on odd ones, the five-frame cross-fade into a new
// animation, the bones' local matrices with the body shape, the model's placement with the
// root-motion anchor, the reference points, and the events of the next frame.
//
// The bone tables are main-segment data: a bone number outside 1..19 read from them is skipped, so
// the pass's local-matrix array on the guest stack is never indexed outside its 20 entries. An
// angle wrap whose period cannot bring the value inside its limits stops after a bounded number of
// steps instead of looping forever. Addresses read from guest data (bone 1's parent node, a class's
// offset list) are checked before they are followed.
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"
#include "tvn2/sdk_math.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;

namespace {

namespace as = anim_stream;
namespace sn = scene_node;

constexpr std::uint32_t matrix_bytes = 64u;
constexpr int max_wrap_steps = 256;
constexpr std::uint32_t longest_bone_entry = 8; // a rotation word and an absolute translation

std::int32_t s8_at(const std::uint8_t* rdram, std::uint32_t addr) {
    return static_cast<std::int8_t>(lbu(rdram, addr));
}

bool readable(std::uint32_t addr, std::uint32_t bytes) {
    return guestos::guest_range_ok(guestos::sign_extend_addr(addr), bytes);
}

bool is_bone(std::int32_t b) {
    return b >= 1 && b <= static_cast<std::int32_t>(bone_count);
}

float wrap(const std::uint8_t* rdram, const WrapLimits& k, float v) {
    const double upper = ldf(rdram, k.upper);
    const double period = ldf(rdram, k.period);
    const double lower = ldf(rdram, k.lower);
    int steps = 0;
    if (static_cast<double>(v) >= 0.0) {
        while (static_cast<double>(v) > upper && steps++ < max_wrap_steps) {
            v = static_cast<float>(static_cast<double>(v) - period);
        }
    } else {
        while (static_cast<double>(v) <= lower && steps++ < max_wrap_steps) {
            v = static_cast<float>(static_cast<double>(v) + period);
        }
    }
    return v;
}

float absolute(std::uint8_t* rdram, GuestContext* ctx, float v) {
    return call_f12(rdram, ctx, func_80004494, v);
}

// Applies the matrix to a point (row vector) into three floats at `out`.
void transform(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, float x, float y, float z, std::uint32_t out) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, out);
    set_stack_arg(rdram, ctx, 5, out + 4);
    set_stack_arg(rdram, ctx, 6, out + 8);
    call(rdram, ctx, func_800345E0, m, bits_of(x), bits_of(y), bits_of(z));
}

void transform_point(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, std::uint32_t in, std::uint32_t out) {
    transform(rdram, ctx, m, lwf(rdram, in), lwf(rdram, in + 4), lwf(rdram, in + 8), out);
    swf(rdram, out, -lwf(rdram, out));
}

// M = rotation about y by `facing` with the translation row (x, y, z).
void placement_matrix(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t m, float facing, std::uint32_t t) {
    call(rdram, ctx, func_80010CE4, m, bits_of(facing));
    call(rdram, ctx, func_80010CD4, m, lw(rdram, t), lw(rdram, t + 4), lw(rdram, t + 8));
}

// Decodes the 19 entries of the ready record: rotations to rot(k), translations to tr(k). A ready
// buffer word that names no guest memory (an animation entry without frame data, a stream never
// started) decodes nothing, so the bones keep the pose they had; false then.
template <typename Rot, typename Tr>
bool decode_record(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t r, Rot rot, Tr tr) {
    std::uint32_t src = lw(rdram, r + as::buffers + 4u * (lbu(rdram, r + as::ready) & 1u));
    if (src == 0 || !readable(src, bone_count * longest_bone_entry)) {
        return false;
    }
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        src = call(rdram, ctx, func_8001366C, src, rot(k), tr(k));
    }
    return true;
}

} // namespace

// Pose update (a0 slot, a1 animation id, a2 game frame, a3 placement record, sp+16 head-turn pair
// or 0, sp+20 flags).
void func_80011CFC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4) & 0xFFFFu;
    const auto id = static_cast<std::int16_t>(reg32(ctx->r5));
    std::int32_t f = static_cast<std::int16_t>(reg32(ctx->r6));
    const std::uint32_t p = reg32(ctx->r7);
    const std::uint32_t head = arg(rdram, ctx, 4);
    const std::uint32_t flags = arg(rdram, ctx, 5) & 0xFFu;
    const std::uint32_t r = animation_stream(s);
    StackFrame frame(ctx, 0x80);
    const std::uint32_t m = frame.at(0x20);
    const std::uint32_t scale = r + as::scale_matrix;
    const std::uint32_t rec0 = bone_state(s, 0);
    const std::uint32_t rec1 = bone_state(s, 1);

    // The placement's fourth word is the caller's heading, a whole number of 4096ths of a turn (the
    // play mode's slot heading, the front end's 0..4095), converted to a float here.
    const auto heading = static_cast<float>(static_cast<std::int32_t>(lw(rdram, p + 0xC)));
    const float facing = static_cast<float>(-(ldf(rdram, facing_factor) * static_cast<double>(heading + 2048.0f)));
    if (lh(rdram, r + as::id) != id) {
        sh(rdram, r + as::frame, 0xFFFFu);
        f = 0;
        call(rdram, ctx, func_80018568, s, 0);
    }
    bool anchored = false;
    float anchor[3] = {0, 0, 0};
    bool updated = false;
    if (f == 0 && lh(rdram, r + as::frame) != 0) {
        sb(rdram, r + as::restart, lh(rdram, r + as::id) == id ? 1 : 0);
        call(rdram, ctx, func_800124F4, s, static_cast<std::uint32_t>(static_cast<std::uint16_t>(id)));
        call(rdram, ctx, func_80013F90, s);
        sh(rdram, r + as::id, static_cast<std::uint16_t>(id));
        if (lbu(rdram, r + as::fresh) == 0) {
            for (std::uint32_t a = 0; a < 3; ++a) {
                anchor[a] = lwf(rdram, rec1 + bone::world_centre + 4 * a);
            }
            anchored = true;
        }
    }
    if (f != lh(rdram, r + as::frame)) {
        sh(rdram, r + as::frame, static_cast<std::uint16_t>(f));
        const auto length = static_cast<std::int32_t>(call(rdram, ctx, func_80011690, static_cast<std::uint32_t>(id)));
        if (f < length) {
            if ((f & 1) == 0) {
                call(rdram, ctx, func_80012F90, s);
                if (f == length - 2) {
                    call(rdram, ctx, func_8001258C, s);
                }
            } else if (f == length - 1) {
                call(rdram, ctx, func_80012F90, s);
            } else {
                call(rdram, ctx, func_80013034, s, 0);
            }
            if ((flags & 0x02u) != 0 && f < 5 && lbu(rdram, r + as::fresh) == 0 && lbu(rdram, r + as::restart) == 0) {
                call(rdram, ctx, func_800129C4, s, static_cast<std::uint32_t>(f), flags);
            }
            if (head != 0) {
                const std::uint32_t hb = bone_state(s, head_bone);
                swf(rdram, hb + bone::rotation + 0,
                    static_cast<float>(ldf(rdram, head_turn_offset) + static_cast<double>(lwf(rdram, head))));
                swf(rdram, hb + bone::rotation + 4, lwf(rdram, head + 4));
                swf(rdram, hb + bone::rotation + 8, 180.0f);
            }
            call(rdram, ctx, func_80012648, s);
            updated = true;
        }
    }

    const std::uint32_t node0 = actor_node(s, 0);
    const std::uint32_t node1 = actor_node(s, 1);
    // The root-motion anchor needs bone 1's parent: a model whose node 1 links to no node in guest
    // memory (no model set up for the slot) is placed without it.
    const std::uint32_t parent = lw(rdram, node1 + sn::parent);
    if ((flags & 0x01u) != 0 && anchored && readable(parent + sn::world_matrix, matrix_bytes)) {
        placement_matrix(rdram, ctx, m, facing, rec0 + bone::translation);
        call(rdram, ctx, func_80002108, scale, m, parent + sn::world_matrix);
        call(rdram, ctx, func_80002108, node1 + sn::local_matrix, parent + sn::world_matrix, node1 + sn::world_matrix);
        transform_point(rdram, ctx, node1 + sn::world_matrix, rec1 + bone::centre, rec1 + bone::world_centre);
        swf(rdram, p + 0, lwf(rdram, p + 0) + (anchor[0] - lwf(rdram, rec1 + bone::world_centre + 0)));
        swf(rdram, p + 8, lwf(rdram, p + 8) + (anchor[2] - lwf(rdram, rec1 + bone::world_centre + 8)));
        if ((flags & 0x08u) != 0) {
            swf(rdram, p + 4, lwf(rdram, p + 4) + (anchor[1] - lwf(rdram, rec1 + bone::world_centre + 4)));
        }
    }
    swf(rdram, rec0 + bone::translation + 0, -lwf(rdram, p + 0));
    swf(rdram, rec0 + bone::translation + 4, lwf(rdram, p + 4));
    swf(rdram, rec0 + bone::translation + 8, lwf(rdram, p + 8));
    placement_matrix(rdram, ctx, m, facing, rec0 + bone::translation);
    call(rdram, ctx, func_80002108, scale, m, node0 + sn::local_matrix);
    call(rdram, ctx, func_80002568, node0);
    swf(rdram, rec0 + bone::facing, facing);
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        const std::uint32_t rk = bone_state(s, k);
        const std::uint32_t world = actor_node(s, k) + sn::world_matrix;
        swf(rdram, rk + bone::facing, lwf(rdram, rk + bone::rotation + 4) + facing);
        transform_point(rdram, ctx, world, rk + bone::centre, rk + bone::world_centre);
        transform_point(rdram, ctx, world, rk + bone::second_point, rk + bone::world_second);
    }
    if (updated) {
        call(rdram, ctx, func_800138FC, s, static_cast<std::uint32_t>(f + 1));
    }
    sb(rdram, r + as::fresh, 0);
}

// Local matrices (a0 slot): for each bone in table order, an attached bone's translation from its
// attach bone's matrix, then node.local = A x L with A the joint offset or the body-shape matrix.
void func_80012648(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4) & 0xFFFFu;
    const std::uint32_t shape = lbu(rdram, body_shapes + s);
    StackFrame frame(ctx, 0x20 + matrix_bytes * (bone_count + 2));
    const auto local = [&](std::int32_t b) { return frame.at(0x20 + matrix_bytes * static_cast<std::uint32_t>(b)); };
    const std::uint32_t a = local(static_cast<std::int32_t>(bone_count) + 1);
    const auto jx = [&](std::int32_t b) { return s8_at(rdram, bone_joints + 2u * static_cast<std::uint32_t>(b)); };
    const auto jy = [&](std::int32_t b) { return s8_at(rdram, bone_joints + 2u * static_cast<std::uint32_t>(b) + 1); };
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        const std::int32_t b = s8_at(rdram, bone_order + k);
        if (!is_bone(b)) {
            continue;
        }
        const std::uint32_t r = bone_state(s, static_cast<std::uint32_t>(b));
        const std::int32_t attach = s8_at(rdram, bone_attach + static_cast<std::uint32_t>(b));
        if (attach != 0 && is_bone(attach)) {
            transform(rdram, ctx, local(attach), static_cast<float>(jx(b) - jx(attach)),
                      static_cast<float>(jy(b) - jy(attach)), 0.0f, r + bone::translation);
        }
        call(rdram, ctx, func_80010B60, local(b), lw(rdram, r + bone::rotation), lw(rdram, r + bone::rotation + 4),
             lw(rdram, r + bone::rotation + 8));
        call(rdram, ctx, func_80010CD4, local(b), lw(rdram, r + bone::translation),
             lw(rdram, r + bone::translation + 4), lw(rdram, r + bone::translation + 8));
        const std::int32_t c = s8_at(rdram, bone_classes + static_cast<std::uint32_t>(b));
        if (c == -1) {
            call(rdram, ctx, func_80034580, a, bits_of(-static_cast<float>(jx(b))), bits_of(-static_cast<float>(jy(b))),
                 bits_of(0.0f));
        } else {
            call(rdram, ctx, func_800344C0, a, lw(rdram, shape_scale_x + 4 * shape),
                 lw(rdram, shape_scale_y + 4 * shape), lw(rdram, shape_scale_z + 4 * shape));
            // The class's offsets are a list the table word points at: a word that names no list in
            // guest memory gives offset 0.
            const std::uint32_t offsets = lw(rdram, class_offsets_x + 4u * static_cast<std::uint32_t>(c)) + 4 * shape;
            const float tx = readable(offsets, 4) ? lwf(rdram, offsets) : 0.0f;
            call(rdram, ctx, func_80010CD4, a, bits_of(tx - static_cast<float>(jx(b))),
                 bits_of(lwf(rdram, shape_offset_y + 4 * shape) - static_cast<float>(jy(b))),
                 lw(rdram, shape_offset_z + 4 * shape));
        }
        call(rdram, ctx, func_80002108, a, local(b), actor_node(s, static_cast<std::uint32_t>(b)) + sn::local_matrix);
        for (std::uint32_t i = 0; i < 3; ++i) {
            sw(rdram, r + bone::prev_rotation + 4 * i, lw(rdram, r + bone::rotation + 4 * i));
            sw(rdram, r + bone::prev_translation + 4 * i, lw(rdram, r + bone::translation + 4 * i));
        }
    }
}

// Cross-fade (a0 slot, a1 frame 0..4, a2 flags): moves every bone part of the way back toward the
// previous pose; on frame 0 the previous pose is first re-centred on bone 1 unless flag 0x04 is set.
void func_800129C4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4) & 0xFFFFu;
    const auto f = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t flags = reg32(ctx->r6);
    const float w = lwf(rdram, transition_weights + 4u * static_cast<std::uint32_t>(f));
    if (f == 0 && (flags & 0x04u) == 0) {
        const std::uint32_t rec1 = bone_state(s, 1);
        std::uint32_t axes[3] = {0, 8, 4};
        const std::uint32_t n = (flags & 0x08u) != 0 ? 3u : 2u;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t off = bone::prev_translation + axes[i];
            const float base = lwf(rdram, rec1 + off);
            for (std::uint32_t k = 1; k <= bone_count; ++k) {
                const std::uint32_t rk = bone_state(s, k);
                swf(rdram, rk + off, lwf(rdram, rk + off) - base);
            }
        }
    }
    const double flip = ldf(rdram, transition_limits.flip);
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        const std::uint32_t r = bone_state(s, k);
        if (s8_at(rdram, bone_attach + k) == 0) {
            for (std::uint32_t i = 0; i < 3; ++i) {
                const float t = lwf(rdram, r + bone::translation + 4 * i);
                swf(rdram, r + bone::translation + 4 * i, t + w * (lwf(rdram, r + bone::prev_translation + 4 * i) - t));
            }
        }
        float d[3];
        for (std::uint32_t i = 0; i < 3; ++i) {
            d[i] = wrap(rdram, transition_limits,
                        lwf(rdram, r + bone::prev_rotation + 4 * i) - lwf(rdram, r + bone::rotation + 4 * i));
            swf(rdram, r + bone::prev_rotation + 4 * i, d[i]);
        }
        if (static_cast<double>(absolute(rdram, ctx, d[0])) > flip &&
            static_cast<double>(absolute(rdram, ctx, d[2])) > flip) {
            d[0] = wrap(rdram, transition_limits, static_cast<float>(static_cast<double>(d[0]) + 180.0));
            d[2] = wrap(rdram, transition_limits, static_cast<float>(static_cast<double>(d[2]) + 180.0));
        }
        for (std::uint32_t i = 0; i < 3; ++i) {
            swf(rdram, r + bone::rotation + 4 * i, lwf(rdram, r + bone::rotation + 4 * i) + w * d[i]);
        }
    }
}

// Decode (a0 slot): the ready frame record straight into the bones' rotations and translations.
void func_80012F90(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4) & 0xFFFFu;
    decode_record(
        rdram, ctx, animation_stream(s), [&](std::uint32_t k) { return bone_state(s, k) + bone::rotation; },
        [&](std::uint32_t k) { return bone_state(s, k) + bone::translation; });
}

// Interpolate (a0 slot, a1 phase): advances the stream and moves every bone the phase's weight of
// the way toward the next record, the shorter way round for the angles.
void func_80013034(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t s = reg32(ctx->r4) & 0xFFFFu;
    const std::int32_t phase = static_cast<std::int32_t>(reg32(ctx->r5)) % 3;
    const float w = lwf(rdram, interpolation_weights + static_cast<std::uint32_t>(4 * phase));
    constexpr std::uint32_t entry = 24u; // rotation then translation, 3 floats each
    StackFrame frame(ctx, 0x20 + entry * (bone_count + 1));
    const auto rt = [&](std::uint32_t k) { return frame.at(0x20 + entry * k); };
    const auto tt = [&](std::uint32_t k) { return frame.at(0x20 + entry * k + 12); };
    call(rdram, ctx, func_8001258C, s);
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        for (std::uint32_t i = 0; i < 3; ++i) {
            sw(rdram, tt(k) + 4 * i, lw(rdram, bone_state(s, k) + bone::translation + 4 * i));
        }
    }
    if (!decode_record(rdram, ctx, animation_stream(s), rt, tt)) {
        return; // no record to move toward: the bones stay where they are
    }
    const double flip = ldf(rdram, interpolation_limits.flip);
    for (std::uint32_t k = 1; k <= bone_count; ++k) {
        const std::int32_t b = s8_at(rdram, bone_order + k);
        if (!is_bone(b)) {
            continue;
        }
        const auto bu = static_cast<std::uint32_t>(b);
        const std::uint32_t r = bone_state(s, bu);
        if (s8_at(rdram, bone_attach + bu) == 0) {
            for (std::uint32_t i = 0; i < 3; ++i) {
                const float t = lwf(rdram, r + bone::translation + 4 * i);
                swf(rdram, r + bone::translation + 4 * i, t + w * (lwf(rdram, tt(bu) + 4 * i) - t));
            }
        }
        float d[3];
        for (std::uint32_t i = 0; i < 3; ++i) {
            d[i] =
                wrap(rdram, interpolation_limits, lwf(rdram, rt(bu) + 4 * i) - lwf(rdram, r + bone::rotation + 4 * i));
        }
        if (static_cast<double>(absolute(rdram, ctx, d[0])) > flip ||
            static_cast<double>(absolute(rdram, ctx, d[2])) > flip) {
            d[0] = wrap(rdram, interpolation_limits, static_cast<float>(static_cast<double>(d[0]) + 180.0));
            d[2] = wrap(rdram, interpolation_limits, static_cast<float>(static_cast<double>(d[2]) + 180.0));
        }
        for (std::uint32_t i = 0; i < 3; ++i) {
            swf(rdram, r + bone::rotation + 4 * i, lwf(rdram, r + bone::rotation + 4 * i) + w * d[i]);
        }
    }
}
